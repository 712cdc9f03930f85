// The simulator over real ZeroMQ and TCP on loopback, driven the way the
// console drives a CTI server.
#include <QTcpSocket>
#include <QTest>

#include "common/uUtil.h"
#include "server/cti_sim/ControlChannel.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace qv::sim;
using namespace qv::simtest;

namespace {
// The site key used in every request, topic and expected text below.
const QString KEY = QStringLiteral("dk01");

// Builds the request text that follows the code. For example, req(22600, "agent01,4001") gives
// "22600,dk01,agent01,4001".
QString req(int code, const QString &fields) {
  return QStringLiteral("%1,dk01,%2").arg(code).arg(fields);
}
}  // namespace

// init() and cleanup() build and tear down a fresh simulator around every test slot. Logins,
// queues and overrides therefore never carry from one slot to the next.
class TestCtiSimServer : public QObject {
  Q_OBJECT

  std::unique_ptr<CtiSimulator> sim;
  // Kept after init so tests can check that returned event ports lie in the configured range.
  SimConfig cfg;
  int port0 = 0, port1 = 0;

  // Logs agent01/4001 in and returns a subscriber that has seen 30001.
  // With `site` it also takes the site messages (30011, 30012) and the agent
  // list event, as the console subscribes.
  std::unique_ptr<Sub> loginWithStream(const QString &id = QStringLiteral("agent01"),
                                       const QString &ext = QStringLiteral("4001"),
                                       bool site = false) {
    // login returns either an event port or a result code. Any value outside the event range is
    // treated as a failed login and gives nullptr.
    const int ep = login(port0, KEY, id, ext);
    if (ep < cfg.eventPortFirst || ep > cfg.eventPortLast) return nullptr;
    // The "dk01,<ext>" topic carries the agent's own events. The site topics carry the counters
    // (30012), the queue (30011) and the agent-list event, which is published under "dk01,0" plus
    // the extension.
    QStringList topics{KEY + QLatin1Char(',') + ext};
    if (site)
      topics << KEY + QStringLiteral(",30012") << KEY + QStringLiteral(",30011")
             << KEY + QStringLiteral(",0") + ext;
    auto sub = std::make_unique<Sub>(ep, topics);
    // Consuming 30001 proves the subscription is live. It also means later next() calls start
    // after the login event.
    if (!sub->waitForPrefix(QStringLiteral("dk01,%1,30001").arg(ext), 3000)) return nullptr;
    return sub;
  }
  // Always uses the first request port and returns only the result field of the reply.
  int request(int code, const QString &fields) {
    return resultOf(exchange(port0, req(code, fields)));
  }

 private slots:
  void initTestCase() { qv::test::isolate(); }

  void init() {
    cfg = testConfig();
    cfg.dropHoldMs = 800;  // longer than the 500 ms the dropping test waits
    sim = std::make_unique<CtiSimulator>(cfg);
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    const QList<int> ports = sim->requestPorts();
    // The simulator picks its own request ports, so they are read back instead of taken from cfg.
    QCOMPARE(int(ports.size()), 2);
    port0 = ports.at(0);
    port1 = ports.at(1);
    QVERIFY(port0 > 0 && port1 > 0 && port0 != port1);
  }
  void cleanup() {
    sim->stop();
    sim.reset();
  }

  // The login reply names a port of the range; a subscriber that joins after
  // the reply still gets 30001, which waits for the settle delay.
  void loginThenSettledConnect() {
    // With a 600 ms settle delay, the check below allows 100 ms less than the configured delay.
    sim->setSettleDelay(600);
    QElapsedTimer t;
    t.start();
    const int ep = login(port0, KEY, QStringLiteral("agent01"), QStringLiteral("4001"));
    QVERIFY2(ep >= cfg.eventPortFirst && ep <= cfg.eventPortLast, qPrintable(QString::number(ep)));
    Sub sub(ep, {QStringLiteral("dk01,4001")});
    const auto m = sub.waitForPrefix(QStringLiteral("dk01,4001,30001"), 3000);
    QVERIFY(m.has_value());
    QVERIFY2(t.elapsed() >= 500, "30001 came before the settle delay");
    // The simulator records which event port it gave the agent, and it must match the one in the
    // login reply.
    QCOMPARE(sim->agent(QStringLiteral("4001"))->eventPort, ep);
    // Both request ports serve the same agents.
    QCOMPARE(resultOf(exchange(port1, req(22600, QStringLiteral("agent01,4001")))), 27000);
  }

  void loginResults_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("forced");
    QTest::addColumn<int>("expected");
    // agent01 already holds 4001 from the first login, so both conflict rows expect 29009.
    QTest::newRow("other agent, same extension") << "20000,dk01,agent02,pw,4001" << 0 << 29009;
    QTest::newRow("same agent, other extension") << "20000,dk01,agent01,pw,4002" << 0 << 29009;
    QTest::newRow("extension not a number") << "20000,dk01,agent03,pw,40x3" << 0 << 29008;
    QTest::newRow("missing field") << "20000,dk01,agent03,4003" << 0 << 29002;
    QTest::newRow("forced failure") << "20000,dk01,agent03,pw,4003" << 29004 << 29004;
  }
  void loginResults() {
    QFETCH(QString, second);
    QFETCH(int, forced);
    QFETCH(int, expected);
    const int first = login(port0, KEY, QStringLiteral("agent01"), QStringLiteral("4001"));
    QVERIFY(first >= cfg.eventPortFirst);
    sim->setLoginResult(forced);
    QCOMPARE(resultOf(exchange(port0, second)), expected);
    // The override is cleared before the repeat login. Otherwise the forced row would also fail
    // that login.
    sim->setLoginResult(0);
    // A repeated login of the same agent (a client recovering) keeps its port.
    QCOMPARE(login(port0, KEY, QStringLiteral("agent01"), QStringLiteral("4001")), first);
  }

  void commandsNeedLogin() {
    QCOMPARE(request(22600, QStringLiteral("agent01,4001")), 27015);
    QCOMPARE(request(21100, QStringLiteral("agent01,4001")), 27015);
    QVERIFY(loginWithStream());
    QCOMPARE(request(22600, QStringLiteral("agent01,4001")), 27000);
    // The extension is logged in, but by a different agent, which counts as not logged in.
    QCOMPARE(request(22600, QStringLiteral("agent02,4001")), 27015);  // not the agent on 4001
    QCOMPARE(request(22500, QStringLiteral("agent01,4001")), 27000);
    QCOMPARE(request(22600, QStringLiteral("agent01,4001")), 27015);
    // Logging out again (server forgot us) still succeeds.
    QCOMPARE(request(22500, QStringLiteral("agent01,4001")), 27000);
  }

  void stateChange_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("result");
    QTest::newRow("waiting") << "3" << 27000;
    QTest::newRow("after-call work") << "15" << 27000;
    QTest::newRow("rest") << "11" << 27000;
    QTest::newRow("unknown code") << "99" << 27014;
    QTest::newRow("not a number") << "x" << 27001;
  }
  void stateChange() {
    QFETCH(QString, state);
    QFETCH(int, result);
    auto sub = loginWithStream();
    QVERIFY(sub);
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,") + state), result);
    if (result == 27000) {
      // The state event must carry exactly the requested code, with nothing after it.
      QVERIFY(sub->waitFor(
          [&](const QString &m) { return m == QStringLiteral("dk01,4001,30005,") + state; }));
      QCOMPARE(sim->agent(QStringLiteral("4001"))->state, state.toInt());
    } else {
      // A refused change must publish no state event, checked over a 400 ms window.
      QVERIFY(!sub->waitForPrefix(QStringLiteral("dk01,4001,30005"), 400));
    }
  }

  // Ring, answer, hang up: the events and states the console relies on.
  void ringAnswerHangup() {
    auto sub = loginWithStream();
    QVERIFY(sub);
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,3")), 27000);
    QVERIFY(sub->waitForPrefix(QStringLiteral("dk01,4001,30005,3")));
    QCOMPARE(request(21100, QStringLiteral("agent01,4001")), 27011);  // nothing rings yet

    const QString callId = sim->ring(QStringLiteral("4001"), QStringLiteral("01012345678"),
                                     QStringLiteral("0215881001"));
    QVERIFY(!callId.isEmpty());
    const auto ring = sub->waitForPrefix(QStringLiteral("dk01,4001,30003"));
    QVERIFY(ring);
    const QStringList f = ring->split(QLatin1Char(','));
    // The seven fields are key, extension, code, call ID, caller, dialled number and user data.
    QCOMPARE(int(f.size()), 7);
    QCOMPARE(f.at(3), callId);
    QCOMPARE(f.at(4), QStringLiteral("01012345678"));
    QCOMPARE(f.at(5), QStringLiteral("0215881001"));
    const QStringList ud = f.at(6).split(QLatin1Char('~'));
    QCOMPARE(int(ud.size()), 6);
    QCOMPARE(ud.at(1), QStringLiteral("01012345678"));
    QCOMPARE(ud.at(2), QStringLiteral("0215881001"));
    // The ringing state event (7) comes right after the ring event. next() reads in arrival order,
    // so the order is enforced.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,7"));
    // A state change while ringing is refused.
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,11")), 27010);

    QCOMPARE(request(21100, QStringLiteral("agent01,4001")), 27000);
    // Answering moves the agent to state 4.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,4"));
    QCOMPARE(request(21500, QStringLiteral("agent01,4001")), 27000);
    QVERIFY(sim->agent(QStringLiteral("4001"))->held);
    QCOMPARE(request(21600, QStringLiteral("agent01,4001")), 27000);
    QVERIFY(sim->agent(QStringLiteral("4001"))->muted);

    QCOMPARE(request(21300, QStringLiteral("agent01,4001")), 27000);
    // Hangup publishes 30004 with the call ID, then state 15, which the state tests call
    // after-call work.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30004,") + callId);
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,15"));
    // Both hangup and hold need an active call and answer 27011 once the call is gone.
    QCOMPARE(request(21300, QStringLiteral("agent01,4001")), 27011);  // no call left
    QCOMPARE(request(21500, QStringLiteral("agent01,4001")), 27011);
  }

  void remoteHangupEvents_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("both") << int(EndEvents::Both) << QStringList{"30006", "30004"};
    QTest::newRow("30004 only") << int(EndEvents::Only30004) << QStringList{"30004"};
    QTest::newRow("30006 only") << int(EndEvents::Only30006) << QStringList{"30006"};
  }
  void remoteHangupEvents() {
    QFETCH(int, mode);
    QFETCH(QStringList, codes);
    auto sub = loginWithStream();
    QVERIFY(sub);
    // The mode decides which end events a remote hangup publishes. With both, 30006 comes before
    // 30004.
    sim->setEndEvents(EndEvents(mode));
    const QString id =
        sim->ring(QStringLiteral("4001"), QStringLiteral("0101"), QStringLiteral("0202"));
    QVERIFY(sub->waitForPrefix(QStringLiteral("dk01,4001,30005,7")));
    QVERIFY(sim->hangup(QStringLiteral("4001")));
    for (const QString &c : codes)
      QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,%1,%2").arg(c, id));
    // A ring that was never answered returns to the state before it.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,1"));
    // With no call left, hangup reports false.
    QVERIFY(!sim->hangup(QStringLiteral("4001")));
  }

  void outboundCall() {
    auto sub = loginWithStream();
    QVERIFY(sub);
    // The caller ID set here becomes the agent's ani for the next outbound call.
    QCOMPARE(request(22100, QStringLiteral("agent01,4001,0215881001")), 27000);
    QCOMPARE(request(22200, QStringLiteral("agent01,4001,01099998888,4,1,3")), 27000);
    // Makecall publishes state 22 and then state 8.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,22"));
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,8"));
    const auto a = sim->agent(QStringLiteral("4001"));
    QCOMPARE(a->ani, QStringLiteral("0215881001"));
    QCOMPARE(a->dnis, QStringLiteral("01099998888"));
    QCOMPARE(request(22200, QStringLiteral("agent01,4001,01011112222,4,1,3")),
             27005);  // already in a call
    // A dialled number that is not numeric is refused as malformed (27001), even though the agent
    // is free again only in the sense of this check order. The agent is still in a call at this
    // point, yet the malformed number decides the result.
    QCOMPARE(request(22200, QStringLiteral("agent01,4001,abc,4,1,3")), 27001);
  }

  // Transfer to a colleague: the call leaves one phone and rings the other.
  void transferToColleague() {
    auto s1 = loginWithStream();
    auto s2 = loginWithStream(QStringLiteral("agent02"), QStringLiteral("4002"));
    QVERIFY(s1 && s2);
    sim->ring(QStringLiteral("4001"), QStringLiteral("01012345678"), QStringLiteral("0215881001"));
    QCOMPARE(request(21100, QStringLiteral("agent01,4001")), 27000);
    // No agent is on 4009, so the transfer is refused with 27009.
    QCOMPARE(request(21700, QStringLiteral("agent01,4001,4009,1")), 27009);  // nobody there
    QCOMPARE(request(21700, QStringLiteral("agent01,4001,4002,1")), 27000);
    QVERIFY(s1->waitForPrefix(QStringLiteral("dk01,4001,30004")));
    const auto ring = s2->waitForPrefix(QStringLiteral("dk01,4002,30003"));
    QVERIFY(ring);
    // The caller number travels with the call to the colleague's ring event.
    QCOMPARE(ring->section(QLatin1Char(','), 4, 4), QStringLiteral("01012345678"));
    QCOMPARE(sim->agent(QStringLiteral("4002"))->state, 7);
  }

  void interceptFromQueue() {
    auto sub = loginWithStream(QStringLiteral("agent01"), QStringLiteral("4001"), true);
    QVERIFY(sub);
    QueuedCall q;
    q.ani = QStringLiteral("01055556666");
    q.dnis = QStringLiteral("0215881002");
    q.serviceNo = QStringLiteral("1002");
    q.agentIds = {QStringLiteral("agent01")};
    // Setting the queue publishes a 30011 message to subscribers of the site topic.
    sim->setQueue(KEY, {q});
    const auto info = sub->waitForPrefix(QStringLiteral("dk01,30011,"));
    QVERIFY(info);
    // The queued call's ID does not appear. The fields are dialled number, caller, service number
    // and the agent entry.
    QCOMPARE(*info, QStringLiteral("dk01,30011,0215881002,01055556666,1002,dk01-agent01"));
    QCOMPARE(request(22400, QStringLiteral("agent01,4001,agent01,01055556666,agent01")), 27000);
    const auto ring = sub->waitForPrefix(QStringLiteral("dk01,4001,30003"));
    QVERIFY(ring);
    QCOMPARE(ring->section(QLatin1Char(','), 4, 5), QStringLiteral("01055556666,0215881002"));
    // The intercepted call leaves the queue, which is why later intercepts get 27005 while ringing
    // and 27013 once hung up.
    QVERIFY(sim->queue(KEY).isEmpty());
    QCOMPARE(request(22400, QStringLiteral("agent01,4001,agent01,01055556666,agent01")),
             27005);  // ringing now
    QVERIFY(sim->hangup(QStringLiteral("4001")));
    QCOMPARE(request(22400, QStringLiteral("agent01,4001,agent01,01055556666,agent01")),
             27013);  // gone
  }

  void recordingPlayback() {
    auto sub = loginWithStream();
    QVERIFY(sub);
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,3")), 27000);
    QVERIFY(sub->waitForPrefix(QStringLiteral("dk01,4001,30005,3")));
    QCOMPARE(request(22800, QStringLiteral("agent01,4001")), 27000);  // stop before play: harmless
    // Playback publishes state 25. A state change is refused during it (27010), and stopping
    // returns the agent to state 3.
    QCOMPARE(request(22700, QStringLiteral("agent01,4001,20240101000001")), 27000);
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,25"));
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,11")), 27010);
    QCOMPARE(request(22800, QStringLiteral("agent01,4001")), 27000);
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,3"));
  }

  void agentListReplyAndEvent() {
    auto sub = loginWithStream(QStringLiteral("agent01"), QStringLiteral("4001"), true);
    QVERIFY(sub);
    QVERIFY(login(port0, KEY, QStringLiteral("agent02"), QStringLiteral("4002")) >=
            cfg.eventPortFirst);
    const QString reply = exchange(port0, req(22300, QStringLiteral("agent01,4001")));
    QCOMPARE(resultOf(reply), 27000);
    QStringList f = reply.split(QLatin1Char(','));
    // The reply holds the key, the result and two nine-field records for agent01 and agent02.
    QCOMPARE(int(f.size()), 2 + 18);
    QCOMPARE(f.at(2), QStringLiteral("agent01"));
    QCOMPARE(f.at(11), QStringLiteral("agent02"));
    QCOMPARE(f.at(15), QStringLiteral("4002"));
    // The list request also publishes the list on "dk01,04001" to the requester. That event has
    // one more leading field than the reply.
    const auto ev = sub->waitForPrefix(QStringLiteral("dk01,04001,"));
    QVERIFY(ev);
    QCOMPARE(ev->split(QLatin1Char(',')).size(), 3 + 18);
  }

  void queueCounters() {
    auto sub = loginWithStream(QStringLiteral("agent01"), QStringLiteral("4001"), true);
    QVERIFY(sub);
    QueuedCall q;
    q.ani = QStringLiteral("0101");
    q.dnis = QStringLiteral("0202");
    q.agentIds = {QStringLiteral("agent01")};
    // Two copies of the same call count as two waiting customers.
    sim->setQueue(KEY, {q, q});
    sim->setQueueInterval(100);
    // The first counters (sent with 30001) predate the queue.
    const auto m = sub->waitFor([](const QString &t) {
      return t.startsWith(QStringLiteral("dk01,30012,")) &&
             t.section(QLatin1Char(','), 5, 5) != QLatin1String("0");
    });
    QVERIFY(m);
    // Read as the console does: after "key,30012", field 1 on.
    const QStringList f = m->split(QLatin1Char(',')).mid(2);
    QCOMPARE(f.value(1), QStringLiteral("1"));  // logged in
    QCOMPARE(f.value(2), QStringLiteral("0"));  // waiting agents
    QCOMPARE(f.value(3), QStringLiteral("2"));  // waiting customers
    QCOMPARE(f.value(6), QStringLiteral("2"));  // for me
    // Silence stops the stream; lifting it brings the counters back.
    sim->silence(true);
    // Drain what was published before; a stream that keeps going fails below.
    for (int i = 0; i < 50 && sub->next(100); ++i) {
    }
    // No counters may arrive during 600 ms of silence.
    QVERIFY(!sub->waitForPrefix(QStringLiteral("dk01,30012,"), 600));
    sim->silence(false);
    QVERIFY(sub->waitForPrefix(QStringLiteral("dk01,30012,"), 2000));
  }

  void agentStateStream() {
    // The state subscriber is created before the login so it is already joined when the state
    // change is published.
    Sub st(sim->statePort(), {QStringLiteral("dk01,A")});
    auto sub = loginWithStream();
    QVERIFY(sub);
    QTest::qWait(200);  // state subscriber joined
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,3")), 27000);
    const auto m = st.waitFor(
        [](const QString &t) { return t.contains(QStringLiteral("dk01-agent01,4001,3,")); });
    QVERIFY(m);
    // With one agent logged in, the ADMIN group reads 1,1,0.
    QVERIFY(m->startsWith(QStringLiteral("dk01,A,ADMIN,1,1,0,")));
    const QStringList f = m->split(QLatin1Char(','));
    // The message holds the key, "A", the ADMIN group and agent01's group of five.
    QCOMPARE(int(f.size()), 2 + 5 + 5);
    QCOMPARE(f.last(), QString());  // no caller
  }

  // Empty values go out as empty fields, in the layout of a real server.
  // Each row runs control lines; "%1" in the expected text is the answer of
  // the last one without its "OK " (the call ID of a ring).
  void emptyFieldsOnEventStream_data() {
    // "lines" are control commands run in order. "awaited" is the prefix that selects the message,
    // and "expected" is its full text.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("awaited");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ring, caller withheld")
        << QStringList{R"(ring 4001 "" 0215881001)"} << "dk01,4001,30003"
        << "dk01,4001,30003,%1,,0215881001,%1~~0215881001~1001~0~0";
    QTest::newRow("ring, no dialled number")
        << QStringList{R"(ring 4001 01012345678 "")"} << "dk01,4001,30003"
        << "dk01,4001,30003,%1,01012345678,,%1~01012345678~~~0~0";
    QTest::newRow("ring, caller withheld, brackets")
        << QStringList{"brackets on", R"(ring 4001 "" 0215881001)"} << "dk01,4001,[30003]"
        << "dk01,4001,[30003],{%1},{},{0215881001},{%1~~0215881001~1001~0~0}";
    QTest::newRow("event with an empty field")
        << QStringList{R"(event 4001 30002 "" 29007)"} << "dk01,4001,30002"
        << "dk01,4001,30002,,29007";
    QTest::newRow("waiting call, caller withheld, for no agent")
        << QStringList{R"(queue add "" 0215881002 1002)"} << "dk01,30011,"
        << "dk01,30011,0215881002,,1002,";
    // The awaited prefix ends in ",," after the first call's group. That skips the message
    // published after the first add, which has only one group.
    QTest::newRow("waiting calls, empty field between groups")
        << QStringList{"queue add 0101 0215881001 1001", R"(queue add "" 0215881002 1002 agent01)"}
        << "dk01,30011,0215881001,0101,1001,,"
        << "dk01,30011,0215881001,0101,1001,,0215881002,,1002,dk01-agent01";
  }
  void emptyFieldsOnEventStream() {
    QFETCH(QStringList, lines);
    QFETCH(QString, awaited);
    QFETCH(QString, expected);
    auto sub = loginWithStream(QStringLiteral("agent01"), QStringLiteral("4001"), true);
    QVERIFY(sub);
    QString answer;
    for (const QString &line : lines) {
      // Runs the control command in-process, with no socket. A quoted "" passes an empty argument.
      answer = executeControl(*sim, line);
      QVERIFY2(answer.startsWith(QStringLiteral("OK")), qPrintable(line + " -> " + answer));
    }
    const auto m = sub->waitForPrefix(awaited);
    // On failure, every message the subscriber received is printed.
    QVERIFY2(m, qPrintable(sub->seen.join(QLatin1Char('\n'))));
    // arg() replaces every "%1" with the call ID, so a ring row checks the ID in both the event
    // and the user data.
    QCOMPARE(*m, expected.contains(QStringLiteral("%1")) ? expected.arg(answer.mid(3)) : expected);
  }

  // The agent-state stream names the other party of a call in the fifth
  // field of the agent's group, and leaves it empty when there is none, also
  // in a group that others follow.
  void callerOnAgentStateStream_data() {
    // "none" leaves agent01 waiting, "ring" rings and answers, and "dial" places an outbound call.
    QTest::addColumn<QString>("call");  // none, ring (answered) or dial
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caller");
    QTest::newRow("no call") << "none"
                             << "" << 3 << "";
    QTest::newRow("caller known") << "ring"
                                  << "01012345678" << 4 << "01012345678";
    QTest::newRow("caller withheld") << "ring"
                                     << "" << 4 << "";
    QTest::newRow("outbound call: the dialled customer") << "dial"
                                                         << "01099998888" << 8 << "01099998888";
  }
  void callerOnAgentStateStream() {
    QFETCH(QString, call);
    QFETCH(QString, number);
    QFETCH(int, state);
    QFETCH(QString, caller);
    Sub st(sim->statePort(), {QStringLiteral("dk01,A")});
    auto s1 = loginWithStream();
    auto s2 = loginWithStream(QStringLiteral("agent02"), QStringLiteral("4002"));
    QVERIFY(s1 && s2);
    QTest::qWait(200);  // state subscriber joined
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,3")), 27000);
    if (call == QLatin1String("ring")) {
      QVERIFY(!sim->ring(QStringLiteral("4001"), number, QStringLiteral("0215881001")).isEmpty());
      QVERIFY(sim->answer(QStringLiteral("4001")));
    } else if (call == QLatin1String("dial")) {
      QCOMPARE(request(22100, QStringLiteral("agent01,4001,0215881001")), 27000);
      QCOMPARE(request(22200, QStringLiteral("agent01,4001,%1,4,1,3").arg(number)), 27000);
    }
    // The group text includes the expected state, so the wait skips state messages published
    // before the call took effect.
    const QString group = QStringLiteral("dk01-agent01,4001,%1,").arg(state);
    const auto m = st.waitFor([&](const QString &t) { return t.contains(group); });
    QVERIFY2(m, qPrintable(st.seen.join(QLatin1Char('\n'))));
    const QStringList f = m->split(QLatin1Char(','));
    // The message holds the key, "A", ADMIN, agent01 and agent02, each group having five fields.
    QCOMPARE(int(f.size()), 2 + 5 + 5 + 5);
    const qsizetype i = f.indexOf(QStringLiteral("dk01-agent01"));
    // agent01's group begins right after the five ADMIN fields, which start at index 2.
    QCOMPARE(i, 7);
    QCOMPARE(f.at(i + 4), caller);
    QCOMPARE(f.mid(12, 3), (QStringList{"dk01-agent02", "4002", "1"}));
    // Index 16 is agent02's caller field, the last one. It must be empty and not shifted out of
    // place.
    QCOMPARE(f.at(16), QString());  // agent02 has no call
  }

  // Extensions are taken at login: one who logged out is still listed, as
  // logged out, with an empty extension field; logging in again fills it.
  void agentListLoggedOutAgent_data() {
    // "record" leaves out the seconds field, which varies with timing.
    QTest::addColumn<int>("step");  // 0 logged in, 1 logged out, 2 back in
    QTest::addColumn<QString>("record");
    QTest::newRow("logged in") << 0 << "agent02,dk01,agents,G1,4002,1,Y,1,";
    QTest::newRow("logged out") << 1 << "agent02,dk01,agents,G1,,1,N,0,";
    QTest::newRow("logged in again") << 2 << "agent02,dk01,agents,G1,4002,1,Y,1,";
  }
  void agentListLoggedOutAgent() {
    QFETCH(int, step);
    QFETCH(QString, record);
    auto sub = loginWithStream(QStringLiteral("agent01"), QStringLiteral("4001"), true);
    QVERIFY(sub);
    QVERIFY(login(port0, KEY, QStringLiteral("agent02"), QStringLiteral("4002")) >=
            cfg.eventPortFirst);
    // Logging out must keep agent02 in the list, with an empty extension and N.
    if (step >= 1) QCOMPARE(request(22500, QStringLiteral("agent02,4002")), 27000);
    if (step >= 2)
      QVERIFY(login(port0, KEY, QStringLiteral("agent02"), QStringLiteral("4002")) >=
              cfg.eventPortFirst);
    // The same request yields the reply and publishes the list event to agent01's "dk01,04001"
    // topic.
    const QString reply = exchange(port0, req(22300, QStringLiteral("agent01,4001")));
    const auto ev = sub->waitForPrefix(QStringLiteral("dk01,04001,"));
    QVERIFY(ev);
    // The reply ("key,27000,records") and the event ("key,0ext,27000,records")
    // carry the same records.
    for (const QStringList &f :
         {reply.split(QLatin1Char(',')).mid(2), ev->split(QLatin1Char(',')).mid(3)}) {
      QCOMPARE(int(f.size()), 18);
      QCOMPARE(f.mid(0, 8).join(QLatin1Char(',')),
               QStringLiteral("agent01,dk01,agents,G1,4001,1,Y,1"));
      // Indices 9 to 17 are agent02's record, compared without its seconds.
      QVERIFY2(f.mid(9, 9).join(QLatin1Char(',')).startsWith(record),
               qPrintable(f.join(QLatin1Char(','))));
    }
  }

  // ForceIntercept is offered on colleagues in a consultation (4, 8, 22 to
  // 24): the customer then rings on the given extension, the colleague keeps
  // the call until the ForceHangup that follows. Other states are refused.
  void forceIntercept_data() {
    // "outbound" places the colleague's call by Makecall instead of a ring. "state" is the state
    // forced on the colleague, and "result" is the expected ForceIntercept answer.
    QTest::addColumn<bool>("outbound");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("result");
    QTest::newRow("inbound consultation 4") << false << 4 << 27000;
    QTest::newRow("outbound consultation 8") << true << 8 << 27000;
    QTest::newRow("outbound 22") << true << 22 << 27000;
    QTest::newRow("outbound 23") << true << 23 << 27000;
    QTest::newRow("outbound 24") << true << 24 << 27000;
    QTest::newRow("ringing 7") << false << 7 << 27011;
    QTest::newRow("talking 5") << false << 5 << 27011;
    QTest::newRow("talking 6") << false << 6 << 27011;
    QTest::newRow("extension call 21") << false << 21 << 27011;
    QTest::newRow("playback 25") << false << 25 << 27011;
    QTest::newRow("after-call work 15") << false << 15 << 27011;
    QTest::newRow("outbound mode 17") << true << 17 << 27011;
    QTest::newRow("waiting 3") << false << 3 << 27011;
  }
  void forceIntercept() {
    QFETCH(bool, outbound);
    QFETCH(int, state);
    QFETCH(int, result);
    auto sup = loginWithStream();
    auto col = loginWithStream(QStringLiteral("agent02"), QStringLiteral("4002"));
    QVERIFY(sup && col);
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,3")), 27000);
    QString customer, dialled;
    if (outbound) {
      customer = QStringLiteral("01099998888");
      dialled = QStringLiteral("0215889999");  // the caller ID the colleague presented
      QCOMPARE(request(22100, QStringLiteral("agent02,4002,") + dialled), 27000);
      QCOMPARE(request(22200, QStringLiteral("agent02,4002,%1,4,1,3").arg(customer)), 27000);
      QVERIFY(col->waitForPrefix(QStringLiteral("dk01,4002,30005,8")));
    } else {
      customer = QStringLiteral("01012345678");
      dialled = QStringLiteral("0215881001");
      QVERIFY(!sim->ring(QStringLiteral("4002"), customer, dialled).isEmpty());
      // The ringing row skips the answer so the colleague stays at 7.
      if (state != 7) QVERIFY(sim->answer(QStringLiteral("4002")));
    }
    // The ring, answer or dial leaves the colleague in some state. Only if it differs from the
    // row's state is it forced. For example, "talking 5" answers into 4 and is then set to 5.
    if (sim->agent(QStringLiteral("4002"))->state != state)
      QVERIFY(sim->setAgentState(QStringLiteral("4002"), state));
    const QString callId = sim->agent(QStringLiteral("4002"))->callId;
    QVERIFY(!callId.isEmpty());

    // The last field, 4001, is the supervisor's own extension, where the customer should ring.
    QCOMPARE(request(21900, QStringLiteral("agent01,4001,agent02,4001")), result);
    // The colleague keeps the call either way.
    QCOMPARE(sim->agent(QStringLiteral("4002"))->callId, callId);
    QCOMPARE(sim->agent(QStringLiteral("4002"))->state, state);
    if (result != 27000) {
      // A refusal must publish no ring to the supervisor and must leave the supervisor waiting
      // (3).
      QVERIFY(!sup->waitForPrefix(QStringLiteral("dk01,4001,30003"), 400));
      QCOMPARE(sim->agent(QStringLiteral("4001"))->state, 3);
      return;
    }
    const auto ring = sup->waitForPrefix(QStringLiteral("dk01,4001,30003"));
    QVERIFY(ring);
    // The ring carries the colleague's call ID with the customer and the number the colleague's
    // call was on.
    QCOMPARE(ring->section(QLatin1Char(','), 3, 5),
             QStringList({callId, customer, dialled}).join(QLatin1Char(',')));
    QCOMPARE(ring->section(QLatin1Char(','), 6).section(QLatin1Char('~'), 1, 2),
             customer + QLatin1Char('~') + dialled);
    QCOMPARE(sup->next(2000).value_or(QString()), QStringLiteral("dk01,4001,30005,7"));
    // Then the client hangs the colleague up.
    QCOMPARE(request(21400, QStringLiteral("agent01,4001,agent02")), 27000);
    // ForceHangup ends the colleague's side with 30004 and the same call ID. Afterwards the
    // supervisor holds that call and answers it into state 4.
    QVERIFY(col->waitForPrefix(QStringLiteral("dk01,4002,30004,") + callId));
    QCOMPARE(sim->agent(QStringLiteral("4001"))->callId, callId);
    QVERIFY(sim->answer(QStringLiteral("4001")));
    QCOMPARE(sim->agent(QStringLiteral("4001"))->state, 4);
  }

  void forceInterceptRefusals_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("result");
    QTest::newRow("colleague not logged in") << "agent01,4001,agent09,4001" << 27015;
    QTest::newRow("supervisor's phone busy") << "agent01,4001,agent02,4001" << 27005;
    QTest::newRow("onto the colleague's own phone") << "agent01,4001,agent02,4002" << 27001;
  }
  void forceInterceptRefusals() {
    QFETCH(QString, fields);
    QFETCH(int, result);
    // The colleague, agent02, is put in an answered call on 4002 before each row's request.
    QVERIFY(loginWithStream() &&
            loginWithStream(QStringLiteral("agent02"), QStringLiteral("4002")));
    QVERIFY(!sim->ring(QStringLiteral("4002"), QStringLiteral("0101"), QStringLiteral("0202"))
                 .isEmpty());
    QVERIFY(sim->answer(QStringLiteral("4002")));
    // Putting the supervisor into playback (25) is what makes its phone busy for that row.
    if (result == 27005) QVERIFY(sim->setAgentState(QStringLiteral("4001"), 25));
    QCOMPARE(request(21900, fields), result);
    // Every refusal leaves the colleague's call untouched in state 4.
    QCOMPARE(sim->agent(QStringLiteral("4002"))->state, 4);
  }

  void brackets() {
    auto sub = loginWithStream();
    QVERIFY(sub);
    sim->setBrackets(true);
    QCOMPARE(request(21200, QStringLiteral("agent01,4001,12")), 27000);
    // The bracket setting takes effect for events published after it is switched on.
    QCOMPARE(sub->next(2000).value_or(QString()), QStringLiteral("dk01,4001,[30005],{12}"));
  }

  // A real TCP client of the telephony service gets one dial request per push.
  void telephonyPush() {
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, quint16(sim->telephonyPort()));
    QVERIFY(c.waitForConnected(2000));
    // The server registers the connection asynchronously, so the count is polled until it reaches
    // 1.
    QTRY_COMPARE(sim->telephonyClients(), 1);
    // The return value is the number of telephony clients the packet went to.
    QCOMPARE(sim->pushDial(QStringLiteral("4001"), QStringLiteral("901012345678"),
                           QStringLiteral("0215881001")),
             1);
    QVERIFY(c.waitForReadyRead(2000));
    QByteArray got = c.readAll();
    QVERIFY(got.endsWith("\r\n"));
    got.replace("\r\n", "");
    const QString payload = qv::Base64_Decode(qv::Base64_Decode(QString::fromLatin1(got)));
    // The payload fields are extension, caller ID, then the dialled number.
    QCOMPARE(payload.split(QChar(0x18)), (QStringList{"4001", "0215881001", "901012345678"}));
    c.disconnectFromHost();
    // A disconnecting client is removed from the count.
    QTRY_COMPARE(sim->telephonyClients(), 0);
  }

  void malformedRequests_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("result");
    QTest::newRow("not base64") << QByteArray("!!!not base64!!!") << 27001;
    // A single Base64 layer is refused just like text that is not Base64.
    QTest::newRow("single layer")
        << qv::Base64_Encode(QStringLiteral("22600,dk01,a,4001")).toLatin1() << 27001;
    QTest::newRow("unknown command")
        << qv::cti::encodeTransfer(QStringLiteral("99999,dk01,a,4001")) << 27001;
    QTest::newRow("short login") << qv::cti::encodeTransfer(QStringLiteral("20000,dk01")) << 29002;
    QTest::newRow("binary") << QByteArray("\x00\xff\x01\x02", 4) << 27001;
    // A 200000-byte request must still be answered and must not break the socket.
    QTest::newRow("huge") << QByteArray(200000, 'A') << 27001;
  }
  void malformedRequests() {
    QFETCH(QByteArray, wire);
    QFETCH(int, result);
    // Every malformed request still receives a reply in transfer encoding, carrying a result code.
    const auto r = exchangeRaw(port0, wire);
    QVERIFY2(r.has_value(), "no reply");
    const auto text = qv::cti::decodeTransfer(*r);
    QVERIFY(text.has_value());
    QCOMPARE(resultOf(*text), result);
    // The socket is still usable.
    QVERIFY(loginWithStream());
    QCOMPARE(request(22600, QStringLiteral("agent01,4001")), 27000);
    // Malformed requests are recorded in the received log too.
    QVERIFY(sim->receivedRequests().size() >= 2);
  }

  void multipartRequestGetsOneReply() {
    // linger 0 keeps the socket's close from waiting on unsent data. rcvtimeo bounds the wait for
    // the reply to 2 s.
    zmq::socket_t s(qv::test::zmqContext(), zmq::socket_type::req);
    s.set(zmq::sockopt::linger, 0);
    s.set(zmq::sockopt::rcvtimeo, 2000);
    s.connect(QStringLiteral("tcp://127.0.0.1:%1").arg(port0).toStdString());
    const QByteArray w = qv::cti::encodeTransfer(QStringLiteral("22600,dk01,a,4001"));
    // The request is sent as two frames. The simulator must answer the whole message once.
    s.send(zmq::buffer(w.constData(), size_t(w.size())), zmq::send_flags::sndmore);
    s.send(zmq::str_buffer("tail"));
    zmq::message_t m;
    QVERIFY(s.recv(m).has_value());
    // The next exchange gets the reply to its own request, with no leftover second reply queued
    // ahead of it.
    QCOMPARE(exchange(port0, req(22600, QStringLiteral("agent01,4001"))),
             QStringLiteral("dk01,27015"));
  }

  void receivedRequestsLog() {
    sim->clearReceivedRequests();
    exchange(port1, req(22600, QStringLiteral("agent01,4001")));
    const auto log = sim->receivedRequests();
    // Clearing first leaves exactly this request. Its entry records the port, the code, the
    // decoded text and the reply text.
    QCOMPARE(int(log.size()), 1);
    QCOMPARE(log.at(0).port, port1);
    QCOMPARE(log.at(0).code, 22600);
    QCOMPARE(log.at(0).text, QStringLiteral("22600,dk01,agent01,4001"));
    QCOMPARE(log.at(0).reply, QStringLiteral("dk01,27015"));
  }

  // Dropped replies never reach the client; the other port keeps answering
  // and the dropping port recovers once switched back.
  void dropAndDelayReplies() {
    // Port 1 is not a request port, so dropReplies refuses it.
    QVERIFY(!sim->dropReplies(1, true));
    QVERIFY(sim->dropReplies(port0, true));
    QCOMPARE(exchange(port0, req(22600, QStringLiteral("a,4001")), 500), QStringLiteral("<none>"));
    QCOMPARE(exchange(port1, req(22600, QStringLiteral("a,4001"))), QStringLiteral("dk01,27015"));
    // The simulator is fresh for this slot, so the first logged request is the dropped one on
    // port0.
    QVERIFY(sim->receivedRequests().first().dropped);
    QVERIFY(sim->dropReplies(port0, false));
    QCOMPARE(exchange(port0, req(22600, QStringLiteral("a,4001"))), QStringLiteral("dk01,27015"));

    sim->delayReplies(600);
    // With a 600 ms delay, a 150 ms wait gets no reply, while a 3 s wait does.
    QCOMPARE(exchange(port1, req(22600, QStringLiteral("a,4001")), 150), QStringLiteral("<none>"));
    QCOMPARE(exchange(port1, req(22600, QStringLiteral("a,4001")), 3000),
             QStringLiteral("dk01,27015"));
    sim->delayReplies(0);
  }

  void restartForgetsLogins() {
    QVERIFY(loginWithStream());
    sim->restart();
    // Restart forgets all agents, so the earlier login no longer counts.
    QVERIFY(sim->agents().isEmpty());
    QCOMPARE(request(22600, QStringLiteral("agent01,4001")), 27015);
    QVERIFY(loginWithStream());  // and a new login works
  }

  void controlCommands_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answerStart");
    // "OK " and the call ID: a call-log number of ten digits that fits 32 bits.
    QTest::newRow("ring") << "ring 4001 01012345678 0215881001"
                          << "OK #";
    QTest::newRow("ring unknown ext") << "ring 4999 0101 0202"
                                      << "ERR";
    QTest::newRow("ring short") << "ring 4001"
                                << "ERR";
    QTest::newRow("state") << "state 4001 11"
                           << "OK";
    QTest::newRow("state bad") << "state 4001 x"
                               << "ERR";
    QTest::newRow("queue add") << "queue add 0101 0202 1001 agent01"
                               << "OK queued=1";
    QTest::newRow("queue bad") << "queue frobnicate"
                               << "ERR";
    QTest::newRow("silence") << "silence on"
                             << "OK";
    QTest::newRow("silence bad") << "silence maybe"
                                 << "ERR";
    QTest::newRow("drop unknown port") << "drop-replies 1 on"
                                       << "ERR";
    QTest::newRow("delay") << "delay-replies 0"
                           << "OK";
    QTest::newRow("delay bad") << "delay-replies -5"
                               << "ERR";
    QTest::newRow("push dial") << "push-dial 4001 01012345678"
                               << "OK sent=0";
    QTest::newRow("end events") << "end-events 6"
                                << "OK";
    QTest::newRow("ring, caller withheld") << R"(ring 4001 "" 0215881001)"
                                           << "OK #";
    QTest::newRow("logout result") << "logout-result 27015"
                                   << "OK";
    QTest::newRow("logout result reset") << "logout-result 0"
                                         << "OK";
    QTest::newRow("logout result bad") << "logout-result x"
                                       << "ERR";
    QTest::newRow("logout result missing") << "logout-result"
                                           << "ERR";
    QTest::newRow("command result by name") << "command-result TransferCall 27005"
                                            << "OK";
    QTest::newRow("command result by code") << "command-result 21200 -9"
                                            << "OK";
    QTest::newRow("command result all") << "command-result all 27099"
                                        << "OK";
    QTest::newRow("command result off") << "command-result off"
                                        << "OK";
    // Login cannot be given a forced result, and an unknown command name or a missing code is
    // refused.
    QTest::newRow("command result login") << "command-result Login 27001"
                                          << "ERR";
    QTest::newRow("command result unknown") << "command-result Dance 27001"
                                            << "ERR";
    QTest::newRow("command result no code") << "command-result Hold"
                                            << "ERR";
    QTest::newRow("status") << "status"
                            << "OK req=";
    QTest::newRow("agents") << "agents"
                            << "OK dk01/agent01/4001/";
    QTest::newRow("unknown") << "dance"
                             << "ERR";
    QTest::newRow("empty") << "   "
                           << "ERR";
  }
  void controlCommands() {
    QFETCH(QString, line);
    QFETCH(QString, answerStart);
    QVERIFY(loginWithStream());
    bool quit = false;
    const QString answer = executeControl(*sim, line, &quit);
    // "OK #" marks the ring rows. toInt fails when the ID overflows an int, so "fits" plus the
    // lower bound prove a ten-digit ID that fits 32 bits.
    if (answerStart == "OK #") {
      QVERIFY2(answer.startsWith("OK "), qPrintable(answer));
      bool fits = false;
      const int id = answer.mid(3).toInt(&fits);
      QVERIFY2(fits && id >= 1000000000, qPrintable(answer));
    } else {
      QVERIFY2(answer.startsWith(answerStart), qPrintable(answer));
    }
    // Only "quit" sets the flag.
    QVERIFY(!quit);
    // Answers must be a single line, because the control channel frames by newline.
    QVERIFY(!answer.contains(QLatin1Char('\n')));
  }

  // command-result: the chosen command answers the chosen code and changes
  // nothing; "all" covers every other command but login and logout; 0 or
  // "off" lets them through again.
  void forcedCommandResult() {
    auto sub = loginWithStream();
    QVERIFY(sub);
    const int before = sim->agent("4001")->state;
    QCOMPARE(executeControl(*sim, "command-result TransferCall 27005"), QString("OK"));
    QCOMPARE(executeControl(*sim, "command-result 21200 -9"), QString("OK"));
    QCOMPARE(request(21700, "agent01,4001,4002,1"), 27005);
    // Any integer is accepted as the forced code, including -9.
    QCOMPARE(request(21200, "agent01,4001,11"), -9);
    // A forced result does not apply the state change.
    QCOMPARE(sim->agent("4001")->state, before);
    QCOMPARE(request(22600, "agent01,4001"), 27000);  // the others as ever
    QCOMPARE(executeControl(*sim, "command-result 21200 0"), QString("OK"));
    QCOMPARE(request(21200, "agent01,4001,11"), 27000);
    QCOMPARE(sim->agent("4001")->state, 11);
    QCOMPARE(executeControl(*sim, "command-result all 27099"), QString("OK"));
    QCOMPARE(request(22600, "agent01,4001"), 27099);
    QCOMPARE(request(21700, "agent01,4001,4002,1"), 27005);  // its own code first
    QCOMPARE(request(22500, "agent01,4001"), 27000);         // logout is not covered
    // The logout really happened despite "all", so agent01 must log in again before the final
    // request.
    QVERIFY(!sim->agent("4001"));
    QCOMPARE(executeControl(*sim, "command-result off"), QString("OK"));
    QVERIFY(loginWithStream());
    QCOMPARE(request(22600, "agent01,4001"), 27000);
  }

  // The demo site: colleagues from the roster are on the state stream and in
  // the agent list, and the same seed gives the same site.
  void demoSite() {
    SimConfig c = testConfig();
    c.scenario = QStringLiteral("demo");
    // A fixed seed, together with the 200 ms state interval, makes the demo state stream arrive
    // quickly and repeatably.
    c.seed = 42;
    c.stateIntervalMs = 200;
    c.demoAgents = {QStringLiteral("agent05:4005"), QStringLiteral("agent06:4006"),
                    QStringLiteral("agent07:4007")};
    CtiSimulator demo(c);
    QVERIFY(demo.start());
    Sub st(demo.statePort(), {QStringLiteral("dk01,A")});
    // With the three roster agents, the ADMIN group's first number is 3, compared with 1 for a
    // single agent in agentStateStream.
    const auto m = st.waitForPrefix(QStringLiteral("dk01,A,ADMIN,3,"), 3000);
    QVERIFY(m);
    for (const QString &id :
         {QStringLiteral("agent05"), QStringLiteral("agent06"), QStringLiteral("agent07")})
      QVERIFY(m->contains(QStringLiteral("dk01-") + id + QLatin1Char(',')));
    const int dport = demo.requestPorts().first();
    QVERIFY(login(dport, KEY, QStringLiteral("agent01"), QStringLiteral("4001")) >=
            c.eventPortFirst);
    // A roster colleague's extension counts as taken, so the login is refused with 29009.
    QCOMPARE(login(dport, KEY, QStringLiteral("agent09"), QStringLiteral("4005")),
             29009);  // a colleague's phone
    const QString reply = exchange(dport, req(22300, QStringLiteral("agent01,4001")));
    // Four records, the three colleagues plus agent01, at nine fields each, follow the key and
    // result.
    QCOMPARE(reply.split(QLatin1Char(',')).size(), 2 + 4 * 9);

    demo.stop();
    // Seeded at start, before any tick: a restart with the same seed gives
    // the same colleague states.
    QList<int> s1, s2;
    // Two separate simulators with the same config and seed are started. Their agent states are
    // read right after start, before any state tick.
    for (int round = 0; round < 2; ++round) {
      CtiSimulator again(c);
      QVERIFY(again.start());
      for (const AgentInfo &a : again.agents()) (round ? s2 : s1) << a.state;
    }
    // Only the three roster colleagues exist, since nobody logs in here.
    QCOMPARE(int(s1.size()), 3);
    QCOMPARE(s2, s1);
  }

  void controlQuit() {
    bool quit = false;
    // executeControl answers "quit" and sets the flag, leaving it to the caller to end the
    // program.
    QCOMPARE(executeControl(*sim, QStringLiteral("quit"), &quit), QStringLiteral("OK bye"));
    QVERIFY(quit);
  }
};

QTEST_GUILESS_MAIN(TestCtiSimServer)
#include "tst_ctisim_server.moc"
