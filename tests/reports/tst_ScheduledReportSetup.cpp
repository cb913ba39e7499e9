// The scheduled report setup's model on the embedded shop database and on
// MariaDB: the browse list's query, Disable's guard, the checks of a save,
// the keys it writes, the queue status it leaves, its one transaction, and
// the rules of the file name, counter, file-exists and password boxes.
#include "ReportFixture.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/printers/PrinterProvider.h"
#include "reports/ReportCatalogue.h"
#include "reports/ScheduledReportSettings.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/ProcessDialogSession.h"

#include <QtTest>

using namespace reporttest;
using namespace reportsetup;

namespace {

// Deletes the row first, so a test can call this again for the same id to set another status, as
// the Disable and save tests do after open(). The 6 in IUQType is the type open() clears and the
// sessions below are opened with. desc goes between the quotes as it is, so pass text without an
// apostrophe or a percent marker.
void queueRow(int iuqid, int rptKey, int status, const QString &desc) {
  run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=%1").arg(iuqid));
  run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                     "IUQLogLevel,IUQStatus) VALUES (%1,6,%2,'%3',1,%4)")
          .arg(iuqid)
          .arg(rptKey)
          .arg(desc)
          .arg(status));
}

// Reads the status back from the table rather than from a settings object or a save result, so a
// comparison shows what the database really holds.
int statusOf(int iuqid) {
  return scalar(
             QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=%1").arg(iuqid))
      .toInt();
}

// Looks in ReportOptions alone. Long texts such as the e-mail body or the scripts are rows of
// ReportMemos and need a query of their own.
QString stored(const QString &key, int rptKey = kKey) {
  return scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=%1 AND "
                               "RptProperty='%2'")
                    .arg(rptKey)
                    .arg(key));
}

// Report 41 as an edit of an existing, valid report.
ScheduledReportSettings existing(int savedStatus) {
  // These settings pass check() as they stand. A test that changes one field can therefore blame
  // that field for whatever check() then finds, so a new rule in check() must be met here too.
  ScheduledReportSettings s;
  s.newReport = false;
  s.rptKey = kKey;
  s.iuqid = 41;
  // The queue status from before the edit. While a session is open the row itself reads 3, so
  // save() needs this value to choose the status to leave: 4 and 5 stay, 2 becomes 4.
  s.savedStatus = savedStatus;
  s.rptExternalKey = 1;
  s.rptName = QStringLiteral("Open Repair Orders by Status");
  s.reportFileNameRPT = QStringLiteral("ReportOpenRepairOrders");
  s.description = QStringLiteral("Morning summary");
  // Kind 1 needs no further schedule fields to be valid. Kind 0 brings in the period and weekday
  // fields, and kind 2 asks for a POP3 server.
  s.schedule.triggerKind = 1;
  s.destinations.disk = true;
  s.destinations.diskFolder = QStringLiteral("/srv/reports");
  // The marks give the width of the counter: three of them with the next number 7 make Open-007.
  s.file.fileName = QStringLiteral("Open-{###}");
  s.file.nextFileNumber = 7;
  // The value behind "Overwrite File" in fileExistsList(); 0 stands for "Abort Export".
  s.file.existsAction = 2;
  s.file.compression = 0;
  // What zipPasswordBox() shows without compression. It is a display text: save() stores an empty
  // ReportZipPassword for it.
  s.file.zipPasswordText = kNotApplicable;
  return s;
}

// Shared by the tests that must behave alike on both databases. Each row opens a shop of its own,
// and the MariaDB row is skipped when that server cannot be opened.
void formats() {
  QTest::addColumn<int>("format");
  QTest::newRow("embedded") << int(dfAccess);
  QTest::newRow("mariadb") << int(dfMySQL);
}

} // namespace

// Tests that touch the database call open() themselves, because the format comes from their data
// row. The tests of plain functions, such as the counter and file name rules, open no shop, yet
// cleanup() runs after them as well.
class tst_ScheduledReportSetup : public QObject {
  Q_OBJECT

  printtest::Shop shop_;
  QString outFolder_;

  // Returns false when the fixture cannot open a shop in this format. The callers with a format
  // column turn that into a skip, while the tests fixed to the embedded database treat it as a
  // failure.
  bool open(int format) {
    if (!reporttest::open(shop_, outFolder_, format)) {
      return false;
    }
    // Clears the report rows the fixture may have brought, so the browse list and the status
    // checks meet just the rows a test puts there.
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQType=6"));
    // The common starting point: report 41 has queue row 41 and is waiting (5). Tests that need
    // another status replace this row.
    queueRow(41, kKey, 5, QStringLiteral("Morning summary"));
    return true;
  }

private slots:
  // Qt Test calls this after each data row, also when the row failed or was skipped, so the next
  // row starts from a freshly opened shop.
  void cleanup() { shop_.close(); }

  void browseListsReportsWithTheirQueueRows_data() { formats(); }
  void browseListsReportsWithTheirQueueRows() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    // The description here differs from the one its queue row gets below ("Afternoon"). The
    // expected list has the longer text, which proves that the browse query takes it from
    // ScheduledReports and not from the queue.
    run(QStringLiteral("INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) "
                       "VALUES (42,'B','Afternoon & evening',1)"));
    // Has no queue row and must be missing from the result: the query lists a report only together
    // with its row in the queue.
    run(QStringLiteral("INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) "
                       "VALUES (43,'C','Without a queue row',1)"));
    queueRow(42, 42, 9, QStringLiteral("Afternoon"));
    ado::Recordset rs = gShopConnection.OpenReadOnly(browseQuery());
    QStringList rows;
    // Description, status and queue id are joined into one text per row, so a single comparison
    // covers the contents, the order and the number of rows.
    for (; !rs.Eof(); rs.MoveNext()) {
      rows << rt::TextOf(rs.value(QStringLiteral("Description"))) + QLatin1Char('/') +
                  rt::TextOf(rs.value(QStringLiteral("Status"))) + QLatin1Char('/') +
                  rt::TextOf(rs.value(QStringLiteral("IUQID")));
    }
    // Sorted by description, since report 42 was added after 41 and still comes first. The query
    // itself turns the status numbers into captions: 9 reads Running and 5 reads Waiting.
    QCOMPARE(rows, QStringList({QStringLiteral("Afternoon & evening/Running/42"),
                                QStringLiteral("Morning summary/Waiting/41")}));
    // Pins the position as well as the name, so a column added to or taken from the query ahead of
    // this one fails here.
    QCOMPARE(rs.FieldIndex(QStringLiteral("Next Time")), 7);
  }

  // Waiting (5) and paused (4) may be disabled. A report already disabled (2), running (6 or 9) or
  // set to run once (10) is refused.
  void disableOnlyTouchesAResting_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("embedded waiting") << int(dfAccess) << 5 << true;
    QTest::newRow("embedded paused") << int(dfAccess) << 4 << true;
    QTest::newRow("embedded disabled") << int(dfAccess) << 2 << false;
    QTest::newRow("embedded running") << int(dfAccess) << 9 << false;
    QTest::newRow("embedded run once") << int(dfAccess) << 10 << false;
    QTest::newRow("mariadb waiting") << int(dfMySQL) << 5 << true;
    QTest::newRow("mariadb running") << int(dfMySQL) << 6 << false;
  }
  // Checks the three traces of a call together: the returned flag, the status in the table and the
  // log line. They must agree, so a refusal leaves both the row and the log as they were.
  void disableOnlyTouchesAResting() {
    QFETCH(int, format);
    QFETCH(int, status);
    QFETCH(bool, disabled);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    // Replaces the waiting row that open() wrote with one at the status under test.
    queueRow(41, kKey, status, QStringLiteral("Morning summary"));
    QCOMPARE(disableReport(41, QStringLiteral("Morning summary")), disabled);
    QCOMPARE(statusOf(41), disabled ? 2 : status);
    QCOMPARE(shop_.log().filter(QStringLiteral("Disabling Process: Morning summary")).size(),
             disabled ? 1 : 0);
  }

  // The number in "change" picks the case in the switch of the test. Pages are 1 for the
  // description, 2 for the schedule, 3 for the destinations and 4 for the file. subPage tells the
  // destinations apart (1 e-mail, 2 fax, 3 folder, 4 FTP) and is -1 on the other pages.
  void checksNameThePageAndTheField_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("subPage");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("first");
    QTest::newRow("blank description") << 0 << 1 << -1 << "txtReportDesc"
                                       << "Please enter an Report Description.";
    QTest::newRow("description in use") << 1 << 1 << -1 << "txtReportDesc"
                                        << "Please enter a unique Report Description.";
    QTest::newRow("no weekday") << 2 << 2 << -1 << "lstWeeklyDays"
                                << "Please select one or more days of the week.";
    QTest::newRow("pop3 server") << 3 << 2 << -1 << "txtPOP3Server"
                                 << "Please enter a POP3 Server.";
    QTest::newRow("e-mail to") << 4 << 3 << 1 << "txtEmailTo"
                               << "Please enter an E-mail To Address.";
    QTest::newRow("fax to") << 5 << 3 << 2 << "txtFaxTo"
                            << "Please enter a Fax Number.";
    QTest::newRow("folder") << 6 << 3 << 3 << "txtDiskFolder"
                            << "Please enter a Destination Folder.";
    QTest::newRow("ftp password") << 7 << 3 << 4 << "txtFTPPassword"
                                  << "Please enter an FTP Password.";
    QTest::newRow("file name") << 8 << 4 << -1 << "txtReportFileName"
                               << "Please enter a Report File Name.";
    QTest::newRow("zip password not storable") << 9 << 4 << -1 << "txtZipPassword"
                                               << "Please enter a different Zip File Password.";
  }
  // Starts from settings that pass, spoils one thing and compares where check() sends the user.
  // The same spoiled settings are then checked once more as a report that is not enabled.
  void checksNameThePageAndTheField() {
    QFETCH(int, change);
    QFETCH(int, page);
    QFETCH(int, subPage);
    QFETCH(QString, control);
    QFETCH(QString, first);
    QVERIFY(open(dfAccess));
    // Gives case 1 a description to collide with. The report has no queue row, so the check for a
    // unique description must look at ScheduledReports.
    run(QStringLiteral("INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) "
                       "VALUES (42,'B','Taken',1)"));
    ScheduledReportSettings s = existing(5);
    QVERIFY(!check(s)); // an existing report does not collide with itself
    switch (change) {
    case 0:
      // Spaces alone count as blank; the cases for the e-mail address, the folder and the file
      // name check the same for their fields.
      s.description = QStringLiteral("   ");
      break;
    case 1:
      s.description = QStringLiteral("Taken");
      break;
    case 2:
      // The weekday list matters only for this pair: trigger kind 0 with period day 1. Clearing
      // the days under another trigger would find nothing.
      s.schedule.triggerKind = 0;
      s.schedule.periodDay = 1;
      s.schedule.weeklyDays.fill(false);
      break;
    case 3:
      s.schedule.triggerKind = 2;
      break;
    case 4:
      // The address is required because the mail is switched on and no special recipient is
      // chosen; specialDestinationsNeedNoAddress() covers the other branch.
      s.destinations.emailWhen = 2;
      s.destinations.emailTo = QStringLiteral("  ");
      break;
    case 5:
      s.destinations.faxWhen = 1;
      break;
    case 6:
      // The folder destination is already on in existing(), so a blank folder is enough to cause
      // the finding.
      s.destinations.diskFolder = QStringLiteral(" ");
      break;
    case 7:
      // Server and user are filled in so that the missing password is the one gap left for check()
      // to report.
      s.destinations.ftp = true;
      s.destinations.ftpServer = QStringLiteral("ftp.example.com");
      s.destinations.ftpUserId = QStringLiteral("shop");
      break;
    case 8:
      s.file.fileName = QStringLiteral("  ");
      break;
    case 9:
      // Compression has to be on for the password to count. The characters of this one lie beyond
      // Latin-1, and check() refuses it instead of letting save() store something that cannot be
      // read back.
      s.file.compression = 1;
      s.file.zipPasswordText = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
      break;
    }
    const auto f = check(s);
    QVERIFY(f);
    QCOMPARE(f->page, page);
    QCOMPARE(f->subPage, subPage);
    QCOMPARE(f->control, control);
    // Compares just the beginning, because the message may go on after its first sentence.
    QVERIFY2(f->message.startsWith(first), qPrintable(f->message));
    // A report that is not enabled needs only its description, and a zip
    // password that can be stored.
    s.enabled = false;
    QCOMPARE(bool(check(s)), change < 2 || change == 9);
    // A failed check wrote nothing.
    QCOMPARE(statusOf(41), 5);
    QCOMPARE(stored(QStringLiteral("ReportFileName")), QStringLiteral("Open-{###}"));
  }

  // Two ways in which a field that is usually required may stay empty: the address when a special
  // recipient is chosen, and the file name when no destination produces a file.
  void specialDestinationsNeedNoAddress() {
    QVERIFY(open(dfAccess));
    ScheduledReportSettings s = existing(5);
    // Without the folder, e-mail is the one destination left, so the demand for a file name below
    // comes from the e-mail.
    s.destinations.disk = false;
    s.destinations.emailWhen = 2;
    // 5 is the last of the entries that specialEntries(true) offers. Being other than 0, it takes
    // the place of a typed address.
    s.destinations.emailSpecial = 5;
    // With the name empty, the finding moves on to the file page. That also proves the empty
    // e-mail address was accepted, because the destinations page is checked before it.
    s.file.fileName.clear();
    QCOMPARE(check(s)->control, QStringLiteral("txtReportFileName"));
    s.destinations.emailWhen = 0;
    s.destinations.faxWhen = 2;
    s.destinations.faxTo = QStringLiteral("555-0100");
    QVERIFY(!check(s)); // a fax alone makes no file
  }

  // "saved" is the status before the edit and "status" the one that save() must leave. An enabled
  // report keeps 4 or 5, and one coming from 2 goes to 4, so it does not start running at once. A
  // report that is no longer enabled goes to 2. Only a switch between enabled and disabled writes
  // a log line.
  void saveWritesTheKeysAndTheStatus_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("embedded waiting stays") << int(dfAccess) << 5 << true << 5 << "";
    QTest::newRow("embedded paused stays") << int(dfAccess) << 4 << true << 4 << "";
    QTest::newRow("embedded disabled pauses")
        << int(dfAccess) << 2 << true << 4 << "Enabling Process: Morning summary";
    QTest::newRow("embedded cleared disables")
        << int(dfAccess) << 5 << false << 2 << "Disabling Process: Morning summary";
    QTest::newRow("mariadb disabled pauses")
        << int(dfMySQL) << 2 << true << 4 << "Enabling Process: Morning summary";
    QTest::newRow("mariadb cleared disables")
        << int(dfMySQL) << 4 << false << 2 << "Disabling Process: Morning summary";
  }
  // Runs a whole edit as the dialog does: lock, open, check, save. Afterwards it reads the rows
  // back from the tables.
  void saveWritesTheKeysAndTheStatus() {
    QFETCH(int, format);
    QFETCH(int, saved);
    QFETCH(bool, enabled);
    QFETCH(int, status);
    QFETCH(QString, logLine);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    // Must come before the session opens, because opening replaces the status in the row with 3.
    queueRow(41, kKey, saved, QStringLiteral("Morning summary"));
    // A value that existing() does not carry. Its mail is off, so the row has to survive the save
    // although the settings hold no address.
    option(QStringLiteral("DestinationEmailTo"), QStringLiteral("kept@example.com"));
    // Opened for the edit as the dialog opens it: configuring meanwhile.
    setupkit::ProcessDialogSession session(QStringLiteral("IR"), kKey);
    // The lock comes first and the queue row is touched afterwards, so an edit that cannot get the
    // lock changes no status.
    QCOMPARE(session.takeLock(), 2);
    // The braces hold the queue type, the report key, the queue id and the description, matching
    // what queueRow() wrote.
    QVERIFY(session.open({6, kKey, 41, QStringLiteral("Morning summary")}, true));
    QCOMPARE(statusOf(41), 3);
    // Takes the status from the data row, not from the table, which reads 3 by now.
    ScheduledReportSettings s = existing(saved);
    s.enabled = enabled;
    // The trailing spaces must be gone in IUQDesc and in the log line, both compared below without
    // them.
    s.description = QStringLiteral("Morning summary  ");
    s.destinations.ftp = true;
    s.destinations.ftpServer = QStringLiteral("ftp.example.com");
    s.destinations.ftpUserId = QStringLiteral("shop");
    // The placeholder says that the user left the password alone. save() then writes the tag as it
    // is; encrypting it again would make the stored password unreadable.
    s.destinations.ftpPasswordText = setupkit::passwordPlaceholder();
    s.destinations.ftpPasswordTag = QStringLiteral("stored-value");
    s.file.fileName = QStringLiteral("Summary-{####}");
    // One digit more than the four marks allow for. The number is stored whole, in line with the
    // "four keeps" case of the counter test.
    s.file.nextFileNumber = 12345;
    QVERIFY(!check(s));
    const SaveResult r = save(s, &session);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(statusOf(41), status);
    QCOMPARE(r.status, status);
    QCOMPARE(stored(QStringLiteral("ReportFileName")), QStringLiteral("Summary-{####}"));
    QCOMPARE(stored(QStringLiteral("ReportNextFileNumber")), QStringLiteral("12345"));
    QCOMPARE(stored(QStringLiteral("DestinationFTP")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("DestinationFTPPassword")), QStringLiteral("stored-value"));
    // The box held the "not applicable" text, which must not end up in the database as a password.
    QCOMPARE(stored(QStringLiteral("ReportZipPassword")), QString());
    QCOMPARE(stored(QStringLiteral("TriggerType")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("ErrorAction")), QStringLiteral("0"));
    // E-mail "Never" leaves the e-mail rows as they were.
    QCOMPARE(stored(QStringLiteral("DestinationEmailWhen")), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("DestinationEmailTo")), QStringLiteral("kept@example.com"));
    QCOMPARE(scalar(QStringLiteral("SELECT IUQDesc FROM VavarazoRozezuvQueue WHERE IUQID=41")),
             QStringLiteral("Morning summary"));
    // This fragment matches both "Enabling Process: " and "Disabling Process: ", so a line of the
    // wrong kind or a second line fails the comparison too.
    const QStringList lines = shop_.log().filter(QStringLiteral("abling Process: "));
    QCOMPARE(lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
  }

  // Creates a report through save() instead of editing one: the keys are handed out by the save
  // and come back in its result.
  void aNewReportGetsItsRowsPaused() {
    QVERIFY(open(dfAccess));
    ScheduledReportSettings s = existing(0);
    // The flag and the zeroed keys belong together. With key 41 left in place, the settings would
    // still point at the existing report.
    s.newReport = true;
    s.rptKey = 0;
    s.iuqid = 0;
    // The apostrophe would end an SQL text early if any statement on the way, in check() or in
    // save(), took the description in unescaped.
    s.description = QStringLiteral("O'Neill's weekly");
    QVERIFY(!check(s));
    // No session, as there is no queue row yet to hold at 3.
    const SaveResult r = save(s, nullptr);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.rptKey != kKey && r.rptKey > 0);
    // Due by its schedule (every minute), written with the row.
    QVERIFY(!scalar(QStringLiteral("SELECT IUQNextTime FROM VavarazoRozezuvQueue WHERE IUQID=%1")
                        .arg(r.iuqid))
                 .isEmpty());
    // A new report starts paused (4) although it is enabled, so it cannot run before someone
    // releases it.
    QCOMPARE(statusOf(r.iuqid), 4);
    QCOMPARE(scalar(QStringLiteral("SELECT IUQProcessKey FROM VavarazoRozezuvQueue WHERE IUQID=%1")
                        .arg(r.iuqid)),
             QString::number(r.rptKey));
    QCOMPARE(stored(QStringLiteral("DestinationDiskFolder"), r.rptKey),
             QStringLiteral("/srv/reports"));
    // Its description is now taken, apostrophes and all.
    ScheduledReportSettings again = existing(0);
    // These settings carry key 41, so the match belongs to a different report and is a real
    // collision, unlike a report meeting its own description.
    again.description = QStringLiteral("O'Neill's weekly");
    QCOMPARE(check(again)->control, QStringLiteral("txtReportDesc"));
    // Creating a report is no switch between enabled and disabled and logs nothing, even though
    // its status of 4 equals that of a re-enabled one.
    QVERIFY(shop_.log().filter(QStringLiteral("abling Process: ")).isEmpty());
  }

  void aFailureInTheMiddleWritesNothing_data() { formats(); }
  // Makes a save break off after it has begun to write, then checks the options, the report row
  // and the queue row one by one for leftovers.
  void aFailureInTheMiddleWritesNothing() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    ScheduledReportSettings s = existing(5);
    // A completed save would leave status 2. Finding 3 afterwards shows that the status change was
    // undone along with the rest.
    s.enabled = false;
    s.description = QStringLiteral("Renamed");
    s.file.fileName = QStringLiteral("Changed-{##}");
    setupkit::ProcessDialogSession session(QString(), kKey);
    QVERIFY(session.open({6, kKey, 41, QStringLiteral("Morning summary")}, true));
    // The third argument runs inside the save's transaction and can add options of its own. Here
    // it writes one and then throws, so "half" must vanish with everything else.
    const SaveResult r = save(s, &session, [](const setupkit::OptionAccess &store) {
      store.save(QStringLiteral("CustomOptionText1"), QStringLiteral("half"));
      // save() catches this and hands the text back in r.error; the exception does not reach its
      // caller.
      throw rt::RuntimeError(3021, QStringLiteral("the database went away"));
    });
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QLatin1String("went away")));
    QCOMPARE(stored(QStringLiteral("ReportFileName")), QStringLiteral("Open-{###}"));
    QCOMPARE(stored(QStringLiteral("CustomOptionText1")), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT RptDesc FROM ScheduledReports WHERE RptKey=41")),
             QStringLiteral("Morning summary"));
    // A transaction left open would take in the statements that follow, among them the one by
    // which Cancel restores the status.
    QVERIFY(!gShopConnection.InTransaction());
    // Still configuring: Cancel puts the status back.
    QCOMPARE(statusOf(41), 3);
    // The failed save leaves the session usable, so it still knows the earlier status and can put
    // back 5.
    session.cancel();
    QCOMPARE(statusOf(41), 5);
    // A report deleted elsewhere meanwhile is not written under its old key.
    QVERIFY(session.open({6, kKey, 41, QStringLiteral("Morning summary")}, true));
    // Takes the row away while the session holds it, as a deletion from another workstation would.
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=41"));
    QVERIFY(!save(s, &session).ok);
    QCOMPARE(stored(QStringLiteral("ReportFileName")), QStringLiteral("Open-{###}"));
  }

  // Edit opens the report as the run reads it: under its "IR" lock, the
  // queue row configuring meanwhile; saved unchanged, every stored row reads
  // as before and the row is back at its status.
  void editLoadsTheStoredReport_data() { formats(); }
  void editLoadsTheStoredReport() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    // Encrypted up front and kept in variables, so the values loaded into the tags can be compared
    // with exactly what was stored.
    const QString ftpStored = gEncryptionLegacy().EncryptPassword(QStringLiteral("ftp-secret"));
    const QString zipStored = gEncryptionLegacy().EncryptPassword(QStringLiteral("zip-secret"));
    option(QStringLiteral("TriggerType"), QStringLiteral("0"));
    option(QStringLiteral("TriggerPeriodTime"), QStringLiteral("07:05"));
    option(QStringLiteral("TriggerPeriodDay"), QStringLiteral("0"));
    option(QStringLiteral("TriggerDailyInterval"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailToSpecial"), QStringLiteral("0"));
    option(QStringLiteral("DestinationEmailTo"), QStringLiteral("boss@example.com"));
    memo(QStringLiteral("DestinationEmailSubject"), QStringLiteral("The summary"));
    memo(QStringLiteral("DestinationEmailBody"), QStringLiteral("Line one\r\nLine two"));
    option(QStringLiteral("DestinationFTP"), QStringLiteral("1"));
    option(QStringLiteral("DestinationFTPServer"), QStringLiteral("ftp.example.com:2121"));
    option(QStringLiteral("DestinationFTPUserID"), QStringLiteral("shop"));
    option(QStringLiteral("DestinationFTPPassword"), ftpStored);
    option(QStringLiteral("DestinationFTPFolder"), QStringLiteral("in"));
    option(QStringLiteral("ReportFileCompression"), QStringLiteral("1"));
    option(QStringLiteral("ReportZipPassword"), zipStored);
    memo(QStringLiteral("ScriptPreReportQueries"), QStringLiteral("UPDATE A SET B=1\r\nX"));
    option(QStringLiteral("ErrorAction"), QStringLiteral("1"));
    option(QStringLiteral("ErrorRetryMinutes"), QStringLiteral("9"));
    // Collects the rows of both tables as "property=value" texts, so two states of the report can
    // be compared without regard to the order in which the database returns them.
    auto rows = [] {
      QStringList out;
      for (const char *table : {"ReportOptions", "ReportMemos"}) {
        // The two tables name their value column differently, RptMemo and RptValue.
        const char *value = QLatin1String(table) == QLatin1String("ReportMemos") ? "RptMemo"
                                                                                   : "RptValue";
        ado::Recordset rs = gShopConnection.OpenReadOnly(
            QStringLiteral("SELECT RptProperty,%1 FROM %2 WHERE RptKey=41")
                .arg(QLatin1String(value), QLatin1String(table)));
        for (; !rs.Eof(); rs.MoveNext()) {
          out << rt::TextOf(rs.value(0)) + QLatin1Char('=') + rt::TextOf(rs.value(1));
        }
      }
      out.sort();
      return out;
    };
    // Taken before the report is opened, as the state that an unchanged save must reproduce.
    const QStringList before = rows();

    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ScheduledReportSettings s;
    // On success this creates the session and fills the settings. The enum is compared as int so
    // that a failure prints a number.
    QCOMPARE(int(openReport(kKey, 41, &session, &s)), int(EditResult::Opened));
    QCOMPARE(statusOf(41), 3);
    QVERIFY(!s.newReport);
    QCOMPARE(s.rptKey, kKey);
    QCOMPARE(s.iuqid, 41);
    // The status from before the opening, though the row already reads 3. save() needs it to put
    // the report back to waiting.
    QCOMPARE(s.savedStatus, 5);
    QVERIFY(s.enabled);
    QCOMPARE(s.description, QStringLiteral("Morning summary"));
    QCOMPARE(s.rptExternalKey, 1);
    QCOMPARE(s.reportFileNameRPT, QStringLiteral("ReportOpenRepairOrders"));
    QCOMPARE(s.schedule.triggerKind, 0);
    // The stored "07:05" is held as minutes since midnight: 7 * 60 + 5 = 425.
    QCOMPARE(s.schedule.periodTime, 7 * 60 + 5);
    QCOMPARE(s.schedule.dailyInterval, 2);
    QCOMPARE(s.schedule.errorAction, 1);
    QCOMPARE(s.destinations.emailWhen, 2);
    QCOMPARE(s.destinations.emailBody, QStringLiteral("Line one\r\nLine two"));
    QVERIFY(s.destinations.disk);
    // The text box receives stars and never the password. The encrypted value travels in the tag,
    // from where save() writes it back unchanged.
    QCOMPARE(s.destinations.ftpPasswordText, setupkit::passwordPlaceholder());
    QCOMPARE(s.destinations.ftpPasswordTag, ftpStored);
    QCOMPARE(s.file.fileName, QStringLiteral("Open-{###}"));
    QCOMPARE(s.file.nextFileNumber, 7);
    QCOMPARE(s.file.existsAction, 2);
    QCOMPARE(s.file.zipPasswordTag, zipStored);
    QCOMPARE(s.scripts.prePrint, QStringLiteral("UPDATE A SET B=1\r\nX"));

    // Held: a second edit is refused, and nothing changes for it.
    {
      std::unique_ptr<setupkit::ProcessDialogSession> other;
      ScheduledReportSettings o;
      // A refused opening leaves the session pointer empty, so there is nothing to cancel and the
      // first edit keeps its hold on the row.
      QCOMPARE(int(openReport(kKey, 41, &other, &o)), int(EditResult::Locked));
      QVERIFY(!other);
    }
    QVERIFY(!check(s));
    const SaveResult r = save(s, session.get());
    QVERIFY2(r.ok, qPrintable(r.error));
    // The session has to be gone before the report is opened again below, as its lock would
    // otherwise refuse that edit.
    session.reset();
    QCOMPARE(statusOf(41), 5);
    const QStringList after = rows();
    // Looks for the old rows among the new ones and not for equal lists, because a save also
    // writes keys that the report did not have before.
    for (const QString &row : before) {
      QVERIFY2(after.contains(row), qPrintable(row));
    }
    // The lock went with the edit.
    QCOMPARE(int(openReport(kKey, 41, &session, &s)), int(EditResult::Opened));
    // Letting go of the session is not the way to restore the status; cancel() does that and has
    // to come first.
    session->cancel();
    session.reset();
    QCOMPARE(statusOf(41), 5);

    // A running report is not opened, and keeps its status.
    run(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=6 WHERE IUQID=41"));
    // Status 6 means running, so this result differs from Locked: the lock is free, but the report
    // itself is not at rest.
    QCOMPARE(int(openReport(kKey, 41, &session, &s)), int(EditResult::NotAtRest));
    QVERIFY(!session);
    QCOMPARE(statusOf(41), 6);
  }

  // Delete takes the report, its options, memos, queue row and log lines in
  // one go, and leaves a running report alone.
  void deleteTakesEveryRow_data() { formats(); }
  void deleteTakesEveryRow() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    // Together with the log line below, this gives ReportMemos and the log a row to lose. Without
    // them, the counts of 0 at the end would prove nothing for these tables.
    memo(QStringLiteral("ScriptMisc"), QStringLiteral("Logo=True"));
    mod35Scheduler::WriteProcessLog(QStringLiteral("a line"), 0, 41, 0, 0);
    auto count = [](const char *table, const char *where) {
      return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                        .arg(QLatin1String(table), QLatin1String(where)))
          .toInt();
    };
    run(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=6 WHERE IUQID=41"));
    // The refusal must come before anything is deleted, hence the counts of the report and its
    // options right after it.
    QVERIFY(!deleteReport(kKey, 41));
    QCOMPARE(count("ScheduledReports", "RptKey=41"), 1);
    QVERIFY(count("ReportOptions", "RptKey=41") > 0);
    // Disabled is a status at rest, so the same call now goes through.
    run(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE IUQID=41"));
    QVERIFY(deleteReport(kKey, 41));
    QCOMPARE(count("ScheduledReports", "RptKey=41"), 0);
    QCOMPARE(count("ReportOptions", "RptKey=41"), 0);
    QCOMPARE(count("ReportMemos", "RptKey=41"), 0);
    QCOMPARE(count("VavarazoRozezuvQueue", "IUQID=41"), 0);
    QCOMPARE(count("VavarazoRozezuvLog", "LogIUQID=41"), 0);
  }

  void ftpTestFolderHasItsSeparator_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no trailing slash") << "/srv/data" << "/srv/data/Web";
    QTest::newRow("trailing slash") << "/srv/data/" << "/srv/data/Web";
  }
  // Exactly one separator must stand between the data folder and "Web", whether or not the folder
  // comes with its own.
  void ftpTestFolderHasItsSeparator() {
    QFETCH(QString, data);
    QTEST(ftpTestFolder(data), "folder");
  }

  // The number of marks gives the digits, and the maximum is the largest number of that width: 4
  // marks give 9999. With four marks or more a longer number is kept, while with two or three it
  // is cut to its last digits.
  void counterFollowsTheFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("six") << "a{######}" << 123456 << true << 6 << 999999 << 123456;
    QTest::newRow("five keeps") << "a{#####}" << 123456 << true << 5 << 99999 << 123456;
    QTest::newRow("four keeps") << "a{####}" << 123456 << true << 4 << 9999 << 123456;
    // Keeps the last three digits: 1234 becomes 234. With two marks the same number becomes 34.
    QTest::newRow("three cuts") << "a{###}" << 1234 << true << 3 << 999 << 234;
    QTest::newRow("two cuts") << "a{##}" << 1234 << true << 2 << 99 << 34;
    // The widest pattern in the name decides, wherever it stands: six digits here, so 1234 fits
    // and is not cut to 34.
    QTest::newRow("widest wins") << "{##}a{######}" << 1234 << true << 6 << 999999 << 1234;
    // Without a counter pattern the box is disabled, but it keeps its number and falls back to six
    // digits. The number is thus still there when a pattern is typed again.
    QTest::newRow("none") << "plain" << 77 << false << 6 << 999999 << 77;
    QTest::newRow("capitals are no pattern") << "{YYYYMMDD}" << 5 << false << 6 << 999999 << 5;
  }
  void counterFollowsTheFileName() {
    QFETCH(QString, name);
    QFETCH(int, number);
    const CounterBox b = counterBox(name, number);
    QTEST(b.enabled, "enabled");
    QTEST(b.digits, "digits");
    QTEST(b.maximum, "maximum");
    QTEST(b.value, "value");
  }

  // cleanFileName() drops characters that a file name cannot have and settles competing patterns.
  // The longer pattern of a kind wins, and the shorter ones are removed from the name.
  void fileNameCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The question mark, colon, slash and asterisk go, while the dot and the space stay.
    QTest::newRow("invalid characters") << "a?b:c/d*e.f g"
                                        << "abcde.f g";
    QTest::newRow("widest counter") << "{##}x{######}{###}"
                                    << "x{######}";
    // Patterns of equal width do not compete, so the same counter may appear twice.
    QTest::newRow("repeats stay") << "{####}-{####}"
                                  << "{####}-{####}";
    QTest::newRow("dates") << "{yymmdd}{yyyymmdd}{hhmm}{hhmmss}"
                           << "{yyyymmdd}{hhmmss}";
    // The short time pattern is removed only when the longer one stands beside it.
    QTest::newRow("short time alone") << "{hhmm}"
                                      << "{hhmm}";
  }
  void fileNameCheck() {
    QFETCH(QString, typed);
    QTEST(cleanFileName(typed), "kept");
  }

  // The list depends on which destinations are on. With none it returns nothing, and the caller
  // leaves its list as it is.
  void fileExistsFollowsTheDestinations() {
    ReportDestinations d;
    QVERIFY(!fileExistsList(d, 0)); // page disabled, list kept
    d.emailWhen = 2;
    // Mail alone offers no choice about an existing file: a single "not applicable" entry in a
    // disabled box, whatever number was passed in.
    auto l = fileExistsList(d, 2);
    QCOMPARE(l->entries.size(), 1);
    QCOMPARE(l->entries[0].first, kNotApplicable);
    QVERIFY(!l->enabled);
    d.disk = true;
    // With the folder on, the real choices appear and the number selects among them: 0 gives
    // "Abort Export" and 2 gives "Overwrite File".
    l = fileExistsList(d, 0);
    QVERIFY(l->enabled);
    QCOMPARE(l->entries[l->selected].first, QStringLiteral("Abort Export"));
    l = fileExistsList(d, 2);
    QCOMPARE(l->entries[l->selected].first, QStringLiteral("Overwrite File"));
    d.emailWhen = -1; // nothing chosen counts as on
    // The folder is switched off again so that the mail setting of -1 alone has to bring up the
    // list.
    d.disk = false;
    QVERIFY(fileExistsList(d, 0));
  }

  // Covers the round trip of a password box. The untouched placeholder yields the tag, and
  // anything else is trimmed and encrypted.
  void passwordsAndZip() {
    const QString stars = setupkit::passwordPlaceholder();
    QCOMPARE(passwordForSave(stars, QStringLiteral("tag")), QStringLiteral("tag"));
    // One star more than the placeholder is a typed password, so only the exact placeholder text
    // may be taken for "unchanged".
    QCOMPARE(gEncryptionLegacy().DecryptPassword(
                 passwordForSave(stars + QLatin1Char('*'), QStringLiteral("tag"))),
             stars + QLatin1Char('*'));
    QCOMPARE(
        gEncryptionLegacy().DecryptPassword(passwordForSave(QStringLiteral(" pw "), QString())),
        QStringLiteral("pw"));
    // Switching compression off throws away the tag as well as the text, so a stored zip password
    // does not come back by switching it on again.
    ZipPasswordBox z = zipPasswordBox(0, {stars, true, true, QStringLiteral("tag")});
    QCOMPARE(z.text, kNotApplicable);
    QVERIFY(!z.enabled && !z.masked && z.tag.isEmpty());
    // Fed with the result of the step before, as when the user changes the compression twice. The
    // box is usable again but empty, and the password has to be typed anew.
    z = zipPasswordBox(1, z);
    QVERIFY(z.text.isEmpty() && z.enabled && z.masked);
    // The caption is trimmed before the two leading spaces of a marked one are put on, so marking
    // it repeatedly does not make it grow.
    QCOMPARE(markedCaption(QStringLiteral("  &E-mail "), true), QStringLiteral("  &E-mail"));
    QCOMPARE(markedCaption(QStringLiteral("  Fa&x"), false), QStringLiteral("Fa&x"));
    QCOMPARE(specialEntries(true).last().second, 5);
  }

  // The catalogue read for the report list and a choice: every definition
  // by its display name, sorted without regard to case; a missing id and a
  // missing file are reasons, not exceptions.
  void catalogueListAndDefinition() {
    QVERIFY(open(dfAccess));
    // Needs the folder of the opened shop, so it has to follow open().
    reportCatalogue(shop_.folder);
    QString error;
    const QList<ReportListEntry> list = ReadReportList(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList texts;
    for (const ReportListEntry &e : list) {
      texts << e.text + QLatin1Char('/') + QString::number(e.id);
    }
    // A comparison by character code would put "bare list" last, since small letters come after
    // capitals there.
    QCOMPARE(texts, QStringList({QStringLiteral("Aged Invoices/12"), QStringLiteral("bare list/13"),
                                 QStringLiteral("Statement/11")}));
    const auto d = ReadReportDefinition(11, &error);
    QVERIFY(d);
    // The reader hands the spaces over untouched; trimming is left to applyDefinition().
    QCOMPARE(d->fileName, QStringLiteral("  RptStatement  "));
    QVERIFY(d->logo && !d->multilingual);
    QCOMPARE(d->copies, 3);
    QCOMPARE(d->options, QStringLiteral(":ACCOUNT1\r\nSPECIAL=CUSTOMER"));
    QCOMPARE(d->parametersMSSQL, QStringLiteral(" {?CustMS} "));
    QVERIFY(!ReadReportDefinition(99, &error));
    QVERIFY2(error.startsWith(QStringLiteral("The report definition 99 was not found")),
             qPrintable(error));
    // The file goes away after successful reads. The failures that follow show that each call
    // reads it afresh and does not answer from an earlier result.
    QFile::remove(ReportCataloguePath());
    QVERIFY(ReadReportList(&error).isEmpty());
    QVERIFY2(error.startsWith(QStringLiteral("The report definition catalogue could not be read:")),
             qPrintable(error));
    QVERIFY(!ReadReportDefinition(11, &error));
    QVERIFY(!error.isEmpty());
  }

  void definitionAppliedToTheReport_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("multilingual");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("reportFileNameRPT");
    QTest::addColumn<QString>("misc");
    QTest::addColumn<int>("printerCopies");
    QTest::addColumn<QString>("customOptions");
    QTest::addColumn<QString>("filterParameters");
    // The definition's name is " Statement ", its options " :TEXT1 " with an
    // empty or all-space variant for the servers, its parameters "P" and
    // " PS ". The report had 2 copies and the scripts "old".
    QTest::newRow("blank file name") << "   " << false << false << 1 << int(dfAccess) << "Statement"
                                     << "" << 2 << " :TEXT1 "
                                     << "P";
    // A file name that is not blank is trimmed, replaces the definition's name as the report file
    // and adds a "Filename=" line to the misc script. The copies of 0 leave the report at 2.
    QTest::newRow("file name with spaces, logo")
        << "  RptX  " << true << false << 0 << int(dfAccess) << "RptX"
        << "Filename=RptX\r\nLogo=True" << 2 << " :TEXT1 "
        << "P";
    // Three copies replace the report's 2, whereas 1 in the first row did not. MariaDB uses the
    // server variant of the parameters, trimmed to "PS", but falls back to the plain options
    // because their variant is blank.
    QTest::newRow("logo and multilingual, no file name, 3 copies")
        << "" << true << true << 3 << int(dfMySQL) << "Statement"
        << "Logo=True\r\nMultilingual=True" << 3 << ":TEXT1"
        << "PS";
    QTest::newRow("SQL Server falls back to the plain options")
        << "RptX" << false << false << 0 << int(dfSQLServer) << "RptX"
        << "Filename=RptX" << 2 << ":TEXT1"
        << "PS";
    // The misc script is rebuilt even here; it is the options and the filter parameters that need
    // a database format to choose from.
    QTest::newRow("no database: the scripts stay")
        << "RptX" << false << false << 0 << int(dfNone) << "RptX"
        << "Filename=RptX" << 2 << "old"
        << "old";
  }
  void definitionAppliedToTheReport() {
    QFETCH(QString, fileName);
    QFETCH(bool, logo);
    QFETCH(bool, multilingual);
    QFETCH(int, copies);
    QFETCH(int, format);
    ReportDefinition d;
    d.id = 11;
    d.name = QStringLiteral(" Statement ");
    d.fileName = fileName;
    d.logo = logo;
    d.multilingual = multilingual;
    d.copies = copies;
    d.options = QStringLiteral(" :TEXT1 ");
    d.optionsMSSQL = QStringLiteral("   ");
    d.parameters = QStringLiteral("P");
    d.parametersMSSQL = QStringLiteral(" PS ");
    ScheduledReportSettings s;
    s.destinations.printerCopies = 2;
    // Both start as "old", so a script that applyDefinition() leaves alone can be told from one it
    // has set or emptied.
    s.scripts.customOptions = s.scripts.filterParameters = QStringLiteral("old");
    applyDefinition(s, d, format);
    QCOMPARE(s.rptExternalKey, 11);
    QCOMPARE(s.rptName, d.name);
    QCOMPARE(s.reportName, d.name); // no caption: the name
    QTEST(s.reportFileNameRPT, "reportFileNameRPT");
    QTEST(s.scripts.misc, "misc");
    QTEST(s.destinations.printerCopies, "printerCopies");
    QTEST(s.scripts.customOptions, "customOptions");
    QTEST(s.scripts.filterParameters, "filterParameters");
  }

  // "shown" has one digit per page in the order of the scripts, 1 for visible. "current" is the
  // first visible page when the scripts page is enabled, so "00111" gives 2.
  void scriptsPageFollowsTheScripts_data() {
    QTest::addColumn<QStringList>("scripts"); // pre, post, options, parameters, misc
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("current");
    // A misc script shows its page but does not enable the scripts page by itself, so no page is
    // current.
    QTest::newRow("misc alone") << QStringList{"", "", "", "", "Logo=True"} << false << "00001"
                                << -1;
    QTest::newRow("filter parameters only")
        << QStringList{"", "", "", "P", ""} << true << "00010" << 3;
    QTest::newRow("options and misc") << QStringList{"", "", "O", "P", "M"} << true << "00111" << 2;
    QTest::newRow("pre-print") << QStringList{"Q", "", "", "", ""} << true << "10000" << 0;
  }
  void scriptsPageFollowsTheScripts() {
    QFETCH(QStringList, scripts);
    const ScriptsPage p = scriptsPage({scripts[0], scripts[1], scripts[2], scripts[3], scripts[4]});
    QTEST(p.enabled, "enabled");
    QString shown;
    for (bool b : p.shown) {
      shown += b ? QLatin1Char('1') : QLatin1Char('0');
    }
    QTEST(shown, "shown");
    QTEST(p.current, "current");
  }

  void printerListAndFtpTestInput() {
    const QList<printers::PrinterListing> installed{
        {QStringLiteral("Office Laser"), QString(), QStringLiteral("ipp://a")},
        {QStringLiteral("Line 2"), QString(), QStringLiteral("FAX:")},
        {QStringLiteral("Shop fax"), QString(), QStringLiteral("ipp://b")},
        {QStringLiteral("accounts"), QString(), QStringLiteral("ipp://c")}};
    QCOMPARE(reportPrinterList(installed),
             QStringList({QStringLiteral("Windows Default Printer"), QStringLiteral("accounts"),
                          QStringLiteral("Office Laser")}));
    // The default entry does not depend on the installed printers, so the list is never empty.
    QCOMPARE(reportPrinterList({}), QStringList{QStringLiteral("Windows Default Printer")});

    ReportDestinations d;
    d.ftpServer = QStringLiteral(" ftp.example.com:2121 ");
    d.ftpUserId = QStringLiteral(" up ");
    d.ftpPasswordText = QStringLiteral(" typed ");
    d.ftpFolder = QStringLiteral("a\\b");
    // The port is split off the server text and the surrounding spaces go, so "
    // ftp.example.com:2121 " becomes the bare name and 2121.
    setupkit::FtpTestInput in = ftpTestInput(d, QStringLiteral("/data/Web"));
    QCOMPARE(in.server, QStringLiteral("ftp.example.com"));
    QCOMPARE(in.port, 2121);
    QCOMPARE(in.userId, QStringLiteral("up"));
    QCOMPARE(in.password, QStringLiteral("typed"));
    QCOMPARE(in.localFolder, QStringLiteral("/data/Web"));
    d.ftpServer = QStringLiteral("ftp.example.com");
    // An untouched box makes the test use the stored password, decrypted from the tag, and not the
    // stars on the screen.
    d.ftpPasswordText = setupkit::passwordPlaceholder();
    d.ftpPasswordTag = gEncryptionLegacy().EncryptPassword(QStringLiteral("stored"));
    in = ftpTestInput(d, QString());
    // The standard FTP port applies when the server text names none.
    QCOMPARE(in.port, 21);
    QCOMPARE(in.password, QStringLiteral("stored"));
  }

  void browseButtonsAndColours() {
    QCOMPARE(statusCaption(9), QStringLiteral("Running"));
    // A status without a caption gives an empty text instead of an error.
    QCOMPARE(statusCaption(12), QString());
    QCOMPARE(statusColour(6), QColor(255, 128, 128));
    QCOMPARE(statusColour(10), QColor(255, 255, 128));
    QCOMPARE(statusColour(11), QColor(128, 255, 128));
    // An invalid QColor means that the row gets no colour of its own.
    QVERIFY(!statusColour(0).isValid());
    // A disabled report can be edited and removed. Just the Disable button is off, as there is
    // nothing left to disable.
    const BrowseButtons disabled = browseButtons(2);
    QVERIFY(disabled.edit && !disabled.disable && disabled.remove && disabled.editDefault);
    const BrowseButtons running = browseButtons(9);
    // A running report still offers "change" but neither edit nor the edit default, in line with
    // openReport(), which refuses it.
    QVERIFY(running.change && !running.edit && !running.editDefault);
    // A null status behaves like a running one here, while an unknown number such as 12 takes away
    // "change" as well.
    QVERIFY(browseButtons(rt::Variant()).change && !browseButtons(rt::Variant()).edit);
    QVERIFY(!browseButtons(12).change);
  }
};

MDR_TEST(tst_ScheduledReportSetup)
#include "tst_ScheduledReportSetup.moc"
