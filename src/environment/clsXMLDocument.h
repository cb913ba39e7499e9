#pragma once
// One XML document bound to one file: create, open, save, and read or write
// the value of an element addressed by a backslash path. New elements go in
// name order with tab indentation and CRLF line ends, and every whitespace
// text node of a loaded file is kept, so a file comes back out byte for byte
// in the layout it went in.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <pugixml.hpp>

class clsXMLDocument {
public:
  QString Filename() const { return filename_; }
  void setFilename(const QString &f) { filename_ = f; }
  // The mode the saved file gets, whatever the umask; none: the umask's.
  void setFileMode(QFileDevice::Permissions mode) { fileMode_ = mode; }
  bool HaveContentsChanged() const { return changed_; }
  QString LastReadElementValue() const { return lastValue_; }
  pugi::xml_node RootNode() const;
  bool WasLastReadElementValueFound() const { return lastFound_; }
  bool WillAutoSave() const { return autoSave_; }
  void setWillAutoSave(bool on) { autoSave_ = on; }

  void CloseXMLFile();
  bool CreateXMLFile(const QString &rootName);
  bool AssignXMLText(const QString &text);
  bool OpenXMLFile();
  // OpenXMLFile with the file's bytes already read (the settings cache reads
  // them once to compare and to parse).
  bool OpenXMLBytes(const QByteArray &bytes);
  QString ReadTextElementValueFromPath(const QString &path);
  bool SaveXMLFile();
  pugi::xpath_node_set SelectNodes(const QString &pathExpression) const;
  bool WriteTextElementValueToPath(const QString &path, const QString &value);

  // The bytes that SaveXMLFile writes; empty without a document.
  QByteArray serialized() const;
  // Why the last load failed (for the log); empty after a good load.
  QString lastLoadError() const { return loadError_; }

private:
  bool createDOMDocument();
  bool loadBytes(const QByteArray &bytes);
  QStringList splitPath(const QString &path) const;

  QString filename_;
  QFileDevice::Permissions fileMode_;
  pugi::xml_document doc_;
  bool haveDoc_ = false;
  bool changed_ = false;
  bool lastFound_ = false;
  QString lastValue_;
  bool autoSave_ = true;
  QString loadError_;
};
