// Login and logout through the control's dispatch interface, as a CRM host
// drives them, against the simulator and the fixture database.
#include <QtTest>
#include <atomic>
#include <thread>
#include <zmq.hpp>

#include "platform/msgbox.h"
#include "platform/registry.h"
#include "tests/control/LoginE2E.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;
using qv::test::LOGIN;
using qv::test::LOGOUT;

class tst_login_e2e : public QObject {
  Q_OBJECT

  test::LoginE2E e;

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() { QVERIFY(e.setUpTest()); }
  void cleanup() {
    setMessageBoxResponder(nullptr);
    e.sim.reset();
  }

  // Every value reaches its own parameter: the database checks agent,
  // password, site and server, the simulator sees agent, key and extension.
  void loginConnectsThenRefusesASecondOne() {
    test::MsgBoxRecorder boxes;
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234", "4001", "127.0.0.1", "DEMO"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
    QVERIFY(boxes.boxes().isEmpty());
    const auto logins = e.requests(LOGIN);
    QCOMPARE(logins.size(), 1);
    // The simulator keeps the login's password to itself ("****"); the
    // database has checked it.
    QCOMPARE(logins[0].text, QStringLiteral("20000,dk01,agent01,****,4001"));
    QCOMPARE(registry::read(registry::Root::CurrentUser, "SOFTWARE\\RX730\\CTI Agent_OCX", "Com_ID")
                 ->text,
             QStringLiteral("DEMO"));
    QCOMPARE(e.sim->agent("4001")->agentId, QStringLiteral("agent01"));

    // Logged in: a second login is refused and nothing is sent.
    QCOMPARE(e.login(*f, "agent01", "demo1234"), -2);
    QCOMPARE(e.requests(LOGIN).size(), 1);

    // Logout, then a new login starts again.
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), 1);
    QCOMPARE(f->eventsOf(dispid::OnRX730_Logout).size(), 1);
    const auto logouts = e.requests(LOGOUT);
    QCOMPARE(logouts.size(), 1);
    QCOMPARE(logouts[0].text, QStringLiteral("22500,dk01,agent01,4001"));
    QVERIFY(!e.sim->agent("4001"));
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 5000);

    // Logged out by the host, the control's release has nothing more to send.
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), 1);
    e.sim->clearReceivedRequests();
    f.reset();
    QVERIFY(e.sim->receivedRequests().isEmpty());
  }

  // A login the database refuses returns its result and starts nothing.
  void refusedLoginStartsNothing_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("result");
    QTest::newRow("wrong password") << "agent01"
                                    << "demo12345"
                                    << "127.0.0.1"
                                    << "DEMO" << 0;
    QTest::newRow("unknown agent") << "agent99"
                                   << "demo1234"
                                   << "127.0.0.1"
                                   << "DEMO" << 0;
    QTest::newRow("other site's password") << "agent01"
                                           << "other5678"
                                           << "127.0.0.1"
                                           << "DEMO" << 0;
    QTest::newRow("unknown site") << "agent01"
                                  << "demo1234"
                                  << "127.0.0.1"
                                  << "NOPE" << 0;
    // The database listens on 127.0.0.1 only.
    QTest::newRow("no database") << "agent01"
                                 << "demo1234"
                                 << "127.0.0.2"
                                 << "DEMO" << -9;
  }
  void refusedLoginStartsNothing() {
    QFETCH(QString, id);
    QFETCH(QString, pwd);
    QFETCH(QString, ip);
    QFETCH(QString, code);
    QFETCH(int, result);
    test::MsgBoxRecorder boxes;
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, id, pwd, "4001", ip, code), result);
    // Only an unreachable database is worth a box.
    QCOMPARE(boxes.boxes().size(), result == -9 ? 1 : 0);
    QTest::qWait(1200);
    QVERIFY(e.sim->receivedRequests().isEmpty());
    QVERIFY(f->eventsOf(dispid::OnRX730_Connect).isEmpty());
    // Nobody is logged in: the host may try again.
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), -2);
  }

  // The account's password comes from the machine's settings only: without
  // it the login answers as for an unreachable database and the log names
  // the missing setting; with it the login goes through.
  void databasePasswordFromTheSetting() {
    const QByteArray password = qgetenv("QV_DB_PASSWORD");
    QVERIFY(!password.isEmpty());
    qunsetenv("QV_DB_PASSWORD");
    auto restore = qScopeGuard([password] { qputenv("QV_DB_PASSWORD", password); });
    const QString key = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
    registry::deleteValue(registry::Root::LocalMachine, key, "DB_Password");
    test::MsgBoxRecorder boxes;
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), -9);
    const QString missing =
        QStringLiteral("the setting DB_Password is missing (HKEY_LOCAL_MACHINE\\%1)").arg(key);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, "DB Login ERROR 0.:" + missing);
    QVERIFY(e.logText().contains(missing));
    QTest::qWait(800);
    QVERIFY(e.sim->receivedRequests().isEmpty());

    QVERIFY(registry::writeString(registry::Root::LocalMachine, key, "DB_Password",
                                  QString::fromUtf8(password)));
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(!e.logText().contains(QString::fromUtf8(password)));
  }

  // A login from the host while one is still inside the database stage (here
  // from the message box of an unreachable database) is refused with -10.
  void loginWhileOneRuns() {
    auto f = e.control();
    QVERIFY(f);
    int inner = 1000;
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      inner = e.login(*f, "agent01", "demo1234");
      return int(IDOK);
    });
    QCOMPARE(e.login(*f, "agent01", "demo1234", "4001", "127.0.0.2"), -9);
    QCOMPARE(inner, -10);
    setMessageBoxResponder(nullptr);
    QTest::qWait(800);
    QVERIFY(e.sim->receivedRequests().isEmpty());
    // The running flag went with the first call.
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
  }

  // The server reports the phone failed (30002) or the link lost (state 31):
  // the host hears what the console says, and the agent is logged in again.
  void linkFailuresLogInAgain_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("disconnects");
    QTest::newRow("login failure event") << 30002 << QStringList{"29007"} << 1 << 0;
    QTest::newRow("state 31") << 30005 << QStringList{"31"} << 0 << 1;
    QTest::newRow("state 0") << 30005 << QStringList{"0"} << 0 << 1;
  }
  void linkFailuresLogInAgain() {
    QFETCH(int, event);
    QFETCH(QStringList, fields);
    QFETCH(int, boxes);
    QFETCH(int, disconnects);
    test::MsgBoxRecorder recorder;
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
    e.sim->clearReceivedRequests();
    QVERIFY(e.sim->sendAgentEvent("4001", event, fields));
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 8000);
    QCOMPARE(e.codes().mid(0, 2), QList<int>({LOGOUT, LOGIN}));
    QCOMPARE(recorder.boxes().size(), boxes);
    if (boxes) QCOMPARE(recorder.boxes().first().caption, QStringLiteral("CTI 서버 로그인 실패"));
    QCOMPARE(f->eventsOf(dispid::OnRX730_Disconnect).size(), disconnects);
  }

  // Results that end the automatic attempts: one notice, one login.
  void finalLoginResults_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("notice");
    QTest::newRow("unknown extension") << 29008 << 29008;
    QTest::newRow("network failure") << 29999 << 29999;
    QTest::newRow("other result") << 27001 << 99999;
    QTest::newRow("port out of range") << 59500 << 99999;
  }
  void finalLoginResults() {
    QFETCH(int, result);
    QFETCH(int, notice);
    e.sim->setLoginResult(result);
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{notice}, 3000);
    QTest::qWait(2500);
    QCOMPARE(e.connects(*f), QList<int>{notice});
    QCOMPARE(e.codes(), QList<int>{LOGIN});
    // A new login from the host starts again.
    e.sim->setLoginResult(0);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({notice, 1}), 5000);
  }

  // Results that retry through logout and login, each after its interval;
  // the host hears of each in-use result. A logout from the host ends it.
  void retriedLoginResults_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("retryMs");
    QTest::addColumn<bool>("told");
    QTest::newRow("in use") << 29009 << 500 << true;
    QTest::newRow("wrong password at the server") << 29004 << 1000 << false;
  }
  void retriedLoginResults() {
    QFETCH(int, result);
    QFETCH(int, retryMs);
    QFETCH(bool, told);
    e.sim->setLoginResult(result);
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(e.requests(LOGIN).size() >= 3, 10000);
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), -2);
    const int logins = e.requests(LOGIN).size();
    QTest::qWait(2000);
    QCOMPARE(e.requests(LOGIN).size(), logins);

    // login, logout, login, logout, login ...
    const QList<sim::RequestRecord> reqs = e.sim->receivedRequests();
    for (int i = 0; i < reqs.size(); ++i) QCOMPARE(reqs[i].code, i % 2 == 0 ? LOGIN : LOGOUT);
    // The retry interval, then the logout, then 500 ms to the next login.
    for (int i = 1; i + 1 < reqs.size(); i += 2) {
      const qint64 toLogout = reqs[i].atMs - reqs[i - 1].atMs;
      const qint64 toLogin = reqs[i + 1].atMs - reqs[i].atMs;
      QVERIFY2(toLogout >= retryMs - 100 && toLogout < retryMs + 3000,
               qPrintable(QString::number(toLogout)));
      QVERIFY2(toLogin >= 400 && toLogin < 3500, qPrintable(QString::number(toLogin)));
    }
    QList<int> expected;
    if (told)
      for (int i = 0; i < logins; ++i) expected << result;
    QCOMPARE(e.connects(*f), expected);
  }

  // The event port of the login reply is where the receiver listens.
  void receiverListensOnTheLoginPort() {
    zmq::context_t ctx{1};
    zmq::socket_t pub(ctx, zmq::socket_type::pub);
    pub.set(zmq::sockopt::linger, 0);
    // A port of the console's event range that no other test holds now.
    int port = 0;
    for (int p = simtest::consoleEventPortFirst(); p <= 59499 && !port; ++p) {
      try {
        pub.bind(QStringLiteral("tcp://127.0.0.1:%1").arg(p).toStdString());
        port = p;
      } catch (const zmq::error_t &) {
      }
    }
    QVERIFY(port);
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
      while (!stop) {
        pub.send(zmq::str_buffer("dk01,4001,30001,agent01"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    e.sim->setLoginResult(port);
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!e.connects(*f).isEmpty(), 5000);
    stop = true;
    publisher.join();
    QCOMPARE(e.connects(*f).first(), 1);
  }

  // timerClose (the fifth failed keep-alive here): the host hears
  // OnRX730_NotLink and the CTI stage runs again without the database.
  void timerCloseLogsInAgainWithoutTheDatabase() {
    qputenv("QV_CTI_LIVE_MS", "300");  // this test is not about the keep-alive's interval
    const qsizetype logStart = e.logText().size();
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
    e.sim->restart();  // forgets the agent: every keep-alive now fails
    QTRY_COMPARE_WITH_TIMEOUT(f->eventsOf(dispid::OnRX730_NotLink).size(), 1, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 5000);
    QCOMPARE(e.requests(LOGIN).size(), 2);
    const QString log = e.logText().mid(logStart);
    QVERIFY(log.contains("Live::[Error] ===>>>> 종료!!!! (5) "));
    QCOMPARE(log.count("상담원 ID: agent01 로그인 성공!!!!!"), 1);  // one database check
    QCOMPARE(log.count("=== Auto Login Timer ===="), 2);
  }

  // Releasing the control while logged in logs the agent out.
  // Both receivers stop and are joined before the control is gone.
  void releasingTheControlLogsOut() {
    const qsizetype logStart = e.logText().size();
    auto f = e.control();
    QVERIFY(f);
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{1}, 5000);
    // The state board starts its receiver 1100 ms after the connect notice.
    const QString boardStart =
        QStringLiteral("==Agent_State_ZMQ Start== tcp://127.0.0.1:%1").arg(e.sim->statePort());
    QTRY_VERIFY_WITH_TIMEOUT(e.logText().mid(logStart).contains(boardStart), 5000);
    e.sim->clearReceivedRequests();
    f.reset();
    QCOMPARE(e.codes(), QList<int>{LOGOUT});
    QVERIFY(!e.sim->agent("4001"));
    const QString log = e.logText().mid(logStart);
    QVERIFY(log.contains("==Agent_State_ZMQ END"));
    QVERIFY(log.contains("[Thread]=================================================END========"));
  }
};

QTEST_MAIN(tst_login_e2e)
#include "tst_login_e2e.moc"
