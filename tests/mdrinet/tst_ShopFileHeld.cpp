// Another program holds the shop file (its write lock, taken on a thread of
// its own, as another program on the machine would) while the window opens
// the shop or runs a command on it: the window keeps answering (its timers
// run), says that another program holds the file, and Cancel ends the wait
// at once; a file let go meanwhile opens as usual.
#include "MainWindowFixture.h"
#include "OtherProgram.h"
#include "ProgressDeadline.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "database/mod35General.h"
#include "mdrinet/ShopFileWait.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using mdrtest::OtherProgram;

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

  // Cancel in the wait of a run: the run cannot write its end while the
  // file is held, so it ends as a database fault ends it once the file
  // answers (the cut-off line, its retry time, back to wait); meanwhile no
  // wait asks again, the queue goes on after the hold, and Exit ends the
  // program at once.
  void cancelInARunsWaitEndsTheRunAsAFault_data() {
    QTest::addColumn<bool>("processLogsIt"); // as the imports do; or the error ends the process
    QTest::addColumn<bool>("exitWhileHeld");
    QTest::newRow("process logs the error") << true << false;
    QTest::newRow("error ends the process") << false << false;
    QTest::newRow("Exit while the file is held") << true << true;
  }
  void cancelInARunsWaitEndsTheRunAsAFault() {
    QFETCH(bool, processLogsIt);
    QFETCH(bool, exitWhileHeld);
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "100");
    const auto restore = qScopeGuard([] {
      qunsetenv("MDR_DATABASE_RETRY_PAUSE_MS");
      mdrapp::processRunners().unregisterRunner(mdrapp::ptImport);
    });
    const QString shop = mwtest::newShopFile();
    frm_->OpenRecentDatabase(shop, dfAccess);
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    mwtest::setQueue({{7, mdrapp::ptImport, QStringLiteral("Long Import"), 5, 1, 0}});

    std::unique_ptr<OtherProgram> other;
    bool ran = false;
    int waitsShown = 0;
    mdrapp::processRunners().registerRunner(mdrapp::ptImport, [&](const mdrapp::ProcessRun &) {
      ran = true;
      // Another program takes the file in the middle of the run, for longer
      // than the run's statement would wait.
      other = std::make_unique<OtherProgram>(shop, 600000);
      try {
        mwtest::exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=1 WHERE IUQID=7"));
      } catch (const std::exception &e) {
        if (!processLogsIt) {
          throw;
        }
        mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") +
                                            QString::fromUtf8(e.what()),
                                        0, -1, mod35Scheduler::LogCriticalError);
        return false;
      }
      return true;
    });
    QTimer clicker;
    clicker.setInterval(20);
    bool shown = false;
    connect(&clicker, &QTimer::timeout, this, [&] {
      QDialog *wait = frm_->shopFileWait()->dialog();
      if (wait && !shown) {
        ++waitsShown;
        wait->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
      }
      shown = wait != nullptr;
    });
    clicker.start();
    // The runner starts its passes a few ticks after the program's start.
    for (int tick = 0; tick < 8 && !ran; ++tick) {
      frm_->queueRunner().ResetLastRunMinute();
      frm_->queueRunner().timProcess_Timer();
    }
    QVERIFY(ran);
    QVERIFY(other && other->held());
    QCOMPARE(waitsShown, 1);
    QVERIFY(!frm_->queueRunner().IsProcessing());
    QVERIFY(frm_->CanUnloadNow());
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    QVERIFY(health.faulted());
    QVERIFY(health.interrupted);
    // The small window goes, and the tries to end the run while the file is
    // still held ask nothing.
    QTRY_VERIFY(!frm_->shopFileWait()->dialog());
    for (int tick = 0; tick < 5; ++tick) {
      QTest::qWait(120);
      frm_->queueRunner().timProcess_Timer();
      QVERIFY(!frm_->shopFileWait()->dialog());
    }
    QVERIFY2(frm_->statusText(1).startsWith(
                 QStringLiteral("Database fault (file held by another program) since ")),
             qPrintable(frm_->statusText(1)));
    QCOMPARE(waitsShown, 1);
    if (exitWhileHeld) {
      frm_->mnuFileExit_Click();
      QVERIFY(frm_->IsUnloaded());
      QCOMPARE(env_->endProgramCalls, 1);
      other.reset();
      return;
    }
    other.reset(); // the other program lets the file go
    mdrtest::ProgressDeadline progress(60);
    while (health.faulted() || health.interrupted) {
      QVERIFY2(progress.moved(0), qPrintable(progress.why()));
      QTest::qWait(50);
      frm_->queueRunner().timProcess_Timer();
    }
    clicker.stop();
    QCOMPARE(waitsShown, 1);
    QVERIFY2(env_->boxes.isEmpty(), qPrintable(env_->boxes.join('\n')));
    const auto lines = [](const QString &like) {
      return mwtest::count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE "
                                          "LogMessage LIKE '") +
                           like + QLatin1Char('\''));
    };
    QCOMPARE(lines(QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault: The "
                                  "wait for the database file %")),
             1);
    QCOMPARE(lines(QStringLiteral("Rescheduling Failed Process: Long Import")), 1);
    QCOMPARE(lines(QStringLiteral("Database Fault Ended: %")), 1);
    // Back to wait, due again at its retry time; nothing left running.
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 5);
    QCOMPARE(mwtest::count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE "
                                          "IUQID=7 AND IUQNextTime>") +
                           mod35General::SQLNow()),
             1);
    QVERIFY(!frm_->queueRunner().IsProcessing());
    frm_->mnuFileExit_Click();
    QVERIFY(frm_->IsUnloaded());
  }
};

MDR_TEST(tst_ShopFileHeld)
#include "tst_ShopFileHeld.moc"
