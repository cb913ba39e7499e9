// The services the document importers use, on the embedded database and on
// the MariaDB peer: package codes expanded into detail lines with the part
// lines placed at their inventory location, and the replacement chain of
// inventory parts with its loops.
#include "../app/AppFixture.h"
#include "database/mod35General.h"
#include "referenceimports/PackageExpansion.h"
#include "referenceimports/clsMDRInventoryParts.h"

#include <QTest>

namespace {

void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

// The code goes through QuoteSQLText because one test package, O'HARE, holds an apostrophe that
// would otherwise end the SQL literal.
void addPackage(int key, const QString &code) {
  exec(QStringLiteral("INSERT INTO Packages (PackKey,PackCode,PackDesc) VALUES (%1,'%2','x')")
           .arg(key)
           .arg(mod35General::QuoteSQLText(code)));
}

// The part number goes into the SQL unquoted and also fills the description, so it must hold no
// apostrophe. P-3 gets "Item P-3", and an empty part gets "Item " with the trailing space. A
// session other than 0 marks a line as still being edited.
void addPackLine(int key, const QString &part, int type, double quantity, double price,
                 int session = 0) {
  exec(
      QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,"
                     "PackQuantity,PackSellPrice,SessionID) VALUES (%1,'%2',%3,'Item %2',%4,%5,%6)")
          .arg(key)
          .arg(part)
          .arg(type)
          .arg(quantity)
          .arg(price)
          .arg(session));
}

// Adds one row per part and location, so a part stocked at two places takes two calls. Without a
// replacement the column gets an empty string, not NULL.
void addStock(const QString &part, int location, const QString &replacement = QString()) {
  exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvReplacement) "
                      "VALUES ('%1',%2,'%3')")
           .arg(part)
           .arg(location)
           .arg(replacement));
}

} // namespace

// Each data row opens a fresh shop on its backend, fills the tables through the helpers above and
// calls the service under test. The location settings are process globals, so they are saved on
// opening and put back in cleanup.
class tst_DocumentLineServices : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  bool multiLocation_ = false;
  qint32 inventoryLocation_ = 0;

  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    // Saved before the test body changes the globals, so cleanup can restore what was there.
    multiLocation_ = gMultiLocation;
    inventoryLocation_ = gInventoryLocationKey;
    return true;
  }

private slots:
  // Qt Test runs this after each data row, also when a check has failed and left the test early,
  // so changed location settings don't reach the next row.
  void cleanup() {
    gMultiLocation = multiLocation_;
    gInventoryLocationKey = inventoryLocation_;
    shop_.close();
  }

  void packageExpansion_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<bool>("multi");
    for (const char *backend : {"access", "mysql"}) {
      const QString b = QString::fromLatin1(backend);
      QTest::newRow(qPrintable(b + QStringLiteral(" order, one location"))) << b << false << false;
      QTest::newRow(qPrintable(b + QStringLiteral(" order, locations"))) << b << false << true;
      QTest::newRow(qPrintable(b + QStringLiteral(" invoice, locations"))) << b << true << true;
    }
  }
  void packageExpansion() {
    OPEN_BACKEND();
    QFETCH(bool, invoice);
    QFETCH(bool, multi);
    // Set only after the shop is open, because open() records the values to restore.
    gMultiLocation = multi;
    gInventoryLocationKey = 3;

    addPackage(1, QStringLiteral("O'HARE"));
    // A line without a part and of type 0. It must be copied too and keep location -1.
    addPackLine(1, QString(), 0, 0, 0);
    addPackLine(1, QStringLiteral("P-3"), 1, 2, 4.5); // stocked at 3 and at 0
    addPackLine(1, QStringLiteral("P-0"), 1, 1, 10);  // stocked at 0 only
    // Only lines of type 1 are expected to get an inventory location; this one is of type 2 and
    // stays at -1.
    addPackLine(1, QStringLiteral("BENCH"), 2, 1.5, 60);
    addPackLine(1, QStringLiteral("P-X"), 1, 3, 1.25);    // stocked nowhere
    addPackLine(1, QStringLiteral("DRAFT"), 1, 9, 9, 57); // being edited: not copied
    addPackage(2, QStringLiteral("OTHER"));
    // The same part in another package, with other figures: a copy that ignored the package key
    // would add a line ending in "|1|1".
    addPackLine(2, QStringLiteral("P-3"), 1, 1, 1);
    addStock(QStringLiteral("P-3"), 3);
    addStock(QStringLiteral("P-3"), 0);
    addStock(QStringLiteral("P-0"), 0);
    // The only row of P-X is at location 5, neither the current location 3 nor 0. The expected
    // line then falls back to the current location, or to 0 when there is only one.
    addStock(QStringLiteral("P-X"), 5);

    const QString table = invoice ? QStringLiteral("InvoiceDetails") : QStringLiteral("RODetails");
    // Both detail tables name their columns alike apart from this prefix, so one query text serves
    // orders and invoices.
    const QString p = invoice ? QStringLiteral("Inv") : QStringLiteral("RO");
    const QString doc = invoice ? QStringLiteral("InvNo") : QStringLiteral("RONo");
    // A part line already on the document, not yet placed: placed as well.
    exec(QStringLiteral("INSERT INTO %1 (SessionID,%2,%3PartNo,%3Location,%3LineType) "
                        "VALUES (0,1001,'P-0',-1,1)")
             .arg(table, doc, p));

    auto expand = [&](const QString &code) {
      if (invoice) {
        mod35Import::AddPackageInvoiceDetails(1001, code);
      } else {
        mod35Import::AddPackageRODetails(1001, code);
      }
    };
    // A blank code and an unknown one must add nothing; an extra line from either would break the
    // comparison below.
    expand(QStringLiteral("   "));
    expand(QStringLiteral("NO SUCH"));
    // The package must be found despite the spaces around the code and the apostrophe inside it.
    expand(QStringLiteral("  O'HARE "));

    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT %1PartNo,%1LineType,%1Location,%1ItemDesc,%1Quantity,%1SellPrice "
                       "FROM %2 WHERE %3=1001 AND SessionID=0 ORDER BY %1PartNo")
            .arg(p, table, doc));
    QStringList got;
    for (; !rs.Eof(); rs.MoveNext()) {
      got << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(rt::TextOf(rs.value(0)))
                 .arg(rt::CLng(rs.value(1)))
                 .arg(rt::CLng(rs.value(2)))
                 .arg(rt::TextOf(rs.value(3)))
                 .arg(rt::CDbl(rs.value(4)))
                 .arg(rt::CDbl(rs.value(5)));
    }
    // Two lines share part P-0, so ORDER BY leaves their order open, and the two databases may
    // sort text differently. Sorting both lists as strings makes the comparison independent of
    // that.
    got.sort();
    // P-3 and P-X are expected at the current location 3 with several locations, and at 0 with
    // one. P-0 is expected at 0 in both cases.
    const QString at3 = multi ? QStringLiteral("3") : QStringLiteral("0");
    // Five lines come from the package and one was on the document before. That one is
    // "P-0|1|0||0|0": its location went from -1 to 0, while its description, quantity and price
    // were never set.
    QStringList want({QStringLiteral("|0|-1|Item |0|0"),
                      QStringLiteral("BENCH|2|-1|Item BENCH|1.5|60"),
                      QStringLiteral("P-0|1|0|Item P-0|1|10"), QStringLiteral("P-0|1|0||0|0"),
                      QStringLiteral("P-3|1|") + at3 + QStringLiteral("|Item P-3|2|4.5"),
                      QStringLiteral("P-X|1|") + at3 + QStringLiteral("|Item P-X|3|1.25")});
    want.sort();
    QCOMPARE(got, want);

    // The lines come in the package's order.
    if (!invoice) {
      // The filter on the description drops the P-0 line that was on the document before, leaving
      // just the five copied ones.
      ado::Recordset order = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT ROPartNo FROM RODetails WHERE RONo=1001 AND ROItemDesc<>'' "
                         "ORDER BY ROSort"));
      QStringList parts;
      for (; !order.Eof(); order.MoveNext()) {
        parts << rt::TextOf(order.value(0));
      }
      QCOMPARE(parts, QStringList({QString(), QStringLiteral("P-3"), QStringLiteral("P-0"),
                                   QStringLiteral("BENCH"), QStringLiteral("P-X")}));
    }
  }

  // An empty "first" lets the walk look up the part's own replacement; otherwise the walk starts
  // with the given one. "Q" has no inventory row, so its chain Q>B,B>C can only begin with the
  // given B.
  void replacementChain_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("circular");
    QTest::addColumn<QString>("chain"); // steps as "from>to", separated by ","
    for (const char *backend : {"access", "mysql"}) {
      const QString b = QString::fromLatin1(backend);
      auto row = [&](const char *name) {
        // Returns a pointer because newRow gives a reference, which a lambda with a deduced return
        // type would try to copy; the rows dereference it to stream their values.
        return &QTest::newRow(qPrintable(b + QLatin1Char(' ') + QLatin1String(name)));
      };
      *row("two steps") << b << 1 << "A"
                        << ""
                        << "C" << false << "A>B,B>C";
      *row("other location") << b << 2 << "A"
                             << ""
                             << "A" << false << "";
      *row("no row") << b << 1 << "NONE"
                     << ""
                     << "NONE" << false << "";
      *row("loop back in other case") << b << 1 << "X"
                                      << ""
                                      << "X" << true << "X>Y,Y>x";
      *row("replaced by itself") << b << 1 << "S"
                                 << ""
                                 << "S" << true << "S>S";
      *row("first replacement given") << b << 1 << "Q"
                                      << "B"
                                      << "C" << false << "Q>B,B>C";
      *row("first replacement is the part") << b << 1 << "A"
                                            << "a"
                                            << "a" << true << "A>a";
      *row("number inside a longer one") << b << 1 << "AB"
                                         << ""
                                         << "ABC" << false << "AB>ABC";
    }
  }
  void replacementChain() {
    OPEN_BACKEND();
    QFETCH(int, location);
    QFETCH(QString, part);
    QFETCH(QString, first);
    QFETCH(QString, result);
    QFETCH(bool, circular);
    QFETCH(QString, chain);
    addStock(QStringLiteral("A"), 1, QStringLiteral("B"));
    addStock(QStringLiteral("B"), 1, QStringLiteral("C"));
    addStock(QStringLiteral("C"), 1);
    addStock(QStringLiteral("X"), 1, QStringLiteral("Y"));
    // Points back to X in lower case: the loop must be noticed regardless of case, and X itself is
    // expected as the result.
    addStock(QStringLiteral("Y"), 1, QStringLiteral("x"));
    addStock(QStringLiteral("S"), 1, QStringLiteral("S"));
    // ABC has no row, so the walk ends there. Looking for AB as mere text inside the chain would
    // find it in ABC and report a loop that isn't there.
    addStock(QStringLiteral("AB"), 1, QStringLiteral("ABC"));
    // The same parts at location 2 have no replacement, so a walk there must stay at A instead of
    // following the rows of location 1.
    addStock(QStringLiteral("A"), 2);
    addStock(QStringLiteral("B"), 2);

    clsMDRInventoryParts &parts = gInventoryParts();
    // A walk before leaves nothing for the next one.
    QCOMPARE(parts.GetReplacementInventoryPartNumber(1, QStringLiteral("S"), QString()),
             QStringLiteral("S"));
    // The walk from S leaves the loop flag set in the shared object. Rows that expect false and an
    // empty chain pass only if the next walk starts by clearing both.
    QVERIFY(parts.IsCircularReferenceInInventoryPartReplacementChain());

    // The flag and the formatted chain describe the latest walk, so this call has to come before
    // the two checks that read them.
    QCOMPARE(parts.GetReplacementInventoryPartNumber(location, part, first), result);
    QCOMPARE(parts.IsCircularReferenceInInventoryPartReplacementChain(), circular);
    QStringList lines;
    // Skipping empty parts matters for rows without steps: splitting an empty text would otherwise
    // give one empty step and a bogus line. "A>B,B>C" gives two lines, joined by CR LF below.
    for (const QString &step : chain.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      lines << QStringLiteral("Inventory part number <b>") + step.section(QLatin1Char('>'), 0, 0) +
                   QStringLiteral("</b> was replaced with inventory part number <b>") +
                   step.section(QLatin1Char('>'), 1, 1) + QStringLiteral("</b>");
    }
    QCOMPARE(parts.FormattedInventoryPartReplacementChain(), lines.join(QStringLiteral("\r\n")));
  }
};

MDR_TEST(tst_DocumentLineServices)
#include "tst_DocumentLineServices.moc"
