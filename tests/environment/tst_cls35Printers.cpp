/*
 * Runs the cls35Printers singleton against a fake provider, so that the printer list, default
 * name, paper data and margins are fixed by each test. The singleton keeps the list it has read,
 * and the tests follow when it reads again through the fake's call counter. Because it outlives a
 * test, every test starts and ends with a reset. The last tests need no printer: they check how
 * paper sizes and fractions of an inch are turned into text.
 */
#include "core/RegionalProvider.h"
#include "environment/cls35Printers.h"
#include "mdrtest.h"
#include "platform/printers/FakePrinterProvider.h"

#include <QtTest>

using namespace printers;

class tst_cls35Printers : public QObject {
  Q_OBJECT

  std::shared_ptr<FakePrinterProvider> fake;
  std::unique_ptr<rt::ScopedRegionalProvider> region;

  // Fills in only the listing; tests that need settings, paper sizes, sources or margins add them
  // before handing the printer to the fake.
  static FakePrinterProvider::Printer printer(const QString &name, const QString &driver,
                                              const QString &port) {
    FakePrinterProvider::Printer p;
    p.listing = PrinterListing{name, driver, port};
    return p;
  }

private slots:
  void init() {
    region = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    fake = std::make_shared<FakePrinterProvider>();
    // Installed before the reset, so whatever the singleton reads next comes from this test's
    // fake.
    setPrinterProvider(fake);
    // A test may have left a terminal session switched on, and that changes how names are
    // resolved.
    cls35Printers::instance().setTerminalSession(false, 0);
    cls35Printers::instance().reset();
  }
  void cleanup() {
    // The fake goes first and the reset follows, so no printers read from it remain for the next
    // test.
    setPrinterProvider(nullptr);
    cls35Printers::instance().reset();
    region.reset();
  }

  void faxPrintersByNameOrPort() {
    fake->add(printer(QStringLiteral("Fax"), QStringLiteral("Generic"), QStringLiteral("LPT1:")));
    fake->add(
        printer(QStringLiteral("Office"), QStringLiteral("Generic"), QStringLiteral("SHRFAX:")));
    // A fax driver alone does not make a fax printer; the name "Fax" or the port SHRFAX: does.
    fake->add(printer(QStringLiteral("Office 2"), QStringLiteral("Fax Driver"),
                      QStringLiteral("USB001")));
    // The same printer a second time; the name lists below show it once.
    fake->add(
        printer(QStringLiteral("Office"), QStringLiteral("Generic"), QStringLiteral("SHRFAX:")));
    auto &p = cls35Printers::instance();
    QCOMPARE(p.PrinterNamesList(), QStringLiteral("Fax\tOffice\tOffice 2"));
    QCOMPARE(p.FaxPrinterNamesArray(), (QStringList{"Fax", "Office"}));
    QVERIFY(p.DoesFaxPrinterExist(QStringLiteral("Office")));
    QVERIFY(!p.DoesFaxPrinterExist(QStringLiteral("Office 2")));
    QVERIFY(!p.DoesPrinterExist(QString()));
    QVERIFY(!p.DoesPrinterExist(QStringLiteral("Offic")));
    // An unknown name falls back to a fax printer instead of giving null.
    QCOMPARE(p.FaxPrinter(QStringLiteral("nope"))->DeviceName(), QStringLiteral("Fax"));
    // All the questions above were answered from a single reading of the list.
    QCOMPARE(fake->listCalls, 1);
  }

  void printerByNameDefaultAndFreshRead() {
    fake->add(
        printer(QStringLiteral("HP LaserJet"), QStringLiteral("hp"), QStringLiteral("usb://hp")));
    fake->add(printer(QStringLiteral("Label"), QStringLiteral("zebra"),
                      QStringLiteral("socket://10.0.0.5")));
    fake->defaultName = QStringLiteral("Label");
    auto &p = cls35Printers::instance();
    QCOMPARE(p.Printer(QStringLiteral("Windows Default Printer"))->DeviceName(),
             QStringLiteral("Label"));
    QCOMPARE(p.Printer(QStringLiteral("HP LaserJet"))->PortName(), QStringLiteral("usb://hp"));
    QCOMPARE(fake->listCalls, 1);
    // Names are matched with their case. The miss causes a fresh reading, hence the second call,
    // and when that does not help either the default printer is returned.
    QCOMPARE(p.Printer(QStringLiteral("hp laserjet"))->DeviceName(), QStringLiteral("Label"));
    QCOMPARE(fake->listCalls, 2);
    // Added after the list was read. Asking for it by name misses, reads again and finds it,
    // without a reset.
    fake->add(printer(QStringLiteral("New"), QStringLiteral("x"), QString()));
    QCOMPARE(p.Printer(QStringLiteral("New"))->DeviceName(), QStringLiteral("New"));
    QCOMPARE(p.PrinterNamesArray(), (QStringList{"HP LaserJet", "Label", "New"}));
  }

  void noPrinterAtAll() {
    auto &p = cls35Printers::instance();
    QVERIFY(!p.DoAnyPrintersExist());
    QVERIFY(p.WindowsDefaultPrinterName().isEmpty());
    // With no default to fall back on the result is null, so callers have to check the pointer.
    QVERIFY(p.Printer(QStringLiteral("Any")) == nullptr);
    QVERIFY(p.FaxPrinter(QStringLiteral("Any")) == nullptr);
  }

  void terminalSessionNames() {
    fake->add(printer(QStringLiteral("Main"), QString(), QString()));
    fake->add(printer(QStringLiteral("Laser (redirected 3)"), QString(), QString()));
    fake->defaultName = QStringLiteral("Main");
    auto &p = cls35Printers::instance();
    p.setTerminalSession(true, 3);
    // The name with the session's suffix is returned because such a printer exists. Inkjet has no
    // redirected printer, so the default, Main, takes its place.
    QCOMPARE(p.AddPrinterTerminalSessionSuffix(QStringLiteral("Laser")),
             QStringLiteral("Laser (redirected 3)"));
    QCOMPARE(p.AddPrinterTerminalSessionSuffix(QStringLiteral("Inkjet")), QStringLiteral("Main"));
    // This name stands for whichever printer is the default, so it passes through without a suffix
    // or a lookup result in its place.
    QCOMPARE(p.AddPrinterTerminalSessionSuffix(QStringLiteral("Windows Default Printer")),
             QStringLiteral("Windows Default Printer"));
    p.setTerminalSession(false, 0);
    // Outside a session no suffix is tried, and plain "Laser" is not installed, so the default is
    // returned.
    QCOMPARE(p.AddPrinterTerminalSessionSuffix(QStringLiteral("Laser")), QStringLiteral("Main"));
    QCOMPARE(
        cls35Printers::RemovePrinterTerminalSessionSuffix(QStringLiteral("Laser (redirected 3)")),
        QStringLiteral("Laser"));
    // Two forms of suffix are recognised when removing, though only the "redirected" form is added
    // above.
    QCOMPARE(
        cls35Printers::RemovePrinterTerminalSessionSuffix(QStringLiteral("Laser in session 3")),
        QStringLiteral("Laser"));
  }

  void paperSizesAndSources() {
    auto p = printer(QStringLiteral("Office"), QString(), QString());
    p.settings.read = true;
    p.settings.paperSize = 9; // A4, which this printer does not offer
    p.settings.printQuality = 600;
    p.settings.yResolution = 600;
    p.settings.defaultSource = 7;
    p.settings.fields = 0x800;
    p.settings.color = 2;
    p.settings.duplex = 1;
    // ID 1 appears twice. The first entry is kept, so there are two sizes and the name stays
    // "Letter".
    p.sizes = {{1, QStringLiteral("Letter"), 2159, 2794},
               {5, QStringLiteral("Legal"), 2159, 3556},
               {1, QStringLiteral("Letter again"), 2159, 2794}};
    p.sources = {{1, QStringLiteral("Upper tray"), QStringLiteral("Upper")},
                 {7, QStringLiteral("Automatically select"), QStringLiteral("Auto")}};
    p.margins = {100, 50, 100, 50};
    fake->add(p);
    fake->add(printer(QStringLiteral("Bare"), QString(), QString()));
    fake->defaultName = QStringLiteral("Office");
    cls35Printer *office = cls35Printers::instance().Printer(QStringLiteral("Office"));
    QCOMPARE(office->PaperSizes().size(), 2);
    // The setting asks for 9, which is not in the list, so a size the printer does offer is used.
    QCOMPARE(office->DefaultPaperSizeID(), 1);
    QCOMPARE(office->DefaultPaperSize()->Name(), QStringLiteral("Letter"));
    QCOMPARE(office->PaperSizeDescription(1), QStringLiteral("Letter   (8 1/2 x 11 inches)"));
    // A printer that lists sizes answers "Unknown" for an ID outside them; one without a list
    // answers "Default", as Bare does below.
    QCOMPARE(office->PaperSizeDescription(9), QStringLiteral("Unknown"));
    QCOMPARE(office->DefaultPaperSourceID(), 7);
    QCOMPARE(office->PaperSourceName(1), QStringLiteral("Upper tray"));
    QCOMPARE(office->PaperSourceName(4), QStringLiteral("Unknown"));
    QVERIFY(office->IsColorSelected());
    // The setting holds a duplex value, but that alone does not count as support.
    QVERIFY(!office->IsDuplexSupported());
    // 2159 tenths of a millimetre are 8.5 inches, and 8.5 x 600 dots per inch makes 5100.
    QCOMPARE(office->PaperSizes().first()->WidthPixels(), 5100);
    QCOMPARE(office->LeftUnprintableMarginPixels(), 100);
    // 100 pixels at 600 per inch are 1/6 inch: 0.4233333 cm, or 240 twips at 1440 to the inch. The
    // top margin of 50 pixels gives half of that, 120.
    QCOMPARE(office->LeftUnprintableMarginInches(), 0.1666667f);
    QCOMPARE(office->LeftUnprintableMarginCM(), 0.4233333f);
    QCOMPARE(office->LeftUnprintableMarginTwips(), 240);
    QCOMPARE(office->TopUnprintableMarginTwips(), 120);

    // A printer without any details still gives usable answers: orientation 1 and margins of 0.
    // Its default paper size is null, though, and has to be checked.
    cls35Printer *bare = cls35Printers::instance().Printer(QStringLiteral("Bare"));
    QCOMPARE(bare->PaperSizeDescription(1), QStringLiteral("Default"));
    QCOMPARE(bare->PaperSourceName(1), QStringLiteral("Default"));
    QVERIFY(bare->DefaultPaperSize() == nullptr);
    QCOMPARE(bare->DefaultPaperOrientation(), 1);
    QCOMPARE(bare->LeftUnprintableMarginTwips(), 0);
  }

  void paperDescriptions_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("description");
    QTest::newRow("letter") << 1 << "Letter" << 2159 << 2794 << "Letter   (8 1/2 x 11 inches)";
    QTest::newRow("a4") << 9 << "A4" << 2100 << 2970 << "A4   (210 x 297 mm)";
    QTest::newRow("custom mm name")
        << 300 << "Label 100 x 150 mm" << 1000 << 1500 << "Label 100 x 150 mm   (100 x 150 mm)";
    // 1016 x 1524 tenths of a millimetre are exactly 4 x 6 inches, so inches are chosen. The 800 x
    // 1230 of the next row fit no such inch values and stay in millimetres.
    QTest::newRow("custom half inches") << 301 << "Card" << 1016 << 1524 << "Card   (4 x 6 inches)";
    QTest::newRow("custom whole mm") << 302 << "Slip" << 800 << 1230 << "Slip   (80 x 123 mm)";
    // 1048 / 254 is about 4.126 and is shown as 4 1/8, so the inch values need not match exactly
    // here.
    QTest::newRow("envelope 10 in inches")
        << 20 << "Envelope #10" << 1048 << 2413 << "Envelope #10   (4 1/8 x 9 1/2 inches)";
    // Without a name the three separating spaces are left out too.
    QTest::newRow("no name") << 8 << "" << 2970 << 4200 << "(297 x 420 mm)";
  }
  void paperDescriptions() {
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, description);
    cls35PrinterPaperSize s;
    s.setID(id);
    s.setName(name);
    s.setWidthTenthMM(width);
    s.setHeightTenthMM(height);
    QCOMPARE(s.PaperSizeDescription(), description);
  }

  // The second column limits the denominator; the third says whether a near fraction may stand in
  // when none fits exactly.
  void fractions_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("largest");
    QTest::addColumn<bool>("approx");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0f << 16 << false << "3";
    QTest::newRow("half") << 2.5f << 16 << false << "2 1/2";
    QTest::newRow("three quarters") << 0.75f << 16 << false << "3/4";
    QTest::newRow("negative") << -2.5f << 16 << false << "-2 1/2";
    // The limit does not mean that every denominator below it is tried: 3/10 is not offered, and
    // the decimal number is returned.
    QTest::newRow("no exact fraction") << 0.3f << 16 << false << "0.3";
    // 0.3 x 16 is 4.8, which rounds to 5, so the nearest sixteenth is 5/16.
    QTest::newRow("approximate sixteenths") << 0.3f << 16 << true << "5/16";
    // Thirds are among the candidates: 1/3 is closer to 0.33 than 3/8 is.
    QTest::newRow("approximate third") << 1.33f << 8 << true << "1 1/3";
    QTest::newRow("approximately whole") << 2.01f << 4 << true << "2 ";
  }
  void roundedFractionUsesTheRegionalDecimal() {
    // Replaces the en-US region from init() within this test, so the decimal fallback is written
    // with a comma.
    rt::ScopedRegionalProvider german(QStringLiteral("de-DE"));
    QCOMPARE(cls35PrinterPaperSize::FormatAsFraction(0.3f, 16, false), QStringLiteral("0,3"));
  }

  void fractions() {
    QFETCH(float, value);
    QFETCH(int, largest);
    QFETCH(bool, approx);
    QFETCH(QString, text);
    // Runs under the en-US region from init(), which the "0.3" row relies on for its decimal
    // point.
    QCOMPARE(cls35PrinterPaperSize::FormatAsFraction(value, largest, approx), text);
  }
};

MDR_TEST(tst_cls35Printers)
#include "tst_cls35Printers.moc"
