#include "server/cti_sim/SessionRequests.h"

#include "server/cti_sim/EventStreams.h"
#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/QueueModel.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

QString SessionRequests::login(const Request &r) {
  const auto done = [&](int code) { return replyText(r.key, code); };
  if (loginResult) return done(loginResult);
  const QString id = r.args.at(0), ext = r.args.at(2);
  if (!isDigits(ext)) return done(L_NO_EXTEN);
  auto onExt = phones.byExt(ext, r.key);
  auto withId = phones.byId(r.key, id);
  if ((onExt && onExt->id != id) || (withId && withId->ext != ext) || (onExt && onExt->simulated))
    return done(L_IN_USE);
  AgentPtr a = onExt;
  if (!a) {
    const int port = streams.openAgentPort();
    if (!port) return done(L_SYSTEM);
    a = std::make_shared<Agent>();
    a->key = r.key;
    a->id = id;
    a->ext = ext;
    a->port = port;
    phones.add(a);
  }
  // A repeated login (client recovering) keeps the port but restarts the
  // agent as freshly logged in.
  if (a->call) phones.endCall(*a, true);
  a->state = 1;
  a->sinceMs = nowMs();
  ++a->seq;
  streams.markStateDirty(a->key);
  // Whatever is published before the client's subscriber has joined is
  // lost, so the confirmation waits for the settle delay.
  loop.afterFor(a, loop.cfg.settleMs, [this](Agent &x) {
    streams.agentEvent(x, E_CONNECTED, {x.id});
    queue.publish(x.key, &x);
  });
  loop.log(QStringLiteral("login %1/%2 -> event port %3").arg(id, ext).arg(a->port));
  return done(a->port);
}

QString SessionRequests::logout(const Request &r) {
  // A forced result refuses the logout: the agent stays logged in.
  if (logoutResult) return replyText(r.key, logoutResult);
  // Logging out an agent we do not know is still a success, so a client
  // that recovers after a server restart is not stuck retrying.
  if (auto a = phones.loggedAgent(r)) phones.remove(a);
  return replyText(r.key, R_DONE);
}

std::optional<QString> SessionRequests::handle(const Request &r, const AgentPtr &a) {
  const auto done = [&](int code) { return replyText(r.key, code); };
  switch (r.code) {
    case LIVE:
      return done(R_DONE);
    case CHANGE_STATE: {
      bool ok = false;
      const int st = r.args.at(2).toInt(&ok);
      if (!ok) return done(R_PARAM);
      if (!selectableState(st)) return done(R_BAD_STATE);
      if (busyForCall(*a)) return done(R_CANT_CHANGE);
      phones.setState(*a, st);
      return done(R_DONE);
    }
    case SET_CALLER_ID:
      a->callerId = r.args.at(2);
      return done(R_DONE);
    case AGENT_LIST: {
      const auto list = phones.agentList(r.key);
      streams.publishTo(*a, agentListEventText(r.key, a->ext, list));
      // A server that sends the list on the event stream only.
      if (!agentListInReply) return done(R_DONE);
      return agentListReply(r.key, list);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace qv::sim
