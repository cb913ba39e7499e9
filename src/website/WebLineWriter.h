#pragma once
// The one output file of the web-site run and its line writer: every line of
// every generated web file goes through WriteWebLine, which writes the
// characters from code 128 to 32767 as numeric character references, so
// that the files read the same whatever encoding a web server announces.
// The pages are ANSI (Windows-1252) files, the scripts UTF-16 little-endian
// with a byte-order mark; every line ends with CR LF.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

namespace mod35ProcessWebSiteRepairStatus {

enum class WebFileKind { Ansi, Unicode };

class WebFile {
public:
  // Creates the file anew (an existing one is replaced); raises
  // rt::RuntimeError when it cannot be created.
  WebFile(const QString &path, WebFileKind kind);
  ~WebFile();
  void writeLine(const QString &line);
  // A line of ASCII characters only, which writeLine would not change.
  void writeAsciiLine(QByteArrayView line);
  // Raises rt::RuntimeError when the data cannot be written out.
  void close();
  bool isOpen() const { return file_.isOpen(); }
  QString path() const { return file_.fileName(); }

private:
  void fail(const QString &what);
  // Writes the lines not yet written once they are atLeast bytes.
  void writePending(qsizetype atLeast);
  QFile file_;
  WebFileKind kind_;
  QByteArray pending_;
};

// CurrentWebFile: the web file being written; none between files.
std::unique_ptr<WebFile> &CurrentWebFile();
// Makes a new file the current one.
void OpenCurrentWebFile(const QString &path, WebFileKind kind);
// Closes the current file (raising when its data cannot be written out).
void CloseCurrentWebFile();
// Closes the current file, if any, without raising: the clean-up after a
// failure must be able to delete it.
void AbandonCurrentWebFile();

// The line as WriteWebLine writes it, without the line end.
QString WebLineText(const QString &line);
// Writes the converted line and CR LF to CurrentWebFile, then yields to
// pending window events (through the hook below).
void WriteWebLine(const QString &line);
// The same for a line of ASCII characters only (the data scripts' entries:
// hex digits and Base64), without the text form.
void WriteWebAsciiLine(QByteArrayView line);
// The text with every double quote replaced by an apostrophe; for texts put
// into HTML attribute values and script strings.
QString CleanWebText(const QString &text);

// How the writer yields to pending window events; the program sets it, tests
// leave it empty.
void setWebYield(std::function<void()> yield);
void WebYield();

} // namespace mod35ProcessWebSiteRepairStatus
