#pragma once
// A small call centre of its own for the call-history tests: company "HIST"
// (key "hst"), two groups, two agents with opposite options and a handful of
// calls on one fixed day, far from the demo data's recent days.
//   h01 (group HG1, ext 4801): number marking, recordings, no warning every
//       time, reject list.
//   h02 (group HG2, ext 4802): no marking, recordings, warning every time, no
//       reject list.
// Password of both: "pw4321".
#include <QDate>
#include <QtTest>

#include "data/uDB_Query.h"
#include "tests/data/DataTestDb.h"

namespace qv::test {

inline const QString HIST_CODE = QStringLiteral("HIST");
inline const QString HIST_KEY = QStringLiteral("hst");
inline const QString HIST_PASSWORD = QStringLiteral("pw4321");
inline const QDate HIST_DAY(2025, 6, 10);

// call_no of the fixture's calls.
enum HistCall : qint64 {
  IN_OTHER = 880001,     // inbound, h02's, ten-digit caller, service number 15880001
  IN_OWN = 880002,       // inbound, h01's, no service number
  OUT_OWN = 880003,      // outbound, h01's
  MISSED_MC0 = 880004,   // abandoned, waiting
  MISSED_NONE = 880005,  // not answered, no handling code
  MISSED_MC1 = 880006,   // not answered, to handle: not a missed call of the list
};

inline bool clearHistoryTenant() {
  bool ok = true;
  for (const char *table : {"cti_call_log", "cti_agent_list", "cti_group_list",
                            "tb_buz_contact_info", "tb_reject_list", "cti_acd_group_list"})
    ok &=
        sqlExec(QStringLiteral("DELETE FROM %1 WHERE comp_id = :c").arg(table), {{"c", HIST_KEY}});
  ok &= sqlExec("DELETE FROM cti_system_info WHERE comp_code = :c", {{"c", HIST_CODE}});
  return ok;
}

inline bool insertHistCall(qint64 no, int callType, const QString &time, const QString &result,
                           const QString &code, const QString &caller, const QString &dnis,
                           const QString &serviceNo, const QString &agentId,
                           const QString &agentName, const QString &groupId,
                           const QString &groupName, const QString &memo) {
  return sqlExec(
      "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, call_type, call_result, "
      "call_detail_code, caller_id, dnis_id, service_no, buz_name, agent_id, agent_name, "
      "group_id, group_name, con_memo) VALUES (:no, :c, :t, :ty, :r, :code, :ani, :dnis, :svc, "
      "'히스토리상사', :aid, :an, :gid, :gn, :memo)",
      {{"no", no},
       {"c", HIST_KEY},
       {"t",
        QDateTime(HIST_DAY, QTime::fromString(time, "HH:mm:ss")).toString("yyyy-MM-dd HH:mm:ss")},
       {"ty", callType},
       {"r", result},
       {"code", code},
       {"ani", caller},
       {"dnis", dnis},
       {"svc", serviceNo},
       {"aid", agentId},
       {"an", agentName},
       {"gid", groupId},
       {"gn", groupName},
       {"memo", memo}});
}

inline bool setUpHistoryTenant() {
  if (!clearHistoryTenant()) return false;
  bool ok = sqlExec(
      "INSERT INTO cti_system_info (comp_code, system_id, process_id, ltapi_use, ltapi_prefix, "
      "cirti_key, comp_name) VALUES (:code, '01', 'P0880', 0, '', :c, '히스토리')",
      {{"code", HIST_CODE}, {"c", HIST_KEY}});
  ok &= sqlExec(
      "INSERT INTO cti_group_list (comp_id, group_id, group_name, d_yn) VALUES "
      "(:c, 'HG1', '히스1팀', 'N'), (:c, 'HG2', '히스2팀', 'N')",
      {{"c", HIST_KEY}});
  ok &= sqlExec(
      "INSERT INTO cti_agent_list (comp_id, agent_id, agent_salt, agent_pass, agent_name, "
      "group_id, ext_no, d_yn, number_marking_yn, rec_listen, rec_listen_an_msg, reject_yn) VALUES "
      "(:c, 'h01', 'salt01', SHA2(CONCAT('salt01', :pw), 256), '한상담', 'HG1', '4801', 'N', "
      "'Y', 'Y', 'N', 'Y'), "
      "(:c, 'h02', 'salt02', SHA2(CONCAT('salt02', :pw), 256), '두상담', 'HG2', '4802', 'N', "
      "'N', 'Y', 'Y', 'N')",
      {{"c", HIST_KEY}, {"pw", HIST_PASSWORD}});
  ok &= sqlExec(
      "INSERT INTO tb_buz_contact_info (comp_id, cti_q_exten, dnis_no, service_no, buz_name) "
      "VALUES (:c, '5801', '0215880001', '1588-0001', '히스토리상사')",
      {{"c", HIST_KEY}});
  ok &= sqlExec(
      "INSERT INTO cti_acd_group_list (comp_id, agent_id, acd_group_dn) VALUES "
      "(:c, 'h01', '5801'), (:c, 'h02', '5801')",
      {{"c", HIST_KEY}});
  ok &= insertHistCall(IN_OTHER, 1, "09:00:00", "1", "", "0101234567", "0215880001", "15880001",
                       "h02", "두상담", "HG2", "히스2팀", "첫 메모");
  ok &= insertHistCall(IN_OWN, 1, "10:00:00", "1", "", "01099998888", "0215880002", "", "h01",
                       "한상담", "HG1", "히스1팀", "배송 문의");
  ok &= insertHistCall(OUT_OWN, 2, "11:00:00", "1", "", "15880001", "01055556666", "", "h01",
                       "한상담", "HG1", "히스1팀", "");
  ok &= insertHistCall(MISSED_MC0, 1, "12:00:00", "2", "MC0", "01077778888", "0215880001",
                       "15880001", "", "", "HG1", "히스1팀", "부재");
  ok &= insertHistCall(MISSED_NONE, 1, "13:00:00", "3", "", "0311112222", "0215880002", "", "", "",
                       "HG2", "히스2팀", "다른메모");
  ok &= insertHistCall(MISSED_MC1, 1, "14:00:00", "3", "MC1", "0319990000", "0215880002", "", "",
                       "", "HG2", "히스2팀", "");
  return ok;
}

// Logs the data module in as a fixture agent; the options come with it.
inline bool loginHistoryAgent(TdmMySql_MV36 &dm, const QString &agent) {
  dm.setLogin({agent, HIST_PASSWORD, HIST_CODE, dbHost()});
  dm.DB_Init();
  if (!dm.DatabaseOpen()) return false;
  if (dm.Agent_DB_Login() != 1) return false;
  return dm.SELECT_System_Info() == 1 && dm.values().companyKey == HIST_KEY;
}

}  // namespace qv::test
