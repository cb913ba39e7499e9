/*
 * Builds tagged values, converts them to text, numbers, booleans, currency and decimals, and
 * compares them. Text is read in two ways: Val takes a leading number with a fixed "." point,
 * while the other conversions pass the whole text to scanRegional, which rewrites decimal forms as
 * plain ASCII for asciiToDouble or Decimal::parse. In the other direction doubleDigits splits a
 * double into decimal digits, which fixedDigits and generalNumberText lay out. The parsing helpers
 * report failure as a Parse code or false, and conversions such as CDbl turn that into a
 * RuntimeError through raise. The regional symbols are fetched anew on every call, so results
 * follow the provider in force at that moment.
 */
#include "core/Variant.h"
#include "core/RuntimeInternal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rt {

using namespace detail;

// --- Errors -----------------------------------------------------------------

RuntimeError::RuntimeError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

static QString errorDescription(int number) {
  switch (number) {
  case ErrInvalidProcedureCall:
    return QStringLiteral("Invalid procedure call or argument");
  case ErrOverflow:
    return QStringLiteral("Overflow");
  case ErrDivisionByZero:
    return QStringLiteral("Division by zero");
  case ErrTypeMismatch:
    return QStringLiteral("Type mismatch");
  case ErrInvalidUseOfNull:
    return QStringLiteral("Invalid use of Null");
  default:
    return QStringLiteral("Application-defined or object-defined error");
  }
}

// Does not return. Callers lean on that: the Null cases in CStr and CDec have no return or break
// and would otherwise run into the next case.
void raise(int number) {
  throw RuntimeError(number, errorDescription(number));
}

// --- The value ----------------------------------------------------------------

Variant::Variant(bool b) : type_(VarType::Boolean), i_(b ? 1 : 0) {}
// Whole numbers share i_, floating values and dates share d_, and Currency keeps its amount times
// 10000 in i_, so a field means something only together with type_. Boolean stores True as 1
// although it converts to the number -1; numeric readers therefore have to go through boolValue.
Variant::Variant(std::uint8_t b) : type_(VarType::Byte), i_(b) {}
Variant::Variant(std::int16_t i) : type_(VarType::Integer), i_(i) {}
Variant::Variant(int l) : type_(VarType::Long), i_(l) {}
Variant::Variant(std::int64_t ll) : type_(VarType::LongLong), i_(ll) {}
Variant::Variant(long long ll) : type_(VarType::LongLong), i_(static_cast<std::int64_t>(ll)) {}
// Stored as LongLong because values above 2147483647 do not fit a Long.
Variant::Variant(unsigned int u) : type_(VarType::LongLong), i_(u) {}
Variant::Variant(float s) : type_(VarType::Single), d_(s) {}
Variant::Variant(double d) : type_(VarType::Double), d_(d) {}
Variant::Variant(Currency c) : type_(VarType::Currency), i_(c.scaled) {}
Variant::Variant(const Decimal &d) : type_(VarType::Decimal), dec_(d) {}
Variant::Variant(const QString &s) : type_(VarType::String), s_(s) {}
Variant::Variant(const char *s) : type_(VarType::String), s_(QString::fromUtf8(s)) {}

Variant Variant::null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

Variant Variant::fromDate(double days) {
  Variant v;
  v.type_ = VarType::Date;
  v.d_ = days;
  return v;
}

Variant Variant::error(int number) {
  Variant v;
  v.type_ = VarType::Error;
  v.i_ = number;
  return v;
}

// Goes by the stored type alone. IsNumeric asks a different question: it also accepts Empty,
// Boolean and text that reads as a number.
bool Variant::isNumber() const {
  switch (type_) {
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
  case VarType::Single:
  case VarType::Double:
  case VarType::Currency:
  case VarType::Decimal:
    return true;
  default:
    return false;
  }
}

// Strict identity, not the language's comparison: a Long 1 differs from a Double 1, and two Nulls
// are equal. Compare converts between types and reports Null separately.
bool Variant::operator==(const Variant &o) const {
  if (type_ != o.type_) {
    return false;
  }
  switch (type_) {
  case VarType::Empty:
  case VarType::Null:
    return true;
  case VarType::Single:
  case VarType::Double:
  case VarType::Date:
    return d_ == o.d_;
  case VarType::Decimal:
    return dec_ == o.dec_;
  case VarType::String:
    return s_ == o.s_;
  // Booleans, the whole-number types, Currency and Error all live in i_.
  default:
    return i_ == o.i_;
  }
}

// --- Number digits ------------------------------------------------------------

namespace detail {

// Lets to_chars do the rounding in scientific form and then takes the text apart: 1234.5 with 15
// digits prints as "1.23450000000000e+03", which leaves digits "12345" and exp10 3.
Digits doubleDigits(double v, int significant) {
  Digits d;
  // Infinity and NaN give the same empty digits as zero, so a caller that must tell them apart has
  // to test first, as generalNumberText does.
  if (v == 0 || !std::isfinite(v)) {
    return d;
  }
  char buf[64];
  auto res =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
  *res.ptr = 0;
  const char *p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  // The digits gathered first and kept in one piece, trailing zeros off.
  char digits[64];
  int n = 0;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits[n++] = *p;
    }
  }
  if (*p == 'e') {
    d.exp10 = std::atoi(p + 1);
  }
  // Cannot use up all the digits, since the first digit of a nonzero value in scientific form is
  // not 0.
  while (n > 0 && digits[n - 1] == '0') {
    --n;
  }
  d.digits = QByteArray(digits, n);
  return d;
}

// Works on the digit string, so no binary error creeps in while rounding. For 1234.5 to 0 places,
// digits "12345" have 4 integer digits, the first dropped digit is "5", and "1234" becomes "1235".
// The sign is left to the caller, which is why halves go away from zero.
void fixedDigits(const Digits &d, int places, QByteArray *intPart, QByteArray *fracPart) {
  const int fracCount = std::max(places, 0);
  // Place the digits on a positional string: position 0 = first integer digit.
  // Number of integer digits = exp10 + 1 (may be <= 0).
  QByteArray all = d.digits;
  int intDigits = d.exp10 + 1;
  if (all.isEmpty()) {
    *intPart = QByteArray();
    *fracPart = QByteArray(fracCount, '0');
    return;
  }
  // A value below 0.1 needs zeros between the point and its first digit: 0.05 has exp10 -2, so
  // intDigits is -1 and "5" becomes "05" with no integer digits.
  if (intDigits <= 0) {
    all.prepend(QByteArray(-intDigits, '0'));
    intDigits = 0;
  }
  // keep = digits up to `places` after the point
  const int keep = intDigits + places;
  bool roundUp = false;
  if (keep < all.size()) {
    // The rounding position lies more than one place left of the first digit, as for 12 with
    // places -3, where keep is -1. The value is then under a tenth of the rounding unit and can
    // only become zero.
    if (keep < 0) {
      roundUp = false;
      all.clear();
    } else {
      roundUp = all[keep] >= '5';
      all.truncate(keep);
    }
  }
  // Fewer digits than asked for: 1.5 to 3 places has keep 4, so "15" grows to "1500" and splits
  // into "1" and "500".
  if (all.size() < keep) {
    all.append(QByteArray(keep - all.size(), '0'));
  }
  if (roundUp) {
    // Carries leftwards through nines. 9.99 to 1 place keeps "99", which turns into "00" and runs
    // off the front.
    int i = all.size() - 1;
    for (; i >= 0; --i) {
      if (all[i] == '9') {
        all[i] = '0';
      } else {
        all[i] = char(all[i] + 1);
        break;
      }
    }
    // The carry needs a new leading digit, which is one more integer digit: "00" becomes "100" and
    // splits into "10" and "0". This also covers keep 0, where all is empty: 600 with places -3
    // becomes "1", and the zeros added below make it "1000".
    if (i < 0) {
      all.prepend('1');
      ++intDigits;
    }
  }
  QByteArray ip, fp;
  if (places >= 0) {
    ip = all.left(intDigits);
    fp = all.mid(intDigits);
  } else {
    // Only the digits left of the rounding position are in all, so the dropped places are refilled
    // with zeros: 1234 with places -2 keeps "12" and gives "1200".
    ip = all;
    if (!ip.isEmpty()) {
      ip.append(QByteArray(-places, '0'));
    }
  }
  int lead = 0;
  while (lead < ip.size() && ip[lead] == '0') {
    ++lead;
  }
  ip = ip.mid(lead);
  if (fp.size() < fracCount) {
    fp.append(QByteArray(fracCount - fp.size(), '0'));
  }
  *intPart = ip;
  *fracPart = fp;
}

QString generalNumberText(double v, int significant, const QString &decimalSymbol) {
  if (std::isnan(v)) {
    return QStringLiteral("NaN");
  }
  if (std::isinf(v)) {
    return v < 0 ? QStringLiteral("-1.#INF") : QStringLiteral("1.#INF");
  }
  const Digits d = doubleDigits(v, significant);
  // Infinity and NaN are handled above, so empty digits mean zero here; a negative zero loses its
  // sign.
  if (d.digits.isEmpty()) {
    return QStringLiteral("0");
  }
  QString out = d.negative ? QStringLiteral("-") : QString();
  // Plain form covers exp10 from -4 to significant - 1. With 15 digits 0.0001 stays plain, while
  // 0.00001 becomes "1E-05" and 1E15 becomes "1E+15"; a Single, with 7 digits, switches over at
  // 1E+07.
  if (d.exp10 < -4 || d.exp10 >= significant) {
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) {
      out += decimalSymbol + QString::fromLatin1(d.digits.mid(1));
    }
    out += d.exp10 < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    out += QString::number(std::abs(d.exp10)).rightJustified(2, QLatin1Char('0'));
    return out;
  }
  // Asks for exactly as many decimals as there are digits after the point, so fixedDigits has
  // nothing to round: 1234.5 has 5 digits and exp10 3, which gives 5 - 3 - 1 = 1 place.
  QByteArray ip, fp;
  fixedDigits(d, std::max(0, int(d.digits.size()) - d.exp10 - 1), &ip, &fp);
  while (fp.endsWith('0')) {
    fp.chop(1);
  }
  out += ip.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(ip);
  if (!fp.isEmpty()) {
    out += decimalSymbol + QString::fromLatin1(fp);
  }
  return out;
}

} // namespace detail

// --- Regional number reading --------------------------------------------------

namespace {

// Overflow is kept apart from NotNumber so that CDbl and CBool can raise Overflow rather than Type
// mismatch.
enum class Parse { NotNumber, Ok, Overflow };

// Plain, no-break and narrow no-break space. Locales that group digits with a no-break space would
// otherwise refuse numbers typed with the space bar.
bool isSpaceLike(QChar c) {
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The regional number-like text: surrounding spaces, a sign (before, or after
// the number), parentheses for a negative amount, the currency symbol before or
// after, digits with the grouping symbol, one decimal symbol, an exponent E or
// D; or &H / &O forms. ascii receives "-1234.5e3" for the decimal forms.
Parse scanRegional(const QString &text, QByteArray *ascii, bool *isHexOct, double *hexValue) {
  *isHexOct = false;
  QString s = text;
  auto trimSpaces = [](QString &t) {
    int b = 0, e = t.size();
    while (b < e && (t[b] == QLatin1Char(' ') || t[b] == QLatin1Char('\t') || isSpaceLike(t[b]))) {
      ++b;
    }
    while (e > b && (t[e - 1] == QLatin1Char(' ') || t[e - 1] == QLatin1Char('\t') ||
                     isSpaceLike(t[e - 1]))) {
      --e;
    }
    t = t.mid(b, e - b);
  };
  trimSpaces(s);
  if (s.isEmpty()) {
    return Parse::NotNumber;
  }
  if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
    const QChar k = s[1].toUpper();
    const int base = k == QLatin1Char('H') ? 16 : (k == QLatin1Char('O') ? 8 : 0);
    if (base == 0) {
      return Parse::NotNumber;
    }
    const QString digits = s.mid(2);
    if (digits.isEmpty()) {
      return Parse::NotNumber;
    }
    quint64 v = 0;
    for (const QChar c : digits) {
      const int dv = c.isDigit()
                         ? c.digitValue()
                         : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')
                                ? c.toUpper().unicode() - 'A' + 10
                                : 99);
      // The first test is needed because isDigit and digitValue also accept digits of other
      // scripts.
      if (c.unicode() > 127 || dv >= base) {
        return Parse::NotNumber;
      }
      v = v * quint64(base) + quint64(dv);
      // Testing after each digit keeps v within 32 bits, so the 64-bit multiplication above cannot
      // wrap however long the text is.
      if (v > 0xFFFFFFFFull) {
        return Parse::Overflow;
      }
    }
    *isHexOct = true;
    *hexValue = v > 0x7FFFFFFFull ? double(std::int32_t(std::uint32_t(v))) : double(v);
    // Values with the top bit set read as negative, so &HFFFFFFFF is -1.
    return Parse::Ok;
  }

  // An empty symbol would match at every position of the digit loop, hence the fallback to ".".
  const QString dec =
      item(LocaleItem::SDECIMAL).isEmpty() ? QStringLiteral(".") : item(LocaleItem::SDECIMAL);
  const QString grp = item(LocaleItem::STHOUSAND);
  const QString cur = item(LocaleItem::SCURRENCY);
  const bool grpSpace = grp.size() == 1 && isSpaceLike(grp[0]);

  bool negative = false;
  bool signSeen = false;
  bool paren = false;
  int i = 0;
  auto skipSpaces = [&] {
    while (i < s.size() && (s[i] == QLatin1Char(' ') || isSpaceLike(s[i]))) {
      ++i;
    }
  };
  // Takes the currency symbol and the spaces behind it. An unset symbol is never taken, as it
  // would match anywhere.
  auto takeCurrency = [&] {
    if (!cur.isEmpty() && s.mid(i, cur.size()) == cur) {
      i += cur.size();
      skipSpaces();
      return true;
    }
    return false;
  };
  if (s[i] == QLatin1Char('(')) {
    paren = true;
    ++i;
    skipSpaces();
  }
  bool curSeen = takeCurrency();
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    signSeen = true;
    ++i;
    skipSpaces();
  }
  // Second chance for the symbol, so that it may stand on either side of the sign: "$-5" as well
  // as "-$5". curSeen limits the text to one symbol.
  if (!curSeen) {
    curSeen = takeCurrency();
  }
  QByteArray out;
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      out += char(c.unicode());
      ++digits;
      continue;
    }
    // Tested before the grouping symbol, so the decimal reading wins if both are set to the same
    // text. A second decimal symbol ends the digits, and the leftover check at the end then
    // rejects the text.
    if (!point && s.mid(i, dec.size()) == dec) {
      point = true;
      out += '.';
      i += dec.size() - 1;
      continue;
    }
    // Grouping is allowed only after a digit and before the decimal symbol; group sizes are not
    // checked, so with "," as the symbol "1,2,3" reads as 123.
    if (!point && digits > 0 && !grp.isEmpty() &&
        (s.mid(i, grp.size()) == grp || (grpSpace && isSpaceLike(c)))) {
      // a grouping symbol must be followed by a digit
      const int next = i + (grpSpace ? 1 : grp.size());
      // Without a digit behind it the symbol is not grouping but the end of the number, as with
      // the second space in "1 234 €". Setting i to next - 1 lets the loop's own step land on that
      // digit.
      if (next < s.size() && s[next] >= QLatin1Char('0') && s[next] <= QLatin1Char('9')) {
        i = next - 1;
        continue;
      }
    }
    break;
  }
  if (digits == 0) {
    return Parse::NotNumber;
  }
  int exponent = 0;
  bool hasExp = false;
  if (i < s.size() && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e') ||
                       s[i] == QLatin1Char('D') || s[i] == QLatin1Char('d'))) {
    int j = i + 1;
    bool eneg = false;
    if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) {
      eneg = s[j] == QLatin1Char('-');
      ++j;
    }
    int ed = 0;
    long long ev = 0;
    while (j < s.size() && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('9')) {
      // The cap stops ev from overflowing on a long run of digits; 100000 is already far beyond
      // the exponents a double can hold.
      ev = std::min<long long>(ev * 10 + (s[j].unicode() - '0'), 100000);
      ++ed;
      ++j;
    }
    // An exponent letter without digits rejects the whole text here, whereas Val would ignore the
    // letter.
    if (ed == 0) {
      return Parse::NotNumber;
    }
    hasExp = true;
    exponent = int(eneg ? -ev : ev);
    i = j;
  }
  skipSpaces();
  // A trailing sign may stand before the closing currency symbol or, in the second try below,
  // after it. signSeen makes sure that only one sign is accepted in the whole text.
  if (i < s.size() && !signSeen && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    signSeen = true;
    ++i;
    skipSpaces();
  }
  if (!curSeen && takeCurrency()) {
    curSeen = true;
  }
  if (i < s.size() && !signSeen && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    signSeen = true;
    ++i;
    skipSpaces();
  }
  // Parentheses are the negative sign themselves: "(5)" is -5, while "(-5)" and an unclosed "(5"
  // are rejected.
  if (paren) {
    if (i >= s.size() || s[i] != QLatin1Char(')') || signSeen) {
      return Parse::NotNumber;
    }
    negative = true;
    ++i;
  }
  // The whole text has to be used up, so "12abc" is no number here although Val reads it as 12.
  if (i != s.size()) {
    return Parse::NotNumber;
  }
  if (hasExp) {
    out += 'e' + QByteArray::number(exponent);
  }
  if (negative) {
    out.prepend('-');
  }
  *ascii = out;
  return Parse::Ok;
}

Parse asciiToDouble(const QByteArray &a, double *out) {
  double v = 0;
  // from_chars ignores the C locale, which matters because the text has a "." whatever the desktop
  // uses. It takes no leading "+", so callers must leave that sign out.
  const auto res = std::from_chars(a.constData(), a.constData() + a.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Tell underflow (reads as 0) from overflow by the order of magnitude.
    const int e = a.indexOf('e');
    const int expo = e >= 0 ? a.mid(e + 1).toInt() : 0;
    QByteArray mant = e >= 0 ? a.left(e) : a;
    mant.replace('-', "");
    const int pointAt = mant.indexOf('.');
    QByteArray intDigits = pointAt >= 0 ? mant.left(pointAt) : mant;
    while (intDigits.startsWith('0')) {
      intDigits.remove(0, 1);
    }
    // Integer digits plus exponent give the order of magnitude: "1e-400" has 1 - 400, so it is too
    // small and reads as 0, while "1e400" has 401 and overflows.
    if (intDigits.size() + expo <= 0) {
      *out = 0;
      return Parse::Ok;
    }
    return Parse::Overflow;
  }
  if (res.ec != std::errc()) {
    return Parse::NotNumber;
  }
  *out = v;
  return Parse::Ok;
}

Parse readRegional(const QString &text, double *out) {
  QByteArray ascii;
  bool hexOct = false;
  double hv = 0;
  const Parse p = scanRegional(text, &ascii, &hexOct, &hv);
  if (p != Parse::Ok) {
    return p;
  }
  if (hexOct) {
    *out = hv;
    return Parse::Ok;
  }
  return asciiToDouble(ascii, out);
}

} // namespace

namespace detail {
// An overflow counts as failure too, and out is left untouched on false.
bool parseRegionalNumber(const QString &text, double *out) {
  double v = 0;
  if (readRegional(text, &v) != Parse::Ok) {
    return false;
  }
  *out = v;
  return true;
}

bool parseRegionalDecimal(const QString &text, Decimal *out) {
  QByteArray ascii;
  bool hexOct = false;
  double hv = 0;
  if (scanRegional(text, &ascii, &hexOct, &hv) != Parse::Ok) {
    return false;
  }
  if (hexOct) {
    *out = Decimal::fromDouble(hv);
    return true;
  }
  // Exponent forms take the detour through double and keep only its precision; plain digits go
  // straight to the decimal parser below.
  if (ascii.contains('e')) {
    double v = 0;
    if (asciiToDouble(ascii, &v) != Parse::Ok) {
      return false;
    }
    *out = Decimal::fromDouble(v);
    return true;
  }
  return Decimal::parse(QString::fromLatin1(ascii), out);
}
} // namespace detail

// --- Leading-number reading -----------------------------------------------------

double Val(const QString &text) {
  // Reads as far as the text makes sense and ignores the rest; text without a leading number gives
  // 0 instead of an error. Regional symbols play no part, and white space between digits is
  // skipped, so "1 234.5 kg" is 1234.5.
  int i = 0;
  const int n = text.size();
  auto skipWs = [&] {
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                     text[i] == QLatin1Char('\n'))) {
      ++i;
    }
  };
  skipWs();
  if (i + 1 < n && text[i] == QLatin1Char('&')) {
    const QChar k = text[i + 1].toUpper();
    const int base = k == QLatin1Char('H') ? 16 : (k == QLatin1Char('O') ? 8 : 0);
    if (base) {
      i += 2;
      quint64 v = 0;
      int count = 0;
      for (; i < n; ++i) {
        skipWs();
        if (i >= n) {
          break;
        }
        const QChar c = text[i].toUpper();
        int dv = 99;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
          dv = c.unicode() - '0';
        } else if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
          dv = c.unicode() - 'A' + 10;
        }
        // The first character that is no digit of the base ends the number: "&H1G" is 1, and "&H"
        // alone is 0.
        if (dv >= base) {
          break;
        }
        v = v * quint64(base) + quint64(dv);
        ++count;
        if (v > 0xFFFFFFFFull) {
          raise(ErrOverflow);
        }
      }
      // As the classic reading: up to 16 bits it is an Integer, else a Long.
      if (v <= 0xFFFF && (base == 16 ? count <= 4 : v <= 0xFFFF)) {
        // In hex the number of digits decides along with the value: &HFFFF is -1, but &H0FFFF has
        // five digits and gives 65535. Octal goes by value alone, so &O177777 is -1.
        return double(std::int16_t(std::uint16_t(v)));
      }
      return double(std::int32_t(std::uint32_t(v)));
    }
  }
  QByteArray a;
  // A plus sign is skipped and not copied, because asciiToDouble does not accept one in front.
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    if (text[i] == QLatin1Char('-')) {
      a += '-';
    }
    ++i;
  }
  bool point = false;
  int digits = 0;
  for (; i < n; ++i) {
    skipWs();
    if (i >= n) {
      break;
    }
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      a += char(c.unicode());
      ++digits;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
      a += '.';
    } else {
      break;
    }
  }
  if (digits == 0) {
    return 0.0;
  }
  skipWs();
  if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e') ||
                text[i] == QLatin1Char('D') || text[i] == QLatin1Char('d'))) {
    // A separate index looks ahead, so the letter counts only if digits follow: in "3 days" the
    // "d" is found, no digit comes after it, and the result stays 3.
    int j = i + 1;
    QByteArray e = "e";
    while (j < n && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t') ||
                     text[j] == QLatin1Char('\n'))) {
      ++j;
    }
    if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) {
      e += char(text[j].unicode());
      ++j;
    }
    int ed = 0;
    long long ev = 0;
    for (; j < n; ++j) {
      if (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t') ||
          text[j] == QLatin1Char('\n')) {
        continue;
      }
      if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9')) {
        break;
      }
      ev = std::min<long long>(ev * 10 + (text[j].unicode() - '0'), 100000);
      ++ed;
    }
    if (ed) {
      a += e + QByteArray::number(ev);
    }
  }
  if (a.endsWith('.')) {
    a.chop(1);
  }
  // Puts a digit before a bare point: "-.5" becomes "-0.5".
  if (a.startsWith(".") || a.startsWith("-.")) {
    a.insert(a.indexOf('.'), '0');
  }
  double v = 0;
  // Only a result too large raises. One too small for a double arrives as 0.
  if (asciiToDouble(a, &v) == Parse::Overflow) {
    raise(ErrOverflow);
  }
  return v;
}

// --- Conversions --------------------------------------------------------------

static double numericDouble(const Variant &v) {
  // Null and String would fall to the default and give 0, so callers have to deal with both first,
  // as CDbl, CBool, CDec and Compare do.
  switch (v.type()) {
  case VarType::Empty:
    return 0.0;
  case VarType::Boolean:
    return v.boolValue() ? -1.0 : 0.0;
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
  case VarType::Error:
    return double(v.intValue());
  case VarType::Single:
  case VarType::Double:
  case VarType::Date:
    return v.doubleValue();
  case VarType::Currency:
    return double(v.currencyValue().scaled) / 10000.0;
  case VarType::Decimal:
    return v.decimalValue().toDouble();
  default:
    return 0.0;
  }
}

// Writes the amount by integer arithmetic alone, so no digit is lost to a double: 123400 splits
// into 12 and 3400 and gives "12.34".
static QString currencyText(std::int64_t scaled, const QString &dec) {
  const bool neg = scaled < 0;
  // The negation is done unsigned because the lowest 64-bit value has no positive counterpart.
  const unsigned long long mag = neg ? (0ull - static_cast<unsigned long long>(scaled))
                                     : static_cast<unsigned long long>(scaled);
  QString s = QString::number(mag / 10000);
  // The padding keeps the place value: a remainder of 500 is "0500" and ends up as "05", not "5".
  QString frac = QString::number(mag % 10000).rightJustified(4, QLatin1Char('0'));
  while (frac.endsWith(QLatin1Char('0'))) {
    frac.chop(1);
  }
  if (!frac.isEmpty()) {
    s += dec + frac;
  }
  return neg ? QLatin1Char('-') + s : s;
}

// Uses the same fallback as scanRegional, so numbers written by CStr read back with the same
// symbol.
static QString decimalSymbol() {
  const QString d = item(LocaleItem::SDECIMAL);
  return d.isEmpty() ? QStringLiteral(".") : d;
}

QString CStr(const Variant &v) {
  switch (v.type()) {
  case VarType::Empty:
    return QString();
  case VarType::Null:
    raise(ErrInvalidUseOfNull);
  case VarType::Boolean:
    return v.boolValue() ? QStringLiteral("True") : QStringLiteral("False");
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
    return QString::number(v.intValue());
  // Seven digits hide what widening to double brings out: 0.1 held as a Single is about
  // 0.100000001 but is written as 0.1.
  case VarType::Single:
    return generalNumberText(v.doubleValue(), 7, decimalSymbol());
  case VarType::Double:
    return generalNumberText(v.doubleValue(), 15, decimalSymbol());
  case VarType::Currency:
    return currencyText(v.currencyValue().scaled, decimalSymbol());
  case VarType::Decimal: {
    QString s = v.decimalValue().toString();
    s.replace(QLatin1Char('.'), decimalSymbol());
    return s;
  }
  case VarType::Date:
    return generalDateText(v.doubleValue());
  case VarType::String:
    return v.stringValue();
  case VarType::Error:
    return QStringLiteral("Error ") + QString::number(v.intValue());
  }
  return QString();
}

// For places where Null should read as empty text instead of raising as CStr does.
QString TextOf(const Variant &v) {
  return v.isNull() ? QString() : CStr(v);
}

// The two words are English whatever the regional settings, matching what CStr writes.
static bool boolWord(const QString &s, bool *out) {
  const QString t = s.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    *out = true;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    *out = false;
    return true;
  }
  return false;
}

double CDbl(const Variant &v) {
  if (v.isNull()) {
    raise(ErrInvalidUseOfNull);
  }
  if (v.isString()) {
    double d = 0;
    const Parse p = readRegional(v.stringValue(), &d);
    if (p == Parse::Overflow) {
      raise(ErrOverflow);
    }
    if (p == Parse::Ok) {
      return d;
    }
    // Text that is no number may still be a Boolean word, and "True" counts as -1, the same as a
    // Boolean value.
    bool b = false;
    if (boolWord(v.stringValue(), &b)) {
      return b ? -1.0 : 0.0;
    }
    raise(ErrTypeMismatch);
  }
  return numericDouble(v);
}

float CSng(const Variant &v) {
  const double d = CDbl(v);
  // Tested before the cast, since a finite value beyond the float range has no defined conversion.
  // Infinity and NaN pass through.
  if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
    raise(ErrOverflow);
  }
  return float(d);
}

double BankersRound(double x, int places) {
  if (!std::isfinite(x)) {
    return x;
  }
  if (places <= 0) {
    return std::nearbyint(x); // the default rounding mode rounds halves to even
  }
  // Shifts the wanted places in front of the point and rounds there: 0.125 to 2 places becomes
  // 12.5, the half goes to the even 12, and the result is 0.12.
  const double p = std::pow(10.0, places);
  const double scaled = x * p;
  // The shift itself can overflow for a huge x, which is then returned unchanged.
  if (!std::isfinite(scaled)) {
    return x;
  }
  return std::nearbyint(scaled) / p;
}

// Rounds towards minus infinity, whereas Fix cuts towards zero: -2.5 gives -3 here and -2 there.
double Int(double x) {
  return std::floor(x);
}
double Fix(double x) {
  return std::trunc(x);
}

static std::int64_t roundedWhole(const Variant &v, double lo, double hi) {
  if (v.type() == VarType::Currency) {
    const std::int64_t s = v.currencyValue().scaled;
    // Division truncates towards zero, so r has the sign of s. Halves go to the even neighbour:
    // 25000 (2.5) stays 2, 35000 (3.5) becomes 4 and -35000 becomes -4.
    std::int64_t q = s / 10000, r = s % 10000;
    if (r > 5000 || (r == 5000 && (q & 1))) {
      ++q;
    } else if (r < -5000 || (r == -5000 && (q & 1))) {
      --q;
    }
    if (double(q) < lo || double(q) > hi) {
      raise(ErrOverflow);
    }
    return q;
  }
  // Whole numbers are returned without passing through a double, which could not hold every 64-bit
  // value exactly.
  switch (v.type()) {
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
    if (double(v.intValue()) < lo || double(v.intValue()) > hi) {
      raise(ErrOverflow);
    }
    return v.intValue();
  default:
    break;
  }
  // Rounding comes before the range test, so CInt accepts 32767.4 but overflows on 32767.5, which
  // rounds to 32768.
  const double d = std::nearbyint(CDbl(v));
  // Written as a negated "in range" so that NaN, which fails every comparison, raises as well.
  if (!(d >= lo && d <= hi)) {
    raise(ErrOverflow);
  }
  return std::int64_t(d);
}

// The limits passed here are those of the result type, which is what makes the narrowing cast
// lossless; CInt and CByte work the same way.
std::int32_t CLng(const Variant &v) {
  return std::int32_t(roundedWhole(v, -2147483648.0, 2147483647.0));
}
std::int16_t CInt(const Variant &v) {
  return std::int16_t(roundedWhole(v, -32768.0, 32767.0));
}
std::uint8_t CByte(const Variant &v) {
  return std::uint8_t(roundedWhole(v, 0.0, 255.0));
}

bool CBool(const Variant &v) {
  if (v.isNull()) {
    raise(ErrInvalidUseOfNull);
  }
  if (v.isString()) {
    bool b = false;
    if (boolWord(v.stringValue(), &b)) {
      return b;
    }
    double d = 0;
    const Parse p = readRegional(v.stringValue(), &d);
    if (p == Parse::Ok) {
      return d != 0;
    }
    raise(p == Parse::Overflow ? ErrOverflow : ErrTypeMismatch);
  }
  if (v.type() == VarType::Decimal) {
    return !v.decimalValue().isZero();
  }
  if (v.type() == VarType::Currency || v.type() == VarType::Boolean || v.type() == VarType::Byte ||
      v.type() == VarType::Integer || v.type() == VarType::Long || v.type() == VarType::LongLong) {
    return v.intValue() != 0;
  }
  // Empty, Single, Double, Date and Error are left by now.
  return numericDouble(v) != 0;
}

Currency CCur(const Variant &v) {
  if (v.type() == VarType::Currency) {
    return v.currencyValue();
  }
  if (v.type() == VarType::Decimal) {
    const Decimal scaled = v.decimalValue() * Decimal::fromInt64(10000);
    const double d = std::nearbyint(scaled.toDouble());
    // Both limits are 2^63 as a double. The upper one is excluded because the largest 64-bit
    // integer is one less; the lower one is itself a valid value.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
      raise(ErrOverflow);
    }
    return Currency{std::int64_t(d)};
  }
  // Goes through Decimal first, to keep the typed digits. If that fails, CDbl below either reads a
  // Boolean word or raises the fitting error.
  if (v.type() == VarType::String) {
    Decimal dec;
    if (parseRegionalDecimal(v.stringValue(), &dec)) {
      return CCur(Variant(dec));
    }
  }
  const double d = CDbl(v) * 10000.0;
  const double r = std::nearbyint(d);
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) {
    raise(ErrOverflow);
  }
  return Currency{std::int64_t(r)};
}

Decimal CDec(const Variant &v) {
  switch (v.type()) {
  case VarType::Null:
    raise(ErrInvalidUseOfNull);
  case VarType::Decimal:
    return v.decimalValue();
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
    return Decimal::fromInt64(v.intValue());
  case VarType::Boolean:
    return Decimal::fromInt64(v.boolValue() ? -1 : 0);
  case VarType::Currency: {
    Decimal d;
    // The text is made with "." and not the regional symbol because Decimal::parse is given that
    // form everywhere in this code.
    Decimal::parse(currencyText(v.currencyValue().scaled, QStringLiteral(".")), &d);
    return d;
  }
  case VarType::String: {
    Decimal d;
    if (parseRegionalDecimal(v.stringValue(), &d)) {
      return d;
    }
    // Reached when the text is no readable number: CDbl accepts "True" and "False" and raises for
    // the rest.
    return Decimal::fromDouble(CDbl(v));
  }
  default:
    return Decimal::fromDouble(numericDouble(v));
  }
}

bool IsNumeric(const Variant &v) {
  switch (v.type()) {
  case VarType::Null:
  case VarType::Date:
  case VarType::Error:
    return false;
  case VarType::String: {
    double d = 0;
    // Text too large for a double counts as not numeric, and so do the words "True" and "False",
    // although CDbl converts those.
    return readRegional(v.stringValue(), &d) == Parse::Ok;
  }
  default:
    return true; // Empty, Boolean and the numbers
  }
}

// --- Comparison -------------------------------------------------------------------

int StrComp(const QString &a, const QString &b, bool textCompare) {
  // Without textCompare the order goes by character code, not by the user's alphabet, so "Z" sorts
  // before "a".
  const int c = textCompare ? QString::compare(a, b, Qt::CaseInsensitive) : QString::compare(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The types that intOf in Compare can turn into a 64-bit integer without loss; Empty belongs here
// as 0.
static bool isIntegral(VarType t) {
  return t == VarType::Boolean || t == VarType::Byte || t == VarType::Integer ||
         t == VarType::Long || t == VarType::LongLong || t == VarType::Empty;
}

int Compare(const Variant &a, const Variant &b, bool textCompare, bool *isNull) {
  if (isNull) {
    *isNull = false;
  }
  // A comparison with Null has no answer, and the 0 returned is the same as for "equal". Callers
  // that may meet Null have to pass isNull and look at it first.
  if (a.isNull() || b.isNull()) {
    if (isNull) {
      *isNull = true;
    }
    return 0;
  }
  if (a.isString() || b.isString()) {
    if (a.isString() && b.isString()) {
      return StrComp(a.stringValue(), b.stringValue(), textCompare);
    }
    // Against a text, Empty acts as an empty text. Other values are not converted at all, so the
    // number 5 is below the text "3".
    if (a.isEmpty()) {
      return StrComp(QString(), b.stringValue(), textCompare);
    }
    if (b.isEmpty()) {
      return StrComp(a.stringValue(), QString(), textCompare);
    }
    return a.isString() ? 1 : -1; // a number is below a text
  }
  auto intOf = [](const Variant &v) -> std::int64_t {
    if (v.isEmpty()) {
      return 0;
    }
    if (v.isBoolean()) {
      return v.boolValue() ? -1 : 0;
    }
    return v.intValue();
  };
  // Compared as integers because doubles would merge neighbouring values above 2^53.
  if (isIntegral(a.type()) && isIntegral(b.type())) {
    const auto x = intOf(a), y = intOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.type() == VarType::Currency && b.type() == VarType::Currency) {
    const auto x = a.currencyValue().scaled, y = b.currencyValue().scaled;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Stays exact only while both sides are Decimal, Currency or whole; a Single, Double or Date on
  // either side sends the pair to the double comparison below.
  if ((a.type() == VarType::Decimal || b.type() == VarType::Decimal) &&
      (a.type() == VarType::Decimal || isIntegral(a.type()) || a.type() == VarType::Currency) &&
      (b.type() == VarType::Decimal || isIntegral(b.type()) || b.type() == VarType::Currency)) {
    return CDec(a).compare(CDec(b));
  }
  const double x = numericDouble(a), y = numericDouble(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace rt
