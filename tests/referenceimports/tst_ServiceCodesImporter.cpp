// Service codes on both back ends: the code's cleaning, one row per code
// and customer group, the code-type words, and description or dropdown.
#include "ImporterFixture.h"
#include "database/ShopGlobals.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// importCodes sends good and bad records through one mode 0 import and compares the whole table,
// so changes to rows that should be left alone show up too. updateOnly covers mode 3.
class tst_ServiceCodesImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  void cleanup() { shop_.close(); }

  void importCodes_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("labourWord");
    // Each database is paired with one spelling of the word, so two rows cover both.
    QTest::newRow("access") << QStringLiteral("access") << QStringLiteral("Labour");
    QTest::newRow("mysql") << QStringLiteral("mysql") << QStringLiteral("Labor");
  }
  void importCodes() {
    OPEN_BACKEND();
    QFETCH(QString, labourWord);
    // Must be set before the import, since the expected warning carries this word.
    gLabourWord = labourWord;
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServDropdown,ServCharge) VALUES ('BENCH','',4,'Old','x|y',9)"));
    // The same code in another group is a record of its own and must come through the import
    // unchanged.
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('BENCH','TRADE',6,'Trade bench',7)"));
    clearLog();
    // Fields: code, group, type, description, dropdown, charge.
    const ImportCall c =
        call(16, {1, 2, 3, 5, 6, 7},
             {QStringLiteral("%BE NCH|||Bench work|ignored|40"), // an empty type: labor
              QStringLiteral("NEW1||Note|Just a note||25"),
              QStringLiteral("NEW2|TRADE|labour||Call-out|12"),
              QStringLiteral("NEW3||Parts|Parts?||5"), QStringLiteral("NEW4||F|Field trip||5"),
              QStringLiteral("NEW5||||||5"), QStringLiteral("* %||L|Nothing||1")},
             0);
    // "%BE NCH" is cleaned to BENCH and updates the row with the empty group. A description wins
    // over a dropdown, so "ignored" is not stored and the old "x|y" is removed. NEW2 has no
    // description, so its dropdown is kept, and NEW5 has neither and is refused.
    mod35Import::ImportServiceCodes(c);

    QStringList got;
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT ServCode,ServCodeGroup,ServType,ServDesc,ServDropdown,ServCharge FROM ServiceCodes "
        "ORDER BY ServCode,ServCodeGroup"));
    for (; !rs.Eof(); rs.MoveNext()) {
      // A null dropdown is spelled out so that it cannot pass for an empty text.
      got << QStringLiteral("%1/%2/%3/%4/%5/%6")
                 .arg(rt::TextOf(rs.value(0)), rt::TextOf(rs.value(1)), rt::TextOf(rs.value(2)),
                      rt::TextOf(rs.value(3)),
                      rs.value(4).isNull() ? QStringLiteral("<null>") : rt::TextOf(rs.value(4)))
                 .arg(rt::CDbl(rs.value(5)));
    }
    // An empty type and the unknown "Parts" both end as 2, and "F" as 6. The note, type 0, is
    // stored with charge 0 although the file says 25.
    QCOMPARE(got,
             QStringList({"BENCH//2/Bench work/<null>/40", "BENCH/TRADE/6/Trade bench/<null>/7",
                          "NEW1//0/Just a note/<null>/0", "NEW2/TRADE/2//Call-out/12",
                          "NEW3//2/Parts?/<null>/5", "NEW4//6/Field trip/<null>/5"}));
    const QStringList log = logLines();
    for (const QString &line :
         {QStringLiteral("Warning: Record 4 of 7: Field Code Type: Invalid data (Defaulted to ") +
              labourWord + QStringLiteral(" line type"),
          QStringLiteral("Data Error: Record 6 of 7: Field Dropdown: No value"),
          QStringLiteral("Data Error: Record 7 of 7: Field Service Code: No value")}) {
      QVERIFY2(log.contains(line), qPrintable(log.join(QLatin1Char('\n'))));
    }
    // NEW1 to NEW4 are added, BENCH is updated, and records 6 and 7 are skipped.
    QCOMPARE(log.last(), QStringLiteral("Completed importing Service Codes: 4 Records Added, 1 "
                                        "Record Updated, 2 Records Skipped"));
  }

  // "Update Existing Records Only" adds no code.
  void updateOnly_data() { IMPORTER_BACKENDS(); }
  void updateOnly() {
    OPEN_BACKEND();
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc) "
                        "VALUES ('OLD','',2,'Old')"));
    // The file has no group column, and OLD must still be matched to its row with the empty group.
    mod35Import::ImportServiceCodes(
        call(16, {1, 5}, {QStringLiteral("OLD|Renamed"), QStringLiteral("NEW|New")}, 3));
    // The query has no condition, so the single entry proves both that OLD was renamed and that
    // NEW was not added.
    QCOMPARE(column(QStringLiteral("SELECT ServDesc FROM ServiceCodes")),
             QStringList({QStringLiteral("Renamed")}));
  }
};

MDR_TEST(tst_ServiceCodesImporter)
#include "tst_ServiceCodesImporter.moc"
