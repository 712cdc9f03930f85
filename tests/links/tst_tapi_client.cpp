// The telephony socket client against the simulator's telephony service and
// a bare TCP server: requests to message 3526, other extensions, two
// requests in one read, the reconnect, and the console dialling (or opening
// the dial dialog) from what the client hands over.
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "common/CtiCodec.h"
#include "data/uUserClass.h"
#include "links/TapiRequest.h"
#include "links/uThTCP_Tapi.h"
#include "tests/console/CallRig.h"
#include "tests/links/PartnerPeer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using namespace qv::test;

namespace {

// The directory is published process-wide so that the client resolves 4-digit caller IDs through
// it. The last argument is the key: "1001" resolves to the first entry's 15881001, and "2002" to
// 15882002.
void publishDirectory() {
  auto d = std::make_shared<TMyCollection>();
  d->AddParameter("7001", "0215881001", "15881001", "상품문의", "tavi", "N", "", 0, "", "1001");
  d->AddParameter("7002", "0215882002", "15882002", "배송문의", "", "N", "", 0, "", "2002");
  serviceDirectory().publish(d);
}

// The 60000 ms default means no test without a reconnect case retries during its run.
// reconnectsWhileThePeerIsDown passes 300 ms to see several attempts.
TapiSettings settingsFor(int port, int reconnectMs = 60000) {
  TapiSettings s;
  s.port = port;
  s.reconnectMs = reconnectMs;
  return s;
}

// The client of extension 4001 against the simulator's telephony service,
// with what it hands the console and what it reports recorded.
struct TapiOnSim {
  // tapi is declared after sim, so the client is destroyed before the simulator it talks to.
  sim::CtiSimulator sim{simtest::testConfig()};
  ConsoleStub console;
  QStringList consoleLog;
  std::unique_ptr<TThTCP_Tapi> tapi;

  // Starts the simulator, then the client, which connects by itself.
  bool start() {
    QString error;
    if (!sim.start(&error)) {
      qWarning("simulator: %s", qPrintable(error));
      return false;
    }
    // Read errors reach consoleLog through this callback. Connects and rejected requests go to
    // today's log instead, as requestsFromTheService checks.
    tapi = std::make_unique<TThTCP_Tapi>(
        QStringLiteral("127.0.0.1"), QStringLiteral("4001"), console.handle(),
        [this](const QString &t) { consoleLog << t; }, settingsFor(sim.telephonyPort()));
    return true;
  }
};

}  // namespace

class TstTapiClient : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void defaults();
  void requestsFromTheService();
  void twoRequestsInOneRead_data();
  void twoRequestsInOneRead();
  void reconnectsWhileThePeerIsDown();
  void consoleDialsOrOpensTheDialog_data();
  void consoleDialsOrOpensTheDialog();
};

void TstTapiClient::initTestCase() {
  isolate();
  publishDirectory();
}

// Pins the default port and reconnect interval so that a change to either shows up here.
void TstTapiClient::defaults() {
  const TapiSettings s;
  QCOMPARE(s.port, 41530);
  QCOMPARE(s.reconnectMs, 60000);
}

// Of six pushes, only three dial. The 4002 push is another extension's, the 12-digit number and
// the five fields are rejected, and "1201012345678" with unmatched caller ID 3003 dials
// 01012345678 with an empty caller ID.
void TstTapiClient::requestsFromTheService() {
  TapiOnSim t;
  QVERIFY(t.start());
  QTRY_COMPARE(t.sim.telephonyClients(), 1);
  QTRY_VERIFY(t.tapi->connectedToService());

  QCOMPARE(t.sim.pushDial("4002", "90299998888", "1001"), 1);  // another agent's
  QCOMPARE(t.sim.pushDial("4001", "90212345678", "1001"), 1);
  QCOMPARE(t.sim.pushDial("4001", "9001012345678"), 1);
  QCOMPARE(t.sim.pushDial("4001", "010123456789", "1001"), 1);  // 12 digits: rejected
  QCOMPARE(t.sim.pushRaw({"4001", "1", "2", "3", "4"}), 1);
  QCOMPARE(t.sim.pushDial("4001", "1201012345678", "3003"), 1);
  QTRY_COMPARE(t.console.messages.size(), 3);
  // Waiting past the first three messages makes sure none of the rejected requests produces a late
  // fourth one.
  QTest::qWait(400);
  QCOMPARE(t.console.messages.size(), 3);
  // Every dial reaches the console the same way: message 3526 with wParam 0 and lParam 2502. The
  // text is "number,cid", so an empty caller ID leaves a trailing comma.
  for (const Message &m : t.console.messages) {
    QCOMPARE(m.msg, 3526u);
    QCOMPARE(m.wParam, 0);
    QCOMPARE(m.lParam, 2502);
  }
  QCOMPARE(t.console.messages[0].text, QStringLiteral("0212345678,15881001"));
  QCOMPARE(t.console.messages[1].text, QStringLiteral("01012345678,"));
  QCOMPARE(t.console.messages[2].text, QStringLiteral("01012345678,"));
  // Rejections and the connect are written to today's log, not to the callback. consoleLog stays
  // empty because every read decoded.
  const QString log = todaysLog();
  QVERIFY(log.contains(QStringLiteral("==> [Tapi] 분철2[010123456789]")));
  QVERIFY(log.contains(QStringLiteral("==> [Tapi] 분철: 5")));
  QVERIFY(log.contains(QStringLiteral("[Tapi Socket]Connect!!!")));
  QVERIFY(t.consoleLog.isEmpty());
  QVERIFY(t.tapi->connectedToService());
}

// Requests the service writes at once reach the client in one read: never
// dialled, whether the first one's Base64 ends in fill characters or not.
void TstTapiClient::twoRequestsInOneRead_data() {
  // Each row is pushed in one write, so the client sees all its requests in a single read.
  QTest::addColumn<QByteArray>("bytes");
  // 16-byte payload: fill characters; 18 and 27 bytes: none.
  const QByteArray padded = sim::telephonyDialPacket("4001", "90212345678", {});
  const QByteArray plain = sim::telephonyDialPacket("4001", "9001011112222", {});
  const QByteArray plainCid = sim::telephonyDialPacket("4001", "9001099998888", "15881001");
  QTest::newRow("padded, then padded")
      << padded + sim::telephonyDialPacket("4001", "901011112222", "1001");
  QTest::newRow("padded, then unpadded") << padded + plain;
  QTest::newRow("unpadded, then unpadded") << plain + plainCid;
  QTest::newRow("unpadded with caller ID, then unpadded") << plainCid + plain;
  QTest::newRow("three unpadded") << plain + plain + plainCid;
}

// A multi-request read and then junk bytes must each log an error without dialling or dropping the
// connection. Only after that does a lone request dial, which shows the client recovered.
void TstTapiClient::twoRequestsInOneRead() {
  QFETCH(QByteArray, bytes);
  TapiOnSim t;
  QVERIFY(t.start());
  QTRY_COMPARE(t.sim.telephonyClients(), 1);
  QTRY_VERIFY(t.tapi->connectedToService());
  // The 11-digit number from 9 with no caller ID dials as "0212345678,", which is checked last.
  const QByteArray one = sim::telephonyDialPacket("4001", "90212345678", {});
  QCOMPARE(t.sim.pushBytes(bytes), 1);
  // The whole combined read gives one error, not one per request inside it.
  QTRY_COMPARE(t.consoleLog.size(), 1);
  QVERIFY(t.consoleLog[0].startsWith(QLatin1String("[Tapi Socket]Socket Read ERROR..!!!!")));
  QTest::qWait(200);
  QVERIFY(t.console.messages.isEmpty());
  // Binary junk: an error, and the connection stays.
  QCOMPARE(t.sim.pushBytes(QByteArray(70000, '\xff')), 1);
  // At least one more error is expected. The exact count isn't fixed, because 70000 bytes can
  // arrive in several reads.
  QTRY_VERIFY(t.consoleLog.size() >= 2);
  QTest::qWait(200);
  QVERIFY(t.tapi->connectedToService());
  // Each in its own read: both dial.
  QCOMPARE(t.sim.pushBytes(one), 1);
  QTRY_COMPARE(t.console.messages.size(), 1);
  QCOMPARE(t.console.messages[0].text, QStringLiteral("0212345678,"));
}

// freePort returns a port nobody listens on. With a 300 ms interval, the client should log at
// least two reconnect attempts within five seconds and stay disconnected.
void TstTapiClient::reconnectsWhileThePeerIsDown() {
  const quint16 port = quint16(freePort());  // nobody listens there yet
  QVERIFY(port);

  ConsoleStub console;
  // No log callback is given here, so the errors are checked in today's log.
  TThTCP_Tapi tapi(QStringLiteral("127.0.0.1"), QStringLiteral("4001"), console.handle(), {},
                   settingsFor(port, 300));
  QTRY_VERIFY_WITH_TIMEOUT(todaysLog().count(QStringLiteral("[Tapi Socket] ReConnect")) >= 2, 5000);
  QVERIFY(todaysLog().contains(QStringLiteral("[Tapi Socket]Error: ")));
  QVERIFY(!tapi.connectedToService());

  // The service comes up: the next attempt connects and requests flow.
  QTcpServer service;
  // The server listens on the same port the client keeps retrying, so the next attempt lands here
  // without the client being restarted.
  QVERIFY(service.listen(QHostAddress::LocalHost, port));
  QTRY_VERIFY_WITH_TIMEOUT(service.hasPendingConnections(), 5000);
  // The accepted socket is declared after the server, so it is destroyed first.
  std::unique_ptr<QTcpSocket> peer(service.nextPendingConnection());
  QTRY_VERIFY(tapi.connectedToService());
  // The three fields are extension, caller ID and number, in that order. The CR LF ends the
  // request the way the service does, and the expected text combines 0212345678 with 15881001
  // resolved from "1001".
  peer->write(cti::encodeTransfer(QStringLiteral("4001\x18"
                                                 "1001\x18"
                                                 "90212345678")) +
              "\r\n");
  QTRY_COMPARE(console.messages.size(), 1);
  QCOMPARE(console.messages[0].text, QStringLiteral("0212345678,15881001"));
}

// Each row pushes one dial request and shows either the numbers the console sent or, when the
// caller ID resolves to nothing, the dial dialog.
void TstTapiClient::consoleDialsOrOpensTheDialog_data() {
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("cid");
  QTest::addColumn<QString>("presented");  // empty: the dial dialog opens
  QTest::addColumn<QString>("dialled");
  // "1001" resolves through the directory to 15881001. The 11-digit number loses its leading 9.
  QTest::newRow("first entry's four digits") << "90212345678"
                                             << "1001"
                                             << "15881001"
                                             << "0212345678";
  // A long caller ID starting 02 is kept as it is. The 13 digits starting with 9 keep their last
  // 11.
  QTest::newRow("kept caller ID") << "9001012345678"
                                  << "0212345678"
                                  << "0212345678"
                                  << "01012345678";
  // With no caller ID to present, the console opens the dialog instead of dialling.
  QTest::newRow("unmatched four digits") << "90212345678"
                                         << "3003"
                                         << ""
                                         << "";
}

// The client's message is forwarded to the rig's window procedure, so the request goes through the
// console's real dial path against the simulator.
void TstTapiClient::consoleDialsOrOpensTheDialog() {
  QFETCH(QString, number);
  QFETCH(QString, cid);
  QFETCH(QString, presented);
  QFETCH(QString, dialled);
  CallRig rig;
  QStringList dialogPresets;
  // Each call records the preset it was given. Returning false closes the dialog without a dial,
  // so the dialog branch expects no dial request at all.
  rig.callHooks.dialDialog = [&](const QString &preset) {
    dialogPresets << preset;
    return false;  // the agent closes it
  };
  QVERIFY(rig.start());
  publishDirectory();  // the rig's login does not load one
  rig.state.login.ctiState = 3;
  ConsoleStub console;
  console.forward = [&](const Message &m) { return rig.dispatch->WndProc(m); };
  TThTCP_Tapi tapi(QStringLiteral("127.0.0.1"), rig.state.login.exten, console.handle(), {},
                   settingsFor(rig.sim.telephonyPort()));
  QTRY_VERIFY(tapi.connectedToService());
  // Clearing the rig's records first leaves only the requests caused by this push in rig.sent().
  rig.clearRecords();
  QCOMPARE(rig.sim.pushDial(rig.state.login.exten, number, cid), 1);
  QTRY_COMPARE(console.messages.size(), 1);
  // Filters the rig's records down to those with code 22200, whose first field is the dialled
  // number.
  auto makeCalls = [&] {
    QStringList out;
    for (const QString &r : rig.sent())
      if (r.startsWith(QLatin1String("22200,"))) out << r;
    return out;
  };
  // After the dialog opens, the extra wait makes sure no 22200 request slips out afterwards.
  if (presented.isEmpty()) {
    QTRY_COMPARE(dialogPresets.size(), 1);
    QTest::qWait(200);
    QVERIFY(makeCalls().isEmpty());
  } else {
    // One 22200 request carries the dialled number, and a 22100 request carries the presented
    // caller ID. The dialog never opens, and dialCid keeps the presented value.
    QTRY_COMPARE(makeCalls().size(), 1);
    QVERIFY2(makeCalls()[0].startsWith(CallRig::req(22200, dialled) + QLatin1Char(',')),
             qPrintable(makeCalls()[0]));
    QVERIFY(rig.sent().contains(CallRig::req(22100, presented)));
    QVERIFY(dialogPresets.isEmpty());
    QCOMPARE(rig.state.dial.dialCid, presented);
  }
  // In both branches the last tried caller ID equals the presented value. In the dialog case it is
  // empty.
  QCOMPARE(rig.state.settings.lastTryCid, presented);
}

QTEST_MAIN(TstTapiClient)
#include "tst_tapi_client.moc"
