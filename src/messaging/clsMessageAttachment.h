#pragma once
// One attachment file of an outgoing e-mail (its full path, kept without
// surrounding spaces).
#include <QString>

class clsMessageAttachment {
public:
  bool DoesFileExist() const;
  QString Filename() const { return filename_; }
  void setFilename(const QString &name) { filename_ = name.trimmed(); }
  void Clear() { filename_.clear(); }
  void DeleteFile() const;

private:
  QString filename_;
};
