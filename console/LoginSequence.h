#pragma once
// The agent's login in two stages and everything that keeps the CTI link up
// afterwards: the database stage (fAgent_Login), the CTI stage (timerAuto_Login,
// CTI_MQ_Login and its result table), the main event receiver, keep-alive and
// the recovery timers. It shares ConsoleState with the console and reaches the
// form's widgets only through LoginHooks, so it runs without a window.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QTimer;

namespace qv {

class CtiRequestClient;
class TdmMySql_MV36;
class EventDispatch;
class CallControls;
class StripView;

// --- the CTI login's result table ----------------------------------------------

// What one CTI login result does: banner, timers, host notification.
struct LoginResultRow {
  enum Kind { Success, Retry, InUse, UnknownExten, NetworkFailure, OtherFailure };
  Kind kind = OtherFailure;
  QString banner;
  int pointSize = 12;
  QColor color{255, 0, 0};
  bool hideBanner = false;  // shown, then hidden (success)
  bool stopClose = false, stopLive = false, stopMqFail = false;
  int retryMs = 0;   // timerMQ_Fail interval; 0 = no retry
  int hostCode = 0;  // OnRX730_Connect code; 0 = none
};

bool isEventPort(int result);  // 59401 to 59499
LoginResultRow loginResultRow(int result);

// Starts a timer with an interval the way the console's timers start: one
// already running with that interval keeps its course (so the fifth and every
// later failed keep-alive do not keep postponing timerClose); a new interval
// starts it afresh.
void armTimer(QTimer *timer, int ms);

// --- intervals -------------------------------------------------------------------

// Intervals of the login and its receiver. The defaults are the system's;
// QV_CTI_LIVE_MS (keep-alive) and QV_CTI_RECV_TIMEOUT_MS (one receive of the
// event receiver, so a silent window is 11 of them) shorten them for tests.
struct LoginTimings {
  int autoLoginMs = 500;
  int liveMs = 60000;
  int recvTimeoutMs = 2000;
  int windowReceives = 11;
  static LoginTimings fromEnvironment();
};

// --- what the sequence needs from its console ------------------------------------

struct LoginHooks {
  std::function<void(const QString &)> log;  // ShowListBox
  std::function<void(const QString &html, int pointSize, const QColor &color)> banner;
  std::function<void()> hideBanner;
  std::function<void()> funInit;  // FunInit
  std::function<void()> regRead;  // Reg_Read
  std::function<int()> funClose;  // FunClose
  // FunClose of timerClose: the link is given up for a new login, the
  // hotkeys stay.
  std::function<int()> recoveryClose;
  // Steps of the database stage that dress the strip.
  std::function<void()> clearStateColours;     // bAgent_State's gradient
  std::function<void()> registerLoginHotKeys;  // F6/F7/F8/Ctrl+Alt+Z and the hot-spot hints
  std::function<void()> showDialSet;           // dial button set and its group boxes
  std::function<bool(const QString &file)> loadQueueAlarm;  // true when the file exists
  std::function<void(bool on)> callServerEntry;             // tray entry "콜서버"
  std::function<bool()> startTapi;     // telephony socket client; false when it failed
  std::function<void()> createBridge;  // call-server bridge, unless it exists
  std::function<void(const QStringList &)> setQueueLines;   // lbMonitor
  std::function<void()> stopAutoWait;                       // timeAutoWait
  std::function<void()> forgetMap;  // no map viewer open (the popups keep that flag)
  // Notifications: WM_USER + code with a text, to the control and to the two
  // views beside the console.
  std::function<LRESULT(unsigned code, const QString &text)> hostNotify;
  std::function<void(unsigned code, const QString &text)> viewsNotify;
  // The console's window procedure: events of the current receiver go there.
  std::function<LRESULT(const Message &)> dispatch;
};

struct LoginTimers {
  QTimer *autoLogin = nullptr;  // timerAuto_Login
  QTimer *mqFail = nullptr;     // timerMQ_Fail
  QTimer *close = nullptr;      // timerClose
  QTimer *live = nullptr;       // timerLive
};

class LoginSequence : public QObject {
  Q_OBJECT
 public:
  LoginSequence(ConsoleState &state, CtiRequestClient &cti, LoginTimers timers, LoginHooks hooks,
                QObject *parent = nullptr);
  ~LoginSequence() override;

  // The parts the login dresses or starts set their hooks here.
  LoginHooks &hooks() { return m_hooks; }
  // The strip shows the login's banners, the state button's start colours,
  // the dial set, the queue lines and loads the queue alarm.
  void connectStrip(StripView &v);
  // The request client's results restart timerClose and stop timerLive.
  void connectCti(CtiRequestClient &cti);
  // The login's rows of the message table, the lost link and the agent
  // directory come from the dispatch's events.
  void connectDispatch(EventDispatch &d);
  // A dial's state comes from the call controls.
  void connectCalls(CallControls &calls);
  // The login's rows of the message table (27003, 27008, 30001, 30002, 90001, 90002).
  void OnLoginEvent(const Message &m);

  // The login data and the agent's options have this one writer; the others
  // read them from ConsoleState and change them through these.
  // FunInit's part: no link, state -1, the agent's options at their defaults.
  void resetLogin();
  // The agent's CTI state (a state event, a dial, a logout) and the state to
  // go back to after a temporary one.
  void setCtiState(int code);
  void setRestoreState(int code);
  // FunClose: the console is closing; then the link is down.
  void beginClose();
  void linkClosed();
  // Whether the queue alarm's file exists, after the settings saved another.
  void setQueueAlarmFound(bool exists);

  // The data module the database stage runs on (the control's); without one
  // the sequence makes its own.
  void setDataModule(TdmMySql_MV36 *dm);
  TdmMySql_MV36 &dataModule();

  // Database stage: 1, -10 (a login runs), -2 (logged in) or the failing
  // database result (0 or less).
  int fAgent_Login(const QString &sLogin_ID, const QString &sLogin_PWD, const QString &sSS_Code,
                   const QString &sLogin_IP, const QString &sLogin_Exten);

  // CTI stage.
  void timerAuto_LoginTimer();
  void CTI_MQ_Login();
  void timerMQ_FailTimer();
  void timerCloseTimer();
  void timerLiveTimer();

  // Events (WM_USER + code) of the current receiver, through the console.
  void OnConnected();                          // 30001
  void OnLoginFailEvent(const QString &text);  // 30002
  void OnMQLoginFail(int iStateCode);
  void OnReconnect();     // 27003
  void OnPhoneLost();     // 27008
  void OnNetworkError();  // 90001
  void OnReceiverEnd();   // 90002
  // The agent's state became 31 or 0 while not closing: the phone link is lost.
  void OnLinkLost();

  // Stop flag on: both receivers end within one receive. A receiver told to
  // stop stays told even when a later login clears the flag.
  void stopReceivers();
  // FunClose's part: no automatic login may follow a logout.
  void stopTimers();
  // A link that was up is being recovered: the server may still hold the
  // agent (link lost, recovery timers running, a re-login pending).
  bool recovering() const;
  // A logout by hand: what follows is no recovery.
  void endRecovery() { m_hadLink = false; }
  // The control goes away: log out of the CTI server when logged in, stop
  // and join the receiver. Idempotent.
  void shutdown();

  bool loginRunning() const { return m_loginRunning; }
  bool hasReceiver() const { return m_receiver != nullptr; }
  int receiverPort() const;  // event port of the current receiver, 0 without one
  int retiredReceivers() const { return int(m_retired.size()); }
  const LoginTimings &timings() const { return m_timings; }

 private:
  class Receiver;
  void startReceiver();
  // The agent's options of the last database login into ConsoleState.
  void applyAgentOptions();
  // Messages of one receiver (by its id), on the user-interface thread.
  LRESULT fromReceiverId(int id, const Message &m);
  void retiredEnded(int id);
  void log(const QString &text) const;
  void banner(const QString &html, int size, const QColor &color) const;
  bool recoveryPending() const;

  ConsoleState &m_state;
  CtiRequestClient &m_cti;
  LoginTimers m_timers;
  LoginHooks m_hooks;
  LoginTimings m_timings;
  TdmMySql_MV36 *m_dm = nullptr;
  std::unique_ptr<TdmMySql_MV36> m_ownDm;
  bool m_loginRunning = false;
  bool m_agentOptionsLoaded = false;  // by the last database stage
  bool m_shutDown = false;
  bool m_hadLink = false;  // a CTI login succeeded since the database stage
  std::unique_ptr<Receiver> m_receiver;
  // Receivers told to stop and replaced by a newer login's; freed at their end.
  std::vector<std::unique_ptr<Receiver>> m_retired;
};

}  // namespace qv
