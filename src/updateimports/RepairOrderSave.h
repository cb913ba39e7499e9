#pragma once
// The steps the importers that change an existing repair order (its detail
// lines, its status and codes) share around the order's row: the checks
// before it is changed, the record-changed stamps, the amounts it held
// before the record, the recount of its hours from the working copy
// (RepairOrderWorkingCopy.h), and its save with the new amounts, the
// accounting flags and the edit history.
//
// The row is the order's RepairOrders row opened updatable on
// gShopConnection for the record (SELECT * ... WHERE RONo=n); its changes
// wait on it until SaveRepairOrder. Every statement is stored first as the
// import's last SQL. The importers run each record in one transaction
// (ImportRecordTransaction), so a record that fails half way leaves the
// order, its lines, the ledgers and the stock as they were.

#include "database/Ado.h"
#include "documentimports/DocumentTotals.h"

#include <QString>

#include <optional>

namespace updateimports {

// The order's row for the record, opened updatable; at its end when the
// order does not exist.
ado::Recordset OpenRepairOrder(qint32 orderNo);

// Whether a user holds the order for editing at a workstation (ROEditLock):
// an import then leaves it alone.
bool RepairOrderEditLocked(const ado::Recordset &order);

// StaEquivalent of the order's status; none when Statuses has no row for
// it (the record cannot be worked out and is to be refused).
std::optional<int> RepairOrderStatusEquivalent(const ado::Recordset &order);

// The record-changed stamps, waiting on the row: RODateRecordUpdated the
// server's now and, when the import flags changes for export,
// ROExportRecordChanged.
void MarkRepairOrderChanged(ado::Recordset &order, bool updateRecordChanged);

// Drops the working copy's lines of quantity 0 (an invoiced order whose
// shop asks for it).
void DeleteZeroQuantityWorkingLines(qint32 orderNo);

// The repair-step hours of the working copy added up, as the lines hold
// them (single precision). Above kLargestRepairOrderHours the record is
// to report it (the total is still stored).
double WorkingCopyHours(qint32 orderNo);
constexpr double kLargestRepairOrderHours = 9999;

// What the order held before the record: its discount rate and its
// previous amounts for the invoice ledger (the charges after discount, the
// taxes, the grand total) with the date its ledger rows carry: for status
// equivalents 18 to 20 RODateRepairCompleted, above 20
// RODateEstimateApproved, below 18 RODate; a date the order lacks falls
// back to RODate, then to the server's date (RepairOrderPostingDate). A
// column without a value counts as 0.
rt::Variant RepairOrderPostingDate(const ado::Recordset &order, int statusEquivalent);
struct RepairOrderPrevious {
  float discountRate = 0;
  documentcalc::PreviousAmounts amounts;
};
RepairOrderPrevious RepairOrderPreviousAmounts(const ado::Recordset &order, int statusEquivalent,
                                               const documentcalc::MoneyRules &rules);

// The record's end for a changed order, after its inventory posting: the
// working copy becomes the saved lines, the row takes the new amounts
// (ROParts to ROTravel the charges before discount, RODiscount the
// discount as a positive amount, ROTax1 to ROTax3, ROGrandTotal) and the
// accounting flags (an order in the accounting program, ROQBTxnID, that is
// not yet excluded is marked altered and excluded), the row is saved with
// every change waiting on it, and the edit history gets "R" n "E".
void SaveRepairOrder(ado::Recordset &order, qint32 orderNo,
                     const documentcalc::DocumentTotals &totals);

// The parts of SaveRepairOrder, for an importer that orders them itself.
void SetRepairOrderAmounts(ado::Recordset &order, const documentcalc::DocumentTotals &totals);
void UpdateRepairOrderAccountingFlags(ado::Recordset &order);

// The record's end for an order it leaves as it was: the row's waiting
// changes dropped and the working copy deleted.
void CancelRepairOrder(ado::Recordset &order, qint32 orderNo);

} // namespace updateimports
