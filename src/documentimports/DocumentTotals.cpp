#include "documentimports/DocumentTotals.h"

#include "core/Decimal.h"
#include "core/clsMath.h"

#include <cmath>

namespace documentcalc {

double toDouble(Money m) {
  return double(m.scaled) / 10000.0;
}

Money toMoney(double value) {
  return rt::CCur(rt::Variant(value));
}

Money operator+(Money a, Money b) {
  return Money{a.scaled + b.scaled};
}

Money operator-(Money a, Money b) {
  return Money{a.scaled - b.scaled};
}

Money operator-(Money a) {
  return Money{-a.scaled};
}

namespace {

rt::Decimal dec(Money m) {
  return rt::Decimal::fromInt64(m.scaled) / rt::Decimal::fromInt64(10000);
}

rt::Decimal dec(double v) {
  return rt::Decimal::fromDouble(v);
}

// A single-precision value as the decimal it reads as (seven digits), so
// that 1 - 10/100 is 0.9 and not the binary neighbour of 0.9.
rt::Decimal decOfSingle(float v) {
  rt::Decimal d;
  rt::Decimal::parse(QString::number(double(v), 'g', 7), &d);
  return d;
}

Money held(const rt::Decimal &d) {
  return rt::CCur(rt::Variant(d));
}

Money roundTo(double value, const MoneyRules &rules) {
  return toMoney(gMath().Round(value, rules.decimals));
}

Money roundTo(Money value, const MoneyRules &rules) {
  return roundTo(toDouble(value), rules);
}

bool outside(Money m, const MoneyRules &rules) {
  return std::fabs(toDouble(m)) > rules.maxAmount;
}

Money clamped(Money m, const MoneyRules &rules) {
  if (!outside(m, rules)) {
    return m;
  }
  const Money top = toMoney(rules.maxAmount);
  return m.scaled < 0 ? -top : top;
}

} // namespace

std::array<Money, kCategories> CategoryCharges(const DocumentInputs &in, const MoneyRules &rules,
                                               bool *outOfRange) {
  // A new document (sales invoice or repair order) is held to the range.
  const bool newDocument = in.kind != DocumentKind::RepairOrder;
  std::array<Money, kCategories> charges{};
  for (int c = 0; c < kCategories; ++c) {
    if (in.kind == DocumentKind::SalesInvoice || in.chargesFromLines) {
      // Every line total rounded before it is added.
      Money charge{};
      for (double line : in.lineTotals[std::size_t(c)]) {
        charge = charge + roundTo(line, rules);
      }
      if (outside(charge, rules) && outOfRange) {
        *outOfRange = true;
      }
      // A clamped charge of a new document is the charge from here on.
      charges[std::size_t(c)] = newDocument ? clamped(charge, rules) : charge;
    } else {
      charges[std::size_t(c)] = in.storedCharges[std::size_t(c)];
    }
  }
  return charges;
}

DocumentTotals Calculate(const DocumentInputs &in, const MoneyRules &rules, bool *outOfRange,
                         StoredAmounts *stored) {
  // A new document (sales invoice or repair order) is worked out one way,
  // a changed repair order the other.
  const bool newDocument = in.kind != DocumentKind::RepairOrder;
  bool mark = false;
  // The range rule: a new document stores the amount held to the largest
  // amount, a changed repair order keeps it as computed; both are marked.
  auto ranged = [&](Money m) {
    if (outside(m, rules)) {
      mark = true;
    }
    return clamped(m, rules);
  };

  DocumentTotals t;
  StoredAmounts s;

  t.Charges = CategoryCharges(in, rules, &mark);
  s.charges = t.Charges;

  Money sum{};
  for (const Money &c : t.Charges) {
    sum = sum + c;
  }
  t.Subtotal = roundTo(sum, rules);
  if (!newDocument) {
    ranged(t.Subtotal);
  }

  const bool discounted = in.discountRate != 0;
  if (discounted) {
    Money discountable{};
    for (int c = 0; c < kCategories; ++c) {
      if (in.discountFlags[std::size_t(c)]) {
        discountable = discountable + t.Charges[std::size_t(c)];
      }
    }
    const rt::Decimal amount =
        dec(discountable) * dec(in.discountRate) / rt::Decimal::fromInt64(100);
    t.DiscountAmount = -roundTo(amount.toDouble(), rules);
    s.discount = ranged(t.DiscountAmount);
  }

  t.SubtotalAfterDiscount = t.Subtotal + t.DiscountAmount;
  if (!newDocument) {
    ranged(t.SubtotalAfterDiscount);
  }

  if (newDocument) {
    // Each category's own share of the discount, held as a currency amount
    // and not rounded further; their sum need not be DiscountAmount.
    for (int c = 0; c < kCategories; ++c) {
      const Money charge = t.Charges[std::size_t(c)];
      Money share{};
      if (discounted && in.discountFlags[std::size_t(c)]) {
        share = held(dec(charge) * dec(in.discountRate) / rt::Decimal::fromInt64(100));
      }
      t.NetCharges[std::size_t(c)] = charge - share;
    }
  } else if (!discounted) {
    t.NetCharges = t.Charges;
  } else {
    t.NetCharges = DiscountedRepairOrderCharges(t.Charges, in.discountFlags, in.discountRate,
                                                t.SubtotalAfterDiscount, rules);
  }

  const int categoryBits[] = {trParts, trLabor, trShipping, trHandling, trTravel};
  for (int x = 0; x < kTaxes; ++x) {
    const double rate = in.taxRates[std::size_t(x)];
    const qint32 taxRules = in.taxRules[std::size_t(x)];
    Money tax{};
    if (rate != 0) {
      // No tax is taken on another tax: the compound bit is not read.
      Money taxable{};
      for (int c = 0; c < kCategories; ++c) {
        if (taxRules & categoryBits[c]) {
          taxable = taxable + t.NetCharges[std::size_t(c)];
        }
      }
      const Money product = held(dec(taxable) * dec(rate));
      const double base = toDouble(product) / 100.0;
      tax = toMoney((taxRules & trRoundUp) ? gMath().RoundUp(base, rules.decimals)
                                           : gMath().Round(base, rules.decimals));
    }
    t.TaxAmounts[std::size_t(x)] = tax;
    s.taxes[std::size_t(x)] = (newDocument || rate != 0) ? ranged(tax) : tax;
  }

  t.GrandTotal = t.SubtotalAfterDiscount + t.TaxAmounts[0] + t.TaxAmounts[1] + t.TaxAmounts[2];
  s.grandTotal = ranged(t.GrandTotal);

  if (mark && outOfRange) {
    *outOfRange = true;
  }
  if (stored) {
    *stored = s;
  }
  return t;
}

std::array<Money, kCategories>
DiscountedRepairOrderCharges(const std::array<Money, kCategories> &charges,
                             const std::array<bool, kCategories> &flags, double discountRate,
                             Money total, const MoneyRules &rules) {
  const rt::Decimal factor = decOfSingle(1.0f - float(discountRate) / 100.0f);
  std::array<Money, kCategories> net{};
  Money sum{};
  for (int c = 0; c < kCategories; ++c) {
    const Money charge = charges[std::size_t(c)];
    net[std::size_t(c)] =
        flags[std::size_t(c)] ? roundTo((dec(charge) * factor).toDouble(), rules) : charge;
    sum = sum + net[std::size_t(c)];
  }
  // The rounding residual goes to the first charge that has an amount,
  // labor first, so that the charges add up to the total.
  const Money residual = roundTo(total - sum, rules);
  if (residual.scaled != 0) {
    const Category order[] = {Labor, Parts, Shipping, Handling, Travel};
    Category target = Labor;
    for (Category c : order) {
      if (net[std::size_t(c)].scaled != 0) {
        target = c;
        break;
      }
    }
    net[std::size_t(target)] = net[std::size_t(target)] + residual;
  }
  return net;
}

LedgerAmounts InvoiceLedgerAmounts(const DocumentTotals &totals, const StoredAmounts &stored) {
  LedgerAmounts l;
  l.grandTotal = totals.GrandTotal;
  l.charges = totals.NetCharges;
  l.taxes = stored.taxes;
  return l;
}

std::optional<LedgerAmounts> RepairOrderLedgerChange(int statusEquivalent,
                                                     const DocumentTotals &totals,
                                                     const PreviousAmounts &previous) {
  if (statusEquivalent < 18) {
    return std::nullopt;
  }
  if (totals.NetCharges == previous.netCharges && totals.TaxAmounts == previous.taxes) {
    return std::nullopt;
  }
  LedgerAmounts l;
  l.grandTotal = totals.GrandTotal - previous.grandTotal;
  for (int c = 0; c < kCategories; ++c) {
    l.charges[std::size_t(c)] =
        totals.NetCharges[std::size_t(c)] - previous.netCharges[std::size_t(c)];
  }
  for (int x = 0; x < kTaxes; ++x) {
    l.taxes[std::size_t(x)] = totals.TaxAmounts[std::size_t(x)] - previous.taxes[std::size_t(x)];
  }
  return l;
}

QList<LedgerPosting> RepairOrderStatusPostings(int oldEquivalent, int newEquivalent,
                                               const DocumentTotals &totals,
                                               const PreviousAmounts &previous,
                                               const rt::Variant &transactionDate) {
  constexpr int invoiced = 18;
  const LedgerAmounts now{totals.GrandTotal, totals.NetCharges, totals.TaxAmounts};
  QList<LedgerPosting> postings;
  if (oldEquivalent < invoiced) {
    if (newEquivalent >= invoiced) {
      postings.append({transactionDate, now});
    }
    return postings;
  }
  bool nothingPosted = true;
  for (const Money &m : previous.netCharges) {
    nothingPosted = nothingPosted && m.scaled == 0;
  }
  for (const Money &m : previous.taxes) {
    nothingPosted = nothingPosted && m.scaled == 0;
  }
  if (nothingPosted && newEquivalent < invoiced) {
    // Posting the new amounts here would book an order that is no longer
    // invoiced, and its return to the invoiced range would book them again.
    return postings;
  }
  const bool sameDate = rt::CDate(previous.transactionDate) == rt::CDate(transactionDate);
  if (nothingPosted || (newEquivalent >= invoiced && sameDate)) {
    if (const auto change = RepairOrderLedgerChange(invoiced, totals, previous)) {
      postings.append({transactionDate, *change});
    }
    return postings;
  }
  LedgerAmounts reversal;
  reversal.grandTotal = -previous.grandTotal;
  for (int c = 0; c < kCategories; ++c) {
    reversal.charges[std::size_t(c)] = -previous.netCharges[std::size_t(c)];
  }
  for (int x = 0; x < kTaxes; ++x) {
    reversal.taxes[std::size_t(x)] = -previous.taxes[std::size_t(x)];
  }
  postings.append({previous.transactionDate, reversal});
  if (newEquivalent >= invoiced) {
    postings.append({transactionDate, now});
  }
  return postings;
}

} // namespace documentcalc
