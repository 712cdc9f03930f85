// The simulator's call log: each customer's call it rings, answers and ends
// becomes a cti_call_log row of the fixture database, written through the
// server's own account (mv36_cti), under the call ID it publishes.
// Rows under company key cl91.
#include <QtTest>

#include "server/cti_sim/CallLogWriter.h"
#include "tests/cti_sim/CallLogAccount.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::sim;
using namespace qv::simtest;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Every insert, delete and lookup below filters on comp_id = KEY, so these tests touch only their
// own rows of the shared fixture tables.
const QString KEY = QStringLiteral("cl91");

// Builds "code,KEY,fields": req(21200, "agent01,4001,3") gives "21200,cl91,agent01,4001,3",
// because arg(code) fills %1 and arg(KEY, fields) fills %2 and %3.
QString req(int code, const QString &fields) {
  return QStringLiteral("%1,%2,%3").arg(code).arg(KEY, fields);
}

}  // namespace

// Each test gets a new writer, simulator and subscriber from init(), and cleanup() tears them down
// again.
class TestCtiSimCallLog : public QObject {
  Q_OBJECT
  std::unique_ptr<CallLogWriter> writer;
  // The simulator's call-log sink holds a raw pointer to the writer, so the simulator has to be
  // gone before the writer is.
  std::unique_ptr<CtiSimulator> sim;
  std::unique_ptr<Sub> sub;
  // The simulator's first request port, set in init() once the system has chosen it.
  int port0 = 0;
  // Collects the writer's log lines; a missing row prints them, and databaseAway looks in them for
  // the dropped call.
  QStringList m_log;

  // Returns only the result field of the reply; every step these tests take expects 27000.
  int request(int code, const QString &fields) {
    return resultOf(exchange(port0, req(code, fields)));
  }

  // The row of a call as the administrator reads it; empty when none.
  QVariantMap row(const QString &callId) {
    // The call ID is bound as a number, so it is compared with call_no as an integer.
    const auto rows = sqlRows(
        "SELECT call_no, call_type, call_result, caller_id, dnis_id, service_no, buz_name, "
        "agent_id, agent_name, group_id, group_name, service_in_time, queue_in_time, "
        "agent_resp_time, con_end_time, miss_listed FROM cti_call_log "
        "WHERE comp_id = :k AND call_no = :n",
        {{"k", KEY}, {"n", callId.toLongLong()}});
    // Both no row and several rows give an empty map, so callers can test isEmpty().
    if (rows.size() != 1) return {};
    QVariantMap m;
    for (const char *c :
         {"call_no", "call_type", "call_result", "caller_id", "dnis_id", "service_no", "buz_name",
          "agent_id", "agent_name", "group_id", "group_name", "service_in_time", "queue_in_time",
          "agent_resp_time", "con_end_time", "miss_listed"})
      m[c] = rows[0].isNull(c) ? QVariant() : QVariant(rows[0].text(c));
    return m;
  }

  // Each read of cti_call_log is preceded by a flush of up to 5000 ms, so the row reflects the
  // steps the sink has handed over.
  bool flushed() { return writer->flush(5000); }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    // Clears this key's rows from the four tables, so a rerun starts from the same state.
    for (const char *t :
         {"cti_call_log", "cti_agent_list", "cti_group_list", "tb_buz_contact_info"})
      QVERIFY(sqlExec(QStringLiteral("DELETE FROM %1 WHERE comp_id = :k").arg(QLatin1String(t)),
                      {{"k", KEY}}));
    QVERIFY(
        sqlExec("INSERT INTO cti_group_list (comp_id, group_id, group_name) VALUES "
                "(:k, 'G1', '기록팀')",
                {{"k", KEY}}));
    QVERIFY(
        sqlExec("INSERT INTO cti_agent_list (comp_id, agent_id, agent_salt, agent_pass, "
                "agent_name, group_id, ext_no) VALUES (:k, 'agent01', '', '', '김기록', 'G1', "
                "'4001'), (:k, 'agent02', '', '', '이기록', 'G1', '4002')",
                {{"k", KEY}}));
    // Maps the dialled number 0319101000 to service 1600-9101; the log stores that service as
    // 16009101, without the dash.
    QVERIFY(
        sqlExec("INSERT INTO tb_buz_contact_info (comp_id, cti_q_exten, dnis_no, service_no, "
                "buz_name) VALUES (:k, '9101', '0319101000', '1600-9101', '기록 서비스')",
                {{"k", KEY}}));
  }

  void init() {
    m_log.clear();
    // A fresh writer per test; databaseAway swaps it for one with a wrong password.
    writer = std::make_unique<CallLogWriter>(test::callLogAccount());
    writer->setLogSink([this](const QString &l) { m_log << l; });
    sim = std::make_unique<CtiSimulator>(testConfig());
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    // The sink captures writer.get() rather than the unique_ptr, which is why every swap of the
    // writer detaches the sink first.
    sim->setCallLogSink([w = writer.get()](const CallLogEvent &e) { w->write(e); });
    port0 = sim->requestPorts().at(0);
    // login() returns an event port on success; a value at or above the configured first event
    // port is taken as that port.
    const int ep = login(port0, KEY, "agent01", "4001");
    QVERIFY(ep >= sim->config().eventPortFirst);
    QVERIFY(login(port0, KEY, "agent02", "4002") >= sim->config().eventPortFirst);
    // Subscribes only to messages prefixed "cl91,4001". It waits for 30001 before the first state
    // change, so later events are not missed while the subscription settles.
    sub = std::make_unique<Sub>(ep, QStringList{KEY + ",4001"});
    QVERIFY(sub->waitForPrefix(KEY + ",4001,30001"));
    // Puts agent01 in state 3 before any test rings him.
    QCOMPARE(request(21200, "agent01,4001,3"), 27000);
  }

  void cleanup() {
    sub.reset();
    sim.reset();
    writer.reset();
  }

  // An inbound call: the row at the ring, under the published call ID, with
  // the service and the agent from the site's tables; answer and end follow.
  void inboundCall() {
    QString error;
    const QString id = sim->ring("4001", "01091010001", "0319101000", {}, &error);
    QVERIFY2(!id.isEmpty(), qPrintable(error));
    // The log view keeps call numbers in 32 bits.
    bool fits = false;
    // toInt's ok flag fails for IDs above 2^31-1, which is what the 32-bit check needs.
    QVERIFY(id.toInt(&fits) > 0 && fits);
    const auto ring = sub->waitForPrefix(KEY + ",4001,30003");
    // Commas on both sides keep ID 12 from matching inside a field such as 123.
    QVERIFY(ring && ring->contains("," + id + ","));

    QVERIFY(flushed());
    QVariantMap r = row(id);
    QVERIFY2(!r.isEmpty(), qPrintable(m_log.join('\n')));
    QCOMPARE(r["call_type"].toString(), "1");
    QCOMPARE(r["call_result"].toString(), "9");
    QCOMPARE(r["caller_id"].toString(), "01091010001");
    QCOMPARE(r["dnis_id"].toString(), "0319101000");
    QCOMPARE(r["service_no"].toString(), "16009101");
    QCOMPARE(r["buz_name"].toString(), "기록 서비스");
    QCOMPARE(r["agent_id"].toString(), "agent01");
    QCOMPARE(r["agent_name"].toString(), "김기록");
    QCOMPARE(r["group_name"].toString(), "기록팀");
    QVERIFY(!r["service_in_time"].isNull());
    QVERIFY(r["agent_resp_time"].isNull());
    QVERIFY(r["con_end_time"].isNull());

    // Answering turns call_result from 9 at the ring into 1 and fills agent_resp_time, while
    // con_end_time stays empty until 21300.
    QCOMPARE(request(21100, "agent01,4001"), 27000);
    QVERIFY(flushed());
    r = row(id);
    QCOMPARE(r["call_result"].toString(), "1");
    QVERIFY(!r["agent_resp_time"].isNull());
    QVERIFY(r["con_end_time"].isNull());

    QCOMPARE(request(21300, "agent01,4001"), 27000);
    QVERIFY(flushed());
    r = row(id);
    QCOMPARE(r["call_result"].toString(), "1");
    QVERIFY(!r["con_end_time"].isNull());
    QCOMPARE(r["miss_listed"].toString(), "0");
    QCOMPARE(writer->failed(), 0);
  }

  // A ring the caller gives up on is a missed call of the site.
  void unansweredCall() {
    const QString id = sim->ring("4001", "01091010002", "0319101000");
    QVERIFY(!id.isEmpty());
    // Hanging up with no answer gives call_result 3 and miss_listed 1, with agent_resp_time still
    // NULL.
    QVERIFY(sim->hangup("4001"));
    QVERIFY(flushed());
    const QVariantMap r = row(id);
    QCOMPARE(r["call_result"].toString(), "3");
    QVERIFY(r["agent_resp_time"].isNull());
    QVERIFY(!r["con_end_time"].isNull());
    QCOMPARE(r["miss_listed"].toString(), "1");
  }

  // A call the agent places to an outside number: outbound, from its caller
  // ID's service; a call between two agents leaves no row.
  void placedCalls() {
    // 21... the 22100 request sets agent01's caller ID. The row keeps "1600-9101" with its dash as
    // caller_id but stores the service as 16009101.
    QCOMPARE(request(22100, "agent01,4001,1600-9101"), 27000);
    QCOMPARE(request(22200, "agent01,4001,01091010003,4,1,3"), 27000);
    const auto a = sim->agent("4001");
    QVERIFY(a && !a->callId.isEmpty());
    const QString id = a->callId;
    // Waits for the far end's answer, which the test config sets at 200 ms, before ending the
    // call.
    QTRY_COMPARE(sim->agent("4001")->state, 8);  // the far end answered
    QCOMPARE(request(21300, "agent01,4001"), 27000);
    QVERIFY(flushed());
    const QVariantMap r = row(id);
    QCOMPARE(r["call_type"].toString(), "2");
    QCOMPARE(r["call_result"].toString(), "1");
    QCOMPARE(r["caller_id"].toString(), "1600-9101");
    QCOMPARE(r["dnis_id"].toString(), "01091010003");
    QCOMPARE(r["service_no"].toString(), "16009101");
    QCOMPARE(r["buz_name"].toString(), "기록 서비스");
    QVERIFY(!r["agent_resp_time"].isNull());
    QVERIFY(!r["con_end_time"].isNull());

    // Counts the rows before the agent-to-agent call; the count must be unchanged afterwards.
    const int before =
        int(sqlRows("SELECT call_no FROM cti_call_log WHERE comp_id = :k", {{"k", KEY}}).size());
    QCOMPARE(request(21200, "agent01,4001,3"), 27000);
    QCOMPARE(request(22200, "agent01,4001,4002,4,1,3"), 27000);
    QVERIFY(sim->answer("4002"));
    QCOMPARE(request(21300, "agent01,4001"), 27000);
    QVERIFY(flushed());
    QCOMPARE(
        int(sqlRows("SELECT call_no FROM cti_call_log WHERE comp_id = :k", {{"k", KEY}}).size()),
        before);
  }

  // A database the writer cannot reach holds up no ring; the steps are
  // dropped with a log line.
  void databaseAway() {
    // Detaches the old sink before its writer is destroyed by the next line.
    sim->setCallLogSink(nullptr);
    writer = std::make_unique<CallLogWriter>(test::callLogAccount(QStringLiteral("wrong password")));
    writer->setLogSink([this](const QString &l) { m_log << l; });
    sim->setCallLogSink([w = writer.get()](const CallLogEvent &e) { w->write(e); });
    const QString id = sim->ring("4001", "01091010004", "0319101000");
    QVERIFY(!id.isEmpty());
    QVERIFY(sub->waitForPrefix(KEY + ",4001,30003"));
    QVERIFY(flushed());
    // The single ring step fails, is counted and is not retried into the table.
    QCOMPARE(writer->written(), 0);
    QCOMPARE(writer->failed(), 1);
    QVERIFY(row(id).isEmpty());
    QVERIFY(m_log.join('\n').contains("call " + id + " not written"));
    // Leaves the simulator with no sink, so nothing more is sent to this writer.
    sim->setCallLogSink(nullptr);
  }
};

// The simulator and the writer need no widgets, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TestCtiSimCallLog)
#include "tst_ctisim_calllog.moc"
