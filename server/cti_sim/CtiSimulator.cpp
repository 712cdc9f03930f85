/*
 * Wires the simulator's parts together and runs them on one thread. Impl owns the SimLoop and the
 * models and channels built on it. Its run loop polls the request sockets, the wake pipe and the
 * telephony sockets, then calls periodic for timers, due replies and timed publications. Nearly
 * every public method passes its work to loop.invoke rather than touching the parts directly.
 * start seeds the site and starts the thread; stop raises quit, joins and clears the model.
 */
#include "server/cti_sim/CtiSimulator.h"

#include <set>

#include "server/cti_sim/CallRequests.h"
#include "server/cti_sim/CommandChannel.h"
#include "server/cti_sim/DemoSite.h"
#include "server/cti_sim/EventStreams.h"
#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/QueueModel.h"
#include "server/cti_sim/SessionRequests.h"
#include "server/cti_sim/SimLoop.h"
#include "server/cti_sim/TelephonyService.h"

namespace qv::sim {

// The parts, and the one poll loop that serves their sockets and timers.
class CtiSimulator::Impl {
 public:
  explicit Impl(SimConfig c) : loop(std::move(c)) {
    // The callbacks link the models. A freed agent gets any forced call waiting for him, and an
    // unanswered ring returns to the queue only on the demo site.
    phones.onAgentFree = [this](Agent &a) { queue.deliverForced(a); };
    phones.onRingUnanswered = [this](const QString &key, const Call &c) {
      if (site.isDemo()) queue.requeue(key, c);
    };
  }

  // Members are built in this order, and each takes references to the ones above it, so the order
  // must stay.
  SimLoop loop;
  EventStreams streams{loop};
  PhoneModel phones{loop, streams};
  QueueModel queue{loop, streams, phones};
  DemoSite site{loop, streams, phones, queue};
  SessionRequests session{loop, streams, phones, queue};
  CallRequests calls{loop, phones, queue};
  CommandChannel commands{loop, phones, session, calls};
  TelephonyService telephony{loop};
  Clock::time_point nextQueueTick{}, nextStateTick{}, nextDemoTick{};

  bool open(QString *error) {
    if (!commands.open(error) || !streams.openStatePort(error) || !telephony.open(error))
      return false;
    if (!loop.openWake()) {
      if (error) *error = QStringLiteral("pipe failed");
      return false;
    }
    return true;
  }

  void closeAll() {
    commands.close();
    streams.closeAll();
    telephony.close();
    loop.closeWake();
  }

  void periodic() {
    const auto now = Clock::now();
    // Timers run first, then due replies, then the timed publications.
    loop.runDueTimers(now);
    commands.flushReplies(false);
    std::set<QString> keys;
    // Keys come from every agent, simulated or not, so a key with no agent gets no queue or state
    // publication from this pass.
    for (const auto &a : phones.all()) keys.insert(a->key);
    if (loop.cfg.queueIntervalMs > 0 && now >= nextQueueTick) {
      // The next tick counts from now, not from the last tick, so a late pass does not fire
      // several ticks to catch up.
      nextQueueTick = now + std::chrono::milliseconds(loop.cfg.queueIntervalMs);
      for (const QString &k : keys) queue.publish(k);
    }
    if (site.isDemo() && now >= nextDemoTick) {
      // The demo site ticks once a second, on the demo site only.
      nextDemoTick = now + std::chrono::milliseconds(1000);
      site.tick();
    }
    if (loop.cfg.stateIntervalMs > 0 && now >= nextStateTick) {
      nextStateTick = now + std::chrono::milliseconds(loop.cfg.stateIntervalMs);
      for (const QString &k : keys) streams.markStateDirty(k);
    }
    streams.publishDirtyStates(phones.all(),
                               [this](const QString &k) { return queue.counters(k, nullptr); });
  }

  int pollTimeoutMs() const {
    // The wait is at most 200 ms and ends early at the next timer or held reply. Example: a reply
    // due in 35 ms gives a 35 ms poll, and a time already past gives 0.
    auto next = Clock::now() + std::chrono::milliseconds(200);
    if (const auto t = loop.nextTimer()) next = std::min(next, *t);
    if (const auto t = commands.nextDue()) next = std::min(next, *t);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(ms, 0, 200));
  }

  void run() {
    loop.loopId = std::this_thread::get_id();
    while (!loop.quit) {
      // The poll list is rebuilt each pass, since readable sockets and telephony clients change.
      std::vector<zmq::pollitem_t> items;
      const std::vector<RepSock *> repItems = commands.readable();
      for (RepSock *r : repItems) items.push_back({r->sock.handle(), 0, ZMQ_POLLIN, 0});
      // The wake pipe comes right after the REP sockets, then the listener, then the clients. The
      // index walk below depends on this order.
      items.push_back({nullptr, loop.wake[0], ZMQ_POLLIN, 0});
      const int telListen = telephony.listenFd();
      if (telListen >= 0) items.push_back({nullptr, telListen, ZMQ_POLLIN, 0});
      const std::vector<int> clients = telephony.clientFds();
      for (int fd : clients) items.push_back({nullptr, fd, ZMQ_POLLIN, 0});
      try {
        zmq::poll(items.data(), items.size(), std::chrono::milliseconds(pollTimeoutMs()));
      } catch (const zmq::error_t &e) {
        // EINTR is not logged. After a failed poll, revents keep their initial 0.
        if (e.num() != EINTR)
          loop.log(QStringLiteral("poll failed: %1").arg(QString::fromUtf8(e.what())));
      }
      size_t i = 0;
      for (; i < repItems.size(); ++i)
        if (items[i].revents & ZMQ_POLLIN) commands.receive(*repItems[i]);
      if (items[i++].revents & ZMQ_POLLIN) loop.runTasks();
      if (telListen >= 0 && (items[i++].revents & ZMQ_POLLIN)) telephony.accept();
      for (int fd : clients)
        if (items[i++].revents & (ZMQ_POLLIN | ZMQ_POLLERR)) telephony.read(fd);
      periodic();
    }
    // On quit, held replies are sent before the thread ends.
    commands.flushReplies(true);
  }

  // Used by stop. Unlike resetModel, it neither closes agent ports nor seeds the site, because
  // closeAll follows.
  void clearModel() {
    phones.clear();
    queue.clear();
    loop.clearTimers();
  }

  // Resets for restart: every agent and call is forgotten, agent event ports close, telephony
  // clients are dropped and held replies go out at once. The site is then seeded again.
  void resetModel() {
    phones.clear();
    streams.closeAgentPorts();
    queue.clear();
    loop.clearTimers();
    telephony.dropClients();
    commands.flushReplies(true);
    site.seed();
  }
};

// ---- public API ---------------------------------------------------------------

CtiSimulator::CtiSimulator(SimConfig cfg) : d(std::make_unique<Impl>(std::move(cfg))) {}

CtiSimulator::~CtiSimulator() {
  stop();
}

bool CtiSimulator::start(QString *error) {
  // Calling start twice is a no-op that returns true.
  if (d->loop.running) return true;
  if (!d->open(error)) {
    // A failed open closes whatever parts did open.
    d->closeAll();
    return false;
  }
  // The site is seeded and quit cleared before the thread starts. loopId is set by the thread
  // itself at the top of run.
  d->site.seed();
  d->loop.quit = false;
  d->loop.setAccepting(true);
  d->loop.running = true;
  d->loop.thread = std::thread([this] { d->run(); });
  d->loop.log(QStringLiteral("CTI simulator up: %1").arg(statusText()));
  return true;
}

void CtiSimulator::stop() {
  if (!d->loop.running) return;
  d->loop.quit = true;
  // The wake pipe ends the poll, so run sees quit without waiting out the timeout.
  d->loop.wakeUp();
  d->loop.thread.join();
  d->loop.setAccepting(false);
  // Once accepting is off, tasks already queued run here on the stopping thread, before the model
  // is cleared.
  d->loop.runTasks();
  d->loop.loopId = {};
  d->clearModel();
  d->closeAll();
  d->loop.running = false;
}

bool CtiSimulator::isRunning() const {
  return d->loop.running;
}
SimConfig CtiSimulator::config() const {
  return d->loop.invoke([this] { return d->loop.cfg; });
}

QList<int> CtiSimulator::requestPorts() const {
  return d->loop.invoke([this] { return d->commands.ports(); });
}
int CtiSimulator::statePort() const {
  // Read directly, without invoke.
  return d->streams.statePort();
}
int CtiSimulator::telephonyPort() const {
  return d->telephony.port();
}

void CtiSimulator::setLogSink(std::function<void(const QString &)> sink) {
  d->loop.setLogSink(std::move(sink));
}

void CtiSimulator::setCallLogSink(std::function<void(const CallLogEvent &)> sink) {
  d->loop.setCallLogSink(std::move(sink));
}

QString CtiSimulator::ring(const QString &ext, const QString &ani, const QString &dnis,
                           const QString &userData, QString *error) {
  QString err;
  const QString id = d->loop.invoke([&] { return d->phones.ringByExt(ext, ani, dnis, userData, &err); });
  // err is filled inside the loop call and copied out after invoke returns.
  if (error) *error = err;
  return id;
}

bool CtiSimulator::hangup(const QString &ext) {
  return d->loop.invoke([&] {
    auto a = d->phones.byExt(ext);
    if (!a || !a->call) return false;
    // The control side's hangup passes true, as ForceHangup does.
    d->phones.endCall(*a, true);
    return true;
  });
}

bool CtiSimulator::answer(const QString &ext) {
  return d->loop.invoke([&] {
    auto a = d->phones.byExt(ext);
    // The same rule as the ANSWER command applies: a call must be present and the agent in state
    // 7.
    if (!a || !a->call || a->state != 7) return false;
    d->phones.answerCall(*a);
    return true;
  });
}

bool CtiSimulator::setAgentState(const QString &ext, int state) {
  return d->loop.invoke([&] {
    auto a = d->phones.byExt(ext);
    if (!a) return false;
    d->phones.setState(*a, state);
    return true;
  });
}

int CtiSimulator::setAgentStates(const QList<QPair<QString, int>> &extStates) {
  return d->loop.invoke([&] {
    int n = 0;
    for (const auto &[ext, state] : extStates)
      if (auto a = d->phones.byExt(ext)) {
        d->phones.setState(*a, state);
        ++n;
      }
    return n;
  });
}

bool CtiSimulator::sendAgentEvent(const QString &ext, int code, const QStringList &fields) {
  return d->loop.invoke([&] {
    auto a = d->phones.byExt(ext);
    if (!a) return false;
    d->streams.agentEvent(*a, code, fields);
    return true;
  });
}

void CtiSimulator::setQueue(const QString &key, const QList<QueuedCall> &calls) {
  d->loop.invoke([&] {
    d->queue.set(key, calls);
  });
}

void CtiSimulator::addQueuedCall(const QString &key, const QueuedCall &call) {
  // The queue is read, extended and set back whole, in two loop calls.
  QList<QueuedCall> q = queue(key);
  q << call;
  setQueue(key, q);
}

QList<QueuedCall> CtiSimulator::queue(const QString &key) const {
  return d->loop.invoke([&] { return d->queue.calls(key); });
}

void CtiSimulator::silence(bool on) {
  d->loop.invoke([&] { d->streams.setSilent(on); });
}

bool CtiSimulator::dropReplies(int port, bool on) {
  return d->loop.invoke([&] { return d->commands.dropReplies(port, on); });
}

void CtiSimulator::delayReplies(int ms) {
  // Negative values become 0.
  d->loop.invoke([&] { d->commands.delayMs = std::max(0, ms); });
}
void CtiSimulator::setSettleDelay(int ms) {
  d->loop.invoke([&] { d->loop.cfg.settleMs = std::max(0, ms); });
}
void CtiSimulator::setQueueInterval(int ms) {
  d->loop.invoke([&] {
    d->loop.cfg.queueIntervalMs = std::max(0, ms);
    // The next queue publication is due at once, so a new interval applies from the next pass.
    d->nextQueueTick = Clock::now();
  });
}
void CtiSimulator::setBrackets(bool on) {
  d->loop.invoke([&] { d->loop.cfg.brackets = on; });
}
void CtiSimulator::setEndEvents(EndEvents e) {
  d->loop.invoke([&] { d->loop.cfg.endEvents = e; });
}
void CtiSimulator::setRingTimeout(int ms) {
  d->loop.invoke([&] { d->loop.cfg.ringTimeoutMs = std::max(0, ms); });
}
void CtiSimulator::setLoginResult(int code) {
  d->loop.invoke([&] { d->session.loginResult = code; });
}
void CtiSimulator::setCommandResult(int command, int code) {
  d->loop.invoke([&] {
    // Code 0 removes the forced result for that command.
    if (code == 0)
      d->commands.forcedResults.erase(command);
    else
      d->commands.forcedResults[command] = code;
  });
}
void CtiSimulator::clearCommandResults() {
  d->loop.invoke([&] { d->commands.forcedResults.clear(); });
}
void CtiSimulator::setAgentListInReply(bool on) {
  d->loop.invoke([&] { d->session.agentListInReply = on; });
}

void CtiSimulator::setLogoutResult(int code) {
  d->loop.invoke([&] { d->session.logoutResult = code; });
}
void CtiSimulator::restart() {
  d->loop.invoke([&] {
    d->loop.log(QStringLiteral("restart: every login and call is forgotten"));
    d->resetModel();
  });
}

int CtiSimulator::pushDial(const QString &ext, const QString &number, const QString &cid) {
  return d->loop.invoke([&] {
    return d->telephony.send(telephonyDialPacket(ext, number, cid),
                            QStringLiteral("dial %1 %2 %3").arg(ext, number, cid));
  });
}

int CtiSimulator::pushRaw(const QStringList &fields) {
  return d->loop.invoke([&] {
    return d->telephony.send(telephonyRawPacket(fields),
                            QStringLiteral("raw %1").arg(fields.join(QLatin1Char('|'))));
  });
}

int CtiSimulator::pushBytes(const QByteArray &bytes) {
  return d->loop.invoke([&] {
    return d->telephony.write(bytes, QStringLiteral("%1 bytes").arg(bytes.size()));
  });
}

int CtiSimulator::telephonyClients() const {
  return d->loop.invoke([this] { return d->telephony.clientCount(); });
}

QList<RequestRecord> CtiSimulator::receivedRequests() const {
  // Records have their own mutex, so they are read without the loop.
  return d->commands.records();
}

void CtiSimulator::clearReceivedRequests() {
  d->commands.clearRecords();
}

QList<AgentInfo> CtiSimulator::agents() const {
  return d->loop.invoke([this] {
    QList<AgentInfo> out;
    for (const auto &a : d->phones.all()) {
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
  // Builds the full agent list and returns the first entry on that extension.
  for (const AgentInfo &i : agents())
    if (i.exten == ext) return i;
  return std::nullopt;
}

QString CtiSimulator::statusText() const {
  return d->loop.invoke([this] {
    QStringList req;
    for (int port : d->commands.ports()) req << QString::number(port);
    int logged = 0;
    // Agents that are not simulated are counted here; the rest of all() is reported as simulated.
    for (const auto &a : d->phones.all()) logged += a->simulated ? 0 : 1;
    const int queued = d->queue.total();
    return QStringLiteral(
               "req=%1 state=%2 tel=%3 events=%4-%5 agents=%6 simulated=%7 queued=%8 "
               "telephony-clients=%9 silence=%10 delay=%11 login-result=%12 logout-result=%13")
        .arg(req.join(QLatin1Char(',')))
        .arg(d->streams.statePort())
        .arg(d->telephony.port())
        .arg(d->loop.cfg.eventPortFirst)
        .arg(d->loop.cfg.eventPortLast)
        .arg(logged)
        .arg(int(d->phones.all().size()) - logged)
        .arg(queued)
        .arg(d->telephony.clientCount())
        .arg(d->streams.isSilent() ? QStringLiteral("on") : QStringLiteral("off"))
        .arg(d->commands.delayMs)
        .arg(d->session.loginResult)
        .arg(d->session.logoutResult);
  });
}

}  // namespace qv::sim
