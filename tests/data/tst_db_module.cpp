// The data module against the fixture database: login-time values and their
// rules, the global tables, the lookups and the writes, bound parameters, and
// what each operation does when its procedure fails.
// Cases needing odd data use their own tenant (company code H7TEST, key h7k).
// Tables are prepared and read as the server's administrator. Failures and
// the arguments procedures receive are shown through a second account of this
// test alone, mv36_probe: it may execute each procedure of mv36 one by one (so
// taking one away touches nobody else's rights while other tests run against
// the same server) and the procedures of the probe database mv36_probe, which
// record their arguments and pass them on to mv36's.
#include <QRandomGenerator>
#include <QtTest>

#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "platform/textcodec.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Compared character for character, CR LF pairs included, with the one box a login shows when the
// agent's service list comes back empty. The login still returns 1.
const QString NO_SERVICE_MSG = QStringLiteral(
    "전화 받을수 있는 권한이 하나도 없네요?????\r\n\r\n"
    "귀사 관리자분한테 \"관리자프로그램\"에서 호분배권한을 주세요..\r\n\r\n"
    "\"관리자프로그램\" -> \"설정\" -> \"호분배설정\" -> \"호분배 권한 설정\" 에서 "
    "설정됩니다\r\n\r\n");

// A real H7TEST agent ID that initTestCase stores. It holds a single quote, a double quote and a
// comment marker, so a login with it succeeds only if the whole text reaches the server unchanged
// as a value.
const char *const QUOTE_ID = "o'neil\"--";
// Password of the quoted agent: quote, backslash, escaped double quote and a comment marker.
// quotesAndSqlLogNobodyIn also tries its prefix "p'w", which must be refused.
const char *const QUOTE_PW = "p'w\\\"; --";

// The account name alone, as it appears inside the server's denial text that queryFailures builds.
const QByteArray PROBE_USER = "mv36_probe";
// User plus host, the form GRANT, REVOKE, CREATE USER and DROP USER take. The host must be the
// same one that the expected denial text names.
const QByteArray PROBE_ACCOUNT = "'mv36_probe'@'127.0.0.1'";
const QByteArray PROBE_DB = "mv36_probe";
// Written into recorded argument lists in place of SQL NULL, so a list of strings can still tell a
// NULL argument from empty text.
const QString NUL = QStringLiteral("<NULL>");

// Sends raw statement bytes with no parameter handling, for account, grant and DDL statements that
// take names rather than values. A failure is warned about and returned as false.
bool adminExec(const QByteArray &sql) {
  const qv::test::DbCallResult r = qv::test::DbClient::admin().exec(sql);
  if (!r.ok) qWarning() << "admin:" << sql << r.error;
  return r.ok;
}

// EXECUTE on one procedure taken from the probe account for this scope.
class Revoked {
 public:
  // The revoke runs in the constructor and the grant in the destructor, so the right is missing
  // only while the object lives.
  explicit Revoked(const QString &procedure) : m_grant(procedure.toUtf8()) {
    // The result is kept so the test can stop at once. Otherwise the operation would run with its
    // right intact, and the failure checks would be judging a success.
    m_ok = adminExec("REVOKE EXECUTE ON PROCEDURE mv36." + m_grant + " FROM " + PROBE_ACCOUNT);
  }
  // Runs whether or not the revoke succeeded; its result is not checked.
  ~Revoked() { adminExec("GRANT EXECUTE ON PROCEDURE mv36." + m_grant + " TO " + PROBE_ACCOUNT); }
  bool ok() const { return m_ok; }

 private:
  // The procedure name as bytes, spliced unquoted after "mv36." in both the revoke and the grant.
  QByteArray m_grant;
  bool m_ok = false;
};

// Counts the DEMO tenant's agent rows (key dk01) as the administrator. Returns -1 when the query
// fails or returns no row, so a broken read cannot pass the "before > 0" check.
int agentRows() {
  const auto r = sqlRows("SELECT COUNT(*) AS n FROM cti_agent_list WHERE comp_id = 'dk01'");
  return r.isEmpty() ? -1 : int(r.first().integer("n"));
}

}  // namespace

class TestDbModule : public QObject {
  Q_OBJECT

  QStringList m_log;
  // A fresh module is made for each test function and each data row by init and destroyed by
  // cleanup, so login values, tables and connections never carry from one test to the next.
  std::unique_ptr<TdmMySql_MV36> m_dm;
  // Outlives each module: init hands every new module a pointer to it and logins refill it. Its
  // contents therefore stay between tests until a later login replaces them.
  ServiceDirectory m_dir;

  // Set by makeProbe with a new random value each run; openAsProbe needs it to connect as the
  // probe account.
  QByteArray m_probePassword;

  // Valid only between init and cleanup, while m_dm holds a module.
  TdmMySql_MV36 &dm() { return *m_dm; }

  // The module's connections go to `database` as the probe account; agent01 of
  // DEMO is the login.
  void openAsProbe(const QByteArray &database) {
    // The account variables hold only until this function returns, so DatabaseOpen must run inside
    // this scope to pick them up.
    qv::test::ScopedDbAccount as(PROBE_USER, m_probePassword, database);
    // setLogin comes before DatabaseOpen.
    dm().setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm().DatabaseOpen();
  }

  // The probe account and the probe database, made afresh.
  void makeProbe() {
    // A fixed prefix plus a random 64-bit number in base 36, so every run gets a new password.
    m_probePassword = "Pq7_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    // CREATE OR REPLACE lets an account left by an earlier run be replaced with the new password
    // instead of making the statement fail.
    QVERIFY(adminExec("CREATE OR REPLACE USER " + PROBE_ACCOUNT + " IDENTIFIED BY '" +
                      m_probePassword + "'"));
    // Dropping first removes wrapper procedures and recorded arguments left from an earlier run
    // before they are made anew.
    QVERIFY(adminExec("DROP DATABASE IF EXISTS " + PROBE_DB));
    QVERIFY(adminExec("CREATE DATABASE " + PROBE_DB + " CHARACTER SET utf8mb4"));
    // seq keeps arrival order, pos is the 1-based parameter position, and val is nullable so a
    // NULL argument is stored as NULL.
    QVERIFY(adminExec("CREATE TABLE " + PROBE_DB +
                      ".probe_arg (seq INT AUTO_INCREMENT PRIMARY KEY, proc VARCHAR(64) NOT "
                      "NULL, pos INT NOT NULL, val TEXT NULL)"));
    // One database-level grant covers every wrapper. mv36 is granted per procedure instead, so
    // Revoked can take a single routine away.
    QVERIFY(adminExec("GRANT EXECUTE ON " + PROBE_DB + ".* TO " + PROBE_ACCOUNT));
    const auto procs = sqlRows(
        "SELECT ROUTINE_NAME AS name FROM information_schema.ROUTINES "
        "WHERE ROUTINE_SCHEMA = 'mv36' AND ROUTINE_TYPE = 'PROCEDURE'");
    // The failure rows take away fifteen distinct procedures. Fewer routines in mv36 means the
    // schema is not the one these tests expect.
    QVERIFY(procs.size() >= 15);
    for (const auto &p : procs) {
      const QByteArray name = p.text("name").toUtf8();
      QVERIFY(adminExec("GRANT EXECUTE ON PROCEDURE mv36." + name + " TO " + PROBE_ACCOUNT));
      // The same procedure in the probe database: records each argument as
      // it arrives (NULL stays NULL), then calls the real one with them.
      const auto params = sqlRows(
          "SELECT PARAMETER_NAME AS n, DTD_IDENTIFIER AS t FROM information_schema.PARAMETERS "
          "WHERE SPECIFIC_SCHEMA = 'mv36' AND SPECIFIC_NAME = :p AND ORDINAL_POSITION > 0 "
          "ORDER BY ORDINAL_POSITION",
          {{"p", QString::fromUtf8(name)}});
      // decl declares the wrapper's parameters, values builds one probe_arg row per parameter, and
      // args passes the same names on to the real procedure.
      QByteArrayList decl, values, args;
      for (int i = 0; i < params.size(); ++i) {
        const QByteArray n = params[i].text("n").toUtf8();
        // Same names, types and order as the mv36 procedure, so the module's call statement fits
        // the wrapper unchanged.
        decl << "IN " + n + " " + params[i].text("t").toUtf8();
        // The parameter name itself is the stored value, so the INSERT records exactly what
        // arrived. Example: procedure P with parameters a and b yields "('P', 1, a), ('P', 2, b)".
        values << "('" + name + "', " + QByteArray::number(i + 1) + ", " + n + ")";
        args << n;
      }
      // The body records first and then calls mv36's procedure with the same arguments. The module
      // therefore gets the real results while probe_arg keeps the arguments.
      QVERIFY(adminExec("CREATE PROCEDURE " + PROBE_DB + "." + name + "(" + decl.join(", ") +
                        ") BEGIN INSERT INTO " + PROBE_DB + ".probe_arg (proc, pos, val) VALUES " +
                        values.join(", ") + "; CALL mv36." + name + "(" + args.join(", ") +
                        "); END"));
    }
  }

  // The full login sequence returns Agent_DB_Login's result: 1 when accepted, 0 when refused, and
  // -1 in queryFailures when a login procedure fails. DB_Init runs before each open, so a test can
  // log in several times with different tenants on one module.
  int login(const QString &code, const QString &id, const QString &pw) {
    dm().setLogin({id, pw, code, qv::test::dbHost()});
    dm().DB_Init();
    dm().DatabaseOpen();
    return dm().Agent_DB_Login();
  }

  // Adds an H7TEST agent (key h7k). The server computes the stored password as SHA-256 of the salt
  // 's7' followed by the password. Group GA, caller-ID prefix Y/08, auto wait Y, level 3 and
  // reject Y are fixed, and floorsAndFlagsFromTheDatabase checks several of them.
  void addAgent(const QString &id, const QString &pw, const QString &autoAnswerYn, int answerSec,
                int waitSec, const QString &markYn, const QString &anMsgYn) {
    QVERIFY(sqlExec(
        "INSERT INTO cti_agent_list (comp_id, agent_id, agent_salt, agent_pass, agent_name, "
        "group_id, ext_no, d_yn, auto_answer_yn, auto_answer_seconds, callerid_prefix_yn, "
        "callerid_prefix, number_marking_yn, auto_wait_yn, auto_wait_seconds, agent_level, "
        "rec_listen, rec_listen_an_msg, reject_yn) VALUES ('h7k', :id, 's7', "
        "SHA2(CONCAT('s7', :pw), 256), '시험상담원', 'GA', '7700', 'N', :aa, :aas, 'Y', '08', "
        ":mk, 'Y', :aws, 3, 'N', :an, 'Y')",
        {{"id", id},
         {"pw", pw},
         {"aa", autoAnswerYn},
         {"aas", answerSec},
         {"mk", markYn},
         {"aws", waitSec},
         {"an", anMsgYn}}));
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    // The test tenant, made afresh.
    for (const char *t : {"cti_group_list", "cti_agent_list", "cti_acd_group_list",
                          "tb_buz_contact_info", "cti_calllog_option", "tb_reject_list",
                          "cti_call_log", "tbl_tesmo_join", "tb_buz_customer_info"})
      QVERIFY(sqlExec(QString("DELETE FROM %1 WHERE comp_id = 'h7k'").arg(t)));
    // System info is keyed by cirti_key, not comp_id, so it needs its own delete.
    QVERIFY(sqlExec("DELETE FROM cti_system_info WHERE cirti_key = 'h7k'"));
    // Links company code H7TEST to key h7k, which the other tenant tables use.
    QVERIFY(
        sqlExec("INSERT INTO cti_system_info (comp_code, system_id, process_id, ltapi_use, "
                "ltapi_prefix, cirti_key, comp_name) VALUES "
                "('H7TEST', '01', 'P77', 1, '8', 'h7k', '시험')"));
    // 'aDministrators' in mixed case lets the group-box test show that the administrators group is
    // dropped in any letter case.
    QVERIFY(
        sqlExec("INSERT INTO cti_group_list (comp_id, group_id, group_name, d_yn) VALUES "
                "('h7k', 'GA', '가팀', 'N'), ('h7k', 'aDministrators', '관리', 'N')"));
    // h7floor uses lowercase "y" flags, answer 0 and wait 5. Its login must come out with the
    // flags off and answer seconds raised from 0 to 1.
    addAgent("h7floor", "pw7", "y", 0, 5, "y", "y");
    // h7six uses uppercase "Y" flags, answer -2 and wait 6. It comes out with answer seconds 1 and
    // wait 6 unchanged.
    addAgent("h7six", "pw7", "Y", -2, 6, "Y", "Y");
    // h7empty is not put in any ACD queue below; its login is the one expected to find no
    // services.
    addAgent("h7empty", "pw7", "N", 3, 10, "N", "N");
    addAgent(QUOTE_ID, QUOTE_PW, "N", 3, 10, "N", "N");
    // The tenant's only service, queue 7701.
    QVERIFY(
        sqlExec("INSERT INTO tb_buz_contact_info (comp_id, cti_q_exten, dnis_no, service_no, "
                "buz_name, cid_server, db_routing_yn, guidance, color, apple_link) VALUES "
                "('h7k', '7701', '031-700-1234', '1600-1234', '시험 서비스', 'tavi', 'N', "
                "'안내', 255, '1')"));
    // Only h7six and h7floor are linked to queue 7701.
    QVERIFY(
        sqlExec("INSERT INTO cti_acd_group_list (comp_id, agent_id, acd_group_dn) VALUES "
                "('h7k', 'h7six', '7701'), ('h7k', 'h7floor', '7701')"));
    // callLogOptionFloors overwrites this row for each data row.
    QVERIFY(
        sqlExec("INSERT INTO cti_calllog_option (comp_id, default_time, search_time) "
                "VALUES ('h7k', 10, 60)"));
    // Call 990001 is the row the memo and partner-block tests write to and read from.
    QVERIFY(
        sqlExec("INSERT INTO cti_call_log (call_no, comp_id, service_in_time) "
                "VALUES (990001, 'h7k', NOW())"));
    // Built last, after the tenant data, with its own QVERIFYs inside the helper.
    makeProbe();
  }

  // Runs before every test function and every data row.
  void init() {
    m_log.clear();
    m_dm = std::make_unique<TdmMySql_MV36>();
    // Each log line goes into m_log, and the tests look for exact lines there.
    m_dm->setLogger([this](const QString &t) { m_log << t; });
    m_dm->setServiceDirectory(&m_dir);
  }

  void cleanup() { m_dm.reset(); }

  // --- login ---------------------------------------------------------------

  void yesNoAndFloorRules_data() {
    // One flag value fills all seven yes/no columns. Only exact "Y" turns them on; "y", "Yes",
    // empty and " Y" leave them off.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("answerSec");
    QTest::addColumn<int>("expAnswer");
    QTest::addColumn<int>("waitSec");
    QTest::addColumn<int>("expWait");
    // Answer seconds of 2 and wait seconds of 6 pass through unchanged.
    QTest::newRow("Y") << "Y" << true << 2 << 2 << 6 << 6;
    QTest::newRow("y") << "y" << false << 1 << 1 << 5 << 5;
    // Answer 0 comes out as 1, and wait 1 comes out as 5.
    QTest::newRow("Yes") << "Yes" << false << 0 << 1 << 1 << 5;
    // Answer -4 is raised to 1, and wait 0 is raised to 5.
    QTest::newRow("empty") << "" << false << -4 << 1 << 0 << 5;
    // The leading blank is not trimmed, so the flag stays off. Answer 30 is kept and wait -3
    // becomes 5.
    QTest::newRow("blank Y") << " Y" << false << 30 << 30 << -3 << 5;
    // Wait 120 is kept: the rules raise low values and leave high ones as they are.
    QTest::newRow("N") << "N" << false << 3 << 3 << 120 << 120;
  }
  void yesNoAndFloorRules() {
    QFETCH(QString, flag);
    QFETCH(bool, on);
    QFETCH(int, answerSec);
    QFETCH(int, expAnswer);
    QFETCH(int, waitSec);
    QFETCH(int, expWait);
    // Column names the row reader looks up; the values are given as text, as the server returns
    // them.
    auto cols = QSharedPointer<const QStringList>::create(QStringList{
        "auto_answer_yn", "auto_answer_seconds", "callerid_prefix_yn", "number_marking_yn",
        "auto_wait_yn", "auto_wait_seconds", "rec_listen", "rec_listen_an_msg", "reject_yn"});
    db::Row row(cols, {flag, QString::number(answerSec), flag, flag, flag, QString::number(waitSec),
                       flag, flag, flag});
    TDbLoginValues v;
    // Checks the conversion rules on a hand-built row, with no server involved.
    Read_AgentOptions(row, v);
    QCOMPARE(v.autoAnswer, on);
    QCOMPARE(v.callerIdPrefixOn, on);
    QCOMPARE(v.numberMarking, on);
    QCOMPARE(v.autoWait, on);
    QCOMPARE(v.recListen, on);
    QCOMPARE(v.recListenAnnouncement, on);
    QCOMPARE(v.rejectAllowed, on);
    QCOMPARE(v.autoAnswerSeconds, expAnswer);
    QCOMPARE(v.autoWaitSeconds, expWait);
  }

  // The same rules on rows the server returns.
  void floorsAndFlagsFromTheDatabase() {
    qv::test::MsgBoxRecorder boxes;
    // Uses h7floor's stored flags: "y", answer 0 and wait 5.
    QCOMPARE(login("H7TEST", "h7floor", "pw7"), 1);
    QCOMPARE(dm().values().autoAnswer, false);     // "y"
    QCOMPARE(dm().values().autoAnswerSeconds, 1);  // 0
    QCOMPARE(dm().values().numberMarking, false);  // "y"
    QCOMPARE(dm().values().recListenAnnouncement, false);
    QCOMPARE(dm().values().autoWait, true);
    QCOMPARE(dm().values().autoWaitSeconds, 5);  // 5
    QCOMPARE(dm().values().callerIdPrefixOn, true);
    QCOMPARE(dm().values().callerIdPrefix, QString("08"));
    QCOMPARE(dm().values().agentLevel, 3);
    QCOMPARE(dm().values().groupId, QString("GA"));
    // A second login on the same module replaces the values loaded by the first.
    QCOMPARE(login("H7TEST", "h7six", "pw7"), 1);
    QCOMPARE(dm().values().autoAnswer, true);
    QCOMPARE(dm().values().autoAnswerSeconds, 1);  // -2
    QCOMPARE(dm().values().autoWaitSeconds, 6);    // 6 stays
    QCOMPARE(dm().values().numberMarking, true);
    QVERIFY(boxes.boxes().isEmpty());
  }

  void adminIdRule_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("adminSent");
    QTest::addColumn<int>("result");
    // Only lowercase "administrator" is bound as an empty admin ID and logs in.
    QTest::newRow("administrator") << "administrator"
                                   << "" << 1;
    // "Administrator" with a capital letter is bound as typed and refused.
    QTest::newRow("Administrator") << "Administrator"
                                   << "Administrator" << 0;
    QTest::newRow("agent01") << "agent01"
                             << "agent01" << 1;
  }
  void adminIdRule() {
    QFETCH(QString, id);
    QFETCH(QString, adminSent);
    QFETCH(int, result);
    // Installed before the login, so it records every statement the login sends.
    qv::test::StatementLog sent;
    qv::test::MsgBoxRecorder boxes;
    QCOMPARE(login("DEMO", id, "demo1234"), result);
    const auto e = sent.last("Belmora_Login_Agent");
    const QVariant admin = e.value("varAdmin_id");
    // A name that was never bound comes back from Entry::value as a Void variant. So this check
    // also shows that varAdmin_id was bound.
    QCOMPARE(admin.typeId(), int(QMetaType::QString));  // bound: empty text, not NULL
    QCOMPARE(admin.toString(), adminSent);
    QCOMPARE(e.value("varAgent_id").toString(), id);
    // The group is empty text and the delete flag is N. comp_id carries the typed company code
    // DEMO, not the key dk01.
    QCOMPARE(e.value("varGroup_id").toString(), QString(""));
    QCOMPARE(e.value("varD_Yn").toString(), QString("N"));
    QCOMPARE(e.value("varComp_id").toString(), QString("DEMO"));
    if (result == 1) {
      // The service list always goes with the agent's own ID.
      const auto list = sent.last("Belmora_Login_Agent_Inbound_List_Result");
      // The inbound list takes the typed ID even when the login bound an empty admin ID.
      QCOMPARE(list.value("varAdmin_id").toString(), id);
    }
  }

  void loginLoadsOptionsServicesAndSite() {
    qv::test::MsgBoxRecorder boxes;
    QCOMPARE(login("DEMO", "agent01", "demo1234"), 1);
    const TDbLoginValues &v = dm().values();
    QCOMPARE(v.autoAnswer, false);
    QCOMPARE(v.autoAnswerSeconds, 3);
    QCOMPARE(v.numberMarking, true);
    QCOMPARE(v.autoWait, true);
    QCOMPARE(v.autoWaitSeconds, 10);
    QCOMPARE(v.recListen, true);
    QCOMPARE(v.recListenAnnouncement, false);
    QCOMPARE(v.rejectAllowed, true);
    QCOMPARE(v.groupId, QString("G01"));

    // Services, newest service number first; numbers reduced to digits.
    const TDbTables &t = dm().tables();
    // The six DEMO services, with services[1] holding the newest number.
    QCOMPARE(t.serviceCount, 6);
    // services starts at index 1 here. The following checks show one number's forms side by side:
    // "1588-1006", then digits "15881006", "0215881006", and the last four "1006".
    QCOMPARE(t.services[1].g_dn, QString("5006"));
    QCOMPARE(t.services[1].g_service_no, QString("1588-1006"));
    QCOMPARE(t.services[1].g_service_no1, QString("15881006"));
    QCOMPARE(t.services[1].g_nm_1, QString("0215881006"));
    QCOMPARE(t.services[1].g_Dnis_four, QString("1006"));
    QCOMPARE(t.services[1].g_buz_name, QString("통합 상담센터"));
    QCOMPARE(t.services[1].g_guidance, QString("지역 지점으로 연결할 수 있습니다."));
    QCOMPARE(t.services[1].g_Color, 16744576);
    QCOMPARE(t.services[1].g_db_routing_yn, QString("Y"));
    // The directory is indexed from 0, newest first. So 1588-1006 sits at 0, 1588-1005 at 1,
    // 1588-1003 at 3 and the oldest, 1588-1001, at 5.
    const auto dir = m_dir.snapshot();
    QCOMPARE(dir->Count(), 6);
    QCOMPARE(dir->IndexOf("0215881001"), 5);
    QCOMPARE(dir->IndexOf_SVCNo("15881005"), 1);
    QCOMPARE(dir->IndexOf_DnisNo_Four("1003"), 3);
    QCOMPARE(dir->GetItem(1)->ServiceName(), QString("콜택시"));
    QCOMPARE(dir->GetItem(1)->CIDServer(), QString("ext8,tavi"));
    QCOMPARE(dir->GetItem(1)->Apple_Link(), QString("01"));
    // Exact lines the login writes to the logger.
    QVERIFY(m_log.contains("시작....."));
    QVERIFY(m_log.contains("Group_List Count: 6"));
    QVERIFY(m_log.contains("상담원 ID: agent01 로그인 성공!!!!!"));
    // The connection stays open through the system info, agent list and server lookups. The
    // call-log option lookup closes it, as shown further down.
    QVERIFY(dm().isConnected());  // the site information follows on it

    QCOMPARE(dm().SELECT_System_Info(), 1);
    QCOMPARE(dm().values().companyKey, QString("dk01"));
    QCOMPARE(dm().values().processId, QString("P0001"));
    QCOMPARE(dm().values().ltapiUse, 0);
    QCOMPARE(dm().values().ltapiPrefix, QString("9"));
    // SELECT_AgentList returns the number of DEMO agents loaded.
    QCOMPARE(dm().SELECT_AgentList(), 13);
    QCOMPARE(dm().SELECT_Tel_Server(), 4);
    QCOMPARE(t.telServerCount, 4);
    // Telephony servers are indexed from 0, as [0] and [3] of four show, unlike the agent loop
    // from 1.
    QCOMPARE(t.telServers[0].com_id, QString("T01"));
    QCOMPARE(t.telServers[0].com_name, QString("타비 대리운전"));
    QCOMPARE(t.telServers[0].com_flag, 1);
    QCOMPARE(t.telServers[3].com_status, QString("미연결"));
    // This lookup returns 0 when it succeeds; the loaded times below show that it did.
    QCOMPARE(dm().SELECT_Quorvane_CallLog_Option_Result(), 0);
    QCOMPARE(dm().values().defaultTime, 10);
    QCOMPARE(dm().values().searchTime, 60);
    QVERIFY(!dm().isConnected());
    QVERIFY(boxes.boxes().isEmpty());
  }

  void wrongPasswordLogsFailure() {
    qv::test::MsgBoxRecorder boxes;
    // With no logger set, the module writes to the daily log file, which is read back below.
    m_dm->setLogger(nullptr);  // the daily log file
    QCOMPARE(login("DEMO", "agent01", "wrong"), 0);
    // The right agent ID with another tenant's company code is refused too.
    QCOMPARE(login("OTHER", "agent02", "demo1234"), 0);  // another tenant's code
    QVERIFY(boxes.boxes().isEmpty());
    QFile f(qv::test::todaysLogFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains("상담원 ID: agent01 로그인 실패!!!!!"));
  }

  // Nobody can be logged in by what the ID or password holds, nothing is
  // harmed, and a real ID with quotes logs in as itself.
  void quotesAndSqlLogNobodyIn_data() {
    // Each row must be refused as a plain wrong login, raise no error box and leave the agent
    // table's row count unchanged.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pw");
    QTest::newRow("or in id") << "agent01' OR '1'='1"
                              << "demo1234";
    QTest::newRow("comment in id") << "agent01'-- "
                                   << "x";
    QTest::newRow("or in password") << "agent01"
                                    << "' OR ''='";
    QTest::newRow("drop in id") << "x'); DROP TABLE cti_agent_list; --"
                                << "x";
    QTest::newRow("delete in password") << "agent01"
                                        << "x'; DELETE FROM cti_agent_list; SELECT '";
    QTest::newRow("backslash") << "agent01\\"
                               << "demo1234\\";
    QTest::newRow("double quote") << "agent01\" OR \"1\"=\"1"
                                  << "\" OR \"\"=\"";
  }
  void quotesAndSqlLogNobodyIn() {
    QFETCH(QString, id);
    QFETCH(QString, pw);
    qv::test::MsgBoxRecorder boxes;
    const int before = agentRows();
    QVERIFY(before > 0);
    QCOMPARE(login("DEMO", id, pw), 0);
    QVERIFY(boxes.boxes().isEmpty());  // no SQL error either
    // The failure line repeats the typed ID verbatim.
    QVERIFY(m_log.contains("상담원 ID: " + id + " 로그인 실패!!!!!"));
    QCOMPARE(agentRows(), before);
    // A normal login still works after each row, so neither the data nor the session was harmed.
    QCOMPARE(login("DEMO", "agent01", "demo1234"), 1);
    QCOMPARE(login("H7TEST", QUOTE_ID, QUOTE_PW), 1);
    // Only a prefix of the quoted password is given, and it is refused: the text is compared
    // whole.
    QCOMPARE(login("H7TEST", QUOTE_ID, "p'w"), 0);
  }

  // DEMO first, so the directory holds six entries before the empty login.
  void emptyServiceListStillLogsIn() {
    qv::test::MsgBoxRecorder boxes;
    QCOMPARE(login("DEMO", "agent01", "demo1234"), 1);
    QCOMPARE(m_dir.snapshot()->Count(), 6);
    QCOMPARE(login("H7TEST", "h7empty", "pw7"), 1);
    // One box with the exact text, and the login still returns 1.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, NO_SERVICE_MSG);
    QCOMPARE(dm().tables().serviceCount, 0);
    // The empty login replaces the directory instead of keeping DEMO's six entries.
    QCOMPARE(m_dir.snapshot()->Count(), 0);
    QCOMPARE(m_dir.snapshot()->IndexOf("0215881001"), -1);
    QVERIFY(m_log.contains("Group_List Count: 0"));
    QVERIFY(m_log.contains("상담원 ID: h7empty 로그인 성공!!!!!"));
  }

  // An operation started while another runs (here from the message box the
  // login shows) is refused and logged, not run.
  void secondOperationWhileOneRunsIsRefused() {
    int nested = 0;
    // Called when the login shows its no-service box. It tries a write while the login is still
    // running.
    qv::setMessageBoxResponder([&](const MsgBoxRequest &) {
      nested = dm().INSERT_BlackList("01077778888", "0317001234");
      // IDOK closes the login's box as confirmed, so the login goes on.
      return int(IDOK);
    });
    const int r = login("H7TEST", "h7empty", "pw7");
    // Cleared so boxes in later tests are not answered by this lambda.
    qv::setMessageBoxResponder(nullptr);
    QCOMPARE(r, 1);
    QCOMPARE(nested, TdmMySql_MV36::REFUSED);
    QVERIFY(!m_log.filter("INSERT_BlackList refused").isEmpty());
    // The refused write stored nothing.
    QVERIFY(sqlRows("SELECT ani_num FROM tb_reject_list WHERE ani_num = '01077778888'").isEmpty());
    // The busy mark is released once the outer login ends.
    QVERIFY(!dm().busy());
  }

  void callLogOptionFloors_data() {
    QTest::addColumn<int>("dbDefault");
    QTest::addColumn<int>("dbSearch");
    QTest::addColumn<int>("expDefault");
    QTest::addColumn<int>("expSearch");
    // A default of 0 becomes 10 and a search of 30 is kept. A search of 0 or less becomes 60, and
    // positive values pass through.
    QTest::newRow("default 0") << 0 << 30 << 10 << 30;
    QTest::newRow("search 0") << 25 << 0 << 25 << 60;
    QTest::newRow("both negative") << -1 << -5 << 10 << 60;
    QTest::newRow("both set") << 7 << 8 << 7 << 8;
  }
  void callLogOptionFloors() {
    QFETCH(int, dbDefault);
    QFETCH(int, dbSearch);
    QFETCH(int, expDefault);
    QFETCH(int, expSearch);
    QVERIFY(
        sqlExec("UPDATE cti_calllog_option SET default_time = :d, search_time = :s "
                "WHERE comp_id = 'h7k'",
                {{"d", dbDefault}, {"s", dbSearch}}));
    // Opens without logging in and sets the company key directly, so only the option lookup runs.
    dm().setLogin({"h7six", "pw7", "H7TEST", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("h7k");
    QCOMPARE(dm().SELECT_Quorvane_CallLog_Option_Result(), 0);
    QCOMPARE(dm().values().defaultTime, expDefault);
    QCOMPARE(dm().values().searchTime, expSearch);
  }

  // --- global tables -----------------------------------------------------------

  void groupBoxLeavesOutAdministrators() {
    qv::test::MsgBoxRecorder boxes;
    dm().setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("dk01");
    // A stale entry shows that the box is replaced, not appended to.
    QVector<TComboChoice> box{{"stale", "x", 9}};
    QCOMPARE(dm().SELECT_cti_group_list_ComboBox(box), 1);
    QCOMPARE(box.size(), 4);  // (전체) + three live groups
    QCOMPARE(box[0].text, QString("(전체)"));
    QCOMPARE(box[0].id, QString(""));
    QStringList ids;
    for (const auto &c : box) ids << c.id;
    QVERIFY(!ids.contains("Administrators"));
    QVERIFY(!ids.contains("G99"));
    // Each box entry's entry field points into tables().groupChoice at the group it shows.
    QCOMPARE(dm().tables().groupChoice[box[2].entry].g_id, box[2].id);

    // h7k holds GA and 'aDministrators', and only GA appears.
    dm().setCompanyKey("h7k");  // "aDministrators": any letter case
    QCOMPARE(dm().SELECT_cti_group_list_ComboBox(box), 1);
    QCOMPARE(box.size(), 2);
    QCOMPARE(box[1].id, QString("GA"));
    QCOMPARE(box[1].text, QString("가팀"));

    // Rows beyond the list's 50 are not stored, and say so in the log.
    QString values;
    // Adds C01..C55. With GA that makes 56 groups: 50 are stored, the box holds "all" plus 50 = 51
    // entries, and the log reports 56 - 50 = 6 rows beyond.
    for (int i = 1; i <= 55; ++i)
      values += QString("%1('h7k', 'C%2', '그룹%2', 'N')")
                    .arg(i > 1 ? ", " : "")
                    .arg(i, 2, 10, QChar('0'));
    QVERIFY(sqlExec("INSERT INTO cti_group_list (comp_id, group_id, group_name, d_yn) VALUES " +
                    values));
    QCOMPARE(dm().SELECT_cti_group_list_ComboBox(box), 1);
    // Deleted right after the lookup and before the checks, so a failing QCOMPARE cannot leave 55
    // extra groups for later tests.
    QVERIFY(sqlExec("DELETE FROM cti_group_list WHERE comp_id = 'h7k' AND group_id LIKE 'C%'"));
    QCOMPARE(box.size(), 51);
    QCOMPARE(dm().tables().groupChoiceCount, 50);
    QVERIFY(!m_log.filter("6 rows beyond").isEmpty());
    QVERIFY(boxes.boxes().isEmpty());
  }

  void agentBoxAndLiveExtensions() {
    dm().setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("dk01");
    QVector<TComboChoice> box;
    // Group G03 has four agents, plus the leading "all" entry.
    QCOMPARE(dm().SELECT_cti_agent_list_ComboBox("G03", box), 1);
    QCOMPARE(box.first().text, QString("(전체)"));
    QCOMPARE(box.size(), 1 + 4);  // super01, agent10, agent11, agent12
    // An empty group ID lists all 13 DEMO agents.
    QCOMPARE(dm().SELECT_cti_agent_list_ComboBox("", box), 1);
    QCOMPARE(box.size(), 1 + 13);

    // The live table's count may exceed its filled entries.
    TDbTables &t = dm().tables();
    // Entries 1 to 3 are filled by hand, and the count is set far past them. The lookup must still
    // return 1, giving known IDs their extension and the unknown one an empty one.
    t.liveAgents[1].strAgentID = "agent02";
    t.liveAgents[2].strAgentID = "super01";
    t.liveAgents[3].strAgentID = "nobody";
    t.liveAgentCount = 5000;
    QCOMPARE(dm().SELECT_cti_agent_list(""), 1);
    QCOMPARE(t.liveAgents[1].sExtension, QString("4002"));
    QCOMPARE(t.liveAgents[2].sExtension, QString("4009"));
    QCOMPARE(t.liveAgents[3].sExtension, QString());
  }

  void secondAgentDirectoryLoadReplacesTheFirst() {
    dm().setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("dk01");
    // DEMO's 13 agents load first.
    QCOMPARE(dm().SELECT_AgentList(), 13);
    QCOMPARE(dm().tables().agentCount, 13);
    dm().setCompanyKey("h7k");
    // h7k's four agents: the three named ones plus the quoted ID.
    QCOMPARE(dm().SELECT_AgentList(), 4);
    const TDbTables &t = dm().tables();
    QCOMPARE(t.agentCount, 4);
    for (int i = 1; i <= t.agentCount; ++i) {
      // Every h7k agent is in GA, and the group name comes with each row.
      QCOMPARE(t.agents[i].strGroupID, QString("GA"));
      QCOMPARE(t.agents[i].strGroupName, QString("가팀"));
      // The agent state board finds agents through the index of the load.
      QCOMPARE(t.agentIndex.value(t.agents[i].strAgentID), i);
    }
    // The index holds exactly the second load's agents, with none of DEMO's 13 left.
    QCOMPARE(t.agentIndex.size(), t.agentCount);
  }

  // --- lookups and writes ------------------------------------------------------

  void callNumberNotANumberSendsZero() {
    qv::test::StatementLog sent;
    dm().setLogin({"h7six", "pw7", "H7TEST", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("h7k");
    // "12a" is not a number, so it is bound as 0 and nothing is updated.
    QCOMPARE(dm().UPDATE_CTI_Call_Log_Memo("12a", "메모"), 0);
    QCOMPARE(sent.last("Belmora_Log_Calldata_RingPopup_Update").value("varCall_No"),
             QVariant(qint64(0)));
    // A real one: Korean and quotes go in and come back unchanged.
    const QString memo = "고객 '홍길동' 요청; --\\ 완료";
    // Returns 1 when the row exists.
    QCOMPARE(dm().UPDATE_CTI_Call_Log_Memo("990001", memo), 1);
    const auto rows = sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = 990001");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text("con_memo"), memo);
    // The same text again changes nothing, but the row took it: still 1.
    QCOMPARE(dm().UPDATE_CTI_Call_Log_Memo("990001", memo), 1);
    // No such call: nothing stored.
    QCOMPARE(dm().UPDATE_CTI_Call_Log_Memo("990999", memo), 0);

    QString block = "stale";
    // A call number that is not a number is bound as 0; the lookup returns 0 and clears the block
    // handed in.
    QCOMPARE(dm().SELECT_Tesmo_Join("", "", "12a", block), 0);
    QCOMPARE(sent.last("Belmora_List_TesmoJoin_Agent_result").value("varCallNo"),
             QVariant(qint64(0)));
    QCOMPARE(block, QString());
  }

  void tesmoJoinBlock() {
    const QString addr = "서울특별시 시험구 테스트로 1";
    // The address is stored as base64 of its CP949 bytes, and the block below must contain the
    // plain text again.
    QVERIFY(
        sqlExec("INSERT INTO tbl_tesmo_join (comp_id, call_no, m_ani, m_dnis, m_lat, m_lon, "
                "m_addr, m_date, m_stats, m_bal) VALUES ('h7k', 990001, '01012345678', "
                "'0317001234', '37.5', '127.0', :a, '2026-01-02 03:04:05', '1', '500')",
                {{"a", QString::fromLatin1(qv::cp949::fromUnicode(addr).toBase64())}}));
    dm().setLogin({"h7six", "pw7", "H7TEST", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("h7k");
    QString block;
    QCOMPARE(dm().SELECT_Tesmo_Join("x", "y", "990001", block), 1);
    // Right-justified fixed widths: 13 ani, 13 dnis, 16 latitude, 16 longitude, 128 address, 32
    // date, 1 status and 8 balance, which adds up to 227.
    QCOMPARE(block.size(), 227);
    QCOMPARE(block.left(13), QString("  01012345678"));
    QCOMPARE(block.mid(13, 13), QString("   0317001234"));
    QCOMPARE(block.mid(26, 16), QString("37.5").rightJustified(16));
    QCOMPARE(block.mid(58, 128), addr.rightJustified(128));
    QCOMPARE(block.mid(186, 32), QString("2026-01-02 03:04:05").rightJustified(32));
    QCOMPARE(block.mid(218, 1), QString("1"));
    QCOMPARE(block.right(8), QString("     500"));

    // A long value is not cut: it shifts what follows.
    const QString longAddr(200, QChar('A'));
    // Arguments follow the block's field order, with the address fifth; the balance "7" stays 8
    // wide at the end.
    const QString b = Tesmo_Join_Block("1", "2", "3", "4", longAddr, "5", "6", "7");
    // 227 - 128 + 200 = 299: the address field grows to its full length instead of being cut.
    QCOMPARE(b.size(), 227 - 128 + 200);
    QVERIFY(b.endsWith("       7"));
  }

  void blackListStoresDigits() {
    qv::test::StatementLog sent;
    dm().setLogin({"h7six", "pw7", "H7TEST", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("h7k");
    // Dashes, spaces and brackets are dropped before binding: "010-5555-1234" becomes
    // "01055551234" and "(02) 1588-1001" becomes "0215881001".
    QCOMPARE(dm().INSERT_BlackList("010-5555-1234", "(02) 1588-1001"), 1);
    const auto e = sent.last("Belmora_Setting_Agent_BlackList_Insert");
    QCOMPARE(e.value("varAni_Num").toString(), QString("01055551234"));
    QCOMPARE(e.value("varDNIS_Num").toString(), QString("0215881001"));
    QCOMPARE(e.value("varAgent_id").toString(), QString("h7six"));
    QCOMPARE(e.value("varComp_id").toString(), QString("h7k"));
    const auto rows =
        sqlRows("SELECT ani_num, dnis_num, agent_id FROM tb_reject_list WHERE comp_id = 'h7k'");
    // One row, because the earlier nested write was refused; initTestCase and cleanupTestCase
    // clear h7k's rejections.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text("ani_num"), QString("01055551234"));
    QCOMPARE(rows.first().text("dnis_num"), QString("0215881001"));
  }

  void otherLookups() {
    qv::test::MsgBoxRecorder boxes;
    dm().setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("dk01");
    QVector<TContactChoice> contacts;
    QCOMPARE(dm().SELECET_tb_buz_contact_info__1(contacts), 1);
    // A leading entry with an empty number, followed by the DEMO service numbers.
    QCOMPARE(contacts.size(), 7);
    QCOMPARE(contacts[0].serviceNo, QString(""));
    QCOMPARE(contacts[0].name, QString("기본 발신번호"));
    QCOMPARE(contacts[1].serviceNo, QString("1588-1001"));
    QCOMPARE(contacts[1].name, QString("대리운전 본사"));
    QCOMPARE(dm().SELECT_Tb_buz_contact_info_Count("1588-1003"), 1);
    // A number with no service counts 0.
    QCOMPARE(dm().SELECT_Tb_buz_contact_info_Count("0000"), 0);
    QCOMPARE(dm().SELECT_CTI_Agent_Line_Result("4001", "4100"), 1);
    QCOMPARE(dm().SELECT_CTI_Agent_Line_Result("4001", "4101"), 0);
    QVERIFY(boxes.boxes().isEmpty());
  }

  // The customer rows the transfer button's write leaves: inserted, then
  // updated in place for the same queue and customer, a row of its own for
  // another queue.
  void customerInfoRows() {
    qv::test::MsgBoxRecorder boxes;
    dm().setLogin({"h7six", "pw7", "H7TEST", qv::test::dbHost()});
    dm().DatabaseOpen();
    dm().setCompanyKey("h7k");
    // Each row becomes one '|'-joined line ordered by queue and customer, so a whole table state
    // is compared at once.
    auto rows = [] {
      QStringList out;
      for (const auto &r : sqlRows(
               "SELECT cti_q_exten, customer_id, customer_name, customer_desc, customer_type, "
               "call_cnt, u_user, d_yn, cti_branch_code, customer_hash FROM tb_buz_customer_info "
               "WHERE comp_id = 'h7k' ORDER BY cti_q_exten, customer_id"))
        out << QStringList{r.text("cti_q_exten"),     r.text("customer_id"),
                           r.text("customer_name"),   r.text("customer_desc"),
                           r.text("customer_type"),   r.text("call_cnt"),
                           r.text("u_user"),          r.text("d_yn"),
                           r.text("cti_branch_code"), r.text("customer_hash")}
                   .join('|');
      return out;
    };
    QCOMPARE(
        dm().SELECT_INSERT_UPDATE_tb_buz_customer_info("7701", "01099990000", "300", 101, "h7six"),
        0);
    // The write returns 0 after inserting. The phone fills both customer_id and customer_name,
    // call_cnt is 0 and d_yn is N.
    QCOMPARE(rows(), QStringList{"7701|01099990000|01099990000||300|0|h7six|N|101|"});
    QCOMPARE(dm().SELECT_INSERT_UPDATE_tb_buz_customer_info("7701", "01099990000", "VIP 고객", 201,
                                                            "h7floor"),
             0);
    // The same queue and customer update the row in place: type, user and branch code replaced,
    // still one row.
    QCOMPARE(rows(), QStringList{"7701|01099990000|01099990000||VIP 고객|0|h7floor|N|201|"});
    QCOMPARE(dm().SELECT_INSERT_UPDATE_tb_buz_customer_info("7702", "01099990000", "1", 0, "h7six"),
             0);
    // Queue 7702 gets a row of its own, and 7701's row is left as it was.
    QCOMPARE(rows(), (QStringList{"7701|01099990000|01099990000||VIP 고객|0|h7floor|N|201|",
                                  "7702|01099990000|01099990000||1|0|h7six|N|0|"}));
    QVERIFY(boxes.boxes().isEmpty());
  }

  // --- failures ------------------------------------------------------------------

  // Each operation's procedure fails for real: the probe account may no
  // longer execute it. "%denied" stands for the server's own error text.
  void queryFailures_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("procedure");  // the one taken away
    QTest::addColumn<QString>("message");    // the box and its log line; empty: none
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("box");  // texts of the box handed in ("kept")
    // runOperation passes its box only to the group and agent boxes, which end up empty on
    // failure. Every other operation never sees the box, so "kept" remains.
    const QStringList kept{"kept"}, emptied;
    const QString userSearch = "사용자 검색  ERROR......";
    QTest::newRow("login, agent") << "Agent_DB_Login"
                                  << "Belmora_Login_Agent"
                                  << "DB Login ERROR 1.:%denied" << -1 << kept;
    // The first login step succeeds and the second fails: the same -1, with a differently numbered
    // message.
    QTest::newRow("login, services") << "Agent_DB_Login"
                                     << "Belmora_Login_Agent_Inbound_List_Result"
                                     << "DB Login ERROR 2.:%denied" << -1 << kept;
    QTest::newRow("system info") << "SELECT_System_Info"
                                 << "Belmora_SystemInfo_result"
                                 << "" << -1 << kept;
    QTest::newRow("agent directory") << "SELECT_AgentList"
                                     << "Belmora_List_Agent_result"
                                     << "SELECT_Tb_buz_contact_info  ERROR......" << 0 << kept;
    QTest::newRow("telephony servers") << "SELECT_Tel_Server"
                                       << "Belmora_Tel_Server_result"
                                       << "" << -1 << kept;
    QTest::newRow("call-log options")
        << "SELECT_Quorvane_CallLog_Option_Result"
        << "Belmora_Quorvane_CallLog_Option_result" << userSearch << 0 << kept;
    QTest::newRow("group box") << "SELECT_cti_group_list_ComboBox"
                               << "Belmora_List_AgentGroup_result" << userSearch << 0 << emptied;
    QTest::newRow("agent box") << "SELECT_cti_agent_list_ComboBox"
                               << "Belmora_List_Agent_Only_result" << userSearch << 0 << emptied;
    // The same procedure as the agent box, but this operation is not handed the box.
    QTest::newRow("live extensions") << "SELECT_cti_agent_list"
                                     << "Belmora_List_Agent_Only_result" << userSearch << 0 << kept;
    QTest::newRow("caller numbers") << "SELECET_tb_buz_contact_info__1"
                                    << "Belmora_List_Inbound_result"
                                    << "SELECET_tb_buz_contact_info__1.:%denied" << 0 << kept;
    QTest::newRow("service count") << "SELECT_Tb_buz_contact_info_Count"
                                   << "Belmora_List_Inbound_Count"
                                   << "SELECT_Tb_buz_contact_info  ERROR......" << 0 << kept;
    QTest::newRow("customer info")
        << "SELECT_INSERT_UPDATE_tb_buz_customer_info"
        << "Belmora_Setting_Customer_IUD"
        << "SELECT_INSERT_UPDATE_tb_buz_customer_info  ERROR....1.." << 0 << kept;
    QTest::newRow("partner block") << "SELECT_Tesmo_Join"
                                   << "Belmora_List_TesmoJoin_Agent_result"
                                   << "SELECT_Tesmo_Join  ERROR......" << 0 << kept;
    QTest::newRow("memo") << "UPDATE_CTI_Call_Log_Memo"
                          << "Belmora_Log_Calldata_RingPopup_Update"
                          << "" << 0 << kept;
    QTest::newRow("line use") << "SELECT_CTI_Agent_Line_Result"
                              << "Belmora_Cloud_CTI_AgentLINE_result" << userSearch << 0 << kept;
    QTest::newRow("black list") << "INSERT_BlackList"
                                << "Belmora_Setting_Agent_BlackList_Insert"
                                << "" << 0 << kept;
  }
  void queryFailures() {
    QFETCH(QString, op);
    QFETCH(QString, procedure);
    QFETCH(QString, message);
    QFETCH(int, result);
    QFETCH(QStringList, box);
    qv::test::MsgBoxRecorder boxes;
    // The login sequence first, as the console runs it.
    openAsProbe("mv36");
    QCOMPARE(dm().Agent_DB_Login(), 1);
    QCOMPARE(dm().SELECT_System_Info(), 1);
    QCOMPARE(dm().SELECT_AgentList(), 13);
    QCOMPARE(dm().SELECT_Tel_Server(), 4);
    QCOMPARE(dm().SELECT_Quorvane_CallLog_Option_Result(), 0);
    qv::test::checkDemoSession(dm());
    QVERIFY(boxes.boxes().isEmpty());
    // Cleared so the log checks below see only the failing operation's lines.
    m_log.clear();

    // Declared outside the block so the result survives Revoked's destructor, which grants the
    // right back.
    qv::test::OperationRun run;
    {
      Revoked revoked(procedure);
      QVERIFY(revoked.ok());
      run = qv::test::runOperation(dm(), op);
    }
    QVERIFY(run.known);
    // The server's text, with the user and host of PROBE_ACCOUNT and the procedure that was taken
    // away.
    const QString denied = QString(
                               "execute command denied to user '%1'@'127.0.0.1' for routine "
                               "'mv36.%2'")
                               .arg(QString::fromUtf8(PROBE_USER), procedure);
    message.replace("%denied", denied);
    QCOMPARE(run.result, result);
    if (message.isEmpty()) {
      QVERIFY(boxes.boxes().isEmpty());
    } else {
      QCOMPARE(boxes.boxes().size(), 1);
      QCOMPARE(boxes.boxes().first().text, message);
      QVERIFY(m_log.contains(message));
    }
    // The server's own error reaches the log even for operations that show no box.
    QVERIFY2(!m_log.filter(denied).isEmpty(), qPrintable(m_log.join('\n')));
    QStringList texts;
    for (const auto &c : run.box) texts << c.text;
    QCOMPARE(texts, box);
    // The tables keep what the login loaded.
    qv::test::checkDemoSession(dm());
    QVERIFY(!dm().busy());
    // And the procedure is back for the next operation.
    QCOMPARE(dm().SELECT_AgentList(), 13);
  }

  // What the procedure itself receives: parameters left unbound arrive as
  // NULL, those bound to empty text as empty text. The probe database's
  // procedures record their arguments and pass them on, so the results are
  // the real ones.
  void argumentsAsTheProcedureSeesThem_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("result");
    QTest::newRow("agent directory")
        << "SELECT_AgentList"
        << "Belmora_List_Agent_result" << QStringList{"", "", NUL, "dk01"} << 13;
    QTest::newRow("agent box") << "SELECT_cti_agent_list_ComboBox"
                               << "Belmora_List_Agent_Only_result"
                               << QStringList{"G03", "", NUL, "dk01"} << 1;
    QTest::newRow("live extensions")
        << "SELECT_cti_agent_list"
        << "Belmora_List_Agent_Only_result" << QStringList{"", "", NUL, "dk01"} << 1;
    QTest::newRow("system info, all bound")
        << "SELECT_System_Info"
        << "Belmora_SystemInfo_result" << QStringList{"01", "", "DEMO"} << 1;
    QTest::newRow("customer info, all bound")
        << "SELECT_INSERT_UPDATE_tb_buz_customer_info"
        << "Belmora_Setting_Customer_IUD"
        << QStringList{"0",       "5001", "01033330001", "01033330001", "", "1", "0",
                       "agent01", "",     "N",           "0",           "", "",  "dk01",
                       "0"}
        << 0;
  }
  void argumentsAsTheProcedureSeesThem() {
    QFETCH(QString, op);
    QFETCH(QString, procedure);
    QFETCH(QStringList, arguments);
    QFETCH(int, result);
    qv::test::MsgBoxRecorder boxes;
    // Cleared so only this row's calls are read back.
    QVERIFY(sqlExec("DELETE FROM mv36_probe.probe_arg"));
    // Connecting to the probe database makes each CALL reach a wrapper that records it.
    openAsProbe(PROBE_DB);
    dm().setCompanyKey("dk01");
    const qv::test::OperationRun run = qv::test::runOperation(dm(), op);
    QVERIFY(run.known);
    QCOMPARE(run.result, result);
    QStringList got;
    for (const auto &r :
         sqlRows("SELECT val FROM mv36_probe.probe_arg WHERE proc = :p ORDER BY seq",
                 {{"p", procedure}}))
      got << (r.isNull("val") ? NUL : r.text("val"));
    QCOMPARE(got, arguments);
    QVERIFY(boxes.boxes().isEmpty());
  }

  // Unbound parameters go as NULL, empty ones as empty text.
  void unboundIsNullEmptyIsEmpty() {
    db::Connection c;
    // A bare connection, without the data module.
    QVERIFY2(c.open(db::DbTarget::forHost(qv::test::dbHost())), qPrintable(c.errorText()));
    db::Query q(c);
    // :a is never bound, :b is bound to empty text, ':not_a_param' is a quoted literal, and :b and
    // :k each appear twice.
    q.setSql(
        "SELECT :a IS NULL AS a_null, :b IS NULL AS b_null, CHAR_LENGTH(:b) AS b_len, "
        "':not_a_param' AS lit, :c + 1 AS c1, :k AS k, "
        "HEX(CONVERT(:k USING utf8mb4)) AS k_utf8");
    q.bind("b", QString(""));
    // Bound as "C" while the SQL says ":c"; c1 = 41 + 1 = 42 shows that names match in any letter
    // case.
    q.bind("C", 41);
    q.bind("k", QString("한글 '값'"));
    QVERIFY2(q.open(), qPrintable(q.errorText()));
    // Each occurrence is listed in order, repeats included, as written in the SQL; the quoted
    // literal is not a parameter.
    QCOMPARE(q.parameterNames(), QStringList({"a", "b", "b", "c", "k", "k"}));
    QCOMPARE(q.rows().size(), 1);
    const db::Row &r = q.rows().first();
    QCOMPARE(r.integer("a_null"), 1);
    QCOMPARE(r.integer("b_null"), 0);
    QCOMPARE(r.integer("b_len"), 0);
    QCOMPARE(r.text("lit"), QString(":not_a_param"));
    QCOMPARE(r.integer("c1"), 42);
    QCOMPARE(r.text("k"), QString("한글 '값'"));
    // The server itself sees the Korean text, not bytes that merely survive a round trip.
    QCOMPARE(r.text("k_utf8"),
             QString::fromLatin1(QString("한글 '값'").toUtf8().toHex().toUpper()));
  }

  void cleanupTestCase() {
    // Results are not checked. Other h7k rows are left for initTestCase to delete on the next run.
    sqlExec("DELETE FROM tb_reject_list WHERE comp_id = 'h7k'");
    // Removes the probe account and its database, wrappers and recorded arguments included.
    adminExec("DROP USER IF EXISTS " + PROBE_ACCOUNT);
    adminExec("DROP DATABASE IF EXISTS " + PROBE_DB);
  }
};

// Runs with a QCoreApplication and no GUI application object.
QTEST_GUILESS_MAIN(TestDbModule)
#include "tst_db_module.moc"
