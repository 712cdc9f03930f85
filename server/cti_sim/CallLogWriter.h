#pragma once
// Writes the simulator's calls into the call centre's call log (cti_call_log),
// as the site's CTI server does: a row at the ring, the answer time when the
// agent answers, the end time and the result when the call ends. Its own
// database account, never the agents'. The simulator's worker thread only
// queues; a thread of this class talks to the database, so a slow or stopped
// server never holds up a ring.
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "data/DbConnection.h"
#include "server/cti_sim/CtiSimulator.h"

namespace qv::sim {

class CallLogWriter {
 public:
  // The account "mv36_cti" of scripts/db-up, unless told otherwise.
  static constexpr const char *DEFAULT_USER = "mv36_cti";

  explicit CallLogWriter(db::DbTarget target);
  ~CallLogWriter();  // writes what is queued (bounded by the recipe's timeouts), then ends
  CallLogWriter(const CallLogWriter &) = delete;
  CallLogWriter &operator=(const CallLogWriter &) = delete;

  // Failures (connection, statement) go here; called on the writer's thread.
  void setLogSink(std::function<void(const QString &)> sink);
  // Queues one step; safe from any thread.
  void write(const CallLogEvent &e);
  // Waits until everything queued so far is written or dropped; false on timeout.
  bool flush(int timeoutMs);
  // Steps written / dropped after an error, so far.
  int written() const;
  int failed() const;

 private:
  void run();
  bool store(const CallLogEvent &e, QString *error);
  void log(const QString &line);

  db::DbTarget m_target;
  db::Connection m_conn;  // the writer thread's only
  std::function<void(const QString &)> m_sink;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::deque<CallLogEvent> m_queue;
  bool m_busy = false;
  bool m_quit = false;
  int m_written = 0;
  int m_failed = 0;
  std::thread m_thread;
};

}  // namespace qv::sim
