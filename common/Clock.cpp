/*
 * Serves the local time from the system clock or from a replaceable source function, kept in
 * function-local statics behind a mutex. An atomic flag records whether a source is set, so the
 * usual path reads the system clock without locking. setSource writes the flag and the source
 * under the lock, and now() copies the source out under it before calling it, so the call itself
 * runs unlocked.
 */
#include "common/Clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <ctime>

namespace qv {

namespace {
QMutex &sourceMutex() {
  static QMutex m;
  return m;
}
Clock::Source &sourceSlot() {
  static Clock::Source s;
  return s;
}
std::atomic<bool> &sourceSet() {
  static std::atomic<bool> set{false};
  return set;
}
}  // namespace

QDateTime Clock::now() {
  if (!sourceSet().load(std::memory_order_acquire)) return QDateTime::currentDateTime();
  Source source;
  {
    QMutexLocker lock(&sourceMutex());
    source = sourceSlot();
  }
  // The source may have been cleared between the flag check and the copy, so an empty copy falls
  // back to the system clock.
  return source ? source() : QDateTime::currentDateTime();
}

Clock::Parts Clock::nowParts() {
  if (sourceSet().load(std::memory_order_acquire)) {
    const QDateTime t = now();
    const QDate d = t.date();
    const QTime h = t.time();
    return {d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second(), h.msec()};
  }
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // The local calendar is worked out once a second per thread.
  thread_local time_t cachedSecond = -1;
  thread_local std::tm local{};
  if (ts.tv_sec != cachedSecond) {
    ::localtime_r(&ts.tv_sec, &local);
    cachedSecond = ts.tv_sec;
  }
  // A leap second's tm_sec of 60 is clamped to 59, and nanoseconds become milliseconds: 123456789
  // ns gives 123.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         std::min(local.tm_sec, 59), int(ts.tv_nsec / 1000000)};
}

void Clock::setSource(Source source) {
  QMutexLocker lock(&sourceMutex());
  sourceSet().store(bool(source), std::memory_order_release);
  sourceSlot() = std::move(source);
}

}  // namespace qv
