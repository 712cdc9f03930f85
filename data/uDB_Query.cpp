/*
 * Implements the data module's operations, each running one or two stored procedures and copying
 * rows into fixed tables, the login values or lists passed in by the caller. Every operation goes
 * through guarded, which lets one run at a time via m_busy. Most also go through connected, which
 * reuses or opens the connection and otherwise runs an unreachable handler in place of the body.
 * Bodies use prepare, openOrLog/openOrReport and write, which log failures under the operation's
 * name and drop the connection. Most bodies also disconnect when done, so the next operation
 * reconnects. Messages go to the log and to a system-modal warning box.
 */
#include "data/uDB_Query.h"

#include "common/uUtil.h"
#include "platform/msgbox.h"

namespace qv {
namespace {

const QString MSG_DB_CONNECT = QStringLiteral("DB 연결 ERROR......");
const QString MSG_USER_SEARCH = QStringLiteral("사용자 검색  ERROR......");
const QString MSG_CONTACT_INFO = QStringLiteral("SELECT_Tb_buz_contact_info  ERROR......");
// Shown by Agent_DB_Login when the service directory built at login is empty.
const QString MSG_NO_SERVICE = QStringLiteral(
    "전화 받을수 있는 권한이 하나도 없네요?????\r\n\r\n"
    "귀사 관리자분한테 \"관리자프로그램\"에서 호분배권한을 주세요..\r\n\r\n"
    "\"관리자프로그램\" -> \"설정\" -> \"호분배설정\" -> \"호분배 권한 설정\" 에서 "
    "설정됩니다\r\n\r\n");
// Label of the entry with an empty ID at index 0 of both combo lists and their tables.
const QString ALL_CHOICE = QStringLiteral("(전체)");
// The agents of one group (all for ""); varAdmin_id stays unbound (NULL).
const QString AGENT_ONLY_SQL = QStringLiteral(
    "Call Belmora_List_Agent_Only_result(:varGroup_id, :varAgent_id, :varAdmin_id, :varComp_id );");

// Yes/no columns: only the exact "Y" is yes.
bool yes(const db::Row &r, const char *column) {
  return r.text(QLatin1String(column)) == QLatin1String("Y");
}

// Truncates the 64-bit value to int; NULL, missing or non-numeric columns give 0 through
// Row::integer.
int asInt(const db::Row &r, const char *column) {
  return static_cast<int>(r.integer(QLatin1String(column)));
}

// A call number as the procedures take it: the text as an integer, 0 when it
// is not a number.
qint64 callNumber(const QString &text) {
  // " 1234 " gives 1234, while "12a" or "" gives 0.
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

// A text shorter than four characters comes back whole: "12" stays "12".
QString lastFour(const QString &digits) {
  return digits.right(4);
}

}  // namespace

// Copies one login row's options into v with lower bounds. An answer delay of 0 or less becomes 1
// second and a wait of 5 or less becomes 5 seconds, so auto_wait_seconds 3 gives 5 and 30 stays
// 30.
void Read_AgentOptions(const db::Row &r, TDbLoginValues &v) {
  v.autoAnswer = yes(r, "auto_answer_yn");
  v.autoAnswerSeconds = asInt(r, "auto_answer_seconds");
  if (v.autoAnswerSeconds <= 0) v.autoAnswerSeconds = 1;
  v.callerIdPrefixOn = yes(r, "callerid_prefix_yn");
  v.callerIdPrefix = r.text(QStringLiteral("callerid_prefix"));
  v.groupId = r.text(QStringLiteral("group_id"));
  v.numberMarking = yes(r, "number_marking_yn");
  v.autoWait = yes(r, "auto_wait_yn");
  v.autoWaitSeconds = asInt(r, "auto_wait_seconds");
  if (v.autoWaitSeconds <= 5) v.autoWaitSeconds = 5;
  v.agentLevel = asInt(r, "agent_level");
  v.recListen = yes(r, "rec_listen");
  v.recListenAnnouncement = yes(r, "rec_listen_an_msg");
  v.rejectAllowed = yes(r, "reject_yn");
}

// Marks the module busy for the life of one operation.
class TdmMySql_MV36::Busy {
 public:
  // Busy only releases the flag. It is built after enter() has set the flag and clears it on every
  // exit from the operation, exceptions included.
  explicit Busy(std::atomic<bool> &flag) : m_flag(flag) {}
  ~Busy() { m_flag.store(false); }

 private:
  std::atomic<bool> &m_flag;
};

// By default, log lines go to Log_Write with level 0 and the directory is serviceDirectory().
TdmMySql_MV36::TdmMySql_MV36()
    : m_tables(std::make_unique<TDbTables>()),
      m_query(m_conn),
      m_directory(&serviceDirectory()),
      m_logger([](const QString &t) { Log_Write(0, t); }) {}

TdmMySql_MV36::~TdmMySql_MV36() {
  m_conn.close();
}

// A null logger restores the default rather than turning logging off.
void TdmMySql_MV36::setLogger(std::function<void(const QString &)> logger) {
  if (logger)
    m_logger = std::move(logger);
  else
    m_logger = [](const QString &t) { Log_Write(0, t); };
}

// A null directory likewise falls back to the shared serviceDirectory().
void TdmMySql_MV36::setServiceDirectory(ServiceDirectory *directory) {
  m_directory = directory ? directory : &serviceDirectory();
}

void TdmMySql_MV36::log(const QString &text) {
  if (m_logger) m_logger(text);
}

// The text is logged first, so it is recorded even while the system-modal box waits for the user.
void TdmMySql_MV36::showMessage(const QString &text) {
  log(text);
  messageBox(text, QString(), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

// compare_exchange_strong sets m_busy only if it was false. A second operation, whether from
// another thread or nested inside the first, is refused and logged, not queued.
bool TdmMySql_MV36::enter(const char *operation) {
  bool expected = false;
  if (m_busy.compare_exchange_strong(expected, true)) return true;
  log(QStringLiteral("[DB] ") + QLatin1String(operation) +
      QStringLiteral(" refused: another database operation is still running"));
  return false;
}

void TdmMySql_MV36::DB_Init() {
  // The client character set is part of the connection recipe (euckr).
}

// Only fixes the target from the login's server address. No connection is made, and it always
// returns true.
bool TdmMySql_MV36::DatabaseOpen() {
  m_target = db::DbTarget::forHost(m_login.serverAddress);
  m_targetSet = true;
  return true;
}

// The target is computed once, on first use; a later change of the login's server address takes
// effect only when DatabaseOpen runs again.
bool TdmMySql_MV36::connect() {
  if (!m_targetSet) DatabaseOpen();
  // An open connection is reused only while the server still answers on it.
  if (m_conn.isOpen() && m_conn.alive()) return true;
  return m_conn.open(m_target);
}

void TdmMySql_MV36::disconnect() {
  m_query.close();
  m_conn.close();
}

// Returns REFUSED without running body while another operation holds the flag. Otherwise it
// records the name for logError, and Busy clears the flag when body returns.
int TdmMySql_MV36::guarded(const char *operation, const std::function<int()> &body) {
  if (!enter(operation)) return REFUSED;
  Busy busy(m_busy);
  m_operation = operation;
  return body();
}

// connect() runs inside the guard, so opening the connection is itself part of the one-at-a-time
// operation.
int TdmMySql_MV36::connected(const char *operation, const std::function<int()> &unreachable,
                             const std::function<int()> &body) {
  return guarded(operation, [&] { return connect() ? body() : unreachable(); });
}

// The short form shows the generic connection message and returns 0 when the server cannot be
// reached.
int TdmMySql_MV36::connected(const char *operation, const std::function<int()> &body) {
  return connected(operation, shows(MSG_DB_CONNECT, 0), body);
}

// Builds an unreachable handler. With withError, the connection's last error is appended, as in
// "DB Login ERROR 0.:" followed by the server's text.
std::function<int()> TdmMySql_MV36::shows(const QString &message, int result, bool withError) {
  return [this, message, result, withError] {
    showMessage(withError ? message + m_conn.errorText() : message);
    return result;
  };
}

// Values are bound by name after setSql has cleared the old ones; a name not listed here goes as
// NULL.
void TdmMySql_MV36::prepare(const QString &sql, const db::BoundValues &values) {
  m_query.setSql(sql);
  for (const auto &[name, value] : values) m_query.bind(name, value);
}

void TdmMySql_MV36::logError(const QString &error) {
  log(QStringLiteral("[DB] ") + QLatin1String(m_operation) + QStringLiteral(": ") + error);
}

void TdmMySql_MV36::dropAndShow(const QString &text) {
  disconnect();
  showMessage(text);
}

// On failure the error is logged under the current operation and the connection is dropped, so the
// next call reconnects.
bool TdmMySql_MV36::openOrLog() {
  if (m_query.open()) return true;
  logError(m_query.errorText());
  disconnect();
  return false;
}

bool TdmMySql_MV36::openOrReport(const QString &message) {
  if (openOrLog()) return true;
  showMessage(message);
  return false;
}

// Runs a writing statement and always disconnects. The optional is empty on failure and otherwise
// holds the matched-row count, which may be 0.
std::optional<int> TdmMySql_MV36::write(const QString &sql, const db::BoundValues &values) {
  prepare(sql, values);
  std::optional<int> affected;
  if (m_query.exec())
    affected = static_cast<int>(m_query.affectedRows());
  else
    logError(m_query.errorText());
  disconnect();
  return affected;
}

// Stores at most room rows, passing store each row with its 0-based index, and logs how many were
// left out. For example, 12 rows with room 10 store 10 and log 2 beyond 10.
int TdmMySql_MV36::storeRows(const QVector<db::Row> &rows, int room, const QString &overflow,
                             const std::function<void(const db::Row &, int)> &store) {
  const int stored = std::min(static_cast<int>(rows.size()), room);
  for (int n = 0; n < stored; ++n) store(rows[n], n);
  if (rows.size() > stored) log(overflow.arg(rows.size() - stored).arg(room));
  return stored;
}

// Going through guarded means the connection is never closed under a running operation; a refused
// call does nothing.
void TdmMySql_MV36::Disconnect() {
  guarded("Disconnect", [this] {
    disconnect();
    return 0;
  });
}

// Runs two queries on one connection: the agent's row fills the options, then the inbound list
// fills the service table and a new directory that is published. Returns 1 on success, 0 when the
// login query gives no row, -1 when a query fails, -9 when unreachable and REFUSED when busy.
int TdmMySql_MV36::Agent_DB_Login() {
  const auto unreachable = shows(QStringLiteral("DB Login ERROR 0.:"), -9, true);
  return connected("Agent_DB_Login", unreachable, [this] {
    const QString agentId = m_login.agentId;
    prepare(QStringLiteral("CALL Belmora_Login_Agent(:varGroup_id, :varAgent_id, :varAgent_Pass, "
                           ":varD_Yn, :varAdmin_id, :varComp_id );"),
            {{QStringLiteral("varGroup_id"), QString("")},
             {QStringLiteral("varAgent_id"), agentId},
             {QStringLiteral("varAgent_Pass"), m_login.agentPass},
             {QStringLiteral("varD_Yn"), QStringLiteral("N")},
             // The site's administrator sees every tenant's rows: it goes with no ID.
             {QStringLiteral("varAdmin_id"),
              agentId == QLatin1String("administrator") ? QString("") : agentId},
             {QStringLiteral("varComp_id"), m_login.companyCode}});
    if (!m_query.open()) {
      dropAndShow(QStringLiteral("DB Login ERROR 1.:") + m_query.errorText());
      return -1;
    }
    if (m_query.rows().isEmpty()) {
      disconnect();
      log(QStringLiteral("상담원 ID: ") + agentId + QStringLiteral(" 로그인 실패!!!!!"));
      return 0;
    }

    // Only the first row is read, and the query is closed before the second statement takes its
    // place.
    Read_AgentOptions(m_query.rows().first(), m_values);
    m_query.close();

    log(QStringLiteral("시작....."));
    prepare(
        QStringLiteral("Call Belmora_Login_Agent_Inbound_List_Result(:varAdmin_id, :varComp_id );"),
        {{QStringLiteral("varAdmin_id"), agentId},
         {QStringLiteral("varComp_id"), m_login.companyCode}});
    const bool ok = m_query.open();
    log(QStringLiteral("시작 open ....."));
    if (!ok) {
      dropAndShow(QStringLiteral("DB Login ERROR 2.:") + m_query.errorText());
      return -1;
    }

    // Built fresh for this login and handed to the directory only after every row has been added.
    auto directory = std::make_shared<TMyCollection>();
    TDbTables &t = *m_tables;
    const int k = storeRows(
        m_query.rows(), SERVICE_TABLE_SIZE - 1,
        QStringLiteral("[DB] service list: %1 rows beyond the table's %2 entries not stored"),
        [&](const db::Row &r, int n) {
          // Table entries start at index 1, so at most SERVICE_TABLE_SIZE - 1 rows fit. Each entry
          // is reset before filling, so no field is left from an earlier login.
          TAgent_Group_Dnis &e = t.services[n + 1];
          e = TAgent_Group_Dnis();
          e.g_dn = r.text(QStringLiteral("acd_group_dn"));
          e.g_nm = r.text(QStringLiteral("dnis_no"));
          e.g_nm_1 = Only_Digits(e.g_nm);
          // g_Dnis_four holds the last four characters of the digit form of the DNIS.
          e.g_Dnis_four = lastFour(e.g_nm_1);
          e.g_service_no = r.text(QStringLiteral("service_no"));
          e.g_service_no1 = Only_Digits(e.g_service_no);
          e.g_buz_name = r.text(QStringLiteral("buz_name"));
          e.g_cid_server = r.text(QStringLiteral("cid_server"));
          e.g_db_routing_yn = r.text(QStringLiteral("db_routing_yn"));
          e.g_guidance = r.text(QStringLiteral("guidance"));
          e.g_Color = asInt(r, "color");
          e.g_Apple_Link = r.text(QStringLiteral("apple_link"));
          directory->AddParameter(e.g_dn, e.g_nm_1, e.g_service_no1, e.g_buz_name, e.g_cid_server,
                                  e.g_db_routing_yn, e.g_guidance, e.g_Color, e.g_Apple_Link,
                                  e.g_Dnis_four);
        });
    t.serviceCount = k;
    // The count comes from the directory, not from k. A count below 1 shows a warning, but the
    // method still returns 1.
    const int count = directory->Count();
    m_directory->publish(std::move(directory));

    log(QString::asprintf("Group_List Count: %d", count));
    if (count < 1) showMessage(MSG_NO_SERVICE);
    m_query.close();
    log(QStringLiteral("상담원 ID: ") + agentId + QStringLiteral(" 로그인 성공!!!!!"));
    return 1;
  });
}

// The ltapi values are reset before querying, so a failed or empty query leaves them at 0 and
// empty while processId and companyKey keep earlier values. Returns 1, 0 for no row, -1 on
// failure, -9 when unreachable.
int TdmMySql_MV36::SELECT_System_Info() {
  const auto unreachable = shows(QStringLiteral("DB S_Info ERROR 0.:"), -9, true);
  return connected("SELECT_System_Info", unreachable, [this] {
    m_values.ltapiUse = 0;
    m_values.ltapiPrefix.clear();
    prepare(QStringLiteral(
                "CALL Belmora_SystemInfo_result(:varSystem_id, :varAdmin_id, :varComp_id );"),
            {{QStringLiteral("varSystem_id"), QStringLiteral("01")},
             {QStringLiteral("varAdmin_id"), QString("")},
             {QStringLiteral("varComp_id"), m_login.companyCode}});
    if (!openOrLog()) return -1;
    if (m_query.rows().isEmpty()) {
      disconnect();
      return 0;
    }
    const db::Row &r = m_query.rows().first();
    m_values.processId = r.text(QStringLiteral("process_id"));
    m_values.ltapiUse = asInt(r, "ltapi_use");
    m_values.ltapiPrefix = r.text(QStringLiteral("ltapi_prefix"));
    // Later operations pass m_values.companyKey as varComp_id, so they use the value this call
    // read.
    m_values.companyKey = r.text(QStringLiteral("cirti_key"));
    m_query.close();
    return 1;
  });
}

// Maps each agent ID to its 1-based table index; for a duplicate ID the first entry is kept.
void indexAgentDirectory(TDbTables &t) {
  t.agentIndex.clear();
  t.agentIndex.reserve(t.agentCount);
  for (int k = 1; k <= t.agentCount; ++k)
    if (!t.agentIndex.contains(t.agents[k].strAgentID))
      t.agentIndex.insert(t.agents[k].strAgentID, k);
}

// Returns the number of agents stored, or 0 on failure. The count and the index are rebuilt only
// after a successful query.
int TdmMySql_MV36::SELECT_AgentList() {
  return connected("SELECT_AgentList", [this] {
    // varAdmin_id stays unbound (NULL).
    prepare(QStringLiteral("Call Belmora_List_Agent_result(:varGroup_id, :varAgent_id, "
                           ":varAdmin_id, :varComp_id );"),
            {{QStringLiteral("varGroup_id"), QString("")},
             {QStringLiteral("varAgent_id"), QString("")},
             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(MSG_CONTACT_INFO)) return 0;
    TDbTables &t = *m_tables;
    const int loaded = storeRows(
        m_query.rows(), AGENT_TABLE_SIZE - 1,
        QStringLiteral("[DB] agent directory: %1 rows beyond the table's %2 entries not stored"),
        [&](const db::Row &r, int n) {
          TAgent_List2 &e = t.agents[n + 1];
          e = TAgent_List2();
          e.strAgentID = r.text(QStringLiteral("agent_id"));
          e.strAgentName = r.text(QStringLiteral("agent_name"));
          e.strAgentType = r.text(QStringLiteral("agent_type"));
          e.strGroupID = r.text(QStringLiteral("group_id"));
          e.strGroupName = r.text(QStringLiteral("group_name"));
        });
    t.agentCount = loaded;
    indexAgentDirectory(t);
    disconnect();
    return loaded;
  });
}

// When unreachable this only logs, with no message box, and returns -9. A failed query returns -1
// with the connection left open.
int TdmMySql_MV36::SELECT_Tel_Server() {
  const auto unreachable = [this] {
    logError(m_conn.errorText());
    return -9;
  };
  return connected("SELECT_Tel_Server", unreachable, [this] {
    prepare(QStringLiteral("CALL Belmora_Tel_Server_result(:varFlag, :varComp_id );"),
            {{QStringLiteral("varFlag"), 1}, {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!m_query.open()) {
      logError(m_query.errorText());
      m_query.close();
      return -1;
    }
    TDbTables &t = *m_tables;
    const int k = storeRows(
        m_query.rows(), TEL_SERVER_SIZE,
        QStringLiteral("[DB] telephony servers: %1 rows beyond the table's %2 entries not stored"),
        [&](const db::Row &r, int n) {
          // This table starts at index 0, unlike the service and agent tables, and each server
          // starts with the same fixed status text.
          TTel_Client &e = t.telServers[n];
          e.com_id = r.text(QStringLiteral("t_code"));
          e.com_name = r.text(QStringLiteral("t_name"));
          e.com_flag = asInt(r, "t_flag");
          e.com_status = QStringLiteral("미연결");
        });
    t.telServerCount = k;
    disconnect();
    return k;
  });
}

// Always returns 0 apart from refusal. Values of 0 or less become 10 and 60, so default_time 0
// gives 10; a failed or empty query keeps earlier values if they are positive.
int TdmMySql_MV36::SELECT_Quorvane_CallLog_Option_Result() {
  return connected("SELECT_Quorvane_CallLog_Option_Result", [this] {
    prepare(QStringLiteral("Call Belmora_Quorvane_CallLog_Option_result(:varComp_id);"),
            {{QStringLiteral("varComp_id"), m_values.companyKey}});
    if (openOrReport(MSG_USER_SEARCH) && !m_query.rows().isEmpty()) {
      const db::Row &r = m_query.rows().first();
      m_values.defaultTime = asInt(r, "default_time");
      m_values.searchTime = asInt(r, "search_time");
    }
    if (m_values.defaultTime <= 0) m_values.defaultTime = 10;
    if (m_values.searchTime <= 0) m_values.searchTime = 60;
    disconnect();
    return 0;
  });
}

// Returns 1 when the procedure gave any row and 0 otherwise; on failure the caller's list is left
// empty.
int TdmMySql_MV36::SELECT_cti_group_list_ComboBox(QVector<TComboChoice> &cbGroupID) {
  return connected("SELECT_cti_group_list_ComboBox", [&] {
    // A failed query leaves the box empty: "(전체)" comes with the rows.
    cbGroupID.clear();
    prepare(QStringLiteral("Call Belmora_List_AgentGroup_result(:varGroup_id, :varGroup_Id_Name, "
                           ":varComp_id );"),
            {{QStringLiteral("varGroup_id"), QString("")},
             {QStringLiteral("varGroup_Id_Name"), QString("")},
             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(MSG_USER_SEARCH)) return 0;
    TDbTables &t = *m_tables;
    // Index 0 holds the all-groups choice with an empty ID. Real groups start at 1, and each combo
    // item carries the same index as its table entry.
    t.groupChoice[0] = TAgent_Group{0, QString(""), ALL_CHOICE};
    t.groupChoiceCount = 0;
    cbGroupID.append({ALL_CHOICE, QString(""), 0});
    const int result = m_query.rows().isEmpty() ? 0 : 1;
    // The administrators' group is never offered (and takes no room).
    QVector<db::Row> groups;
    for (const db::Row &r : m_query.rows())
      if (r.text(QStringLiteral("group_id"))
              .compare(QLatin1String("administrators"), Qt::CaseInsensitive) != 0)
        groups.append(r);
    t.groupChoiceCount = storeRows(
        groups, GROUP_CHOICE_SIZE - 1,
        QStringLiteral("[DB] group choices: %1 rows beyond the list's %2 entries not stored"),
        [&](const db::Row &r, int n) {
          TAgent_Group &e = t.groupChoice[n + 1];
          e.g_id = r.text(QStringLiteral("group_id"));
          e.g_name = r.text(QStringLiteral("group_name"));
          cbGroupID.append({e.g_name, e.g_id, n + 1});
        });
    disconnect();
    return result;
  });
}

// Works like the group list: entry 0 is the all-agents choice, and agents follow at 1 onwards in
// the table and the combo list alike.
int TdmMySql_MV36::SELECT_cti_agent_list_ComboBox(const QString &g_id,
                                                  QVector<TComboChoice> &cbAgentID) {
  return connected("SELECT_cti_agent_list_ComboBox", [&] {
    // A failed query leaves the box empty: "(전체)" comes with the rows.
    cbAgentID.clear();
    prepare(AGENT_ONLY_SQL, {{QStringLiteral("varGroup_id"), g_id.isEmpty() ? QString("") : g_id},
                             {QStringLiteral("varAgent_id"), QString("")},
                             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(MSG_USER_SEARCH)) return 0;
    TDbTables &t = *m_tables;
    t.agentChoice[0] = TAgent_List{QString(""), ALL_CHOICE};
    t.agentChoiceCount = 0;
    cbAgentID.append({ALL_CHOICE, QString(""), 0});
    const int result = m_query.rows().isEmpty() ? 0 : 1;
    t.agentChoiceCount = storeRows(
        m_query.rows(), AGENT_CHOICE_SIZE - 1,
        QStringLiteral("[DB] agent choices: %1 rows beyond the list's %2 entries not stored"),
        [&](const db::Row &r, int n) {
          TAgent_List &e = t.agentChoice[n + 1];
          e.strAgentID = r.text(QStringLiteral("agent_id"));
          e.strAgentName = r.text(QStringLiteral("agent_name"));
          cbAgentID.append({e.strAgentName, e.strAgentID, n + 1});
        });
    disconnect();
    return result;
  });
}

// Fills extensions into the live agent table instead of building a list. Only agents already
// present in entries 1..filled get one; other rows of the result are ignored.
int TdmMySql_MV36::SELECT_cti_agent_list(const QString &g_id) {
  return connected("SELECT_cti_agent_list", [&] {
    prepare(AGENT_ONLY_SQL, {{QStringLiteral("varGroup_id"), g_id.isEmpty() ? QString("") : g_id},
                             {QStringLiteral("varAgent_id"), QString("")},
                             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(MSG_USER_SEARCH)) return 0;
    TDbTables &t = *m_tables;
    // The live count is the CTI list's record count; only entries 1..1024 exist.
    const int filled = std::min(t.liveAgentCount, AGENT_TABLE_SIZE - 1);
    for (const db::Row &r : m_query.rows()) {
      const QString id = r.text(QStringLiteral("agent_id"));
      // Each row is searched for linearly, and the first entry with a matching ID wins.
      for (int i = 1; i <= filled; ++i) {
        if (t.liveAgents[i].strAgentID == id) {
          t.liveAgents[i].sExtension = r.text(QStringLiteral("ext_no"));
          break;
        }
      }
    }
    const int result = m_query.rows().isEmpty() ? 0 : 1;
    disconnect();
    return result;
  });
}

// Entry 0 is always the fixed default entry with an empty service number, and it is there even
// when the query fails.
int TdmMySql_MV36::SELECET_tb_buz_contact_info__1(QVector<TContactChoice> &tmpContactInfo) {
  const auto unreachable =
      shows(MSG_DB_CONNECT + QStringLiteral("SELECET_tb_buz_contact_info__1"), 0);
  return connected("SELECET_tb_buz_contact_info__1", unreachable, [&] {
    tmpContactInfo.clear();
    tmpContactInfo.append({QString(""), QStringLiteral("기본 발신번호")});
    prepare(QStringLiteral("Call Belmora_List_Inbound_result(:varExten, :varServiceNo, "
                           ":varDnis_id, :varBizname, :varAdmin_id, :varComp_id );"),
            {{QStringLiteral("varExten"), QString("")},
             {QStringLiteral("varServiceNo"), QString("")},
             {QStringLiteral("varDnis_id"), QString("")},
             {QStringLiteral("varBizname"), QString("")},
             {QStringLiteral("varAdmin_id"), QString("")},
             {QStringLiteral("varComp_id"), m_values.companyKey}});
    // A failed query drops the connection and shows the error text in the message box.
    if (!m_query.open()) {
      dropAndShow(QStringLiteral("SELECET_tb_buz_contact_info__1.:") + m_query.errorText());
      return 0;
    }
    for (const db::Row &r : m_query.rows())
      tmpContactInfo.append(
          {r.text(QStringLiteral("service_no")), r.text(QStringLiteral("buz_name"))});
    const int result = m_query.rows().isEmpty() ? 0 : 1;
    disconnect();
    return result;
  });
}

// Returns the cnt column of the first row, or 0 on failure or when no row comes back.
int TdmMySql_MV36::SELECT_Tb_buz_contact_info_Count(const QString &strSVC_NO) {
  return connected("SELECT_Tb_buz_contact_info_Count", [&] {
    prepare(QStringLiteral(
                "Call Belmora_List_Inbound_Count(:varServiceNo, :varAdmin_id, :varComp_id );"),
            {{QStringLiteral("varServiceNo"), strSVC_NO},
             {QStringLiteral("varAdmin_id"), QString("")},
             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(MSG_CONTACT_INFO)) return 0;
    const int cnt = m_query.rows().isEmpty() ? 0 : asInt(m_query.rows().first(), "cnt");
    disconnect();
    return cnt;
  });
}

// Returns -1 only when unreachable. A failed write shows a message but still returns 0, as success
// does.
int TdmMySql_MV36::SELECT_INSERT_UPDATE_tb_buz_customer_info(const QString &sCti_g_exten,
                                                             const QString &sCustomer_id,
                                                             const QString &sCustomer_type,
                                                             int icti_branch_code,
                                                             const QString &sUser) {
  const auto unreachable =
      shows(QStringLiteral("SELECT_INSERT_UPDATE_tb_buz_customer_info ERROR......"), -1);
  return connected("SELECT_INSERT_UPDATE_tb_buz_customer_info", unreachable, [&] {
    const auto written =
        write(QStringLiteral("Call Belmora_Setting_Customer_IUD(:varIDX, :varCti_q_exten, "
                             ":varCustomer_id, :varCustomer_name, :varCustomer_desc, "
                             ":varCustomer_type, :varCall_cnt, :varU_user, :varU_time, :varD_yn, "
                             ":varCti_branch_code, :varCustomer_hash, :varAdmin_id, :varComp_id, "
                             ":varFlag );"),
              {{QStringLiteral("varIDX"), 0},
               {QStringLiteral("varCti_q_exten"), sCti_g_exten},
               {QStringLiteral("varCustomer_id"), sCustomer_id},
               {QStringLiteral("varCustomer_name"), sCustomer_id},
               {QStringLiteral("varCustomer_desc"), QString("")},
               {QStringLiteral("varCustomer_type"), sCustomer_type},
               {QStringLiteral("varCall_cnt"), 0},
               {QStringLiteral("varU_user"), sUser},
               {QStringLiteral("varU_time"), QString("")},
               {QStringLiteral("varD_yn"), QStringLiteral("N")},
               {QStringLiteral("varCti_branch_code"), icti_branch_code},
               {QStringLiteral("varCustomer_hash"), QString("")},
               {QStringLiteral("varAdmin_id"), QString("")},
               {QStringLiteral("varComp_id"), m_values.companyKey},
               {QStringLiteral("varFlag"), 0}});
    if (!written)
      showMessage(QStringLiteral("SELECT_INSERT_UPDATE_tb_buz_customer_info  ERROR....1.."));
    return 0;
  });
}

// Builds a fixed-width block of 227 characters, each field right-justified with spaces to its
// width (13, 13, 16, 16, 128, 32, 1, 8). A longer value is kept whole and lengthens the block.
QString Tesmo_Join_Block(const QString &ani, const QString &dnis, const QString &lat,
                         const QString &lon, const QString &addr, const QString &date,
                         const QString &stats, const QString &bal) {
  return ani.rightJustified(13) + dnis.rightJustified(13) + lat.rightJustified(16) +
         lon.rightJustified(16) + addr.rightJustified(128) + date.rightJustified(32) +
         stats.rightJustified(1) + bal.rightJustified(8);
}

// strResult is cleared first, so it stays empty on every path that finds no row. The call number
// goes as an integer via callNumber, and the address column is Base64-decoded.
int TdmMySql_MV36::SELECT_Tesmo_Join(const QString &strAni, const QString &strDNIS,
                                     const QString &strCallID, QString &strResult) {
  strResult.clear();
  const auto unreachable = shows(MSG_DB_CONNECT + QStringLiteral("SELECT_Tesmo_Join"), 0);
  return connected("SELECT_Tesmo_Join", unreachable, [&] {
    prepare(QStringLiteral("Call Belmora_List_TesmoJoin_Agent_result(:varCallNo, :varComp_id );"),
            {{QStringLiteral("varCallNo"), callNumber(strCallID)},
             {QStringLiteral("varComp_id"), m_values.companyKey}});
    if (!openOrReport(QStringLiteral("SELECT_Tesmo_Join  ERROR......"))) return 0;
    int result = 0;
    if (!m_query.rows().isEmpty()) {
      const db::Row &r = m_query.rows().first();
      strResult = Tesmo_Join_Block(
          r.text(QStringLiteral("m_ani")), r.text(QStringLiteral("m_dnis")),
          r.text(QStringLiteral("m_lat")), r.text(QStringLiteral("m_lon")),
          Base64_DecodeText(r.text(QStringLiteral("m_addr"))), r.text(QStringLiteral("m_date")),
          r.text(QStringLiteral("m_stats")), r.text(QStringLiteral("m_bal")));
      result = 1;
    }
    disconnect();
    return result;
  });
}

// Returns the matched-row count, or 0 when the write fails.
int TdmMySql_MV36::UPDATE_CTI_Call_Log_Memo(const QString &CallNo, const QString &ConMemo) {
  return connected("UPDATE_CTI_Call_Log_Memo", [&] {
    return write(QStringLiteral("Call Belmora_Log_Calldata_RingPopup_Update(:varCall_No, "
                                ":varCon_memo, :varAdmin_id, :varComp_id );"),
                 {{QStringLiteral("varCall_No"), callNumber(CallNo)},
                  {QStringLiteral("varCon_memo"), ConMemo},
                  {QStringLiteral("varAdmin_id"), QString("")},
                  {QStringLiteral("varComp_id"), m_values.companyKey}})
        .value_or(0);
  });
}

// Returns the lineuse value of the first row, or 0 on failure or when no row comes back.
int TdmMySql_MV36::SELECT_CTI_Agent_Line_Result(const QString &sMy_Exten,
                                                const QString &sOut_Exten) {
  return connected("SELECT_CTI_Agent_Line_Result", [&] {
    prepare(
        QStringLiteral("Call Belmora_Cloud_CTI_AgentLINE_result(:varInAcount, :varInExten );"),
        {{QStringLiteral("varInAcount"), sMy_Exten}, {QStringLiteral("varInExten"), sOut_Exten}});
    if (!openOrReport(MSG_USER_SEARCH)) return 0;
    const int lineuse = m_query.rows().isEmpty() ? 0 : asInt(m_query.rows().first(), "lineuse");
    disconnect();
    return lineuse;
  });
}

// Both numbers are reduced to digits before they are sent; returns the matched-row count, or 0 on
// failure.
int TdmMySql_MV36::INSERT_BlackList(const QString &sAni, const QString &sDnis) {
  return connected("INSERT_BlackList", [&] {
    return write(QStringLiteral("Call Belmora_Setting_Agent_BlackList_Insert(:varAni_Num, "
                                ":varDNIS_Num, :varAgent_id, :varComp_id );"),
                 {{QStringLiteral("varAni_Num"), Only_Digits(sAni)},
                  {QStringLiteral("varDNIS_Num"), Only_Digits(sDnis)},
                  {QStringLiteral("varAgent_id"), m_login.agentId},
                  {QStringLiteral("varComp_id"), m_values.companyKey}})
        .value_or(0);
  });
}

}  // namespace qv
