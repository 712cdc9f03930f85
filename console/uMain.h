#pragma once
// The agent console: the tool strip at the top of the control and the
// console log. It makes the collaborators (strip view, request client, login
// sequence, call controls, event dispatch, dialog openers, ...) in order and
// each connects itself to those it works with. The state they share is the
// plain ConsoleState; a group that has an owner is written only by it.
#include <QString>
#include <QWidget>
#include <memory>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QTimer;
class QSystemTrayIcon;
class QMenu;
class QAction;

namespace qv {
class StripView;
class ConsoleHotKeys;
class CtiRequestClient;
class CallControls;
class EventDispatch;
class MessageServer;
class ConsolePopup;
class ConsoleSetting;
class TfrmSetting_MV36;
class ConsoleDial;
class ConsoleAux;
class ConsoleTransfer;
class ConsoleWaiting;
class LoginSequence;
class PartnerLinks;
class TdmMySql_MV36;
struct HotSpot;
}  // namespace qv

class TfrmMain_MV36_Agent : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  explicit TfrmMain_MV36_Agent(QWidget *parent = nullptr);  // runs FormCreate
  ~TfrmMain_MV36_Agent() override;

  // The control's window; every host notification goes there.
  qv::HWND hParent_Handle = 0;
  // The customer log view and the agent state board beside the console; they
  // hear of a successful login.
  qv::HWND hLogView_Handle = 0;
  qv::HWND hStateBoard_Handle = 0;
  // The control's data module, which the login runs on.
  void setDataModule(qv::TdmMySql_MV36 *dm);

  int fAgent_Login(const QString &agentId, const QString &pwd, const QString &compCode,
                   const QString &serverIp, const QString &exten);
  int FunClose();
  // The control goes away: log out of the CTI server and join the receiver
  // before anything they use is destroyed. Idempotent.
  void shutdown();
  int fMake_Call(const QString &number, const QString &cid);
  const qv::CurrentCall &currentCall() const { return m_state.call; }
  qv::LRESULT wndProc(const qv::Message &m) override;

  // Start-up and settings.
  void FormShow();
  void FunInit();
  void Reg_Read();
  // Console log: every thread may call it; it never raises.
  void ShowListBox(const QString &strTmp);

  // Window commands.
  void bExitClick();
  void pmCloseClick();
  void bHiden_FormClick();
  void N1Click();
  void pmOpenClick();
  void bOpacityClick();
  void bInfoClick();
  // Remote support: the viewer beside the host (the settings dialog starts the same).
  void pmRemoteClick();
  // Strip and tray entries that open windows; each entry calls one of these.
  void bCallLog_ViewerClick();  // "통화내역", bCallLog_Viewer
  void bSettingClick();         // "설정", bSetting
  void pmSettingClick();        // tray "설   정"
  void pmCallServerClick();     // tray "콜서버"
  // The settings dialog while it is open (one instance, shown again while open).
  qv::TfrmSetting_MV36 *settingDialog() const;

  // Host notifications: WM_USER + code sent to the control's window.
  qv::LRESULT Host_Notify(unsigned code, const QString &text = {});
  void Host_Connect(int resultCode);

  qv::ConsoleState &state() { return m_state; }
  const qv::ConsoleState &state() const { return m_state; }
  qv::StripView &view() { return *m_view; }
  // Request/reply client of the CTI server (every CTI_MQ_ command).
  qv::CtiRequestClient &cti() { return *m_cti; }
  // States and call controls; the console's message table.
  qv::CallControls &calls() { return *m_calls; }
  qv::EventDispatch &dispatch() { return *m_dispatch; }
  // The incoming-call popups; holds the newest.
  qv::ConsolePopup &popups() { return *m_popup; }
  // The dial dialog, the dial information windows and the extension tree.
  qv::ConsoleDial &dialWindows() { return *m_dial; }
  // Dials as the strip does: mode 1 opens the dial dialog with the number,
  // mode 2 the extension tree, mode 3 dials the dial values at once.
  void Agent_MakeCall_MV36(const QString &strTelNo, int iOption);
  // Call-history window and the openers of the settings and call-server windows.
  qv::ConsoleAux &aux() { return *m_aux; }
  // The transfer dialog (strip and state board) and the waiting customers.
  qv::ConsoleTransfer &transfer() { return *m_transfer; }
  qv::ConsoleWaiting &waiting() { return *m_waiting; }
  // Other programs' requests (only the accepted message numbers).
  qv::MessageServer *messageServer() const { return m_messageServer; }
  // Agent list of a command reply (flag 0) or of the event (flag 1).
  int OnMQAgentList(const QString &strAgentList, int iFlag);
  void timerLiveTimer();
  qv::LoginSequence &login() { return *m_login; }
  // Telephony socket client, call-server bridge and the sends to the partners.
  qv::PartnerLinks &partners() { return *m_partners; }
  int alphaBlendValue() const { return m_alphaBlendValue; }
  // Identifier of a hotkey name (its global atom); 0 when not registered.
  int hotKeyId(const QString &name) const;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

 private:
  void FormCreate();
  void HotSpotImage1HotSpotClick(const qv::HotSpot &spot);
  void HoldSetClick(const qv::HotSpot &spot);
  void listenForOtherPrograms();
  void bringToFront();
  void addListLine(const QString &line);
  void showLogoutBanner();
  // FunClose by hand (logout) or for an automatic recovery, which keeps the
  // hotkeys for the login that follows.
  enum class CloseKind { Logout, Recovery };
  int closeConsole(CloseKind kind);
  QTimer *makeTimer(const char *name, int interval);

  qv::ConsoleState m_state;
  std::unique_ptr<qv::StripView> m_view;
  std::unique_ptr<qv::ConsoleHotKeys> m_hotKeys;
  std::unique_ptr<qv::CtiRequestClient> m_cti;
  std::unique_ptr<qv::CallControls> m_calls;
  std::unique_ptr<qv::EventDispatch> m_dispatch;
  std::unique_ptr<qv::ConsolePopup> m_popup;
  std::unique_ptr<qv::ConsoleDial> m_dial;
  std::unique_ptr<qv::ConsoleAux> m_aux;
  std::unique_ptr<qv::ConsoleTransfer> m_transfer;
  std::unique_ptr<qv::ConsoleWaiting> m_waiting;
  qv::MessageServer *m_messageServer = nullptr;
  std::unique_ptr<qv::LoginSequence> m_login;
  std::unique_ptr<qv::PartnerLinks> m_partners;  // ends before the state it reads
  bool m_closeRunning = false;
  bool m_shownOnce = false;
  int m_alphaBlendValue = 255;
  std::unique_ptr<qv::ConsoleSetting> m_setting;  // last: its dialog goes first

  QSystemTrayIcon *TrayIcon1 = nullptr;
  QMenu *PopupMenu2 = nullptr;
  QAction *pmOpen = nullptr, *pmCallServer = nullptr, *pmSetting = nullptr, *N1 = nullptr,
          *pmRemote = nullptr, *pmClose = nullptr;

  QTimer *timerAuto_Login = nullptr;
  QTimer *timerMQ_Fail = nullptr;
  QTimer *timerClose = nullptr;
  QTimer *timerLive = nullptr;
  QTimer *timerAutoAnswer = nullptr;
  QTimer *timerRinging = nullptr;
  QTimer *timerAutoChangeState = nullptr;
  QTimer *timeAutoWait = nullptr;
  QTimer *timeManual_State = nullptr;
  QTimer *timerMonitor = nullptr;
};
