#pragma once
// The phone system: the logged-in (and simulated) agents, their states and
// calls. Ringing, answering and ending a call publish what the agent's phone
// shows and write the call log.
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "server/cti_sim/SimModel.h"

namespace qv::sim {

class SimLoop;
class EventStreams;

// An agent who logged out stays in the agent list until a restart.
struct LoggedOutAgent {
  QString key, id, kind;
  qint64 sinceMs = 0;
};

class PhoneModel {
 public:
  PhoneModel(SimLoop &loop, EventStreams &streams) : loop(loop), streams(streams) {}

  // Called when an agent becomes free for a call (state 3, no call).
  std::function<void(Agent &)> onAgentFree;
  // Called when an inbound ring timed out unanswered, after its end.
  std::function<void(const QString &key, const Call &)> onRingUnanswered;

  const Agents &all() const { return agents; }
  Agents siteAgents(const QString &key) const;
  QList<AgentListEntry> agentList(const QString &key) const;

  AgentPtr byExt(const QString &ext, const QString &key = {}) const;
  AgentPtr byId(const QString &key, const QString &id) const;
  // The agent a request names by ID and extension, when logged in.
  AgentPtr loggedAgent(const Request &r) const;
  AgentPtr shared(const Agent &a) const;

  void add(const AgentPtr &a);
  void remove(const AgentPtr &a);
  void clear();  // forgets every agent, logged out ones too

  QString newCallId();

  void setState(Agent &a, int state);
  void ringAgent(const AgentPtr &a, Call call);
  void answerCall(Agent &a);
  // Ends the agent's call; `remote` when the far end (or the system) ended it.
  void endCall(Agent &a, bool remote);
  QString ringByExt(const QString &ext, const QString &ani, const QString &dnis,
                    const QString &userData, QString *error);
  // A simulated agent hangs up a while after answering.
  void scheduleSimHangup(Agent &a);

 private:
  SimLoop &loop;
  EventStreams &streams;
  Agents agents;
  std::vector<LoggedOutAgent> loggedOut;
};

}  // namespace qv::sim
