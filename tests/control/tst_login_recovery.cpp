// The control logging the agent in again by itself, through the dispatch
// interface, against the simulator and the fixture database: a failed
// logout retried every 6000 ms, a silent event stream, a server gone for a
// minute.
#include <QtTest>

#include "tests/control/LoginE2E.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;
using qv::test::LOGIN;
using qv::test::LOGOUT;

class tst_login_recovery : public QObject {
  Q_OBJECT

  test::LoginE2E e;

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() { QVERIFY(e.setUpTest()); }
  void cleanup() { e.sim.reset(); }

  // A reconnect event starts recovery; the server refuses the logout, which
  // is tried again every 6000 ms until it goes through, then the login
  // follows 500 ms later.
  void failedLogoutIsRetriedEvery6000ms() {
    auto f = e.loggedIn();
    QVERIFY(f);
    e.sim->setLogoutResult(27015);
    e.sim->clearReceivedRequests();
    QVERIFY(e.sim->sendAgentEvent("4001", 27003, {}));
    QTRY_VERIFY_WITH_TIMEOUT(e.requests(LOGOUT).size() >= 3, 25000);
    e.sim->setLogoutResult(0);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 15000);

    const QList<sim::RequestRecord> logouts = e.requests(LOGOUT);
    QVERIFY(logouts.size() >= 4);
    for (int i = 1; i < logouts.size(); ++i) {
      const qint64 gap = logouts[i].atMs - logouts[i - 1].atMs;
      QVERIFY2(gap >= 5500 && gap < 9000, qPrintable(QString::number(gap)));
    }
    const QList<sim::RequestRecord> logins = e.requests(LOGIN);
    QCOMPARE(logins.size(), 1);
    const qint64 toLogin = logins[0].atMs - logouts.last().atMs;
    QVERIFY2(toLogin >= 400 && toLogin < 3000, qPrintable(QString::number(toLogin)));
    // Nothing but logouts until the one that went through, then the login.
    QList<int> expected(logouts.size(), LOGOUT);
    expected << LOGIN;
    QList<int> codes = e.codes();
    codes.removeAll(22600);  // keep-alives may fall in between
    QCOMPARE(codes, expected);
  }

  // Silence on the event stream: the receiver's windows pass without a
  // message (30013), the second gives 90001, and a new login follows by
  // itself.
  void silenceLeadsToANewLogin() {
    qputenv("QV_CTI_RECV_TIMEOUT_MS", "200");  // windows of 2.2 s instead of 22 s
    const qsizetype logStart = e.logText().size();
    auto f = e.loggedIn();
    QVERIFY(f);
    e.sim->clearReceivedRequests();
    e.sim->silence(true);
    QTRY_VERIFY_WITH_TIMEOUT(e.requests(LOGOUT).size() == 1, 12000);
    e.sim->silence(false);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 15000);
    const QString log = e.logText().mid(logStart);
    QVERIFY(log.contains("No Read Data."));
    QVERIFY(log.contains(">>>FREE>>>>>>>>>>>>90002>>>>>>11111111>>>>>>>>>"));
    QVERIFY(log.contains("=== MQ Fail - Log OUT ===="));
    QCOMPARE(e.codes().mid(0, 2), QList<int>({LOGOUT, LOGIN}));
  }

  // The server stops and comes back a minute later on the same ports: the
  // agent is logged in again without anyone touching the host.
  void serverBackAMinuteLater() {
    qputenv("QV_CTI_RECV_TIMEOUT_MS", "200");  // the silence is noticed in 4.4 s
    // Ports the client's reconnecting sockets cannot take while it is away.
    const QList<int> free = test::freePortsBelowEphemeral(3);
    QCOMPARE(free.size(), 3);
    e.sim.reset();
    QVERIFY(e.startSim(free.mid(0, 2), free.at(2)));
    auto f = e.loggedIn();
    QVERIFY(f);
    const QList<int> ports = e.sim->requestPorts();
    const int statePort = e.sim->statePort();
    e.sim.reset();
    QTest::qWait(60000);
    QVERIFY(e.startSim(ports, statePort));
    QTRY_VERIFY_WITH_TIMEOUT(e.sim->agent("4001").has_value(), 20000);
    QCOMPARE(e.sim->agent("4001")->agentId, QStringLiteral("agent01"));
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f).size(), 2, 5000);
    QCOMPARE(e.connects(*f), QList<int>({1, 1}));
    QCOMPARE(f->eventsOf(dispid::OnRX730_Logout).size(), 0);
  }
};

QTEST_MAIN(tst_login_recovery)
#include "tst_login_recovery.moc"
