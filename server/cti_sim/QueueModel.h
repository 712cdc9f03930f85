#pragma once
// The waiting calls of each site and the queue counters and queue text that
// go out on the agents' event streams.
#include <QList>
#include <QString>

#include <map>
#include <optional>

#include "server/cti_sim/SimModel.h"

namespace qv::sim {

class SimLoop;
class EventStreams;
class PhoneModel;

class QueueModel {
 public:
  QueueModel(SimLoop &loop, EventStreams &streams, PhoneModel &phones)
      : loop(loop), streams(streams), phones(phones) {}

  QList<QueuedCall> &of(const QString &key) { return queues[key]; }
  QList<QueuedCall> calls(const QString &key) const;
  // Replaces a site's queue; calls without ID or time get them now.
  void set(const QString &key, QList<QueuedCall> calls);
  void clear() { queues.clear(); }
  int total() const;

  QueueCounters counters(const QString &key, const Agent *forAgent) const;
  // To every logged-in agent of the site, or to `only`.
  void publish(const QString &key, const Agent *only = nullptr);

  // A call a forced transfer left waiting for this agent rings at him.
  void deliverForced(Agent &a);
  // The waiting call from `ani`, taken out of the queue.
  std::optional<QueuedCall> takeByAni(const QString &key, const QString &ani);
  // An unanswered call goes back to the head of the queue, for every agent.
  void requeue(const QString &key, const Call &c);

 private:
  SimLoop &loop;
  EventStreams &streams;
  PhoneModel &phones;
  std::map<QString, QList<QueuedCall>> queues;  // key -> waiting calls
};

}  // namespace qv::sim
