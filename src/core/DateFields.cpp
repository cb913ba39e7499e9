/*
 * Splits a date value into a calendar date and seconds of the day, and joins them again, with
 * kEpoch as day zero and the fraction counted forward from midnight.
 */
#include "core/DateFields.h"

#include <cmath>

namespace coredetail {

namespace {
const QDate kEpoch(1899, 12, 30);
}

DateFields fieldsOf(double dateValue) {
  double days = std::trunc(dateValue);
  // The sign belongs to the day count alone, so the fraction is made positive: -1.25 gives day -1
  // and 21,600 seconds.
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
  return joinDayAndTime(static_cast<double>(kEpoch.daysTo(date)), secondsOfDay / 86400.0);
}

double dateValueOf(const QDate &date, int hour, int minute, int second) {
  return dateValueOf(date, hour * 3600 + minute * 60 + second);
}

double calendarDay(double dateValue) { return std::trunc(dateValue); }

double timeOfDay(double dateValue) { return std::fabs(dateValue - std::trunc(dateValue)); }

double joinDayAndTime(double day, double time) {
  // A time rounded up to midnight moves to the next calendar day.
  const double carry = std::floor(time);
  day += carry;
  time -= carry;
  // Before day zero the time is subtracted: day -1 and 0.25 give -1.25.
  return day < 0 ? day - time : day + time;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

} // namespace coredetail
