/*
 * Builds the SQL for selecting low-stock items and for putting one of them on a purchase order, as
 * text that the caller runs. ItemQuery and CountQuery take the same tail for the same codes, so
 * the total follows the same rule as the rows. That tail joins Inventory to VendInternet, puts the
 * location filter in front and ends in StockCondition. Other functions give single look-ups and
 * updates for an order, a line or an item. StockStatusStatement has to run before
 * OnOrderStatusStatement, because both write InvStatus.
 */
#include "purchasing/PurchaseOrderQueries.h"

#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"

using mod35General::QuoteSQLText;
using mod35General::SQLIf;
using mod35General::SQLNow;
using mod35General::SQLSwitch;
using mod35General::SQLTrue;

namespace purchaseorderqueries {

namespace {

// ItemQuery uses this list twice when the quantity on order counts: inside the derived table and
// again outside it. The names are therefore unqualified, and a column added here must exist in
// just one of Inventory and VendInternet.
const QString kItemColumns = QStringLiteral(
    "InvKey,InvPartNo,InvLocation,InvItemDesc,InvQuantity,InvMinRequired,InvMinOrder,"
    "InvAvgBuyPrice,InvLastBuyPrice,InvMake,InvModels,InvVendNo1,InvVendorPartNo1,"
    "VendAutoPOLocations");

QString n(int value) {
  return QString::number(value);
}

// The derived table of the rules that look at the quantity on order, from
// its correlated on-order column to the outer stock condition.
QString onOrderTail(int alreadyOrdered, int threshold, const QString &filter) {
  // The text starts inside a parenthesis the caller has opened with ",(" and also closes the
  // caller's "FROM (SELECT". A line received beyond its order adds 0 instead of a negative amount:
  // 5 ordered and 7 received gives 0, not -2. The sum is correlated by part number and location,
  // so stock on order for another location does not count.
  return QStringLiteral("SELECT SUM(") +
         SQLIf(QStringLiteral("POQtyReceived>POQtyOrdered"), QStringLiteral("0"),
               QStringLiteral("POQtyOrdered-POQtyReceived")) +
         QStringLiteral(") FROM PODetails ") + gNoLockHint +
         QStringLiteral("WHERE (PODetails.POPartNo=Inventory.InvPartNo) AND "
                        "(PODetails.POLocation=Inventory.InvLocation) AND (SessionID=0)") +
         QStringLiteral(") AS QtyOnOrder FROM Inventory") + gNoLockHint +
         QStringLiteral(",VendInternet ") + gNoLockHint + QStringLiteral("WHERE ") + filter +
         QStringLiteral("(InvVendNo1<>0) AND (InvVendNo1=VendNo) AND (VendNoAutoPO=0)) AS Q "
                        "WHERE ") +
         StockCondition(alreadyOrdered, threshold);
}

// The rule that ignores the quantity on order, from "FROM Inventory" on.
QString plainTail(int threshold, const QString &filter) {
  // The filter is either empty or ends in " AND ", so it can stand directly before the vendor
  // conditions. StockCondition is asked for code 2, whose text brings its own leading AND because
  // it follows those conditions.
  return QStringLiteral("FROM Inventory") + gNoLockHint + QStringLiteral(",VendInternet ") +
         gNoLockHint + QStringLiteral("WHERE ") + filter +
         QStringLiteral("(InvVendNo1<>0) AND (InvVendNo1=VendNo) AND (VendNoAutoPO=0) ") +
         StockCondition(2, threshold);
}

} // namespace

QString LocationListQuery() {
  // Key 0 sorts under an empty text and the others under their CoID; the descending CoKey settles
  // equal identifiers.
  return QStringLiteral("SELECT CoKey FROM Company ") + gNoLockHint + QStringLiteral("ORDER BY ") +
         SQLIf(QStringLiteral("CoKey=0"), QStringLiteral("''"), QStringLiteral("CoID")) +
         QStringLiteral(",CoKey DESC");
}

QString LocationFilter(const QList<int> &switchedOn, bool anySwitchedOff) {
  // No condition means that items of every location qualify. An empty list also ends here, so a
  // caller with all locations switched off must not run the query at all.
  if (!anySwitchedOff || switchedOn.isEmpty()) {
    return QString();
  }
  QString list;
  for (int key : switchedOn) {
    list += QStringLiteral(" OR (InvLocation=") + n(key) + QLatin1Char(')');
  }
  // Dropping four characters removes the first " OR ". Keys 0 and 3 give "((InvLocation=0) OR
  // (InvLocation=3)) AND ". The outer parentheses are needed, since AND binds tighter than OR and
  // the vendor conditions would otherwise apply to the last location only.
  return QLatin1Char('(') + list.mid(4) + QStringLiteral(") AND ");
}

QString OnOrderValue() {
  // SUM over no purchase-order lines yields NULL, and a comparison with NULL is not true in SQL.
  // Without this replacement, items with nothing on order would drop out of the selection.
  return SQLIf(QStringLiteral("QtyOnOrder IS NULL"), QStringLiteral("0"),
               QStringLiteral("QtyOnOrder"));
}

// Codes 0 and 1 give a condition that follows WHERE directly, while the default branch starts with
// AND. ItemQuery and CountQuery choose the plain tail for exactly 2, so the code must already be
// 0, 1 or 2 here.
QString StockCondition(int alreadyOrdered, int threshold) {
  const QString c = OnOrderValue();
  const bool lowOnly = threshold == 1;
  switch (alreadyOrdered) {
  case 0:
    // An item with an open quantity on order is left out however low its stock is. With a minimum
    // of 5, a quantity of 5 passes only the wider threshold. With a minimum of 0, a quantity of 0
    // is not selected but -1 is, under both thresholds.
    return lowOnly
               ? QStringLiteral("(InvQuantity<InvMinRequired) AND (") + c + QStringLiteral("=0)")
               : QStringLiteral("(InvQuantity<=InvMinRequired) AND ((InvMinRequired>0) OR "
                                "(InvQuantity<0)) AND (") +
                     c + QStringLiteral("=0)");
  case 1:
    // Stock and quantity on order are added before the comparison. With 2 in stock, 3 on order and
    // a minimum of 5, the sum equals the minimum: the wider threshold selects the item, the
    // low-only one does not.
    return lowOnly ? QStringLiteral("(InvQuantity+") + c + QStringLiteral(")<InvMinRequired")
                   : QStringLiteral("((InvQuantity+") + c +
                         QStringLiteral(")<=InvMinRequired) AND ((InvMinRequired>0) OR "
                                        "((InvQuantity+") +
                         c + QStringLiteral(")<0))");
  default:
    return lowOnly ? QStringLiteral("AND (InvQuantity<InvMinRequired)")
                   : QStringLiteral("AND (InvQuantity<=InvMinRequired) AND ((InvMinRequired>0) "
                                    "OR (InvQuantity<0))");
  }
}

QString ItemQuery(int alreadyOrdered, int threshold, const QString &filter) {
  // This form has no QtyOnOrder2 column, so code reading the rows must not ask for it under code
  // 2.
  if (alreadyOrdered == 2) {
    return QStringLiteral("SELECT ") + kItemColumns + QLatin1Char(' ') +
           plainTail(threshold, filter);
  }
  // The derived table exists because a WHERE clause cannot refer to a column alias of its own
  // SELECT; one level further out, QtyOnOrder can be tested. The two parentheses left open here
  // are closed by onOrderTail.
  return QStringLiteral("SELECT ") + kItemColumns + QLatin1Char(',') + OnOrderValue() +
         QStringLiteral(" AS QtyOnOrder2 FROM (SELECT ") + kItemColumns + QStringLiteral(",(") +
         onOrderTail(alreadyOrdered, threshold, filter);
}

QString CountQuery(int alreadyOrdered, int threshold, const QString &filter) {
  if (alreadyOrdered == 2) {
    return QStringLiteral("SELECT COUNT(*) AS Total ") + plainTail(threshold, filter);
  }
  // The inner SELECT needs the columns that StockCondition reads in the outer WHERE, InvQuantity
  // and InvMinRequired, beside the computed QtyOnOrder. A new column in that condition must be
  // added here too.
  return QStringLiteral(
             "SELECT COUNT(*) AS Total FROM (SELECT InvLocation,InvQuantity,InvMinRequired,"
             "InvVendNo1,(") +
         onOrderTail(alreadyOrdered, threshold, filter);
}

QString LocationIdQuery(int location) {
  return QStringLiteral("SELECT CoID FROM Company ") + gNoLockHint +
         QStringLiteral("WHERE CoKey=") + n(location);
}

QString OrderedLineQuery(int vendorNo, const QString &partNo, int location) {
  // PONo is qualified because both tables have it. The sort puts the lowest order number first,
  // and within an order the lowest POSort.
  return QStringLiteral("SELECT PurchaseOrders.PONo,POSort FROM PurchaseOrders") + gNoLockHint +
         QStringLiteral(",PODetails ") + gNoLockHint + QStringLiteral("WHERE (POVendNo=") +
         n(vendorNo) +
         QStringLiteral(") AND (POStatus=0) AND (PurchaseOrders.PONo=PODetails.PONo) AND "
                        "(POPartNo='") +
         QuoteSQLText(partNo) + QStringLiteral("') AND (POLocation=") + n(location) +
         QStringLiteral(") AND (SessionID=0) ORDER BY PurchaseOrders.PONo,POSort");
}

QString OpenOrderQuery(int vendorNo, int location, int sharing) {
  // The join returns an order once for each of its lines at the location, so the same PONo can
  // repeat. An order without lines is not found by this rule.
  if (sharing == 1) {
    return QStringLiteral("SELECT PurchaseOrders.PONo FROM PurchaseOrders") + gNoLockHint +
           QStringLiteral(",PODetails ") + gNoLockHint + QStringLiteral("WHERE (POVendNo=") +
           n(vendorNo) +
           QStringLiteral(") AND (POStatus=0) AND (PurchaseOrders.PONo=PODetails.PONo) AND "
                          "(POLocation=") +
           n(location) + QStringLiteral(") AND (SessionID=0) ORDER BY PurchaseOrders.PONo");
  }
  // This rule looks at the order's header alone, so an open order that has no lines yet is found
  // as well.
  if (sharing == 0) {
    return QStringLiteral("SELECT PONo FROM PurchaseOrders ") + gNoLockHint +
           QStringLiteral("WHERE (POVendNo=") + n(vendorNo) +
           QStringLiteral(") AND (POStatus=0) ORDER BY PONo");
  }
  // An empty text means that no order may be shared; the caller must test for it before opening a
  // recordset.
  return QString();
}

QString VendorQuery(int vendorNo) {
  return QStringLiteral(
             "SELECT VendName,VendAccount,VendContactName,VendAddress1,VendAddress2,VendCity,"
             "VendProvince,VendPostalCode,VendCountry,VendPhoneBusiness,VendPhoneTollFree,VendFax,"
             "VendEmail,VendShipVia,VendPrintNotes,VendCopyPublicNotes,VendPrivateNotes,"
             "VendCopyPrivateNotes,VendSingleMake,VendDefaultMake FROM Vendors ") +
         gNoLockHint + QStringLiteral("WHERE VendNo=") + n(vendorNo);
}

QString VendorMakeQuery(int vendorNo) {
  return QStringLiteral("SELECT VendSingleMake,VendDefaultMake FROM Vendors ") + gNoLockHint +
         QStringLiteral("WHERE VendNo=") + n(vendorNo);
}

QString NewOrderQuery(int poNo) {
  // Unlike the look-ups, this query carries no gNoLockHint, as its recordset is meant for writing.
  return QStringLiteral(
             "SELECT PODateRecordAdded,PONo,PODate,POStatus,POVendNo,POVendName,POVendAccount,"
             "POContactName,POAddress1,POAddress2,POCity,POProvince,POPostalCode,POCountry,"
             "POPhoneBusiness,POPhoneTollFree,POFax,POEmail,POShipVia,POPrintNotes,"
             "POPrivateNotes,POExportRecordChanged,PODateRecordUpdated FROM PurchaseOrders "
             "WHERE PONo=") +
         n(poNo);
}

QString MarkOrderChangedStatement(int poNo) {
  return QStringLiteral("UPDATE PurchaseOrders SET POExportRecordChanged=") + SQLTrue() +
         QStringLiteral(",PODateRecordUpdated=") + SQLNow() + QStringLiteral(" WHERE PONo=") +
         n(poNo);
}

QString LineQuery(int poSort) {
  // The key is read along so that the line is written back by its key.
  return QStringLiteral("SELECT POSort,PONo,POPartNo,POLocation,POVendorPartNo,POMake,POModel,"
                        "POItemDesc,POQtyOrdered,POBuyPrice FROM PODetails WHERE POSort=") +
         n(poSort);
}

QString StockStatusStatement(int invKey) {
  // The conditions overlap, so their order decides. With a minimum of 5, a quantity of 3 gives 4,
  // a quantity of 5 gives 3 and a quantity of 8 gives 1. With a minimum of 0, a quantity of 0
  // gives 0 and -1 gives 4.
  return QStringLiteral("UPDATE Inventory SET InvStatus=") +
         SQLSwitch(QStringLiteral("InvQuantity<InvMinRequired|4|InvQuantity=InvMinRequired AND "
                                  "InvMinRequired>0|3|InvQuantity<>0|1|") +
                   SQLTrue() + QStringLiteral("|0")) +
         QStringLiteral(" WHERE InvKey=") + n(invKey);
}

QString OnOrderStatusStatement(int invKey) {
  const QString set = QStringLiteral("SET InvStatus=2,InvExportRecordChanged=") + SQLTrue() +
                      QStringLiteral(",InvDateRecordUpdated=") + SQLNow();
  // Status 2 is set only if the item still has a line with more ordered than received. Otherwise
  // no row matches, and the status from StockStatusStatement stays.
  const QString where = QStringLiteral("WHERE InvKey=") + n(invKey) +
                        QStringLiteral(" AND (InvPartNo=POPartNo) AND (InvLocation=POLocation) "
                                       "AND (POQtyOrdered>POQtyReceived) AND (SessionID=0)");
  // SQL Server takes the joined table of an UPDATE in a FROM clause after SET; the other format
  // lists both tables before SET.
  if (gDatabaseFormat == dfSQLServer) {
    return QStringLiteral("UPDATE Inventory ") + set +
           QStringLiteral(" FROM Inventory,PODetails ") + where;
  }
  return QStringLiteral("UPDATE Inventory,PODetails ") + set + QLatin1Char(' ') + where;
}

} // namespace purchaseorderqueries
