/*
 * Implements number bases, Luhn digits, range limits, rounding and loose value conversion behind
 * one shared object. The base conversions go through toBase and fromBase, both Luhn methods
 * through luhnSum, and LimitToRange through Maximum and Minimum. Rounding passes through
 * rt::Decimal so that binary noise doesn't decide a digit. The state kept between calls is the two
 * constants, computed on first use.
 */
#include "core/clsMath.h"

#include <cmath>
#include <limits>

using rt::Variant;

double clsMath::GoldenRatio() {
  if (!goldenRatioLoaded_) {
    goldenRatio_ = (1.0 + std::sqrt(5.0)) / 2.0;
    goldenRatioLoaded_ = true;
  }
  return goldenRatio_;
}

double clsMath::Pi() {
  if (!piLoaded_) {
    // The arc tangent of 1 is a quarter of pi.
    pi_ = 4.0 * std::atan(1.0);
    piLoaded_ = true;
  }
  return pi_;
}

// digits is a minimum width: 16 with digits 4 gives "0010", while a longer result is left whole.
QString clsMath::Base10ToBase16(std::int32_t value, std::int32_t digits) {
  QString s = rt::Hex(value);
  if (digits > s.size()) {
    s = s.rightJustified(digits, QLatin1Char('0'));
  }
  return s;
}

// Takes remainders from the lowest digit up, hence the prepend. 100 in base 32 leaves 4, then 3,
// and gives "34". Zero runs no pass and gives an empty string.
static QString toBase(std::int32_t value, int base) {
  static const char *const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Negative values are written with a sign before the digits of their size.
  std::int64_t v = value;
  const bool negative = v < 0;
  if (negative) {
    // Needs the 64-bit copy: the size of -2147483648 doesn't fit in 32 bits.
    v = -v;
  }
  QString s;
  while (v != 0) {
    const int r = int(v % base);
    s.prepend(QLatin1Char(alphabet[r]));
    v = (v - r) / base;
  }
  return negative ? QLatin1Char('-') + s : s;
}

QString clsMath::Base10ToBase32(std::int32_t value) {
  return toBase(value, 32);
}
QString clsMath::Base10ToBase36(std::int32_t value) {
  return toBase(value, 36);
}

// The &H prefix makes the conversion read the text as hexadecimal.
std::int32_t clsMath::Base16ToBase10(const QString &text) {
  return rt::CLng(Variant(QStringLiteral("&H") + text));
}

// Sums digit times weight from the last character to the first, ignoring case. The highest letter
// accepted follows from the base: V for 32, Z for 36.
std::int32_t clsMath::fromBase(const QString &text, int base) {
  const QString t = text.toUpper();
  const QChar lastLetter = QLatin1Char(char('A' + base - 11));
  std::int64_t sum = 0;
  std::int64_t weight = 1;
  for (int k = 0; k < t.size(); ++k) {
    if (k > 0) {
      // The weight grows for characters that aren't digits too, and its check comes before the
      // digit is looked at. So an eighth character in base 32, or a seventh in base 36, raises an
      // overflow even if it is a leading zero.
      weight *= base;
      if (weight > std::numeric_limits<std::int32_t>::max()) {
        rt::raise(rt::ErrOverflow); // this position's weight is beyond a Long
      }
    }
    const QChar c = t[t.size() - 1 - k];
    std::int64_t digit = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digit = c.unicode() - '0';
    } else if (c >= QLatin1Char('A') && c <= lastLetter) {
      // 'A' is 65, so the letters start at the value 10.
      digit = c.unicode() - 55;
    }
    if (digit < 0) {
      continue; // not a digit of the base: adds nothing, keeps its position
    }
    const std::int64_t part = digit * weight;
    if (part > std::numeric_limits<std::int32_t>::max()) {
      rt::raise(rt::ErrOverflow);
    }
    sum += part;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
      rt::raise(rt::ErrOverflow);
    }
  }
  return std::int32_t(sum);
}

std::int32_t clsMath::Base32ToBase10(const QString &text) {
  return fromBase(text, 32);
}
std::int32_t clsMath::Base36ToBase10(const QString &text) {
  // Separators have to go first, because fromBase would let them hold a position: "1-0" becomes
  // "10" here and gives 36, while Base32ToBase10 reads the same text as 1024.
  return fromBase(lettersAndDigitsOnly(text.toUpper()), 36);
}

// Keeps ASCII letters and digits; accented letters are dropped.
QString clsMath::lettersAndDigitsOnly(const QString &text) {
  QString out;
  for (const QChar c : text) {
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
      out += c;
    }
  }
  return out;
}

// Each character through the regional conversion; anything but one digit is
// a type mismatch.
static int luhnDigit(QChar c) {
  const double d = rt::CDbl(Variant(QString(c)));
  if (d < 0 || d > 9 || d != std::floor(d)) {
    rt::raise(rt::ErrTypeMismatch);
  }
  return int(d);
}

// doubledParity picks the digits to double by their distance from the right end: 0 starts with the
// last digit, for a number still without its check digit, and 1 starts with the one before it.
// Empty text sums to 0.
static int luhnSum(const QString &digits, int doubledParity) {
  const int n = digits.size();
  int sum = 0;
  for (int i = 1; i <= n; ++i) {
    int d = luhnDigit(digits[i - 1]);
    if ((n - i) % 2 == doubledParity) {
      d *= 2;
      // Adds the two digits of the doubled value: 8 becomes 16, then 7.
      d = d / 10 + d % 10;
    }
    sum += d;
  }
  return sum;
}

// Nine times the sum ends in the digit that lifts the sum to a multiple of 10. "18" sums to 7 + 1
// = 8, and 72 gives 2; "182" then validates with 2 + 7 + 1 = 10.
std::int32_t clsMath::GetLuhnCheckDigit(const QString &digits) {
  return (9 * luhnSum(digits, 0)) % 10;
}
bool clsMath::ValidateLuhnCheckDigit(const QString &digits) {
  return luhnSum(digits, 1) % 10 == 0;
}

bool clsMath::IsInteger(double value) {
  return value == std::floor(value);
}

// Both bounds are inclusive. A comparison that reports Null makes the result False, not Null.
Variant clsMath::IsWithinRange(const Variant &value, const Variant &minimum,
                               const Variant &maximum) {
  bool nullA = false, nullB = false;
  const int low = rt::Compare(value, minimum, false, &nullA);
  const int high = rt::Compare(value, maximum, false, &nullB);
  return Variant(!nullA && !nullB && low >= 0 && high <= 0);
}

// The upper limit is applied last and wins if the bounds are crossed: 5 with minimum 10 and
// maximum 3 gives 3. A Null bound sets no limit, and a Null value takes the minimum before the
// maximum is applied.
Variant clsMath::LimitToRange(const Variant &value, const Variant &minimum,
                              const Variant &maximum) {
  return Minimum(Maximum(value, minimum), maximum);
}

// Null loses to the other value, so the result is Null just when both are. Equal values return
// value2, which matters if their types differ.
Variant clsMath::Maximum(const Variant &value1, const Variant &value2) {
  if (value1.isNull()) {
    return value2;
  }
  if (value2.isNull()) {
    return value1;
  }
  return rt::Compare(value1, value2) > 0 ? value1 : value2;
}

Variant clsMath::Minimum(const Variant &value1, const Variant &value2) {
  if (value1.isNull()) {
    return value2;
  }
  if (value2.isNull()) {
    return value1;
  }
  return rt::Compare(value1, value2) < 0 ? value1 : value2;
}

static double signOf(double v) {
  return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// Rounds halves away from zero by adding a signed 0.5 and cutting the fraction: -2.5 with 0 places
// becomes -3. Negative places round left of the point, so 125 with -1 gives 130.
double clsMath::Round(double value, std::int32_t decimalPlaces) {
  // The 15-digit decimal step absorbs the binary error, so that 1.005 rounds
  // to 1.01 as it reads.
  const double p = std::pow(10.0, double(decimalPlaces));
  const double t = signOf(value) * 0.5 + p * value;
  const rt::Decimal whole = rt::Decimal::fromDouble(t).truncated();
  return (whole / rt::Decimal::fromDouble(p)).toDouble();
}

// Rounds away from zero whenever digits are left beyond the wanted places: 1.21 with 1 place gives
// 12.1 + 1 = 13.1, cut to 13, so 1.3; -1.21 gives -1.3.
double clsMath::RoundUp(double value, std::int32_t decimalPlaces) {
  const double power = std::pow(10.0, double(decimalPlaces));
  const double rounded = std::nearbyint(power);
  // Allows up to 9 places, as 10 to the 10th is beyond a Long. The negated test also catches NaN.
  if (!(rounded <= 2147483647.0)) {
    rt::raise(rt::ErrOverflow);
  }
  const double f = rounded;
  // Without this exit an already round value would move up a step: 1.2 would become 1.3.
  if (!rt::Decimal::fromDouble(f * value).hasFraction()) {
    return value;
  }
  const double t = f * value + signOf(value);
  const rt::Decimal whole = rt::Decimal::fromDouble(t).truncated();
  return (whole / rt::Decimal::fromDouble(f)).toDouble();
}

bool clsMath::ToBoolean(const Variant &value) {
  if (value.isNull()) {
    return false;
  }
  if (value.isBoolean()) {
    return value.boolValue();
  }
  // Dates are compared as text here, so they don't count as true for having a non-zero number.
  // Other text gives false without an error.
  if (!rt::IsNumeric(value) || value.isDate()) {
    const QString text = rt::CStr(value).toUpper();
    return text == QLatin1String("T") || text == QLatin1String("TRUE") ||
           text == QLatin1String("Y") || text == QLatin1String("YES") ||
           text == rt::CStr(Variant(true)).toUpper();
  }
  return rt::CDbl(value) != 0;
}

// Tries an exact fraction first, then, if allowed, three passes with a widening tolerance, and
// falls back to a rounded decimal. 2.75 with a limit of 8 fails on halves (1.5) and thirds (2.25)
// and gives "2 3/4" on quarters.
QString clsMath::ToFraction(float value, std::int32_t maximumDenominator, bool allowApproximation) {
  if (IsInteger(value)) {
    return rt::CStr(Variant(value));
  }
  const float whole = float(std::trunc(value));
  const float frac = std::fabs(value - whole);
  const std::int64_t m = std::llabs(std::int64_t(maximumDenominator));
  if (m == 0) {
    rt::raise(rt::ErrDivisionByZero);
  }
  // The length of 1/m as text, less the leading zero and separator, sets the precision: for 8,
  // "0.125" gives 3 places.
  const int places = int(rt::CStr(Variant(1.0 / double(m))).size()) - 2;
  // The sign is kept for values between -1 and 0 too, which have no whole part.
  const QString lead = whole != 0 ? rt::CStr(Variant(whole)) + QLatin1Char(' ')
                                  : (value < 0 ? QStringLiteral("-") : QString());
  static const int denominators[] = {2, 3, 4, 6, 8, 16, 32, 64};
  const int passes = allowApproximation ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // The tolerance is 1/4, 2/4, then 3/4 of 1/m. With a limit of 8, 0.3 matches nothing at
    // 0.03125 but gives "1/3" at 0.0625.
    const double tolerance = (pass / 4.0) / double(m);
    for (const int den : denominators) {
      if (den > m) {
        // Stopping here relies on the denominators being in ascending order.
        break;
      }
      if (pass == 0) {
        const float num = float(Round(double(frac) * den, places));
        if (IsInteger(num)) {
          return lead + rt::CStr(Variant(num)) + QLatin1Char('/') + QString::number(den);
        }
      } else {
        for (int num = 0; num < den; ++num) {
          const float low = float(double(num) / den - tolerance);
          const float high = float(double(num) / den + tolerance);
          if (low <= frac && frac <= high) {
            if (num == 0) {
              // The whole part alone; a value near 0 still shows as "0".
              return whole != 0 ? lead : QStringLiteral("0");
            }
            return lead + QString::number(num) + QLatin1Char('/') + QString::number(den);
          }
        }
      }
    }
  }
  return rt::CStr(Variant(Round(double(value), places)));
}

// Null gives 0. Other values go through their text: fully numeric text takes the regional
// conversion, and the rest yields its leading number, so "12 kg" gives 12.
double clsMath::ToNumber(const Variant &value) {
  if (value.isNull()) {
    return 0.0;
  }
  const QString text = rt::CStr(value);
  const Variant asText(text);
  if (rt::IsNumeric(asText)) {
    return rt::CDbl(asText);
  }
  return rt::Val(text);
}

double clsMath::fractionalPart(double value) {
  return value - std::trunc(value);
}

clsMath &gMath() {
  static clsMath instance;
  return instance;
}
