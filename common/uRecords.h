#pragma once
// Record types of the tables the login fills from the database and of the
// call-log buffer. Plain values; the global tables that hold them keep their
// entries from index 1 (the service, agent and log tables) or 0 (the
// telephony servers, the choice lists' "all" entry).
#include <QDateTime>
#include <QString>

namespace qv {

// One inbound service the agent may take calls for.
struct TAgent_Group_Dnis {
  QString g_dn;             // ACD group number (acd_group_dn)
  QString g_nm;             // dialled number as stored (dnis_no)
  QString g_nm_1;           // dialled number, digits only
  QString g_Dnis_four;      // last four characters of g_nm_1
  QString g_service_no;     // service number as stored
  QString g_service_no1;    // service number, digits only
  QString g_buz_name;       // business (service) name
  QString g_cid_server;     // caller-ID server setting
  QString g_db_routing_yn;  // database routing flag
  QString g_guidance;       // guidance text
  int g_Color = 0;          // colour (Windows order: red in the low byte)
  QString g_Apple_Link;     // partner link
};

// One group of the group choice list.
struct TAgent_Group {
  int idx = 0;
  QString g_id;
  QString g_name;
};

// One agent of the agent choice list.
struct TAgent_List {
  QString strAgentID;
  QString strAgentName;
};

// One agent: the agent directory from the database and the live agent table
// from the CTI agent list.
struct TAgent_List2 {
  QString strAgentID;
  QString strAgentName;
  QString strGroupID;
  QString strGroupName;
  QString strExtension;
  QString strAgentType;
  QString strLogined;
  QString sExtension;
  int iCurrentState = 0;
  int iStateKeepTime = 0;
  int cColor = 0;  // Windows colour value
};

// One partner company (telephony server).
struct TTel_Client {
  QString com_id;
  QString com_name;
  int com_flag = 0;
  QString com_status;
};

// One call-log row of the customer log view.
struct TLog_Control {
  int iCall_no = 0;
  int iCall_Type = 0;
  QDateTime sService_In_Time;
  QString sCaller_Id;
  QString sDnis_id;
  QString sBuz_Name;
  QString sService_No;
  QDateTime sAgent_Resp_Time;
  QString sConnect_Time;  // agent_resp_time as text, empty when NULL
  QDateTime sQueue_IN_Time;
  QDateTime sCon_End_Time;
  QString sDisconnect_Time;  // con_end_time as text, empty when NULL
  QString sAgent_Name;
  QString sCall_Result;
};

// Capacities of the global tables (arrays including the unused/"all" entry).
constexpr int SERVICE_TABLE_SIZE = 1025;  // entries 1..1024
constexpr int GROUP_CHOICE_SIZE = 51;     // entry 0 = all, 1..50
constexpr int AGENT_CHOICE_SIZE = 51;     // entry 0 = all, 1..50
constexpr int AGENT_TABLE_SIZE = 1025;    // entries 1..1024
constexpr int TEL_SERVER_SIZE = 50;       // entries 0..49
constexpr int LOG_CONTROL_SIZE = 1025;    // entries 1..1024

}  // namespace qv
