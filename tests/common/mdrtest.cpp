#include "mdrtest.h"

#include <QTemporaryDir>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

namespace mdrtest {

std::map<QString, Factory> &registry() {
  static std::map<QString, Factory> r;
  return r;
}

namespace {

// The memory file system, when the test asks for its scratch folder there
// and it has room.
QString memoryRoot() {
  if (qEnvironmentVariableIntValue("MDR_TEST_SCRATCH_IN_MEMORY") == 0) {
    return QString();
  }
  const char *root = "/dev/shm";
  struct statvfs st {};
  if (::statvfs(root, &st) != 0 || ::access(root, W_OK | X_OK) != 0 ||
      qint64(st.f_bavail) * qint64(st.f_frsize) < (qint64(64) << 20)) {
    return QString();
  }
  return QString::fromLatin1(root);
}

} // namespace

QString scratchDir() {
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) {
    const QString root = memoryRoot();
    if (!root.isEmpty()) {
      dir = std::make_unique<QTemporaryDir>(root + QStringLiteral("/mdrtest-XXXXXX"));
    }
    if (!dir || !dir->isValid()) {
      dir = std::make_unique<QTemporaryDir>();
    }
  }
  return dir->path();
}

QString peerEnv(const char *name) { return qEnvironmentVariable(name); }

} // namespace mdrtest
