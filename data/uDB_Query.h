#pragma once
// The data module: every database operation the console and its dialogs run
// on the user-interface thread, the login-time values and the global tables
// the login fills. Each operation runs one stored-procedure call through the
// module's one connection, returns an integer as the callers expect and
// reports failures itself (message box and log).
//
// Operations never overlap: one started while another is still running (for
// example from an event handled while a message box is open) is refused,
// logged and returns REFUSED.
#include <QHash>
#include <QString>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "common/uRecords.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/uUserClass.h"

namespace qv {

// What the login gives the data module.
struct TDbLogin {
  QString agentId;
  QString agentPass;      // never logged
  QString companyCode;    // site code of the login ("Com_ID")
  QString serverAddress;  // CTI server address, also the database host
};

// Values the login reads from the database; kept until the next login.
struct TDbLoginValues {
  // Belmora_Login_Agent
  bool autoAnswer = false;
  int autoAnswerSeconds = 1;  // at least 1
  bool callerIdPrefixOn = false;
  QString callerIdPrefix;
  QString groupId;
  bool numberMarking = false;
  bool autoWait = false;
  int autoWaitSeconds = 5;  // at least 5
  int agentLevel = 0;
  bool recListen = false;
  bool recListenAnnouncement = false;
  bool rejectAllowed = false;
  // Belmora_SystemInfo_result
  QString processId;
  int ltapiUse = 0;  // 1 starts the telephony socket client
  QString ltapiPrefix;
  QString companyKey;  // cirti_key
  // Belmora_Quorvane_CallLog_Option_result (seconds)
  int defaultTime = 10;
  int searchTime = 60;
};

// One item of a choice box: shown text and the entry's ID ("" for "(전체)").
struct TComboChoice {
  QString text;
  QString id;
  int entry = 0;  // index into the choice list table
};

// One row of the two-column caller-number box of the dial dialog.
struct TContactChoice {
  QString serviceNo;  // first column ("" for the default caller number)
  QString name;       // second column
};

// The global tables the login and the lookups fill.
struct TDbTables {
  std::array<TAgent_Group_Dnis, SERVICE_TABLE_SIZE> services;  // 1..serviceCount
  int serviceCount = 0;
  std::array<TAgent_Group, GROUP_CHOICE_SIZE> groupChoice;  // 0 = all
  int groupChoiceCount = 0;                                 // rows behind entry 0
  std::array<TAgent_List, AGENT_CHOICE_SIZE> agentChoice;   // 0 = all
  int agentChoiceCount = 0;
  std::array<TAgent_List2, AGENT_TABLE_SIZE> agents;  // directory, 1..agentCount
  int agentCount = 0;
  // Agent ID -> its first directory entry; rebuilt with the directory.
  QHash<QString, int> agentIndex;
  // Live agent table, filled by the console from the CTI agent list from
  // entry 1; its count is that list's record count and may exceed what fits.
  std::array<TAgent_List2, AGENT_TABLE_SIZE> liveAgents;
  int liveAgentCount = 0;
  std::array<TTel_Client, TEL_SERVER_SIZE> telServers;  // 0..telServerCount-1
  int telServerCount = 0;
};

// Rebuilds t.agentIndex from t.agents[1..agentCount].
void indexAgentDirectory(TDbTables &t);

class TdmMySql_MV36 {
 public:
  static constexpr int REFUSED = -10;  // another operation is running

  TdmMySql_MV36();
  ~TdmMySql_MV36();
  TdmMySql_MV36(const TdmMySql_MV36 &) = delete;
  TdmMySql_MV36 &operator=(const TdmMySql_MV36 &) = delete;

  // Where log lines go; the console connects its ShowListBox. Default: the
  // daily log file.
  void setLogger(std::function<void(const QString &)> logger);
  // The directory the login publishes (default: the console's one).
  void setServiceDirectory(ServiceDirectory *directory);

  // Login data of the current (or next) login; the company key is normally
  // set by SELECT_System_Info.
  void setLogin(const TDbLogin &login) { m_login = login; }
  const TDbLogin &login() const { return m_login; }
  void setCompanyKey(const QString &key) { m_values.companyKey = key; }

  const TDbLoginValues &values() const { return m_values; }
  TDbTables &tables() { return *m_tables; }
  const TDbTables &tables() const { return *m_tables; }

  // --- the operations ------------------------------------------------------
  void DB_Init();
  bool DatabaseOpen();
  int Agent_DB_Login();
  int SELECT_System_Info();
  int SELECT_AgentList();
  int SELECT_Tel_Server();
  int SELECT_Quorvane_CallLog_Option_Result();
  // The box gets "(전체)" then the groups (not "Administrators") or agents;
  // left untouched when the database cannot be reached, empty when the
  // query fails.
  int SELECT_cti_group_list_ComboBox(QVector<TComboChoice> &cbGroupID);
  int SELECT_cti_agent_list_ComboBox(const QString &g_id, QVector<TComboChoice> &cbAgentID);
  int SELECT_cti_agent_list(const QString &g_id);
  int SELECET_tb_buz_contact_info__1(QVector<TContactChoice> &tmpContactInfo);
  int SELECT_Tb_buz_contact_info_Count(const QString &strSVC_NO);
  int SELECT_INSERT_UPDATE_tb_buz_customer_info(const QString &sCti_g_exten,
                                                const QString &sCustomer_id,
                                                const QString &sCustomer_type, int icti_branch_code,
                                                const QString &sUser);
  int SELECT_Tesmo_Join(const QString &strAni, const QString &strDNIS, const QString &strCallID,
                        QString &strResult);
  int UPDATE_CTI_Call_Log_Memo(const QString &CallNo, const QString &ConMemo);
  int SELECT_CTI_Agent_Line_Result(const QString &sMy_Exten, const QString &sOut_Exten);
  int INSERT_BlackList(const QString &sAni, const QString &sDnis);

  // Closes the module's connection (control unload).
  void Disconnect();
  bool isConnected() const { return m_conn.isOpen(); }
  bool busy() const { return m_busy.load(); }

 private:
  class Busy;
  bool connect();  // no-op while an open connection still answers
  void disconnect();
  void showMessage(const QString &text);
  void log(const QString &text);
  bool enter(const char *operation);
  // Runs one operation: refused while another runs, busy until it returns.
  int guarded(const char *operation, const std::function<int()> &body);
  // The same with the connection opened first; when the database cannot be
  // reached, `unreachable` reports and gives the result (by default the
  // connection message and 0).
  int connected(const char *operation, const std::function<int()> &unreachable,
                const std::function<int()> &body);
  int connected(const char *operation, const std::function<int()> &body);
  // An `unreachable` that shows `message` (followed by the connection's error
  // when `withError`) and gives `result`.
  std::function<int()> shows(const QString &message, int result, bool withError = false);
  // Puts one statement in with its values.
  void prepare(const QString &sql, const db::BoundValues &values);
  // Runs the statement for rows; on failure logs the error under the running
  // operation's name and closes the connection (openOrReport then also shows
  // `message`).
  bool openOrLog();
  bool openOrReport(const QString &message);
  // Runs a writing procedure and closes the connection: the affected-row
  // count, or nothing after logging the failure.
  std::optional<int> write(const QString &sql, const db::BoundValues &values);
  void logError(const QString &error);
  // Hands rows to `store` (with their 0-based place) while there is room for
  // them; logs `overflow` (%1 rows left out, %2 room) when some did not fit.
  // Returns how many were stored.
  int storeRows(const QVector<db::Row> &rows, int room, const QString &overflow,
                const std::function<void(const db::Row &, int)> &store);
  // Closes the connection, then tells the user.
  void dropAndShow(const QString &text);

  TDbLogin m_login;
  TDbLoginValues m_values;
  std::unique_ptr<TDbTables> m_tables;
  db::DbTarget m_target;
  bool m_targetSet = false;
  db::Connection m_conn;
  db::Query m_query;
  ServiceDirectory *m_directory;
  std::function<void(const QString &)> m_logger;
  std::atomic<bool> m_busy{false};
  const char *m_operation = "";  // the running one, for log lines
};

// The agent's options from a Belmora_Login_Agent row: yes/no columns count
// only for the exact "Y"; the auto-answer delay is at least 1 s, the
// auto-wait delay at least 5 s.
void Read_AgentOptions(const db::Row &row, TDbLoginValues &values);

// Text for SELECT_Tesmo_Join: the fields right-aligned to 13, 13, 16, 16,
// 128, 32, 1 and 8 characters (227 in all); a longer value is not cut.
QString Tesmo_Join_Block(const QString &ani, const QString &dnis, const QString &lat,
                         const QString &lon, const QString &addr, const QString &date,
                         const QString &stats, const QString &bal);

}  // namespace qv
