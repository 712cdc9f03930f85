// One agent-status text of 101 agents against an agent directory of 1024:
// parsed and the board's tiles refreshed in place, against parsing alone in
// the same run. A second line gives the parse with the directory searched
// entry by entry (no index), for reference.
//
//   bench_state_board_update [N]     (N updates per case, default 2000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "platform/widgets/TileList.h"
#include "server/cti_sim/SimProtocol.h"
#include "views/uCTI_Agent_State.h"

using namespace qv;

namespace {

const QString KEY = QStringLiteral("QV01");
constexpr int DIRECTORY = 1024;
constexpr int AGENTS = 101;

struct Stats {
  double median = 0;
  double p99 = 0;
};

Stats measure(int n, const std::function<void(int)> &f) {
  for (int i = 0; i < n / 10 + 1; ++i) f(i);  // warm-up
  std::vector<double> us(static_cast<size_t>(n));
  QElapsedTimer t;
  for (int i = 0; i < n; ++i) {
    t.start();
    f(i);
    us[size_t(i)] = double(t.nsecsElapsed()) / 1000.0;
  }
  std::sort(us.begin(), us.end());
  return {us[size_t(n / 2)], us[std::min(size_t(n) - 1, size_t(n * 0.99))]};
}

// The text the receiver hands over; agents spread over the directory, the
// times differing between the two variants so that every tile changes.
QString statusText(int variant) {
  static const int states[] = {3, 4, 7, 11, 12, 13, 14, 15, 21, 22};
  QList<sim::AgentStateEntry> agents;
  for (int a = 0; a < AGENTS; ++a) {
    const int k = 1 + (a * 10) % DIRECTORY;
    agents.append({QStringLiteral("agent%1").arg(k), QString::number(4000 + k), states[a % 10],
                   a * 37 + variant, QStringLiteral("0212345%1").arg(a % 1000, 3, 10, QChar('0'))});
  }
  const QString text = sim::agentStateText(KEY, AGENTS, 10, 3, agents);
  return text.mid(text.indexOf(QLatin1Char(',')) + 1);
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
  QTemporaryDir scratch;
  Log_SetFolder(scratch.path());

  auto tables = std::make_unique<TDbTables>();
  for (int k = 1; k <= DIRECTORY; ++k) {
    tables->agents[k].strAgentID = QStringLiteral("agent%1").arg(k);
    tables->agents[k].strAgentName = QStringLiteral("상담원%1").arg(k);
  }
  tables->agentCount = DIRECTORY;
  indexAgentDirectory(*tables);

  ConsoleState state;
  state.login.compKey = KEY;
  state.login.agentId = QStringLiteral("agent1");
  state.login.ctiState = 3;
  TfrmCTI_Agent_State board;
  board.attach(&state, 0, [](const QString &) {});
  board.setAgentDirectory(tables.get());
  board.resize(760, 300);
  board.show();

  const QString texts[2] = {statusText(0), statusText(1)};
  board.SetAgentStateList(texts[0]);
  board.ShowAgentStateTiles();  // the first pass builds the tiles
  if (board.agentTable().parsedCount != AGENTS || board.AdvSmoothTileList1->count() != AGENTS) {
    std::fprintf(stderr, "setup: %d agents parsed, %d tiles\n", board.agentTable().parsedCount,
                 board.AdvSmoothTileList1->count());
    return 1;
  }

  const Stats parse = measure(n, [&](int i) { board.SetAgentStateList(texts[i & 1]); });
  const Stats update = measure(n, [&](int i) {
    board.SetAgentStateList(texts[i & 1]);
    board.ShowAgentStateTiles();
  });
  std::printf("state_board_update: median_us=%.1f p99_us=%.1f ratio_median=%.2f ratio_p99=%.2f\n",
              update.median, update.p99, update.median / parse.median, update.p99 / parse.p99);

  // Reference: the directory searched entry by entry.
  AgentStateTable table;
  QueueCounters counters;
  const AgentDirectoryRef linear{tables->agents.data(), tables->agentCount, nullptr};
  const Stats linearParse = measure(std::max(10, n / 10), [&](int i) {
    SetAgentStateList(texts[i & 1], linear, KEY, table, counters);
  });
  if (table.parsedCount != AGENTS) return 1;
  std::printf(
      "state_board_parse_linear_search: median_us=%.1f p99_us=%.1f (indexed parse: "
      "median_us=%.1f)\n",
      linearParse.median, linearParse.p99, parse.median);
  return 0;
}
