/*
 * Converts, checks, compares, rounds and formats dates and times held as doubles, with whole days
 * before the point and the time of day as a fraction. Loosely typed input is first classed as a
 * number or a date, and only then converted. The stamp methods all end in dateStamp and timeStamp,
 * whether the moment comes from the clock or from the caller. Rounding splits a value into day and
 * time, works on seconds and joins the parts again. Separators come from the regional settings,
 * except in the fixed parts of a stamp.
 */
#include "core/clsTime.h"

#include "core/Clock.h"
#include "core/DateFields.h"
#include "core/clsMath.h"
#include "core/clsRegionalNumbers.h"
#include "core/clsRegionalTime.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using coredetail::calendarDay;
using coredetail::dateValueOf;
using coredetail::joinDayAndTime;
using coredetail::fieldsOf;
using coredetail::twoDigits;

namespace {

// Just outside the date value's range on either side: before 1 January 100
// (whose times lie between -657434 and -657435) and 1 January 10000.
constexpr double kDayBeforeFirst = -657435.0;
constexpr double kDayAfterLast = 2958466.0;

QString timeSeparator() { return gRegionalTime().TimeSeparatorSymbol(); }

double roundHalfAway(double x) { return gMath().Round(x, 0); }

// The output is written only when the result is true, so callers must not rely on it otherwise.
bool numberLike(const rt::Variant &value, double *x) {
  if (!clsTime::isNumberLike(value)) {
    return false;
  }
  *x = rt::CDbl(value);
  return true;
}

// The time of day in seconds, to the millisecond. A date value near today
// holds its time only to about a microsecond, so 23:59:30 comes back as
// 1439.4999999984 minutes; reading the time to the millisecond first lets
// the rounding and truncation see the time the value stands for.
double secondsOfDay(double d) { return std::round(coredetail::timeOfDay(d) * 86400000.0) / 1000.0; }

double checkedDate(double d) {
  // Both limits are themselves excluded. Because the test is negated, a value that is not a number
  // fails it as well and raises the overflow.
  if (!(d > kDayBeforeFirst && d < kDayAfterLast)) {
    rt::raise(rt::ErrOverflow);
  }
  return d;
}

// A value that passed IsValidTime as a date value. A numeric text is a day
// count here as everywhere in these helpers, not a date text to be read.
double asDateValue(const rt::Variant &value) {
  return clsTime::isNumberLike(value) ? rt::CDbl(value) : rt::CDate(value);
}

QString plural(std::int64_t n, const char *unit) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n == 1 ? QString() : QStringLiteral("s"));
}

QString nowStamp(bool punctuated, bool milliseconds) {
  // The clock is read once, so date, time and milliseconds belong to the same moment even around
  // midnight.
  const QDateTime now = rt::clock().now();
  const QTime t = now.time();
  const double d = dateValueOf(now.date(), t.hour(), t.minute(), t.second());
  QString out = clsTime::dateStamp(d, punctuated) + (punctuated ? QStringLiteral(" ") : QString()) +
                clsTime::timeStamp(d, punctuated);
  if (milliseconds) {
    // The period before the milliseconds is fixed, whatever the region.
    out += (punctuated ? QStringLiteral(".") : QString()) + QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
  }
  return out;
}

} // namespace

QString clsTime::dateStamp(double d, bool punctuated) {
  const QDate date = fieldsOf(d).date;
  // Padding keeps the stamp at a fixed width for early years, so the year 100 is written 0100.
  const QString year = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
  const QString sep = punctuated ? QStringLiteral("-") : QString();
  return year + sep + twoDigits(date.month()) + sep + twoDigits(date.day());
}

QString clsTime::timeStamp(double d, bool punctuated) {
  const int s = fieldsOf(d).seconds;
  const QString sep = punctuated ? timeSeparator() : QString();
  // The seconds count from midnight: 3661 splits into 01, 01 and 01.
  return twoDigits(s / 3600) + sep + twoDigits(s / 60 % 60) + sep + twoDigits(s % 60);
}

QString clsTime::DateTimeMillisecondsStamp() const { return nowStamp(false, true); }
QString clsTime::DateTimeMillisecondsStampWithPunctuation() const { return nowStamp(true, true); }
QString clsTime::DateTimeStamp() const { return nowStamp(false, false); }
QString clsTime::DateTimeStampWithPunctuation() const { return nowStamp(true, false); }

std::int32_t clsTime::MillisecondsSinceMidnight() const {
  return rt::clock().now().time().msecsSinceStartOfDay();
}

void clsTime::SleepForMilliseconds(std::int32_t milliseconds) const {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

void clsTime::SleepForSeconds(std::int32_t seconds) const {
  // The product is formed in 64 bits so an overflow can be detected: 2147483 seconds still fit,
  // 2147484 raise the error. Small negative values pass and are treated as zero by
  // SleepForMilliseconds.
  const std::int64_t ms = std::int64_t(seconds) * 1000;
  if (ms > std::numeric_limits<std::int32_t>::max() || ms < std::numeric_limits<std::int32_t>::min()) {
    rt::raise(rt::ErrOverflow);
  }
  SleepForMilliseconds(static_cast<std::int32_t>(ms));
}

double clsTime::ConvertToDateTime(const rt::Variant &value) const {
  double x = 0;
  if (numberLike(value, &x)) {
    // Numbers outside the allowed range give the empty date instead of an error.
    return x >= 0 && x <= MaximumAllowedDateTime() ? x : EmptyDateTime();
  }
  if (rt::IsDate(value)) {
    return rt::CDate(value);
  }
  return EmptyDateTime();
}

double clsTime::ConvertToTime(const rt::Variant &value) const {
  double x = 0;
  if (numberLike(value, &x)) {
    // Only the fraction remains, with its sign: 36526.75 gives 0.75 and -1.25 gives -0.25.
    return x - std::trunc(x);
  }
  if (rt::IsDate(value)) {
    return GetTimePart(rt::CDate(value));
  }
  // Unusable input gives the same result as midnight, so callers that must tell them apart check
  // IsValidTime first.
  return 0.0;
}

bool clsTime::DoesTimePartExist(double d) const { return GetTimePart(d) != 0.0; }

// The steps get coarser as the time grows: exact up to 15 seconds, then multiples of 5 seconds,
// whole minutes, multiples of 5 minutes and whole hours. So 62 gives 60 seconds, 100 gives 2
// minutes and 1000 gives 15 minutes.
QString clsTime::FormatApproximateTimeRemaining(std::int32_t seconds) const {
  const double s = seconds;
  if (s <= 15) {
    return plural(seconds, "second");
  }
  if (s <= 90) {
    return plural(std::int64_t(roundHalfAway(s / 5) * 5), "second");
  }
  if (s <= 900) {
    return plural(std::int64_t(roundHalfAway(s / 60)), "minute");
  }
  if (s <= 5400) {
    return plural(std::int64_t(roundHalfAway(s / 300) * 5), "minute");
  }
  // Rounding to hours before splitting keeps days and hours consistent: 90000 seconds are 25
  // hours, shown as 1 day 1 hour. The smallest value here rounds to 2 hours, so the text is never
  // empty.
  const std::int64_t t = std::int64_t(roundHalfAway(s / 3600)) * 3600;
  const std::int64_t days = t / 86400;
  const std::int64_t hours = (t / 3600) % 24;
  QStringList parts;
  if (days != 0) {
    parts << plural(days, "day");
  }
  if (hours != 0) {
    parts << plural(hours, "hour");
  }
  return parts.join(QLatin1Char(' '));
}

QString clsTime::FormatClockHMM(std::int32_t minutes) const {
  const std::int32_t m = minutes < 0 ? 0 : minutes;
  // Hours are neither padded nor wrapped at a day: 125 minutes show 2 and 05, and 1500 show 25 and
  // 00. Negative input counts as zero.
  return QString::number(m / 60) + timeSeparator() + twoDigits(m % 60);
}

QString clsTime::FormatClockHMMSS(std::int32_t seconds) const {
  const std::int32_t s = seconds < 0 ? 0 : seconds;
  const QString sep = timeSeparator();
  return QString::number(s / 3600) + sep + twoDigits(s / 60 % 60) + sep + twoDigits(s % 60);
}

QString clsTime::FormatClockMSS(std::int32_t seconds) const {
  const std::int32_t s = seconds < 0 ? 0 : seconds;
  // From one hour on the hours get their own field, so the minutes shown here stay below 60.
  if (s >= 3600) {
    return FormatClockHMMSS(s);
  }
  return QString::number(s / 60) + timeSeparator() + twoDigits(s % 60);
}

QString clsTime::FormatDateTimeStamp(const rt::Variant &value) const {
  if (!IsValidDateTime(value)) {
    return QString();
  }
  const double d = ConvertToDateTime(value);
  return dateStamp(d, false) + timeStamp(d, false);
}

QString clsTime::FormatDateTimeStampWithPunctuation(const rt::Variant &value) const {
  if (!IsValidDateTime(value)) {
    return QString();
  }
  const double d = ConvertToDateTime(value);
  return dateStamp(d, true) + QLatin1Char(' ') + timeStamp(d, true);
}

QString clsTime::FormatMillisecondsAsSeconds(float milliseconds) const {
  const float x = milliseconds / 1000.0f;
  QString text = QString::number(static_cast<double>(x), 'f', 3);
  // The number is first written with a period whatever the region, which makes this replacement
  // reliable.
  text.replace(QLatin1Char('.'), gRegionalNumbers().DecimalSymbol());
  return text + QStringLiteral(" seconds");
}

QString clsTime::FormatTimeStamp(const rt::Variant &value) const {
  return IsValidTime(value) ? timeStamp(ConvertToTime(value), false) : QString();
}

QString clsTime::FormatTimeStampWithPunctuation(const rt::Variant &value) const {
  return IsValidTime(value) ? timeStamp(ConvertToTime(value), true) : QString();
}

double clsTime::GetTimePart(double d) const { return coredetail::timeOfDay(d); }

bool clsTime::IsValidDateTime(const rt::Variant &value) const {
  double x = 0;
  if (numberLike(value, &x)) {
    return x >= 0 && x <= MaximumAllowedDateTime();
  }
  if (rt::IsDate(value)) {
    // A date must fall on day 1 or later, so a bare time of day is refused here, while a number
    // such as 0.5 passes the test above.
    return calendarDay(rt::CDate(value)) > 0;
  }
  return false;
}

bool clsTime::IsValidTime(const rt::Variant &value) const { return isNumberLike(value) || rt::IsDate(value); }

// Empty values are ruled out first so that they are not read as the number zero.
bool clsTime::isNumberLike(const rt::Variant &value) { return !value.isEmpty() && rt::IsNumeric(value); }

double clsTime::MaximumDateTime(const rt::Variant &a, const rt::Variant &b) const {
  const double x = ConvertToDateTime(a);
  const double y = ConvertToDateTime(b);
  // Empty dates are set aside before comparing, so one unusable argument never beats a real date.
  // If both are empty, the empty date is returned.
  if (IsEmptyDateTime(y)) {
    return x;
  }
  if (IsEmptyDateTime(x)) {
    return y;
  }
  return x > y ? x : y;
}

double clsTime::MinimumDateTime(const rt::Variant &a, const rt::Variant &b) const {
  const double x = ConvertToDateTime(a);
  const double y = ConvertToDateTime(b);
  if (IsEmptyDateTime(y)) {
    return x;
  }
  if (IsEmptyDateTime(x)) {
    return y;
  }
  return x < y ? x : y;
}

double clsTime::MaximumTime(const rt::Variant &a, const rt::Variant &b) const {
  const bool validA = IsValidTime(a);
  const bool validB = IsValidTime(b);
  if (validA && validB) {
    // Days are dropped before comparing: 2.25 and 1.75 give 0.75, although the first value is the
    // later date.
    const double x = ConvertToTime(a);
    const double y = ConvertToTime(b);
    return x > y ? x : y;
  }
  // Only one is a time: it comes back through the general date conversion,
  // date part and all.
  if (validA) {
    return asDateValue(a);
  }
  if (validB) {
    return asDateValue(b);
  }
  return 0.0;
}

double clsTime::MinimumTime(const rt::Variant &a, const rt::Variant &b) const {
  const bool validA = IsValidTime(a);
  const bool validB = IsValidTime(b);
  if (validA && validB) {
    const double x = ConvertToTime(a);
    const double y = ConvertToTime(b);
    // The same pair, 2.25 and 1.75, gives 0.25 here.
    return x < y ? x : y;
  }
  if (validA) {
    return asDateValue(a);
  }
  if (validB) {
    return asDateValue(b);
  }
  return 0.0;
}

double clsTime::RoundDateTimeToMinutes(double d) const {
  // Day and time are handled apart because the fraction of a negative date value still counts
  // forward in time: -1.25 is day -1 at 06:00. At 23:59:30 the time rounds up to 1440 minutes, a
  // full day, so the result is checked against the date range afterwards.
  return checkedDate(joinDayAndTime(calendarDay(d), roundHalfAway(secondsOfDay(d) / 60) / 1440));
}

double clsTime::RoundDateTimeToSeconds(double d, std::int32_t stepSeconds) const {
  if (stepSeconds == 0) {
    rt::raise(rt::ErrDivisionByZero);
  }
  // The time snaps to the nearest multiple of the step counted from midnight. With a step of 900,
  // 10:08:00 is 36480 seconds, or 40.53 steps; 41 steps make 36900 seconds, which is 10:15:00.
  return checkedDate(
      joinDayAndTime(calendarDay(d), stepSeconds * roundHalfAway(secondsOfDay(d) / stepSeconds) / 86400));
}

double clsTime::TruncateDateTimeToMinutes(double d) const {
  // Unlike the rounding above, 23:59:59 stays on its day: 86399 / 60 is cut to 1439 minutes, which
  // is 23:59.
  return checkedDate(joinDayAndTime(calendarDay(d), std::floor(secondsOfDay(d) / 60) / 1440));
}

clsTime &gTime() {
  static clsTime instance;
  return instance;
}
