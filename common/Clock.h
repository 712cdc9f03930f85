#pragma once
// The one clock of the system. Rules that depend on the date or the time of
// day (daily log file, business-day window) read it here, so a test can set
// the time instead of waiting for midnight.
#include <QDateTime>
#include <functional>

namespace qv {

class Clock {
 public:
  using Source = std::function<QDateTime()>;

  // Local date and time: the system clock unless a source is set.
  static QDateTime now();
  // The same time in parts, without building a QDateTime: for paths that run
  // for every step (a log line).
  struct Parts {
    int year, month, day, hour, minute, second, msec;
  };
  static Parts nowParts();
  // Replaces the system clock (any thread may read it); empty restores it.
  static void setSource(Source source);
};

// Sets a clock source for the lifetime of the object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock::Source source) { Clock::setSource(std::move(source)); }
  ~ScopedClock() { Clock::setSource({}); }
  ScopedClock(const ScopedClock &) = delete;
  ScopedClock &operator=(const ScopedClock &) = delete;
};

}  // namespace qv
