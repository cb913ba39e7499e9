// Technicians on the embedded database: the pay amounts read in their
// ranges and decimals, the payment method clearing the amounts it does not
// use, and stored values kept for fields a file leaves out.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// Feeds a short list of technician records to the importer and compares the whole Technicians
// table and the log with what each data row expects. importTechnicians_data() supplies field
// numbers, file lines, table contents, summary and log lines; importTechnicians() opens a shop,
// stores JD, runs the import and checks the result. JD must be stored before the import, since one
// row leaves him untouched and the other updates him. Qt Test calls cleanup() after each data row,
// so no row sees another's records.
class tst_TechniciansImporter : public QObject {
  Q_OBJECT
  Shop shop_;

private slots:
  void cleanup() { shop_.close(); }

  void importTechnicians_data() {
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("logged");
    const QString jd = QStringLiteral("JD|John Doe|jd@x|3|5|6|7|8");
    // The method decides which amounts survive: flat (1) keeps 20 of 10, 5, 20, 30, Hourly (2)
    // keeps the last, all or A (3) keeps the four, and a blank one (0) keeps the two commissions.
    // The unknown word weekly is also stored as 0 but clears nothing. CD shows the limits: 150
    // becomes 100, 12.34567 becomes 12.346, and -50 stays. O'K loses its apostrophe, and the 17
    // letters of the last initials are cut to 15.
    QTest::newRow("all fields")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8}
        << QStringList{"AB;Anna B;a@x;flat;10;5;20;30",
                       "CD;C D;;all;150;12.34567;99999999;-50",
                       "EF;E F;;;1;2;3;4",
                       "GH;G;;weekly;1;2;3;4",
                       "O'K;Oscar;;Hourly;1;2;3;4",
                       ";x;;;;;;",
                       "ABCDEFGHIJKLMNOPQ;Long;;A;0;0;0;0"}
        << QStringList{"AB|Anna B|a@x|1|0|0|20|0",
                       "ABCDEFGHIJKLMNO|Long||3|0|0|0|0",
                       "CD|C D||3|100|12.346|9999999.99|-50",
                       "EF|E F||0|1|2|0|0",
                       "GH|G||0|1|2|3|4",
                       jd,
                       "OK|Oscar||2|0|0|0|4"}
        << "6 Records Added, 0 Records Updated, 1 Record Skipped"
        << QStringList{"Warning: Record 2 of 7: Field Parts Commission: Number outside of valid "
                       "range (Defaulted to maximum value)",
                       "Warning: Record 2 of 7: Field Flat Rate: Number outside of valid range "
                       "(Defaulted to maximum value)",
                       "Data Error: Record 6 of 7: Field Technician Initials: No value",
                       "Warning: Record 7 of 7: Field Technician Initials: Text too long (Text "
                       "was truncated)"};
    QTest::newRow("only e-mail supplied")
        << QList<int>{1, 3} << QStringList{"JD;new@x"} << QStringList{"JD|John Doe|new@x|3|5|6|7|8"}
        << "0 Records Added, 1 Record Updated, 0 Records Skipped" << QStringList{};
  }
  void importTechnicians() {
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    QFETCH(QStringList, logged);
    QVERIFY(shop_.open(QStringLiteral("access")));
    // Every column gets its own value, so an overwritten or swapped one shows in the comparison.
    exec(QStringLiteral("INSERT INTO Technicians (TechInitials,TechName,TechEmail,TechPayMethod,"
                        "TechCommParts,TechCommLabor,TechFlatRate,TechHourlyRate) VALUES "
                        "('JD','John Doe','jd@x',3,5,6,7,8)"));
    // Empties the log so that the lines read below come from the import.
    clearLog();
    mod35Import::ImportTechnicians(call(19, fields, lines, 0, true, QLatin1Char(';')));
    QCOMPARE(rows(QStringLiteral("SELECT TechInitials,TechName,TechEmail,TechPayMethod,"
                                 "TechCommParts,TechCommLabor,TechFlatRate,TechHourlyRate FROM "
                                 "Technicians ORDER BY TechInitials")),
             stored);
    const QStringList log = logLines();
    QCOMPARE(log.last(), QStringLiteral("Completed importing Technicians: ") + summary);
    // Looks for each expected line anywhere in the log; further lines do not fail the test.
    for (const QString &line : logged) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
    // A payment method the list does not know is passed over silently.
    for (const QString &line : log) {
      QVERIFY2(!line.contains(QLatin1String("Payment Method")), qPrintable(line));
    }
  }
};

MDR_TEST(tst_TechniciansImporter)
#include "tst_TechniciansImporter.moc"
