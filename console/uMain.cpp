#include "console/uMain.h"

#include "data/uUserClass.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "console/ConsoleHotKeys.h"
#include "console/CtiRequestClient.h"
#include "console/LoginSequence.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "platform/hotkeys.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "platform/widgets/NamedAction.h"

using namespace qv;

namespace {

const QString VERSION = QStringLiteral("1.12");
const QColor BANNER_RED(255, 0, 0);

}  // namespace

TfrmMain_MV36_Agent::TfrmMain_MV36_Agent(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          (parent ? Qt::Widget : Qt::Window)),
      qv::MessageTarget(this) {
  setObjectName("frmMain_MV36_Agent");
  setWindowTitle(QStringLiteral("상담원 콘솔"));
  resize(1015, 515);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor("#141f33"));
  setPalette(pal);

  // Components of the form; FormCreate then sets them up.
  m_view = std::make_unique<StripView>(this);
  connect(m_view->HotSpotImage1, &HotSpotImage::hotSpotClick, this,
          &TfrmMain_MV36_Agent::HotSpotImage1HotSpotClick);
  connect(m_view->HotSpotImage_Hold, &HotSpotImage::hotSpotClick, this,
          &TfrmMain_MV36_Agent::HoldSetClick);
  // Answer set ("전화받기") and dial set ("MakeCall") arrive with the call controls;
  // until then a click only releases the pressed look.
  for (HotSpotImage *img : {m_view->HotSpotImage_RevCall, m_view->HotSpotImage_MakeCall})
    connect(img, &HotSpotImage::hotSpotClick, img, [img](const HotSpot &) { img->releaseAll(); });
  // PopupMenu1 (mWaitCall .. mWork) is bound to the state selection of the call controls.
  connect(m_view->bExit, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bExitClick);
  connect(m_view->bHiden_Form, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bHiden_FormClick);
  connect(m_view->bOpacity, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bOpacityClick);
  connect(m_view->bInfo, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bInfoClick);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  auto item = [&](const char *name, const QString &text) {
    return addNamedAction(PopupMenu2, name, text);
  };
  pmOpen = item("pmOpen", QStringLiteral("보이기"));
  pmCallServer = item("pmCallServer", QStringLiteral("콜서버"));
  pmSetting = item("pmSetting", QStringLiteral("설   정"));
  N1 = item("N1", QStringLiteral("숨기기"));
  pmRemote = item("pmRemote", QStringLiteral("원격지원"));
  pmClose = item("pmClose", QStringLiteral("종 료"));
  pmCallServer->setEnabled(false);
  connect(pmOpen, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmOpenClick);
  connect(N1, &QAction::triggered, this, &TfrmMain_MV36_Agent::N1Click);
  connect(pmRemote, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmRemoteClick);
  connect(pmClose, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmCloseClick);
  // pmCallServer shows the call-server bridge form and pmSetting the settings
  // dialog; both arrive with those forms.

  TrayIcon1 = new QSystemTrayIcon(QIcon(renderSvg(":/console/tray.svg")), this);
  TrayIcon1->setObjectName("TrayIcon1");
  TrayIcon1->setToolTip(QStringLiteral("상담원 콘솔"));
  TrayIcon1->setContextMenu(PopupMenu2);

  timerAuto_Login = makeTimer("timerAuto_Login", 500);
  timerMQ_Fail = makeTimer("timerMQ_Fail", 2000);
  timerClose = makeTimer("timerClose", 2000);
  timerLive = makeTimer("timerLive", 60000);
  timerAutoAnswer = makeTimer("timerAutoAnswer", 500);
  timerRinging = makeTimer("timerRinging", 500);
  timerAutoChangeState = makeTimer("timerAutoChangeState", 1000);
  timeAutoWait = makeTimer("timeAutoWait", 1000);
  timeManual_State = makeTimer("timeManual_State", 1000);
  timerMonitor = makeTimer("timerMonitor", 1000);

  CtiHooks cti;
  cti.log = [this](const QString &t) { ShowListBox(t); };
  cti.banner = [this](const QString &html, int size, const QColor &color) {
    m_view->showBanner(html, size, color);
  };
  cti.agentList = [this](const QString &t, int flag) { return OnMQAgentList(t, flag); };
  cti.startTimerClose = [this](int ms) { armTimer(timerClose, ms); };
  cti.stopTimerLive = [this] { timerLive->stop(); };
  m_cti = std::make_unique<CtiRequestClient>(m_state, std::move(cti));

  LoginHooks login;
  login.log = [this](const QString &t) { ShowListBox(t); };
  login.banner = [this](const QString &html, int size, const QColor &color) {
    m_view->showBanner(html, size, color);
  };
  login.hideBanner = [this] { m_view->panel_Msg->hide(); };
  login.funInit = [this] { FunInit(); };
  login.regRead = [this] { Reg_Read(); };
  login.funClose = [this] { return FunClose(); };
  login.clearStateColours = [this] { m_view->clearStateColours(); };
  login.registerLoginHotKeys = [this] {
    m_hotKeys->registerLoginKeys(m_state.settings);
    m_view->applyHotKeyHints(hotKeyHints(m_state.settings));
  };
  login.showDialSet = [this] {
    // GroupBox_CallAnswer / GroupBox_CallControl / GroupBox_MakeCall come
    // with the call controls.
    m_view->Hotimage_Visible(StripView::SET_DIAL);
  };
  login.loadQueueAlarm = [this](const QString &file) {
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    m_view->mediaPlayer()->setSource(QUrl::fromLocalFile(file));
    return true;
  };
  login.callServerEntry = [this](bool on) { pmCallServer->setEnabled(on); };
  login.setQueueLines = [this](const QStringList &lines) {
    m_view->lbMonitor->clear();
    m_view->lbMonitor->addItems(lines);
  };
  login.stopAutoWait = [this] { timeAutoWait->stop(); };
  login.hostNotify = [this](unsigned code, const QString &text) { return Host_Notify(code, text); };
  login.viewsNotify = [this](unsigned code, const QString &text) {
    for (HWND h : {hLogView_Handle, hStateBoard_Handle})
      if (h) sendMessage(h, WM_USER + code, 0, 0, text);
  };
  login.dispatch = [this](const Message &m) { return wndProc(m); };
  m_login = std::make_unique<LoginSequence>(
      m_state, *m_cti, LoginTimers{timerAuto_Login, timerMQ_Fail, timerClose, timerLive},
      std::move(login));
  // The handlers of the call-control timers arrive with the call controls
  // and the event dispatch.

  FormCreate();
}

TfrmMain_MV36_Agent::~TfrmMain_MV36_Agent() {
  shutdown();
  m_hotKeys.reset();  // releases the key grabs and atoms still held
}

void TfrmMain_MV36_Agent::shutdown() {
  m_login->shutdown();
}

void TfrmMain_MV36_Agent::setDataModule(TdmMySql_MV36 *dm) {
  m_login->setDataModule(dm);
}

QTimer *TfrmMain_MV36_Agent::makeTimer(const char *name, int interval) {
  auto *t = new QTimer(this);
  t->setObjectName(name);
  t->setInterval(interval);
  return t;
}

void TfrmMain_MV36_Agent::FormCreate() {
  // 1. Application folder: where the host executable lives.
  m_state.appFolder = QCoreApplication::applicationDirPath();
  // 2. The log-file lock belongs to Log_Write; the bridge's connection-list
  //    lock is m_state.connListLock.
  // 3.
  m_state.settings.debugMode = false;
  m_state.db.codePage = QStringLiteral("euckr");
  FunInit();
  // 4.
  m_view->Panel2->hide();
  m_view->panel_RevCall->move(StripView::BUTTON_SET_LEFT, 0);
  m_view->panel_MakeCall->move(StripView::BUTTON_SET_LEFT, 0);
  m_view->panel_Hold->move(StripView::BUTTON_SET_LEFT, 0);
  m_view->Panel2->setGeometry(0, 56, 677, 473);
  m_view->panel_Msg->setGeometry(151, 2, 384, 52);
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    m_state.screenWidth = screen->size().width();
    m_state.screenHeight = screen->size().height();
  }
  // 5.
  serviceDirectory().renew();
  // 6.
  ShowListBox(QStringLiteral("== 시작 ==(") + VERSION + ")");
  // 7.
  m_hotKeys =
      std::make_unique<ConsoleHotKeys>(handle(), [this](const QString &t) { ShowListBox(t); });
  m_hotKeys->registerStartKeys();
  // 8.
  m_state.login.reqPort = m_cti->firstPort();
  m_state.agentCount = 0;
}

void TfrmMain_MV36_Agent::FormShow() {
  m_view->showBanner(
      QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>       로그인해 주세요!!</B>"), 15,
      BANNER_RED);
}

void TfrmMain_MV36_Agent::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shownOnce) {
    m_shownOnce = true;
    FormShow();
  }
}

void TfrmMain_MV36_Agent::closeEvent(QCloseEvent *e) {
  e->accept();  // closing is always allowed
}

void TfrmMain_MV36_Agent::FunInit() {
  LoginData &l = m_state.login;
  l.ctiLogin = false;
  l.connected = false;
  l.ctiState = CTI_STATE_INITIAL;
  l.restoreState = -1;
  l.liveFailCount = 0;
  l.receiverRunning = false;
  m_state.agent.autoAnswer = true;
  m_state.agent.autoAnswerSec = 1;
  m_state.agent.cidPrefix = false;
  m_state.agent.cidPrefixText = QStringLiteral("02");
  m_state.agent.numberMask = false;
  m_state.trayRestored = true;

  timerMonitor->setInterval(1000);
  timerMonitor->start();
  timerAutoAnswer->setInterval(500);
  timerAutoAnswer->stop();
  timerRinging->setInterval(500);
  timerRinging->stop();
  timerAutoChangeState->setInterval(1000);
  timerAutoChangeState->stop();

  const DbAccount account = readDbAccount();
  m_state.db.user = account.user;
  m_state.db.password = account.password;
  m_state.db.database = account.database;
}

void TfrmMain_MV36_Agent::Reg_Read() {
  m_state.settings = readConsoleSettings();
  pmCallServer->setEnabled(m_state.settings.personCallServer);
}

void TfrmMain_MV36_Agent::ShowListBox(const QString &strTmp) {
  try {
    const QString line = "[" + Clock::now().toString("hh:mm:ss.zzz") + "] " + strTmp;
    if (QThread::currentThread() == thread())
      addListLine(line);
    else  // widgets belong to the UI thread: hand the line over
      QMetaObject::invokeMethod(
          this, [this, line] { addListLine(line); }, Qt::QueuedConnection);
    Log_Write(0, strTmp);
  } catch (...) {
  }
}

void TfrmMain_MV36_Agent::addListLine(const QString &line) {
  try {
    if (!m_state.settings.debugMode) return;
    QListWidget *list = m_view->lbListView;
    if (list->count() > 500) list->clear();
    list->insertItem(0, line);
  } catch (...) {
  }
}

void TfrmMain_MV36_Agent::showLogoutBanner() {
  m_view->showBanner(
      QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>  로그아웃되었습니다.!!</B>"), 12,
      BANNER_RED);
}

int TfrmMain_MV36_Agent::FunClose() {
  if (m_closeRunning) return -10;
  m_closeRunning = true;
  struct Running {
    bool &flag;
    ~Running() { flag = false; }
  } running{m_closeRunning};

  // After a logout no automatic login may follow, also not one pending for
  // an agent who never got logged in.
  m_login->stopTimers();
  if (m_state.login.loggedOut()) {
    showLogoutBanner();
    m_state.login.ctiState = CTI_STATE_LOGGED_OUT;
    return -2;
  }

  ShowListBox(QStringLiteral("== 종료 중---- ==================\r\n"));
  m_state.closing = true;
  m_login->stopReceivers();  // both receivers end within one receive timeout
  if (m_state.login.ctiLogin) m_cti->CTI_MQ_Logout();
  // Logged out: nothing is left for a later release of the control to undo.
  m_state.login.ctiLogin = false;
  m_state.login.connected = false;
  serviceDirectory().release();
  // The telephony socket thread, when in use, is asked to terminate here; a
  // failure logs "[fun]Thead Tapi Socket Terminate Error!!!!!.....".
  m_hotKeys->unregisterAll();

  showLogoutBanner();
  m_view->lbMonitor->clear();
  m_state.login.ctiState = CTI_STATE_LOGGED_OUT;
  ShowListBox(QStringLiteral("== 종료끝!!!!! ==================\r\n"));
  return 1;
}

int TfrmMain_MV36_Agent::fAgent_Login(const QString &agentId, const QString &pwd,
                                      const QString &compCode, const QString &serverIp,
                                      const QString &exten) {
  return m_login->fAgent_Login(agentId, pwd, compCode, serverIp, exten);
}

int TfrmMain_MV36_Agent::fMake_Call(const QString &number, const QString &cid) {
  // Nobody can be logged in yet, and that state does not allow dialling.
  return 0;
}

int TfrmMain_MV36_Agent::hotKeyId(const QString &name) const {
  return m_hotKeys ? m_hotKeys->idOf(name) : 0;
}

LRESULT TfrmMain_MV36_Agent::wndProc(const Message &m) {
  if (m.msg == WM_HOTKEY) {
    const QString name = m_hotKeys ? m_hotKeys->nameOf(int(m.wParam)) : QString();
    if (name == QLatin1String("HK_MakeCall")) {
      bringToFront();
      // Then the dial dialog opens when it is not open (call controls).
    } else if (name == QLatin1String("HK_WaitCall")) {
      // mWaitCallClick: select waiting (call controls).
    } else if (name == QLatin1String("HK_Work")) {
      // mWorkClick: select after-call work (call controls).
    } else if (name == QLatin1String("HK_Hangup")) {
      ShowListBox(QStringLiteral("전화 끊기[F8] 입력"));
      // bAgent_HangupClick (call controls).
    } else if (name == QLatin1String("HK_MakeCall2")) {
      // Open dial dialog: send it WM_USER+100400, else open it; an error logs
      // ">>>> CliBoard >>>> Err" (dial dialog).
    }
    return 0;
  }
  try {
    return dispatchEvent(m);
  } catch (...) {
    ShowListBox(QStringLiteral(">>> except <<<<< ( %1 ) $$$$$$$").arg(m.msg));
  }
  return 0;
}

LRESULT TfrmMain_MV36_Agent::dispatchEvent(const Message &m) {
  switch (m.msg) {
    case WM_USER + 30001:
      m_login->OnConnected();
      break;
    case WM_USER + 30002:
      m_login->OnLoginFailEvent(m.text);
      break;
    case WM_USER + 27003:
      m_login->OnReconnect();
      break;
    case WM_USER + 27008:
      m_login->OnPhoneLost();
      break;
    case WM_USER + 30005: {
      const QStringList f = m.text.split(QLatin1Char(','), Qt::SkipEmptyParts);
      OnMQAgentChangeState(f.size() > 1 ? f.at(1).trimmed().toInt() : 0);
      break;
    }
    case WM_USER + 90001:
      m_login->OnNetworkError();
      break;
    case WM_USER + 90002:
      m_login->OnReceiverEnd();
      break;
    default:
      // The rest of the message table (ring, call end, queue, partner
      // requests) arrives with the event dispatch; 30013 and 90003 are
      // ignored by design.
      break;
  }
  return 0;
}

void TfrmMain_MV36_Agent::OnMQAgentChangeState(int iStateCode) {
  ShowListBox(QStringLiteral("[EVENT]상담원 상태 변경!!!![ %1]").arg(iStateCode));
  m_state.login.ctiState = iStateCode;
  // Buttons, state caption and the per-state steps come with the call
  // controls; the link-loss rule is the login's.
  if ((iStateCode == 31 || iStateCode == 0) && !m_state.closing) m_login->OnLinkLost();
}

void TfrmMain_MV36_Agent::bringToFront() {
  QWidget *top = window();
  if (top->isMinimized()) top->showNormal();
  if (top->isVisible()) {
    top->raise();
    top->activateWindow();
  } else {
    top->showNormal();
  }
}

LRESULT TfrmMain_MV36_Agent::Host_Notify(unsigned code, const QString &text) {
  if (hParent_Handle == 0) return 0;
  return sendMessage(hParent_Handle, WM_USER + code, 0, 0, text);
}

void TfrmMain_MV36_Agent::Host_Connect(int resultCode) {
  Host_Notify(30001, QString::number(resultCode));
}

void TfrmMain_MV36_Agent::HotSpotImage1HotSpotClick(const HotSpot &spot) {
  if (spot.name == QLatin1String("Info")) {
    bInfoClick();
    return;
  }
  if (m_state.login.loggedOut()) {
    ShowListBox(QStringLiteral(">>>>>>>>>>HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    return;
  }
  // Waiting / after-call work (by name and by hint), settings, extension tree,
  // call history and popup arrive with the call controls and the dialogs.
  m_view->HotSpotImage1->releaseAll();
}

void TfrmMain_MV36_Agent::HoldSetClick(const HotSpot &spot) {
  if (m_state.login.loggedOut()) {
    ShowListBox(QStringLiteral("HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    return;
  }
  // Mute, hold, hang-up and transfer arrive with the call controls.
}

void TfrmMain_MV36_Agent::bExitClick() {
  ShowListBox(QStringLiteral("== 종료 버튼 =="));
  close();
}

void TfrmMain_MV36_Agent::pmCloseClick() {
  close();
}

void TfrmMain_MV36_Agent::bHiden_FormClick() {
  window()->showMinimized();
  m_state.hidden = true;
}

void TfrmMain_MV36_Agent::N1Click() {
  window()->showMinimized();
  setWindowState(windowState() | Qt::WindowMinimized);
  m_state.hidden = true;
}

void TfrmMain_MV36_Agent::pmOpenClick() {
  QWidget *top = window();
  top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
  top->showNormal();
  top->raise();
  top->activateWindow();
  m_state.hidden = false;
}

void TfrmMain_MV36_Agent::bOpacityClick() {
  m_alphaBlendValue = m_alphaBlendValue == 255 ? 100 : 255;
  // Only a top-level window can be translucent; embedded, the value is kept.
  if (isWindow()) setWindowOpacity(m_alphaBlendValue / 255.0);
}

void TfrmMain_MV36_Agent::bInfoClick() {
  QString text = QStringLiteral("   Belmora CLOUD \r\n\r\n\r\n  ");
  const QString companyName;  // nothing on the login path provides one
  text +=
      "\r\n\r\n" + QStringLiteral("  회사 ID     : %1              ").arg(m_state.login.compCode);
  text += "\r\n\r\n" + QStringLiteral("  회사 이름  : %1              ").arg(companyName);
  text += "\r\n\r\n" + QStringLiteral("  버전        : %1              ").arg(VERSION);
  text +=
      "\r\n\r\n" + QStringLiteral("  상담원 ID : %1                ").arg(m_state.login.agentId);
  text += "\r\n\r\n" + QStringLiteral("  내선번호  : %1                ").arg(m_state.login.exten);
  messageBox(text, QStringLiteral("Information"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

void TfrmMain_MV36_Agent::pmRemoteClick() {
  Program_Run(m_state.appFolder, QStringLiteral("dRX730_Remote"), QString(), QStringLiteral("ONE"));
}

void TfrmMain_MV36_Agent::timerLiveTimer() {
  m_login->timerLiveTimer();
}

int TfrmMain_MV36_Agent::OnMQAgentList(const QString &strAgentList, int iFlag) {
  // The live agent table is filled here by the event dispatch; the event's
  // copy (flag 1) is ignored.
  return 0;
}
