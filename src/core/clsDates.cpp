/*
 * Turns loosely typed values into whole-day date numbers and builds stamps, validity tests and
 * comparisons on the result. ConvertToDate is the hub: it tries a number, then a regional date,
 * then hands the text to ConvertSpelledDate, which cleans it word by word and tries once more.
 * Failure is reported as day 0 rather than by a separate flag, so 30 December 1899 itself counts
 * as no date. The class holds no data, so the shared instance carries no state between calls.
 */
#include "core/clsDates.h"

#include "core/Clock.h"
#include "core/DateFields.h"
#include "core/clsTime.h"

#include <cmath>

namespace {

double todayValue() { return coredetail::dateValueOf(rt::clock().now().date(), 0); }

// The number at the start of a word, read without regard to the region:
// an optional sign, digits with at most one period, an optional exponent;
// 0 when the word does not begin with a number.
double leadingNumber(const QString &word) {
  qsizetype i = 0;
  const qsizetype n = word.size();
  while (i < n && word.at(i) == QLatin1Char(' ')) {
    ++i;
  }
  const qsizetype start = i;
  if (i < n && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-'))) {
    ++i;
  }
  bool digits = false;
  bool period = false;
  while (i < n) {
    const QChar c = word.at(i);
    if (c.unicode() >= '0' && c.unicode() <= '9') {
      digits = true;
    } else if (c == QLatin1Char('.') && !period) {
      period = true;
    } else {
      break;
    }
    ++i;
  }
  // A lone sign or period is no number; without this check ".th" would pass as one.
  if (!digits) {
    return 0.0;
  }
  // The exponent is taken only when a digit follows it, so "3e2x" reads as 300 but "3east" stops
  // before the "e" and reads as 3.
  qsizetype end = i;
  if (i < n && (word.at(i) == QLatin1Char('e') || word.at(i) == QLatin1Char('E'))) {
    qsizetype j = i + 1;
    if (j < n && (word.at(j) == QLatin1Char('+') || word.at(j) == QLatin1Char('-'))) {
      ++j;
    }
    const qsizetype expStart = j;
    while (j < n && word.at(j).unicode() >= '0' && word.at(j).unicode() <= '9') {
      ++j;
    }
    if (j > expStart) {
      end = j;
    }
  }
  return word.mid(start, end - start).toDouble();
}

} // namespace

std::int32_t clsDates::CurrentCalendarYear() const { return rt::clock().now().date().year(); }

QString clsDates::DateStamp() const { return clsTime::dateStamp(todayValue(), false); }

QString clsDates::DateStampWithPunctuation() const { return clsTime::dateStamp(todayValue(), true); }

double clsDates::ConvertSpelledDate(const QString &text) const {
  QString rebuilt;
  for (const QString &word : text.split(QLatin1Char(' '))) {
    const rt::Variant w(word);
    // Zero doubles as "no number found", so a word such as "00" is kept as written. "March 12th,
    // 2024" is rebuilt as " March 12 2024", with a leading space.
    const double number = rt::IsNumeric(w) ? rt::CDbl(w) : leadingNumber(word);
    rebuilt += QLatin1Char(' ');
    // A number keeps only itself, so "12th," reads as 12; other words stay
    // for the regional date conversion (month names and the like).
    rebuilt += number == 0 ? word : rt::CStr(rt::Variant(number));
  }
  const rt::Variant candidate(rebuilt);
  return rt::IsDate(candidate) ? GetDatePart(rt::CDate(candidate)) : EmptyDate();
}

double clsDates::ConvertToDate(const rt::Variant &value) const {
  if (clsTime::isNumberLike(value)) {
    // The fraction is dropped before the range test: 45000.75 gives 45000, while 0.5 becomes 0 and
    // 2958466 lies past the maximum, so both give the empty date.
    const double n = std::floor(rt::CDbl(value));
    return n >= 1 && n <= MaximumAllowedDate() ? n : EmptyDate();
  }
  if (rt::IsDate(value)) {
    // No lower limit: a date before 1899 is a negative day and still a date.
    return GetDatePart(rt::CDate(value));
  }
  return ConvertSpelledDate(rt::TextOf(value));
}

bool clsDates::DoesDatePartExist(double d) const { return GetDatePart(d) != 0.0; }

QString clsDates::FormatDateStamp(const rt::Variant &value) const {
  return IsValidDate(value) ? clsTime::dateStamp(ConvertToDate(value), false) : QString();
}

QString clsDates::FormatDateStampWithPunctuation(const rt::Variant &value) const {
  return IsValidDate(value) ? clsTime::dateStamp(ConvertToDate(value), true) : QString();
}

double clsDates::GetDatePart(double d) const { return coredetail::calendarDay(d); }

bool clsDates::IsDateValueToday(double d) const {
  const rt::Variant v = rt::Variant::fromDate(d);
  return IsValidDate(v) && GetDatePart(ConvertToDate(v)) == todayValue();
}

bool clsDates::IsValidDate(const rt::Variant &value) const { return !IsEmptyDate(ConvertToDate(value)); }

double clsDates::MaximumDate(const rt::Variant &a, const rt::Variant &b) const {
  const double x = ConvertToDate(a);
  const double y = ConvertToDate(b);
  // Empty sides must be sorted out before comparing: dates before 1899 are negative, so an empty 0
  // would otherwise beat -5. With both sides empty the result is 0.
  if (IsEmptyDate(y)) {
    return x;
  }
  if (IsEmptyDate(x)) {
    return y;
  }
  return x > y ? x : y;
}

double clsDates::MinimumDate(const rt::Variant &a, const rt::Variant &b) const {
  const double x = ConvertToDate(a);
  const double y = ConvertToDate(b);
  // Without these tests an empty 0 would win over any date after 1899.
  if (IsEmptyDate(y)) {
    return x;
  }
  if (IsEmptyDate(x)) {
    return y;
  }
  return x < y ? x : y;
}

rt::Variant clsDates::ReplaceEmptyDateWithNull(const rt::Variant &value) const {
  return IsValidDate(value) ? rt::Variant::fromDate(GetDatePart(ConvertToDate(value))) : rt::Variant::null();
}

clsDates &gDates() {
  static clsDates instance;
  return instance;
}
