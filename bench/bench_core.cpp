// The core's figures in one run, each against a baseline measured in the same
// run, everything on loopback:
//   ring_to_host_event   simulator publishes a ring -> the container's event
//                        sink gets OnRX730_Ring; baseline: raw PUB -> SUB plus
//                        one blocking hand-off to this (the UI) thread
//   command_round_trip   CTI_MQ_Hold through the request client (log file
//                        written, as the console does); baseline: a raw
//                        persistent REQ socket to the same simulator
//   ring_to_popup_ready  the same rings -> the popup painted with its history
//                        rows; baseline: connect + CALL + close of the
//                        history procedure plus one repaint of a popup
//   rss_logged_in_mb     quorvane_host logged in against a 100-agent site, at
//                        the end of the idle window; baseline: a bare window
//                        with a 200x12 table, started beside it
//   idle_cpu_percent     quorvane_host's CPU over the idle window while the
//                        100 colleagues change state every second; ratio is
//                        against the 2 % target (a bare window idles at 0)
//   ui_stall_ms          how late a 5 ms repeating timer on the UI thread
//                        fires (p99 and maximum) over a busy minute: 100
//                        colleagues changing state, a ring every 2 s to the
//                        agent, answered and ended, popups on, the log view
//                        refreshing; baseline: the same timer in a bare window
//                        started beside it
//   huge_event_stall_ms  the longest such lateness while a 10 MB message
//                        arrives on the agent's event stream
// The control and the host find the database through QV_DB_HOST/QV_DB_PORT
// (scripts/bench starts one with the demo data).
//
//   bench_core [--rounds N] [--idle-seconds S] [--stall-seconds S]
//              [--only commands,rings,memory,stall]
//   bench_core --bare-window [--stall-seconds S]
//                                     (the baselines; started by the bench)
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>
#include <zmq.hpp>

#include <unistd.h>

#include "common/Clock.h"
#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "dialogs/uRingPopup.h"
#include "platform/com/server.h"
#include "platform/registry.h"
#include "platform/textcodec.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/control/ControlFixture.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

const QString KEY = QStringLiteral("dk01");
const QString ANI = QStringLiteral("01055550007");  // a demo customer with calls today
// A service without the partner-app link: its popup runs the one history
// procedure that the baseline runs (a linked one adds the link lookup).
const QString DNIS = QStringLiteral("0215881002");
const QString POPUP = QStringLiteral("frmRingPopup_MV36");
const QString HISTORY_CALL = QStringLiteral(
    "Call Belmora_Log_Calldata_RingPopup_result(:varServiceStart, :varServiceEnd, :varGroup_id, "
    ":varAgent_id, :varCaller_id, :varDnis_id, :varCon_memo, :varCall_type, :varAdmin_id, "
    ":varLimit, :varComp_id );");
constexpr double IDLE_CPU_TARGET = 2.0;

qint64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Stats {
  double median = 0;
  double p99 = 0;
};

Stats stats(std::vector<double> us) {
  if (us.empty()) return {};
  std::sort(us.begin(), us.end());
  const size_t n = us.size();
  const double median = n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2;
  const size_t i99 = std::min(n - 1, size_t(std::ceil(0.99 * double(n))) - 1);
  return {median, us[i99]};
}

void printTimed(const char *name, const std::vector<double> &us, const std::vector<double> &base) {
  const Stats m = stats(us), b = stats(base);
  std::printf("%s: median_us=%.1f p99_us=%.1f ratio_median=%.2f ratio_p99=%.2f\n", name, m.median,
              m.p99, m.median / b.median, m.p99 / b.p99);
  std::printf("%s.baseline: median_us=%.1f p99_us=%.1f (n=%zu)\n", name, b.median, b.p99,
              base.size());
  std::fflush(stdout);
}

// Runs the event loop until `done` or the timeout; false on timeout.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // Conditions set by other threads post no event: without a tick the wait
  // below can sleep for ever.
  QTimer tick;
  tick.start(5);
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void runFor(int ms) {
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

QString endpoint(int port) {
  return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// ---- ring_to_host_event's baseline ------------------------------------------

// A PUB socket here, a SUB on its own thread that hands every message to this
// thread and waits until it has been taken (as the control's receiver does).
class RawPubSub {
 public:
  RawPubSub() : m_pub(m_ctx, zmq::socket_type::pub) {
    m_pub.set(zmq::sockopt::linger, 0);
    m_pub.bind("tcp://127.0.0.1:*");
    const std::string ep = m_pub.get(zmq::sockopt::last_endpoint);
    m_thread = std::thread([this, ep] {
      zmq::socket_t sub(m_ctx, zmq::socket_type::sub);
      sub.set(zmq::sockopt::linger, 0);
      sub.set(zmq::sockopt::subscribe, "");
      sub.connect(ep);
      zmq::pollitem_t item{sub.handle(), 0, ZMQ_POLLIN, 0};
      while (!m_stop) {
        zmq::poll(&item, 1, std::chrono::milliseconds(50));
        zmq::message_t m;
        if (!(item.revents & ZMQ_POLLIN) || !sub.recv(m, zmq::recv_flags::dontwait)) continue;
        QMetaObject::invokeMethod(
            &m_target, [this] { m_arrived = nowNs(); }, Qt::BlockingQueuedConnection);
      }
    });
  }
  ~RawPubSub() {
    m_stop = true;
    m_thread.join();
  }
  // Waits until the subscriber gets messages at all.
  bool join() {
    return waitFor(
        [this] {
          send("hello");
          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
          return m_arrived != 0;
        },
        5000);
  }
  void send(const QByteArray &b) {
    m_pub.send(zmq::buffer(b.constData(), size_t(b.size())), zmq::send_flags::dontwait);
  }
  // One message's way to this thread, in microseconds; -1 on timeout.
  double oneWay(const QByteArray &b) {
    runFor(2);  // let a hello still on its way land first
    m_arrived = 0;
    const qint64 t0 = nowNs();
    send(b);
    if (!waitFor([this] { return m_arrived != 0; }, 2000)) return -1;
    return double(m_arrived - t0) / 1000.0;
  }

 private:
  zmq::context_t m_ctx;
  zmq::socket_t m_pub;
  QObject m_target;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<qint64> m_arrived{0};
};

// ---- ring_to_popup_ready: when a popup with filled history was painted -----

bool historyFilled(QWidget *popup) {
  const auto *grid = popup->findChild<QTableWidget *>(QStringLiteral("adsg_CallLog"));
  return grid && grid->item(0, 0) && !grid->item(0, 0)->text().isEmpty();
}

// The last paint of a popup (with its rows) before the UI thread next waits:
// the end of the popup's first repaint.
class PopupWatch : public QObject {
 public:
  PopupWatch() {
    qApp->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
              if (m_lastPaint && !m_ready) m_ready = m_lastPaint;
            });
  }
  void arm() { m_lastPaint = m_ready = 0; }
  qint64 ready() const { return m_ready; }

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint && !m_ready && o->isWidgetType()) {
      QWidget *top = static_cast<QWidget *>(o)->window();
      if (top->objectName() == POPUP && historyFilled(top)) m_lastPaint = nowNs();
    }
    return false;
  }

 private:
  qint64 m_lastPaint = 0;
  qint64 m_ready = 0;
};

void closePopups() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == POPUP && w->isVisible()) w->close();
  QCoreApplication::processEvents();
}

// connect + CALL + close of the popup's history procedure, as it binds it.
bool historyQuery() {
  const auto [start, end] = RingPopup_BusinessDay(Clock::now());
  db::Connection c;
  if (!c.open(db::DbTarget::forHost(QStringLiteral("127.0.0.1")))) return false;
  db::Query q(c);
  q.setSql(HISTORY_CALL);
  q.bind(QStringLiteral("varServiceStart"), start);
  q.bind(QStringLiteral("varServiceEnd"), end);
  for (const char *empty :
       {"varGroup_id", "varAgent_id", "varCon_memo", "varCall_type", "varAdmin_id"})
    q.bind(QLatin1String(empty), QString(""));
  q.bind(QStringLiteral("varCaller_id"), ANI);
  q.bind(QStringLiteral("varDnis_id"), ANI);
  q.bind(QStringLiteral("varLimit"), 0);
  q.bind(QStringLiteral("varComp_id"), KEY);
  const bool ok = q.open() && !q.rows().isEmpty();
  q.close();
  c.close();
  return ok;
}

// ---- the simulator -----------------------------------------------------------

std::unique_ptr<sim::CtiSimulator> startSim(sim::SimConfig cfg) {
  cfg.requestPorts = {0, 0};
  cfg.statePort = 0;
  cfg.telephonyPort = -1;
  // The console takes only 59401..59499 as event ports.
  cfg.eventPortFirst = 59401 + int(getpid() % 60);
  cfg.eventPortLast = 59499;
  auto s = std::make_unique<sim::CtiSimulator>(cfg);
  QString error;
  if (!s->start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
    return nullptr;
  }
  const QList<int> ports = s->requestPorts();
  qputenv("QV_CTI_REQUEST_PORT", QByteArray::number(ports[0]));
  qputenv("QV_CTI_REQUEST_PORT_ALT", QByteArray::number(ports[1]));
  qputenv("QV_CTI_STATE_PORT", QByteArray::number(s->statePort()));
  return s;
}

// ---- command_round_trip ----------------------------------------------------

bool commandRoundTrip(int n) {
  sim::SimConfig cfg;
  cfg.queueIntervalMs = 0;
  cfg.stateIntervalMs = 0;
  auto sim = startSim(cfg);
  if (!sim) return false;
  const QList<int> ports = sim->requestPorts();
  ConsoleState state;
  state.login.compKey = KEY;
  state.login.agentId = QStringLiteral("agent02");
  state.login.agentPwd = QStringLiteral("demo1234");
  state.login.exten = QStringLiteral("4002");
  state.login.serverIp = QStringLiteral("127.0.0.1");
  CtiHooks hooks;
  hooks.log = [](const QString &t) { Log_Write(0, t); };  // as the console's list box does
  CtiRequestClient client(state, hooks);
  client.setRequestPorts(ports[0], ports[1]);
  if (client.CTI_MQ_Login() < 59401) {
    std::fprintf(stderr, "command_round_trip: login to the simulator failed\n");
    return false;
  }
  const QByteArray wire = cti::encodeTransfer(QStringLiteral("21500,dk01,agent02,4002"));
  zmq::context_t ctx;
  zmq::socket_t raw(ctx, zmq::socket_type::req);
  raw.set(zmq::sockopt::linger, 0);
  raw.connect(endpoint(ports[0]).toStdString());
  const auto rawExchange = [&](zmq::socket_t &s) {
    s.send(zmq::buffer(wire.constData(), size_t(wire.size())));
    zmq::message_t m;
    return bool(s.recv(m));
  };
  const auto timed = [](const std::function<void()> &f) {
    const qint64 t0 = nowNs();
    f();
    return double(nowNs() - t0) / 1000.0;
  };
  for (int i = 0; i < n / 10; ++i) {  // warm-up
    client.CTI_MQ_Hold();
    rawExchange(raw);
  }
  std::vector<double> viaClient, viaRaw, freshContext;
  // Interleaved, so that a busy moment of the machine weighs on both alike.
  for (int i = 0; i < n; ++i) {
    viaClient.push_back(timed([&] { client.CTI_MQ_Hold(); }));
    viaRaw.push_back(timed([&] { rawExchange(raw); }));
    if (i % 10 == 0)  // one context and socket per command, for reference
      freshContext.push_back(timed([&] {
        zmq::context_t c;
        zmq::socket_t s(c, zmq::socket_type::req);
        s.set(zmq::sockopt::linger, 0);
        s.connect(endpoint(ports[0]).toStdString());
        rawExchange(s);
      }));
  }
  printTimed("command_round_trip", viaClient, viaRaw);
  const Stats f = stats(freshContext);
  std::printf("command_round_trip.fresh_context_per_command: median_us=%.1f p99_us=%.1f (n=%zu)\n",
              f.median, f.p99, freshContext.size());
  std::fflush(stdout);
  return true;
}

// ---- rings through the control ---------------------------------------------

bool rings(int n) {
  sim::SimConfig cfg;
  cfg.settleMs = 300;
  auto sim = startSim(cfg);
  if (!sim) return false;
  // The moment the simulator publishes the ring on the agent's event stream.
  std::atomic<bool> armed{false};
  std::atomic<qint64> published{0};
  sim->setLogSink([&](const QString &line) {
    if (armed && line.contains(QLatin1String("] PUB ")) &&
        line.contains(QLatin1String(",4001,30003,"))) {
      published = nowNs();
      armed = false;
    }
  });

  registry::writeString(registry::Root::CurrentUser,
                        QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX\\LoginInfo"),
                        QStringLiteral("CALL_POPUP_YN"), QStringLiteral("Y"));
  test::ControlFixture f;
  std::atomic<qint64> ringAt{0};
  int hangups = 0;
  f.onEvent = [&](com::DISPID id, com::DispParams &) {
    if (id == dispid::OnRX730_Ring && !ringAt) ringAt = nowNs();
    if (id == dispid::OnRX730_Hangup) ++hangups;
  };
  if (com::FAILED(f.create()) || com::FAILED(f.connectSink()) ||
      com::FAILED(f.call(dispid::Agent_Init))) {
    std::fprintf(stderr, "rings: the control could not be created\n");
    return false;
  }
  f.widget()->resize(1000, 700);
  f.widget()->show();
  const int login = f.callResult(
      dispid::Agent_Login,
      {com::Variant(QStringLiteral("agent01")), com::Variant(QStringLiteral("demo1234")),
       com::Variant(QStringLiteral("4001")), com::Variant(QStringLiteral("127.0.0.1")),
       com::Variant(QStringLiteral("DEMO"))});
  if (login != 1 ||
      !waitFor([&] { return !f.eventsOf(dispid::OnRX730_Connect).isEmpty(); }, 10000)) {
    std::fprintf(stderr, "rings: the control did not log in (%d)\n", login);
    return false;
  }
  runFor(1500);
  auto *answer = f.widget()->findChild<QPushButton *>(QStringLiteral("bAnswer"));
  if (!answer) {
    std::fprintf(stderr, "rings: no answer button\n");
    return false;
  }

  // The baselines' parts: a popup of this program's own to repaint, a PUB/SUB pair.
  ConsoleState refState;
  refState.login.compKey = KEY;
  refState.login.serverIp = QStringLiteral("127.0.0.1");
  TfrmRingPopup_MV36 ref(refState, {});
  ref.setObjectName(QStringLiteral("benchReferencePopup"));  // not one of the control's
  ref.setAttribute(Qt::WA_DeleteOnClose, false);
  ref.eANI->setText(ANI);
  ref.SELECT_Call_Log(ANI);
  ref.show();
  if (!historyQuery() || !historyFilled(&ref)) {
    std::fprintf(stderr, "rings: no call history for %s in the database\n", qPrintable(ANI));
    return false;
  }
  RawPubSub pubsub;
  if (!pubsub.join()) {
    std::fprintf(stderr, "rings: raw PUB/SUB did not connect\n");
    return false;
  }
  QByteArray ringText;
  PopupWatch watch;

  std::vector<double> toHost, toPopup, rawOneWay, queryRepaint;
  for (int i = 0; i < n + 3; ++i) {  // three warm-up rounds
    ringAt = 0;
    published = 0;
    watch.arm();
    armed = true;
    QString error;
    if (sim->ring(QStringLiteral("4001"), ANI, DNIS, {}, &error).isEmpty()) {
      std::fprintf(stderr, "rings: %s\n", qPrintable(error));
      return false;
    }
    if (!waitFor([&] { return ringAt && watch.ready(); }, 10000) || !published) {
      std::fprintf(stderr, "rings: round %d: no %s\n", i,
                   !ringAt     ? "OnRX730_Ring"
                   : published ? "popup"
                               : "publish time");
      return false;
    }
    if (i >= 3) {
      toHost.push_back(double(ringAt - published) / 1000.0);
      toPopup.push_back(double(watch.ready() - published) / 1000.0);
    }
    // Answered and ended, as a call goes: the console takes a call end only
    // after an answer of its own.
    const int before = hangups;
    answer->click();
    if (!waitFor([&] { return sim->agent(QStringLiteral("4001"))->connected; }, 5000)) {
      std::fprintf(stderr, "rings: round %d: not answered\n", i);
      return false;
    }
    sim->hangup(QStringLiteral("4001"));
    if (!waitFor([&] { return hangups > before; }, 5000)) {
      std::fprintf(stderr, "rings: round %d: no OnRX730_Hangup\n", i);
      return false;
    }
    closePopups();
    runFor(30);

    // The baselines, between the rounds so that load weighs on both alike.
    if (ringText.isEmpty())
      ringText =
          cp949::fromUnicode(QStringLiteral("dk01,4001,30003,") + ANI + "," + DNIS + ",C0,0,0,0");
    const double oneWay = pubsub.oneWay(ringText);
    const qint64 q0 = nowNs();
    const bool queried = historyQuery();
    ref.repaint();
    const double qr = double(nowNs() - q0) / 1000.0;
    if (oneWay < 0 || !queried) {
      std::fprintf(stderr, "rings: a baseline failed\n");
      return false;
    }
    if (i >= 3) {
      rawOneWay.push_back(oneWay);
      queryRepaint.push_back(qr);
    }
  }
  printTimed("ring_to_host_event", toHost, rawOneWay);
  printTimed("ring_to_popup_ready", toPopup, queryRepaint);
  f.callResult(dispid::Agent_Logout, {});
  runFor(500);
  return true;
}

// ---- how long the UI thread stays away from its event loop -------------------

void stopProcess(QProcess &p);

// A short repeating timer: each firing's lateness is the time the thread did
// not get back to its event loop.
class StallMeter : public QObject {
 public:
  static constexpr int INTERVAL_MS = 5;
  StallMeter() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(INTERVAL_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      const qint64 now = nowNs();
      if (m_last) m_lateMs.push_back(std::max(0.0, double(now - m_last) / 1e6 - INTERVAL_MS));
      m_last = now;
    });
  }
  void start() {
    m_lateMs.clear();
    m_last = 0;
    m_timer.start();
  }
  void stop() { m_timer.stop(); }
  Stats stats() const { return ::stats(m_lateMs); }
  double max() const {
    return m_lateMs.empty() ? 0 : *std::max_element(m_lateMs.begin(), m_lateMs.end());
  }

 private:
  QTimer m_timer;
  qint64 m_last = 0;
  std::vector<double> m_lateMs;
};

// A site of `n` colleagues (extensions 5001...) besides agent01.
sim::SimConfig siteConfig(int n, QStringList *exts) {
  sim::SimConfig cfg;
  cfg.settleMs = 300;
  cfg.scenario = QStringLiteral("site");
  cfg.stateIntervalMs = 1000;
  for (int i = 1; i <= n; ++i) {
    exts->append(QString::number(5000 + i));
    cfg.demoAgents << QStringLiteral("c%1:%2").arg(i, 3, 10, QLatin1Char('0')).arg(exts->last());
  }
  return cfg;
}

// Every colleague changes state once a second while it runs.
class SiteChanges {
 public:
  SiteChanges(sim::CtiSimulator &sim, const QStringList &exts) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, &sim, exts] {
      static const int cycle[] = {3, 11, 3, 12, 3, 15, 4, 3, 13};
      ++m_tick;
      QList<QPair<QString, int>> change;
      for (int i = 0; i < exts.size(); ++i)
        change.append({exts[i], cycle[(m_tick + i) % int(std::size(cycle))]});
      sim.setAgentStates(change);
    });
    m_timer.start(1000);
  }

 private:
  QTimer m_timer;
  int m_tick = 0;
};

bool uiStall(int seconds) {
  QStringList exts;
  auto sim = startSim(siteConfig(100, &exts));
  if (!sim) return false;
  for (const char *name : {"CALL_POPUP_YN", "CALL_POPUP_AUTO_CLOSE"})
    registry::writeString(registry::Root::CurrentUser,
                          QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX\\LoginInfo"),
                          QLatin1String(name), QStringLiteral("Y"));
  test::ControlFixture f;
  if (com::FAILED(f.create()) || com::FAILED(f.connectSink()) ||
      com::FAILED(f.call(dispid::Agent_Init))) {
    std::fprintf(stderr, "stall: the control could not be created\n");
    return false;
  }
  f.widget()->resize(1000, 700);
  f.widget()->show();
  const int login = f.callResult(
      dispid::Agent_Login,
      {com::Variant(QStringLiteral("agent01")), com::Variant(QStringLiteral("demo1234")),
       com::Variant(QStringLiteral("4001")), com::Variant(QStringLiteral("127.0.0.1")),
       com::Variant(QStringLiteral("DEMO"))});
  if (login != 1 ||
      !waitFor([&] { return !f.eventsOf(dispid::OnRX730_Connect).isEmpty(); }, 10000)) {
    std::fprintf(stderr, "stall: the control did not log in (%d)\n", login);
    return false;
  }
  auto *answer = f.widget()->findChild<QPushButton *>(QStringLiteral("bAnswer"));
  if (!answer) return false;
  runFor(1500);

  QProcess bare;
  bare.start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--bare-window"), QStringLiteral("--stall-seconds"),
              QString::number(seconds)});
  if (!bare.waitForStarted(5000)) {
    std::fprintf(stderr, "stall: the bare window did not start\n");
    return false;
  }

  // The site's changes and the calls are driven from a thread of their own:
  // each call into the simulator waits for its worker, which is not the
  // control's time and must not hold the control's thread.
  QThread driver;
  driver.start();
  QObject driverContext;
  driverContext.moveToThread(&driver);
  const auto onDriver = [&](const std::function<void()> &fn) {
    QMetaObject::invokeMethod(&driverContext, fn, Qt::BlockingQueuedConnection);
  };
  std::unique_ptr<SiteChanges> changes;
  std::unique_ptr<QTimer> calls;
  std::atomic<int> rings{0};
  // Its objects go on its thread, then the thread, on every way out.
  auto stopDriver = std::make_unique<QScopeGuard<std::function<void()>>>([&] {
    onDriver([&] {
      calls.reset();
      changes.reset();
    });
    driver.quit();
    driver.wait();
  });
  // A ring every 2 s: answered (the agent's click, on the control's thread)
  // half a second later, ended by the caller a second after that.
  onDriver([&] {
    changes = std::make_unique<SiteChanges>(*sim, exts);
    calls = std::make_unique<QTimer>();
    QObject::connect(calls.get(), &QTimer::timeout, [&] {
      const auto a = sim->agent(QStringLiteral("4001"));
      if (!a || a->callId.size()) return;
      sim->setAgentState(QStringLiteral("4001"), 3);
      if (sim->ring(QStringLiteral("4001"), ANI, DNIS).isEmpty()) return;
      ++rings;
      QTimer::singleShot(500, [answer] {
        QMetaObject::invokeMethod(answer, &QAbstractButton::click, Qt::QueuedConnection);
      });
      QTimer::singleShot(1500, [&sim] { sim->hangup(QStringLiteral("4001")); });
    });
  });
  StallMeter meter;
  meter.start();
  onDriver([&] { calls->start(2000); });
  runFor(seconds * 1000);
  onDriver([&] { calls->stop(); });
  meter.stop();
  runFor(2000);

  if (bare.state() != QProcess::NotRunning && !bare.waitForFinished(15000)) {
    std::fprintf(stderr, "stall: the bare window did not report\n");
    stopProcess(bare);
    return false;
  }
  const QList<QByteArray> b = bare.readAllStandardOutput().trimmed().split(' ');
  const double bareP99 = b.value(0).toDouble(), bareMax = b.value(1).toDouble();
  const Stats m = meter.stats();
  std::printf("ui_stall_ms: p99_ms=%.1f max_ms=%.1f ratio_p99=%.2f (%d rings in %d s)\n", m.p99,
              meter.max(), bareP99 > 0 ? m.p99 / bareP99 : 0.0, rings.load(), seconds);
  std::printf("ui_stall_ms.baseline: p99_ms=%.1f max_ms=%.1f (bare window, same %d ms timer)\n",
              bareP99, bareMax, StallMeter::INTERVAL_MS);

  // One 10 MB message on the agent's stream, among the usual traffic.
  meter.start();
  runFor(500);
  // Sent from a thread of its own: the simulator's call waits until it has
  // built and published the message, which is not the console's time.
  std::thread sender([&sim] {
    sim->sendAgentEvent(QStringLiteral("4001"), 30011,
                        {QString(10 * 1024 * 1024, QLatin1Char('7'))});
  });
  runFor(3000);
  meter.stop();
  sender.join();
  std::printf("huge_event_stall_ms: value=%.1f\n", meter.max());
  std::fflush(stdout);
  stopDriver.reset();
  f.callResult(dispid::Agent_Logout, {});
  runFor(500);
  return true;
}

// ---- memory and idle CPU of the container program ---------------------------

struct ProcUse {
  double cpuSeconds = -1;
  double rssMb = -1;
};

ProcUse procUse(qint64 pid) {
  ProcUse u;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray s = stat.readAll();
    // Fields after the command name (which may hold blanks): state is field 3.
    const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 13)
      u.cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
  }
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:"))
        u.rssMb = line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
  return u;
}

// Resident MB of the font files the process maps (clean file pages the
// kernel maps around each glyph read, shared with every program using them).
double fontFilesMb(qint64 pid) {
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  double kb = 0;
  bool font = false;
  for (const QByteArray &line : smaps.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    if (!std::isupper(uchar(line.at(0))))  // a mapping's first line: address range
      font = line.contains("/fonts/");
    else if (font && line.startsWith("Rss:"))
      kb += line.mid(4).trimmed().split(' ')[0].toDouble();
  }
  return kb / 1024;
}

void stopProcess(QProcess &p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();  // by its PID
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

bool memoryAndIdleCpu(int idleSeconds) {
  QStringList exts;
  auto sim = startSim(siteConfig(100, &exts));
  if (!sim) return false;

  const QString bin = QCoreApplication::applicationDirPath();
  QProcess host, bare;
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(bin + QStringLiteral("/quorvane_host"),
             {QStringLiteral("--register"), QStringLiteral("--init"), QStringLiteral("--login"),
              QStringLiteral("agent01,-,4001,127.0.0.1,DEMO")});
  bare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")});
  if (!host.waitForStarted(5000) || !bare.waitForStarted(5000)) {
    std::fprintf(stderr, "memory: a program did not start\n");
    stopProcess(host);
    stopProcess(bare);
    return false;
  }
  host.write("demo1234\n");
  host.closeWriteChannel();
  const bool loggedIn = waitFor(
      [&] {
        const auto a = sim->agent(QStringLiteral("4001"));
        return a && a->eventPort != 0;
      },
      20000);
  if (!loggedIn) {
    std::fprintf(stderr, "memory: quorvane_host did not log in\n");
    stopProcess(host);
    stopProcess(bare);
    return false;
  }
  runFor(3000);  // the console's first agent list and state board

  auto changes = std::make_unique<SiteChanges>(*sim, exts);
  const ProcUse h0 = procUse(host.processId()), b0 = procUse(bare.processId());
  QElapsedTimer t;
  t.start();
  runFor(idleSeconds * 1000);
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  const ProcUse h1 = procUse(host.processId()), b1 = procUse(bare.processId());
  const double hostFonts = fontFilesMb(host.processId()), bareFonts = fontFilesMb(bare.processId());
  changes.reset();
  stopProcess(host);
  stopProcess(bare);
  if (h0.cpuSeconds < 0 || h1.rssMb < 0 || b1.rssMb < 0) {
    std::fprintf(stderr, "memory: /proc could not be read\n");
    return false;
  }
  const double cpu = (h1.cpuSeconds - h0.cpuSeconds) / seconds * 100;
  const double bareCpu = (b1.cpuSeconds - b0.cpuSeconds) / seconds * 100;
  std::printf("rss_logged_in_mb: value=%.1f ratio=%.2f\n", h1.rssMb, h1.rssMb / b1.rssMb);
  std::printf("rss_logged_in_mb.baseline: value=%.1f (bare window, 200x12 table)\n", b1.rssMb);
  std::printf("rss_logged_in_mb.font_files: value=%.1f baseline=%.1f (of the figures above)\n",
              hostFonts, bareFonts);
  std::printf("idle_cpu_percent: value=%.2f ratio=%.2f\n", cpu, cpu / IDLE_CPU_TARGET);
  std::printf("idle_cpu_percent.bare_window: value=%.2f (over %.0f s; ratio above: value / %.0f)\n",
              bareCpu, seconds, IDLE_CPU_TARGET);
  std::fflush(stdout);
  return true;
}

int bareWindow(int stallSeconds) {
  QTableWidget table(200, 12);
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 12; ++c)
      table.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1-%2").arg(r).arg(c)));
  table.resize(1000, 700);
  table.show();
  if (stallSeconds > 0) {  // the stall baseline: the same timer, then "p99 max"
    auto *meter = new StallMeter;
    meter->start();
    QTimer::singleShot(stallSeconds * 1000, [meter] {
      meter->stop();
      std::printf("%.2f %.2f\n", meter->stats().p99, meter->max());
      std::fflush(stdout);
      qApp->quit();
    });
  }
  return qApp->exec();
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("bench_core"));
  const QStringList args = app.arguments();
  const auto option = [&](const char *name, int fallback) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? std::max(1, args[i + 1].toInt()) : fallback;
  };
  if (args.contains(QStringLiteral("--bare-window")))
    return bareWindow(option("--stall-seconds", 0));
  const int rounds = option("--rounds", 200);
  const int idleSeconds = option("--idle-seconds", 60);
  const int stallSeconds = option("--stall-seconds", 60);

  test::isolate();  // registry, log and runtime folders of its own
  test::MsgBoxRecorder boxes;
  QString error;
  auto server = com::InprocServer::load(QStringLiteral(QV_CONTROL_LIBRARY), &error);
  if (!server || server->registerServer() != com::S_OK) {
    std::fprintf(stderr, "control library: %s\n", qPrintable(error));
    return 1;
  }
  // --only commands,rings,memory: a part of the run
  const qsizetype only = args.indexOf(QLatin1String("--only"));
  const QStringList parts = only > 0 && only + 1 < args.size()
                                ? args[only + 1].split(QLatin1Char(','))
                                : QStringList{"commands", "rings", "memory", "stall"};
  bool ok = true;
  if (parts.contains(QLatin1String("commands"))) ok = commandRoundTrip(rounds * 10) && ok;
  if (parts.contains(QLatin1String("rings"))) ok = rings(rounds) && ok;
  if (parts.contains(QLatin1String("memory"))) ok = memoryAndIdleCpu(idleSeconds) && ok;
  if (parts.contains(QLatin1String("stall"))) ok = uiStall(stallSeconds) && ok;
  for (const MsgBoxRequest &b : boxes.boxes())
    std::fprintf(stderr, "message box: %s\n", qPrintable(b.text));
  return ok ? 0 : 1;
}
