// The setup of the three message queues without its window: which rows it
// may edit, the enable box and its sending method, the statuses and log
// lines a save and a cancel leave, the options it writes, the time check,
// and Force and Clear with their counts and failures.
#include "../app/AppFixture.h"
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "mdrtest.h"
#include "messagequeues/MessageQueueSetup.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace messagequeuesetup;

class tst_MessageQueueSetup : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;
  // The sending methods found before the first test, in the order e-mail, SMS, fax;
  // cleanupTestCase hands them back in the same order.
  int savedMethods_[3] = {};

  static int status(int type) { return apptest::queueInt(QStringLiteral("IUQStatus"), type); }
  // Writes the status directly to the row, past the rules of the setup, so that a test can begin
  // from a state the setup itself would not produce, such as running.
  static void setStatus(int type, int s) {
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE "
                                           "IUQType=%2")
                                .arg(s)
                                .arg(type));
  }
  // Gives one string per log row, the queue's type and then the message, oldest first. Tests
  // compare the whole list, so an unexpected extra line fails as well as a missing one.
  static QStringList logLines() {
    QStringList out;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogIUQID,LogMessage FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      out << rt::TextOf(rs.value(0)) + QLatin1Char(' ') + rt::TextOf(rs.value(1));
    }
    return out;
  }
  // Passes "-" as the default, so a result of "-" means that no value is stored for this queue.
  // That tells an option that was not written from one written with its default value.
  static QString option(int type, const char *key) {
    return rt::TextOf(mod35Scheduler::GetQueueProcessOption(type, QString::fromLatin1(key),
                                                            rt::Variant(QStringLiteral("-"))));
  }
  // Inserts one row per status and leaves QueKey to the database. The rows get rising keys in list
  // order, which statusesOf needs to return them in the same positions.
  static void addMessages(const QString &table, const QList<int> &statuses) {
    for (int s : statuses) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO ") + table +
          QStringLiteral(" (QueStatus,QueRONo,QueLanguage,SessionID) VALUES (") +
          QString::number(s) + QStringLiteral(",0,'',0)"));
    }
  }
  static QList<int> statusesOf(const QString &table) {
    QList<int> out;
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT QueStatus FROM ") +
                                                     table + QStringLiteral(" ORDER BY QueKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      out << rt::CLng(rs.value(0));
    }
    return out;
  }
  // A method of 0 means that the queue has no way to send; statusRules shows that such a queue
  // loads unchecked and is disabled by the save.
  static void setMethods(int email, int sms, int fax) {
    gEmailMethod = email;
    gSMSMethod = sms;
    gFaxMethod = fax;
  }

private slots:
  // The methods must be saved here, because init overwrites them before the first test runs.
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US");
    savedMethods_[0] = gEmailMethod;
    savedMethods_[1] = gSMSMethod;
    savedMethods_[2] = gFaxMethod;
  }
  // Runs before every test function and again before every data row, so no row sees the statuses
  // or log lines of the one before. The log is emptied after opening because the tests compare it
  // as a whole.
  void init() {
    QVERIFY(shop_.open(QStringLiteral("access")));
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    setMethods(2, 2, 5);
  }
  void cleanup() { shop_.close(); }
  void cleanupTestCase() {
    setMethods(savedMethods_[0], savedMethods_[1], savedMethods_[2]);
    regional_.reset();
  }

  // One queue through opening, loading, an optional change of its box and
  // the save; the others wait and stay checked.
  void statusRules_data() {
    QTest::addColumn<int>("page");
    // The status in the row before the setup opens; the "saved" column is the one expected after
    // the save.
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("tick"); // -1 as loaded, 0 clear, 1 check
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("loadedEnabled");
    QTest::addColumn<int>("saved");
    // The single log line expected, led by the queue's type; an empty string means that the save
    // must log nothing.
    QTest::addColumn<QString>("line");
    QTest::newRow("waiting stays waiting") << 0 << 5 << 2 << -1 << true << true << 5 << QString();
    QTest::newRow("paused stays paused") << 0 << 4 << 2 << -1 << true << true << 4 << QString();
    // Type 2 opens with status 2, so its box loads clear. Checking it saves 4, the paused status,
    // and not 5: enabling a queue does not set it waiting.
    QTest::newRow("disabled, enabled again")
        << 1 << 2 << 2 << 1 << true << false << 4
        << QStringLiteral("2 Enabling Process: SMS Message Queue");
    QTest::newRow("waiting disabled") << 2 << 5 << 5 << 0 << true << true << 2
                                      << QStringLiteral("3 Disabling Process: Fax Message Queue");
    QTest::newRow("paused disabled") << 2 << 4 << 5 << 0 << true << true << 2
                                     << QStringLiteral("3 Disabling Process: Fax Message Queue");
    QTest::newRow("disabled stays disabled")
        << 2 << 2 << 5 << -1 << true << false << 2 << QString();
    // Clearing a box that was already clear is no change, so status 2 stays and no second
    // "Disabling" line is written.
    QTest::newRow("disabled, cleared again") << 2 << 2 << 5 << 0 << true << false << 2 << QString();
    // Nobody touches the box here. With method 0 it loads clear although the row was waiting, so a
    // plain save turns 5 into 2 and logs it.
    QTest::newRow("no sending method") << 1 << 5 << 0 << -1 << true << false << 2
                                       << QStringLiteral("2 Disabling Process: SMS Message Queue");
    // Statuses 9, 10 and 0 cannot be edited. Their boxes load checked, and clearing them before
    // the save must change neither the row nor the log.
    QTest::newRow("running") << 0 << 9 << 2 << 0 << false << true << 9 << QString();
    QTest::newRow("run once") << 1 << 10 << 2 << 0 << false << true << 10 << QString();
    QTest::newRow("installing") << 2 << 0 << 5 << 0 << false << true << 0 << QString();
  }
  void statusRules() {
    QFETCH(int, page);
    QFETCH(int, opening);
    QFETCH(int, method);
    QFETCH(int, tick);
    QFETCH(bool, editable);
    QFETCH(bool, loadedEnabled);
    QFETCH(int, saved);
    QFETCH(QString, line);
    const int type = page + 1;
    for (int t = 1; t <= 3; ++t) {
      setStatus(t, t == type ? opening : 5);
    }
    // Only the queue under test gets the method of the data row. The other two keep a working one,
    // or the save would disable them and the checks for status 5 and for the log would fail.
    gEmailMethod = page == 0 ? method : 2;
    gSMSMethod = page == 1 ? method : 2;
    gFaxMethod = page == 2 ? method : 5;

    MessageQueueSetup setup;
    setup.open();
    QCOMPARE(setup.pages[page].editable, editable);
    // A row that cannot be edited leaves statusAtOpening at 0; for an editable one it holds the
    // value that cancel needs to put back.
    QCOMPARE(setup.pages[page].statusAtOpening, editable ? opening : 0);
    // Opening writes 3 to an editable row at once, before anything is loaded, and leaves the
    // others as they were.
    QCOMPARE(status(type), editable ? 3 : opening);
    setup.load();
    QCOMPARE(setup.pages[page].enabled, loadedEnabled);
    QCOMPARE(setup.pages[page].methodSetUp, method != 0);
    if (tick >= 0) {
      setup.pages[page].enabled = tick == 1;
    }
    // An empty result means that no page is refused. The times were not changed after loading, so
    // the full day from 00:00 to 23:59 passes.
    QVERIFY(!setup.check());
    setup.save();
    QCOMPARE(status(type), saved);
    for (int t = 1; t <= 3; ++t) {
      if (t != type) {
        QCOMPARE(status(t), 5);
      }
    }
    QCOMPARE(logLines(), line.isEmpty() ? QStringList() : QStringList{line});
  }

  void cancelPutsTheRowsBack() {
    setStatus(1, 5);
    setStatus(2, 2);
    // Status 8 is not editable, so this row serves as the one that neither open nor cancel may
    // write.
    setStatus(3, 8);
    {
      MessageQueueSetup setup;
      setup.open();
      QCOMPARE(status(1), 3);
      QCOMPARE(status(2), 3);
      QCOMPARE(status(3), 8);
      setup.load();
      // Changes to the pages live in the object until a save. After the cancel the stored interval
      // must still be missing and the log empty.
      setup.pages[0].enabled = false;
      setup.pages[0].interval = 30;
      setup.cancel();
      QCOMPARE(status(1), 5);
      QCOMPARE(status(2), 2);
      QCOMPARE(status(3), 8);
      // The runner ends the fax run meanwhile: the setup does not touch it.
      setStatus(3, 4);
    }
    // By now cancel and the end of the object have both run. A 4 here shows that neither wrote
    // back the 8 that was in the row when the setup opened.
    QCOMPARE(status(3), 4);
    QCOMPARE(option(1, "TriggerEveryXMinutesInterval"), QStringLiteral("-"));
    QCOMPARE(logLines(), QStringList());
  }

  void endingWithoutSaveOrCancelPutsTheRowsBack() {
    setStatus(1, 4);
    setStatus(2, 5);
    setStatus(3, 2);
    {
      MessageQueueSetup setup;
      // Opening has set all three rows to 3. The object then goes out of scope with neither save
      // nor cancel, so its destructor has to restore 4, 5 and 2.
      setup.open();
    }
    QCOMPARE(status(1), 4);
    QCOMPARE(status(2), 5);
    QCOMPARE(status(3), 2);
  }

  void loadsDefaultsAndStoredOptions() {
    for (int t = 1; t <= 3; ++t) {
      setStatus(t, 5);
    }
    mod35Scheduler::SaveQueueProcessOption(2, QStringLiteral("TriggerEveryXMinutesInterval"),
                                           QStringLiteral("15"));
    mod35Scheduler::SaveQueueProcessOption(2, QStringLiteral("TriggerEveryXMinutesStartTime"),
                                           QStringLiteral("07:30"));
    mod35Scheduler::SaveQueueProcessOption(2, QStringLiteral("TriggerEveryXMinutesEndTime"),
                                           QStringLiteral("18:05"));
    // Above the largest interval the page takes: 5000 is loaded as 999.
    mod35Scheduler::SaveQueueProcessOption(3, QStringLiteral("TriggerEveryXMinutesInterval"),
                                           QStringLiteral("5000"));
    // Text that is no time of day falls back to the default start, 0 minutes after midnight.
    mod35Scheduler::SaveQueueProcessOption(3, QStringLiteral("TriggerEveryXMinutesStartTime"),
                                           QStringLiteral("soon"));
    // The error page shows the e-mail queue's settings, even when its row
    // cannot be edited; the SMS queue's own are not shown.
    mod35Scheduler::SaveQueueProcessOption(1, QStringLiteral("ErrorAction"), 1);
    mod35Scheduler::SaveQueueProcessOption(1, QStringLiteral("ErrorRetryMinutes"), 20);
    mod35Scheduler::SaveQueueProcessOption(1, QStringLiteral("ErrorEmailTo"),
                                           QStringLiteral("desk@shop.example"));
    mod35Scheduler::SaveQueueProcessOption(2, QStringLiteral("ErrorRetryMinutes"), 45);
    // Status 7 makes the e-mail row uneditable, yet its page is still loaded with values and the
    // error settings still come from it.
    setStatus(1, 7);
    MessageQueueSetup setup;
    setup.open();
    setup.load();
    const QueuePage &email = setup.pages[0], &sms = setup.pages[1], &fax = setup.pages[2];
    QVERIFY(!email.editable);
    // No stored interval: the one the run uses.
    QCOMPARE(email.interval, 60);
    QCOMPARE(email.startTime, 0);
    // Times are minutes after midnight, so the default end of 23:59 is 1439. In the same way 07:30
    // is 450 and 18:05 is 1085.
    QCOMPARE(email.endTime, 23 * 60 + 59);
    QCOMPARE(sms.interval, 15);
    QCOMPARE(sms.startTime, 7 * 60 + 30);
    QCOMPARE(sms.endTime, 18 * 60 + 5);
    QCOMPARE(fax.interval, 999);
    QCOMPARE(fax.startTime, 0);
    QCOMPARE(setup.error.action, 1);
    QCOMPARE(setup.error.retryMinutes, 20);
    QCOMPARE(setup.error.emailTo, QStringLiteral("desk@shop.example"));
    setup.cancel();
  }

  void savesTheOptionsOfTheEditableQueues() {
    setStatus(1, 5);
    setStatus(2, 4);
    setStatus(3, 6); // running: its options stay as they are
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
    // Holds the time at 09:00:20, twenty seconds after the last run stored below, so that the next
    // run time can be worked out exactly.
    rt::setClockProvider(std::make_shared<rt::FixedClock>(at.addSecs(20)));
    const double last = apptest::dayNumber(at);
    // Gives the e-mail queue a last run at 09:00, the point from which the expected next run is
    // counted.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLastTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(last)) +
                            QStringLiteral(" WHERE IUQType=1"));
    MessageQueueSetup setup;
    setup.open();
    setup.load();
    setup.pages[0].interval = 25;
    setup.pages[0].startTime = 8 * 60;
    setup.pages[0].endTime = 17 * 60 + 30;
    setup.pages[1].interval = 3;
    setup.error.action = 1;
    setup.error.retryMinutes = 15;
    // The blanks at both ends must be gone in the stored value, while the one after the semicolon
    // stays.
    setup.error.emailTo = QStringLiteral("  office@shop.example; boss@shop.example ");
    setup.save();

    QCOMPARE(option(1, "TriggerEveryXMinutesInterval"), QStringLiteral("25"));
    QCOMPARE(option(1, "TriggerEveryXMinutesStartTime"), QStringLiteral("08:00"));
    QCOMPARE(option(1, "TriggerEveryXMinutesEndTime"), QStringLiteral("17:30"));
    QCOMPARE(option(2, "TriggerEveryXMinutesInterval"), QStringLiteral("3"));
    // The times of the SMS page were not changed, yet the save writes them out: the defaults it
    // loaded become stored options.
    QCOMPARE(option(2, "TriggerEveryXMinutesStartTime"), QStringLiteral("00:00"));
    QCOMPARE(option(2, "TriggerEveryXMinutesEndTime"), QStringLiteral("23:59"));
    // There is one set of error settings for the whole setup; the save copies it to each editable
    // queue.
    for (int t : {1, 2}) {
      QCOMPARE(option(t, "ErrorAction"), QStringLiteral("1"));
      QCOMPARE(option(t, "ErrorRetryMinutes"), QStringLiteral("15"));
      QCOMPARE(option(t, "ErrorEmailTo"), QStringLiteral("office@shop.example; boss@shop.example"));
    }
    for (const char *key : {"TriggerEveryXMinutesInterval", "ErrorAction", "ErrorEmailTo"}) {
      QCOMPARE(option(3, key), QStringLiteral("-"));
    }
    QCOMPARE(status(3), 6);
    // The next run time follows the interval just saved.
    const double next = rt::CDate(apptest::queueValue(QStringLiteral("IUQNextTime"), 1));
    // The fixed clock is process-wide. It is taken away before the last comparison, which would
    // leave the function at once if it failed.
    rt::setClockProvider(nullptr);
    // 09:00 plus the new interval of 25 minutes is 09:25. Both sides are fractions of days, so
    // they are compared as whole minutes, at 1440 to the day, to keep rounding and odd seconds
    // out.
    QCOMPARE(qRound64(next * 1440), qRound64(apptest::dayNumber(at.addSecs(25 * 60)) * 1440));
  }

  // A database error in the middle of the save undoes all of it: no queue
  // keeps new options or a new status, every row stays configuring and
  // Cancel still puts them back.
  void aDatabaseErrorUndoesTheWholeSave() {
    for (int t = 1; t <= 3; ++t) {
      setStatus(t, 5);
    }
    QSqlQuery q(gShopConnection.database());
    // The trigger refuses an update that gives the SMS row a status other than 3. Opening still
    // works, since it writes 3; the save fails when it tries to write the final status.
    QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuseSms BEFORE UPDATE ON VavarazoRozezuvQueue "
                                   "WHEN NEW.IUQType=2 AND NEW.IUQStatus<>3 BEGIN SELECT "
                                   "RAISE(ABORT,'disk I/O error'); END")),
             qPrintable(q.lastError().text()));
    MessageQueueSetup setup;
    setup.open();
    setup.load();
    // Gives the e-mail queue a new interval, a new status and a log line to write, so that there
    // is something to undo when the SMS row fails.
    setup.pages[0].interval = 25;
    setup.pages[0].enabled = false;
    QString error;
    QVERIFY(!setup.save(&error));
    QVERIFY2(error.contains(QStringLiteral("disk I/O error")), qPrintable(error));
    QCOMPARE(option(1, "TriggerEveryXMinutesInterval"), QStringLiteral("-"));
    for (int t = 1; t <= 3; ++t) {
      QCOMPARE(status(t), 3);
    }
    QCOMPARE(logLines(), QStringList());
    // The trigger must go before the cancel, which writes 5 to the SMS row and would be refused
    // too.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuseSms")));
    setup.cancel();
    for (int t = 1; t <= 3; ++t) {
      QCOMPARE(status(t), 5);
    }
  }

  void endAfterStart_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("refused");
    // In minutes after midnight: the start is 08:00 and an end of 08:01 is just late enough, while
    // an equal end is refused.
    QTest::newRow("later") << 480 << 481 << true << false;
    QTest::newRow("equal") << 480 << 480 << true << true;
    QTest::newRow("earlier") << 480 << 300 << true << true;
    QTest::newRow("equal, cleared") << 480 << 480 << false << false;
  }
  void endAfterStart() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, enabled);
    QFETCH(bool, refused);
    MessageQueueSetup setup;
    // Fills the pages by hand without open or load, because check needs only their fields and no
    // row in the database.
    for (QueuePage &p : setup.pages) {
      p.editable = true;
      p.enabled = true;
    }
    setup.pages[1].startTime = start;
    setup.pages[1].endTime = end;
    setup.pages[1].enabled = enabled;
    // Midnight cannot be later than any start, so the last page fails in every data row and shows
    // which page check reports first.
    setup.pages[2].endTime = 0; // a later page does not come first
    const std::optional<int> failed = setup.check();
    QVERIFY(failed);
    // With page 1 refused the result is 1, although page 2 is wrong as well; with page 1 in order
    // it is 2.
    QCOMPARE(*failed, refused ? 1 : 2);
    // A page that cannot be edited is passed over, so from here the result depends on page 1
    // alone. The bool asks whether a page was reported, not what its index is.
    setup.pages[2].editable = false;
    QCOMPARE(bool(setup.check()), refused);
    QCOMPARE(MessageQueueSetup::checkMessage(),
             QStringLiteral("The end time must be later than the start time."));
  }

  void captions_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("force");
    QTest::addColumn<QString>("clear");
    // Zero takes the plural; only a count of one drops the "s".
    QTest::newRow("none") << 0 << QStringLiteral("Force 0 Messages from Queue")
                          << QStringLiteral("Clear 0 Messages from Queue");
    QTest::newRow("one") << 1 << QStringLiteral("Force 1 Message from Queue")
                         << QStringLiteral("Clear 1 Message from Queue");
    QTest::newRow("many") << 12 << QStringLiteral("Force 12 Messages from Queue")
                          << QStringLiteral("Clear 12 Messages from Queue");
  }
  void captions() {
    QFETCH(int, count);
    QFETCH(QString, force);
    QFETCH(QString, clear);
    QCOMPARE(forceCaption(count), force);
    QCOMPARE(clearCaption(count), clear);
  }

  void forceAndClear() {
    addMessages(QStringLiteral("SMSQueue"), {0, 1, 0, 2, 3});
    addMessages(QStringLiteral("EmailQueue"), {1, 0, 2});
    std::optional<QueueCounts> c = MessageQueueSetup::countMessages(1);
    QVERIFY(c);
    // Held messages are those with status 0, here the first and third; the statuses 1, 2 and 3 all
    // count as other.
    QCOMPARE(c->held, 2);
    QCOMPARE(c->other, 3);

    // The argument is the page index, so 1 is the SMS queue. Force turns each held 0 into 2 and
    // leaves the rest alone: {0,1,0,2,3} becomes {2,1,2,2,3}, with two rows changed.
    const CommandOutcome forced = MessageQueueSetup::force(1);
    QVERIFY(forced.ok);
    QCOMPARE(forced.rows, 2);
    QCOMPARE(statusesOf(QStringLiteral("SMSQueue")), QList<int>({2, 1, 2, 2, 3}));
    QCOMPARE(forceMessage(1, forced),
             QStringLiteral("Start the SMS queue process to send the messags."));
    c = MessageQueueSetup::countMessages(1);
    QCOMPARE(c->held, 0);
    QCOMPARE(c->other, 5);
    QCOMPARE(statusesOf(QStringLiteral("EmailQueue")), QList<int>({1, 0, 2}));

    // Clear is the counterpart: it deletes the messages that are not held. Of {1,0,2} the 1 and
    // the 2 go, which makes two rows, and the held 0 stays.
    const CommandOutcome cleared = MessageQueueSetup::clear(0);
    QVERIFY(cleared.ok);
    QCOMPARE(cleared.rows, 2);
    // A clear that worked has nothing to tell, so its text is empty, whereas a successful force
    // reminds the user to start the queue.
    QCOMPARE(clearMessage(0, cleared), QString());
    QCOMPARE(statusesOf(QStringLiteral("EmailQueue")), QList<int>({0}));
    c = MessageQueueSetup::countMessages(0);
    QCOMPARE(c->held, 1);
    QCOMPARE(c->other, 0);
    QCOMPARE(logLines(), QStringList());
  }

  void forceThatFailsSaysSo() {
    // Without its table both the force and the count must fail, which gives a real database error
    // to report.
    gShopConnection.Execute(QStringLiteral("DROP TABLE FaxQueue"));
    const CommandOutcome forced = MessageQueueSetup::force(2);
    QVERIFY(!forced.ok);
    QVERIFY(!forced.error.isEmpty());
    const QString text = forceMessage(2, forced);
    QVERIFY2(text.startsWith(QStringLiteral("The messages in the Fax Queue could not be forced.")),
             qPrintable(text));
    QVERIFY(text.endsWith(forced.error));
    // A count that fails gives an empty result and not zeros, so that it cannot be taken for an
    // empty queue.
    QVERIFY(!MessageQueueSetup::countMessages(2));
  }

  void clearThatFailsDeletesNothing() {
    addMessages(QStringLiteral("EmailQueue"), {1, 2, 1, 0});
    // The four rows were inserted one after another, so their keys run on from the smallest: the
    // third is the minimum plus 2.
    const int third =
        rt::CLng(gShopConnection.OpenReadOnly(QStringLiteral("SELECT MIN(QueKey) FROM EmailQueue"))
                     .value(0)) +
        2;
    // The third message cannot be deleted: the statement stops there, after
    // it has deleted the first two.
    {
      // A second connection to the same file sets the trigger. The inner block ends the life of
      // both the connection object and its query before removeDatabase, which Qt requires.
      QSqlDatabase raw =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("clearfails"));
      raw.setDatabaseName(gShopConnection.DatabasePath());
      QVERIFY(raw.open());
      QSqlQuery q(raw);
      // The trigger fires for each row deleted. In SQLite, RAISE(ABORT) undoes everything the
      // running statement has done, so the two rows already deleted come back.
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER keepThird BEFORE DELETE ON EmailQueue WHEN "
                                     "OLD.QueKey=%1 BEGIN SELECT RAISE(ABORT,'row in use'); END")
                          .arg(third)),
               qPrintable(q.lastError().text()));
      raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("clearfails"));
    const CommandOutcome cleared = MessageQueueSetup::clear(0);
    QVERIFY(!cleared.ok);
    // All four rows are still there with their old statuses, which is what the message below
    // promises the user.
    QCOMPARE(statusesOf(QStringLiteral("EmailQueue")), QList<int>({1, 2, 1, 0}));
    const QString text = clearMessage(0, cleared);
    QVERIFY2(text.startsWith(QStringLiteral(
                 "The messages in the E-mail Queue could not be deleted. No message was deleted.")),
             qPrintable(text));
  }
};

MDR_TEST(tst_MessageQueueSetup)
#include "tst_MessageQueueSetup.moc"
