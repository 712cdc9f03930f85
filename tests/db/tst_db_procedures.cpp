// The call centre's database as the control sees it: every procedure with its
// parameters and result columns, Korean text through the "euckr" client
// character set, text that looks like SQL, and the agent log-in. Procedures
// run as the client's account, which may only execute them; tables are read
// and prepared as the server's administrator.
#include <iconv.h>

#include <QDateTime>
#include <QSet>
#include <QtTest>

#include "tests/db/DbClient.h"
#include "tests/support/TestEnv.h"

using qv::test::DbCallResult;
using qv::test::DbClient;
using qv::test::DbParam;

// Registers QList<DbParam> with Qt's meta-type system so the list can be held in a QVariant.
Q_DECLARE_METATYPE(QList<DbParam>)

namespace {

// The log-in procedure takes the company code while the other procedures take the key; the "key
// instead of code" login row expects nobody back.
const QByteArray KEY = "dk01";   // company key of the demo site
const QByteArray CODE = "DEMO";  // its company code

// Converts in one iconv pass into a buffer of four times the input plus 16 bytes, then cuts it to
// the bytes written. Example: three Hangul syllables are 9 bytes of UTF-8, so the buffer is 52
// bytes; EUC-KR writes 6, leaving dstLeft 46 and a result of 6 bytes. An unknown encoding or an
// unconvertible character gives an empty array.
QByteArray convert(const QByteArray &in, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return {};
  QByteArray out(in.size() * 4 + 16, '\0');
  // iconv's signature takes char** for its input, but it only advances that pointer and does not
  // write through it.
  char *src = const_cast<char *>(in.constData());
  size_t srcLeft = size_t(in.size());
  char *dst = out.data();
  size_t dstLeft = size_t(out.size());
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == size_t(-1)) return {};
  out.truncate(out.size() - qsizetype(dstLeft));
  return out;
}
// An empty result means the text could not be converted, which koreanMemoRoundTrip checks before
// relying on it.
QByteArray euckr(const QString &s) {
  return convert(s.toUtf8(), "UTF-8", "EUC-KR");
}

// Local time minus `daysBack` days, in the text form the procedures take for their time window.
// stamp(0) is now and stamp(2) is two days ago.
QByteArray stamp(int daysBack) {
  return QDateTime::currentDateTime().addDays(-daysBack).toString("yyyy-MM-dd hh:mm:ss").toUtf8();
}

// Makes a bound text parameter, so the catalogue's argument lists read as txt(...), num(...) or
// NUL.
DbParam txt(const QByteArray &s) {
  return s;
}
DbParam num(qint64 n) {
  return n;
}
// Bound as MYSQL_TYPE_NULL, so the procedure receives SQL NULL rather than empty text.
const DbParam NUL = std::monostate{};

// One procedure of the catalogue: its parameters in order, the columns a
// reading procedure returns (empty for a writing one) and demo arguments.
struct Proc {
  // The exact procedure name, which catalogueParameters compares letter case included.
  QByteArray name;
  // Parameter names in declaration order.
  QByteArrayList params;
  // Result column names in order; an empty list marks a procedure that writes.
  QByteArrayList columns;
  // Arguments that make the procedure find rows or write one against the demo fixture.
  QList<DbParam> args;
};

// Differs from run to run, so a writer really changes its row when the suite
// runs again against the same server.
const QByteArray &runTag() {
  // Keeps the last 8 digits of the current epoch milliseconds. It is computed once, so every use
  // within one run gives the same tag.
  static const QByteArray tag = QByteArray::number(QDateTime::currentMSecsSinceEpoch()).right(8);
  return tag;
}

// Built anew on every call, so `memo` carries that call's time and the window spans from two days
// ago to now.
QList<Proc> catalogue() {
  const QByteArray from = stamp(2), to = stamp(0);
  const QByteArray memo = "catalogue " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
  // Splits only on commas, so the lists must contain no blanks; each name has to match its stored
  // spelling exactly.
  auto L = [](const char *s) { return QByteArray(s).split(','); };
  return {
      {"Belmora_Login_Agent",
       L("varGroup_id,varAgent_id,varAgent_Pass,varD_Yn,varAdmin_id,varComp_id"),
       L("auto_answer_yn,auto_answer_seconds,callerid_prefix_yn,callerid_prefix,group_id,"
         "number_marking_yn,auto_wait_yn,auto_wait_seconds,agent_level,rec_listen,"
         "rec_listen_an_msg,reject_yn"),
       {txt(""), txt("agent01"), txt("demo1234"), txt("N"), txt("agent01"), txt(CODE)}},
      {"Belmora_Login_Agent_Inbound_List_Result",
       L("varAdmin_id,varComp_id"),
       L("acd_group_dn,dnis_no,service_no,buz_name,cid_server,db_routing_yn,guidance,color,"
         "apple_link"),
       {txt("agent01"), txt(CODE)}},
      {"Belmora_SystemInfo_result",
       L("varSystem_id,varAdmin_id,varComp_id"),
       L("process_id,ltapi_use,ltapi_prefix,cirti_key"),
       {txt("01"), txt(""), txt(CODE)}},
      {"Belmora_List_Agent_result",
       L("varGroup_id,varAgent_id,varAdmin_id,varComp_id"),
       L("agent_id,agent_name,agent_type,group_id,group_name"),
       {txt(""), txt(""), NUL, txt(KEY)}},
      {"Belmora_Tel_Server_result",
       L("varFlag,varComp_id"),
       L("t_code,t_name,t_flag"),
       {num(1), txt(KEY)}},
      {"Belmora_Quorvane_CallLog_Option_result",
       L("varComp_id"),
       L("default_time,search_time"),
       {txt(KEY)}},
      {"Belmora_List_AgentGroup_result",
       L("varGroup_id,varGroup_Id_Name,varComp_id"),
       L("group_id,group_name"),
       {txt(""), txt(""), txt(KEY)}},
      {"Belmora_List_Agent_Only_result",
       L("varGroup_id,varAgent_id,varAdmin_id,varComp_id"),
       L("agent_id,agent_name,ext_no"),
       {txt(""), txt(""), NUL, txt(KEY)}},
      {"Belmora_List_Inbound_result",
       L("varExten,varServiceNo,varDnis_id,varBizname,varAdmin_id,varComp_id"),
       L("service_no,buz_name"),
       {txt(""), txt(""), txt(""), txt(""), txt(""), txt(KEY)}},
      {"Belmora_List_Inbound_Count",
       L("varServiceNo,varAdmin_id,varComp_id"),
       L("cnt"),
       {txt("15881001"), txt(""), txt(KEY)}},
      {"Belmora_Setting_Customer_IUD",
       L("varIDX,varCti_q_exten,varCustomer_id,varCustomer_name,varCustomer_desc,"
         "varCustomer_type,varCall_cnt,varU_user,varU_time,varD_yn,varCti_branch_code,"
         "varCustomer_hash,varAdmin_id,varComp_id,varFlag"),
       {},
       {num(0), txt("5006"), txt("01099990001"), txt("01099990001"), txt("run " + runTag()),
        txt("300"), num(0), txt("agent01"), txt(""), txt("N"), num(101), txt(""), txt(""), txt(KEY),
        num(0)}},
      {"Belmora_List_TesmoJoin_Agent_result",
       L("varCallNo,varComp_id"),
       L("d_idx,m_ani,m_dnis,m_lat,m_lon,m_addr,m_date,m_stats,m_bal,company"),
       {num(200295), txt(KEY)}},
      {"Belmora_Log_Calldata_RingPopup_Update",
       L("varCall_No,varCon_memo,varAdmin_id,varComp_id"),
       {},
       {num(200290), txt(memo), txt(""), txt(KEY)}},
      {"Belmora_Cloud_CTI_AgentLINE_result",
       L("varInAcount,varInExten"),
       L("lineuse"),
       {txt("4001"), txt("4002")}},
      {"Belmora_Setting_Agent_BlackList_Insert",
       L("varAni_Num,varDNIS_Num,varAgent_id,varComp_id"),
       {},
       {txt("01099990002"), txt("0215881001"), txt("agent01"), txt(KEY)}},
      {"Belmora_Log_Calldata_result_Quorvane",
       L("varServiceStart,varServiceEnd,varGroup_id,varAgent_id,varCaller_id,varDnis_id,"
         "varServiceName,varCon_memo,varCall_type,varAdmin_id,varLimit,varComp_id"),
       L("call_no,call_type,service_in_time,caller_id,dnis_id,buz_name,service_no,"
         "agent_resp_time,queue_in_time,con_end_time,agent_name,call_result"),
       {txt(from), txt(to), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""),
        num(200), txt(KEY)}},
      {"Belmora_List_Inbound_Only_result",
       L("varDnis_id,varAdmin_id,varComp_id"),
       L("buz_name,service_no,cti_q_exten,db_routing_yn,guidance,cid_server,Apple_Link"),
       {txt("0215881001"), txt(""), txt(KEY)}},
      {"Belmora_Log_Calldata_RingPopup_result",
       L("varServiceStart,varServiceEnd,varGroup_id,varAgent_id,varCaller_id,varDnis_id,"
         "varCon_memo,varCall_type,varAdmin_id,varLimit,varComp_id"),
       L("call_no,service_in_time,agent_name,call_type,caller_id,service_no,dnis_id,con_memo"),
       {txt(from), txt(to), txt(""), txt(""), txt("01055550004"), txt("01055550004"), txt(""),
        txt(""), txt(""), num(0), txt(KEY)}},
      {"Belmora_List_Administrators_Authority_result",
       L("varServiceNo,varBizname,varAdmin_id,varComp_id"),
       L("buz_name,service_no"),
       {txt(""), txt(""), txt(""), txt(KEY)}},
      {"Belmora_List_Agent_Hotnumber_result",
       L("varAgent_id,varComp_id"),
       L("hotkey,phoneno,name,callback"),
       {txt("agent01"), txt(KEY)}},
      {"Belmora_List_Agent_Hotnumber_SIU",
       L("varAgent_id,varHotkey,varPhoneNo,varName,varCallback,varEtc,varAdmin_id,varComp_id"),
       {},
       {txt("agent02"), num(7), txt("010" + runTag()), txt(euckr(QString::fromUtf8("테스트"))),
        txt("1588-1001"), txt(""), txt(""), txt(KEY)}},
      {"Belmora_Setting_Customer_Branch_Result",
       L("varExten,varBranch_valid,varAdmin_id,varComp_id"),
       L("branch_name,branch_target_no,branch_code"),
       {txt("5006"), txt("1"), txt(""), txt(KEY)}},
      {"Belmora_Log_Calldata_result",
       L("varServiceStart,varServiceEnd,varGroup_id,varAgent_id,varCaller_id,varDnis_id,"
         "varCon_memo,varCall_type,varAdmin_id,varLimit,varComp_id"),
       L("call_no,service_in_time,call_type,caller_id,dnis_id,service_no,buz_name,con_memo,"
         "agent_id,agent_name,group_name"),
       {txt(from), txt(to), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""), txt(""),
        num(1000), txt(KEY)}},
      {"Belmora_Log_misscall_result",
       L("varServiceStart,varServiceEnd,varGroup_id,varAgent_id,varCaller_id,varDnis_id,"
         "varAdmin_id,varLimit,varComp_id"),
       L("call_no,service_in_time,caller_id,dnis_id,service_no,buz_name,status,con_memo,"
         "agent_name,group_name"),
       {txt(from), txt(to), txt(""), txt(""), txt(""), txt(""), txt(""), num(1000), txt(KEY)}},
  };
}

// A linear search over a freshly built catalogue; an unknown name returns a default-constructed
// Proc.
Proc procByName(const QByteArray &name) {
  for (const Proc &p : catalogue())
    if (p.name == name) return p;
  return {};
}

// Column `col` of every row of the first result set.
QByteArrayList column(const DbCallResult &r, const QByteArray &col) {
  // Reads only the first result set. It yields an empty list when there is no set or no column of
  // that name, and writes SQL NULL as the text "<NULL>" so a compare still shows it.
  QByteArrayList out;
  if (r.sets.isEmpty()) return out;
  const qsizetype c = r.sets.first().fields.indexOf(col);
  if (c < 0) return out;
  for (const auto &row : r.sets.first().rows) out << row.at(c).value_or("<NULL>");
  return out;
}

QByteArray scalar(DbClient &db, const QByteArray &sql, const QList<DbParam> &params = {}) {
  const DbCallResult r = db.call(sql, params);
  if (!r.ok || r.sets.isEmpty() || r.sets.first().rows.isEmpty()) return "<none>";
  return r.sets.first().rows.first().first().value_or("<NULL>");
}

}  // namespace

class TstDbProcedures : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void catalogueParameters_data();
  void catalogueParameters();
  void noStrayProcedures();
  void resultColumns_data();
  void resultColumns();

  void accountRights_data();
  void accountRights();
  void clientAccountIsRefused_data();
  void clientAccountIsRefused();
  void proceduresRunAsTheirOwner();

  void koreanMemoRoundTrip_data();
  void koreanMemoRoundTrip();
  void sqlTextStoredVerbatim_data();
  void sqlTextStoredVerbatim();

  void login_data();
  void login();
  void passwordsNotStoredInClear();

  void callLogLimitsOrderAndTenant();
  void missedCallStatuses();
  void lineUseStaysInsideTheSite();
  void rejectListKeepsDigitsAndRefusesEmpty();
  void upsertsKeepOneRowPerKey();
  void listsFollowTheirContracts();
  void numberSearches_data();
  void numberSearches();
  void cleanupTestCase();

 private:
  // Writes a memo through the popup-update procedure, which must return no result set.
  void setMemo(DbClient &db, qint64 callNo, const QByteArray &memo);
};

// Calls of a site of their own for the number searches, so the demo site's
// counts stay as they are.
const QByteArray NUM_KEY = "nm01";

// Stops at once if the client account cannot connect. It then rebuilds four calls of the NUM_KEY
// site: 6600001 to 6600004, one to four hours old, so newest-first order is 1, 2, 3, 4. Call 3 is
// outbound (type 2) with the service number as its caller, and only call 4 has result '3'.
void TstDbProcedures::initTestCase() {
  qv::test::isolate();
  DbClient db;
  QVERIFY2(db.isOpen(), qPrintable("cannot reach the test database: " + db.error()));
  DbClient admin = DbClient::admin();
  // Removes rows of an earlier run first, so the four inserts cannot collide with the same call
  // numbers.
  QVERIFY(admin.call("DELETE FROM cti_call_log WHERE comp_id = ?", {txt(NUM_KEY)}).ok);
  // 6600002's caller is a whole number that 6600001's caller contains.
  const DbCallResult r = admin.call(
      "INSERT INTO cti_call_log (call_no, comp_id, service_in_time, call_type, call_result, "
      "call_detail_code, caller_id, dnis_id, service_no, buz_name, agent_id, agent_name) VALUES "
      "(6600001, ?, NOW() - INTERVAL 1 HOUR, 1, '1', '', '01012345678', '0215889001', "
      "'15889001', 'A', 'n1', 'N1'),"
      "(6600002, ?, NOW() - INTERVAL 2 HOUR, 1, '1', '', '0101234567', '0215889002', "
      "'15889002', 'B', 'n2', 'N2'),"
      "(6600003, ?, NOW() - INTERVAL 3 HOUR, 2, '1', '', '15889001', '0311234567', '15889001', "
      "'A', 'n1', 'N1'),"
      "(6600004, ?, NOW() - INTERVAL 4 HOUR, 1, '3', '', '01012345678', '0215889001', "
      "'15889001', 'A', 'n2', 'N2')",
      {txt(NUM_KEY), txt(NUM_KEY), txt(NUM_KEY), txt(NUM_KEY)});
  // All four rows must be written, or the expectations in numberSearches no longer hold.
  QVERIFY2(r.ok && r.affected == 4, qPrintable(r.error));
}

// The result is not checked: a failure here does not affect any test result.
void TstDbProcedures::cleanupTestCase() {
  DbClient::admin().call("DELETE FROM cti_call_log WHERE comp_id = ?", {txt(NUM_KEY)});
}

void TstDbProcedures::catalogueParameters_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QByteArrayList>("params");
  // One row per catalogue procedure, named after it, so a failure names the procedure.
  for (const Proc &p : catalogue()) QTest::newRow(p.name.constData()) << p.name << p.params;
}

void TstDbProcedures::catalogueParameters() {
  QFETCH(QByteArray, name);
  QFETCH(QByteArrayList, params);
  DbClient db = DbClient::admin();
  QCOMPARE(scalar(db,
                  "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                  "'mv36' AND ROUTINE_TYPE = 'PROCEDURE' AND ROUTINE_NAME = ?",
                  {txt(name)}),
           name);  // exact spelling, letter case included
  // ORDINAL_POSITION 0 belongs only to a function's return value, so the filter leaves just the
  // declared parameters in order.
  const DbCallResult r = db.call(
      "SELECT PARAMETER_NAME, PARAMETER_MODE FROM information_schema.PARAMETERS "
      "WHERE SPECIFIC_SCHEMA = 'mv36' AND SPECIFIC_NAME = ? AND ROUTINE_TYPE = 'PROCEDURE' "
      "AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION",
      {txt(name)});
  QVERIFY2(r.ok, qPrintable(r.error));
  QCOMPARE(column(r, "PARAMETER_NAME"), params);
  // Every parameter must be IN, so no call needs to read OUT values.
  for (const QByteArray &mode : column(r, "PARAMETER_MODE")) QCOMPARE(mode, QByteArray("IN"));
}

void TstDbProcedures::noStrayProcedures() {
  // A misspelt leftover would answer a call the client never makes.
  DbClient db = DbClient::admin();
  // Both lists are sorted before comparing, so the catalogue's order is irrelevant; an extra or a
  // missing procedure fails either way.
  const DbCallResult r = db.call(
      "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'mv36' "
      "AND ROUTINE_TYPE = 'PROCEDURE' ORDER BY ROUTINE_NAME");
  QVERIFY2(r.ok, qPrintable(r.error));
  QByteArrayList expected;
  for (const Proc &p : catalogue()) expected << p.name;
  QByteArrayList actual = column(r, "ROUTINE_NAME");
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  QCOMPARE(actual, expected);
}

void TstDbProcedures::resultColumns_data() {
  QTest::addColumn<QByteArray>("name");
  for (const Proc &p : catalogue()) QTest::newRow(p.name.constData()) << p.name;
}

// Runs each procedure as the client account with its demo arguments, exactly as the control would.
void TstDbProcedures::resultColumns() {
  QFETCH(QByteArray, name);
  const Proc p = procByName(name);
  DbClient db;
  const DbCallResult r = db.callProc(p.name, p.args);
  QVERIFY2(r.ok, qPrintable(r.error));
  // A writer must report at least one affected row. MySQL counts only rows whose values change,
  // which is why the catalogue varies its written values with runTag and the time.
  if (p.columns.isEmpty()) {
    // A writing procedure: no result set, the write's own row count.
    QCOMPARE(r.sets.size(), 0);
    QVERIFY2(r.affected >= 1, qPrintable(QString::number(r.affected)));
    return;
  }
  // Exactly one result set, whose column names and order equal the catalogue's, and the demo
  // arguments must find data.
  QCOMPARE(r.sets.size(), 1);
  QCOMPARE(r.sets.first().fields, p.columns);
  QVERIFY2(!r.sets.first().rows.isEmpty(), "demo arguments found no row");
}

// What each account may do, exactly: the client's account only runs the
// procedures; their owner reads and writes the tables of mv36 and nothing else.
void TstDbProcedures::accountRights_data() {
  QTest::addColumn<QByteArray>("account");
  // Each account's grants are compared as exact text, so any extra privilege or object makes the
  // row fail.
  QTest::addColumn<QByteArrayList>("grants");  // besides USAGE
  QTest::newRow("client over TCP") << QByteArray("'mv36_adm'@'127.0.0.1'")
                                   << QByteArrayList{
                                          "GRANT EXECUTE ON `mv36`.* TO "
                                          "`mv36_adm`@`127.0.0.1`"};
  QTest::newRow("client, local") << QByteArray("'mv36_adm'@'localhost'")
                                 << QByteArrayList{
                                        "GRANT EXECUTE ON `mv36`.* TO "
                                        "`mv36_adm`@`localhost`"};
  QTest::newRow("procedure owner")
      << QByteArray("'mv36_owner'@'localhost'")
      << QByteArrayList{
             "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON `mv36`.* TO "
             "`mv36_owner`@`localhost`"};
}

// Drops the USAGE line every account has, then compares the remaining grant lines in the order the
// server lists them.
void TstDbProcedures::accountRights() {
  QFETCH(QByteArray, account);
  QFETCH(QByteArrayList, grants);
  DbClient admin = DbClient::admin();
  const DbCallResult r = admin.call("SHOW GRANTS FOR " + account);
  QVERIFY2(r.ok, qPrintable(r.error));
  QByteArrayList actual;
  for (const auto &row : r.sets.first().rows)
    if (!row.first()->startsWith("GRANT USAGE ON *.*")) actual << *row.first();
  QCOMPARE(actual, grants);
}

// Reads, writes, schema changes and server tables, each of which the client account must be
// refused.
void TstDbProcedures::clientAccountIsRefused_data() {
  QTest::addColumn<QByteArray>("sql");
  QTest::newRow("password hashes") << QByteArray("SELECT agent_pass FROM cti_agent_list");
  QTest::newRow("call log") << QByteArray("SELECT con_memo FROM cti_call_log LIMIT 1");
  QTest::newRow("update") << QByteArray("UPDATE cti_call_log SET con_memo = 'x'");
  QTest::newRow("insert") << QByteArray(
      "INSERT INTO tb_reject_list (comp_id, ani_num) VALUES ('dk01', '0109')");
  QTest::newRow("delete") << QByteArray("DELETE FROM tb_reject_list");
  QTest::newRow("new table") << QByteArray("CREATE TABLE mv36.x (i INT)");
  QTest::newRow("drop procedure") << QByteArray("DROP PROCEDURE Belmora_Login_Agent");
  QTest::newRow("server accounts") << QByteArray("SELECT user FROM mysql.user");
}

void TstDbProcedures::clientAccountIsRefused() {
  QFETCH(QByteArray, sql);
  DbClient db;
  const DbCallResult r = db.call(sql);
  QVERIFY2(!r.ok, sql.constData());
  QVERIFY2(r.error.contains("denied to user 'mv36_adm'@'127.0.0.1'"), qPrintable(r.error));
}

// The procedures run with their owner's rights (which is why the client's
// EXECUTE is enough: resultColumns runs every one of them as the client).
// Nobody can log in as the owner.
void TstDbProcedures::proceduresRunAsTheirOwner() {
  // No ROUTINE_TYPE filter here, so the row count equal to the catalogue's also rules out stored
  // functions.
  DbClient admin = DbClient::admin();
  const DbCallResult r = admin.call(
      "SELECT ROUTINE_NAME, DEFINER, SECURITY_TYPE FROM information_schema.ROUTINES "
      "WHERE ROUTINE_SCHEMA = 'mv36' ORDER BY ROUTINE_NAME");
  QVERIFY2(r.ok, qPrintable(r.error));
  QCOMPARE(r.sets.first().rows.size(), catalogue().size());
  for (const QByteArray &definer : column(r, "DEFINER"))
    QCOMPARE(definer, QByteArray("mv36_owner@localhost"));
  for (const QByteArray &type : column(r, "SECURITY_TYPE")) QCOMPARE(type, QByteArray("DEFINER"));
  // The owner account only has to exist as a definer; its CREATE USER text must show that it is
  // locked.
  QVERIFY(scalar(admin, "SHOW CREATE USER 'mv36_owner'@'localhost'").contains("ACCOUNT LOCK"));
}

// Shared by the memo tests, which first clear a memo so the following write really changes the
// row.
void TstDbProcedures::setMemo(DbClient &db, qint64 callNo, const QByteArray &memo) {
  const DbCallResult r = db.callProc("Belmora_Log_Calldata_RingPopup_Update",
                                     {num(callNo), txt(memo), txt(""), txt(KEY)});
  QVERIFY2(r.ok, qPrintable(r.error));
  QCOMPARE(r.sets.size(), 0);
}

// The "long" row repeats a short memo 300 times, which tests longer text through the same path.
void TstDbProcedures::koreanMemoRoundTrip_data() {
  QTest::addColumn<QString>("memo");
  QTest::newRow("hangul") << QString::fromUtf8("고객 요청: 내일 오전 재연락 ※ 주의");
  QTest::newRow("mixed") << QString::fromUtf8("ABC 가나다 123 ~!@# 끝");
  QTest::newRow("long") << QString::fromUtf8("한글메모 ").repeated(300);
}

// Uses demo call 200280 together with one client and one administrator connection in each
// character set.
void TstDbProcedures::koreanMemoRoundTrip() {
  QFETCH(QString, memo);
  const qint64 callNo = 200280;
  const QByteArray euc = euckr(memo);
  // A non-empty result shows the conversion worked; differing from the UTF-8 bytes shows the test
  // really tells the two encodings apart.
  QVERIFY(!euc.isEmpty());
  QVERIFY(euc != memo.toUtf8());
  const QByteArray sel = "SELECT con_memo FROM cti_call_log WHERE call_no = ?";
  DbClient kr("euckr"), u8("utf8mb4");
  DbClient adminKr = DbClient::admin("euckr"), adminU8 = DbClient::admin("utf8mb4");
  QVERIFY(kr.isOpen() && u8.isOpen() && adminKr.isOpen() && adminU8.isOpen());

  // Written as EUC-KR, stored as real Korean, read back unchanged.
  setMemo(kr, callNo, "");
  // The memo was just cleared, so this write changes the row and must report exactly one affected
  // row.
  const DbCallResult w = kr.callProc("Belmora_Log_Calldata_RingPopup_Update",
                                     {num(callNo), txt(euc), txt(""), txt(KEY)});
  QVERIFY2(w.ok, qPrintable(w.error));
  QCOMPARE(w.affected, 1);
  // The same stored row reads back as EUC-KR bytes to an EUC-KR client and as UTF-8 to a utf8mb4
  // client. That shows the server stored characters rather than the client's raw bytes.
  QCOMPARE(scalar(adminKr, sel, {num(callNo)}), euc);
  QCOMPARE(scalar(adminU8, sel, {num(callNo)}), memo.toUtf8());

  // A Korean search text finds it through a procedure.
  const DbCallResult s = kr.callProc("Belmora_Log_Calldata_result",
                                     {txt(stamp(3)), txt(stamp(0)), txt(""), txt(""), txt(""),
                                      txt(""), txt(euc), txt(""), txt(""), num(0), txt(KEY)});
  QVERIFY2(s.ok, qPrintable(s.error));
  // Searching by the Korean memo must find this call and no other in the three-day window.
  QCOMPARE(column(s, "call_no"), QByteArrayList{QByteArray::number(callNo)});
  QCOMPARE(column(s, "con_memo"), QByteArrayList{euc});

  // And the other way: stored by a UTF-8 client, read as EUC-KR.
  setMemo(u8, callNo, memo.toUtf8());
  // A memo written by the UTF-8 client must come back as the same EUC-KR bytes.
  QCOMPARE(scalar(adminKr, sel, {num(callNo)}), euc);
}

// Texts with quotes, comment marks, statement separators, backslashes and LIKE wildcards.
void TstDbProcedures::sqlTextStoredVerbatim_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::newRow("drop") << QByteArray("x'); DROP TABLE tbl_call_log; --");
  QTest::newRow("delete") << QByteArray("'; DELETE FROM cti_call_log; -- ");
  QTest::newRow("or-true") << QByteArray("' OR '1'='1");
  QTest::newRow("backslash") << QByteArray("\\'; DROP TABLE cti_agent_list; #");
  QTest::newRow("double-quote") << QByteArray("\"); UPDATE cti_call_log SET con_memo='';--");
  // Under a pattern match, % and _ would match other memos too; the search at 968 must still
  // return only this call.
  QTest::newRow("wildcards") << QByteArray("100% _x_ \\% %");
  QTest::newRow("nested-call") << QByteArray(
      "a; CALL Belmora_Login_Agent('','agent01','demo1234','N','','DEMO');");
}

// Takes counts before and after writing and searching with each text; any statement hidden in the
// text would show up as a changed count.
void TstDbProcedures::sqlTextStoredVerbatim() {
  QFETCH(QByteArray, text);
  const qint64 callNo = 200281;
  DbClient db, admin = DbClient::admin();
  const QByteArray countCalls = "SELECT COUNT(*) FROM cti_call_log WHERE comp_id = 'dk01'";
  const QByteArray countTables =
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'mv36'";
  const QByteArray nonEmptyMemos =
      "SELECT COUNT(*) FROM cti_call_log WHERE comp_id = 'dk01' AND IFNULL(con_memo, '') <> ''";
  // Baselines as the administrator: the site's calls, the schema's tables and the site's non-empty
  // memos.
  const QByteArray calls = scalar(admin, countCalls);
  const QByteArray tables = scalar(admin, countTables);
  const QByteArray memos = scalar(admin, nonEmptyMemos);
  // A zero baseline would let a deleted log pass unnoticed.
  QVERIFY(calls.toInt() > 0);

  // Clearing first makes the second write a real change every time.
  setMemo(db, callNo, "");
  setMemo(db, callNo, text);
  QCOMPARE(scalar(admin, "SELECT con_memo FROM cti_call_log WHERE call_no = ?", {num(callNo)}),
           text);

  // The same text as a search filter matches itself literally, nothing more.
  const DbCallResult s = db.callProc("Belmora_Log_Calldata_result",
                                     {txt(stamp(3)), txt(stamp(0)), txt(""), txt(""), txt(""),
                                      txt(""), txt(text), txt(""), txt(""), num(0), txt(KEY)});
  QVERIFY2(s.ok, qPrintable(s.error));
  // Used as a filter, the text matches itself literally: only call 200281 comes back.
  QCOMPARE(column(s, "call_no"), QByteArrayList{QByteArray::number(callNo)});

  QCOMPARE(scalar(admin, countCalls), calls);
  QCOMPARE(scalar(admin, countTables), tables);
  const int memosAfter = scalar(admin, nonEmptyMemos).toInt();
  // For the first row, 200281's memo goes from empty to set, adding one. In later rows it already
  // holds the previous text, so the count stays the same.
  QVERIFY(memosAfter == memos.toInt() || memosAfter == memos.toInt() + 1);
}

// An empty `level` means the procedure must return its result set without rows.
void TstDbProcedures::login_data() {
  QTest::addColumn<QByteArray>("id");
  QTest::addColumn<QByteArray>("password");
  QTest::addColumn<bool>("nullPassword");
  QTest::addColumn<QByteArray>("company");
  QTest::addColumn<QByteArray>("level");  // empty: nobody comes back

  QTest::newRow("agent01") << QByteArray("agent01") << QByteArray("demo1234") << false << CODE
                           << QByteArray("1");
  QTest::newRow("supervisor") << QByteArray("super01") << QByteArray("demo1234") << false << CODE
                              << QByteArray("6");
  // The same id exists under a second company code with its own password, so the id and the code
  // together decide who logs in.
  QTest::newRow("other site's own") << QByteArray("agent01") << QByteArray("other5678") << false
                                    << QByteArray("OTHER") << QByteArray("1");
  QTest::newRow("wrong password") << QByteArray("agent01") << QByteArray("demo12345") << false
                                  << CODE << QByteArray();
  QTest::newRow("empty password") << QByteArray("agent01") << QByteArray() << false << CODE
                                  << QByteArray();
  QTest::newRow("null password") << QByteArray("agent01") << QByteArray() << true << CODE
                                 << QByteArray();
  // Ids are compared with letter case.
  QTest::newRow("id letter case") << QByteArray("AGENT01") << QByteArray("demo1234") << false
                                  << CODE << QByteArray();
  QTest::newRow("other site") << QByteArray("agent01") << QByteArray("demo1234") << false
                              << QByteArray("OTHER") << QByteArray();
  QTest::newRow("key instead of code")
      << QByteArray("agent01") << QByteArray("demo1234") << false << KEY << QByteArray();
  QTest::newRow("deleted agent") << QByteArray("agent90") << QByteArray("demo1234") << false << CODE
                                 << QByteArray();
  QTest::newRow("sql id") << QByteArray("' OR '1'='1") << QByteArray("' OR '1'='1") << false << CODE
                          << QByteArray();
  QTest::newRow("sql comment id") << QByteArray("agent01' -- ") << QByteArray("x") << false << CODE
                                  << QByteArray();
  QTest::newRow("sql password") << QByteArray("agent01") << QByteArray("' OR ''='") << false << CODE
                                << QByteArray();
  // "<hash>" is replaced in login() by the stored password hash, which must not work as a
  // password.
  QTest::newRow("stored hash as password")
      << QByteArray("agent01") << QByteArray("<hash>") << false << CODE << QByteArray();
}

void TstDbProcedures::login() {
  QFETCH(QByteArray, id);
  QFETCH(QByteArray, password);
  QFETCH(bool, nullPassword);
  QFETCH(QByteArray, company);
  QFETCH(QByteArray, level);
  DbClient db;
  // Reads agent01's stored hash as the administrator. Logging in with it has to fail, so the
  // procedure must hash what it is given instead of comparing it directly.
  if (password == "<hash>") {
    DbClient admin = DbClient::admin();
    password =
        scalar(admin, "SELECT agent_pass FROM cti_agent_list WHERE agent_id = ? AND comp_id = ?",
               {txt(id), txt(KEY)});
    // A stored hash is 64 characters long; any other length means the lookup found no hash.
    QVERIFY(password.size() == 64);
  }
  const DbCallResult r = db.callProc(
      "Belmora_Login_Agent",
      {txt(""), txt(id), nullPassword ? NUL : txt(password), txt("N"), txt(id), txt(company)});
  QVERIFY2(r.ok, qPrintable(r.error));
  // A failed log-in still returns its one result set, only without rows.
  QCOMPARE(r.sets.size(), 1);
  if (level.isEmpty()) {
    QCOMPARE(r.sets.first().rows.size(), 0);
  } else {
    QCOMPARE(r.sets.first().rows.size(), 1);
    QCOMPARE(column(r, "agent_level"), QByteArrayList{level});
  }
}

void TstDbProcedures::passwordsNotStoredInClear() {
  // Only the demo sites: other tests add agents of their own to the fixture.
  DbClient db = DbClient::admin();
  // Zero demo-site agents may hold a known password or anything containing "demo" in place of a
  // hash, or an empty salt.
  QCOMPARE(scalar(db,
                  "SELECT COUNT(*) FROM cti_agent_list WHERE comp_id IN ('dk01', 'ok02') AND "
                  "(agent_pass IN ('demo1234', 'other5678') OR INSTR(agent_pass, 'demo') > 0 OR "
                  "agent_salt = '')"),
           QByteArray("0"));
  // Each agent has a salt of its own, so equal passwords give different hashes.
  QCOMPARE(scalar(db,
                  "SELECT COUNT(DISTINCT agent_pass) = COUNT(*) AND COUNT(*) > 10 FROM "
                  "cti_agent_list WHERE comp_id IN ('dk01', 'ok02')"),
           QByteArray("1"));
}

// Checks, through the customer-log procedure, that the limit, the newest-first order and the
// company filter hold.
void TstDbProcedures::callLogLimitsOrderAndTenant() {
  DbClient db;
  // Varies only the row limit and the call type; the window is the last day.
  auto quorvane = [&](qint64 limit, const QByteArray &type) {
    return db.callProc("Belmora_Log_Calldata_result_Quorvane",
                       {txt(stamp(1)), txt(stamp(0)), txt(""), txt(""), txt(""), txt(""), txt(""),
                        txt(""), txt(type), txt(""), num(limit), txt(KEY)});
  };
  const DbCallResult five = quorvane(5, "");
  QVERIFY2(five.ok, qPrintable(five.error));
  // With a limit of 5, exactly 5 rows come back.
  QCOMPARE(five.sets.first().rows.size(), 5);
  const DbCallResult all = quorvane(200, "");
  const QByteArrayList times = column(all, "service_in_time");
  // The demo site has more than 100 calls in the last day, so a limit of 200 returns between 101
  // and 200.
  QVERIFY(times.size() > 100 && times.size() <= 200);
  // The times are fixed-width "yyyy-MM-dd hh:mm:ss" text, so comparing bytes orders them as times.
  for (qsizetype i = 1; i < times.size(); ++i) QVERIFY(times[i - 1] >= times[i]);  // newest first
  // The NUM_KEY calls are numbered from 6600001, so any of them showing up under the demo key
  // fails this check.
  for (const QByteArray &no : column(all, "call_no")) QVERIFY(no.toLongLong() < 900000);
  QCOMPARE(column(all, "call_result").count("9"), 1);  // the ringing call
  const QByteArrayList outbound = column(quorvane(200, "2"), "call_type");
  QVERIFY(!outbound.isEmpty());
  // Every row for call type "2" must have type "2".
  const QSet<QByteArray> types(outbound.begin(), outbound.end());
  QCOMPARE(types, QSet<QByteArray>{"2"});

  // A phone search matches caller or dialled number.
  const DbCallResult phone =
      db.callProc("Belmora_Log_Calldata_result_Quorvane",
                  {txt(stamp(1)), txt(stamp(0)), txt(""), txt(""), txt("15881003"), txt("15881003"),
                   txt(""), txt(""), txt(""), txt(""), num(200), txt(KEY)});
  QVERIFY(!column(phone, "call_no").isEmpty());
  // Positions 3, 4 and 6 are caller_id, dnis_id and service_no in the customer log's column order.
  for (const auto &row : phone.sets.first().rows) {
    const QByteArray caller = *row.at(3), dnis = *row.at(4), svc = *row.at(6);
    QVERIFY(caller.contains("15881003") || dnis.contains("15881003") || svc == "15881003");
  }
}

// Read through an EUC-KR client, so the status labels come back as EUC-KR and are compared with
// euckr() of the expected texts.
void TstDbProcedures::missedCallStatuses() {
  DbClient kr("euckr");
  const DbCallResult r =
      kr.callProc("Belmora_Log_misscall_result", {txt(stamp(2)), txt(stamp(0)), txt(""), txt(""),
                                                  txt(""), txt(""), txt(""), num(0), txt(KEY)});
  QVERIFY2(r.ok, qPrintable(r.error));
  const QByteArrayList statuses = column(r, "status");
  QVERIFY(!statuses.isEmpty());
  // Missed calls still waiting ("" / MC0) or done (MC2) are listed.
  const QSet<QByteArray> seen(statuses.begin(), statuses.end());
  // The set must contain both labels and no others.
  QCOMPARE(seen, (QSet<QByteArray>{euckr(QString::fromUtf8("접수대기")),
                                   euckr(QString::fromUtf8("처리완료"))}));
}

// Asks whether the first extension may reach the second; the single value is "1" or "0".
void TstDbProcedures::lineUseStaysInsideTheSite() {
  DbClient db;
  auto line = [&](const char *own, const char *target) {
    return scalar(db, "CALL Belmora_Cloud_CTI_AgentLINE_result(?, ?)", {txt(own), txt(target)});
  };
  QCOMPARE(line("4001", "4009"), QByteArray("1"));
  QCOMPARE(line("4001", "4100"), QByteArray("1"));  // a shared phone
  QCOMPARE(line("4001", "7001"), QByteArray("0"));  // another site's extension
  QCOMPARE(line("4001", "9999"), QByteArray("0"));
  QCOMPARE(line("9999", "4001"), QByteArray("0"));
}

void TstDbProcedures::rejectListKeepsDigitsAndRefusesEmpty() {
  DbClient db, admin = DbClient::admin();
  // The number is written with dashes, and its last four digits come from runTag, so each run adds
  // a new number.
  const QByteArray ani = "010-7777-" + runTag().right(4);
  // A listing left by an earlier run of this test must not count as new.
  QVERIFY(admin
              .call("DELETE FROM tb_reject_list WHERE comp_id = ? AND ani_num = ?",
                    {txt(KEY), txt(QByteArray(ani).replace("-", ""))})
              .ok);
  // The first listing writes one row. The lookups below expect the number and the dialled number
  // stored without dashes ("1588-1001" becomes "15881001").
  const DbCallResult first = db.callProc("Belmora_Setting_Agent_BlackList_Insert",
                                         {txt(ani), txt("1588-1001"), txt("agent01"), txt(KEY)});
  QVERIFY2(first.ok, qPrintable(first.error));
  QCOMPARE(first.affected, 1);
  QCOMPARE(scalar(admin, "SELECT dnis_num FROM tb_reject_list WHERE comp_id = ? AND ani_num = ?",
                  {txt(KEY), txt(QByteArray(ani).replace("-", ""))}),
           QByteArray("15881001"));
  // Listing the same number again still reports a listed number.
  const DbCallResult again = db.callProc("Belmora_Setting_Agent_BlackList_Insert",
                                         {txt(ani), txt("1588-1001"), txt("agent02"), txt(KEY)});
  // Listing the same number again still succeeds and reports at least one row.
  QVERIFY(again.ok && again.affected >= 1);
  // "--" has no digits left once the dashes are removed; it is refused with no row affected, and
  // no empty number appears anywhere in the table.
  const DbCallResult empty = db.callProc("Belmora_Setting_Agent_BlackList_Insert",
                                         {txt("--"), txt("15881001"), txt("agent01"), txt(KEY)});
  QVERIFY2(empty.ok, qPrintable(empty.error));
  QCOMPARE(empty.affected, 0);
  QCOMPARE(scalar(admin, "SELECT COUNT(*) FROM tb_reject_list WHERE ani_num = ''"),
           QByteArray("0"));
}

void TstDbProcedures::upsertsKeepOneRowPerKey() {
  DbClient db, admin = DbClient::admin();
  // Writes speed-dial key `key` of agent03, with a fixed name converted to EUC-KR.
  auto hot = [&](qint64 key, const QByteArray &phone) {
    return db.callProc("Belmora_List_Agent_Hotnumber_SIU",
                       {txt("agent03"), num(key), txt(phone), txt(euckr(QString::fromUtf8("고객"))),
                        txt(""), txt(""), txt(""), txt(KEY)});
  };
  // Removes leftovers of earlier runs, so the first writes below are inserts and report exactly
  // one row.
  QVERIFY(admin
              .call("DELETE FROM ag_agent_hotnumber WHERE comp_id = ? AND agent_id = 'agent03'",
                    {txt(KEY)})
              .ok);
  QVERIFY(admin
              .call("DELETE FROM tb_buz_customer_info WHERE comp_id = ? AND customer_id = "
                    "'01044445555'",
                    {txt(KEY)})
              .ok);
  // This first write, phone given with blanks, is replaced at 1158, so only the second phone is
  // read back.
  QCOMPARE(hot(4, " 0101111 ").affected, 1);
  // Rewriting key 4 updates the same row; the check only asks for at least one affected row.
  QVERIFY(hot(4, "0102222").affected >= 1);
  // Key 10 and key 0 both lie outside 1 to 9 and write nothing.
  QCOMPARE(hot(10, "0103333").affected, 0);  // keys are 1 to 9
  QCOMPARE(hot(0, "0103333").affected, 0);
  const DbCallResult list =
      db.callProc("Belmora_List_Agent_Hotnumber_result", {txt("agent03"), txt(KEY)});
  // A single row is left for key 4, holding the latest phone.
  QCOMPARE(column(list, "hotkey"), QByteArrayList{"4"});
  QCOMPARE(column(list, "phoneno"), QByteArrayList{"0102222"});

  // Writes the same customer of queue 5006 and changes only the branch code.
  auto customer = [&](qint64 branch) {
    return db.callProc(
        "Belmora_Setting_Customer_IUD",
        {num(0), txt("5006"), txt("01044445555"), txt("01044445555"), txt(""), txt("300"), num(0),
         txt("agent01"), txt(""), txt("N"), num(branch), txt(""), txt(""), txt(KEY), num(0)});
  };
  QCOMPARE(customer(101).affected, 1);
  QVERIFY(customer(201).affected >= 1);
  // GROUP_CONCAT would give "101,201" if the second write had added a row; "201" proves it
  // replaced the first.
  QCOMPARE(scalar(admin,
                  "SELECT GROUP_CONCAT(cti_branch_code) FROM tb_buz_customer_info WHERE "
                  "comp_id = ? AND cti_q_exten = '5006' AND customer_id = '01044445555'",
                  {txt(KEY)}),
           QByteArray("201"));
}

void TstDbProcedures::listsFollowTheirContracts() {
  DbClient db;
  // Services of the agent, service number descending.
  const QByteArrayList services =
      column(db.callProc("Belmora_Login_Agent_Inbound_List_Result", {txt("agent03"), txt(CODE)}),
             "service_no");
  // The service numbers come back in their dashed form.
  QCOMPARE(services, (QByteArrayList{"1588-1002", "1588-1001"}));
  // Live groups only, by name; the administrators' group is the client's to drop.
  const QByteArrayList groups = column(
      db.callProc("Belmora_List_AgentGroup_result", {txt(""), txt(""), txt(KEY)}), "group_id");
  QCOMPARE(groups, (QByteArrayList{"Administrators", "G03", "G01", "G02"}));
  // Live agents of one group, by name.
  const QByteArrayList agents =
      column(db.callProc("Belmora_List_Agent_Only_result", {txt("G02"), txt(""), NUL, txt(KEY)}),
             "ext_no");
  QCOMPARE(agents, (QByteArrayList{"4005", "4007", "4008", "4006"}));
  // Valid branches of the queue, by target number.
  const QByteArrayList branches = column(db.callProc("Belmora_Setting_Customer_Branch_Result",
                                                     {txt("5006"), txt("1"), txt(""), txt(KEY)}),
                                         "branch_code");
  QCOMPARE(branches, (QByteArrayList{"101", "102", "301", "201", "401"}));
  // The newest of two link records of a call.
  const DbCallResult link = DbClient::admin().call(
      "SELECT call_no, COUNT(*) FROM tbl_tesmo_join WHERE comp_id = 'dk01' GROUP BY call_no "
      "HAVING COUNT(*) > 1");
  QCOMPARE(link.sets.first().rows.size(), 1);
  const qint64 twice = link.sets.first().rows.first().first()->toLongLong();
  const DbCallResult newest =
      db.callProc("Belmora_List_TesmoJoin_Agent_result", {num(twice), txt(KEY)});
  QCOMPARE(newest.sets.first().rows.size(), 1);
  // Column 5 is m_addr, which the procedure returns as Base64 of EUC-KR bytes; it is decoded and
  // converted to UTF-8 before comparing.
  QCOMPARE(
      convert(QByteArray::fromBase64(*newest.sets.first().rows.first().at(5)), "EUC-KR", "UTF-8"),
      QString::fromUtf8("서울특별시 송파구 올림픽로 300").toUtf8());
  // Another site's key sees none of this site's calls.
  QCOMPARE(column(db.callProc("Belmora_List_TesmoJoin_Agent_result", {num(twice), txt("ok02")}),
                  "d_idx"),
           QByteArrayList{});
}

// A whole number (area or mobile prefix and all, or a 1xxx-xxxx nationwide
// number) matches a number column only when equal; a partial one matches
// anywhere in it; an empty one does not narrow. The popup always compares whole.
void TstDbProcedures::numberSearches_data() {
  QTest::addColumn<QByteArray>("proc");
  QTest::addColumn<QByteArray>("caller");
  QTest::addColumn<QByteArray>("dnis");
  QTest::addColumn<QByteArray>("service");  // the customer log's service search
  QTest::addColumn<QByteArrayList>("calls");
  const QByteArray H = "history", Q = "customer log", M = "missed", P = "popup";
  // Maps a call's ordinal to its number: 1 becomes "6600001".
  auto calls = [](std::initializer_list<int> l) {
    QByteArrayList out;
    for (int n : l) out << QByteArray::number(6600000 + n);
    return out;
  };
  QTest::newRow("history, no number") << H << QByteArray() << QByteArray() << QByteArray()
                                      << calls({1, 2, 3, 4});
  // "01012345678" is the whole caller of calls 1 and 4 only.
  QTest::newRow("history, whole caller") << H << QByteArray("01012345678") << QByteArray()
                                         << QByteArray() << calls({1, 4});
  // "0101234567" is contained in the callers of calls 1 and 4, but as a whole number it matches
  // only call 2, whose caller is exactly that.
  QTest::newRow("history, whole caller inside a longer one")
      << H << QByteArray("0101234567") << QByteArray() << QByteArray() << calls({2});
  // "1234567" is a partial number and is found inside the callers of calls 1, 2 and 4; call 3's
  // caller "15889001" does not contain it.
  QTest::newRow("history, partial caller")
      << H << QByteArray("1234567") << QByteArray() << QByteArray() << calls({1, 2, 4});
  QTest::newRow("history, whole dialled number")
      << H << QByteArray() << QByteArray("0215889001") << QByteArray() << calls({1, 4});
  // The called-number filter also takes the service number: call 3 matches through its service_no,
  // although its dialled number is "0311234567".
  QTest::newRow("history, whole service number")
      << H << QByteArray() << QByteArray("15889001") << QByteArray() << calls({1, 3, 4});
  // "889002" appears inside call 2's dialled number and service number, and in no other call.
  QTest::newRow("history, partial called number")
      << H << QByteArray() << QByteArray("889002") << QByteArray() << calls({2});
  QTest::newRow("history, whole caller and called number")
      << H << QByteArray("01012345678") << QByteArray("15889001") << QByteArray()
      << calls({1, 4});
  // Both filters apply. "5678" is found in the callers of calls 1, 2 and 4, while "15889001" is
  // matched only by calls 1, 3 and 4, leaving 1 and 4.
  QTest::newRow("history, partial caller, whole called number")
      << H << QByteArray("5678") << QByteArray("15889001") << QByteArray() << calls({1, 4});
  // The customer log gets the same number as caller and as dialled number and matches either one;
  // "0101234567" matches only call 2 as a whole.
  QTest::newRow("customer log, whole number")
      << Q << QByteArray("0101234567") << QByteArray("0101234567") << QByteArray() << calls({2});
  // Calls 1 and 4 match "15889001" through their service number, and call 3 through both its
  // caller and its service number.
  QTest::newRow("customer log, whole service number as phone")
      << Q << QByteArray("15889001") << QByteArray("15889001") << QByteArray()
      << calls({1, 3, 4});
  // "0311234567" is call 3's dialled number, matched as a whole.
  QTest::newRow("customer log, whole dialled number as phone")
      << Q << QByteArray("0311234567") << QByteArray("0311234567") << QByteArray() << calls({3});
  // As a partial number, "1234567" also turns up in call 3's dialled number "0311234567", so all
  // four calls come back.
  QTest::newRow("customer log, partial number")
      << Q << QByteArray("1234567") << QByteArray("1234567") << QByteArray()
      << calls({1, 2, 3, 4});
  QTest::newRow("customer log, whole service")
      << Q << QByteArray() << QByteArray() << QByteArray("15889002") << calls({2});
  // "8890" appears inside every service number from 15889001 to 15889002, so no call is left out.
  QTest::newRow("customer log, partial service")
      << Q << QByteArray() << QByteArray() << QByteArray("8890") << calls({1, 2, 3, 4});
  // Among the fixture's calls, only call 4 (result '3') is listed as missed, so each missed-call
  // row can yield at most call 4.
  QTest::newRow("missed, whole caller inside a longer one")
      << M << QByteArray("0101234567") << QByteArray() << QByteArray() << calls({});
  QTest::newRow("missed, whole caller")
      << M << QByteArray("01012345678") << QByteArray() << QByteArray() << calls({4});
  QTest::newRow("missed, partial caller")
      << M << QByteArray("1234567") << QByteArray() << QByteArray() << calls({4});
  QTest::newRow("missed, whole service number")
      << M << QByteArray() << QByteArray("15889001") << QByteArray() << calls({4});
  // The popup always compares whole numbers: "01012345678" gives calls 1 and 4 but not call 2.
  QTest::newRow("popup, caller") << P << QByteArray("01012345678") << QByteArray("01012345678")
                                 << QByteArray() << calls({1, 4});
  QTest::newRow("popup, caller inside a longer one")
      << P << QByteArray("0101234567") << QByteArray("0101234567") << QByteArray() << calls({2});
  // A partial number finds nothing in the popup.
  QTest::newRow("popup, partial") << P << QByteArray("1234567") << QByteArray("1234567")
                                  << QByteArray() << calls({});
}

void TstDbProcedures::numberSearches() {
  QFETCH(QByteArray, proc);
  QFETCH(QByteArray, caller);
  QFETCH(QByteArray, dnis);
  QFETCH(QByteArray, service);
  QFETCH(QByteArrayList, calls);
  DbClient db;
  // A one-day window takes in all four calls, which are one to four hours old.
  const QByteArray from = stamp(1), to = stamp(0);
  DbCallResult r;
  // Each procedure takes its filters at different positions; the customer log alone also takes the
  // service filter.
  if (proc == "history")
    r = db.callProc("Belmora_Log_Calldata_result",
                    {txt(from), txt(to), txt(""), txt(""), txt(caller), txt(dnis), txt(""),
                     txt(""), txt(""), num(200), txt(NUM_KEY)});
  else if (proc == "customer log")
    r = db.callProc("Belmora_Log_Calldata_result_Quorvane",
                    {txt(from), txt(to), txt(""), txt(""), txt(caller), txt(dnis), txt(service),
                     txt(""), txt(""), txt(""), num(200), txt(NUM_KEY)});
  else if (proc == "missed")
    r = db.callProc("Belmora_Log_misscall_result", {txt(from), txt(to), txt(""), txt(""),
                                                    txt(caller), txt(dnis), txt(""), num(200),
                                                    txt(NUM_KEY)});
  else
    r = db.callProc("Belmora_Log_Calldata_RingPopup_result",
                    {txt(from), txt(to), txt(""), txt(""), txt(caller), txt(dnis), txt(""),
                     txt(""), txt(""), num(0), txt(NUM_KEY)});
  QVERIFY2(r.ok, qPrintable(r.error));
  QCOMPARE(r.sets.size(), 1);
  QCOMPARE(column(r, "call_no"), calls);  // newest first, each once
}

QTEST_GUILESS_MAIN(TstDbProcedures)
#include "tst_db_procedures.moc"
