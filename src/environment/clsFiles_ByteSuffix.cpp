// The byte-size text; apart from the rest of clsFiles because it needs the
// program's rounding and the regional number text.
#include "core/Variant.h"
#include "core/clsMath.h"
#include "environment/clsFiles.h"

#include <cmath>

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
  const double value = gMath().Round(bytes / divisor, decimals);
  return rt::CStr(rt::Variant(value)) + QLatin1Char(' ') + QString::fromLatin1(unit);
}
