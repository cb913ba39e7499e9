// Import type 1: changes to existing repair orders. A record names an order
// and may carry new references, bin, shipping facts, notes, dates, a status
// (given, or the one to take when the estimate is approved or refused), a
// service code and a package code. A change of status equivalent or a code
// recalculates the order from a working copy of its lines and posts the
// change to the invoice ledger and to stock; the record ends with the edit
// history, the change notes and, for a new status letter, the forms and
// notices that status asks for.
//
// Each record is one transaction: its header, lines, amounts, ledger rows
// and stock movements, and the notices its status queues, are stored
// together or not at all. The forms are printed only once the record is
// stored.
#include "updateimports/UpdateImporters.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "documentimports/DocumentCalculations.h"
#include "imports/mod35Import.h"
#include "messaging/mod35PrintFormsNotices.h"
#include "printing/mod35PrintForms.h"
#include "referenceimports/PackageExpansion.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35History.h"
#include "shopenv/mod35Security.h"
#include "updateimports/RepairOrderDetailLines.h"
#include "updateimports/RepairOrderSave.h"
#include "updateimports/RepairOrderWorkingCopy.h"

#include <algorithm>

namespace mod35Import {

using documentcalc::Category;
using documentcalc::kCategories;
using documentcalc::Money;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

namespace {

enum Field : int {
  fOrder = 1,
  fStatus,
  fApprovedStatus,
  fRefusedStatus,
  fReference1,
  fReference2,
  fReference3,
  fReference4,
  fBin,
  fShipVia,
  fTracking,
  fWorkDoneNotes,
  fDateApproved,
  fHowApproved,
  fEstimatedCompletion,
  fDateReturned,
  fServiceCode,
  fPackageCode,
  fPrintNotes,
  fPrivateNotes
};

constexpr qint32 kLargestOrderNumber = 99999999;
constexpr int kInvoiced = 18;
constexpr int kRefused = 22;

const QString kCrLf = QStringLiteral("\r\n");

struct Options {
  Money refusedHandling{};
  bool deleteZeroQuantity = false;
};

struct Status {
  qint32 number = 0;
  QString letter;
  int equivalent = 0;
};

ado::Recordset lookUp(const QString &sql) {
  // On the connection of the record's transaction, which sees its own work.
  gImportLastSQL = sql;
  return gShopConnection.OpenReadOnly(sql);
}

void execute(const QString &sql) {
  gImportLastSQL = sql;
  gShopConnection.Execute(sql);
}

QString textOf(const ado::Recordset &row, const QString &column) {
  return rt::TextOf(row.value(column));
}

Money moneyOf(const ado::Recordset &row, const QString &column) {
  return documentcalc::toMoney(gMath().ToNumber(row.value(column)));
}

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

rt::Variant serverNow() {
  return rt::Variant::fromDate(mod35General::GetServerNow());
}

rt::Variant yes() {
  return rt::Variant(mod35General::SQLBooleanNumber(true));
}

// The header fields in catalogue order: replaced texts, appended notes and
// dates. A field the file does not supply leaves its column as it is.
void writeHeader(ado::Recordset &order, QString &oldBin, QString &newBin) {
  enum Kind { Replace, Append, Date };
  struct Column {
    int field;
    const char *name;
    Kind kind;
    int length;
  };
  static const Column columns[] = {
      {fReference1, "ROReference1", Replace, 30},
      {fReference2, "ROReference2", Replace, 30},
      {fReference3, "ROReference3", Replace, 30},
      {fReference4, "ROReference4", Replace, 30},
      {fBin, "ROBin", Replace, 20},
      {fShipVia, "ROShipVia", Replace, 40},
      {fTracking, "ROTracking", Replace, 30},
      {fWorkDoneNotes, "ROWorkDoneNotes", Append, 0},
      {fDateApproved, "RODateEstimateApproved", Date, 0},
      {fHowApproved, "ROHowApproved", Replace, 20},
      {fEstimatedCompletion, "RODateEstimatedCompletion", Date, 0},
      {fDateReturned, "RODateReturned", Date, 0},
      {fPrintNotes, "ROPrintNotes", Append, 0},
      {fPrivateNotes, "ROPrivateNotes", Append, 0},
  };
  oldBin = textOf(order, QStringLiteral("ROBin"));
  for (const Column &c : columns) {
    const QString column = QString::fromLatin1(c.name);
    switch (c.kind) {
    case Replace:
      if (ImportFieldSupplied(c.field)) {
        order.setValue(column,
                       rt::Variant(ReadImportText(c.field, c.length, textOf(order, column))));
      }
      break;
    case Append: {
      const QString note = ReadImportText(c.field, 0, QString());
      const QString notes = textOf(order, column);
      const QString joined = AppendImportNote(notes, note);
      if (joined != notes) {
        order.setValue(column, rt::Variant(joined));
      }
      break;
    }
    case Date:
      if (ImportFieldSupplied(c.field)) {
        order.setValue(column, ReadImportDate(c.field, order.value(column)));
      }
      break;
    }
  }
  newBin = textOf(order, QStringLiteral("ROBin"));
}

Status statusByNumber(qint32 number) {
  // The order's own status must exist: a row that is missing raises and
  // ends the import with the statement.
  ado::Recordset rs =
      lookUp(QStringLiteral("SELECT StaLetter,StaEquivalent FROM Statuses") + gNoLockHint +
             QStringLiteral(" WHERE StaNumber=") + QString::number(number));
  return {number, rt::TextOf(rs.value(0)), qint32(gMath().ToNumber(rs.value(1)))};
}

QString statusLetter(int field) {
  return gStrings().StripAllExceptAlphanumericChars(ReadImportText(field, 2, QString())).toUpper();
}

// The status the record asks for: its Status, else the status to take
// when the estimate is approved or refused, by the stage the order is in.
QString requestedLetter(int equivalent) {
  QString letter = statusLetter(fStatus);
  const QString approved = statusLetter(fApprovedStatus);
  const QString refused = statusLetter(fRefusedStatus);
  if (letter.isEmpty()) {
    const int e = equivalent;
    if (e == 5 || e == 6 || e == 12 || e == 13 || (e >= 18 && e <= 20)) {
      letter = approved;
    } else if (e >= 22 && e <= 30) {
      letter = refused;
    }
  }
  return letter;
}

Status newStatus(const Status &old) {
  const QString letter = requestedLetter(old.equivalent);
  if (letter.isEmpty()) {
    return old;
  }
  ado::Recordset rs = lookUp(QStringLiteral("SELECT StaNumber,StaEquivalent FROM Statuses") +
                             gNoLockHint + QStringLiteral(" WHERE StaLetter=") + quoted(letter));
  if (rs.Eof()) {
    ImportWarning(fStatus, QStringLiteral(": Invalid value"));
    return old;
  }
  return {qint32(gMath().ToNumber(rs.value(0))), letter, qint32(gMath().ToNumber(rs.value(1)))};
}

// A code of the record that names a row of its table, else empty with the
// record's warning.
QString knownCode(int field, int length, const QString &sql, const QString &defaulted) {
  const QString code = ReadImportText(field, length, QString());
  if (code.isEmpty()) {
    return code;
  }
  if (lookUp(sql + quoted(code)).Eof()) {
    ImportWarning(field, QStringLiteral(": Invalid value (Defaulted to no ") + defaulted +
                             QLatin1Char(')'));
    return QString();
  }
  return code;
}

QString caption(Category c) {
  switch (c) {
  case documentcalc::Parts:
    return mod35CustomCaptions::GetCaptionParts(QString());
  case documentcalc::Labor:
    return mod35CustomCaptions::GetCaptionLabor(QString());
  case documentcalc::Shipping:
    return mod35CustomCaptions::GetCaptionShipping(QString());
  case documentcalc::Handling:
    return mod35CustomCaptions::GetCaptionHandling(QString());
  case documentcalc::Travel:
    return mod35CustomCaptions::GetCaptionTravel(QString());
  }
  return QString();
}

const char *const kChargeColumns[] = {"ROParts", "ROLabor", "ROShipping", "ROHandling", "ROTravel"};

Money storedCharge(const ado::Recordset &order, Category c) {
  return moneyOf(order, QString::fromLatin1(kChargeColumns[c]));
}

// "<prefix><caption> Charge: <amount>" of a category's stored charge.
QString chargeNote(const QString &prefix, const ado::Recordset &order, Category c) {
  return prefix + caption(c) + QStringLiteral(" Charge: ") +
         rt::Format(rt::Variant(storedCharge(order, c)), gNegativeCurrencyFormat);
}

// A refused repair: at least the shop's refused-handling charge, and the
// estimated parts and labor kept in the private notes instead of charged.
void applyRefusedCharges(ado::Recordset &order, std::array<Money, kCategories> &charges,
                         Money refusedHandling) {
  const QString autoCalc = QStringLiteral("ROAutoCalc");
  if (refusedHandling.scaled > charges[documentcalc::Handling].scaled) {
    order.setValue(autoCalc, rt::Variant(0));
    charges[documentcalc::Handling] = refusedHandling;
  }
  const Category estimated[] = {documentcalc::Parts, documentcalc::Labor};
  if (storedCharge(order, documentcalc::Parts).scaled == 0 &&
      storedCharge(order, documentcalc::Labor).scaled == 0) {
    return;
  }
  order.setValue(autoCalc, rt::Variant(0));
  QString notes = rt::Trim(textOf(order, QStringLiteral("ROPrivateNotes")));
  for (Category c : estimated) {
    if (storedCharge(order, c).scaled == 0) {
      continue;
    }
    if (!notes.isEmpty()) {
      notes += kCrLf;
    }
    notes += chargeNote(QStringLiteral("Estimated "), order, c);
    charges[c] = Money{};
  }
  order.setValue(QStringLiteral("ROPrivateNotes"), rt::Variant(notes));
}

bool in(int e, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), e) != values.end();
}

// The milestone dates a move into the new stage fills in when they are
// still empty, with the server's date.
void applyMilestones(ado::Recordset &order, int e) {
  const bool subcontracted = gMath().ToBoolean(order.value(QStringLiteral("ROSubcontracted")));
  const bool estimateSent = !(e == 0 || (e >= 2 && e <= 4) || (e >= 8 && e <= 11));
  const struct {
    const char *column;
    bool set;
  } milestones[] = {
      {"RODate", e != 0},
      {"RODateSubcontracted", e >= 9 && e <= 13},
      {"RODateReceivedFromVendor", subcontracted && in(e, {19, 20, 23, 24, 27, 28})},
      {"RODateEstimateCompleted", !in(e, {0, 2, 3, 8, 9, 10})},
      {"RODateEstimateSent", estimateSent},
      {"RODateEstimateApproved", estimateSent},
      {"RODateRepairCompleted", e >= 18 && e <= 20},
      {"RODateReturned", in(e, {20, 24, 28, 30})},
  };
  for (const auto &m : milestones) {
    const QString column = QString::fromLatin1(m.column);
    if (m.set && order.value(column).isNull()) {
      order.setValue(column, rt::Variant::fromDate(mod35General::GetServerDate()));
    }
  }
}

// A move into a re-estimate: the order is marked for it and its estimated
// charges as they stood are kept in the private notes, once.
void applyReEstimate(ado::Recordset &order) {
  order.setValue(QStringLiteral("ROReEstimate"), yes());
  QString notes = rt::Trim(textOf(order, QStringLiteral("ROPrivateNotes")));
  if (notes.contains(QStringLiteral("Original Estimated"))) {
    return;
  }
  QStringList lines;
  for (int c = 0; c < kCategories; ++c) {
    if (storedCharge(order, Category(c)).scaled != 0) {
      lines << chargeNote(QStringLiteral("Original Estimated "), order, Category(c));
    }
  }
  if (lines.isEmpty()) {
    return;
  }
  if (!notes.isEmpty()) {
    notes += kCrLf;
  }
  order.setValue(QStringLiteral("ROPrivateNotes"), rt::Variant(notes + lines.join(kCrLf)));
}

void setStatus(ado::Recordset &order, const Status &status) {
  if (qint32(gMath().ToNumber(order.value(QStringLiteral("ROStatus")))) == status.number) {
    return;
  }
  order.setValue(QStringLiteral("ROStatus"), rt::Variant(status.number));
  order.setValue(QStringLiteral("ROExportStatusChanged"), yes());
  order.setValue(QStringLiteral("RODateStatusUpdated"), serverNow());
}

// The whole recalculation of a record that changes the order's stage or
// adds a code: the working copy with the code's lines, the new amounts,
// the ledger and stock postings and the save.
void recalculate(ado::Recordset &order, qint32 orderNo, const Status &old, const Status &now,
                 const QString &serviceCode, const QString &packageCode, const Options &options) {
  const documentcalc::MoneyRules rules{gCurrencyDecimals, gMaximumAmount};
  const updateimports::RepairOrderPrevious previous =
      updateimports::RepairOrderPreviousAmounts(order, old.equivalent, rules);

  updateimports::MakeRepairOrderWorkingCopy(orderNo);
  // One line of the code's charge, as the customer has the code; none when
  // it is neither the customer group's nor a common code.
  if (!serviceCode.isEmpty() && updateimports::FindRepairOrderServiceCode(order, serviceCode)) {
    updateimports::RepairOrderLineValues line;
    line.code = serviceCode;
    line.quantity = 1.0;
    updateimports::InsertRepairOrderServiceCode(orderNo, order, line);
  }
  if (!packageCode.isEmpty()) {
    AddPackageRODetails(orderNo, packageCode, gSessionID);
  }
  if (old.equivalent < kInvoiced && now.equivalent >= kInvoiced && options.deleteZeroQuantity) {
    updateimports::DeleteZeroQuantityWorkingLines(orderNo);
  }

  documentcalc::DocumentInputs inputs = RepairOrderInputs(order, previous.discountRate);
  if (inputs.chargesFromLines) {
    ReadDocumentLineTotals(documentcalc::DocumentKind::RepairOrder, orderNo, inputs);
  }
  bool tooLarge = false;
  std::array<Money, kCategories> charges = documentcalc::CategoryCharges(inputs, rules, &tooLarge);
  if (now.equivalent != old.equivalent) {
    if (now.equivalent >= kRefused) {
      applyRefusedCharges(order, charges, options.refusedHandling);
    }
    applyMilestones(order, now.equivalent);
    if (now.equivalent == 3 || now.equivalent == 10) {
      applyReEstimate(order);
    }
  }
  const rt::Variant transactionDate = updateimports::RepairOrderPostingDate(order, now.equivalent);
  // The charges are settled: the rest is worked out from them as they are.
  inputs.chargesFromLines = false;
  inputs.storedCharges = charges;
  const documentcalc::DocumentTotals totals = documentcalc::Calculate(inputs, rules, &tooLarge);
  if (tooLarge) {
    mod35Scheduler::WriteProcessLog(OutOfRangeLine(documentcalc::DocumentKind::RepairOrder,
                                                   gImportRecordNumber, gImportRecordCount),
                                    2, -1, 0, 0, QString());
  }

  const qint32 billingNo = qint32(gMath().ToNumber(order.value(QStringLiteral("ROBillingNo"))));
  for (const documentcalc::LedgerPosting &posting : documentcalc::RepairOrderStatusPostings(
           old.equivalent, now.equivalent, totals, previous.amounts, transactionDate)) {
    RecordInvoiceLedgerTransaction(QStringLiteral("R"), orderNo, billingNo, posting.transactionDate,
                                   posting.amounts);
  }
  UpdateRepairOrderInventory(orderNo,
                             gMath().ToBoolean(order.value(QStringLiteral("ROSubcontracted"))),
                             old.equivalent, now.equivalent);
  setStatus(order, now);
  updateimports::SaveRepairOrder(order, orderNo, totals);
}

Options readOptions() {
  Options o;
  o.refusedHandling = documentcalc::toMoney(gMath().ToNumber(
      mod35Security::GetGlobalSetting(QStringLiteral("RODefaultHandlingRefused"), rt::Variant(0))));
  o.deleteZeroQuantity = gMath().ToBoolean(mod35Security::GetGlobalSetting(
      QStringLiteral("RODelete0QuantityDetails"), rt::Variant(false)));
  return o;
}

} // namespace

void ImportRepairOrderUpdates(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Repair Order Updates"), call);
  frame.begin();
  const Options options = readOptions();
  frame.run([&] {
    const std::optional<qint32> number =
        updateimports::ReadDocumentNumber(fOrder, kLargestOrderNumber);
    if (!number) {
      return Outcome::Skipped;
    }
    const qint32 orderNo = *number;
    ado::Recordset order = updateimports::OpenRepairOrder(orderNo);
    if (order.Eof()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(fOrder) +
                      QStringLiteral(": Invalid value"));
      return Outcome::Skipped;
    }
    if (updateimports::RepairOrderEditLocked(order)) {
      ImportDataError(QStringLiteral(": The Repair Order is locked"));
      return Outcome::Skipped;
    }

    updateimports::MarkRepairOrderChanged(order, call.updateRecordChanged);
    QString oldBin, newBin;
    writeHeader(order, oldBin, newBin);
    order.Update();

    const Status old =
        statusByNumber(qint32(gMath().ToNumber(order.value(QStringLiteral("ROStatus")))));
    const Status now = newStatus(old);
    const QString serviceCode = knownCode(fServiceCode, 30,
                                          QStringLiteral("SELECT ServType FROM ServiceCodes") +
                                              gNoLockHint + QStringLiteral(" WHERE ServCode="),
                                          QStringLiteral("Service Code"));
    const QString packageCode = knownCode(fPackageCode, 10,
                                          QStringLiteral("SELECT PackCode FROM Packages") +
                                              gNoLockHint + QStringLiteral(" WHERE PackCode="),
                                          QStringLiteral("Package Code"));

    if (now.equivalent != old.equivalent || !serviceCode.isEmpty() || !packageCode.isEmpty()) {
      recalculate(order, orderNo, old, now, serviceCode, packageCode, options);
    } else {
      setStatus(order, now);
      if (order.EditMode() != 0) {
        order.Update();
      }
      mod35General::AddEditHistory(QStringLiteral("R"), orderNo, QStringLiteral("E"), QString());
    }

    mod35General::AddRepairOrderChange(orderNo, QStringLiteral("S"), old.letter, now.letter);
    mod35General::AddRepairOrderChange(orderNo, QStringLiteral("B"), oldBin, newBin);
    if (old.letter != now.letter) {
      // An order billed to an account of its own (not 0, not its customer)
      // also gets the billing invoice its status lists.
      const qint32 customerNo = qint32(gMath().ToNumber(order.value(QStringLiteral("ROCustNo"))));
      const qint32 billingNo = qint32(gMath().ToNumber(order.value(QStringLiteral("ROBillingNo"))));
      const bool separateBilling = billingNo != 0 && billingNo != customerNo;
      // The notices are rows of the shop's queues, stored with the record;
      // the forms print once it is stored.
      mod35PrintForms::QueueStatusNotices(orderNo, mod35PrintForms::scaImportUpdate, old.number);
      frame.afterCommit([orderNo, now, separateBilling] {
        mod35PrintForms::PrintFormsForStatus(orderNo, rt::Variant(now.number), scaImportUpdate,
                                             separateBilling, QString());
      });
    }
    return Outcome::Updated;
  });
  frame.finish();
}

} // namespace mod35Import
