#pragma once
// The computer's local time zone: local and UTC time, conversions between the
// two, the offset from UTC and a display name. The zone is asked through a
// replaceable provider (the system's QTimeZone by default) so that tests run
// under a zone of their own; the current time comes from rt::clock().

#include "core/Variant.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

// What the zone reports about itself, in the platform's terms: UTC = local
// time + Bias (minutes; 300 five hours west of Greenwich). The names may be
// padded with zero characters, as a fixed-size field is.
struct TimeZoneInformation {
  std::int32_t Bias = 0;
  QString StandardName;
  QString DaylightName;
};

enum TimeZoneState : int { TimeZoneStateUnknown = 0, TimeZoneStateStandard = 1, TimeZoneStateDaylight = 2 };

class TimeZoneProvider {
public:
  virtual ~TimeZoneProvider() = default;
  // Fills the information and tells whether standard (1) or daylight time (2)
  // is in effect now; 0 for a zone without daylight saving or on failure.
  virtual int GetTimeZoneInformation(TimeZoneInformation *info) const = 0;
  // Local time minus UTC, in seconds, in force at that UTC instant.
  virtual int OffsetFromUtcAt(const QDateTime &utc) const = 0;
};

// The system's zone through QTimeZone::systemTimeZone().
std::shared_ptr<const TimeZoneProvider> makeSystemTimeZoneProvider();

// A zone fixed by its information for tests and demos: the standard offset is
// -Bias minutes; from daylightStartMonth to daylightEndMonth (UTC calendar
// months, inclusive; 0 for none) daylight time adds daylightMinutes. The state
// now follows rt::clock() unless reportedState is set (>= 0).
class FixedTimeZoneProvider : public TimeZoneProvider {
public:
  FixedTimeZoneProvider(TimeZoneInformation info, int daylightStartMonth = 0, int daylightEndMonth = 0,
                        int daylightMinutes = 60, int reportedState = -1);
  int GetTimeZoneInformation(TimeZoneInformation *info) const override;
  int OffsetFromUtcAt(const QDateTime &utc) const override;
  bool isDaylightAt(const QDateTime &utc) const;

private:
  TimeZoneInformation info_;
  int startMonth_;
  int endMonth_;
  int daylightMinutes_;
  int reportedState_;
};

const TimeZoneProvider &timeZoneProvider();
void setTimeZoneProvider(std::shared_ptr<const TimeZoneProvider> provider); // null: the system's

class clsTimeZone {
public:
  float HourDifferenceFromUTCTime() const;
  double LocalTime() const;
  QString LocalTimeZoneName() const;
  std::int32_t MinutesDifferenceFromUTCTime() const;
  double UTCTime() const;
  // Both conversions use the offset in force at the date converted, and drop
  // the milliseconds.
  double LocalTimeToUTCTime(double localTime) const;
  rt::Variant UTCTimeToLocalTime(double utcTime) const;
};

clsTimeZone &gTimeZone();
