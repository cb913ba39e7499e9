#include "environment/SettingsFileCache.h"

#include "environment/FolderHealth.h"
#include "environment/clsXMLDocument.h"
#include "platform/files/StateFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace settingsfiles {

// --- lock

FileLock::FileLock(const QString &settingsFile) : path_(settingsFile + QStringLiteral(".lock")) {}

FileLock::~FileLock() {
  unlock();
}

bool FileLock::tryLock(int ms) {
  if (held_) {
    return true;
  }
  if (fd_ < 0) {
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                 statefiles::kSharedMode);
    if (fd_ < 0) {
      folderhealth::noteFailure(path_); // its folder full or refused, said once
      return false;
    }
    // The umask may have taken group bits from a new lock file; another
    // copy of the group must be able to open it. (One that another account
    // made cannot be changed here, and needs no change.)
    struct stat st = {};
    if (::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != statefiles::kSharedMode) {
      ::fchmod(fd_, statefiles::kSharedMode);
    }
  }
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      held_ = true;
      return true;
    }
    if (waited.elapsed() >= ms) {
      return false;
    }
    QThread::msleep(5);
  }
}

void FileLock::unlock() {
  if (fd_ >= 0) {
    ::close(fd_); // drops the lock with the description
    fd_ = -1;
  }
  held_ = false;
}

// --- kept documents

namespace {

struct Signature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime = {};
  timespec ctime = {};
  bool operator==(const Signature &o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

bool signatureOf(const QString &file, Signature *s) {
  struct stat st = {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
    return false;
  }
  s->dev = st.st_dev;
  s->ino = st.st_ino;
  s->size = st.st_size;
  s->mtime = st.st_mtim;
  s->ctime = st.st_ctim;
  return true;
}

// A file changed less than this before it was looked at may change again
// without its time moving (coarse file-system clocks, shares that keep
// whole or even seconds): its bytes are compared on the next use.
constexpr qint64 kRacyNs = 2'000'000'000;

bool isRacy(const Signature &s) {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  const qint64 changed = qint64(std::max(s.mtime.tv_sec, s.ctime.tv_sec)) * 1'000'000'000 +
                         (s.mtime.tv_sec >= s.ctime.tv_sec ? s.mtime.tv_nsec : s.ctime.tv_nsec);
  const qint64 at = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return at - changed < kRacyNs;
}

struct Entry {
  Signature signature;
  bool racy = true;
  QByteArray bytes;
  clsXMLDocument doc;
};

QMutex gMutex;
QHash<QString, std::shared_ptr<Entry>> gEntries;

// The document of the file, parsed again only when it changed. Null when
// the file is missing or cannot be loaded.
std::shared_ptr<Entry> documentOf(const QString &file, QString *loadError) {
  Signature before;
  if (!signatureOf(file, &before)) {
    gEntries.remove(file);
    return nullptr;
  }
  std::shared_ptr<Entry> kept = gEntries.value(file);
  if (kept && kept->signature == before && !kept->racy) {
    return kept;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    if (loadError) {
      *loadError = f.errorString();
    }
    gEntries.remove(file);
    return nullptr;
  }
  const QByteArray bytes = f.readAll();
  f.close();
  Signature after;
  const bool steady = signatureOf(file, &after) && after == before;
  if (kept && kept->bytes == bytes) {
    kept->signature = after;
    kept->racy = !steady || isRacy(after);
    return kept;
  }
  auto fresh = std::make_shared<Entry>();
  fresh->doc.setFilename(file);
  if (!fresh->doc.OpenXMLBytes(bytes)) {
    if (loadError) {
      *loadError = fresh->doc.lastLoadError();
    }
    gEntries.remove(file);
    return nullptr;
  }
  fresh->bytes = bytes;
  fresh->signature = after;
  fresh->racy = !steady || isRacy(after);
  gEntries.insert(file, fresh);
  return fresh;
}

} // namespace

bool readText(const QString &file, const QString &key, QString *text, bool *found,
              QString *loadError) {
  QMutexLocker guard(&gMutex);
  std::shared_ptr<Entry> e = documentOf(file, loadError);
  if (!e) {
    return false;
  }
  *text = e->doc.ReadTextElementValueFromPath(key);
  *found = e->doc.WasLastReadElementValueFound();
  return true;
}

WriteResult writeText(const QString &file, const QString &key, const QString &text,
                      QString *loadError) {
  return writeTexts(file, {qMakePair(key, text)}, loadError);
}

WriteResult writeTexts(const QString &file, const QList<QPair<QString, QString>> &values,
                       QString *loadError) {
  QMutexLocker guard(&gMutex);
  const std::shared_ptr<Entry> known = gEntries.value(file);
  std::shared_ptr<Entry> e = documentOf(file, loadError);
  if (!e && known && !QFile::exists(file)) {
    // The file was removed while the program runs: it is written again from
    // the settings last read from it, so that this save keeps them all and
    // not only its own key.
    e = known;
  }
  if (!e) {
    if (QFile::exists(file)) {
      return WriteResult::CannotLoad;
    }
    // A new file: created with its declaration and an empty root first.
    e = std::make_shared<Entry>();
    e->doc.setFilename(file);
    e->doc.setFileMode(statefiles::kShared);
    if (!e->doc.CreateXMLFile(QStringLiteral("Root"))) {
      if (loadError) {
        *loadError = e->doc.lastLoadError();
      }
      return WriteResult::CannotLoad;
    }
  }
  // The kept document changes with the write; until the file holds it the
  // entry is not trusted.
  gEntries.remove(file);
  // The values go into the kept document first and the file is replaced
  // once; a value that cannot be set leaves the file untouched, and the
  // document, no longer trusted, is read from the file again on next use.
  e->doc.setWillAutoSave(false);
  e->doc.setFileMode(statefiles::kShared);
  bool set = true;
  for (const auto &v : values) {
    if (!e->doc.WriteTextElementValueToPath(v.first, v.second)) {
      set = false;
      break;
    }
  }
  e->doc.setWillAutoSave(true);
  if (!set || !e->doc.SaveXMLFile()) {
    return WriteResult::NotSaved;
  }
  Signature saved;
  if (signatureOf(file, &saved)) {
    e->bytes = e->doc.serialized();
    e->signature = saved;
    e->racy = isRacy(saved);
    gEntries.insert(file, e);
  }
  return WriteResult::Saved;
}

void forgetAll() {
  QMutexLocker guard(&gMutex);
  gEntries.clear();
}

} // namespace settingsfiles
