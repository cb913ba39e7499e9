// Another program holds the shop file (its write lock, taken on a thread of
// its own, as another program on the machine would) while the window opens
// the shop or runs a command on it: the window keeps answering (its timers
// run), says that another program holds the file, and Cancel ends the wait
// at once; a file let go meanwhile opens as usual.
#include "MainWindowFixture.h"
#include "mdrinet/ShopFileWait.h"
#include "mdrinet/clsSplashWindow.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The other program: holds the file's lock from its start until it is let
// go or holdMs have passed.
class OtherProgram {
public:
  OtherProgram(const QString &path, int holdMs) {
    thread_ = std::thread([this, path, holdMs] {
      sqlite3 *db = nullptr;
      const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                          SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
      const bool locked =
          opened && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = locked;
      started_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return letGo_; });
      if (locked) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      held_ = false;
      lock.unlock();
      sqlite3_close_v2(db);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~OtherProgram() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }
  bool held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, held_ = false, letGo_ = false;
};

} // namespace

class tst_ShopFileHeld : public QObject {
  Q_OBJECT

  std::unique_ptr<mwtest::Environment> env_;
  std::unique_ptr<frmMain> frm_;

private slots:
  void init() {
    env_ = std::make_unique<mwtest::Environment>();
    frm_ = std::make_unique<frmMain>();
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
  }
  void cleanup() {
    frm_->Form_Unload();
    frm_.reset();
    env_.reset();
  }

  // The start opens the shop while its splash window, which stays on top
  // of everything, is up: the small window of the wait, whose Cancel is the
  // only way out, shows with the splash gone.
  void theWaitShowsOverTheSplashWindow() {
    const QString shop = mwtest::newShopFile();
    auto other = std::make_unique<OtherProgram>(shop, 40000);
    QVERIFY(other->held());
    gSplashWindow().OpenForm();
    QVERIFY(gSplashWindow().form() && gSplashWindow().form()->isVisible());
    QPointer<frmSplash> splash = gSplashWindow().form();
    bool seen = false, splashShown = true;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
      QDialog *wait = frm_->shopFileWait() ? frm_->shopFileWait()->dialog() : nullptr;
      if (!wait || seen) {
        return;
      }
      seen = true;
      splashShown = gSplashWindow().IsFormOpen() || (splash && splash->isVisible());
      wait->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    timer.start();
    frm_->OpenRecentDatabase(shop, dfAccess);
    timer.stop();
    gSplashWindow().CloseForm();
    QVERIFY(seen);
    QVERIFY(!splashShown);
    QCOMPARE(gDatabaseFormat, int(dfNone));
  }

  void windowAnswersWhileTheFileIsHeld_data() {
    QTest::addColumn<bool>("openFirst"); // the shop is open and a command waits
    QTest::addColumn<bool>("cancel");
    QTest::newRow("opening, Cancel") << false << true;
    QTest::newRow("opening, file let go") << false << false;
    QTest::newRow("command, Cancel") << true << true;
  }
  void windowAnswersWhileTheFileIsHeld() {
    QFETCH(bool, openFirst);
    QFETCH(bool, cancel);
    const QString shop = mwtest::newShopFile();
    if (openFirst) {
      frm_->OpenRecentDatabase(shop, dfAccess);
      QCOMPARE(gDatabaseFormat, int(dfAccess));
      mwtest::setQueue({{7, 8, QStringLiteral("Export"), 5, 1, 0}});
    }
    // Held longer than a statement waits (30 s) unless let go at 2 s; the
    // window's work ends on its Cancel long before.
    auto other = std::make_unique<OtherProgram>(shop, cancel ? 40000 : 2000);
    QVERIFY(other->held());

    int ticks = 0;
    QString said, status;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
      ++ticks;
      QDialog *wait = frm_->shopFileWait() ? frm_->shopFileWait()->dialog() : nullptr;
      if (!wait || !said.isEmpty()) {
        return;
      }
      said = wait->findChild<QLabel *>(QStringLiteral("lblMessage"))->text();
      status = frm_->statusText(1);
      if (cancel) {
        wait->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
      }
    });
    timer.start();
    QElapsedTimer took;
    took.start();
    if (openFirst) {
      frm_->findChild<QAction *>(QStringLiteral("mnuQuePauseAll"))->trigger();
    } else {
      frm_->OpenRecentDatabase(shop, dfAccess);
    }
    const qint64 ms = took.elapsed();
    const int ticksDuringTheWait = ticks;
    timer.stop();

    QVERIFY2(ticksDuringTheWait >= 5, qPrintable(QString::number(ticksDuringTheWait)));
    QVERIFY2(said.startsWith(QStringLiteral("Another program holds the shop file\n") + shop),
             qPrintable(said));
    QVERIFY2(status.startsWith(QStringLiteral("Another program holds the shop file")),
             qPrintable(status));
    QVERIFY2(env_->boxes.isEmpty(), qPrintable(env_->boxes.join('\n')));
    if (cancel) {
      QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
      QVERIFY(other->held());
    }
    other.reset();
    if (openFirst) {
      // The command was given up: no row was paused.
      QCOMPARE(gDatabaseFormat, int(dfAccess));
      QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 5);
    } else if (cancel) {
      QCOMPARE(gDatabaseFormat, int(dfNone));
      QCOMPARE(frm_->statusText(1), QStringLiteral("Stopped"));
    } else {
      QCOMPARE(gDatabaseFormat, int(dfAccess));
    }
    // The small window goes once the waits are over, and the status that
    // the wait replaced is back.
    QTRY_VERIFY(!frm_->shopFileWait()->dialog());
    QVERIFY(!frm_->statusText(1).startsWith(QStringLiteral("Another program")));
    if (!openFirst && !cancel) {
      QCOMPARE(frm_->statusText(1), QStringLiteral("Idle..."));
    }
  }
};

MDR_TEST(tst_ShopFileHeld)
#include "tst_ShopFileHeld.moc"
