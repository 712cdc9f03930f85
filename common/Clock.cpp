#include "common/Clock.h"

#include <QMutex>
#include <QMutexLocker>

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
}  // namespace

QDateTime Clock::now() {
  Source source;
  {
    QMutexLocker lock(&sourceMutex());
    source = sourceSlot();
  }
  return source ? source() : QDateTime::currentDateTime();
}

void Clock::setSource(Source source) {
  QMutexLocker lock(&sourceMutex());
  sourceSlot() = std::move(source);
}

}  // namespace qv
