// The printer lists read from a real CUPS server (the test peers' private
// scheduler): what the setup windows list and what form printing selects,
// the default printer, the port and the paper sources of the queue's driver.
#include "CupsPeer.h"
#include "core/RegionalProvider.h"
#include "environment/cls35Printers.h"
#include "mdrtest.h"
#include "platform/printers/PrinterProvider.h"

#include <QtTest>

// The first test reads the provider directly and the second goes through the printer classes, so a
// fault can be placed in one layer or the other.
class tst_CupsPrinterLists : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  // Stays false until initTestCase() has found the server; init() relies on it before each test.
  bool peer_ = false;

private slots:
  void initTestCase() { peer_ = cupspeer::use(); }

  // Runs before each test. Skipping here skips the test that would follow, so a machine without
  // the server reports no failures.
  void init() {
    if (!peer_) {
      QSKIP("CUPS peer not running (MDR_PEER_CUPS_SERVER not set)");
    }
    printers::setPrinterProvider(nullptr); // the system's printers
    // The printer list is one shared object, so the session setting and what it has read are put
    // back before each test.
    cls35Printers::instance().setTerminalSession(false, 0);
    cls35Printers::instance().reset();
  }

  void theProviderReadsTheServer() {
    printers::PrinterProvider &system = printers::printerProvider();
    QStringList names;
    QString port, driver;
    for (const printers::PrinterListing &p : system.printers()) {
      names << p.name;
      if (p.name == cupspeer::printer()) {
        port = p.port;
        driver = p.driver;
      }
    }
    // The server's order doesn't matter, but the expected list must be in sorted order itself. A
    // stopped printer is still listed.
    names.sort();
    QCOMPARE(names, (QStringList{cupspeer::printer(), cupspeer::stoppedPrinter()}));
    QCOMPARE(system.defaultPrinterName(), cupspeer::printer());
    QCOMPARE(port, QStringLiteral("mdrpdf:") + cupspeer::outFolder());
    QCOMPARE(driver, QStringLiteral("Mendora Test PDF"));

    const QList<printers::PaperSourceInfo> sources = system.paperSources(cupspeer::printer());
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources[0].id, 1);
    QCOMPARE(sources[0].name, QStringLiteral("Upper tray"));
    QCOMPARE(sources[0].keyword, QStringLiteral("Upper"));
    QCOMPARE(sources[1].id, 2);
    QCOMPARE(sources[1].keyword, QStringLiteral("Lower"));
    QCOMPARE(system.defaultSettings(cupspeer::printer()).defaultSource, 2);
    // Turns the number of a paper source into the keyword the driver knows: 2 gives Lower. A
    // number the queue doesn't have, such as 7, gives an empty text.
    QCOMPARE(printers::inputSlotForBin(cupspeer::printer(), 2), QStringLiteral("Lower"));
    QCOMPARE(printers::inputSlotForBin(cupspeer::printer(), 7), QString());

    QList<int> sizes;
    for (const printers::PaperSizeInfo &s : system.paperSizes(cupspeer::printer())) {
      sizes << s.id;
    }
    // Only these sizes are required and the driver may offer more; on failure the message tells
    // how many were found.
    QVERIFY2(sizes.contains(1) && sizes.contains(5) && sizes.contains(9),
             qPrintable(QStringLiteral("%1 sizes").arg(sizes.size())));
    QCOMPARE(system.defaultSettings(cupspeer::printer()).paperSize, 1);
  }

  // What the setup windows list and form printing selects.
  void thePrinterClassesReadTheServer() {
    cls35Printers &list = cls35Printers::instance();
    QVERIFY(list.DoAnyPrintersExist());
    QVERIFY(list.DoesPrinterExist(cupspeer::printer()));
    QVERIFY(list.DoesPrinterExist(cupspeer::stoppedPrinter()));
    QVERIFY(!list.DoAnyFaxPrintersExist());
    QCOMPARE(list.WindowsDefaultPrinterName(), cupspeer::printer());
    // The text that stands for the default printer is accepted in place of a name and must lead to
    // the actual queue.
    cls35Printer *p = list.Printer(cls35Printers::WindowsDefaultPrinterText());
    QVERIFY(p);
    QCOMPARE(p->DeviceName(), cupspeer::printer());
    QCOMPARE(p->PortName(), QStringLiteral("mdrpdf:") + cupspeer::outFolder());
    QVERIFY(p->AreAnyPaperSourcesDefined());
    QCOMPARE(p->DefaultPaperSourceID(), 2);
    // This is the name shown to the user, where the provider's keyword for the same source is just
    // Lower.
    QCOMPARE(p->PaperSourceName(2), QStringLiteral("Lower tray"));
    QCOMPARE(p->PaperSourceName(1), QStringLiteral("Upper tray"));
    QCOMPARE(p->DefaultPaperSizeID(), 1);
    QCOMPARE(p->PaperSizeDescription(9), QStringLiteral("A4   (210 x 297 mm)"));
  }
};

MDR_TEST(tst_CupsPrinterLists)
#include "tst_CupsPrinterLists.moc"
