/*
 * Checks how the error routine sorts errors into silent retries, explanatory boxes, the general
 * report and event log entries. init() puts recording fakes behind the hooks, the box presenter,
 * the event sink and the clock, and the tests then call handle() and compare what was recorded. A
 * true result means the failed work is to be tried again, a false one that it is given up. The
 * retry count lives in the routine between calls, so the order of calls and the clock steps
 * between them are part of each test.
 */
#include "core/Clock.h"
#include "core/Variant.h"
#include "environment/DesktopHooks.h"
#include "environment/mod35Error.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "platform/eventlog/EventLog.h"

#include <QTimer>
#include <QtTest>

// The error routine against a fixed clock and a fake box: the box records what
// it was asked and answers from a queue.
class tst_mod35Error : public QObject {
  Q_OBJECT

  struct Box {
    QString prompt;
    // The sum of button set, icon and default: 53 is 5 for retry/cancel plus 48 for the
    // exclamation icon.
    int style;
  };
  QList<Box> boxes;
  // Taken from the front, one per box. Once it is empty a box gets its style's default button, so
  // style 20 answers Yes and style 292 answers No.
  QList<int> answers;
  QStringList trace;
  QStringList events;
  QStringList reports;
  int ended = 0;
  int dbFormat = 0;
  std::shared_ptr<rt::FixedClock> clock;
  std::unique_ptr<desktop::ScopedHooks> scoped;

  bool handle(int number, const QString &message = QStringLiteral("Unable to open the database"),
              const QString &source = QStringLiteral("frmSQLOpen.cmdLogin (opening)"),
              const QString &description = QStringLiteral("Could not update; currently locked.")) {
    return mod35Error::HandleError(message, number, description, source);
  }

private slots:
  void init() {
    boxes.clear();
    answers.clear();
    trace.clear();
    events.clear();
    reports.clear();
    ended = 0;
    dbFormat = 0;
    scoped = std::make_unique<desktop::ScopedHooks>();
    gRunningAsService = false;
    auto &h = desktop::hooks();
    h.traceWrite = [this](const QString &l) { trace << l; };
    h.traceText = [] { return QStringLiteral("trace text"); };
    // Waits through this hook return at once; only the fixed clock moves time for the retry rules.
    h.sleepMs = [](int) {};
    // Counted instead of carried out, or the test program itself would end.
    h.endProgram = [this] { ++ended; };
    h.databaseFormat = [this] { return dbFormat; };
    h.sendSupportMessage = [this](const QString &kind, const QString &subject, const QString &body,
                                  bool info) {
      reports << kind << subject << body
              << (info ? QStringLiteral("info") : QStringLiteral("noinfo"));
    };
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes << Box{prompt, style};
      return answers.isEmpty() ? modMsgBox::defaultButtonForStyle(style) : answers.takeFirst();
    });
    eventlog::setSink([this](int type, int id, const QString &text) {
      events << QStringLiteral("%1/%2 %3").arg(type).arg(id).arg(text);
    });
    clock = std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
    rt::setClockProvider(clock);
    // The count outlasts a test, so without this a test could begin part-way to the eleventh
    // error.
    mod35Error::ResetRetryMemory();
  }

  void cleanup() {
    modMsgBox::setPresenter(nullptr);
    eventlog::setSink(nullptr);
    rt::setClockProvider(nullptr);
    scoped.reset();
  }

  void transientErrorsRetrySilently() {
    for (int i = 0; i < 3; ++i) {
      QVERIFY(handle(3218));
      clock->advanceMs(300);
    }
    QVERIFY(boxes.isEmpty());
    QCOMPARE(trace.filter(QStringLiteral("Retry ")),
             (QStringList{"Retry 1", "Retry 2", "Retry 3"}));
    QCOMPARE(trace.value(0), QStringLiteral("Error 3218: Could not update; currently locked."));
    QCOMPARE(trace.value(1),
             QStringLiteral("frmSQLOpen.cmdLogin (opening): Unable to open the database"));
  }

  void eleventhTimeShowsTheBoxAndRetryResets_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("firstSentence");
    QTest::newRow("records locked")
        << -2147217997
        << "Somebody else is trying to update the same records that you are trying to update.";
    QTest::newRow("time-out") << -2147217871
                              << "The SQL server did NOT process the requested task within the "
                                 "time limit configured on the server.";
  }
  void eleventhTimeShowsTheBoxAndRetryResets() {
    QFETCH(int, number);
    QFETCH(QString, firstSentence);
    for (int i = 0; i < 10; ++i) {
      QVERIFY(handle(number));
      // The gap is measured from the previous error: 59 seconds stays under the minute each time,
      // though the ten calls span 531 seconds.
      clock->advanceMs(59000);
    }
    QVERIFY(boxes.isEmpty());
    answers << modMsgBox::IDRETRY;
    QVERIFY(handle(number));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].style, 53);
    QVERIFY(boxes[0].prompt.startsWith(firstSentence + QStringLiteral("\r\n")));
    QCOMPARE(mod35Error::RetryCount(), 0);
    // Retry started the count again: ten more silent retries.
    for (int i = 0; i < 9; ++i) {
      // The retry chosen in the box already stands at count 0. Nine more calls bring it to 9, and
      // the one after them shows the box again.
      clock->advanceMs(1000);
      QVERIFY(handle(number));
    }
    QCOMPARE(boxes.size(), 1);
    answers << modMsgBox::IDCANCEL;
    clock->advanceMs(1000);
    QVERIFY(!handle(number));
    QCOMPARE(boxes.size(), 2);
  }

  void countRestartsAfterAMinuteOrAtMidnight() {
    for (int i = 0; i < 5; ++i) {
      QVERIFY(handle(3260));
    }
    // The first error counts as 0, so five calls at the same moment end at 4.
    QCOMPARE(mod35Error::RetryCount(), 4);
    clock->advanceMs(61000);
    QVERIFY(handle(3260));
    QCOMPARE(mod35Error::RetryCount(), 0);
    QVERIFY(handle(3260));
    QCOMPARE(mod35Error::RetryCount(), 1);
    QVERIFY(handle(3043)); // another number restarts too
    QCOMPARE(mod35Error::RetryCount(), 0);
    clock->set(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)));
    // Hours after the previous error, so this call starts at 0. The next comes two seconds later
    // and would reach 1 if the change of day did not restart the count.
    QVERIFY(handle(3043));
    clock->set(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 1)));
    QVERIFY(handle(3043));
    QCOMPARE(mod35Error::RetryCount(), 0);
  }

  void transientWithoutOwnBoxGoesToTheGeneralReport() {
    for (int i = 0; i < 10; ++i) {
      QVERIFY(handle(6));
    }
    // The first No declines the error report, the second declines ending the program.
    answers << modMsgBox::IDNO << modMsgBox::IDNO;
    // The eleventh call has another source and description than the ten before, yet it still
    // reaches the box: neither of them restarts the count.
    QVERIFY(!handle(6, QStringLiteral("Unable to open the database"), QStringLiteral("x"),
                    QStringLiteral("Overflow")));
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].style, 20);
    QCOMPARE(
        boxes[0].prompt,
        QStringLiteral(
            "Unable to open the database due to the following error:\r\nError 6: Overflow\r\n\r\n"
            "Is it okay to send an error report to Mendora Software support?"));
    // 4 for yes/no, 32 for the question icon and 256 for the second button as default, so a plain
    // Enter means No.
    QCOMPARE(boxes[1].style, 292);
    QCOMPARE(boxes[1].prompt, QStringLiteral("Do you want to end the program?"));
    QCOMPARE(ended, 0);
  }

  // While a scheduled process runs nobody answers: the error is the
  // process's to log, and neither the report nor the end question appears.
  void unattendedWorkShowsNoBox_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("general report") << 5;
    QTest::newRow("own explanation") << 484;
  }
  void unattendedWorkShowsNoBox() {
    QFETCH(int, number);
    desktop::hooks().unattendedWork = [] { return true; };
    QVERIFY(!handle(number, QStringLiteral("Unable to print the repair form by status")));
    QVERIFY(boxes.isEmpty());
    QCOMPARE(ended, 0);
  }

  void cancelledByTheUserShowsNothing() {
    QVERIFY(!handle(32755));
    QVERIFY(boxes.isEmpty());
    QCOMPARE(trace.size(), 2);
  }

  void databaseNotFoundOnlyForServerDatabases_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("style");
    QTest::newRow("access takes the general path") << 1 << 20;
    QTest::newRow("sql server") << 2 << 48;
    QTest::newRow("mysql") << 3 << 48;
  }
  void databaseNotFoundOnlyForServerDatabases() {
    QFETCH(int, format);
    QFETCH(int, style);
    dbFormat = format;
    // The general path takes both answers, one for the report and one for the end question.
    answers << modMsgBox::IDNO << modMsgBox::IDNO;
    QVERIFY(!handle(-2147467259));
    // value(0) gives an empty box when none was shown, so the row fails by comparison instead of
    // reading past the list.
    QCOMPARE(boxes.value(0).style, style);
    QCOMPARE(boxes.value(0).prompt.startsWith(
                 QStringLiteral("The specified SQL server and database could not be found")),
             style == 48);
  }

  void loginFailureTexts() {
    // One error number has two texts; the description decides which is shown.
    QVERIFY(!handle(-2147217843, QString(), QStringLiteral("x"),
                    QStringLiteral("Login failed. Not associated with a trusted connection.")));
    QVERIFY(boxes[0].prompt.startsWith(QStringLiteral(
        "The specified SQL server is not set for mixed mode authentication.\r\n\r\n")));
    QVERIFY(!handle(-2147217843, QString(), QStringLiteral("x"),
                    QStringLiteral("Login failed for user 'sa'.")));
    QVERIFY(boxes[1].prompt.startsWith(
        QStringLiteral("The login failed on the specified SQL server.")));
  }

  void mysqlDsnOffersTheAdministrator() {
    int opened = 0;
    desktop::hooks().openOdbcAdministrator = [&] { ++opened; };
    dbFormat = 3;
    // OK opens the ODBC administrator, but the result stays false: the failed work is not retried
    // by itself.
    answers << modMsgBox::IDOK;
    QVERIFY(!handle(-2147189166));
    QCOMPARE(boxes[0].style, 49);
    QCOMPARE(opened, 1);
  }

  void generalReportWithEmptyMessageAndReport() {
    // Yes to the report and Yes to ending the program, so one message is sent and ended becomes 1.
    answers << modMsgBox::IDYES << modMsgBox::IDYES;
    QVERIFY(!handle(5, QString(), QStringLiteral("mod35Security.StartSecurity (open)"),
                    QStringLiteral("Invalid procedure call")));
    // With no message the prompt starts at "Error:" instead of "... due to the following error".
    QVERIFY(boxes[0].prompt.startsWith(
        QStringLiteral("Error: Error 5: Invalid procedure call\r\n\r\n")));
    // Each message sent adds four entries: kind, subject, body and the info flag.
    QCOMPARE(reports.value(0), QStringLiteral("error report"));
    QCOMPARE(reports.value(1), QStringLiteral("MDR error (5)"));
    const QString body = reports.value(2);
    QVERIFY(body.startsWith(QStringLiteral(
        "ERROR\r\nError: Error 5: Invalid procedure call\r\nMessage: \r\n"
        "Module: mod35Security.StartSecurity (open)\r\nForm: None\r\nControl: None\r\n\r\n")));
    QVERIFY(body.contains(QStringLiteral("TIME STAMP")));
    QVERIFY(!body.contains(QLatin1Char('\t')));
    QVERIFY(body.endsWith(QStringLiteral("\r\n\r\nLOG\r\ntrace text")));
    QCOMPARE(reports.value(3), QStringLiteral("noinfo"));
    QVERIFY(trace.contains(QStringLiteral("Sending bug report to Mendora Software support")));
    QCOMPARE(ended, 1);
  }

  void explanationsJoinTheGeneralReport() {
    answers << modMsgBox::IDNO << modMsgBox::IDNO;
    QVERIFY(!handle(50003, QStringLiteral("Unable to print")));
    QVERIFY(boxes[0].prompt.contains(
        QStringLiteral("To resolve this issue try each of the following steps in order:")));
    QVERIFY(boxes[0].prompt.contains(QStringLiteral("download from https://")));
  }

  void startUpErrorsNeverAskToEnd() {
    answers << modMsgBox::IDNO;
    QVERIFY(!handle(91, QStringLiteral("Start"),
                    QStringLiteral("modMDRStartZevuzivIvazada.Main (folders)")));
    // The source names the start-up, and then the end question is left out; only the report box
    // remains.
    QCOMPARE(boxes.size(), 1);
  }

  void serviceModeWritesTheEventLogOnly_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("event");
    QTest::newRow("general") << 91 << "2/110 Unable to open the database.";
    QTest::newRow("printer") << 484
                             << "2/110 There is a problem communicating with the selected printer.";
    QTest::newRow("mixed mode whatever the description")
        << -2147217843
        << "2/110 The specified SQL server is not set for mixed mode authentication.";
  }
  void serviceModeWritesTheEventLogOnly() {
    QFETCH(int, number);
    QFETCH(QString, event);
    gRunningAsService = true;
    modMsgBox::setPresenter(nullptr); // headless anyway; a box would be a failure
    // The event text is one sentence, the message with a full stop or a sentence of the
    // explanation; the questions a box would ask are left out.
    QVERIFY(!handle(number));
    QCOMPARE(events, QStringList{event});
    QVERIFY(boxes.isEmpty());
    QCOMPARE(ended, 0);
  }

  // A slot whose work throws: the error reaches the routine with the
  // handler's name, the event loop goes on, and a retry runs the work again.
  void eventHandlerErrorsReachTheRoutine() {
    QTimer timer;
    // Fires once, so a second run can only come from the guard repeating the work.
    timer.setSingleShot(true);
    int runs = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      mod35Error::GuardEventHandler(QStringLiteral("frmTest.cmdGo_Click"), [&] {
        ++runs;
        if (runs == 1) {
          throw rt::RuntimeError(6, QStringLiteral("Overflow")); // retried silently
        }
        if (runs == 2) {
          // An exception without an error number is reported as error 5, which is not retried, so
          // the work stops at two runs.
          throw std::runtime_error("database gone");
        }
      });
    });
    timer.start(0);
    QTRY_COMPARE(runs, 2);
    // No answers are queued, so the boxes take their defaults: Yes sends the report to the fake
    // hook, No keeps the program running.
    QCOMPARE(boxes.size(), 2); // the report, then whether to end the program
    QVERIFY2(boxes.first().prompt.startsWith(QStringLiteral(
                 "Unable to complete the command due to the following error:\r\nError 5: "
                 "database gone")),
             qPrintable(boxes.first().prompt));
    QVERIFY(trace.contains(QStringLiteral("frmTest.cmdGo_Click: Unable to complete the command")));
    QCOMPARE(ended, 0);
  }
};

MDR_TEST(tst_mod35Error)
#include "tst_mod35Error.moc"
