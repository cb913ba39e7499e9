/*
 * Does decimal arithmetic on a 96-bit magnitude, a scale and a sign. Sums and products are worked
 * out in a 256-bit scratch number, where lining up scales and multiplying lose nothing, and then
 * pass through normalizeInto, which brings them back to 96 bits and at most 28 places. Conversions
 * from double and text end in the same step. Division runs its own long division in 128 bits and
 * hands the quotient over as well. That step also clears the sign of a zero result. Comparison
 * widens both sides but stores nothing, so it needs no rounding.
 */
#include "core/Decimal.h"
#include "core/Variant.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rt {

namespace {
using u128 = unsigned __int128;
const u128 kLimit = u128(1) << 96; // magnitudes stay below 2^96
const int kMaxScale = 28;

// 256-bit unsigned scratch number for products and scale alignment.
struct Wide {
  std::array<std::uint32_t, 8> w{}; // little endian

  static Wide from(u128 v) {
    Wide r;
    for (int i = 0; i < 4; ++i) {
      r.w[i] = std::uint32_t(v >> (32 * i));
    }
    return r;
  }
  // Words 0 to 2 hold the low 96 bits, so the value fits when words 3 to 7 are all zero.
  bool fits96() const {
    for (int i = 3; i < 8; ++i) {
      if (w[i]) {
        return false;
      }
    }
    return true;
  }
  // Reads just the low four words, so a larger value would lose its upper half; normalizeInto
  // calls it after fits96 has passed.
  u128 low128() const {
    u128 v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 32) | w[i];
    }
    return v;
  }
  bool isZero() const {
    for (auto x : w) {
      if (x) {
        return false;
      }
    }
    return true;
  }
  void mulSmall(std::uint32_t k) {
    std::uint64_t carry = 0;
    for (auto &x : w) {
      // Product plus carry fits 64 bits even at its largest. A carry out of the eighth word is
      // dropped, so callers must keep the result below 2^256.
      const std::uint64_t t = std::uint64_t(x) * k + carry;
      x = std::uint32_t(t);
      carry = t >> 32;
    }
  }
  void addSmall(std::uint32_t k) {
    std::uint64_t carry = k;
    for (auto &x : w) {
      if (!carry) {
        break;
      }
      const std::uint64_t t = std::uint64_t(x) + carry;
      x = std::uint32_t(t);
      carry = t >> 32;
    }
  }
  // Long division in place, from the top word down. The remainder stays below k, so each partial
  // quotient fits 32 bits. For k = 10 the returned remainder is the decimal digit that was cut
  // off.
  std::uint32_t divSmall(std::uint32_t k) {
    std::uint64_t rem = 0;
    for (int i = 7; i >= 0; --i) {
      const std::uint64_t cur = (rem << 32) | w[i];
      w[i] = std::uint32_t(cur / k);
      rem = cur % k;
    }
    return std::uint32_t(rem);
  }
  static Wide mul(u128 a, u128 b) {
    const Wide wa = from(a), wb = from(b);
    Wide r;
    for (int i = 0; i < 4; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < 4 && i + j < 8; ++j) {
        // At its largest this is (2^32-1)^2 + 2*(2^32-1), which is exactly 2^64-1, so it cannot
        // overflow.
        const std::uint64_t t = std::uint64_t(wa.w[i]) * wb.w[j] + r.w[i + j] + carry;
        r.w[i + j] = std::uint32_t(t);
        carry = t >> 32;
      }
      for (int k = i + 4; carry && k < 8; ++k) {
        const std::uint64_t t = std::uint64_t(r.w[k]) + carry;
        r.w[k] = std::uint32_t(t);
        carry = t >> 32;
      }
    }
    return r;
  }
};

u128 pow10u(int n) {
  u128 r = 1;
  while (n-- > 0) {
    r *= 10;
  }
  return r;
}

QString u128ToString(u128 v) {
  if (v == 0) {
    return QStringLiteral("0");
  }
  // A 128-bit value has at most 39 digits, so 48 bytes leave room. Zero is answered earlier
  // because the digit loop would write nothing for it.
  char buf[48];
  int i = 47;
  buf[i] = 0;
  while (v) {
    buf[--i] = char('0' + int(v % 10));
    v /= 10;
  }
  return QString::fromLatin1(buf + i);
}
} // namespace

// Reduces a wide magnitude to 96 bits and at most 28 places, rounding half to
// even as the classic decimal type does; raises overflow when it cannot.
static void normalizeInto(Wide m, int scale, bool negative, u128 *mantissa, int *outScale,
                          bool *outNeg) {
  // last is the digit dropped most recently, and sticky tells whether a digit dropped before it
  // was non-zero. A dropped tail of 50 is an exact half and rounds to even; with 51 the 1 goes
  // first and sets sticky, so it rounds up.
  std::uint32_t last = 0;
  bool sticky = false;
  bool dropped = false;
  while (scale > kMaxScale || (!m.fits96() && scale > 0)) {
    if (dropped && last) {
      sticky = true;
    }
    last = m.divSmall(10);
    dropped = true;
    --scale;
  }
  // Still too wide with no decimal places left to give up: the whole part itself is out of range.
  if (!m.fits96()) {
    raise(ErrOverflow);
  }
  u128 v = m.low128();
  if (dropped && (last > 5 || (last == 5 && (sticky || (v & 1))))) {
    ++v;
    if (v >= kLimit) {
      if (scale == 0) {
        raise(ErrOverflow);
      }
      v /= 10; // exactly 10^k: no further rounding
      --scale;
    }
  }
  if (scale < 0) {
    // only from parse/fromDouble with a positive exponent
    for (; scale < 0; ++scale) {
      // v is below 2^96 before each step, so the product fits 128 bits and the range check sees
      // the true value.
      v *= 10;
      if (v >= kLimit) {
        raise(ErrOverflow);
      }
    }
  }
  *mantissa = v;
  *outScale = scale;
  *outNeg = negative && v != 0;
}

Decimal Decimal::fromInt64(std::int64_t v) {
  Decimal d;
  d.negative_ = v < 0;
  // Negating the smallest int64 directly would overflow, so it negates v + 1 and adds the one back
  // in 128 bits.
  d.mantissa_ = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
  return d;
}

Decimal Decimal::fromDouble(double v) {
  if (!std::isfinite(v)) {
    raise(ErrOverflow);
  }
  Decimal d;
  if (v == 0) {
    return d;
  }
  // 15 significant digits, rounded to nearest, as the classic conversion does.
  char buf[64];
  // Writes one digit, a point and 14 more, so the digits without the point form a 15-digit
  // integer. 1.005 gives 100500000000000 with exponent 0, hence scale 14, and stripping zeros
  // leaves 1005 at scale 3.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  *res.ptr = 0;
  const char *p = buf;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  u128 digits = 0;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = digits * 10 + u128(*p - '0');
    }
  }
  int exp = 0;
  if (*p == 'e') {
    exp = std::atoi(p + 1);
  }
  // value = digits * 10^(exp - 14)
  int scale = 14 - exp;
  if (scale > kMaxScale + 15) {
    return d; // far below the smallest step: zero
  }
  if (scale < 0 && -scale > 14) {
    raise(ErrOverflow); // at least 10^29
  }
  normalizeInto(Wide::from(digits), scale, neg, &d.mantissa_, &d.scale_, &d.negative_);
  // Trailing zeros carry no value; drop them so the scale reads naturally.
  while (d.scale_ > 0 && d.mantissa_ % 10 == 0) {
    d.mantissa_ /= 10;
    --d.scale_;
  }
  return d;
}

bool Decimal::parse(const QString &text, Decimal *out) {
  const QString t = text.trimmed();
  int i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
    neg = t[i] == QLatin1Char('-');
    ++i;
  }
  Wide m;
  int scale = 0;
  bool point = false;
  int digits = 0;
  int extraScale = 0; // digits beyond what 256 bits hold are not expected
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == QLatin1Char('.') && !point) {
      point = true;
      continue;
    }
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
    ++digits;
    // Sixty digits stay below 2^256, so the scratch number cannot wrap. Leading zeros count too.
    // Later decimals are skipped without raising the scale, while a longer whole part is refused.
    if (digits > 60) {
      if (!point) {
        return false;
      }
      ++extraScale;
      continue;
    }
    m.mulSmall(10);
    m.addSmall(std::uint32_t(c.unicode() - '0'));
    if (point) {
      ++scale;
    }
  }
  (void)extraScale;
  if (digits == 0) {
    return false;
  }
  // Overflow becomes a false return, and out keeps its former value because it is assigned last.
  try {
    Decimal d;
    normalizeInto(m, scale, neg, &d.mantissa_, &d.scale_, &d.negative_);
    *out = d;
  } catch (const RuntimeError &) {
    return false;
  }
  return true;
}

QString Decimal::toString() const {
  QString s = u128ToString(mantissa_);
  int scale = scale_;
  if (scale > 0) {
    // Pads until a digit stands before the point: 5 at scale 3 becomes 0005 and then 0.005.
    while (s.size() <= scale) {
      s.prepend(QLatin1Char('0'));
    }
    s.insert(s.size() - scale, QLatin1Char('.'));
    while (s.endsWith(QLatin1Char('0'))) {
      s.chop(1);
    }
    if (s.endsWith(QLatin1Char('.'))) {
      s.chop(1);
    }
  }
  if (isNegative()) {
    s.prepend(QLatin1Char('-'));
  }
  return s;
}

double Decimal::toDouble() const {
  QByteArray s = u128ToString(mantissa_).toLatin1();
  // Text such as 1005e-3 lets from_chars round once; dividing by a power of ten in floating point
  // could round twice.
  if (scale_ > 0) {
    s += "e-" + QByteArray::number(scale_);
  }
  double v = 0;
  std::from_chars(s.constData(), s.constData() + s.size(), v);
  return isNegative() ? -v : v;
}

Decimal Decimal::truncated() const {
  Decimal d = *this;
  d.mantissa_ = mantissa_ / pow10u(scale_);
  d.scale_ = 0;
  d.negative_ = negative_ && d.mantissa_ != 0;
  return d;
}

bool Decimal::hasFraction() const {
  return scale_ > 0 && mantissa_ % pow10u(scale_) != 0;
}

// by is at most 28 here, and 2^96 times 10^28 is below 2^190, so nothing is lost.
static Wide scaledUp(u128 m, int by) {
  Wide w = Wide::from(m);
  for (int i = 0; i < by; ++i) {
    w.mulSmall(10);
  }
  return w;
}

static int compareWide(const Wide &a, const Wide &b) {
  for (int i = 7; i >= 0; --i) {
    if (a.w[i] != b.w[i]) {
      return a.w[i] < b.w[i] ? -1 : 1;
    }
  }
  return 0;
}

static Wide subWide(const Wide &a, const Wide &b) { // a >= b
  Wide r;
  std::int64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    std::int64_t t = std::int64_t(a.w[i]) - std::int64_t(b.w[i]) - borrow;
    borrow = t < 0 ? 1 : 0;
    if (t < 0) {
      t += (std::int64_t(1) << 32);
    }
    r.w[i] = std::uint32_t(t);
  }
  return r;
}

static Wide addWide(const Wide &a, const Wide &b) {
  Wide r;
  std::uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t t = std::uint64_t(a.w[i]) + b.w[i] + carry;
    r.w[i] = std::uint32_t(t);
    carry = t >> 32;
  }
  return r;
}

Decimal Decimal::operator+(const Decimal &o) const {
  // Both sides move to the larger scale. With unlike signs the smaller magnitude is subtracted and
  // the larger one's sign kept: 1.5 + (-2.25) is 225 - 150 at scale 2 with a minus, -0.75.
  const int scale = std::max(scale_, o.scale_);
  const Wide a = scaledUp(mantissa_, scale - scale_);
  const Wide b = scaledUp(o.mantissa_, scale - o.scale_);
  const bool an = isNegative(), bn = o.isNegative();
  Decimal r;
  if (an == bn) {
    normalizeInto(addWide(a, b), scale, an, &r.mantissa_, &r.scale_, &r.negative_);
  } else if (compareWide(a, b) >= 0) {
    normalizeInto(subWide(a, b), scale, an, &r.mantissa_, &r.scale_, &r.negative_);
  } else {
    normalizeInto(subWide(b, a), scale, bn, &r.mantissa_, &r.scale_, &r.negative_);
  }
  return r;
}

Decimal Decimal::operator-() const {
  Decimal r = *this;
  r.negative_ = !negative_ && mantissa_ != 0;
  return r;
}

Decimal Decimal::operator-(const Decimal &o) const {
  return *this + (-o);
}

Decimal Decimal::operator*(const Decimal &o) const {
  Decimal r;
  normalizeInto(Wide::mul(mantissa_, o.mantissa_), scale_ + o.scale_,
                isNegative() != o.isNegative(), &r.mantissa_, &r.scale_, &r.negative_);
  return r;
}

Decimal Decimal::operator/(const Decimal &o) const {
  if (o.mantissa_ == 0) {
    raise(ErrDivisionByZero);
  }
  const u128 d = o.mantissa_;
  u128 q = mantissa_ / d;
  u128 rem = mantissa_ % d;
  int scale = scale_ - o.scale_;
  // Adds one decimal digit per turn: 1 / 8 goes 0, 1, 12, 125 and ends at scale 3. A negative
  // scale must be worked off even without a remainder: 5 / 0.5 starts as 1 at scale -1 and ends as
  // 10 at scale 0.
  while ((rem != 0 || scale < 0) && scale < kMaxScale) {
    // Stops while another digit is still sure to fit 96 bits.
    if (q > (kLimit - 10) / 10) {
      break;
    }
    rem *= 10;
    q = q * 10 + rem / d;
    rem %= d;
    ++scale;
  }
  if (scale < 0) {
    raise(ErrOverflow);
  }
  if (rem != 0) {
    // Compares the remainder with half the divisor without fractions; an exact half goes to the
    // even quotient.
    const u128 twice = rem * 2;
    if (twice > d || (twice == d && (q & 1))) {
      ++q;
    }
  }
  Decimal r;
  normalizeInto(Wide::from(q), scale, isNegative() != o.isNegative(), &r.mantissa_, &r.scale_,
                &r.negative_);
  return r;
}

int Decimal::compare(const Decimal &o) const {
  const bool an = isNegative(), bn = o.isNegative();
  if (an != bn) {
    return an ? -1 : 1;
  }
  const int scale = std::max(scale_, o.scale_);
  const int c =
      compareWide(scaledUp(mantissa_, scale - scale_), scaledUp(o.mantissa_, scale - o.scale_));
  // Of two negative numbers the one with the larger magnitude is the smaller.
  return an ? -c : c;
}

} // namespace rt
