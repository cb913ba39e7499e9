#pragma once
// The SQL texts of the scheduled purchase orders, for the open database's
// dialect (gDatabaseFormat, gNoLockHint): the selection of the low-stock
// items with its count, and the look-ups and statements that put one item
// on a purchase order. Pure text; numbers are written as numbers and the
// one text value (the part number) passes the dialect's quoting.

#include <QList>
#include <QString>

namespace purchaseorderqueries {

// Every business location, location 0 first, then by identifier, then by
// key from high to low.
QString LocationListQuery();
// The condition that keeps the switched-on locations, ending in " AND ";
// empty when no location is switched off. The caller never passes an empty
// list: with every location off nothing is selected at all.
QString LocationFilter(const QList<int> &switchedOn, bool anySwitchedOff);

// The quantity on order of the derived table's row, none read as 0.
QString OnOrderValue();
// The stock condition by POAlreadyOrderedCode and POItemThresholdCode.
QString StockCondition(int alreadyOrdered, int threshold);
// The low-stock items and their count (column "Total").
QString ItemQuery(int alreadyOrdered, int threshold, const QString &locationFilter);
QString CountQuery(int alreadyOrdered, int threshold, const QString &locationFilter);

// The location's identifier (CoID).
QString LocationIdQuery(int location);
// The open orders of the vendor with a line for the part at the location.
QString OrderedLineQuery(int vendorNo, const QString &partNo, int location);
// Another open order of the vendor by its sharing rule (VendAutoPOLocations
// 1 per location, 0 any open order); empty for any other rule.
QString OpenOrderQuery(int vendorNo, int location, int sharing);
// The vendor columns copied to a new order, and its make settings.
QString VendorQuery(int vendorNo);
QString VendorMakeQuery(int vendorNo);
// The new order's row, opened for adding.
QString NewOrderQuery(int poNo);
QString MarkOrderChangedStatement(int poNo);
// The line by its key (0 opens the empty recordset for a new line).
QString LineQuery(int poSort);
// The item's stock status, then its on-order status.
QString StockStatusStatement(int invKey);
QString OnOrderStatusStatement(int invKey);

} // namespace purchaseorderqueries
