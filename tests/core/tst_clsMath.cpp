/*
 * Checks numeric helpers: loose conversion to numbers and booleans, rounding, ranges, Luhn check
 * digits, number bases, fractions, unit constants, clamps and random integers. Most calls go
 * through gMath(), with gMeasures() and clsNumbers for the rest. Tests whose result could depend
 * on the decimal separator install a region first, and many repeat their cases for both entries of
 * kRegions. Calls that should fail run inside errorOf, which turns a raised runtime error into a
 * number to compare.
 */
#include "core/RegionalProvider.h"
#include "core/clsMath.h"
#include "core/clsMeasures.h"
#include "core/clsNumbers.h"
#include "mdrtest.h"

#include <QtTest>
#include <functional>

using rt::Variant;
// Lets Variant be used as a column type in addColumn and QFETCH, which need it known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(rt::Variant)

namespace {
// Returns the number of the runtime error that f raises, or 0 if it finishes normally, so an
// expected 0 means the call must succeed. Other exception types are not caught here.
int errorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const rt::RuntimeError &e) {
    return e.number();
  }
  return 0;
}
// The two regions swap the roles of "." and ",", so a helper that wrongly depends on the separator
// should fail in one of them.
const QStringList kRegions = {"en-US", "de-DE"};
} // namespace

class tst_clsMath : public QObject {
  Q_OBJECT
private slots:
  void toNumber_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<double>("number");
    for (const QString &r : kRegions) {
      // The region goes in front of the row name to keep names distinct across the loop.
      const QByteArray p = r.toLatin1() + " ";
      QTest::newRow(p + "null") << r << Variant::null() << 0.0;
      QTest::newRow(p + "empty") << r << Variant() << 0.0;
      QTest::newRow(p + "empty text") << r << Variant("") << 0.0;
      QTest::newRow(p + "abc") << r << Variant("abc") << 0.0;
      // Text that is not a number as a whole still yields its leading number, and text without one
      // yields 0.
      QTest::newRow(p + "12abc") << r << Variant("12abc") << 12.0;
      QTest::newRow(p + "spaces") << r << Variant(" 42 ") << 42.0;
      QTest::newRow(p + "days") << r << Variant("7 days") << 7.0;
      QTest::newRow(p + "exponent") << r << Variant("1E3") << 1000.0;
      QTest::newRow(p + "hex") << r << Variant("&HFF") << 255.0;
      QTest::newRow(p + "double") << r << Variant(3.5) << 3.5;
      QTest::newRow(p + "tiny double") << r << Variant(1.25e-7) << 1.25e-7;
      QTest::newRow(p + "huge double") << r << Variant(1.5e300) << 1.5e300;
      // A boolean is not treated as a number, so True gives 0 and not -1 or 1.
      QTest::newRow(p + "true") << r << Variant(true) << 0.0;
      // Currency holds ten-thousandths in an integer, so 12345 stands for 1.2345.
      QTest::newRow(p + "currency") << r << Variant(rt::Currency{12345}) << 1.2345;
    }
    QTest::newRow("en grouped") << "en-US" << Variant("1,234.50") << 1234.5;
    QTest::newRow("de comma") << "de-DE" << Variant("12,5") << 12.5;
    QTest::newRow("de grouped") << "de-DE" << Variant("1.234,5") << 1234.5;
    // The trailing "x" stops the text from converting as a whole, and the leading number ends at
    // the comma, giving 12.
    QTest::newRow("en comma reads leading number") << "en-US" << Variant("12,5x") << 12.0;
    // Leading numbers use "." as the decimal point even in de-DE, so this gives 1.5. Complete
    // numbers, as in the rows above, follow the region.
    QTest::newRow("de point text") << "de-DE" << Variant("1.5 kg") << 1.5;
  }
  void toNumber() {
    QFETCH(QString, region);
    QFETCH(Variant, value);
    QFETCH(double, number);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(gMath().ToNumber(value), number);
  }

  // A leading number too large for a double must raise an overflow rather than return infinity.
  void toNumberOverflow() {
    rt::ScopedRegionalProvider r(QStringLiteral("en-US"));
    QCOMPARE(errorOf([] { gMath().ToNumber(Variant("1E999 pounds")); }), int(rt::ErrOverflow));
  }

  void round_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("rounded");
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Rounding halves to even would
    // give 2 and -2.
    QTest::newRow("2.5") << 2.5 << 0 << 3.0;
    QTest::newRow("-2.5") << -2.5 << 0 << -3.0;
    QTest::newRow("0.5") << 0.5 << 0 << 1.0;
    // The double nearest to 2.675 lies slightly below it, so plain binary rounding would give
    // 2.67. The result must follow the decimal value as written.
    QTest::newRow("2.675") << 2.675 << 2 << 2.68;
    QTest::newRow("1.005") << 1.005 << 2 << 1.01;
    QTest::newRow("0.285") << 0.285 << 2 << 0.29;
    QTest::newRow("0.125") << 0.125 << 2 << 0.13;
    QTest::newRow("-0.125") << -0.125 << 2 << -0.13;
    // Negative places round to the left of the decimal point: -2 means hundreds, so 1234.5678
    // becomes 1200.
    QTest::newRow("hundreds") << 1234.5678 << -2 << 1200.0;
    QTest::newRow("zero") << 0.0 << 0 << 0.0;
    QTest::newRow("below half") << 2.4999 << 0 << 2.0;
    QTest::newRow("money") << 19.995 << 2 << 20.0;
  }
  void round() {
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, rounded);
    // Rounding must give the same number whatever the region's decimal separator is.
    for (const QString &region : kRegions) {
      rt::ScopedRegionalProvider r(region);
      QCOMPARE(gMath().Round(value, places), rounded);
    }
  }

  void roundUp_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("rounded");
    QTest::newRow("already a step") << 1.2 << 1 << 1.2;
    QTest::newRow("1.21") << 1.21 << 1 << 1.3;
    // Up means away from zero, so -1.21 becomes -1.3 and not -1.2.
    QTest::newRow("-1.21") << -1.21 << 1 << -1.3;
    QTest::newRow("2.0001") << 2.0001 << 0 << 3.0;
    // Negative places return the value unchanged here, unlike in Round.
    QTest::newRow("negative places") << 123.456 << -1 << 123.456;
    // The sum is slightly more than 0.3 in binary. That excess must not push the result up to 0.4.
    QTest::newRow("binary error absorbed") << 0.1 + 0.2 << 1 << 0.3;
  }
  void roundUp() {
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, rounded);
    QCOMPARE(gMath().RoundUp(value, places), rounded);
  }

  void roundingErrors() {
    QCOMPARE(errorOf([] { gMath().Round(1e30, 0); }), int(rt::ErrOverflow));
    // The size after scaling counts: 1e20 with 10 places becomes 1e30, which overflows like the
    // plain 1e30 above.
    QCOMPARE(errorOf([] { gMath().Round(1e20, 10); }), int(rt::ErrOverflow));
    // Scaled by 10 places, 1.5 becomes 1.5e10, which exceeds a 32-bit integer. With 9 places it is
    // 1.5e9, which still fits.
    QCOMPARE(errorOf([] { gMath().RoundUp(1.5, 10); }), int(rt::ErrOverflow));
    QCOMPARE(gMath().RoundUp(1.5, 9), 1.5);
  }

  void maximumMinimumRange_data() {
    QTest::addColumn<int>("op"); // 0 Maximum, 1 Minimum, 2 LimitToRange
    QTest::addColumn<Variant>("a");
    QTest::addColumn<Variant>("b");
    QTest::addColumn<Variant>("c");
    QTest::addColumn<Variant>("result");
    const Variant n = Variant::null();
    // A null argument is passed over in favour of the other one, and the result is null when both
    // are.
    QTest::newRow("max null,5") << 0 << n << Variant(5) << Variant() << Variant(5);
    QTest::newRow("max 5,null") << 0 << Variant(5) << n << Variant() << Variant(5);
    QTest::newRow("max null,null") << 0 << n << n << Variant() << n;
    QTest::newRow("max 3,7") << 0 << Variant(3) << Variant(7) << Variant() << Variant(7);
    QTest::newRow("min 3,7") << 1 << Variant(3) << Variant(7) << Variant() << Variant(3);
    QTest::newRow("max equal gives b")
        << 0 << Variant(2) << Variant(2.0) << Variant() << Variant(2.0);
    // A number ranks below text whatever their values, so 100 loses to "1".
    QTest::newRow("max number below text")
        << 0 << Variant(100) << Variant("1") << Variant() << Variant("1");
    // Texts compare by character code, where "a" (97) is above "B" (66).
    QTest::newRow("max texts by code")
        << 0 << Variant("a") << Variant("B") << Variant() << Variant("a");
    // Empty compares as 0 and so beats -1, and the winning argument itself is returned.
    QTest::newRow("max empty as 0") << 0 << Variant() << Variant(-1) << Variant() << Variant();
    QTest::newRow("range above") << 2 << Variant(15) << Variant(0) << Variant(10) << Variant(10);
    QTest::newRow("range below") << 2 << Variant(-3) << Variant(0) << Variant(10) << Variant(0);
    QTest::newRow("range null") << 2 << n << Variant(1) << Variant(10) << Variant(1);
    // With crossed limits the order of steps shows: the lower limit lifts 5 to 10, then the upper
    // limit cuts it to 0. The other order would end at 10.
    QTest::newRow("range crossed") << 2 << Variant(5) << Variant(10) << Variant(0) << Variant(0);
  }
  void maximumMinimumRange() {
    QFETCH(int, op);
    QFETCH(Variant, a);
    QFETCH(Variant, b);
    QFETCH(Variant, c);
    QFETCH(Variant, result);
    const Variant got = op == 0   ? gMath().Maximum(a, b)
                        : op == 1 ? gMath().Minimum(a, b)
                                  : gMath().LimitToRange(a, b, c);
    QVERIFY2(got == result, qPrintable(rt::TextOf(got)));
  }

  // Both limits belong to the range. A null value or lower limit gives False instead of spreading
  // null, and the result is a Variant that holds a Boolean.
  void isWithinRange() {
    QVERIFY(gMath().IsWithinRange(5, 5, 10).boolValue());
    QVERIFY(gMath().IsWithinRange(10, 5, 10).boolValue());
    QVERIFY(!gMath().IsWithinRange(4, 5, 10).boolValue());
    QVERIFY(!gMath().IsWithinRange(Variant::null(), 5, 10).boolValue());
    QVERIFY(!gMath().IsWithinRange(5, Variant::null(), 10).boolValue());
    QVERIFY(gMath().IsWithinRange(5, 5, 10).isBoolean());
    QVERIFY(gMath().IsInteger(-3.0));
    QVERIFY(!gMath().IsInteger(2.5));
  }

  void toBoolean_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<bool>("result");
    for (const QString &r : kRegions) {
      const QByteArray p = r.toLatin1() + " ";
      QTest::newRow(p + "yes") << r << Variant("yes") << true;
      QTest::newRow(p + "Y") << r << Variant("Y") << true;
      QTest::newRow(p + "t") << r << Variant("t") << true;
      QTest::newRow(p + "True") << r << Variant("True") << true;
      QTest::newRow(p + "no") << r << Variant("no") << false;
      QTest::newRow(p + "N") << r << Variant("N") << false;
      QTest::newRow(p + "0") << r << Variant("0") << false;
      QTest::newRow(p + "empty text") << r << Variant("") << false;
      // Numeric text is true when it is not zero, so both "2" and "-1" count as true.
      QTest::newRow(p + "2") << r << Variant("2") << true;
      QTest::newRow(p + "-1") << r << Variant("-1") << true;
      QTest::newRow(p + "null") << r << Variant::null() << false;
      QTest::newRow(p + "empty") << r << Variant() << false;
      QTest::newRow(p + "boolean") << r << Variant(true) << true;
      QTest::newRow(p + "0.0 number") << r << Variant(0.0) << false;
      // A date is false even though its underlying number, 2.0, is not zero.
      QTest::newRow(p + "date") << r << Variant::fromDate(2.0) << false;
    }
    // In de-DE the comma is the decimal sign, so this is one half and true. In en-US the comma
    // only groups digits, so "0,0" reads as zero.
    QTest::newRow("de 0,5") << "de-DE" << Variant("0,5") << true;
    QTest::newRow("en 0,0 is grouping zero") << "en-US" << Variant("0,0") << false;
  }
  void toBoolean() {
    QFETCH(QString, region);
    QFETCH(Variant, value);
    QFETCH(bool, result);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(gMath().ToBoolean(value), result);
  }

  void luhn() {
    for (const QString &region : kRegions) {
      rt::ScopedRegionalProvider r(region);
      // From the right, every second digit is doubled and 9 is taken off results above 9:
      // 5+6+1+4+6+2+2 = 26, and 4 completes it to 30.
      QCOMPARE(gMath().GetLuhnCheckDigit("1234567"), 4);
      QCOMPARE(gMath().GetLuhnCheckDigit("7992739871"), 3);
      QVERIFY(gMath().ValidateLuhnCheckDigit("12345674"));
      QVERIFY(!gMath().ValidateLuhnCheckDigit("12345670"));
      QVERIFY(gMath().ValidateLuhnCheckDigit("79927398713"));
      // Empty text has a sum of 0, so its check digit is 0 and it also validates.
      QCOMPARE(gMath().GetLuhnCheckDigit(""), 0);
      QVERIFY(gMath().ValidateLuhnCheckDigit(""));
      // Characters other than digits, including spaces and separators, raise a type mismatch
      // rather than being skipped.
      QCOMPARE(errorOf([] { gMath().GetLuhnCheckDigit("12a4"); }), int(rt::ErrTypeMismatch));
      QCOMPARE(errorOf([] { gMath().ValidateLuhnCheckDigit("1 2"); }), int(rt::ErrTypeMismatch));
      QCOMPARE(errorOf([] { gMath().ValidateLuhnCheckDigit("1,2"); }), int(rt::ErrTypeMismatch));
    }
  }

  void bases() {
    // Zero gives empty text, not "0".
    QCOMPARE(gMath().Base10ToBase32(0), QString());
    // 12345 is 12*1024 + 1*32 + 25, and the digits 12, 1 and 25 are written C, 1 and P.
    QCOMPARE(gMath().Base10ToBase32(12345), QString("C1P"));
    QCOMPARE(gMath().Base10ToBase36(12345), QString("9IX"));
    QCOMPARE(gMath().Base10ToBase32(2147483647), QString("1VVVVVV"));
    QCOMPARE(gMath().Base10ToBase36(2147483647), QString("ZIK0ZJ"));
    QCOMPARE(gMath().Base32ToBase10("C1P"), 12345);
    QCOMPARE(gMath().Base32ToBase10("c1p"), 12345);
    // In base 32 a hyphen keeps its position and counts as zero: 12*32768 + 0*1024 + 1*32 + 25 =
    // 393273. Base 36 drops hyphens, so "9-IX" below equals "9IX".
    QCOMPARE(gMath().Base32ToBase10("C-1P"), 393273);
    QCOMPARE(gMath().Base32ToBase10("1VVVVVV"), 2147483647);
    QCOMPARE(gMath().Base36ToBase10("9-IX"), 12345);
    QCOMPARE(gMath().Base36ToBase10("ZIK0ZJ"), 2147483647);
    // The second argument is a minimum width: short results get leading zeros, longer ones are
    // never cut, and a negative width has no effect.
    QCOMPARE(gMath().Base10ToBase16(255, 4), QString("00FF"));
    QCOMPARE(gMath().Base10ToBase16(255, 1), QString("FF"));
    QCOMPARE(gMath().Base10ToBase16(255, -3), QString("FF"));
    // Negative numbers are written as their 32-bit two's complement pattern, and reading eight hex
    // digits reverses this.
    QCOMPARE(gMath().Base10ToBase16(-1, 0), QString("FFFFFFFF"));
    QCOMPARE(gMath().Base16ToBase10("ff"), 255);
    QCOMPARE(gMath().Base16ToBase10("FFFFFFFF"), -1);
    QCOMPARE(gMath().Base16ToBase10("80000000"), -2147483647 - 1);
    // Four hex digits must not be taken as a signed 16-bit value, which would give -1.
    QCOMPARE(gMath().Base16ToBase10("FFFF"), 65535);
  }

  void baseErrors() {
    QCOMPARE(errorOf([] { gMath().Base16ToBase10("123456789"); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { gMath().Base16ToBase10(""); }), int(rt::ErrTypeMismatch));
    QCOMPARE(errorOf([] { gMath().Base16ToBase10("XYZ"); }), int(rt::ErrTypeMismatch));
    QCOMPARE(errorOf([] { gMath().Base32ToBase10("10000000"); }), int(rt::ErrOverflow));
    // Seven hyphens are seven zero digits and pass. An eighth character overflows whatever its
    // value, so length is limited apart from size.
    QCOMPARE(errorOf([] { gMath().Base32ToBase10("-------"); }), 0);
    QCOMPARE(errorOf([] { gMath().Base32ToBase10("--------"); }), int(rt::ErrOverflow));
    // 2*32^6 is 2147483648, one more than the largest 32-bit integer.
    QCOMPARE(errorOf([] { gMath().Base32ToBase10("2000000"); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { gMath().Base36ToBase10("1000000"); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { gMath().Base36ToBase10("ZIK0ZK"); }), int(rt::ErrOverflow));
    // Hyphens do not count towards the length in base 36. The six digits left are 36^5 = 60466176,
    // which fits.
    QCOMPARE(errorOf([] { gMath().Base36ToBase10("1-0-0-0-0-0"); }), 0);
  }

  void toFraction_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("den");
    QTest::addColumn<bool>("approx");
    QTest::addColumn<QString>("text");
    for (const QString &r : kRegions) {
      const QByteArray p = r.toLatin1() + " ";
      QTest::newRow(p + "whole") << r << 3.0f << 16 << false << "3";
      QTest::newRow(p + "2.5") << r << 2.5f << 16 << false << "2 1/2";
      QTest::newRow(p + "0.75") << r << 0.75f << 16 << false << "3/4";
      QTest::newRow(p + "-2.5") << r << -2.5f << 16 << false << "-2 1/2";
      // With approximation allowed, 0.3 becomes 5/16, which is 0.3125. The next row gives 1/3 for
      // a denominator of 8, so results are not confined to divisors of the argument.
      QTest::newRow(p + "0.3 approx") << r << 0.3f << 16 << true << "5/16";
      QTest::newRow(p + "1.33 approx") << r << 1.33f << 8 << true << "1 1/3";
      // The fraction rounds away to nothing, but the space after the whole part stays in the text.
      QTest::newRow(p + "2.01 approx") << r << 2.01f << 4 << true << "2 ";
      QTest::newRow(p + "negative denominator") << r << 0.75f << -16 << false << "3/4";
      // Without a whole part the minus sign must move to the fraction.
      QTest::newRow(p + "sign below one") << r << -0.5f << 16 << false << "-1/2";
      QTest::newRow(p + "near zero") << r << 0.01f << 4 << true << "0";
    }
    // When no exact fraction is found and approximation is off, the value comes back as decimal
    // text with the region's separator.
    QTest::newRow("en 0.3 exact") << "en-US" << 0.3f << 16 << false << "0.3";
    QTest::newRow("de 0.3 exact") << "de-DE" << 0.3f << 16 << false << "0,3";
  }
  void toFraction() {
    QFETCH(QString, region);
    QFETCH(float, value);
    QFETCH(int, den);
    QFETCH(bool, approx);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(gMath().ToFraction(value, den, approx), text);
  }

  // A denominator of zero raises a division error, while a negative one is accepted and works like
  // its positive value.
  void toFractionByZero() {
    QCOMPARE(errorOf([] { gMath().ToFraction(0.5f, 0, false); }), int(rt::ErrDivisionByZero));
  }

  void constants() {
    QCOMPARE(gMath().GoldenRatio(), 1.618033988749895);
    QCOMPARE(gMath().Pi(), 3.141592653589793);
    QCOMPARE(gMeasures().InchesToCM(1.0), 2.54);
    QCOMPARE(gMeasures().MMToInches(25.4), 1.0);
    // This constant is a float, so it is compared with 2.54f. The double 2.54 is a slightly
    // different number.
    QCOMPARE(gMeasures().CMPerInch(), 2.54f);
  }

  void numberClamps_data() {
    QTest::addColumn<int>("kind"); // 0 byte, 1 double byte, 2 integer, 3 long
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("byte -0.5") << 0 << -0.5 << 0;
    QTest::newRow("byte 255.9") << 0 << 255.9 << 255;
    QTest::newRow("byte 300") << 0 << 300.0 << 255;
    QTest::newRow("double byte 70000") << 1 << 70000.0 << 65535;
    // The result is -2, so the fraction is not simply cut off, which would give -1.
    QTest::newRow("integer -1.5") << 2 << -1.5 << -2;
    QTest::newRow("integer huge") << 2 << 1e300 << 32767;
    QTest::newRow("long -huge") << 3 << -1e300 << -2147483647 - 1;
    // NaN compares false with both limits, so ordinary clamping would not catch it. It must give
    // 0.
    QTest::newRow("long nan") << 3 << double(NAN) << 0;
    QTest::newRow("byte nan") << 0 << double(NAN) << 0;
  }
  void numberClamps() {
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(int, result);
    clsNumbers n;
    const int got = kind == 0   ? n.LimitToValidByteAmount(value)
                    : kind == 1 ? n.LimitToValidDoubleByteAmount(value)
                    : kind == 2 ? n.LimitToValidIntegerAmount(value)
                                : n.LimitToValidLongAmount(value);
    QCOMPARE(got, result);
  }

  // Each draw must be a whole number from 1 to 6, and both ends must turn up. With even odds, 2000
  // draws miss a given end with a chance of about 1 in 10^158, so a failure points to the range
  // and not to bad luck.
  void randomIntegerStaysInRange() {
    clsNumbers n;
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
      const double r = n.GetRandomInteger(1, 6);
      QVERIFY(r >= 1 && r <= 6 && r == std::floor(r));
      low = low || r == 1;
      high = high || r == 6;
    }
    QVERIFY(low && high);
  }
};

MDR_TEST(tst_clsMath)
#include "tst_clsMath.moc"
