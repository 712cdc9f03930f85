// The CTI server goes silent and is restarted in the middle of a working day,
// between a ring and its hang-up, several times over: the control notices the
// silence, logs the agent in again by itself, and the host's events are
// exactly the ones the server published to this agent, in order, none lost
// and none doubled. Control through the dispatch interface, the simulator on
// loopback, the fixture database.
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "tests/control/LoginE2E.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using namespace qv::com;

namespace {

// What the host is told of a stream event: "C1" connected, "R<call ID>" ring,
// "H" call end (both end forms of one call count once).
QStringList hostView(const test::ControlFixture &f) {
  QStringList out;
  for (const test::FiredEvent &e : f.events) {
    if (e.id == dispid::OnRX730_Connect)
      out << QStringLiteral("C") + e.args.value(0).toString();
    else if (e.id == dispid::OnRX730_Ring)
      out << QStringLiteral("R") + e.args.value(0).toString();
    else if (e.id == dispid::OnRX730_Hangup)
      out << QStringLiteral("H");
  }
  return out;
}

}  // namespace

class tst_battery_restart : public QObject {
  Q_OBJECT

  test::LoginE2E e;
  QMutex m_pubLock;
  QStringList m_published;  // texts the simulators published, in order

  // Every server life logs what it publishes to the same list.
  bool startSim(const QList<int> &ports = {0, 0}, int statePort = 0) {
    if (!e.startSim(ports, statePort)) return false;
    e.sim->setQueueInterval(0);
    e.sim->setLogSink([this](const QString &line) {
      static const QRegularExpression pub(QStringLiteral("PUB \\d+ >> (.*)$"));
      const auto m = pub.match(line);
      if (!m.hasMatch()) return;
      QMutexLocker lock(&m_pubLock);
      m_published << m.captured(1);
    });
    return true;
  }

  // The agent answers at the strip, as at work (an answer clears the call
  // end's "handled" flag, so the next end reaches the host again).
  bool answer(test::ControlFixture &f) {
    auto *panel = f.widget()->findChild<QWidget *>(QStringLiteral("panel_RevCall"));
    auto *b = f.widget()->findChild<QPushButton *>(QStringLiteral("bAnswer"));
    if (!panel || !b || !QTest::qWaitFor([&] { return !panel->isHidden(); }, 5000)) return false;
    b->click();
    return QTest::qWaitFor([&] { return e.sim->agent("4001") && e.sim->agent("4001")->connected; },
                           5000);
  }

  // The host events the published texts call for: 30001 connects, a ring of
  // five fields is the call's ring, the first end event of a call its end.
  QStringList expectedFromPublished() {
    QMutexLocker lock(&m_pubLock);
    QStringList out;
    bool ended = true;
    for (const QString &text : m_published) {
      if (!text.startsWith(QStringLiteral("dk01,4001,"))) continue;
      const QStringList f = cti::splitFields(cti::stripBrackets(text.mid(10)));
      const int code = f.value(0).toInt();
      if (code == 30001) {
        out << QStringLiteral("C1");
      } else if (code == 30003 && f.size() == 5) {
        out << QStringLiteral("R") + f.at(1);
        ended = false;
      } else if ((code == 30004 || code == 30006) && !ended) {
        out << QStringLiteral("H");
        ended = true;
      }
    }
    return out;
  }

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() {
    qunsetenv("QV_CTI_LIVE_MS");
    // A silent window in 2.2 s instead of 22 s: the test is about what
    // follows the silence, not its length.
    qputenv("QV_CTI_RECV_TIMEOUT_MS", "200");
    m_published.clear();
    // Ports the client's reconnecting sockets cannot take during a restart.
    const QList<int> free = test::freePortsBelowEphemeral(3);
    QCOMPARE(free.size(), 3);
    QVERIFY(startSim(free.mid(0, 2), free.at(2)));
  }
  void cleanup() { e.sim.reset(); }

  void restartBetweenRingAndHangup() {
    const qsizetype logStart = e.logText().size();
    auto f = e.loggedIn();
    QVERIFY(f);
    const QList<int> ports = e.sim->requestPorts();
    const int statePort = e.sim->statePort();

    constexpr int RESTARTS = 3;
    for (int round = 0; round < RESTARTS; ++round) {
      // A whole call, then a ring that the restart interrupts.
      const QString whole = e.sim->ring("4001", "01012345678", "0215881001");
      QVERIFY(!whole.isEmpty());
      QTRY_COMPARE(hostView(*f).last(), QStringLiteral("R") + whole);
      QVERIFY(answer(*f));
      QVERIFY(e.sim->hangup("4001"));
      QTRY_COMPARE(hostView(*f).last(), QStringLiteral("H"));
      const QString cut = e.sim->ring("4001", "0319998888", "0215881002");
      QVERIFY(!cut.isEmpty());
      QTRY_COMPARE(hostView(*f).last(), QStringLiteral("R") + cut);
      QVERIFY(answer(*f));

      // Silence, then the server goes and comes back on the same ports.
      e.sim->silence(true);
      QTest::qWait(1000);
      e.sim.reset();
      QTest::qWait(1500);
      QVERIFY(startSim(ports, statePort));
      QTRY_VERIFY_WITH_TIMEOUT(e.sim->agent("4001").has_value(), 30000);
      QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f).size(), round + 2, 10000);
      QCOMPARE(e.sim->agent("4001")->agentId, QStringLiteral("agent01"));
    }
    // One more call on the last server life.
    const QString last = e.sim->ring("4001", "01055556666", "0215881001");
    QVERIFY(!last.isEmpty());
    QTRY_COMPARE(hostView(*f).last(), QStringLiteral("R") + last);
    QVERIFY(answer(*f));
    QVERIFY(e.sim->hangup("4001"));
    QTRY_COMPARE(hostView(*f).last(), QStringLiteral("H"));
    QTest::qWait(500);  // anything doubled would arrive now

    const QStringList host = hostView(*f);
    QCOMPARE(host, expectedFromPublished());
    QCOMPARE(host.count(QStringLiteral("C1")), RESTARTS + 1);
    QCOMPARE(host.count(QStringLiteral("H")), RESTARTS + 1);
    QCOMPARE(host.filter(QRegularExpression(QStringLiteral("^R"))).size(), 2 * RESTARTS + 1);
    // Nothing told the host that the agent logged out; the host did nothing.
    QCOMPARE(f->eventsOf(dispid::OnRX730_Logout).size(), 0);
    QCOMPARE(e.requests(test::LOGIN).size(), 1);  // the last life saw one login
    // Each time it was the silence that told: the receiver's network error,
    // its end, then logout and login.
    const QString log = e.logText().mid(logStart);
    QVERIFY(log.count(QStringLiteral(">>>FREE>>>>>>>>>>>>90002>>>>>>11111111>>>>>>>>>")) >=
            RESTARTS);
    QVERIFY(log.count(QStringLiteral("=== MQ Fail - Log OUT ====")) >= RESTARTS);
  }
};

QTEST_MAIN(tst_battery_restart)
#include "tst_battery_restart.moc"
