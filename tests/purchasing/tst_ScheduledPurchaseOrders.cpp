// The purchase-order run on the embedded database and on the MariaDB peer:
// a shop with three locations, four vendors and open orders, items below
// their minimum; what the run orders, that a second run orders nothing
// more, and that a failing item leaves nothing of itself behind.
#include "../app/AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "database/mod35General.h"
#include "purchasing/PurchaseOrderQueries.h"
#include "purchasing/mod35ScheduledPurchaseOrders.h"

#include <QTest>

using namespace mod35ScheduledPurchaseOrders;

namespace {

const int kProcessId = 4; // the template's row of process type 5

// The helpers below paste their arguments into SQL text, so the test data must be free of quotes
// and of percent signs followed by digits.
void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

// -1 stands for no row as well as for a null value. Tests use it to show that a line does not
// exist.
double number(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() || rs.value(0).isNull() ? -1 : rt::CDbl(rs.value(0));
}

// Unlike number(), only a missing row is special here; a null goes through TextOf().
QString text(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? QStringLiteral("<none>") : rt::TextOf(rs.value(0));
}

// Takes the statement from the word FROM onwards, so a caller can count with a condition or
// without one.
int count(const QString &fromWhere) {
  return int(number(QStringLiteral("SELECT COUNT(*) ") + fromWhere));
}

// The literal for true that is pasted into the inserts; false is written as 0.
QString t() {
  return mod35General::SQLTrue();
}

// The marker %2 appears three times and is replaced everywhere by the name, which gives notes such
// as "Public Alpha Parts". Copying is on for the public notes and off for the private ones, and
// the run's test expects exactly that on a new order.
void addVendor(int no, const QString &name, bool singleMake, const QString &defaultMake) {
  exec(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCity,VendShipVia,VendSingleMake,"
                      "VendDefaultMake,VendPrintNotes,VendCopyPublicNotes,VendPrivateNotes,"
                      "VendCopyPrivateNotes) VALUES (%1,'%2','Springfield','Courier',%3,'%4',"
                      "'Public %2',%5,'Private %2',0)")
           .arg(no)
           .arg(name)
           .arg(singleMake ? t() : QStringLiteral("0"))
           .arg(defaultMake)
           .arg(t()));
}

// The sharing code decides where a line may go: 0 onto one open order for all locations, 1 onto an
// open order for the same location, 2 onto no shared order.
void addVendInternet(int no, bool noAutoPO, int sharing) {
  exec(QStringLiteral("INSERT INTO VendInternet (VendNo,VendNoAutoPO,VendAutoPOLocations) "
                      "VALUES (%1,%2,%3)")
           .arg(no)
           .arg(noAutoPO ? t() : QStringLiteral("0"))
           .arg(sharing));
}

// The vendor name "existing" differs from the names in Vendors, so orders made here can be told
// from those the run creates.
void addOrder(int poNo, int vendor, int status) {
  exec(QStringLiteral("INSERT INTO PurchaseOrders (PONo,POVendNo,POStatus,POVendName) "
                      "VALUES (%1,%2,%3,'existing')")
           .arg(poNo)
           .arg(vendor)
           .arg(status));
}

// A session number other than 0 marks a line that is being edited. Such a line neither counts as
// on order nor is changed by the run.
void addLine(int poNo, const QString &part, int location, double ordered, double received,
             double price, int session = 0) {
  exec(QStringLiteral("INSERT INTO PODetails (PONo,POPartNo,POLocation,POQtyOrdered,"
                      "POQtyReceived,POBuyPrice,SessionID) VALUES (%1,'%2',%3,%4,%5,%6,%7)")
           .arg(poNo)
           .arg(part)
           .arg(location)
           .arg(ordered)
           .arg(received)
           .arg(price)
           .arg(session));
}

// %1 also builds the description and the vendor's part number, and Qt reads %10 as one marker and
// not as %1 followed by a 0. InvStatus is left to the column's default, which the run's test
// expects to be 0 for items that are not ordered.
void addItem(const QString &part, int location, double stock, double minimum, double minOrder,
             double average, double last, const QString &make, const QString &models, int vendor) {
  exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
                      "InvMinRequired,InvMinOrder,InvAvgBuyPrice,InvLastBuyPrice,InvMake,"
                      "InvModels,InvVendNo1,InvVendorPartNo1) VALUES ('%1',%2,'Item %1',%3,%4,"
                      "%5,%6,%7,'%8','%9',%10,'V-%1')")
           .arg(part)
           .arg(location)
           .arg(stock)
           .arg(minimum)
           .arg(minOrder)
           .arg(average)
           .arg(last)
           .arg(make)
           .arg(models)
           .arg(vendor));
}

// Three locations (0 MAIN, 1 EAST, 2 WEST); vendor 1000001 shares open
// orders per location, 1000002 one order for all, 1000003 none; 1000004
// takes no automatic orders and 1000005 has no internet row.
void buildShop() {
  // Each location starts with the same next number, so new orders can be recognised by numbers
  // from 10000100 on.
  exec(QStringLiteral("UPDATE Company SET CoID='MAIN',NextPONo=10000100 WHERE CoKey=0"));
  exec(QStringLiteral("INSERT INTO Company (CoKey,CoID,NextPONo) VALUES (1,'EAST',10000100)"));
  exec(QStringLiteral("INSERT INTO Company (CoKey,CoID,NextPONo) VALUES (2,'WEST',10000100)"));
  gMultiLocation = true;

  addVendor(1000001, QStringLiteral("Alpha Parts"), false, QString());
  addVendor(1000002, QStringLiteral("Beta Supply"), true, QStringLiteral("BETA"));
  addVendor(1000003, QStringLiteral("Gamma Wholesale"), false, QStringLiteral("GAMMA"));
  addVendor(1000004, QStringLiteral("Delta"), false, QString());
  addVendor(1000005, QStringLiteral("Epsilon"), false, QString());
  addVendInternet(1000001, false, 1);
  addVendInternet(1000002, false, 0);
  addVendInternet(1000003, false, 2);
  addVendInternet(1000004, true, 0);

  addOrder(10000001, 1000001, 0);
  // Together with the 2 on order 10000004, 5 of A-100 are on order at location 1. With 1 in stock
  // and a minimum of 10 the need is 4, so this line of 3 is raised to 4.
  addLine(10000001, QStringLiteral("A-100"), 1, 3, 0, 4.5);
  addLine(10000001, QStringLiteral("A-300"), 2, 5, 0, 1.5, 57); // being edited: not on order
  addOrder(10000002, 1000002, 0);
  // Fully received, so nothing of it is still to come. The line keeps the vendor's order open for
  // B-100 and G-100, although it belongs to location 2.
  addLine(10000002, QStringLiteral("B-900"), 2, 1, 1, 1);
  addOrder(10000003, 1000003, 1); // closed
  addLine(10000003, QStringLiteral("C-100"), 0, 2, 3, 3);
  addOrder(10000004, 1000001, 0);
  addLine(10000004, QStringLiteral("A-100"), 1, 2, 0, 4.5);

  // Ordered by the run:
  addItem(QStringLiteral("A-100"), 1, 1, 10, 0, 5, 6, QStringLiteral("ACME"), QStringLiteral("X1"),
          1000001);
  // The need is 4, but the minimum order of 10 wins. The models text holds two entries, of which
  // the first goes onto the line.
  addItem(QStringLiteral("A-200"), 1, 0, 4, 10, 7.25, 8, QStringLiteral("ACME"),
          QStringLiteral("X1|X2"), 1000001);
  // The 5 in the edited line do not count, so the need is 3 - 2 = 1.
  addItem(QStringLiteral("A-300"), 2, 2, 3, 0, 1.5, 1.75, QString(), QString(), 1000001);
  // There is no average price, so the last one, 12.5, is used. The vendor has a single make, so
  // BETA replaces the item's ACME.
  addItem(QStringLiteral("B-100"), 0, 1, 2, 0, 0, 12.5, QStringLiteral("ACME"), QString(), 1000002);
  // The stock equals the minimum: the need is 0 and one unit is ordered.
  addItem(QStringLiteral("G-100"), 1, 5, 5, 0, 0.1, 0.1, QStringLiteral("ACME"), QString(),
          1000002);
  // The item has no make, so the vendor's GAMMA is used. The need is 2, as the line on the closed
  // order leaves nothing to come.
  addItem(QStringLiteral("C-100"), 0, 0, 2, 0, 3, 3, QString(), QStringLiteral("M1|M2"), 1000003);
  // Stock below zero is low even with a minimum of 0: the need is 0 - (-1) = 1.
  addItem(QStringLiteral("C-200"), 2, -1, 0, 0, 9, 9, QStringLiteral("ZED"), QString(), 1000003);
  // Never ordered:
  addItem(QStringLiteral("D-100"), 0, 0, 5, 0, 1, 1, QString(), QString(), 1000004);
  // These two have no vendor to order from: vendor 1000005 lacks an internet row, and the number 0
  // names no vendor.
  addItem(QStringLiteral("E-100"), 0, 0, 5, 0, 1, 1, QString(), QString(), 1000005);
  addItem(QStringLiteral("F-100"), 0, 0, 5, 0, 1, 1, QString(), QString(), 0);
  // The stock is above the minimum here; C-300 below has neither stock nor a minimum, and 0
  // against 0 is not low.
  addItem(QStringLiteral("H-100"), 0, 10, 5, 0, 1, 1, QString(), QString(), 1000001);
  addItem(QStringLiteral("C-300"), 0, 0, 0, 0, 1, 1, QString(), QString(), 1000003);
}

double lineQuantity(int poNo, const QString &part) {
  // Leaves out lines that are being edited, so -1 can mean that the only line of the part belongs
  // to a session.
  return number(QStringLiteral("SELECT POQtyOrdered FROM PODetails WHERE (PONo=%1) AND "
                               "(POPartNo='%2') AND (SessionID=0)")
                    .arg(poNo)
                    .arg(part));
}

// The new order of the part's line (numbers from 10000100 on).
int newOrderOf(const QString &part) {
  // The result is -1 when the part has no such line, so comparing it with 10000100 also proves
  // that the line exists.
  return int(number(QStringLiteral("SELECT PONo FROM PODetails WHERE (PONo>=10000100) AND "
                                   "(POPartNo='%1')")
                        .arg(part)));
}

int logCount(const QString &message) {
  // The whole message must match, so messages that carry a part number are looked up with their
  // full text.
  return count(QStringLiteral("FROM VavarazoRozezuvLog WHERE LogMessage='") +
               mod35General::QuoteSQLText(message) + QStringLiteral("'"));
}

} // namespace

// Each test fills a new shop with the helpers above, calls the run directly, and then reads
// orders, items and the log back with SQL of its own. The selection test stops at the queries and
// does not run anything, and the last test goes through the queue runner. The fixture's globals
// are set in open() and taken back in cleanup().
class tst_ScheduledPurchaseOrders : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;

  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    // The tests call the run without the queue runner, so the process number and the log level
    // have to be set here. The failure test later looks for its log line under this process
    // number.
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    gProgressStarted = false;
    return true;
  }

  // Options are stored as text, as in "0" for a location that is switched off.
  void option(const QString &name, const QString &value) {
    mod35Scheduler::SaveQueueProcessOption(mdrapp::ptPurchaseOrders, name, rt::Variant(value));
  }

  static void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

private slots:
  // The process number, log level and location switch are global and would reach the next test if
  // they were left set.
  void cleanup() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    gMultiLocation = false;
    shop_.close();
  }

  void ordersLowStockItems_data() { backends(); }
  void ordersLowStockItems() {
    OPEN_BACKEND();
    buildShop();
    // No option is stored, so the defaults apply: an item at its minimum counts as low, and what
    // is on order counts as stock.
    QVERIFY(ProcessScheduledPurchaseOrders());

    // Already on the lowest open order at that location: raised, price kept.
    QCOMPARE(lineQuantity(10000001, QStringLiteral("A-100")), 4.0);
    QCOMPARE(
        number("SELECT POBuyPrice FROM PODetails WHERE (PONo=10000001) AND (POPartNo='A-100')"),
        4.5);
    // Order 10000004 has the same part at the same location. The lower order number is the one
    // that is raised, so this line keeps its 2.
    QCOMPARE(lineQuantity(10000004, QStringLiteral("A-100")), 2.0);
    // Per-location sharing: onto the order with a line at location 1.
    QCOMPARE(lineQuantity(10000001, QStringLiteral("A-200")), 10.0);
    QCOMPARE(text("SELECT POModel FROM PODetails WHERE POPartNo='A-200'"), QStringLiteral("X1"));
    QCOMPARE(text("SELECT POMake FROM PODetails WHERE POPartNo='A-200'"), QStringLiteral("ACME"));
    QCOMPARE(number("SELECT POBuyPrice FROM PODetails WHERE POPartNo='A-200'"), 7.25);
    // The line at location 2 is being edited elsewhere: a new order.
    const int a300 = newOrderOf(QStringLiteral("A-300"));
    QVERIFY(a300 >= 10000100);
    // -1 means that order 10000001 did not get a second, unlocked line for the part; the next
    // check shows the edited line unchanged.
    QCOMPARE(lineQuantity(10000001, QStringLiteral("A-300")), -1.0);
    QCOMPARE(number(QStringLiteral("SELECT POQtyOrdered FROM PODetails WHERE SessionID=57")), 5.0);
    QCOMPARE(lineQuantity(a300, QStringLiteral("A-300")), 1.0);
    QCOMPARE(text(QStringLiteral("SELECT POVendName FROM PurchaseOrders WHERE PONo=%1").arg(a300)),
             QStringLiteral("Alpha Parts"));
    QCOMPARE(
        text(QStringLiteral("SELECT POPrintNotes FROM PurchaseOrders WHERE PONo=%1").arg(a300)),
        QStringLiteral("Public Alpha Parts"));
    // The vendor has private notes, but copying them is off, so the new order has none.
    QCOMPARE(
        text(QStringLiteral("SELECT POPrivateNotes FROM PurchaseOrders WHERE PONo=%1").arg(a300)),
        QString());
    QCOMPARE(number(QStringLiteral("SELECT POStatus FROM PurchaseOrders WHERE PONo=%1").arg(a300)),
             0.0);
    QVERIFY(number(QStringLiteral("SELECT POExportRecordChanged FROM PurchaseOrders WHERE PONo=%1")
                       .arg(a300)) != 0);
    // A missing date would read as -1 and fail here.
    QVERIFY(number(QStringLiteral("SELECT PODate FROM PurchaseOrders WHERE PONo=%1").arg(a300)) >
            0);
    // One order for all locations: both onto the vendor's open order, the
    // vendor's one make, the last price when there is no average.
    QCOMPARE(lineQuantity(10000002, QStringLiteral("B-100")), 1.0);
    QCOMPARE(lineQuantity(10000002, QStringLiteral("G-100")), 1.0);
    QCOMPARE(text("SELECT POMake FROM PODetails WHERE POPartNo='B-100'"), QStringLiteral("BETA"));
    QCOMPARE(number("SELECT POBuyPrice FROM PODetails WHERE POPartNo='B-100'"), 12.5);
    // No sharing: an order of its own for each item.
    const int c100 = newOrderOf(QStringLiteral("C-100"));
    const int c200 = newOrderOf(QStringLiteral("C-200"));
    // The three orders must differ from each other: vendor 1000003 shares no order between C-100
    // and C-200, and A-300 belongs to another vendor.
    QVERIFY(c100 >= 10000100 && c200 >= 10000100 && c100 != c200 && c100 != a300 && c200 != a300);
    QCOMPARE(lineQuantity(c100, QStringLiteral("C-100")), 2.0);
    QCOMPARE(text("SELECT POMake FROM PODetails WHERE POPartNo='C-100' AND PONo>=10000100"),
             QStringLiteral("GAMMA"));
    QCOMPARE(text("SELECT POModel FROM PODetails WHERE POPartNo='C-100' AND PONo>=10000100"),
             QStringLiteral("M1"));
    QCOMPARE(lineQuantity(c200, QStringLiteral("C-200")), 1.0);
    QCOMPARE(text("SELECT POMake FROM PODetails WHERE POPartNo='C-200'"), QStringLiteral("ZED"));
    // Three new orders from the series, and nothing for the other items.
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders")), 7);
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders WHERE PONo>=10000100 AND PONo<=10000102")),
             3);
    // One part for each reason not to order: the vendor's switch, no internet row, no vendor,
    // enough stock, and 0 against a minimum of 0.
    for (const char *part : {"D-100", "E-100", "F-100", "H-100", "C-300"}) {
      QCOMPARE(count(QStringLiteral("FROM PODetails WHERE POPartNo='%1'").arg(QLatin1String(part))),
               0);
      QCOMPARE(number(QStringLiteral("SELECT InvStatus FROM Inventory WHERE InvPartNo='%1'")
                          .arg(QLatin1String(part))),
               0.0);
    }
    // Every ordered item is marked as on order.
    QCOMPARE(
        count(QStringLiteral("FROM Inventory WHERE (InvStatus=2) AND (InvExportRecordChanged<>0) "
                             "AND (InvDateRecordUpdated IS NOT NULL)")),
        7);
    // One transaction for each item, so seven items give seven commits. The failure test relies on
    // this.
    QCOMPARE(logCount(QStringLiteral("Committed purchase order transaction")), 7);
    // The message names the location by its identifier, WEST, and not by its key 2.
    QCOMPARE(logCount(QStringLiteral("Ordering part number 'C-200' (Item C-200) for inventory "
                                     "location 'WEST' from vendor 1000003")),
             1);
    QCOMPARE(count(QStringLiteral("FROM VavarazoRozezuvLog WHERE LogErrType<>0")), 0);

    // A second run puts nothing more on order.
    const int lines = count(QStringLiteral("FROM PODetails"));
    // Lines and total are both compared, since a raised quantity would not change the number of
    // lines. A-100 now has 4 + 2 = 6 on order and a need of 10 - 1 - 6 = 3; that is below the 4 on
    // its line, which therefore stays.
    const double total = number(QStringLiteral("SELECT SUM(POQtyOrdered) FROM PODetails"));
    QVERIFY(ProcessScheduledPurchaseOrders());
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders")), 7);
    QCOMPARE(count(QStringLiteral("FROM PODetails")), lines);
    QCOMPARE(number(QStringLiteral("SELECT SUM(POQtyOrdered) FROM PODetails")), total);
  }

  // The shop's own quantity above the cap stays; a new line is capped.
  void neverLowersAQuantity_data() { backends(); }
  void neverLowersAQuantity() {
    OPEN_BACKEND();
    buildShop();
    exec(QStringLiteral("UPDATE PODetails SET POQtyOrdered=12000 WHERE (PONo=10000001) AND "
                        "(POPartNo='A-100')"));
    exec(QStringLiteral(
        "UPDATE Inventory SET InvMinRequired=20000 WHERE InvPartNo IN ('A-100','C-100')"));
    // Rule 2 leaves out what is on order, so A-100 needs 20000 - 1 = 19999, cut to 9999. That is
    // still below the 12000 on the line. C-100 has no open line and gets the cut quantity itself.
    option(QStringLiteral("AlreadyOrdered"), QStringLiteral("2"));
    QVERIFY(ProcessScheduledPurchaseOrders());
    QCOMPARE(lineQuantity(10000001, QStringLiteral("A-100")), 12000.0);
    QCOMPARE(lineQuantity(newOrderOf(QStringLiteral("C-100")), QStringLiteral("C-100")), 9999.0);
  }

  void locationSwitches_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("off");     // locations switched off
    QTest::addColumn<QString>("ordered"); // parts that get a line
    // In alphabetical order, because the query at the end sorts by part number and the two texts
    // are compared as they stand.
    const QString all = QStringLiteral("A-100 A-200 A-300 B-100 C-100 C-200 G-100");
    for (const QString &backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      QTest::newRow(qPrintable(backend + QStringLiteral(" all on"))) << backend << QString() << all;
      // Location 2 holds A-300 and C-200, which are the two parts missing here and the only ones
      // ordered in the next row.
      QTest::newRow(qPrintable(backend + QStringLiteral(" west off")))
          << backend << QStringLiteral("2") << QStringLiteral("A-100 A-200 B-100 C-100 G-100");
      QTest::newRow(qPrintable(backend + QStringLiteral(" main and east off")))
          << backend << QStringLiteral("0 1") << QStringLiteral("A-300 C-200");
      QTest::newRow(qPrintable(backend + QStringLiteral(" all off")))
          << backend << QStringLiteral("0 1 2") << QString();
    }
  }
  void locationSwitches() {
    OPEN_BACKEND();
    QFETCH(QString, off);
    QFETCH(QString, ordered);
    buildShop();
    for (const QString &key : off.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // Builds the key as locationKey() does: "2" becomes Location00000002. Locations that are not
      // named keep no stored switch and stay on.
      option(QStringLiteral("Location") + key.rightJustified(8, QLatin1Char('0')),
             QStringLiteral("0"));
    }
    QVERIFY(ProcessScheduledPurchaseOrders());
    QStringList got;
    // An ordered item has status 2, so the items themselves tell what the run took, whichever
    // order the line went to.
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT InvPartNo FROM Inventory WHERE InvStatus=2 ORDER BY InvPartNo"));
    for (; !rs.Eof(); rs.MoveNext()) {
      got << rt::TextOf(rs.value(0));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), ordered);
    // Switching off all the locations is a warning and not a critical error, and the run still
    // reports success above.
    QCOMPARE(count(QStringLiteral("FROM VavarazoRozezuvLog WHERE LogErrType=3")), 0);
    QCOMPARE(logCount(QStringLiteral("Warning: No inventory locations selected")),
             off == QLatin1String("0 1 2") ? 1 : 0);
    // Four orders and five lines are what buildShop() puts in, so the run has added nothing.
    if (ordered.isEmpty()) {
      QCOMPARE(count(QStringLiteral("FROM PurchaseOrders")), 4);
      QCOMPARE(count(QStringLiteral("FROM PODetails")), 5);
    }
  }

  // Which items the selection takes, by rule and threshold, on the engine.
  void selection_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("ordered"); // on a line with nothing received; 0: no line
    QTest::addColumn<bool>("selected");
    for (const QString &backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      // Gives back a pointer because a row can't be copied; the name carries the engine so that a
      // failure shows where it happened.
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
      };
      *row("rule 0, something on order") << backend << 0 << 0 << -5.0 << 5.0 << 2.0 << false;
      *row("rule 0, nothing on order") << backend << 0 << 0 << 3.0 << 5.0 << 0.0 << true;
      *row("rule 1 at the minimum with on order") << backend << 1 << 0 << 3.0 << 5.0 << 2.0 << true;
      *row("rule 1 low only at the minimum") << backend << 1 << 1 << 3.0 << 5.0 << 2.0 << false;
      *row("rule 1 above the minimum with on order")
          << backend << 1 << 0 << 4.0 << 5.0 << 2.0 << false;
      *row("rule 2 ignores on order") << backend << 2 << 0 << 4.0 << 5.0 << 2.0 << true;
      *row("minimum 0, stock 0") << backend << 2 << 0 << 0.0 << 0.0 << 0.0 << false;
      *row("minimum 0, stock -1") << backend << 2 << 0 << -1.0 << 0.0 << 0.0 << true;
      *row("low only, at the minimum") << backend << 2 << 1 << 5.0 << 5.0 << 0.0 << false;
    }
  }
  void selection() {
    OPEN_BACKEND();
    QFETCH(int, rule);
    QFETCH(int, threshold);
    QFETCH(double, stock);
    QFETCH(double, minimum);
    QFETCH(double, ordered);
    QFETCH(bool, selected);
    addVendor(1000001, QStringLiteral("Alpha"), false, QString());
    addVendInternet(1000001, false, 0);
    addItem(QStringLiteral("P-1"), 0, stock, minimum, 0, 1, 1, QString(), QString(), 1000001);
    if (ordered > 0) {
      // The order has status 3 and not 0, and the rows under rule 1 still expect its 2 to count as
      // on order.
      addOrder(10000001, 1000001, 3);
      addLine(10000001, QStringLiteral("P-1"), 0, ordered, 0, 1);
      // Over-received lines and other locations add nothing.
      addLine(10000001, QStringLiteral("P-1"), 0, 1, 4, 1);
      // Counted in, these 9 would make 11 on order, and the line before, with 1 - 4 = -3, would
      // turn 2 into -1. QtyOnOrder2 must come out as 2.
      addLine(10000001, QStringLiteral("P-1"), 1, 9, 0, 1);
    }
    namespace q = purchaseorderqueries;
    // The count and the list are separate queries and must agree on the same items, so both are
    // checked against the one expected answer.
    QCOMPARE(number(q::CountQuery(rule, threshold, QString())), selected ? 1.0 : 0.0);
    ado::Recordset rs = gShopConnection.OpenReadOnly(q::ItemQuery(rule, threshold, QString()));
    QCOMPARE(rs.RecordCount(), selected ? 1 : 0);
    // Under rule 2 the amount on order plays no part, so the column is not compared there.
    if (selected && rule != 2) {
      QCOMPARE(rt::CDbl(rs.value(QStringLiteral("QtyOnOrder2"))), ordered);
    }
  }

  // The line of the failing item cannot be stored (its model is longer
  // than the column): its new order and number are undone, the items
  // before it stay ordered, the run ends with a critical error.
  void failureLeavesNoHalfOrder_data() { backends(); }
  void failureLeavesNoHalfOrder() {
    OPEN_BACKEND();
    buildShop();
    // The long text stands before the bar, so FirstModel() passes on all 45 characters to the
    // line. The failure thus comes when the line is written, after the new order has been made.
    exec(QStringLiteral("UPDATE Inventory SET InvModels='%1|M2' WHERE InvPartNo='C-100'")
             .arg(QString(45, QLatin1Char('M'))));
    QVERIFY(!ProcessScheduledPurchaseOrders());

    // The closed order from buildShop() also has a C-100 line, hence the limit to new order
    // numbers.
    QCOMPARE(count(QStringLiteral("FROM PODetails WHERE POPartNo='C-100' AND PONo>=10000100")), 0);
    // A new order whose line was undone would show up here, as an order without lines.
    QCOMPARE(
        count(QStringLiteral("FROM PurchaseOrders WHERE PONo NOT IN (SELECT PONo FROM PODetails)")),
        0);
    QCOMPARE(number("SELECT InvStatus FROM Inventory WHERE InvPartNo='C-100'"), 0.0);
    // The number of items done before the failure depends on the order in which the run takes
    // them. The test therefore compares the counts with each other and names no figure.
    const int committed = logCount(QStringLiteral("Committed purchase order transaction"));
    QCOMPARE(count(QStringLiteral("FROM Inventory WHERE InvStatus=2")), committed);
    // The numbers used up must equal the orders that exist: with two new orders the highest next
    // number is 10000102. A number that was not given back would make the difference too large.
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders WHERE PONo>=10000100")),
             int(number(QStringLiteral("SELECT MAX(NextPONo) FROM Company"))) - 10000100);
    QCOMPARE(logCount(QStringLiteral("Rolled back purchase order transaction")), 1);
    // Type 3 is the critical error. Its details must name the table that refused the line, and it
    // must be logged under this process.
    QCOMPARE(count(QStringLiteral("FROM VavarazoRozezuvLog WHERE (LogErrType=3) AND "
                                  "(LogIUQID=%1) AND (LogDetails LIKE '%PODetails%')")
                       .arg(kProcessId)),
             1);
    // The queue row itself must show that the run left an error in the log.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQLogStatus"), kProcessId), 1);
    // What was left is ordered by the next run once the data is mended.
    exec(QStringLiteral("UPDATE Inventory SET InvModels='M1' WHERE InvPartNo='C-100'"));
    QVERIFY(ProcessScheduledPurchaseOrders());
    // The items that were ordered before the failure keep status 2, and the second run adds the
    // rest to make seven.
    QCOMPARE(count(QStringLiteral("FROM Inventory WHERE InvStatus=2")), 7);
  }

  // No purchase-order number left: the item fails with error number 0.
  void noNumberLeft_data() { backends(); }
  void noNumberLeft() {
    OPEN_BACKEND();
    buildShop();
    // Items that fit onto an open order need no number; the run fails at the first item that needs
    // an order of its own.
    exec(QStringLiteral("UPDATE Company SET NextPONo=0"));
    QVERIFY(!ProcessScheduledPurchaseOrders());
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders")), 4);
    QCOMPARE(count(QStringLiteral("FROM VavarazoRozezuvLog WHERE (LogErrType=3) AND (LogErrNo=0)")),
             1);
    // Each committed item adds a line to the five there were, except A-100, which raises an
    // existing one. With A-100 and A-200 done, that is 5 + 2 - 1 = 6 lines, whatever order the run
    // takes them in.
    QCOMPARE(count(QStringLiteral("FROM PODetails")),
             5 + logCount(QStringLiteral("Committed purchase order transaction")) -
                 count(QStringLiteral("FROM Inventory WHERE InvPartNo='A-100' AND InvStatus=2")));
  }

  // Through the queue runner, as the program registers it.
  void runsFromTheQueue() {
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    // open() has set the process number for direct calls; here it is cleared so that the run
    // starts as it does in the queue.
    gCurrentProcessID = 0;
    // Waiting, with a next time in the past, the process is due at the first tick of the timer.
    exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQLogLevel=2,IUQNextTime=") +
         mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1)) +
         QStringLiteral(" WHERE IUQID=%1").arg(kProcessId));
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    // Set only around the timer call and put back by hand, because cleanup() does not touch it. A
    // check in between could leave the test early and keep it set.
    gRunningAsService = true;
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    // Calling the timer's handler directly runs the due process at once, without an event loop.
    runner.timProcess_Timer();
    gRunningAsService = false;
    // Seven orders, as after a direct call. The last time was null in no step above, so the check
    // below only asks that the row has one after the run.
    QCOMPARE(count(QStringLiteral("FROM PurchaseOrders")), 7);
    QCOMPARE(logCount(QStringLiteral("Determining parts that need ordering")), 1);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQLastTime"), kProcessId).isNull());
  }
};

MDR_TEST(tst_ScheduledPurchaseOrders)
#include "tst_ScheduledPurchaseOrders.moc"
