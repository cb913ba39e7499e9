/*
 * Turns a period text into its code by trying fixed words first and a number second. The order
 * matters: "6 Months" and "18 Months" must be caught as words, or their numbers would be taken as
 * years.
 */
#include "referenceimports/WarrantyPeriods.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"

#include <cmath>

namespace referenceimports {

int WarrantyPeriodCode(const QString &text, bool systemDefaultAllowed) {
  const QString word = gStrings().StripSpaces(text).toUpper();
  if (systemDefaultAllowed && (word.isEmpty() || word == QLatin1String("DEFAULT") ||
                               word == QLatin1String("USESYSTEMDEFAULT"))) {
    return 99;
  }
  if (word == QLatin1String("6MONTH") || word == QLatin1String("6MONTHS")) {
    return 8;
  }
  if (word == QLatin1String("18MONTH") || word == QLatin1String("18MONTHS")) {
    return 10;
  }
  if (word == QLatin1String("LIFETIME")) {
    return 20;
  }
  const double n = std::floor(gMath().ToNumber(rt::Variant(word)));
  if (n < 0) {
    return 99;
  }
  if (n == 0) {
    return 0;
  }
  if (n == 1) {
    return 9;
  }
  if (n <= 10) {
    return int(n) + 9;
  }
  // Years above ten, 11 to 29, have no code of their own and become lifetime.
  if (n < 30) {
    return 20;
  }
  // Days, up to the next period.
  struct Step {
    double days;
    int code;
  };
  static const Step steps[] = {{30, 1},  {60, 2},  {90, 3},  {100, 4}, {120, 5},
                               {150, 6}, {180, 7}, {183, 8}, {365, 9}, {548, 10}};
  for (const Step &s : steps) {
    if (n <= s.days) {
      return s.code;
    }
  }
  // Longer periods are rounded up to whole years: 800 days is 2.19 years, so 3, which gives code
  // 12.
  if (n <= 3652) {
    return 9 + int(std::ceil(n / 365.25));
  }
  return 20;
}

} // namespace referenceimports
