/*
 * Runs the simulator's worker loop: other threads queue tasks under a mutex and write to a
 * non-blocking pipe, and the loop drains the pipe and runs the tasks it swapped out. The loop also
 * holds timers ordered by due time. The log sinks are copied under their own mutex and called
 * outside it.
 */
#include "server/cti_sim/SimLoop.h"

#include <QDateTime>

#include <fcntl.h>

namespace qv::sim {

bool SimLoop::openWake() {
  // Non-blocking, so the drain in runTasks stops on an empty pipe, and a write to a full pipe
  // fails while the loop is still woken.
  return ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0;
}

void SimLoop::closeWake() {
  for (int &fd : wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SimLoop::wakeUp() {
  const char b = 1;
  [[maybe_unused]] auto n = ::write(wake[1], &b, 1);
}

void SimLoop::setAccepting(bool on) {
  QMutexLocker lock(&taskMutex);
  accepting = on;
}

void SimLoop::runTasks() {
  char buf[64];
  // The pipe is drained before the swap, so a task queued afterwards writes a new byte and wakes
  // the loop again.
  while (::read(wake[0], buf, sizeof buf) > 0) {
  }
  std::deque<std::function<void()>> todo;
  {
    QMutexLocker lock(&taskMutex);
    todo.swap(tasks);
  }
  for (auto &t : todo) t();
}

void SimLoop::setLogSink(std::function<void(const QString &)> s) {
  QMutexLocker lock(&sinkMutex);
  sink = std::move(s);
}

void SimLoop::setCallLogSink(std::function<void(const CallLogEvent &)> s) {
  QMutexLocker lock(&sinkMutex);
  callLogSink = std::move(s);
}

void SimLoop::log(const QString &line) {
  std::function<void(const QString &)> s;
  {
    QMutexLocker lock(&sinkMutex);
    s = sink;
  }
  // Called on a copy with no lock held, so a sink may replace the sinks without deadlock.
  if (s) s(QDateTime::currentDateTime().toString(QStringLiteral("[hh:mm:ss.zzz] ")) + line);
}

void SimLoop::callLog(CallLogEvent::Step step, const Agent &a, const Call &c) {
  std::function<void(const CallLogEvent &)> s;
  {
    QMutexLocker lock(&sinkMutex);
    s = callLogSink;
  }
  if (!s || c.kind == CallKind::Internal) return;
  CallLogEvent e;
  e.step = step;
  e.key = a.key;
  e.callId = c.id;
  e.agentId = a.id;
  e.outbound = c.placed;
  e.ani = c.ani;
  e.dnis = c.dnis;
  e.serviceNo = c.serviceNo;
  e.connected = c.connected;
  e.atMs = nowMs();
  e.queuedMs = c.queuedSinceMs;
  s(e);
}

void SimLoop::after(int ms, std::function<void()> fn) {
  // Negative delays become zero; timers with equal due times fire in scheduling order.
  timers.emplace(Clock::now() + std::chrono::milliseconds(std::max(0, ms)), std::move(fn));
}

void SimLoop::afterFor(const AgentPtr &a, int ms, std::function<void(Agent &)> fn) {
  std::weak_ptr<Agent> w = a;
  const quint64 seq = a->seq;
  after(ms, [w, seq, fn = std::move(fn)] {
    // Skipped once the agent is gone or its seq has moved on.
    if (auto p = w.lock(); p && p->seq == seq) fn(*p);
  });
}

void SimLoop::runDueTimers(Clock::time_point now) {
  while (!timers.empty() && timers.begin()->first <= now) {
    // The entry is removed before the call, so a callback may add or clear timers.
    auto fn = std::move(timers.begin()->second);
    timers.erase(timers.begin());
    fn();
  }
}

std::optional<Clock::time_point> SimLoop::nextTimer() const {
  if (timers.empty()) return std::nullopt;
  return timers.begin()->first;
}

bool SimLoop::bind(zmq::socket_t &s, int port, int *bound) {
  try {
    const QString ep =
        QStringLiteral("tcp://%1:%2")
            .arg(cfg.bindAddress, port ? QString::number(port) : QStringLiteral("*"));
    s.bind(ep.toStdString());
    const std::string last = s.get(zmq::sockopt::last_endpoint);
    if (bound) *bound = QString::fromStdString(last).section(QLatin1Char(':'), -1).toInt();
    return true;
  } catch (const zmq::error_t &e) {
    log(QStringLiteral("bind %1 failed: %2").arg(port).arg(QString::fromUtf8(e.what())));
    return false;
  }
}

}  // namespace qv::sim
