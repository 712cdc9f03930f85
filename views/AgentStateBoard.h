#pragma once
// The agent state board's logic without a window: the agent-status text
// parser, the board's state texts, the tile markup and the menu and repaint
// rules. The form (uCTI_Agent_State) wires them to its tiles and timers.
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "common/uGlobal.h"
#include "common/uRecords.h"

namespace qv {

// One agent of the latest status text.
struct RAgentState {
  int IDX = 0;
  QString agent_id;
  QString agent_name;
  QString group_id;
  QString group_name;
  QString sExtension;
  int iState = 0;
  int iUseTime = 0;
  QString sCom_ID;
  QString sQAgent_Id;  // company key, "-", agent ID
  QString sAni_No;
};

constexpr int AGENT_STATE_SIZE = 101;

// Entries 1..AGENT_STATE_SIZE; entry 0 is never used.
struct AgentStateTable {
  std::array<RAgentState, AGENT_STATE_SIZE + 1> entries;
  int parsedCount = 0;

  const RAgentState &at(int k) const { return entries[k]; }
};

// The agent directory the login loaded (entries 1..count) and its index of
// agent IDs (first entry of each ID), built when the directory is loaded
// (TDbTables::agentIndex).
struct AgentDirectoryRef {
  const TAgent_List2 *entries = nullptr;  // entries[1..count]
  int count = 0;
  const QHash<QString, int> *byId = nullptr;

  // The first entry k for which compKey + "-" + strAgentID equals key; 0 when
  // none. Without the index every entry is compared in order.
  int find(const QString &compKey, const QString &key) const;
};

// The status text's fields: first character (and its comma) dropped, "[]{}"
// removed, split at commas and line breaks (CR LF is one), leading blanks
// skipped, empty fields kept in place, a field opened by a double or single
// quote keeps commas up to its closing quote (the quotes stay).
QStringList splitStatusFields(const QString &text);

struct ParseResult {
  int parsedCount = 0;
  int dropped = 0;  // known agents beyond the table's entries
};

// SetAgentStateList on the latest status text. Writes the table's first
// entries and the queue counters (the "ADMIN" group); entries past the
// parsed count keep what they held. Stops when *closing turns true.
ParseResult SetAgentStateList(const QString &text, const AgentDirectoryRef &directory,
                              const QString &compKey, AgentStateTable &table,
                              QueueCounters &counters, const bool *closing = nullptr);

// The board's own state texts (they differ from the console's in 2 and 16).
QString StateCodeToText(int code);
// Busy: in a call (4 to 6, 8, 21 to 24); ringing (7) is not.
bool CheckTargetBusy(int state);
// "hh:mm:ss" of a number of seconds.
QString formatUseTime(int seconds);
// The tile's markup; the own agent's first line is grey.
QString tileMarkup(const RAgentState &e, const QString &ownAgentId);

// What a right-click on a tile offers.
enum class BoardMenu { None, Transfer, ExtenCall };
// tileEntry: the entry under the mouse, nullptr when no tile is there.
// "돌려주기" only for a colleague the transfer dialog takes (forcedTransfer:
// the agent's forced-transfer option); "내선통화" for one not in a call.
BoardMenu boardMenuFor(bool boardActive, const QString &stateCaption, const RAgentState *tileEntry,
                       const QString &ownAgentId, bool forcedTransfer);

// What a tile pass does.
enum class TilePass { Rebuild, Update, NotLinked };
TilePass tilePassFor(int loggedIn, int builtTiles, int columns, int rows, int configuredColumns,
                     int configuredRows, int ctiState);

}  // namespace qv
