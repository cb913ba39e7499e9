#pragma once
// The one source of the current local date and time, replaceable in tests so
// that nothing depends on the real clock.

#include <QDateTime>
#include <memory>

namespace rt {

class ClockProvider {
public:
  virtual ~ClockProvider() = default;
  virtual QDateTime now() const = 0; // local time, milliseconds kept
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
