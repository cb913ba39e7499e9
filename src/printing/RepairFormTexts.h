#pragma once
// The ready-made texts that the repair forms take as formula strings: the
// accessory lists, the payment columns with their labels and references, and
// the payment-method stubs of the estimate. Pure text work, kept apart from
// the database reads so that it is tested by tables.
#include "core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace repairformtexts {

// The line break inside a formula string: close the string, CHR(13), open it.
inline constexpr const char *FormulaLineBreak = "'+CHR(13)+'";

// A text as a single-quoted formula string ("''" for the empty text).
QString FormulaString(const QString &text);

// The repair-order number with at least eight digits (123 gives 00000123).
QString EightDigits(qint64 number);

// The label of a payment method (PaymentMethodCode) on a form of the
// language ("F", "S", anything else English; case-sensitive); empty outside 0 to 12.
QString PaymentMethodLabel(int method, const QString &language, bool countryIsUSA);

// A card terminal's reference made readable: "_XX" card swiped, "~XX" CVV
// verified, and then the transaction, approval and cash-back abbreviations.
QString PaymentReferenceText(const QString &reference);

// The label of the estimate's payment stub number `order` (1 cash to 11
// account, in the order the stubs are numbered).
QString EstimateStubLabel(int order, bool certifiedCheque, const QString &language,
                          bool countryIsUSA);

struct AccessoryTexts {
  QString commonText = QStringLiteral("''");
  QString commonChecklist = QStringLiteral("''");
  QString itemDescText = QStringLiteral("''");
  QString itemDescChecklist = QStringLiteral("''");
  QString serialNoText = QStringLiteral("''");
};

// The common accessories' names in the order of their index; sorted
// without regard to case (duplicates kept) when alphabetize is on.
void SetCommonAccessories(AccessoryTexts &texts, QStringList names, bool alphabetize);

struct SerializedAccessory {
  rt::Variant make, model, itemDesc, serialNo;
};
void SetSerializedAccessories(AccessoryTexts &texts, const QList<SerializedAccessory> &rows);

struct Payment {
  rt::Variant date, method, amount, reference;
};

struct PaymentTexts {
  QString dates = QStringLiteral("''");
  QString references = QStringLiteral("''");
  QString methods = QStringLiteral("''");
  QString amounts = QStringLiteral("''");
  QString cover = QStringLiteral("''");
  bool cardPaymentFound = false;
};

// The payments in the order read (date, method, key), grouped by date and
// method; a group that sums to exactly zero is left off.
PaymentTexts BuildPaymentTexts(const QList<Payment> &payments, const QString &language,
                               bool countryIsUSA);

} // namespace repairformtexts
