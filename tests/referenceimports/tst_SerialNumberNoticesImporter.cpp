// Serial number notices on the embedded database: the three-part key, the
// end of the range (a plain text comparison), the added date of new
// notices only, and stored values kept for fields a file leaves out.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// Both rows start from the same stored notice, Acme AB 500 with the range end 900. One file
// supplies every field, the other leaves two out, which separates an empty cell from a column that
// is absent.
class tst_SerialNumberNoticesImporter : public QObject {
  Q_OBJECT
  Shop shop_;

private slots:
  void cleanup() { shop_.close(); }

  void importNotices_data() {
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("logged");
    const QString range = QStringLiteral(
        ": Field End of Range: Not greater than starting serial number (Defaulted to no End of "
        "Range)");
    // Record 2 ends where it starts, so it loses its end. So does record 3, because as text "10"
    // sorts before "9". Record 5's model "A|B" is cleaned to AB and meets the stored notice, whose
    // end 900 is cleared by the empty cell. Records 1 to 3 are added, 5 updates and 4 has no
    // serial number.
    QTest::newRow("all fields")
        << QList<int>{1, 2, 3, 4, 5, 6}
        << QStringList{"Acme;X;1000;2000;Recall;Check PSU", "Acme;X;1001;1001;c;n",
                       "Acme;X;9;10;c;n", "Acme;;;;c;n", "Acme;A|B;500;;New;new notice"}
        << QStringList{"Acme|X|1000|2000|Recall|Check PSU", "Acme|X|1001||c|n",
                       "Acme|AB|500||New|new notice", "Acme|X|9||c|n"}
        << "3 Records Added, 1 Record Updated, 1 Record Skipped"
        << QStringList{"Warning: Record 2 of 5" + range, "Warning: Record 3 of 5" + range,
                       "Data Error: Record 4 of 5: Field Serial Number: No value"};
    // The range end and the category are not in this file, so 900 and "Old" stay and only the
    // notice text changes.
    QTest::newRow("end of range not supplied")
        << QList<int>{1, 2, 3, 6} << QStringList{"Acme;AB;500;newer"}
        << QStringList{"Acme|AB|500|900|Old|newer"}
        << "0 Records Added, 1 Record Updated, 0 Records Skipped" << QStringList{};
  }
  void importNotices() {
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    QFETCH(QStringList, logged);
    QVERIFY(shop_.open(QStringLiteral("access")));
    // The added date is left null here. The check further down relies on that: after the import,
    // 500 must still be the one notice without a date, although it was updated.
    exec(QStringLiteral("INSERT INTO Notices (NotMake,NotModel,NotSerialNo,NotSerialNoEnd,"
                        "NotCategory,NotNotice) VALUES ('Acme','AB','500','900','Old','old')"));
    clearLog();
    // Cells are split at semicolons because one model contains the "|" that the other tests use as
    // separator.
    mod35Import::ImportSerialNumberNotices(call(15, fields, lines, 0, true, QLatin1Char(';')));
    QCOMPARE(rows(QStringLiteral("SELECT NotMake,NotModel,NotSerialNo,NotSerialNoEnd,NotCategory,"
                                 "NotNotice FROM Notices ORDER BY NotSerialNo")),
             stored);
    // Only the notices this import added carry its date.
    QCOMPARE(
        column(QStringLiteral("SELECT NotSerialNo FROM Notices WHERE NotDateRecordAdded IS NULL")),
        QStringList{QStringLiteral("500")});
    const QStringList log = logLines();
    QCOMPARE(log.last(), QStringLiteral("Completed importing Serial Number Notices: ") + summary);
    // Only the listed lines are required, and others may be present. The second row lists none, so
    // there the summary is the whole check of the log.
    for (const QString &line : logged) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
  }
};

MDR_TEST(tst_SerialNumberNoticesImporter)
#include "tst_SerialNumberNoticesImporter.moc"
