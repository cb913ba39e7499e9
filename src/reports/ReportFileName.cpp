/*
 * Turns a report's file name pattern into the name of one run and works out the number the next
 * run takes. Expand hands back the name together with the modulus of the counter wildcard it
 * replaced, and NextCounter wraps the counter by that modulus.
 */
#include "reports/ReportFileName.h"

#include "core/Variant.h"

#include <limits>

namespace reportfilename {

Expanded Expand(const QString &pattern, int counter, const std::function<double()> &serverDate,
                const std::function<double()> &serverTime) {
  Expanded out;
  out.name = pattern;
  struct Clock {
    const char *wildcard;
    const char *mask;
    bool date;
  };
  static const Clock clocks[] = {{"{yyyymmdd}", "yyyymmdd", true},
                                 {"{yymmdd}", "yymmdd", true},
                                 {"{hhmmss}", "HhNnSs", false},
                                 {"{hhmm}", "HhNn", false}};
  for (const Clock &c : clocks) {
    const QString wildcard = QLatin1String(c.wildcard);
    // The server is asked only when the wildcard is there; one replace covers its repeats, so they
    // share one reading.
    while (out.name.contains(wildcard)) {
      const double when = c.date ? serverDate() : serverTime();
      out.name.replace(wildcard, rt::Format(rt::Variant::fromDate(when), QLatin1String(c.mask)));
    }
  }
  // With {####}, counter 42 gives 0042 and modulus 10000.
  for (int digits = 6; digits >= 2; --digits) {
    const QString wildcard =
        QLatin1Char('{') + QString(digits, QLatin1Char('#')) + QLatin1Char('}');
    if (out.name.contains(wildcard)) {
      out.name.replace(wildcard,
                       rt::Format(rt::Variant(counter), QString(digits, QLatin1Char('0'))));
      out.modulus = 1;
      for (int i = 0; i < digits; ++i) {
        out.modulus *= 10;
      }
      break;
    }
  }
  return out;
}

int NextCounter(int counter, qint64 modulus) {
  if (modulus <= 0) {
    return counter;
  }
  if (counter == std::numeric_limits<int>::max()) {
    rt::raise(6);
  }
  // With modulus 100, 99 is followed by 0.
  return int((qint64(counter) + 1) % modulus);
}

} // namespace reportfilename
