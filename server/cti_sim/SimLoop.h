#pragma once
// The simulator's worker thread: the settings, the random source, timers, the
// log and call-log sinks, and the queue of tasks that other threads hand in.
// Every other part of the simulator runs on this thread.
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <thread>
#include <zmq.hpp>

#include "server/cti_sim/CtiSimulator.h"
#include "server/cti_sim/SimModel.h"

namespace qv::sim {

using Clock = std::chrono::steady_clock;

class SimLoop {
 public:
  explicit SimLoop(SimConfig c) : cfg(std::move(c)), rng(cfg.seed) {}

  SimConfig cfg;
  std::mt19937 rng;
  zmq::context_t ctx{1};

  // ---- cross-thread ------------------------------------------------------
  std::thread thread;
  std::thread::id loopId;
  std::atomic<bool> quit{false};
  std::atomic<bool> running{false};
  int wake[2] = {-1, -1};

  bool openWake();
  void closeWake();
  void wakeUp();
  void setAccepting(bool on);
  void runTasks();

  // Runs f on the worker thread and waits for its result.
  template <class F>
  auto invoke(F &&f) -> decltype(f()) {
    using R = decltype(f());
    if (std::this_thread::get_id() == loopId) return f();
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto fut = task->get_future();
    {
      QMutexLocker lock(&taskMutex);
      if (!accepting) {
        lock.unlock();
        (*task)();
        return fut.get();
      }
      tasks.emplace_back([task] { (*task)(); });
    }
    wakeUp();
    return fut.get();
  }

  // ---- sinks ---------------------------------------------------------------
  void setLogSink(std::function<void(const QString &)> s);
  void setCallLogSink(std::function<void(const CallLogEvent &)> s);
  void log(const QString &line);
  // The call log of customers' calls; calls between two agents are none.
  void callLog(CallLogEvent::Step step, const Agent &a, const Call &c);

  // ---- timers --------------------------------------------------------------
  void after(int ms, std::function<void()> fn);
  // A timer that only fires while the agent is unchanged since scheduling.
  void afterFor(const AgentPtr &a, int ms, std::function<void(Agent &)> fn);
  void runDueTimers(Clock::time_point now);
  void clearTimers() { timers.clear(); }
  std::optional<Clock::time_point> nextTimer() const;

  int randBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Binds on the configured address; port 0 takes any free port.
  bool bind(zmq::socket_t &s, int port, int *bound);

 private:
  QMutex taskMutex;
  std::deque<std::function<void()>> tasks;
  bool accepting = false;
  mutable QMutex sinkMutex;
  std::function<void(const QString &)> sink;
  std::function<void(const CallLogEvent &)> callLogSink;
  std::multimap<Clock::time_point, std::function<void()>> timers;
};

}  // namespace qv::sim
