/*
 * Runs the customer log view's query on its own thread and fills the shared call-log buffer.
 * Log_Control_Params turns the view's search options into the stored procedure's named values.
 * run() opens a connection, binds those values, and converts each result row with Log_Control_Row
 * into buffer entries 1..count. It then posts WM_LOG_CONTROL_DONE to the view. The buffer is
 * shared state: the view must not read it before that message arrives.
 */
#include "data/uMySql_Log_Control.h"

#include "common/Clock.h"
#include "common/uUtil.h"

namespace qv {

// A function-local static, so one buffer is made on the first call and every worker built with the
// default argument fills that same object.
TLog_Control_Buffer &Log_Control_Buffer() {
  static TLog_Control_Buffer buffer;
  return buffer;
}

// The window runs from one day before `now` to `now` in the format the statement expects. For
// example, a `now` at 12:00 gives a start at 12:00 of the previous day. The call type is "1" for
// log-in, "2" for log-out, otherwise empty; logIn wins if both flags are set. The search string's
// digits go to the caller and dialled-number values only when searchPhone is on.
db::BoundValues Log_Control_Params(const TLog_Control_Search &s, const QDateTime &now) {
  const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  const QString empty = QStringLiteral("");
  const QString digits = Only_Digits(s.searchStr);
  QString callType = empty;
  if (s.logIn)
    callType = QStringLiteral("1");
  else if (s.logOut)
    callType = QStringLiteral("2");
  const QString agent = s.agentOne ? s.agentId : empty;
  const QString key = s.compKey;
  db::BoundValues v;
  auto add = [&v](const char *name, const QVariant &value) {
    v.append({QString::fromLatin1(name), value});
  };
  add("varServiceStart", now.addDays(-1).toString(fmt));
  add("varServiceEnd", now.toString(fmt));
  add("varGroup_id", empty);
  // A null agent or company key is replaced by the empty string, so the parameter is bound as
  // empty text rather than as a null value.
  add("varAgent_id", agent.isNull() ? empty : agent);
  add("varCaller_id", s.searchPhone ? digits : empty);
  add("varDnis_id", s.searchPhone ? digits : empty);
  add("varServiceName", s.searchServiceName ? digits : empty);
  add("varCon_memo", empty);
  add("varCall_type", callType);
  add("varAdmin_id", empty);
  add("varLimit", LOG_CONTROL_LIMIT);
  add("varComp_id", key.isNull() ? empty : key);
  return v;
}

namespace {
QDateTime asTime(const db::Row &row, const QString &column) {
  // Only the first 19 characters are parsed, so anything after the seconds is dropped before
  // matching the fixed format. Text that still does not parse gives an invalid QDateTime.
  return QDateTime::fromString(row.text(column).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
}  // namespace

TLog_Control Log_Control_Row(const db::Row &row) {
  TLog_Control r;
  r.iCall_no = int(row.integer(QStringLiteral("call_no")));
  r.iCall_Type = int(row.integer(QStringLiteral("call_type")));
  r.sService_In_Time = asTime(row, QStringLiteral("service_in_time"));
  r.sCaller_Id = row.text(QStringLiteral("caller_id"));
  r.sDnis_id = row.text(QStringLiteral("dnis_id"));
  r.sBuz_Name = row.text(QStringLiteral("buz_name"));
  r.sService_No = row.text(QStringLiteral("service_no"));
  r.sAgent_Resp_Time = asTime(row, QStringLiteral("agent_resp_time"));
  // The same column is kept twice: parsed as a time above and as raw text here; the end time below
  // is treated the same way.
  r.sConnect_Time = row.text(QStringLiteral("agent_resp_time"));
  r.sQueue_IN_Time = asTime(row, QStringLiteral("queue_in_time"));
  r.sCon_End_Time = asTime(row, QStringLiteral("con_end_time"));
  r.sDisconnect_Time = row.text(QStringLiteral("con_end_time"));
  r.sAgent_Name = row.text(QStringLiteral("agent_name"));
  r.sCall_Result = row.text(QStringLiteral("call_result"));
  return r;
}

TMySql_Log_Control::TMySql_Log_Control(const db::DbTarget &target,
                                       const TLog_Control_Search &search, HWND hView,
                                       TLog_Control_Buffer &buffer)
    : m_target(target), m_search(search), m_hView(hView), m_buffer(buffer) {
  // The thread starts inside the constructor, after every member has been initialised, so run()
  // sees complete search values.
  start();
}

TMySql_Log_Control::~TMySql_Log_Control() {
  // Deleting the worker blocks until run() has returned, so the buffer is never written after the
  // object is gone.
  wait();
}

void TMySql_Log_Control::run() {
  QString error;
  {
    const db::BoundValues values = Log_Control_Params(m_search, Clock::now());
    db::Connection conn;
    if (conn.open(m_target)) {
      db::Query query(conn);
      query.setSql(LOG_CONTROL_SQL);
      for (const auto &[name, value] : values) query.bind(name, value);
      if (query.open()) {
        int k = 0;
        for (const db::Row &row : query.rows()) {
          // Entries are written from index 1, so at most LOG_CONTROL_SIZE - 1 rows are kept and
          // index 0 stays unused.
          if (k + 1 >= LOG_CONTROL_SIZE) break;  // the buffer's room; the limit keeps far below
          m_buffer.rows[++k] = Log_Control_Row(row);
        }
        // count is set only after a successful query; a failed connection or query leaves the
        // previous count in place.
        m_buffer.count = k;
      } else {
        error = LOG_CONTROL_ERROR;
        Log_Write(0, QStringLiteral("[Log_Control] %1 (%2)").arg(error, query.errorText()));
      }
      query.close();
    } else {
      Log_Write(0, QStringLiteral("[Log_Control] DB 연결 실패: %1").arg(conn.errorText()));
    }
  }  // query and connection released before the view hears of it
  // Posted on every path. A connection failure still sends the message, but with an empty error
  // text; only a failed query carries LOG_CONTROL_ERROR.
  postMessage(m_hView, WM_LOG_CONTROL_DONE, 0, 0, error);
}

}  // namespace qv
