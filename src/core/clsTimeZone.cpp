/*
 * Converts date values between local and UTC time and describes the local zone. Zone questions go
 * to the one provider held by current(), which starts as the system's and is exchanged by
 * setTimeZoneProvider. A conversion unpacks the date value into a QDateTime that is labelled UTC
 * but merely carries the calendar fields, shifts it by the provider's offset and packs it again in
 * whole seconds. The offset from UTC is in turn measured by converting the current local time and
 * taking the difference.
 */
#include "core/clsTimeZone.h"

#include "core/Clock.h"
#include "core/DateFields.h"
#include "core/clsStrings.h"

#include <QTimeZone>
#include <cmath>
#include <cstdlib>

using coredetail::dateValueOf;
using coredetail::fieldsOf;
using coredetail::twoDigits;

namespace {

class SystemTimeZoneProvider : public TimeZoneProvider {
public:
  int GetTimeZoneInformation(TimeZoneInformation *info) const override {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid()) {
      *info = TimeZoneInformation();
      return TimeZoneStateUnknown;
    }
    const QDateTime now = rt::clock().now().toUTC();
    // QTimeZone counts seconds east of UTC while Bias counts minutes west, hence the sign change:
    // an offset of -18000 gives 300.
    info->Bias = -zone.standardTimeOffset(now) / 60;
    info->StandardName = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    info->DaylightName = zone.displayName(QTimeZone::DaylightTime, QTimeZone::LongName);
    // The bias and names are already filled in here, but with the unknown state LocalTimeZoneName
    // shows the offset without a name.
    if (!zone.hasDaylightTime()) {
      return TimeZoneStateUnknown;
    }
    return zone.isDaylightTime(now) ? TimeZoneStateDaylight : TimeZoneStateStandard;
  }
  int OffsetFromUtcAt(const QDateTime &utc) const override {
    return QTimeZone::systemTimeZone().offsetFromUtc(utc);
  }
};

std::shared_ptr<const TimeZoneProvider> &current() {
  static std::shared_ptr<const TimeZoneProvider> p = makeSystemTimeZoneProvider();
  return p;
}

// Calendar fields of a date value, whole seconds, as a UTC QDateTime so that
// no zone of the machine touches them.
QDateTime asFields(double d) {
  const coredetail::DateFields f = fieldsOf(d);
  return QDateTime(f.date, QTime(0, 0).addSecs(f.seconds), QTimeZone::utc());
}

double fromFields(const QDateTime &fields) {
  return dateValueOf(fields.date(), fields.time().msecsSinceStartOfDay() / 1000);
}

// The UTC instant of a local wall-clock time: the offset is the one in force
// at that instant, found by a second step from the first guess (which matters
// only next to a change of offset).
QDateTime localFieldsToUtc(const QDateTime &local) {
  // The argument carries local fields under a UTC label, so the first lookup may fall on the wrong
  // side of a change. With Bias 300 and 60 daylight minutes from April, 31 March 22:00 first gets
  // -18000 and the guess 1 April 03:00; the lookup there gives -14400, so the result is 1 April
  // 02:00 UTC.
  const TimeZoneProvider &zone = timeZoneProvider();
  QDateTime guess = local.addSecs(-zone.OffsetFromUtcAt(local));
  return local.addSecs(-zone.OffsetFromUtcAt(guess));
}

} // namespace

std::shared_ptr<const TimeZoneProvider> makeSystemTimeZoneProvider() {
  return std::make_shared<SystemTimeZoneProvider>();
}

FixedTimeZoneProvider::FixedTimeZoneProvider(TimeZoneInformation info, int daylightStartMonth,
                                             int daylightEndMonth, int daylightMinutes, int reportedState)
    : info_(std::move(info)), startMonth_(daylightStartMonth), endMonth_(daylightEndMonth),
      daylightMinutes_(daylightMinutes), reportedState_(reportedState) {}

bool FixedTimeZoneProvider::isDaylightAt(const QDateTime &utc) const {
  if (startMonth_ <= 0) {
    return false;
  }
  const int month = utc.toUTC().date().month();
  // A start month after the end month means a period across the new year: from 10 to 3, December
  // is inside and June is not.
  return startMonth_ <= endMonth_ ? (month >= startMonth_ && month <= endMonth_)
                                  : (month >= startMonth_ || month <= endMonth_);
}

int FixedTimeZoneProvider::GetTimeZoneInformation(TimeZoneInformation *info) const {
  *info = info_;
  // A fixed state overrides only what is reported here; OffsetFromUtcAt still goes by the months.
  if (reportedState_ >= 0) {
    return reportedState_;
  }
  if (startMonth_ <= 0) {
    return TimeZoneStateUnknown;
  }
  return isDaylightAt(rt::clock().now().toUTC()) ? TimeZoneStateDaylight : TimeZoneStateStandard;
}

int FixedTimeZoneProvider::OffsetFromUtcAt(const QDateTime &utc) const {
  return (-info_.Bias + (isDaylightAt(utc) ? daylightMinutes_ : 0)) * 60;
}

// The reference stays good only while the provider is owned, so ask again after
// setTimeZoneProvider instead of keeping it.
const TimeZoneProvider &timeZoneProvider() { return *current(); }

void setTimeZoneProvider(std::shared_ptr<const TimeZoneProvider> provider) {
  current() = provider ? std::move(provider) : makeSystemTimeZoneProvider();
}

float clsTimeZone::HourDifferenceFromUTCTime() const {
  return static_cast<float>(MinutesDifferenceFromUTCTime()) / 60.0f;
}

double clsTimeZone::LocalTime() const {
  const QDateTime now = rt::clock().now();
  return dateValueOf(now.date(), now.time().msecsSinceStartOfDay() / 1000);
}

QString clsTimeZone::LocalTimeZoneName() const {
  TimeZoneInformation info;
  int state = TimeZoneStateUnknown;
  try {
    state = timeZoneProvider().GetTimeZoneInformation(&info);
  } catch (...) {
    // A provider that throws may have left the structure half filled; resetting it makes the
    // result the plain UTC text.
    info = TimeZoneInformation();
  }
  QString name;
  if (state == TimeZoneStateStandard) {
    name = gStrings().ConvertNullTerminatedString(info.StandardName);
  } else if (state == TimeZoneStateDaylight) {
    name = gStrings().ConvertNullTerminatedString(info.DaylightName);
  }
  if (info.Bias == 0) {
    return name + QStringLiteral("(UTC)");
  }
  // The standard bias only, even while daylight time is in effect; the colon
  // is literal, not the regional time separator.
  const int magnitude = std::abs(info.Bias);
  // Bias runs from local time to UTC, so a positive one prints a minus sign; -330 prints a plus
  // with 5 hours and 30 minutes.
  return name + QStringLiteral(" (UTC") + (info.Bias > 0 ? QStringLiteral("-") : QStringLiteral("+")) +
         twoDigits(magnitude / 60) + QStringLiteral(":") + twoDigits(magnitude % 60) + QStringLiteral(")");
}

std::int32_t clsTimeZone::MinutesDifferenceFromUTCTime() const {
  // The clock is read once, so both sides of the subtraction belong to the same moment. The
  // difference is a fraction of a day, which rounding frees of floating-point residue: about
  // -0.208333 times 1440 gives -300.
  const double local = LocalTime();
  return static_cast<std::int32_t>(std::nearbyint((local - LocalTimeToUTCTime(local)) * 1440));
}

double clsTimeZone::UTCTime() const { return LocalTimeToUTCTime(LocalTime()); }

double clsTimeZone::LocalTimeToUTCTime(double localTime) const {
  return fromFields(localFieldsToUtc(asFields(localTime)));
}

rt::Variant clsTimeZone::UTCTimeToLocalTime(double utcTime) const {
  // One lookup is enough in this direction, because the input already is the UTC instant the
  // provider asks for.
  const QDateTime utc = asFields(utcTime);
  return rt::Variant::fromDate(fromFields(utc.addSecs(timeZoneProvider().OffsetFromUtcAt(utc))));
}

clsTimeZone &gTimeZone() {
  static clsTimeZone instance;
  return instance;
}
