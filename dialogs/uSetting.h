#pragma once
// The settings dialog: the console's per-user options on four pages. Each
// save button writes its page to the registry and sets the console's option
// in memory at once. One instance at a time (the console holds it); it frees
// itself on close.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qv {

// The version the dialog shows: the stored "Version" text, else (a new user,
// or a value of the wrong type) the program's own version.
QString Setting_VersionText(const QString &stored);

class HotSpotImage;
class SoundTest;
struct HotSpot;

// The remote-support viewer, installed beside the host. The console's menu
// and the settings dialog both start this one program.
inline const QString REMOTE_PROGRAM = QStringLiteral("dRX730_Remote");
// The FAQ program in the application folder and its one parameter.
inline const QString FAQ_PROGRAM = QStringLiteral("dAskBox");
inline const QString FAQ_PARAMETER = QStringLiteral("MV36_Agent");

// Starts the remote-support viewer from the application folder, without
// arguments and without a shell.
void Remote_Support_Run(const QString &appFolder);

// What the dialog asks of the console beyond its state.
struct SettingHooks {
  std::function<QPoint()> consolePosition;              // the console window's left, top
  std::function<void(const QString &)> loadQueueAlarm;  // into the console's media player
  // Whether the saved alarm file exists (the console's login sequence keeps it).
  std::function<void(bool exists)> queueAlarmFound;
  std::function<void()> infoBox;                        // the console's information box
  std::function<void()> callServer;                     // the call-server bridge window
  std::function<void(const QString &)> log;             // the console log
};

class TfrmSetting_MV36 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 425;
  static constexpr int HEIGHT = 580;

  // Loads every control from the console's current options (FormCreate).
  TfrmSetting_MV36(ConsoleState &state, SettingHooks hooks, QWidget *parent = nullptr);
  ~TfrmSetting_MV36() override;

  // Save buttons.
  void bOKClick();
  void bHotKey_SaveClick();
  void bBell_SaveClick();
  void bAgentStatus_OKClick();
  void bPopup_InitClick();
  // Other buttons and hot spots.
  void bBell_TestClick();
  void bLogViewClick();
  void bInfoClick();
  void bRemoteClick();
  void bCallServerClick();
  void AdvGlowButton1Click();
  // Dependent boxes and immediate effects.
  void cbCallPopup_YNClick();
  void cbWaitCall_Auto_DisplayClick();
  void cbWaitCall_Auto_Display__BusyClick();
  void cbPersonCallServerMouseUp();
  void rbDialClick(int option);
  void cbSound_CheckClick();
  void bFileSearchClick();
  void bFilePlayClick();
  void bPlayStopClick();

  bool playing() const;
  QMediaPlayer *player() const;

  HotSpotImage *HotSpotImage1 = nullptr;
  QLabel *Label1 = nullptr;
  QTabWidget *PageControl1 = nullptr;
  // General page.
  QCheckBox *cbCallPopup_YN = nullptr, *cbCallPopup_Auto_Close = nullptr, *cbRingPopup = nullptr,
            *cbDialInfoView = nullptr, *cbDialInfoView_AutoExit = nullptr,
            *cbCallLog_Divide = nullptr, *cbPersonCallServer = nullptr, *cbAuto_Hangup = nullptr,
            *cbWaitCall_Auto_Display = nullptr, *cbWaitCall_Auto_Display__Busy = nullptr,
            *cbWork_State = nullptr, *cbBusyQueue_YN = nullptr, *cbCallPopup_Wink = nullptr,
            *cbCallServer_Auto_YN = nullptr;
  QGroupBox *gbCallServer = nullptr;
  QLineEdit *eCallServer_Auto_Timer = nullptr;
  QPushButton *bPopup_Init = nullptr;
  // Hot-key page.
  QCheckBox *cbWait_F6 = nullptr, *cbWork_F7 = nullptr, *cbWork_F8 = nullptr, *cbDial_Use = nullptr,
            *cbHK_Home = nullptr, *cbHK_End = nullptr, *cbHK_Enter = nullptr;
  QGroupBox *gbDial = nullptr;
  QRadioButton *rbDial_Copy = nullptr, *rbDial_Poistion = nullptr, *rbDial_Only = nullptr;
  QPushButton *bHotKey_Save = nullptr;
  // Bell page.
  QCheckBox *cbSound_Check = nullptr;
  QGroupBox *gbBell = nullptr;
  QLineEdit *eSoundFile = nullptr;
  QPushButton *bFileSearch = nullptr, *bFilePlay = nullptr, *bPlayStop = nullptr,
              *bBell_Test = nullptr, *bBell_Save = nullptr;
  // Agent-status page.
  QComboBox *cbAgentStatus_Col = nullptr, *cbAgentStatus_Row = nullptr;
  QPushButton *bAgentStatus_OK = nullptr;
  // Outside the pages.
  QGroupBox *gbMainPosition = nullptr;
  QRadioButton *rbCenter = nullptr, *rbUser = nullptr;
  QPushButton *bOK = nullptr, *bRemote = nullptr, *bCallServer = nullptr, *AdvGlowButton1 = nullptr;

  // Tests answer the file dialog of "..." instead of a person.
  std::function<QString(const QString &folder)> chooseSoundFile;

 private:
  void FormCreate();
  void buildGeneralPage(QWidget *page);
  void buildHotKeyPage(QWidget *page);
  void buildBellPage(QWidget *page);
  void buildAgentStatusPage(QWidget *page);
  void HotSpotImage1HotSpotClick(const HotSpot &spot);
  void log(const QString &text) const;

  ConsoleState &m_state;
  SettingHooks m_hooks;
  SoundTest *m_sound = nullptr;
};

}  // namespace qv
