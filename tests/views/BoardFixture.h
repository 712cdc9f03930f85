#pragma once
// An agent directory as the login leaves it (entries 1..count, indexed) and
// status texts as the simulator's agent-state stream sends them, after the
// receiver has cut the topic's company key.
#include <QString>
#include <memory>

#include "data/uDB_Query.h"
#include "server/cti_sim/SimProtocol.h"
#include "views/AgentStateBoard.h"

namespace qv::boardtest {

inline const QString KEY = QStringLiteral("QV01");

// Agents a01..aNN named "상담원NN"; a first entry with the same ID wins.
inline std::unique_ptr<TDbTables> directory(int count) {
  auto t = std::make_unique<TDbTables>();
  for (int k = 1; k <= count; ++k) {
    t->agents[k].strAgentID = QStringLiteral("a%1").arg(k, 2, 10, QLatin1Char('0'));
    t->agents[k].strAgentName = QStringLiteral("상담원%1").arg(k, 2, 10, QLatin1Char('0'));
  }
  t->agentCount = count;
  indexAgentDirectory(*t);
  return t;
}

inline AgentDirectoryRef ref(const TDbTables &t) {
  return {t.agents.data(), t.agentCount, &t.agentIndex};
}

// What the board receives: the stream text after its first comma.
inline QString received(int loggedIn, int waiting, int queued,
                        const QList<sim::AgentStateEntry> &agents, const QString &key = KEY) {
  const QString text = sim::agentStateText(key, loggedIn, waiting, queued, agents);
  return text.mid(text.indexOf(QLatin1Char(',')) + 1);
}

// An agent without a call sends an empty caller number, as the stream does.
inline sim::AgentStateEntry agent(int n, int state, int seconds = 0, const QString &ani = {}) {
  return {QStringLiteral("a%1").arg(n, 2, 10, QLatin1Char('0')), QString::number(2000 + n), state,
          seconds, ani};
}

}  // namespace qv::boardtest
