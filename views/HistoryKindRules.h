#pragma once
// What sets one history view apart from the others; each view's rules live
// in its own file (uCustomer_Log.cpp, uCall_Log.cpp, uMissCall_Log.cpp), the
// shared form and functions in CallHistoryView.cpp.
#include <QStringList>
#include <QVector>

#include "views/CallHistoryView.h"

namespace qv {

struct HistoryKindRules {
  HistoryLayout layout;
  QString procedure;           // the call text
  QStringList headers;         // the reject column's caption is set by the option
  QVector<int> widths;         // the reject column's width likewise
  bool callTypeParams = true;  // varCon_memo and varCall_type are bound
  bool memoParam = false;      // varCon_memo carries the memo filter
  // varGroup_id and varAgent_id from the search panel.
  QString (*groupParam)(const HistorySearch &s) = nullptr;
  QString (*agentParam)(const HistorySearch &s) = nullptr;
  // The view's own cells; name, memo and call number are filled already.
  void (*cells)(const db::Row &row, const HistoryOptions &o, const HistoryLayout &l,
                QStringList &c) = nullptr;
};

const HistoryKindRules &History_Rules(HistoryKind kind);
const HistoryKindRules &customerLogRules();
const HistoryKindRules &callLogRules();
const HistoryKindRules &missCallLogRules();

// Shared by the views that show a call's direction: direction, caller and
// called numbers (masked on the agent's side when the option asks).
void History_DirectionCells(const db::Row &row, const HistoryOptions &o, const HistoryLayout &l,
                            QStringList &c);

// The columns from the call's time to its number, as the views that show a
// call's direction have them.
QStringList History_DirectionHeaders();

// The list's ID when something other than "(전체)" is chosen; else empty.
QString History_Chosen(const QString &text, const QString &id);

}  // namespace qv
