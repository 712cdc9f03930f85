/*
 * Logs an agent in to the database and then to the CTI server, and keeps the phone link up
 * afterwards. fAgent_Login loads the agent, company and directory data and arms the auto-login
 * timer. When that timer fires, CTI_MQ_Login runs, and loginResultRow turns the server's result
 * into a banner, timers to stop, a retry delay and a code for the host. A successful result starts
 * a Receiver thread on the returned event port. Each receiver has its own relay window and id, so
 * messages from a replaced receiver are dropped. Link losses, network errors and receiver ends
 * lead to the mqFail timer, which logs out and re-arms auto-login. The four timers and
 * ConsoleState::login are the state all of these steps share.
 */
#include "console/LoginSequence.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "channels/uThAgent_ZMQ.h"
#include "common/CtiCodes.h"
#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "platform/msgbox.h"
#include "platform/widgets/HtmlLabel.h"

namespace qv {

namespace {

const QColor RED(255, 0, 0);
const QColor BLACK(0, 0, 0);
// Opens a bold run; every banner text appended to it closes the run with </B>.
const QString HEAD = QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>");

// Same value as msg::RECEIVER_END; fromReceiverId compares the receiver's end notice against it.
constexpr unsigned EV_RECEIVER_END = WM_USER + 90002;

// Only a positive integer overrides the default. An unset variable, "abc", "0" or "-5" all keep
// the fallback.
int envInterval(const char *name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariable(name).toInt(&ok);
  return ok && v > 0 ? v : fallback;
}

}  // namespace

// --- result table -----------------------------------------------------------------------

bool isEventPort(int result) {
  // A success result is also the event port: CTI_MQ_Login stores it as eventPort for the receiver.
  return result >= 59401 && result <= 59499;
}

// For example, 29005 gives Retry, which re-arms mqFail after 1000 ms. 29009 gives InUse, which
// stops close and live, retries after 500 ms and reports 29009. Any code not listed, including 0
// or a negative one, gives OtherFailure, which stops three timers and reports 99999.
LoginResultRow loginResultRow(int result) {
  LoginResultRow row;
  if (isEventPort(result)) {
    row.kind = LoginResultRow::Success;
    row.banner = HEAD + QStringLiteral("        로그인 성공!!</B>");
    row.pointSize = 13;
    row.color = BLACK;
    row.hideBanner = true;
    row.stopClose = row.stopLive = row.stopMqFail = true;
  } else if (result >= 29002 && result <= 29007) {
    row.kind = LoginResultRow::Retry;
    row.banner = HEAD +
                 QStringLiteral("  로그인 실패- 다시 로그인해주세요  !!</B><BR><B> (Result: ") +
                 CtiRequestClient::CTI_MQ_ErrorToMsg(result) + QStringLiteral(")</B>");
    row.retryMs = 1000;
  } else if (result == 29008) {
    row.kind = LoginResultRow::UnknownExten;
    row.banner = HEAD + QStringLiteral(
                            "        로그인 실패 (내선번호를 확인해주세요)  !!</B><BR><B>  "
                            "존재하지 않은내선번호입니다!!(Result: %1)</B>")
                            .arg(result);
    row.hostCode = 29008;
  } else if (result == 29009) {
    row.kind = LoginResultRow::InUse;
    row.banner = HEAD + QStringLiteral(
                            "        로그인 실패 (접속중)  !!</B><BR><B>  상담원ID 또는 "
                            "내선번호 사용중!!(Result: %1)</B>")
                            .arg(result);
    row.stopClose = row.stopLive = true;
    row.retryMs = 500;
    row.hostCode = 29009;
  } else if (result == 29999) {
    row.kind = LoginResultRow::NetworkFailure;
    row.banner = HEAD + QStringLiteral(
                            "         로그인 실패  !!</B><BR><B>    네트워크를 확인 후 다시 "
                            "로그인해주세요!!!!!(%1)</B>")
                            .arg(result);
    row.hostCode = 29999;
  } else {
    row.kind = LoginResultRow::OtherFailure;
    row.banner = HEAD + QStringLiteral(
                            "        로그인 실패(네트워크 오류)!!</B><BR><B>    네트워크를 "
                            "확인 후 다시 로그인해주세요!!!!(%1)</B>")
                            .arg(result);
    row.stopLive = row.stopMqFail = row.stopClose = true;
    row.hostCode = 99999;
  }
  return row;
}

// A running timer with the same interval is left alone, so its timeout is not pushed back. If
// mqFail is armed at 2000 ms and armed again 1500 ms later, it still fires at the first deadline.
void armTimer(QTimer *timer, int ms) {
  if (!timer->isActive() || timer->interval() != ms) timer->start(ms);
}

// Only liveMs and recvTimeoutMs can come from the environment; the other timings keep their
// defaults.
LoginTimings LoginTimings::fromEnvironment() {
  LoginTimings t;
  t.liveMs = envInterval("QV_CTI_LIVE_MS", t.liveMs);
  t.recvTimeoutMs = envInterval("QV_CTI_RECV_TIMEOUT_MS", t.recvTimeoutMs);
  return t;
}

// --- one main event receiver -----------------------------------------------------------------

// The receiver thread and the window its messages arrive at. Each receiver
// has its own window, so the console knows whose end notice it got and can
// drop what a replaced receiver still sends.
class LoginSequence::Receiver {
 public:
  // Hands every message its window receives to a function. startReceiver's function tags the
  // message with the receiver's id.
  class Relay : public MessageTarget {
   public:
    explicit Relay(std::function<LRESULT(const Message &)> fn)
        : MessageTarget(nullptr), m_fn(std::move(fn)) {}
    LRESULT wndProc(const Message &m) override { return m_fn(m); }

   private:
    std::function<LRESULT(const Message &)> m_fn;
  };

  ~Receiver() {
    // The window goes first: a send the thread is blocked in returns at
    // once, so the wait below cannot hang on this thread.
    relay.reset();
    if (thread) {
      thread->requestInterruption();
      thread->wait();
    }
  }

  // Once stopReceivers has requested interruption, the receiver counts as ended even before its
  // thread leaves its loop.
  bool ended() const {
    return !running.load() || thread->isFinished() || thread->isInterruptionRequested();
  }

  int id = 0;
  int port = 0;
  std::atomic<bool> running{false};
  std::unique_ptr<Relay> relay;
  std::unique_ptr<TThAgent_ZMQ> thread;
};

namespace {
// Ids start at 1 and only grow for the whole process, so a stale relay's id never matches a newer
// receiver.
int nextReceiverId() {
  static std::atomic<int> id{0};
  return ++id;
}
}  // namespace

// --- the sequence ----------------------------------------------------------------------------

LoginSequence::LoginSequence(ConsoleState &state, CtiRequestClient &cti, LoginTimers timers,
                             LoginHooks hooks, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_cti(cti),
      m_timers(timers),
      m_hooks(std::move(hooks)),
      m_timings(LoginTimings::fromEnvironment()) {
  // timerCloseTimer restarts autoLogin with a plain start(), so it relies on the interval set
  // here.
  m_timers.autoLogin->setInterval(m_timings.autoLoginMs);
  m_timers.live->setInterval(m_timings.liveMs);
  connect(m_timers.autoLogin, &QTimer::timeout, this, &LoginSequence::timerAuto_LoginTimer);
  connect(m_timers.mqFail, &QTimer::timeout, this, &LoginSequence::timerMQ_FailTimer);
  connect(m_timers.close, &QTimer::timeout, this, &LoginSequence::timerCloseTimer);
  connect(m_timers.live, &QTimer::timeout, this, &LoginSequence::timerLiveTimer);
}

// shutdown() runs only once, so an explicit earlier call makes this one do nothing.
LoginSequence::~LoginSequence() {
  shutdown();
}

void LoginSequence::setDataModule(TdmMySql_MV36 *dm) {
  m_dm = dm;
}

// A module set through setDataModule takes precedence. Otherwise one is created on first use,
// owned here and reused afterwards.
TdmMySql_MV36 &LoginSequence::dataModule() {
  if (m_dm) return *m_dm;
  if (!m_ownDm) m_ownDm = std::make_unique<TdmMySql_MV36>();
  return *m_ownDm;
}

void LoginSequence::log(const QString &text) const {
  if (m_hooks.log) m_hooks.log(text);
}

void LoginSequence::banner(const QString &html, int size, const QColor &color) const {
  if (m_hooks.banner) m_hooks.banner(html, size, color);
}

int LoginSequence::receiverPort() const {
  return m_receiver ? m_receiver->port : 0;
}

// Returns -10 while a login is already running, -2 when the agent is not logged out, a database
// result of 0 or less as it is, and otherwise 1. A return of 1 means the database part is done;
// the CTI login follows later on the autoLogin timeout. The Running guard clears the flag on every
// return path.
int LoginSequence::fAgent_Login(const QString &sLogin_ID, const QString &sLogin_PWD,
                                const QString &sSS_Code, const QString &sLogin_IP,
                                const QString &sLogin_Exten) {
  // 1.
  if (m_loginRunning) return -10;
  if (!m_state.login.loggedOut()) return -2;
  m_loginRunning = true;
  struct Running {
    bool &flag;
    ~Running() { flag = false; }
  } running{m_loginRunning};

  // 2. The database is on the CTI server's host (the connection recipe's port).
  LoginData &l = m_state.login;
  l.agentId = sLogin_ID;
  l.agentPwd = sLogin_PWD;
  l.exten = sLogin_Exten;
  l.serverIp = sLogin_IP;
  l.compCode = sSS_Code;
  log(QStringLiteral("로그인 요청: ID[%1] PWD[%2] 회사[%3] 서버[%4] 내선[%5]")
          .arg(sLogin_ID, sLogin_PWD.isEmpty() ? QString() : QStringLiteral("****"), sSS_Code,
               sLogin_IP, sLogin_Exten));
  serviceDirectory().renew();
  Reg_WriteString(REG_BASE, QStringLiteral("Com_ID"), sSS_Code);

  // 3.
  if (m_hooks.funInit) m_hooks.funInit();
  if (m_hooks.regRead) m_hooks.regRead();

  // 4.
  TdmMySql_MV36 &dm = dataModule();
  dm.setLogin(TDbLogin{sLogin_ID, sLogin_PWD, sSS_Code, sLogin_IP});
  dm.DB_Init();
  dm.DatabaseOpen();
  m_agentOptionsLoaded = false;
  // A failed database login leaves m_agentOptionsLoaded false, so timerAuto_LoginTimer does not
  // reapply options that were never loaded.
  int result = dm.Agent_DB_Login();
  if (result <= 0) return result;
  m_agentOptionsLoaded = true;
  applyAgentOptions();

  // 5.
  result = dm.SELECT_System_Info();
  if (result <= 0) return result;
  // The receiver's parameters use the company key, and so does the agent-ID search in the
  // dispatch.
  l.compKey = dm.values().companyKey;

  // 6.
  dm.SELECT_AgentList();
  m_state.agentCount = dm.tables().agentCount;
  dm.SELECT_Tel_Server();
  dm.SELECT_Quorvane_CallLog_Option_Result();

  // 7.
  if (dm.values().ltapiUse == 1) {
    // A missing or failing TAPI hook is only logged; the login goes on.
    if (!m_hooks.startTapi || !m_hooks.startTapi())
      log(QStringLiteral("[fun]Thead Tapi Socket Error!!!!!....."));
  }

  // 8.
  banner(HEAD + QStringLiteral("    전화기와 연결중 입니다. 잠시만 기다려 주세요!!</B>"), 11,
         BLACK);
  if (m_hooks.clearStateColours) m_hooks.clearStateColours();

  // 9.
  if (m_hooks.registerLoginHotKeys) m_hooks.registerLoginHotKeys();

  // 10.
  log(QStringLiteral("상담원 ID: %1 로그인 완료!!!").arg(sLogin_ID));
  if (m_hooks.showDialSet) m_hooks.showDialSet();

  // 11.
  m_state.queueAlarmFileExists =
      m_hooks.loadQueueAlarm && m_hooks.loadQueueAlarm(m_state.settings.queueAlarmFile);
  const bool callServer = m_state.settings.personCallServer;
  if (m_hooks.callServerEntry) m_hooks.callServerEntry(callServer);
  // The bridge is created only when personCallServer is set; the entry hook is told either way.
  if (callServer && m_hooks.createBridge) m_hooks.createBridge();

  // 12. A login from the host replaces whatever automatic attempt was pending.
  if (m_hooks.forgetMap) m_hooks.forgetMap();
  // closing and stopFlag are cleared so the new receiver does not stop at once. mqFail and close
  // are stopped so a recovery still pending cannot log this login out. With m_hadLink false,
  // recovering() ignores pending timers until the first CTI success.
  m_state.closing = false;
  l.stopFlag = false;
  m_timers.mqFail->stop();
  m_timers.close->stop();
  m_hadLink = false;
  armTimer(m_timers.autoLogin, m_timings.autoLoginMs);
  return 1;
}

// Copies the database's agent values into ConsoleState::agent. The level becomes a decimal string,
// and recListen becomes "Y" or "N".
void LoginSequence::applyAgentOptions() {
  const TDbLoginValues &v = dataModule().values();
  AgentOptions &a = m_state.agent;
  a.autoAnswer = v.autoAnswer;
  a.autoAnswerSec = v.autoAnswerSeconds;
  a.cidPrefix = v.callerIdPrefixOn;
  a.cidPrefixText = v.callerIdPrefix;
  a.groupId = v.groupId;
  a.numberMask = v.numberMarking;
  a.autoWait = v.autoWait;
  a.autoWaitSec = v.autoWaitSeconds;
  a.agentLevel = QString::number(v.agentLevel);
  a.recListen = v.recListen ? QStringLiteral("Y") : QStringLiteral("N");
}

void LoginSequence::timerAuto_LoginTimer() {
  // Stopped first, so one arming leads to exactly one CTI login attempt.
  m_timers.autoLogin->stop();
  if (m_hooks.funInit) m_hooks.funInit();
  // FunInit resets the agent's options too; they are the agent's, not the
  // link's, so every CTI login keeps those the database gave.
  if (m_agentOptionsLoaded) applyAgentOptions();
  log(QStringLiteral("=== Auto Login Timer ====\r\n\r\n"));
  CTI_MQ_Login();
}

// The steps run in a fixed order: banner, the row's timer stops, success handling, retry arming,
// then the host code. A success row stops live first, so the armTimer call below restarts live
// from zero.
void LoginSequence::CTI_MQ_Login() {
  const int result = m_cti.CTI_MQ_Login();
  const LoginResultRow row = loginResultRow(result);
  banner(row.banner, row.pointSize, row.color);
  if (row.stopClose) m_timers.close->stop();
  if (row.stopLive) m_timers.live->stop();
  if (row.stopMqFail) m_timers.mqFail->stop();
  if (row.kind == LoginResultRow::Success) {
    log(QStringLiteral("[EVENT]CTI 서버 로그인 성공 - 상담 전화기 연결됨!!!!"));
    LoginData &l = m_state.login;
    l.ctiLogin = true;
    l.ctiState = 1;
    l.stopFlag = false;
    l.eventPort = result;
    m_hadLink = true;
    startReceiver();
    armTimer(m_timers.live, m_timings.liveMs);
    if (m_hooks.hideBanner) m_hooks.hideBanner();
  }
  if (row.retryMs > 0) armTimer(m_timers.mqFail, row.retryMs);
  if (row.hostCode != 0 && m_hooks.hostNotify)
    m_hooks.hostNotify(30001, QString::number(row.hostCode));
}

void LoginSequence::startReceiver() {
  // A replaced receiver is moved to m_retired rather than freed, because freeing it would block
  // this thread on its wait.
  if (m_receiver) {
    // One that was not told to stop keeps running.
    if (!m_receiver->ended()) return;
    // One that was told to stop may still be inside its last receive: it
    // ends by itself, and until then nothing it sends reaches the console.
    log(QStringLiteral("[Receiver] port %1 still ending: replaced").arg(m_receiver->port));
    m_retired.push_back(std::move(m_receiver));
  }
  const LoginData &l = m_state.login;
  auto r = std::make_unique<Receiver>();
  r->id = nextReceiverId();
  r->port = l.eventPort;
  const int id = r->id;
  // The lambda captures the id, not the Receiver pointer. That way fromReceiverId can still tell a
  // retired receiver's message apart after m_receiver has changed.
  r->relay = std::make_unique<Receiver::Relay>(
      [this, id](const Message &m) { return fromReceiverId(id, m); });

  EventReceiverParams p;
  p.serverIp = l.serverIp;
  p.eventPort = l.eventPort;
  p.compKey = l.compKey;
  p.exten = l.exten;
  p.console = r->relay->handle();
  // Every receiver gets the same stopFlag, so a single write in stopReceivers reaches the current
  // receiver and the retired ones alike.
  p.stopFlag = &m_state.login.stopFlag;
  p.running = &r->running;
  p.log = m_hooks.log;
  p.recvTimeoutMs = m_timings.recvTimeoutMs;
  p.windowReceives = m_timings.windowReceives;
  r->thread = std::make_unique<TThAgent_ZMQ>(std::move(p));
  r->running = true;  // until the thread has left its loop
  r->thread->start();
  m_receiver = std::move(r);
}

// An end notice is always queued, from any receiver. Any other message is passed to the dispatch
// only when it comes from the current receiver.
LRESULT LoginSequence::fromReceiverId(int id, const Message &m) {
  const bool current = m_receiver && m_receiver->id == id;
  if (m.msg == EV_RECEIVER_END) {
    // Handled outside the receiver window's own delivery, since handling it
    // frees that window.
    QMetaObject::invokeMethod(
        this,
        [this, id, m] {
          if (m_receiver && m_receiver->id == id) {
            // Its own notice: the thread is leaving run() (only a log line
            // is left), so the end is never taken for a running receiver.
            m_receiver->thread->wait();
            m_hooks.dispatch(m);
          } else {
            // A retired receiver's end notice frees it. It does not reach the dispatch, so it
            // starts no recovery.
            retiredEnded(id);
          }
        },
        Qt::QueuedConnection);
    return 0;
  }
  if (!current) return 0;  // a replaced receiver's events are dropped
  return m_hooks.dispatch ? m_hooks.dispatch(m) : 0;
}

// An unknown id does nothing. Resetting the pointer runs ~Receiver, which waits for the thread.
void LoginSequence::retiredEnded(int id) {
  for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
    if ((*it)->id != id) continue;
    std::unique_ptr<Receiver> r = std::move(*it);
    m_retired.erase(it);
    log(QStringLiteral("[Receiver] port %1 replaced earlier: FREE").arg(r->port));
    r.reset();
    return;
  }
}

// Stopping close and mqFail keeps a recovery that is still pending from undoing the connection
// that was just made. Host and views both get 30001 with "1".
void LoginSequence::OnConnected() {
  m_state.login.connected = true;
  m_timers.close->stop();
  m_timers.mqFail->stop();
  if (m_hooks.hostNotify) m_hooks.hostNotify(30001, QStringLiteral("1"));
  if (m_hooks.viewsNotify) m_hooks.viewsNotify(30001, QStringLiteral("1"));
}

void LoginSequence::OnLoginFailEvent(const QString &text) {
  log(text);
  stopReceivers();
  m_state.login.connected = false;
  const QStringList f = cti::eventFields(text);
  // A missing or non-numeric second field gives 0, and OnMQLoginFail ignores the code anyway.
  OnMQLoginFail(f.size() > 1 ? f.at(1).toInt() : 0);
}

void LoginSequence::OnMQLoginFail(int iStateCode) {
  Q_UNUSED(iStateCode);
  log(QStringLiteral("[EVENT] 전화 링크 오류!!!!"));
  m_state.login.ctiLogin = false;
  banner(
      HEAD + QStringLiteral("    전화기와 연결 실패!!</B><BR><B>      잠시만 기다려 주세요!!</B>"),
      12, RED);
  if (m_hooks.setQueueLines)
    m_hooks.setQueueLines({QStringLiteral("  폰 연결 끊김(안됨)!!"),
                           QStringLiteral("  다시 로그인 "), QStringLiteral("  해주세요!!!!!")});
  log(QStringLiteral("[EVENT]CTI 서버 로그인 실패 - 상담 전화기 연결실패!!!!"));
  const QString text = QStringLiteral(
      " 사용하시는 전화기(내선번호)가 통화중이라 \r\n\r\nCTI 서버 로그인이 실패되었습니다!!!! "
      "\r\n\r\n전화기가 정상인지 확인해주시고, \r\n\r\nBelmora 상담원 프로그램을 다시 로그인 "
      "해주세요!!!! ");
  log(text);
  // The box is shown after the banner and queue lines are set, so both are already updated behind
  // it.
  messageBox(text, QStringLiteral("CTI 서버 로그인 실패"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

void LoginSequence::OnReconnect() {
  banner(HEAD + QStringLiteral("  연결이 끊어져 다시 로그인 중 입니다!!</B><BR><B>   잠시만 기다려 "
                               "주세요!!!!!</B>"),
         12, RED);
  // If mqFail was pending at 500 ms, the differing interval restarts it at 2000 ms.
  armTimer(m_timers.mqFail, 2000);
}

void LoginSequence::OnPhoneLost() {
  banner(HEAD + QStringLiteral(" 전화기 연결이 끊어졌습니다!!</B><BR><B>   잠시만 기다려 "
                               "주세요!!!!!</B>"),
         12, RED);
  // Same arming as OnReconnect: a pending mqFail with another interval is restarted at 2000 ms.
  armTimer(m_timers.mqFail, 2000);
}

void LoginSequence::OnNetworkError() {
  banner(HEAD + QStringLiteral("        실패(네트워크 오류)!!</B><BR><B>      네트워크를 확인 후 "
                               "다시 로그인해주세요!!!!!</B>"),
         12, RED);
  // Only stops the receivers; no retry timer is armed here.
  stopReceivers();
}

void LoginSequence::OnReceiverEnd() {
  // When the current receiver has ended, it is freed here. The reset waits for its thread, which
  // has already been waited for in fromReceiverId.
  if (m_receiver) {
    if (!m_receiver->ended()) {
      // Not from our receiver, which is still running: nothing has ended.
      log(QStringLiteral("[Receiver] end notice while the receiver runs: ignored"));
      return;
    }
    std::unique_ptr<Receiver> r = std::move(m_receiver);
    log(QStringLiteral(">>>FREE>>>>>>>>>>>>>>>>>>>>>>>>>>>"));
    r.reset();
  }
  log(QStringLiteral(">>>FREE>>>>>>>>>>>>90002>>>>>>11111111>>>>>>>>>"));
  // A logout or login already scheduled is the recovery.
  if (!m_state.closing && !recoveryPending()) armTimer(m_timers.mqFail, 500);
}

// The receivers are stopped, but no retry is armed here; the receiver's end notice leads to that.
void LoginSequence::OnLinkLost() {
  if (m_hooks.stopAutoWait) m_hooks.stopAutoWait();
  stopReceivers();
  banner(HEAD + QStringLiteral("    전화기와 연결이 끊어졌습니다.!!</B><BR><B>      잠시만 기다려 "
                               "주세요!!</B>"),
         12, RED);
  // The waiting-customer dialog, when open, closes here.
  if (m_hooks.hostNotify) m_hooks.hostNotify(30031, {});
}

// Before the first CTI success, m_hadLink is false, so pending timers alone do not count as
// recovering.
bool LoginSequence::recovering() const {
  return m_state.login.ctiLogin || (m_hadLink && recoveryPending());
}

bool LoginSequence::recoveryPending() const {
  return m_timers.mqFail->isActive() || m_timers.autoLogin->isActive() ||
         m_timers.close->isActive();
}

// A successful logout leads to a new login after autoLoginMs. A failed one retries the logout
// every 6000 ms until it returns 1.
void LoginSequence::timerMQ_FailTimer() {
  m_timers.mqFail->stop();
  stopReceivers();
  if (m_cti.CTI_MQ_Logout() == 1)
    armTimer(m_timers.autoLogin, m_timings.autoLoginMs);
  else
    armTimer(m_timers.mqFail, 6000);
  log(QStringLiteral("=== MQ Fail - Log OUT ====\r\n\r\n"));
}

// The CTI client arms this timer through the startTimerClose hook that connectCti installs.
// recoveryClose takes precedence over funClose when it is set.
void LoginSequence::timerCloseTimer() {
  m_timers.close->stop();
  // FunClose releases the service directory; the login that follows here
  // checks nothing in the database, so it keeps the directory it had.
  const auto directory = serviceDirectory().snapshot();
  if (m_hooks.recoveryClose)
    m_hooks.recoveryClose();
  else if (m_hooks.funClose)
    m_hooks.funClose();
  serviceDirectory().publish(directory);
  // What follows is a login again, not a closed console.
  m_state.closing = false;
  // Blocks the user-interface thread for 10 ms before the login timer starts.
  QThread::msleep(10);
  m_timers.autoLogin->start();
  // The host gets 30002 with an empty text, whether or not the login that follows succeeds.
  if (m_hooks.hostNotify) m_hooks.hostNotify(30002, {});
}

// The result is not looked at here; the client can stop this timer itself through the
// stopTimerLive hook.
void LoginSequence::timerLiveTimer() {
  m_cti.CTI_MQ_Live();
}

// Does not wait and frees nothing. Afterwards ended() is true for every receiver, and each one
// frees itself through its end notice.
void LoginSequence::stopReceivers() {
  m_state.login.stopFlag = true;
  if (m_receiver) m_receiver->thread->requestInterruption();
  for (auto &r : m_retired) r->thread->requestInterruption();
}

void LoginSequence::stopTimers() {
  m_timers.autoLogin->stop();
  m_timers.mqFail->stop();
  m_timers.close->stop();
  m_timers.live->stop();
}

// If the agent is not logged out, the console's close runs. If only the CTI login remains, an
// explicit logout is sent. The resets at the end block until every receiver thread has returned.
void LoginSequence::shutdown() {
  if (m_shutDown) return;
  m_shutDown = true;
  stopTimers();
  const LoginData &l = m_state.login;
  if (!l.loggedOut()) {
    if (m_hooks.funClose) m_hooks.funClose();
  } else if (l.ctiLogin) {
    // The phone link was lost but the server still has the agent.
    m_cti.CTI_MQ_Logout();
  }
  stopReceivers();
  m_receiver.reset();
  m_retired.clear();
}

// --- the console's parts the login reaches ---------------------------------------------

void LoginSequence::connectStrip(StripView &v) {
  // The lambdas keep a raw pointer, so the view must outlive every banner, alarm and queue-line
  // call made through these hooks.
  StripView *view = &v;
  m_hooks.banner = [view](const QString &html, int size, const QColor &color) {
    view->showBanner(html, size, color);
  };
  m_hooks.hideBanner = [view] { view->panel_Msg->hide(); };
  m_hooks.clearStateColours = [view] { view->clearStateColours(); };
  m_hooks.showDialSet = [view] {
    view->Hotimage_Visible(StripView::SET_DIAL);
    view->showGroupBoxes(false, false, true);
  };
  m_hooks.loadQueueAlarm = [view](const QString &file) { return view->loadQueueAlarm(file); };
  m_hooks.setQueueLines = [view](const QStringList &lines) { view->setQueueLines(lines); };
}

void LoginSequence::connectCti(CtiRequestClient &cti) {
  // The client arms the close timer with armTimer's rule, so a repeated request with the same
  // interval does not delay it.
  cti.hooks().startTimerClose = [this](int ms) { armTimer(m_timers.close, ms); };
  cti.hooks().stopTimerLive = [this] { m_timers.live->stop(); };
}

void LoginSequence::connectCalls(CallControls &calls) {
  calls.hooks().ctiState = [this](int code) { setCtiState(code); };
}

// Every receiver event reaches the dispatch's WndProc through m_hooks.dispatch. The tables hook
// creates an owned data module when none was set.
void LoginSequence::connectDispatch(EventDispatch &d) {
  d.hooks().ctiState = [this](int code) { setCtiState(code); };
  d.hooks().restoreState = [this](int code) { setRestoreState(code); };
  d.hooks().login = [this](const Message &m) { OnLoginEvent(m); };
  d.hooks().linkLost = [this] { OnLinkLost(); };
  d.hooks().tables = [this] { return &dataModule().tables(); };
  EventDispatch *dispatch = &d;
  m_hooks.dispatch = [dispatch](const Message &m) { return dispatch->WndProc(m); };
}

// Only the listed options get defaults here; groupId, autoWait and the level keep their values.
void LoginSequence::resetLogin() {
  LoginData &l = m_state.login;
  l.ctiLogin = false;
  l.connected = false;
  l.ctiState = CTI_STATE_INITIAL;
  l.restoreState = -1;
  m_cti.resetLiveFailCount();
  l.receiverRunning = false;
  AgentOptions &a = m_state.agent;
  a.autoAnswer = true;
  a.autoAnswerSec = 1;
  a.cidPrefix = false;
  a.cidPrefixText = QStringLiteral("02");
  a.numberMask = false;
}

void LoginSequence::setCtiState(int code) {
  m_state.login.ctiState = code;
}

void LoginSequence::setRestoreState(int code) {
  m_state.login.restoreState = code;
}

void LoginSequence::beginClose() {
  m_state.closing = true;
}

void LoginSequence::setQueueAlarmFound(bool exists) {
  m_state.queueAlarmFileExists = exists;
}

void LoginSequence::linkClosed() {
  m_state.login.ctiLogin = false;
  m_state.login.connected = false;
}

void LoginSequence::OnLoginEvent(const Message &m) {
  // The cases are the values of msg::CONNECTED, LOGIN_FAIL, RECONNECT, PHONE_LOST, NETWORK_ERROR
  // and RECEIVER_END; any other message is ignored.
  switch (m.msg) {
    case WM_USER + 30001:
      OnConnected();
      break;
    case WM_USER + 30002:
      OnLoginFailEvent(m.text);
      break;
    case WM_USER + 27003:
      OnReconnect();
      break;
    case WM_USER + 27008:
      OnPhoneLost();
      break;
    case WM_USER + 90001:
      OnNetworkError();
      break;
    case WM_USER + 90002:
      OnReceiverEnd();
      break;
    default:
      break;
  }
}

}  // namespace qv
