// The money of a document worked out without a database: the worked
// examples of a sales invoice, a new and a changed repair order, rounding of halves, the
// residual of a repair order's discount, and the range rule of each kind.
#include "documentimports/DocumentTotals.h"
#include "mdrtest.h"

#include <QTest>

using namespace documentcalc;

// QTest can hold the inputs in a column only once their type is known to QVariant. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(documentcalc::DocumentInputs)

namespace {

Money m(double v) {
  return toMoney(v);
}

// "1.23 4.5" -> the amounts.
QList<double> lines(const QString &text) {
  QList<double> out;
  for (const QString &t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    out << t.toDouble();
  }
  return out;
}

// Four decimals let a share such as 2.9970 show up in a check, where two would hide it as 3.00.
// The overload for taxes differs by the array length alone, five categories against three taxes.
QString amounts(const std::array<Money, kCategories> &a) {
  QStringList s;
  for (const Money &x : a) {
    s << QString::number(toDouble(x), 'f', 4);
  }
  return s.join(QLatin1Char(' '));
}

QString amounts(const std::array<Money, kTaxes> &a) {
  QStringList s;
  for (const Money &x : a) {
    s << QString::number(toDouble(x), 'f', 4);
  }
  return s.join(QLatin1Char(' '));
}

// Fills parts, labor and the first tax and leaves the rest at zero. In the rules as the rows below
// use them, 1 taxes the parts, 3 parts and labor, 32 is the compound bit and 64 rounds the tax up.
DocumentInputs invoice(const QString &parts, const QString &labor, double rate,
                       std::array<bool, kCategories> flags, double tax1, int rules1) {
  DocumentInputs in;
  in.kind = DocumentKind::SalesInvoice;
  in.lineTotals[Parts] = lines(parts);
  in.lineTotals[Labor] = lines(labor);
  in.discountRate = rate;
  in.discountFlags = flags;
  in.taxRates = {tax1, 0, 0};
  in.taxRules = {rules1, 0, 0};
  return in;
}

// Only the kind differs from invoice(), so the same numbers can be put through the rules of
// another kind; newOrder below does the same.
DocumentInputs repairOrder(const QString &parts, const QString &labor, double rate,
                           std::array<bool, kCategories> flags, double tax1, int rules1) {
  DocumentInputs in = invoice(parts, labor, rate, flags, tax1, rules1);
  in.kind = DocumentKind::RepairOrder;
  return in;
}

DocumentInputs newOrder(const QString &parts, const QString &labor, double rate,
                        std::array<bool, kCategories> flags, double tax1, int rules1) {
  DocumentInputs in = invoice(parts, labor, rate, flags, tax1, rules1);
  in.kind = DocumentKind::NewRepairOrder;
  return in;
}

// The flags follow the order of the categories, parts first and labor second.
const std::array<bool, kCategories> kAll{true, true, true, true, true};
const std::array<bool, kCategories> kPartsOnly{true, false, false, false, false};

} // namespace

// Calculate is fed with inputs built in memory, and its results are compared with amounts worked
// out by hand. The ledger tests at the end start from such a calculation as well.
class tst_DocumentTotals : public QObject {
  Q_OBJECT

private slots:
  void totals_data() {
    QTest::addColumn<DocumentInputs>("in");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("charges");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("taxes");
    QTest::addColumn<double>("grand");

    // 10 % of 100 is 10, the tax is 5 % of 90 + 50 = 7, and 150 - 10 + 7 = 147.
    QTest::newRow("invoice: parts discounted, labor not, tax on both")
        << invoice("100", "50", 10, kPartsOnly, 5, 3) << 2
        << "100.0000 50.0000 0.0000 0.0000 0.0000" << -10.0
        << "90.0000 50.0000 0.0000 0.0000 0.0000"
        << "7.0000 0.0000 0.0000" << 147.0;
    QTest::newRow("line totals rounded before they are added")
        << invoice("0.999", "", 0, kAll, 0, 0) << 2 << "1.0000 0.0000 0.0000 0.0000 0.0000" << 0.0
        << "1.0000 0.0000 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 1.0;
    // 2.345 and -2.345 become 2.35 and -2.35 and cancel out, which leaves 1.005 as 1.01. The
    // double nearest to 1.005 lies a little below it, so rounding the plain double would give
    // 1.00.
    QTest::newRow("halves away from zero, a credit line too")
        << invoice("2.345 -2.345 1.005", "", 0, kAll, 0, 0) << 2
        << "1.0100 0.0000 0.0000 0.0000 0.0000" << 0.0 << "1.0100 0.0000 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 1.01;
    // 5 % of 10.01 is 0.5005, less than half a cent above 0.50.
    QTest::newRow("tax of 0.5005 rounds to 0.50")
        << invoice("10.01", "", 0, kAll, 5, 1) << 2 << "10.0100 0.0000 0.0000 0.0000 0.0000" << 0.0
        << "10.0100 0.0000 0.0000 0.0000 0.0000"
        << "0.5000 0.0000 0.0000" << 10.51;
    // With 64 in the rules, any rest beyond the cent raises the tax, so the same 0.5005 becomes
    // 0.51.
    QTest::newRow("round-up tax of 0.5005 is 0.51")
        << invoice("10.01", "", 0, kAll, 5, 1 + 64) << 2 << "10.0100 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "10.0100 0.0000 0.0000 0.0000 0.0000"
        << "0.5100 0.0000 0.0000" << 10.52;
    // 5 % of 10 is exactly 0.50; rounding up must not add a cent when there is no rest.
    QTest::newRow("round-up of an exact tax keeps it")
        << invoice("10", "", 0, kAll, 5, 1 + 64) << 2 << "10.0000 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "10.0000 0.0000 0.0000 0.0000 0.0000"
        << "0.5000 0.0000 0.0000" << 10.5;
    QTest::newRow("compound bit taxes the categories alone")
        << invoice("10", "", 0, kAll, 5, 1 + 32) << 2 << "10.0000 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "10.0000 0.0000 0.0000 0.0000 0.0000"
        << "0.5000 0.0000 0.0000" << 10.5;
    // The invoice's category shares are not rounded: 0.333 off 3.33.
    QTest::newRow("invoice shares held to four places")
        << invoice("3.33", "", 10, kAll, 10, 1) << 2 << "3.3300 0.0000 0.0000 0.0000 0.0000"
        << -0.33 << "2.9970 0.0000 0.0000 0.0000 0.0000"
        << "0.3000 0.0000 0.0000" << 3.3;
    // Half a cent off each gives 0.045, rounded to 0.05 twice, or 0.10 together. The order is
    // worth 0.10 - 0.01 = 0.09, so labor gives up the extra cent.
    QTest::newRow("repair order: residual to labor")
        << repairOrder("0.05", "0.05", 10, kAll, 0, 0) << 2 << "0.0500 0.0500 0.0000 0.0000 0.0000"
        << -0.01 << "0.0500 0.0400 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 0.09;
    // 15 % of 0.10 is 0.015, rounded to 0.02. The parts come to 0.085, rounded to 0.09, one cent
    // over the 0.08 that is due, and without labor the parts have to take the correction.
    QTest::newRow("repair order: residual to parts when labor is 0")
        << repairOrder("0.05 0.05", "", 15, kAll, 0, 0) << 2 << "0.1000 0.0000 0.0000 0.0000 0.0000"
        << -0.02 << "0.0800 0.0000 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 0.08;
    // 7.5 % of 19.99 is 1.49925, so 1.50 comes off and the parts are 18.49. The tax is 13 % of
    // 38.49 = 5.0037, rounded to 5.00.
    QTest::newRow("repair order: unflagged labor keeps its charge")
        << repairOrder("19.99", "20", 7.5, kPartsOnly, 13, 3) << 2
        << "19.9900 20.0000 0.0000 0.0000 0.0000" << -1.5 << "18.4900 20.0000 0.0000 0.0000 0.0000"
        << "5.0000 0.0000 0.0000" << 43.49;
    // 0.13 + 0.38 = 0.51. Adding first, or rounding halves to even, would give 0.50.
    QTest::newRow("new order: each line rounded, 0.125 and 0.375")
        << newOrder("0.125 0.375", "", 0, kAll, 0, 0) << 2 << "0.5100 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "0.5100 0.0000 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 0.51;
    QTest::newRow("new order: parts discounted, labor not, tax on both")
        << newOrder("100", "50", 10, kPartsOnly, 5, 3) << 2
        << "100.0000 50.0000 0.0000 0.0000 0.0000" << -10.0
        << "90.0000 50.0000 0.0000 0.0000 0.0000"
        << "7.0000 0.0000 0.0000" << 147.0;
    QTest::newRow("new order: tax 2.341 rounds to 2.34")
        << newOrder("46.82", "", 0, kAll, 5, 1) << 2 << "46.8200 0.0000 0.0000 0.0000 0.0000" << 0.0
        << "46.8200 0.0000 0.0000 0.0000 0.0000"
        << "2.3400 0.0000 0.0000" << 49.16;
    QTest::newRow("new order: tax 2.341 rounded up is 2.35")
        << newOrder("46.82", "", 0, kAll, 5, 1 + 64) << 2 << "46.8200 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "46.8200 0.0000 0.0000 0.0000 0.0000"
        << "2.3500 0.0000 0.0000" << 49.17;
    // Rounding up means away from zero: a credit gets the same cents as the sale it mirrors, -2.35
    // against 2.35 in the row above.
    QTest::newRow("new order: credit tax -2.341 rounded up is -2.35")
        << newOrder("-46.82", "", 0, kAll, 5, 1 + 64) << 2 << "-46.8200 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "-46.8200 0.0000 0.0000 0.0000 0.0000"
        << "-2.3500 0.0000 0.0000" << -49.17;
    // Bit 32 names no category, so without 1 beside it there is nothing to tax.
    QTest::newRow("new order: compound bit alone taxes nothing")
        << newOrder("10", "", 0, kAll, 5, 32) << 2 << "10.0000 0.0000 0.0000 0.0000 0.0000" << 0.0
        << "10.0000 0.0000 0.0000 0.0000 0.0000"
        << "0.0000 0.0000 0.0000" << 10.0;
    // With no decimals 10.5 becomes 11 and 2.4 becomes 2, together 13. The tax of 0.65 becomes 1.
    QTest::newRow("new order: whole currency, halves up")
        << newOrder("10.5 2.4", "", 0, kAll, 5, 1) << 0 << "13.0000 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "13.0000 0.0000 0.0000 0.0000 0.0000"
        << "1.0000 0.0000 0.0000" << 14.0;
    QTest::newRow("whole currency")
        << invoice("10.5 2.4", "", 0, kAll, 5, 1) << 0 << "13.0000 0.0000 0.0000 0.0000 0.0000"
        << 0.0 << "13.0000 0.0000 0.0000 0.0000 0.0000"
        << "1.0000 0.0000 0.0000" << 14.0;
  }

  void totals() {
    QFETCH(DocumentInputs, in);
    QFETCH(int, decimals);
    QFETCH(QString, charges);
    QFETCH(double, discount);
    QFETCH(QString, net);
    QFETCH(QString, taxes);
    QFETCH(double, grand);
    bool mark = false;
    // The largest amount goes with the decimals: 9999999.99 with cents, 999999999 in whole
    // currency.
    const MoneyRules rules{decimals, decimals ? 9999999.99 : 999999999.0};
    const DocumentTotals t = Calculate(in, rules, &mark);
    QCOMPARE(amounts(t.Charges), charges);
    QCOMPARE(toDouble(t.DiscountAmount), discount);
    QCOMPARE(amounts(t.NetCharges), net);
    QCOMPARE(amounts(t.TaxAmounts), taxes);
    // The expected total takes the same way through Money and back, so both sides carry the same
    // conversion.
    QCOMPARE(toDouble(t.GrandTotal), toDouble(m(grand)));
    QVERIFY(!mark);
    // Checked for this kind alone, because an invoice keeps unrounded shares: 3.33 less 10 % has a
    // net of 2.997 but a subtotal of 3.00.
    if (in.kind == DocumentKind::RepairOrder) {
      // The net charges add up to the discounted subtotal.
      Money sum{};
      for (const Money &x : t.NetCharges) {
        sum = sum + x;
      }
      QCOMPARE(sum, t.SubtotalAfterDiscount);
    }
  }

  // A discount rate of 0 takes nothing off and stores no discount.
  void noDiscountRate() {
    // 5 % of 150 is 7.50, which gives 157.50. stored.discount has to test false, although all the
    // discount flags are set.
    StoredAmounts stored;
    const DocumentTotals t =
        Calculate(invoice("100", "50", 0, kAll, 5, 3), MoneyRules{}, nullptr, &stored);
    QVERIFY(!stored.discount);
    QCOMPARE(amounts(t.NetCharges), QStringLiteral("100.0000 50.0000 0.0000 0.0000 0.0000"));
    QCOMPARE(toDouble(t.GrandTotal), 157.5);
  }

  // The kind is a plain number here: 0 sales invoice, 1 repair order, 2 new repair order. 12000000
  // lies beyond the largest amount, and each row that uses it expects the mark, also the repair
  // order that keeps its amount.
  void rangeRule_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("parts");
    QTest::addColumn<double>("storedParts");
    QTest::addColumn<double>("totalParts");
    QTest::addColumn<bool>("mark");
    QTest::newRow("invoice at the largest amount")
        << 0 << 9999999.99 << 9999999.99 << 9999999.99 << false;
    QTest::newRow("invoice beyond it is held")
        << 0 << 12000000.0 << 9999999.99 << 9999999.99 << true;
    QTest::newRow("invoice credit beyond it")
        << 0 << -12000000.0 << -9999999.99 << -9999999.99 << true;
    QTest::newRow("repair order keeps it") << 1 << 12000000.0 << 12000000.0 << 12000000.0 << true;
    QTest::newRow("new repair order holds it")
        << 2 << 12000000.0 << 9999999.99 << 9999999.99 << true;
  }

  void rangeRule() {
    QFETCH(int, kind);
    QFETCH(double, parts);
    QFETCH(double, storedParts);
    QFETCH(double, totalParts);
    QFETCH(bool, mark);
    // The fixed format with two decimals matters: the default six digits would turn 9999999.99
    // into 1e+07, and the row at the limit would test another amount.
    DocumentInputs in = invoice(QString::number(parts, 'f', 2), QString(), 0, kAll, 0, 0);
    in.kind = DocumentKind(kind == 2 ? int(DocumentKind::NewRepairOrder)
                           : kind    ? int(DocumentKind::RepairOrder)
                                     : int(DocumentKind::SalesInvoice));
    bool marked = false;
    StoredAmounts stored;
    const DocumentTotals t = Calculate(in, MoneyRules{}, &marked, &stored);
    QCOMPARE(marked, mark);
    QCOMPARE(toDouble(stored.charges[Parts]), storedParts);
    QCOMPARE(toDouble(t.Charges[Parts]), totalParts);
    // Kind 1 is left out, so the grand total of a repair order beyond the range is not pinned down
    // here.
    if (kind != 1) {
      QCOMPARE(toDouble(stored.grandTotal), storedParts);
    }
  }

  // A repair order that does not calculate itself keeps its stored charges
  // and still gets its discount and taxes from them.
  void storedCharges_data() {
    QTest::addColumn<bool>("newOrder");
    QTest::newRow("changed order") << false;
    QTest::newRow("new order") << true;
  }
  void storedCharges() {
    QFETCH(bool, newOrder);
    // The line of 99 is there to be ignored. From the stored 40, 10 % takes 4 off, the tax is 5 %
    // of 36 = 1.80, and the total is 37.80.
    DocumentInputs in = repairOrder("99", "", 10, kAll, 5, 1);
    if (newOrder) {
      in.kind = DocumentKind::NewRepairOrder;
    }
    in.chargesFromLines = false;
    in.storedCharges = {m(40), m(0), m(0), m(0), m(0)};
    const DocumentTotals t = Calculate(in, MoneyRules{}, nullptr);
    QCOMPARE(toDouble(t.Charges[Parts]), 40.0);
    QCOMPARE(toDouble(t.DiscountAmount), -4.0);
    QCOMPARE(toDouble(t.TaxAmounts[0]), 1.8);
    QCOMPARE(toDouble(t.GrandTotal), 37.8);
  }

  void repairOrderLedger_data() {
    QTest::addColumn<int>("equivalent");
    QTest::addColumn<double>("previousParts");
    QTest::addColumn<double>("previousGrand");
    QTest::addColumn<bool>("row");
    QTest::addColumn<double>("parts");
    QTest::addColumn<double>("grand");
    // The order is worth 25 of parts in all four rows. Equivalent 17 gives no ledger row while 18
    // and 21 do, and the row holds the difference: 25 - 0 = 25, or 25 - 30 = -5.
    QTest::newRow("not invoiced") << 17 << 0.0 << 0.0 << false << 0.0 << 0.0;
    QTest::newRow("a part line of 25 added") << 18 << 0.0 << 0.0 << true << 25.0 << 25.0;
    QTest::newRow("a cheaper line") << 21 << 30.0 << 30.0 << true << -5.0 << -5.0;
    // The decision rests on the charges: they are still 25, so the differing grand total, 25
    // against 20, gives no row.
    QTest::newRow("charges as they were, grand total not")
        << 18 << 25.0 << 20.0 << false << 0.0 << 0.0;
  }

  void repairOrderLedger() {
    QFETCH(int, equivalent);
    QFETCH(double, previousParts);
    QFETCH(double, previousGrand);
    QFETCH(bool, row);
    QFETCH(double, parts);
    QFETCH(double, grand);
    const DocumentTotals t = Calculate(repairOrder("25", "", 0, kAll, 0, 0), MoneyRules{}, nullptr);
    PreviousAmounts previous;
    previous.netCharges[Parts] = m(previousParts);
    previous.grandTotal = m(previousGrand);
    const auto change = RepairOrderLedgerChange(equivalent, t, previous);
    // The change is compared as a bool first, because an order without a ledger row gives an empty
    // result that must not be read.
    QCOMPARE(bool(change), row);
    if (change) {
      QCOMPARE(toDouble(change->charges[Parts]), parts);
      QCOMPARE(toDouble(change->grandTotal), grand);
      QCOMPARE(toDouble(change->charges[Labor]), 0.0);
    }
  }

  // A status move of a repair order now worth 25.00 of parts (dated day
  // 2): its ledger rows as "date:parts:grand", the previous amounts
  // (parts and grand total) dated day 1 or 2.
  void statusPostings_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("previous");
    QTest::addColumn<int>("previousDay");
    QTest::addColumn<QStringList>("postings");
    // The order was outside the invoiced range, so the earlier 30 is not taken back and the full
    // 25 is booked on the new date.
    QTest::newRow("into the invoiced range") << 10 << 18 << 30.0 << 1 << QStringList{"2:25:25"};
    QTest::newRow("not invoiced") << 10 << 17 << 30.0 << 1 << QStringList();
    QTest::newRow("same date, as it was") << 18 << 19 << 25.0 << 2 << QStringList();
    // On the same date one row with the difference is enough, 25 - 30 = -5.
    QTest::newRow("same date, changed") << 18 << 19 << 30.0 << 2 << QStringList{"2:-5:-5"};
    // On another date a difference would fall on the wrong day, so the old 30 is taken back on day
    // 1 and the new 25 booked on day 2.
    QTest::newRow("another date") << 20 << 22 << 30.0 << 1 << QStringList{"1:-30:-30", "2:25:25"};
    // Leaving the range takes back what was booked, on the date it was booked.
    QTest::newRow("out of the invoiced range") << 19 << 10 << 30.0 << 1 << QStringList{"1:-30:-30"};
    // With 0 booked before there is nothing to take back, so no row of zeros appears for day 1.
    QTest::newRow("nothing posted, another date") << 18 << 22 << 0.0 << 1 << QStringList{"2:25:25"};
    // Nothing was booked and the order is no longer invoiced: booking it
    // now would book it twice once it comes back.
    QTest::newRow("nothing posted, out of the range") << 18 << 10 << 0.0 << 2 << QStringList();
  }

  void statusPostings() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, previous);
    QFETCH(int, previousDay);
    QFETCH(QStringList, postings);
    const DocumentTotals t = Calculate(repairOrder("25", "", 0, kAll, 0, 0), MoneyRules{}, nullptr);
    PreviousAmounts before;
    before.netCharges[Parts] = m(previous);
    before.grandTotal = m(previous);
    before.transactionDate = rt::Variant::fromDate(previousDay);
    QStringList got;
    // The rows are compared in the order they are returned, so the reversal has to come before the
    // new booking.
    for (const LedgerPosting &p :
         RepairOrderStatusPostings(from, to, t, before, rt::Variant::fromDate(2))) {
      got << QStringLiteral("%1:%2:%3")
                 .arg(rt::CDate(p.transactionDate))
                 .arg(toDouble(p.amounts.charges[Parts]))
                 .arg(toDouble(p.amounts.grandTotal));
    }
    QCOMPARE(got, postings);
  }
};

MDR_TEST(tst_DocumentTotals)
#include "tst_DocumentTotals.moc"
