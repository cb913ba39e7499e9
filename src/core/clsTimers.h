#pragma once
// Elapsed times on the monotonic high-resolution counter, never on the wall
// clock. clsTimers is the one shared access to the counter; clsTimer is a
// caller's own stopwatch with several start points under whole-number indexes.

#include <cstdint>
#include <functional>
#include <vector>

class clsTimers {
public:
  using Counter = std::function<std::int64_t()>;

  // The steady clock of the C++ library: its tick count and ticks per second.
  clsTimers();
  // Any counter and frequency; a test drives a counter of its own.
  clsTimers(Counter counter, std::int64_t frequency);

  bool DoesMicrosecondTimerExist() const { return exists_; }
  std::int64_t TimerCounter() const { return counter_(); }
  std::int64_t TimerFrequency() const { return frequency_; }
  double MicrosecondsElapsed(std::int64_t startCount) const;
  double MillisecondsElapsed(std::int64_t startCount) const;
  double SecondsElapsed(std::int64_t startCount) const;

private:
  Counter counter_;
  std::int64_t frequency_ = 0;
  bool exists_ = false;
};

// The shared counter access, created on first use.
clsTimers &gTimers();

class clsTimer {
public:
  // Reads the shared counter; a test passes its own clsTimers (kept by reference).
  clsTimer();
  explicit clsTimer(const clsTimers &timers);

  std::int32_t MicrosecondsElapsed(std::int32_t index) const;
  std::int32_t MillisecondsElapsed(std::int32_t index) const;
  std::int32_t SecondsElapsed(std::int32_t index) const;
  void StartTimer(std::int32_t index);

private:
  std::int32_t elapsed(std::int32_t index, double (clsTimers::*unit)(std::int64_t) const) const;

  const clsTimers &timers_;
  std::vector<std::int64_t> starts_{0};
};
