#pragma once
// Calendar fields of the classic date value (days since 30 December 1899, the
// time of day as the fraction) and back, by plain arithmetic. The helpers of
// this folder use it where a QDateTime in local time would drag the machine's
// time zone (and its daylight-saving gaps) into a value that has none.

#include <QDate>
#include <QString>

namespace coredetail {

struct DateFields {
  QDate date;      // invalid when the value lies outside the calendar QDate can hold
  int seconds = 0; // of the day, 0 to 86,399
};

// The value rounded to the whole second: the whole days (toward zero) give the
// date, the absolute fraction the time of day, as the classic runtime reads it.
DateFields fieldsOf(double dateValue);

// The date value of a date and a time of day in seconds.
double dateValueOf(const QDate &date, int secondsOfDay);
double dateValueOf(const QDate &date, int hour, int minute, int second);

// The whole days and the time of day of a date value. Before 30 December 1899
// the days count toward zero and the time still runs forward from midnight
// (-1.25 is 29 December 06:00), so rounding down would give the day before.
double calendarDay(double dateValue);
double timeOfDay(double dateValue);
// The inverse: whole days and a time of day (0 to 1) as one date value.
double joinDayAndTime(double day, double time);

// Two digits with a leading zero (the mask "00").
QString twoDigits(int n);

} // namespace coredetail
