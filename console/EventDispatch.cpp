/*
 * Routes the console's window messages (CTI events, requests from other programs and hotkeys) to
 * handlers that update ConsoleState, drive the call controls and timers, and reach the console's
 * views through DispatchHooks. WndProc runs every message through handleGuarded, which counts
 * nesting depth and catches exceptions. A request that arrives while a handler is still running is
 * queued and run once the outermost handler has returned. hangupHandled is cleared by a ring, by
 * outbound states 22–24 and by callBegins, and set by the first call end, so Hangup_fun runs once
 * per call. connectStrip must run before the alarm is played, because alarmPlayer reads the view
 * it stores.
 */
#include "console/EventDispatch.h"

#include <QListWidget>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <exception>

#include "common/CtiCodes.h"
#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "platform/hotkeys.h"

namespace qv {

namespace {

// Placeholder for every ring field when the event lacks five fields; OnMQRing compares the call ID
// with it to skip the service lookup.
const QString UNKNOWN = QStringLiteral("UnKnown");

// Trims, then parses: " 12 " gives 12, while "" or "x" gives 0. An unreadable state field
// therefore reaches OnMQAgentChangeState as state 0.
int toIntOrZero(const QString &s) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Entries of a "|"-joined list (which starts with "|").
QStringList listEntries(const QString &list) {
  // "|a|b" splits into "", "a", "b", and dropping the leading empty entry leaves a, b. An empty
  // string splits into one empty entry, so the result is empty.
  QStringList out = list.split(QLatin1Char('|'));
  if (!out.isEmpty()) out.removeFirst();
  return out;
}

// The set is built on first use. WndProc excludes WM_HOTKEY itself, so for deferral only the
// other-program messages and DIAL_TAPI count.
bool isRequest(unsigned m) {
  static const QSet<unsigned> requests = messagesFromOtherPrograms();
  return requests.contains(m) || m == msg::DIAL_TAPI || m == WM_HOTKEY;
}

}  // namespace

QSet<unsigned> messagesFromOtherPrograms() {
  return {msg::SELECT_WAIT, msg::SELECT_WORK,   msg::SELECT_REST,
          msg::SELECT_MEAL, msg::SELECT_TOILET, msg::SELECT_ABSENCE,
          msg::HANGUP,      msg::DIAL,          msg::BRING_TO_FRONT};
}

// --- the parsers -----------------------------------------------------------------------

QList<WaitingCustomerRow> waitingCustomerRows(const QString &DnisData, const QString &AniData,
                                              const TMyCollection &services) {
  // Walks the DNIS entries from last to first and pairs each with the ANI at the same index,
  // giving an empty ANI when that list is shorter. Entries whose digits match no service are
  // skipped. Example: DNIS "|100|200" and ANI "|111|222", with only 200 known, give one row:
  // service 200 with "222".
  const QStringList dnis = listEntries(DnisData);
  const QStringList ani = listEntries(AniData);
  QList<WaitingCustomerRow> rows;
  for (qsizetype i = dnis.size() - 1; i >= 0; --i) {
    const int idx = services.IndexOf(Only_Digits(dnis.at(i)));
    if (idx < 0) continue;
    const TMyCollectionItem *s = services.GetItem(idx);
    rows.append({s->ServiceName(), s->CellColors(), s->ServiceNo(), ani.value(i)});
  }
  return rows;
}

// Unlike waitingCustomerRows, this searches in list order. It returns the service index of the
// first known DNIS, or -1 when none is known or the list is empty.
int firstWaitingService(const QString &DnisData, const TMyCollection &services) {
  for (const QString &d : listEntries(DnisData)) {
    const int idx = services.IndexOf(Only_Digits(d));
    if (idx >= 0) return idx;
  }
  return -1;
}

// --- the dispatch ----------------------------------------------------------------------

EventDispatch::EventDispatch(ConsoleState &state, CallControls &calls, CallTimers timers,
                             DispatchHooks hooks, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_calls(calls),
      m_timers(timers),
      m_hooks(std::move(hooks)) {}

// Logging is silently skipped until the log hook is set.
void EventDispatch::log(const QString &text) const {
  if (m_hooks.log) m_hooks.log(text);
}

LRESULT EventDispatch::WndProc(const Message &m) {
  // A request arriving while a handler waits in a modal box waits its turn;
  // a hotkey is the agent's own and acts at once (OnHotKey keeps a second
  // dial from starting inside the first).
  if (m_depth > 0 && isRequest(m.msg) && m.msg != WM_HOTKEY) {
    // Deferred requests are not answered: the sender gets 0 at once, and the handler runs later.
    m_pending.append(m);
    return 0;
  }
  // handleGuarded raises m_depth, so a WndProc re-entered from inside this handler sees a depth
  // above 0.
  const LRESULT r = handleGuarded(m);
  // Only the outermost call drains the queue. A drained request that opens a modal box can queue
  // further ones, and this loop picks those up because it runs until the list is empty.
  if (m_depth == 0) {
    while (!m_pending.isEmpty()) handleGuarded(m_pending.takeFirst());
  }
  return r;
}

// The decrement comes after the catch, so the depth is restored even when a handler throws. A
// thrown message yields 0.
LRESULT EventDispatch::handleGuarded(const Message &m) {
  ++m_depth;
  LRESULT r = 0;
  try {
    r = handle(m);
  } catch (...) {
    log(QStringLiteral(">>> except <<<<< ( %1 ) $$$$$$$").arg(m.msg));
  }
  --m_depth;
  return r;
}

LRESULT EventDispatch::handle(const Message &m) {
  switch (m.msg) {
    case msg::RECONNECT:
    case msg::PHONE_LOST:
    case msg::CONNECTED:
    case msg::LOGIN_FAIL:
    case msg::NETWORK_ERROR:
    case msg::RECEIVER_END:
      // Connection and login events all go to one hook, which receives the whole message.
      if (m_hooks.login) m_hooks.login(m);
      return 0;
    case msg::RING: {
      log(m.text);
      const QStringList f = cti::eventFields(m.text);
      // Field 0 is not used; fields 1–4 are the call ID, ANI, DNIS and user data.
      if (f.size() == 5)
        OnMQRing(f.at(1), f.at(2), f.at(3), f.at(4));
      else
        OnMQRing(UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN);
      return 0;
    }
    case msg::CALL_END:
      OnCallEnd(false, m.text);
      return 0;
    case msg::CALL_END_2:
      OnCallEnd(true, m.text);
      return 0;
    case msg::STATE:
      // Field 1 carries the state code; when it is missing or non-numeric, the code is 0.
      OnMQAgentChangeState(toIntOrZero(cti::eventFields(m.text).value(1)));
      return 0;
    case msg::POPUP:
      log(QStringLiteral("[EVENT] PopUP  처리!!!!!"));
      if (m_hooks.hostNotify) m_hooks.hostNotify(30007, {});
      return 0;
    case msg::QUEUE_INFO:
      log(m.text);
      OnMQWaitQueueInfo(m.text);
      return 0;
    case msg::QUEUE_COUNTERS:
      OnQueueCounters(m.text);
      return 0;
    case msg::AGENT_LIST:
      log(QStringLiteral("<<상담원 리스트 정보>> ") + m.text);
      // With flag 1, OnMQAgentList returns at once, so the event is only logged; the table is
      // filled from the command reply.
      OnMQAgentList(m.text, 1);
      return 0;
    case msg::SELECT_WAIT:
      m_calls.mWaitCallClick();
      return 0;
    case msg::SELECT_WORK:
      m_calls.mWorkClick();
      return 0;
    case msg::SELECT_REST:
      m_calls.mRestClick();
      return 0;
    case msg::SELECT_MEAL:
      m_calls.mMealClick();
      return 0;
    case msg::SELECT_TOILET:
      m_calls.mToiletClick();
      return 0;
    case msg::SELECT_ABSENCE:
      m_calls.mAbsenceClick();
      return 0;
    case msg::HANGUP:
      m_calls.bAgent_HangupClick();
      return 0;
    case msg::DIAL:
    case msg::DIAL_TAPI:
      OnDialRequest(m.msg, m.text);
      return 0;
    case msg::BRING_TO_FRONT:
      if (m_hooks.bringToFront) m_hooks.bringToFront();
      return 0;
    case WM_HOTKEY:
      // Without the name hook the name is empty, and OnHotKey then matches no key and does
      // nothing.
      OnHotKey(m_hooks.hotKeyName ? m_hooks.hotKeyName(int(m.wParam)) : QString());
      return 0;
    default:
      // Any other agent event, the silence notices (30013, 90003) included.
      return 0;
  }
}

// --- ring ------------------------------------------------------------------------------

int EventDispatch::OnMQRing(const QString &strCallID, const QString &strANI, const QString &strDNIS,
                            const QString &strUserData) {
  log(QStringLiteral("[EVENT]전화가 왔습니다!!!!"));
  // A new call: its end is still to be processed, answered or not.
  m_state.hangupHandled = false;
  m_calls.setModeText({});
  m_timers.autoWait->stop();

  // Working copies: when the call ID is known, Divide_CallData may replace ANI and DNIS from the
  // user data and writes the class code.
  QString ani = strANI, dnis = strDNIS;
  if (strCallID != UNKNOWN) Divide_CallData(strUserData, ani, dnis, &m_state.call.classCode);
  log(QStringLiteral("CallID: %1, ANI: %2, DNIS: %3, UserData: %4")
          .arg(strCallID, ani, dnis, strUserData));

  if (m_state.form.hidden && m_hooks.showTray) m_hooks.showTray();

  // Auto answer applies only when the last recorded state is 3. lastState never takes code 7, so
  // it is the state before ringing. The auto-answer timer fires at 610 ms and the ringing timer at
  // 500 ms; otherwise only the ringing timer runs, at 1000 ms.
  if (m_state.agent.autoAnswer && m_state.flags.lastState == 3) {
    log(QStringLiteral("[EVENT]OnRing timerAutoAnswer / timerRinging Timer..!!!!"));
    m_timers.autoAnswer->start(610);
    m_timers.ringing->start(500);
  } else {
    log(QStringLiteral("[EVENT]OnRing timerRinging Timer..!!!!"));
    m_timers.ringing->start(1000);
  }
  m_calls.setRinging(true);

  // An unparsed ring still arms the auto-answer timer, without checking the setting, and returns
  // before m_state.call is touched, so the call record keeps its earlier values.
  if (strCallID == UNKNOWN) {
    m_timers.autoAnswer->start(1000);
    return 1;
  }

  CurrentCall &call = m_state.call;
  const auto services = serviceDirectory().snapshot();
  const int idx = services->IndexOf(Only_Digits(dnis));
  // Service fields are copied only when the DNIS is found; otherwise they keep the earlier call's
  // values, and openPopup ignores them through dnisFound.
  call.dnisFound = idx >= 0;
  if (idx >= 0) {
    const TMyCollectionItem *s = services->GetItem(idx);
    log(QStringLiteral(
            "Dns: %1, DnisNo: %2, ServiceNo: %3, ServiceName: %4, CIDServer: %5, DBRoutingYN: "
            "%6, Guidance: %7")
            .arg(s->Dns(), s->DnisNo(), s->ServiceNo(), s->ServiceName(), s->CIDServer(),
                 s->DBRoutingYN(), s->Guidance()));
    call.serviceNo = s->ServiceNo();
    call.mainNo = s->Dns();
    call.dbRouting = s->DBRoutingYN();
    call.cidServer = s->CIDServer();
    call.appLink = s->Apple_Link();
    call.serviceName = s->ServiceName();
    call.guidance = s->Guidance();
  }
  call.callId = strCallID;
  call.ani = ani;
  call.dnis = dnis;
  // Tells the host that a call is ringing, with an empty payload.
  if (m_hooks.hostNotify) m_hooks.hostNotify(30003, {});
  log(QStringLiteral("[EVENT]OnRing 전송!!!!"));

  // Passes the possibly rewritten ANI and DNIS and the service number to the call servers.
  if (m_state.settings.personCallServer) m_hooks.callServers(ani, dnis, call.serviceNo);

  if (m_hooks.forgetMap) m_hooks.forgetMap();
  // The popup needs a non-empty call ID and the callPopup setting; it opens in ring view with the
  // raw user data.
  if (!strCallID.isEmpty() && m_state.settings.callPopup) {
    log(QStringLiteral("[EVENT]Popup 시작..!!!!"));
    openPopup(true, strUserData);
    log(QStringLiteral("[EVENT]Popup 끝..!!!!"));
  }

  log(QStringLiteral("[EVENT]OnRing 끝..!!!!"));
  // A ring ends any pending intercept wait.
  m_state.flags.interceptBusy = false;
  return 1;
}

// Reopens the current call's popup outside ring view and without user data.
void EventDispatch::USER_Call_Popup() {
  // A withheld caller's call (empty ANI) is a call like any other.
  if (m_state.call.callId.isEmpty()) return;
  openPopup(false, {});
}

void EventDispatch::openPopup(bool ringView, const QString &userData) {
  const CurrentCall &call = m_state.call;
  RingPopupData p;
  p.callId = call.callId;
  // A withheld caller is shown empty, not as the dashes of an empty number.
  p.ani = call.ani.isEmpty() ? QString() : Phone_Format(call.ani);
  p.dnis = call.dnis;
  p.userData = userData;
  p.ringView = ringView;
  p.found = call.dnisFound;
  if (p.found) {
    p.serviceNo = call.serviceNo;
    p.serviceName = call.serviceName;
    p.guidance = call.guidance;
  }
  // 1-based position of the first '1' in the link flags: "001" gives indexOf 2, so 3, while "000"
  // gives -1, so 0.
  p.linkPosition = int(call.appLink.indexOf(QLatin1Char('1'))) + 1;
  // Only std::exception is caught here; other exceptions reach handleGuarded.
  try {
    m_hooks.ringPopup(p);
  } catch (const std::exception &e) {
    log(QStringLiteral("[EVENT]Popup CREATE ERROR..!!!!") + QString::fromUtf8(e.what()));
  }
}

// --- call end --------------------------------------------------------------------------

void EventDispatch::OnCallEnd(bool secondForm, const QString &text) {
  // The second form returns before touching anything once the call's end has been handled. The
  // first form always clears the ringing and intercept state, and only skips the hangup below.
  if (secondForm) {
    log(QStringLiteral("[EVENT] 6 전화종료!!!!--") + text);
    if (m_state.hangupHandled) return;
  } else {
    log(QStringLiteral("[EVENT]전화종료!!!!"));
  }
  if (m_hooks.setQueueListColour) m_hooks.setQueueListColour(Qt::white);
  m_timers.autoAnswer->stop();
  m_timers.ringing->stop();
  m_calls.setRinging(false);
  m_state.flags.interceptBusy = false;
  m_calls.setInterceptWait(false);
  if (m_state.hangupHandled) return;
  // Set before Hangup_fun, so a call-end event handled while Hangup_fun runs returns at the check
  // above.
  m_state.hangupHandled = true;
  m_calls.Hangup_fun();
  log(secondForm ? QStringLiteral("[EVENT] 6 전화종료====> 처리!!!!!")
                 : QStringLiteral("[EVENT] 4 전화종료====> 처리!!!!!"));
  // Tells the host the call ended.
  if (m_hooks.hostNotify) m_hooks.hostNotify(30004, {});
}

// --- state change ----------------------------------------------------------------------

void EventDispatch::OnMQAgentChangeState(int iStateCode) {
  const QString code = QString::number(iStateCode);
  log(QStringLiteral("[EVENT]상담원 상태 변경!!!![ ") + code + QStringLiteral("]"));
  if (m_hooks.ctiState) m_hooks.ctiState(iStateCode);
  // Code 7 leaves lastState as it was, which keeps OnMQRing's auto-answer test on the earlier
  // state.
  if (iStateCode != 7) m_state.flags.lastState = iStateCode;

  m_calls.InputControlValidation();
  m_calls.setStateCaption(m_calls.CTIStateCodeToString(iStateCode, 1));

  // States 0 and 4–7 stop the manual-state timer; state 0 is also handled as a lost link below.
  if (iStateCode == 0 || (iStateCode >= 4 && iStateCode <= 7)) {
    m_timers.manualState->stop();
    log(QStringLiteral("[EVENT]전화왔어요-이벤트...>>") + code);
  } else if (iStateCode == 1 || iStateCode == 2) {
    log(QStringLiteral("[EVENT]상담원 상태 변경(login/idle)!!!!") + code);
  } else if (iStateCode == 3) {
    // State 3 restarts the manual-state timer and clears the intercept wait.
    if (m_hooks.restoreState) m_hooks.restoreState(3);
    m_timers.manualState->start();
    m_state.flags.interceptBusy = false;
  } else if (iStateCode == 8 || iStateCode == 21) {
    log(QStringLiteral("[EVENT]전화 관련...>>") + code);
  } else if (iStateCode >= 11 && iStateCode <= 18) {
    m_state.flags.interceptBusy = false;
    if (m_hooks.restoreState) m_hooks.restoreState(iStateCode);
    log(QStringLiteral("[EVENT]상담원 상태 변경!!!!(상태)") + code);
  } else if (iStateCode >= 22 && iStateCode <= 24) {
    log(QStringLiteral("[EVENT]onRPCEvent::Outbound 통화중!!!!") + code);
    // Outbound talk states reopen end-of-call handling, so the outbound call's end runs
    // Hangup_fun.
    m_state.hangupHandled = false;
  } else if (iStateCode == 25) {
    log(QStringLiteral("[EVENT]CTI 서버 메시지 - 녹취 청취!!!!"));
  } else if (iStateCode == 31) {
    log(QStringLiteral("[EVENT]CTI 서버 메시지 - 상담 전화기 연결 끊김!!!!"));
  } else {
    log(QStringLiteral("[EVENT]CTI 서버 메시지 - 알수 없다/////////////////////////////"));
  }

  // A lost phone link (31) or state 0 stops the auto-wait timer, reports the lost link and closes
  // the waiting dialog, but not while the console is closing.
  if ((iStateCode == 31 || iStateCode == 0) && !m_state.closing) {
    m_timers.autoWait->stop();
    if (m_hooks.linkLost) m_hooks.linkLost();
    if (m_hooks.closeWaitingDialog) m_hooks.closeWaitingDialog();
  }
}

// --- queue -----------------------------------------------------------------------------

void EventDispatch::OnQueueCounters(const QString &text) {
  log(text);
  // Replaces the whole counters record, forMe included; OnMQWaitQueueInfo sets forMe again on the
  // next queue update.
  const QueueCounters c = parseQueueCounters(text);
  m_state.queue = c;
  if (m_hooks.setQueueLines) m_hooks.setQueueLines(monitorLines(c));
}

// Logs only when an alarm was actually sounding and has been stopped.
void EventDispatch::stopAlarm(const QString &logLine) {
  if (m_hooks.alarmSounding && m_hooks.alarmSounding()) {
    if (m_hooks.stopAlarm) m_hooks.stopAlarm();
    log(logLine);
  }
}

int EventDispatch::OnMQWaitQueueInfo(const QString &strQueueInfo) {
  // Kept so that a double-click on the monitor can show waiting customers at once.
  m_lastQueueInfo = strQueueInfo;
  try {
    const QueueInfoLists l = splitQueueInfo(strQueueInfo);
    // The number of waiting customers routed to this agent, found in the agent-ID list.
    m_state.queue.forMe =
        Divide_AgentIDS_Search_Data(l.agentIds, m_state.login.compKey, m_state.login.agentId);
    // Alarm and dialog logic runs only when both connected and logged in to the CTI server.
    if (m_state.login.connected && m_state.login.ctiLogin) {
      // With no waiting customers at all, the alarm stops and the dialog closes.
      if (m_state.queue.forMe + m_state.queue.waitingCustomers < 1) {
        stopAlarm(QStringLiteral("알람을 STOP .....STOP ( Queue = 0 )"));
        m_state.flags.alarmPlaying = false;
        if (m_hooks.setQueueListColour) m_hooks.setQueueListColour(Qt::white);
        if (m_hooks.closeWaitingDialog) m_hooks.closeWaitingDialog();
      } else if (m_state.login.ctiState == 7) {
        // A ringing agent hears the phone, not the alarm.
      } else if (Divide_DNIS_Search_Data(l.dnis, l.ani, l.serviceNo) == -1 && !l.dnis.isEmpty()) {
        stopAlarm(QStringLiteral("알람을 STOP .....STOP ( Queue > 0 )"));
        if (m_hooks.setQueueListColour) m_hooks.setQueueListColour(Qt::white);
        m_state.flags.alarmPlaying = false;
      } else if (m_state.settings.queueAlarmRing && !m_state.flags.alarmPlaying &&
                 m_hooks.alarmReady && m_hooks.alarmReady()) {
        if (m_hooks.playAlarm) m_hooks.playAlarm();
        log(QStringLiteral("알람을 Play .....PLAY"));
        m_state.flags.alarmPlaying = true;
        m_calls.setRinging(!m_state.flags.ringing);
      }
    }
    return 0;
  } catch (...) {
    log(QStringLiteral(
        "OnMQWaitQueueInfo() - 큐 요약 정보를 가져오는데 실패하였습니다. -- Except ----- "));
    // Any exception thrown while parsing or acting gives -1.
    return -1;
  }
}

int EventDispatch::Divide_DNIS_Search_Data(const QString &DnisData, const QString &AniData,
                                           const QString &SvcNoData) {
  // The service-number list is not used.
  Q_UNUSED(SvcNoData);  // the rows show the service's own number
  const int state = m_state.login.ctiState;
  auto close = [this] {
    if (m_hooks.closeWaitingDialog) m_hooks.closeWaitingDialog();
  };
  // Returns 0 rather than -1, so the caller's test for "no known service" fails, and that branch's
  // alarm stop is skipped.
  if (isLoggedOutState(state)) {
    log(QStringLiteral("[오류] CTI_AGENT_STATE_PHONE_NOT_LINKED.........."));
    close();
    return 0;
  }
  // With the busy-display option set, the dialog closes while the agent is in state 4 or 24.
  if (m_state.settings.waitCallAutoDisplayBusy && (state == 4 || state == 24)) {
    log(QStringLiteral("[통화중] frmIntercept_MV36.Close()"));
    close();
    return 0;
  }
  const auto services = serviceDirectory().snapshot();
  const QString &mode = m_state.modeText;
  // During outbound dialling or an intercept wait, the dialog is closed, but the first known
  // service is still returned.
  if (mode == MODE_MAKE_CALL || mode == MODE_MAKECALL_AGENT || mode == MODE_INTERCEPT_WAIT) {
    log(QStringLiteral("[이멘트] frmIntercept_MV36.Close() > ") + mode);
    close();
  } else if ((m_state.flags.showWaitingCustomers || m_state.settings.waitCallAutoDisplay) &&
             !m_state.flags.interceptBusy) {
    try {
      const QList<WaitingCustomerRow> rows = waitingCustomerRows(DnisData, AniData, *services);
      if (rows.isEmpty()) {
        log(QStringLiteral("[   ] iShowCount.Close() > "));
        close();
      } else if (m_hooks.showWaitingDialog) {
        // The second argument counts every DNIS entry, unknown services included, so it can exceed
        // the number of rows.
        m_hooks.showWaitingDialog(rows, int(listEntries(DnisData).size()));
      }
    } catch (...) {
      log(QStringLiteral("오류.........."));
    }
  }
  return firstWaitingService(DnisData, *services);
}

void EventDispatch::lbMonitorDblClick(const QString &firstLine) {
  const QString key = REG_BASE + QStringLiteral("\\Location");
  const QString name = QStringLiteral("WaitCallOption");
  Reg_WriteString(key, name, QStringLiteral("1"));
  // The line of the customers waiting for this agent ("내  고객") asks as the
  // line of all waiting customers ("대기고객") does.
  const bool customers = firstLine.contains(QStringLiteral("대기고객")) ||
                         firstLine.contains(QStringLiteral("내  고객"));
  // The line's digits must form a number above 0: "대기고객 3" asks, "대기고객 0" does not.
  const bool asked = customers && Only_Digits(firstLine).toInt() > 0;
  if (asked) {
    m_state.flags.showWaitingCustomers = true;
    m_state.flags.interceptBusy = false;
  }
  Reg_WriteString(key, name, QStringLiteral("1"));
  // Shown at once from what the server last sent, not at its next update.
  if (asked && !m_lastQueueInfo.isEmpty() && m_state.login.connected && m_state.login.ctiLogin) {
    const QueueInfoLists l = splitQueueInfo(m_lastQueueInfo);
    Divide_DNIS_Search_Data(l.dnis, l.ani, l.serviceNo);
  }
}

void EventDispatch::mp_mv36Notify(bool ended) {
  // The 500 ms delay lets the player settle. Passing `this` as context drops the callback if the
  // dispatch is destroyed.
  QTimer::singleShot(500, this, [this, ended] {
    try {
      // Replays the alarm after it ends, for as long as alarmPlaying stays set. A stop branch in
      // OnMQWaitQueueInfo ends the loop by clearing it.
      if (ended && m_hooks.alarmSounding && !m_hooks.alarmSounding() &&
          m_state.flags.alarmPlaying) {
        if (m_hooks.playAlarm) m_hooks.playAlarm();
        log(QStringLiteral("MediaPlayer1Notify 이벤트.....PLAY"));
      }
    } catch (const std::exception &e) {
      log(QStringLiteral("[mp_mv36Notify] 알람을 Play--- ERROR ") + QString::fromUtf8(e.what()));
    }
  });
}

// --- agent list ------------------------------------------------------------------------

int EventDispatch::OnMQAgentList(const QString &strAgentList, int iFlag) {
  // Only replies from the command client (flag other than 1) fill the table.
  if (iFlag == 1) return 0;  // the event's copy; the command reply fills the table
  TDbTables *t = m_hooks.tables ? m_hooks.tables() : nullptr;
  QList<AgentListRecord> records;
  int filled = 0;
  try {
    records = parseAgentList(strAgentList);
    if (t) {
      for (const AgentListRecord &r : records) {
        // Administrators are skipped. Slot 0 is unused, so at most AGENT_TABLE_SIZE-1 entries fit;
        // the rest are dropped.
        if (r.kind == QLatin1String("administrators")) continue;
        if (filled >= AGENT_TABLE_SIZE - 1) break;
        TAgent_List2 e;
        e.strAgentID = r.agentId;
        // Name and group are copied from the known agents with a matching ID. The search is
        // bounded by both the known count and the table size.
        const int known = std::min(t->agentCount, AGENT_TABLE_SIZE - 1);
        for (int i = 1; i <= known; ++i) {
          if (t->agents[i].strAgentID == r.agentId) {
            e.strAgentName = t->agents[i].strAgentName;
            e.strGroupID = t->agents[i].strGroupID;
            e.strGroupName = t->agents[i].strGroupName;
            break;
          }
        }
        e.strExtension = r.extension;
        e.strAgentType = r.agentType;
        e.strLogined = r.logined;
        e.iCurrentState = r.state;
        e.iStateKeepTime = r.seconds;
        // A negative colour means the state has none. Unknown states are logged, but 31 is not.
        const int colour = agentStateColour(r.state);
        if (colour >= 0)
          e.cColor = colour;
        else if (r.state != 31)
          log(QStringLiteral("전화걸기(상담원리스트)...") +
              QString::number(m_state.login.ctiState));
        // Pre-increment, so the first entry lands at index 1.
        t->liveAgents[++filled] = e;
      }
      // Entries of an earlier, longer list go.
      for (int i = filled + 1; i < AGENT_TABLE_SIZE; ++i) t->liveAgents[i] = TAgent_List2();
    }
  } catch (...) {
    log(QStringLiteral("OnMQAgentList>> Except"));
  }
  // The count is the list's record count (administrators included).
  const int count = int(records.size());
  if (t) t->liveAgentCount = count;
  log(QStringLiteral("iNumOfList:") + QString::number(count));
  // Set even when filling failed.
  m_state.flags.agentListReady = true;
  return 0;
}

// --- requests --------------------------------------------------------------------------

void EventDispatch::OnDialRequest(unsigned m, const QString &text) {
  DialValues dial = m_state.dial;
  // A sender that cannot set the dial values beforehand (another program)
  // passes "number[,caller ID]" with the message.
  if (!text.isEmpty()) {
    // "0212345678, 1588" gives the number "0212345678" and the caller ID "1588". Without a comma
    // the caller ID is empty.
    const QStringList f = text.split(QLatin1Char(','));
    dial.dialNumber = f.value(0).trimmed();
    dial.dialCid = f.value(1).trimmed();
  }
  // Only DIAL from another program is masked. The masked text is also what Agent_MakeCall_MV36
  // receives.
  const bool masked = m == msg::DIAL && m_state.agent.numberMask;
  const QString shown = masked ? maskDialNumber(dial.dialNumber) : dial.dialNumber;
  dial.showNumber = shown;
  dial.lastDialNumber = shown;
  m_calls.setDialValues(dial);
  m_calls.setLastTryCid(dial.dialCid);
  // DIAL, or any dial with a caller ID, uses mode 3. A DIAL_TAPI without a caller ID uses mode 1.
  const int mode = (m == msg::DIAL || !dial.dialCid.isEmpty()) ? 3 : 1;
  m_calls.Agent_MakeCall_MV36(shown, mode);
}

void EventDispatch::OnHotKey(const QString &name) {
  const bool dialDialogOpen = m_hooks.dialDialogOpen && m_hooks.dialDialogOpen();
  // Inside another dial or transfer dialog no dial dialog may open.
  const bool mayOpenDial = !dialDialogOpen && !m_calls.dialling();
  if (name == QLatin1String("HK_MakeCall")) {
    if (m_hooks.bringToFront) m_hooks.bringToFront();
    // The window comes to the front even when no dial dialog may open.
    if (mayOpenDial) m_calls.bAgent_MakeCallClick();
  } else if (name == QLatin1String("HK_WaitCall")) {
    m_calls.mWaitCallClick();
  } else if (name == QLatin1String("HK_Work")) {
    m_calls.mWorkClick();
  } else if (name == QLatin1String("HK_Hangup")) {
    log(QStringLiteral("전화 끊기[F8] 입력"));
    m_calls.bAgent_HangupClick();
  } else if (name == QLatin1String("HK_MakeCall2")) {
    try {
      // With a dial dialog already open, this key sends that dialog a message instead of opening a
      // new one.
      if (dialDialogOpen) {
        if (m_hooks.sendToDialDialog) m_hooks.sendToDialDialog(WM_USER + 100400);
      } else if (mayOpenDial) {
        m_calls.bAgent_MakeCallClick();
      }
    } catch (...) {
      log(QStringLiteral(">>>> CliBoard >>>> Err"));
    }
  }
}

// --- the strip's parts the dispatch drives ------------------------------------------

void EventDispatch::connectStrip(StripView &v) {
  // Stored for alarmPlayer. The hooks below keep the view pointer, so the view must outlive their
  // use.
  m_view = &v;
  StripView *view = &v;
  m_hooks.setQueueLines = [view](const QStringList &lines) { view->setQueueLines(lines); };
  m_hooks.setQueueListColour = [view](const QColor &colour) {
    view->lbMonitor->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; }").arg(colour.name()));
  };
  m_hooks.alarmReady = [this] { return m_state.queueAlarmFileExists; };
  m_hooks.alarmSounding = [view] {
    return view->mp_mv36 && view->mp_mv36->playbackState() == QMediaPlayer::PlayingState;
  };
  m_hooks.playAlarm = [this] {
    QMediaPlayer *p = alarmPlayer();
    const QUrl file = QUrl::fromLocalFile(m_state.settings.queueAlarmFile);
    // The source is set only when the file changed, so replaying the same alarm does not reload
    // it.
    if (p->source() != file) p->setSource(file);
    p->play();
  };
  m_hooks.stopAlarm = [view] {
    if (view->mp_mv36) view->mp_mv36->stop();
  };

  v.setQueueLineColour([this, view](int line, bool selected) {
    const CallFlags &f = m_state.flags;
    // Alarm or ringing counts as one attention flag for the line colour.
    return queueLineColour(line, selected, f.alarmPlaying || f.ringing, f.blink,
                           m_state.login.ctiLogin,
                           view->lbMonitor->palette().highlight().color());
  });
  connect(v.lbMonitor, &QListWidget::itemDoubleClicked, this, [this, view] {
    const QListWidget *list = view->lbMonitor;
    // Whichever item is clicked, the first line's text is what is tested.
    lbMonitorDblClick(list->count() > 0 ? list->item(0)->text() : QString());
  });
}

QMediaPlayer *EventDispatch::alarmPlayer() {
  QMediaPlayer *p = m_view->mediaPlayer();
  // The player's signals are connected only on first use, so the end-of-media replay is never
  // wired twice.
  if (!m_alarmPlayerWired) {
    m_alarmPlayerWired = true;
    connect(p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      // End of media starts the delayed replay check.
      if (s == QMediaPlayer::EndOfMedia) mp_mv36Notify(true);
    });
    connect(p, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) {
              log(QStringLiteral("[mp_mv36Notify] 알람을 Play--- ERROR ") + text);
            });
  }
  return p;
}

void EventDispatch::connectCti(CtiRequestClient &cti) {
  // The client's agent-list replies reach OnMQAgentList with their own flag.
  cti.hooks().agentList = [this](const QString &t, int flag) { return OnMQAgentList(t, flag); };
  cti.hooks().callBegins = [this] { callBegins(); };
}

void EventDispatch::callBegins() {
  // Reopens end-of-call handling after an answer or intercept succeeds, so that call's end runs
  // Hangup_fun.
  m_state.hangupHandled = false;
}

}  // namespace qv
