// The demo page in a real browser: headless Chromium opens it from the
// bridge, the agent approves it, the page logs in and shows a ring from the
// simulator. The test drives and reads the page through the DevTools
// protocol and keeps a screenshot of it.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QWebSocket>

#include "host/web/WebBridge.h"
#include "platform/registry.h"
#include "tests/control/LoginE2E.h"
#include "tests/support/Processes.h"
#include "tests/web/WebPage.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;

namespace {

// One page target of the browser, driven over its DevTools WebSocket.
class DevTools {
 public:
  // Connects the message handler before opening the socket so no early reply is missed. Only
  // messages with an "id" are kept, stored by that id; DevTools events without one are dropped.
  // Returns whether the socket connected within 10 s.
  bool open(const QString &url) {
    QObject::connect(&m_ws, &QWebSocket::textMessageReceived, &m_ws, [this](const QString &t) {
      const QJsonObject m = QJsonDocument::fromJson(t.toUtf8()).object();
      if (m.contains("id")) m_replies.insert(m.value("id").toInt(), m);
    });
    m_ws.open(QUrl(url));
    return QTest::qWaitFor([this] { return m_ws.state() == QAbstractSocket::ConnectedState; },
                           10000);
  }

  // Each request gets the next id, and the call waits up to ms for the reply with that id. take()
  // removes it from m_replies. On a timeout it returns an empty object, so the callers below see
  // empty values rather than a failure.
  QJsonObject command(const QString &method, const QJsonObject &params = {}, int ms = 10000) {
    const int id = m_next++;
    m_ws.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
            .toJson(QJsonDocument::Compact)));
    (void)QTest::qWaitFor([&] { return m_replies.contains(id); }, ms);
    return m_replies.take(id);
  }

  // The value of a JavaScript expression in the page.
  QJsonValue eval(const QString &expression) {
    const QJsonObject r =
        command("Runtime.evaluate",
                {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    // The reply nests twice: the outer "result" is the protocol reply and the inner "result" is
    // the evaluated object. Its "value" is filled because returnByValue is set. A thrown
    // expression or a timeout yields an undefined value, which toBool() reads as false.
    return r.value("result").toObject().value("result").toObject().value("value");
  }

  bool waitFor(const QString &expression, int ms = 10000) {
    // Each poll is a full Runtime.evaluate round trip, so one slow reply can use up most of ms.
    return QTest::qWaitFor([&] { return eval(expression).toBool(); }, ms);
  }

  QWebSocket m_ws;
  // Replies waiting to be taken, keyed by request id; ids come from m_next, start at 1 and are
  // unique per DevTools object.
  QHash<int, QJsonObject> m_replies;
  int m_next = 1;
};

// JSON-encodes the string as a one-element array and strips the brackets, leaving a JavaScript
// string literal. For example, agent01 becomes ["agent01"] and then "agent01", so quotes or
// backslashes in a value stay inside the literal.
QString quoted(const QString &s) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

}  // namespace

class tst_web_browser : public QObject {
  Q_OBJECT

  test::LoginE2E e;
  QString chromium;

 private slots:
  void initTestCase() {
    QVERIFY(e.setUpCase());
    chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!chromium.isEmpty(), "chromium is not installed (scripts/setup installs it)");
  }

  void demoPageLogsInAndShowsARing() {
    // Removes any pairing kept from an earlier run, so the page must be approved again and exactly
    // one question box is expected below.
    registry::deleteKey(registry::Root::CurrentUser, host::webBridgeKey());
    QVERIFY(e.setUpTest("200"));
    ControlFixture f;
    QVERIFY(SUCCEEDED(f.create()));
    QVERIFY(SUCCEEDED(f.connectSink()));
    host::WebBridge bridge([&f] { return f.control.get(); });
    f.onEvent = [&bridge](DISPID id, DispParams &p) { bridge.relayEvent(id, p); };
    // Port 0 lets the system choose a free port, read back through bridge.port().
    QVERIFY(bridge.listen(0));  // no allowed Origins: only the bridge's own page
    test::MsgBoxRecorder boxes(IDYES);
    const QString page = QStringLiteral("http://127.0.0.1:%1/").arg(bridge.port());

    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    const QString profile = test::scratchRoot() + QStringLiteral("/chromium");
    // A fresh profile each run, so no state from an earlier browser session carries over.
    QDir(profile).removeRecursively();
    // With --remote-debugging-port=0 Chromium chooses its own DevTools port and announces it on
    // stderr; announcedPort reads it from there.
    browser.start(chromium,
                  {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                   "--no-first-run", "--no-default-browser-check", "--lang=ko-KR",
                   "--user-data-dir=" + profile, "--remote-debugging-port=0",
                   "--remote-debugging-address=127.0.0.1", "--window-size=1000,820", page});
    QVERIFY(browser.waitForStarted(10000));
    // Stops the browser on every exit, including the early returns of a failing QVERIFY.
    auto stopBrowser = qScopeGuard([&browser] { test::stopProcess(browser, 5000); });

    // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/..."
    QString err;
    const quint16 devPort = test::announcedPort(browser, QProcess::StandardError, 30000, &err);
    QVERIFY2(devPort, qPrintable(err.right(2000)));

    QNetworkAccessManager net;
    QString target;
    // Polls the DevTools target list until a page whose URL is exactly the bridge page appears.
    // Each request may wait 5 s, within 20 s in all.
    QVERIFY(QTest::qWaitFor(
        [&] {
          QNetworkReply *r = net.get(
              QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(devPort))));
          (void)QTest::qWaitFor([r] { return r->isFinished(); }, 5000);
          for (const QJsonValue &t : QJsonDocument::fromJson(r->readAll()).array()) {
            const QJsonObject o = t.toObject();
            if (o.value("type") == QLatin1String("page") && o.value("url").toString() == page)
              target = o.value("webSocketDebuggerUrl").toString();
          }
          r->deleteLater();
          return !target.isEmpty();
        },
        20000));
    DevTools dt;
    QVERIFY(dt.open(target));

    // The page pairs: the agent is asked once, in the program's own window.
    QVERIFY2(dt.waitFor("document.title === '상담 브리지 - ready'", 20000),
             qPrintable(dt.eval("document.title").toString()));
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes()[0].text.contains(page.chopped(1)));

    // The agent logs in from the page.
    dt.eval("document.getElementById('bInit').click()");
    QVERIFY(dt.waitFor("document.getElementById('result').textContent === 'Agent_Init {}'"));
    const QList<QPair<QString, QString>> fields = {{"eID", "agent01"},
                                                   {"ePWD", "demo1234"},
                                                   {"eEXT", "4001"},
                                                   {"eSERVER", "127.0.0.1"},
                                                   {"eCODE", "DEMO"}};
    // Values are assigned through JavaScript, with each one passed through quoted() as a string
    // literal.
    for (const auto &[id, value] : fields)
      dt.eval(QStringLiteral("document.getElementById('%1').value = %2").arg(id, quoted(value)));
    dt.eval("document.getElementById('bLogin').click()");
    QVERIFY(dt.waitFor(
        "document.getElementById('result').textContent === 'Agent_Login {\"nResult\":1}'"));
    QVERIFY2(dt.waitFor("document.title === '상담 브리지 - OnRX730_Connect'", 15000),
             qPrintable(dt.eval("document.title").toString()));
    QVERIFY(dt.eval("document.getElementById('events').textContent")
                .toString()
                .contains("OnRX730_Connect {\"nResultCode\":1}"));
    // The page's login reached the simulator exactly once.
    QCOMPARE(e.requests(test::LOGIN).size(), 1);

    // A ring from the simulator shows on the page.
    const QString callId = e.sim->ring("4001", "01012345678", "0215881002");
    QVERIFY(!callId.isEmpty());
    QVERIFY2(dt.waitFor("document.title === '상담 브리지 - OnRX730_Ring 01012345678'"),
             qPrintable(dt.eval("document.title").toString()));
    QCOMPARE(dt.eval("document.getElementById('callId').textContent").toString(), callId);
    QCOMPARE(dt.eval("document.getElementById('ani').textContent").toString(),
             QString("01012345678"));
    // The simulator was given 0215881002 as the called number; the page is expected to show
    // 15881002.
    QCOMPARE(dt.eval("document.getElementById('dnis').textContent").toString(),
             QString("15881002"));
    // The password typed into the form must not appear anywhere in the page's visible text.
    QVERIFY(!dt.eval("document.body.innerText").toString().contains("demo1234"));

    // The screenshot arrives base64-encoded in result.data; it is decoded and checked for the PNG
    // signature before being written.
    const QJsonObject shot = dt.command("Page.captureScreenshot", {{"format", "png"}});
    const QByteArray png =
        QByteArray::fromBase64(shot.value("result").toObject().value("data").toString().toLatin1());
    QVERIFY(png.startsWith("\x89PNG"));
    QFile out(test::scratchRoot() + QStringLiteral("/web-bridge-demo.png"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(png);
    out.close();
    qInfo("screenshot: %s", qPrintable(out.fileName()));

    // Short timeout: the scope guard still stops the process if the browser ignores this.
    dt.command("Browser.close", {}, 3000);
    // bridge is destroyed before f, and the handler holds a reference to bridge, so it is cleared
    // first.
    f.onEvent = nullptr;
  }
};

QTEST_MAIN(tst_web_browser)
#include "tst_web_browser.moc"
