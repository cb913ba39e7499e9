/*
 * Appends stamped lines to a daily log file and reads or deletes that file. The path is put
 * together anew on each use from the base name, the date stamp and the folder, so a program left
 * running moves on to the next day's file by itself. WriteText opens and closes the file on each
 * call and reports the outcome to folderhealth instead of to its caller.
 */
#include "environment/clsLog.h"

#include "core/clsTime.h"
#include "environment/AnsiText.h"
#include "environment/FolderHealth.h"
#include "environment/Paths.h"
#include "environment/clsFiles.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRProgramVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString programBaseName() {
  // Qt knows the program's file path only once an application object exists.
  if (QCoreApplication::instance()) {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!name.isEmpty()) {
      return name;
    }
  }
  return QStringLiteral("MDRINet");
}

clsLog::clsLog() : baseName_(programBaseName()) {}

void clsLog::setFilename(const QString &name) {
  const QString n = mdrpath::toInternal(name);
  const QFileInfo info(n);
  baseName_ = info.completeBaseName();
  const int slash = n.lastIndexOf(QLatin1Char('/'));
  // A folder in the name counts only while none is set: "a/b.log" gives base name "b" and folder
  // "a/", but after setFolder just the base name changes.
  if (folder_.isEmpty() && slash >= 0) {
    folder_ = n.left(slash + 1);
  }
}

QString clsLog::Filename() const {
  return baseName_ + gFiles().FilenameDateStamp() + QStringLiteral(".mdrlog");
}

QString clsLog::Folder() const {
  return folder_.isEmpty() ? gMDRFileFolders().DatedSharedLog() : folder_;
}

QString clsLog::FolderAndFilename() const {
  return Folder() + Filename();
}

bool clsLog::DoesLogFileExist() {
  return gFiles().DoesFileExist(FolderAndFilename());
}

QString clsLog::LogText() const {
  QFile f(FolderAndFilename());
  // A log that cannot be opened reads as empty text, the same as a log with nothing in it.
  if (!f.open(QIODevice::ReadOnly)) {
    return QString();
  }
  return ansitext::decode(f.readAll());
}

void clsLog::DeleteLogFile() {
  gFiles().DeleteFileIfItExists(FolderAndFilename());
}

void clsLog::WriteText(const QString &text) {
  // One stamp for every line of this call.
  const QString prefix =
      gTime().DateTimeMillisecondsStampWithPunctuation() + QStringLiteral(" | Service | ");
  const QString path = FolderAndFilename();
  QString lines;
  if (!headerWritten_) {
    lines += prefix + doubleLine_ + QStringLiteral("\r\n");
    lines += prefix + path + QStringLiteral("\r\n");
    lines += prefix + QStringLiteral("Version ") + gMDRProgramVersion().EXEVersionDescription() +
             QStringLiteral("\r\n");
    headerWritten_ = true;
  }
  lines += prefix + text + QStringLiteral("\r\n");
  const QByteArray bytes = ansitext::encode(lines);
  QFile f(path);
  // The byte count and the flush are both checked because QFile buffers its writes, so a full disk
  // may show only at the flush.
  const bool written = f.open(QIODevice::WriteOnly | QIODevice::Append) &&
                       f.write(bytes) == bytes.size() && f.flush();
  f.close();
  // A full or unwritable log folder is said once, not lost line by line.
  folderhealth::noteWrite(path, written);
}

void clsMDRLogs::WriteTextDuringProgramStartup(const QString &text) {
  if (traceOn_) {
    gLog().WriteText(text);
  }
}

clsLog &gLog() {
  // Made on first use, and the base name is settled then. A first call before the application
  // object exists keeps the default name until setFilename is called.
  static clsLog l;
  return l;
}

clsMDRLogs &gMDRLogs() {
  static clsMDRLogs l;
  return l;
}
