/*
 * Creates uniquely named work files and clears away those that killed runs left behind. The
 * cleanup relies on the file name alone: runMark and filesOfEndedRuns build on the same
 * markPrefix, so a change to the mark's form must reach both, and files marked in the old form
 * would no longer be found.
 */
#include "environment/TempFiles.h"

#include "environment/clsFileFolders.h"
#include "environment/clsMDRFileFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <signal.h>

namespace mdrtemp {

QString createUniqueFile(const QString &nameTemplate, const QString &folder) {
  const QString dir =
      clsFileFolders::AddEndBackslash(folder.isEmpty() ? gMDRFileFolders().TempRoot() : folder);
  QDir().mkpath(dir);
  QString name = nameTemplate;
  if (!name.contains(QLatin1String("XXXXXX"))) {
    // "report.csv" becomes "report_XXXXXX.csv"; a leading dot starts no extension, so ".cache"
    // becomes ".cache_XXXXXX".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot > 0 ? name.left(dot) + QStringLiteral("_XXXXXX") + name.mid(dot)
                   : name + QStringLiteral("_XXXXXX");
  }
  QTemporaryFile file(dir + name);
  // Without this the file would be deleted when the local object goes out of scope, before the
  // caller could use its name.
  file.setAutoRemove(false);
  if (!file.open()) {
    return QString();
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return file.fileName();
}

namespace {

// This machine's name as a mark holds it: letters, digits, "." and "_".
QString machineMark() {
  QString host = QSysInfo::machineHostName();
  // A "-" in the host name is replaced too, since "-" separates the parts of the mark.
  for (QChar &c : host) {
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.')) {
      c = QLatin1Char('_');
    }
  }
  return host.isEmpty() ? QStringLiteral("_") : host;
}

QString markPrefix(const QString &owner) {
  return QLatin1Char('.') + owner + QLatin1Char('-') + machineMark() + QLatin1Char('-');
}

} // namespace

QString runMark(const QString &owner) {
  return markPrefix(owner).mid(1) + QString::number(QCoreApplication::applicationPid());
}

QStringList filesOfEndedRuns(const QString &folder, const QString &owner, const QString &suffix) {
  const QString prefix = markPrefix(owner);
  QStringList out;
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("*") + suffix}, QDir::Files)) {
    const int at = int(name.lastIndexOf(prefix));
    if (at <= 0) {
      continue;
    }
    const int from = at + int(prefix.size());
    bool ok = false;
    // For owner "export", machine "pc1" and suffix ".part", "map.png.export-pc1-4321.part" has its
    // prefix at 7, 12 characters long, so the 4 characters from 19 give 4321. Anything that is not
    // a whole number there leaves the file alone.
    const qint64 pid = name.mid(from, name.size() - from - suffix.size()).toLongLong(&ok);
    if (ok && processEnded(pid)) {
      out << dir.filePath(name);
    }
  }
  return out;
}

int removeFilesOfEndedRuns(const QString &folder, const QString &owner, const QString &suffix) {
  int removed = 0;
  for (const QString &file : filesOfEndedRuns(folder, owner, suffix)) {
    removed += QFile::remove(file) ? 1 : 0;
  }
  return removed;
}

bool processEnded(qint64 pid) {
  // Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as EPERM
  // for another user's process, counts as still running. Zero and negative values are ruled out
  // first because kill takes them as process groups.
  return pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 &&
         errno == ESRCH;
}

} // namespace mdrtemp
