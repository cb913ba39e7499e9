/*
 * Reads and writes the one RepairOrders row that an import record changes, and acts on the
 * session's working lines through SQL. Callers open the row, test its lock and status, then let
 * changes wait on it while the lines are edited. The previous amounts have to be taken before the
 * new ones are set, because both use the same columns of that row. A record then ends either in
 * the save, which stores lines, row and history, or in the cancel, which drops the waiting changes
 * and the working lines.
 */
#include "updateimports/RepairOrderSave.h"

#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35History.h"
#include "updateimports/RepairOrderWorkingCopy.h"

namespace updateimports {

using documentcalc::kCategories;
using documentcalc::kTaxes;
using documentcalc::Money;
using mod35Import::gImportLastSQL;

namespace {

// Both lists follow the order of the calculation's categories, so one index c picks the charge
// column, its discount flag and its entry in the totals. Reordering one list alone would store
// amounts under the wrong category.
const char *const kChargeColumns[] = {"ROParts", "ROLabor", "ROShipping", "ROHandling", "ROTravel"};
const char *const kDiscountColumns[] = {"RODiscParts", "RODiscLabor", "RODiscShipping",
                                        "RODiscHandling", "RODiscTravel"};

QString col(const char *name) {
  return QString::fromLatin1(name);
}

// The tax index counts from 0 and the columns from 1: tax 0 is ROTax1.
QString taxColumn(int tax) {
  return QStringLiteral("ROTax") + QString::number(tax + 1);
}

// A stored amount; a column without a value counts as 0.
Money money(const ado::Recordset &row, const QString &column) {
  const rt::Variant v = row.value(column);
  return v.isNull() || v.isEmpty() ? Money{} : rt::CCur(v);
}

bool hasDate(const rt::Variant &v) {
  return !rt::TextOf(v).isEmpty();
}

// The session number confines a statement to this session's working lines; the order's saved lines
// carry SessionID 0 and must not be touched here.
QString orderWhere(qint32 orderNo) {
  return QStringLiteral("WHERE (RONo=%1) AND (SessionID=%2)").arg(orderNo).arg(gSessionID);
}

QString orderSql(qint32 orderNo) {
  return QStringLiteral("SELECT * FROM RepairOrders WHERE RONo=") + QString::number(orderNo);
}

} // namespace

ado::Recordset OpenRepairOrder(qint32 orderNo) {
  const QString sql = orderSql(orderNo);
  gImportLastSQL = sql;
  return gShopConnection.OpenKeyset(sql);
}

bool RepairOrderEditLocked(const ado::Recordset &order) {
  return gMath().ToBoolean(order.value(QStringLiteral("ROEditLock")));
}

std::optional<int> RepairOrderStatusEquivalent(const ado::Recordset &order) {
  const qint32 status = qint32(gMath().ToNumber(order.value(QStringLiteral("ROStatus"))));
  const QString sql = QStringLiteral("SELECT StaEquivalent FROM Statuses") + gNoLockHint +
                      QStringLiteral(" WHERE StaNumber=") + QString::number(status);
  gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  if (rs.Eof()) {
    // Kept apart from 0, which is itself a possible equivalent.
    return std::nullopt;
  }
  return qint32(gMath().ToNumber(rs.value(0)));
}

void MarkRepairOrderChanged(ado::Recordset &order, bool updateRecordChanged) {
  // When the flag is off the column keeps its value, so an earlier mark is not cleared.
  if (updateRecordChanged) {
    order.setValue(QStringLiteral("ROExportRecordChanged"),
                   rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  order.setValue(QStringLiteral("RODateRecordUpdated"),
                 rt::Variant::fromDate(mod35General::GetServerNow()));
}

// Run this before the hours and charges are added up from the lines. A line whose quantity is NULL
// stays, since NULL=0 is not true in SQL.
void DeleteZeroQuantityWorkingLines(qint32 orderNo) {
  const QString sql = QStringLiteral("DELETE FROM RODetails ") + orderWhere(orderNo) +
                      QStringLiteral(" AND (ROQuantity=0)");
  gImportLastSQL = sql;
  gShopConnection.Execute(sql);
}

double WorkingCopyHours(qint32 orderNo) {
  // Read on the write connection: the working copy is the record's own,
  // not yet committed.
  const QString sql = QStringLiteral("SELECT ROStepHours FROM RODetails") + gNoLockHint +
                      QLatin1Char(' ') + orderWhere(orderNo) +
                      QStringLiteral(" AND (ROStepHours<>0)");
  gImportLastSQL = sql;
  // The sum runs in single precision too, and widens to double only on return. An order without
  // step hours gives 0.
  float total = 0;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    total += float(gMath().ToNumber(rs.value(0)));
  }
  return double(total);
}

rt::Variant RepairOrderPostingDate(const ado::Recordset &order, int statusEquivalent) {
  rt::Variant date;
  // For example, equivalent 19 without a completion date takes RODate, and the server's date if
  // that is empty too. Below 18 neither branch runs, so the date is still empty and RODate is
  // tried first.
  if (statusEquivalent >= 18 && statusEquivalent <= 20) {
    date = order.value(QStringLiteral("RODateRepairCompleted"));
  } else if (statusEquivalent > 20) {
    date = order.value(QStringLiteral("RODateEstimateApproved"));
  }
  if (!hasDate(date)) {
    date = order.value(QStringLiteral("RODate"));
  }
  if (!hasDate(date)) {
    date = rt::Variant::fromDate(mod35General::GetServerDate());
  }
  return date;
}

RepairOrderPrevious RepairOrderPreviousAmounts(const ado::Recordset &order, int statusEquivalent,
                                               const documentcalc::MoneyRules &rules) {
  RepairOrderPrevious p;
  p.amounts.transactionDate = RepairOrderPostingDate(order, statusEquivalent);
  p.discountRate = float(gMath().ToNumber(order.value(QStringLiteral("RODiscountRate"))));
  std::array<Money, kCategories> stored{};
  std::array<bool, kCategories> flags{};
  for (int c = 0; c < kCategories; ++c) {
    stored[std::size_t(c)] = money(order, col(kChargeColumns[c]));
    flags[std::size_t(c)] = gMath().ToBoolean(order.value(col(kDiscountColumns[c])));
  }
  // Taking the taxes off the grand total leaves the discounted charges as one sum: a total of
  // 110.00 with taxes of 6.00, 4.00 and 0 leaves 100.00.
  Money beforeTaxes = money(order, QStringLiteral("ROGrandTotal"));
  p.amounts.grandTotal = beforeTaxes;
  for (int x = 0; x < kTaxes; ++x) {
    p.amounts.taxes[std::size_t(x)] = money(order, taxColumn(x));
    beforeTaxes = documentcalc::operator-(beforeTaxes, p.amounts.taxes[std::size_t(x)]);
  }
  // The stored charges are before discount, so at rate 0 they are already net. Otherwise the net
  // charges are worked out from the rate, the flags of the discounted categories and the sum
  // before taxes.
  p.amounts.netCharges = p.discountRate == 0
                             ? stored
                             : documentcalc::DiscountedRepairOrderCharges(
                                   stored, flags, double(p.discountRate), beforeTaxes, rules);
  return p;
}

void SetRepairOrderAmounts(ado::Recordset &order, const documentcalc::DocumentTotals &totals) {
  for (int c = 0; c < kCategories; ++c) {
    order.setValue(col(kChargeColumns[c]), rt::Variant(totals.Charges[std::size_t(c)]));
  }
  // The order keeps its discount as a positive amount.
  order.setValue(QStringLiteral("RODiscount"),
                 rt::Variant(documentcalc::operator-(totals.DiscountAmount)));
  for (int x = 0; x < kTaxes; ++x) {
    order.setValue(taxColumn(x), rt::Variant(totals.TaxAmounts[std::size_t(x)]));
  }
  order.setValue(QStringLiteral("ROGrandTotal"), rt::Variant(totals.GrandTotal));
}

void UpdateRepairOrderAccountingFlags(ado::Recordset &order) {
  const bool exported = !rt::TextOf(order.value(QStringLiteral("ROQBTxnID"))).isEmpty();
  const bool excluded = gMath().ToBoolean(order.value(QStringLiteral("ROQBInvExcluded")));
  // Once excluded, an order is passed over here, so later imports leave both flags as they are.
  if (exported && !excluded) {
    const rt::Variant yes(mod35General::SQLBooleanNumber(true));
    order.setValue(QStringLiteral("ROQBAltered"), yes);
    order.setValue(QStringLiteral("ROQBInvExcluded"), yes);
  }
}

void SaveRepairOrder(ado::Recordset &order, qint32 orderNo,
                     const documentcalc::DocumentTotals &totals) {
  SaveRepairOrderWorkingCopy(orderNo);
  SetRepairOrderAmounts(order, totals);
  UpdateRepairOrderAccountingFlags(order);
  // Update takes no SQL text, so the row's own select is recorded as the last statement in case
  // the save fails.
  gImportLastSQL = orderSql(orderNo);
  order.Update();
  mod35General::AddEditHistory(QStringLiteral("R"), orderNo, QStringLiteral("E"), QString());
}

void CancelRepairOrder(ado::Recordset &order, qint32 orderNo) {
  // Edit mode 0 means no change is waiting on the row, so there is nothing to cancel. The working
  // lines are deleted either way.
  if (order.EditMode() != 0) {
    order.CancelUpdate();
  }
  DeleteRepairOrderWorkingCopy(orderNo);
}

} // namespace updateimports
