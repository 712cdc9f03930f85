// Round trip of one CTI command: the console's request client against the
// simulator, beside raw persistent REQ/REP round trips in the same run and
// the one-context-and-socket-per-command way for reference.
//
//   bench_cti_roundtrip [N]     (N round trips per case, default 3000)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <zmq.hpp>

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "server/cti_sim/CtiSimulator.h"

using namespace qv;

namespace {

// Company key put into the login state that all three request clients share.
const QString KEY = QStringLiteral("dk01");
// Encoded once into `wire` for the raw cases, so their timings leave out the encoding.
const QString LIVE = QStringLiteral("22600,dk01,agent01,4001");

// Calls `f` n/10+1 times untimed, then n times timed, and returns the mean microseconds per call.
// For example, n = 600 gives 61 warm-up calls and 600 timed calls; a 30 ms total gives 50.0.
template <class F>
double usPer(int n, F &&f) {
  for (int i = 0; i < n / 10 + 1; ++i) f();  // warm-up
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) f();
  return double(t.nsecsElapsed()) / 1000.0 / n;
}

void report(const char *what, double us) {
  std::printf("%-58s %9.1f us\n", what, us);
}

// Sends one request and blocks for the reply. It counts as a success only if a reply arrives and
// `decodeTransfer` accepts it, so a garbled answer fails just like a missing one.
bool rawExchange(zmq::socket_t &s, const QByteArray &wire) {
  s.send(zmq::buffer(wire.constData(), size_t(wire.size())));
  zmq::message_t m;
  return bool(s.recv(m)) && cti::decodeTransfer(QByteArray(m.data<char>(), qsizetype(m.size())));
}

// A bare REP peer answering every request with the same encoded reply.
class EchoRep {
 public:
  explicit EchoRep(zmq::context_t &ctx) : m_sock(ctx, zmq::socket_type::rep) {
    m_sock.set(zmq::sockopt::linger, 0);
    m_sock.bind("tcp://127.0.0.1:*");
    const std::string ep = m_sock.get(zmq::sockopt::last_endpoint);
    port = std::stoi(ep.substr(ep.rfind(':') + 1));
    // The 50 ms poll lets the thread see `m_stop` within about one poll period, so the
    // destructor's join does not hang.
    m_thread = std::thread([this] {
      const QByteArray reply = cti::encodeTransfer(QStringLiteral("dk01,27000"));
      zmq::pollitem_t item{m_sock.handle(), 0, ZMQ_POLLIN, 0};
      while (!m_stop) {
        zmq::poll(&item, 1, std::chrono::milliseconds(50));
        zmq::message_t m;
        if ((item.revents & ZMQ_POLLIN) && m_sock.recv(m, zmq::recv_flags::dontwait))
          m_sock.send(zmq::buffer(reply.constData(), size_t(reply.size())));
      }
    });
  }
  ~EchoRep() {
    m_stop = true;
    m_thread.join();
  }
  int port = 0;

 private:
  zmq::socket_t m_sock;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // At least 10 round trips per case, so the per-round counts below never reach zero.
  const int n = argc > 1 ? std::max(10, atoi(argv[1])) : 3000;

  // The log files go into a temporary folder, which is removed when `scratch` goes out of scope at
  // the end of `main`.
  QTemporaryDir scratch;
  Log_SetFolder(scratch.path());

  sim::SimConfig cfg;
  cfg.requestPorts = {0, 0};
  cfg.statePort = 0;
  cfg.telephonyPort = -1;
  {
    // An event-port range away from the defaults: ask the kernel for a base.
    zmq::context_t probe;
    zmq::socket_t s(probe, zmq::socket_type::rep);
    s.set(zmq::sockopt::linger, 0);
    s.bind("tcp://127.0.0.1:*");
    const std::string ep = s.get(zmq::sockopt::last_endpoint);
    cfg.eventPortFirst = std::stoi(ep.substr(ep.rfind(':') + 1)) + 1;
    cfg.eventPortLast = cfg.eventPortFirst + 9;
  }
  cfg.queueIntervalMs = 0;
  cfg.stateIntervalMs = 0;
  sim::CtiSimulator sim(cfg);
  QString error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
    return 1;
  }
  const int port = sim.requestPorts().at(0);

  ConsoleState state;
  state.login.compKey = KEY;
  state.login.agentId = QStringLiteral("agent01");
  state.login.agentPwd = QStringLiteral("pw");
  state.login.exten = QStringLiteral("4001");
  state.login.serverIp = QStringLiteral("127.0.0.1");
  CtiHooks quiet;
  CtiHooks logged;
  logged.log = [](const QString &t) { Log_Write(0, t); };
  CtiRequestClient client(state, quiet);
  client.setRequestPorts(port, sim.requestPorts().at(1));
  const int eventPort = client.CTI_MQ_Login();
  // Login must return an event port inside the configured range, and one Live command must already
  // succeed before anything is timed.
  if (eventPort < cfg.eventPortFirst || client.CTI_MQ_Live() != 1) {
    std::fprintf(stderr, "login to the simulator failed (%d)\n", eventPort);
    return 1;
  }
  // Same state and ports as `client`; it differs only in its hooks, which write every line to the
  // log file.
  CtiRequestClient loggingClient(state, logged);
  loggingClient.setRequestPorts(port, sim.requestPorts().at(1));

  const QByteArray wire = cti::encodeTransfer(LIVE);
  const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
  zmq::context_t ctx;
  zmq::socket_t raw(ctx, zmq::socket_type::req);
  raw.set(zmq::sockopt::linger, 0);
  raw.connect(endpoint);
  // Declared after `ctx`, so its destructor stops and joins its thread before the context is torn
  // down.
  EchoRep echo(ctx);
  zmq::socket_t rawEcho(ctx, zmq::socket_type::req);
  rawEcho.set(zmq::sockopt::linger, 0);
  rawEcho.connect("tcp://127.0.0.1:" + std::to_string(echo.port));

  CtiRequestClient echoClient(state, quiet);
  // Both the main and the alternate port point at the same bare peer.
  echoClient.setRequestPorts(echo.port, echo.port);

  // Counts failures from warm-up and timed calls alike; any failure at all makes the exit code 1.
  int failures = 0;
  struct Case {
    const char *name;
    std::function<void()> run;
    int share;  // divides N: the slow reference case runs fewer times
    QList<double> rounds;
  };
  QList<Case> cases{
      {"raw persistent REQ/REP, simulator", [&] { failures += !rawExchange(raw, wire); }, 1, {}},
      {"client CTI_MQ_Live, simulator (no log)",
       [&] { failures += client.CTI_MQ_Live() != 1; },
       1,
       {}},
      {"client CTI_MQ_Live, simulator (log file written)",
       [&] { failures += loggingClient.CTI_MQ_Live() != 1; },
       1,
       {}},
      {"new context + REQ socket per command, simulator",
       [&] {
         zmq::context_t c;
         zmq::socket_t s(c, zmq::socket_type::req);
         s.set(zmq::sockopt::linger, 0);
         // Only this case sets a receive timeout, so a lost reply counts as a failure instead of
         // blocking for ever.
         s.set(zmq::sockopt::rcvtimeo, 2000);
         s.connect(endpoint);
         failures += !rawExchange(s, wire);
       },
       5,
       {}},
      {"raw persistent REQ/REP, bare REP peer",
       [&] { failures += !rawExchange(rawEcho, wire); },
       1,
       {}},
      {"client CTI_MQ_Live, bare REP peer (no log)",
       [&] { failures += echoClient.CTI_MQ_Live() != 1; },
       1,
       {}},
  };
  // Interleaved rounds, so a busy moment of the machine hits every case alike;
  // the median round is reported.
  const int rounds = 5;
  // Calls per round are max(10, n / rounds / share). With n = 3000 that is 600, or 120 for the
  // share-5 case.
  for (int r = 0; r < rounds; ++r)
    for (Case &c : cases) c.rounds << usPer(std::max(10, n / rounds / c.share), c.run);

  std::printf("CTI command round trip, N = %d per case, loopback, median of %d rounds\n", n,
              rounds);
  QList<double> med;
  for (Case &c : cases) {
    std::sort(c.rounds.begin(), c.rounds.end());
    // With five sorted rounds, index 2 is the median.
    med << c.rounds.at(rounds / 2);
    report(c.name, med.last());
  }
  // The indices follow the order of `cases`: the no-log client over raw persistent REQ, for the
  // simulator and then for the bare peer.
  std::printf("client / raw persistent: %.2f (simulator), %.2f (bare peer)\n", med[1] / med[0],
              med[5] / med[4]);
  if (failures) std::fprintf(stderr, "%d round trips failed\n", failures);
  sim.stop();
  return failures ? 1 : 0;
}
