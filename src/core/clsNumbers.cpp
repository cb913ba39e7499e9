#include "core/clsNumbers.h"
#include "core/Variant.h"

#include <cmath>

clsNumbers::clsNumbers() {
  rt::Randomize();
}

double clsNumbers::GetRandomInteger(double lowest, double highest) {
  return std::floor((highest - lowest + 1.0) * double(rt::Rnd()) + lowest);
}

// The integer part toward minus infinity, held within [lo, hi]; a value that
// is not a number at all gives the bound nearest to 0.
static double clampFloor(double value, double lo, double hi) {
  if (std::isnan(value)) {
    return lo > 0 ? lo : (hi < 0 ? hi : 0.0);
  }
  const double i = std::floor(value);
  return i < lo ? lo : (i > hi ? hi : i);
}

std::uint8_t clsNumbers::LimitToValidByteAmount(double value) {
  return std::uint8_t(clampFloor(value, 0, 255));
}
std::int32_t clsNumbers::LimitToValidDoubleByteAmount(double value) {
  return std::int32_t(clampFloor(value, 0, 65535));
}
std::int16_t clsNumbers::LimitToValidIntegerAmount(double value) {
  return std::int16_t(clampFloor(value, -32768, 32767));
}
std::int32_t clsNumbers::LimitToValidLongAmount(double value) {
  return std::int32_t(clampFloor(value, -2147483648.0, 2147483647.0));
}
