#pragma once
// State shared by the console and everything it owns or opens: login data,
// current call, dial values, settings flags and per-agent options. Plain
// values only; the user-interface thread writes them. The workers read what
// was written before they started, plus the stop flag (atomic).
#include <QMutex>
#include <QString>
#include <atomic>

#include "common/ConsoleSettings.h"

namespace qv {

constexpr int CTI_REQUEST_PORT = 59002;  // switches to 59003 after a timeout
constexpr int CTI_REQUEST_PORT_ALT = 59003;
constexpr int CTI_STATE_PORT = 59149;  // agent-state stream
constexpr int CTI_STATE_INITIAL = -1;
constexpr int CTI_STATE_LOGGED_OUT = 31;

// Login data of the console. Only the login sequence writes it (the others
// go through its methods), except reqPort and liveFailCount, which the
// request client keeps.
struct LoginData {
  QString agentId;
  QString agentPwd;
  QString exten;
  QString serverIp;  // CTI server, also the database host
  QString compCode;  // site code given to Agent_Login ("Com_ID")
  QString compKey;   // cirti_key: first field of every request, stream topic prefix
  int reqPort = CTI_REQUEST_PORT;
  int eventPort = 0;  // from the login reply
  int ctiState = CTI_STATE_INITIAL;
  int restoreState = -1;   // state to go back to after a temporary one
  bool ctiLogin = false;   // logged in to the CTI server
  bool connected = false;  // event stream confirmed the agent
  // Set by the event receiver thread while its loop runs.
  std::atomic<bool> receiverRunning{false};
  int liveFailCount = 0;
  // Read by both receiver threads; set once at shutdown.
  std::atomic<bool> stopFlag{false};

  // Nobody is logged in: before the first login and after a logout.
  bool loggedOut() const { return ctiState == 31 || ctiState == 0 || ctiState == -1; }
};

// Current-call values, set before a host notification is sent. They stay
// until the next ring whose dialled number matches a service.
// Only the event dispatch writes them; the incoming-call popup sets the
// service it found through EventDispatch::setCallService.
struct CurrentCall {
  QString callId, ani, dnis, serviceNo;
  QString mainNo, dbRouting, cidServer, appLink;
  QString serviceName, guidance;  // of the matched service as well
  bool dnisFound = false;         // the last ring's dialled number matched a service
  QString classCode;              // customer class code from the call's user data
};

// Set by whoever asks the console to dial, before the request. Only the call
// controls write them (they send the dial request); the others hand theirs
// over through CallControls::setDialValues (dialogs and views through a hook
// in their Links).
struct DialValues {
  QString showNumber;  // number shown for the call
  QString dialNumber;
  QString dialCid;
  QString lastDialNumber;
  QString defaultCid;
  // Lets the agent type the caller ID in the dial dialogs (off: only from
  // their lists).
  bool cidEditable = false;
};

// Options of the logged-in agent, loaded from the database at login; only
// the login sequence writes them.
struct AgentOptions {
  bool autoAnswer = true;
  int autoAnswerSec = 1;
  bool cidPrefix = false;
  QString cidPrefixText = QStringLiteral("02");
  QString groupId;
  bool numberMask = false;
  bool autoWait = false;
  int autoWaitSec = 0;
  QString agentLevel;
  QString recListen;
};

// The database account of the connection recipe. The password comes from a
// setting; it is never logged or shown. Only the console form writes it.
struct DbAccount {
  QString user;
  QString password;
  QString database;
  QString codePage;  // client character set
};

// Flags of the call handling, shared by the event dispatch and the call
// controls. Each has one writer, named beside it; the other sets it through
// the writer's method, dialogs through a hook in their Links.
struct CallFlags {
  // The call controls: hold and mute, the ringing and its blink, the wait.
  bool hold = false;
  bool mute = false;
  bool ringing = false;        // a call rings: the queue list blinks (setRinging)
  bool blink = false;          // toggled by timerRinging
  bool interceptWait = false;  // waiting for a call, as the mode text tells (setInterceptWait)
  // The event dispatch: states, the queue and its replies.
  int lastState = -1;          // last state other than 7 (ringing)
  bool interceptBusy = false;  // the waiting-customer dialog is busy (setInterceptBusy)
  // Asked for by a double click on the queue list (setShowWaitingCustomers).
  bool showWaitingCustomers = false;
  bool alarmPlaying = false;
  bool agentListReady = false;  // the live agent table holds a reply (expectAgentList clears it)
};

// Queue counters of the site; "for me" also from the queue information.
// Only the event dispatch writes them.
struct QueueCounters {
  int loggedIn = 0;
  int waitingAgents = 0;
  int waitingCustomers = 0;
  int forMe = 0;
};

// The partner-app link record of a call (tbl_tesmo_join); m_addr decoded.
struct TTesmoJoin {
  int d_idx = 0;
  QString m_ani, m_dnis, m_lat, m_lon, m_addr, m_date, m_stats, m_bal;
  int company = 0;
};

// What the incoming-call popup leaves for the rest of the console.
struct PopupShared {
  // Last link record read since the console was loaded (the popups write it).
  TTesmoJoin link;
  // The call-server packet the bridge sends next. Only CallServerSends
  // writes it; a popup's own send goes through it.
  QString pendingPacket;
};

// Shared by the three call-history views while the console lives.
struct HistoryShared {
  bool largeSearchConfirmed = false;  // a search above 500 rows was accepted once
  int otherRecordingPlays = 0;        // confirmed plays of other agents' recordings
};

// Console mode texts.
inline const QString MODE_MAKE_CALL = QStringLiteral("MAKE_CALL");
inline const QString MODE_MAKECALL_AGENT = QStringLiteral("MAKECALL_AGENT");
inline const QString MODE_INTERCEPT_WAIT = QStringLiteral("Intercept_Wait");
inline const QString MODE_MANUAL_WAIT = QStringLiteral("Manual_Wait");

// The console window's own values; only the console form writes them.
struct ConsoleForm {
  QString appFolder;         // folder of the host executable
  bool hidden = false;       // console hidden by the agent
  bool trayRestored = true;
  int screenWidth = 0;
  int screenHeight = 0;
};

// Everything the console's collaborators share. One instance, owned by the
// console form. Each group has one writer, named beside it; the others read.
struct ConsoleState {
  ConsoleForm form;  // the console form
  LoginData login;
  CurrentCall call;
  DialValues dial;  // the call controls
  ConsoleSettings settings;  // read by the form at start; its comment names the writers
  AgentOptions agent;
  DbAccount db;
  PopupShared popup;  // each field names its writer
  // One of the MODE_ texts or empty. Only the call controls write it; the
  // others set it through CallControls::setModeText (dialogs and views
  // through a hook).
  QString modeText;
  bool hangupHandled = false;  // one call end is processed once (the event dispatch writes it)
  bool closing = false;        // the login sequence writes it (beginClose; a login clears it)
  // The map viewer was opened for this call, and closes with it. Only the
  // incoming-call popups write both (a ring and a login reset mapOpened
  // through TfrmRingPopup_MV36::forgetMap).
  bool mapOpened = false;
  bool mapAutoClose = false;
  bool queueAlarmFileExists = false;  // the alarm's file, at login (the login sequence writes it)
  int agentCount = 0;  // entries of the agent directory
  CallFlags flags;     // each field names its writer
  QueueCounters queue;
  HistoryShared history;
};

}  // namespace qv
