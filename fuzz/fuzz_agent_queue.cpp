// The agent-list and queue-information texts of the event stream and the
// replies, the queue counters, the call data and the state board's parse.
#include <cstdint>
#include <memory>

#include "console/EventParsers.h"
#include "fuzz/FuzzCheck.h"
#include "views/AgentStateBoard.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = fuzz::text(data, size);

  for (const AgentListRecord &a : parseAgentList(text)) (void)agentStateColour(a.state);

  const QueueInfoLists q = splitQueueInfo(text);
  QV_FUZZ_CHECK(q.groups >= 0 && q.groups <= text.count(QLatin1Char(',')) / 4 + 1);
  // Each list holds one entry per group (entries hold no "|" of the list's own
  // unless the text had one).
  if (!text.contains(QLatin1Char('|'))) {
    for (const QString *l : {&q.dnis, &q.ani, &q.serviceNo, &q.agentIds})
      QV_FUZZ_CHECK(l->count(QLatin1Char('|')) == q.groups);
  }
  (void)Divide_AgentIDS_Search_Data(q.agentIds, QStringLiteral("KEY"), QStringLiteral("agent01"));

  const QueueCounters c = parseQueueCounters(text);
  QV_FUZZ_CHECK(monitorLines(c).size() == 3);

  QString ani = QStringLiteral("a"), dnis = QStringLiteral("d"), cls;
  Divide_CallData(text, ani, dnis, &cls);

  // The board: every agent of the directory may be named by the text.
  static const auto directory = [] {
    auto entries = std::make_unique<TAgent_List2[]>(4);
    for (int k = 1; k <= 3; ++k) entries[k].strAgentID = QStringLiteral("agent0%1").arg(k);
    return entries;
  }();
  AgentDirectoryRef dir{directory.get(), 3, nullptr};
  auto table = std::make_unique<AgentStateTable>();
  QueueCounters counters;
  const ParseResult p = SetAgentStateList(text, dir, QStringLiteral("KEY"), *table, counters);
  QV_FUZZ_CHECK(p.parsedCount >= 0 && p.parsedCount <= AGENT_STATE_SIZE);
  return 0;
}
