#include "console/uMain.h"

#include "data/uDB_Query.h"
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
#include "console/CallControls.h"
#include "console/ConsoleAux.h"
#include "console/ConsoleDial.h"
#include "console/ConsoleHotKeys.h"
#include "console/ConsolePopup.h"
#include "console/ConsoleTransfer.h"
#include "console/ConsoleWaiting.h"
#include "console/ConsoleSetting.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "console/LoginSequence.h"
#include "console/PartnerLinks.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "platform/hotkeys.h"
#include "platform/localsocket.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "platform/widgets/NamedAction.h"

using namespace qv;

namespace {

const QString VERSION = QStringLiteral("1.12");
const QColor BANNER_RED(255, 0, 0);
constexpr qsizetype LIST_LINE_MAX_CHARS = 2000;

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
  connect(pmCallServer, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmCallServerClick);
  connect(pmSetting, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmSettingClick);
  connect(pmOpen, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmOpenClick);
  connect(N1, &QAction::triggered, this, &TfrmMain_MV36_Agent::N1Click);
  connect(pmRemote, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmRemoteClick);
  connect(pmClose, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmCloseClick);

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
  login.recoveryClose = [this] { return closeConsole(CloseKind::Recovery); };
  login.clearStateColours = [this] { m_view->clearStateColours(); };
  login.registerLoginHotKeys = [this] {
    m_hotKeys->registerLoginKeys(m_state.settings);
    m_view->applyHotKeyHints(hotKeyHints(m_state.settings));
  };
  login.showDialSet = [this] {
    m_view->Hotimage_Visible(StripView::SET_DIAL);
    m_view->showGroupBoxes(false, false, true);
  };
  login.loadQueueAlarm = [this](const QString &file) { return loadQueueAlarm(file); };
  login.callServerEntry = [this](bool on) { pmCallServer->setEnabled(on); };
  login.startTapi = [this] { return m_partners->startTapi(); };
  login.createBridge = [this] {
    m_partners->createBridge(telServerCompanies(m_login->dataModule().tables()));
  };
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
  m_partners = std::make_unique<PartnerLinks>(
      m_state, handle(), [this](const QString &t) { ShowListBox(t); },
      [this] { return &m_login->dataModule(); });
  m_login = std::make_unique<LoginSequence>(
      m_state, *m_cti, LoginTimers{timerAuto_Login, timerMQ_Fail, timerClose, timerLive},
      std::move(login));
  wireCallHandling();
  wireAuxiliary();

  FormCreate();
  listenForOtherPrograms();
}

TfrmMain_MV36_Agent::~TfrmMain_MV36_Agent() {
  shutdown();
  m_hotKeys.reset();  // releases the key grabs and atoms still held
}

void TfrmMain_MV36_Agent::shutdown() {
  m_login->shutdown();
  m_partners->stopTapi();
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
    // The list shows a line's beginning; the file keeps up to its own bound.
    const QString line =
        "[" + Clock::now().toString("hh:mm:ss.zzz") + "] " + Log_Excerpt(strTmp, LIST_LINE_MAX_CHARS);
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
  return closeConsole(CloseKind::Logout);
}

int TfrmMain_MV36_Agent::closeConsole(CloseKind kind) {
  if (m_closeRunning) return -10;
  m_closeRunning = true;
  struct Running {
    bool &flag;
    ~Running() { flag = false; }
  } running{m_closeRunning};

  // A link being recovered still has an agent on the server: the logout
  // ends the recovery and logs him out there.
  const bool recovering = m_login->recovering();
  // After a logout no automatic login may follow, also not one pending for
  // an agent who never got logged in.
  m_login->stopTimers();
  if (kind == CloseKind::Logout) m_login->endRecovery();
  if (m_state.login.loggedOut() && !recovering) {
    showLogoutBanner();
    m_state.login.ctiState = CTI_STATE_LOGGED_OUT;
    return -2;
  }

  ShowListBox(QStringLiteral("== 종료 중---- ==================\r\n"));
  m_state.closing = true;
  m_login->stopReceivers();  // both receivers end within one receive timeout
  if (m_state.login.ctiLogin || recovering) m_cti->CTI_MQ_Logout();
  // Logged out: nothing is left for a later release of the control to undo.
  m_state.login.ctiLogin = false;
  m_state.login.connected = false;
  serviceDirectory().release();
  if (m_partners->tapi()) m_partners->stopTapi();
  // The login an automatic recovery makes registers no hotkeys: they stay.
  if (kind == CloseKind::Logout) m_hotKeys->unregisterAll();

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
  return m_calls->fMake_Call(number, cid);
}

void TfrmMain_MV36_Agent::Agent_MakeCall_MV36(const QString &strTelNo, int iOption) {
  m_calls->Agent_MakeCall_MV36(strTelNo, iOption);
}

int TfrmMain_MV36_Agent::hotKeyId(const QString &name) const {
  return m_hotKeys ? m_hotKeys->idOf(name) : 0;
}

LRESULT TfrmMain_MV36_Agent::wndProc(const Message &m) {
  return m_dispatch->WndProc(m);
}

void TfrmMain_MV36_Agent::OnLoginEvent(const Message &m) {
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
    case WM_USER + 90001:
      m_login->OnNetworkError();
      break;
    case WM_USER + 90002:
      m_login->OnReceiverEnd();
      break;
    default:
      break;
  }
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
  if (spot.name == QLatin1String("c_wait"))
    m_calls->mWaitCallClick();
  else if (spot.name == QLatin1String("c_work"))
    m_calls->mWorkClick();
  // By hint as well: with the F6/F7 option off the state areas carry the bare word.
  if (spot.hint == QStringLiteral("설정"))
    bSettingClick();
  else if (spot.hint == QStringLiteral("상담대기"))
    m_calls->mWaitCallClick();
  else if (spot.hint == QStringLiteral("업무처리"))
    m_calls->mWorkClick();
  else if (spot.hint == QStringLiteral("조직도"))
    m_calls->bAgent_List_StateClick();
  else if (spot.hint == QStringLiteral("통화내역"))
    bCallLog_ViewerClick();
  else if (spot.hint == QStringLiteral("팝업"))
    m_dispatch->USER_Call_Popup();
  m_view->HotSpotImage1->releaseAll();
}

void TfrmMain_MV36_Agent::HoldSetClick(const HotSpot &spot) {
  if (m_state.login.loggedOut()) {
    ShowListBox(QStringLiteral("HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    return;
  }
  HotSpotImage *img = m_view->HotSpotImage_Hold;
  const int index = img->indexOfHint(spot.hint);
  if (spot.hint == QStringLiteral("음차단")) {
    img->setDown(index, !spot.down);
    m_calls->bMuteClick();
  } else if (spot.hint == QStringLiteral("홀드")) {
    img->setDown(index, !spot.down);
    m_calls->bHoldClick();
  } else if (spot.hint == QStringLiteral("전화끊기") ||
             spot.hint == QStringLiteral("전화끊기(F8)") ||
             spot.name == QLatin1String("c_hangup")) {
    m_calls->bAgent_HangupClick();
  } else if (spot.hint == QStringLiteral("호전환")) {
    m_calls->bAgent_TransferClick();
  }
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
  Remote_Support_Run(m_state.appFolder);
}

TfrmSetting_MV36 *TfrmMain_MV36_Agent::settingDialog() const {
  return m_setting->dialog();
}

bool TfrmMain_MV36_Agent::loadQueueAlarm(const QString &file) {
  if (file.isEmpty() || !QFileInfo::exists(file)) return false;
  m_view->mediaPlayer()->setSource(QUrl::fromLocalFile(file));
  return true;
}

void TfrmMain_MV36_Agent::bCallLog_ViewerClick() {
  m_aux->bCallLog_ViewerClick();
}

void TfrmMain_MV36_Agent::bSettingClick() {
  m_aux->bSettingClick();
}

void TfrmMain_MV36_Agent::pmSettingClick() {
  bSettingClick();
}

void TfrmMain_MV36_Agent::pmCallServerClick() {
  m_aux->pmCallServerClick();
}

void TfrmMain_MV36_Agent::wireAuxiliary() {
  auto links = [this] {
    HistoryLinks l;
    l.state = &m_state;
    l.dataModule = &m_login->dataModule();
    l.stopAutoWait = [this] { timeAutoWait->stop(); };
    l.makeCall = [this](const QString &shown, int mode) {
      m_calls->Agent_MakeCall_MV36(shown, mode);
    };
    l.playRecord = [this](const QString &agent, const QString &exten, const QString &callNo) {
      return m_cti->MQ_Play_RecordFile(agent, exten, callNo);
    };
    l.stopRecord = [this](const QString &agent, const QString &exten) {
      return m_cti->Get_Play_RecordFile_Stop(agent, exten);
    };
    l.log = [this](const QString &t) { ShowListBox(t); };
    return l;
  };
  m_aux = std::make_unique<ConsoleAux>(
      m_state, links, m_view->Panel2, [this] { return window(); },
      [this](const QString &t) { ShowListBox(t); });
  m_aux->setCallServerOpener([this] { m_partners->pmCallServerClick(); });
  connect(m_view->bCallLog_Viewer, &QPushButton::clicked, this,
          &TfrmMain_MV36_Agent::bCallLog_ViewerClick);
  connect(m_view->bSetting, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bSettingClick);
  m_aux->setSettingsOpener([this] { m_setting->bSettingClick(); });
}

void TfrmMain_MV36_Agent::timerLiveTimer() {
  m_login->timerLiveTimer();
}

int TfrmMain_MV36_Agent::OnMQAgentList(const QString &strAgentList, int iFlag) {
  return m_dispatch->OnMQAgentList(strAgentList, iFlag);
}

void TfrmMain_MV36_Agent::wireCallHandling() {
  StripView &v = *m_view;
  const CallTimers timers{timerAutoAnswer, timerRinging, timeAutoWait, timeManual_State};

  CallHooks c;
  c.log = [this](const QString &t) { ShowListBox(t); };
  c.setStateCaption = [this](const QString &t) { m_view->setStateCaption(t); };
  c.setStateLook = [this](const StateLook &look) {
    m_view->setStateLook(look.colour, look.font == StateLook::Keep     ? 0
                                      : look.font == StateLook::Normal ? 1
                                                                       : 2);
  };
  c.showButtonSet = [this](int set) { m_view->Hotimage_Visible(set); };
  c.showGroupBoxes = [this](bool answer, bool control, bool makeCall) {
    m_view->showGroupBoxes(answer, control, makeCall);
  };
  c.repaintQueueList = [this] { m_view->lbMonitor->viewport()->update(); };
  c.showHoldMute = [this](bool hold, bool mute) { m_view->showHoldMute(hold, mute); };
  c.logViewNotify = [this](unsigned code, LPARAM lParam) {
    if (hLogView_Handle) sendMessage(hLogView_Handle, WM_USER + code, 0, lParam);
  };
  c.storeRouting = [this](const QString &mainNo, const QString &customer, const QString &agent,
                          int branchCode) {
    // In the order the transfer names them: main number, customer, agent, branch, "3".
    m_login->dataModule().SELECT_INSERT_UPDATE_tb_buz_customer_info(
        mainNo, customer, agent, branchCode, QStringLiteral("3"));
  };
  m_popup = std::make_unique<ConsolePopup>(
      m_state, this, [this](const QString &t) { ShowListBox(t); },
      [this] { return &m_login->dataModule(); });
  m_popup->setBridgeWindow([this] { return m_partners->bridgeWindow(); });
  c.closePopup = [this] { return m_popup->closeNewest(); };
  SettingHooks st;
  st.consolePosition = [this] { return pos(); };
  st.loadQueueAlarm = [this](const QString &file) { loadQueueAlarm(file); };
  st.infoBox = [this] { bInfoClick(); };
  st.callServer = [this] { pmCallServerClick(); };
  st.log = [this](const QString &t) { ShowListBox(t); };
  m_setting = std::make_unique<ConsoleSetting>(m_state, this, std::move(st));
  ConsoleDial::Links dl;
  dl.log = [this](const QString &t) { ShowListBox(t); };
  dl.dataModule = [this] { return &m_login->dataModule(); };
  // The strip where it is on the screen (it sits inside the host's window):
  // the dial information windows go just beside it.
  dl.consoleGeometry = [this] { return QRect(mapToGlobal(QPoint(0, 0)), size()); };
  dl.historyOpen = [this] { return m_aux && m_aux->panelOpen(); };
  dl.placeCall = [this](const QString &number, const QString &cid) {
    // A refused caller ID would present the wrong number: nothing is dialled.
    if (m_cti->CTI_MQ_SetCallerID(cid) == 1) m_cti->CTI_MQ_Makecall(number, 4, true, 3);
  };
  dl.cti = [this] { return m_cti.get(); };
  m_dial = std::make_unique<ConsoleDial>(m_state, this, std::move(dl));
  c.extensionTree = [this] { return m_dial->extensionTree(); };
  c.dialDialog = [this](const QString &preset) { return m_dial->dialDialog(preset); };
  c.showDialInfo = [this](const QString &caption, const QString &number, const QString &cid) {
    m_dial->showDialInfo(caption, number, cid);
  };
  c.closeDialInfo = [this] { m_dial->closeDialInfo(); };
  ConsoleTransfer::Deps td;
  td.console = this;
  td.cti = m_cti.get();
  td.calls = [this] { return m_calls.get(); };
  td.dataModule = [this] { return &m_login->dataModule(); };
  td.log = [this](const QString &t) { ShowListBox(t); };
  td.callLogPanelOpen = [this] { return m_view->Panel2 && m_view->Panel2->isVisible(); };
  m_transfer = std::make_unique<ConsoleTransfer>(m_state, std::move(td));
  c.transferDialog = [this] { return m_transfer->open(); };
  m_calls = std::make_unique<CallControls>(m_state, *m_cti, timers, std::move(c));
  m_waiting = std::make_unique<ConsoleWaiting>(m_state, this, *m_cti,
                                               [this](const QString &t) { ShowListBox(t); });

  DispatchHooks d;
  d.log = [this](const QString &t) { ShowListBox(t); };
  d.hostNotify = [this](unsigned code, const QString &text) { return Host_Notify(code, text); };
  d.login = [this](const Message &m) { OnLoginEvent(m); };
  d.linkLost = [this] { m_login->OnLinkLost(); };
  d.tables = [this] { return &m_login->dataModule().tables(); };
  d.showTray = [this] { TrayIcon1->show(); };
  d.setQueueLines = [this](const QStringList &lines) {
    m_view->lbMonitor->clear();
    m_view->lbMonitor->addItems(lines);
  };
  d.setQueueListColour = [this](const QColor &colour) {
    m_view->lbMonitor->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; }").arg(colour.name()));
  };
  d.alarmReady = [this] { return m_state.queueAlarmFileExists; };
  d.alarmSounding = [this] {
    return m_view->mp_mv36 && m_view->mp_mv36->playbackState() == QMediaPlayer::PlayingState;
  };
  d.playAlarm = [this] {
    QMediaPlayer *p = alarmPlayer();
    const QUrl file = QUrl::fromLocalFile(m_state.settings.queueAlarmFile);
    if (p->source() != file) p->setSource(file);
    p->play();
  };
  d.stopAlarm = [this] {
    if (m_view->mp_mv36) m_view->mp_mv36->stop();
  };
  d.bringToFront = [this] { bringToFront(); };
  d.ringPopup = [this](const RingPopupData &p) { m_popup->open(p); };
  d.callServers = [this](const QString &ani, const QString &dnis, const QString &serviceNo) {
    m_partners->sends().OnRing(ani, dnis, serviceNo);
  };
  d.dialDialogOpen = [this] { return m_dial->dialDialogOpen(); };
  d.sendToDialDialog = [this](unsigned msg) { m_dial->sendToDialDialog(msg); };
  d.closeWaitingDialog = [this] { m_waiting->close(); };
  d.showWaitingDialog = [this](const QList<WaitingCustomerRow> &rows, int calls) {
    m_waiting->show(rows, calls);
  };
  d.hotKeyName = [this](int id) { return m_hotKeys ? m_hotKeys->nameOf(id) : QString(); };
  m_dispatch = std::make_unique<EventDispatch>(m_state, *m_calls, timers, std::move(d));

  v.setQueueLineColour([this](int line, bool selected) {
    const CallFlags &f = m_state.flags;
    return queueLineColour(line, selected, f.alarmPlaying || f.ringing, f.blink,
                           m_state.login.ctiLogin,
                           m_view->lbMonitor->palette().highlight().color());
  });
  connect(v.lbMonitor, &QListWidget::itemDoubleClicked, this,
          &TfrmMain_MV36_Agent::lbMonitorDblClick);

  CallControls *calls = m_calls.get();
  connect(v.mWaitCall, &QAction::triggered, calls, &CallControls::mWaitCallClick);
  connect(v.mWork, &QAction::triggered, calls, &CallControls::mWorkClick);
  connect(v.mRest, &QAction::triggered, calls, &CallControls::mRestClick);
  connect(v.mMeal, &QAction::triggered, calls, &CallControls::mMealClick);
  connect(v.mToilet, &QAction::triggered, calls, &CallControls::mToiletClick);
  connect(v.mAbsence, &QAction::triggered, calls, &CallControls::mAbsenceClick);
  connect(v.bAgent_WaitCall, &QPushButton::clicked, calls, &CallControls::mWaitCallClick);
  connect(v.bAgent_Work, &QPushButton::clicked, calls, &CallControls::mWorkClick);
  connect(v.bAnswer, &QPushButton::clicked, calls, &CallControls::bAnswerClick);
  connect(v.bAgent_Hangup, &QPushButton::clicked, calls, &CallControls::bAgent_HangupClick);
  connect(v.bHold, &QPushButton::clicked, calls, &CallControls::bHoldClick);
  connect(v.bMute, &QPushButton::clicked, calls, &CallControls::bMuteClick);
  connect(v.bAgent_Transfer, &QPushButton::clicked, calls, &CallControls::bAgent_TransferClick);
  connect(v.bAgent_MakeCall, &QPushButton::clicked, calls, &CallControls::bAgent_MakeCallClick);
  connect(v.bAgent_List_State, &QPushButton::clicked, calls, &CallControls::bAgent_List_StateClick);
  connect(v.HotSpotImage_RevCall, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &s) {
    if (s.hint == QStringLiteral("전화받기")) m_calls->bAnswerClick();
    m_view->HotSpotImage_RevCall->releaseAll();
  });
  connect(v.HotSpotImage_MakeCall, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &s) {
    if (s.name == QLatin1String("MakeCall")) m_calls->bAgent_MakeCallClick();
    m_view->HotSpotImage_MakeCall->releaseAll();
  });
}

QMediaPlayer *TfrmMain_MV36_Agent::alarmPlayer() {
  QMediaPlayer *p = m_view->mediaPlayer();
  if (!m_alarmPlayerWired) {
    m_alarmPlayerWired = true;
    connect(p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) m_dispatch->mp_mv36Notify(true);
    });
    connect(p, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) {
              ShowListBox(QStringLiteral("[mp_mv36Notify] 알람을 Play--- ERROR ") + text);
            });
  }
  return p;
}

void TfrmMain_MV36_Agent::lbMonitorDblClick() {
  const QListWidget *list = m_view->lbMonitor;
  m_dispatch->lbMonitorDblClick(list->count() > 0 ? list->item(0)->text() : QString());
}

void TfrmMain_MV36_Agent::listenForOtherPrograms() {
  m_messageServer = new MessageServer(this);
  m_messageServer->setAllowedMessages(messagesFromOtherPrograms());
  connect(m_messageServer, &MessageServer::messageRefused, this, [this](const Message &m) {
    ShowListBox(QStringLiteral("[메시지] 받지 않는 메시지 무시: %1").arg(m.msg));
  });
  if (!m_messageServer->listen(handle()))
    ShowListBox(QStringLiteral("[메시지] 메시지 소켓을 열지 못했습니다: ") +
                m_messageServer->errorString());
}
