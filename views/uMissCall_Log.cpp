/*
 * Sets up the missed-call history view and the rules it runs by. The constructor passes
 * HistoryKind::MissCall to the shared call-history base and exposes the base's grid under its own
 * name. missCallLogRules builds one rule set on first use, covering column positions, the stored
 * procedure, headers, widths and search parameters, and returns that same object on every later
 * call. Its cell filler copies each database row into the display columns.
 */
#include "views/uMissCall_Log.h"

#include <QTableWidget>

#include "views/HistoryKindRules.h"

TfrmMissCall_Log_MV36::TfrmMissCall_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::MissCall, links, parent) {
  setObjectName(QStringLiteral("frmMissCall_Log_MV36"));
  // Points at the base's grid rather than creating a new table, so it is valid only once the base
  // constructor has run.
  adsg_MissCallLog = grid;
  adsg_MissCallLog->setObjectName(QStringLiteral("adsg_MissCallLog"));
}

namespace qv {

// Calls nobody answered: their own procedure, a status column, no direction,
// no recordings, and the row buttons work during a call too.
const HistoryKindRules &missCallLogRules() {
  // A function-local static, so the lambda runs only on the first call and every caller shares the
  // result.
  static const HistoryKindRules rules = [] {
    HistoryKindRules r;
    // These are indexes into the 12 headers and 12 widths below, so moving a column means changing
    // all three together.
    r.layout = {.columns = 12,
                .callerShown = 2,
                .callerButton = 3,
                .calledShown = 4,
                .realCaller = 9,
                .memo = 6,
                .callNo = 10,
                .stateGuard = false};
    r.procedure = QStringLiteral(
        "Call Belmora_Log_misscall_result(:varServiceStart, :varServiceEnd, :varGroup_id, "
        ":varAgent_id, :varCaller_id, :varDnis_id, :varAdmin_id, :varLimit, :varComp_id );");
    r.headers = {QStringLiteral("서비스명"), QStringLiteral("호인입시간(전화건시간)"),
                 QStringLiteral("발신번호"), QString(),
                 QStringLiteral("수신번호"), QStringLiteral("처리상태"),
                 QStringLiteral("상담내역"), QStringLiteral("상담원"),
                 QStringLiteral("상담그룹"), QString(),
                 QStringLiteral("접수번호"), QString()};
    // Column 9, the realCaller column, gets width 0 and an empty header.
    r.widths = {109, 149, 99, 27, 95, 82, 160, 94, 90, 0, 64, 64};
    r.callTypeParams = false;
    r.groupParam = [](const HistorySearch &s) { return s.groupId; };
    r.agentParam = [](const HistorySearch &s) { return s.agentId; };
    r.cells = [](const db::Row &row, const HistoryOptions &o, const HistoryLayout &,
                 QStringList &c) {
      const QString caller = row.text(QStringLiteral("caller_id"));
      const QString dnis = row.text(QStringLiteral("dnis_id"));
      const QString serviceNo = row.text(QStringLiteral("service_no"));
      // Keeps at most the first 19 characters of the time text.
      c[1] = row.text(QStringLiteral("service_in_time")).left(19);
      c[2] = o.numberMarking ? History_Mask(caller) : caller;
      // Falls back to the dnis number when the row's service_no is empty.
      c[4] = serviceNo.isEmpty() ? dnis : serviceNo;
      c[5] = row.text(QStringLiteral("status"));
      c[7] = row.text(QStringLiteral("agent_name"));
      c[8] = row.text(QStringLiteral("group_name"));
      c[9] = caller;
    };
    return r;
  }();
  return rules;
}

}  // namespace qv
