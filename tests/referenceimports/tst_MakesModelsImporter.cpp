// Makes and models on both back ends: the make's own row, the model
// without vertical bars, the charges and markup within their ranges, the
// warranty period and vendor written only when supplied, stored values kept
// for fields the file leaves out, and the sum of the charges checked.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// The importer's results are read back from MakesModels, which is filled afresh for each data row.
class tst_MakesModelsImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  void cleanup() { shop_.close(); }

  // The column x200 is the expected state of the one model that exists beforehand. Mode 0 updates
  // it and mode 1 leaves it as it was; the other five records end the same way in both modes.
  void importModels_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("x200");
    QTest::addColumn<QString>("summary");
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      // The blank description empties the stored one because the file has that column. Bin and
      // notes are not in the file and stay. "2 Years" becomes 11, vendor 0 is a supplied value and
      // replaces 5, and the markup of 1500 is held at 1000.
      QTest::newRow(qPrintable(backend + QStringLiteral(" mode 0")))
          << backend << 0 << QStringLiteral("Acme|X200|Video||12|3|B1|11|0|1000|keep")
          << QStringLiteral("4 Records Added, 1 Record Updated, 1 Record Skipped");
      QTest::newRow(qPrintable(backend + QStringLiteral(" mode 1")))
          << backend << 1 << QStringLiteral("Acme|X200|TV|Old TV|10|0|B1|9|5|0|keep")
          << QStringLiteral("4 Records Added, 0 Records Updated, 2 Records Skipped");
    }
  }
  void importModels() {
    OPEN_BACKEND();
    QFETCH(int, mode);
    QFETCH(QString, x200);
    QFETCH(QString, summary);
    exec(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode) VALUES (5,'Five','V5')"));
    // Record 2 names this vendor by its code, VEIGHT, and must end up with the number 8.
    exec(QStringLiteral(
        "INSERT INTO Vendors (VendNo,VendName,VendCode) VALUES (8,'Eight','VEIGHT')"));
    exec(
        QStringLiteral("INSERT INTO MakesModels (Make,Model,Category,ModelDesc,ModelParts,ModelBin,"
                       "ModelWarranty,ModelVendNo,ModelNotes) VALUES ('Acme','X200','TV','Old "
                       "TV',10,'B1',9,5,'keep')"));
    clearLog();
    // Fields: make, model, category, description, parts, labour, warranty,
    // vendor, markup, copy notes.
    mod35Import::ImportMakesAndModels(call(
        12, {1, 2, 3, 4, 5, 6, 13, 15, 17, 19},
        {"Acme;X|200;Video;;12;3;2 Years;0;1500;Yes", "Acme;;Make;;0;0;Default;VEIGHT;12.3456;No",
         ";X;;;0;0;;;0;No", "Big;Z;;;6666666.66;6666666.66;0;5;0;No",
         "Big;Y;;;6666666.66;-6666666.66;None;5;0;No",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345;M;;;0;0;;;0;No"},
        mode, true, QLatin1Char(';')));
    // The semicolon as separator lets "X|200" arrive as one field, and its bar is then removed to
    // match the stored X200. "Default" and an empty warranty give 99 on new rows, "None" and 0
    // give 0. The markup 12.3456 is rounded to 12.346, and the make of 31 letters and digits is
    // cut to 30.
    QCOMPARE(rows(QStringLiteral("SELECT Make,Model,Category,ModelDesc,ModelParts,ModelLabor,"
                                 "ModelBin,ModelWarranty,ModelVendNo,ModelMarkupRate,ModelNotes "
                                 "FROM MakesModels ORDER BY Make,Model")),
             QStringList({"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234|M|||0|0||99|0|0|",
                          "Acme||Make||0|0||99|8|12.346|", x200,
                          "Big|Y|||6666666.66|-6666666.66||0|5|0|",
                          "Big|Z|||6666666.66|6666666.66||0|5|0|"}));
    const QString x200Row = QStringLiteral(" FROM MakesModels WHERE Make='Acme' AND Model='X200'");
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT ModelCopyNotes") + x200Row)) != 0, mode == 0);
    // A refused record must not touch the update date, so it stays null in mode 1.
    QCOMPARE(value(QStringLiteral("SELECT ModelDateRecordUpdated") + x200Row).isNull(), mode != 0);
    QVERIFY(rt::CLng(value(QStringLiteral(
                "SELECT ModelExportRecordChanged FROM MakesModels WHERE Make='Big' AND "
                "Model='Z'"))) != 0);

    const QStringList log = logLines();
    // Record 3 is skipped for its missing make. Record 4 is reported for its charges but still
    // stored and counted as added, so records 2, 4, 5 and 6 make the four.
    QCOMPARE(log.last(), QStringLiteral("Completed importing Makes and Models: ") + summary);
    for (const QString &line :
         {QStringLiteral("Data Error: Record 3 of 6: Field Make: No value"),
          QStringLiteral("Data Error: Record 4 of 6: Sum of charges outside of valid range"),
          QStringLiteral("Warning: Record 6 of 6: Field Make: Text too long (Text was "
                         "truncated)")}) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
    // The two charges of record 5 are as large as those of record 4, but one is negative and the
    // sum is 0. The check therefore applies to the sum and not to the single amounts.
    QVERIFY(!log.contains(QStringLiteral("Data Error: Record 5 of 6: Sum of charges outside of "
                                         "valid range")));
    // In mode 1 the first record is refused because X200 exists, and its markup then gives no
    // warning.
    QCOMPARE(log.contains(QStringLiteral("Warning: Record 1 of 6: Field Markup: Number outside of "
                                         "valid range (Defaulted to maximum value)")),
             mode == 0);
  }
};

MDR_TEST(tst_MakesModelsImporter)
#include "tst_MakesModelsImporter.moc"
