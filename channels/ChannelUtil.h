#pragma once
// What both receiver threads do alike.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>

#include "common/uUtil.h"

namespace qv::channels {

// A stream message above this size is no event of the server's: it is
// dropped where it arrives, so it never holds the console's thread.
constexpr size_t MAX_MESSAGE_BYTES = 1 << 20;

// The log line of a dropped message: its size and its beginning.
inline QString droppedMessageLine(const char *what, const char *data, size_t size) {
  return QStringLiteral("%1 : 너무 큰 메시지 버림 (%2 bytes): ")
             .arg(QLatin1String(what))
             .arg(qulonglong(size)) +
         QString::fromLatin1(QByteArray(data, qsizetype(std::min<size_t>(size, 200))).toPercentEncoding(" ,[]{}~|"));
}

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
