/*
 * Keeps each site's waiting calls and turns them, with the agents PhoneModel holds, into the queue
 * counters and queue text sent on the agents' event streams. set, deliverForced and requeue
 * republish the site through publish; set also marks the agent-state stream dirty.
 */
#include "server/cti_sim/QueueModel.h"

#include "server/cti_sim/EventStreams.h"
#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

QList<QueuedCall> QueueModel::calls(const QString &key) const {
  const auto it = queues.find(key);
  return it == queues.end() ? QList<QueuedCall>{} : it->second;
}

void QueueModel::set(const QString &key, QList<QueuedCall> q) {
  for (QueuedCall &c : q) {
    // Only missing values are filled: an empty ID gets a fresh one from PhoneModel, and a zero
    // time becomes now.
    if (c.callId.isEmpty()) c.callId = phones.newCallId();
    if (!c.sinceMs) c.sinceMs = nowMs();
  }
  queues[key] = q;
  publish(key);
  streams.markStateDirty(key);
}

int QueueModel::total() const {
  int n = 0;
  for (const auto &[k, q] : queues) n += int(q.size());
  return n;
}

// Waiting agents are those in state 3, busy ones those in any in-call state; waits floor to whole
// seconds, so a call queued 2,900 ms ago counts 2. With no forAgent, forMe stays 0.
QueueCounters QueueModel::counters(const QString &key, const Agent *forAgent) const {
  QueueCounters c;
  for (const auto &a : phones.all()) {
    if (a->key != key) continue;
    ++c.loggedIn;
    if (a->state == 3) ++c.waitingAgents;
    if (inCall(a->state)) ++c.busyAgents;
  }
  const auto it = queues.find(key);
  if (it != queues.end()) {
    c.waitingCustomers = int(it->second.size());
    for (const QueuedCall &q : it->second) {
      c.longestWaitSec = std::max(c.longestWaitSec, int((nowMs() - q.sinceMs) / 1000));
      if (forAgent && q.agentIds.contains(forAgent->id)) ++c.forMe;
    }
  }
  return c;
}

void QueueModel::publish(const QString &key, const Agent *only) {
  // The queue text is built once for the site and the counters per agent, since forMe differs;
  // simulated agents get neither.
  const QStringList info = queueInfoFields(key, calls(key));
  const bool brackets = loop.cfg.brackets;
  for (const auto &a : phones.all()) {
    if (a->key != key || a->simulated || (only && only != a.get())) continue;
    streams.publishTo(*a, siteEventText(key, E_QUEUE_COUNTERS,
                                        queueCounterFields(counters(key, a.get())), brackets));
    streams.publishTo(*a, siteEventText(key, E_QUEUE_INFO, info, brackets));
  }
}

void QueueModel::deliverForced(Agent &a) {
  auto &q = queues[a.key];
  for (int i = 0; i < q.size(); ++i) {
    // Only a forced call meant for this agent alone matches, and only the first such call is
    // delivered.
    if (!q.at(i).forced || q.at(i).agentIds != QStringList{a.id}) continue;
    const QueuedCall qc = q.takeAt(i);
    if (auto p = phones.shared(a)) phones.ringAgent(p, callFromQueue(qc));
    publish(a.key);
    return;
  }
}

std::optional<QueuedCall> QueueModel::takeByAni(const QString &key, const QString &ani) {
  auto &q = queues[key];
  for (int i = 0; i < q.size(); ++i)
    if (q.at(i).ani == ani) return q.takeAt(i);
  return std::nullopt;
}

void QueueModel::requeue(const QString &key, const Call &c) {
  QueuedCall q;
  q.callId = c.id;
  q.ani = c.ani;
  q.dnis = c.dnis;
  q.serviceNo = c.serviceNo;
  // Keeps the original queue time so the wait shown continues.
  q.sinceMs = c.queuedSinceMs ? c.queuedSinceMs : nowMs();
  for (const auto &a : phones.siteAgents(key)) q.agentIds << a->id;
  queues[key].prepend(q);
  publish(key);
}

}  // namespace qv::sim
