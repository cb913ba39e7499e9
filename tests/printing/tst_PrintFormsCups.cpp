// A repair form printed on real CUPS queues (the test peers' private
// scheduler): each copy is a job of the PDF queue, read back with pdfinfo
// and pdftotext, on the printer's default tray; a stopped queue prints
// nothing and the form counts as not printed.
#include "CupsPeer.h"
#include "PrintFixture.h"
#include "core/RegionalProvider.h"
#include "environment/clsMDRRegistrySettings.h"
#include "printing/mod35PrintForms.h"

#include <QTest>

using namespace printtest;

class tst_PrintFormsCups : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  Shop shop_;
  bool peer_ = false;

  // The fixture shop with the system's printers and the program's printer setting.
  void open(const QString &printer) {
    shop_.open(dfAccess);
    printers::setPrinterProvider(nullptr);
    cls35Printers::instance().reset();
    ReportApplication->setPrintBackend(reportengine::makeSystemPrintBackend());
    QVERIFY(gMDRRegistrySettings().setVavarazoRozezuvPrinter(printer));
  }

private slots:
  void initTestCase() { peer_ = cupspeer::use(); }

  void init() {
    if (!peer_) {
      QSKIP("CUPS peer not running (MDR_PEER_CUPS_SERVER not set)");
    }
  }

  void cleanup() {
    gMDRRegistrySettings().setVavarazoRozezuvPrinter(QStringLiteral("Windows Default Printer"));
    shop_.close();
  }

  void repairOrderComesOutOfThePdfQueue() {
    open(QStringLiteral("Windows Default Printer"));
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('CopiesRepairOrder','2')"));
    const int after = cupspeer::lastJob();
    int destination = 1;
    QVERIFY2(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()),
             qPrintable(shop_.log().join('\n')));

    // One job a copy, each with its number on it.
    const QList<cupspeer::Job> jobs =
        cupspeer::waitForJobs(QStringLiteral("FormRepairOrder"), after, 2);
    QCOMPARE(jobs.size(), 2);
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(jobs[i].copies, 1);
      QCOMPARE(jobs[i].option(QStringLiteral("InputSlot")), QStringLiteral("Lower"));
      QCOMPARE(jobs[i].option(QStringLiteral("media")), QStringLiteral("Letter"));
      QCOMPARE(cupspeer::pdfPages(jobs[i].pdf), 1);
      const QString text = cupspeer::pdfText(jobs[i].pdf);
      QVERIFY(text.contains(QLatin1String("Margaret Lindqvist")));
      QVERIFY(text.contains(QLatin1String("10000123")));
    }
    QVERIFY(!cupspeer::pdfText(jobs[0].pdf).contains(QLatin1String("Copy 2")));
    QVERIFY(cupspeer::pdfText(jobs[1].pdf).contains(QLatin1String("Copy 2")));
  }

  void aStoppedQueuePrintsNothing() {
    open(cupspeer::stoppedPrinter());
    gCurrentProcessLogLevel = 0;
    int destination = 1;
    QVERIFY(!mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    const QStringList warnings = shop_.log(1);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(
                 QStringLiteral("The printer %1 is stopped").arg(cupspeer::stoppedPrinter())),
             qPrintable(warnings.first()));
  }
};

MDR_TEST(tst_PrintFormsCups)
#include "tst_PrintFormsCups.moc"
