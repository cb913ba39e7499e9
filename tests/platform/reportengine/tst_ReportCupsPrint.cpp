// Printing on a real CUPS queue: the test peers' private scheduler, whose
// PDF queue keeps each job's document and options. What the queue got is
// read back: the pages (pdfinfo, pdftotext), the copies and the tray.
#include "CupsPeer.h"
#include "ReportTestSupport.h"
#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "platform/reportengine/Report.h"

#include <QtTest>

using namespace reportengine;
using namespace reporttest;

// Each test opens its own report on the shared database, so printer settings do not carry over
// from one test to the next.
class tst_ReportCupsPrint : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  QTemporaryDir dir_;
  QString shop_;
  bool peer_ = false;

  std::unique_ptr<Report> open(Application &app) {
    auto report = app.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    connectEmbedded(*report, shop_);
    return report;
  }

private slots:
  void initTestCase() {
    peer_ = cupspeer::use();
    QVERIFY(dir_.isValid());
    shop_ = makeShopDatabase(dir_.path());
  }

  void init() {
    // Qt Test calls init before each test function and data row, so this one check covers them
    // all.
    if (!peer_) {
      QSKIP("CUPS peer not running (MDR_PEER_CUPS_SERVER not set)");
    }
  }

  void printsOnTheQueue_data() {
    QTest::addColumn<int>("bin");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("pageSize");
    // Legal is 8.5 by 14 inches, or 612 by 1008 points; landscape swaps the two.
    QTest::newRow("upper tray, two copies, landscape legal")
        << 1 << 2 << "Upper" << 5 << true << "Legal"
        << "1008 x 612";
    QTest::newRow("lower tray, letter") << 2 << 1 << "Lower" << 1 << false << "Letter"
                                        << "612 x 792";
    // A bin the printer does not have leaves the tray to the printer.
    QTest::newRow("the printer's own tray, A4") << 15 << 3 << "" << 9 << false << "A4"
                                                << "595 x 842";
  }
  void printsOnTheQueue() {
    QFETCH(int, bin);
    QFETCH(int, copies);
    QFETCH(QString, slot);
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(QString, media);
    QFETCH(QString, pageSize);
    Application app; // the system's printers
    auto report = open(app);
    report->SelectPrinter(QString(), cupspeer::printer(), QString());
    report->SetPaperSource(bin);
    report->SetPaperSize(paper);
    report->SetPaperOrientation(landscape ? OrientationLandscape : OrientationPortrait);
    // Noted before printing, so that the wait below can tell this row's job from those of earlier
    // rows.
    const int after = cupspeer::lastJob();
    report->PrintOut(false, copies);

    const QList<cupspeer::Job> jobs =
        cupspeer::waitForJobs(QStringLiteral("RepairOrdersByCustomer"), after, 1);
    // Two copies must be one job with a count of 2, not two jobs. The check also returns early on
    // an empty list, which first() could not take.
    QCOMPARE(jobs.size(), 1);
    const cupspeer::Job &job = jobs.first();
    QCOMPARE(job.copies, copies);
    QCOMPARE(job.option(QStringLiteral("InputSlot")), slot);
    QCOMPARE(job.option(QStringLiteral("media")), media);
    // Stays 1 with three copies as well: copies are an option of the job and not repeated pages.
    QCOMPARE(cupspeer::pdfPages(job.pdf), 1);
    QVERIFY2(pdfPageSize(job.pdf).startsWith(pageSize), qPrintable(pdfPageSize(job.pdf)));
    // The database holds this name with blanks around it, so the heading also shows that it was
    // trimmed.
    QVERIFY(pdfText(job.pdf).contains(QLatin1String("Customer 1: O'Brien Ltd")));
  }

  void theDefaultPrinterIsTheServersDefault() {
    Application app;
    auto report = open(app);
    // No printer was selected, so the name has to come from the server.
    QCOMPARE(report->PrinterName(), cupspeer::printer());
    const int after = cupspeer::lastJob();
    report->PrintOut(false, 1);
    QCOMPARE(cupspeer::waitForJobs(QStringLiteral("RepairOrdersByCustomer"), after, 1).size(), 1);
  }

  // A stopped queue would keep the job unprinted: nothing is handed to it,
  // and the caller hears why.
  void aStoppedQueueIsRefusedClearly() {
    Application app;
    auto report = open(app);
    report->SelectPrinter(QString(), cupspeer::stoppedPrinter(), QString());
    try {
      report->PrintOut(false, 1);
      // Reached only when PrintOut returns without throwing.
      QFAIL("printed on a stopped queue");
    } catch (const ReportError &e) {
      QCOMPARE(e.description(),
               QStringLiteral("The printer %1 is stopped (Paused by the test peers).")
                   .arg(cupspeer::stoppedPrinter()));
    }
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), cupspeer::stoppedPrinter()});
    QVERIFY(lpstat.waitForFinished(30000));
    // lpstat -o lists the jobs waiting in the queue, so empty output proves that the refusal came
    // before anything was submitted. The error text alone would not show that.
    QCOMPARE(QString::fromUtf8(lpstat.readAllStandardOutput()).trimmed(), QString());
  }

  void aPrinterTheServerDoesNotKnow() {
    Application app;
    auto report = open(app);
    // Stands outside the try block: selecting an unknown name is accepted, and the error is
    // expected from PrintOut.
    report->SelectPrinter(QString(), QStringLiteral("NoSuchQueue"), QString());
    try {
      report->PrintOut(false, 1);
      QFAIL("printed");
    } catch (const ReportError &e) {
      QCOMPARE(e.description(), QStringLiteral("The printer NoSuchQueue is not installed."));
    }
  }
};

MDR_TEST(tst_ReportCupsPrint)
#include "tst_ReportCupsPrint.moc"
