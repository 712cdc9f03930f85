/*
 * Owns the PUB sockets for per-agent event streams and the site-wide state stream, all on the
 * loop's context with linger 0, so closing one discards unsent messages. Agent sockets are kept in
 * pubs by port, and publishTo finds one through the agent's port. State text is batched:
 * markStateDirty sets a per-key flag, and publishDirtyStates sends and clears each flagged site.
 * Every text is encoded to CP949 before it is sent.
 */
#include "server/cti_sim/EventStreams.h"

#include "platform/textcodec.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

bool EventStreams::openStatePort(QString *error) {
  const int port = loop.cfg.statePort;
  statePub.emplace(loop.ctx, zmq::socket_type::pub);
  statePub->set(zmq::sockopt::linger, 0);
  if (!loop.bind(*statePub, port, &boundStatePort)) {
    if (error) *error = QStringLiteral("cannot bind agent-state port %1").arg(port);
    return false;
  }
  return true;
}

int EventStreams::openAgentPort() {
  // Walks the range in order, skipping ports held here and ports that fail to bind. With 59401
  // already in pubs, the next agent gets 59402.
  for (int p = loop.cfg.eventPortFirst; p <= loop.cfg.eventPortLast; ++p) {
    if (pubs.count(p)) continue;
    zmq::socket_t s(loop.ctx, zmq::socket_type::pub);
    s.set(zmq::sockopt::linger, 0);
    if (loop.bind(s, p, nullptr)) {
      pubs.emplace(p, std::move(s));
      return p;
    }
  }
  return 0;
}

void EventStreams::closeAll() {
  pubs.clear();
  statePub.reset();
}

void EventStreams::sendPub(zmq::socket_t &s, const QString &text) {
  const QByteArray b = qv::cp949::fromUnicode(text);
  try {
    // dontwait keeps a send from blocking the worker thread; a zmq error is logged and the message
    // is lost.
    s.send(zmq::buffer(b.constData(), size_t(b.size())), zmq::send_flags::dontwait);
  } catch (const zmq::error_t &e) {
    loop.log(QStringLiteral("publish failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

void EventStreams::publishTo(const Agent &a, const QString &text) {
  // Agents with port 0, or whose port has been closed, are skipped quietly.
  if (a.simulated || !a.port || silent) return;
  auto it = pubs.find(a.port);
  if (it == pubs.end()) return;
  loop.log(QStringLiteral("PUB %1 >> %2").arg(a.port).arg(text));
  sendPub(it->second, text);
}

void EventStreams::agentEvent(const Agent &a, int code, const QStringList &fields) {
  publishTo(a, agentEventText(a.key, a.ext, code, fields, loop.cfg.brackets));
}

void EventStreams::publishDirtyStates(
    const Agents &agents, const std::function<QueueCounters(const QString &)> &counters) {
  for (auto &[k, dirty] : stateDirty)
    if (dirty) publishState(k, agents, counters(k));
}

void EventStreams::publishState(const QString &key, const Agents &agents,
                                const QueueCounters &c) {
  // The flag is cleared before the silent check, so changes marked while silenced or before the
  // port opened are never sent later.
  stateDirty[key] = false;
  if (silent || !statePub) return;
  QList<AgentStateEntry> list;
  for (const auto &a : agents) {
    if (a->key != key || a->kind == QLatin1String("administrators")) continue;
    // Administrators are left out. The other party is filled only when a call exists and inCall
    // accepts the state.
    list << AgentStateEntry{a->id, a->ext, a->state, int((nowMs() - a->sinceMs) / 1000),
                            a->call && inCall(a->state) ? otherParty(*a->call) : QString()};
  }
  sendPub(*statePub, agentStateText(key, c.loggedIn, c.waitingAgents, c.waitingCustomers, list));
}

}  // namespace qv::sim
