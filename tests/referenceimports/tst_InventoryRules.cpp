// The models-list merge and the stock-ledger rows of an imported item.
#include "database/DatabaseGlobals.h"
#include "referenceimports/InventoryRules.h"
#include "referenceimports/ReferenceImporters.h"

#include "mdrtest.h"

#include <QTest>

using referenceimports::InventoryLedgerRow;

// Qt Test keeps column values in its own table by type, so the vector needs a metatype before
// addColumn and QFETCH can use it. The declaration has to stand at global scope, ahead of that
// use.
Q_DECLARE_METATYPE(std::vector<InventoryLedgerRow>)

class tst_InventoryRules : public QObject {
  Q_OBJECT

private slots:
  // "text" is the imported field, "current" the stored list and "length" the limit for the whole
  // result. The text is added to the list unless it begins or ends with a bar, which makes it
  // replace the list.
  void mergeModels_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("merged");
    QTest::newRow("appended, sorted ignoring case") << "beta"
                                                    << "Zeta|alpha" << 5000 << "alpha|beta|Zeta";
    QTest::newRow("leading bar replaces") << "|X1"
                                          << "A|B" << 5000 << "X1";
    QTest::newRow("trailing bar replaces") << "X1|"
                                           << "A|B" << 5000 << "X1";
    // Blanks around a model are trimmed and MK2 counts as a repeat of Mk2, so two models remain,
    // sorted as c3 and Mk2.
    QTest::newRow("same model twice, first form stays") << "|Mk2|MK2| c3 "
                                                        << "" << 5000 << "c3|Mk2";
    // The stored spelling wins over the imported one.
    QTest::newRow("already listed in another case") << "ALPHA"
                                                    << "alpha" << 5000 << "alpha";
    // The limit of 40 applies to a single model and is separate from the total length, which at
    // 5000 plays no part here.
    QTest::newRow("cut to 40") << QString(45, QLatin1Char('m')) << "" << 5000
                               << QString(40, QLatin1Char('m'));
    // The full list has 14 characters. Its first 10 are "AAAA|BBBB|", and dropping the bar at the
    // end leaves 9.
    QTest::newRow("cut to the total, no trailing bar") << "|AAAA|BBBB|CCCC"
                                                       << "" << 10 << "AAAA|BBBB";
    // Nothing is added or removed, yet the stored list still comes back sorted.
    QTest::newRow("empty text keeps the list") << ""
                                               << "B|A" << 5000 << "A|B";
    // A lone bar counts as a replacing bar with no models behind it, which is how a file clears
    // the list, unlike an empty field.
    QTest::newRow("only bars empties the list") << "|"
                                                << "A|B" << 5000 << "";
  }
  void mergeModels() {
    QFETCH(QString, text);
    QFETCH(QString, current);
    QFETCH(int, length);
    QFETCH(QString, merged);
    QCOMPARE(referenceimports::MergeModelsList(text, current, length), merged);
  }

  // A row holds quantity, price and a flag. The flag is set on the row that takes the old stock
  // out at the old average when the average changes, and stays clear on ordinary postings.
  void ledgerRows_data() {
    QTest::addColumn<bool>("newItem");
    QTest::addColumn<double>("oldQuantity");
    QTest::addColumn<double>("oldAverage");
    QTest::addColumn<double>("newQuantity");
    QTest::addColumn<double>("newAverage");
    QTest::addColumn<std::vector<InventoryLedgerRow>>("rows");
    using Rows = std::vector<InventoryLedgerRow>;
    QTest::newRow("new with stock") << true << 0.0 << 0.0 << 5.0 << 2.0 << Rows{{5, 2, false}};
    QTest::newRow("new without stock") << true << 0.0 << 0.0 << 0.0 << 2.0 << Rows{};
    // With the same average the difference is enough: 8 - 5 = 3 pieces at 2.
    QTest::newRow("more stock") << false << 5.0 << 2.0 << 8.0 << 2.0 << Rows{{3, 2, false}};
    QTest::newRow("revalued") << false << 5.0 << 2.0 << 5.0 << 2.5
                              << Rows{{-5, 2, true}, {5, 2.5, false}};
    // The two rows add up to 7 - 5 = 2, the real change in stock, while the value moves from 5 at
    // 2 to 7 at 2.5.
    QTest::newRow("revalued, more stock")
        << false << 5.0 << 2.0 << 7.0 << 2.5 << Rows{{-5, 2, true}, {7, 2.5, false}};
    // A new average without stock before or after has nothing to revalue, so no rows with a
    // quantity of zero are made.
    QTest::newRow("no stock, revalued") << false << 0.0 << 2.0 << 0.0 << 2.5 << Rows{};
    // The old stock goes out with the flag set; the second row is left out because nothing comes
    // back in.
    QTest::newRow("revalued to zero") << false << 5.0 << 2.0 << 0.0 << 2.5 << Rows{{-5, 2, true}};
    // The drop to zero is posted, so the ledger adds up to the stock.
    QTest::newRow("to zero") << false << 5.0 << 2.0 << 0.0 << 2.0 << Rows{{-5, 2, false}};
    QTest::newRow("unchanged") << false << 5.0 << 2.0 << 5.0 << 2.0 << Rows{};
  }
  void ledgerRows() {
    QFETCH(bool, newItem);
    QFETCH(double, oldQuantity);
    QFETCH(double, oldAverage);
    QFETCH(double, newQuantity);
    QFETCH(double, newAverage);
    QFETCH(std::vector<InventoryLedgerRow>, rows);
    // The vectors are compared whole, so the number of rows and their order count as well as their
    // values.
    QVERIFY(referenceimports::InventoryLedgerRows(newItem, oldQuantity, oldAverage, newQuantity,
                                                  newAverage) == rows);
  }

  // The back ends with a test peer run these statements; SQL Server's
  // forms are only written.
  void sqlServerStatusStatements() {
    // Both statements are built before the format is put back, and the comparisons come after
    // that. A failing QCOMPARE returns at once and would otherwise leave the changed format to
    // later tests.
    const int saved = gDatabaseFormat;
    gDatabaseFormat = 2;
    const QString status = mod35Import::InventoryStatusSQL();
    const QString onOrder = mod35Import::InventoryOnOrderStatusSQL();
    gDatabaseFormat = saved;
    // The first matching branch wins, so the order matters. The test for a minimum above zero
    // keeps an item with quantity 0 and minimum 0 from getting 3; it falls through to 0.
    const QString code = QStringLiteral(
        "CASE WHEN InvQuantity<InvMinRequired THEN 4 WHEN InvQuantity=InvMinRequired AND "
        "InvMinRequired>0 THEN 3 WHEN InvQuantity<>0 THEN 1 ELSE 0 END");
    // The repeated expression in the WHERE clause limits the update to items whose status differs.
    QCOMPARE(status, QStringLiteral("UPDATE Inventory SET InvStatus=") + code +
                         QStringLiteral(" WHERE InvStatus<>") + code);
    // This has to run after the first statement, which has no branch giving 2 and would overwrite
    // the status of items on order.
    QCOMPARE(onOrder,
             QStringLiteral("UPDATE Inventory SET InvStatus=2 FROM Inventory,PODetails WHERE "
                            "(InvPartNo=POPartNo) AND (InvLocation=POLocation) AND "
                            "(POQtyOrdered>POQtyReceived) AND (SessionID=0) AND (InvStatus<>2)"));
  }
};

MDR_TEST(tst_InventoryRules)
#include "tst_InventoryRules.moc"
