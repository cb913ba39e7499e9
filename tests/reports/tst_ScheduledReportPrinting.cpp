// A scheduled report with a printer destination printed on real CUPS
// queues (the test peers' private scheduler): the PDF queue's job read back
// (pages, text, copies, tray), and a stopped queue, which costs the printout
// only: a critical line, the error action, and the report still delivered.
#include "CupsPeer.h"
#include "ReportFixture.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "reports/ScheduledReportSettings.h"
#include "reports/mod35ScheduledReports.h"

#include <QtTest>

using namespace reporttest;

class tst_ScheduledReportPrinting : public QObject {
  Q_OBJECT

  printtest::Shop shop_;
  QString outFolder_;
  bool peer_ = false;

  QString target() const { return QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf")); }

  // The shop with the system's printers instead of the fixture's fake ones.
  void open() {
    QVERIFY(reporttest::open(shop_, outFolder_, dfAccess));
    printers::setPrinterProvider(nullptr);
    cls35Printers::instance().reset();
    ReportApplication->setPrintBackend(reportengine::makeSystemPrintBackend());
    // The report's queue row, so that a critical line finds its error action.
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQStatus) VALUES (1,6,'Morning summary',41,9)"));
    option(QStringLiteral("ErrorAction"), QStringLiteral("0"));
    option(QStringLiteral("ErrorRetryMinutes"), QStringLiteral("7"));
    option(QStringLiteral("DestinationPrinterWhen"), QStringLiteral("2"));
    processHost().setRetryMinutes(0);
  }

private slots:
  void initTestCase() { peer_ = cupspeer::use(); }

  void init() {
    if (!peer_) {
      QSKIP("CUPS peer not running (MDR_PEER_CUPS_SERVER not set)");
    }
  }

  void cleanup() { shop_.close(); }

  // The setup window lists the server's queues.
  void theSetupListsTheServersPrinters() {
    QCOMPARE(reportsetup::reportPrinterList(printers::printerProvider().printers()),
             (QStringList{QStringLiteral("Windows Default Printer"), cupspeer::printer(),
                          cupspeer::stoppedPrinter()}));
  }

  void printsOnThePdfQueue_data() {
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("copies");
    QTest::newRow("the PDF queue, two copies") << cupspeer::printer() << 2;
    QTest::newRow("the default printer") << "Windows Default Printer" << 1;
  }
  void printsOnThePdfQueue() {
    QFETCH(QString, printer);
    QFETCH(int, copies);
    open();
    option(QStringLiteral("DestinationPrinter"), printer);
    option(QStringLiteral("DestinationPrinterCopies"), QString::number(copies));
    const int after = cupspeer::lastJob();
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey),
             qPrintable(shop_.log().join('\n')));
    QVERIFY(shop_.log().contains(QStringLiteral("Report printed to printer \"") + printer +
                                 QLatin1Char('"')));

    const QList<cupspeer::Job> jobs =
        cupspeer::waitForJobs(QStringLiteral("ReportOpenRepairOrders"), after, 1);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].copies, copies);
    // The printer's default tray (its lower one) was chosen for the report.
    QCOMPARE(jobs[0].option(QStringLiteral("InputSlot")), QStringLiteral("Lower"));
    QCOMPARE(cupspeer::pdfPages(jobs[0].pdf), 1);
    const QString text = cupspeer::pdfText(jobs[0].pdf);
    QVERIFY(text.contains(QLatin1String("Open Repair Orders by Status")));
    QVERIFY(text.contains(QLatin1String("30000002")));
    QVERIFY(text.contains(QLatin1String("Open orders: 2")));
    // The folder got the same report.
    QVERIFY(cupspeer::pdfText(target()).contains(QLatin1String("Open orders: 2")));
    QVERIFY(shop_.log(3).isEmpty());
  }

  void aStoppedQueueCostsThePrintoutOnly() {
    open();
    option(QStringLiteral("DestinationPrinter"), cupspeer::stoppedPrinter());
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    const QString line = QStringLiteral("Critical Error: Report not printed to printer \"%1\": The "
                                        "printer %1 is stopped (Paused by the test peers).")
                             .arg(cupspeer::stoppedPrinter());
    QCOMPARE(shop_.log(3), QStringList{line});
    // The error action of the report: retry after its minutes.
    QCOMPARE(processHost().RetryMinutes(), 7);
    // The other destinations still got the report, and the run went to its end.
    QVERIFY2(cupspeer::pdfText(target()).contains(QLatin1String("Open orders: 2")),
             qPrintable(shop_.log().join('\n')));
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='ReportNextFileNumber'")),
             QStringLiteral("8"));
    QVERIFY(!QFileInfo::exists(gReportFilePath));
    QVERIFY(shop_.log().filter(QStringLiteral("Report printed to printer")).isEmpty());
  }
};

MDR_TEST(tst_ScheduledReportPrinting)
#include "tst_ScheduledReportPrinting.moc"
