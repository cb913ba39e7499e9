// The SQL texts of the scheduled purchase orders in each dialect.
#include "database/DatabaseGlobals.h"
#include "mdrtest.h"
#include "purchasing/PurchaseOrderQueries.h"

#include <QTest>

namespace q = purchaseorderqueries;

namespace {
// The column list as it appears in the item queries, without spaces after the commas. The tests
// compare whole texts, so a changed order or an added blank fails them.
const QString kCols = QStringLiteral(
    "InvKey,InvPartNo,InvLocation,InvItemDesc,InvQuantity,InvMinRequired,InvMinOrder,"
    "InvAvgBuyPrice,InvLastBuyPrice,InvMake,InvModels,InvVendNo1,InvVendorPartNo1,"
    "VendAutoPOLocations");

// Sets the two globals together, since the dialect and the lock hint have to agree: a hint left
// over from SQL Server would spoil the Access and MySQL texts. Its blanks at both ends explain the
// double spaces in the expected SQL Server queries.
void useFormat(int format) {
  gDatabaseFormat = format;
  gNoLockHint = format == dfSQLServer ? QStringLiteral(" (NOLOCK) ") : QString();
}
} // namespace

class tst_PurchaseOrderQueries : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function and each data row, so a dialect chosen by one does
  // not carry over into the next.
  void cleanup() { useFormat(dfNone); }

  // Rule 0 skips parts that are already on order, 1 adds the ordered quantity to the stock, and 2
  // ignores orders. Threshold 0 takes parts at or below their minimum, 1 those below it.
  void selection_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("count");
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // SUM over no rows is NULL, not 0. Without this replacement a part that has no order lines
    // would fail the comparisons and drop out of the result.
    const QString accessOnOrder = QStringLiteral("IIF(QtyOnOrder IS NULL,0,QtyOnOrder)");
    // The sum is computed in an inner query because a WHERE cannot use an alias from its own
    // SELECT. A line with more received than ordered counts as 0: 5 ordered and 7 received must
    // not take 2 off another line. With 2 in stock, 3 on order and a minimum of 5, the part is
    // chosen, as 5<=5.
    const QString accessTail =
        QStringLiteral("(SELECT SUM(IIF(POQtyReceived>POQtyOrdered,0,POQtyOrdered-POQtyReceived)) "
                       "FROM PODetails WHERE (PODetails.POPartNo=Inventory.InvPartNo) AND "
                       "(PODetails.POLocation=Inventory.InvLocation) AND (SessionID=0)) AS "
                       "QtyOnOrder FROM Inventory,VendInternet WHERE (InvVendNo1<>0) AND "
                       "(InvVendNo1=VendNo) AND (VendNoAutoPO=0)) AS Q WHERE ((InvQuantity+") +
        accessOnOrder +
        QStringLiteral(")<=InvMinRequired) AND ((InvMinRequired>0) OR ((InvQuantity+") +
        accessOnOrder + QStringLiteral(")<0))");
    QTest::newRow("access items, on order counts, low and minimum")
        << int(dfAccess) << false << 1 << 0 << QString()
        << QStringLiteral("SELECT ") + kCols + QLatin1Char(',') + accessOnOrder +
               QStringLiteral(" AS QtyOnOrder2 FROM (SELECT ") + kCols + QLatin1Char(',') +
               accessTail;
    // The count shares its tail with the item query, so both apply the same conditions. Its inner
    // SELECT is cut down to four columns, which still have to include the stock and minimum that
    // the outer WHERE reads.
    QTest::newRow("access count, on order counts, low and minimum")
        << int(dfAccess) << true << 1 << 0 << QString()
        << QStringLiteral("SELECT COUNT(*) AS Total FROM (SELECT InvLocation,InvQuantity,"
                          "InvMinRequired,InvVendNo1,") +
               accessTail;

    const QString serverOnOrder =
        QStringLiteral("CASE WHEN QtyOnOrder IS NULL THEN 0 ELSE QtyOnOrder END");
    // A filter carries its own trailing AND, so it can be put straight after WHERE, and leaving it
    // out needs no other change to the text.
    const QString filter = QStringLiteral("((InvLocation=1) OR (InvLocation=3)) AND ");
    // With a minimum of 4, a stock of 3 and nothing on order, the part is selected. One piece on
    // order is enough to leave it out, however short it still is.
    QTest::newRow("sql server items, ordered skipped, low only, two locations")
        << int(dfSQLServer) << false << 0 << 1 << filter
        << QStringLiteral("SELECT ") + kCols + QLatin1Char(',') + serverOnOrder +
               QStringLiteral(" AS QtyOnOrder2 FROM (SELECT ") + kCols +
               QStringLiteral(
                   ",(SELECT SUM(CASE WHEN POQtyReceived>POQtyOrdered THEN 0 ELSE "
                   "POQtyOrdered-POQtyReceived END) FROM PODetails  (NOLOCK) WHERE "
                   "(PODetails.POPartNo=Inventory.InvPartNo) AND "
                   "(PODetails.POLocation=Inventory.InvLocation) AND (SessionID=0)) AS QtyOnOrder "
                   "FROM Inventory (NOLOCK) ,VendInternet  (NOLOCK) WHERE ((InvLocation=1) OR "
                   "(InvLocation=3)) AND (InvVendNo1<>0) AND (InvVendNo1=VendNo) AND "
                   "(VendNoAutoPO=0)) AS Q WHERE (InvQuantity<InvMinRequired) AND (") +
               serverOnOrder + QStringLiteral("=0)");
    // The second condition keeps out parts that have no minimum. Stock 0 with minimum 0 passes
    // 0<=0 but is neither above zero in the minimum nor negative in stock; stock -1 with minimum 0
    // is selected.
    QTest::newRow("sql server items, ordered skipped, low and minimum")
        << int(dfSQLServer) << false << 0 << 0 << QString()
        << QStringLiteral("SELECT ") + kCols + QLatin1Char(',') + serverOnOrder +
               QStringLiteral(" AS QtyOnOrder2 FROM (SELECT ") + kCols +
               QStringLiteral(
                   ",(SELECT SUM(CASE WHEN POQtyReceived>POQtyOrdered THEN 0 ELSE "
                   "POQtyOrdered-POQtyReceived END) FROM PODetails  (NOLOCK) WHERE "
                   "(PODetails.POPartNo=Inventory.InvPartNo) AND "
                   "(PODetails.POLocation=Inventory.InvLocation) AND (SessionID=0)) AS QtyOnOrder "
                   "FROM Inventory (NOLOCK) ,VendInternet  (NOLOCK) WHERE (InvVendNo1<>0) AND "
                   "(InvVendNo1=VendNo) AND (VendNoAutoPO=0)) AS Q WHERE "
                   "(InvQuantity<=InvMinRequired) AND ((InvMinRequired>0) OR (InvQuantity<0)) AND "
                   "(") +
               serverOnOrder + QStringLiteral("=0)");

    const QString mysqlOnOrder = QStringLiteral("IF(QtyOnOrder IS NULL,0,QtyOnOrder)");
    // The ordered quantity is added before the strict comparison. 2 in stock and 3 on order
    // against a minimum of 5 gives 5<5, so the part is not chosen, whereas threshold 0 would take
    // it.
    QTest::newRow("mysql items, on order counts, low only")
        << int(dfMySQL) << false << 1 << 1 << QString()
        << QStringLiteral("SELECT ") + kCols + QLatin1Char(',') + mysqlOnOrder +
               QStringLiteral(" AS QtyOnOrder2 FROM (SELECT ") + kCols +
               QStringLiteral(
                   ",(SELECT SUM(IF(POQtyReceived>POQtyOrdered,0,POQtyOrdered-POQtyReceived)) FROM "
                   "PODetails WHERE (PODetails.POPartNo=Inventory.InvPartNo) AND "
                   "(PODetails.POLocation=Inventory.InvLocation) AND (SessionID=0)) AS QtyOnOrder "
                   "FROM Inventory,VendInternet WHERE (InvVendNo1<>0) AND (InvVendNo1=VendNo) AND "
                   "(VendNoAutoPO=0)) AS Q WHERE (InvQuantity+") +
               mysqlOnOrder + QStringLiteral(")<InvMinRequired");
    // Rule 2 needs no sum, so the nested query disappears and the tables are read directly. The
    // result then has no QtyOnOrder2 column, which code reading the rows must allow for.
    QTest::newRow("mysql items, on order ignored, low and minimum")
        << int(dfMySQL) << false << 2 << 0 << QStringLiteral("((InvLocation=0)) AND ")
        << QStringLiteral("SELECT ") + kCols +
               QStringLiteral(" FROM Inventory,VendInternet WHERE ((InvLocation=0)) AND "
                              "(InvVendNo1<>0) AND (InvVendNo1=VendNo) AND (VendNoAutoPO=0) AND "
                              "(InvQuantity<=InvMinRequired) AND ((InvMinRequired>0) OR "
                              "(InvQuantity<0))");
    // Here the count runs on the tables themselves, without the alias Q that the nested form needs
    // for its derived table.
    QTest::newRow("mysql count, on order ignored, low only")
        << int(dfMySQL) << true << 2 << 1 << QString()
        << QStringLiteral("SELECT COUNT(*) AS Total FROM Inventory,VendInternet WHERE "
                          "(InvVendNo1<>0) AND (InvVendNo1=VendNo) AND (VendNoAutoPO=0) AND "
                          "(InvQuantity<InvMinRequired)");
    // The hint follows each table name. The blanks differ between the first and the last table,
    // one before the hint and then two, and the exact comparison depends on both.
    QTest::newRow("sql server count, on order ignored, low only")
        << int(dfSQLServer) << true << 2 << 1 << QString()
        << QStringLiteral("SELECT COUNT(*) AS Total FROM Inventory (NOLOCK) ,VendInternet  "
                          "(NOLOCK) WHERE (InvVendNo1<>0) AND (InvVendNo1=VendNo) AND "
                          "(VendNoAutoPO=0) AND (InvQuantity<InvMinRequired)");
  }
  void selection() {
    QFETCH(int, format);
    QFETCH(bool, count);
    QFETCH(int, rule);
    QFETCH(int, threshold);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    useFormat(format);
    // Both builders take the same rule, threshold and filter, so a count and its item list can be
    // asked for with identical arguments.
    QCOMPARE(count ? q::CountQuery(rule, threshold, filter) : q::ItemQuery(rule, threshold, filter),
             expected);
  }

  // The filters are checked before a dialect is chosen, as their text is plain SQL in all three.
  // The list query has a conditional sort key and is therefore checked once for each dialect.
  void locations() {
    QCOMPARE(q::LocationFilter({1, 3}, true),
             QStringLiteral("((InvLocation=1) OR (InvLocation=3)) AND "));
    // Location 0 is a real location and gets its own condition; it must not be taken for "none
    // given". A single location keeps the outer parentheses too.
    QCOMPARE(q::LocationFilter({0}, true), QStringLiteral("((InvLocation=0)) AND "));
    // With false as the second argument the list is disregarded and no condition is made, so the
    // query covers all locations.
    QCOMPARE(q::LocationFilter({0, 1, 2}, false), QString());
    useFormat(dfAccess);
    // Location 0 is sorted by a fixed text instead of its CoID. Where two sort texts are equal,
    // the higher CoKey comes first.
    QCOMPARE(q::LocationListQuery(),
             QStringLiteral("SELECT CoKey FROM Company ORDER BY IIF(CoKey=0,'',CoID),CoKey DESC"));
    useFormat(dfSQLServer);
    QCOMPARE(
        q::LocationListQuery(),
        QStringLiteral("SELECT CoKey FROM Company  (NOLOCK) ORDER BY CASE WHEN CoKey=0 THEN '' "
                       "ELSE CoID END,CoKey DESC"));
    useFormat(dfMySQL);
    QCOMPARE(q::LocationListQuery(),
             QStringLiteral("SELECT CoKey FROM Company ORDER BY IF(CoKey=0,'',CoID),CoKey DESC"));
  }

  // The part number is the one text from the shop's data in these texts.
  void orderedLine_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    // The sample part number holds an apostrophe and a backslash. For Access the apostrophe is
    // spliced in with CHR(39), while the backslash means nothing special and stays single.
    QTest::newRow("access")
        << int(dfAccess)
        << QStringLiteral("SELECT PurchaseOrders.PONo,POSort FROM PurchaseOrders,PODetails "
                          "WHERE (POVendNo=1000001) AND (POStatus=0) AND "
                          "(PurchaseOrders.PONo=PODetails.PONo) AND "
                          "(POPartNo='O'+CHR(39)+'B\\1') AND (POLocation=2) AND "
                          "(SessionID=0) ORDER BY PurchaseOrders.PONo,POSort");
    // The same splice as for Access, but the function is called CHAR in SQL Server.
    QTest::newRow("sql server") << int(dfSQLServer)
                                << QStringLiteral(
                                       "SELECT PurchaseOrders.PONo,POSort FROM PurchaseOrders "
                                       "(NOLOCK) ,PODetails  (NOLOCK) WHERE (POVendNo=1000001) AND "
                                       "(POStatus=0) AND (PurchaseOrders.PONo=PODetails.PONo) AND "
                                       "(POPartNo='O'+CHAR(39)+'B\\1') AND (POLocation=2) AND "
                                       "(SessionID=0) ORDER BY PurchaseOrders.PONo,POSort");
    // In MySQL a backslash starts an escape by default, so the apostrophe becomes \' and the
    // backslash itself is doubled. Left single, it would swallow the character after it. The C++
    // literal doubles them once more.
    QTest::newRow("mysql") << int(dfMySQL)
                           << QStringLiteral(
                                  "SELECT PurchaseOrders.PONo,POSort FROM PurchaseOrders,PODetails "
                                  "WHERE (POVendNo=1000001) AND (POStatus=0) AND "
                                  "(PurchaseOrders.PONo=PODetails.PONo) AND "
                                  "(POPartNo='O\\'B\\\\1') AND (POLocation=2) AND "
                                  "(SessionID=0) ORDER BY PurchaseOrders.PONo,POSort");
  }
  void orderedLine() {
    QFETCH(int, format);
    QFETCH(QString, expected);
    useFormat(format);
    QCOMPARE(q::OrderedLineQuery(1000001, QStringLiteral("O'B\\1"), 2), expected);
  }

  // The last argument chooses the search. 1 joins the order lines to look for the location, 0 asks
  // for the vendor's open orders alone, and other values give no query.
  void openOrders() {
    useFormat(dfSQLServer);
    // The join returns a row for each matching line, so an order with two lines for location 3
    // appears twice.
    QCOMPARE(q::OpenOrderQuery(1000002, 3, 1),
             QStringLiteral("SELECT PurchaseOrders.PONo FROM PurchaseOrders (NOLOCK) ,PODetails  "
                            "(NOLOCK) WHERE (POVendNo=1000002) AND (POStatus=0) AND "
                            "(PurchaseOrders.PONo=PODetails.PONo) AND (POLocation=3) AND "
                            "(SessionID=0) ORDER BY PurchaseOrders.PONo"));
    QCOMPARE(q::OpenOrderQuery(1000002, 3, 0),
             QStringLiteral("SELECT PONo FROM PurchaseOrders  (NOLOCK) WHERE (POVendNo=1000002) "
                            "AND (POStatus=0) ORDER BY PONo"));
    // Values outside 0 and 1 give an empty text, above and below the range alike. A caller has to
    // test for that before running the query.
    QCOMPARE(q::OpenOrderQuery(1000002, 3, 2), QString());
    QCOMPARE(q::OpenOrderQuery(1000002, 3, -1), QString());
  }

  void statements_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("onOrder");
    // Ties the part to its order lines by number and location, and requires that something is
    // still to be received. A fully delivered line therefore does not mark the part as on order.
    const QString where =
        QStringLiteral("WHERE InvKey=17 AND (InvPartNo=POPartNo) AND (InvLocation=POLocation) AND "
                       "(POQtyOrdered>POQtyReceived) AND (SessionID=0)");
    // Access stores true as -1, so the changed flags differ from the 1 of the other dialects.
    // SWITCH returns the value after the first true condition, and its closing -1,0 pair is the
    // default. Stock 3 with minimum 5 gives 4, 5 with 5 gives 3, 7 with 5 gives 1, and 0 with 0
    // gives 0.
    QTest::newRow("access")
        << int(dfAccess)
        << QStringLiteral("UPDATE PurchaseOrders SET POExportRecordChanged=-1,"
                          "PODateRecordUpdated=NOW() WHERE PONo=10000123")
        << QStringLiteral(
               "UPDATE Inventory SET InvStatus=SWITCH(InvQuantity<InvMinRequired,4,"
               "InvQuantity=InvMinRequired AND InvMinRequired>0,3,InvQuantity<>0,1,-1,0) "
               "WHERE InvKey=17")
        << QStringLiteral("UPDATE Inventory,PODetails SET InvStatus=2,InvExportRecordChanged=-1,"
                          "InvDateRecordUpdated=NOW() ") +
               where;
    // T-SQL takes one table after UPDATE, so the join moves to a FROM clause behind the SET list.
    // The lock hint is set for this dialect but must not turn up in these statements. The order of
    // the CASE branches matters: stock 0 with minimum 5 has to end as 4.
    QTest::newRow("sql server")
        << int(dfSQLServer)
        << QStringLiteral("UPDATE PurchaseOrders SET POExportRecordChanged=1,"
                          "PODateRecordUpdated=GETDATE() WHERE PONo=10000123")
        << QStringLiteral("UPDATE Inventory SET InvStatus=CASE WHEN InvQuantity<InvMinRequired "
                          "THEN 4 WHEN InvQuantity=InvMinRequired AND InvMinRequired>0 THEN 3 WHEN "
                          "InvQuantity<>0 THEN 1 ELSE 0 END WHERE InvKey=17")
        << QStringLiteral("UPDATE Inventory SET InvStatus=2,InvExportRecordChanged=1,"
                          "InvDateRecordUpdated=GETDATE() FROM Inventory,PODetails ") +
               where;
    // MySQL mixes the two others: the joined UPDATE and NOW() as in Access, the CASE and the flag
    // value 1 as in SQL Server.
    QTest::newRow("mysql")
        << int(dfMySQL)
        << QStringLiteral("UPDATE PurchaseOrders SET POExportRecordChanged=1,"
                          "PODateRecordUpdated=NOW() WHERE PONo=10000123")
        << QStringLiteral("UPDATE Inventory SET InvStatus=CASE WHEN InvQuantity<InvMinRequired "
                          "THEN 4 WHEN InvQuantity=InvMinRequired AND InvMinRequired>0 THEN 3 WHEN "
                          "InvQuantity<>0 THEN 1 ELSE 0 END WHERE InvKey=17")
        << QStringLiteral("UPDATE Inventory,PODetails SET InvStatus=2,InvExportRecordChanged=1,"
                          "InvDateRecordUpdated=NOW() ") +
               where;
  }
  void statements() {
    QFETCH(int, format);
    QFETCH(QString, changed);
    QFETCH(QString, stock);
    QFETCH(QString, onOrder);
    // The dialect has to be set before the three builders are called, because they take only a key
    // and read the format from the global.
    useFormat(format);
    QCOMPARE(q::MarkOrderChangedStatement(10000123), changed);
    // This statement works out the status from stock and minimum and has no branch for 2. Run
    // after the on-order statement, it would overwrite the 2 set there, so the order of the two
    // matters to whoever runs both.
    QCOMPARE(q::StockStatusStatement(17), stock);
    QCOMPARE(q::OnOrderStatusStatement(17), onOrder);
  }
};

MDR_TEST(tst_PurchaseOrderQueries)
#include "tst_PurchaseOrderQueries.moc"
