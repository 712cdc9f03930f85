/*
 * Builds the logged-in agent's own call history view. The form is the shared call-history view in
 * its Call kind, and callLogRules supplies the layout, headers, widths, parameters and row filling
 * that view uses. The procedure text comes from customerLogRules, so both views run the same query
 * and differ in columns and in the group and agent parameters.
 */
#include "views/uCall_Log.h"

#include <QTableWidget>

#include "views/HistoryKindRules.h"

TfrmCall_Log_MV36::TfrmCall_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::Call, links, parent) {
  setObjectName(QStringLiteral("frmCall_Log_MV36"));
  // Gives the base view's grid its designer name, so handlers that address adsg_CallLog reach the
  // same table.
  adsg_CallLog = grid;
  adsg_CallLog->setObjectName(QStringLiteral("adsg_CallLog"));
}

namespace qv {

// The logged-in agent's own calls: searched by his agent ID, no group.
const HistoryKindRules &callLogRules() {
  static const HistoryKindRules rules = [] {
    HistoryKindRules r;
    r.layout = {.columns = 13,
                .stop = 1,
                .direction = 2,
                .callerShown = 3,
                .callerButton = 4,
                .calledShown = 5,
                .calledButton = 6,
                .realCaller = 8,
                .realCalled = 9,
                .reject = 10,
                .memo = 11,
                .callNo = 12};
    r.procedure = customerLogRules().procedure;
    r.headers = QStringList{QStringLiteral("서비스명")} + History_DirectionHeaders();
    // Thirteen widths, one per layout column; columns 7 to 10 get zero width and stay hidden.
    r.widths = {102, 153, 31, 79, 31, 85, 27, 0, 0, 0, 0, 122, 64};
    // The group is always sent empty and the agent is always the logged-in agent's own ID,
    // whatever the search form chose.
    r.groupParam = [](const HistorySearch &) { return QString(); };
    r.agentParam = [](const HistorySearch &s) { return s.ownAgentId; };
    r.cells = [](const db::Row &row, const HistoryOptions &o, const HistoryLayout &l,
                 QStringList &c) {
      c[1] = row.text(QStringLiteral("service_in_time")).left(19);
      History_DirectionCells(row, o, l, c);
    };
    return r;
  }();
  return rules;
}

}  // namespace qv
