// The classic pseudo-random generator: a 24-bit linear congruential sequence,
// so that seeded sequences come out as they always did.
#include "core/Variant.h"

#include <cstring>

namespace rt {

namespace {
std::uint32_t &seed() {
  static std::uint32_t s = 0x50000; // the classic start value
  return s;
}
} // namespace

float Rnd(float number) {
  std::uint32_t &s = seed();
  if (number < 0) {
    std::uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    s = (bits + (bits >> 24)) & 0xFFFFFF;
  }
  if (number != 0) {
    s = (s * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
  }
  return float(s) / 16777216.0f;
}

void Randomize(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t hi = std::uint32_t(bits >> 32);
  const std::uint32_t mix = ((hi >> 16) ^ hi) & 0xFFFF;
  seed() = (seed() & 0xFF0000FF) | (mix << 8);
}

void Randomize() {
  Randomize(Timer());
}

} // namespace rt
