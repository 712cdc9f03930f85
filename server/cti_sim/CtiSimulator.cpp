#include "server/cti_sim/CtiSimulator.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <zmq.hpp>

#include "common/CtiCodec.h"
#include "platform/textcodec.h"

namespace qv::sim {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

bool inCall(int state) {
  return (state >= 4 && state <= 8) || (state >= 21 && state <= 24);
}

// Consultations a supervisor may take over with ForceIntercept: inbound (4)
// and outbound (8, 22 to 24).
bool interceptable(int state) {
  return state == 4 || state == 8 || (state >= 22 && state <= 24);
}

// States an agent may ask for with AgentChangeState.
bool selectableState(int state) {
  return (state >= 1 && state <= 3) || (state >= 11 && state <= 18);
}

enum class CallKind { Inbound, Outbound, Internal };

}  // namespace

struct Agent;

struct Call {
  QString id, ani, dnis, serviceNo, userData;
  CallKind kind = CallKind::Inbound;
  std::weak_ptr<Agent> peer;  // the other agent of an internal call
  bool placed = false;        // dialled by this agent: the other party is the DNIS
  bool connected = false;
  bool held = false, muted = false;
  qint64 queuedSinceMs = 0;
};

// The number of whoever is on the other end; empty for a withheld caller.
QString otherParty(const Call &c) {
  return c.placed ? c.dnis : c.ani;
}

// A waiting call as it reaches an agent's phone.
Call callFromQueue(const QueuedCall &qc) {
  Call c;
  c.id = qc.callId;
  c.ani = qc.ani;
  c.dnis = qc.dnis;
  c.serviceNo = qc.serviceNo;
  c.queuedSinceMs = qc.sinceMs;
  return c;
}

struct Agent {
  QString key, id, ext, kind = QStringLiteral("agents");
  bool simulated = false;
  int state = 1;
  qint64 sinceMs = 0;
  int port = 0;
  quint64 seq = 0;  // bumped on every change that stales pending timers
  std::optional<Call> call;
  int stateBeforeCall = 3;
  int stateBeforePlay = 3;
  QString callerId;
};

// An agent who logged out stays in the agent list until a restart.
struct LoggedOutAgent {
  QString key, id, kind;
  qint64 sinceMs = 0;
};

struct RepSock {
  int port = 0;
  zmq::socket_t sock;
  bool pending = false;
  bool drop = false;
  Clock::time_point due;
  QByteArray reply;
};

class CtiSimulator::Impl {
 public:
  explicit Impl(SimConfig c) : cfg(std::move(c)), rng(cfg.seed) {}

  // ---- configuration & state (worker thread once running) ----------------
  SimConfig cfg;
  std::mt19937 rng;
  zmq::context_t ctx{1};
  std::vector<std::unique_ptr<RepSock>> reps;
  std::map<int, zmq::socket_t> pubs;  // event port -> PUB
  std::optional<zmq::socket_t> statePub;
  int boundStatePort = 0;
  int telListen = -1;
  int boundTelPort = 0;
  std::vector<int> telClients;
  Clock::time_point nextPushAt{};
  int wake[2] = {-1, -1};

  std::vector<std::shared_ptr<Agent>> agents;
  std::vector<LoggedOutAgent> loggedOut;
  std::map<QString, QList<QueuedCall>> queues;  // key -> waiting calls
  std::map<QString, bool> stateDirty;           // key -> publish soon
  bool silent = false;
  int delayMs = 0;
  int loginResult = 0;
  int logoutResult = 0;
  std::map<int, int> forcedResults;  // command code (0 = every command) -> result
  bool agentListInReply = true;

  std::multimap<Clock::time_point, std::function<void()>> timers;
  Clock::time_point nextQueueTick{}, nextStateTick{}, nextDemoTick{};

  // ---- cross-thread ------------------------------------------------------
  std::thread thread;
  std::thread::id loopId;
  std::atomic<bool> quit{false};
  std::atomic<bool> running{false};
  QMutex taskMutex;
  std::deque<std::function<void()>> tasks;
  bool accepting = false;
  mutable QMutex logMutex;
  QList<RequestRecord> records;
  std::function<void(const QString &)> sink;
  std::function<void(const CallLogEvent &)> callLogSink;

  // Runs f on the worker thread and waits for its result.
  template <class F>
  auto invoke(F &&f) -> decltype(f()) {
    using R = decltype(f());
    if (std::this_thread::get_id() == loopId) return f();
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto fut = task->get_future();
    {
      QMutexLocker lock(&taskMutex);
      if (!accepting) {
        lock.unlock();
        (*task)();
        return fut.get();
      }
      tasks.emplace_back([task] { (*task)(); });
    }
    const char b = 1;
    [[maybe_unused]] auto n = ::write(wake[1], &b, 1);
    return fut.get();
  }

  void log(const QString &line) {
    std::function<void(const QString &)> s;
    {
      QMutexLocker lock(&logMutex);
      s = sink;
    }
    if (s) s(QDateTime::currentDateTime().toString(QStringLiteral("[hh:mm:ss.zzz] ")) + line);
  }

  void after(int ms, std::function<void()> fn) {
    timers.emplace(Clock::now() + std::chrono::milliseconds(std::max(0, ms)), std::move(fn));
  }
  // A timer that only fires while the agent is unchanged since scheduling.
  void afterFor(const std::shared_ptr<Agent> &a, int ms, std::function<void(Agent &)> fn) {
    std::weak_ptr<Agent> w = a;
    const quint64 seq = a->seq;
    after(ms, [w, seq, fn = std::move(fn)] {
      if (auto p = w.lock(); p && p->seq == seq) fn(*p);
    });
  }
  int randBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // ---- start / stop ------------------------------------------------------
  bool bindZmq(zmq::socket_t &s, int port, int *bound) {
    try {
      const QString ep =
          QStringLiteral("tcp://%1:%2")
              .arg(cfg.bindAddress, port ? QString::number(port) : QStringLiteral("*"));
      s.bind(ep.toStdString());
      const std::string last = s.get(zmq::sockopt::last_endpoint);
      if (bound) *bound = QString::fromStdString(last).section(QLatin1Char(':'), -1).toInt();
      return true;
    } catch (const zmq::error_t &e) {
      log(QStringLiteral("bind %1 failed: %2").arg(port).arg(QString::fromUtf8(e.what())));
      return false;
    }
  }

  bool openTelephony(QString *error) {
    if (cfg.telephonyPort < 0) return true;
    telListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(telListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(quint16(cfg.telephonyPort));
    if (::inet_pton(AF_INET, cfg.bindAddress.toLatin1().constData(), &sa.sin_addr) != 1 ||
        ::bind(telListen, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
        ::listen(telListen, 8) != 0) {
      if (error)
        *error = QStringLiteral("telephony port %1: %2")
                     .arg(cfg.telephonyPort)
                     .arg(QString::fromLocal8Bit(strerror(errno)));
      ::close(telListen);
      telListen = -1;
      return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(telListen, reinterpret_cast<sockaddr *>(&sa), &len);
    boundTelPort = ntohs(sa.sin_port);
    return true;
  }

  bool open(QString *error) {
    for (int port : cfg.requestPorts) {
      auto r = std::make_unique<RepSock>();
      r->sock = zmq::socket_t(ctx, zmq::socket_type::rep);
      r->sock.set(zmq::sockopt::linger, 0);
      r->sock.set(zmq::sockopt::maxmsgsize, int64_t(cti::MAX_WIRE_BYTES));
      if (!bindZmq(r->sock, port, &r->port)) {
        if (error) *error = QStringLiteral("cannot bind request port %1").arg(port);
        return false;
      }
      reps.push_back(std::move(r));
    }
    statePub.emplace(ctx, zmq::socket_type::pub);
    statePub->set(zmq::sockopt::linger, 0);
    if (!bindZmq(*statePub, cfg.statePort, &boundStatePort)) {
      if (error) *error = QStringLiteral("cannot bind agent-state port %1").arg(cfg.statePort);
      return false;
    }
    if (!openTelephony(error)) return false;
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
      if (error) *error = QStringLiteral("pipe failed");
      return false;
    }
    return true;
  }

  void closeAll() {
    for (auto &r : reps) r->sock.close();
    reps.clear();
    pubs.clear();
    statePub.reset();
    for (int fd : telClients) ::close(fd);
    telClients.clear();
    if (telListen >= 0) ::close(telListen);
    telListen = -1;
    for (int &fd : wake) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  // ---- publishing ----------------------------------------------------------
  void sendPub(zmq::socket_t &s, const QString &text) {
    const QByteArray b = qv::cp949::fromUnicode(text);
    try {
      s.send(zmq::buffer(b.constData(), size_t(b.size())), zmq::send_flags::dontwait);
    } catch (const zmq::error_t &e) {
      log(QStringLiteral("publish failed: %1").arg(QString::fromUtf8(e.what())));
    }
  }

  void publishTo(const Agent &a, const QString &text) {
    if (a.simulated || !a.port || silent) return;
    auto it = pubs.find(a.port);
    if (it == pubs.end()) return;
    log(QStringLiteral("PUB %1 >> %2").arg(a.port).arg(text));
    sendPub(it->second, text);
  }

  void agentEvent(const Agent &a, int code, const QStringList &fields = {}) {
    publishTo(a, agentEventText(a.key, a.ext, code, fields, cfg.brackets));
  }

  void setState(Agent &a, int state) {
    a.state = state;
    a.sinceMs = nowMs();
    ++a.seq;
    agentEvent(a, E_STATE, {QString::number(state)});
    stateDirty[a.key] = true;
    if (state == 3 && !a.call) deliverForced(a);
  }

  // A call a forced transfer left waiting for this agent rings at him.
  void deliverForced(Agent &a) {
    auto &q = queues[a.key];
    for (int i = 0; i < q.size(); ++i) {
      if (!q.at(i).forced || q.at(i).agentIds != QStringList{a.id}) continue;
      const QueuedCall qc = q.takeAt(i);
      for (const auto &p : agents)
        if (p.get() == &a) ringAgent(p, callFromQueue(qc));
      publishQueue(a.key);
      return;
    }
  }

  QList<std::shared_ptr<Agent>> siteAgents(const QString &key) const {
    QList<std::shared_ptr<Agent>> out;
    for (const auto &a : agents)
      if (a->key == key) out << a;
    return out;
  }

  QueueCounters counters(const QString &key, const Agent *forAgent) const {
    QueueCounters c;
    for (const auto &a : agents) {
      if (a->key != key) continue;
      ++c.loggedIn;
      if (a->state == 3) ++c.waitingAgents;
      if (inCall(a->state)) ++c.busyAgents;
    }
    const auto it = queues.find(key);
    if (it != queues.end()) {
      c.waitingCustomers = int(it->second.size());
      for (const QueuedCall &q : it->second) {
        c.longestWaitSec = std::max(c.longestWaitSec, int((nowMs() - q.sinceMs) / 1000));
        if (forAgent && q.agentIds.contains(forAgent->id)) ++c.forMe;
      }
    }
    return c;
  }

  void publishQueue(const QString &key, const Agent *only = nullptr) {
    const auto it = queues.find(key);
    const QStringList info =
        queueInfoFields(key, it == queues.end() ? QList<QueuedCall>{} : it->second);
    for (const auto &a : agents) {
      if (a->key != key || a->simulated || (only && only != a.get())) continue;
      publishTo(*a, siteEventText(key, E_QUEUE_COUNTERS, queueCounterFields(counters(key, a.get())),
                                  cfg.brackets));
      publishTo(*a, siteEventText(key, E_QUEUE_INFO, info, cfg.brackets));
    }
  }

  void publishState(const QString &key) {
    stateDirty[key] = false;
    if (silent || !statePub) return;
    QList<AgentStateEntry> list;
    for (const auto &a : agents) {
      if (a->key != key || a->kind == QLatin1String("administrators")) continue;
      list << AgentStateEntry{a->id, a->ext, a->state, int((nowMs() - a->sinceMs) / 1000),
                              a->call && inCall(a->state) ? otherParty(*a->call) : QString()};
    }
    const QueueCounters c = counters(key, nullptr);
    sendPub(*statePub, agentStateText(key, c.loggedIn, c.waitingAgents, c.waitingCustomers, list));
  }

  QList<AgentListEntry> agentList(const QString &key) const {
    QList<AgentListEntry> out;
    for (const auto &a : agents) {
      if (a->key != key) continue;
      AgentListEntry e;
      e.agentId = a->id;
      e.kind = a->kind;
      e.exten = a->ext;
      e.state = a->state;
      e.seconds = int((nowMs() - a->sinceMs) / 1000);
      out << e;
    }
    // Extensions are taken at login, so one who logged out has none.
    for (const LoggedOutAgent &g : loggedOut) {
      if (g.key != key) continue;
      AgentListEntry e;
      e.agentId = g.id;
      e.kind = g.kind;
      e.loggedIn = false;
      e.state = 0;
      e.seconds = int((nowMs() - g.sinceMs) / 1000);
      out << e;
    }
    return out;
  }

  // ---- lookup --------------------------------------------------------------
  std::shared_ptr<Agent> byExt(const QString &ext, const QString &key = {}) const {
    for (const auto &a : agents)
      if (a->ext == ext && (key.isEmpty() || a->key == key)) return a;
    return nullptr;
  }
  std::shared_ptr<Agent> byId(const QString &key, const QString &id) const {
    for (const auto &a : agents)
      if (a->key == key && a->id == id) return a;
    return nullptr;
  }
  std::shared_ptr<Agent> loggedAgent(const Request &r) const {
    auto a = byExt(r.args.value(1), r.key);
    return a && a->id == r.args.value(0) && !a->simulated ? a : nullptr;
  }

  // ---- the phone model -----------------------------------------------------
  // Call IDs are call-log numbers, which the agent's log view keeps in 32
  // bits: ten digits from 1000000000 up, counted by one sequence for every
  // simulator of the process. It starts from the clock (four a second since
  // 2020: a restarted simulator goes on above the numbers it gave before) and
  // the process ID (programs started in the same second use lanes 4096 apart),
  // so simulators writing one call log do not reuse each other's numbers.
  static std::atomic<qint64> &callIdSequence() {
    static std::atomic<qint64> seq{(QDateTime::currentSecsSinceEpoch() - 1577836800) * 4 +
                                   qint64(::getpid() % 1024) * 4096};
    return seq;
  }
  QString newCallId() {
    constexpr qint64 first = 1000000000, span = 2147483647 - first;
    return QString::number(first + callIdSequence()++ % span);
  }

  // The call log of customers' calls; calls between two agents are none.
  void callLog(CallLogEvent::Step step, const Agent &a, const Call &c) {
    std::function<void(const CallLogEvent &)> s;
    {
      QMutexLocker lock(&logMutex);
      s = callLogSink;
    }
    if (!s || c.kind == CallKind::Internal) return;
    CallLogEvent e;
    e.step = step;
    e.key = a.key;
    e.callId = c.id;
    e.agentId = a.id;
    e.outbound = c.placed;
    e.ani = c.ani;
    e.dnis = c.dnis;
    e.serviceNo = c.serviceNo;
    e.connected = c.connected;
    e.atMs = nowMs();
    e.queuedMs = c.queuedSinceMs;
    s(e);
  }

  void ringAgent(const std::shared_ptr<Agent> &a, Call call) {
    if (call.id.isEmpty()) call.id = newCallId();
    if (call.userData.isEmpty()) {
      const int waited = call.queuedSinceMs ? int((nowMs() - call.queuedSinceMs) / 1000) : 0;
      call.userData =
          ringUserData(call.id, call.ani, call.dnis, call.serviceNo, waited, QStringLiteral("0"));
    }
    a->stateBeforeCall = inCall(a->state) || a->state == 25 ? 3 : a->state;
    a->call = call;
    callLog(CallLogEvent::Ring, *a, call);
    agentEvent(*a, E_RING, {call.id, call.ani, call.dnis, call.userData});
    setState(*a, 7);
    if (a->simulated) {
      afterFor(a, randBetween(1000, 3000), [this](Agent &x) { answerCall(x); });
    } else if (cfg.ringTimeoutMs > 0) {
      afterFor(a, cfg.ringTimeoutMs, [this](Agent &x) {
        log(QStringLiteral("ring on %1 not answered").arg(x.ext));
        const Call c = *x.call;
        endCall(x, true);
        if (c.kind == CallKind::Inbound && isDemo()) requeue(x.key, c);
      });
    }
  }

  void answerCall(Agent &a) {
    if (!a.call || a.state != 7) return;
    a.call->connected = true;
    if (a.call->kind == CallKind::Internal) {
      setState(a, 21);
      if (auto p = a.call->peer.lock(); p && p->call && p->call->id == a.call->id) {
        p->call->connected = true;
        setState(*p, 21);
      }
    } else {
      callLog(CallLogEvent::Answer, a, *a.call);
      setState(a, 4);
    }
    if (a.simulated) scheduleSimHangup(a);
  }

  void scheduleSimHangup(Agent &a) {
    for (const auto &p : agents)
      if (p.get() == &a)
        afterFor(p, randBetween(15000, 60000), [this](Agent &x) { endCall(x, false); });
  }

  // Ends the agent's call; `remote` when the far end (or the system) ended it.
  void endCall(Agent &a, bool remote) {
    if (!a.call) return;
    const Call c = *a.call;
    a.call.reset();
    callLog(CallLogEvent::End, a, c);
    if (remote) {
      if (cfg.endEvents != EndEvents::Only30004) agentEvent(a, E_CALL_END2, {c.id});
      if (cfg.endEvents != EndEvents::Only30006) agentEvent(a, E_CALL_END, {c.id});
    } else {
      agentEvent(a, cfg.endEvents == EndEvents::Only30006 ? E_CALL_END2 : E_CALL_END, {c.id});
    }
    int next = cfg.afterCallState;
    if (!c.connected || c.kind == CallKind::Internal) next = a.stateBeforeCall;
    setState(a, next);
    if (auto p = c.peer.lock(); p && p->call && p->call->id == c.id) endCall(*p, true);
    if (a.simulated) {
      for (const auto &p : agents)
        if (p.get() == &a && a.state != 3)
          afterFor(p, randBetween(4000, 12000), [this](Agent &x) { setState(x, 3); });
    }
  }

  QString ringByExt(const QString &ext, const QString &ani, const QString &dnis,
                    const QString &userData, QString *error) {
    auto a = byExt(ext);
    if (!a) {
      if (error) *error = QStringLiteral("no agent on %1").arg(ext);
      return {};
    }
    if (a->call || inCall(a->state) || a->state == 7) {
      if (error) *error = QStringLiteral("%1 is busy").arg(ext);
      return {};
    }
    Call c;
    c.ani = ani;
    c.dnis = dnis;
    c.serviceNo = dnis.right(4);
    c.userData = userData;
    ringAgent(a, c);
    return a->call->id;
  }

  // ---- requests --------------------------------------------------------------
  QString handle(int port, const QByteArray &wire, RequestRecord &rec) {
    rec.atMs = nowMs();
    rec.port = port;
    rec.wire = wire.left(4096);
    const auto text = cti::decodeTransfer(wire);
    if (!text) {
      log(QStringLiteral("REQ %1 << undecodable (%2 bytes)").arg(port).arg(wire.size()));
      return replyText({}, R_PARAM);
    }
    const Request r = parseRequest(*text);
    // The login carries the agent's password: never kept or logged in clear.
    rec.text = cti::maskSecrets(*text);
    if (r.code == LOGIN) rec.wire.clear();
    log(QStringLiteral("REQ %1 << %2").arg(port).arg(rec.text));
    rec.code = r.code;
    if (!r.ok) return replyText(r.key, r.errorResult);
    return dispatch(r);
  }

  QString dispatch(const Request &r) {
    const auto done = [&](int code) { return replyText(r.key, code); };
    if (r.code == LOGIN) return login(r);
    if (r.code == LOGOUT) {
      // A forced result refuses the logout: the agent stays logged in.
      if (logoutResult) return done(logoutResult);
      // Logging out an agent we do not know is still a success, so a client
      // that recovers after a server restart is not stuck retrying.
      if (auto a = loggedAgent(r)) removeAgent(a);
      return done(R_DONE);
    }
    // A forced answer refuses the command before it changes anything.
    if (auto it = forcedResults.find(r.code); it != forcedResults.end()) return done(it->second);
    if (auto it = forcedResults.find(0); it != forcedResults.end()) return done(it->second);
    auto a = loggedAgent(r);
    if (!a) return done(R_NOT_LOGGED);
    switch (r.code) {
      case LIVE:
        return done(R_DONE);
      case CHANGE_STATE: {
        bool ok = false;
        const int st = r.args.at(2).toInt(&ok);
        if (!ok) return done(R_PARAM);
        if (!selectableState(st)) return done(R_BAD_STATE);
        if (a->call || inCall(a->state) || a->state == 7 || a->state == 25)
          return done(R_CANT_CHANGE);
        setState(*a, st);
        return done(R_DONE);
      }
      case ANSWER:
        if (!a->call || a->state != 7) return done(R_CANT_ANSWER);
        answerCall(*a);
        return done(R_DONE);
      case HANGUP:
        if (!a->call) return done(R_CANT_ANSWER);
        endCall(*a, false);
        return done(R_DONE);
      case FORCE_HANGUP: {
        auto t = byId(r.key, r.args.at(2));
        if (!t) return done(R_NOT_LOGGED);
        if (!t->call) return done(R_CANT_ANSWER);
        endCall(*t, true);
        return done(R_DONE);
      }
      case HOLD:
      case MUTE:
        if (!a->call || !a->call->connected) return done(R_CANT_ANSWER);
        if (r.code == HOLD)
          a->call->held = !a->call->held;
        else
          a->call->muted = !a->call->muted;
        return done(R_DONE);
      case TRANSFER:
        return done(transfer(a, r.args.at(2), {}));
      case TRANSFER_QX:
        return done(transfer(a, r.args.at(3), r.args.at(2)));
      case FORCE_INTERCEPT: {
        // The customer rings on the supervisor's phone; the colleague keeps
        // the call until the ForceHangup that the client sends next.
        auto t = byId(r.key, r.args.at(2));
        if (!t) return done(R_NOT_LOGGED);
        if (!interceptable(t->state) || !t->call || t->call->kind == CallKind::Internal)
          return done(R_CANT_ANSWER);
        auto dest = byExt(r.args.at(3), r.key);
        if (!dest) dest = a;
        if (dest == t) return done(R_PARAM);
        if (dest->call || inCall(dest->state) || dest->state == 25) return done(R_EXT_BUSY);
        const Call &taken = *t->call;
        Call c;
        c.id = taken.id;
        c.ani = otherParty(taken);
        c.dnis = taken.placed ? taken.ani : taken.dnis;
        c.serviceNo = taken.serviceNo;
        c.queuedSinceMs = taken.queuedSinceMs;
        ringAgent(dest, c);
        return done(R_DONE);
      }
      case SET_CALLER_ID:
        a->callerId = r.args.at(2);
        return done(R_DONE);
      case MAKECALL:
        return done(makeCall(a, r.args.at(2)));
      case AGENT_LIST: {
        const auto list = agentList(r.key);
        publishTo(*a, agentListEventText(r.key, a->ext, list));
        // A server that sends the list on the event stream only.
        if (!agentListInReply) return done(R_DONE);
        return agentListReply(r.key, list);
      }
      case INTERCEPT_QX: {
        if (a->call || inCall(a->state) || a->state == 7 || a->state == 25) return done(R_EXT_BUSY);
        auto &q = queues[r.key];
        const QString want = r.args.at(3);
        for (int i = 0; i < q.size(); ++i) {
          if (q.at(i).ani != want) continue;
          const QueuedCall qc = q.takeAt(i);
          Call c = callFromQueue(qc);
          ringAgent(a, c);
          publishQueue(r.key);
          return done(R_DONE);
        }
        return done(R_QUEUE_GONE);
      }
      case PLAY_RECORD: {
        if (a->call || inCall(a->state) || a->state == 7) return done(R_EXT_BUSY);
        if (a->state != 25) a->stateBeforePlay = a->state;
        setState(*a, 25);
        afterFor(a, cfg.playbackMs, [this](Agent &x) { setState(x, x.stateBeforePlay); });
        return done(R_DONE);
      }
      case PLAY_RECORD_STOP:
        if (a->state == 25) setState(*a, a->stateBeforePlay);
        return done(R_DONE);
      default:
        return done(R_PARAM);
    }
  }

  QString login(const Request &r) {
    const auto done = [&](int code) { return replyText(r.key, code); };
    if (loginResult) return done(loginResult);
    const QString id = r.args.at(0), ext = r.args.at(2);
    if (!isDigits(ext)) return done(L_NO_EXTEN);
    auto onExt = byExt(ext, r.key);
    auto withId = byId(r.key, id);
    if ((onExt && onExt->id != id) || (withId && withId->ext != ext) || (onExt && onExt->simulated))
      return done(L_IN_USE);
    std::shared_ptr<Agent> a = onExt;
    if (!a) {
      int port = 0;
      for (int p = cfg.eventPortFirst; p <= cfg.eventPortLast && !port; ++p) {
        if (pubs.count(p)) continue;
        zmq::socket_t s(ctx, zmq::socket_type::pub);
        s.set(zmq::sockopt::linger, 0);
        if (bindZmq(s, p, nullptr)) {
          pubs.emplace(p, std::move(s));
          port = p;
        }
      }
      if (!port) return done(L_SYSTEM);
      a = std::make_shared<Agent>();
      a->key = r.key;
      a->id = id;
      a->ext = ext;
      a->port = port;
      agents.push_back(a);
      std::erase_if(loggedOut,
                    [&](const LoggedOutAgent &g) { return g.key == a->key && g.id == id; });
    }
    // A repeated login (client recovering) keeps the port but restarts the
    // agent as freshly logged in.
    if (a->call) endCall(*a, true);
    a->state = 1;
    a->sinceMs = nowMs();
    ++a->seq;
    stateDirty[a->key] = true;
    // Whatever is published before the client's subscriber has joined is
    // lost, so the confirmation waits for the settle delay.
    afterFor(a, cfg.settleMs, [this](Agent &x) {
      agentEvent(x, E_CONNECTED, {x.id});
      publishQueue(x.key, &x);
    });
    log(QStringLiteral("login %1/%2 -> event port %3").arg(id, ext).arg(a->port));
    return done(a->port);
  }

  void removeAgent(const std::shared_ptr<Agent> &a) {
    if (a->call) endCall(*a, true);
    ++a->seq;
    pubs.erase(a->port);
    std::erase(agents, a);
    loggedOut.push_back({a->key, a->id, a->kind, nowMs()});
    stateDirty[a->key] = true;
    log(QStringLiteral("logout %1/%2").arg(a->id, a->ext));
  }

  int transfer(const std::shared_ptr<Agent> &a, const QString &target, const QString &targetId) {
    if (!a->call || !a->call->connected) return R_CANT_ANSWER;
    std::shared_ptr<Agent> dest = targetId.isEmpty() ? nullptr : byId(a->key, targetId);
    if (!dest && target.size() <= 4) dest = byExt(target, a->key);
    if (dest) {
      if (dest == a) return R_PARAM;
      const bool busy = dest->call || inCall(dest->state) || dest->state == 7 || dest->state == 25;
      // A forced transfer (by agent ID) to a busy colleague waits in the
      // queue for him; the plain transfer is refused.
      if (busy && !targetId.isEmpty()) {
        QueuedCall q;
        q.callId = newCallId();
        q.ani = a->call->placed ? a->call->dnis : a->call->ani;
        q.dnis = a->call->placed ? a->call->ani : a->call->dnis;
        q.serviceNo = a->call->serviceNo;
        q.agentIds = QStringList{dest->id};
        q.sinceMs = nowMs();
        q.forced = true;
        endCall(*a, false);
        queues[a->key] << q;
        publishQueue(a->key);
        return R_DONE;
      }
      if (busy) return R_PHONE_BUSY;
      Call c = *a->call;
      c.id = newCallId();
      c.connected = false;
      c.userData.clear();
      c.peer.reset();
      endCall(*a, false);
      ringAgent(dest, c);
      return R_DONE;
    }
    if (target.size() <= 4 || !isDigits(target)) return R_NO_PHONE;
    endCall(*a, false);  // the call left the site
    return R_DONE;
  }

  int makeCall(const std::shared_ptr<Agent> &a, const QString &number) {
    if (!isDigits(number)) return R_PARAM;
    if (a->call || inCall(a->state) || a->state == 7 || a->state == 25) return R_EXT_BUSY;
    Call c;
    c.id = newCallId();
    c.ani = a->callerId.isEmpty() ? a->ext : a->callerId;
    c.dnis = number;
    c.placed = true;
    a->stateBeforeCall = a->state;
    auto callee = number.size() <= 4 ? byExt(number, a->key) : nullptr;
    if (number.size() <= 4 && (!callee || callee == a)) return R_NO_PHONE;
    if (callee &&
        (callee->call || inCall(callee->state) || callee->state == 7 || callee->state == 25))
      return R_PHONE_BUSY;
    c.kind = callee ? CallKind::Internal : CallKind::Outbound;
    c.peer = callee;
    a->call = c;
    callLog(CallLogEvent::Ring, *a, c);
    setState(*a, 22);
    if (callee) {
      Call in = c;
      in.ani = a->ext;
      in.placed = false;
      in.peer = a;
      ringAgent(callee, in);
    } else {
      afterFor(a, cfg.remoteAnswerMs, [this](Agent &x) {
        if (!x.call) return;
        x.call->connected = true;
        callLog(CallLogEvent::Answer, x, *x.call);
        setState(x, 8);
      });
    }
    return R_DONE;
  }

  // ---- the demo site ---------------------------------------------------------
  bool isDemo() const { return cfg.scenario == QLatin1String("demo"); }
  // "site": the demo's colleagues, changed only from outside (benchmarks).
  bool seedsSite() const { return isDemo() || cfg.scenario == QLatin1String("site"); }

  void seedDemo() {
    if (!seedsSite()) return;
    QStringList roster = cfg.demoAgents;
    if (roster.isEmpty())
      for (int i = 3; i <= 8; ++i)
        roster << QStringLiteral("agent%1:400%2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
    // The seed decides how the site looks at start and how it goes on.
    const int states[] = {3, 3, 3, 4, 4, 11, 12, 15};
    for (const QString &entry : roster) {
      auto a = std::make_shared<Agent>();
      a->key = cfg.demoKey;
      a->id = entry.section(QLatin1Char(':'), 0, 0);
      a->ext = entry.section(QLatin1Char(':'), 1, 1);
      a->simulated = true;
      a->state = states[randBetween(0, 7)];
      a->sinceMs = nowMs() - randBetween(0, 300) * 1000;
      if (a->state == 4) {
        Call c;
        c.id = newCallId();
        c.ani = demoAni();
        c.dnis = demoService().first;
        c.connected = true;
        a->call = c;
        agents.push_back(a);
        scheduleSimHangup(*a);
        continue;
      }
      agents.push_back(a);
      if (a->state != 3)
        afterFor(a, randBetween(5000, 30000), [this](Agent &x) { setState(x, 3); });
    }
    stateDirty[cfg.demoKey] = true;
  }

  QString demoAni() {
    return QStringLiteral("010%1%2").arg(randBetween(1000, 9999)).arg(randBetween(1000, 9999));
  }
  std::pair<QString, QString> demoService() {
    static const QStringList builtin{
        QStringLiteral("0215881001:1001"), QStringLiteral("0215881002:1002"),
        QStringLiteral("0215881003:1003"), QStringLiteral("0215881004:1004"),
        QStringLiteral("0215881005:1005"), QStringLiteral("0215881006:1006")};
    const QStringList &list = cfg.demoDnis.isEmpty() ? builtin : cfg.demoDnis;
    const QString e = list.at(randBetween(0, int(list.size()) - 1));
    const QString dnis = e.section(QLatin1Char(':'), 0, 0);
    const QString svc = e.section(QLatin1Char(':'), 1, 1);
    return {dnis, svc.isEmpty() ? dnis.right(4) : svc};
  }

  void requeue(const QString &key, const Call &c) {
    QueuedCall q;
    q.callId = c.id;
    q.ani = c.ani;
    q.dnis = c.dnis;
    q.serviceNo = c.serviceNo;
    q.sinceMs = c.queuedSinceMs ? c.queuedSinceMs : nowMs();
    for (const auto &a : siteAgents(key)) q.agentIds << a->id;
    queues[key].prepend(q);
    publishQueue(key);
  }

  void demoTick() {
    const QString key = cfg.demoKey;
    auto &q = queues[key];
    bool changed = false;
    if (q.size() < 10 && randBetween(0, 99) < 30) {
      QueuedCall c;
      c.callId = newCallId();
      c.ani = demoAni();
      std::tie(c.dnis, c.serviceNo) = demoService();
      c.sinceMs = nowMs();
      for (const auto &a : siteAgents(key))
        if (randBetween(0, 1) || !a->simulated) c.agentIds << a->id;
      q << c;
      changed = true;
    }
    // Callers give up after a minute or two.
    for (int i = int(q.size()) - 1; i >= 0; --i)
      if (nowMs() - q.at(i).sinceMs > 60000 + qint64(qHash(q.at(i).callId) % 60000)) {
        q.removeAt(i);
        changed = true;
      }
    // The longest-waiting free agent takes the oldest call.
    while (!q.isEmpty()) {
      std::shared_ptr<Agent> best;
      for (const auto &a : siteAgents(key))
        if (a->state == 3 && !a->call && (!best || a->sinceMs < best->sinceMs)) best = a;
      if (!best) break;
      const auto next =
          std::find_if(q.begin(), q.end(), [](const QueuedCall &c) { return !c.forced; });
      if (next == q.end()) break;
      const QueuedCall qc = *next;
      q.erase(next);
      Call c = callFromQueue(qc);
      static const char *classes[] = {"0", "0", "0", "100", "200", "300"};
      const int waited = int((nowMs() - qc.sinceMs) / 1000);
      c.userData = ringUserData(c.id, c.ani, c.dnis, c.serviceNo, waited,
                                QString::fromLatin1(classes[randBetween(0, 5)]));
      ringAgent(best, c);
      changed = true;
    }
    // Colleagues take breaks now and then.
    for (const auto &a : siteAgents(key)) {
      if (!a->simulated || a->state != 3 || randBetween(0, 999) >= 15) continue;
      const int br[] = {11, 12, 13, 14};
      setState(*a, br[randBetween(0, 3)]);
      afterFor(a, randBetween(20000, 90000), [this](Agent &x) { setState(x, 3); });
    }
    if (changed) publishQueue(key);
  }

  // ---- the loop ----------------------------------------------------------
  void acceptTelephony() {
    for (;;) {
      const int fd = ::accept4(telListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      telClients.push_back(fd);
      log(QStringLiteral("telephony client connected (%1)").arg(telClients.size()));
    }
  }

  void readTelephony(int fd) {
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      log(QStringLiteral("telephony client sent %1 bytes (ignored)").arg(n));
      return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    ::close(fd);
    std::erase(telClients, fd);
    log(QStringLiteral("telephony client left"));
  }

  int sendTelephony(const QByteArray &packet, const QString &what) {
    const auto now = Clock::now();
    // One request per read on the client side: space consecutive pushes.
    if (now < nextPushAt) {
      const int wait =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(nextPushAt - now).count());
      nextPushAt += std::chrono::milliseconds(150);
      after(wait, [this, packet, what] { writeTelephony(packet, what); });
      return int(telClients.size());
    }
    nextPushAt = now + std::chrono::milliseconds(150);
    return writeTelephony(packet, what);
  }

  int writeTelephony(const QByteArray &packet, const QString &what) {
    int sent = 0;
    for (int fd : std::vector<int>(telClients)) {
      if (::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) == packet.size()) {
        ++sent;
      } else {
        ::close(fd);
        std::erase(telClients, fd);
      }
    }
    log(QStringLiteral("TEL >> %1 to %2 client(s)").arg(what).arg(sent));
    return sent;
  }

  void receive(RepSock &r) {
    zmq::message_t msg;
    try {
      if (!r.sock.recv(msg, zmq::recv_flags::dontwait)) return;
      // A multi-part request is read whole; only its first part counts.
      zmq::message_t more;
      bool hasMore = msg.more();
      while (hasMore && r.sock.recv(more, zmq::recv_flags::dontwait)) hasMore = more.more();
    } catch (const zmq::error_t &e) {
      log(QStringLiteral("receive on %1 failed: %2").arg(r.port).arg(QString::fromUtf8(e.what())));
      return;
    }
    RequestRecord rec;
    QString reply;
    try {
      reply = handle(r.port, QByteArray(msg.data<char>(), qsizetype(msg.size())), rec);
    } catch (const std::exception &e) {
      log(QStringLiteral("request failed: %1").arg(QString::fromUtf8(e.what())));
      reply = replyText({}, R_ETC);
    }
    rec.reply = reply;
    r.reply = cti::encodeTransfer(reply);
    r.pending = true;
    r.drop = dropPorts.count(r.port) > 0;
    rec.dropped = r.drop;
    r.due = Clock::now() + std::chrono::milliseconds(r.drop ? cfg.dropHoldMs : delayMs);
    log(QStringLiteral("REP %1 >> %2%3")
            .arg(r.port)
            .arg(reply, r.drop ? QStringLiteral(" (dropped)") : QString()));
    {
      QMutexLocker lock(&logMutex);
      records << rec;
      if (records.size() > 5000) records.removeFirst();
    }
    flushReply(r, false);
  }

  // A REP socket must answer before it may read again; a dropped reply is
  // sent late, after the client has given up and closed its socket.
  void flushReply(RepSock &r, bool force) {
    if (!r.pending || (!force && Clock::now() < r.due)) return;
    try {
      r.sock.send(zmq::buffer(r.reply.constData(), size_t(r.reply.size())),
                  zmq::send_flags::dontwait);
    } catch (const zmq::error_t &e) {
      log(QStringLiteral("reply on %1 failed: %2").arg(r.port).arg(QString::fromUtf8(e.what())));
    }
    r.pending = false;
  }

  std::set<int> dropPorts;

  void runTasks() {
    char buf[64];
    while (::read(wake[0], buf, sizeof buf) > 0) {
    }
    std::deque<std::function<void()>> todo;
    {
      QMutexLocker lock(&taskMutex);
      todo.swap(tasks);
    }
    for (auto &t : todo) t();
  }

  void periodic() {
    const auto now = Clock::now();
    while (!timers.empty() && timers.begin()->first <= now) {
      auto fn = std::move(timers.begin()->second);
      timers.erase(timers.begin());
      fn();
    }
    for (auto &r : reps) flushReply(*r, false);
    std::set<QString> keys;
    for (const auto &a : agents) keys.insert(a->key);
    if (cfg.queueIntervalMs > 0 && now >= nextQueueTick) {
      nextQueueTick = now + std::chrono::milliseconds(cfg.queueIntervalMs);
      for (const QString &k : keys) publishQueue(k);
    }
    if (isDemo() && now >= nextDemoTick) {
      nextDemoTick = now + std::chrono::milliseconds(1000);
      demoTick();
    }
    if (cfg.stateIntervalMs > 0 && now >= nextStateTick) {
      nextStateTick = now + std::chrono::milliseconds(cfg.stateIntervalMs);
      for (const QString &k : keys) stateDirty[k] = true;
    }
    for (auto &[k, dirty] : stateDirty)
      if (dirty) publishState(k);
  }

  int pollTimeoutMs() const {
    auto next = Clock::now() + std::chrono::milliseconds(200);
    if (!timers.empty()) next = std::min(next, timers.begin()->first);
    for (const auto &r : reps)
      if (r->pending) next = std::min(next, r->due);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(ms, 0, 200));
  }

  void loop() {
    loopId = std::this_thread::get_id();
    while (!quit) {
      std::vector<zmq::pollitem_t> items;
      std::vector<RepSock *> repItems;
      for (auto &r : reps)
        if (!r->pending) {
          items.push_back({r->sock.handle(), 0, ZMQ_POLLIN, 0});
          repItems.push_back(r.get());
        }
      items.push_back({nullptr, wake[0], ZMQ_POLLIN, 0});
      if (telListen >= 0) items.push_back({nullptr, telListen, ZMQ_POLLIN, 0});
      const std::vector<int> clients = telClients;
      for (int fd : clients) items.push_back({nullptr, fd, ZMQ_POLLIN, 0});
      try {
        zmq::poll(items.data(), items.size(), std::chrono::milliseconds(pollTimeoutMs()));
      } catch (const zmq::error_t &e) {
        if (e.num() != EINTR)
          log(QStringLiteral("poll failed: %1").arg(QString::fromUtf8(e.what())));
      }
      size_t i = 0;
      for (; i < repItems.size(); ++i)
        if (items[i].revents & ZMQ_POLLIN) receive(*repItems[i]);
      if (items[i++].revents & ZMQ_POLLIN) runTasks();
      if (telListen >= 0 && (items[i++].revents & ZMQ_POLLIN)) acceptTelephony();
      for (int fd : clients)
        if (items[i++].revents & (ZMQ_POLLIN | ZMQ_POLLERR)) readTelephony(fd);
      periodic();
    }
    for (auto &r : reps) flushReply(*r, true);
  }

  void resetModel() {
    for (const auto &a : agents) ++a->seq;
    agents.clear();
    loggedOut.clear();
    pubs.clear();
    queues.clear();
    timers.clear();
    for (int fd : telClients) ::close(fd);
    telClients.clear();
    for (auto &r : reps) flushReply(*r, true);
    seedDemo();
  }
};

// ---- public API ---------------------------------------------------------------

CtiSimulator::CtiSimulator(SimConfig cfg) : d(std::make_unique<Impl>(std::move(cfg))) {}

CtiSimulator::~CtiSimulator() {
  stop();
}

bool CtiSimulator::start(QString *error) {
  if (d->running) return true;
  if (!d->open(error)) {
    d->closeAll();
    return false;
  }
  d->seedDemo();
  d->quit = false;
  {
    QMutexLocker lock(&d->taskMutex);
    d->accepting = true;
  }
  d->running = true;
  d->thread = std::thread([this] { d->loop(); });
  d->log(QStringLiteral("CTI simulator up: %1").arg(statusText()));
  return true;
}

void CtiSimulator::stop() {
  if (!d->running) return;
  d->quit = true;
  const char b = 1;
  [[maybe_unused]] auto n = ::write(d->wake[1], &b, 1);
  d->thread.join();
  {
    QMutexLocker lock(&d->taskMutex);
    d->accepting = false;
  }
  d->runTasks();
  d->loopId = {};
  d->agents.clear();
  d->loggedOut.clear();
  d->queues.clear();
  d->timers.clear();
  d->closeAll();
  d->running = false;
}

bool CtiSimulator::isRunning() const {
  return d->running;
}
SimConfig CtiSimulator::config() const {
  return d->invoke([this] { return d->cfg; });
}

QList<int> CtiSimulator::requestPorts() const {
  return d->invoke([this] {
    QList<int> out;
    for (const auto &r : d->reps) out << r->port;
    return out;
  });
}
int CtiSimulator::statePort() const {
  return d->boundStatePort;
}
int CtiSimulator::telephonyPort() const {
  return d->boundTelPort;
}

void CtiSimulator::setLogSink(std::function<void(const QString &)> sink) {
  QMutexLocker lock(&d->logMutex);
  d->sink = std::move(sink);
}

void CtiSimulator::setCallLogSink(std::function<void(const CallLogEvent &)> sink) {
  QMutexLocker lock(&d->logMutex);
  d->callLogSink = std::move(sink);
}

QString CtiSimulator::ring(const QString &ext, const QString &ani, const QString &dnis,
                           const QString &userData, QString *error) {
  QString err;
  const QString id = d->invoke([&] { return d->ringByExt(ext, ani, dnis, userData, &err); });
  if (error) *error = err;
  return id;
}

bool CtiSimulator::hangup(const QString &ext) {
  return d->invoke([&] {
    auto a = d->byExt(ext);
    if (!a || !a->call) return false;
    d->endCall(*a, true);
    return true;
  });
}

bool CtiSimulator::answer(const QString &ext) {
  return d->invoke([&] {
    auto a = d->byExt(ext);
    if (!a || !a->call || a->state != 7) return false;
    d->answerCall(*a);
    return true;
  });
}

bool CtiSimulator::setAgentState(const QString &ext, int state) {
  return d->invoke([&] {
    auto a = d->byExt(ext);
    if (!a) return false;
    d->setState(*a, state);
    return true;
  });
}

int CtiSimulator::setAgentStates(const QList<QPair<QString, int>> &extStates) {
  return d->invoke([&] {
    int n = 0;
    for (const auto &[ext, state] : extStates)
      if (auto a = d->byExt(ext)) {
        d->setState(*a, state);
        ++n;
      }
    return n;
  });
}

bool CtiSimulator::sendAgentEvent(const QString &ext, int code, const QStringList &fields) {
  return d->invoke([&] {
    auto a = d->byExt(ext);
    if (!a) return false;
    d->agentEvent(*a, code, fields);
    return true;
  });
}

void CtiSimulator::setQueue(const QString &key, const QList<QueuedCall> &calls) {
  d->invoke([&] {
    QList<QueuedCall> q = calls;
    for (QueuedCall &c : q) {
      if (c.callId.isEmpty()) c.callId = d->newCallId();
      if (!c.sinceMs) c.sinceMs = nowMs();
    }
    d->queues[key] = q;
    d->publishQueue(key);
    d->stateDirty[key] = true;
  });
}

void CtiSimulator::addQueuedCall(const QString &key, const QueuedCall &call) {
  QList<QueuedCall> q = queue(key);
  q << call;
  setQueue(key, q);
}

QList<QueuedCall> CtiSimulator::queue(const QString &key) const {
  return d->invoke([&] {
    const auto it = d->queues.find(key);
    return it == d->queues.end() ? QList<QueuedCall>{} : it->second;
  });
}

void CtiSimulator::silence(bool on) {
  d->invoke([&] { d->silent = on; });
}

bool CtiSimulator::dropReplies(int port, bool on) {
  return d->invoke([&] {
    bool known = false;
    for (const auto &r : d->reps) known = known || r->port == port;
    if (!known) return false;
    if (on)
      d->dropPorts.insert(port);
    else
      d->dropPorts.erase(port);
    return true;
  });
}

void CtiSimulator::delayReplies(int ms) {
  d->invoke([&] { d->delayMs = std::max(0, ms); });
}
void CtiSimulator::setSettleDelay(int ms) {
  d->invoke([&] { d->cfg.settleMs = std::max(0, ms); });
}
void CtiSimulator::setQueueInterval(int ms) {
  d->invoke([&] {
    d->cfg.queueIntervalMs = std::max(0, ms);
    d->nextQueueTick = Clock::now();
  });
}
void CtiSimulator::setBrackets(bool on) {
  d->invoke([&] { d->cfg.brackets = on; });
}
void CtiSimulator::setEndEvents(EndEvents e) {
  d->invoke([&] { d->cfg.endEvents = e; });
}
void CtiSimulator::setRingTimeout(int ms) {
  d->invoke([&] { d->cfg.ringTimeoutMs = std::max(0, ms); });
}
void CtiSimulator::setLoginResult(int code) {
  d->invoke([&] { d->loginResult = code; });
}
void CtiSimulator::setCommandResult(int command, int code) {
  d->invoke([&] {
    if (code == 0)
      d->forcedResults.erase(command);
    else
      d->forcedResults[command] = code;
  });
}
void CtiSimulator::clearCommandResults() {
  d->invoke([&] { d->forcedResults.clear(); });
}
void CtiSimulator::setAgentListInReply(bool on) {
  d->invoke([&] { d->agentListInReply = on; });
}

void CtiSimulator::setLogoutResult(int code) {
  d->invoke([&] { d->logoutResult = code; });
}
void CtiSimulator::restart() {
  d->invoke([&] {
    d->log(QStringLiteral("restart: every login and call is forgotten"));
    d->resetModel();
  });
}

int CtiSimulator::pushDial(const QString &ext, const QString &number, const QString &cid) {
  return d->invoke([&] {
    return d->sendTelephony(telephonyDialPacket(ext, number, cid),
                            QStringLiteral("dial %1 %2 %3").arg(ext, number, cid));
  });
}

int CtiSimulator::pushRaw(const QStringList &fields) {
  return d->invoke([&] {
    return d->sendTelephony(telephonyRawPacket(fields),
                            QStringLiteral("raw %1").arg(fields.join(QLatin1Char('|'))));
  });
}

int CtiSimulator::pushBytes(const QByteArray &bytes) {
  return d->invoke([&] {
    return d->writeTelephony(bytes, QStringLiteral("%1 bytes").arg(bytes.size()));
  });
}

int CtiSimulator::telephonyClients() const {
  return d->invoke([this] { return int(d->telClients.size()); });
}

QList<RequestRecord> CtiSimulator::receivedRequests() const {
  QMutexLocker lock(&d->logMutex);
  return d->records;
}

void CtiSimulator::clearReceivedRequests() {
  QMutexLocker lock(&d->logMutex);
  d->records.clear();
}

QList<AgentInfo> CtiSimulator::agents() const {
  return d->invoke([this] {
    QList<AgentInfo> out;
    for (const auto &a : d->agents) {
      AgentInfo i;
      i.key = a->key;
      i.agentId = a->id;
      i.exten = a->ext;
      i.simulated = a->simulated;
      i.state = a->state;
      i.eventPort = a->port;
      i.callerId = a->callerId;
      if (a->call) {
        i.callId = a->call->id;
        i.ani = a->call->ani;
        i.dnis = a->call->dnis;
        i.connected = a->call->connected;
        i.held = a->call->held;
        i.muted = a->call->muted;
      }
      out << i;
    }
    return out;
  });
}

std::optional<AgentInfo> CtiSimulator::agent(const QString &ext) const {
  for (const AgentInfo &i : agents())
    if (i.exten == ext) return i;
  return std::nullopt;
}

QString CtiSimulator::statusText() const {
  return d->invoke([this] {
    QStringList req;
    for (const auto &r : d->reps) req << QString::number(r->port);
    int logged = 0, queued = 0;
    for (const auto &a : d->agents) logged += a->simulated ? 0 : 1;
    for (const auto &[k, q] : d->queues) queued += int(q.size());
    return QStringLiteral(
               "req=%1 state=%2 tel=%3 events=%4-%5 agents=%6 simulated=%7 queued=%8 "
               "telephony-clients=%9 silence=%10 delay=%11 login-result=%12 logout-result=%13")
        .arg(req.join(QLatin1Char(',')))
        .arg(d->boundStatePort)
        .arg(d->boundTelPort)
        .arg(d->cfg.eventPortFirst)
        .arg(d->cfg.eventPortLast)
        .arg(logged)
        .arg(int(d->agents.size()) - logged)
        .arg(queued)
        .arg(d->telClients.size())
        .arg(d->silent ? QStringLiteral("on") : QStringLiteral("off"))
        .arg(d->delayMs)
        .arg(d->loginResult)
        .arg(d->logoutResult);
  });
}

}  // namespace qv::sim
