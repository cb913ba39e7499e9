#pragma once
// What the document importers (new sales invoices, repair-order details)
// share once a document's detail lines are stored: its money
// (DocumentTotals.h) worked out from those lines, its invoice ledger row
// and the posting of its part lines to stock.
//
// Everything runs on gShopConnection, the reads included: the importers
// write each record inside one transaction there, and a read on a second
// connection (SQL Server's read connection) would not see the record's own
// lines. Every statement's text goes to the import run's last SQL before it
// runs, so a failure is reported with the statement that failed. Database
// errors are raised to the caller (ado::Error).

#include "database/Ado.h"
#include "documentimports/DocumentTotals.h"

#include <QString>

namespace mod35Import {

using documentcalc::DocumentInputs;
using documentcalc::DocumentKind;
using documentcalc::DocumentTotals;
using documentcalc::LedgerAmounts;
using documentcalc::MoneyRules;
using documentcalc::StoredAmounts;

// The inputs of a sales invoice from its (pending) Invoices row: discount
// rate, the three tax rates and rules; the discount flags are the shop's.
DocumentInputs SalesInvoiceInputs(const ado::Recordset &invoice,
                                  const std::array<bool, documentcalc::kCategories> &discountFlags);
// The inputs of a repair order from its RepairOrders row (ROAutoCalc, the
// stored charges, RODisc*, the taxes) with the discount rate of its
// previous amounts.
DocumentInputs RepairOrderInputs(const ado::Recordset &repairOrder, float discountRate);

// The look-up of a part for a document line: every Inventory row of the
// part, the user's inventory location first, then the shared stock, then
// any other location, each with its pick quantity, location, description
// and its sell price at the markup level (0 to 4) as InvSellPrice.
QString InventoryLineSQL(const QString &partNo, int markupLevel);

// Fills in.lineTotals from the document's lines: a new document's saved
// lines, a changed repair order's working copy (lines of gSessionID).
void ReadDocumentLineTotals(DocumentKind kind, qint32 number, DocumentInputs &in);

// Reads the lines (when the document calculates from them), works the
// document out and, for a new document with its row given, writes the five
// charges (only when calculated from the lines), the discount (only with a
// discount rate), the three taxes and the grand total on the row (Inv... or
// RO... columns). Sets outOfRange for an amount beyond the largest one
// (never clears it).
DocumentTotals CalculateDocumentTotals(DocumentInputs in, qint32 number, ado::Recordset *row,
                                       bool &outOfRange, const MoneyRules &rules,
                                       StoredAmounts *stored = nullptr);

// The process log line for a document whose amounts are out of range.
QString OutOfRangeLine(DocumentKind kind, int recordNumber, int recordTotal);

// Adds one LedgerInvoices row ("S" sales invoice, "R" repair order).
void RecordInvoiceLedgerTransaction(const QString &formType, qint32 formNo, qint32 billingNo,
                                    const rt::Variant &transactionDate,
                                    const LedgerAmounts &amounts);

// Posts a document's part lines to stock: one LedgerInventory row per
// location, part, bin, buy price and sell price whose quantity changes, and
// per part and location the stock quantity and its status. Nothing for a
// subcontracted document, nor for a repair order whose status equivalent
// is not 5, 6 or 18 to 20. A changed repair order posts the difference
// between its saved lines and its working copy.
void UpdateDocumentInventory(DocumentKind kind, qint32 formNo, bool subcontracted,
                             int statusEquivalent = 0);
// Whether a repair order in a status of this equivalent has its parts out
// of stock (5, 6, 18 to 20).
bool StatusTakesStock(int equivalent);
// The posting of a repair order whose status moves from savedEquivalent
// (that of its saved lines) to newEquivalent (that of its working copy):
// the saved lines come back into stock when their status had taken them,
// the working copy leaves stock when its status takes it, so unchanged
// lines cancel out only when both statuses take stock. Nothing for a
// subcontracted order or when neither status takes stock.
void UpdateRepairOrderInventory(qint32 roNo, bool subcontracted, int savedEquivalent,
                                int newEquivalent);

// The statements of the posting, in the open database's dialect. A repair
// order's quantity change of a line (signedQuantity) is
// RepairOrderQuantityChange(true, true) when none is given.
QString RepairOrderQuantityChange(bool savedTakeStock, bool copyTakesStock);
QString InventoryLedgerSQL(DocumentKind kind, qint32 formNo,
                           const QString &signedQuantity = QString());
QString StockChangeSQL(DocumentKind kind, qint32 formNo, const QString &signedQuantity = QString());
QString StockQuantitySQL(const QString &partNo, qint32 location, double change);
QString StockStatusSQL(const QString &partNo, qint32 location);
QString OnOrderStatusSQL(const QString &partNo, qint32 location);

} // namespace mod35Import
