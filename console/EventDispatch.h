#pragma once
// The console's message table: every CTI event and every request of another
// part or program reaches the console as a window message, and WndProc hands
// it to its handler on the user-interface thread: ring, call end, state
// change, queue counters and queue information, agent list, dial, state and
// hang-up requests, bring to front, hotkeys. The login's rows go to the login
// sequence.
//
// Handlers run one at a time. A request that arrives while a handler waits in
// a modal box is kept and handled, in arrival order, when that handler
// returns; CTI events are not kept back (the receiver waits in its send while
// an event handler runs, so none can arrive then), nor are hotkeys: they act
// at once, so Ctrl+Alt+Z reaches an open dial dialog.
//
// The dispatch shares ConsoleState with the console and reaches widgets,
// dialogs and the host only through DispatchHooks, so it runs without a window.
#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QMediaPlayer;

#include "common/uGlobal.h"
#include "console/CallControls.h"
#include "console/EventParsers.h"
#include "platform/messages.h"
#include "views/uIntercept.h"

namespace qv {

class TMyCollection;
struct TDbTables;
class CtiRequestClient;
class StripView;

// --- the messages -----------------------------------------------------------------

namespace msg {
constexpr unsigned RECONNECT = WM_USER + 27003;
constexpr unsigned PHONE_LOST = WM_USER + 27008;
constexpr unsigned CONNECTED = WM_USER + 30001;
constexpr unsigned LOGIN_FAIL = WM_USER + 30002;
constexpr unsigned RING = WM_USER + 30003;
constexpr unsigned CALL_END = WM_USER + 30004;
constexpr unsigned STATE = WM_USER + 30005;
constexpr unsigned CALL_END_2 = WM_USER + 30006;
constexpr unsigned POPUP = WM_USER + 30007;
constexpr unsigned QUEUE_INFO = WM_USER + 30011;
constexpr unsigned QUEUE_COUNTERS = WM_USER + 30012;
constexpr unsigned SILENCE = WM_USER + 30013;
constexpr unsigned AGENT_LIST = WM_USER + 40001;
constexpr unsigned NETWORK_ERROR = WM_USER + 90001;
constexpr unsigned RECEIVER_END = WM_USER + 90002;
constexpr unsigned STATE_SILENCE = WM_USER + 90003;
constexpr unsigned SELECT_WAIT = WM_USER + 1010;
constexpr unsigned SELECT_WORK = WM_USER + 1020;
constexpr unsigned SELECT_REST = WM_USER + 1030;
constexpr unsigned SELECT_MEAL = WM_USER + 1040;
constexpr unsigned SELECT_TOILET = WM_USER + 1050;
constexpr unsigned SELECT_ABSENCE = WM_USER + 1060;
constexpr unsigned HANGUP = WM_USER + 1999;
constexpr unsigned DIAL = WM_USER + 2501;       // call-server bridge, customer log view
constexpr unsigned DIAL_TAPI = WM_USER + 2502;  // telephony socket thread
constexpr unsigned BRING_TO_FRONT = WM_USER + 100415;
}  // namespace msg

// The messages other programs on the PC may send (through the message socket):
// state requests, hang-up, dial, bring to front.
QSet<unsigned> messagesFromOtherPrograms();

// --- the parsers ----------------------------------------------------------------------

// One row of the waiting-customer dialog.
using WaitingCustomerRow = InterceptRow;
// Rows for the waiting calls whose DNIS (digits only) is one of the agent's
// services, from the last call to the first.
QList<WaitingCustomerRow> waitingCustomerRows(const QString &DnisData, const QString &AniData,
                                              const TMyCollection &services);
// Directory index of the first DNIS (in list order, digits only) that is one
// of the agent's services, or -1.
int firstWaitingService(const QString &DnisData, const TMyCollection &services);

// --- what the dispatch needs from its console --------------------------------------

// Data of the incoming-call popup.
struct RingPopupData {
  QString callId, ani, dnis, userData;
  bool ringView = true;  // opened by a ring (false: asked for by the agent)
  bool found = false;    // the DNIS matched a service
  QString serviceNo, serviceName, guidance;
  int linkPosition = 0;  // 1-based position of the first "1" in the partner link, 0 if none
};

struct DispatchHooks {
  std::function<void(const QString &)> log;  // ShowListBox
  // WM_USER + code to the control (the host's events).
  std::function<LRESULT(unsigned code, const QString &text)> hostNotify;
  // The login's rows (27003, 27008, 30001, 30002, 90001, 90002).
  std::function<void(const Message &)> login;
  // The phone link is lost (state 31 or 0 while not closing): the login
  // stops the receivers, shows the banner and tells the host.
  std::function<void()> linkLost;
  // The agent's CTI state of a state event and the state to go back to after
  // a temporary one (the login sequence keeps both).
  std::function<void(int code)> ctiState;
  std::function<void(int code)> restoreState;

  std::function<void()> showTray;                          // TrayIcon1 visible
  std::function<void(const QStringList &)> setQueueLines;  // lbMonitor's three lines
  std::function<void(const QColor &)> setQueueListColour;  // lbMonitor's background
  std::function<TDbTables *()> tables;                     // agent directory and live agent table

  // The queue alarm's player.
  std::function<bool()> alarmReady;     // the alarm's sound file was loaded and exists
  std::function<bool()> alarmSounding;  // the player plays
  std::function<void()> playAlarm;
  std::function<void()> stopAlarm;

  // Dialogs and links of other parts; an empty hook means not in this build.
  std::function<void()> closeWaitingDialog;  // if open
  std::function<void(const QList<WaitingCustomerRow> &rows, int calls)> showWaitingDialog;
  std::function<void(const RingPopupData &)> ringPopup;
  // A ring: no map viewer is open for the new call (the popups keep that flag).
  std::function<void()> forgetMap;
  std::function<void(const QString &ani, const QString &dnis, const QString &serviceNo)>
      callServers;  // partner call servers chosen by the CID-server text
  std::function<bool()> dialDialogOpen;
  std::function<void(unsigned msg)> sendToDialDialog;

  std::function<void()> bringToFront;
  std::function<QString(int id)> hotKeyName;  // name of a WM_HOTKEY identifier
};

class EventDispatch : public QObject {
  Q_OBJECT
 public:
  EventDispatch(ConsoleState &state, CallControls &calls, CallTimers timers, DispatchHooks hooks,
                QObject *parent = nullptr);

  // The parts whose dialogs and links the dispatch reaches set their hooks here.
  DispatchHooks &hooks() { return m_hooks; }

  // The current call's service as the incoming-call popup found it: only the
  // dispatch writes ConsoleState::call; the popup sets it here.
  void setCallService(const QString &serviceNo, const QString &mainNo, const QString &dbRouting,
                      const QString &cidServer) {
    m_state.call.serviceNo = serviceNo;
    m_state.call.mainNo = mainNo;
    m_state.call.dbRouting = dbRouting;
    m_state.call.cidServer = cidServer;
  }
  // A row of the customer log taken as the current call.
  void setRowCall(const QString &callId, const QString &ani, const QString &dnis) {
    m_state.call.callId = callId;
    m_state.call.ani = ani;
    m_state.call.dnis = dnis;
  }
  // The waiting customers' flags (CallFlags::interceptBusy and
  // showWaitingCustomers): only the dispatch writes them; the waiting
  // customers' dialog sets them here.
  void setInterceptBusy(bool busy) { m_state.flags.interceptBusy = busy; }
  void setShowWaitingCustomers(bool show) { m_state.flags.showWaitingCustomers = show; }
  // A window asks for the agent list and waits for the reply
  // (CallFlags::agentListReady, which only the dispatch writes).
  void expectAgentList() { m_state.flags.agentListReady = false; }
  // The strip's queue list and the queue alarm's player: the dispatch fills
  // and colours the list, hears its double click and plays the alarm.
  void connectStrip(StripView &v);
  // The agent lists of command replies come here.
  void connectCti(CtiRequestClient &cti);

  // The console's window procedure.
  LRESULT WndProc(const Message &m);

  // Handlers.
  int OnMQRing(const QString &strCallID, const QString &strANI, const QString &strDNIS,
               const QString &strUserData);
  void OnCallEnd(bool secondForm, const QString &text);
  void OnMQAgentChangeState(int iStateCode);
  void OnQueueCounters(const QString &text);
  int OnMQWaitQueueInfo(const QString &strQueueInfo);
  int Divide_DNIS_Search_Data(const QString &DnisData, const QString &AniData,
                              const QString &SvcNoData);
  int OnMQAgentList(const QString &strAgentList, int iFlag);
  void OnDialRequest(unsigned msg, const QString &text);
  void OnHotKey(const QString &name);
  void USER_Call_Popup();
  // Double click on the queue counter list, whose first line is given: asks
  // the next queue information to show the waiting customers.
  void lbMonitorDblClick(const QString &firstLine);
  // The player's notification: `ended` when the sound played to its end.
  void mp_mv36Notify(bool ended);
  // A command began a call: its end is still to be handled (hangupHandled,
  // which only the dispatch writes).
  void callBegins();

  // Messages kept back while a handler runs (tests look at this).
  int pendingMessages() const { return int(m_pending.size()); }

 private:
  LRESULT handle(const Message &m);
  LRESULT handleGuarded(const Message &m);
  void stopAlarm(const QString &logLine);
  // The incoming-call popup for the current call.
  void openPopup(bool ringView, const QString &userData);
  void log(const QString &text) const;
  // The strip's player with this dispatch listening to it (once).
  QMediaPlayer *alarmPlayer();

  ConsoleState &m_state;
  CallControls &m_calls;
  CallTimers m_timers;
  DispatchHooks m_hooks;
  int m_depth = 0;
  QList<Message> m_pending;
  // The last queue information received: a double click on the queue list
  // shows the waiting customers from it at once.
  QString m_lastQueueInfo;
  StripView *m_view = nullptr;
  bool m_alarmPlayerWired = false;
};

}  // namespace qv
