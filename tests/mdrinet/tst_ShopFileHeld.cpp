// Another program holds the shop file (its write lock, taken on a thread of
// its own, as another program on the machine would) while the window opens
// the shop, runs a command on it or runs a process of the queue: the window
// keeps answering (its timers run), says that another program holds the
// file, and Cancel ends the wait at once; a file let go meanwhile opens as
// usual, and a run whose wait was given up ends once the file answers.
#include "ImportCrashDriver.h"
#include "MainWindowFixture.h"
#include "OtherProgram.h"
#include "ProgressDeadline.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "database/mod35General.h"
#include "imports/mod35ScheduledImports.h"
#include "mdrinet/ShopFileWait.h"
#include "mdrinet/clsSplashWindow.h"
#include "platform/service/StopSignal.h"
#include "referenceimports/ReferenceImporters.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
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

  // Cancel in the wait of a run: the run cannot write its end while the
  // file is held, so it ends as a database fault ends it once the file
  // answers (the cut-off line, its retry time, back to wait); meanwhile no
  // wait asks again, the queue goes on after the hold, and Exit ends the
  // program at once. Exit in the wait (SIGTERM takes the same way) gives the
  // wait up as Cancel does and ends the program after the run.
  void cancelInARunsWaitEndsTheRunAsAFault_data() {
    // The process: 0 logs the error and fails, as the imports do; 1 lets
    // the error end it; 2 the scheduled import itself, of customers.
    QTest::addColumn<int>("process");
    QTest::addColumn<bool>("exitWhileHeld");
    QTest::addColumn<bool>("exitInTheWait"); // in place of Cancel
    QTest::newRow("process logs the error") << 0 << false << false;
    QTest::newRow("error ends the process") << 1 << false << false;
    QTest::newRow("customers import") << 2 << false << false;
    QTest::newRow("Exit while the file is held") << 0 << true << false;
    QTest::newRow("Exit in the wait") << 2 << false << true;
  }
  void cancelInARunsWaitEndsTheRunAsAFault() {
    QFETCH(int, process);
    QFETCH(bool, exitWhileHeld);
    QFETCH(bool, exitInTheWait);
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "100");
    service::onStopRequest([] {});
    const auto restore = qScopeGuard([] {
      service::onStopRequest([] {}); // the stop asked for is over
      qunsetenv("MDR_DATABASE_RETRY_PAUSE_MS");
      mdrapp::processRunners().unregisterRunner(mdrapp::ptImport);
      mod35ScheduledImports::SetStepObserver({});
    });
    const QString shop = mwtest::newShopFile();
    frm_->OpenRecentDatabase(shop, dfAccess);
    QCOMPARE(gDatabaseFormat, int(dfAccess));

    std::unique_ptr<OtherProgram> other;
    bool ran = false;
    int waitsShown = 0;
    int id = 7;
    QString description = QStringLiteral("Long Import");
    QString drop;
    const importcrash::Kind kind = importcrash::kindNamed(QStringLiteral("Customers"));
    constexpr int kRecords = 300;
    if (process == 2) {
      // Another program takes the file as the import begins to store its
      // records.
      drop = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("drop")) + QLatin1Char('/');
      QDir().mkpath(drop);
      mwtest::exec(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      kind.prepare(gShopConnection, kRecords);
      importcrash::addImport(gShopConnection, 1, kind, drop);
      QVERIFY(importcrash::writeSource(kind, kRecords, drop));
      id = mwtest::count(QStringLiteral("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue"));
      description = kind.name + QStringLiteral(" Import");
      referenceimports::RegisterImporters(importkinds::importers());
      mod35ScheduledImports::RegisterProcessRunner(mdrapp::processRunners());
      mod35ScheduledImports::SetStepObserver([&](const QString &step, const QString &) {
        if (step == QLatin1String("importing") && !ran) {
          ran = true;
          other = std::make_unique<OtherProgram>(shop, 600000);
        }
      });
    } else {
      mwtest::setQueue({{id, mdrapp::ptImport, description, 5, 1, 0}});
      mdrapp::processRunners().registerRunner(mdrapp::ptImport, [&](const mdrapp::ProcessRun &) {
        ran = true;
        // Another program takes the file in the middle of the run, for
        // longer than the run's statement would wait.
        other = std::make_unique<OtherProgram>(shop, 600000);
        try {
          mwtest::exec(
              QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=1 WHERE IUQID=7"));
        } catch (const std::exception &e) {
          if (process == 1) {
            throw;
          }
          mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") +
                                              QString::fromUtf8(e.what()),
                                          0, -1, mod35Scheduler::LogCriticalError);
          return false;
        }
        return true;
      });
    }
    QTimer clicker;
    clicker.setInterval(20);
    bool shown = false;
    connect(&clicker, &QTimer::timeout, this, [&] {
      QDialog *wait = frm_->shopFileWait()->dialog();
      if (wait && !shown) {
        ++waitsShown;
        if (exitInTheWait) {
          frm_->mnuFileExit_Click();
        } else {
          wait->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        }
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
    if (exitInTheWait) {
      // The run ended at once and the program with it, the file still held.
      QVERIFY(frm_->IsUnloaded());
      QCOMPARE(env_->endProgramCalls, 1);
      QVERIFY(!frm_->queueRunner().IsProcessing());
      other.reset();
      return;
    }
    QVERIFY(!frm_->queueRunner().IsProcessing());
    QVERIFY(frm_->CanUnloadNow());
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    QVERIFY(health.faulted());
    QVERIFY(health.interrupted);
    // The small window goes, and the tries to end the run while the file is
    // still held ask nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!frm_->shopFileWait()->dialog(), 30000);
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
    QCOMPARE(lines(QStringLiteral("Rescheduling Failed Process: ") + description), 1);
    QCOMPARE(lines(QStringLiteral("Database Fault Ended: %")), 1);
    // Back to wait, due again at its retry time; nothing left running.
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), id), 5);
    QCOMPARE(mwtest::count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE "
                                          "IUQID=%1 AND IUQNextTime>")
                               .arg(id) +
                           mod35General::SQLNow()),
             1);
    if (!drop.isEmpty()) {
      // A fault of the shop, not the source's: the source waits for the
      // retry, not set aside.
      QVERIFY(!importcrash::sourceDone(drop));
      QVERIFY(QDir(gMDRFileFolders().UserLocalDataRoot() + QStringLiteral("Import Errors/"))
                  .entryList(QDir::Files)
                  .isEmpty());
      // Its retry, due at once here, stores every record once.
      mwtest::exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                   mod35General::SQLNow() + QStringLiteral("-(2/1440) WHERE IUQID=") +
                   QString::number(id));
      mdrtest::ProgressDeadline retry(120);
      while (!importcrash::sourceDone(drop)) {
        QVERIFY2(retry.moved(importcrash::numberOr(gShopConnection, kind.countSql)),
                 qPrintable(retry.why()));
        frm_->queueRunner().ResetLastRunMinute();
        frm_->queueRunner().timProcess_Timer();
      }
      QHash<QString, int> found;
      for (ado::Recordset rs = gShopConnection.OpenReadOnly(kind.keysSql); !rs.Eof();
           rs.MoveNext()) {
        ++found[rt::TextOf(rs.value(0))];
      }
      for (int i = 1; i <= kRecords; ++i) {
        QCOMPARE(found.value(kind.key(i)), 1);
      }
    }
    QVERIFY(!frm_->queueRunner().IsProcessing());
    frm_->mnuFileExit_Click();
    QVERIFY(frm_->IsUnloaded());
  }
};

MDR_TEST(tst_ShopFileHeld)
#include "tst_ShopFileHeld.moc"
