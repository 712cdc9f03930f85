// Main event receiver: routing of stream messages, subscriptions, delivery to
// the console window over real ZeroMQ, silence windows and the stop flag.
#include <QtTest>
#include <atomic>
#include <memory>

#include "ChannelTestPeer.h"
#include "channels/uThAgent_ZMQ.h"

using namespace qv;
using namespace qv::chantest;

namespace {

// Maps an event code to its window message number: EV(30003) is WM_USER + 30003. The router yields
// EV(-1) for an empty or non-numeric code, and since the sum is unsigned it wraps to WM_USER - 1.
constexpr unsigned EV(int code) {
  return WM_USER + unsigned(code);
}

// A receiver thread on a test publisher, reporting to a recording window.
// Silence windows are long unless a test is about them.
struct Receiver {
  // Kept so that listening() can rebuild the same subscription prefixes that the thread was given.
  const QString key, exten;
  Publisher pub;
  Recorder window;
  LogLines log;
  // Shared with the thread through pointers in the params. The destructor waits for the thread to
  // end before these go away.
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  // Declared last so that it is destroyed first, before the atomics, recorder and log it points
  // into.
  std::unique_ptr<TThAgent_ZMQ> thread;

  // The defaults make a silent window last 100000 × 200 ms, about 20000 s, so silence notices
  // never appear unless a test asks for short windows.
  Receiver(const QString &key_, const QString &exten_, int recvTimeoutMs = 200,
           int windowReceives = 100000)
      : key(key_), exten(exten_) {
    EventReceiverParams p;
    p.serverIp = QStringLiteral("127.0.0.1");
    p.eventPort = pub.port();
    p.compKey = key;
    p.exten = exten;
    p.console = window.handle();
    p.stopFlag = &stop;
    p.running = &running;
    p.log = log.sink();
    p.recvTimeoutMs = recvTimeoutMs;
    p.windowReceives = windowReceives;
    thread = std::make_unique<TThAgent_ZMQ>(std::move(p));
    // The thread starts at once, but a ZeroMQ subscriber drops anything published before its
    // subscriptions reach the publisher. Tests therefore call listening() before publishing.
    thread->start();
  }
  ~Receiver() {
    stop = true;
    // The thread may be sending to the window: keep serving it meanwhile.
    QElapsedTimer t;
    t.start();
    // Waits in 10 ms slices and handles events in between, so that a send the thread is blocked on
    // can complete and the thread can reach its flag check. After 10 s the process aborts instead
    // of hanging.
    while (!thread->wait(10)) {
      if (t.elapsed() > 10000) qFatal("the event receiver did not end on its stop flag");
      QCoreApplication::processEvents();
    }
  }
  // Whether all subscriptions have reached the publisher.
  bool listening() {
    // The count is the number of prefixes for this key and extension, for example 20 for "dk01"
    // (two spellings × ten). waitSubscriptions returns only what has arrived, which may be fewer
    // if it times out.
    const int n = int(TThAgent_ZMQ::subscriptionPrefixes(key, exten).size());
    return pub.waitSubscriptions(n).size() >= n;
  }
};

std::unique_ptr<Receiver> makeReceiver(const QString &key, const QString &exten,
                                       int recvTimeoutMs = 200, int windowReceives = 100000) {
  return std::make_unique<Receiver>(key, exten, recvTimeoutMs, windowReceives);
}

}  // namespace

class TestThAgentZmq : public QObject {
  Q_OBJECT

 private slots:
  void routing_data();
  void routing();
  void subscriptions_data();
  void subscriptions();
  void delivery_data();
  void delivery();
  void stop_data();
  void stop();
  void silenceWindows_data();
  void silenceWindows();
  void idleCountClearedOnlyBySite_data();
  void idleCountClearedOnlyBySite();
  void setupFailureStillEnds();
};

// kind holds an EventRoute value. msg is checked only for Send, and text only when the route is
// not OtherSite.
void TestThAgentZmq::routing_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("exten");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("kind");
  QTest::addColumn<uint>("msg");
  QTest::addColumn<QString>("text");
  const int other = EventRoute::OtherSite, site = EventRoute::SiteOnly, send = EventRoute::Send;

  // Key matching ignores case. The text handed on is what follows the extension, starting with its
  // comma.
  QTest::newRow("upper-case key") << "dk01"
                                  << "4001"
                                  << "DK01,4001,30003,callid,ani,dnis,userdata" << send
                                  << uint(EV(30003)) << ",30003,callid,ani,dnis,userdata";
  QTest::newRow("mixed-case key") << "Dk01"
                                  << "4001"
                                  << "dK01,4001,30001,4001" << send << uint(EV(30001))
                                  << ",30001,4001";
  // Square brackets and braces around fields are stripped both from the text and before the code
  // is parsed.
  QTest::newRow("brackets and braces")
      << "dk01"
      << "4001"
      << "dk01,4001,[30005],{7}" << send << uint(EV(30005)) << ",30005,7";
  // A withheld caller written as "{}": the empty field stays in the text.
  QTest::newRow("bracketed ring with an empty caller")
      << "dk01"
      << "4001"
      << "dk01,4001,[30003],{C1},{},{0215881001},{C1~~0215881001~1001~0~0}" << send
      << uint(EV(30003)) << ",30003,C1,,0215881001,C1~~0215881001~1001~0~0";
  // An empty code field gives EV(-1), and the remaining fields stay as they were, so the text is
  // ",,30005,3".
  QTest::newRow("empty event code") << "dk01"
                                    << "4001"
                                    << "dk01,4001,,30005,3" << send << uint(EV(-1)) << ",,30005,3";
  // Leading blanks are skipped when the code is read but are kept in the text.
  QTest::newRow("code after blanks")
      << "dk01"
      << "4001"
      << "dk01,4001,  30004,c1" << send << uint(EV(30004)) << ",  30004,c1";
  QTest::newRow("code not a number") << "dk01"
                                     << "4001"
                                     << "dk01,4001,abc,1" << send << uint(EV(-1)) << ",abc,1";
  // With nothing after the extension the message is still sent, as EV(-1) with empty text.
  QTest::newRow("nothing after the extension") << "dk01"
                                               << "4001"
                                               << "dk01,4001" << send << uint(EV(-1)) << "";
  // Codes 30011 and 30012 come straight after the key and are sent without any extension. The text
  // is whatever follows the code.
  QTest::newRow("queue counters keep empty fields")
      << "dk01"
      << "4001"
      << "dk01,30012,1,5,,3,,0,0" << send << uint(EV(30012)) << ",1,5,,3,,0,0";
  QTest::newRow("queue information")
      << "dk01"
      << "4001"
      << "dk01,30011,[0215881001],{0101234}" << send << uint(EV(30011)) << ",0215881001,0101234";
  // "0" followed by this agent's extension marks an agent list, which is sent as EV(40001). Its
  // text is what follows that field.
  QTest::newRow("agent list") << "dk01"
                              << "4001"
                              << "dk01,04001,27000,{dk01-agent02},4002" << send << uint(EV(40001))
                              << ",27000,dk01-agent02,4002";
  // A SiteOnly route's text is the message with the key and its comma removed.
  QTest::newRow("agent list of another agent") << "dk01"
                                               << "4001"
                                               << "dk01,04002,27000" << site << 0u << "04002,27000";
  QTest::newRow("event of another agent")
      << "dk01"
      << "4001"
      << "dk01,4002,30003,c,a,d,u" << site << 0u << "4002,30003,c,a,d,u";
  // A site event that names no extension and is not 30011 or 30012 stays at site level.
  QTest::newRow("site event without extension")
      << "dk01"
      << "4001"
      << "dk01,30005,4002,7" << site << 0u << "30005,4002,7";
  QTest::newRow("another site") << "dk01"
                                << "4001"
                                << "zz09,4001,30003,c" << other << 0u << "";
  // The key must end at its ",": a key that begins another site's key, or the
  // other way round, takes none of that site's events.
  QTest::newRow("own key begins the other") << "dk0"
                                            << "4001"
                                            << "dk01,4001,30003,c" << other << 0u << "";
  QTest::newRow("other key begins the own") << "dk01"
                                            << "4001"
                                            << "dk0,4001,30003,c" << other << 0u << "";
  QTest::newRow("key without comma") << "dk01"
                                     << "4001"
                                     << "dk01" << other << 0u << "";
  QTest::newRow("empty message") << "dk01"
                                 << "4001"
                                 << "" << other << 0u << "";
  // Extensions of another length must end at a ",".
  QTest::newRow("3-character extension")
      << "dk01"
      << "401"
      << "dk01,401,30003,c" << send << uint(EV(30003)) << ",30003,c";
  QTest::newRow("3-character extension, longer one")
      << "dk01"
      << "401"
      << "dk01,4011,30003,c" << site << 0u << "4011,30003,c";
  QTest::newRow("5-character extension")
      << "dk01"
      << "40015"
      << "dk01,40015,[30006],c" << send << uint(EV(30006)) << ",30006,c";
  // The agent-list marker is "0" plus the extension at any length, so here it is "0401".
  QTest::newRow("3-character extension, agent list")
      << "dk01"
      << "401"
      << "dk01,0401,27000" << send << uint(EV(40001)) << ",27000";
  QTest::newRow("3-character extension, longer agent list")
      << "dk01"
      << "401"
      << "dk01,04011,27000" << site << 0u << "04011,27000";
}

void TestThAgentZmq::routing() {
  QFETCH(QString, key);
  QFETCH(QString, exten);
  QFETCH(QString, message);
  QFETCH(int, kind);
  QFETCH(uint, msg);
  QFETCH(QString, text);
  const EventRoute r = routeEventMessage(message, key, exten);
  QCOMPARE(int(r.kind), kind);
  // Only routes that send carry a message number, and only other-site routes carry no text.
  if (kind == EventRoute::Send) QCOMPARE(r.msg, msg);
  if (kind != EventRoute::OtherSite) QCOMPARE(r.text, text);
}

void TestThAgentZmq::subscriptions_data() {
  QTest::addColumn<QString>("key");
  // A key with letters is subscribed as written, in upper case and in lower case, with duplicates
  // removed. A key with no letters is subscribed once.
  QTest::addColumn<QStringList>("keys");  // key spellings subscribed
  QTest::newRow("lower-case key") << "dk01" << QStringList{"dk01", "DK01"};
  QTest::newRow("upper-case key") << "DK01" << QStringList{"DK01", "dk01"};
  QTest::newRow("mixed-case key") << "Dk01" << QStringList{"Dk01", "DK01", "dk01"};
  QTest::newRow("digits only") << "7001" << QStringList{"7001"};
}

void TestThAgentZmq::subscriptions() {
  QFETCH(QString, key);
  QFETCH(QStringList, keys);
  QStringList expected;
  // Each spelling gets ten prefixes: with the extension, with "0" plus the extension, and with
  // each of eight event codes.
  for (const QString &k : keys)
    for (const char *f : {"%1,4001", "%1,04001", "%1,30001", "%1,30002", "%1,30003", "%1,30004",
                          "%1,30005", "%1,30006", "%1,30011", "%1,30012"})
      expected << QString::fromLatin1(f).arg(k);

  auto r = makeReceiver(key, QStringLiteral("4001"));
  QStringList got = r->pub.waitSubscriptions(int(expected.size()));
  // Nothing beyond them arrives.
  got = r->pub.waitSubscriptions(int(expected.size()) + 1, 300);
  // Subscriptions can arrive in any order, so both lists are sorted before they are compared.
  got.sort();
  expected.sort();
  QCOMPARE(got, expected);
  QVERIFY(r->log.lines().contains(QStringLiteral("==ZeroMQ Start== ")));
}

void TestThAgentZmq::delivery_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("message");
  QTest::addColumn<uint>("msg");  // 0: the console gets nothing
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("logLine");  // must be in the log when not empty

  // A message for this agent is logged in full under "[Queue] : ", so the log line keeps the
  // original case of the key.
  QTest::newRow("upper-case key") << "dk01"
                                  << "DK01,4001,30003,callid,ani,dnis,userdata" << uint(EV(30003))
                                  << ",30003,callid,ani,dnis,userdata"
                                  << "[Queue] : DK01,4001,30003,callid,ani,dnis,userdata";
  QTest::newRow("lower-case key held upper")
      << "DK01"
      << "dk01,4001,30001,4001" << uint(EV(30001)) << ",30001,4001"
      << "";
  QTest::newRow("brackets and braces") << "dk01"
                                       << "dk01,4001,[30005],{7}" << uint(EV(30005)) << ",30005,7"
                                       << "";
  QTest::newRow("queue counters keep empty fields")
      << "dk01"
      << "dk01,30012,1,5,,3,,0,0" << uint(EV(30012)) << ",1,5,,3,,0,0"
      << "";
  QTest::newRow("queue information")
      << "dk01"
      << "dk01,30011,[0215881001],[0101234],[1001],[dk01-agent01|dk01-agent02]" << uint(EV(30011))
      << ",0215881001,0101234,1001,dk01-agent01|dk01-agent02"
      << "";
  {
    // Beyond any event of the server's: dropped where it arrives, logged by
    // its size and beginning; the next message still gets through.
    const QString head = QStringLiteral("dk01,4001,30003,");
    // The 16 header characters plus 1 << 20 = 1048576 'x' characters make the 1048592 bytes in the
    // log line. The line quotes only the first 200 characters.
    const QString huge = head + QString((1 << 20), QLatin1Char('x'));
    QTest::newRow("oversized message dropped")
        << "dk01" << huge << uint(0) << ""
        << "[Queue] : 너무 큰 메시지 버림 (1048592 bytes): " + huge.left(200);
  }
  QTest::newRow("agent list") << "dk01"
                              << "dk01,04001,27000,{dk01-agent02},4002,{0}" << uint(EV(40001))
                              << ",27000,dk01-agent02,4002,0"
                              << "";
  QTest::newRow("Korean user data") << "dk01"
                                    << "dk01,4001,30003,c9,0101234,0215881001,홍길동~100"
                                    << uint(EV(30003)) << ",30003,c9,0101234,0215881001,홍길동~100"
                                    << "[Queue] : dk01,4001,30003,c9,0101234,0215881001,홍길동~100";
  // The site-only text, which has the key removed, appears as a log line of its own.
  QTest::newRow("site event without extension is only logged") << "dk01"
                                                               << "dk01,30005,4002,7" << 0u << ""
                                                               << "30005,4002,7";
  QTest::newRow("another site") << "dk01"
                                << "zz09,4001,30003,c,a,d,u" << 0u << ""
                                << "";
  QTest::newRow("another agent of the site") << "dk01"
                                             << "dk01,4002,30003,c,a,d,u" << 0u << ""
                                             << "";
  QTest::newRow("own key begins the other") << "dk0"
                                            << "dk01,4001,30003,c,a,d,u" << 0u << ""
                                            << "";
  QTest::newRow("other key begins the own") << "dk01"
                                            << "dk0,4001,30003,c,a,d,u" << 0u << ""
                                            << "";
  // Even when case is ignored, "DK01," does not begin with "dk0,", so nothing is delivered.
  QTest::newRow("upper-case other key begins the own") << "dk0"
                                                       << "DK01,30012,1,2,3" << 0u << ""
                                                       << "";
}

void TestThAgentZmq::delivery() {
  QFETCH(QString, key);
  QFETCH(QString, message);
  QFETCH(uint, msg);
  QFETCH(QString, text);
  QFETCH(QString, logLine);

  auto r = makeReceiver(key, QStringLiteral("4001"));
  // Waits for the subscriptions first; otherwise the publisher could drop the message under test.
  QVERIFY(r->listening());
  r->pub.publish(message);
  // One message of the site after it: once it is in, the first has been dealt with.
  r->pub.publish(key + QStringLiteral(",30012,marker"));
  // QTRY keeps handling events until the marker has arrived with its own text, or until 5 s pass.
  QTRY_VERIFY_WITH_TIMEOUT(
      r->window.count(EV(30012)) >= 1 && r->window.seen.last().text == QLatin1String(",marker"),
      5000);

  // Expected: the routed message, if there is one, followed by the marker. A dropped message that
  // got through anyway would show up as an extra number.
  QList<unsigned> expected;
  if (msg) expected << msg;
  expected << EV(30012);
  QCOMPARE(r->window.numbers(), expected);
  if (msg) QCOMPARE(r->window.seen.first().text, text);
  if (!logLine.isEmpty()) QVERIFY2(r->log.lines().contains(logLine), qPrintable(logLine));
}

void TestThAgentZmq::stop_data() {
  QTest::addColumn<bool>("messageAfterStop");
  QTest::newRow("silent stream") << false;
  QTest::newRow("a message arrives") << true;
}

void TestThAgentZmq::stop() {
  QFETCH(bool, messageAfterStop);
  // Uses the default receive timeout, so the stop delay below is measured against the real
  // setting.
  const int timeout = EventReceiverParams::DEFAULT_RECV_TIMEOUT_MS;
  auto r = makeReceiver(QStringLiteral("dk01"), QStringLiteral("4001"), timeout);
  QVERIFY(r->listening());
  // The thread sets running once it is in its loop, so the flag is raised only after that point.
  QTRY_VERIFY(r->running.load());

  QElapsedTimer t;
  const QString late = QStringLiteral("dk01,4001,30003,c,a,d,u");
  QList<unsigned> expected;
  if (messageAfterStop) {
    // Raised while the thread waits in its send, so the next receive finds
    // the late message already there.
    r->window.onMessage = [&](const Message &m) {
      if (m.msg != EV(30001)) return;
      t.start();
      r->stop = true;
      r->pub.publish(late);
    };
    r->pub.publish(QStringLiteral("dk01,4001,30001,4001"));
    expected << EV(30001);
  } else {
    t.start();
    r->stop = true;
  }
  expected << TThAgent_ZMQ::WM_RECEIVER_END;
  // Allows three receive timeouts for the end notice to arrive.
  QTRY_COMPARE_WITH_TIMEOUT(r->window.count(TThAgent_ZMQ::WM_RECEIVER_END), 1, 3 * timeout);
  // Within one receive timeout, with room for a busy machine.
  QVERIFY2(t.elapsed() < timeout + 900, qPrintable(QString::number(t.elapsed())));
  QVERIFY(!r->running.load());
  QVERIFY(r->thread->wait(2000));
  // The message that arrived with the flag set is not handed on.
  QCOMPARE(r->window.numbers(), expected);

  const QStringList lines = r->log.lines();
  // The count logged is the cp949 byte size of the late message when one was received, and -1 when
  // the last receive timed out.
  const QString count =
      messageAfterStop ? QString::number(cp949::fromUnicode(late).size()) : QStringLiteral("-1");
  const QStringList tail{"[Queue] : Recve Count :" + count, "[Thread] OUT =========",
                         "[Thread]=================================================END========",
                         "[ThAgent_ZMQ] Shutdown."};
  // The log must end with exactly these four lines, in this order.
  QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
}

void TestThAgentZmq::silenceWindows_data() {
  QTest::addColumn<int>("recvTimeoutMs");
  QTest::addColumn<int>("windowReceives");
  // Short receive timeouts keep these rows quick to run.
  QTest::newRow("11 receives") << 30 << EventReceiverParams::DEFAULT_WINDOW_RECEIVES;
  QTest::newRow("3 receives") << 80 << 3;
}

void TestThAgentZmq::silenceWindows() {
  QFETCH(int, recvTimeoutMs);
  QFETCH(int, windowReceives);
  auto r =
      makeReceiver(QStringLiteral("dk01"), QStringLiteral("4001"), recvTimeoutMs, windowReceives);
  QVERIFY(r->listening());
  // Two network errors mean at least four silent windows have passed; the wait may take up to 20
  // s.
  QTRY_VERIFY_WITH_TIMEOUT(r->window.count(TThAgent_ZMQ::WM_NETWORK_ERROR) >= 2, 20000);

  // A notice per window, the network error after every second one.
  const QList<unsigned> seen = r->window.numbers().mid(0, 6);
  const unsigned W = TThAgent_ZMQ::WM_SILENT_WINDOW, E = TThAgent_ZMQ::WM_NETWORK_ERROR;
  QCOMPARE(seen, (QList<unsigned>{W, W, E, W, W, E}));
  // A window is `windowReceives` receive timeouts.
  const QList<Recorder::Seen> windows = r->window.of(W);
  // Windows 0 and 2 are two windows apart. With 3 receives of 80 ms, 2 × 3 × 80 = 480 ms, and the
  // 9/10 allowance gives a lower bound of 432 ms.
  const qint64 two = windows.at(2).atMs - windows.at(0).atMs;
  QVERIFY2(two >= 2 * windowReceives * recvTimeoutMs * 9 / 10, qPrintable(QString::number(two)));

  // Every receive of a silent stream logs its timeout; each window holds
  // exactly `windowReceives` of them, and the count restarts after two.
  const QString timeoutLine =
      QStringLiteral("Recv ====== @@@@@@@@ ===============>>>>>>>>>>>>>>>>> -1 이다");
  QStringList windowLines;
  int timeouts = 0;
  for (const QString &l : r->log.lines()) {
    if (l == timeoutLine) ++timeouts;
    if (!l.startsWith(QLatin1String("[Queue] : No Read Data."))) continue;
    // Each "No Read Data" line must come after exactly windowReceives timeout lines since the
    // previous one.
    QCOMPARE(timeouts, windowReceives);
    timeouts = 0;
    windowLines << l;
  }
  // The numbering goes 1, 2 and then starts again at 1 after each network error.
  QCOMPARE(windowLines.mid(0, 4),
           (QStringList{"[Queue] : No Read Data.[1]", "[Queue] : No Read Data.[2]",
                        "[Queue] : No Read Data.[1]", "[Queue] : No Read Data.[2]"}));
}

void TestThAgentZmq::idleCountClearedOnlyBySite_data() {
  QTest::addColumn<QString>("stream");
  QTest::addColumn<bool>("networkError");
  // "dk011," begins with "dk01" but has no comma right after it, so it belongs to another site.
  QTest::newRow("another site's messages") << "zz09,30012,1,2,3" << true;
  QTest::newRow("another site whose key begins with this one") << "dk011,30012,1,2,3" << true;
  QTest::newRow("this site's messages") << "dk01,30012,1,2,3" << false;
}

void TestThAgentZmq::idleCountClearedOnlyBySite() {
  QFETCH(QString, stream);
  QFETCH(bool, networkError);
  // Windows of 3 receives of at most 200 ms; a message every 20 ms.
  auto r = makeReceiver(QStringLiteral("dk01"), QStringLiteral("4001"), 200, 3);
  QVERIFY(r->listening());
  QElapsedTimer t;
  t.start();
  // Stops after 2500 ms or at the first network error. Even at the 600 ms maximum per window, 2500
  // ms covers more than the two windows a network error needs.
  while (t.elapsed() < 2500 && !r->window.count(TThAgent_ZMQ::WM_NETWORK_ERROR)) {
    r->pub.publish(stream);
    QTest::qWait(20);
  }
  // Windows passed either way; only this site's messages keep the link.
  QVERIFY(r->window.count(TThAgent_ZMQ::WM_SILENT_WINDOW) >= 1);
  QCOMPARE(r->window.count(TThAgent_ZMQ::WM_NETWORK_ERROR) > 0, networkError);
  // This site's 30012 messages reach the console, while other sites' messages are neither
  // delivered nor allowed to clear the count.
  QCOMPARE(r->window.count(EV(30012)) > 0, !networkError);
}

void TestThAgentZmq::setupFailureStillEnds() {
  Recorder window;
  LogLines log;
  std::atomic<bool> stop{false}, running{false};
  EventReceiverParams p;
  // An unparsable address makes setup fail before any receive happens.
  p.serverIp = QStringLiteral("not an address");  // connecting fails at once
  p.eventPort = 59401;
  p.compKey = QStringLiteral("dk01");
  p.exten = QStringLiteral("4001");
  p.console = window.handle();
  p.stopFlag = &stop;
  p.running = &running;
  p.log = log.sink();
  TThAgent_ZMQ thread(std::move(p));
  thread.start();
  // Even after a failed setup, the thread still posts its end notice and clears running.
  QTRY_COMPARE_WITH_TIMEOUT(window.count(TThAgent_ZMQ::WM_RECEIVER_END), 1, 5000);
  QVERIFY(thread.wait(2000));
  QVERIFY(!running.load());
  const QStringList lines = log.lines();
  // The error block is written as CRLF-separated lines and must hold a non-empty result.
  QVERIFY2(
      !lines.filter(QRegularExpression(QStringLiteral("^Main Queue ERROR\r\n\r\nResult : .+\r\n$")))
           .isEmpty(),
      qPrintable(lines.join(QLatin1Char('|'))));
  QCOMPARE(lines.last(), QStringLiteral("[ThAgent_ZMQ] Shutdown."));
}

QTEST_GUILESS_MAIN(TestThAgentZmq)
#include "tst_thagent_zmq.moc"
