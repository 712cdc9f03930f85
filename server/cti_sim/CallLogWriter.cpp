#include "server/cti_sim/CallLogWriter.h"

#include <QDateTime>

#include <chrono>

#include "data/DbQuery.h"

namespace qv::sim {
namespace {

// Statements of the call centre's schema. call_type 1 inbound, 2 outbound;
// call_result 9 ringing, 1 connected, 3 not answered. The service and the
// agent's name and group come from the site's own tables. A call that rings
// again (put back in the queue, taken over by a supervisor) keeps its row and
// its arrival time; the row follows the agent it rings now.
const char *const RING_SQL =
    "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, queue_in_time, "
    "agent_resp_time, con_end_time, call_type, call_result, call_detail_code, caller_id, "
    "dnis_id, service_no, buz_name, agent_id, agent_name, group_id, group_name, status) "
    "SELECT :no, :key, :at, :queued, NULL, NULL, :type, '9', '', :ani, :dnis, "
    "IFNULL(s.service_no, :svc), IFNULL(s.buz_name, ''), :agent, IFNULL(a.agent_name, ''), "
    "IFNULL(a.group_id, ''), IFNULL(g.group_name, ''), '' "
    "FROM (SELECT 1 AS one) o "
    "LEFT JOIN cti_agent_list a ON a.comp_id = :key AND a.agent_id = :agent "
    "LEFT JOIN cti_group_list g ON g.comp_id = a.comp_id AND g.group_id = a.group_id "
    "LEFT JOIN (SELECT REPLACE(service_no, '-', '') AS service_no, buz_name "
    "             FROM tb_buz_contact_info "
    "            WHERE comp_id = :key AND (dnis_no = :lookup OR "
    "                                      REPLACE(service_no, '-', '') = :lookup) "
    "            ORDER BY dnis_no = :lookup DESC LIMIT 1) s ON 1 = 1 "
    "ON DUPLICATE KEY UPDATE agent_resp_time = NULL, con_end_time = NULL, call_result = '9', "
    "agent_id = VALUES(agent_id), agent_name = VALUES(agent_name), "
    "group_id = VALUES(group_id), group_name = VALUES(group_name)";

// Only the agent who has the call answers or ends it (a colleague whose call
// a supervisor took over ends his part after the supervisor's ring).
const char *const ANSWER_SQL =
    "UPDATE cti_call_log SET agent_resp_time = :at, call_result = '1' "
    " WHERE call_no = :no AND comp_id = :key AND agent_id = :agent";

const char *const END_SQL =
    "UPDATE cti_call_log SET con_end_time = :at, call_result = :result "
    " WHERE call_no = :no AND comp_id = :key AND agent_id = :agent AND con_end_time IS NULL";

QString timeText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString digits(const QString &s) {
  QString out;
  for (const QChar c : s)
    if (c.isDigit()) out += c;
  return out;
}

}  // namespace

CallLogWriter::CallLogWriter(db::DbTarget target) : m_target(std::move(target)) {
  m_thread = std::thread([this] { run(); });
}

CallLogWriter::~CallLogWriter() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CallLogWriter::setLogSink(std::function<void(const QString &)> sink) {
  std::lock_guard lock(m_mutex);
  m_sink = std::move(sink);
}

void CallLogWriter::log(const QString &line) {
  std::function<void(const QString &)> sink;
  {
    std::lock_guard lock(m_mutex);
    sink = m_sink;
  }
  if (sink) sink(QStringLiteral("call log: ") + line);
}

void CallLogWriter::write(const CallLogEvent &e) {
  {
    std::lock_guard lock(m_mutex);
    // A database that stays away must not eat the simulator's memory.
    if (m_queue.size() >= 10000) {
      ++m_failed;
      return;
    }
    m_queue.push_back(e);
  }
  m_wake.notify_one();
}

bool CallLogWriter::flush(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_queue.empty() && !m_busy; });
}

int CallLogWriter::written() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

int CallLogWriter::failed() const {
  std::lock_guard lock(m_mutex);
  return m_failed;
}

void CallLogWriter::run() {
  for (;;) {
    CallLogEvent e;
    {
      std::unique_lock lock(m_mutex);
      m_busy = false;
      m_idle.notify_all();
      m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
      if (m_queue.empty()) break;  // quitting with nothing left
      e = m_queue.front();
      m_queue.pop_front();
      m_busy = true;
    }
    QString error;
    const bool ok = store(e, &error);
    if (!ok) log(QStringLiteral("call %1 not written: %2").arg(e.callId, error));
    std::lock_guard lock(m_mutex);
    ++(ok ? m_written : m_failed);
  }
  m_conn.close();
}

bool CallLogWriter::store(const CallLogEvent &e, QString *error) {
  bool isNumber = false;
  const qint64 callNo = e.callId.toLongLong(&isNumber);
  if (!isNumber) {
    *error = QStringLiteral("the call ID is not a number");
    return false;
  }
  // One connection, kept while the server answers on it.
  if (!m_conn.isOpen() || !m_conn.alive()) {
    if (!m_conn.open(m_target)) {
      *error = m_conn.errorText();
      return false;
    }
  }
  db::Query q(m_conn);
  switch (e.step) {
    case CallLogEvent::Ring: {
      q.setSql(QString::fromLatin1(RING_SQL));
      q.bind(QStringLiteral("queued"), timeText(e.queuedMs ? e.queuedMs : e.atMs));
      q.bind(QStringLiteral("type"), e.outbound ? 2 : 1);
      q.bind(QStringLiteral("ani"), e.ani);
      q.bind(QStringLiteral("dnis"), e.dnis);
      // Inbound: the service dialled; outbound: the service number presented.
      const QString lookup = digits(e.outbound ? e.ani : e.dnis);
      q.bind(QStringLiteral("lookup"), lookup);
      q.bind(QStringLiteral("svc"), e.outbound ? lookup : digits(e.serviceNo));
      break;
    }
    case CallLogEvent::Answer:
      q.setSql(QString::fromLatin1(ANSWER_SQL));
      break;
    case CallLogEvent::End:
      q.setSql(QString::fromLatin1(END_SQL));
      // An outbound call that nobody answered is no missed call of the site.
      q.bind(QStringLiteral("result"),
             e.connected || e.outbound ? QStringLiteral("1") : QStringLiteral("3"));
      break;
  }
  q.bind(QStringLiteral("no"), callNo);
  q.bind(QStringLiteral("key"), e.key);
  q.bind(QStringLiteral("agent"), e.agentId);
  q.bind(QStringLiteral("at"), timeText(e.atMs));
  if (q.exec()) return true;
  *error = q.errorText();
  // A broken connection is opened afresh for the next step.
  m_conn.close();
  return false;
}

}  // namespace qv::sim
