#pragma once
// The call controls and the event dispatch without a window: a console state,
// the request client logged in to the simulator, the four call timers, and
// hooks that record what the collaborators ask of the form.
#include <QTest>
#include <QTimer>
#include <memory>

#include "console/CallControls.h"
#include "console/ConsoleTransfer.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "data/uDB_Query.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimTestUtil.h"

namespace qv::test {

struct CallRig {
  sim::CtiSimulator sim{simtest::testConfig()};
  ConsoleState state;
  std::unique_ptr<CtiRequestClient> cti;
  QTimer autoAnswer, ringing, autoWait, manualState;
  std::unique_ptr<TDbTables> tables = std::make_unique<TDbTables>();

  // What the collaborators did to the form and the host.
  QStringList logs;
  QStringList captions;
  QList<StateLook> looks;
  QList<int> buttonSets;
  QStringList groupBoxes;  // "answer,control,makeCall" as 0/1
  QList<QPair<unsigned, qintptr>> logView;
  QList<unsigned> host;         // WM_USER codes sent to the control
  QList<CurrentCall> hostCall;  // the current call at each of them
  QStringList banners;
  QStringList queueLines;
  QList<QColor> queueColours;
  int linkLost = 0;
  int trayShown = 0;
  int alarmPlays = 0, alarmStops = 0;
  bool alarmFile = true;
  bool sounding = false;
  int waitingClosed = 0;
  QList<QList<WaitingCustomerRow>> waitingShown;
  QList<RingPopupData> popups;
  int frontCount = 0;
  // Dialogs the controls opened ("dial:<preset caller ID>", "tree",
  // "transfer"); each is cancelled unless a test sets its own hook.
  QStringList dialogs;
  QStringList dialInfos;    // captions of the dial information window
  QStringList callServers;  // "ani,dnis,service" sent to the partner call servers

  CallHooks callHooks;
  DispatchHooks dispatchHooks;
  // The transfer's dialog and routing store, for the rig's ConsoleTransfer.
  std::function<TransferChoice()> transferDialog;
  std::function<void(const QString &, const QString &, const QString &, int)> storeRouting;
  std::unique_ptr<CallControls> calls;
  std::unique_ptr<ConsoleTransfer> transfer;
  std::unique_ptr<EventDispatch> dispatch;

  CallRig() {
    for (QTimer *t : {&autoAnswer, &ringing, &autoWait, &manualState}) t->setInterval(1000);
    state.login.compKey = QStringLiteral("dk01");
    state.login.agentId = QStringLiteral("agent01");
    state.login.agentPwd = QStringLiteral("pw");
    state.login.exten = QStringLiteral("4001");
    state.login.serverIp = QStringLiteral("127.0.0.1");

    callHooks.log = [this](const QString &t) { logs << t; };
    callHooks.setStateCaption = [this](const QString &t) { captions << t; };
    callHooks.setStateLook = [this](const StateLook &l) { looks << l; };
    callHooks.showButtonSet = [this](int s) { buttonSets << s; };
    callHooks.showGroupBoxes = [this](bool a, bool c, bool m) {
      groupBoxes << QStringLiteral("%1,%2,%3").arg(int(a)).arg(int(c)).arg(int(m));
    };
    callHooks.logViewNotify = [this](unsigned code, qintptr l) { logView.append({code, l}); };
    callHooks.dialDialog = [this](const QString &preset) {
      dialogs << QStringLiteral("dial:") + preset;
      return false;
    };
    callHooks.extensionTree = [this] {
      dialogs << QStringLiteral("tree");
      return false;
    };
    transferDialog = [this] {
      dialogs << QStringLiteral("transfer");
      return TransferChoice{};
    };
    callHooks.showDialInfo = [this](const QString &caption, const QString &, const QString &) {
      dialInfos << caption;
    };

    // The login sequence keeps the agent's state; here the rig does.
    callHooks.ctiState = [this](int code) { state.login.ctiState = code; };
    dispatchHooks.ctiState = callHooks.ctiState;
    dispatchHooks.restoreState = [this](int code) { state.login.restoreState = code; };

    dispatchHooks.log = callHooks.log;
    dispatchHooks.hostNotify = [this](unsigned code, const QString &) {
      host << code;
      hostCall << state.call;
      return qintptr(0);
    };
    dispatchHooks.linkLost = [this] { ++linkLost; };
    dispatchHooks.showTray = [this] { ++trayShown; };
    dispatchHooks.setQueueLines = [this](const QStringList &l) { queueLines = l; };
    dispatchHooks.setQueueListColour = [this](const QColor &c) { queueColours << c; };
    dispatchHooks.tables = [this] { return tables.get(); };
    dispatchHooks.alarmReady = [this] { return alarmFile; };
    dispatchHooks.alarmSounding = [this] { return sounding; };
    dispatchHooks.playAlarm = [this] {
      ++alarmPlays;
      sounding = true;
    };
    dispatchHooks.stopAlarm = [this] {
      ++alarmStops;
      sounding = false;
    };
    dispatchHooks.closeWaitingDialog = [this] { ++waitingClosed; };
    dispatchHooks.showWaitingDialog = [this](const QList<WaitingCustomerRow> &rows, int) {
      waitingShown << rows;
    };
    dispatchHooks.ringPopup = [this](const RingPopupData &p) { popups << p; };
    // The console's popups keep the map flag; here the rig does.
    dispatchHooks.forgetMap = [this] { state.mapOpened = false; };
    dispatchHooks.bringToFront = [this] { ++frontCount; };
    dispatchHooks.callServers = [this](const QString &ani, const QString &dnis,
                                       const QString &service) {
      callServers << QStringList{ani, dnis, service}.join(QLatin1Char(','));
    };
  }

  // Starts the simulator, logs the agent in and builds the collaborators
  // with the hooks as they are now.
  bool start() {
    QString error;
    if (!sim.start(&error)) {
      qWarning("simulator: %s", qPrintable(error));
      return false;
    }
    CtiHooks h;
    h.log = [this](const QString &t) { logs << t; };
    h.banner = [this](const QString &html, int, const QColor &) { banners << html; };
    h.agentList = [this](const QString &t, int flag) {
      return dispatch ? dispatch->OnMQAgentList(t, flag) : 0;
    };
    h.callBegins = [this] {
      if (dispatch) dispatch->callBegins();
    };
    h.startTimerClose = [](int) {};
    h.stopTimerLive = [] {};
    cti = std::make_unique<CtiRequestClient>(state, h);
    cti->setRequestPorts(sim.requestPorts().at(0), sim.requestPorts().at(1));
    const int port = cti->CTI_MQ_Login();
    if (port < sim.config().eventPortFirst || port > sim.config().eventPortLast) {
      qWarning("login: %d", port);
      return false;
    }
    state.login.ctiLogin = true;
    state.login.connected = true;
    rebuild();
    sim.clearReceivedRequests();
    logs.clear();
    return true;
  }

  void rebuild() {
    dispatch.reset();
    calls = std::make_unique<CallControls>(
        state, *cti, CallTimers{&autoAnswer, &ringing, &autoWait, &manualState}, callHooks);
    ConsoleTransfer::Deps td;
    td.cti = cti.get();
    td.dialog = [this] { return transferDialog ? transferDialog() : TransferChoice{}; };
    td.storeRouting = [this](const QString &mainNo, const QString &customer,
                             const QString &agent, int branch) {
      if (storeRouting) storeRouting(mainNo, customer, agent, branch);
    };
    transfer = std::make_unique<ConsoleTransfer>(state, std::move(td));
    transfer->connect(*calls);
    transfer->setPauseMs(0);
    dispatch = std::make_unique<EventDispatch>(
        state, *calls, CallTimers{&autoAnswer, &ringing, &autoWait, &manualState}, dispatchHooks);
  }

  // Request texts the simulator received since the last clear.
  QStringList sent() const {
    QStringList out;
    for (const sim::RequestRecord &r : sim.receivedRequests()) out << r.text;
    return out;
  }

  void clearRecords() {
    sim.clearReceivedRequests();
    logs.clear();
    captions.clear();
    looks.clear();
    buttonSets.clear();
    groupBoxes.clear();
    logView.clear();
    host.clear();
    hostCall.clear();
    banners.clear();
    queueColours.clear();
    popups.clear();
    dialogs.clear();
    dialInfos.clear();
    callServers.clear();
  }

  // A request of this agent as the simulator receives it.
  static QString req(int code, const QString &more = {}) {
    QString t = QStringLiteral("%1,dk01,agent01,4001").arg(code);
    if (!more.isNull()) t += QLatin1Char(',') + more;
    return t;
  }

  LRESULT send(unsigned m, const QString &text = {}) {
    return dispatch->WndProc(Message{m, 0, 0, text});
  }
};

}  // namespace qv::test
