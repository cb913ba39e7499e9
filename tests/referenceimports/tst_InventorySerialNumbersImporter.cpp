// Serial numbers of stock on the embedded database: added only to an item
// that exists at the record's location (the shared one for an unknown
// location or a shop of one location), one serial number once per part and
// location, the item stamped after each, whatever the import mode.
#include "ImporterFixture.h"
#include "database/ShopGlobals.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// The shop is opened inside the test function, since one back end is used. The multiple location
// setting is global and is saved and put back around each data row.
class tst_InventorySerialNumbersImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  bool multiLocation_ = false;

private slots:
  void init() { multiLocation_ = gMultiLocation; }
  void cleanup() {
    gMultiLocation = multiLocation_;
    shop_.close();
  }

  // The two sets of expectations come from the same seven records; what differs is whether the
  // location column counts. The modes 3 and 1 are there to show that they do not hold back new
  // serial numbers.
  void importSerials_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("logged");
    const QString exists = QStringLiteral(": Field Serial Number: Serial number already exists");
    // Record 3 names an unknown location, falls back to 0 and so repeats record 1. Record 5 stores
    // an empty serial number, which counts as a value, so record 6 repeats it.
    const QStringList several = {"P1|0|", "P1|0|S1", "P1|5|S1", "P2|5|S9"};
    const QStringList severalLog = {"Data Error: Record 3 of 7" + exists,
                                    "Data Error: Record 6 of 7" + exists,
                                    "Data Error: Record 7 of 7: Field Part Number: No value"};
    QTest::newRow("several locations")
        << true << 0 << true << several << "4 Records Added, 0 Records Updated, 3 Records Skipped"
        << severalLog;
    QTest::newRow("several locations, mode 3, not marked")
        << true << 3 << false << several << "4 Records Added, 0 Records Updated, 3 Records Skipped"
        << severalLog;
    // Everything goes to location 0. Records 2 and 3 then repeat record 1, and P2 is refused
    // because it exists at location 5 alone. Records 1 and 5 remain, which makes 2 added and 5
    // skipped.
    QTest::newRow("one location")
        << false << 1 << true << QStringList{"P1|0|", "P1|0|S1"}
        << "2 Records Added, 0 Records Updated, 5 Records Skipped"
        << QStringList{"Data Error: Record 2 of 7" + exists,
                       "Data Error: Record 4 of 7: Field Part Number: Inventory item record does "
                       "not exist"};
  }
  void importSerials() {
    QFETCH(bool, multi);
    QFETCH(int, mode);
    QFETCH(bool, changed);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    QFETCH(QStringList, logged);
    QVERIFY(shop_.open(QStringLiteral("access")));
    gMultiLocation = multi;
    exec(QStringLiteral("INSERT INTO Company (CoKey,CoID) VALUES (5,'EAST')"));
    // P2 has no row at the shared location, which is what sets the two shop types apart for record
    // 4.
    for (const char *item : {"'P1',0", "'P1',5", "'P2',5"}) {
      exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation) VALUES (%1)")
               .arg(QLatin1String(item)));
    }
    clearLog();
    mod35Import::ImportInventorySerialNumbers(
        call(11, {1, 2, 3},
             {"P1||S1", "P1|EAST|S1", "P1|NOWHERE|S1", "P2|EAST|S9", "P1||", "P1||", "|EAST|S1"},
             mode, changed));
    QCOMPARE(rows(QStringLiteral("SELECT SerPartNo,SerLocation,SerSerialNo FROM InventorySerial "
                                 "ORDER BY SerPartNo,SerLocation,SerSerialNo")),
             stored);
    const QString item = QStringLiteral(" FROM Inventory WHERE InvPartNo='P1' AND InvLocation=0");
    // The export mark follows the flag passed to the import, while the update date checked next is
    // set either way.
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT InvExportRecordChanged") + item)) != 0, changed);
    QVERIFY(!value(QStringLiteral("SELECT InvDateRecordUpdated") + item).isNull());
    // P2 is stamped only if its serial number was added. With several locations the date must be
    // set, so isNull is false and multi true; with one location it is the reverse.
    QVERIFY(value(QStringLiteral("SELECT InvDateRecordUpdated FROM Inventory WHERE "
                                 "InvPartNo='P2'"))
                .isNull() != multi);
    const QStringList log = logLines();
    QCOMPARE(log.last(),
             QStringLiteral("Completed importing Inventory Serial Numbers: ") + summary);
    // These are selected lines and not the whole log; the remaining refusals are covered by the
    // skipped count in the summary.
    for (const QString &line : logged) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
  }
};

MDR_TEST(tst_InventorySerialNumbersImporter)
#include "tst_InventorySerialNumbersImporter.moc"
