#include "core/DateFields.h"

#include <cmath>

namespace coredetail {

namespace {
const QDate kEpoch(1899, 12, 30);
}

DateFields fieldsOf(double dateValue) {
  double days = std::trunc(dateValue);
  double fraction = std::fabs(dateValue - days);
  qint64 seconds = std::llround(fraction * 86400.0);
  qint64 dayCount = static_cast<qint64>(days);
  if (seconds >= 86400) {
    seconds -= 86400;
    dayCount += dateValue < 0 ? -1 : 1;
  }
  DateFields f;
  f.date = kEpoch.addDays(dayCount);
  f.seconds = static_cast<int>(seconds);
  return f;
}

double dateValueOf(const QDate &date, int secondsOfDay) {
  const double days = static_cast<double>(kEpoch.daysTo(date));
  const double time = secondsOfDay / 86400.0;
  // Before the epoch the fraction still counts forward from midnight, so the
  // value moves away from zero: 29 December 1899 06:00 is -1.25.
  return days < 0 ? days - time : days + time;
}

double dateValueOf(const QDate &date, int hour, int minute, int second) {
  return dateValueOf(date, hour * 3600 + minute * 60 + second);
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

double roundHalfAway(double x, int places) {
  const double scale = std::pow(10.0, places);
  double y = x * scale;
  y += y < 0 ? -0.5 : (y > 0 ? 0.5 : 0.0);
  y = QString::number(y, 'g', 15).toDouble();
  return std::trunc(y) / scale;
}

} // namespace coredetail
