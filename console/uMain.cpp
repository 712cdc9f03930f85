/*
 * Builds the agent console form and ties its parts together. The constructor makes the strip view,
 * tray menu and timers, then creates each collaborator with hook lambdas back into the form, all
 * sharing m_state. It then lets each one connect itself to the others, and only after that runs
 * FormCreate and opens the message socket. Closing runs through closeConsole, which a flag guards
 * against re-entry. ShowListBox is the one log entry point: it always writes the file, and it puts
 * lines in the on-screen list only in debug mode, passing lines from other threads to the UI
 * thread first.
 */
#include "console/uMain.h"

#include "data/uDB_Query.h"
#include "data/uUserClass.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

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

// Appears in the start-up log line and in the information box.
const QString VERSION = QStringLiteral("1.12");
const QColor BANNER_RED(255, 0, 0);
// Upper bound for the excerpt of a log text shown in one list line; the file keeps its own bound.
constexpr qsizetype LIST_LINE_MAX_CHARS = 2000;

}  // namespace

// Frameless and always on top; a plain child widget when embedded in a host window, otherwise a
// top-level window.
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
  // Strip hot spots and the hold/mute/hangup set route to the two click handlers below; the other
  // button sets are wired by the parts' connectStrip calls.
  connect(m_view->HotSpotImage1, &HotSpotImage::hotSpotClick, this,
          &TfrmMain_MV36_Agent::HotSpotImage1HotSpotClick);
  connect(m_view->HotSpotImage_Hold, &HotSpotImage::hotSpotClick, this,
          &TfrmMain_MV36_Agent::HoldSetClick);
  connect(m_view->bExit, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bExitClick);
  connect(m_view->bHiden_Form, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bHiden_FormClick);
  connect(m_view->bOpacity, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bOpacityClick);
  connect(m_view->bInfo, &QPushButton::clicked, this, &TfrmMain_MV36_Agent::bInfoClick);

  // Tray context menu; each entry is made by name so it can be found under its designer name.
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
  // Stays disabled until Reg_Read or the login's callServerEntry hook enables it.
  pmCallServer->setEnabled(false);
  connect(pmCallServer, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmCallServerClick);
  connect(pmSetting, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmSettingClick);
  connect(pmOpen, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmOpenClick);
  connect(N1, &QAction::triggered, this, &TfrmMain_MV36_Agent::N1Click);
  connect(pmRemote, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmRemoteClick);
  connect(pmClose, &QAction::triggered, this, &TfrmMain_MV36_Agent::pmCloseClick);

  // The icon is made here but shown only when the dispatch's showTray hook fires.
  TrayIcon1 = new QSystemTrayIcon(QIcon(renderSvg(":/console/tray.svg")), this);
  TrayIcon1->setObjectName("TrayIcon1");
  TrayIcon1->setToolTip(QStringLiteral("상담원 콘솔"));
  TrayIcon1->setContextMenu(PopupMenu2);

  // Every timer is parented to the form and created stopped; FunInit starts only timerMonitor.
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

  // Every part is made with what it needs of the form; then each connects
  // itself to the parts it works with.
  const auto log = [this](const QString &t) { ShowListBox(t); };
  // Looks m_login up at call time, so the parts made before it can hold the lambda, but it must
  // not be called until m_login is set.
  const auto dataModule = [this] { return &m_login->dataModule(); };
  const auto hostNotify = [this](unsigned code, const QString &text) {
    return Host_Notify(code, text);
  };
  // The same four timers go to CallControls and EventDispatch, so either one can start or stop
  // them.
  const CallTimers callTimers{timerAutoAnswer, timerRinging, timeAutoWait, timeManual_State};

  CtiHooks cti;
  cti.log = log;
  cti.banner = [this](const QString &html, int size, const QColor &color) {
    m_view->showBanner(html, size, color);
  };
  // Made first because the login sequence, call controls and transfer all take a reference or
  // pointer to it.
  m_cti = std::make_unique<CtiRequestClient>(m_state, std::move(cti));

  LoginHooks login;
  login.log = log;
  login.funInit = [this] { FunInit(); };
  login.regRead = [this] { Reg_Read(); };
  login.funClose = [this] { return FunClose(); };
  login.recoveryClose = [this] { return closeConsole(CloseKind::Recovery); };
  login.callServerEntry = [this](bool on) { pmCallServer->setEnabled(on); };
  login.stopAutoWait = [this] { timeAutoWait->stop(); };
  login.hostNotify = hostNotify;
  // Sends to each of the two side windows whose handle is set; a zero handle is skipped.
  login.viewsNotify = [this](unsigned code, const QString &text) {
    for (HWND h : {hLogView_Handle, hStateBoard_Handle})
      if (h) sendMessage(h, WM_USER + code, 0, 0, text);
  };
  m_login = std::make_unique<LoginSequence>(
      m_state, *m_cti, LoginTimers{timerAuto_Login, timerMQ_Fail, timerClose, timerLive},
      std::move(login));
  // Gets the form's window handle as the address for replies from the telephony side.
  m_partners = std::make_unique<PartnerLinks>(m_state, handle(), log, dataModule);

  m_popup = std::make_unique<ConsolePopup>(m_state, this, log, dataModule);
  SettingHooks st;
  st.consolePosition = [this] { return pos(); };
  st.loadQueueAlarm = [this](const QString &file) { m_view->loadQueueAlarm(file); };
  st.queueAlarmFound = [this](bool exists) { m_login->setQueueAlarmFound(exists); };
  st.infoBox = [this] { bInfoClick(); };
  st.callServer = [this] { pmCallServerClick(); };
  st.log = log;
  m_setting = std::make_unique<ConsoleSetting>(m_state, this, std::move(st));
  ConsoleDial::Links dl;
  dl.log = log;
  dl.dataModule = dataModule;
  dl.beginClose = [this] { m_login->beginClose(); };
  // The strip where it is on the screen (it sits inside the host's window):
  // the dial information windows go just beside it.
  dl.consoleGeometry = [this] { return QRect(mapToGlobal(QPoint(0, 0)), size()); };
  m_dial = std::make_unique<ConsoleDial>(m_state, this, std::move(dl));
  ConsoleTransfer::Deps td;
  td.console = this;
  td.cti = m_cti.get();
  td.dataModule = dataModule;
  td.log = log;
  m_transfer = std::make_unique<ConsoleTransfer>(m_state, std::move(td));

  CallHooks c;
  c.log = log;
  c.logViewNotify = [this](unsigned code, LPARAM lParam) {
    if (hLogView_Handle) sendMessage(hLogView_Handle, WM_USER + code, 0, lParam);
  };
  // Call controls, dispatch and waiting list are made before the connect phase, because every
  // connect below takes finished objects.
  m_calls = std::make_unique<CallControls>(m_state, *m_cti, callTimers, std::move(c));
  m_waiting = std::make_unique<ConsoleWaiting>(m_state, this, *m_cti, log);
  DispatchHooks d;
  d.log = log;
  d.hostNotify = hostNotify;
  d.showTray = [this] { TrayIcon1->show(); };
  d.bringToFront = [this] { bringToFront(); };
  m_dispatch = std::make_unique<EventDispatch>(m_state, *m_calls, callTimers, std::move(d));
  m_aux = std::make_unique<ConsoleAux>(
      m_state, m_view->Panel2, [this] { return window(); }, log);

  // Connect phase: now every part exists, so each can hook into any other without regard to
  // construction order.
  m_calls->connectStrip(*m_view);
  m_dispatch->connectStrip(*m_view);
  m_dispatch->connectCti(*m_cti);
  m_login->connectStrip(*m_view);
  m_login->connectCti(*m_cti);
  m_login->connectDispatch(*m_dispatch);
  m_login->connectCalls(*m_calls);
  m_partners->connect(*m_dispatch, *m_login);
  m_popup->connect(*m_calls, *m_dispatch, *m_partners, *m_login);
  m_dial->connect(*m_calls, *m_dispatch, *m_cti);
  m_transfer->connect(*m_calls, *m_dispatch, *m_view);
  m_waiting->connect(*m_dispatch, *m_calls);
  // Gets timeAutoWait directly, in addition to the parts it works with.
  m_aux->connect(*m_view, *m_calls, *m_cti, *m_login, *m_partners, *m_dial, timeAutoWait);
  m_setting->connect(*m_aux);

  // Must follow the connect phase, because FunInit resets the login and the hotkeys connect to
  // dispatch, login and view.
  FormCreate();
  listenForOtherPrograms();
}

// Logs out and stops the telephony link before members go away. The dispatch's hotKeyName hook is
// cleared before m_hotKeys is destroyed, so dispatch cannot reach it afterwards.
TfrmMain_MV36_Agent::~TfrmMain_MV36_Agent() {
  shutdown();
  m_dispatch->hooks().hotKeyName = nullptr;
  m_hotKeys.reset();  // releases the key grabs and atoms still held
}

// Login first, then the telephony client; both stay callable a second time through the destructor.
void TfrmMain_MV36_Agent::shutdown() {
  m_login->shutdown();
  m_partners->stopTapi();
}

void TfrmMain_MV36_Agent::setDataModule(TdmMySql_MV36 *dm) {
  m_login->setDataModule(dm);
}

// Timers are owned by the form and not started; callers start them when needed.
QTimer *TfrmMain_MV36_Agent::makeTimer(const char *name, int interval) {
  auto *t = new QTimer(this);
  t->setObjectName(name);
  t->setInterval(interval);
  return t;
}

// Runs once from the constructor: sets defaults, places the widgets, registers the start hotkeys
// and picks the first CTI port.
void TfrmMain_MV36_Agent::FormCreate() {
  // 1. Application folder: where the host executable lives.
  m_state.form.appFolder = QCoreApplication::applicationDirPath();
  // 2. The log-file lock belongs to Log_Write; the bridge's connection-list
  //    lock sits beside its table in the bridge.
  // 3.
  m_state.settings.debugMode = false;
  m_state.db.codePage = QStringLiteral("euckr");
  FunInit();
  // 4.
  m_view->Panel2->hide();
  // The three button sets overlap at the same spot right of the state area; only the one
  // Hotimage_Visible selects is shown.
  m_view->panel_RevCall->move(StripView::BUTTON_SET_LEFT, 0);
  m_view->panel_MakeCall->move(StripView::BUTTON_SET_LEFT, 0);
  m_view->panel_Hold->move(StripView::BUTTON_SET_LEFT, 0);
  // Placed just under the 54-pixel strip, with a 2-pixel gap.
  m_view->Panel2->setGeometry(0, 56, 677, 473);
  m_view->panel_Msg->setGeometry(151, 2, 384, 52);
  // With no primary screen the stored screen size stays as it was.
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    m_state.form.screenWidth = screen->size().width();
    m_state.form.screenHeight = screen->size().height();
  }
  // 5.
  serviceDirectory().renew();
  // 6.
  ShowListBox(QStringLiteral("== 시작 ==(") + VERSION + ")");
  // 7.
  m_hotKeys =
      std::make_unique<ConsoleHotKeys>(handle(), [this](const QString &t) { ShowListBox(t); });
  m_hotKeys->connect(*m_dispatch, *m_login, *m_view, m_state);
  m_hotKeys->registerStartKeys();
  // 8.
  m_cti->useFirstPort();
}

// Login prompt banner in red, point size 15.
void TfrmMain_MV36_Agent::FormShow() {
  m_view->showBanner(
      QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>       로그인해 주세요!!</B>"), 15,
      BANNER_RED);
}

void TfrmMain_MV36_Agent::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // FormShow runs only on the first show, not after a restore from minimized or hidden.
  if (!m_shownOnce) {
    m_shownOnce = true;
    FormShow();
  }
}

void TfrmMain_MV36_Agent::closeEvent(QCloseEvent *e) {
  e->accept();  // closing is always allowed
}

// Also run by the login sequence through its funInit hook, so it must stay repeatable. It resets
// the login, restarts timerMonitor, stops the answer, ringing and state-change timers, and reloads
// the database account.
void TfrmMain_MV36_Agent::FunInit() {
  m_login->resetLogin();
  m_state.form.trayRestored = true;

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

// Replaces the whole settings group, debugMode included, so the list starts or stops showing lines
// from here on.
void TfrmMain_MV36_Agent::Reg_Read() {
  m_state.settings = readConsoleSettings();
  pmCallServer->setEnabled(m_state.settings.personCallServer);
}

// Callable from any thread; every exception is swallowed so logging never breaks the caller.
void TfrmMain_MV36_Agent::ShowListBox(const QString &strTmp) {
  try {
    const bool uiThread = QThread::currentThread() == thread();
    // The list is shown only in debug mode; a command's lines cost nothing more
    // otherwise. (Other threads hand the line over and the list decides.)
    if (!uiThread || m_state.settings.debugMode) {
      // The list shows a line's beginning; the file keeps up to its own bound.
      const Clock::Parts t = Clock::nowParts();
      // For example, at 9:05:03 and 7 ms the prefix is "[09:05:03.007] ", followed by at most
      // LIST_LINE_MAX_CHARS of the text.
      const QString line = QString::asprintf("[%02d:%02d:%02d.%03d] ", t.hour, t.minute,
                                             t.second, t.msec) +
                           Log_Excerpt(strTmp, LIST_LINE_MAX_CHARS);
      if (uiThread)
        addListLine(line);
      else  // widgets belong to the UI thread: hand the line over
        QMetaObject::invokeMethod(
            this, [this, line] { addListLine(line); }, Qt::QueuedConnection);
    }
    // The file gets the full text whether or not the list shows it.
    Log_Write(0, strTmp);
  } catch (...) {
  }
}

// Runs on the UI thread; the second debugMode check covers queued lines from other threads and a
// mode change while they waited.
void TfrmMain_MV36_Agent::addListLine(const QString &line) {
  try {
    if (!m_state.settings.debugMode) return;
    QListWidget *list = m_view->lbListView;
    // Once the list holds 501 lines it is emptied, then the new line goes in; the newest line is
    // always on top.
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

// Manual logout; returns the closeConsole code.
int TfrmMain_MV36_Agent::FunClose() {
  return closeConsole(CloseKind::Logout);
}

// Returns -10 when a close is already running, -2 when nobody is logged in and no recovery is
// under way, and 1 after a full close.
int TfrmMain_MV36_Agent::closeConsole(CloseKind kind) {
  if (m_closeRunning) return -10;
  m_closeRunning = true;
  // Resets m_closeRunning on every return path, the early -2 one included.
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
  // A recovering link still has the agent logged in on the server, so it goes through the full
  // close instead.
  if (m_state.login.loggedOut() && !recovering) {
    showLogoutBanner();
    m_login->setCtiState(CTI_STATE_LOGGED_OUT);
    return -2;
  }

  ShowListBox(QStringLiteral("== 종료 중---- ==================\r\n"));
  m_login->beginClose();
  m_login->stopReceivers();  // both receivers end within one receive timeout
  // The server logout is sent only when a CTI login happened or a recovery link is still open.
  if (m_state.login.ctiLogin || recovering) m_cti->CTI_MQ_Logout();
  // Logged out: nothing is left for a later release of the control to undo.
  m_login->linkClosed();
  serviceDirectory().release();
  if (m_partners->tapi()) m_partners->stopTapi();
  // The login an automatic recovery makes registers no hotkeys: they stay.
  if (kind == CloseKind::Logout) m_hotKeys->unregisterAll();

  showLogoutBanner();
  // The queue counters from the finished session are cleared.
  m_view->lbMonitor->clear();
  m_login->setCtiState(CTI_STATE_LOGGED_OUT);
  ShowListBox(QStringLiteral("== 종료끝!!!!! ==================\r\n"));
  return 1;
}

// The public entry points below pass straight through to the part that owns the work.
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

// Returns 0 before FormCreate has made m_hotKeys, and for names that are not registered.
int TfrmMain_MV36_Agent::hotKeyId(const QString &name) const {
  return m_hotKeys ? m_hotKeys->idOf(name) : 0;
}

LRESULT TfrmMain_MV36_Agent::wndProc(const Message &m) {
  return m_dispatch->WndProc(m);
}

// Acts on the top-level window, which is the host's window when the console is embedded. It
// restores a minimized window and raises a visible one; a hidden one is shown.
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

// Returns 0 without sending when the host window handle is not set; otherwise returns the host's
// reply.
LRESULT TfrmMain_MV36_Agent::Host_Notify(unsigned code, const QString &text) {
  if (hParent_Handle == 0) return 0;
  return sendMessage(hParent_Handle, WM_USER + code, 0, 0, text);
}

// Sends the result code as text with message WM_USER + 30001.
void TfrmMain_MV36_Agent::Host_Connect(int resultCode) {
  Host_Notify(30001, QString::number(resultCode));
}

// The Info spot works even when logged out; every other spot needs a login.
void TfrmMain_MV36_Agent::HotSpotImage1HotSpotClick(const HotSpot &spot) {
  if (spot.name == QLatin1String("Info")) {
    bInfoClick();
    return;
  }
  if (m_state.login.loggedOut()) {
    ShowListBox(QStringLiteral(">>>>>>>>>>HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    return;
  }
  // The name checks and the hint checks are separate chains, so a spot is tested against both.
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
  // Clears the pressed look of every spot after the click.
  m_view->HotSpotImage1->releaseAll();
}

// Handles the set with the hold, mute, hangup and transfer spots; clicks are ignored while logged
// out.
void TfrmMain_MV36_Agent::HoldSetClick(const HotSpot &spot) {
  if (m_state.login.loggedOut()) {
    ShowListBox(QStringLiteral("HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    return;
  }
  HotSpotImage *img = m_view->HotSpotImage_Hold;
  // The pressed look of hold and mute flips here, before the call control acts.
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

// Only minimizes; the hidden flag is cleared again by pmOpenClick.
void TfrmMain_MV36_Agent::bHiden_FormClick() {
  window()->showMinimized();
  m_state.form.hidden = true;
}

void TfrmMain_MV36_Agent::N1Click() {
  window()->showMinimized();
  setWindowState(windowState() | Qt::WindowMinimized);
  m_state.form.hidden = true;
}

void TfrmMain_MV36_Agent::pmOpenClick() {
  QWidget *top = window();
  // Clears the minimized bit before showNormal, so the window comes back even if its state still
  // says minimized.
  top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
  top->showNormal();
  top->raise();
  top->activateWindow();
  m_state.form.hidden = false;
}

// Toggles between 255 and 100, that is opacity 1.0 or 100/255 ≈ 0.39.
void TfrmMain_MV36_Agent::bOpacityClick() {
  m_alphaBlendValue = m_alphaBlendValue == 255 ? 100 : 255;
  // Only a top-level window can be translucent; embedded, the value is kept.
  if (isWindow()) setWindowOpacity(m_alphaBlendValue / 255.0);
}

void TfrmMain_MV36_Agent::bInfoClick() {
  QString text = QStringLiteral("   Belmora CLOUD \r\n\r\n\r\n  ");
  // Always empty, so the company name line shows no value.
  const QString companyName;  // nothing on the login path provides one
  text +=
      "\r\n\r\n" + QStringLiteral("  회사 ID     : %1              ").arg(m_state.login.compCode);
  text += "\r\n\r\n" + QStringLiteral("  회사 이름  : %1              ").arg(companyName);
  text += "\r\n\r\n" + QStringLiteral("  버전        : %1              ").arg(VERSION);
  text +=
      "\r\n\r\n" + QStringLiteral("  상담원 ID : %1                ").arg(m_state.login.agentId);
  text += "\r\n\r\n" + QStringLiteral("  내선번호  : %1                ").arg(m_state.login.exten);
  // The message box is system-modal with a warning icon and just an OK button.
  messageBox(text, QStringLiteral("Information"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

void TfrmMain_MV36_Agent::pmRemoteClick() {
  Remote_Support_Run(m_state.form.appFolder);
}

TfrmSetting_MV36 *TfrmMain_MV36_Agent::settingDialog() const {
  return m_setting->dialog();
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

void TfrmMain_MV36_Agent::timerLiveTimer() {
  m_login->timerLiveTimer();
}

int TfrmMain_MV36_Agent::OnMQAgentList(const QString &strAgentList, int iFlag) {
  return m_dispatch->OnMQAgentList(strAgentList, iFlag);
}

// Accepts only the message numbers messagesFromOtherPrograms lists and logs every refused one. If
// the socket cannot be opened, the error is logged and the console runs without it.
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
