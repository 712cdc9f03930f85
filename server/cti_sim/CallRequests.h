#pragma once
// Commands on calls: answer, hang up, hold, mute, transfer, dial, intercept
// (a colleague's call or a waiting one) and recording playback.
#include <QString>

#include <optional>

#include "server/cti_sim/SimModel.h"

namespace qv::sim {

class SimLoop;
class PhoneModel;
class QueueModel;

class CallRequests {
 public:
  CallRequests(SimLoop &loop, PhoneModel &phones, QueueModel &queue)
      : loop(loop), phones(phones), queue(queue) {}

  // The reply to a command of this family from the logged-in agent `a`;
  // nothing for a command of another family.
  std::optional<QString> handle(const Request &r, const AgentPtr &a);

 private:
  int forceIntercept(const Request &r, const AgentPtr &a);
  int interceptQueued(const Request &r, const AgentPtr &a);
  int transfer(const AgentPtr &a, const QString &target, const QString &targetId);
  int makeCall(const AgentPtr &a, const QString &number);

  SimLoop &loop;
  PhoneModel &phones;
  QueueModel &queue;
};

}  // namespace qv::sim
