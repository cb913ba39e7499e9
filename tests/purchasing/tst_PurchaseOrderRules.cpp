// The rules of ordering one item: needed and ordered quantity, price, make
// and model of a new line.
#include "mdrtest.h"
#include "purchasing/mod35ScheduledPurchaseOrders.h"

#include <QTest>

using namespace mod35ScheduledPurchaseOrders;

// Each rule is a plain function of its arguments, so the tests fill a LowStockItem by hand and
// need no shop database. Quantity and price run from data rows; make and model fit in one slot.
class tst_PurchaseOrderRules : public QObject {
  Q_OBJECT

private slots:
  void quantity_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("minimumOrder");
    QTest::addColumn<double>("onOrder");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("current"); // -1: a new line
    QTest::addColumn<double>("expected");
    // The need is the minimum less the stock, 5 - 2 = 3. The larger of the need and the minimum
    // order is taken, here 3 against 1.
    QTest::newRow("minimum order 0 counts as 1, needed wins")
        << 2 << 2.0 << 5.0 << 0.0 << 0.0 << 2 << -1.0 << 3.0;
    QTest::newRow("minimum order wins") << 2 << 2.0 << 5.0 << 10.0 << 0.0 << 2 << -1.0 << 10.0;
    // The need is 5 - 5 = 0, so the minimum order, counted as 1, decides.
    QTest::newRow("at the minimum: one unit") << 0 << 5.0 << 5.0 << 0.0 << 0.0 << 2 << -1.0 << 1.0;
    // Rule 1 takes both the stock and what is on order from the minimum: 5 - (2 + 1) = 2. The next
    // row has the same figures under rule 2 and needs 3.
    QTest::newRow("on order counts as stock") << 1 << 2.0 << 5.0 << 0.0 << 1.0 << 2 << -1.0 << 2.0;
    QTest::newRow("on order ignored under rule 2")
        << 2 << 2.0 << 5.0 << 0.0 << 1.0 << 2 << -1.0 << 3.0;
    // 5 - 2.5 = 2.5 must become 3 at 0 decimals; rounding halves to even would give 2.
    QTest::newRow("halves away from zero") << 2 << 2.5 << 5.0 << 0.0 << 0.0 << 0 << -1.0 << 3.0;
    QTest::newRow("two decimals kept") << 2 << 1.125 << 5.0 << 0.0 << 0.0 << 2 << -1.0 << 3.88;
    QTest::newRow("negative stock, minimum 0")
        << 0 << -1.0 << 0.0 << 0.0 << 0.0 << 2 << -1.0 << 1.0;
    // The need of 5 + 15000 = 15005 is cut to 9999.
    QTest::newRow("new line capped") << 2 << -15000.0 << 5.0 << 0.0 << 0.0 << 2 << -1.0 << 9999.0;
    QTest::newRow("cap is 9999 exactly")
        << 2 << 0.0 << 10000.0 << 0.0 << 0.0 << 2 << -1.0 << 9999.0;
    // The need is 10 - (1 + 5) = 4. The line of 3 becomes 4, the larger of the two and not their
    // sum.
    QTest::newRow("existing line raised") << 1 << 1.0 << 10.0 << 0.0 << 5.0 << 2 << 3.0 << 4.0;
    QTest::newRow("existing larger line kept") << 2 << 2.0 << 5.0 << 0.0 << 0.0 << 2 << 8.0 << 8.0;
    // The shop's own quantity on an open order is never lowered.
    QTest::newRow("existing line above the cap kept")
        << 2 << 0.0 << 20.0 << 0.0 << 0.0 << 2 << 12000.0 << 12000.0;
    // The need of 20005 is cut to 9999 before it is compared with the 50 on the line.
    QTest::newRow("existing line below the cap, need above it")
        << 2 << -20000.0 << 5.0 << 0.0 << 0.0 << 2 << 50.0 << 9999.0;
  }
  void quantity() {
    QFETCH(int, rule);
    QFETCH(double, stock);
    QFETCH(double, minimum);
    QFETCH(double, minimumOrder);
    QFETCH(double, onOrder);
    QFETCH(int, decimals);
    QFETCH(double, current);
    QFETCH(double, expected);
    LowStockItem item;
    item.InvQuantity = stock;
    item.InvMinRequired = minimum;
    item.InvMinOrder = minimumOrder;
    item.QtyOnOrder2 = onOrder;
    // Null tells OrderedQuantity that there is no line yet; a number, even 0, would be the
    // quantity of an existing line.
    const rt::Variant have = current < 0 ? rt::Variant::null() : rt::Variant(current);
    const rt::Variant q =
        OrderedQuantity(item.InvMinOrder, NeededQuantity(item, rule, decimals), have);
    QCOMPARE(rt::CDbl(q), expected);
  }

  void price_data() {
    QTest::addColumn<int>("pricing");
    QTest::addColumn<rt::Variant>("average");
    QTest::addColumn<rt::Variant>("last");
    QTest::addColumn<double>("expected");
    // Code 0 prefers the average and code 1 the last price. A preferred price that is 0 or null
    // gives way to the other one.
    QTest::newRow("average") << 0 << rt::Variant(7.25) << rt::Variant(8.0) << 7.25;
    QTest::newRow("average 0: last") << 0 << rt::Variant(0.0) << rt::Variant(12.5) << 12.5;
    QTest::newRow("average empty: last") << 0 << rt::Variant::null() << rt::Variant(12.5) << 12.5;
    QTest::newRow("last") << 1 << rt::Variant(7.25) << rt::Variant(8.0) << 8.0;
    QTest::newRow("last 0: average") << 1 << rt::Variant(7.25) << rt::Variant(0.0) << 7.25;
  }
  void price() {
    QFETCH(int, pricing);
    QFETCH(rt::Variant, average);
    QFETCH(rt::Variant, last);
    QFETCH(double, expected);
    LowStockItem item;
    item.InvAvgBuyPrice = average;
    item.InvLastBuyPrice = last;
    QCOMPARE(rt::CDbl(LinePrice(item, pricing)), expected);
  }

  // The vendor's make wins when the flag is true, the item's own when it is false. With a null
  // flag and no make on the item, the vendor's make fills the gap.
  void makeAndModel() {
    QCOMPARE(LineMake(rt::Variant(true), QStringLiteral("BETA"), QStringLiteral("ACME")),
             QStringLiteral("BETA"));
    QCOMPARE(LineMake(rt::Variant(false), QStringLiteral("BETA"), QStringLiteral("ACME")),
             QStringLiteral("ACME"));
    QCOMPARE(LineMake(rt::Variant::null(), QStringLiteral("BETA"), QString()),
             QStringLiteral("BETA"));
    // The models are one text parted by "|". The first part is taken, which is the whole text when
    // there is no bar.
    QCOMPARE(FirstModel(QStringLiteral("X1|X2")), QStringLiteral("X1"));
    QCOMPARE(FirstModel(QStringLiteral("X1")), QStringLiteral("X1"));
    QCOMPARE(FirstModel(QString()), QString());
  }
};

MDR_TEST(tst_PurchaseOrderRules)
#include "tst_PurchaseOrderRules.moc"
