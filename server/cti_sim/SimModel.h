#pragma once
// Agents and calls as the simulator keeps them; shared by its parts.
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "server/cti_sim/SimProtocol.h"

namespace qv::sim {

inline qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

inline bool inCall(int state) {
  return (state >= 4 && state <= 8) || (state >= 21 && state <= 24);
}

// Consultations a supervisor may take over with ForceIntercept: inbound (4)
// and outbound (8, 22 to 24).
inline bool interceptable(int state) {
  return state == 4 || state == 8 || (state >= 22 && state <= 24);
}

// States an agent may ask for with AgentChangeState.
inline bool selectableState(int state) {
  return (state >= 1 && state <= 3) || (state >= 11 && state <= 18);
}

enum class CallKind { Inbound, Outbound, Internal };

struct Agent;

struct Call {
  QString id, ani, dnis, serviceNo, userData;
  CallKind kind = CallKind::Inbound;
  std::weak_ptr<Agent> peer;  // the other agent of an internal call
  bool placed = false;        // dialled by this agent: the other party is the DNIS
  bool connected = false;
  bool held = false, muted = false;
  qint64 queuedSinceMs = 0;
};

// The number of whoever is on the other end; empty for a withheld caller.
inline QString otherParty(const Call &c) {
  return c.placed ? c.dnis : c.ani;
}

// A waiting call as it reaches an agent's phone.
inline Call callFromQueue(const QueuedCall &qc) {
  Call c;
  c.id = qc.callId;
  c.ani = qc.ani;
  c.dnis = qc.dnis;
  c.serviceNo = qc.serviceNo;
  c.queuedSinceMs = qc.sinceMs;
  return c;
}

struct Agent {
  QString key, id, ext, kind = QStringLiteral("agents");
  bool simulated = false;
  int state = 1;
  qint64 sinceMs = 0;
  int port = 0;
  quint64 seq = 0;  // bumped on every change that stales pending timers
  std::optional<Call> call;
  int stateBeforeCall = 3;
  int stateBeforePlay = 3;
  QString callerId;
};

// Busy for a new call: on a call, ringing, or playing a recording.
inline bool busyForCall(const Agent &a) {
  return a.call || inCall(a.state) || a.state == 7 || a.state == 25;
}

using AgentPtr = std::shared_ptr<Agent>;
using Agents = std::vector<AgentPtr>;

}  // namespace qv::sim
