#include "core/Clock.h"

namespace rt {

namespace {
class SystemClock : public ClockProvider {
public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

std::shared_ptr<const ClockProvider> &current() {
  static std::shared_ptr<const ClockProvider> p = std::make_shared<SystemClock>();
  return p;
}
} // namespace

const ClockProvider &clock() { return *current(); }

void setClockProvider(std::shared_ptr<const ClockProvider> provider) {
  current() = provider ? std::move(provider) : std::make_shared<SystemClock>();
}

} // namespace rt
