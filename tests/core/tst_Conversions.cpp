/*
 * Exercises the rt functions that turn numbers, dates and text into one another, along with their
 * rounding, masks, pattern matching, comparison and date arithmetic. Many tests are tables: a
 * _data slot fills the rows and the slot of the same name runs once per row, often under a
 * ScopedRegionalProvider that selects a region until the end of the scope. The clock is pinned
 * around each run, so results that depend on today's date stay the same. Expected failures are
 * compared as error numbers, which errorOf extracts.
 */
#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "mdrtest.h"

#include <QtTest>
#include <cmath>

using rt::Variant;
// Needed so that a Variant can travel inside a QVariant, which is how the format table stores its
// value column and how QFETCH reads it back.
Q_DECLARE_METATYPE(rt::Variant)

namespace {
// Builds the expected serial: whole days from DateSerial plus the time as a fraction of 86400
// seconds, so 12:00 adds 43200 / 86400 = 0.5. Adding the fraction is right only from day zero
// upward. Before that the fraction counts away from zero, so earlier moments are written as plain
// serials such as -1.25.
double date(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return rt::DateSerial(y, m, d) + (h * 3600 + n * 60 + s) / 86400.0;
}
// Turns an expected throw into a value that QCOMPARE can check. A return of 0 means that f
// finished without a RuntimeError; other exception types pass through uncaught.
int errorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const rt::RuntimeError &e) {
    return e.number();
  }
  return 0;
}
} // namespace

class tst_Conversions : public QObject {
  Q_OBJECT
private slots:
  void init() {
    // Qt calls init before every data row as well as every plain test, so each starts from the
    // same moment. The "no year" date row takes 2026 from here, and dateArithmetic expects Now()
    // to give exactly this time.
    rt::setClockProvider(
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(10, 0))));
  }
  void cleanup() { rt::setClockProvider(nullptr); }

  void cstrOfNumbersAndDates_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<int>("kind"); // 0 double, 1 date, 2 currency, 3 single
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("en decimal point") << "en-US" << 0 << 1234.5 << "1234.5";
    QTest::newRow("de decimal comma") << "de-DE" << 0 << 1234.5 << "1234,5";
    QTest::newRow("fr decimal comma") << "fr-FR" << 0 << -0.25 << "-0,25";
    // The sum is 0.30000000000000004 as a double; text keeps 15 significant digits, which drops
    // the tail.
    QTest::newRow("15 digits") << "en-US" << 0 << 0.1 + 0.2 << "0.3";
    QTest::newRow("exponent large") << "de-DE" << 0 << 1.5e20 << "1,5E+20";
    QTest::newRow("exponent small") << "en-US" << 0 << 0.00001 << "1E-05";
    QTest::newRow("whole") << "de-DE" << 0 << 100.0 << "100";
    // 1.1f widened to double is about 1.10000002. The test narrows it to float again, so the
    // shorter single-precision text is expected instead of the widened digits.
    QTest::newRow("single 7 digits") << "en-US" << 3 << double(1.1f) << "1.1";
    QTest::newRow("currency") << "de-DE" << 2 << 12.5 << "12,5";
    QTest::newRow("en date+time") << "en-US" << 1 << date(2029, 12, 31, 23, 59, 59)
                                  << "12/31/2029 11:59:59 PM";
    QTest::newRow("de date+time") << "de-DE" << 1 << date(2029, 12, 31, 23, 59, 59)
                                  << "31.12.2029 23:59:59";
    QTest::newRow("fr date only") << "fr-FR" << 1 << date(2029, 1, 5) << "05/01/2029";
    QTest::newRow("en time only") << "en-US" << 1 << 0.25 << "6:00:00 AM";
    // A serial without a fraction normally prints as a date alone and one without a day as a time
    // alone. Zero has neither, and it prints as midnight.
    QTest::newRow("de day zero") << "de-DE" << 1 << 0.0 << "00:00:00";
    // Day zero is 30 December 1899, so -1 is the 29th. The fraction .25 still means 6:00 in the
    // morning, although the serial is negative.
    QTest::newRow("before 1899") << "en-US" << 1 << -1.25 << "12/29/1899 6:00:00 AM";
  }
  void cstrOfNumbersAndDates() {
    QFETCH(QString, region);
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider r(region);
    // CStr chooses its text by the type held, so the same double has to be wrapped differently per
    // kind. Currency counts ten-thousandths: 12.5 becomes 125000, and llround keeps a product just
    // below a whole number from losing a unit.
    Variant v = kind == 0   ? Variant(value)
                : kind == 1 ? Variant::fromDate(value)
                : kind == 2 ? Variant(rt::Currency{std::llround(value * 10000)})
                            : Variant(float(value));
    QCOMPARE(rt::CStr(v), text);
  }

  void cstrOfOthers() {
    QCOMPARE(rt::CStr(Variant(true)), QString("True"));
    QCOMPARE(rt::CStr(Variant()), QString());
    // Null is an error for CStr but empty text for TextOf, while an empty Variant converts to
    // empty text without an error.
    QCOMPARE(errorOf([] { rt::CStr(Variant::null()); }), int(rt::ErrInvalidUseOfNull));
    QCOMPARE(rt::TextOf(Variant::null()), QString());
  }

  void regionalNumberReading_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("value");
    QTest::newRow("en grouped") << "en-US"
                                << "1,234.50" << true << 1234.5;
    QTest::newRow("de grouped") << "de-DE"
                                << "1.234,5" << true << 1234.5;
    QTest::newRow("de comma") << "de-DE"
                              << "12,5" << true << 12.5;
    // Grouping marks are dropped wherever they stand, with no check for groups of three. Under
    // de-DE the period in 12.5 disappears and leaves 125; the next row shows the same for the
    // comma under en-US.
    QTest::newRow("de period is grouping") << "de-DE"
                                           << "12.5" << true << 125.0;
    QTest::newRow("en comma is grouping") << "en-US"
                                          << "12,5" << true << 125.0;
    QTest::newRow("fr narrow space") << "fr-FR" << QString("1\u202F234,5") << true << 1234.5;
    QTest::newRow("fr plain space") << "fr-FR"
                                    << "1 234,5" << true << 1234.5;
    QTest::newRow("spaces sign") << "en-US"
                                 << "  -42  " << true << -42.0;
    QTest::newRow("exponent E") << "en-US"
                                << "1E3" << true << 1000.0;
    // D introduces an exponent just as E does, so 2,5D-1 is 2.5 times 0.1.
    QTest::newRow("exponent D") << "de-DE"
                                << "2,5D-1" << true << 0.25;
    QTest::newRow("hex") << "en-US"
                         << "&HFF" << true << 255.0;
    // Eight hex digits fill 32 bits and are read as a signed value, so all bits set gives -1.
    QTest::newRow("hex 8 digits") << "en-US"
                                  << "&HFFFFFFFF" << true << -1.0;
    QTest::newRow("octal") << "de-DE"
                           << "&O17" << true << 15.0;
    QTest::newRow("trailing sign") << "en-US"
                                   << "5-" << true << -5.0;
    QTest::newRow("parentheses") << "en-US"
                                 << "(5)" << true << -5.0;
    QTest::newRow("currency symbol") << "de-DE" << QString("12,50 €") << true << 12.5;
    QTest::newRow("two decimals") << "en-US"
                                  << "1.2.3" << false << 0.0;
    QTest::newRow("letters") << "en-US"
                             << "12abc" << false << 0.0;
    QTest::newRow("empty") << "en-US"
                           << "" << false << 0.0;
    QTest::newRow("lone point") << "en-US"
                                << "." << false << 0.0;
    QTest::newRow("exponent without digits") << "en-US"
                                             << "1E" << false << 0.0;
    QTest::newRow("bad hex") << "en-US"
                             << "&HFG" << false << 0.0;
    // A value too small for a double is accepted and becomes 0, whereas one too large, such as
    // 1E400, is refused in hugeNumbersOverflow.
    QTest::newRow("tiny") << "en-US"
                          << "1E-400" << true << 0.0;
  }
  void regionalNumberReading() {
    QFETCH(QString, region);
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, value);
    rt::ScopedRegionalProvider r(region);
    // IsNumeric and CDbl have to agree on every row: text that is accepted must convert, and text
    // that is refused must raise a type mismatch.
    QCOMPARE(rt::IsNumeric(Variant(text)), numeric);
    if (numeric) {
      QCOMPARE(rt::CDbl(Variant(text)), value);
    } else {
      QCOMPARE(errorOf([&] { rt::CDbl(Variant(text)); }), int(rt::ErrTypeMismatch));
    }
  }

  void hugeNumbersOverflow() {
    rt::ScopedRegionalProvider r(QStringLiteral("en-US"));
    // The text is a well-formed number, so CDbl reports overflow and not a type mismatch, yet
    // IsNumeric still answers false.
    QCOMPARE(errorOf([] { rt::CDbl(Variant("1E400")); }), int(rt::ErrOverflow));
    QVERIFY(!rt::IsNumeric(Variant("1E400")));
    // Nine hex digits need more than 32 bits.
    QCOMPARE(errorOf([] { rt::CDbl(Variant("&H123456789")); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::Val("9e999"); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::CDbl(Variant::null()); }), int(rt::ErrInvalidUseOfNull));
    // Empty counts as zero here, unlike Null in the check above.
    QCOMPARE(rt::CDbl(Variant()), 0.0);
    QCOMPARE(errorOf([] { rt::Year(1e300); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::CStr(Variant::fromDate(NAN)); }), int(rt::ErrOverflow));
    // The last supported day, 31 December 9999, has the serial 2958465, so 3e6 lies beyond it.
    QCOMPARE(errorOf([] { rt::CDate(Variant(3e6)); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::DateAdd("h", 1, 1e300); }), int(rt::ErrOverflow));
    // ToQDateTime reports an impossible serial through an invalid result instead of an exception,
    // so its callers have to test isValid().
    QVERIFY(!rt::ToQDateTime(1e300).isValid());
  }

  void leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("days") << "7 days" << 7.0;
    // Val skips blanks even between digits and stops at the first character that cannot continue
    // the number. The three groups join to 1615198 and the t of "th" ends the reading.
    QTest::newRow("spaces inside") << "1 615 198th Street" << 1615198.0;
    QTest::newRow("comma stops") << "1,234" << 1.0;
    // The period is the decimal point for Val even though the test runs under de-DE, where CDbl
    // would treat it as a grouping mark. Only the second period ends the number.
    QTest::newRow("second period stops") << "12.5.3" << 12.5;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("hex") << "&HFF" << 255.0;
    // Up to four hex digits are read as a signed 16-bit value, so FFFF is -1 while FF in the row
    // above stays 255.
    QTest::newRow("hex integer") << "&HFFFF" << -1.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("exponent") << "1E3x" << 1000.0;
    QTest::newRow("tab and sign") << "\t-2.5kg" << -2.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("point first") << ".5" << 0.5;
  }
  void leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    rt::ScopedRegionalProvider r(QStringLiteral("de-DE")); // must not matter
    QCOMPARE(rt::Val(text), value);
  }

  // Halves go to the even neighbour, so 2,5 gives 2 and 3,5 gives 4; anything past the half goes
  // to the nearest whole number. The texts use a decimal comma because the test reads them under
  // de-DE.
  void bankersRoundingOfWholeConversions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lng");
    QTest::newRow("2.5 to even") << "2,5" << 2;
    QTest::newRow("3.5 to even") << "3,5" << 4;
    QTest::newRow("-2.5 to even") << "-2,5" << -2;
    QTest::newRow("2.51 up") << "2,51" << 3;
    // Range is judged after rounding: the fraction .4 is rounded off first, and the result is
    // exactly the largest 32-bit value.
    QTest::newRow("max long") << "2147483647,4" << 2147483647;
  }
  void bankersRoundingOfWholeConversions() {
    QFETCH(QString, text);
    QFETCH(int, lng);
    rt::ScopedRegionalProvider r(QStringLiteral("de-DE"));
    QCOMPARE(rt::CLng(Variant(text)), lng);
  }

  void wholeConversionsOverflow() {
    // The tie rounds to the even 2147483648, one above the 32-bit maximum. In the same way 32767.5
    // becomes 32768 and overflows CInt, while 32766.5 goes down to the even 32766 and fits.
    QCOMPARE(errorOf([] { rt::CLng(Variant(2147483647.5)); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::CInt(Variant(32767.5)); }), int(rt::ErrOverflow));
    QCOMPARE(rt::CInt(Variant(32766.5)), std::int16_t(32766));
    QCOMPARE(errorOf([] { rt::CByte(Variant(-1)); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::CLng(Variant("abc")); }), int(rt::ErrTypeMismatch));
    // The raw counts stand for 2.5 and 3.5, so Currency follows the same half-to-even rule as text
    // and doubles.
    QCOMPARE(rt::CLng(Variant(rt::Currency{25000})), 2);
    QCOMPARE(rt::CLng(Variant(rt::Currency{35000})), 4);
    // Int goes down to the next lower whole number and Fix cuts toward zero, so the two differ
    // only for negative values with a fraction.
    QCOMPARE(rt::Int(-2.5), -3.0);
    QCOMPARE(rt::Fix(-2.5), -2.0);
    QCOMPARE(rt::BankersRound(2.5), 2.0);
    // 0.125 is exact in binary, so this is a true tie at two places, and the even digit 2 wins
    // over 3.
    QCOMPARE(rt::BankersRound(0.125, 2), 0.12);
  }

  void decimalStep() {
    // fromDouble keeps 15 significant digits. The 17 digits given here round to 101, and in the
    // next check the binary tail of 0.1 + 0.2 disappears.
    rt::Decimal d = rt::Decimal::fromDouble(100.99999999999999);
    QCOMPARE(d.toString(), QString("101"));
    QCOMPARE(rt::Decimal::fromDouble(0.1 + 0.2).toString(), QString("0.3"));
    QCOMPARE(rt::Decimal::fromDouble(-1234.5678).toString(), QString("-1234.5678"));
    rt::Decimal a, b;
    QVERIFY(rt::Decimal::parse("1.10", &a));
    QVERIFY(rt::Decimal::parse("3", &b));
    // The quotient does not terminate, so its last kept digit is rounded up to 7. The product 3.30
    // prints as 3.3, without its trailing zero.
    QCOMPARE((a / b).toString(), QString("0.3666666666666666666666666667"));
    QCOMPARE((a * b).toString(), QString("3.3"));
    QCOMPARE((a - b).toString(), QString("-1.9"));
    QVERIFY(rt::Decimal::fromDouble(2.5).hasFraction());
    QCOMPARE(rt::Decimal::fromDouble(2.5).truncated().toString(), QString("2"));
    QCOMPARE(errorOf([] { rt::Decimal::fromDouble(1e30); }), int(rt::ErrOverflow));
    QCOMPARE(errorOf([] { rt::Decimal::fromDouble(NAN); }), int(rt::ErrOverflow));
    // A default-constructed Decimal is zero, so this is a division by zero.
    QCOMPARE(errorOf([&] { a / rt::Decimal(); }), int(rt::ErrDivisionByZero));
    rt::Decimal big;
    // This is 2^96 - 1, the largest whole number that a 96-bit coefficient holds, so adding one
    // has to overflow instead of wrapping.
    QVERIFY(rt::Decimal::parse("79228162514264337593543950335", &big));
    QCOMPARE(errorOf([&] { big + rt::Decimal::fromInt64(1); }), int(rt::ErrOverflow));
  }

  void dateReading_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("en mdy") << "en-US"
                            << "12/31/2029" << true << date(2029, 12, 31);
    QTest::newRow("de dmy") << "de-DE"
                            << "31.12.2029" << true << date(2029, 12, 31);
    QTest::newRow("fr dmy") << "fr-FR"
                            << "05/01/2029" << true << date(2029, 1, 5);
    QTest::newRow("en order 1/5") << "en-US"
                                  << "1/5/2029" << true << date(2029, 1, 5);
    QTest::newRow("de order 1.5") << "de-DE"
                                  << "1.5.2029" << true << date(2029, 5, 1);
    // The region's order, month first, is tried before the other. 31 cannot be a month, so day and
    // month change places instead of the text being refused.
    QTest::newRow("en impossible order swaps") << "en-US"
                                               << "31/12/2029" << true << date(2029, 12, 31);
    // By default two-digit years up to 29 belong to the 2000s and those from 30 to the 1900s, so
    // the rows on both sides of the limit give 2029 and 1930.
    QTest::newRow("window 29") << "en-US"
                               << "1/1/29" << true << date(2029, 1, 1);
    QTest::newRow("window 30") << "de-DE"
                               << "1.1.30" << true << date(1930, 1, 1);
    QTest::newRow("window 99") << "de-DE"
                               << "31.12.99" << true << date(1999, 12, 31);
    QTest::newRow("iso") << "de-DE"
                         << "2029-12-31" << true << date(2029, 12, 31);
    QTest::newRow("iso time") << "en-US"
                              << "2029-12-31 23:59:59" << true << date(2029, 12, 31, 23, 59, 59);
    QTest::newRow("en month name") << "en-US"
                                   << "December 31, 2029" << true << date(2029, 12, 31);
    QTest::newRow("de month name")
        << "de-DE" << QString("31. März 2029") << true << date(2029, 3, 31);
    QTest::newRow("fr abbreviation")
        << "fr-FR" << QString("1 déc. 2029") << true << date(2029, 12, 1);
    QTest::newRow("weekday ignored") << "en-US"
                                     << "Monday, December 31, 2029" << true << date(2029, 12, 31);
    QTest::newRow("en pm") << "en-US"
                           << "12/31/2029 11:59 PM" << true << date(2029, 12, 31, 23, 59);
    // 12 AM is hour 0, so the result equals the bare date.
    QTest::newRow("en 12 am") << "en-US"
                              << "1/1/2029 12:00:00 AM" << true << date(2029, 1, 1);
    QTest::newRow("de time") << "de-DE"
                             << "31.12.2029 23:59:59" << true << date(2029, 12, 31, 23, 59, 59);
    QTest::newRow("time only") << "de-DE"
                               << "06:00" << true << 0.25;
    // An hour with AM or PM is enough for a time: 18 / 24 = 0.75, with no date part.
    QTest::newRow("hour pm") << "en-US"
                             << "6 PM" << true << 0.75;
    // A missing year comes from the current date, which init() pins to 2026.
    QTest::newRow("no year") << "de-DE"
                             << "24.12." << true << date(2026, 12, 24);
    QTest::newRow("before 1899") << "en-US"
                                 << "12/29/1899 6:00 AM" << true << -1.25;
    // Three digits are taken as the literal year 100 and not put through the two-digit window.
    QTest::newRow("year 100") << "en-US"
                              << "1/1/100" << true << -657434.0;
    // Swapping does not help here: February has no 31st day, and 31 is no month either.
    QTest::newRow("invalid day") << "de-DE"
                                 << "31.02.2029" << false << 0.0;
    QTest::newRow("hour 25") << "de-DE"
                             << "25:00" << false << 0.0;
    QTest::newRow("word") << "en-US"
                          << "hello" << false << 0.0;
    QTest::newRow("number") << "en-US"
                            << "5x" << false << 0.0;
    QTest::newRow("empty") << "en-US"
                           << "" << false << 0.0;
    QTest::newRow("year 10000") << "en-US"
                                << "1/1/10000" << false << 0.0;
  }
  void dateReading() {
    QFETCH(QString, region);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(rt::IsDate(Variant(text)), ok);
    if (ok) {
      // The time fraction can differ in its last bits between the parser and date(). The tolerance
      // of 1e-9 days is under a tenth of a millisecond, so a wrong second would still show.
      QVERIFY2(std::fabs(rt::CDate(Variant(text)) - value) < 1e-9,
               qPrintable(QString::number(rt::CDate(Variant(text)), 'f', 9)));
    } else {
      // Any error number will do; the rows fix that CDate fails whenever IsDate says no, not which
      // error it raises.
      QVERIFY(errorOf([&] { rt::CDate(Variant(text)); }) != 0);
    }
  }

  void twoDigitYearWindowFollowsTheSetting() {
    auto table = rt::makeFixedRegionalTable(QStringLiteral("en-US"));
    // The setting is the last year of a hundred-year window, here 1950 to 2049. So 49 becomes 2049
    // and 50 becomes 1950, and DateSerial applies the same window when it turns 40 into 2040.
    table->setTwoDigitYearMax(QStringLiteral("2049"));
    rt::ScopedRegionalProvider r(table);
    QCOMPARE(rt::CDate(Variant("1/1/49")), date(2049, 1, 1));
    QCOMPARE(rt::CDate(Variant("1/1/50")), date(1950, 1, 1));
    QCOMPARE(rt::Year(rt::DateSerial(40, 1, 1)), 2040);
  }

  void dateArithmetic() {
    rt::ScopedRegionalProvider r(QStringLiteral("en-US"));
    const double d = date(2029, 1, 31, 12);
    // February 2029 has no 31st, so the day is held at the 28th instead of running into March; the
    // time of day is kept.
    QCOMPARE(rt::DateAdd("m", 1, d), date(2029, 2, 28, 12));
    QCOMPARE(rt::DateAdd("yyyy", -1, d), date(2028, 1, 31, 12));
    // Plain addition would give -45999.75, which is 18:00 on the wrong day, because fractions of
    // negative serials count away from zero. The day and the time have to be handled apart.
    QCOMPARE(rt::DateAdd("d", -46000, 0.25), -46000.25); // 06:00, 46000 days back
    QCOMPARE(rt::DateAdd("h", 13, d), date(2029, 2, 1, 1));
    // DateDiff counts the boundaries crossed, not the time elapsed: two hours across midnight are
    // one day, and one day across a month or year end is one month or one year.
    QCOMPARE(rt::DateDiff("d", date(2029, 1, 1, 23), date(2029, 1, 2, 1)), std::int64_t(1));
    QCOMPARE(rt::DateDiff("m", date(2029, 1, 31), date(2029, 2, 1)), std::int64_t(1));
    QCOMPARE(rt::DateDiff("yyyy", date(2029, 12, 31), date(2030, 1, 1)), std::int64_t(1));
    // Days are numbered from Sunday as 1, so Monday is 2 and day zero, a Saturday, is 7.
    QCOMPARE(rt::Weekday(date(2029, 12, 31)), 2); // a Monday
    QCOMPARE(rt::Weekday(0.0), 7);
    QCOMPARE(rt::DatePart("ww", date(2029, 12, 31), 2, 2), 1); // ISO week 1 of 2030
    // Parts out of range carry over: month 13 is January of the next year, and day 0 is the last
    // day of the month before.
    QCOMPARE(rt::DateSerial(2029, 13, 1), date(2030, 1, 1));
    QCOMPARE(rt::DateSerial(2029, 3, 0), date(2029, 2, 28));
    QCOMPARE(rt::Day(-1.25), 29);
    QCOMPARE(rt::Hour(-1.25), 6);
    // 59.4 seconds has to stay 59; rounding up would also push the minute, the hour and the date
    // forward.
    QCOMPARE(rt::Second(date(2029, 1, 1, 23, 59, 59) + 0.4 / 86400), 59);
    QCOMPARE(rt::Now(), date(2026, 6, 15, 10));
    QCOMPARE(rt::ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    QCOMPARE(rt::FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    QCOMPARE(errorOf([] { rt::DateSerial(10000, 1, 1); }), int(rt::ErrInvalidProcedureCall));
  }

  void format_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    const double dt = date(2029, 12, 31, 23, 5, 9);
    QTest::newRow("en grouping") << "en-US" << Variant(1234567.891) << "#,##0.00"
                                 << "1,234,567.89";
    QTest::newRow("de grouping") << "de-DE" << Variant(1234567.891) << "#,##0.00"
                                 << "1.234.567,89";
    QTest::newRow("fr grouping") << "fr-FR" << Variant(1234.5) << "#,##0.00"
                                 << QString("1\u202F234,50");
    // Format rounds halves away from zero, unlike CLng. The double 2.675 is slightly below the
    // half in binary, so 2.68 results only when the rounding works on its decimal digits.
    QTest::newRow("half away in format") << "en-US" << Variant(2.675) << "0.00"
                                         << "2.68";
    QTest::newRow("half away negative") << "en-US" << Variant(-0.125) << "0.00"
                                        << "-0.13";
    QTest::newRow("hash decimals") << "en-US" << Variant(5.1) << "0.##"
                                   << "5.1";
    // A # prints nothing for a missing digit, so the zero before the point is left out; the 0
    // placeholders after it always print.
    QTest::newRow("leading hash") << "en-US" << Variant(0.5) << "#.00"
                                  << ".50";
    QTest::newRow("percent") << "de-DE" << Variant(0.125) << "0.0%"
                             << "12,5%";
    // The sections serve positive, negative, zero and null values in that order. The negative
    // section gets the value without its sign, so the parentheses alone mark it as negative.
    QTest::newRow("sections negative")
        << "en-US" << Variant(-5.0) << "$#,##0.00;($#,##0.00);$0.00;$0.00"
        << "($5.00)";
    QTest::newRow("sections zero") << "en-US" << Variant(0.0) << "0.00;-0.00;\"zero\""
                                   << "zero";
    // An empty negative section falls back to the first one, with a minus sign put in front.
    QTest::newRow("empty negative section")
        << "de-DE" << Variant(-5.0) << QString("#,##0.00 €;;0.00 €") << QString("-5,00 €");
    QTest::newRow("null section") << "en-US" << Variant::null() << "0.00;-0.00;0.00;\"n/a\""
                                  << "n/a";
    QTest::newRow("null without section") << "en-US" << Variant::null() << "0.00"
                                          << "";
    // The sign is decided after rounding, so a value that rounds to zero shows no minus.
    QTest::newRow("rounds to zero no sign") << "en-US" << Variant(-0.001) << "0.00"
                                            << "0.00";
    QTest::newRow("literals inside digits") << "en-US" << Variant(123456789) << "000-00-0000"
                                            << "123-45-6789";
    QTest::newRow("scientific") << "de-DE" << Variant(12345.0) << "0.00E+00"
                                << "1,23E+04";
    // A comma after the last digit placeholder divides by a thousand: 1234567 becomes 1234.567,
    // which rounds to 1235 and is then grouped.
    QTest::newRow("thousands scaling") << "en-US" << Variant(1234567.0) << "#,##0,"
                                       << "1,235";
    // After the C++ escapes the mask is \#0" pcs": the backslash makes # a literal, and the quoted
    // part is copied as it stands.
    QTest::newRow("escaped and quoted") << "en-US" << Variant(7) << "\\#0\" pcs\""
                                        << "#7 pcs";
    QTest::newRow("numeric text") << "de-DE" << Variant("12,5") << "0.00"
                                  << "12,50";
    QTest::newRow("plain text stays") << "en-US" << Variant("abc") << "0.00"
                                      << "abc";
    QTest::newRow("huge") << "en-US" << Variant(1e300) << "0" << QString("1") + QString(300, '0');
    // Whole numbers under "0", by their type.
    QTest::newRow("whole long") << "en-US" << Variant(-42) << "0"
                                << "-42";
    QTest::newRow("whole byte") << "en-US" << Variant(std::uint8_t(7)) << "0"
                                << "7";
    QTest::newRow("whole double") << "de-DE" << Variant(3.0) << "0"
                                  << "3";
    QTest::newRow("negative zero") << "en-US" << Variant(-0.0) << "0"
                                   << "0";
    QTest::newRow("currency half away") << "en-US" << Variant(rt::CCur(Variant(-2.5))) << "0"
                                        << "-3";
    // This tie goes away from zero to -1, while -0.25 in the next row rounds to zero and loses its
    // sign.
    QTest::newRow("half away under 0") << "en-US" << Variant(-0.5) << "0"
                                       << "-1";
    QTest::newRow("rounds to zero under 0") << "en-US" << Variant(-0.25) << "0"
                                            << "0";
    QTest::newRow("single under 0") << "en-US" << Variant(2.5f) << "0"
                                    << "3";
    QTest::newRow("currency rounds to zero")
        << "en-US" << Variant(rt::CCur(Variant(-0.4999))) << "0"
        << "0";
    QTest::newRow("currency whole") << "en-US" << Variant(rt::CCur(Variant(12345678.5))) << "0"
                                    << "12345679";
    QTest::newRow("boolean under 0") << "en-US" << Variant(true) << "0"
                                     << "-1";
    // Digits after the fifteenth are rounded off and filled with zeros, even for a 64-bit integer
    // that holds them exactly: ...2345|6789 becomes ...23460000.
    QTest::newRow("15 significant digits") << "en-US" << Variant(1234567890123456789LL) << "0"
                                           << "1234567890123460000";
    QTest::newRow("grouping whole") << "en-US" << Variant(1234567) << "#,##0"
                                    << "1,234,567";
    // Letter case does not matter in a date mask. n stands for minutes, which leaves mm free for
    // the month.
    QTest::newRow("stamp") << "de-DE" << Variant::fromDate(dt) << "yyyymmddHhNnSs"
                           << "20291231230509";
    QTest::newRow("punctuated en") << "en-US" << Variant::fromDate(dt) << "yyyy-mm-dd hh:nn:ss"
                                   << "2029-12-31 23:05:09";
    // The slash stands for the region's date separator, so it prints as a period under de-DE.
    QTest::newRow("regional separators") << "de-DE" << Variant::fromDate(dt) << "dd/mm/yy"
                                         << "31.12.29";
    // mm directly after an hour means minutes, here 05, and AM/PM switches the hour to the 12-hour
    // clock, so 23 prints as 11.
    QTest::newRow("m after h is minute") << "en-US" << Variant::fromDate(dt) << "h:mm AM/PM"
                                         << "11:05 PM";
    QTest::newRow("month names de") << "de-DE" << Variant::fromDate(dt) << "dddd d. mmmm"
                                    << "Montag 31. Dezember";
    QTest::newRow("month abbreviation en") << "en-US" << Variant::fromDate(dt) << "mmm d"
                                           << "Dec 31";
    // Text is first read as a date under the current region, then the mask is applied.
    QTest::newRow("date text with mask") << "de-DE" << Variant("31.12.2029") << "yyyy-mm-dd"
                                         << "2029-12-31";
    QTest::newRow("general date") << "en-US" << Variant::fromDate(dt) << "General Date"
                                  << "12/31/2029 11:05:09 PM";
    QTest::newRow("short date de") << "de-DE" << Variant::fromDate(dt) << "Short Date"
                                   << "31.12.2029";
    QTest::newRow("long date en") << "en-US" << Variant::fromDate(dt) << "Long Date"
                                  << "Monday, December 31, 2029";
    QTest::newRow("short time") << "en-US" << Variant::fromDate(dt) << "Short Time"
                                << "23:05";
    QTest::newRow("currency en") << "en-US" << Variant(-1234.5) << "Currency"
                                 << "($1,234.50)";
    QTest::newRow("currency de") << "de-DE" << Variant(1234.5) << "Currency"
                                 << QString("1.234,50 €");
    QTest::newRow("currency de neg")
        << "de-DE" << Variant(-1234.5) << "Currency" << QString("-1.234,50 €");
    QTest::newRow("standard") << "de-DE" << Variant(1234.5) << "Standard"
                              << "1.234,50";
    QTest::newRow("fixed") << "en-US" << Variant(1234.5) << "Fixed"
                           << "1234.50";
    QTest::newRow("percent named") << "en-US" << Variant(0.5) << "Percent"
                                   << "50.00%";
    QTest::newRow("yes/no") << "en-US" << Variant(0) << "Yes/No"
                            << "No";
    // Each @ takes one character, filled from the right, so three letters in four places get a
    // leading space. The > turns them to upper case.
    QTest::newRow("text placeholders") << "en-US" << Variant("abc") << ">@@@@"
                                       << " ABC";
    QTest::newRow("no mask number") << "de-DE" << Variant(1.5) << ""
                                    << "1,5";
  }
  void format() {
    QFETCH(QString, region);
    QFETCH(Variant, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(rt::Format(value, mask), text);
  }

  void like_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // The binary column holds the result of the case-sensitive match and text_ that of the match
    // ignoring case; like() runs both for every row.
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("text_");
    QTest::newRow("star") << "aBBBa"
                          << "a*a" << true << true;
    QTest::newRow("question") << "F"
                              << "?" << true << true;
    QTest::newRow("digit") << "a2a"
                           << "a#a" << true << true;
    QTest::newRow("digit fails") << "aXa"
                                 << "a#a" << false << false;
    QTest::newRow("range") << "F"
                           << "[A-Z]" << true << true;
    QTest::newRow("negated range") << "F"
                                   << "[!A-Z]" << false << false;
    // The 2 passes because it lies outside b-m, but the # then meets the letter a, so the match
    // fails in both modes.
    QTest::newRow("mixed") << "a2a"
                           << "a[!b-m]#" << false << false;
    QTest::newRow("case") << "abc"
                          << "ABC" << false << true;
    QTest::newRow("escape star") << "a*b"
                                 << "a[*]b" << true << true;
    QTest::newRow("empty pattern") << ""
                                   << "" << true << true;
    QTest::newRow("star empty") << ""
                                << "*" << true << true;
    // The text has no c, so no split among the stars can succeed. A matcher that tried every split
    // would run for a very long time here, so this row also guards the running time.
    QTest::newRow("many stars") << QString(60, 'a') + "b"
                                << "*a*a*a*a*a*a*a*a*c" << false << false;
  }
  void like() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, binary);
    QFETCH(bool, text_);
    QCOMPARE(rt::Like(text, pattern), binary);
    QCOMPARE(rt::Like(text, pattern, true), text_);
  }

  void likeRejectsAnOpenBracket() {
    QCOMPARE(errorOf([] { rt::Like("a", "[a"); }), 93);
  }

  void comparisonRules() {
    bool isNull = false;
    // The kinds decide, not the digits: 5 sorts below the text "1" although its value is larger.
    QCOMPARE(rt::Compare(Variant(5), Variant("1"), false, &isNull), -1); // number below text
    QCOMPARE(rt::Compare(Variant(), Variant(0)), 0);
    QCOMPARE(rt::Compare(Variant(), Variant("")), 0);
    // Binary order puts the code of "a", 97, after that of "B", 66; ignoring case reverses the
    // result.
    QCOMPARE(rt::Compare(Variant("a"), Variant("B")), 1);
    QCOMPARE(rt::Compare(Variant("a"), Variant("B"), true), -1);
    // True has the numeric value -1, so it is less than 0.
    QCOMPARE(rt::Compare(Variant(true), Variant(0)), -1);
    QCOMPARE(rt::Compare(Variant(2.5), Variant(rt::Currency{25000})), 0);
    // A comparison with Null has no order, so the answer comes through the flag and the returned
    // number is ignored.
    rt::Compare(Variant::null(), Variant(1), false, &isNull);
    QVERIFY(isNull);
  }

  void textHelpers() {
    // Code 128 is the euro sign, as in Windows code page 1252, and not the control character
    // U+0080. Asc has to map it back to the same code.
    QCOMPARE(rt::Chr(128), QString(QChar(0x20AC)));
    QCOMPARE(rt::Asc(QString(QChar(0x20AC))), 128);
    // Negative numbers print as their 32-bit two's complement pattern.
    QCOMPARE(rt::Hex(-1), QString("FFFFFFFF"));
    QCOMPARE(rt::Hex(255), QString("FF"));
    QCOMPARE(rt::Mid("abcdef", 2, 3), QString("bcd"));
    // Positions count from 1, and the last argument asks for a match ignoring case, so "C" is
    // found at 3.
    QCOMPARE(rt::InStr(1, "abcabc", "C", true), 3);
    QCOMPARE(rt::Trim("  a b  "), QString("a b"));
    QCOMPARE(errorOf([] { rt::Asc(""); }), int(rt::ErrInvalidProcedureCall));
  }

  void randomSequenceIsTheClassicOne() {
    // A negative argument restarts the sequence from that number, so the draw after each Rnd(-1)
    // has to be the same.
    rt::Rnd(-1);
    const float a = rt::Rnd();
    rt::Rnd(-1);
    QCOMPARE(rt::Rnd(), a);
    // Zero returns the latest number again without moving on. It must come straight after the draw
    // that gave a, since the generator state is shared by all calls.
    QCOMPARE(rt::Rnd(0), a);
    for (int i = 0; i < 1000; ++i) {
      const float r = rt::Rnd();
      QVERIFY(r >= 0.0f && r < 1.0f);
    }
  }

  void systemProviderTakesPinnedItems() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Regional.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The checks below tie key 14 to the decimal mark and key 15 to the grouping mark. The quotes
    // around the period belong to the file's syntax, not to the value.
    f.write("[Regional]\n14=,\n15=\".\"\n31=dd.MM.yyyy\nTwoDigitYearMax=2049\n");
    // Closing flushes the buffered text to disk, which has to happen before the provider reads the
    // file.
    f.close();
    // The variable is set only while the provider is being made, so the provider has to pick up
    // the path during that call. Removing it at once keeps the file from affecting providers that
    // later tests create.
    qputenv("MDR_REGIONAL_FILE", path.toUtf8());
    rt::ScopedRegionalProvider r(rt::makeSystemRegionalProvider());
    qunsetenv("MDR_REGIONAL_FILE");
    QCOMPARE(rt::regional().GetSetting(rt::LocaleItem::SDECIMAL), QString(","));
    QCOMPARE(rt::regional().GetSetting(rt::LocaleItem::STHOUSAND), QString("."));
    QCOMPARE(rt::CStr(Variant(1.5)), QString("1,5"));
    QCOMPARE(rt::CDbl(Variant("1.234,5")), 1234.5);
    QCOMPARE(rt::regional().TwoDigitYearMax(), QString("2049"));
    // Month names are not in the file, so an item left out must still get a value from elsewhere.
    // Only its presence is checked, because the name depends on the machine's settings.
    QVERIFY(!rt::regional().GetSetting(rt::LocaleItem::SMONTHNAME1).isEmpty());
  }
};

MDR_TEST(tst_Conversions)
#include "tst_Conversions.moc"
