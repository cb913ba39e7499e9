// The byte-size text; apart from the rest of clsFiles because it needs the
// runtime's rounding and regional number text.
#include "core/Decimal.h"
#include "core/Variant.h"
#include "environment/clsFiles.h"

#include <cmath>

namespace {
// Halves away from zero after the 15-significant-digit decimal step, so that
// a size reads as it is written, not as the double stores it.
double roundAwayFromZero(double value, int decimals) {
  rt::Decimal scale = rt::Decimal::fromInt64(1);
  for (int i = 0; i < decimals; ++i) {
    scale = scale * rt::Decimal::fromInt64(10);
  }
  const rt::Decimal scaled = rt::Decimal::fromDouble(value) * scale;
  rt::Decimal whole = scaled.truncated();
  rt::Decimal rest = scaled - whole;
  if (rest.isNegative()) {
    rest = -rest;
  }
  rt::Decimal half;
  rt::Decimal::parse(QStringLiteral("0.5"), &half);
  if (rest.compare(half) >= 0) {
    whole = whole + (scaled.isNegative() ? rt::Decimal::fromInt64(-1) : rt::Decimal::fromInt64(1));
  }
  return (whole / scale).toDouble();
}
} // namespace

QString clsFiles::ByteSuffix(double size, int decimals) const {
  const double bytes = std::fabs(size);
  struct Row {
    double below;
    double divisor;
    const char *unit;
  };
  static const Row rows[] = {
      {1024.0, 1.0, "B"},         {1048576.0, 1024.0, "KB"}, {1073741824.0, 1048576.0, "MB"},
      {1e12, 1073741824.0, "GB"}, {1e15, 1e12, "TB"},        {1e18, 1e15, "PB"},
      {1e21, 1e18, "EB"},         {1e24, 1e21, "ZB"},
  };
  double divisor = 1e24;
  const char *unit = "YB";
  for (const Row &r : rows) {
    if (bytes < r.below) {
      divisor = r.divisor;
      unit = r.unit;
      break;
    }
  }
  const double value = roundAwayFromZero(bytes / divisor, decimals);
  return rt::CStr(rt::Variant(value)) + QLatin1Char(' ') + QString::fromLatin1(unit);
}
