#pragma once
// Limits of the integer types and of decimal places, a random whole number
// and clamps to the integer types.
#include <cstdint>

class clsNumbers {
public:
  clsNumbers(); // seeds the random generator from the clock

  std::uint8_t MaximumAllowedByteValue() const { return 255; }
  std::int32_t MaximumAllowedDoubleByteValue() const { return 65535; }
  std::int16_t MaximumAllowedIntegerValue() const { return 32767; }
  std::int32_t MaximumAllowedLongValue() const { return 2147483647; }
  std::int32_t MaximumAllowedNumberDecimalPlaces() const { return 8; }
  std::int32_t MaximumAllowedPercentDecimalPlaces() const { return 4; }
  std::uint8_t MinimumAllowedByteValue() const { return 0; }
  std::int32_t MinimumAllowedDoubleByteValue() const { return 0; }
  std::int16_t MinimumAllowedIntegerValue() const { return -32768; }
  std::int32_t MinimumAllowedLongValue() const { return -2147483647 - 1; }
  std::int32_t MinimumAllowedNumberDecimalPlaces() const { return 0; }
  std::int32_t MinimumAllowedPercentDecimalPlaces() const { return 0; }

  double GetRandomInteger(double lowest, double highest);
  std::uint8_t LimitToValidByteAmount(double value);
  std::int32_t LimitToValidDoubleByteAmount(double value);
  std::int16_t LimitToValidIntegerAmount(double value);
  std::int32_t LimitToValidLongAmount(double value);
};
