/*
 * The settings dialog: a frameless window with four tabs (general options, hot keys, bell,
 * agent-status grid) plus a position group and four bottom buttons, all built in the constructor
 * and then filled by FormCreate from m_state.settings. Each tab's save button writes its boxes
 * under one registry key below REG_BASE and puts the same values into m_state.settings at once,
 * then closes. The dialog deletes itself on close, so the windows it opens are parented to
 * parentWidget(). The console is reached only through the SettingHooks functions, each checked for
 * being set before it is called.
 */
#include "dialogs/uSetting.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>

#include "common/ConsoleSettings.h"
#include "common/uUtil.h"
#include "dialogs/DialogPicture.h"
#include "dialogs/SoundTest.h"
#include "dialogs/uBell_Test.h"
#include "dialogs/uPrg_LogView.h"
#include "platform/msgbox.h"
#include "platform/widgets/FieldLabel.h"
#include "platform/widgets/HotSpotImage.h"

namespace qv {

// Returns the stored text as it is unless it is empty or the literal "Error"; in both of those
// cases the compiled QV_PROGRAM_VERSION is used, so the caption never shows "vError" or a bare
// "v".
QString Setting_VersionText(const QString &stored) {
  // A new user has no stored version: the program's own stands in.
  if (stored.isEmpty() || stored == QLatin1String("Error"))
    return QStringLiteral(QV_PROGRAM_VERSION);
  return stored;
}

namespace {

// The four registry keys written here: LOGIN_INFO holds the general Y/N options and the
// agent-status grid, HOT_KEY the key flags and dial option, SOUND_FILE the queue alarm, and
// LOCATION the window-position options.
const QString LOGIN_INFO = REG_BASE + QStringLiteral("\\LoginInfo");
const QString HOT_KEY = REG_BASE + QStringLiteral("\\HotKey");
const QString SOUND_FILE = REG_BASE + QStringLiteral("\\SoundFile");
const QString LOCATION = REG_BASE + QStringLiteral("\\Location");

const QString NOTICE = QStringLiteral("안내");
const QString ERROR_CAPTION = QStringLiteral("오류");

// Hot spots of the background's title bar.
const QRect INFO_SPOT(326, 6, 26, 22);
const QRect LOGVIEW_SPOT(356, 6, 30, 22);
const QRect CLOSE_SPOT(392, 6, 26, 22);

// Paints the dialog's background with its title text and the marks of the three title-bar spots.
// The same rects are registered as hot spots in the constructor, so the painted marks and the
// click areas stay lined up only while both use these constants.
QPixmap backgroundPicture() {
  QPixmap pm = dialogBackground(TfrmSetting_MV36::WIDTH, TfrmSetting_MV36::HEIGHT, 34);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(11);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(12, 0, 150, 34), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("환경 설정"));
  // "Info" and "LogView" marks, and the close mark of "종료".
  f.setPointSize(8);
  p.setFont(f);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3C, 0x78, 0xC8));
  // Insets each mark by 2 px on every side, leaving a margin inside the click area. For example,
  // INFO_SPOT (326, 6, 26 x 22) is painted as (328, 8, 22 x 18).
  p.drawRoundedRect(INFO_SPOT.adjusted(2, 2, -2, -2), 4, 4);
  p.drawRoundedRect(LOGVIEW_SPOT.adjusted(2, 2, -2, -2), 4, 4);
  p.setPen(Qt::white);
  p.drawText(INFO_SPOT, Qt::AlignCenter, QStringLiteral("i"));
  p.drawText(LOGVIEW_SPOT, Qt::AlignCenter, QStringLiteral("Log"));
  drawCloseMark(p, CLOSE_SPOT);
  return pm;
}

// The width is 380 - x, so every box's right edge lands at 380 in its parent: x = 30 gives width
// 350. Boxes made with visible = false still exist, so FormCreate and the saves can read and write
// them.
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, int x, int y,
                    bool visible = true) {
  auto *c = new QCheckBox(text, parent);
  c->setObjectName(QLatin1String(name));
  c->setGeometry(x, y, 380 - x, 22);
  c->setVisible(visible);
  return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &r) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(r);
  return b;
}

// A yes/no box, its stored value and the console's option.
struct YesNoBox {
  // The registry value name, written under the path given to saveYesNo.
  const char *name;
  QCheckBox *box;
  // Points into m_state.settings, which outlives every saveYesNo call.
  bool *option;
};

// Stores each box as "Y"/"N" in this order and puts it in force at once.
void saveYesNo(const QString &path, std::initializer_list<YesNoBox> boxes) {
  // Each registry value is written before its option is set, in list order, so a list's order is
  // also the order of the writes.
  for (const YesNoBox &b : boxes) {
    Reg_WriteString(path, QLatin1String(b.name), settingYN(b.box->isChecked()));
    *b.option = b.box->isChecked();
  }
}

// A system-modal notice box with only an OK button.
void infoBox(const QString &text) {
  messageBox(text, NOTICE, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

}  // namespace

// Starts REMOTE_PROGRAM from the application folder with no parameters, passing "ONE" as
// Program_Run's last argument, unlike the "MULTI" passed for the FAQ program.
void Remote_Support_Run(const QString &appFolder) {
  Program_Run(appFolder, REMOTE_PROGRAM, QString(), QStringLiteral("ONE"));
}

// Builds the background, caption and tab pages first, then the position group and the bottom
// buttons, and calls FormCreate only after all of them exist, because FormCreate sets widgets on
// every page.
TfrmSetting_MV36::TfrmSetting_MV36(ConsoleState &state, SettingHooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_state(state),
      m_hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("frmSetting_MV36"));
  // Every close() after a save, or after a button that opens another program or window, also
  // deletes the dialog.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(WIDTH, HEIGHT);

  HotSpotImage1 = new HotSpotImage(this);
  HotSpotImage1->setObjectName(QStringLiteral("HotSpotImage1"));
  HotSpotImage1->setPixmap(backgroundPicture());
  HotSpotImage1->setGeometry(0, 0, WIDTH, HEIGHT);
  HotSpotImage1->addHotSpot(QStringLiteral("spInfo"), QStringLiteral("Info"), INFO_SPOT);
  HotSpotImage1->addHotSpot(QStringLiteral("spLogView"), QStringLiteral("LogView"), LOGVIEW_SPOT);
  HotSpotImage1->addHotSpot(QStringLiteral("spClose"), QStringLiteral("종료"), CLOSE_SPOT);
  connect(HotSpotImage1, &HotSpotImage::hotSpotClick, this,
          &TfrmSetting_MV36::HotSpotImage1HotSpotClick);

  // The version label sits on the title band; passing mouse events through lets presses on it
  // reach the background image below.
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(110, 8, 120, 20);
  Label1->setStyleSheet(QStringLiteral("color: #DDE8F6;"));
  Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(10, 42, 405, 368);
  // The page is created without a parent; addTab reparents it to the tab widget, which then owns
  // it.
  auto page = [this](const char *name, const QString &caption) {
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    PageControl1->addTab(w, caption);
    return w;
  };
  buildGeneralPage(page("tsGeneral", QStringLiteral("   일반 설정  ")));
  buildHotKeyPage(page("tsHotKey", QStringLiteral("  단축키(핫키)   ")));
  buildBellPage(page("tsBell", QStringLiteral(" 벨소리   ")));
  buildAgentStatusPage(page("tsAgentStatus", QStringLiteral(" 상담원 상태  ")));

  gbMainPosition = new QGroupBox(QStringLiteral("로그인시 메인화면 위치 설정"), this);
  gbMainPosition->setObjectName(QStringLiteral("gbMainPosition"));
  gbMainPosition->setGeometry(10, 418, 270, 56);
  rbCenter = new QRadioButton(QStringLiteral("화면 가운데"), gbMainPosition);
  rbCenter->setObjectName(QStringLiteral("rbCenter"));
  rbCenter->setGeometry(12, 24, 110, 22);
  rbUser = new QRadioButton(QStringLiteral("현재 위치"), gbMainPosition);
  rbUser->setObjectName(QStringLiteral("rbUser"));
  rbUser->setGeometry(140, 24, 110, 22);
  bOK = button(this, "bOK", QStringLiteral("확 인"), QRect(290, 424, 125, 50));
  bRemote = button(this, "bRemote", QStringLiteral("원격지원"), QRect(10, 486, 125, 36));
  bCallServer = button(this, "bCallServer", QStringLiteral("콜서버"), QRect(150, 486, 125, 36));
  AdvGlowButton1 =
      button(this, "AdvGlowButton1", QStringLiteral("자주하는 질문"), QRect(290, 486, 125, 36));

  connect(bOK, &QPushButton::clicked, this, &TfrmSetting_MV36::bOKClick);
  connect(bRemote, &QPushButton::clicked, this, &TfrmSetting_MV36::bRemoteClick);
  connect(bCallServer, &QPushButton::clicked, this, &TfrmSetting_MV36::bCallServerClick);
  connect(AdvGlowButton1, &QPushButton::clicked, this, &TfrmSetting_MV36::AdvGlowButton1Click);

  FormCreate();

  // With no primary screen the dialog keeps its default position. Otherwise centre() minus
  // rect().centre() puts the dialog's middle on the middle of the available area.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmSetting_MV36::~TfrmSetting_MV36() = default;

void TfrmSetting_MV36::buildGeneralPage(QWidget *p) {
  cbCallPopup_YN = checkBox(p, "cbCallPopup_YN", QStringLiteral("콜팝업정보 활성화"), 12, 10);
  cbCallPopup_Auto_Close = checkBox(p, "cbCallPopup_Auto_Close",
                                    QStringLiteral("콜팝업정보 전화 끊어지면 자동 사라짐"), 30, 34);
  cbRingPopup =
      checkBox(p, "cbRingPopup", QStringLiteral("콜팝업정보 화면 위치 가운데로 초기화"), 12, 62);
  cbWaitCall_Auto_Display =
      checkBox(p, "cbWaitCall_Auto_Display",
               QStringLiteral("'상담대기' 가 아닐때, 대기중인 고객 정보 자동 표시."), 12, 94);
  cbWaitCall_Auto_Display__Busy =
      checkBox(p, "cbWaitCall_Auto_Display__Busy",
               QStringLiteral("'통화중' 일때는, 대기중인 고객 정보 자동 표시 하지 않음."), 30, 118);
  cbWork_State = checkBox(p, "cbWork_State",
                          QStringLiteral("전화 끊어지고,  '업무처리' 상태로 자동 변경."), 12, 150);
  cbBusyQueue_YN =
      checkBox(p, "cbBusyQueue_YN",
               QStringLiteral("강제 호전환 사용. (통화중인 상담원에게 호전환 할 경우)"), 12, 182);

  // Hidden: loaded and saved all the same, so their values pass through.
  cbDialInfoView =
      checkBox(p, "cbDialInfoView", QStringLiteral("'전화걸기' 정보 사용"), 12, 214, false);
  cbDialInfoView_AutoExit = checkBox(
      p, "cbDialInfoView_AutoExit",
      QStringLiteral("'전화걸기' 정보... '전화끊기' 버튼 클릭시 자동 종료"), 30, 236, false);
  cbCallLog_Divide =
      checkBox(p, "cbCallLog_Divide", QStringLiteral("'통화내역'  창 분리"), 12, 258, false);
  cbPersonCallServer =
      checkBox(p, "cbPersonCallServer",
               QStringLiteral("개인 콜서버 사용. (Tavi (탁송), Quorvane, Vesk)"), 12, 214, false);
  cbAuto_Hangup =
      checkBox(p, "cbAuto_Hangup",
               QStringLiteral("자동 전화 끊기. (고객이 먼저 전화를 끊었을 경우)"), 12, 236, false);
  cbCallPopup_Wink =
      checkBox(p, "cbCallPopup_Wink", QStringLiteral("VIP 고객 -  '콜팝업 정보' 창 깜박이게"), 12,
               258, false);
  // The personal call-server group is hidden, but its box and timer field are its children and
  // still exist. The timer field's text is checked by bOKClick.
  gbCallServer = new QGroupBox(QStringLiteral("개인 콜서버"), p);
  gbCallServer->setObjectName(QStringLiteral("gbCallServer"));
  gbCallServer->setGeometry(12, 214, 370, 56);
  gbCallServer->setVisible(false);
  cbCallServer_Auto_YN =
      checkBox(gbCallServer, "cbCallServer_Auto_YN", QStringLiteral("프로그램자동 팝업"), 10, 24);
  cbCallServer_Auto_YN->setFixedWidth(150);
  // The default "1.5" passes bOKClick's check of at least 1 second.
  eCallServer_Auto_Timer = new QLineEdit(QStringLiteral("1.5"), gbCallServer);
  eCallServer_Auto_Timer->setObjectName(QStringLiteral("eCallServer_Auto_Timer"));
  // The validator set below still admits empty text or several dots, such as "1.2.3". bOKClick's
  // number parse rejects both and shows an error.
  eCallServer_Auto_Timer->setGeometry(170, 22, 60, 24);
  // Only digits and "." can be typed (backspace edits as usual).
  eCallServer_Auto_Timer->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));

  bPopup_Init =
      button(p, "bPopup_Init", QStringLiteral("모든 팝업 창 초기화  "), QRect(12, 296, 180, 32));

  // clicked is emitted only by user clicks, not by setChecked, so loading the values in FormCreate
  // never sets off these dependent-box handlers.
  connect(cbCallPopup_YN, &QCheckBox::clicked, this, &TfrmSetting_MV36::cbCallPopup_YNClick);
  connect(cbWaitCall_Auto_Display, &QCheckBox::clicked, this,
          &TfrmSetting_MV36::cbWaitCall_Auto_DisplayClick);
  connect(cbWaitCall_Auto_Display__Busy, &QCheckBox::clicked, this,
          &TfrmSetting_MV36::cbWaitCall_Auto_Display__BusyClick);
  // This handler only shows a restart notice; the option itself is stored by bOKClick.
  connect(cbPersonCallServer, &QCheckBox::clicked, this,
          &TfrmSetting_MV36::cbPersonCallServerMouseUp);
  connect(bPopup_Init, &QPushButton::clicked, this, &TfrmSetting_MV36::bPopup_InitClick);
}

void TfrmSetting_MV36::buildHotKeyPage(QWidget *p) {
  cbWait_F6 = checkBox(p, "cbWait_F6", QStringLiteral("상담대기 [ F6 ] 키 사용"), 20, 20);
  cbWork_F7 = checkBox(p, "cbWork_F7", QStringLiteral("업무처리 [ F7 ] 키 사용"), 20, 50);
  cbWork_F8 = checkBox(p, "cbWork_F8", QStringLiteral("전화끊기 [ F8 ] 키 사용"), 20, 80);

  gbDial = new QGroupBox(QStringLiteral("전화걸기 [ Ctrl + Alt + Z ]"), p);
  gbDial->setObjectName(QStringLiteral("gbDial"));
  gbDial->setGeometry(20, 116, 360, 100);
  gbDial->setVisible(false);
  cbDial_Use = checkBox(gbDial, "cbDial_Use", QStringLiteral("사용"), 10, 22);
  // Each radio reports its fixed option (1 copy, 2 position, 3 hot key only) to rbDialClick.
  // FormCreate maps a dialOption of 1 or 2 to the first two radios and any other value to
  // rbDial_Only.
  auto radio = [this](const char *name, const QString &text, int x, int option) {
    auto *r = new QRadioButton(text, gbDial);
    r->setObjectName(QLatin1String(name));
    r->setGeometry(x, 56, 150, 22);
    connect(r, &QRadioButton::clicked, this, [this, option] { rbDialClick(option); });
    return r;
  };
  rbDial_Copy = radio("rbDial_Copy", QStringLiteral("복사 후 사용"), 10, 1);
  rbDial_Poistion = radio("rbDial_Poistion", QStringLiteral("위치 설정 후 사용"), 120, 2);
  rbDial_Only = radio("rbDial_Only", QStringLiteral("단축키(핫키)만 사용"), 240, 3);

  // The fixed Ctrl + Win + Alt keys: shown nowhere, neither loaded nor saved.
  cbHK_Home = checkBox(p, "cbHK_Home", QStringLiteral("Ctrl + Win + Alt + Home"), 20, 230, false);
  cbHK_End = checkBox(p, "cbHK_End", QStringLiteral("Ctrl + Win + Alt + End"), 20, 254, false);
  cbHK_Enter =
      checkBox(p, "cbHK_Enter", QStringLiteral("Ctrl + Win + Alt + Enter"), 20, 278, false);

  // The hot-key, bell and agent-status tabs each place their save button at the same rect on their
  // own page.
  bHotKey_Save = button(p, "bHotKey_Save", QStringLiteral("  수정"), QRect(270, 296, 110, 32));
  connect(bHotKey_Save, &QPushButton::clicked, this, &TfrmSetting_MV36::bHotKey_SaveClick);
  // The hot-key boxes share the popup box's click handler.
  for (QCheckBox *c : {cbWait_F6, cbWork_F7, cbWork_F8, cbDial_Use})
    connect(c, &QCheckBox::clicked, this, &TfrmSetting_MV36::cbCallPopup_YNClick);
}

void TfrmSetting_MV36::buildBellPage(QWidget *p) {
  cbSound_Check = checkBox(p, "cbSound_Check", QStringLiteral("벨소리 사용"), 20, 20);
  gbBell = new QGroupBox(QStringLiteral("벨소리 파일"), p);
  gbBell->setObjectName(QStringLiteral("gbBell"));
  gbBell->setGeometry(20, 52, 360, 104);
  eSoundFile = new QLineEdit(gbBell);
  eSoundFile->setObjectName(QStringLiteral("eSoundFile"));
  eSoundFile->setGeometry(10, 26, 296, 26);
  bFileSearch = button(gbBell, "bFileSearch", QStringLiteral("..."), QRect(312, 26, 38, 26));
  bFilePlay = button(gbBell, "bFilePlay", QStringLiteral("듣기"), QRect(10, 62, 80, 30));
  bPlayStop = button(gbBell, "bPlayStop", QStringLiteral("Stop"), QRect(98, 62, 80, 30));
  bPlayStop->setVisible(false);
  // The callback shows the Stop button only while SoundTest reports that it is playing.
  m_sound = new SoundTest(this, QStringLiteral("mpSound"),
                          [this](bool playing) { bPlayStop->setVisible(playing); });
  bBell_Test = button(p, "bBell_Test", QStringLiteral("벨"), QRect(20, 172, 80, 32));
  bBell_Save = button(p, "bBell_Save", QStringLiteral("  수정"), QRect(270, 296, 110, 32));

  connect(cbSound_Check, &QCheckBox::clicked, this, &TfrmSetting_MV36::cbSound_CheckClick);
  connect(bFileSearch, &QPushButton::clicked, this, &TfrmSetting_MV36::bFileSearchClick);
  connect(bFilePlay, &QPushButton::clicked, this, &TfrmSetting_MV36::bFilePlayClick);
  connect(bPlayStop, &QPushButton::clicked, this, &TfrmSetting_MV36::bPlayStopClick);
  connect(bBell_Test, &QPushButton::clicked, this, &TfrmSetting_MV36::bBell_TestClick);
  connect(bBell_Save, &QPushButton::clicked, this, &TfrmSetting_MV36::bBell_SaveClick);
}

void TfrmSetting_MV36::buildAgentStatusPage(QWidget *p) {
  // The combos are editable, so any text can be typed as well as the listed items.
  // bAgentStatus_OKClick stores that text as it stands.
  auto combo = [p](const char *name, const QString &caption, int y, const QStringList &items) {
    auto *l = new QLabel(caption, p);
    l->setGeometry(30, y, 100, 26);
    auto *c = new QComboBox(p);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->addItems(items);
    c->setGeometry(130, y, 90, 26);
    labelField(l, c);
    return c;
  };
  cbAgentStatus_Col = combo("cbAgentStatus_Col", QStringLiteral("가로 (열) : "), 30,
                            {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
  cbAgentStatus_Row =
      combo("cbAgentStatus_Row", QStringLiteral("세로 (행) : "), 70,
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  bAgentStatus_OK =
      button(p, "bAgentStatus_OK", QStringLiteral("  수정"), QRect(270, 296, 110, 32));
  connect(bAgentStatus_OK, &QPushButton::clicked, this, &TfrmSetting_MV36::bAgentStatus_OKClick);
}

// Fills the widgets from the in-memory settings, not the registry; the one exception is
// MainOption, which is read from LOCATION. cbRingPopup always starts unticked, so ScreenOption is
// written only when it is ticked during this session.
void TfrmSetting_MV36::FormCreate() {
  const ConsoleSettings &s = m_state.settings;
  cbCallPopup_YN->setChecked(s.callPopup);
  cbCallPopup_Auto_Close->setChecked(s.callPopupAutoClose);
  cbRingPopup->setChecked(false);
  cbDialInfoView->setChecked(s.dialInfoView);
  cbDialInfoView_AutoExit->setChecked(s.dialInfoViewExit);
  cbCallLog_Divide->setChecked(s.callLogSeparate);
  cbPersonCallServer->setChecked(s.personCallServer);
  cbAuto_Hangup->setChecked(s.autoHangup);
  cbWaitCall_Auto_Display->setChecked(s.waitCallAutoDisplay);
  cbWaitCall_Auto_Display__Busy->setChecked(s.waitCallAutoDisplayBusy);
  cbWork_State->setChecked(s.workState);
  cbBusyQueue_YN->setChecked(s.busyQueue);
  cbCallPopup_Wink->setChecked(false);  // never loaded: a save turns the blink off

  cbWait_F6->setChecked(s.hotKeyF6);
  cbWork_F7->setChecked(s.hotKeyF7);
  cbWork_F8->setChecked(s.hotKeyF8);
  cbDial_Use->setChecked(s.hotKeyDial);
  (s.dialOption == 1   ? rbDial_Copy
   : s.dialOption == 2 ? rbDial_Poistion
                       : rbDial_Only)
      ->setChecked(true);

  cbSound_Check->setChecked(s.queueAlarmRing);
  eSoundFile->setText(s.queueAlarmFile);
  // Called directly because setChecked does not emit clicked: this makes the bell controls'
  // enabled state match the loaded value.
  cbSound_CheckClick();

  // On an editable combo, setCurrentText sets the edit text even when it is not in the list. A
  // stored 7, for example, shows as "7".
  cbAgentStatus_Col->setCurrentText(QString::number(s.agentStatusCol));
  cbAgentStatus_Row->setCurrentText(QString::number(s.agentStatusRow));

  // Only a stored "2" selects the current position; "1", any other text or a missing value selects
  // the centre.
  const bool user = Reg_ReadString(LOCATION, QStringLiteral("MainOption")) == QLatin1String("2");
  (user ? rbUser : rbCenter)->setChecked(true);

  // The call-server button is shown only when the personal call-server option is on.
  bCallServer->setVisible(s.personCallServer);
  const QString version = Setting_VersionText(s.version);
  setWindowTitle(QStringLiteral("환경 설정 - v") + version);
  Label1->setText(QStringLiteral("v") + version);
  // The dialog always opens on the general tab.
  PageControl1->setCurrentIndex(0);
}

// Does nothing when the console gave no log hook.
void TfrmSetting_MV36::log(const QString &text) const {
  if (m_hooks.log) m_hooks.log(text);
}

// --- saves ---------------------------------------------------------------------

void TfrmSetting_MV36::bOKClick() {
  // 1. The timer text must be a number of at least 1; it is not kept.
  const QString timerText = eCallServer_Auto_Timer->text();
  // The C locale makes "1.5" parse whatever the system's decimal separator is. On both failures
  // below the dialog stays open and nothing at all is saved: "" or "1.2.3" gives the error box,
  // and "0.5" parses but gives the notice.
  bool ok = false;
  const double seconds = QLocale::c().toDouble(timerText.trimmed(), &ok);
  if (!ok) {
    messageBox(QStringLiteral("'%1' is not a valid floating point value").arg(timerText),
               ERROR_CAPTION, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return;
  }
  if (seconds < 1) {
    infoBox(QStringLiteral("자동 팝업 시간은 1초 이상으로 설정해 주십시요.!!!\r\n\r\n"));
    return;
  }

  // 2. Position: MainX is the console's top, MainY its left.
  if (rbUser->isChecked()) {
    // Without a consolePosition hook, (0, 0) is stored.
    const QPoint at = m_hooks.consolePosition ? m_hooks.consolePosition() : QPoint();
    // The axes are swapped on purpose: a console at x = 100, y = 40 stores MainX = 40 and MainY =
    // 100.
    Reg_WriteInteger(LOCATION, QStringLiteral("MainX"), at.y());
    Reg_WriteInteger(LOCATION, QStringLiteral("MainY"), at.x());
    Reg_WriteString(LOCATION, QStringLiteral("MainOption"), QStringLiteral("2"));
  } else {
    Reg_WriteString(LOCATION, QStringLiteral("MainOption"), QStringLiteral("1"));
  }

  // 3.
  if (cbRingPopup->isChecked())
    Reg_WriteString(LOCATION, QStringLiteral("ScreenOption"), QStringLiteral("1"));

  // 4. Each option in this order, stored and in force at once.
  ConsoleSettings &s = m_state.settings;
  // Every option is written from its box, including the hidden ones, so their loaded values are
  // written back unchanged unless a dependent-box handler changed them.
  saveYesNo(LOGIN_INFO,
            {
                {"DIAL_INFO_VIEW", cbDialInfoView, &s.dialInfoView},
                {"DIAL_INFO_VIEW_EXIT", cbDialInfoView_AutoExit, &s.dialInfoViewExit},
                {"CALL_POPUP_WINK", cbCallPopup_Wink, &s.callPopupWink},
                {"CALL_POPUP_YN", cbCallPopup_YN, &s.callPopup},
                {"CALL_POPUP_AUTO_CLOSE", cbCallPopup_Auto_Close, &s.callPopupAutoClose},
                {"CALL_LOG_DIV", cbCallLog_Divide, &s.callLogSeparate},
                {"PERSON_CALL_SERVER", cbPersonCallServer, &s.personCallServer},
                {"AUTO_HANGUP", cbAuto_Hangup, &s.autoHangup},
                {"BUSY_QUEUE_YN", cbBusyQueue_YN, &s.busyQueue},
                {"WaitCall_Auto_Display", cbWaitCall_Auto_Display, &s.waitCallAutoDisplay},
                {"WaitCall_Auto_Display__Busy", cbWaitCall_Auto_Display__Busy,
                 &s.waitCallAutoDisplayBusy},
                {"Work_State", cbWork_State, &s.workState},
            });
  // The log line comes before close(), which deletes the dialog.
  log(QStringLiteral("[설정] 일반 설정 저장"));
  close();
}

void TfrmSetting_MV36::bHotKey_SaveClick() {
  ConsoleSettings &s = m_state.settings;
  // The flags take effect in m_state.settings at once, even though the keys themselves are only
  // grabbed at the next login.
  saveYesNo(HOT_KEY, {
                         {"F6", cbWait_F6, &s.hotKeyF6},
                         {"F7", cbWork_F7, &s.hotKeyF7},
                         {"F8", cbWork_F8, &s.hotKeyF8},
                         {"Dial", cbDial_Use, &s.hotKeyDial},
                     });
  // Saves dialOption from the settings, where rbDialClick has already put the chosen radio, so it
  // is not read from the radios here.
  Reg_WriteString(HOT_KEY, QStringLiteral("Dial_Option"), QString::number(s.dialOption));
  // The keys are grabbed at login: the change applies after the next start.
  infoBox(
      QStringLiteral("단축키(핫키) 사용 유무 변경시 \r\n\r\n반드시 프로그램을 다시 시작해야 "
                     "적용됩니다.!!!\r\n\r\n"));
  close();
}

// Turning the bell on stores the file name, then asks the console to load it and reports whether
// the file exists; an empty name counts as not found.
void TfrmSetting_MV36::bBell_SaveClick() {
  ConsoleSettings &s = m_state.settings;
  if (cbSound_Check->isChecked()) {
    s.queueAlarmRing = true;
    Reg_WriteString(SOUND_FILE, QStringLiteral("QUEUE_ALARM_RING_YN"), QStringLiteral("Y"));
    Reg_WriteString(SOUND_FILE, QStringLiteral("QUEUE_ALARM_RING_FILE"), eSoundFile->text());
    s.queueAlarmFile = eSoundFile->text();
    if (m_hooks.loadQueueAlarm) m_hooks.loadQueueAlarm(s.queueAlarmFile);
    if (m_hooks.queueAlarmFound) m_hooks.queueAlarmFound(QFileInfo::exists(s.queueAlarmFile));
  } else {
    // The stored file name stays for the next time the sound is turned on.
    s.queueAlarmRing = false;
    Reg_WriteString(SOUND_FILE, QStringLiteral("QUEUE_ALARM_RING_YN"), QStringLiteral("N"));
  }
  close();
}

// The registry keeps the typed text, while the settings get settingInt's result, with 5 (columns)
// or 2 (rows) passed as its second argument.
void TfrmSetting_MV36::bAgentStatus_OKClick() {
  const QString col = cbAgentStatus_Col->currentText();
  const QString row = cbAgentStatus_Row->currentText();
  m_state.settings.agentStatusCol = settingInt(col, 5);
  m_state.settings.agentStatusRow = settingInt(row, 2);
  Reg_WriteString(LOGIN_INFO, QStringLiteral("AgentStatus_Row"), row);
  Reg_WriteString(LOGIN_INFO, QStringLiteral("AgentStatus_Col"), col);
  close();
}

// Writes "1" to the five stored popup-position options, ScreenOption included. Unlike the saves,
// it leaves the dialog open.
void TfrmSetting_MV36::bPopup_InitClick() {
  for (const char *name : {"WaitCallOption", "MakeCallOption", "Exten_CallOption", "ScreenOption",
                           "Transfer_CallOption"})
    Reg_WriteString(LOCATION, QLatin1String(name), QStringLiteral("1"));
  messageBox(QStringLiteral("모든 팝업창 위치를 초기화 했습니다!!!     \r\n\r\n"), NOTICE,
             MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

// --- other buttons ---------------------------------------------------------------

void TfrmSetting_MV36::HotSpotImage1HotSpotClick(const HotSpot &spot) {
  // Hot spots are matched by their hint text, so these strings must match the ones given to
  // addHotSpot in the constructor.
  if (spot.hint == QLatin1String("Info"))
    bInfoClick();
  else if (spot.hint == QLatin1String("LogView"))
    bLogViewClick();
  else if (spot.hint == QStringLiteral("종료"))
    close();
  // Runs after every click, the close spot included. The deletion that close() triggers is
  // deferred to the event loop, so the image still exists at this point.
  HotSpotImage1->releaseAll();
}

// The windows it opens stay with the console's window, not with this dialog,
// which closes at once.
void TfrmSetting_MV36::bBell_TestClick() {
  (new TfrmBell_Test(m_state.settings.queueAlarmFile, parentWidget()))->show();
  close();
}

void TfrmSetting_MV36::bLogViewClick() {
  (new TfrmPrg_LogView(parentWidget()))->show();
  close();
}

void TfrmSetting_MV36::bInfoClick() {
  // Without the hook, the info spot does nothing.
  if (m_hooks.infoBox) m_hooks.infoBox();
}

void TfrmSetting_MV36::bRemoteClick() {
  // Uses the application folder held in the console state.
  Remote_Support_Run(m_state.form.appFolder);
  close();
}

void TfrmSetting_MV36::bCallServerClick() {
  // The call-server window is the console's to open, through the hook; the dialog closes either
  // way.
  if (m_hooks.callServer) m_hooks.callServer();
  close();
}

void TfrmSetting_MV36::AdvGlowButton1Click() {
  // Passes "MULTI" as Program_Run's last argument, where the remote-support program gets "ONE".
  Program_Run(m_state.form.appFolder, FAQ_PROGRAM, FAQ_PARAMETER, QStringLiteral("MULTI"));
  close();
}

// --- dependent boxes -------------------------------------------------------------

void TfrmSetting_MV36::cbCallPopup_YNClick() {
  // Unticking the popup option also unticks its auto-close. Because the hot-key boxes share this
  // handler, clicking F6, F7, F8 or Dial while the popup option is off also unticks auto-close.
  if (!cbCallPopup_YN->isChecked()) cbCallPopup_Auto_Close->setChecked(false);
}

void TfrmSetting_MV36::cbWaitCall_Auto_DisplayClick() {
  // These two handlers keep one rule: the busy exception is on only while auto-display is on.
  // Unticking the main box clears the busy box, and ticking the busy box (below) ticks the main
  // one.
  if (!cbWaitCall_Auto_Display->isChecked()) cbWaitCall_Auto_Display__Busy->setChecked(false);
}

void TfrmSetting_MV36::cbWaitCall_Auto_Display__BusyClick() {
  if (cbWaitCall_Auto_Display__Busy->isChecked()) cbWaitCall_Auto_Display->setChecked(true);
}

// Only shows the restart notice. The option is stored by bOKClick.
void TfrmSetting_MV36::cbPersonCallServerMouseUp() {
  infoBox(
      QStringLiteral("개인 콜서버 사용 유무 변경시 \r\n\r\n반드시 프로그램을 다시 시작해야 "
                     "적용됩니다.!!!\r\n\r\n"));
}

// A dialog closed without saving keeps the new option in memory; it is stored only by
// bHotKey_SaveClick.
void TfrmSetting_MV36::rbDialClick(int option) {
  // In force at once, before (and without) any save.
  m_state.settings.dialOption = option;
}

// The file field, the search button and the group with the play buttons all follow the box's tick.
void TfrmSetting_MV36::cbSound_CheckClick() {
  const bool on = cbSound_Check->isChecked();
  eSoundFile->setEnabled(on);
  bFileSearch->setEnabled(on);
  gbBell->setEnabled(on);
}

// --- sound test ------------------------------------------------------------------

void TfrmSetting_MV36::bFileSearchClick() {
  // When chooseSoundFile is set, it replaces the file dialog. A cancelled or empty choice leaves
  // the field as it was, and a chosen file is stored as an absolute path.
  const QString folder = m_state.form.appFolder;
  const QString file =
      chooseSoundFile ? chooseSoundFile(folder)
                      : QFileDialog::getOpenFileName(this, QStringLiteral("Open cover text"),
                                                     folder, QStringLiteral("Files (*.wav *.mp3)"));
  if (!file.isEmpty()) eSoundFile->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmSetting_MV36::bFilePlayClick() {
  // Whether this starts or stops playback of the field's file is decided by SoundTest.
  m_sound->toggle(eSoundFile->text());
}

void TfrmSetting_MV36::bPlayStopClick() {
  m_sound->stop();
}

// Lets callers read SoundTest's playing state without reaching into the dialog.
bool TfrmSetting_MV36::playing() const {
  return m_sound->playing();
}

QMediaPlayer *TfrmSetting_MV36::player() const {
  return m_sound->player();
}

}  // namespace qv
