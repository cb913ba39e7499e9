// The scheduled report run on the embedded shop database and on MariaDB:
// report files read back with pdftotext, the counter, the scripts and their
// placeholders, the per-customer reports, printing through the fake print
// backend, the disk delivery with each file-exists action, the work folder's
// disk full and a run killed while it writes, and the template row that the
// opener completes.
#include "ReportFixture.h"
#include "ShopFaultRun.h"
#include "SmallDisk.h"
#include "app/AppGlobals.h"
#include "app/ShopReconnect.h"
#include "app/mod35Scheduler.h"
#include "database/DatabaseGlobals.h"
#include "environment/TempFiles.h"
#include "environment/clsMDRFileFolders.h"
#include "platform/service/StopSignal.h"
#include "reports/ReportFileName.h"
#include "reports/mod35ScheduledReports.h"
#include "shopenv/ShopTemplates.h"

#include <QtTest>
#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace reporttest;

class tst_ScheduledReports : public QObject {
  Q_OBJECT

  printtest::Shop shop_;
  QString outFolder_;
  mdrtest::SmallDisk disk_; // unmounted whatever happens

  bool open(int format) { return reporttest::open(shop_, outFolder_, format); }

  QString target(const QString &name = QStringLiteral("Open-007.pdf")) const {
    return QDir(outFolder_).filePath(name);
  }

private slots:
  void cleanup() {
    mdrtest::forgetShopFault();
    gRunningAsService = false;
    disk_.unmount();
    mod35ScheduledReports::setAvailableSpaceReader({});
    mod35ScheduledReports::setCustomerReportObserver({});
    shop_.close();
  }

  void runWritesTheReportIntoTheFolder_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("embedded") << int(dfAccess);
    QTest::newRow("mariadb") << int(dfMySQL);
  }
  void runWritesTheReportIntoTheFolder() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    option(QStringLiteral("CustomOptionText1"), QStringLiteral("O'Brien kettle"));
    option(QStringLiteral("CustomOptionNumber1"), QStringLiteral("30000002"));
    memo(QStringLiteral("ScriptPreReportQueries"),
         QStringLiteral("; a comment\r\n  execute=UPDATE RepairOrders SET RODesc={TEXT1} WHERE "
                        "RONo={NUMBER1}  \r\n\tEXECUTE=DELETE FROM RepairOrders"));
    memo(QStringLiteral("ScriptPostReportQueries"),
         QStringLiteral("EXECUTE=UPDATE NoSuchTable SET x=1\r\nEXECUTE=UPDATE RepairOrders SET "
                        "ROCustName='Done' WHERE RONo=30000001"));
    QVERIFY(mod35ScheduledReports::ProcessScheduledReport(kKey));

    QVERIFY2(QFileInfo::exists(target()), qPrintable(shop_.log().join('\n')));
    const QString text = printtest::pdfText(target());
    QVERIFY(text.contains(QLatin1String("Open Repair Orders by Status")));
    QVERIFY(text.contains(QLatin1String("30000001")));
    QVERIFY(text.contains(QLatin1String("O'Brien kettle")));
    QVERIFY(!text.contains(QLatin1String("30000003"))); // invoiced
    QVERIFY(text.contains(QLatin1String("206.75")));
    QVERIFY(text.contains(QLatin1String("Open orders: 2")));
    // The counter moved on; the temporary file is gone; the post-print
    // script's good line ran after its failing one.
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='ReportNextFileNumber'")),
             QStringLiteral("8"));
    QVERIFY(!QFileInfo::exists(gReportFilePath));
    QCOMPARE(scalar(QStringLiteral("SELECT ROCustName FROM RepairOrders WHERE RONo=30000001")),
             QStringLiteral("Done"));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY(critical[0].startsWith(QLatin1String("Critical post-print SQL query Error: ")));
    QCOMPARE(shop_.log().filter(QStringLiteral("Processing pre-print SQL query")).size(), 1);
  }

  void fileExistsActions_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("line");
    QTest::newRow("not applicable") << 0 << false << false << "Critical Error: File already exists";
    QTest::newRow("abort") << 1 << false << false
                           << "Aborting Report: The Report file \"Open-007.pdf\" already exists in";
    QTest::newRow("overwrite") << 2 << true << true << "Moving Report file \"Open-007.pdf\" to";
  }
  void fileExistsActions() {
    QFETCH(int, action);
    QFETCH(bool, succeeds);
    QFETCH(bool, replaced);
    QFETCH(QString, line);
    QVERIFY(open(dfAccess));
    option(QStringLiteral("ReportFileExistsAction"), QString::number(action));
    QDir().mkpath(outFolder_);
    QFile old(target());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();
    QCOMPARE(mod35ScheduledReports::ProcessScheduledReport(kKey), succeeds);
    QCOMPARE(printtest::pdfText(target()).contains(QLatin1String("Open Repair Orders")), replaced);
    QVERIFY2(!shop_.log().filter(line).isEmpty(), qPrintable(shop_.log().join('\n')));
    QCOMPARE(shop_.log(3).size(), action == 0 ? 1 : 0);
    QVERIFY(!QFileInfo::exists(gReportFilePath));
    const QString counter =
        scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 "
                              "AND RptProperty='ReportNextFileNumber'"));
    QCOMPARE(counter, succeeds ? QStringLiteral("8") : QStringLiteral("7"));
  }

  // Room is checked before the old file is touched.
  void tooLittleRoomKeepsTheOldFile() {
    QVERIFY(open(dfAccess));
    QDir().mkpath(outFolder_);
    QFile old(target());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();
    mod35ScheduledReports::setAvailableSpaceReader([](const QString &) { return qint64(100); });
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    QFile kept(target());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old report"));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY(critical[0].startsWith(
        QLatin1String("Critical Error: Not enough room on disk (File size is ")));
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }

  // The work folder's disk fills while the report is written: the run fails
  // with a critical line that says so, nothing is delivered under the
  // report's name, nothing of the run stays in the work folder, and the
  // counter stays. The room left is given in eighths of the report: the disk
  // takes the write that runs into its end only in part (which leaves the
  // file with no reason of its own), or refuses one that begins there.
  void aReportThatCannotBeWrittenWholeIsNotDelivered_data() {
    QTest::addColumn<int>("eighths");
    QTest::newRow("an eighth") << 1;
    QTest::newRow("a half") << 4;
  }
  void aReportThatCannotBeWrittenWholeIsNotDelivered() {
    QFETCH(int, eighths);
    QVERIFY(open(dfAccess));
    QVERIFY(mod35ScheduledReports::ProcessScheduledReport(kKey));
    const qint64 whole = QFileInfo(target()).size();
    QVERIFY(whole > 16 * 1024);
    const QString work = gMDRFileFolders().TempRoot();
    if (!disk_.mount(work, QStringLiteral("1m"))) {
      QSKIP(qPrintable(disk_.why()));
    }
    QVERIFY(disk_.fill(whole * eighths / 8));
    run(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    // (The log keeps the line's first 120 characters.)
    QVERIFY2(
        critical[0].startsWith(QLatin1String("Critical Error: Unable to write the PDF file ")) &&
            critical[0].contains(QLatin1String("Open-008.pdf: No space")),
        qPrintable(critical[0]));
    QVERIFY(!QFileInfo::exists(target(QStringLiteral("Open-008.pdf"))));
    QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral(".filler")});
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='ReportNextFileNumber'")),
             QStringLiteral("8"));
    // With room again, the next run delivers it.
    QVERIFY(disk_.free());
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QVERIFY(printtest::pdfText(target(QStringLiteral("Open-008.pdf")))
                .contains(QLatin1String("30000002")));
  }

  // The shop struck in the middle of a run from the queue runner (the
  // embedded file taken away and put back, the MariaDB connection killed),
  // before the report reaches its folder or just after: the report is
  // delivered once. Cut off before its delivery, it delivers nothing and
  // runs again once the database is back; once delivered, it is finished as
  // completed then (its completion line, last run and next time), and no
  // retry delivers it again. The number in its name is the next run's no
  // more: that run does not write over it (the report overwrites).
  void shopFaultDuringTheRun_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("afterDelivery");
    QTest::newRow("embedded, before the delivery") << int(dfAccess) << false;
    QTest::newRow("embedded, after the delivery") << int(dfAccess) << true;
    QTest::newRow("mariadb, before the delivery") << int(dfMySQL) << false;
    QTest::newRow("mariadb, after the delivery") << int(dfMySQL) << true;
  }
  void shopFaultDuringTheRun() {
    QFETCH(int, format);
    QFETCH(bool, afterDelivery);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    const int id = 12;
    reporttest::QueuedReport queued(id, 2);
    mdrapp::QueueRunner &runner = *queued.runner;
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    mdrtest::ShopFault shop(format == dfMySQL ? QStringLiteral("killed") : QStringLiteral("moved"),
                            format == dfMySQL ? apptest::peerText(shop_.peerDatabase) : QString());
    mdrtest::HookHost host;
    host.hook = [&] {
      const bool now = afterDelivery
                           ? QFileInfo::exists(target())
                           : !gReportFilePath.isEmpty() && QFileInfo::exists(gReportFilePath);
      if (now) {
        shop.strike();
      }
    };
    setProcessHost(&host);
    mdrtest::tick(runner);
    host.hook = nullptr;
    QVERIFY(shop.struck());
    QVERIFY(health.interrupted.has_value());
    QCOMPARE(QFileInfo::exists(target()), afterDelivery);

    QVERIFY(shop.mend());
    QVERIFY(mdrtest::tickUntilRecovered(runner));
    const QString cutOff =
        QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault");
    QCOMPARE(shop_.log().filter(cutOff).size(), afterDelivery ? 0 : 1);
    if (!afterDelivery) {
      // The retry, due once the error action's minutes have passed.
      QVERIFY(!QFileInfo::exists(target()));
      reporttest::QueuedReport::dueNow();
      mdrtest::tick(runner);
    }
    // Whatever is due now has run: nothing more is delivered.
    mdrtest::tick(runner);
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QCOMPARE(
        shop_.log().filter(QStringLiteral("Process Completed Successfully: Morning report")).size(),
        1);
    ado::Recordset row = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQLastTime,IUQNextTime,IUQStatus FROM VavarazoRozezuvQueue WHERE "
                       "IUQID=%1")
            .arg(id));
    QVERIFY(!row.Eof() && !row.value(0).isNull() && !row.value(1).isNull());
    // The schedule's next run is an hour after the last.
    QVERIFY(std::fabs(rt::CDbl(row.value(1)) - rt::CDbl(row.value(0)) - 60.0 / 1440) < 1e-6);
    QCOMPARE(rt::CLng(row.value(2)), 5);
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='ReportNextFileNumber'")),
             QStringLiteral("8"));
    setProcessHost(nullptr);
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("Open-007.pdf"), QStringLiteral("Open-008.pdf")}));
  }

  // A run killed while it writes its report leaves its work file; the
  // report's next run (whose file has another name: the minute or the
  // counter moved on) removes it, and leaves another report's and one being
  // written on another machine that shares the cache folder.
  void killedRunsWorkFileGoesAtTheNextRun() {
    QVERIFY(open(dfAccess));
    option(QStringLiteral("ReportFileName"), QStringLiteral("Open-1309"));
    // Orders enough for the report to be written for a while.
    gShopConnection.BeginTrans();
    for (int i = 0; i < 3000; ++i) {
      run(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROCustName,RODesc,"
                         "ROGrandTotal) VALUES (%1,21,501,'Ada Brook','Kettle',1)")
              .arg(30100000 + i));
    }
    gShopConnection.CommitTrans();
    const QString work = gMDRFileFolders().TempRoot();
    const QStringList pattern{QStringLiteral("Open-1309.pdf*.partial")};
    const pid_t child = ::fork();
    if (child == 0) {
      gCurrentProcessLogLevel = 0; // the parent's shop file takes no lines from here
      mod35ScheduledReports::ProcessScheduledReport(kKey);
      ::_exit(3);
    }
    QVERIFY(child > 0);
    // Killed as soon as its work file is there.
    QString killed;
    QElapsedTimer waited;
    waited.start();
    while (killed.isEmpty() && waited.elapsed() < 60000) {
      killed = QDir(work).entryList(pattern, QDir::Files).value(0);
      if (killed.isEmpty()) {
        ::usleep(200);
      }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(!killed.isEmpty(), "the run wrote no work file");
    QVERIFY(WIFSIGNALED(status));
    // Another report's work file of the same killed process, and this
    // report's of the same process number on another machine.
    QString mark = mdrtemp::runMark(QStringLiteral("report%1").arg(kKey + 1));
    mark.chop(QString::number(QCoreApplication::applicationPid()).size());
    const QString others = QStringLiteral("Open-1309.pdf.%1%2.partial").arg(mark).arg(child);
    const QString elsewhere =
        QStringLiteral("Open-1308.pdf.report%1-other-host-%2.partial").arg(kKey).arg(child);
    QVERIFY(QFile::copy(work + killed, work + others));
    QVERIFY(QFile::copy(work + killed, work + elsewhere));

    // The next run, a minute later.
    option(QStringLiteral("ReportFileName"), QStringLiteral("Open-1310"));
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QVERIFY(QFileInfo::exists(target(QStringLiteral("Open-1310.pdf"))));
    const QStringList after = QDir(work).entryList(QDir::Files);
    QVERIFY2(!after.contains(killed), qPrintable(after.join(' ')));
    QVERIFY2(after.contains(others), qPrintable(after.join(' ')));
    QVERIFY2(after.contains(elsewhere), qPrintable(after.join(' ')));
    QVERIFY(shop_.log().contains(QStringLiteral("Removed 1 work files left by an earlier run")));
    QFile::remove(work + others);
    QFile::remove(work + elsewhere);
  }

  void printing_data() {
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("emailTo");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("line");
    QTest::newRow("never") << 0 << "" << 0 << "Report not configured to print to a printer";
    QTest::newRow("always") << 2 << "" << 1 << "Report printed to printer \"Counter Laser\"";
    QTest::newRow("no other recipients")
        << 1 << "" << 1 << "Report printed to printer \"Counter Laser\"";
    QTest::newRow("sent by e-mail")
        << 1 << "office@shop.example" << 0
        << "Report not printed to \"Counter Laser\" because it is being "
           "sent by e-mail instead";
  }
  void printing() {
    QFETCH(int, when);
    QFETCH(QString, emailTo);
    QFETCH(int, jobs);
    QFETCH(QString, line);
    QVERIFY(open(dfAccess));
    option(QStringLiteral("DestinationPrinterWhen"), QString::number(when));
    option(QStringLiteral("DestinationPrinter"), QStringLiteral("Counter Laser"));
    option(QStringLiteral("DestinationPrinterCopies"), QStringLiteral("3"));
    option(QStringLiteral("DestinationEmailWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailTo"), emailTo);
    QVERIFY(mod35ScheduledReports::ProcessScheduledReport(kKey));
    QCOMPARE(shop_.printed->jobs().size(), jobs);
    if (jobs) {
      QCOMPARE(shop_.printed->jobs()[0].request.copies, 3);
      QCOMPARE(shop_.printed->jobs()[0].request.printerName, QStringLiteral("Counter Laser"));
      QVERIFY(
          printtest::pdfText(shop_.printed->jobs()[0].pdfPath).contains(QLatin1String("30000002")));
    }
    QVERIFY2(shop_.log().contains(line), qPrintable(shop_.log().join('\n')));
    // Printed or not, the report file was made and delivered.
    QVERIFY(QFileInfo::exists(target()));
  }

  void perCustomerReportsHoldOnlyTheirRows_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("embedded") << int(dfAccess);
    QTest::newRow("mariadb") << int(dfMySQL);
  }
  void perCustomerReportsHoldOnlyTheirRows() {
    QFETCH(int, format);
    if (!open(format)) {
      QSKIP("no MariaDB peer");
    }
    addStatementCustomers();
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportCustomerStatement"));
    option(QStringLiteral("DestinationEmailWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailToSpecial"), QStringLiteral("5"));
    QMap<QString, QString> texts;
    mod35ScheduledReports::setCustomerReportObserver(
        [&](const QString &custNo, const QString &path) {
          texts[custNo] = printtest::pdfText(path);
        });
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QCOMPARE(texts.keys(), (QStringList{QStringLiteral("501"), QStringLiteral("502")}));
    QVERIFY(texts[QStringLiteral("501")].contains(QLatin1String("70001")));
    QVERIFY(texts[QStringLiteral("501")].contains(QLatin1String("70003")));
    QVERIFY(texts[QStringLiteral("501")].contains(QLatin1String("70.00")));
    QVERIFY(!texts[QStringLiteral("501")].contains(QLatin1String("70002")));
    QVERIFY(texts[QStringLiteral("502")].contains(QLatin1String("55.50")));
    QVERIFY(!texts[QStringLiteral("502")].contains(QLatin1String("Ada Brook")));
    // The whole report still holds every account.
    const QString all = printtest::pdfText(target());
    QVERIFY(all.contains(QLatin1String("70001")) && all.contains(QLatin1String("70002")));
  }

  // A template that cannot be filtered is never sent to each customer.
  void perCustomerDeliveryWithoutFilterIsRefused() {
    QVERIFY(open(dfAccess));
    run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustEmail,CustFax) VALUES "
                       "(601,'Dana','dana@example.com','')"));
    run(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmailRpt) VALUES (601,0)"));
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportLowStock"));
    option(QStringLiteral("DestinationEmailWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailToSpecial"), QStringLiteral("5"));
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY(critical[0].contains(QLatin1String("cannot be filtered to each customer account")));
    QVERIFY(!QFileInfo::exists(target()));
  }

  // A failing option read fails the run with one critical line and no
  // question on the screen.
  void optionStoreFailureFailsTheRunQuietly() {
    QVERIFY(open(dfAccess));
    run(QStringLiteral("DROP TABLE ReportMemos"));
    const int boxes = printtest::boxCount();
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    QCOMPARE(printtest::boxCount(), boxes);
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY(critical[0].startsWith(QLatin1String("Critical Error: ")));
  }

  // A report whose formula cannot be read fails with the formula's error,
  // and the statement that ran last is not given as its details: it has
  // nothing to do with it.
  void formulaErrorCarriesNoStatement() {
    QVERIFY(open(dfAccess));
    QFile source(gInstalledRoot + QStringLiteral("/Print/ReportOpenRepairOrders.rpt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    const QByteArray formula = "<formula name=\"StatusName\">";
    QVERIFY(text.contains(formula));
    text.replace(formula, formula + "Left({Statuses.StaLetter}, ");
    QFile broken(gInstalledRoot + QStringLiteral("/Print/ReportBrokenFormula.rpt"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(text);
    broken.close();
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportBrokenFormula"));
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog WHERE LogErrType=3"));
    QVERIFY(!rs.Eof());
    const QString message = rt::TextOf(rs.value(0));
    QVERIFY2(message.startsWith(QLatin1String("Critical Error: ")) &&
                 message.contains(QLatin1String("StatusName")),
             qPrintable(message));
    const QString details = rt::TextOf(rs.value(1));
    QVERIFY2(!details.contains(QLatin1String("SELECT"), Qt::CaseInsensitive), qPrintable(details));
    rs.MoveNext();
    QVERIFY(rs.Eof());
  }

  void missingTemplateFailsWithOneLine() {
    QVERIFY(open(dfAccess));
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("NoSuchReport"));
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    QCOMPARE(shop_.log(3).size(), 1);
    QVERIFY(!QFileInfo::exists(gReportFilePath));
  }

  // Asked to end while the report is written (the service's stop), the run
  // ends with the report unfinished: one warning, no critical line (no error
  // action), no report file in the temporary folder or in the disk folder,
  // and the counter stays.
  void aStopRequestEndsTheRunUnfinished() {
    QVERIFY(open(dfAccess));
    service::onStopRequest([] {});
    std::raise(SIGTERM);
    const bool ok = mod35ScheduledReports::ProcessScheduledReport(kKey);
    service::onStopRequest([] {}); // the request is answered
    QVERIFY(!ok);
    QCOMPARE(shop_.log(3), QStringList());
    const QStringList warnings = shop_.log(1);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QLatin1String("stopped before it was finished")),
             qPrintable(warnings[0]));
    QVERIFY(!QFileInfo::exists(gReportFilePath));
    QCOMPARE(
        QDir(QFileInfo(gReportFilePath).path())
            .entryList({QFileInfo(gReportFilePath).fileName() + QLatin1Char('*')}, QDir::Files),
        QStringList());
    QVERIFY(!QFileInfo::exists(target()));
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='ReportNextFileNumber'")),
             QStringLiteral("7"));
    // Once answered, the report runs again.
    QVERIFY(mod35ScheduledReports::ProcessScheduledReport(kKey));
    QVERIFY(QFileInfo::exists(target()));
  }

  void placeholders_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("WHERE x LIKE {text1}");
    QTest::newRow("access text") << 1 << text << "WHERE x LIKE 'O'+CHR(39)+'Brien%'";
    QTest::newRow("sqlserver text") << 2 << text << "WHERE x LIKE 'O'+CHAR(39)+'Brien%'";
    QTest::newRow("mysql text") << 3 << text << "WHERE x LIKE 'O\\'Brien%'";
    QTest::newRow("access currency") << 1 << "{CURRENCY1}"
                                     << "(1250/100)";
    QTest::newRow("sqlserver currency") << 2 << "{CURRENCY1}"
                                        << "(CAST(1250 AS decimal(38,0))/100)";
    QTest::newRow("mysql dates") << 3 << "{DATE1} {DATE2}"
                                 << "'1900-01-01' '2100-01-01'";
    QTest::newRow("access dates") << 1 << "{DATE1} {DATE2}"
                                  << "#01/01/1900# #01/01/2100#";
    QTest::newRow("counter digits only") << 1 << "{COUNTERVALUEInvoice}"
                                         << "12";
    QTest::newRow("missing counter") << 1 << "{COUNTERVALUENone}"
                                     << "1";
    QTest::newRow("not placeholders") << 1 << "{TEXT0} {TEXT10} {TEXT}"
                                      << "{TEXT0} {TEXT10} {TEXT}";
    QTest::newRow("own placeholder in value") << 1 << "{MEMO1}"
                                              << "'see {TEXT1}'";
    QTest::newRow("number halves to even") << 1 << "{NUMBER1},{GROUP1}"
                                           << "12,14";
    QTest::newRow("batch field") << 1 << "{BATCHFIELDREPAIR}"
                                 << "ROReference4";
    QTest::newRow("mysql unique make model") << 3 << "{UNIQUEMAKEMODEL}"
                                             << "1";
    QTest::newRow("access unique make model") << 1 << "{UNIQUEMAKEMODEL}"
                                              << "-1";
  }
  void placeholders() {
    QFETCH(int, format);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QVERIFY(open(dfAccess));
    option(QStringLiteral("CustomOptionText1"), QStringLiteral("O'Brien*"));
    option(QStringLiteral("CustomOptionCurrency1"), QStringLiteral("12.50"));
    option(QStringLiteral("CustomOptionNumber1"), QStringLiteral("12.5"));
    option(QStringLiteral("CustomOptionGroup1"), QStringLiteral("13.5"));
    // The memo holds a placeholder of an earlier kind than its own only
    // through the text kind's pass; MEMO inserting {TEXT1} is expanded
    // later, so this memo is a text that mentions a memo placeholder.
    memo(QStringLiteral("CustomOptionMemo1"), QStringLiteral("see {MEMO1}"));
    run(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                       "('CounterInvoice','12; DROP TABLE Customers')"));
    run(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                       "('BatchPayRefRepair','7')"));
    run(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                       "('SerialUniqueByMakeModel','1')"));
    const int saved = gDatabaseFormat;
    gDatabaseFormat = format;
    const QString got = mod35ScheduledReports::ExpandReportPlaceholders(kKey, statement, 0);
    gDatabaseFormat = saved;
    if (QTest::currentDataTag() == QLatin1String("own placeholder in value")) {
      QCOMPARE(got, QStringLiteral("'see {MEMO1}'"));
    } else {
      QCOMPARE(got, expected);
    }
  }

  void statusListAndLocations() {
    QVERIFY(open(dfAccess));
    run(QStringLiteral(
        "INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,StaOrder,"
        "StaCustomCaption) VALUES (23,'C',3,-1,0,'Checked')"));
    QCOMPARE(mod35ScheduledReports::ExpandReportPlaceholders(kKey,
                                                             QStringLiteral("{STATUSLIST=2|3}"), 0),
             QStringLiteral("'C - Checked,   B - Bench work'"));
    QCOMPARE(mod35ScheduledReports::ExpandReportPlaceholders(
                 kKey, QStringLiteral("IN ({DBLOCATIONS1})"), 0),
             QStringLiteral("IN (-1)"));
  }

  void fileNames_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("next");
    QTest::newRow("three digits") << "Sales-{###}" << 7 << "Sales-007" << 8;
    QTest::newRow("wraps") << "S{##}" << 99 << "S99" << 0;
    QTest::newRow("longer value") << "S{###}" << 1234 << "S1234" << 235;
    QTest::newRow("longest wins") << "{######}-{##}" << 5 << "000005-{##}" << 6;
    QTest::newRow("negative") << "S{###}" << -5 << "S-005" << -4;
    QTest::newRow("dates") << "R-{yymmdd}-{yyyymmdd}-{hhmm}{YYYYMMDD}" << 1
                           << "R-260316-20260316-0930{YYYYMMDD}" << -99;
  }
  void fileNames() {
    QFETCH(QString, pattern);
    QFETCH(int, counter);
    QFETCH(QString, name);
    QFETCH(int, next);
    const double day = double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 16)));
    const auto e = reportfilename::Expand(
        pattern, counter, [&] { return day; }, [] { return 9.5 / 24; });
    QCOMPARE(e.name, name);
    if (next != -99) {
      QCOMPARE(reportfilename::NextCounter(counter, e.modulus), next);
    } else {
      QCOMPARE(e.modulus, qint64(0));
    }
  }

  void driveNames_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");
    QTest::newRow("missing folders on the root file system") << "/no-such-mdr/a/b/"
                                                             << "/";
    QTest::newRow("network share") << "//server/share/Reports/"
                                   << "//server/share";
    QTest::newRow("backslashes") << "\\\\server\\share\\x"
                                 << "//server/share";
    QTest::newRow("no drive") << "Reports/"
                              << "";
    QTest::newRow("empty setting") << "/"
                                   << "/";
  }
  void driveNames() {
    QFETCH(QString, folder);
    QFETCH(QString, drive);
    QCOMPARE(mod35ScheduledReports::DriveNameOf(folder), drive);
  }

  // A folder whose parents are missing too is created.
  void missingFoldersAreCreated() {
    QVERIFY(open(dfAccess));
    outFolder_ = QDir(shop_.folder).filePath(QStringLiteral("deep/er/out"));
    option(QStringLiteral("DestinationDiskFolder"), outFolder_);
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QVERIFY(QFileInfo::exists(target()));
  }

  void emptyFolderSettingNamesNoDrive() {
    QVERIFY(open(dfAccess));
    option(QStringLiteral("DestinationDiskFolder"), QString());
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    QCOMPARE(shop_.log(3),
             QStringList{QStringLiteral("Critical Error:Invalid configured drive \"\"")});
  }

  void templateRowGetsItsReport() {
    QVERIFY(open(dfAccess));
    const QString folder = QDir(shop_.folder).filePath(QStringLiteral("program/"));
    QDir().mkpath(folder + QStringLiteral("Print"));
    shoptemplates::createReportCatalogue(folder + QStringLiteral("Print/reports.kvq"));
    const QString savedFolder = gProgramFolder;
    gProgramFolder = folder;
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQStatus) VALUES "
                       "(60,6,'Weekly open orders',0)"));
    mod35ScheduledReports::CompleteReportTemplateRow();
    gProgramFolder = savedFolder;
    QCOMPARE(scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=60")),
             QStringLiteral("2"));
    const QString key =
        scalar(QStringLiteral("SELECT IUQProcessKey FROM VavarazoRozezuvQueue WHERE IUQID=60"));
    QCOMPARE(scalar(QStringLiteral("SELECT RptName FROM ScheduledReports WHERE RptKey=") + key),
             QStringLiteral("Open Repair Orders by Status"));
    QCOMPARE(scalar(QStringLiteral("SELECT RptDesc FROM ScheduledReports WHERE RptKey=") + key),
             QStringLiteral("Weekly open orders"));
    QCOMPARE(
        scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptProperty='TriggerType' "
                              "AND RptKey=") +
               key),
        QStringLiteral("0"));
  }
};

MDR_TEST(tst_ScheduledReports)
#include "tst_ScheduledReports.moc"
