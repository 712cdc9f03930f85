// The request/reply client under server faults, on loopback: replies that
// come after the client gave up, one server port frozen (SIGSTOP) while the
// other answers, both ports dead. Each command blocks its caller for at most
// one 2000 ms exchange, and an answer always belongs to its own request.
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <thread>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "common/CtiCodec.h"
#include "console/CtiRequestClient.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/ZmqTest.h"

using namespace qv;

namespace {

// One exchange's limit plus what set-up and a loaded machine add.
constexpr qint64 EXCHANGE_LIMIT_MS = CtiRequestClient::REPLY_TIMEOUT_MS + 600;

// A server port that answers request number n (counted over every port of
// the test) with result 27001 + n % 24: at once, or (held(n)) only when the
// next request reaches this port, just before that one's answer, which is
// the worst moment for a late reply.
class NumberingPeer {
 public:
  NumberingPeer(std::atomic<int> &counter, std::function<bool(int)> held)
      : m_counter(counter), m_held(std::move(held)), m_sock(m_ctx, zmq::socket_type::router) {
    m_sock.set(zmq::sockopt::linger, 0);
    port = test::bindLoopback(m_sock);
    m_thread = std::thread([this] { run(); });
  }
  ~NumberingPeer() {
    m_stop = true;
    m_thread.join();
  }
  static int resultFor(int n) { return 27001 + n % 24; }
  int port = 0;

 private:
  void answer(zmq::multipart_t &envelope, int n) {
    const QByteArray wire = cti::encodeTransfer(QStringLiteral("dk01,%1").arg(resultFor(n)));
    envelope.addstr(wire.toStdString());
    envelope.send(m_sock, int(zmq::send_flags::dontwait));  // to a client gone: dropped
  }
  void run() {
    std::vector<std::pair<zmq::multipart_t, int>> held;
    while (!m_stop) {
      zmq::pollitem_t item{m_sock.handle(), 0, ZMQ_POLLIN, 0};
      zmq::poll(&item, 1, std::chrono::milliseconds(10));
      if (!(item.revents & ZMQ_POLLIN)) continue;
      zmq::multipart_t msg(m_sock);
      msg.remove();  // the request itself; identity and delimiter stay
      const int n = m_counter++;
      for (auto &[envelope, k] : held) answer(envelope, k);
      held.clear();
      if (m_held(n))
        held.emplace_back(std::move(msg), n);
      else
        answer(msg, n);
    }
  }

  std::atomic<int> &m_counter;
  std::function<bool(int)> m_held;
  zmq::context_t m_ctx{1};
  zmq::socket_t m_sock;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The client with a console that records what it was told.
struct Console {
  ConsoleState state;
  QStringList logs;
  QStringList banners;
  std::unique_ptr<CtiRequestClient> client;

  Console(int first, int second) {
    state.login.compKey = QStringLiteral("dk01");
    state.login.agentId = QStringLiteral("agent01");
    state.login.agentPwd = QStringLiteral("pw");
    state.login.exten = QStringLiteral("4001");
    state.login.serverIp = QStringLiteral("127.0.0.1");
    CtiHooks h;
    h.log = [this](const QString &t) { logs << t; };
    h.banner = [this](const QString &html, int, const QColor &) { banners << html; };
    h.agentList = [](const QString &, int) { return 0; };
    h.startTimerClose = [](int) {};
    h.stopTimerLive = [] {};
    client = std::make_unique<CtiRequestClient>(state, h);
    client->setRequestPorts(first, second);
  }
  // Hold, timed.
  int hold(qint64 *ms) {
    QElapsedTimer t;
    t.start();
    const int r = client->CTI_MQ_Hold();
    *ms = t.elapsed();
    return r;
  }
};

// The simulator as its own process, serving one request port.
test::SimulatorProcess::Options oneRequestPort() {
  test::SimulatorProcess::Options o;
  o.requestPorts = {0};
  const int base = test::freePort();
  o.eventPorts = QStringLiteral("%1-%2").arg(base).arg(base + 4);
  return o;
}

}  // namespace

class tst_battery_cti : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }

  // Every third request is answered only after the client gave up on it,
  // right when a newer request reaches the same port: the newer request
  // gets its own result, the abandoned one -1.
  void lateReplyNeverAnswersANewerRequest() {
    std::atomic<int> counter{0};
    const auto held = [](int n) { return n % 3 == 0; };
    NumberingPeer a(counter, held), b(counter, held);
    Console con(a.port, b.port);
    QList<int> ports;
    for (int n = 0; n < 9; ++n) {
      ports << con.state.login.reqPort;
      qint64 ms = 0;
      const int r = con.hold(&ms);
      QVERIFY2(ms < EXCHANGE_LIMIT_MS, qPrintable(QString::number(ms)));
      QCOMPARE(r, n % 3 == 0 ? -1 : NumberingPeer::resultFor(n));
    }
    QCOMPARE(counter.load(), 9);
    // After each timeout the next request went to the other port, where the
    // one before the timeout had been answered: late replies met newer
    // requests on both ports.
    QCOMPARE(ports,
             QList<int>({a.port, b.port, b.port, b.port, a.port, a.port, a.port, b.port, b.port}));
  }

  // One port frozen, the other alive: the command that meets the frozen port
  // times out after one exchange and the next goes to the live port, which
  // serves from then on. Then the other way round, then both gone.
  void frozenPortThenDeadServer() {
    test::SimulatorProcess s1(oneRequestPort()), s2(oneRequestPort());
    QVERIFY(s1.start());
    QVERIFY(s2.start());
    const int p1 = s1.requestPorts().value(0), p2 = s2.requestPorts().value(0);
    QVERIFY(p1 > 0 && p2 > 0 && p1 != p2);
    Console con(p1, p2);
    qint64 ms = 0;
    QCOMPARE(con.client->CTI_MQ_Live(), 27015);  // answered: nobody logged in
    QCOMPARE(con.state.login.reqPort, p1);

    QVERIFY(s1.freeze());
    QList<int> results;
    for (int i = 0; i < 4; ++i) {
      results << con.hold(&ms);
      QVERIFY2(ms < EXCHANGE_LIMIT_MS, qPrintable(QString::number(ms)));
    }
    QCOMPARE(results, QList<int>({-1, 27015, 27015, 27015}));
    QCOMPARE(con.state.login.reqPort, p2);
    QCOMPARE(con.banners.size(), 1);  // the network banner of the timed-out one

    // The frozen one thaws, the live one freezes: the requests it holds are
    // answered to clients long gone, and the next command moves over.
    s1.thaw();
    QVERIFY(s2.freeze());
    results.clear();
    for (int i = 0; i < 3; ++i) {
      results << con.hold(&ms);
      QVERIFY2(ms < EXCHANGE_LIMIT_MS, qPrintable(QString::number(ms)));
    }
    QCOMPARE(results, QList<int>({-1, 27015, 27015}));
    QCOMPARE(con.state.login.reqPort, p1);

    // Both gone: every command costs one exchange and switches the port.
    s1.kill();
    s2.kill();
    QList<int> ports;
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(con.hold(&ms), -1);
      QVERIFY2(ms < EXCHANGE_LIMIT_MS, qPrintable(QString::number(ms)));
      ports << con.state.login.reqPort;
    }
    QCOMPARE(ports, QList<int>({p2, p1, p2, p1}));
    QCOMPARE(con.client->openSockets(), 0);
  }
};

QTEST_MAIN(tst_battery_cti)
#include "tst_battery_cti.moc"
