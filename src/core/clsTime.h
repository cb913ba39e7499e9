#pragma once
// Date-time and time-of-day values (the runtime's date value: days since
// 30 December 1899, the time as the fraction): stamps, conversions from any
// value, validity tests, clocks, rounding and sleeping. The current time
// comes from rt::clock(), the time separator from the regional settings.

#include "core/Variant.h"

#include <QString>
#include <cstdint>

class clsTime {
public:
  // Stamps of the current local time.
  QString DateTimeMillisecondsStamp() const;
  QString DateTimeMillisecondsStampWithPunctuation() const;
  QString DateTimeStamp() const;
  QString DateTimeStampWithPunctuation() const;

  double EmptyDateTime() const { return 0.0; }
  double MaximumAllowedDateTime() const { return 2958465.999988426; }
  double MaximumPossibleTime() const { return 0.999988425925926; }
  std::int32_t MillisecondsSinceMidnight() const;
  double MinimumAllowedDateTime() const { return 1.0; }
  double MinimumPossibleTime() const { return 0.0; }
  void SleepForMilliseconds(std::int32_t milliseconds) const;
  void SleepForSeconds(std::int32_t seconds) const;

  double ConvertToDateTime(const rt::Variant &value) const;
  double ConvertToTime(const rt::Variant &value) const;
  bool DoesTimePartExist(double d) const;
  QString FormatApproximateTimeRemaining(std::int32_t seconds) const;
  QString FormatClockHMM(std::int32_t minutes) const;
  QString FormatClockHMMSS(std::int32_t seconds) const;
  QString FormatClockMSS(std::int32_t seconds) const;
  QString FormatDateTimeStamp(const rt::Variant &value) const;
  QString FormatDateTimeStampWithPunctuation(const rt::Variant &value) const;
  QString FormatMillisecondsAsSeconds(float milliseconds) const;
  QString FormatTimeStamp(const rt::Variant &value) const;
  QString FormatTimeStampWithPunctuation(const rt::Variant &value) const;
  double GetTimePart(double d) const;
  bool IsEmptyDateTime(double d) const { return d == EmptyDateTime(); }
  bool IsValidDateTime(const rt::Variant &value) const;
  bool IsValidTime(const rt::Variant &value) const;
  double MaximumDateTime(const rt::Variant &a, const rt::Variant &b) const;
  double MaximumTime(const rt::Variant &a, const rt::Variant &b) const;
  double MinimumDateTime(const rt::Variant &a, const rt::Variant &b) const;
  double MinimumTime(const rt::Variant &a, const rt::Variant &b) const;
  double RoundDateTimeToMinutes(double d) const;
  double RoundDateTimeToSeconds(double d, std::int32_t stepSeconds) const;
  double TruncateDateTimeToMinutes(double d) const;

  // A number, or a text the regional number conversion reads (not the empty
  // value, which the classic numeric test would let through).
  static bool isNumberLike(const rt::Variant &value);
  // The stamp texts of a date value (shared with clsDates).
  static QString dateStamp(double d, bool punctuated);
  static QString timeStamp(double d, bool punctuated);
};

clsTime &gTime();
