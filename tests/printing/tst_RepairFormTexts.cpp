// The ready-made form texts: payment labels by language and country,
// card references, estimate stubs, accessories and the payment columns.
#include "mdrtest.h"
#include "printing/RepairFormTexts.h"

#include <QTest>

using namespace repairformtexts;

namespace {
// Dates go in as Variants because Payment's fields are Variants, as pay shows, so a plain date
// type would not fit its initialiser.
rt::Variant day(int y, int m, int d) {
  return rt::Variant::fromDate(rt::DateSerial(y, m, d));
}
// The brace list fills Payment by position: date, method, amount, reference. If the fields of
// Payment were reordered, the values would land in the wrong columns.
Payment pay(const rt::Variant &date, int method, double amount, const QString &ref = QString()) {
  return {date, rt::Variant(method), rt::Variant(amount), rt::Variant(ref)};
}
} // namespace

// QList<Payment> is used as a test column below, and Qt can register that list only when Payment
// itself is a declared metatype. The macro must stand at global scope, hence outside the anonymous
// namespace.
Q_DECLARE_METATYPE(repairformtexts::Payment)

class tst_RepairFormTexts : public QObject {
  Q_OBJECT
private slots:
  void paymentLabels_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QString>("label");
    QTest::newRow("cash en") << 0 << "" << false << "Paid by Cash:";
    QTest::newRow("cheque en CA") << 1 << "" << false << "Paid by Cheque:";
    // Method 1 is the label whose spelling follows the country flag: Check for the USA, Cheque
    // otherwise. In Spanish and French the US label shows both words, separated by a slash.
    QTest::newRow("check en US") << 1 << "" << true << "Paid by Check:";
    QTest::newRow("cheque es US") << 1 << "S" << true << "Check/Cheque";
    QTest::newRow("cheque es CA") << 1 << "S" << false << "Cheque";
    QTest::newRow("cheque fr US") << 1 << "F" << true << "Check/Chèque";
    QTest::newRow("visa fr") << 8 << "F" << false << "Visa";
    QTest::newRow("paypal en has no colon") << 9 << "" << false << "Paid by PayPal";
    QTest::newRow("other es") << 12 << "S" << false << "Paid/Pagado:";
    // The language code is matched with its case. F gives French, but f matches no language and
    // falls through to the English label.
    QTest::newRow("lower-case f is English") << 11 << "f" << false << "Paid by Account:";
    // A number with no label gives an empty text instead of an error. paymentColumnsLineUp uses
    // the same number 13 to show what that does to a column.
    QTest::newRow("outside the list") << 13 << "" << false << "";
  }
  void paymentLabels() {
    QFETCH(int, method);
    QFETCH(QString, language);
    QFETCH(bool, usa);
    QFETCH(QString, label);
    QCOMPARE(PaymentMethodLabel(method, language, usa), label);
  }

  void references_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The underscore before XX marks a swiped card, and its presence also turns on the short
    // forms: T# becomes Trn#, A# becomes Appr# and CB becomes Cash Back.
    QTest::newRow("swiped") << "1234_XX T#55 A#77 CB 10"
                            << "1234 (Card Swiped) XX Trn#55 Appr#77 Cash Back 10";
    QTest::newRow("cvv") << "1234~XX"
                         << "1234 (CVV2/CVC2 Verified) XX";
    // Without a card marker the reference is left as typed, so T#55 is not expanded here although
    // the swiped row expands it.
    QTest::newRow("no marker") << "T#55"
                               << "T#55";
    // The marker must be in capitals; _xx is ordinary text and passes through unchanged.
    QTest::newRow("lower case marker") << "1234_xx"
                                       << "1234_xx";
  }
  void references() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(PaymentReferenceText(in), out);
  }

  // The order number is not the method number of paymentLabels: cash is 1 here and 0 there, cheque
  // is 2 here and 1 there, while 11 is the account in both.
  void estimateStubs_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("certified");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QString>("label");
    QTest::newRow("cash fr") << 1 << false << "F" << false << "Cash/Au comptant";
    // The certified flag changes the wording of order 2, and the country flag changes the English
    // half alone. The lower-case c in check differs from the English-only label below, and the
    // comparison is exact.
    QTest::newRow("certified fr US")
        << 2 << true << "F" << true << "Certified check/Chèque certifié";
    QTest::newRow("certified en CA") << 2 << true << "" << false << "Certified Cheque";
    QTest::newRow("cheque fr CA") << 2 << false << "F" << false << "Cheque/Chèque";
    QTest::newRow("account es") << 11 << false << "S" << false << "Account/Cuenta";
    // A card name that is the same in both languages is printed once, not doubled around a slash.
    QTest::newRow("amex es") << 4 << false << "S" << false << "Amex";
  }
  void estimateStubs() {
    QFETCH(int, order);
    QFETCH(bool, certified);
    QFETCH(QString, language);
    QFETCH(bool, usa);
    QFETCH(QString, label);
    QCOMPARE(EstimateStubLabel(order, certified, language, usa), label);
  }

  void commonAccessories_data() {
    QTest::addColumn<bool>("alphabetize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("checklist");
    // One call fills both texts from the same ordering. The checklist puts an empty box before
    // each item, and the quotes belong to the result because it is a formula literal.
    QTest::newRow("sorted, case ignored") << true << "'Battery, charger, vise'"
                                          << "'[ ] Battery, [ ] charger, [ ] vise'";
    QTest::newRow("index order") << false << "'vise, Battery, charger'"
                                 << "'[ ] vise, [ ] Battery, [ ] charger'";
  }
  void commonAccessories() {
    QFETCH(bool, alphabetize);
    QFETCH(QString, text);
    QFETCH(QString, checklist);
    AccessoryTexts t;
    SetCommonAccessories(
        t, {QStringLiteral("vise"), QStringLiteral("Battery"), QStringLiteral("charger")},
        alphabetize);
    QCOMPARE(t.commonText, text);
    QCOMPARE(t.commonChecklist, checklist);
  }

  void serializedAccessories_data() {
    QTest::addColumn<QString>("serialB");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("serials");
    // An apostrophe would end the formula literal, so it is spliced in as CHR(39). With no serial
    // to line up, the items share one line, separated by commas.
    QTest::newRow("no serial numbers: one line") << ""
                                                 << "'Acme Pad, O'+CHR(39)+'Neil cable'"
                                                 << "''";
    // A single serial number is enough to switch both texts to a line per item. The first item
    // then keeps an empty serial line, so SN-9 stays beside the second description.
    QTest::newRow("one serial: a line each") << "SN-9"
                                             << "'Acme Pad'+CHR(13)+'O'+CHR(39)+'Neil cable'"
                                             << "''+CHR(13)+'SN-9'";
  }
  void serializedAccessories() {
    QFETCH(QString, serialB);
    QFETCH(QString, desc);
    QFETCH(QString, serials);
    AccessoryTexts t;
    // The last value of each item is its serial number. The first item's consists of blanks, which
    // count as none: otherwise the first row would not collapse to one line.
    SetSerializedAccessories(
        t, {{rt::Variant(QStringLiteral("Acme")), rt::Variant(), rt::Variant(QStringLiteral("Pad")),
             rt::Variant(QStringLiteral("  "))},
            {rt::Variant(), rt::Variant(), rt::Variant(QStringLiteral("O'Neil cable")),
             rt::Variant(serialB)}});
    QCOMPARE(t.itemDescText, desc);
    QCOMPARE(t.serialNoText, serials);
  }

  void paymentGroups_data() {
    QTest::addColumn<QList<Payment>>("payments");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("card");
    const rt::Variant d = day(2026, 3, 2);
    QTest::newRow("none") << QList<Payment>{} << 0 << false;
    // Equal and opposite amounts with the same date and method leave no line, yet the card flag
    // stays set. It tells that a card payment was seen, not that one is printed.
    QTest::newRow("reversal cancels") << QList<Payment>{pay(d, 8, 50), pay(d, 8, -50)} << 0 << true;
    // The pair of 50 cancels and the 20 that follows still gets its line, so a group that has
    // reached zero can be used again.
    QTest::newRow("reversal then more")
        << QList<Payment>{pay(d, 0, 50), pay(d, 0, -50), pay(d, 0, 20)} << 1 << false;
    // The amounts add up to zero, but cash and cheque are separate groups, so both lines stay.
    QTest::newRow("different methods")
        << QList<Payment>{pay(d, 0, 50), pay(d, 1, -50)} << 2 << false;
  }
  void paymentGroups() {
    QFETCH(QList<Payment>, payments);
    QFETCH(int, lines);
    QFETCH(bool, card);
    const PaymentTexts t = BuildPaymentTexts(payments, QString(), false);
    const QString br = QLatin1String(FormulaLineBreak);
    // Lines are the breaks plus one, so one break means 2 lines. A bare pair of quotes counts as
    // 0, which is also how a single blank line looks; the references column is therefore not
    // counted this way.
    auto count = [&](const QString &field) {
      return field == QLatin1String("''") ? 0 : int(field.count(br)) + 1;
    };
    QCOMPARE(count(t.dates), lines);
    QCOMPARE(count(t.methods), lines);
    QCOMPARE(count(t.amounts), lines);
    QCOMPARE(count(t.cover), lines);
    QCOMPARE(t.cardPaymentFound, card);
  }

  // Each amount line reads as the form's other amounts: no currency sign,
  // no trailing stop, two decimals with the thousands separator.
  void paymentAmountsReadAsTheOtherAmounts() {
    const rt::Variant d = day(2026, 3, 2);
    // Different dates and methods keep the three payments from being merged, so each amount can be
    // read on its own line.
    const PaymentTexts t =
        BuildPaymentTexts({pay(d, 0, 20), pay(day(2026, 3, 3), 1, 1234.5),
                           pay(day(2026, 3, 4), 2, -5)},
                          QString(), true);
    QCOMPARE(t.amounts, QStringLiteral("'20.00'+CHR(13)+'1,234.50'+CHR(13)+'-5.00'"));
  }

  void paymentColumnsLineUp() {
    // The second payment has neither a known method nor a reference. Both columns must still hold
    // an empty line for it, or -5.00 would no longer stand beside its own row.
    const PaymentTexts t =
        BuildPaymentTexts({pay(day(2026, 3, 2), 8, 100, QStringLiteral("4471_XX T#55")),
                           pay(day(2026, 3, 9), 13, -5)},
                          QStringLiteral("S"), false);
    QCOMPARE(t.methods, QStringLiteral("'Visa'+CHR(13)+''"));
    QCOMPARE(t.references, QStringLiteral("'4471 (Card Swiped) XX Trn#55'+CHR(13)+''"));
    QCOMPARE(t.amounts, QStringLiteral("'100.00'+CHR(13)+'-5.00'"));
  }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
MDR_TEST(tst_RepairFormTexts)
#include "tst_RepairFormTexts.moc"
