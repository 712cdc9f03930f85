#pragma once
// What both receiver threads do alike.
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

#include "common/uUtil.h"

namespace qv::channels {

// The given log, else the log file.
inline void writeLog(const std::function<void(const QString &)> &log, const QString &text) {
  if (log)
    log(text);
  else
    Log_Write(0, text);
}

// The owner's stop flag, or the thread's own destruction, asks it to end.
inline bool stopRequested(const std::atomic<bool> *stopFlag, const QThread *thread) {
  return (stopFlag && stopFlag->load()) || thread->isInterruptionRequested();
}

}  // namespace qv::channels
