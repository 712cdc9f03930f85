#pragma once
// The two published streams: one event-stream PUB per logged-in agent (on a
// port from the configured range) and the site-wide agent-state PUB.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <zmq.hpp>

#include "server/cti_sim/SimModel.h"

namespace qv::sim {

class SimLoop;

class EventStreams {
 public:
  explicit EventStreams(SimLoop &loop) : loop(loop) {}

  bool openStatePort(QString *error);
  int statePort() const { return boundStatePort; }
  // The first free port of the event range, bound; 0 when none is left.
  int openAgentPort();
  void closeAgentPort(int port) { pubs.erase(port); }
  void closeAgentPorts() { pubs.clear(); }
  void closeAll();

  void setSilent(bool on) { silent = on; }
  bool isSilent() const { return silent; }

  // Nothing goes to simulated agents, nor while silenced.
  void publishTo(const Agent &a, const QString &text);
  void agentEvent(const Agent &a, int code, const QStringList &fields = {});

  // The state text of a site goes out at the next turn of the loop.
  void markStateDirty(const QString &key) { stateDirty[key] = true; }
  // Publishes the state text of every site marked since the last call.
  void publishDirtyStates(const Agents &agents,
                          const std::function<QueueCounters(const QString &)> &counters);

 private:
  void sendPub(zmq::socket_t &s, const QString &text);
  void publishState(const QString &key, const Agents &agents, const QueueCounters &c);

  SimLoop &loop;
  std::map<int, zmq::socket_t> pubs;  // event port -> PUB
  std::optional<zmq::socket_t> statePub;
  int boundStatePort = 0;
  bool silent = false;
  std::map<QString, bool> stateDirty;  // key -> publish soon
};

}  // namespace qv::sim
