#pragma once
// Call-log rows of one test tenant for the customer log view and its worker.
// Times are relative to a fixed "now" that the tests set on the clock.
#include <QDateTime>
#include <QtTest>

#include "tests/data/DataTestDb.h"

namespace qv::test {

inline const QDateTime LOG_NOW(QDate(2026, 3, 10), QTime(12, 0, 0));

struct LogCallRow {
  qint64 callNo;
  int callType;
  int secondsBeforeNow;  // service_in_time
  QString caller, dnis, serviceNo, buzName, agentId, agentName, result;
  int queueAfter = -1, respAfter = -1, endAfter = -1;  // seconds after service_in_time, -1 = NULL
};

inline QVariant timeAfter(const QDateTime &in, int seconds) {
  if (seconds < 0) return QVariant();
  return in.addSecs(seconds).toString("yyyy-MM-dd HH:mm:ss");
}

inline bool clearLogCalls(const QString &compKey) {
  return sqlExec("DELETE FROM cti_call_log WHERE comp_id = :c", {{"c", compKey}});
}

inline bool insertLogCall(const QString &compKey, const LogCallRow &r) {
  const QDateTime in = LOG_NOW.addSecs(-r.secondsBeforeNow);
  return sqlExec(
      "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, queue_in_time, "
      "agent_resp_time, con_end_time, call_type, call_result, caller_id, dnis_id, service_no, "
      "buz_name, agent_id, agent_name) VALUES (:no, :c, :in, :q, :r, :e, :t, :res, :ani, :dnis, "
      ":svc, :buz, :aid, :aname)",
      {{"no", r.callNo},
       {"c", compKey},
       {"in", in.toString("yyyy-MM-dd HH:mm:ss")},
       {"q", timeAfter(in, r.queueAfter)},
       {"r", timeAfter(in, r.respAfter)},
       {"e", timeAfter(in, r.endAfter)},
       {"t", r.callType},
       {"res", r.result},
       {"ani", r.caller},
       {"dnis", r.dnis},
       {"svc", r.serviceNo},
       {"buz", r.buzName},
       {"aid", r.agentId},
       {"aname", r.agentName}});
}

// Many plain answered inbound calls, one a minute back from now.
inline bool insertManyLogCalls(const QString &compKey, qint64 firstNo, int count) {
  QString sql = QStringLiteral(
      "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, call_type, call_result, "
      "caller_id, dnis_id, buz_name) VALUES ");
  for (int i = 0; i < count; ++i) {
    if (i) sql += ',';
    sql += QStringLiteral("(%1, '%2', '%3', 1, '1', '0105550%4', '0215880000', '대량')")
               .arg(firstNo + i)
               .arg(compKey)
               .arg(LOG_NOW.addSecs(-60 * (i + 1)).toString("yyyy-MM-dd HH:mm:ss"))
               .arg(i, 4, 10, QChar('0'));
  }
  return sqlExec(sql);
}

}  // namespace qv::test
