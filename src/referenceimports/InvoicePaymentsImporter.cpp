// Import type 3: payments received against repair-order invoices, sales
// invoices and credit notes that already exist. Each accepted payment adds
// one payments-ledger row and brings the document's payment columns, its
// references and notes up to date; both happen in the record's one
// transaction, so a payment is never in the ledger without being on its
// document, or the reverse.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35History.h"

#include <optional>

namespace mod35Import {

namespace {

using referenceimports::lastSql;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::rowFound;

// What a payment is made against, by the first letter of field 1.
struct DocumentKind {
  QString table;
  QString prefix;   // of the column names: "RO" or "Inv"
  QString number;   // number column
  QString typeCode; // InvType ('I', 'C'), empty for repair orders
  QString ledgerType;
  QString historyType;
  // Turns the sign of the payment on the document: 20 received against a stored AmountPaid of 50
  // gives 70 on an invoice but 30 on a credit note. It also leaves out the QuickBooks check.
  bool credit;
};

// An empty letter counts as a repair order, so field 1 may be left blank for those. The comparison
// is case-sensitive, and any other letter gives nullopt, which the caller reports as an invalid
// value in field 1.
std::optional<DocumentKind> kindOf(const QString &letter) {
  if (letter.isEmpty() || letter == QLatin1String("R")) {
    return DocumentKind{QStringLiteral("RepairOrders"),
                        QStringLiteral("RO"),
                        QStringLiteral("RONo"),
                        QString(),
                        QStringLiteral("R"),
                        QStringLiteral("R"),
                        false};
  }
  if (letter == QLatin1String("S")) {
    return DocumentKind{QStringLiteral("Invoices"),
                        QStringLiteral("Inv"),
                        QStringLiteral("InvNo"),
                        QStringLiteral("I"),
                        QStringLiteral("I"),
                        QStringLiteral("S"),
                        false};
  }
  if (letter == QLatin1String("C")) {
    return DocumentKind{QStringLiteral("Invoices"),
                        QStringLiteral("Inv"),
                        QStringLiteral("InvNo"),
                        QStringLiteral("C"),
                        QStringLiteral("C"),
                        QStringLiteral("E"),
                        true};
  }
  return std::nullopt;
}

// Builds a column name from the kind's prefix, so one code path serves both tables: AmountPaid
// becomes ROAmountPaid or InvAmountPaid.
QString column(const DocumentKind &kind, const char *name) {
  return kind.prefix + QLatin1String(name);
}

// The row condition of the document with this number.
QString rowCondition(const DocumentKind &kind, qint64 number) {
  const QString byNumber = kind.number + QLatin1Char('=') + QString::number(number);
  // Sales invoices and credit notes share the Invoices table, so the type joins the condition
  // there: sales invoice 120 gives (InvNo=120) AND (InvType='I'). Repair orders have a table of
  // their own and need only the number.
  if (kind.typeCode.isEmpty()) {
    return byNumber;
  }
  return QLatin1Char('(') + byNumber + QStringLiteral(") AND (InvType='") + kind.typeCode +
         QStringLiteral("')");
}

Outcome refuse(int field, const char *reason) {
  return referenceimports::refuseField(field, QLatin1String(reason));
}

// The document found by its reference 1: 0 unless exactly one has it.
qint64 numberByReference(const DocumentKind &kind, const QString &reference) {
  QString sql = QStringLiteral("SELECT ") + kind.number + QStringLiteral(" FROM ") + kind.table +
                QStringLiteral(" WHERE ");
  const QString byReference = column(kind, "Reference1") + QStringLiteral("='") +
                              mod35General::QuoteSQLText(reference) + QLatin1Char('\'');
  sql += kind.typeCode.isEmpty()
             ? byReference
             : QLatin1Char('(') + byReference + QStringLiteral(") AND (InvType='") + kind.typeCode +
                   QStringLiteral("')");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(lastSql(sql));
  // With two documents under one reference there is no telling which was paid, so the result is 0,
  // as when none matches, and the caller refuses the record on field 2.
  return rs.RecordCount() == 1 ? qint64(rt::CDbl(rs.value(0))) : 0;
}

// Reads the fields, then checks, then writes. Each refusal returns before the INSERT, so a refused
// record leaves both the ledger and the document as they were; a new check belongs above that
// point too.
Outcome importPayment(const ImportCall &call) {
  const QString letter = ReadImportText(1, 1, QString());
  qint64 number = qint64(ReadImportNumber(2, 0, 99999999, 0, 0));
  // Remembered now because a lookup by reference may fill in number later. With a number given,
  // field 3 is a value for Reference1; without one it is the search key.
  const bool numberGiven = number != 0;
  const QString reference = ReadImportText(3, 30, QString());
  // Negative amounts are within range and take a payment back: -20 against 50 paid leaves 30 on an
  // invoice. Zero is refused further down.
  const double amount = ReadImportNumber(7, -gMaximumAmount, gMaximumAmount, gCurrencyDecimals, 0);
  const int method =
      ImportFieldSupplied(9) ? PaymentMethodCode(ReadImportText(9, 100, QString())) : 0;
  const rt::Variant paid = ReadImportDate(8, rt::Variant::fromDate(mod35General::GetServerDate()));
  const QString paymentReference = ReadImportText(10, 30, QString());

  const std::optional<DocumentKind> given = kindOf(letter);
  if (!given) {
    return refuse(1, ": Invalid value");
  }
  const DocumentKind &kind = *given;
  // The number wins when both are given; the reference is looked up only if field 2 yields zero.
  if (number == 0 && !reference.isEmpty()) {
    number = numberByReference(kind, reference);
  }
  if (number == 0) {
    return refuse(2, ": No value");
  }
  // One condition serves the existence check, the ledger insert and the document update, so all
  // three act on the same document.
  const QString where = QStringLiteral(" WHERE ") + rowCondition(kind, number);
  if (!rowFound(QStringLiteral("SELECT ") + column(kind, "BillingNo") +
                QStringLiteral(" AS BillingNo FROM ") + kind.table + QLatin1Char(' ') +
                gNoLockHint + where)) {
    return refuse(2, ": Invoice does not exist");
  }
  // A repair order or sales invoice is closed to payments once it holds a QBTxnIDPay, unless
  // QBPayExcluded is set. Credit notes skip this test.
  if (!kind.credit &&
      rowFound(QStringLiteral("SELECT ") + column(kind, "QBTxnIDPay") + QStringLiteral(" FROM ") +
               kind.table + QLatin1Char(' ') + gNoLockHint + QStringLiteral(" WHERE (") +
               kind.number + QLatin1Char('=') + QString::number(number) +
               QStringLiteral(") AND (") + column(kind, "QBTxnIDPay") +
               QStringLiteral("<>'') AND (") + column(kind, "QBPayExcluded") +
               QStringLiteral("=0)"))) {
    return refuse(2, ": Invoice already exported to QuickBooks");
  }
  if (amount == 0) {
    return refuse(7, ": No value");
  }

  // Selecting from the document copies its number and billing number straight from the row, so the
  // ledger can't disagree with it. The amount goes in with the sign it was given, for credit notes
  // too.
  gShopConnection.Execute(lastSql(
      QStringLiteral("INSERT INTO LedgerPayments (LdgRecDate,LdgTrnDate,LdgFormType,LdgFormNo,"
                     "LdgBillingNo,LdgPayment,LdgPayMethod,LdgReference) SELECT ") +
      mod35General::SQLNow() + QStringLiteral(", ") + mod35General::SQLDate(paid) +
      QStringLiteral(", '") + kind.ledgerType + QStringLiteral("', ") + kind.number +
      QStringLiteral(", ") + column(kind, "BillingNo") + QStringLiteral(", ") +
      mod35General::SQLDecimal(amount, 2) + QStringLiteral(", ") + QString::number(method) +
      QStringLiteral(", '") + mod35General::QuoteSQLText(paymentReference) +
      QStringLiteral("' FROM ") + kind.table + where));

  // Only the middle text passes through arg, which puts RO or Inv at every %1; the number column
  // and the table name already come whole from kind.
  const QString sql =
      QStringLiteral("SELECT ") + kind.number +
      QStringLiteral(",%1Reference1,%1Reference2,%1Reference3,%1Reference4,%1AmountPaid,"
                     "%1DatePaid,%1PayMethod,%1ExportRecordChanged,%1DateRecordUpdated,"
                     "%1PrintNotes,%1PrivateNotes FROM ")
          .arg(kind.prefix) +
      kind.table + where;
  ado::Recordset rs = gShopConnection.OpenKeyset(lastSql(sql));
  // Gives the current text of a column, passed as the default when a reference field is read and
  // as the text that imported notes are joined to. It has to be read before the column is set.
  auto stored = [&](const char *name) { return rt::TextOf(rs.value(column(kind, name))); };
  auto set = [&](const char *name, const rt::Variant &value) {
    rs.setValue(column(kind, name), value);
  };
  if (call.updateRecordChanged) {
    set("ExportRecordChanged", rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  set("DateRecordUpdated", rt::Variant::fromDate(mod35General::GetServerNow()));
  // A document found by its reference keeps the reference it was found by.
  if (numberGiven) {
    set("Reference1", rt::Variant(ReadImportText(3, 30, stored("Reference1"))));
  }
  set("Reference2", rt::Variant(ReadImportText(4, 30, stored("Reference2"))));
  set("Reference3", rt::Variant(ReadImportText(5, 30, stored("Reference3"))));
  set("Reference4", rt::Variant(ReadImportText(6, 30, stored("Reference4"))));
  // An amount paid that holds nothing counts as nothing paid yet.
  const double before = gMath().ToNumber(rs.value(column(kind, "AmountPaid")));
  set("AmountPaid", rt::Variant(kind.credit ? before - amount : before + amount));
  set("DatePaid", paid);
  set("PayMethod", rt::Variant(std::int16_t(method)));
  set("PrintNotes",
      rt::Variant(AppendImportNote(stored("PrintNotes"), ReadImportText(11, 0, QString()))));
  set("PrivateNotes",
      rt::Variant(AppendImportNote(stored("PrivateNotes"), ReadImportText(12, 0, QString()))));
  rs.Update();
  rs.Close();
  // The number passed is the one settled above, so a payment matched by reference is logged under
  // the document's number as well.
  mod35General::AddEditHistory(kind.historyType, qint32(number), QStringLiteral("E"), QString());
  return Outcome::Added;
}

} // namespace

void ImportInvoicePayments(const ImportCall &call) {
  // Every accepted payment is added whatever the import's mode.
  ReferenceImportFrame frame(QStringLiteral("Invoice Payments"), call);
  frame.begin();
  frame.run([&] { return importPayment(call); });
  frame.finish();
}

} // namespace mod35Import
