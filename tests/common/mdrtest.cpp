#include "mdrtest.h"

#include <QTemporaryDir>
#include <memory>

namespace mdrtest {

std::map<QString, Factory> &registry() {
  static std::map<QString, Factory> r;
  return r;
}

QString scratchDir() {
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
  }
  return dir->path();
}

QString peerEnv(const char *name) { return qEnvironmentVariable(name); }

} // namespace mdrtest
