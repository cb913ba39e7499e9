#pragma once
// What the tests of a shop database fault in the middle of a run share: a
// process host whose yields let a test strike where the run lets window
// events through, the embedded shop file moved away and back, a fault of
// each kind a shop meets struck and mended, and the queue runner's ticks
// until the fault is over.
#include "app/ProcessHost.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTest>
#include <functional>
#include <utility>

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

// One fault of the shop database, as a shop meets it, struck at a moment of
// the test's choosing and mended again (also when the test fails first):
// "immutable", the embedded file made immutable, its permissions unchanged,
// so that only a write finds out; "moved", the file moved away; "killed",
// the server's session of gShopConnection killed from another session
// (opened on `watchText`).
class ShopFault {
public:
  explicit ShopFault(QString kind, const QString &watchText = QString())
      : kind_(std::move(kind)), path_(gDatabasePath), aside_(path_) {
    if (kind_ == QLatin1String("killed")) {
      session_ = rt::CStr(
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT CONNECTION_ID()")).value(0));
      watch_.Open(watchText, dfMySQL);
    }
  }
  ShopFault(const ShopFault &) = delete;
  ShopFault &operator=(const ShopFault &) = delete;
  ~ShopFault() { mend(); }

  bool struck() const { return struck_; }
  bool strike() {
    if (struck_) {
      return true;
    }
    if (kind_ == QLatin1String("immutable")) {
      struck_ = command(QStringLiteral("+i"));
    } else if (kind_ == QLatin1String("moved")) {
      struck_ = aside_.moveAway();
    } else if (kind_ == QLatin1String("killed")) {
      watch_.Execute(QStringLiteral("KILL CONNECTION ") + session_);
      struck_ = true;
    }
    return struck_;
  }
  // The file as it was; a killed session is opened anew by the runner.
  bool mend() {
    if (!struck_ || mended_) {
      return true;
    }
    if (kind_ == QLatin1String("immutable")) {
      mended_ = command(QStringLiteral("-i"));
    } else if (kind_ == QLatin1String("moved")) {
      mended_ = aside_.putBack();
    } else {
      mended_ = true;
    }
    return mended_;
  }

private:
  bool command(const QString &flag) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("chattr"), {flag, path_});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
  }

  QString kind_;
  QString path_;
  ShopFileAside aside_;
  QString session_;
  ado::Connection watch_;
  bool struck_ = false;
  bool mended_ = false;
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
