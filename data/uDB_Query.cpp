#include "data/uDB_Query.h"

#include "common/uUtil.h"
#include "platform/msgbox.h"

namespace qv {
namespace {

const QString MSG_DB_CONNECT = QStringLiteral("DB 연결 ERROR......");
const QString MSG_USER_SEARCH = QStringLiteral("사용자 검색  ERROR......");
const QString MSG_CONTACT_INFO = QStringLiteral("SELECT_Tb_buz_contact_info  ERROR......");
const QString MSG_NO_SERVICE = QStringLiteral(
    "전화 받을수 있는 권한이 하나도 없네요?????\r\n\r\n"
    "귀사 관리자분한테 \"관리자프로그램\"에서 호분배권한을 주세요..\r\n\r\n"
    "\"관리자프로그램\" -> \"설정\" -> \"호분배설정\" -> \"호분배 권한 설정\" 에서 "
    "설정됩니다\r\n\r\n");
const QString ALL_CHOICE = QStringLiteral("(전체)");

// Yes/no columns: only the exact "Y" is yes.
bool yes(const db::Row &r, const char *column) {
  return r.text(QLatin1String(column)) == QLatin1String("Y");
}

int asInt(const db::Row &r, const char *column) {
  return static_cast<int>(r.integer(QLatin1String(column)));
}

// A call number as the procedures take it: the text as an integer, 0 when it
// is not a number.
qint64 callNumber(const QString &text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

QString lastFour(const QString &digits) {
  return digits.right(4);
}

}  // namespace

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
  explicit Busy(std::atomic<bool> &flag) : m_flag(flag) {}
  ~Busy() { m_flag.store(false); }

 private:
  std::atomic<bool> &m_flag;
};

TdmMySql_MV36::TdmMySql_MV36()
    : m_tables(std::make_unique<TDbTables>()),
      m_query(m_conn),
      m_directory(&serviceDirectory()),
      m_logger([](const QString &t) { Log_Write(0, t); }) {}

TdmMySql_MV36::~TdmMySql_MV36() {
  m_conn.close();
}

void TdmMySql_MV36::setLogger(std::function<void(const QString &)> logger) {
  if (logger)
    m_logger = std::move(logger);
  else
    m_logger = [](const QString &t) { Log_Write(0, t); };
}

void TdmMySql_MV36::setServiceDirectory(ServiceDirectory *directory) {
  m_directory = directory ? directory : &serviceDirectory();
}

void TdmMySql_MV36::log(const QString &text) {
  if (m_logger) m_logger(text);
}

void TdmMySql_MV36::showMessage(const QString &text) {
  log(text);
  messageBox(text, QString(), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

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

bool TdmMySql_MV36::DatabaseOpen() {
  m_target = db::DbTarget::forHost(m_login.serverAddress);
  m_targetSet = true;
  return true;
}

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

void TdmMySql_MV36::Disconnect() {
  if (!enter("Disconnect")) return;
  Busy busy(m_busy);
  disconnect();
}

int TdmMySql_MV36::Agent_DB_Login() {
  if (!enter("Agent_DB_Login")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(QStringLiteral("DB Login ERROR 0.:") + m_conn.errorText());
    return -9;
  }

  const QString agentId = m_login.agentId;
  m_query.setSql(QStringLiteral(
      "CALL Belmora_Login_Agent(:varGroup_id, :varAgent_id, :varAgent_Pass, :varD_Yn, "
      ":varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varGroup_id"), QString(""));
  m_query.bind(QStringLiteral("varAgent_id"), agentId);
  m_query.bind(QStringLiteral("varAgent_Pass"), m_login.agentPass);
  m_query.bind(QStringLiteral("varD_Yn"), QStringLiteral("N"));
  // The site's administrator sees every tenant's rows: it goes with no ID.
  m_query.bind(QStringLiteral("varAdmin_id"),
               agentId == QLatin1String("administrator") ? QString("") : agentId);
  m_query.bind(QStringLiteral("varComp_id"), m_login.companyCode);
  if (!m_query.open()) {
    const QString err = m_query.errorText();
    disconnect();
    showMessage(QStringLiteral("DB Login ERROR 1.:") + err);
    return -1;
  }
  if (m_query.rows().isEmpty()) {
    disconnect();
    log(QStringLiteral("상담원 ID: ") + agentId + QStringLiteral(" 로그인 실패!!!!!"));
    return 0;
  }

  Read_AgentOptions(m_query.rows().first(), m_values);
  m_query.close();

  log(QStringLiteral("시작....."));
  m_query.setSql(
      QStringLiteral("Call Belmora_Login_Agent_Inbound_List_Result(:varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varAdmin_id"), agentId);
  m_query.bind(QStringLiteral("varComp_id"), m_login.companyCode);
  const bool ok = m_query.open();
  log(QStringLiteral("시작 open ....."));
  if (!ok) {
    const QString err = m_query.errorText();
    disconnect();
    showMessage(QStringLiteral("DB Login ERROR 2.:") + err);
    return -1;
  }

  auto directory = std::make_shared<TMyCollection>();
  TDbTables &t = *m_tables;
  int k = 0, dropped = 0;
  for (const db::Row &r : m_query.rows()) {
    if (k + 1 >= SERVICE_TABLE_SIZE) {
      ++dropped;
      continue;
    }
    TAgent_Group_Dnis &e = t.services[++k];
    e = TAgent_Group_Dnis();
    e.g_dn = r.text(QStringLiteral("acd_group_dn"));
    e.g_nm = r.text(QStringLiteral("dnis_no"));
    e.g_nm_1 = Only_Digits(e.g_nm);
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
  }
  if (dropped > 0)
    log(QStringLiteral("[DB] service list: %1 rows beyond the table's %2 entries not stored")
            .arg(dropped)
            .arg(SERVICE_TABLE_SIZE - 1));
  t.serviceCount = k;
  const int count = directory->Count();
  m_directory->publish(std::move(directory));

  log(QString::asprintf("Group_List Count: %d", count));
  if (count < 1) showMessage(MSG_NO_SERVICE);
  m_query.close();
  log(QStringLiteral("상담원 ID: ") + agentId + QStringLiteral(" 로그인 성공!!!!!"));
  return 1;
}

int TdmMySql_MV36::SELECT_System_Info() {
  if (!enter("SELECT_System_Info")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(QStringLiteral("DB S_Info ERROR 0.:") + m_conn.errorText());
    return -9;
  }
  m_values.ltapiUse = 0;
  m_values.ltapiPrefix.clear();
  m_query.setSql(
      QStringLiteral("CALL Belmora_SystemInfo_result(:varSystem_id, :varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varSystem_id"), QStringLiteral("01"));
  m_query.bind(QStringLiteral("varAdmin_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_login.companyCode);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_System_Info: ") + m_query.errorText());
    disconnect();
    return -1;
  }
  if (m_query.rows().isEmpty()) {
    disconnect();
    return 0;
  }
  const db::Row &r = m_query.rows().first();
  m_values.processId = r.text(QStringLiteral("process_id"));
  m_values.ltapiUse = asInt(r, "ltapi_use");
  m_values.ltapiPrefix = r.text(QStringLiteral("ltapi_prefix"));
  m_values.companyKey = r.text(QStringLiteral("cirti_key"));
  m_query.close();
  return 1;
}

int TdmMySql_MV36::SELECT_AgentList() {
  if (!enter("SELECT_AgentList")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(QStringLiteral(
      "Call Belmora_List_Agent_result(:varGroup_id, :varAgent_id, :varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varGroup_id"), QString(""));
  m_query.bind(QStringLiteral("varAgent_id"), QString(""));
  // varAdmin_id stays unbound (NULL).
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  int loaded = 0;
  if (!m_query.open()) {
    const QString err = m_query.errorText();
    disconnect();
    log(QStringLiteral("[DB] SELECT_AgentList: ") + err);
    showMessage(MSG_CONTACT_INFO);
    return 0;
  }
  TDbTables &t = *m_tables;
  int dropped = 0;
  for (const db::Row &r : m_query.rows()) {
    if (loaded + 1 >= AGENT_TABLE_SIZE) {
      ++dropped;
      continue;
    }
    TAgent_List2 &e = t.agents[++loaded];
    e = TAgent_List2();
    e.strAgentID = r.text(QStringLiteral("agent_id"));
    e.strAgentName = r.text(QStringLiteral("agent_name"));
    e.strAgentType = r.text(QStringLiteral("agent_type"));
    e.strGroupID = r.text(QStringLiteral("group_id"));
    e.strGroupName = r.text(QStringLiteral("group_name"));
  }
  if (dropped > 0)
    log(QStringLiteral("[DB] agent directory: %1 rows beyond the table's %2 entries not stored")
            .arg(dropped)
            .arg(AGENT_TABLE_SIZE - 1));
  t.agentCount = loaded;
  disconnect();
  return loaded;
}

int TdmMySql_MV36::SELECT_Tel_Server() {
  if (!enter("SELECT_Tel_Server")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    log(QStringLiteral("[DB] SELECT_Tel_Server: ") + m_conn.errorText());
    return -9;
  }
  m_query.setSql(QStringLiteral("CALL Belmora_Tel_Server_result(:varFlag, :varComp_id );"));
  m_query.bind(QStringLiteral("varFlag"), 1);
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_Tel_Server: ") + m_query.errorText());
    m_query.close();
    return -1;
  }
  TDbTables &t = *m_tables;
  int k = 0, dropped = 0;
  for (const db::Row &r : m_query.rows()) {
    if (k >= TEL_SERVER_SIZE) {
      ++dropped;
      continue;
    }
    TTel_Client &e = t.telServers[k++];
    e.com_id = r.text(QStringLiteral("t_code"));
    e.com_name = r.text(QStringLiteral("t_name"));
    e.com_flag = asInt(r, "t_flag");
    e.com_status = QStringLiteral("미연결");
  }
  if (dropped > 0)
    log(QStringLiteral("[DB] telephony servers: %1 rows beyond the table's %2 entries not stored")
            .arg(dropped)
            .arg(TEL_SERVER_SIZE));
  t.telServerCount = k;
  disconnect();
  return k;
}

int TdmMySql_MV36::SELECT_Quorvane_CallLog_Option_Result() {
  if (!enter("SELECT_Quorvane_CallLog_Option_Result")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(QStringLiteral("Call Belmora_Quorvane_CallLog_Option_result(:varComp_id);"));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (m_query.open()) {
    if (!m_query.rows().isEmpty()) {
      const db::Row &r = m_query.rows().first();
      m_values.defaultTime = asInt(r, "default_time");
      m_values.searchTime = asInt(r, "search_time");
    }
  } else {
    log(QStringLiteral("[DB] SELECT_Quorvane_CallLog_Option_Result: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_USER_SEARCH);
  }
  if (m_values.defaultTime <= 0) m_values.defaultTime = 10;
  if (m_values.searchTime <= 0) m_values.searchTime = 60;
  disconnect();
  return 0;
}

int TdmMySql_MV36::SELECT_cti_group_list_ComboBox(QVector<TComboChoice> &cbGroupID) {
  if (!enter("SELECT_cti_group_list_ComboBox")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  TDbTables &t = *m_tables;
  cbGroupID.clear();
  t.groupChoice[0] = TAgent_Group{0, QString(""), ALL_CHOICE};
  t.groupChoiceCount = 0;
  cbGroupID.append({ALL_CHOICE, QString(""), 0});

  m_query.setSql(QStringLiteral(
      "Call Belmora_List_AgentGroup_result(:varGroup_id, :varGroup_Id_Name, :varComp_id );"));
  m_query.bind(QStringLiteral("varGroup_id"), QString(""));
  m_query.bind(QStringLiteral("varGroup_Id_Name"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_cti_group_list_ComboBox: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_USER_SEARCH);
    return 0;
  }
  const int result = m_query.rows().isEmpty() ? 0 : 1;
  int k = 0, dropped = 0;
  for (const db::Row &r : m_query.rows()) {
    const QString id = r.text(QStringLiteral("group_id"));
    if (id.compare(QLatin1String("administrators"), Qt::CaseInsensitive) == 0) continue;
    if (k + 1 >= GROUP_CHOICE_SIZE) {
      ++dropped;
      continue;
    }
    TAgent_Group &e = t.groupChoice[++k];
    e.g_id = id;
    e.g_name = r.text(QStringLiteral("group_name"));
    cbGroupID.append({e.g_name, e.g_id, k});
  }
  if (dropped > 0)
    log(QStringLiteral("[DB] group choices: %1 rows beyond the list's %2 entries not stored")
            .arg(dropped)
            .arg(GROUP_CHOICE_SIZE - 1));
  t.groupChoiceCount = k;
  disconnect();
  return result;
}

int TdmMySql_MV36::SELECT_cti_agent_list_ComboBox(const QString &g_id,
                                                  QVector<TComboChoice> &cbAgentID) {
  if (!enter("SELECT_cti_agent_list_ComboBox")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  TDbTables &t = *m_tables;
  cbAgentID.clear();
  t.agentChoice[0] = TAgent_List{QString(""), ALL_CHOICE};
  t.agentChoiceCount = 0;
  cbAgentID.append({ALL_CHOICE, QString(""), 0});

  m_query.setSql(
      QStringLiteral("Call Belmora_List_Agent_Only_result(:varGroup_id, :varAgent_id, "
                     ":varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varGroup_id"), g_id.isEmpty() ? QString("") : g_id);
  m_query.bind(QStringLiteral("varAgent_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_cti_agent_list_ComboBox: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_USER_SEARCH);
    return 0;
  }
  const int result = m_query.rows().isEmpty() ? 0 : 1;
  int k = 0, dropped = 0;
  for (const db::Row &r : m_query.rows()) {
    if (k + 1 >= AGENT_CHOICE_SIZE) {
      ++dropped;
      continue;
    }
    TAgent_List &e = t.agentChoice[++k];
    e.strAgentID = r.text(QStringLiteral("agent_id"));
    e.strAgentName = r.text(QStringLiteral("agent_name"));
    cbAgentID.append({e.strAgentName, e.strAgentID, k});
  }
  if (dropped > 0)
    log(QStringLiteral("[DB] agent choices: %1 rows beyond the list's %2 entries not stored")
            .arg(dropped)
            .arg(AGENT_CHOICE_SIZE - 1));
  t.agentChoiceCount = k;
  disconnect();
  return result;
}

int TdmMySql_MV36::SELECT_cti_agent_list(const QString &g_id) {
  if (!enter("SELECT_cti_agent_list")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(
      QStringLiteral("Call Belmora_List_Agent_Only_result(:varGroup_id, :varAgent_id, "
                     ":varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varGroup_id"), g_id.isEmpty() ? QString("") : g_id);
  m_query.bind(QStringLiteral("varAgent_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_cti_agent_list: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_USER_SEARCH);
    return 0;
  }
  TDbTables &t = *m_tables;
  // The live count is the CTI list's record count; only entries 1..1024 exist.
  const int filled = std::min(t.liveAgentCount, AGENT_TABLE_SIZE - 1);
  for (const db::Row &r : m_query.rows()) {
    const QString id = r.text(QStringLiteral("agent_id"));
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
}

int TdmMySql_MV36::SELECET_tb_buz_contact_info__1(QVector<TContactChoice> &tmpContactInfo) {
  if (!enter("SELECET_tb_buz_contact_info__1")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT + QStringLiteral("SELECET_tb_buz_contact_info__1"));
    return 0;
  }
  tmpContactInfo.clear();
  tmpContactInfo.append({QString(""), QStringLiteral("기본 발신번호")});
  m_query.setSql(QStringLiteral(
      "Call Belmora_List_Inbound_result(:varExten, :varServiceNo, :varDnis_id, :varBizname, "
      ":varAdmin_id, :varComp_id );"));
  for (const char *name : {"varExten", "varServiceNo", "varDnis_id", "varBizname", "varAdmin_id"})
    m_query.bind(QLatin1String(name), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    const QString err = m_query.errorText();
    disconnect();
    showMessage(QStringLiteral("SELECET_tb_buz_contact_info__1.:") + err);
    return 0;
  }
  for (const db::Row &r : m_query.rows())
    tmpContactInfo.append(
        {r.text(QStringLiteral("service_no")), r.text(QStringLiteral("buz_name"))});
  const int result = m_query.rows().isEmpty() ? 0 : 1;
  disconnect();
  return result;
}

int TdmMySql_MV36::SELECT_Tb_buz_contact_info_Count(const QString &strSVC_NO) {
  if (!enter("SELECT_Tb_buz_contact_info_Count")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(QStringLiteral(
      "Call Belmora_List_Inbound_Count(:varServiceNo, :varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varServiceNo"), strSVC_NO);
  m_query.bind(QStringLiteral("varAdmin_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_Tb_buz_contact_info_Count: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_CONTACT_INFO);
    return 0;
  }
  const int cnt = m_query.rows().isEmpty() ? 0 : asInt(m_query.rows().first(), "cnt");
  disconnect();
  return cnt;
}

int TdmMySql_MV36::SELECT_INSERT_UPDATE_tb_buz_customer_info(const QString &sCti_g_exten,
                                                             const QString &sCustomer_id,
                                                             const QString &sCustomer_type,
                                                             int icti_branch_code,
                                                             const QString &sUser) {
  if (!enter("SELECT_INSERT_UPDATE_tb_buz_customer_info")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(QStringLiteral("SELECT_INSERT_UPDATE_tb_buz_customer_info ERROR......"));
    return -1;
  }
  m_query.setSql(QStringLiteral(
      "Call Belmora_Setting_Customer_IUD(:varIDX, :varCti_q_exten, :varCustomer_id, "
      ":varCustomer_name, :varCustomer_desc, :varCustomer_type, :varCall_cnt, :varU_user, "
      ":varU_time, :varD_yn, :varCti_branch_code, :varCustomer_hash, :varAdmin_id, :varComp_id, "
      ":varFlag );"));
  m_query.bind(QStringLiteral("varIDX"), 0);
  m_query.bind(QStringLiteral("varCti_q_exten"), sCti_g_exten);
  m_query.bind(QStringLiteral("varCustomer_id"), sCustomer_id);
  m_query.bind(QStringLiteral("varCustomer_name"), sCustomer_id);
  m_query.bind(QStringLiteral("varCustomer_desc"), QString(""));
  m_query.bind(QStringLiteral("varCustomer_type"), sCustomer_type);
  m_query.bind(QStringLiteral("varCall_cnt"), 0);
  m_query.bind(QStringLiteral("varU_user"), sUser);
  m_query.bind(QStringLiteral("varU_time"), QString(""));
  m_query.bind(QStringLiteral("varD_yn"), QStringLiteral("N"));
  m_query.bind(QStringLiteral("varCti_branch_code"), icti_branch_code);
  m_query.bind(QStringLiteral("varCustomer_hash"), QString(""));
  m_query.bind(QStringLiteral("varAdmin_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  m_query.bind(QStringLiteral("varFlag"), 0);
  if (!m_query.exec()) {
    log(QStringLiteral("[DB] SELECT_INSERT_UPDATE_tb_buz_customer_info: ") + m_query.errorText());
    disconnect();
    showMessage(QStringLiteral("SELECT_INSERT_UPDATE_tb_buz_customer_info  ERROR....1.."));
    return 0;
  }
  disconnect();
  return 0;
}

QString Tesmo_Join_Block(const QString &ani, const QString &dnis, const QString &lat,
                         const QString &lon, const QString &addr, const QString &date,
                         const QString &stats, const QString &bal) {
  return ani.rightJustified(13) + dnis.rightJustified(13) + lat.rightJustified(16) +
         lon.rightJustified(16) + addr.rightJustified(128) + date.rightJustified(32) +
         stats.rightJustified(1) + bal.rightJustified(8);
}

int TdmMySql_MV36::SELECT_Tesmo_Join(const QString &strAni, const QString &strDNIS,
                                     const QString &strCallID, QString &strResult) {
  strResult.clear();
  if (!enter("SELECT_Tesmo_Join")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT + QStringLiteral("SELECT_Tesmo_Join"));
    return 0;
  }
  m_query.setSql(
      QStringLiteral("Call Belmora_List_TesmoJoin_Agent_result(:varCallNo, :varComp_id );"));
  m_query.bind(QStringLiteral("varCallNo"), callNumber(strCallID));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_Tesmo_Join: ") + m_query.errorText());
    disconnect();
    showMessage(QStringLiteral("SELECT_Tesmo_Join  ERROR......"));
    return 0;
  }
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
}

int TdmMySql_MV36::UPDATE_CTI_Call_Log_Memo(const QString &CallNo, const QString &ConMemo) {
  if (!enter("UPDATE_CTI_Call_Log_Memo")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(
      QStringLiteral("Call Belmora_Log_Calldata_RingPopup_Update(:varCall_No, "
                     ":varCon_memo, :varAdmin_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varCall_No"), callNumber(CallNo));
  m_query.bind(QStringLiteral("varCon_memo"), ConMemo);
  m_query.bind(QStringLiteral("varAdmin_id"), QString(""));
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  int affected = 0;
  if (m_query.exec())
    affected = static_cast<int>(m_query.affectedRows());
  else
    log(QStringLiteral("[DB] UPDATE_CTI_Call_Log_Memo: ") + m_query.errorText());
  disconnect();
  return affected;
}

int TdmMySql_MV36::SELECT_CTI_Agent_Line_Result(const QString &sMy_Exten,
                                                const QString &sOut_Exten) {
  if (!enter("SELECT_CTI_Agent_Line_Result")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(
      QStringLiteral("Call Belmora_Cloud_CTI_AgentLINE_result(:varInAcount, :varInExten );"));
  m_query.bind(QStringLiteral("varInAcount"), sMy_Exten);
  m_query.bind(QStringLiteral("varInExten"), sOut_Exten);
  if (!m_query.open()) {
    log(QStringLiteral("[DB] SELECT_CTI_Agent_Line_Result: ") + m_query.errorText());
    disconnect();
    showMessage(MSG_USER_SEARCH);
    return 0;
  }
  const int lineuse = m_query.rows().isEmpty() ? 0 : asInt(m_query.rows().first(), "lineuse");
  disconnect();
  return lineuse;
}

int TdmMySql_MV36::INSERT_BlackList(const QString &sAni, const QString &sDnis) {
  if (!enter("INSERT_BlackList")) return REFUSED;
  Busy busy(m_busy);

  if (!connect()) {
    showMessage(MSG_DB_CONNECT);
    return 0;
  }
  m_query.setSql(
      QStringLiteral("Call Belmora_Setting_Agent_BlackList_Insert(:varAni_Num, "
                     ":varDNIS_Num, :varAgent_id, :varComp_id );"));
  m_query.bind(QStringLiteral("varAni_Num"), Only_Digits(sAni));
  m_query.bind(QStringLiteral("varDNIS_Num"), Only_Digits(sDnis));
  m_query.bind(QStringLiteral("varAgent_id"), m_login.agentId);
  m_query.bind(QStringLiteral("varComp_id"), m_values.companyKey);
  int affected = 0;
  if (m_query.exec())
    affected = static_cast<int>(m_query.affectedRows());
  else
    log(QStringLiteral("[DB] INSERT_BlackList: ") + m_query.errorText());
  disconnect();
  return affected;
}

}  // namespace qv
