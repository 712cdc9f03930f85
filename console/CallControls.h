#pragma once
// The agent's states as the console shows and changes them, and the call
// controls: answer (by hand and automatic), hang-up, hold, mute, transfer,
// dialling, and what a call end does (Hangup_fun, automatic return to
// waiting). Every control sends one CTI command; only the server's state
// event changes the console's CTI state.
//
// The controls share ConsoleState with the console and reach its widgets and
// dialogs only through CallHooks, so they run without a window.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QTimer;

namespace qv {

class CtiRequestClient;
class StripView;

// --- the state table -------------------------------------------------------------

// Text of a CTI state code ("알수없는상태값" for codes outside the table).
QString stateText(int code);
// Colour group of a state: 0 to 4, or -1 for "other".
int stateColourGroup(int code);
// Look of bAgent_State for a colour group: a Windows colour value (red in the
// low byte) and the caption's font (groups 0 and 2 set it, the others keep it).
struct StateLook {
  enum Font { Keep, Normal, Bold };
  int colour = 0;
  Font font = Keep;
};
StateLook stateGroupLook(int group);

// Groups of states.
bool isLoggedOutState(int code);  // 31, 0, -1
bool mayDial(int code);           // 0-8, 11-18, 21-24, 31
bool mayDialFromHost(int code);   // 1-3, 11-18

// Button set a state shows (1 dial, 2 call control, 3 answer), 0 = unchanged.
int buttonSetForState(int code);

// Caption of bAgent_State when the agent selects the state it is already in;
// empty for a code that cannot be selected.
QString alreadyStateText(int target);

// The number shown for a call when numbers are masked: the last two
// characters replaced by "**".
QString maskDialNumber(const QString &number);

// Log line that refuses a dial from the strip in this state; empty when the
// state lets the agent dial.
QString makeCallBlockedText(int code);

// --- what the controls need from the console ------------------------------------

// What the transfer dialog leaves behind for the routing question.
struct TransferChoice {
  bool routingChosen = false;  // a routing branch was chosen
  QString branchName;
  int branchCode = 0;
};

struct CallHooks {
  std::function<void(const QString &)> log;              // ShowListBox
  std::function<void(const QString &)> setStateCaption;  // bAgent_State's caption
  std::function<void(const StateLook &)> setStateLook;   // bAgent_State's colours
  std::function<void(int set)> showButtonSet;            // the strip's button sets
  // GroupBox_CallAnswer, GroupBox_CallControl, GroupBox_MakeCall.
  std::function<void(bool answer, bool control, bool makeCall)> showGroupBoxes;
  std::function<void()> repaintQueueList;  // lbMonitor (blink)
  // The held and muted flags after they changed (the toggle buttons' state).
  std::function<void(bool hold, bool mute)> showHoldMute;
  // WM_USER + code to the customer log view.
  std::function<void(unsigned code, LPARAM lParam)> logViewNotify;

  // Dialogs of other parts; the console sets every one of them.
  // Outbound dial dialog (mode 1), modal; true when the agent dialled.
  std::function<bool(const QString &presetCid)> dialDialog;
  // Extension dial tree (mode 2), modal; true when the agent dialled.
  std::function<bool()> extensionTree;
  // The strip's "호전환": the transfer dialog and the routing question after
  // it belong to the transfer (ConsoleTransfer); the controls only forward.
  std::function<void()> transfer;
  // Dial information window with its caption, dialled number and caller ID.
  std::function<void(const QString &caption, const QString &number, const QString &cid)>
      showDialInfo;
  std::function<void()> closeDialInfo;  // both dial information windows, if open
  std::function<bool()> closePopup;     // the incoming-call popup; true when one was open
  // The agent's CTI state after a dial (the login sequence keeps it).
  std::function<void(int code)> ctiState;
};

struct CallTimers {
  QTimer *autoAnswer = nullptr;   // timerAutoAnswer
  QTimer *ringing = nullptr;      // timerRinging
  QTimer *autoWait = nullptr;     // timeAutoWait
  QTimer *manualState = nullptr;  // timeManual_State
};

class CallControls : public QObject {
  Q_OBJECT
 public:
  CallControls(ConsoleState &state, CtiRequestClient &cti, CallTimers timers, CallHooks hooks,
               QObject *parent = nullptr);

  // The parts that open the controls' dialogs set their hooks here.
  CallHooks &hooks() { return m_hooks; }
  // The strip's state menu, call buttons and call hot spots drive the
  // controls; the controls dress the strip (caption, colours, button sets).
  void connectStrip(StripView &v);

  // State selection.
  void mWaitCallClick();
  void mWorkClick();
  void mRestClick();
  void mMealClick();
  void mToiletClick();
  void mAbsenceClick();

  // Call controls.
  void bAnswerClick();
  void bAgent_HangupClick();
  void bHoldClick();
  void bMuteClick();
  void bAgent_TransferClick();
  void bAgent_MakeCallClick();
  void bAgent_List_StateClick();
  void Agent_MakeCall_MV36(const QString &strTelNo, int iOption);
  // Dial from the host: 0 when the state does not allow it, else 1.
  int fMake_Call(const QString &sCaller_Id, const QString &sDnis_Id);
  // What a call end does; run once per call by the call-end events.
  int Hangup_fun();

  // Buttons and caption for the current CTI state.
  void InputControlValidation();
  void Hotimage_Visible(int iOption);
  // The state's text; with flag 1 bAgent_State also takes the state's colours.
  QString CTIStateCodeToString(int iCTIStateCode, int iFlag);
  // bAgent_State's caption.
  void setStateCaption(const QString &text) const;

  // Timers.
  void timerAutoAnswerTimer();
  void timerRingingTimer();
  void timeAutoWaitTimer();
  void timeManual_StateTimer();

  // Runs a modal dialog of another part (the transfer's) as one of these
  // controls' dialogs: dialling() holds while it is open.
  void runDialog(const std::function<void()> &dialog);

  // A dial or transfer dialog of these controls is open: no second one may
  // start from inside it.
  bool dialling() const { return m_dialogDepth > 0; }

  // The console's mode text (ConsoleState::modeText): only the controls
  // write it; the dispatch, the history panel and the dial, transfer and
  // pick-up windows set it here.
  void setModeText(const QString &mode) { m_state.modeText = mode; }

  // The dial values (ConsoleState::dial): only the controls write them.
  // Whoever asks for a dial hands its values over here before the request:
  // the dispatch's dial request, the dial dialog and windows, the transfer
  // dialog, the extension tree, the history views, the state board and the
  // customer log view.
  void setDialValues(const DialValues &dial) { m_state.dial = dial; }
  // The caller ID last tried: only the controls keep it, in the settings
  // store and in settings.lastTryCid; the dispatch's dial request and the
  // dial dialog and windows hand it over here.
  void setLastTryCid(const QString &cid);

  // A call rings (CallFlags::ringing): the controls write it, as they do the
  // queue list's blink; the dispatch sets it here at a ring, a call end and
  // the queue alarm.
  void setRinging(bool on) { m_state.flags.ringing = on; }
  // The agent chose to wait for a call (CallFlags::interceptWait), as the
  // mode text tells: the controls write it; the dispatch's call end and the
  // waiting customers' pick-up set it here.
  void setInterceptWait(bool on) { m_state.flags.interceptWait = on; }

 private:
  void selectState(int target);
  // Sends the state change; a refusal puts the kept state's text back.
  bool changeState(int target);
  void answer();
  void log(const QString &text) const;
  void holdMuteChanged() const;

  ConsoleState &m_state;
  CtiRequestClient &m_cti;
  CallTimers m_timers;
  CallHooks m_hooks;
  int m_dialogDepth = 0;  // modal dial and transfer dialogs running
};

}  // namespace qv
