// The scheduler machinery on the Access stand-in: option stores, the log
// writer and its error actions, the error report over the SMTP test peer,
// the next run, the progress text, the free process number and the version
// check.
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "app/mod35Version.h"
#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopSchema.h"
#include "environment/DesktopHooks.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>

// Runs the scheduler's functions against a newly made database for each test row and reads the
// result back with plain SQL, from the host object or from a mail folder. The code under test
// takes its context from globals: the two shop connections, the current process number and its log
// level. init() therefore resets these before each row, and a test sets what it needs before it
// calls. The regional settings, the clock and the host are set once for the whole run, so a test
// that moves the clock has to move it back. Tests with a _data partner run once per row of its
// table.
Q_DECLARE_METATYPE(rt::Variant)

using namespace mod35Scheduler;

namespace {

// Takes the place of the program's host. Pending events are not processed, and logged events are
// kept as text for comparison. The retry minutes and the status text that the tests read come from
// the base class.
class TestHost : public ProcessHost {
public:
  void processEvents() override {}
  void logEvent(int type, int number, const QString &text) override {
    // The text is filled in last, so a percent sign followed by a digit inside it is not taken for
    // a place marker. Type 2, number 110 and text X give "2/110/X", the form the version check
    // rows expect.
    events << QStringLiteral("%1/%2/%3").arg(type).arg(number).arg(text);
  }
  QStringList events;
};

QString accessText(const QString &path) {
  return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
         QStringLiteral(";Jet OLEDB:Database Password=;Jet OLEDB:Database Locking Mode=1;");
}

// An Access stand-in file holding only the named tables of the shop schema.
ado::Connection openShopFile(const QString &path, const QStringList &tables) {
  // Opening for writing creates the file, or empties one already at this path, so the tables are
  // always created in an empty file.
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.close();
  shopschema::Schema all, some;
  QString error;
  // QVERIFY cannot be used here because it returns without a value. qFatal ends the whole test
  // program instead, as no test could run without the schema.
  if (!shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/shop.schema"), &all, &error))
    qFatal("%s", qPrintable(error));
  // Each name must be one that shop.schema defines, since the looked-up table is dereferenced at
  // once.
  for (const QString &t : tables)
    some.tables << *all.table(t);
  ado::Connection c;
  c.Open(accessText(path), 1);
  for (const QString &sql : shopschema::createStatements(some, 1))
    c.Execute(sql);
  return c;
}

// Counts the rows the query returns, so it needs a plain SELECT. A SELECT COUNT(*) would return
// one row and so give 1 whatever the table holds.
int count(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.RecordCount();
}

// Gives the first column of the first row. With no row it gives an Empty value, which callers test
// with isEmpty() to tell that nothing was written. The queries have no ORDER BY, so they should
// match one row at most.
rt::Variant scalar(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? rt::Variant() : rs.value(0);
}

} // namespace

class tst_mod35Scheduler : public QObject {
  Q_OBJECT

  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  // Shared with the runtime's clock provider, so advancing it here changes the time the code under
  // test sees.
  std::shared_ptr<rt::FixedClock> clock_;
  TestHost host_;
  QString dir_;

private slots:
  void initTestCase() {
    // The expected texts, such as "2/29/2024 8:05:00 AM", are in the US form and would not match
    // under the machine's own settings.
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 1, 10), QTime(10, 7, 30)));
    rt::setClockProvider(clock_);
    setProcessHost(&host_);
  }
  // The host is registered by address, so it is taken out before this object and its host_ member
  // are destroyed.
  void cleanupTestCase() { setProcessHost(nullptr); }

  // Qt Test calls this before each test function and again before each data row. Row counts of
  // exactly 0 or 1 in the tests rely on the tables being empty at this point.
  void init() {
    dir_ = mdrtest::scratchDir();
    gShopConnection = openShopFile(
        QDir(dir_).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".kvq")),
        {QStringLiteral("VavarazoRozezuvQueue"), QStringLiteral("VavarazoRozezuvLog"),
         QStringLiteral("ExportOptions"), QStringLiteral("ExportMemos"),
         QStringLiteral("ImportOptions"), QStringLiteral("ImportMemos"),
         QStringLiteral("ReportOptions"), QStringLiteral("ReportMemos"),
         QStringLiteral("GlobalOptions"), QStringLiteral("GlobalMemos"),
         QStringLiteral("Version")});
    // Reads and writes go to the same database, so what a test saves is visible to code that uses
    // the read connection.
    gShopReadConnection = gShopConnection;
    gDatabaseFormat = dfAccess;
    gNoLockHint.clear();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    gLogProcessIDOverride = 0;
    gCommunicationSettings = EmailCommunicationSettings();
    // The starting value that errorActions expects to find unchanged when the failure belongs to a
    // process other than the running one.
    host_.setRetryMinutes(5);
    host_.events.clear();
  }
  void cleanup() {
    // The connection is closed first, then both globals are replaced by unopened ones so that
    // neither refers to this row's file any more.
    gShopConnection.Close();
    gShopReadConnection = ado::Connection();
    gShopConnection = ado::Connection();
    gDatabaseFormat = 0;
  }

  // --- Option stores.
  void optionRoundTrip_data() {
    // Chooses the pair of functions under test: 0 export, 1 import, 2 report, 3 queue process
    // options.
    QTest::addColumn<int>("store");
    // A Variant can be a data column only because it is declared as a Qt metatype at the top of
    // the file.
    QTest::addColumn<rt::Variant>("value");
    QTest::addColumn<QString>("stored");
    // Dates are day numbers with the time as a fraction of a day, so the two parts can simply be
    // added.
    const double date = rt::DateSerial(2024, 2, 29) + rt::TimeSerial(8, 5, 0);
    for (int store = 0; store < 4; ++store) {
      const QByteArray s = QByteArray::number(store);
      // A Boolean is stored as 1 or 0, while the texts "True" and "true" in the rows below keep
      // their spelling.
      QTest::newRow(s + " true") << store << rt::Variant(true) << "1";
      QTest::newRow(s + " false") << store << rt::Variant(false) << "0";
      QTest::newRow(s + " text True") << store << rt::Variant(QStringLiteral("True")) << "True";
      QTest::newRow(s + " text true") << store << rt::Variant(QStringLiteral("true")) << "true";
      QTest::newRow(s + " long") << store << rt::Variant(10) << "10";
      QTest::newRow(s + " double") << store << rt::Variant(2.5) << "2.5";
      QTest::newRow(s + " date") << store << rt::Variant::fromDate(date) << "2/29/2024 8:05:00 AM";
      // Null is stored as an empty text, and reading it back gives that text and not the default.
      QTest::newRow(s + " null") << store << rt::Variant::null() << "";
      QTest::newRow(s + " apostrophe text")
          << store << rt::Variant(QStringLiteral("O'Brien")) << "O'Brien";
    }
  }
  void optionRoundTrip() {
    QFETCH(int, store);
    QFETCH(rt::Variant, value);
    QFETCH(QString, stored);
    // The apostrophe makes each row check the quoting of the property name as well as of the
    // value.
    const QString prop = QStringLiteral("It's A Setting");
    auto save = [&](const rt::Variant &v) {
      switch (store) {
      case 0:
        SaveExportOption(3, prop, v);
        break;
      case 1:
        SaveImportOption(3, prop, v);
        break;
      case 2:
        SaveReportOption(3, prop, v);
        break;
      default:
        SaveQueueProcessOption(2, prop, v);
        break;
      }
    };
    // The return type is deduced, so all four getters have to return the same type.
    auto get = [&](const rt::Variant &d) {
      switch (store) {
      case 0:
        return GetExportOption(3, prop, d);
      case 1:
        return GetImportOption(3, prop, d);
      case 2:
        return GetReportOption(3, prop, d);
      default:
        return GetQueueProcessOption(2, prop, d);
      }
    };
    // No row: the default itself, of its own type.
    QVERIFY(get(5).type() == rt::VarType::Long);
    // Puts a row in place first, so that the save under test has to replace a value and not just
    // add one.
    save(QStringLiteral("first"));
    save(value); // overwrites, no second row
    // The default 5 must not appear now that a row exists, not even when the stored text is empty.
    const rt::Variant back = get(5);
    // Whatever type was saved, a stored option comes back as text. Only a default keeps its own
    // type.
    QVERIFY(back.isString());
    QCOMPARE(rt::CStr(back), stored);
    // Table and column names differ by store: store 1 gives "SELECT ImpValue FROM ImportOptions".
    // The lists have three entries, and at(store) is not evaluated for store 3.
    const int rows =
        count(store == 3 ? QStringLiteral("SELECT OptValue FROM GlobalOptions")
                         : QStringLiteral("SELECT %1Value FROM %2Options")
                               .arg(QStringList{"Exp", "Imp", "Rpt"}.at(store),
                                    QStringList{"Export", "Import", "Report"}.at(store)));
    QCOMPARE(rows, 1);
  }

  void memosAndProcessOption() {
    // Unlike the option getters, the memo getter turns the default into text: 7 comes back as "7".
    QCOMPARE(GetExportMemo(4, QStringLiteral("Query"), 7), QStringLiteral("7"));
    SaveExportMemo(4, QStringLiteral("Query"), QStringLiteral("SELECT 'x'"));
    QCOMPARE(GetExportMemo(4, QStringLiteral("Query"), 7), QStringLiteral("SELECT 'x'"));
    // The process type becomes part of the property name, here the prefix SchedWSRepairStatus for
    // type 9.
    SaveQueueProcessMemo(9, QStringLiteral("Text"), QStringLiteral("long"));
    QCOMPARE(rt::CStr(scalar(QStringLiteral(
                 "SELECT OptMemo FROM GlobalMemos WHERE OptProperty='SchedWSRepairStatusText'"))),
             QStringLiteral("long"));
    // Store choice and prefixes.
    SaveQueueProcessOption(3, QStringLiteral("ErrorAction"), 1);
    // The same property for another type must land in its own row. The checks below find 1 still
    // stored for type 3 and 2 for type 4.
    SaveQueueProcessOption(4, QStringLiteral("ErrorAction"), 2);
    QCOMPARE(rt::CStr(scalar(QStringLiteral(
                 "SELECT OptValue FROM GlobalOptions WHERE OptProperty='SchedFaxErrorAction'"))),
             QStringLiteral("1"));
    QCOMPARE(rt::CStr(GetQueueProcessOption(4, QStringLiteral("ErrorAction"), 0)),
             QStringLiteral("2"));
    // The process key 99 plays no part for type 3, whose options are stored by type alone.
    QCOMPARE(GetProcessOption(3, 99, QStringLiteral("ErrorAction"), 0), QStringLiteral("1"));
    // For types 4 and 0 the result is an empty text: neither the 2 saved above for type 4 nor the
    // default 9 is returned.
    QCOMPARE(GetProcessOption(4, 1, QStringLiteral("ErrorAction"), 9), QString());
    QCOMPARE(GetProcessOption(0, 1, QStringLiteral("ErrorAction"), 9), QString());
    // Type 6 reads the report options. Without a row the default comes back as text, and after the
    // save below the stored text does.
    QCOMPARE(GetProcessOption(6, 1, QStringLiteral("TriggerType"), 1), QStringLiteral("1"));
    SaveReportOption(1, QStringLiteral("TriggerType"), QStringLiteral("True"));
    QCOMPARE(GetProcessOption(6, 1, QStringLiteral("TriggerType"), 1), QStringLiteral("True"));
  }

  // --- Log writer.
  void levelFilterAndPrefixes_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("processLevel");
    QTest::addColumn<int>("storedType"); // -1: nothing written
    // A plain message is written when its level is not above the process level: 1 against 1 is
    // stored, 2 against 1 is dropped.
    QTest::newRow("plain at level") << "Step" << 1 << 0 << 1 << 0;
    QTest::newRow("plain above level") << "Step" << 2 << 0 << 1 << -1;
    // The prefix is matched in any case and needs a process level of at least 1. A plain message
    // of level 0 would be written here.
    QTest::newRow("warning small letters, level 0") << "warning: low" << 0 << 0 << 0 << -1;
    QTest::newRow("warning small letters, level 1") << "warning: low" << 0 << 0 << 1 << 1;
    // A critical prefix gets past the filter, although level 2 is above process level 0, and it
    // sets type 3.
    QTest::newRow("critical mixed case overrides level") << "Critical Error: x" << 2 << 0 << 0 << 3;
    QTest::newRow("data error beats caller's type 3") << "DATA ERROR: x" << 1 << 3 << 1 << 2;
    // Type 3 passed by the caller does not get past the filter. The prefix in the text is what
    // does.
    QTest::newRow("caller type 3 above level") << "failed" << 2 << 3 << 0 << -1;
  }
  void levelFilterAndPrefixes() {
    QFETCH(QString, message);
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(int, processLevel);
    QFETCH(int, storedType);
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus) VALUES "
        "(7,8,'Export',3,9)"));
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = processLevel;
    // The -1 stands for the running process, so the line is expected under number 7, taken from
    // gCurrentProcessID.
    WriteProcessLog(message, level, -1, type, 42, QString());
    const int rows = count(QStringLiteral("SELECT LogKey FROM VavarazoRozezuvLog"));
    // With nothing written there are no columns to compare, so the row ends here.
    if (storedType < 0) {
      QCOMPARE(rows, 0);
      return;
    }
    QCOMPARE(rows, 1);
    QCOMPARE(int(rt::CDbl(scalar(QStringLiteral("SELECT LogErrType FROM VavarazoRozezuvLog")))),
             storedType);
    QCOMPARE(rt::CStr(scalar(QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog"))),
             message);
    QCOMPARE(int(rt::CDbl(scalar(QStringLiteral("SELECT LogIUQID FROM VavarazoRozezuvLog")))), 7);
    // Only a critical line marks the process.
    QCOMPARE(int(rt::CDbl(scalar(QStringLiteral("SELECT IUQLogStatus FROM VavarazoRozezuvQueue")))),
             storedType == 3 ? 1 : 0);
  }

  void messageCut_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    const QString a120(120, QLatin1Char('a'));
    QTest::newRow("120 whole") << a120 << QString();
    QTest::newRow("120 with details") << a120 << QStringLiteral("more");
    QTest::newRow("121, no details") << a120 + QStringLiteral("b") << QString();
    QTest::newRow("121, details") << a120 + QStringLiteral("b") << QStringLiteral("more");
    // The text has 122 characters. Its first 120 are 119 letters and the space, and trimming
    // leaves 119 in the stored message.
    QTest::newRow("cut then trimmed")
        << QString(119, QLatin1Char('a')) + QStringLiteral(" bb") << QString();
  }
  void messageCut() {
    QFETCH(QString, message);
    QFETCH(QString, details);
    // Level 0 against the process level 0 set by init() passes the filter, so each row writes its
    // line.
    WriteProcessLog(message, 0, 0, 0, 0, details);
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog"));
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rt::CStr(rs.value(0)), message.left(120).trimmed());
    // A message that is cut is kept whole in the details, followed by the caller's details on a
    // new line. An uncut message is not repeated there, and without details the column stays null.
    if (message.size() > 120)
      QCOMPARE(rt::CStr(rs.value(1)),
               details.isEmpty() ? message : message + QStringLiteral("\r\n") + details);
    else if (details.isEmpty())
      QVERIFY(rs.value(1).isNull());
    else
      QCOMPARE(rt::CStr(rs.value(1)), details);
  }

  void errorActions_data() {
    QTest::addColumn<int>("loggedFor"); // -1 the running process 7, else another IUQID
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("retryAfter");
    QTest::addColumn<int>("statusAfter");
    QTest::addColumn<int>("pauseLineUnder"); // 0: no pausing line
    // Action 0 hands the process's own retry time, 12, to the host and leaves its status at 9.
    QTest::newRow("retry running") << -1 << "0" << 12 << 9 << 0;
    // Action 1 sets the host's retry minutes to 0, changes the status from 9 to 8 and logs a
    // pausing line under the same process.
    QTest::newRow("pause running") << -1 << "1" << 0 << 8 << 7;
    // A failure logged for process 9 must not touch the running one: the host keeps the 5 from
    // init() and process 7 keeps status 9.
    QTest::newRow("retry other leaves running") << 9 << "0" << 5 << 9 << 0;
    QTest::newRow("pause other leaves running") << 9 << "1" << 5 << 9 << 9;
  }
  void errorActions() {
    QFETCH(int, loggedFor);
    QFETCH(QString, action);
    QFETCH(int, retryAfter);
    QFETCH(int, statusAfter);
    QFETCH(int, pauseLineUnder);
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus) VALUES "
        "(7,8,'Export',3,9)"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                       "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus) VALUES (9,8,'Other',4,0)"));
    // Keys 3 and 4 belong to processes 7 and 9. Both get the same settings, so a row's result
    // depends only on which process the failure is logged for.
    for (int key : {3, 4}) {
      SaveExportOption(key, QStringLiteral("ErrorAction"), action);
      SaveExportOption(key, QStringLiteral("ErrorRetryMinutes"), 12);
    }
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = 0;
    WriteProcessLog(QStringLiteral("CRITICAL ERROR: broke"), 0, loggedFor, 0, 0, QString());
    QCOMPARE(host_.RetryMinutes(), retryAfter);
    QCOMPARE(int(rt::CDbl(scalar(
                 QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=7")))),
             statusAfter);
    // The critical mark belongs on the process the line was logged for, which need not be the
    // running one.
    const int id = loggedFor < 0 ? 7 : loggedFor;
    QCOMPARE(int(rt::CDbl(scalar(
                 QStringLiteral("SELECT IUQLogStatus FROM VavarazoRozezuvQueue WHERE IUQID=%1")
                     .arg(id)))),
             1);
    const rt::Variant under = scalar(QStringLiteral("SELECT LogIUQID FROM VavarazoRozezuvLog WHERE "
                                                    "LogMessage LIKE 'Pausing Failed Process: %'"));
    // No pausing line gives an Empty value, which is turned into the 0 used in the data rows.
    QCOMPARE(under.isEmpty() ? 0 : int(rt::CDbl(under)), pauseLineUnder);
  }

  void errorReportReachesSmtpPeer() {
    const QString port = mdrtest::peerEnv("MDR_PEER_SMTP_PORT");
    const QString maildir = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR");
    if (port.isEmpty() || maildir.isEmpty())
      QSKIP("SMTP peer not running (MDR_PEER_SMTP_* not set)");
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus) VALUES "
        "(7,1,'E-mail Queue',0,9)"));
    // The mail folder may hold messages from other runs, so a random address identifies this one.
    const QString to =
        QStringLiteral("report-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The blanks and the trailing semicolon check that the address still gets through from an
    // untidily typed list.
    SaveQueueProcessOption(1, QStringLiteral("ErrorEmailTo"),
                           QStringLiteral(" ") + to + QStringLiteral(" ; "));
    gCommunicationSettings.EmailMethod = 2;
    gCommunicationSettings.EmailSMTPServers = QStringLiteral("127.0.0.1");
    gCommunicationSettings.EmailSMTPPort = port.toInt();
    gCommunicationSettings.EmailSMTPReplyEmail = QStringLiteral("shop@example.com");
    gCompanyName = QStringLiteral("Test Shop");
    gCurrentProcessID = 7;
    WriteProcessLog(QStringLiteral("CRITICAL ERROR: no server"), 0, -1, 0, 17,
                    QStringLiteral("the details"));
    QString found;
    // The folder is read once, without waiting, so the message has to be delivered by the time
    // WriteProcessLog returns.
    for (const QFileInfo &fi : QDir(maildir + QStringLiteral("/new")).entryInfoList(QDir::Files)) {
      QFile f(fi.filePath());
      f.open(QIODevice::ReadOnly);
      // The peer's mail folder keeps its lines with bare line feeds.
      const QString text =
          QString::fromLatin1(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (text.contains(to))
        found = text;
    }
    QVERIFY2(!found.isEmpty(), "no message for the recipient reached the peer");
    QVERIFY(found.contains(QStringLiteral("Subject: MDR Vavarazo Rozezuv Error Report")));
    // This is the fixed clock's time from initTestCase, so the check fails if an earlier test
    // leaves the clock moved.
    QVERIFY(found.contains(QStringLiteral("Date: 1/10/2024 10:07:30 AM")));
    QVERIFY(found.contains(QStringLiteral("Process: 007 - E-mail Queue")));
    QVERIFY(found.contains(QStringLiteral("Error No: 17")));
    QVERIFY(found.contains(QStringLiteral("Message: CRITICAL ERROR: no server\nthe details")));
  }

  void errorReportBody() {
    // The process number is padded to three digits, and without details the body ends right after
    // the message, with no line break.
    QCOMPARE(
        ErrorReportBody(rt::DateSerial(2024, 1, 10) + rt::TimeSerial(10, 7, 0), 7,
                        QStringLiteral("Desc"), 3, QStringLiteral("M"), QString()),
        QStringLiteral(
            "Date: 1/10/2024 10:07:00 AM\r\nProcess: 007 - Desc\r\nError No: 3\r\nMessage: M"));
  }

  // --- Next run through the option store.
  void nextRunTime() {
    SaveExportOption(3, QStringLiteral("TriggerType"), 1);
    SaveExportOption(3, QStringLiteral("TriggerEveryXMinutesStartTime"), QStringLiteral("08:00"));
    SaveExportOption(3, QStringLiteral("TriggerEveryXMinutesEndTime"), QStringLiteral("17:00"));
    SaveExportOption(3, QStringLiteral("TriggerEveryXMinutesInterval"), 15);
    const double now = rt::DateSerial(2024, 1, 10) + rt::TimeSerial(10, 7, 0);
    // The runner's one reading serves as now and as the last run.
    const auto next = GetNextRunTime(8, 3, now, now);
    QVERIFY(next.has_value());
    // Comparing text down to the minute avoids comparing two doubles that may differ by rounding.
    QCOMPARE(rt::Format(rt::Variant::fromDate(*next), QStringLiteral("yyyy-mm-dd hh:nn")),
             QStringLiteral("2024-01-10 10:22"));
    // An unknown trigger gives no next run and a data error for the process.
    SaveExportOption(3, QStringLiteral("TriggerType"), 3);
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = 1;
    QVERIFY(!GetNextRunTime(8, 3, now, now).has_value());
    QCOMPARE(int(rt::CDbl(scalar(
                 QStringLiteral("SELECT LogErrType FROM VavarazoRozezuvLog WHERE LogIUQID=7")))),
             2);
  }

  // --- Progress and free number.
  void progressAndFreeNumber() {
    gProgressCaption = QStringLiteral("Processing E-mail Message");
    // Makes the next call begin a new run, from which the elapsed time is measured.
    gProgressStarted = false;
    ShowProcessProgress(1, 10, false);
    QCOMPARE(host_.statusText(), QStringLiteral("Processing E-mail Message 1 of 10... (10%)"));
    clock_->advanceMs(42000);
    // Half the work took 42 seconds, so the other half is estimated at 42 seconds: 42 * (10 - 5) /
    // 5.
    ShowProcessProgress(5, 10, true);
    QCOMPARE(host_.statusText(),
             QStringLiteral("Processing E-mail Message (50%)  0:00:42 Remaining..."));
    ShowProcessProgress(0, 0, false); // same second: unchanged, and no failure
    QCOMPARE(host_.statusText(),
             QStringLiteral("Processing E-mail Message (50%)  0:00:42 Remaining..."));
    // One second later the display is renewed, and a total of 0 shows as 0% with no division by
    // zero.
    clock_->advanceMs(1000);
    ShowProcessProgress(0, 0, false);
    QCOMPARE(host_.statusText(), QStringLiteral("Processing E-mail Message 0 of 0... (0%)"));
    // Takes back the 42 and 1 seconds added above, since init() does not reset the clock.
    clock_->advanceMs(-43000);

    QCOMPARE(GetFreeProcessID(), 1);
    for (int id : {1, 2, 4})
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID) VALUES (%1)").arg(id));
    // The lowest unused number is taken, so the gap at 3 comes before 5.
    QCOMPARE(GetFreeProcessID(), 3);
  }

  // --- Version check.
  void versionCheck_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("templ"); // empty: no template installed
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("event");
    // Starts with the event type and number as TestHost::logEvent writes them.
    const QString tooOld = QStringLiteral("2/110/The Vavarazo Rozezuv will only work with Mendora "
                                          "databases updated to version 2.7.000 or later.");
    QTest::newRow("2.7.000, no template") << "2,7,0"
                                          << "" << true << "";
    // The minimum version applies on its own: 2.6.999 is refused although it is newer than the
    // template's 2.0.0.
    QTest::newRow("2.6.999 newer than template") << "2,6,999"
                                                 << "2,0,0" << false << tooOld;
    // Builds must be compared as numbers: 2 is below 10, whereas as text "2" sorts after "10" and
    // the database would pass.
    QTest::newRow("older than template")
        << "3,5,2"
        << "3,5,10" << false
        << "2/110/The selected database must be upgraded to version 3.5.010 before opening it with "
           "the Vavarazo Rozezuv.";
    QTest::newRow("same as template") << "3,5,2"
                                      << "3,5,2" << true << "";
  }
  void versionCheck() {
    QFETCH(QString, database);
    QFETCH(QString, templ);
    QFETCH(bool, passes);
    QFETCH(QString, event);
    desktop::ScopedHooks hooks;
    gRunningAsService = true;
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Version (Major,Minor,Build) VALUES (%1)").arg(database));
    // A new folder name for each row keeps a template made for an earlier row from being found in
    // the row that has none.
    gProgramFolder =
        QDir(dir_).filePath(QUuid::createUuid().toString(QUuid::Id128)) + QLatin1Char('/');
    if (!templ.isEmpty()) {
      // openShopFile creates the file but not its folders, so these have to exist first.
      QDir().mkpath(QFileInfo(mod35Version::DatabaseVersionTemplatePath()).path());
      ado::Connection t =
          openShopFile(mod35Version::DatabaseVersionTemplatePath(), {QStringLiteral("Version")});
      t.Execute(QStringLiteral("INSERT INTO Version (Major,Minor,Build) VALUES (%1)").arg(templ));
      t.Close();
    }
    QCOMPARE(mod35Version::CheckDatabaseVersion(), passes);
    // A pass must log nothing, as joining an empty list gives an empty text. A second event would
    // show up after the bar.
    QCOMPARE(host_.events.join(QLatin1Char('|')), event);
    // The started mark is expected only after a pass; a refused database must not have it.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT OptValue FROM GlobalOptions WHERE OptProperty='VavarazoRozezuvStarted'"))
            .isEmpty(),
        !passes);
  }

  // Only the build is padded to three digits; major and minor stay as they are.
  void versionText() { QCOMPARE(mod35Version::VersionText(3, 5, 7), QStringLiteral("3.5.007")); }
};

MDR_TEST(tst_mod35Scheduler)
#include "tst_mod35Scheduler.moc"
