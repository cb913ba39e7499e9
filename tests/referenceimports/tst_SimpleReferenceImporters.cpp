// The small pick lists on the embedded database, each run through the
// importer table as the import run finds it: new, updated and refused
// records with their lines, the modes, the courier words and module letters.
#include "ImporterFixture.h"
#include "database/ShopGlobals.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// A row of importList brings its own seed statement, file, query and expected log lines, so
// another list needs a new row and no new code. dhlByCountry stands apart because its result
// depends on a global flag and not on the file.
class tst_SimpleReferenceImporters : public QObject {
  Q_OBJECT
  Shop shop_;
  bool usa_ = false;

  // Registers the importers in a new table for each call, so nothing carries over. A failed
  // QVERIFY marks the test as failed but returns only from this helper; the caller goes on.
  static void runImport(int type, const ImportCall &c) {
    importkinds::ImporterTable table;
    referenceimports::RegisterImporters(table);
    QVERIFY(table.find(type));
    table.find(type)->import(c);
  }

private slots:
  // Both tests overwrite this global, so its value is kept here and put back in cleanup, which
  // also runs after a failed check.
  void init() { usa_ = gIsUSALocation; }
  void cleanup() {
    gIsUSALocation = usa_;
    shop_.close();
  }

  void importList_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    // The resolution "fix" is not among the fields the files supply, so it shows whether an update
    // leaves other columns alone.
    const QString faultSetup = QStringLiteral(
        "INSERT INTO FaultCodes (FaultMake,FaultCode,FaultCategory,FaultDesc,FaultResolution) "
        "VALUES ('Acme','E1','Old','Old desc','fix')");
    // An empty make is allowed and makes a key of its own, so record 1 does not touch Acme's E1.
    // The code loses its apostrophe, while the make O'Brien keeps its own.
    const QStringList faultLines = {"|E'1|Power|No power", "Acme|E1|Display|", "Acme||x|y", "",
                                    "O'Brien|E2|c|d"};
    const QString faultQuery = QStringLiteral(
        "SELECT FaultMake,FaultCode,FaultCategory,FaultDesc,FaultResolution FROM FaultCodes ORDER "
        "BY FaultMake,FaultCode");
    // Records 1 and 5 are added. Record 2 updates Acme E1, and its empty cell clears the old
    // description. Records 3 and 4 are refused.
    QTest::newRow("fault codes, mode 0")
        << 9 << 0 << faultSetup << QList<int>{1, 2, 3, 4} << faultLines << faultQuery
        << QStringList{"|E1|Power|No power|", "Acme|E1|Display||fix", "O'Brien|E2|c|d|"}
        << "2 Records Added, 1 Record Updated, 2 Records Skipped"
        << QStringList{"Data Error: Record 3 of 5: Field Fault Code: No value",
                       "Data Error: Record 4 of 5: Blank row"}
        << QStringList{};
    // With the same file only Acme E1 is updated. The two new codes join the two refused records,
    // which makes four skipped.
    QTest::newRow("fault codes, mode 3 adds nothing")
        << 9 << 3 << faultSetup << QList<int>{1, 2, 3, 4} << faultLines << faultQuery
        << QStringList{"Acme|E1|Display||fix"}
        << "0 Records Added, 1 Record Updated, 4 Records Skipped" << QStringList{} << QStringList{};

    // "Rock'n roll" is stored without its apostrophe, so the last record finds it already there
    // and is skipped, as "Clean" is.
    QTest::newRow("repair steps, mode 1")
        << 14 << 1 << QStringLiteral("INSERT INTO RepairSteps (StepDesc) VALUES ('Clean')")
        << QList<int>{1} << QStringList{"Clean", "Re-test's", "Rock'n roll", "Rockn roll"}
        << QStringLiteral("SELECT StepDesc FROM RepairSteps ORDER BY StepDesc")
        << QStringList{"Clean", "Re-tests", "Rockn roll"}
        << "2 Records Added, 0 Records Updated, 2 Records Skipped" << QStringList{}
        << QStringList{};

    const QString shipSetup =
        QStringLiteral("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES ('Ground',9)");
    const QString shipQuery =
        QStringLiteral("SELECT ShipVia,ShipTracking FROM Shipping ORDER BY ShipVia");
    // "fedex" and "Federal Express" both give 6. An unknown courier is stored as 0 with a warning,
    // while the empty cell of "Post" gives 0 silently, which is why its warning is listed as one
    // that must not appear.
    QTest::newRow("shipping methods")
        << 17 << 0 << shipSetup << QList<int>{1, 2}
        << QStringList{"Ground|fedex",   "Air|Pony Express",        "Rush|DHL",
                       "Post|",          "Freight|Federal Express", "O'Neil|us mail",
                       "Can|Canada Post"}
        << shipQuery
        << QStringList{"Air|0", "Can|2", "Freight|6", "Ground|6", "ONeil|10", "Post|0", "Rush|4"}
        << "6 Records Added, 1 Record Updated, 0 Records Skipped"
        << QStringList{"Warning: Record 2 of 7: Field Online Tracking: Invalid data (Defaulted to "
                       "no Shipment Tracking)"}
        << QStringList{"Warning: Record 4 of 7: Field Online Tracking: Invalid data (Defaulted to "
                       "no Shipment Tracking)"};
    // The stored 9 stays because the file has no tracking column. The record still counts as
    // updated.
    QTest::newRow("shipping methods, tracking not supplied")
        << 17 << 0 << shipSetup << QList<int>{1} << QStringList{"Ground"} << shipQuery
        << QStringList{"Ground|9"} << "0 Records Added, 1 Record Updated, 0 Records Skipped"
        << QStringList{} << QStringList{};

    // Only the module letters that are known are kept, once each and in a fixed order: "xRzS R"
    // becomes RS and "RSC" becomes CRS. Lower case does not count, so "rs" leaves nothing and the
    // record is refused.
    QTest::newRow("standard notes")
        << 18 << 0
        << QStringLiteral("INSERT INTO StandardNotes (NoteDesc,NoteMemo,NoteModules) VALUES "
                          "('Thanks','old','R')")
        << QList<int>{1, 2, 3}
        << QStringList{"Thanks|Thank you|RSC", "Owner's note|Call first|xRzS R", "Lower|text|rs",
                       "|text|R", "NoNote||R"}
        << QStringLiteral("SELECT NoteDesc,NoteMemo,NoteModules FROM StandardNotes ORDER BY "
                          "NoteDesc")
        << QStringList{"Owner's note|Call first|RS", "Thanks|Thank you|CRS"}
        << "1 Record Added, 1 Record Updated, 3 Records Skipped"
        << QStringList{"Data Error: Record 3 of 5: Field Modules: No value",
                       "Data Error: Record 4 of 5: Field Caption: No value",
                       "Data Error: Record 5 of 5: Field Note: No value"}
        << QStringList{};

    const QString planSetup = QStringLiteral(
        "INSERT INTO WarrantyPlans (PlanName,PlanDesc,PlanWarranty) VALUES ('Gold','Gold plan',9)");
    const QString planQuery = QStringLiteral(
        "SELECT PlanName,PlanDesc,PlanWarranty FROM WarrantyPlans ORDER BY PlanName");
    // "2 Years" is stored as 11 in place of 9. The description is not in the file and stays, and
    // Silver is new, so mode 3 skips it.
    QTest::newRow("warranty plans, mode 3")
        << 23 << 3 << planSetup << QList<int>{1, 3} << QStringList{"Gold|2 Years", "Silver|1"}
        << planQuery << QStringList{"Gold|Gold plan|11"}
        << "0 Records Added, 1 Record Updated, 1 Record Skipped" << QStringList{} << QStringList{};
    // Gold exists, so mode 1 leaves all of it alone. Silver's is added without its apostrophe, and
    // its empty period is stored as 99.
    QTest::newRow("warranty plans, mode 1")
        << 23 << 1 << planSetup << QList<int>{1, 2, 3}
        << QStringList{"Gold|New|Lifetime", "Silver's||"} << planQuery
        << QStringList{"Gold|Gold plan|9", "Silvers||99"}
        << "1 Record Added, 0 Records Updated, 1 Record Skipped" << QStringList{} << QStringList{};
    // When the period column is absent a new plan gets 0, not the 99 of an empty cell, and Gold
    // keeps its 9.
    QTest::newRow("warranty plans, period not supplied")
        << 23 << 0 << planSetup << QList<int>{1} << QStringList{"Gold", "Bronze"} << planQuery
        << QStringList{"Bronze||0", "Gold|Gold plan|9"}
        << "1 Record Added, 1 Record Updated, 0 Records Skipped" << QStringList{} << QStringList{};
  }
  void importList() {
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QString, setup);
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, lines);
    QFETCH(QString, query);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);
    QVERIFY(shop_.open(QStringLiteral("access")));
    // The shipping row expects 4 for DHL, which holds only outside the United States.
    gIsUSALocation = false;
    exec(setup);
    clearLog();
    runImport(type, call(type, fields, lines, mode));
    QCOMPARE(rows(query), stored);
    const QStringList log = logLines();
    // Only the end is compared, so the rows need not give the title of each list.
    QVERIFY(log.last().endsWith(QStringLiteral(": ") + summary));
    for (const QString &line : logged) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
    for (const QString &line : notLogged) {
      QVERIFY2(!log.contains(line), qPrintable(line));
    }
  }

  // The one courier word that depends on where the shop is.
  void dhlByCountry_data() {
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QString>("tracking");
    QTest::newRow("elsewhere") << false << QStringLiteral("4");
    QTest::newRow("United States") << true << QStringLiteral("5");
  }
  void dhlByCountry() {
    QFETCH(bool, usa);
    QFETCH(QString, tracking);
    QVERIFY(shop_.open(QStringLiteral("access")));
    gIsUSALocation = usa;
    // The spaces in "d h l" must not keep the courier from being recognised. The location flag has
    // to be set before this call, because it decides between 4 and 5.
    runImport(17, call(17, {1, 2}, {QStringLiteral("Rush|d h l")}));
    QCOMPARE(text(QStringLiteral("SELECT ShipTracking FROM Shipping WHERE ShipVia='Rush'")),
             tracking);
  }
};

MDR_TEST(tst_SimpleReferenceImporters)
#include "tst_SimpleReferenceImporters.moc"
