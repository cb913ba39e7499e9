// Import type 25: each record names an existing repair order (by its
// number, a reference or its serial number) and one detail line: a part, a
// service code or a package to add, or the code of a line whose values it
// replaces. The record works on the order's working copy of its lines,
// recounts its hours, recalculates its money, posts the change to the
// invoice ledger and to stock and saves the order, or leaves the order as
// it was when there is nothing to apply. No repair order is created.
//
// One record is one transaction (ImportRecordTransaction): the order, its
// lines, the ledgers and the stock change together or not at all.
#include "updateimports/UpdateImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "documentimports/DocumentCalculations.h"
#include "imports/mod35Import.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"
#include "updateimports/RepairOrderDetailLines.h"
#include "updateimports/RepairOrderSave.h"
#include "updateimports/RepairOrderWorkingCopy.h"

namespace mod35Import {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using updateimports::RepairOrderLineValues;

namespace {

enum Field : int {
  fLinkField = 1,
  fLinkValue,
  fCustomer,
  fCode,
  fCodeType,
  fLocation,
  fDescription,
  fQuantity,
  fPrice,
  fStep,
  fTechnician,
  fDate,
  fHours,
  fReplace
};

struct RunOptions {
  bool deleteZeroQuantity = false;
  bool stepFields = false;
};

RunOptions readOptions() {
  auto flag = [](const char *name) {
    return gMath().ToBoolean(
        mod35Security::GetGlobalSetting(QString::fromLatin1(name), rt::Variant(false)));
  };
  return {flag("RODelete0QuantityDetails"), flag("ROStepFields")};
}

// "Warning: Record n: Field <name>" and the reason (filed as a warning).
void warn(int field, const QString &reason) {
  ReferenceImportFrame::log(QStringLiteral("Warning: Record ") +
                            QString::number(gImportRecordNumber) + QStringLiteral(": Field ") +
                            ImportFieldName(field) + reason);
}

Outcome refused(const QString &reason) {
  ImportDataError(QStringLiteral(": ") + reason);
  return Outcome::Skipped;
}

ado::Recordset lookUp(const QString &sql) {
  gImportLastSQL = sql;
  return gShopConnection.OpenReadOnly(sql);
}

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

// The repair-order column a link word names; empty for the order number.
QString linkColumn(const QString &word) {
  static const QStringList words = {QStringLiteral("REFERENCE1"), QStringLiteral("REFERENCE2"),
                                    QStringLiteral("REFERENCE3"), QStringLiteral("REFERENCE4"),
                                    QStringLiteral("SERIALNO")};
  if (!words.contains(word)) {
    return QString();
  }
  return word == QStringLiteral("SERIALNO") ? QStringLiteral("ROSerialNo")
                                            : QStringLiteral("ROReference") + word.right(1);
}

// The repair order the record names; 0 when it names none.
qint32 matchOrder() {
  const QString column = linkColumn(rt::UCase(ReadImportText(fLinkField, 10, QString())));
  const QString text = ReadImportText(fLinkValue, 40, QString());
  const qint32 customer = qint32(ReadImportNumber(fCustomer, 0, 9999999, 0, 0));
  if (column.isEmpty()) {
    return qint32(ReadImportNumber(fLinkValue, 0, 99999999, 0, 0));
  }
  QString sql = QStringLiteral("SELECT RONo FROM RepairOrders") + gNoLockHint +
                QStringLiteral(" WHERE (") + column + QLatin1Char('=') + quoted(text) +
                QStringLiteral(") ");
  if (ImportFieldSupplied(fCustomer)) {
    sql += QStringLiteral("AND (ROCustNo=") + QString::number(customer) + QStringLiteral(") ");
  }
  sql += QStringLiteral("ORDER BY RONo DESC");
  ado::Recordset rs = lookUp(sql);
  if (rs.Eof()) {
    warn(fLinkValue, QStringLiteral(": Invalid data"));
    return 0;
  }
  const qint32 orderNo = qint32(gMath().ToNumber(rs.value(0)));
  rs.MoveNext();
  if (!rs.Eof()) {
    warn(fLinkValue, QStringLiteral(": Multiple repair order records found - updating most "
                                    "recent record"));
  }
  return orderNo;
}

// The line type the Code Type names; -1 when the file gives none.
int lineType() {
  if (!ImportFieldSupplied(fCodeType)) {
    return -1;
  }
  const QString word = rt::UCase(gStrings().StripSpaces(ReadImportText(fCodeType, 100, QString())));
  static const QList<QStringList> types = {
      {QStringLiteral("N"), QStringLiteral("NOTE")},
      {QStringLiteral("P"), QStringLiteral("PARTS")},
      {QStringLiteral("L"), QStringLiteral("LABOR"), QStringLiteral("LABOUR")},
      {QStringLiteral("S"), QStringLiteral("SHIPPING")},
      {QStringLiteral("H"), QStringLiteral("HANDLING")},
      {QStringLiteral("T"), QStringLiteral("TRAVEL")},
      {QStringLiteral("F"), QStringLiteral("FIELD")}};
  for (int type = 0; type < types.size(); ++type) {
    if (types[type].contains(word)) {
      return type;
    }
  }
  warn(fCodeType, QStringLiteral(": Invalid data"));
  return 0;
}

bool savedLineExists(qint32 orderNo, const RepairOrderLineValues &v) {
  return !lookUp(QStringLiteral("SELECT ROSort FROM RODetails") + gNoLockHint +
                 QStringLiteral(" WHERE (RONo=%1) AND (ROPartNo=%2) AND (SessionID=0) AND "
                                "((ROLineType=%3) OR (ROLineType=-1)) AND (ROSort<>0)")
                     .arg(orderNo)
                     .arg(quoted(v.code))
                     .arg(v.lineType))
              .Eof();
}

// The business location a part line names: its CoKey, 0 (the shared stock)
// for an ID no location has or on a shop with one location.
qint32 partLocation() {
  const QString id = ReadImportText(fLocation, 40, QString());
  if (!gMultiLocation) {
    return 0;
  }
  ado::Recordset rs = lookUp(QStringLiteral("SELECT CoKey FROM Company") + gNoLockHint +
                             QStringLiteral(" WHERE CoID=") + quoted(id));
  return rs.Eof() ? 0 : qint32(gMath().ToNumber(rs.value(0)));
}

// The line values of fields 6 to 13. A value the file does not supply stays
// empty, so a real value (a return quantity of -2) is never taken for one
// left out.
void readLineValues(RepairOrderLineValues &v, bool replace, bool stepFields) {
  if (v.lineType == 1 && ImportFieldSupplied(fLocation)) {
    v.location = partLocation();
  }
  v.description = ReadImportText(fDescription, 120, QString());
  if (ImportFieldSupplied(fQuantity)) {
    v.quantity = double(float(ReadImportNumber(fQuantity, -99999, 99999, 4, 0)));
  }
  if (ImportFieldSupplied(fPrice)) {
    v.price = ReadImportNumber(fPrice, -gMaximumAmount, gMaximumAmount, 2, 0);
  }
  v.stepFields = stepFields;
  if (!stepFields) {
    return;
  }
  v.stepDescription = ReadImportText(fStep, 20, QString());
  v.technician = ReadImportText(fTechnician, 15, QString());
  const double today = mod35General::GetServerDate();
  if (ImportFieldSupplied(fDate)) {
    v.stepDate = rt::CDate(ReadImportDate(fDate, rt::Variant::fromDate(today)));
  } else if (!replace) {
    v.stepDate = today;
  }
  if (ImportFieldSupplied(fHours)) {
    v.hours = double(float(ReadImportNumber(fHours, 0, 9999, 4, 0)));
  }
}

class RepairOrderDetailsRecord {
public:
  RepairOrderDetailsRecord(ReferenceImportFrame &frame, const RunOptions &options)
      : frame_(frame), options_(options) {}
  Outcome run();

private:
  // The line step; false when it found nothing to apply.
  bool applyLine(bool replace);
  Outcome save(bool replace);
  bool isPackage() const {
    return values_.code.startsWith(QLatin1Char('*')) || values_.code.startsWith(QLatin1Char('%'));
  }

  ReferenceImportFrame &frame_;
  const RunOptions &options_;
  qint32 orderNo_ = 0;
  int statusEquivalent_ = 0;
  int markupLevel_ = 0;
  RepairOrderLineValues values_;
  ado::Recordset order_;
};

Outcome RepairOrderDetailsRecord::run() {
  orderNo_ = matchOrder();
  if (orderNo_ == 0) {
    return refused(QStringLiteral("Unable to match repair order record"));
  }
  values_.code = gStrings().StripSpaces(ReadImportText(fCode, 30, QString()));
  values_.lineType = lineType();
  const bool replace = ReadImportBoolean(fReplace, false);

  order_ = updateimports::OpenRepairOrder(orderNo_);
  if (order_.Eof()) {
    return refused(QStringLiteral("Invalid Repair Order Number"));
  }
  if (updateimports::RepairOrderEditLocked(order_)) {
    return refused(QStringLiteral("The Repair Order is locked"));
  }
  if (values_.code.isEmpty()) {
    return refused(QStringLiteral("Field Code: No value"));
  }
  if (replace && !savedLineExists(orderNo_, values_)) {
    return refused(QStringLiteral("No Detail Record Exists with the Specified Code"));
  }
  const std::optional<int> equivalent = updateimports::RepairOrderStatusEquivalent(order_);
  if (!equivalent) {
    return refused(QStringLiteral("The Repair Order's status %1 is not in the status list")
                       .arg(qint32(gMath().ToNumber(order_.value(QStringLiteral("ROStatus"))))));
  }
  statusEquivalent_ = *equivalent;
  if (!replace && values_.lineType == 1 && !isPackage()) {
    const std::optional<int> markup = updateimports::RepairOrderMarkupLevel(order_);
    if (!markup) {
      return refused(QStringLiteral("The billing customer's markup level is no price level"));
    }
    markupLevel_ = *markup;
  }
  updateimports::MarkRepairOrderChanged(order_, frame_.call().updateRecordChanged);
  readLineValues(values_, replace, options_.stepFields);

  updateimports::MakeRepairOrderWorkingCopy(orderNo_);
  if (!applyLine(replace)) {
    updateimports::CancelRepairOrder(order_, orderNo_);
    return Outcome::Skipped;
  }
  return save(replace);
}

bool RepairOrderDetailsRecord::applyLine(bool replace) {
  if (replace) {
    return updateimports::ReplaceRepairOrderDetailLine(orderNo_, values_);
  }
  if (isPackage()) {
    return updateimports::InsertRepairOrderPackage(orderNo_, values_.code);
  }
  if (values_.lineType == 1) {
    return updateimports::InsertRepairOrderPart(orderNo_, order_, markupLevel_, values_);
  }
  updateimports::InsertRepairOrderServiceCode(orderNo_, order_, values_);
  return true;
}

Outcome RepairOrderDetailsRecord::save(bool replace) {
  if (statusEquivalent_ >= 18 && options_.deleteZeroQuantity) {
    updateimports::DeleteZeroQuantityWorkingLines(orderNo_);
  }
  if (options_.stepFields) {
    const double hours = updateimports::WorkingCopyHours(orderNo_);
    if (hours > updateimports::kLargestRepairOrderHours) {
      ImportDataError(QStringLiteral(": The total hours on the repair order are too large."));
    }
    order_.setValue(QStringLiteral("ROHours"), rt::Variant(hours));
  }
  const documentcalc::MoneyRules rules{gCurrencyDecimals, gMaximumAmount};
  const updateimports::RepairOrderPrevious previous =
      updateimports::RepairOrderPreviousAmounts(order_, statusEquivalent_, rules);
  bool outOfRange = false;
  const DocumentTotals totals = CalculateDocumentTotals(
      RepairOrderInputs(order_, previous.discountRate), orderNo_, nullptr, outOfRange, rules);
  if (outOfRange) {
    // Reported, and saved as computed.
    ReferenceImportFrame::log(
        OutOfRangeLine(DocumentKind::RepairOrder, gImportRecordNumber, gImportRecordCount));
  }
  if (const auto change =
          documentcalc::RepairOrderLedgerChange(statusEquivalent_, totals, previous.amounts)) {
    RecordInvoiceLedgerTransaction(
        QStringLiteral("R"), orderNo_,
        qint32(gMath().ToNumber(order_.value(QStringLiteral("ROBillingNo")))),
        previous.amounts.transactionDate, *change);
  }
  UpdateDocumentInventory(DocumentKind::RepairOrder, orderNo_,
                          gMath().ToBoolean(order_.value(QStringLiteral("ROSubcontracted"))),
                          statusEquivalent_);
  updateimports::SaveRepairOrder(order_, orderNo_, totals);
  return replace ? Outcome::Updated : Outcome::Added;
}

} // namespace

void ImportRepairOrderDetails(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Repair Order Details"), call);
  frame.begin();
  const RunOptions options = readOptions();
  frame.run([&] {
    RepairOrderDetailsRecord record(frame, options);
    return record.run();
  });
  frame.finish();
}

} // namespace mod35Import
