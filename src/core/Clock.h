#pragma once
// The one source of the current local date and time, replaceable in tests so
// that nothing depends on the real clock.

#include <QDate>
#include <QDateTime>
#include <memory>

namespace rt {

// The local wall-clock date and time of day, without a zone object: what the
// database functions and the day numbers need, read without QDateTime's
// local-time conversion (which re-reads the zone on every call).
struct LocalReading {
  QDate date;
  int msecsOfDay = 0;
};

class ClockProvider {
public:
  virtual ~ClockProvider() = default;
  virtual QDateTime now() const = 0; // local time, milliseconds kept
  // The same moment as now(), broken down; providers that can read it more
  // cheaply than through a QDateTime override it.
  virtual LocalReading localNow() const {
    const QDateTime n = now();
    return {n.date(), n.time().msecsSinceStartOfDay()};
  }
};

const ClockProvider &clock();
void setClockProvider(std::shared_ptr<const ClockProvider> provider);

// A clock fixed at one moment (settable) for tests.
class FixedClock : public ClockProvider {
public:
  explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
  QDateTime now() const override { return at_; }
  void set(QDateTime at) { at_ = std::move(at); }
  void advanceMs(qint64 ms) { at_ = at_.addMSecs(ms); }

private:
  QDateTime at_;
};

} // namespace rt
