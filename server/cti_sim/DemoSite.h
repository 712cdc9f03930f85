#pragma once
// The scenarios: "demo", a busy site whose simulated colleagues take calls
// from a queue that fills and drains by itself; "site", the same colleagues,
// changed only from outside. The seed decides how the site starts and goes on.
#include <QString>

#include <utility>

namespace qv::sim {

class SimLoop;
class PhoneModel;
class QueueModel;
class EventStreams;

class DemoSite {
 public:
  DemoSite(SimLoop &loop, EventStreams &streams, PhoneModel &phones, QueueModel &queue)
      : loop(loop), streams(streams), phones(phones), queue(queue) {}

  bool isDemo() const;
  // "site": the demo's colleagues, changed only from outside (benchmarks).
  bool seedsSite() const;

  // Logs the colleagues in, some of them on a call or on a break.
  void seed();
  // One second of the demo: callers arrive and give up, free colleagues take
  // the oldest call, some go on a break.
  void tick();

 private:
  QString demoAni();
  std::pair<QString, QString> demoService();

  SimLoop &loop;
  EventStreams &streams;
  PhoneModel &phones;
  QueueModel &queue;
};

}  // namespace qv::sim
