#include "environment/FolderHealth.h"

#include "environment/DesktopHooks.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "platform/eventlog/EventLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace folderhealth {

namespace {

struct Entry {
  QString folder; // the folder named, ending with "/"
  Fault fault = Fault::None;
  QString words; // the system's words of the first failure
  QString began; // the local time it began, as text
  QElapsedTimer since;
  int failures = 0;
  // The largest write that failed for want of room: the disk is mended
  // once a write of that size fits.
  qint64 needed = 1;
  // A failed write was counted since the last look after a failed process.
  bool noted = false;
};

// Why a folder is looked at.
enum class Cause { FailedWrite, FailedProcess, Look };

struct State {
  QMutex mutex;
  // A full or read-only file system is one fault, whichever of its folders
  // showed it ("dev:<number>"); a folder without rights is one of its own.
  QMap<QString, Entry> faults;
  std::atomic<bool> any{false};
};

State &state() {
  static State s;
  return s;
}

// Set while a line is being said: the trace log's own write of it must not
// be noted again.
thread_local bool tAnnouncing = false;

void announce(int eventType, const QString &text) {
  tAnnouncing = true;
  if (gRunningAsService) {
    eventlog::write(eventType, 110, text);
  } else {
    // The text log writes its line to the journal as well, so the line is
    // kept when the log's own folder is the one that fails.
    mod35General::WriteTextLog(text);
  }
  tAnnouncing = false;
}

QString folderOf(const QString &path) {
  const QFileInfo info(path);
  QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return folder;
}

// Writes `bytes` into a small file of the folder and removes it: 0 when
// the folder takes them, else the errno of the step that failed. Room for
// more than a byte is taken without writing it where the file system can.
int tryWrite(const QString &folder, qint64 bytes = 1) {
  const QByteArray path = QFile::encodeName(folder + QStringLiteral(".write-check-") +
                                            QString::number(QCoreApplication::applicationPid()));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return errno;
  }
  // The space is taken at the write (or, on a network file system, at the
  // close); no flush to the disk is needed to learn that it is there.
  int result = 0;
  if (::write(fd, "x", 1) != 1) {
    result = errno != 0 ? errno : ENOSPC;
  }
  // Room is reserved for a while only: a very large write is tried as one
  // of 64 MiB, which already tells a disk with room from one all but full.
  bytes = qMin<qint64>(bytes, qint64(64) << 20);
  if (result == 0 && bytes > 1 && ::fallocate(fd, 0, 0, off_t(bytes)) != 0) {
    result = errno;
    if (result == EOPNOTSUPP || result == ENOSYS) {
      // A file system that cannot reserve room tells how much it has.
      struct statvfs fs = {};
      result = ::fstatvfs(fd, &fs) == 0 && qint64(fs.f_bavail) * qint64(fs.f_frsize) < bytes
                   ? ENOSPC
                   : 0;
    }
  }
  if (::close(fd) != 0 && result == 0) {
    result = errno;
  }
  ::unlink(path.constData());
  return result;
}

QString now() {
  return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString beginText(const QString &folder, const Entry &e) {
  const QString what = e.fault == Fault::DiskFull
                           ? QStringLiteral("the disk of the program's folder %1 is full")
                           : QStringLiteral("the program's folder %1 cannot be written");
  return QStringLiteral("Folder fault (%1) at %2: ").arg(faultName(e.fault), e.began) +
         what.arg(folder) + QStringLiteral(": ") + e.words +
         QStringLiteral(". What the program writes there fails until it is mended.");
}

QString endText(const QString &folder, const Entry &e) {
  return QStringLiteral("Folder fault (%1) ended: the program's folder %2 takes writes again "
                        "after %3 (it began at %4; %5 failures).")
      .arg(faultName(e.fault), folder, durationText(e.since.elapsed()), e.began,
           QString::number(e.failures));
}

// Where a fault of the folder is kept: its file system's for a full or
// read-only one, its own for one refused to this account.
QString keyOf(const QString &folder, int error) {
  if (error == ENOSPC || error == EDQUOT || error == EROFS) {
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
      return QStringLiteral("dev:") + QString::number(quint64(st.st_dev));
    }
  }
  return folder;
}

// The keys a write that worked in the folder ends.
QStringList keysEndedBy(const QString &folder) {
  QStringList keys{folder};
  struct stat st = {};
  if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
    keys << QStringLiteral("dev:") + QString::number(quint64(st.st_dev));
  }
  return keys;
}

// What the folder showed (error 0: it took a write of the size asked) is
// settled: a fault begins, is counted, or ends, and what changed is said.
void settle(const QString &folder, int error, Cause cause, qint64 bytes = 1) {
  const Fault fault = faultOfErrno(error);
  QStringList lines;
  QList<int> types;
  {
    QMutexLocker lock(&state().mutex);
    auto &faults = state().faults;
    const QString key = fault == Fault::None ? QString() : keyOf(folder, error);
    // Ended: a write that worked ends every fault of the folder; one that
    // reached the disk (full, or its file system read-only) ends a refusal
    // of the folder's own; another kind under the same key ends that one.
    for (const QString &k : keysEndedBy(folder)) {
      auto it = faults.find(k);
      if (it == faults.end()) {
        continue;
      }
      const bool ended = fault == Fault::None || (k == key && it->fault != fault) ||
                         (k == folder && key != folder);
      if (ended) {
        lines << endText(it->folder, *it);
        types << eventlog::Information;
        faults.erase(it);
      }
    }
    if (fault != Fault::None) {
      auto it = faults.find(key);
      if (it == faults.end()) {
        Entry e;
        e.folder = folder;
        e.fault = fault;
        e.words = QString::fromLocal8Bit(std::strerror(error));
        e.began = now();
        e.since.start();
        e.failures = cause == Cause::Look ? 0 : 1;
        e.noted = cause == Cause::FailedWrite;
        lines << beginText(folder, e);
        types << eventlog::Warning;
        it = faults.insert(key, e);
      } else if (cause == Cause::FailedWrite) {
        ++it->failures;
        it->noted = true;
      } else if (cause == Cause::FailedProcess) {
        // A process that failed without a failed write of its own noted
        // here is counted as one.
        if (!it->noted) {
          ++it->failures;
        }
        it->noted = false;
      }
      if (fault == Fault::DiskFull && cause == Cause::FailedWrite) {
        it->needed = qMax(it->needed, bytes);
      }
    }
    state().any = !faults.isEmpty();
  }
  for (int i = 0; i < lines.size(); ++i) {
    announce(types[i], lines[i]);
  }
}

// The size a write must have to end the folder's faults: the largest that
// failed for want of room there, 1 when none did.
qint64 neededIn(const QString &folder) {
  QMutexLocker lock(&state().mutex);
  qint64 needed = 1;
  for (const QString &k : keysEndedBy(folder)) {
    const auto it = state().faults.constFind(k);
    if (it != state().faults.constEnd()) {
      needed = qMax(needed, it->needed);
    }
  }
  return needed;
}

bool isFaulted(const QString &folder) {
  QMutexLocker lock(&state().mutex);
  for (const QString &k : keysEndedBy(folder)) {
    if (state().faults.contains(k)) {
      return true;
    }
  }
  return false;
}

} // namespace

QString durationText(qint64 ms) {
  const qint64 s = (ms + 500) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

Fault faultOfErrno(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
    return Fault::DiskFull;
  case EACCES:
  case EPERM:
  case EROFS:
    return Fault::ReadOnly;
  default:
    return Fault::None;
  }
}

QString faultName(Fault fault) {
  switch (fault) {
  case Fault::DiskFull:
    return QStringLiteral("disk full");
  case Fault::ReadOnly:
    return QStringLiteral("read-only");
  default:
    return QString();
  }
}

void noteFailure(const QString &path, qint64 bytes) {
  if (tAnnouncing || path.isEmpty()) {
    return;
  }
  const QString folder = folderOf(path);
  bytes = qMax<qint64>(bytes, 1);
  const int error = tryWrite(folder, bytes);
  // A folder that takes a write of that size failed the write for a reason
  // of the write's own (or is no longer faulted).
  if (faultOfErrno(error) == Fault::None && !isFaulted(folder)) {
    return;
  }
  settle(folder, error, Cause::FailedWrite, bytes);
}

void noteSuccess(const QString &path) {
  if (!state().any || tAnnouncing || path.isEmpty()) {
    return;
  }
  const QString folder = folderOf(path);
  if (!isFaulted(folder)) {
    return;
  }
  // A small write that still fits on an all but full disk ends nothing.
  const qint64 needed = neededIn(folder);
  const int error = needed > 1 ? tryWrite(folder, needed) : 0;
  if (faultOfErrno(error) != Fault::DiskFull) {
    settle(folder, 0, Cause::Look);
  }
}

void noteWrite(const QString &path, bool worked) {
  if (worked) {
    noteSuccess(path);
  } else {
    noteFailure(path);
  }
}

void recheck() {
  if (!state().any) {
    return;
  }
  for (const QString &folder : faultedFolders()) {
    if (tryWrite(folder, neededIn(folder)) == 0) {
      settle(folder, 0, Cause::Look);
    }
  }
}

void checkOwnFolders() {
  clsMDRFileFolders &f = gMDRFileFolders();
  const QString folders[] = {f.SharedSystem(), f.DatedSharedLog(), f.SharedLog(),  f.UserSystem(),
                             f.TempRoot(),     f.TempExport(),     f.TempImport(), f.TempMail(),
                             f.TempFTP(),      f.TempPrint(),      f.TempSystem()};
  // A full disk under several of the folders is one fault, counted once.
  QSet<QString> counted;
  for (const QString &path : folders) {
    if (!QFileInfo(path).isDir()) {
      continue;
    }
    const QString folder = folderOf(path);
    const int error = tryWrite(folder, neededIn(folder));
    if (faultOfErrno(error) == Fault::None && !isFaulted(folder)) {
      continue;
    }
    const QString key = faultOfErrno(error) == Fault::None ? folder : keyOf(folder, error);
    const bool first = !counted.contains(key);
    counted.insert(key);
    settle(folder, error, first ? Cause::FailedProcess : Cause::Look);
  }
}

bool faulted() {
  return state().any;
}

QStringList faultedFolders() {
  QMutexLocker lock(&state().mutex);
  QStringList folders;
  for (const Entry &e : std::as_const(state().faults)) {
    folders << e.folder;
  }
  return folders;
}

void reset() {
  QMutexLocker lock(&state().mutex);
  state().faults.clear();
  state().any = false;
}

} // namespace folderhealth
