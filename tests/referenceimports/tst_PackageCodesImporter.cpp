// Package codes on both back ends: the code's cleaning, the lines of a
// package cleared once per run and added in file order, new packages in
// the modes that add, and the line-type words.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

namespace {

// A package's lines in their order, as "part/type/quantity/price".
QStringList lines(const QString &code) {
  QStringList out;
  // The join goes through PackKey, so a code with no package gives an empty list, just as a
  // package without lines does. Sorting by PackSort makes the list show the order the importer
  // gave the lines.
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT PackPartNo,PackLineType,PackQuantity,PackSellPrice,SessionID FROM "
                     "PackDetails,Packages WHERE PackDetails.PackKey=Packages.PackKey AND "
                     "PackCode='%1' ORDER BY PackSort")
          .arg(code));
  for (; !rs.Eof(); rs.MoveNext()) {
    out << QStringLiteral("%1/%2/%3/%4")
               .arg(rt::TextOf(rs.value(0)), rt::TextOf(rs.value(1)))
               .arg(rt::CDbl(rs.value(2)))
               .arg(rt::CDbl(rs.value(3)));
    // The suffix makes a line that still carries a session number differ from every expected text,
    // so the comparison fails without a check of its own.
    if (rt::CLng(rs.value(4)) != 0) {
      out.last() += QStringLiteral(" in a session");
    }
  }
  return out;
}

// Stores a package with an old description and lines OLD0, OLD1 and so on, which make it visible
// whether an import cleared them or kept them.
void addPackage(const QString &code, int lineCount) {
  exec(QStringLiteral(
           "INSERT INTO Packages (PackCode,PackDesc,PackModels) VALUES ('%1','Old','B|a')")
           .arg(code));
  // The insert does not name a key, so it is read back by code. That works only while the code is
  // unique in the table.
  const QString key =
      text(QStringLiteral("SELECT PackKey FROM Packages WHERE PackCode='%1'").arg(code));
  for (int i = 0; i < lineCount; ++i) {
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo) VALUES (%1,'OLD%2')")
             .arg(key)
             .arg(i));
  }
}

} // namespace

// resetLines imports into packages that are already stored, newPackage into one that the file
// itself creates. Both call the importer directly and read the result back through lines().
class tst_PackageCodesImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  void cleanup() { shop_.close(); }

  void resetLines_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("records");
    // Only package A's lines are compared. In the "kept" row OLD0 and OLD1 come first and the
    // file's lines follow them.
    QTest::addColumn<QStringList>("linesA");
    QTest::addColumn<QString>("summary");
    // Lines are cleared when a record's code differs from the one before it. In "reset once" the
    // three A records clear once and X1, X2 and X3 all stay. In "apart" B comes between, so the
    // second A record clears again, X1 is lost and only X3 is left.
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
      };
      *row("reset once") << backend << QStringList({"A||X1|1", "A||X2|2", "A||X3|3"})
                         << QStringList({"X1/0/1/0", "X2/0/2/0", "X3/0/3/0"})
                         << "0 Records Added, 3 Records Updated, 0 Records Skipped";
      *row("kept") << backend << QStringList({"A|No|X1|1", "A|No|X2|2"})
                   << QStringList({"OLD0/0/0/0", "OLD1/0/0/0", "X1/0/1/0", "X2/0/2/0"})
                   << "0 Records Added, 2 Records Updated, 0 Records Skipped";
      *row("apart, cleared again")
          << backend << QStringList({"A||X1|1", "B||Y1|1", "A||X3|3"}) << QStringList({"X3/0/3/0"})
          << "0 Records Added, 3 Records Updated, 0 Records Skipped";
    }
  }
  void resetLines() {
    OPEN_BACKEND();
    QFETCH(QStringList, records);
    QFETCH(QStringList, linesA);
    QFETCH(QString, summary);
    addPackage(QStringLiteral("A"), 2);
    addPackage(QStringLiteral("B"), 1);
    clearLog();
    // Fields: code, description, reset (an empty cell: not in the file),
    // line code, quantity.
    const bool resetSupplied = !records.first().section(QLatin1Char('|'), 1, 1).isEmpty();
    QStringList file;
    for (const QString &r : records) {
      const QStringList f = r.split(QLatin1Char('|'));
      // Puts the description in and drops an unsupplied reset cell: "A||X1|1" becomes
      // "A|New|X1|1", while "A|No|X1|1" becomes "A|New|No|X1|1".
      file << (QStringList{f[0], QStringLiteral("New")} + (resetSupplied ? f.mid(1) : f.mid(2)))
                  .join(QLatin1Char('|'));
    }
    // The field numbers must match the cells built above in number and order. Without field 6 the
    // old lines are cleared, and with "No" in it they are kept.
    mod35Import::ImportPackageCodes(
        call(13, resetSupplied ? QList<int>{1, 2, 6, 7, 10} : QList<int>{1, 2, 7, 10}, file));
    QCOMPARE(lines(QStringLiteral("A")), linesA);
    // The description is replaced whether or not the old lines were kept.
    QCOMPARE(text(QStringLiteral("SELECT PackDesc FROM Packages WHERE PackCode='A'")),
             QStringLiteral("New"));
    // The counts are of records, not packages: three records for A alone make three updates.
    QCOMPARE(logLines().last(), QStringLiteral("Completed importing Package Codes: ") + summary);
  }

  // A new package keeps all its lines in the modes that add; in mode 3 it
  // is not added at all.
  void newPackage_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("linesN");
    QTest::addColumn<QString>("summary");
    // "Lab our" is still read as type 2. The unknown word "Wrench" becomes type 0, and that line
    // is stored with price 0 although the file says 7.
    const QStringList all({"P1/1/1/5", "L1/2/2/30", "N1/0/1/0"});
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      // In modes 0 and 1 record 1 adds the package, records 2 and 3 count as updates and record 4
      // is skipped. Mode 1 must still take records 2 and 3, or the new package would lose its
      // later lines.
      for (int mode : {0, 1, 3}) {
        QTest::newRow(qPrintable(backend + QStringLiteral(" mode %1").arg(mode)))
            << backend << mode << (mode == 3 ? QStringList() : all)
            << (mode == 3 ? "0 Records Added, 0 Records Updated, 4 Records Skipped"
                          : "1 Record Added, 2 Records Updated, 1 Record Skipped");
      }
    }
  }
  void newPackage() {
    OPEN_BACKEND();
    QFETCH(int, mode);
    QFETCH(QStringList, linesN);
    QFETCH(QString, summary);
    clearLog();
    // Fields: code, description, models, line code, type, quantity, price.
    mod35Import::ImportPackageCodes(call(13, {1, 2, 5, 7, 8, 10, 11},
                                         {QStringLiteral(" * new 1 |Service kit|Zed|P1|parts|1|5"),
                                          QStringLiteral("NEW1|Service kit|alpha|L1|Lab our|2|30"),
                                          QStringLiteral("New1|Service kit|ZED|N1|Wrench|1|7"),
                                          QStringLiteral("*% |Nothing||||1|1")},
                                         mode));
    // " * new 1 ", "NEW1" and "New1" all clean to NEW1, so three records build one package. In
    // mode 3 there is no such package and the list is empty.
    QCOMPARE(lines(QStringLiteral("NEW1")), linesN);
    const QStringList log = logLines();
    if (mode != 3) {
      // The models of the three records are merged and sorted without regard to case: "Zed" and
      // "ZED" become one entry, in the spelling that came first.
      QCOMPARE(text(QStringLiteral("SELECT PackModels FROM Packages WHERE PackCode='NEW1'")),
               QStringLiteral("alpha|Zed"));
      QVERIFY2(log.contains(QStringLiteral("Warning: Record 3 of 4: Field Type: Invalid data "
                                           "(Defaulted to Note line type)")),
               qPrintable(log.join(QLatin1Char('\n'))));
    }
    // "*% " has nothing left after cleaning, so the record is refused in each mode, whatever its
    // other cells hold.
    QVERIFY(
        log.contains(QStringLiteral("Data Error: Record 4 of 4: Field Package Code: No value")));
    QCOMPARE(log.last(), QStringLiteral("Completed importing Package Codes: ") + summary);
  }
};

MDR_TEST(tst_PackageCodesImporter)
#include "tst_PackageCodesImporter.moc"
