#pragma once
// The 96-bit scaled decimal of the classic runtime: a magnitude below 2^96
// with a scale of 0 to 28 decimal places and a sign. The program's rounding
// goes through it so that 1.005 rounds as it reads, not as the double stores it.

#include <QString>
#include <cstdint>

namespace rt {

class Decimal {
public:
  Decimal() = default;
  // Exact conversions of whole numbers.
  static Decimal fromInt64(std::int64_t v);
  // The classic double-to-decimal conversion: the double rounded to 15
  // significant digits. Out of range raises overflow (6).
  static Decimal fromDouble(double v);
  // Parses "-123.4500" (fixed-point, "." as the decimal point); false when unreadable.
  static bool parse(const QString &text, Decimal *out);

  double toDouble() const;
  QString toString() const; // "." as the decimal point, trailing zeros dropped
  bool isNegative() const { return negative_ && mantissa_ != 0; }
  bool isZero() const { return mantissa_ == 0; }
  int scale() const { return scale_; }

  Decimal truncated() const; // fractional part dropped toward zero
  bool hasFraction() const;

  // Arithmetic; overflow raises 6, division by zero 11.
  Decimal operator+(const Decimal &o) const;
  Decimal operator-(const Decimal &o) const;
  Decimal operator*(const Decimal &o) const;
  Decimal operator/(const Decimal &o) const;
  Decimal operator-() const;
  int compare(const Decimal &o) const;
  bool operator==(const Decimal &o) const { return compare(o) == 0; }

private:
  unsigned __int128 mantissa_ = 0;
  int scale_ = 0;
  bool negative_ = false;
};

} // namespace rt
