/*
 * Keeps the logged-in agents as shared pointers plus a list of agents who logged out, and moves
 * agents through the ring, answer and end of calls. Every transition ends in setState, which
 * stamps sinceMs, raises seq, publishes a state event and marks the site's state text dirty.
 * ringAgent, answerCall and endCall also write the call log and schedule follow-ups through
 * loop.afterFor. Internal calls link two agents through a weak peer, and each side touches the
 * other only while it still holds the same call ID.
 */
#include "server/cti_sim/PhoneModel.h"

#include <unistd.h>

#include <atomic>

#include "server/cti_sim/EventStreams.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

namespace {

// Call IDs are call-log numbers, which the agent's log view keeps in 32
// bits: ten digits from 1000000000 up, counted by one sequence for every
// simulator of the process. It starts from the clock (four a second since
// 2020: a restarted simulator goes on above the numbers it gave before) and
// the process ID (programs started in the same second use lanes 4096 apart),
// so simulators writing one call log do not reuse each other's numbers.
std::atomic<qint64> &callIdSequence() {
  // For example, process ID 1500 gives lane 476, which adds 1949696 to the clock part.
  static std::atomic<qint64> seq{(QDateTime::currentSecsSinceEpoch() - 1577836800) * 4 +
                                 qint64(::getpid() % 1024) * 4096};
  return seq;
}

}  // namespace

Agents PhoneModel::siteAgents(const QString &key) const {
  Agents out;
  for (const auto &a : agents)
    if (a->key == key) out.push_back(a);
  return out;
}

QList<AgentListEntry> PhoneModel::agentList(const QString &key) const {
  QList<AgentListEntry> out;
  for (const auto &a : agents) {
    if (a->key != key) continue;
    AgentListEntry e;
    e.agentId = a->id;
    e.kind = a->kind;
    e.exten = a->ext;
    e.state = a->state;
    e.seconds = int((nowMs() - a->sinceMs) / 1000);
    out << e;
  }
  // Extensions are taken at login, so one who logged out has none.
  for (const LoggedOutAgent &g : loggedOut) {
    if (g.key != key) continue;
    AgentListEntry e;
    e.agentId = g.id;
    e.kind = g.kind;
    e.loggedIn = false;
    e.state = 0;
    e.seconds = int((nowMs() - g.sinceMs) / 1000);
    out << e;
  }
  return out;
}

AgentPtr PhoneModel::byExt(const QString &ext, const QString &key) const {
  for (const auto &a : agents)
    if (a->ext == ext && (key.isEmpty() || a->key == key)) return a;
  return nullptr;
}

AgentPtr PhoneModel::byId(const QString &key, const QString &id) const {
  for (const auto &a : agents)
    if (a->key == key && a->id == id) return a;
  return nullptr;
}

// args[0] must be the agent's id and args[1] its extension, both on a non-simulated agent of the
// request's key.
AgentPtr PhoneModel::loggedAgent(const Request &r) const {
  auto a = byExt(r.args.value(1), r.key);
  return a && a->id == r.args.value(0) && !a->simulated ? a : nullptr;
}

// Linear search that turns a reference back into the owning pointer for afterFor. It returns null
// once the agent has been removed.
AgentPtr PhoneModel::shared(const Agent &a) const {
  for (const auto &p : agents)
    if (p.get() == &a) return p;
  return nullptr;
}

// Logging back in drops the matching logged-out entry, so agentList does not list the agent twice.
void PhoneModel::add(const AgentPtr &a) {
  agents.push_back(a);
  std::erase_if(loggedOut,
                [&](const LoggedOutAgent &g) { return g.key == a->key && g.id == a->id; });
}

void PhoneModel::remove(const AgentPtr &a) {
  // The call ends as a remote end first, so its events still go out on the port closed next.
  if (a->call) endCall(*a, true);
  ++a->seq;
  streams.closeAgentPort(a->port);
  std::erase(agents, a);
  loggedOut.push_back({a->key, a->id, a->kind, nowMs()});
  streams.markStateDirty(a->key);
  loop.log(QStringLiteral("logout %1/%2").arg(a->id, a->ext));
}

void PhoneModel::clear() {
  // Unlike remove, this writes no call log, no end events and no logged-out entries.
  for (const auto &a : agents) ++a->seq;
  agents.clear();
  loggedOut.clear();
}

QString PhoneModel::newCallId() {
  // IDs run from 1000000000 to 2147483646; a sequence value of exactly span wraps back to
  // 1000000000.
  constexpr qint64 first = 1000000000, span = 2147483647 - first;
  return QString::number(first + callIdSequence()++ % span);
}

void PhoneModel::setState(Agent &a, int state) {
  a.state = state;
  a.sinceMs = nowMs();
  ++a.seq;
  streams.agentEvent(a, E_STATE, {QString::number(state)});
  streams.markStateDirty(a.key);
  // onAgentFree fires on every set to 3 without a call, even when the agent was already in 3.
  if (state == 3 && !a.call && onAgentFree) onAgentFree(a);
}

void PhoneModel::ringAgent(const AgentPtr &a, Call call) {
  if (call.id.isEmpty()) call.id = newCallId();
  if (call.userData.isEmpty()) {
    const int waited = call.queuedSinceMs ? int((nowMs() - call.queuedSinceMs) / 1000) : 0;
    call.userData =
        ringUserData(call.id, call.ani, call.dnis, call.serviceNo, waited, QStringLiteral("0"));
  }
  // This is what unanswered and internal calls restore: 3 when the agent was already in a call
  // state or in 25, otherwise the current state.
  a->stateBeforeCall = inCall(a->state) || a->state == 25 ? 3 : a->state;
  a->call = call;
  loop.callLog(CallLogEvent::Ring, *a, call);
  streams.agentEvent(*a, E_RING, {call.id, call.ani, call.dnis, call.userData});
  setState(*a, 7);
  // Simulated agents answer after 1 to 3 s. For others, a ring timeout ends the call as a remote
  // end, and an inbound call then goes to onRingUnanswered.
  if (a->simulated) {
    loop.afterFor(a, loop.randBetween(1000, 3000), [this](Agent &x) { answerCall(x); });
  } else if (loop.cfg.ringTimeoutMs > 0) {
    loop.afterFor(a, loop.cfg.ringTimeoutMs, [this](Agent &x) {
      loop.log(QStringLiteral("ring on %1 not answered").arg(x.ext));
      const Call c = *x.call;
      endCall(x, true);
      if (c.kind == CallKind::Inbound && onRingUnanswered) onRingUnanswered(x.key, c);
    });
  }
}

void PhoneModel::answerCall(Agent &a) {
  // Only a call still ringing in state 7 can be answered.
  if (!a.call || a.state != 7) return;
  a.call->connected = true;
  // Internal calls put both sides in 21 and log no Answer; other calls log Answer and go to 4.
  if (a.call->kind == CallKind::Internal) {
    setState(a, 21);
    if (auto p = a.call->peer.lock(); p && p->call && p->call->id == a.call->id) {
      p->call->connected = true;
      setState(*p, 21);
    }
  } else {
    loop.callLog(CallLogEvent::Answer, a, *a.call);
    setState(a, 4);
  }
  if (a.simulated) scheduleSimHangup(a);
}

void PhoneModel::scheduleSimHangup(Agent &a) {
  if (auto p = shared(a))
    loop.afterFor(p, loop.randBetween(15000, 60000), [this](Agent &x) { endCall(x, false); });
}

void PhoneModel::endCall(Agent &a, bool remote) {
  if (!a.call) return;
  const Call c = *a.call;
  const EndEvents ends = loop.cfg.endEvents;
  // The call is cleared first, so when the peer's endCall looks back here it finds no matching
  // call and stops.
  a.call.reset();
  loop.callLog(CallLogEvent::End, a, c);
  // A remote end sends the end codes endEvents allows, so with Both it sends E_CALL_END2 then
  // E_CALL_END. A local end sends exactly one.
  if (remote) {
    if (ends != EndEvents::Only30004) streams.agentEvent(a, E_CALL_END2, {c.id});
    if (ends != EndEvents::Only30006) streams.agentEvent(a, E_CALL_END, {c.id});
  } else {
    streams.agentEvent(a, ends == EndEvents::Only30006 ? E_CALL_END2 : E_CALL_END, {c.id});
  }
  int next = loop.cfg.afterCallState;
  // Only a connected external call goes to afterCallState.
  if (!c.connected || c.kind == CallKind::Internal) next = a.stateBeforeCall;
  setState(a, next);
  if (auto p = c.peer.lock(); p && p->call && p->call->id == c.id) endCall(*p, true);
  // A simulated agent left outside 3 returns to it after 4 to 12 s.
  if (a.simulated && a.state != 3)
    if (auto p = shared(a))
      loop.afterFor(p, loop.randBetween(4000, 12000), [this](Agent &x) { setState(x, 3); });
}

QString PhoneModel::ringByExt(const QString &ext, const QString &ani, const QString &dnis,
                              const QString &userData, QString *error) {
  auto a = byExt(ext);
  if (!a) {
    if (error) *error = QStringLiteral("no agent on %1").arg(ext);
    return {};
  }
  // Refused while the agent holds a call, is in a call state, or is in state 7, which ringAgent
  // sets.
  if (a->call || inCall(a->state) || a->state == 7) {
    if (error) *error = QStringLiteral("%1 is busy").arg(ext);
    return {};
  }
  Call c;
  c.ani = ani;
  c.dnis = dnis;
  // For example, dnis 0215881003 gives service 1003.
  c.serviceNo = dnis.right(4);
  c.userData = userData;
  ringAgent(a, c);
  return a->call->id;
}

}  // namespace qv::sim
