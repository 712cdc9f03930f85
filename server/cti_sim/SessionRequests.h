#pragma once
// Commands of an agent's session: login, logout, keep-alive, state changes,
// the agent list and the caller ID. Answers the reply text.
#include <QString>

#include <optional>

#include "server/cti_sim/SimModel.h"

namespace qv::sim {

class SimLoop;
class EventStreams;
class PhoneModel;
class QueueModel;

class SessionRequests {
 public:
  SessionRequests(SimLoop &loop, EventStreams &streams, PhoneModel &phones, QueueModel &queue)
      : loop(loop), streams(streams), phones(phones), queue(queue) {}

  int loginResult = 0;   // forced login result; 0 = normal
  int logoutResult = 0;  // logouts answer this and keep the agent; 0 = normal
  bool agentListInReply = true;

  QString login(const Request &r);
  QString logout(const Request &r);
  // The reply to a command of this family from the logged-in agent `a`;
  // nothing for a command of another family.
  std::optional<QString> handle(const Request &r, const AgentPtr &a);

 private:
  SimLoop &loop;
  EventStreams &streams;
  PhoneModel &phones;
  QueueModel &queue;
};

}  // namespace qv::sim
