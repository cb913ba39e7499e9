#pragma once
// What the tests of a shop database fault in the middle of a run share: a
// process host whose yields let a test strike where the run lets window
// events through, the embedded shop file moved away and back, and the
// queue runner's ticks until the fault is over.
#include "app/ProcessHost.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>
#include <functional>

namespace mdrtest {

class HookHost : public ProcessHost {
public:
  std::function<void()> hook;
  void processEvents() override {
    if (hook) {
      hook();
    }
  }
};

// The shop file moved away under its open connection, and back: the same
// file, so the connection writes again once it is back. A test that fails in
// between still has it back before its shop is closed.
class ShopFileAside {
public:
  explicit ShopFileAside(const QString &path) : path_(path) {}
  ShopFileAside(const ShopFileAside &) = delete;
  ShopFileAside &operator=(const ShopFileAside &) = delete;
  ~ShopFileAside() { putBack(); }

  bool moveAway() { return !away_ && (away_ = QFile::rename(path_, aside())); }
  bool putBack() {
    if (away_ && QFile::rename(aside(), path_)) {
      away_ = false;
      return true;
    }
    return false;
  }

private:
  QString aside() const { return path_ + QStringLiteral(".aside"); }
  QString path_;
  bool away_ = false;
};

// The shop struck once in the middle of a run: the embedded file moved
// away (and back, see ShopFileAside), or, on a server, the program's
// connection killed from a connection of the test's own (`serverText`; the
// program opens its connections anew once the fault is seen).
class ShopStrike {
public:
  explicit ShopStrike(const QString &serverText = QString()) : file_(gDatabasePath) {
    if (!serverText.isEmpty()) {
      watch_.Open(serverText, dfMySQL);
      connection_ = rt::CStr(
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT CONNECTION_ID()")).value(0));
    }
  }
  // True once struck (at the first call only).
  bool strike() {
    if (!struck_) {
      if (connection_.isEmpty()) {
        struck_ = file_.moveAway();
      } else {
        watch_.Execute(QStringLiteral("KILL CONNECTION ") + connection_);
        struck_ = true;
      }
    }
    return struck_;
  }
  bool struck() const { return struck_; }
  // The file back; nothing to do for a server.
  bool putBack() { return !connection_.isEmpty() || file_.putBack(); }

private:
  ShopFileAside file_;
  ado::Connection watch_;
  QString connection_;
  bool struck_ = false;
};

// One tick as the timer gives it, the minute made new (Run Process Once Now).
inline void tick(mdrapp::QueueRunner &runner) {
  runner.ResetLastRunMinute();
  runner.timProcess_Timer();
  QTest::qWait(20);
}

// Ticks until the fault has ended and the run it cut off is finished; false
// when that takes too long.
inline bool tickUntilRecovered(mdrapp::QueueRunner &runner) {
  const mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
  for (int i = 0; i < 200 && (health.faulted() || health.interrupted.has_value()); ++i) {
    tick(runner);
  }
  return !health.faulted() && !health.interrupted.has_value();
}

// After a fault test: no fault, recovery or host of it left for the next.
inline void forgetShopFault() {
  setProcessHost(nullptr);
  mdrapp::ShopHealth::instance().reset();
  mdrapp::ShopHealth::instance().reconnect = nullptr;
  qunsetenv("MDR_DATABASE_RETRY_PAUSE_MS");
}

} // namespace mdrtest
