#pragma once
// Calendar dates as the runtime's date value (whole days since 30 December
// 1899): stamps, conversions from any value (spelled dates included) and
// validity tests. Today comes from rt::clock().

#include "core/Variant.h"

#include <QString>
#include <cstdint>

class clsDates {
public:
  std::int32_t CurrentCalendarYear() const;
  QString DateStamp() const;
  QString DateStampWithPunctuation() const;
  float DaysPerYear() const { return 365.25f; }
  double EmptyDate() const { return 0.0; }
  double MaximumAllowedDate() const { return 2958465.0; }
  double MinimumAllowedDate() const { return 1.0; }
  double ConvertSpelledDate(const QString &text) const;
  double ConvertToDate(const rt::Variant &value) const;
  bool DoesDatePartExist(double d) const;
  QString FormatDateStamp(const rt::Variant &value) const;
  QString FormatDateStampWithPunctuation(const rt::Variant &value) const;
  double GetDatePart(double d) const;
  bool IsDateValueToday(double d) const;
  bool IsEmptyDate(double d) const { return d == EmptyDate(); }
  bool IsValidDate(const rt::Variant &value) const;
  double MaximumDate(const rt::Variant &a, const rt::Variant &b) const;
  double MinimumDate(const rt::Variant &a, const rt::Variant &b) const;
  rt::Variant ReplaceEmptyDateWithNull(const rt::Variant &value) const;
};

clsDates &gDates();
