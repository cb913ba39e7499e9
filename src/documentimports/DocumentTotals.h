#pragma once
// The money of one document (a sales invoice or a repair order): its five
// charges, discount, taxes and grand total, worked out the same way for both
// kinds with the differences between them kept here in one place. Pure
// arithmetic on currency amounts (four decimal places); the database side is
// in DocumentCalculations.h.

#include "core/Variant.h"

#include <QList>
#include <array>
#include <optional>

namespace documentcalc {

using Money = rt::Currency;

// A new repair order is worked out as a new sales invoice is (every amount
// held to the range, each tax taken on the charges less their own share of
// the discount); RepairOrder is an existing order changed by a record.
enum class DocumentKind { SalesInvoice, RepairOrder, NewRepairOrder };

// The charge categories in the order every calculation handles them; a
// detail line of type c + 1 belongs to category c.
enum Category : int { Parts = 0, Labor, Shipping, Handling, Travel };
constexpr int kCategories = 5;
constexpr int kTaxes = 3;

// TaxRules bits.
enum TaxRuleBit : int {
  trParts = 1,
  trLabor = 2,
  trShipping = 4,
  trHandling = 8,
  trTravel = 16,
  trCompound = 32,
  trRoundUp = 64
};

// The places amounts are rounded to and the largest amount in range.
struct MoneyRules {
  int decimals = 2;
  double maxAmount = 9999999.99;
};

struct DocumentInputs {
  DocumentKind kind = DocumentKind::SalesInvoice;
  // False for a repair order that does not calculate itself: its stored
  // charges are taken as they are (never for a sales invoice).
  bool chargesFromLines = true;
  // Per category, quantity times sell price of each line as the database
  // computed it.
  std::array<QList<double>, kCategories> lineTotals;
  std::array<Money, kCategories> storedCharges{};
  double discountRate = 0; // per cent
  std::array<bool, kCategories> discountFlags{};
  std::array<double, kTaxes> taxRates{};
  std::array<qint32, kTaxes> taxRules{};
};

struct DocumentTotals {
  std::array<Money, kCategories> Charges{};
  Money Subtotal{};
  Money DiscountAmount{}; // negative or 0
  Money SubtotalAfterDiscount{};
  std::array<Money, kCategories> NetCharges{};
  std::array<Money, kTaxes> TaxAmounts{};
  Money GrandTotal{};
};

// What a new document stores: the amounts held to the largest amount.
struct StoredAmounts {
  std::array<Money, kCategories> charges{};
  std::optional<Money> discount; // none when the rate is 0
  std::array<Money, kTaxes> taxes{};
  Money grandTotal{};
};

// The document's five charges: from its lines (each line total rounded),
// or a repair order's stored charges when it does not calculate itself.
// Sets *outOfRange for a charge from the lines beyond the largest amount (a
// sales invoice's charge is then held to it).
std::array<Money, kCategories> CategoryCharges(const DocumentInputs &in, const MoneyRules &rules,
                                               bool *outOfRange);

// Works the document out; sets *outOfRange when an amount under the range
// rule is larger than the largest amount (it is never cleared here).
DocumentTotals Calculate(const DocumentInputs &in, const MoneyRules &rules, bool *outOfRange,
                         StoredAmounts *stored = nullptr);

// A repair order's amounts before a record changed it.
struct PreviousAmounts {
  std::array<Money, kCategories> netCharges{};
  std::array<Money, kTaxes> taxes{};
  Money grandTotal{};
  rt::Variant transactionDate;
};

// A repair order's charges after its discount: each discounted category
// times (1 - rate/100), rounded, the others as they are; the rounding
// residual against total (what the charges must add up to) goes to the
// first charge with an amount, labor first, else to labor.
std::array<Money, kCategories>
DiscountedRepairOrderCharges(const std::array<Money, kCategories> &charges,
                             const std::array<bool, kCategories> &flags, double discountRate,
                             Money total, const MoneyRules &rules);

// The nine amounts of an invoice ledger row.
struct LedgerAmounts {
  Money grandTotal{};
  std::array<Money, kCategories> charges{};
  std::array<Money, kTaxes> taxes{};
};

// The ledger amounts of a new sales invoice: its net charges and grand total
// and the taxes as stored.
LedgerAmounts InvoiceLedgerAmounts(const DocumentTotals &totals, const StoredAmounts &stored);

// The change a record made to an invoiced repair order (status equivalent
// 18 or above), new less previous; none when it is not invoiced or when the
// charges after discount and the taxes are all as they were.
std::optional<LedgerAmounts> RepairOrderLedgerChange(int statusEquivalent,
                                                     const DocumentTotals &totals,
                                                     const PreviousAmounts &previous);

// One invoice ledger row of a document: the date its amounts belong to and
// the amounts.
struct LedgerPosting {
  rt::Variant transactionDate;
  LedgerAmounts amounts;
};

// The invoice ledger rows of a record that moved a repair order from the
// status equivalent oldEquivalent to newEquivalent (18 and above:
// invoiced), in order. Into the invoiced range: the new amounts dated
// transactionDate. Staying invoiced on the same date, or leaving amounts
// that were all 0: the difference (none when nothing changed). Otherwise the
// previous amounts are reversed on their own date and, still invoiced, the
// new amounts follow. An order that leaves the invoiced range with nothing
// posted before posts nothing: its amounts are posted when it comes back.
QList<LedgerPosting> RepairOrderStatusPostings(int oldEquivalent, int newEquivalent,
                                               const DocumentTotals &totals,
                                               const PreviousAmounts &previous,
                                               const rt::Variant &transactionDate);

// Currency helpers.
double toDouble(Money m);
// Held as a currency amount: four places, halves to the even digit.
Money toMoney(double value);
Money operator+(Money a, Money b);
Money operator-(Money a, Money b);
Money operator-(Money a);

} // namespace documentcalc
