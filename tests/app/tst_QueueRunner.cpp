// The queue runner on the Access stand-in with a fixed clock.
#include "AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/AdoError.h"
#include "database/mod35General.h"

#include "app/ProcessHost.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace mdrapp;

class tst_QueueRunner : public QObject {
  Q_OBJECT

  std::shared_ptr<rt::FixedClock> clock_;
  std::unique_ptr<apptest::CountingWindow> w_;
  std::unique_ptr<apptest::TestServices> s_;
  std::unique_ptr<frmMainDatabase> db_;
  ProcessRunnerTable table_;
  QList<int> ran_;

  double at(int h, int m, int sec = 0) {
    return apptest::dayNumber(QDateTime(QDate(2026, 3, 2), QTime(h, m, sec)));
  }
  void addRow(int id, int type, int status, double next, int key = 0) {
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                       "(IUQID,IUQType,IUQStatus,IUQDesc,IUQProcessKey,IUQLogLevel,IUQNextTime) "
                       "VALUES (%1,%2,%3,'P%1',%4,2,")
            .arg(id)
            .arg(type)
            .arg(status)
            .arg(key) +
        mod35General::SQLDateTime(rt::Variant::fromDate(next)) + QStringLiteral(")"));
  }
  double nextOf(int id) {
    const rt::Variant v = apptest::queueValue(QStringLiteral("IUQNextTime"), id);
    return v.isNull() ? 0 : rt::CDate(v);
  }
  int logCount(const QString &like) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogKey FROM VavarazoRozezuvLog WHERE LogMessage LIKE '") + like +
        QStringLiteral("'"));
    return rs.RecordCount();
  }
  void recordingRunner(int type, bool result = true, int seconds = 4) {
    table_.registerRunner(type, [this, result, seconds](const ProcessRun &r) {
      ran_ << r.id;
      clock_->advanceMs(seconds * 1000);
      return result;
    });
  }

private slots:
  void init() {
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 30)));
    rt::setClockProvider(clock_);
    w_ = std::make_unique<apptest::CountingWindow>();
    s_ = std::make_unique<apptest::TestServices>();
    db_ = std::make_unique<frmMainDatabase>(*w_, *s_);
    db_->OpenRecentDatabase(apptest::newShopFile(), dfAccess);
    QVERIFY2(gDatabaseFormat == dfAccess,
             qPrintable((w_->problems + w_->errors).join(QLatin1Char('\n'))));
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    gRunningAsService = true;
    gServiceInstalled = true;
    gEmailMethod = 1;
    table_.clear();
    ran_.clear();
  }
  void cleanup() {
    db_->CloseDatabase();
    gRunningAsService = false;
    gServiceInstalled = false;
    rt::setClockProvider(nullptr);
  }

  void runsDueRowsInOrder() {
    rt::ScopedRegionalProvider region(QStringLiteral("en-US"));
    addRow(1, 6, 5, at(9, 0));
    addRow(2, 7, 11, at(9, 50));
    addRow(3, 5, 5, at(9, 0));
    addRow(4, 8, 5, at(11, 0)); // not due
    addRow(5, 6, 4, at(8, 0));  // paused
    for (int t : {5, 6, 7, 8}) {
      recordingRunner(t);
    }
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(ran_, (QList<int>{2, 3, 1}));
    QCOMPARE(w_->statusTexts.count(QStringLiteral("Starting Process...")), 3);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 2), 5);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    // Row 1 ran last: from 10:00:38 to 10:00:42.
    QCOMPARE(rt::CDate(apptest::queueValue(QStringLiteral("IUQLastTime"), 1)), at(10, 0));
    QCOMPARE(rt::CStr(apptest::queueValue(QStringLiteral("IUQLastDuration"), 1)),
             QStringLiteral("4.000 sec"));
    QCOMPARE(nextOf(1), at(11, 0));
    QVERIFY(apptest::queueValue(QStringLiteral("IUQLastTime"), 4).isNull());
    QVERIFY(!runner.IsProcessing());
  }

  void longRunDuration() {
    addRow(1, 5, 5, at(9, 0));
    recordingRunner(5, true, 70);
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(rt::CStr(apptest::queueValue(QStringLiteral("IUQLastDuration"), 1)),
             QStringLiteral("0:01:10"));
    QCOMPARE(rt::CDate(apptest::queueValue(QStringLiteral("IUQLastTime"), 1)), at(10, 1));
  }

  void atMostOncePerMinuteAndSixthTick() {
    gRunningAsService = false;
    gServiceInstalled = false;
    clock_->set(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 50)));
    s_->nextRunMinutes = 1;
    addRow(1, 5, 5, at(9, 0));
    recordingRunner(5, true, 0);
    QueueRunner runner(*w_, *s_, table_);
    QList<QTime> passes;
    table_.registerRunner(5, [&](const ProcessRun &) {
      passes << clock_->now().time();
      return true;
    });
    for (int tick = 0; tick < 60; ++tick) {
      clock_->advanceMs(3000);
      runner.timProcess_Timer();
    }
    // Ticks 1 to 5 run nothing, 10:01:02 uses up its minute; then one pass a minute.
    QVERIFY(passes.size() >= 2);
    QCOMPARE(passes.at(0), QTime(10, 2, 2));
    QCOMPARE(passes.at(1), QTime(10, 3, 2));
  }

  void failedRun_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("nextMinutes"); // after 10:00; -1: unchanged
    QTest::newRow("plain failure") << "0" << false << 5 << 5;
    QTest::newRow("critical, retry 15") << "0" << true << 5 << 15;
    QTest::newRow("critical, pause") << "1" << true << 4 << -1;
  }
  void failedRun() {
    QFETCH(QString, action);
    QFETCH(bool, critical);
    QFETCH(int, status);
    QFETCH(int, nextMinutes);
    // The log writer reads the error settings from the import's own store.
    mod35Scheduler::SaveImportOption(3, QStringLiteral("ErrorAction"), rt::Variant(action));
    mod35Scheduler::SaveImportOption(3, QStringLiteral("ErrorRetryMinutes"), rt::Variant(15));
    addRow(1, 7, 5, at(9, 0), 3);
    table_.registerRunner(7, [&](const ProcessRun &) {
      if (critical) {
        s_->WriteProcessLog(QStringLiteral("CRITICAL ERROR: the mailbox refused the log-in"), 0,
                            -1);
      }
      return false;
    });
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), status);
    QCOMPARE(nextOf(1), nextMinutes < 0 ? at(9, 0) : at(10, nextMinutes));
    QVERIFY(apptest::queueValue(QStringLiteral("IUQLastTime"), 1).isNull());
    // Only a logged critical error marks the row; the status bar shows every failure.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQLogStatus"), 1), critical ? 1 : 0);
    QCOMPARE(w_->lastRunTexts.size(), 1);
    QVERIFY2(w_->lastRunTexts.first().endsWith(QStringLiteral(", failed (see the log)")),
             qPrintable(w_->lastRunTexts.first()));
  }

  void unsetChannelIsDisabled_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");
    QTest::newRow("e-mail") << 1
                            << "Disabling Process: E-mail Message Queue (E-mail not configured)";
    QTest::newRow("SMS") << 2 << "Disabling Process: SMS Message Queue (SMS not configured)";
    QTest::newRow("fax") << 3 << "Disabling Process: Fax Message Queue (Fax not configured)";
  }
  void unsetChannelIsDisabled() {
    QFETCH(int, type);
    QFETCH(QString, line);
    gEmailMethod = 0;
    gSMSMethod = 0;
    gFaxMethod = 0;
    addRow(1, type, 5, at(9, 0));
    recordingRunner(type);
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QVERIFY(ran_.isEmpty());
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 2);
    QCOMPARE(nextOf(1), at(10, 5));
    QCOMPARE(logCount(line), 1);
    // A queue that is merely not set up has no critical error to show.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQLogStatus"), 1), 0);
  }

  void unknownTypeLeftWaitingWithWarning_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("type 0") << 0;
    QTest::newRow("no runner registered") << 9;
    QTest::newRow("type 12") << 12;
  }
  void unknownTypeLeftWaitingWithWarning() {
    QFETCH(int, type);
    addRow(1, type, 5, at(9, 0));
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    QCOMPARE(nextOf(1), at(10, 5));
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogErrType,LogMessage FROM VavarazoRozezuvLog WHERE LogErrType=1"));
    QCOMPARE(rs.RecordCount(), 1);
    QVERIFY(
        rt::CStr(rs.value(1)).startsWith(QStringLiteral("WARNING: No runner for process type ")));
  }

  // Mended: an error in a run no longer leaves the row running.
  void errorInRunReturnsRowToRest() {
    addRow(1, 6, 5, at(9, 0));
    table_.registerRunner(6, [](const ProcessRun &) -> bool {
      throw rt::RuntimeError(13, QStringLiteral("Type mismatch"));
    });
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    QCOMPARE(nextOf(1), at(10, 5));
    QCOMPARE(logCount(QStringLiteral("Critical Error in Queue: Type mismatch")), 1);
    QVERIFY(!runner.IsProcessing());
    // "IQ" was let go.
    QCOMPARE(s_->SetRecordLock(QStringLiteral("IQ"), 0), int(rlObtained));
    s_->ReleaseRecordLock(QStringLiteral("IQ"), 0);
  }

  // Mended: a row paused by another workstation after the due query is not run.
  void rowPausedBeforeMarkingIsNotRun() {
    addRow(1, 6, 5, at(9, 0));
    recordingRunner(6);
    bool first = true;
    s_->lockHook = [&](const QString &code, int) {
      if (code == QLatin1String("IQ") && first) {
        first = false;
        ProcessQueue::PauseProcess(1);
      }
      return -1;
    };
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QVERIFY(ran_.isEmpty());
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 4);
  }

  // Mended: while another copy holds "IQ" the runner waits between tries.
  void waitsWhileLockHeldElsewhere() {
    addRow(1, 6, 5, at(9, 0));
    recordingRunner(6);
    int refusals = 3;
    s_->lockHook = [&](const QString &code, int) {
      return code == QLatin1String("IQ") && refusals-- > 0 ? int(rlInUse) : -1;
    };
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(w_->waits, 3);
    QCOMPARE(ran_, QList<int>{1});
  }

  // A shop database too busy to answer (another copy writing the file, a
  // program reading it) is waited for as a lock held elsewhere is: no
  // critical line, and the row runs once the database answers; one that
  // stays busy ends the pass with an information line, and the next pass
  // runs the row.
  void busyDatabaseIsWaitedFor_data() {
    QTest::addColumn<int>("busyTries");
    QTest::addColumn<int>("number");
    QTest::newRow("file busy") << 3 << int(ado::ErrCouldNotUpdateLocked);
    QTest::newRow("server lock wait") << 2 << int(ado::ErrServerLocked);
    QTest::newRow("time-out") << 1 << int(ado::ErrTimeout);
    QTest::newRow("busy all pass") << 20 << int(ado::ErrCouldNotUpdateLocked);
  }
  void busyDatabaseIsWaitedFor() {
    QFETCH(int, busyTries);
    QFETCH(int, number);
    addRow(1, 6, 5, at(9, 0));
    recordingRunner(6);
    int busy = busyTries;
    s_->lockHook = [&](const QString &code, int) {
      if (code == QLatin1String("IQ") && busy-- > 0) {
        throw ado::Error(number, QStringLiteral("database is locked"));
      }
      return -1;
    };
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(logCount(QStringLiteral("Critical Error in Queue%")), 0);
    QCOMPARE(logCount(QStringLiteral("%database is locked%")), busyTries >= 20 ? 1 : 0);
    if (busyTries >= 20) {
      QVERIFY(ran_.isEmpty());
      QCOMPARE(w_->waits, 19);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
      clock_->advanceMs(60000);
      runner.timProcess_Timer();
    } else {
      QCOMPARE(w_->waits, busyTries);
    }
    QCOMPARE(ran_, QList<int>{1});
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    QCOMPARE(s_->SetRecordLock(QStringLiteral("IQ"), 0), int(rlObtained));
    s_->ReleaseRecordLock(QStringLiteral("IQ"), 0);
  }

  // Mended: a lock that stays refused ends the pass after a bounded number
  // of tries, so Close Database and the service's stop stay possible.
  void refusedLockEndsPassAfterBoundedTries() {
    addRow(1, 6, 5, at(9, 0));
    recordingRunner(6);
    s_->lockHook = [](const QString &code, int) {
      return code == QLatin1String("IQ") ? int(rlInUse) : -1;
    };
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QVERIFY(ran_.isEmpty());
    QVERIFY(!runner.IsProcessing());
    QCOMPARE(w_->waits, 19); // twenty tries, a wait between two
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    // The next minute tries again.
    clock_->advanceMs(60000);
    runner.timProcess_Timer();
    QCOMPARE(w_->waits, 38);
    // A stop request ends the tries at once.
    clock_->advanceMs(60000);
    runner.RequestStop();
    QSignalSpy ending(&runner, &QueueRunner::programEnding);
    runner.timProcess_Timer();
    QCOMPARE(w_->waits, 38);
    QCOMPARE(ending.count(), 1);
    QVERIFY(w_->exited);
  }

  // Mended: a release of "IQ" that fails is logged, and this session's row
  // it leaves behind does not refuse the next run.
  void failedReleaseIsRecovered() {
    addRow(1, 6, 5, at(9, 0));
    addRow(2, 6, 5, at(9, 1));
    // The delete of a lock row fails while FailDeletes holds a row; the
    // warning about it clears the row again.
    QSqlQuery q(gShopConnection.database());
    for (const char *sql :
         {"CREATE TABLE FailDeletes (X INTEGER)",
          "CREATE TRIGGER FailLockDelete BEFORE DELETE ON RecordLocks WHEN EXISTS (SELECT 1 FROM "
          "FailDeletes) BEGIN SELECT RAISE(ABORT,'disk I/O error'); END",
          "CREATE TRIGGER ClearFailDeletes AFTER INSERT ON VavarazoRozezuvLog WHEN "
          "NEW.LogMessage LIKE 'WARNING: Could not release%' BEGIN DELETE FROM FailDeletes; END"}) {
      QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
    }
    bool first = true;
    table_.registerRunner(6, [&](const ProcessRun &r) {
      ran_ << r.id;
      if (first) {
        first = false;
        QSqlQuery(gShopConnection.database())
            .exec(QStringLiteral("INSERT INTO FailDeletes VALUES (1)"));
      }
      return true;
    });
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(ran_, (QList<int>{1, 2}));
    QCOMPARE(w_->waits, 0);
    QCOMPARE(logCount(QStringLiteral("WARNING: Could not release the process queue lock: %")), 1);
    QVERIFY(!runner.IsProcessing());
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral(
                              "SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IQ'"))
                          .value(0)),
             0);
  }

  // Mended: every run starts its own progress times and caption.
  void progressIsPerRun() {
    addRow(1, 5, 5, at(9, 0));
    addRow(2, 6, 5, at(9, 1));
    QStringList shown;
    table_.registerRunner(5, [&](const ProcessRun &) {
      gProgressCaption = QStringLiteral("Processing Item");
      mod35Scheduler::ShowProcessProgress(1, 10, false);
      clock_->advanceMs(60000);
      mod35Scheduler::ShowProcessProgress(5, 10, false);
      shown << processHost().statusText();
      return true;
    });
    table_.registerRunner(6, [&](const ProcessRun &) {
      mod35Scheduler::ShowProcessProgress(1, 10, false);
      shown << processHost().statusText();
      return true;
    });
    QueueRunner runner(*w_, *s_, table_);
    runner.timProcess_Timer();
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Processing Item 5 of 10... (50%)  0:01:00 Remaining..."),
                          QStringLiteral(" 1 of 10... (10%)")}));
  }

  // The service told to stop during a pass ends after the process it is
  // running: the rest of the pass waits for the next start. A process that
  // left its work on the stop (it says so, or it ended on the stop as a
  // failure, or its stop reached the runner) goes back to wait, still due,
  // with no run and no retry stored, so that the next start runs it first;
  // one that had finished is stored as any run.
  void stopRequestEndsAfterRunningProcess_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stoppedEarly");
    QTest::newRow("finished") << QStringLiteral("finished") << false;
    QTest::newRow("said it stopped") << QStringLiteral("noted") << true;
    QTest::newRow("failed on the stop") << QStringLiteral("failed") << true;
    QTest::newRow("stop thrown") << QStringLiteral("thrown") << true;
  }
  void stopRequestEndsAfterRunningProcess() {
    QFETCH(QString, how);
    QFETCH(bool, stoppedEarly);
    addRow(1, 6, 5, at(9, 0));
    addRow(2, 6, 5, at(9, 1));
    addRow(3, 5, 11, at(9, 2));
    QueueRunner runner(*w_, *s_, table_);
    const auto runnerFunction = [&](const ProcessRun &r) {
      ran_ << r.id;
      runner.RequestStop();
      clock_->advanceMs(2000);
      if (how == QLatin1String("noted")) {
        processstop::noteStoppedEarly();
      } else if (how == QLatin1String("thrown")) {
        throw processstop::Stopped();
      }
      return how != QLatin1String("failed");
    };
    table_.registerRunner(5, runnerFunction);
    table_.registerRunner(6, runnerFunction);
    QSignalSpy ending(&runner, &QueueRunner::programEnding);
    runner.start();
    runner.timProcess_Timer();
    QCOMPARE(ran_, QList<int>{3});
    QCOMPARE(ending.count(), 1);
    QVERIFY(w_->exited);
    QVERIFY(!runner.isActive());
    // The rest of the pass is untouched.
    for (int id : {1, 2}) {
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), id), 5);
      QVERIFY(apptest::queueValue(QStringLiteral("IUQLastTime"), id).isNull());
    }
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 3), 5);
    QCOMPARE(logCount(QStringLiteral("Critical Error in Queue%")), 0);
    QCOMPARE(logCount(QStringLiteral("Rescheduling Failed Process%")), 0);
    QCOMPARE(logCount(QStringLiteral("Process Stopped as the Program Ends, to Run Again at the "
                                     "Next Start: P3")),
             stoppedEarly ? 1 : 0);
    QCOMPARE(logCount(QStringLiteral("Process Completed Successfully: P3")), stoppedEarly ? 0 : 1);
    if (stoppedEarly) {
      QCOMPARE(nextOf(3), at(9, 2));
      QVERIFY(apptest::queueValue(QStringLiteral("IUQLastTime"), 3).isNull());
    } else {
      QVERIFY(!apptest::queueValue(QStringLiteral("IUQLastTime"), 3).isNull());
      QVERIFY(nextOf(3) > at(10, 0));
    }
    QVERIFY(!processstop::stoppedEarly());
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral(
                              "SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IQ'"))
                          .value(0)),
             0);
  }

  // A process asked to run again (more trigger messages wait) is not run
  // again once the stop is asked for: the messages left are the next
  // start's.
  void stopEndsRepeatsOfARun() {
    addRow(1, 8, 5, at(9, 0));
    QueueRunner runner(*w_, *s_, table_);
    table_.registerRunner(8, [&](const ProcessRun &r) {
      ran_ << r.id;
      gExportRunAgain = true;
      runner.RequestStop();
      return true;
    });
    runner.timProcess_Timer();
    QCOMPARE(ran_, QList<int>{1});
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
    QCOMPARE(nextOf(1), at(9, 0));
    QCOMPARE(logCount(QStringLiteral("Process Stopped as the Program Ends%")), 1);
    gExportRunAgain = false;
  }

  // Before each run the log loses the entries at least one period old, and
  // only those.
  void trimsTheLogBeforeEachRun_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<double>("hours");
    QTest::newRow("hour") << 1 << 1.0;
    QTest::newRow("day") << 2 << 24.0;
    QTest::newRow("week") << 3 << 168.0;
    QTest::newRow("month") << 4 << 720.0;
  }
  void trimsTheLogBeforeEachRun() {
    QFETCH(int, period);
    QFETCH(double, hours);
    const double now = at(10, 0, 30);
    const QList<double> ages{hours - 1.0 / 60, hours, hours + 5, 2 * hours + 1, 0.5};
    for (int i = 0; i < ages.size(); ++i) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogMessage) "
                         "VALUES (0,%1,'old%2')")
              .arg(QString::number(now - ages[i] / 24.0, 'g', 17))
              .arg(i));
    }
    addRow(1, 6, 5, at(9, 0));
    recordingRunner(6);
    QueueRunner runner(*w_, *s_, table_);
    runner.setAutoDeletePeriod(period);
    runner.timProcess_Timer();
    QCOMPARE(ran_, QList<int>{1});
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogMessage LIKE 'old%' ORDER BY LogKey"));
    QStringList left;
    for (; !rs.Eof(); rs.MoveNext()) {
      left << rt::CStr(rs.value(0));
    }
    QStringList want{QStringLiteral("old0")};
    if (hours > 0.5) {
      want << QStringLiteral("old4");
    }
    QCOMPARE(left, want);
    QCOMPARE(logCount(QStringLiteral("Automatically deleting log entries older than 1 %")), 1);
  }

  void logTrimStatements() {
    const int saved = gDatabaseFormat;
    gDatabaseFormat = dfAccess;
    QCOMPARE(QueueRunner::LogTrimStatement(720),
             QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=NOW()-(720/24)"));
    gDatabaseFormat = dfMySQL;
    QCOMPARE(
        QueueRunner::LogTrimStatement(24),
        QStringLiteral(
            "DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=NOW()-INTERVAL 24 HOUR LIMIT 5000"));
    gDatabaseFormat = dfSQLServer;
    gSQLServerVersion = 8;
    QVERIFY(QueueRunner::LogTrimStatement(1).contains(
        QStringLiteral("SELECT TOP 5000 * FROM VavarazoRozezuvLog")));
    gDatabaseFormat = saved;
  }
};

MDR_TEST(tst_QueueRunner)
#include "tst_QueueRunner.moc"
