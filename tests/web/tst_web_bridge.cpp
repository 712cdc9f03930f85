// The web bridge with QtWebSockets' own client as the page: the control
// created as a host creates it, logged in against the simulator and the
// fixture database through the bridge; admission (Origin, pairing token,
// the agent's approval), bad input, and where the bridge listens.
#include <QtTest>

#include <QJsonArray>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <sys/resource.h>

#include "host/web/PairingsPanel.h"
#include "host/web/WebBridge.h"
#include "platform/registry.h"
#include "tests/control/LoginE2E.h"
#include "tests/support/Processes.h"
#include "tests/web/WebPage.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;
using qv::test::WebPage;

namespace {

const QString CRM = QStringLiteral("http://crm.test:8080");
const QString TOKEN = QStringLiteral("crm-token-0123456789abcdef");
const QString PASSWORD = QStringLiteral("demo1234");
constexpr int MAKECALL = 22200;

QJsonObject loginArgs(const QString &pwd = PASSWORD) {
  return {{"Login_ID", "agent01"},
          {"Login_PWD", pwd},
          {"Login_Exten", "4001"},
          {"Server_IP", "127.0.0.1"},
          {"SS_Code", "DEMO"}};
}

// The local addresses `ss -ltn` lists as listening on `port`.
QStringList listeningAddresses(quint16 port) {
  QProcess ss;
  ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH")});
  if (!ss.waitForFinished(5000)) return {QStringLiteral("<ss failed>")};
  QStringList addresses;
  for (const QString &line : QString::fromLatin1(ss.readAllStandardOutput()).split('\n')) {
    const QStringList cols = line.simplified().split(' ');
    if (cols.size() >= 4 && cols[3].endsWith(QStringLiteral(":%1").arg(port))) addresses << cols[3];
  }
  return addresses;
}

// Lines of `text` that contain `part`.
int linesWith(const QString &text, const QString &part) {
  int n = 0;
  for (const QString &line : text.split('\n'))
    if (line.contains(part)) ++n;
  return n;
}

// The host program serving the web bridge on a port of its choosing for
// pages of `origins`; with `files`, the desktop's limit of open files lowered
// to that (in the child only).
test::HostProcess::Options bridgeHost(const QString &origins, const QStringList &extra = {},
                                      rlim_t files = 0) {
  test::HostProcess::Options o;
  o.args = QStringList{"--web-bridge", "--web-port", "0", "--web-origins", origins} + extra;
  o.program = QStringLiteral(QV_HOST_PROGRAM);
  o.channels = QProcess::SeparateChannels;
  if (files > 0)
    o.childModifier = [files] {
      const rlimit r{files, files};
      setrlimit(RLIMIT_NOFILE, &r);
    };
  return o;
}

}  // namespace

class tst_web_bridge : public QObject {
  Q_OBJECT

  test::LoginE2E e;
  std::unique_ptr<ControlFixture> f;
  std::unique_ptr<host::WebBridge> bridge;
  std::unique_ptr<test::MsgBoxRecorder> boxes;
  int controlCalls = 0;  // requests that reached the control

  // A page of `origin` connected and paired with `token`.
  std::unique_ptr<WebPage> pairedPage(const QString &origin = CRM, const QString &token = TOKEN) {
    auto p = std::make_unique<WebPage>(origin);
    if (!p->open(bridge->port()) || !p->pair(token)) return nullptr;
    return p;
  }

  // Nothing ran: no request reached the control or the simulator, no event.
  void verifyNothingRan() {
    QCOMPARE(controlCalls, 0);
    QVERIFY(e.sim->receivedRequests().isEmpty());
    QVERIFY(f->events.isEmpty());
  }

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }

  void init() {
    registry::deleteKey(registry::Root::CurrentUser, host::webBridgeKey());
    QVERIFY(e.setUpTest("200"));
    f = std::make_unique<ControlFixture>();
    QVERIFY(SUCCEEDED(f->create()));
    QVERIFY(SUCCEEDED(f->connectSink()));
    controlCalls = 0;
    bridge = std::make_unique<host::WebBridge>([this] {
      ++controlCalls;
      return f->control.get();
    });
    f->onEvent = [this](DISPID id, DispParams &p) { bridge->relayEvent(id, p); };
    bridge->setAllowedOrigins({CRM});
    QVERIFY(bridge->listen(0));
    boxes = std::make_unique<test::MsgBoxRecorder>(IDYES);
  }

  void cleanup() {
    boxes.reset();
    if (f) f->onEvent = nullptr;
    bridge.reset();
    f.reset();
    e.sim.reset();
  }

  // Every method and property with its result, the call events to every
  // paired page with the dispatch interface's argument names and values.
  void methodsAndEventsReachEveryPage() {
    auto a = pairedPage();
    QVERIFY(a);
    QCOMPARE(boxes->boxes().size(), 1);
    QVERIFY(boxes->boxes()[0].text.contains(CRM));
    QCOMPARE(boxes->boxes()[0].flags & 0xF, unsigned(MB_YESNO));
    // The same Origin with its token again: no second question.
    auto b = pairedPage();
    QVERIFY(b);
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(bridge->pagesPaired(), 2);

    QJsonObject r = a->call("Agent_Init");
    QCOMPARE(r.value("type").toString(), QString("result"));
    QCOMPARE(r.value("ok").toBool(), true);

    r = a->call("Agent_Login", loginArgs());
    QCOMPARE(r.value("method").toString(), QString("Agent_Login"));
    QCOMPARE(r.value("out").toObject().value("nResult").toInt(-99), 1);
    for (WebPage *p : {a.get(), b.get()}) {
      QTRY_COMPARE_WITH_TIMEOUT(p->events("OnRX730_Connect").size(), 1, 8000);
      QCOMPARE(p->events("OnRX730_Connect")[0], QJsonObject({{"nResultCode", 1}}));
    }
    QCOMPARE(e.requests(test::LOGIN).size(), 1);

    // Dialling from the page: digits only, as the dispatch interface has it.
    e.sim->clearReceivedRequests();
    r = b->call("Make_Call", {{"caller_id", "010-9876-5432"}, {"dnis_id", "02-1234-5678"}});
    QCOMPARE(r.value("out").toObject().value("nResult").toInt(-99), 1);
    QCOMPARE(e.requests(MAKECALL).size(), 1);
    QVERIFY2(e.requests(MAKECALL)[0].text.contains(",01098765432,4,1,3"),
             qPrintable(e.requests(MAKECALL)[0].text));
    QTRY_COMPARE(e.sim->agent("4001")->state, 8);
    QVERIFY(e.sim->hangup("4001"));
    QTRY_COMPARE(a->events("OnRX730_Hangup").size(), 1);
    QCOMPARE(a->events("OnRX730_Hangup")[0], QJsonObject());

    const QString callId = e.sim->ring("4001", "01012345678", "0215881002");
    QVERIFY(!callId.isEmpty());
    for (WebPage *p : {a.get(), b.get()}) {
      QTRY_COMPARE(p->events("OnRX730_Ring").size(), 1);
      QCOMPARE(
          p->events("OnRX730_Ring")[0],
          QJsonObject({{"strCallID", callId}, {"strANI", "01012345678"}, {"strDNIS", "15881002"}}));
    }
    // What the host's own sink got, the pages got.
    const QList<test::FiredEvent> rings = f->eventsOf(dispid::OnRX730_Ring);
    QCOMPARE(rings.size(), 1);
    QCOMPARE(rings[0].args.value(1).toString(), QString("01012345678"));

    // Property1: a put is accepted and changes nothing.
    a->send({{"type", "put"}, {"id", 50}, {"name", "Property1"}, {"value", 7}});
    QCOMPARE(a->reply(50),
             QJsonObject({{"type", "result"}, {"id", 50}, {"name", "Property1"}, {"ok", true}}));
    a->send({{"type", "get"}, {"id", "g1"}, {"name", "Property1"}});
    const QJsonObject got = a->waitFor([](const QJsonObject &m) {
                               return m.value("id") == QLatin1String("g1");
                             }).value_or(QJsonObject{});
    QCOMPARE(got.value("ok").toBool(), true);
    QCOMPARE(got.value("value"), QJsonValue(0));

    r = a->call("Agent_Logout");
    QCOMPARE(r.value("out").toObject().value("nResult").toInt(-99), 1);
    for (WebPage *p : {a.get(), b.get()}) QTRY_COMPARE(p->events("OnRX730_Logout").size(), 1);
    QCOMPARE(e.requests(test::LOGOUT).size(), 1);

    // The password went in once and came out nowhere.
    for (WebPage *p : {a.get(), b.get()})
      for (const QString &t : p->texts) QVERIFY2(!t.contains(PASSWORD), qPrintable(t));
    QVERIFY(e.logText().contains("[WebBridge] Agent_Login from \"" + CRM + "\" nResult=1"));
    QVERIFY(!e.logText().contains(PASSWORD));
  }

  // The control's own checks of Make_Call come back to the page unchanged.
  void makeCallResults_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<int>("result");
    QTest::newRow("no digit to dial") << "abc"
                                      << "0212345678" << -1;
    QTest::newRow("empty number") << ""
                                  << "0212345678" << -1;
    QTest::newRow("no digit in the caller ID") << "01012345678"
                                               << "--" << -2;
    QTest::newRow("not logged in") << "01012345678"
                                   << "0212345678" << 0;
  }
  void makeCallResults() {
    QFETCH(QString, number);
    QFETCH(QString, cid);
    QFETCH(int, result);
    auto a = pairedPage();
    QVERIFY(a);
    QCOMPARE(a->call("Agent_Init").value("ok").toBool(), true);
    const QJsonObject r = a->call("Make_Call", {{"caller_id", number}, {"dnis_id", cid}});
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("out").toObject().value("nResult").toInt(-99), result);
    QCOMPARE(e.requests(MAKECALL).size(), 0);
  }

  // A page that fails a check is refused before any request runs, and the
  // refusal is logged with its Origin.
  void refusedBeforeAnythingRuns_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("hello");  // the first frame; empty: no hello at all
    QTest::addColumn<int>("answer");     // the agent's answer to the question
    QTest::addColumn<bool>("handshake");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Origin not allowed") << "http://evil.test"
                                        << "" << int(IDYES) << false << "not on the allowed list";
    QTest::newRow("no Origin") << ""
                               << "" << int(IDYES) << false << "not on the allowed list";
    QTest::newRow("allowed host, other port")
        << "http://crm.test:8081"
        << "" << int(IDYES) << false << "not on the allowed list";
    QTest::newRow("request without hello")
        << CRM << "" << int(IDYES) << true << "a request before pairing";
    QTest::newRow("hello without token")
        << CRM << R"({"type":"hello"})" << int(IDYES) << true << "no pairing token";
    QTest::newRow("token too short")
        << CRM << R"({"type":"hello","token":"abc"})" << int(IDYES) << true << "no pairing token";
    QTest::newRow("wrong token") << CRM
                                 << R"({"type":"hello","token":"someone-elses-token-000000"})"
                                 << int(IDYES) << true << "wrong pairing token";
    QTest::newRow("agent says no") << "http://crm2.test"
                                   << R"({"type":"hello","token":"crm2-token-0123456789"})"
                                   << int(IDNO) << true << "the agent did not approve the page";
  }
  void refusedBeforeAnythingRuns() {
    QFETCH(QString, origin);
    QFETCH(QString, hello);
    QFETCH(int, answer);
    QFETCH(bool, handshake);
    QFETCH(QString, reason);
    bridge->setAllowedOrigins({CRM, QStringLiteral("http://crm2.test")});
    // CRM is already paired, with TOKEN.
    registry::writeString(registry::Root::CurrentUser, host::webBridgeKey() + "\\Pairings", CRM,
                          test::pairingHash(TOKEN));
    boxes->queueAnswer(answer);
    const qsizetype logStart = e.logText().size();

    WebPage p(origin);
    QCOMPARE(p.open(bridge->port()), handshake);
    if (handshake) {
      if (!hello.isEmpty()) {
        p.ws.sendTextMessage(hello);
        (void)QTest::qWaitFor([&] { return p.closed; }, 2000);
      }
      p.send({{"type", "call"}, {"id", 1}, {"method", "Agent_Init"}});
      p.send({{"type", "call"}, {"id", 2}, {"method", "Agent_Login"}, {"args", loginArgs()}});
      QTRY_VERIFY(p.closed);
      const auto refusal = p.waitFor([](const QJsonObject &m) {
        return m.value("type") == QLatin1String("error") && m.value("id").isNull();
      });
      QVERIFY(refusal);
      QVERIFY2(
          QStringList({"not-paired", "token-refused"}).contains(refusal->value("code").toString()),
          qPrintable(refusal->value("code").toString()));
      QCOMPARE(p.ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
      // Nothing but the refusal came back.
      for (const QJsonObject &m : p.got)
        QVERIFY(QStringList({"error", "pairing"}).contains(m.value("type").toString()));
    }
    QTRY_VERIFY(e.logText().mid(logStart).contains(
        QStringLiteral("[WebBridge] refused Origin \"%1\": %2").arg(origin, reason)));
    QTest::qWait(300);
    verifyNothingRan();
    // Only a new Origin is asked about; a declined one is not remembered.
    QCOMPARE(boxes->boxes().size(), answer == IDNO ? 1 : 0);
    QCOMPARE(host::pairedOrigins(), QStringList{CRM});
  }

  // Bad input: an error to that page only, nothing runs, the page goes on.
  void badInputGetsAnError_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonValue>("id");
    const QJsonValue none = QJsonValue::Null;
    QTest::newRow("not JSON") << R"({"type":"call",)" << false << "bad-json" << none;
    QTest::newRow("not an object") << "[1,2]" << false << "bad-json" << none;
    QTest::newRow("binary frame") << "{}" << true << "bad-frame" << none;
    QTest::newRow("no id") << R"({"type":"call","method":"Agent_Init"})" << false << "bad-request"
                           << none;
    QTest::newRow("unknown type") << R"({"type":"jump","id":1})" << false << "bad-request"
                                  << QJsonValue(1);
    QTest::newRow("unknown method") << R"({"type":"call","id":2,"method":"Agent_Explode"})" << false
                                    << "unknown-method" << QJsonValue(2);
    QTest::newRow("form property as method") << R"({"type":"call","id":3,"method":"Visible"})"
                                             << false << "unknown-method" << QJsonValue(3);
    QTest::newRow("method name of other case")
        << R"({"type":"call","id":"x","method":"agent_init"})" << false << "unknown-method"
        << QJsonValue("x");
    QTest::newRow("number for a string")
        << R"({"type":"call","id":4,"method":"Make_Call","args":{"caller_id":1012345678,"dnis_id":"02"}})"
        << false << "bad-argument" << QJsonValue(4);
    QTest::newRow("missing argument")
        << R"({"type":"call","id":5,"method":"Make_Call","args":{"caller_id":"0101"}})" << false
        << "bad-argument" << QJsonValue(5);
    QTest::newRow("out parameter as argument")
        << R"({"type":"call","id":6,"method":"Agent_Logout","args":{"nResult":5}})" << false
        << "bad-argument" << QJsonValue(6);
    QTest::newRow("args not an object")
        << R"({"type":"call","id":7,"method":"Agent_Logout","args":[1]})" << false << "bad-argument"
        << QJsonValue(7);
    QTest::newRow("unknown property") << R"({"type":"get","id":8,"name":"Caption"})" << false
                                      << "unknown-property" << QJsonValue(8);
    QTest::newRow("put text") << R"({"type":"put","id":9,"name":"Property1","value":"7"})" << false
                              << "bad-argument" << QJsonValue(9);
    QTest::newRow("put fraction") << R"({"type":"put","id":10,"name":"Property1","value":1.5})"
                                  << false << "bad-argument" << QJsonValue(10);
    QTest::newRow("put beyond 32 bits")
        << R"({"type":"put","id":11,"name":"Property1","value":4294967296})" << false
        << "bad-argument" << QJsonValue(11);
    QTest::newRow("too large")
        << QString(
               R"({"type":"call","id":12,"method":"Make_Call","args":{"caller_id":"%1","dnis_id":"02"}})")
               .arg(QString(70000, QLatin1Char('1')))
        << false << "too-large" << none;
  }
  void badInputGetsAnError() {
    QFETCH(QString, frame);
    QFETCH(bool, binary);
    QFETCH(QString, code);
    QFETCH(QJsonValue, id);
    auto a = pairedPage();
    auto b = pairedPage();
    QVERIFY(a && b);
    const qsizetype aStart = a->got.size(), bStart = b->got.size();
    if (binary)
      a->ws.sendBinaryMessage(frame.toUtf8());
    else
      a->ws.sendTextMessage(frame);
    const auto err =
        a->waitFor([](const QJsonObject &m) { return m.value("type") == QLatin1String("error"); },
                   5000, aStart);
    QVERIFY(err);
    QCOMPARE(err->value("code").toString(), code);
    QCOMPARE(err->value("id"), id);
    QVERIFY(!err->value("message").toString().isEmpty());
    QCOMPARE(a->got.size(), aStart + 1);
    // Still usable, and the other page heard nothing.
    a->send({{"type", "get"}, {"id", 99}, {"name", "Property1"}});
    QCOMPARE(a->reply(99).value("ok").toBool(), true);
    QVERIFY(!a->closed);
    QCOMPARE(b->got.size(), bStart);
    QCOMPARE(controlCalls, 1);  // only the get
    QVERIFY(e.sim->receivedRequests().isEmpty());
  }

  // A frame beyond the hard limit closes that page only.
  void hugeFrameClosesOnlyThatPage() {
    auto a = pairedPage();
    auto b = pairedPage();
    QVERIFY(a && b);
    a->ws.sendTextMessage(QString(int(host::WebBridge::kHardFrameLimit) + 10, QLatin1Char('x')));
    QTRY_VERIFY(a->closed);
    QCOMPARE(a->ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    b->send({{"type", "get"}, {"id", 1}, {"name", "Property1"}});
    QCOMPARE(b->reply(1).value("ok").toBool(), true);
  }

  // A revoked Origin is cut off and must be approved again.
  void revokedPairingAsksAgain() {
    auto a = pairedPage();
    QVERIFY(a);
    // The agent revokes it in the host's panel.
    host::PairingsPanel panel;
    connect(&panel, &host::PairingsPanel::revoked, bridge.get(),
            &host::WebBridge::disconnectOrigin);
    auto *list = panel.findChild<QListWidget *>("lstPairedOrigins");
    auto *revoke = panel.findChild<QPushButton *>("bRevoke");
    QVERIFY(list && revoke);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), CRM);
    QVERIFY(!revoke->isEnabled());
    list->setCurrentRow(0);
    panel.resize(260, 200);
    panel.grab().save(test::scratchRoot() + "/pairings.png");
    revoke->click();
    QCOMPARE(list->count(), 0);
    QTRY_VERIFY(a->closed);
    QVERIFY(host::pairedOrigins().isEmpty());
    boxes->queueAnswer(IDNO);
    WebPage again(CRM);
    QVERIFY(again.open(bridge->port()));
    QVERIFY(!again.pair(TOKEN));
    QTRY_VERIFY(again.closed);
    QCOMPARE(boxes->boxes().size(), 2);
    // Declined: the Origin cannot ask again for a while.
    WebPage third(CRM);
    QVERIFY(third.open(bridge->port()));
    QVERIFY(!third.pair(TOKEN));
    QTRY_VERIFY(third.closed);
    QCOMPARE(boxes->boxes().size(), 2);
    QVERIFY(e.logText().contains("[WebBridge] refused Origin \"" + CRM +
                                 "\": the agent declined this Origin a moment ago"));
    verifyNothingRan();
  }

  // Requests run one at a time: a method that runs an event loop (as a
  // message box does) does not let another page's request start inside it.
  void requestsRunOneAtATime() {
    int depth = 0, deepest = 0;
    QStringList order;
    bridge = nullptr;  // rebuilt with a control getter that runs an event loop
    bridge = std::make_unique<host::WebBridge>([&] {
      deepest = std::max(deepest, ++depth);
      if (order.isEmpty()) QTest::qWait(300);
      order << QString::number(depth);
      --depth;
      return f->control.get();
    });
    bridge->setAllowedOrigins({CRM});
    QVERIFY(bridge->listen(0));
    auto a = pairedPage();
    auto b = pairedPage();
    QVERIFY(a && b);
    a->send({{"type", "get"}, {"id", 1}, {"name", "Property1"}});
    // One thread: b's request arrives while a's runs its event loop.
    b->send({{"type", "get"}, {"id", 2}, {"name", "Property1"}});
    a->send({{"type", "get"}, {"id", 3}, {"name", "Property1"}});
    QCOMPARE(b->reply(2).value("ok").toBool(), true);
    QCOMPARE(a->reply(3).value("ok").toBool(), true);
    QCOMPARE(a->reply(1).value("ok").toBool(), true);
    QCOMPARE(deepest, 1);
    QCOMPARE(order, QStringList({"1", "1", "1"}));
  }

  // The program itself: --web-bridge listens on 127.0.0.1 only, takes its
  // allowed Origins from --web-origins, relays through its own control.
  void programServesItsControl() {
    registry::writeString(registry::Root::CurrentUser, host::webBridgeKey() + "\\Pairings", CRM,
                          test::pairingHash(TOKEN));
    test::HostProcess program(bridgeHost("http://other.test " + CRM));
    QVERIFY(program.start());
    QProcess &host = program.process();
    QString out;
    const quint16 port = test::announcedPort(host, QProcess::StandardOutput, 20000, &out);
    QVERIFY2(port, qPrintable(out));
    QCOMPARE(listeningAddresses(port), QStringList{QStringLiteral("127.0.0.1:%1").arg(port)});

    WebPage evil(QStringLiteral("http://evil.test"));
    QVERIFY(!evil.open(port));
    WebPage p(CRM);
    QVERIFY(p.open(port));
    QVERIFY(p.pair(TOKEN));
    QCOMPARE(p.call("Agent_Init").value("ok").toBool(), true);
    // Nobody logged in: -2, and the logout event still comes.
    QCOMPARE(p.call("Agent_Logout").value("out").toObject().value("nResult").toInt(-99), -2);
    QTRY_COMPARE(p.events("OnRX730_Logout").size(), 1);
  }

  // Any local program can open connections with the bridge's own Origin and
  // say nothing. In a host allowed 256 open files: 300 such connections are
  // refused beyond the cap or closed by the hello deadline; the host lives,
  // the paired page goes on and a new page pairs afterwards.
  void silentConnectionsCannotExhaustTheHost() {
    registry::writeString(registry::Root::CurrentUser, host::webBridgeKey() + "\\Pairings", CRM,
                          test::pairingHash(TOKEN));
    const QString events = test::scratchRoot() + "/flood-events.txt";
    QFile::remove(events);
    test::HostProcess program(bridgeHost(CRM, {"--events", events}, 256));
    QVERIFY(program.start());
    QProcess &host = program.process();
    QString out;
    const quint16 port = test::announcedPort(host, QProcess::StandardOutput, 20000, &out);
    QVERIFY2(port, qPrintable(out));
    WebPage a(CRM);
    QVERIFY(a.open(port));
    QVERIFY(a.pair(TOKEN));

    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(port);
    std::vector<std::unique_ptr<QWebSocket>> silent;
    for (int i = 0; i < 300; ++i) {
      silent.push_back(std::make_unique<QWebSocket>(own));
      silent.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    }
    auto connected = [&] {
      int n = 0;
      for (const auto &s : silent)
        if (s->state() == QAbstractSocket::ConnectedState) ++n;
      return n;
    };
    auto settled = [&] {
      for (const auto &s : silent)
        if (s->state() != QAbstractSocket::ConnectedState &&
            s->state() != QAbstractSocket::UnconnectedState)
          return false;
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 4000);
    QCOMPARE(host.state(), QProcess::Running);
    QVERIFY2(connected() <= host::WebBridge::kMaxUnpaired, qPrintable(QString::number(connected())));
    QVERIFY(connected() > 0);
    // The paired page is served meanwhile.
    QCOMPARE(a.call("Agent_Init").value("ok").toBool(), true);
    // The deadline closes the silent ones; a new page gets in.
    QTRY_COMPARE_WITH_TIMEOUT(connected(), 0, host::WebBridge::kHelloDeadlineMs + 4000);
    WebPage b(CRM);
    QVERIFY(b.open(port));
    QVERIFY(b.pair(TOKEN));
    QCOMPARE(b.call("Agent_Logout").value("out").toObject().value("nResult").toInt(-99), -2);
    QCOMPARE(host.state(), QProcess::Running);
    QVERIFY(!a.closed);
    // Each kind of refusal once in the log, however many there were.
    QFile f(events);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    QCOMPARE(linesWith(log, "refused a connection: 16 connections are not paired yet"), 1);
    QCOMPARE(linesWith(log, "refused Origin \"" + own + "\": no hello within 5000 ms"), 1);
  }

  // At the caps a new connection is refused at once, paired Origin or not;
  // the paired pages keep their requests and events.
  void capsRefuseNewConnectionsAtOnce_data() {
    QTest::addColumn<int>("paired");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not paired") << 1 << "16 connections are not paired yet";
    QTest::newRow("in all") << host::WebBridge::kMaxConnections - host::WebBridge::kMaxUnpaired
                            << "64 connections are open";
  }
  void capsRefuseNewConnectionsAtOnce() {
    QFETCH(int, paired);
    QFETCH(QString, reason);
    // Not about the hello deadline: the silent pages stay for the whole test.
    qputenv("QV_WEB_HELLO_MS", "60000");
    bridge = std::make_unique<host::WebBridge>([this] { return f->control.get(); });
    qunsetenv("QV_WEB_HELLO_MS");
    bridge->setAllowedOrigins({CRM});
    QVERIFY(bridge->listen(0));
    registry::writeString(registry::Root::CurrentUser, host::webBridgeKey() + "\\Pairings", CRM,
                          test::pairingHash(TOKEN));
    const qsizetype logStart = e.logText().size();
    std::vector<std::unique_ptr<WebPage>> pages, silent;
    for (int i = 0; i < paired; ++i) {
      pages.push_back(pairedPage());
      QVERIFY(pages.back());
    }
    for (int i = 0; i < host::WebBridge::kMaxUnpaired; ++i) {
      silent.push_back(std::make_unique<WebPage>(CRM));
      QVERIFY(silent.back()->open(bridge->port()));
    }
    for (int i = 0; i < 3; ++i) {
      WebPage extra(CRM);
      QVERIFY(!extra.open(bridge->port()));
    }
    QCOMPARE(bridge->pagesPaired(), paired);
    bridge->relayEvent(dispid::OnRX730_Logout, {});
    for (auto &p : pages) {
      p->send({{"type", "get"}, {"id", 7}, {"name", "Property1"}});
      QCOMPARE(p->reply(7).value("ok").toBool(), true);
      QTRY_COMPARE(p->events("OnRX730_Logout").size(), 1);
    }
    for (auto &p : silent) QVERIFY(p->got.isEmpty());
    // One page fewer: one new page gets in.
    silent.back()->ws.abort();
    silent.pop_back();
    QTRY_COMPARE(bridge->connectionsOpen(), paired + host::WebBridge::kMaxUnpaired - 1);
    QVERIFY(pairedPage());
    QCOMPARE(linesWith(e.logText().mid(logStart), "[WebBridge] refused a connection: " + reason),
             1);
  }

  // A refusal is logged once a window with the count of its repeats after.
  void refusalsAreLoggedOncePerWindow() {
    qputenv("QV_WEB_QUIET_MS", "2000");
    bridge = std::make_unique<host::WebBridge>([this] { return f->control.get(); });
    qunsetenv("QV_WEB_QUIET_MS");
    QVERIFY(bridge->listen(0));
    const qsizetype logStart = e.logText().size();
    for (int i = 0; i < 12; ++i) {
      WebPage p(QStringLiteral("http://evil.test"));
      QVERIFY(!p.open(bridge->port()));
    }
    const QString line = "[WebBridge] refused Origin \"http://evil.test\": not on the allowed list";
    QCOMPARE(linesWith(e.logText().mid(logStart), line), 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        linesWith(e.logText().mid(logStart), line + " (11 times more in the last 2 s)"), 1, 5000);
    QCOMPARE(linesWith(e.logText().mid(logStart), line), 2);
  }

  // A page that reloads while its login waits in the database's error box:
  // the box's event loop frees the connection; the reply is dropped, other
  // pages go on.
  void pageGoneDuringABox() {
    auto a = pairedPage();
    auto b = pairedPage();
    QVERIFY(a && b);
    QCOMPARE(a->call("Agent_Init").value("ok").toBool(), true);
    int shown = 0;
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      ++shown;
      a->ws.abort();
      QTest::qWait(500);  // the agent reads the box; the bridge hears the close
      return int(IDOK);
    });
    auto restore = qScopeGuard([] { setMessageBoxResponder(nullptr); });
    const qsizetype logStart = e.logText().size();
    // The database listens on 127.0.0.1 only.
    QJsonObject args = loginArgs();
    args.insert("Server_IP", "127.0.0.2");
    a->send({{"type", "call"}, {"id", 1}, {"method", "Agent_Login"}, {"args", args}});
    QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 10000);
    QTRY_VERIFY(e.logText().mid(logStart).contains(
        "[WebBridge] Agent_Login from \"" + CRM +
        "\" nResult=-9; the page has gone, the reply is dropped"));
    QCOMPARE(bridge->pagesConnected(), 1);
    b->send({{"type", "get"}, {"id", 2}, {"name", "Property1"}});
    QCOMPARE(b->reply(2).value("ok").toBool(), true);
  }

  // Only 127.0.0.1 listens; the same port serves the demo page and the
  // client module, whose own Origin needs no allow-list entry.
  void loopbackOnlyAndTheDemoPage() {
    const quint16 port = bridge->port();
    QCOMPARE(listeningAddresses(port), QStringList{QStringLiteral("127.0.0.1:%1").arg(port)});

    // The bridge answers on this thread: wait with the event loop running.
    auto http = [port](const QByteArray &request) {
      QTcpSocket s;
      QByteArray all;
      QObject::connect(&s, &QTcpSocket::readyRead, &s, [&] { all += s.readAll(); });
      s.connectToHost(QHostAddress::LocalHost, port);
      s.write(request);
      (void)QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5000);
      return all;
    };
    QByteArray r = http("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY2(r.startsWith("HTTP/1.1 200 OK\r\n"), r.left(100).constData());
    QVERIFY(r.contains("Content-Type: text/html"));
    QVERIFY(r.contains("import { QuorvaneBridge } from \"./quorvane-bridge.js\""));
    r = http("GET /quorvane-bridge.js HTTP/1.1\r\n\r\n");
    QVERIFY2(r.startsWith("HTTP/1.1 200 OK\r\n"), r.left(100).constData());
    QVERIFY(r.contains("Content-Type: text/javascript"));
    QVERIFY(r.contains("export class QuorvaneBridge"));
    QVERIFY(http("GET /../../etc/passwd HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404"));
    QVERIFY(http("POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n").startsWith("HTTP/1.1 405"));

    bridge->setAllowedOrigins({});
    for (const QString &own : bridge->ownOrigins()) {
      WebPage p(own);
      QVERIFY2(p.open(port), qPrintable(own));
    }
    WebPage other(QStringLiteral("http://127.0.0.1:%1").arg(port == 1 ? 2 : 1));
    QVERIFY(!other.open(port));
    WebPage crm(CRM);
    QVERIFY(!crm.open(port));
  }
};

QTEST_MAIN(tst_web_bridge)
#include "tst_web_bridge.moc"
