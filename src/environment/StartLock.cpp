/*
 * Holders in one process share a single file lock through a static record with a depth count. The
 * first to succeed takes the lock, the last one destroyed frees it, and one that timed out leaves
 * the count alone.
 */
#include "environment/StartLock.h"

#include "environment/SettingsFileCache.h"
#include "environment/clsMDRFileFolders.h"

#include <QDir>
#include <memory>

namespace {

// One lock per process; nested holders count.
struct Held {
  std::unique_ptr<settingsfiles::FileLock> lock;
  int depth = 0;
};

Held &held() {
  static Held h;
  return h;
}

// FileLock locks "<name>.lock".
QString lockBase() {
  return gMDRFileFolders().SharedSystem() + QStringLiteral("start");
}

} // namespace

QString StartLock::lockFile() {
  return lockBase() + QStringLiteral(".lock");
}

StartLock::StartLock(int waitMs) {
  Held &h = held();
  // A second FileLock would open its own descriptor and be refused by this process's own lock, so
  // nested holders only count.
  if (h.depth == 0) {
    QDir().mkpath(gMDRFileFolders().SharedSystem());
    auto lock = std::make_unique<settingsfiles::FileLock>(lockBase());
    if (!lock->tryLock(waitMs)) {
      return;
    }
    h.lock = std::move(lock);
  }
  ++h.depth;
  held_ = true;
}

StartLock::~StartLock() {
  if (!held_) {
    return;
  }
  Held &h = held();
  if (--h.depth == 0) {
    h.lock.reset();
  }
}
