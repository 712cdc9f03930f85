/*
 * Maps CTI agent state codes to captions, colour groups, button sets and dialling permissions, and
 * drives the agent's call buttons, menus and timers. CallControls works on a shared ConsoleState
 * and a CtiRequestClient. UI signals and timer timeouts reach its handlers, which send CTI
 * requests and report back only through the optional CallHooks, six of which connectStrip points
 * at a StripView. m_state.login.ctiState is only read here, never set, so a requested change shows
 * up only once that field is updated. Outgoing calls all pass through Agent_MakeCall_MV36, which
 * may move a waiting agent to state 18 first and asks for 3 back when nothing is dialled.
 */
#include "console/CallControls.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"

namespace qv {

// --- the state table -------------------------------------------------------------

namespace {

// One known CTI state code: its caption and a colour group that stateGroupLook turns into colour
// and font; group -1 marks code 31.
struct StateRow {
  int code;
  const char16_t *text;
  int group;
};

// Searched linearly by code, so row order does not matter. Codes missing here, such as 9, 10, 19
// or 33, have no row.
constexpr StateRow STATE_TABLE[] = {
    {0, u"로그아웃", 0},  {1, u"로그인", 0},      {2, u"초기상태", 0},      {3, u"상담대기", 2},
    {4, u"상담중", 1},    {5, u"통화중", 1},      {6, u"통화중", 1},        {7, u"링울림", 3},
    {8, u"OB상담중", 1},  {11, u"휴식", 0},       {12, u"식사", 0},         {13, u"화장실", 0},
    {14, u"부재중", 0},   {15, u"업무처리", 0},   {16, u"상담 기록 중", 0}, {17, u"OB상담모드", 1},
    {18, u"업무처리", 0}, {21, u"내선통화중", 1}, {22, u"OB상담중", 0},     {23, u"OB상담중", 1},
    {24, u"OB상담중", 1}, {25, u"녹취청취", 4},   {31, u"폰연결끊김", -1},
};

// Null for codes not in the table; callers then use the unknown-state caption or group -1.
const StateRow *stateRow(int code) {
  for (const StateRow &r : STATE_TABLE)
    if (r.code == code) return &r;
  return nullptr;
}

// Counts a modal dialog of the controls while it runs.
struct DialogScope {
  int &depth;
  // Raises the referenced counter for the scope's lifetime and lowers it again even when the
  // dialog throws; the counter must outlive the scope.
  explicit DialogScope(int &d) : depth(d) { ++depth; }
  ~DialogScope() { --depth; }
  DialogScope(const DialogScope &) = delete;
  DialogScope &operator=(const DialogScope &) = delete;
};

// Both ends inclusive: between(8, 0, 8) is true.
bool between(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// Caption shown while a change request is pending; changeState replaces it with the kept state's
// caption when the request is refused.
const QString CHANGING = QStringLiteral("상태변경중...");
// The Reg_* functions split this path at its first backslash into root and key.
const QString OUTBOUND_CID_KEY = REG_BASE + QStringLiteral("\\OutboundCID");
const QString LAST_TRY_CID = QStringLiteral("LAST_TRY_CID");

}  // namespace

QString stateText(int code) {
  const StateRow *r = stateRow(code);
  return r ? QString::fromUtf16(r->text) : QStringLiteral("알수없는상태값");
}

// -1 for unknown codes, the same group as code 31; both get the default look.
int stateColourGroup(int code) {
  const StateRow *r = stateRow(code);
  return r ? r->group : -1;
}

// Every group outside 0 to 4, -1 included, gets colour 0 with the font kept.
StateLook stateGroupLook(int group) {
  switch (group) {
    case 0:
      return {14727579, StateLook::Normal};
    case 1:
      return {255, StateLook::Keep};
    case 2:
      return {0xFFFF, StateLook::Bold};
    case 3:
      return {0xFF0000, StateLook::Keep};
    case 4:
      return {0x8000, StateLook::Keep};
    default:
      return {0, StateLook::Keep};
  }
}

// -1 has no table row but still counts as logged out, along with 0 and 31.
bool isLoggedOutState(int code) {
  return code == 31 || code == 0 || code == -1;
}

// Allows every table code except 25. Code 33, which is reported after a dial, is not allowed.
bool mayDial(int code) {
  return between(code, 0, 8) || between(code, 11, 18) || between(code, 21, 24) || code == 31;
}

// Narrower than mayDial: only 1 to 3 and 11 to 18, so a host dial is refused while logged out, on
// a call or ringing.
bool mayDialFromHost(int code) {
  return between(code, 1, 3) || between(code, 11, 18);
}

// 0 means the buttons are left as they are (InputControlValidation returns early). 1 covers idle
// states and 25, 3 covers ringing (7), and 2 covers the rest, including 22 to 24, 31 and unknown
// codes.
int buttonSetForState(int code) {
  if (code == 0 || between(code, 4, 6) || code == 8 || code == 21) return 0;
  if (between(code, 1, 3) || between(code, 11, 18) || code == 25) return 1;
  if (code == 7) return 3;
  return 2;
}

// Empty for any target other than these six, which clears the caption.
QString alreadyStateText(int target) {
  switch (target) {
    case 3:
      return QStringLiteral("상담대기중");
    case 15:
      return QStringLiteral("업무처리중");
    case 11:
      return QStringLiteral("휴식중");
    case 12:
      return QStringLiteral("식사중");
    case 13:
      return QStringLiteral("화장실..");
    case 14:
      return QStringLiteral("부재중");
    default:
      return {};
  }
}

// Replaces the last two characters: "12345" gives "123**"; a text shorter than two gives "**"
// alone.
QString maskDialNumber(const QString &number) {
  if (number.size() < 2) return QStringLiteral("**");
  return number.left(number.size() - 2) + QStringLiteral("**");
}

// Empty means dialling is allowed. Code 33 has no table row; it is the code the ctiState hook
// receives after a dial is placed.
QString makeCallBlockedText(int code) {
  switch (code) {
    case 16:
      return QStringLiteral("상담 기록 중... 전화 걸기 안됨: ");
    case 24:
      return QStringLiteral("전화 거는 중... 전화 걸기 안됨: ");
    case 33:
      return QStringLiteral("전화 거는 중 (0505)... 전화 걸기 안됨: ");
    case 25:
      return QStringLiteral("녹취 청취 중 ... 전화 걸기 안됨: ");
    default:
      return {};
  }
}

// --- the controls --------------------------------------------------------------------

CallControls::CallControls(ConsoleState &state, CtiRequestClient &cti, CallTimers timers,
                           CallHooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_cti(cti), m_timers(timers), m_hooks(std::move(hooks)) {
  // CallTimers holds the timer pointers; each timeout goes to exactly one handler.
  connect(m_timers.autoAnswer, &QTimer::timeout, this, &CallControls::timerAutoAnswerTimer);
  connect(m_timers.ringing, &QTimer::timeout, this, &CallControls::timerRingingTimer);
  connect(m_timers.autoWait, &QTimer::timeout, this, &CallControls::timeAutoWaitTimer);
  connect(m_timers.manualState, &QTimer::timeout, this, &CallControls::timeManual_StateTimer);
}

// Every hook is optional here; an unset log hook drops the text.
void CallControls::log(const QString &text) const {
  if (m_hooks.log) m_hooks.log(text);
}

void CallControls::setStateCaption(const QString &text) const {
  if (m_hooks.setStateCaption) m_hooks.setStateCaption(text);
}

// The autoWait timer stops first, so a pending automatic state change cannot override this choice.
// The mode text changes before the logged-out check and so changes even on that early return,
// while interceptWait is set only after it. Asking for the current state only updates the caption
// and sends nothing.
void CallControls::selectState(int target) {
  m_timers.autoWait->stop();
  if (target == 3) m_state.modeText = MODE_MANUAL_WAIT;
  if (isLoggedOutState(m_state.login.ctiState)) {
    log(target == 15 ? QStringLiteral(">>>>mWorkClick>>>>>> 전화 끊어저서 리턴 !!!")
                     : QStringLiteral(">>>>>>>>>> 전화 끊어저서 리턴 !!!"));
    return;
  }
  if (target == 3) m_state.flags.interceptWait = true;
  if (m_state.login.ctiState == target) {
    setStateCaption(alreadyStateText(target));
    return;
  }
  changeState(target);
}

// True only when the CTI reply is 1; until a state change arrives, the caption stays on CHANGING.
bool CallControls::changeState(int target) {
  setStateCaption(CHANGING);
  if (m_cti.CTI_MQ_AgentChangeState(target) == 1) return true;
  // Refused: no state event will follow, so the caption shows the state kept.
  setStateCaption(stateText(m_state.login.ctiState));
  return false;
}

void CallControls::mWaitCallClick() {
  selectState(3);
}
void CallControls::mWorkClick() {
  selectState(15);
}
void CallControls::mRestClick() {
  selectState(11);
}
void CallControls::mMealClick() {
  selectState(12);
}
void CallControls::mToiletClick() {
  selectState(13);
}
void CallControls::mAbsenceClick() {
  selectState(14);
}

// On success the view switches to button set 2.
void CallControls::answer() {
  // A refused answer leaves the answer buttons for another try.
  if (m_cti.CTI_MQ_Answer() == 1) Hotimage_Visible(2);
}

// Both timers stop and the ringing flag clears before the request, so automatic answering cannot
// fire after a manual one.
void CallControls::bAnswerClick() {
  log(QStringLiteral("전화 받기 버튼!!!!"));
  m_timers.autoAnswer->stop();
  m_timers.ringing->stop();
  m_state.flags.ringing = false;
  answer();
  log(QStringLiteral("전화 받기 버튼 END!!!!"));
}

// Stopped on its first timeout. It answers only if the state is still ringing (7), since the call
// may have been taken or dropped meanwhile.
void CallControls::timerAutoAnswerTimer() {
  m_timers.autoAnswer->stop();
  m_timers.ringing->stop();
  m_state.flags.ringing = false;
  log(QStringLiteral("Auto CTIAnswer Timer....."));
  if (m_state.login.ctiState == 7) {
    log(QStringLiteral("Auto CTIAnswer Timer.....Continue"));
    answer();
  }
  log(QStringLiteral("Auto CTIAnswer Timer.....END"));
}

// Each tick flips m_state.flags.blink and asks for a repaint of the queue list.
void CallControls::timerRingingTimer() {
  m_state.flags.blink = !m_state.flags.blink;
  if (m_hooks.repaintQueueList) m_hooks.repaintQueueList();
}

// While m_state.hangupHandled is set, a click only logs. Hold and mute are cleared only after a
// successful hangup; a refused one keeps them.
void CallControls::bAgent_HangupClick() {
  log(QStringLiteral("[전화끊기 버튼!!!!]"));
  if (m_state.hangupHandled) {
    log(QStringLiteral("전화 끊기 통과!!!!"));
    return;
  }
  if (m_cti.CTI_MQ_Hangup() == 1) {
    log(QStringLiteral("전화 끊기 성공!!!!"));
    m_state.flags.hold = false;
    m_state.flags.mute = false;
    holdMuteChanged();
  }
}

// The flag flips only on success, but the view is refreshed either way and shows the current
// flags.
void CallControls::bHoldClick() {
  if (m_cti.CTI_MQ_Hold() == 1) m_state.flags.hold = !m_state.flags.hold;
  holdMuteChanged();
}

void CallControls::bMuteClick() {
  if (m_cti.CTI_MQ_Mute() == 1) m_state.flags.mute = !m_state.flags.mute;
  holdMuteChanged();
}

void CallControls::holdMuteChanged() const {
  if (m_hooks.showHoldMute) m_hooks.showHoldMute(m_state.flags.hold, m_state.flags.mute);
}

// Both closing hooks log and rethrow, so a failure there skips everything after it. With autoWait
// on, state 15 is requested whatever the reply. Only when workState is off does the timer start,
// for example 5 seconds as 5000 ms, after which timeAutoWaitTimer moves to waiting. Returns 1
// whenever it does not throw.
int CallControls::Hangup_fun() {
  const ConsoleSettings &s = m_state.settings;
  if (s.dialInfoViewExit && m_hooks.closeDialInfo) {
    try {
      m_hooks.closeDialInfo();
    } catch (const std::exception &e) {
      log(QStringLiteral("팝업창 닫기 오류.....") + QString::fromUtf8(e.what()));
      throw;
    }
  }
  if (s.callPopupAutoClose && m_hooks.closePopup) {
    try {
      if (m_hooks.closePopup()) log(QStringLiteral("팝업창 닫기....."));
    } catch (const std::exception &e) {
      log(QStringLiteral("팝업창 닫기 오류.....ERROR") + QString::fromUtf8(e.what()));
      throw;
    }
  }
  m_state.modeText.clear();
  if (m_state.agent.autoWait) {
    m_cti.CTI_MQ_AgentChangeState(15);
    if (!s.workState) {
      log(QStringLiteral("전화 끊고, 자동 대기상태 timer 작동!!!!"));
      m_timers.autoWait->start(m_state.agent.autoWaitSec * 1000);
    }
  }
  if (m_state.mapOpened && m_state.mapAutoClose) Process_Kill(QStringLiteral("dLocView"));
  if (m_hooks.logViewNotify) m_hooks.logViewNotify(31001, 31001);
  return 1;
}

void CallControls::timeAutoWaitTimer() {
  m_timers.autoWait->stop();
  if (m_state.settings.workState) {
    log(QStringLiteral("타임어... 업무처리!!!"));
    mWorkClick();
  } else {
    log(QStringLiteral("타임어... 상담대기!!!"));
    mWaitCallClick();
  }
}

// Acts only if the mode text still reads intercept-wait at timeout; in any other mode the timeout
// just stops the timer.
void CallControls::timeManual_StateTimer() {
  m_timers.manualState->stop();
  if (m_state.modeText == MODE_INTERCEPT_WAIT) m_cti.CTI_MQ_AgentChangeState(15);
}

// States 16, 24, 25 and 33 log the block with the number and stop. Otherwise the caller-ID preset
// is reloaded from the registry before option 1 opens the dial dialog.
void CallControls::bAgent_MakeCallClick() {
  m_timers.autoWait->stop();
  const QString blocked = makeCallBlockedText(m_state.login.ctiState);
  if (!blocked.isEmpty()) {
    log(blocked + m_state.dial.lastDialNumber);
    return;
  }
  log(QStringLiteral("전화걸기: ") + m_state.dial.lastDialNumber);
  m_state.dial.defaultCid = Reg_ReadString(OUTBOUND_CID_KEY, LAST_TRY_CID);
  m_state.modeText = MODE_MAKE_CALL;
  Agent_MakeCall_MV36(m_state.dial.lastDialNumber, 1);
}

// Option 2 opens the extension tree for the number last shown.
void CallControls::bAgent_List_StateClick() {
  m_state.modeText = MODE_MAKECALL_AGENT;
  Agent_MakeCall_MV36(m_state.dial.showNumber, 2);
}

// Option 1 opens the dial dialog, option 2 the extension tree, and any other option (3 from
// fMake_Call) opens no dialog. This method never sets dialNumber or dialCid; whatever they hold
// after the dialog is what gets dialled.
void CallControls::Agent_MakeCall_MV36(const QString &strTelNo, int iOption) {
  DialValues &dial = m_state.dial;
  dial.showNumber = strTelNo;
  bool changed = false;
  // Only a waiting agent (3) is moved to 18 first; changed is true only if CTI accepted that
  // change, and only then does restoreWaiting ask for 3.
  if (m_state.login.ctiState == 3) changed = changeState(18);
  // Back to waiting when no call goes out after the change to 18.
  const auto restoreWaiting = [&] {
    if (changed) changeState(3);
  };
  if (iOption == 1 || iOption == 2) {
    // The dialog depth is raised only while the dialog runs; it drops again before dialling.
    const DialogScope scope(m_dialogDepth);
    bool dialled;
    if (iOption == 1) {
      const QString preset = dial.defaultCid.isEmpty()
                                 ? Reg_ReadString(OUTBOUND_CID_KEY, LAST_TRY_CID)
                                 : dial.defaultCid;
      dialled = m_hooks.dialDialog(preset);
    } else {
      dialled = m_hooks.extensionTree();
    }
    if (!dialled) {
      restoreWaiting();
      return;
    }
  }
  // changeState does not set ctiState, so this checks whatever value the field holds after any
  // dialog.
  if (mayDial(m_state.login.ctiState)) {
    // A refused caller ID would present the wrong number: nothing is dialled.
    if (m_cti.CTI_MQ_SetCallerID(dial.dialCid) != 1 ||
        m_cti.CTI_MQ_Makecall(dial.dialNumber, 4, true, 3) != 1) {
      restoreWaiting();
      return;
    }
    if (m_state.settings.dialInfoView) {
      const QString text = QStringLiteral("전화걸기 정보 >> 수신번호: %1, 발신번호: %2")
                               .arg(dial.showNumber, dial.dialCid);
      m_hooks.showDialInfo(text, dial.showNumber, dial.dialCid);
    }
    // Reports 33, the code makeCallBlockedText treats as a dial in progress.
    if (m_hooks.ctiState) m_hooks.ctiState(33);
  } else {
    messageBox(QStringLiteral("현재 전화를 걸수 없는 상태입니다!123!"), QStringLiteral("상태 오류"),
               MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
  }
}

// Returns 0 with no side effect when the state forbids it. Non-digits are stripped, so
// "010-1234-5678" becomes "01012345678". The number and caller ID are stored as the last tries
// before dialling with option 3. Returns 1 even when the dial itself is later refused.
int CallControls::fMake_Call(const QString &sCaller_Id, const QString &sDnis_Id) {
  if (!mayDialFromHost(m_state.login.ctiState)) return 0;
  DialValues &dial = m_state.dial;
  dial.dialNumber = Only_Digits(sCaller_Id);
  dial.dialCid = Only_Digits(sDnis_Id);
  log(QStringLiteral("OCX Dial >>") +
      QStringLiteral("ANI:[%1] , CID:[%2]").arg(dial.dialNumber, dial.dialCid));
  dial.lastDialNumber = dial.dialNumber;
  setLastTryCid(dial.dialCid);
  Agent_MakeCall_MV36(dial.dialNumber, 3);
  return 1;
}

// This is the registry value bAgent_MakeCallClick reloads as the default caller ID.
void CallControls::setLastTryCid(const QString &cid) {
  Reg_WriteString(OUTBOUND_CID_KEY, LAST_TRY_CID, cid);
  m_state.settings.lastTryCid = cid;
}

// The mode is set even when no transfer hook exists.
void CallControls::bAgent_TransferClick() {
  m_state.modeText = MODE_MAKECALL_AGENT;
  if (m_hooks.transfer) m_hooks.transfer();
}

// Dialogs run by other code count toward the same depth as the dial dialogs.
void CallControls::runDialog(const std::function<void()> &dialog) {
  const DialogScope scope(m_dialogDepth);
  dialog();
}

void CallControls::Hotimage_Visible(int iOption) {
  if (m_hooks.showButtonSet) m_hooks.showButtonSet(iOption);
}

// Set 0 only logs and leaves buttons and group boxes unchanged. Otherwise exactly one group-box
// flag is true: answer for 3, control for 2, make-call for 1.
void CallControls::InputControlValidation() {
  const int state = m_state.login.ctiState;
  const int set = buttonSetForState(state);
  if (set == 0) {
    log(QStringLiteral("전화걸기1...") + QString::number(state));
    return;
  }
  Hotimage_Visible(set);
  if (m_hooks.showGroupBoxes) m_hooks.showGroupBoxes(set == 3, set == 2, set == 1);
}

// The look is applied only when iFlag is 1 and the hook is set; the caption text is returned in
// every case.
QString CallControls::CTIStateCodeToString(int iCTIStateCode, int iFlag) {
  if (iFlag == 1 && m_hooks.setStateLook)
    m_hooks.setStateLook(stateGroupLook(stateColourGroup(iCTIStateCode)));
  return stateText(iCTIStateCode);
}

// Replaces six hooks and leaves the others untouched. The lambdas hold a plain pointer, so the
// view must outlive any call through them. Font mapping: Keep is 0, Normal is 1, Bold is 2.
void CallControls::connectStrip(StripView &v) {
  StripView *view = &v;
  m_hooks.setStateCaption = [view](const QString &t) { view->setStateCaption(t); };
  m_hooks.setStateLook = [view](const StateLook &look) {
    view->setStateLook(look.colour, look.font == StateLook::Keep     ? 0
                                    : look.font == StateLook::Normal ? 1
                                                                     : 2);
  };
  m_hooks.showButtonSet = [view](int set) { view->Hotimage_Visible(set); };
  m_hooks.showGroupBoxes = [view](bool answer, bool control, bool makeCall) {
    view->showGroupBoxes(answer, control, makeCall);
  };
  m_hooks.repaintQueueList = [view] { view->lbMonitor->viewport()->update(); };
  m_hooks.showHoldMute = [view](bool hold, bool mute) { view->showHoldMute(hold, mute); };

  // Menu actions and buttons share the same handlers, so a button and its menu item behave
  // identically.
  connect(v.mWaitCall, &QAction::triggered, this, &CallControls::mWaitCallClick);
  connect(v.mWork, &QAction::triggered, this, &CallControls::mWorkClick);
  connect(v.mRest, &QAction::triggered, this, &CallControls::mRestClick);
  connect(v.mMeal, &QAction::triggered, this, &CallControls::mMealClick);
  connect(v.mToilet, &QAction::triggered, this, &CallControls::mToiletClick);
  connect(v.mAbsence, &QAction::triggered, this, &CallControls::mAbsenceClick);
  connect(v.bAgent_WaitCall, &QPushButton::clicked, this, &CallControls::mWaitCallClick);
  connect(v.bAgent_Work, &QPushButton::clicked, this, &CallControls::mWorkClick);
  connect(v.bAnswer, &QPushButton::clicked, this, &CallControls::bAnswerClick);
  connect(v.bAgent_Hangup, &QPushButton::clicked, this, &CallControls::bAgent_HangupClick);
  connect(v.bHold, &QPushButton::clicked, this, &CallControls::bHoldClick);
  connect(v.bMute, &QPushButton::clicked, this, &CallControls::bMuteClick);
  connect(v.bAgent_Transfer, &QPushButton::clicked, this, &CallControls::bAgent_TransferClick);
  connect(v.bAgent_MakeCall, &QPushButton::clicked, this, &CallControls::bAgent_MakeCallClick);
  connect(v.bAgent_List_State, &QPushButton::clicked, this, &CallControls::bAgent_List_StateClick);
  // A hot spot is matched by its hint text on one image and by its name on the other; releaseAll
  // runs after every click, matched or not.
  connect(v.HotSpotImage_RevCall, &HotSpotImage::hotSpotClick, this, [this, view](const HotSpot &s) {
    if (s.hint == QStringLiteral("전화받기")) bAnswerClick();
    view->HotSpotImage_RevCall->releaseAll();
  });
  connect(v.HotSpotImage_MakeCall, &HotSpotImage::hotSpotClick, this, [this, view](const HotSpot &s) {
    if (s.name == QLatin1String("MakeCall")) bAgent_MakeCallClick();
    view->HotSpotImage_MakeCall->releaseAll();
  });
}

}  // namespace qv
