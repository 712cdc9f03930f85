/*
 * Builds the company-wide call history view. The form is the shared call-history view in its
 * Customer kind, and customerLogRules gives it sixteen columns, the stored-procedure call with its
 * named parameters, and the row filler. The rules are built once, on first use, in a
 * function-local static. callLogRules copies this procedure text, so editing it here changes both
 * views.
 */
#include "views/uCustomer_Log.h"

#include <QTableWidget>

#include "views/HistoryKindRules.h"

TfrmCustomer_Log_MV36::TfrmCustomer_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::Customer, links, parent) {
  setObjectName(QStringLiteral("frmCustomer_Log_MV36"));
  adsg_CustomerLog = grid;
  adsg_CustomerLog->setObjectName(QStringLiteral("adsg_CustomerLog"));
}

namespace qv {

// All calls of the company: group and agent columns, the memo filter, and the
// row's agent decides whether playing its recording warns first.
const HistoryKindRules &customerLogRules() {
  static const HistoryKindRules rules = [] {
    HistoryKindRules r;
    r.layout = {.columns = 16,
                .stop = 3,
                .direction = 4,
                .callerShown = 5,
                .callerButton = 6,
                .calledShown = 7,
                .calledButton = 8,
                .realCaller = 10,
                .realCalled = 11,
                .reject = 12,
                .memo = 13,
                .callNo = 14,
                .agentId = 15};
    r.procedure = QStringLiteral(
        "Call Belmora_Log_Calldata_result(:varServiceStart, :varServiceEnd, :varGroup_id, "
        ":varAgent_id, :varCaller_id, :varDnis_id, :varCon_memo, :varCall_type, :varAdmin_id, "
        ":varLimit, :varComp_id );");
    r.headers = QStringList{QStringLiteral("서비스명"), QStringLiteral("상담그룹"),
                            QStringLiteral("상담원명")} +
                History_DirectionHeaders() + QStringList{QStringLiteral("상담원ID")};
    // Sixteen widths: columns 9 to 12 are zero-width and hidden, while the agent ID column 15 gets
    // 64 and is shown.
    r.widths = {112, 62, 59, 156, 26, 80, 27, 88, 27, 0, 0, 0, 0, 141, 64, 64};
    r.memoParam = true;
    // Group and agent come from the search form, each resolved by History_Chosen from the shown
    // text and the stored ID.
    r.groupParam = [](const HistorySearch &s) { return History_Chosen(s.groupText, s.groupId); };
    r.agentParam = [](const HistorySearch &s) { return History_Chosen(s.agentText, s.agentId); };
    r.cells = [](const db::Row &row, const HistoryOptions &o, const HistoryLayout &l,
                 QStringList &c) {
      c[1] = row.text(QStringLiteral("group_name"));
      c[2] = row.text(QStringLiteral("agent_name"));
      // The start time lands in column 3, after the group and agent names; the own-calls view puts
      // it in column 1.
      c[3] = row.text(QStringLiteral("service_in_time")).left(19);
      // Column 15 is filled before History_DirectionCells fills the direction columns 3 to 14.
      c[l.agentId] = row.text(QStringLiteral("agent_id"));
      History_DirectionCells(row, o, l, c);
    };
    return r;
  }();
  return rules;
}

}  // namespace qv
