#pragma once
// The program's one set of rules for turning values into numbers, rounding,
// clamping, number bases and the Luhn check digit. Errors (overflow, type
// mismatch, division by zero) go to the caller as rt::RuntimeError.
#include "core/Variant.h"

#include <QString>
#include <cstdint>

class clsMath {
public:
  double GoldenRatio();
  double Pi();
  QString Base10ToBase16(std::int32_t value, std::int32_t digits);
  QString Base10ToBase32(std::int32_t value);
  QString Base10ToBase36(std::int32_t value);
  std::int32_t Base16ToBase10(const QString &text);
  std::int32_t Base32ToBase10(const QString &text);
  std::int32_t Base36ToBase10(const QString &text);
  std::int32_t GetLuhnCheckDigit(const QString &digits);
  bool IsInteger(double value);
  rt::Variant IsWithinRange(const rt::Variant &value, const rt::Variant &minimum,
                            const rt::Variant &maximum);
  rt::Variant LimitToRange(const rt::Variant &value, const rt::Variant &minimum,
                           const rt::Variant &maximum);
  rt::Variant Maximum(const rt::Variant &value1, const rt::Variant &value2);
  rt::Variant Minimum(const rt::Variant &value1, const rt::Variant &value2);
  double Round(double value, std::int32_t decimalPlaces);
  double RoundUp(double value, std::int32_t decimalPlaces);
  bool ToBoolean(const rt::Variant &value);
  QString ToFraction(float value, std::int32_t maximumDenominator, bool allowApproximation);
  double ToNumber(const rt::Variant &value);
  bool ValidateLuhnCheckDigit(const QString &digits);

private:
  double fractionalPart(double value); // kept with the class; nothing calls it
  QString lettersAndDigitsOnly(const QString &text);
  std::int32_t fromBase(const QString &text, int base);

  bool goldenRatioLoaded_ = false;
  double goldenRatio_ = 0;
  bool piLoaded_ = false;
  double pi_ = 0;
};

clsMath &gMath();
