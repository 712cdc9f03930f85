/*
 * Every helper writes through sqlExec with named placeholders and tags its row with the given key
 * in comp_id. clearTenant empties that key's rows in all three tables, so a rerun starts from
 * nothing; the add helpers follow it. A link row points at a call through its call_no. Each helper
 * passes on sqlExec's result, so false means that statement failed.
 */
#pragma once
// Rows for the incoming-call popup's tests, each test under its own company
// key: a service, calls of a caller and partner-app link records.
#include <QDateTime>
#include <QString>

#include "tests/data/DataTestDb.h"

namespace qv::test::popup {

// Removes what an earlier run left under the key.
inline bool clearTenant(const QString &key) {
  // The loop stops at the first failed DELETE and returns false, leaving the later tables
  // untouched.
  for (const char *t : {"cti_call_log", "tbl_tesmo_join", "tb_buz_contact_info"})
    if (!sqlExec(QStringLiteral("DELETE FROM %1 WHERE comp_id = :k").arg(QLatin1String(t)),
                 {{"k", key}}))
      return false;
  return true;
}

inline bool addService(const QString &key, const QString &exten, const QString &dnis,
                       const QString &serviceNo, const QString &name, const QString &cidServer,
                       const QString &dbRouting, const QString &guidance,
                       const QString &appleLink) {
  // The color column is always written as 0. The other values are bound as given, so dbRouting
  // goes in as text.
  return sqlExec(
      "INSERT INTO tb_buz_contact_info (comp_id, cti_q_exten, dnis_no, service_no, buz_name, "
      "cid_server, db_routing_yn, guidance, color, apple_link) VALUES (:k, :e, :d, :s, :n, :c, "
      ":r, :g, 0, :a)",
      {{"k", key},
       {"e", exten},
       {"d", dnis},
       {"s", serviceNo},
       {"n", name},
       {"c", cidServer},
       {"r", dbRouting},
       {"g", guidance},
       {"a", appleLink}});
}

// no becomes call_no, the value a Link's callNo must repeat to attach to this call.
struct Call {
  qint64 no;
  QDateTime time;
  int type;  // call_type
  QString caller, dnis, service, memo;
};

inline bool addCall(const QString &key, const Call &c) {
  // time is written as text to the second. The service name, agent id and agent name are the same
  // literals in every row.
  return sqlExec(
      "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, call_type, caller_id, "
      "dnis_id, service_no, buz_name, agent_id, agent_name, con_memo) VALUES (:no, :k, :t, "
      ":type, :caller, :dnis, :svc, '팝업 서비스', 'agent01', '김민준', :memo)",
      {{"no", c.no},
       {"k", key},
       {"t", c.time.toString("yyyy-MM-dd hh:mm:ss")},
       {"type", c.type},
       {"caller", c.caller},
       {"dnis", c.dnis},
       {"svc", c.service},
       {"memo", c.memo}});
}

struct Link {
  qint64 callNo;
  QString regdate, lat, lon, address, balance;
  int company;
};

// The address is stored as Base64 of its CP949 bytes.
inline bool addLink(const QString &key, const Link &l) {
  // The conversion and the encoding happen in SQL, so address is passed as plain text. m_ani,
  // m_dnis and m_date go in empty, and m_stats and flag go in as '1'.
  return sqlExec(
      "INSERT INTO tbl_tesmo_join (comp_id, call_no, m_regdate, m_ani, m_dnis, m_lat, m_lon, "
      "m_addr, m_date, m_stats, m_bal, company, flag) VALUES (:k, :no, :reg, '', '', :lat, :lon, "
      "TO_BASE64(CONVERT(:addr USING euckr)), '', '1', :bal, :co, '1')",
      {{"k", key},
       {"no", l.callNo},
       {"reg", l.regdate},
       {"lat", l.lat},
       {"lon", l.lon},
       {"addr", l.address},
       {"bal", l.balance},
       {"co", l.company}});
}

}  // namespace qv::test::popup
