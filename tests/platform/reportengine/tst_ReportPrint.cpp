/*
 * Checks what a report hands over for printing, without a real printer. Most tests get their
 * report from open(), which plugs a FakePrintBackend into the Application; they set printer and
 * paper on the report, call PrintOut and then read the recorded job, both its request fields and
 * its PDF. One test leaves the system's own printing in place to see the error when no printer
 * exists, which is why initTestCase switches the print server off first.
 */
#include "CupsPeer.h"
#include "ReportTestSupport.h"
#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "platform/reportengine/PrintBackend.h"
#include "platform/reportengine/Report.h"

#include <QPrinterInfo>
#include <QtTest>

using namespace reportengine;
using namespace reporttest;

class tst_ReportPrint : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  QTemporaryDir dir_;
  QString shop_;

  // The test keeps its own pointer to the backend to read the jobs later. The Application ends
  // with this call, so the report has to work without it.
  std::unique_ptr<Report> open(const std::shared_ptr<FakePrintBackend> &backend) {
    Application app;
    app.setPrintBackend(backend);
    auto report = app.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    connectEmbedded(*report, shop_);
    return report;
  }

private slots:
  void initTestCase() {
    // The system's printing sees no print server, whatever the machine has.
    cupspeer::useNone();
    QVERIFY(dir_.isValid());
    shop_ = makeShopDatabase(dir_.path());
  }

  void printsWithThePrinterPaperAndCopies() {
    auto backend = std::make_shared<FakePrintBackend>(dir_.path());
    auto report = open(backend);
    // Driver, printer and port are three different texts, so a mix-up of the arguments would show
    // in the request below.
    report->SelectPrinter(QStringLiteral("winspool"), QStringLiteral("Front Desk"),
                          QStringLiteral("Ne00:"));
    report->SetPaperSource(7);
    report->SetPaperSize(5); // legal
    report->SetPaperOrientation(OrientationLandscape);
    report->SetPrinterDuplex(1);
    QCOMPARE(report->PrinterName(), QStringLiteral("Front Desk"));
    report->PrintOut(false, 3);

    QCOMPARE(backend->jobs().size(), 1);
    const FakePrintBackend::Job &job = backend->jobs().first();
    QCOMPARE(job.request.printerName, QStringLiteral("Front Desk"));
    QCOMPARE(job.request.driverName, QStringLiteral("winspool"));
    QCOMPARE(job.request.portName, QStringLiteral("Ne00:"));
    QCOMPARE(job.request.paperSource, 7);
    QCOMPARE(job.request.paperSize, 5);
    QCOMPARE(job.request.orientation, 2);
    QCOMPARE(job.request.duplex, 1);
    QCOMPARE(job.request.copies, 3);
    QCOMPARE(job.request.documentName, QStringLiteral("RepairOrdersByCustomer"));
    // Three copies were asked for, yet the document has one page: the count travels in the request
    // and pages are not repeated.
    QCOMPARE(job.pageCount, 1);
    // What went to the printer is the report on landscape legal paper.
    QVERIFY2(pdfPageSize(job.pdfPath).startsWith(QLatin1String("1008 x 612")),
             qPrintable(pdfPageSize(job.pdfPath)));
    QVERIFY(pdfText(job.pdfPath).contains(QLatin1String("Customer 1: O'Brien Ltd")));
  }

  void eachPrintShowsTheFormulasSetBeforeIt() {
    auto backend = std::make_shared<FakePrintBackend>(dir_.path());
    auto report = open(backend);
    // The same report object prints twice. If the pages of the first run were reused, the second
    // PDF would show "Copy 1" again.
    for (int copy = 1; copy <= 2; ++copy) {
      report->formulaField(QStringLiteral("CopyNo"))->SetText(QString::number(copy));
      report->PrintOut(false, 1);
    }
    QCOMPARE(backend->jobs().size(), 2);
    QVERIFY(pdfText(backend->jobs()[0].pdfPath).contains(QLatin1String("Copy 1")));
    QVERIFY(pdfText(backend->jobs()[1].pdfPath).contains(QLatin1String("Copy 2")));
  }

  void defaultPrinterWhenNoneIsSelected() {
    // No folder is given, as this test reads only the request and never a PDF.
    auto backend = std::make_shared<FakePrintBackend>(QString(), QStringLiteral("Office Laser"));
    auto report = open(backend);
    QCOMPARE(report->PrinterName(), QStringLiteral("Office Laser"));
    report->PrintOut();
    QCOMPARE(backend->jobs().first().request.printerName, QStringLiteral("Office Laser"));
    QCOMPARE(backend->jobs().first().request.copies, 1);
    QCOMPARE(backend->jobs().first().request.orientation, 1); // the template's portrait
    QCOMPARE(backend->jobs().first().request.paperSize, 1);
  }

  void userPaperSizeInPrinterPixels() {
    // 8.5 by 11 inches at 600 pixels per inch.
    auto backend = std::make_shared<FakePrintBackend>(dir_.path(), QStringLiteral("P"), 600);
    auto report = open(backend);
    report->SetPaperSize(PaperUser);
    // Length comes first, then width: 6600 / 600 is 11 inches or 792 points, and 5100 / 600 is 8.5
    // inches or 612 points.
    report->SetUserPaperSize(6600, 5100);
    report->SetPaperOrientation(OrientationPortrait);
    report->PrintOut(false, 1);
    const auto &job = backend->jobs().first();
    QCOMPARE(job.request.paperSize, 256);
    QCOMPARE(job.request.userPaperLength, 6600);
    QCOMPARE(job.request.userPaperWidth, 5100);
    QVERIFY2(pdfPageSize(job.pdfPath).startsWith(QLatin1String("612 x 792")),
             qPrintable(pdfPageSize(job.pdfPath)));
  }

  void systemPrintingWithoutPrintersFailsClearly() {
    // With a printer present PrintOut would send it a real job, so the test runs only when the
    // list is empty.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
      QSKIP("this machine has printers");
    }
    // open() cannot be used here because it would install the fake backend.
    Application app; // the system's printers
    auto report = app.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    connectEmbedded(*report, shop_);
    try {
      report->PrintOut(false, 1);
      QFAIL("printed");
    } catch (const ReportError &e) {
      QCOMPARE(e.description(), QStringLiteral("No printer is installed."));
    }
  }

  void printFailuresReachTheCaller() {
    auto backend = std::make_shared<FakePrintBackend>();
    auto report = open(backend);
    backend->failNextJob(QStringLiteral("The printer is out of paper."));
    try {
      report->PrintOut(false, 1);
      QFAIL("printed");
    } catch (const ReportError &e) {
      QCOMPARE(e.description(), QStringLiteral("The printer is out of paper."));
    }
    try {
      // The armed failure was used up by the call before, so this error must come from the check
      // of the copy count.
      report->PrintOut(false, 0);
      QFAIL("printed no copies");
    } catch (const ReportError &e) {
      QVERIFY(e.description().contains(QLatin1String("copies")));
    }
    QVERIFY(backend->jobs().isEmpty());
    // A report that cannot run is not handed to the printer at all.
    report->SetRecordSelectionFormula(QStringLiteral("{RepairOrders.RONo} = 'x'"));
    QVERIFY_THROWS_EXCEPTION(ReportError, report->PrintOut(false, 1));
    // Still empty after three failed prints, so none of them left a job behind.
    QVERIFY(backend->jobs().isEmpty());
  }
};

MDR_TEST(tst_ReportPrint)
#include "tst_ReportPrint.moc"
