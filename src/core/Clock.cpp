#include "core/Clock.h"

#include <ctime>

namespace rt {

namespace {

// The zone's offset is looked up (and the zone re-read) once per minute of
// UTC: every zone changes its offset on a minute boundary, and a per-call
// lookup costs a stat of the zone file each time.
struct ZoneOffsetCache {
  qint64 minute = -1;
  long offsetSeconds = 0;

  long offsetAt(time_t utcSeconds) {
    const qint64 m = qint64(utcSeconds) / 60;
    if (m != minute) {
      tzset(); // picks up a changed zone once a minute
      struct tm local = {};
      localtime_r(&utcSeconds, &local);
      offsetSeconds = local.tm_gmtoff;
      minute = m;
    }
    return offsetSeconds;
  }
};

class SystemClock : public ClockProvider {
public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  LocalReading localNow() const override {
    thread_local ZoneOffsetCache cache;
    struct timespec ts = {};
    clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 local = qint64(ts.tv_sec) + cache.offsetAt(ts.tv_sec);
    qint64 days = local / 86400;
    qint64 seconds = local % 86400;
    if (seconds < 0) {
      seconds += 86400;
      --days;
    }
    // Julian day 2440588 is 1 January 1970.
    return {QDate::fromJulianDay(days + 2440588), int(seconds * 1000 + ts.tv_nsec / 1000000)};
  }
};

std::shared_ptr<const ClockProvider> &current() {
  static std::shared_ptr<const ClockProvider> p = std::make_shared<SystemClock>();
  return p;
}
} // namespace

const ClockProvider &clock() {
  return *current();
}

void setClockProvider(std::shared_ptr<const ClockProvider> provider) {
  current() = provider ? std::move(provider) : std::make_shared<SystemClock>();
}

} // namespace rt
