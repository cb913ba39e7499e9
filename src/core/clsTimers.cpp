/*
 * Measures elapsed time as the difference of two counter readings divided by the ticks per second.
 * clsTimers owns the counter and calculates in double; clsTimer keeps a start count per index and
 * narrows the result to a 32-bit whole number. Call StartTimer before reading an index, since a
 * slot never started counts from 0.
 */
#include "core/clsTimers.h"

#include "core/Variant.h"

#include <chrono>
#include <cmath>
#include <limits>

clsTimers::clsTimers()
    : counter_([] { return std::int64_t(std::chrono::steady_clock::now().time_since_epoch().count()); }) {
  using Period = std::chrono::steady_clock::period;
  // The period is num/den seconds per tick, so its inverse is the frequency: 1/1000000000 gives
  // 1000000000.
  frequency_ = Period::num == 1 ? std::int64_t(Period::den) : std::int64_t(Period::den / Period::num);
  exists_ = frequency_ > 0;
}

clsTimers::clsTimers(Counter counter, std::int64_t frequency)
    : counter_(std::move(counter)), frequency_(frequency), exists_(frequency > 0) {}

double clsTimers::SecondsElapsed(std::int64_t startCount) const {
  const std::int64_t difference = TimerCounter() - startCount;
  return static_cast<double>(difference) / static_cast<double>(frequency_);
}

double clsTimers::MillisecondsElapsed(std::int64_t startCount) const {
  const std::int64_t difference = TimerCounter() - startCount;
  return static_cast<double>(difference) / static_cast<double>(frequency_) * 1000.0;
}

double clsTimers::MicrosecondsElapsed(std::int64_t startCount) const {
  const std::int64_t difference = TimerCounter() - startCount;
  return static_cast<double>(difference) / static_cast<double>(frequency_) * 1000000.0;
}

clsTimers &gTimers() {
  static clsTimers instance;
  return instance;
}

clsTimer::clsTimer() : timers_(gTimers()) {}

clsTimer::clsTimer(const clsTimers &timers) : timers_(timers) {}

void clsTimer::StartTimer(std::int32_t index) {
  if (index < 0) {
    return;
  }
  // Growing to a higher index fills the skipped slots with 0 and keeps the start counts already
  // taken.
  if (static_cast<std::size_t>(index) >= starts_.size()) {
    starts_.resize(static_cast<std::size_t>(index) + 1, 0);
  }
  starts_[static_cast<std::size_t>(index)] = timers_.TimerCounter();
}

std::int32_t clsTimer::elapsed(std::int32_t index, double (clsTimers::*unit)(std::int64_t) const) const {
  if (index < 0 || static_cast<std::size_t>(index) >= starts_.size()) {
    return 0;
  }
  // Rounds down, so 1.9 seconds reads as 1.
  const double value = std::floor((timers_.*unit)(starts_[static_cast<std::size_t>(index)]));
  // The result is a Long: a stopwatch read long after its start overflows.
  if (!(value <= std::numeric_limits<std::int32_t>::max() && value >= std::numeric_limits<std::int32_t>::min())) {
    // Microseconds pass 2147483647 after about 35.8 minutes. NaN fails both comparisons above and
    // is raised here too, before the cast could meet it.
    rt::raise(rt::ErrOverflow);
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t clsTimer::MicrosecondsElapsed(std::int32_t index) const {
  return elapsed(index, &clsTimers::MicrosecondsElapsed);
}

std::int32_t clsTimer::MillisecondsElapsed(std::int32_t index) const {
  return elapsed(index, &clsTimers::MillisecondsElapsed);
}

std::int32_t clsTimer::SecondsElapsed(std::int32_t index) const {
  return elapsed(index, &clsTimers::SecondsElapsed);
}
