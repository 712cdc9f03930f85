// The console form: start-up, console log, shutdown, hotkeys and the strip.
#include <QtTest>

#include <QAbstractItemModel>
#include <QFile>
#include <QHostAddress>
#include <QListWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "console/ConsoleDial.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "platform/hotkeys.h"
#include "platform/registry.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using registry::Root;

namespace {

// Qt Test cases that build the agent console form and check it against the registry, today's log
// file, its widgets and the window-message layer. Each test builds a fresh form through make().
// init() first deletes the RX730 keys under both registry roots and removes today's log file, so
// every test starts from the form's defaults and an empty log. Registry values reach a live form
// only when Reg_Read() runs, which is why setDebug writes the key and then re-reads it. Hotkey and
// message tests go through the platform layer, with Recorder as the window that collects what the
// console sends.
const QString KEY = "SOFTWARE\\RX730\\CTI Agent_OCX";
// Exact markup the message panel must hold at start and after logout; tests compare html() against
// these texts character for character, spaces included.
const QString LOGIN_BANNER = "<FONT face=\"@굴림체\"  ></FONT><B>       로그인해 주세요!!</B>";
const QString LOGOUT_BANNER = "<FONT face=\"@굴림체\"  ></FONT><B>  로그아웃되었습니다.!!</B>";

// Records what the console sends to "the control".
class Recorder : public QObject, public MessageTarget {
 public:
  // MessageTarget is given this object, which gives Recorder a handle() that tests hand to the
  // console and to registerHotKey as a window.
  Recorder() : MessageTarget(this) {}
  // Keeps each message in arrival order and answers 1; hostNotification reads got[0] and got[1] to
  // check the order in which the console sent them.
  LRESULT wndProc(const Message &m) override {
    got.append(m);
    return 1;
  }
  QList<Message> got;
};

}  // namespace

class TestConsole : public QObject {
  Q_OBJECT
 private:
  // Each call builds a new form owned by the caller; dialInfoBesideTheStrip later gives it a
  // parent widget.
  std::unique_ptr<TfrmMain_MV36_Agent> make() { return std::make_unique<TfrmMain_MV36_Agent>(); }
  // Writes Debug_Mode and then re-reads the settings, since the form picks up registry changes
  // only in Reg_Read; the QCOMPARE marks the test failed if the value was not applied.
  void setDebug(TfrmMain_MV36_Agent &c, bool on) {
    registry::writeString(Root::CurrentUser, KEY, "Debug_Mode", on ? "Y" : "N");
    c.Reg_Read();
    QCOMPARE(c.state().settings.debugMode, on);
  }
  // The console log list sits inside the fourth tab of Panel2, as formCreateSetsUpTheForm checks.
  QListWidget *list(TfrmMain_MV36_Agent &c) { return c.findChild<QListWidget *>("lbListView"); }

 private slots:
  void initTestCase() { test::isolate(); }
  void init() {
    // Runs before each test, so the defaults and log lines checked below come only from that
    // test's own form.
    registry::deleteKey(Root::CurrentUser, "SOFTWARE\\RX730");
    registry::deleteKey(Root::LocalMachine, "SOFTWARE\\RX730");
    QFile::remove(test::todaysLogFile());
  }

  // The dial information strip goes just below the console strip where the
  // strip is on the screen, not where the host's window is.
  void dialInfoBesideTheStrip() {
    // The host sits at (40,60) and the form is moved 600 to the right inside it, so the expected
    // position differs from the host's own.
    QWidget host;
    host.setGeometry(40, 60, 1300, 700);
    auto c = make();
    c->setParent(&host);
    c->move(600, 0);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    c->state().form.screenWidth = 4000;
    c->state().form.screenHeight = 3000;  // the strip is in the upper third
    c->dialWindows().showDialInfo("전화걸기 정보", "01012345678", "15881001");
    QWidget *strip = c->dialWindows().dialInfo();
    QVERIFY(strip);
    const QPoint at = c->mapToGlobal(QPoint(0, 0));
    // Confirms that the form's global x includes the host's offset, so the next check really works
    // in screen coordinates.
    QCOMPARE(at.x(), host.geometry().x() + 600);
    // 56 pixels below the form's global origin, the same offset at which Panel2 starts;
    // QTRY_COMPARE polls because the window may move after it is shown.
    QTRY_COMPARE(strip->pos(), QPoint(at.x(), at.y() + 56));
    strip->close();
  }

  void formCreateSetsUpTheForm() {
    auto c = make();
    const LoginData &l = c->state().login;
    // -1 is the state before any login; FunClose treats it as nobody logged in.
    QCOMPARE(l.ctiState, -1);
    QCOMPARE(l.reqPort, 59002);
    QCOMPARE(l.ctiLogin, false);
    QCOMPARE(c->state().settings.debugMode, false);
    QCOMPARE(c->state().agentCount, 0);
    QCOMPARE(c->state().agent.autoAnswer, true);
    QCOMPARE(c->state().agent.autoAnswerSec, 1);
    QCOMPARE(c->state().agent.cidPrefixText, QString("02"));
    QCOMPARE(c->state().db.codePage, QString("euckr"));
    QCOMPARE(c->state().form.appFolder, QCoreApplication::applicationDirPath());
    // The start line with its version is written during construction, so it is already in today's
    // log.
    QVERIFY(test::todaysLog().contains("] == 시작 ==(1.12)"));

    auto *panel2 = c->findChild<QTabWidget *>("Panel2");
    QVERIFY(panel2);
    QVERIFY(panel2->isHidden());
    QCOMPARE(panel2->geometry(), QRect(0, 56, 677, 473));
    QStringList tabs;
    for (int i = 0; i < panel2->count(); ++i) tabs << panel2->tabText(i);
    QCOMPARE(tabs, QStringList({"개인내역", "전체내역", "미연결콜 내역", "로그"}));
    QVERIFY(panel2->widget(3)->isAncestorOf(list(*c)));
    for (const char *name : {"panel_RevCall", "panel_MakeCall", "panel_Hold"})
      QCOMPARE(c->findChild<QWidget *>(name)->pos(), QPoint(305, 0));
    QCOMPARE(c->findChild<QWidget *>("panel_Msg")->geometry(), QRect(151, 2, 384, 52));
    QCOMPARE(c->findChild<QToolButton *>("bAgent_State")->text(), QString("로그인 중 입니다."));

    QStringList states;
    // Order matters: actions are compared in sequence as objectName=text.
    for (QAction *a : c->findChild<QMenu *>("PopupMenu1")->actions())
      states << a->objectName() + "=" + a->text();
    QCOMPARE(states, QStringList({"mWaitCall=상담대기", "mRest=휴식", "mMeal=식사",
                                  "mToilet=화장실", "mAbsence=부재중", "mWork=업무처리"}));
    QStringList tray;
    for (QAction *a : c->findChild<QMenu *>("PopupMenu2")->actions())
      tray << a->objectName() + "=" + a->text();
    QCOMPARE(tray, QStringList({"pmOpen=보이기", "pmCallServer=콜서버", "pmSetting=설   정",
                                "N1=숨기기", "pmRemote=원격지원", "pmClose=종 료"}));
    auto *trayIcon = c->findChild<QSystemTrayIcon *>("TrayIcon1");
    QVERIFY(trayIcon);
    QVERIFY(!trayIcon->isVisible());

    // Only the monitor timer runs at start.
    const QList<QPair<QString, int>> timers = {
        {"timerAuto_Login", 500},  {"timerClose", 2000},   {"timerLive", 60000},
        {"timerAutoAnswer", 500},  {"timerRinging", 500},  {"timerAutoChangeState", 1000},
        {"timerMonitor", 1000},    {"timerMQ_Fail", 2000}, {"timeAutoWait", 1000},
        {"timeManual_State", 1000}};
    for (const auto &[name, interval] : timers) {
      auto *t = c->findChild<QTimer *>(name);
      // A missing timer fails with its name shown through QVERIFY2.
      QVERIFY2(t, qPrintable(name));
      QCOMPARE(t->interval(), interval);
      QCOMPARE(t->isActive(), name == "timerMonitor");
    }
  }

  void stripHotSpots() {
    auto c = make();
    auto *img = c->findChild<HotSpotImage *>("HotSpotImage1");
    QVERIFY(img);
    // Rectangles are in the image's own coordinates: stripClicksWhileLoggedOut clicks (660,40),
    // inside the settings spot 649,28,26,26, and (98,38), inside Info 92,32,13,13.
    QCOMPARE(img->height(), 54);
    QStringList got;
    for (const HotSpot &s : img->hotSpots())
      got << QString("%1|%2|%3,%4,%5,%6")
                 .arg(s.name, s.hint)
                 .arg(s.rect.x())
                 .arg(s.rect.y())
                 .arg(s.rect.width())
                 .arg(s.rect.height());
    // Spots with an empty name show an empty first field; the whole list is compared in order.
    QCOMPARE(got,
             QStringList({"c_wait|상담대기(F6)|151,28,77,26", "c_work|업무처리(F7)|228,28,76,26",
                          "c_dial||304,0,154,54", "|통화내역|459,28,76,26", "|조직도|458,0,77,26",
                          "||649,1,27,27", "|설정|649,28,26,26", "|팝업|45,12,22,23",
                          "Info|정보|92,32,13,13"}));
  }

  void regReadAppliesToConsole() {
    auto c = make();
    auto *callServer = c->findChild<QAction *>("pmCallServer");
    // The call-server tray item stays disabled until LoginInfo\PERSON_CALL_SERVER reads Y.
    QVERIFY(!callServer->isEnabled());
    registry::writeString(Root::CurrentUser, KEY + "\\LoginInfo", "PERSON_CALL_SERVER", "Y");
    registry::writeString(Root::CurrentUser, KEY + "\\HotKey", "Dial_Option", "7");
    c->Reg_Read();
    QVERIFY(callServer->isEnabled());
    // A stored Dial_Option of 7 must come out as dialOption 3; makeCallOption is checked at 1
    // after the same read.
    QCOMPARE(c->state().settings.dialOption, 3);
    QCOMPARE(c->state().settings.makeCallOption, 1);
  }

  void hotKeyHintsOnTheStrip() {
    auto c = make();
    ConsoleSettings s;  // every hotkey setting off
    // hotKeyHints turns settings into hint texts; with every key off the strip hints lose their
    // key names, but the dial hint keeps its Ctrl + Win + Alt + Enter suffix.
    c->view().applyHotKeyHints(hotKeyHints(s));
    auto *img = c->findChild<HotSpotImage *>("HotSpotImage1");
    QCOMPARE(img->hotSpots()[img->indexOfName("c_wait")].hint, QString("상담대기"));
    QCOMPARE(img->hotSpots()[img->indexOfName("c_work")].hint, QString("업무처리"));
    auto *dial = c->findChild<HotSpotImage *>("HotSpotImage_MakeCall");
    QCOMPARE(dial->hotSpots()[dial->indexOfName("MakeCall")].hint,
             QString("전화걸기(Ctrl + Win + Alt + Enter)"));
    // Turning F8 on adds the key to the hang-up hint on the hold image.
    s.hotKeyF8 = true;
    c->view().applyHotKeyHints(hotKeyHints(s));
    auto *hold = c->findChild<HotSpotImage *>("HotSpotImage_Hold");
    QCOMPARE(hold->hotSpots()[hold->indexOfName("c_hangup")].hint, QString("전화끊기(F8)"));
  }

  void exitButtonLogsAndCloses() {
    auto c = make();
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    // The tray Close only hides the form and writes no exit line; only bExitClick logs the
    // exit-button line.
    c->pmCloseClick();
    QVERIFY(!c->isVisible());
    QVERIFY(!test::todaysLog().contains("== 종료 버튼 =="));
    c->show();
    c->bExitClick();
    QVERIFY(!c->isVisible());
    QVERIFY(test::todaysLog().contains("] == 종료 버튼 =="));
  }

  void formShowBanner() {
    auto c = make();
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    auto *msg = c->findChild<HtmlLabel *>("panel_Msg");
    // At show the banner holds the login text, at 15 points, in red.
    QCOMPARE(msg->html(), LOGIN_BANNER);
    QCOMPARE(msg->pointSize(), 15);
    QCOMPARE(msg->textColor(), QColor(255, 0, 0));
    QVERIFY(msg->isVisible());
  }

  void showListBoxDebugOff() {
    auto c = make();
    // With debug off the line goes to the file with an [L00] tag but not to the list.
    c->ShowListBox("debug-off line 42");
    QCOMPARE(list(*c)->count(), 0);
    QVERIFY(test::todaysLog().contains("[L00]"));
    QVERIFY(test::todaysLog().contains("] debug-off line 42"));
    // "Y" only: "y" leaves it off.
    registry::writeString(Root::CurrentUser, KEY, "Debug_Mode", "y");
    c->Reg_Read();
    c->ShowListBox("still off");
    QCOMPARE(list(*c)->count(), 0);
  }

  void showListBoxDebugOn() {
    auto c = make();
    setDebug(*c, true);
    c->ShowListBox("first");
    c->ShowListBox("second");
    QCOMPARE(list(*c)->count(), 2);
    // The newest line goes on top, prefixed with a millisecond time stamp in brackets.
    const QRegularExpression line(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] second$)");
    QVERIFY2(line.match(list(*c)->item(0)->text()).hasMatch(),
             qPrintable(list(*c)->item(0)->text()));
    QVERIFY(list(*c)->item(1)->text().endsWith("] first"));
    // The file gets the text without the screen's time prefix.
    QVERIFY(test::todaysLog().contains("] second\r\n") || test::todaysLog().contains("] second\n"));
  }

  // The list holds at most 501 lines: a line that finds more than 500 there
  // clears it first.
  void showListBoxClearsOverFiveHundred() {
    auto c = make();
    setDebug(*c, true);
    // Trace: 500 lines give 500 rows; n501 finds 500, which is not more than 500, so it is added
    // for 501; n502 finds 501, clears the list and then adds itself, leaving 1.
    for (int i = 1; i <= 500; ++i) c->ShowListBox(QString("n%1").arg(i));
    QCOMPARE(list(*c)->count(), 500);
    c->ShowListBox("n501");
    QCOMPARE(list(*c)->count(), 501);
    QVERIFY(list(*c)->item(0)->text().endsWith("] n501"));
    QVERIFY(list(*c)->item(500)->text().endsWith("] n1"));
    c->ShowListBox("n502");
    QCOMPARE(list(*c)->count(), 1);
    QVERIFY(list(*c)->item(0)->text().endsWith("] n502"));
    // Clearing the list leaves the file alone, so the first line is still in it.
    QVERIFY(test::todaysLog().contains("] n1\r\n") || test::todaysLog().contains("] n1\n"));
  }

  void showListBoxFromWorkerThread() {
    auto c = make();
    setDebug(*c, true);
    QThread *uiThread = QThread::currentThread();
    QList<QThread *> insertedOn;
    // DirectConnection runs the slot in whichever thread inserts the row, so the recorded thread
    // shows where the list was really changed.
    connect(
        list(*c)->model(), &QAbstractItemModel::rowsInserted, this,
        [&] { insertedOn << QThread::currentThread(); }, Qt::DirectConnection);

    // The worker calls ShowListBox directly; the file is written in the calling thread, while the
    // list change must be handed over to the UI thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
      for (int i = 0; i < 20; ++i) c->ShowListBox(QString("worker %1").arg(i));
    }));
    worker->start();
    QVERIFY(worker->wait(5000));
    // The UI thread has not run its event loop: nothing may be in the list yet.
    QCOMPARE(list(*c)->count(), 0);
    QVERIFY(test::todaysLog().contains("] worker 19"));  // the file is written at once
    // QTRY_COMPARE spins the event loop, which lets the queued inserts run.
    QTRY_COMPARE(list(*c)->count(), 20);
    QVERIFY(list(*c)->item(0)->text().endsWith("] worker 19"));
    QCOMPARE(insertedOn.size(), 20);
    for (QThread *t : insertedOn) QCOMPARE(t, uiThread);
  }

  void funCloseNobodyLoggedIn_data() {
    QTest::addColumn<int>("ctiState");
    // Each row is a ctiState that the close must treat as nobody logged in: -1, 0, and 31, the
    // state FunClose itself leaves behind.
    QTest::newRow("initial") << -1;
    QTest::newRow("zero") << 0;
    QTest::newRow("logged out") << 31;
  }

  void funCloseNobodyLoggedIn() {
    QFETCH(int, ctiState);
    auto c = make();
    c->state().login.ctiState = ctiState;
    // The panel is hidden first so the test can see FunClose show it again.
    c->findChild<QWidget *>("panel_Msg")->hide();
    // -2 means there is nothing to close; even so, the banner changes to the logout text at 12
    // points and ctiState becomes 31.
    QCOMPARE(c->FunClose(), -2);
    auto *msg = c->findChild<HtmlLabel *>("panel_Msg");
    QCOMPARE(msg->html(), LOGOUT_BANNER);
    QCOMPARE(msg->pointSize(), 12);
    QCOMPARE(msg->textColor(), QColor(255, 0, 0));
    QVERIFY(!msg->isHidden());
    QCOMPARE(c->state().login.ctiState, 31);
    QVERIFY(!c->state().login.stopFlag);
    QVERIFY(!test::todaysLog().contains("== 종료 중"));
    // The hotkeys stay for a later login.
    QCOMPARE(c->hotKeyId("HK_Hangup"), int(globalFindAtom("HK_Hangup")));
  }

  void funCloseFullSequenceAndReentry() {
    auto c = make();
    setDebug(*c, true);
    c->state().login.ctiState = 3;  // waiting
    // Monitor rows that the close must clear.
    c->findChild<QListWidget *>("lbMonitor")->addItems({"a", "b", "c"});
    const uint16_t hangupAtom = globalFindAtom("HK_Hangup");
    QVERIFY(hangupAtom != 0);

    // A second close from inside the first (as from an event loop it runs).
    QList<int> inner;
    // The first row the close adds to the log list triggers a nested FunClose; the isEmpty guard
    // makes it happen once, and it must return -10 rather than run the sequence again.
    connect(list(*c)->model(), &QAbstractItemModel::rowsInserted, this, [&] {
      if (inner.isEmpty()) inner << c->FunClose();
    });
    // A full close returns 1, sets stopFlag and closing, clears lbMonitor, drops the hotkeys with
    // their global atoms, and writes start and end lines in that order.
    QCOMPARE(c->FunClose(), 1);
    QCOMPARE(inner, QList<int>({-10}));

    QCOMPARE(c->state().login.ctiState, 31);
    QVERIFY(c->state().login.stopFlag);
    QVERIFY(c->state().closing);
    QCOMPARE(c->findChild<QListWidget *>("lbMonitor")->count(), 0);
    QCOMPARE(c->findChild<HtmlLabel *>("panel_Msg")->html(), LOGOUT_BANNER);
    QCOMPARE(c->hotKeyId("HK_Hangup"), 0);
    QCOMPARE(globalFindAtom("HK_Hangup"), uint16_t(0));  // atoms deleted
    const QString log = test::todaysLog();
    const int begin = log.indexOf("== 종료 중---- ==================");
    const int end = log.indexOf("== 종료끝!!!!! ==================");
    QVERIFY(begin >= 0);
    QVERIFY(end > begin);
    // Once closed, nobody is logged in.
    QCOMPARE(c->FunClose(), -2);
  }

  void failedHotKeyIsLogged() {
    // Another window holds Ctrl+Alt+Win+Space first.
    Recorder other;
    // The grab can fail if the combination is already taken; the checks that the other keys
    // succeeded run only when it worked.
    const bool held =
        registerHotKey(other.handle(), 0x7001, MOD_CONTROL | MOD_ALT | MOD_WIN, VK_SPACE);
    auto c = make();
    const QString log = test::todaysLog();
    // HK_Hangup asks for the same combination, so its failure line is expected.
    QVERIFY(log.contains("] 핫키등록 실패....HK_Hangup"));
    if (held) {
      // Only that one failed; the console starts anyway.
      QVERIFY(!log.contains("핫키등록 실패....HK_MakeCall"));
      QVERIFY(!log.contains("핫키등록 실패....HK_WaitCall"));
      QVERIFY(!log.contains("핫키등록 실패....HK_Work"));
      QVERIFY(c->hotKeyId("HK_MakeCall") != 0);
      // Released so that later tests can register it.
      unregisterHotKey(other.handle(), 0x7001);
    }
    // A failed hotkey leaves ctiState at its start value of -1.
    QCOMPARE(c->state().login.ctiState, -1);
  }

  void hotKeyMessageHangup() {
    auto c = make();
    const int id = c->hotKeyId("HK_Hangup");
    QVERIFY(id != 0);
    // The id comes from the form and matches the atom it registered, as funCloseNobodyLoggedIn
    // compares.
    sendMessage(c->handle(), WM_HOTKEY, id, 0);
    QVERIFY(test::todaysLog().contains("] 전화 끊기[F8] 입력"));
    // An identifier that is none of ours does nothing.
    sendMessage(c->handle(), WM_HOTKEY, 0x1234, 0);
    // The count stays at 1, so the unknown id wrote no hang-up line.
    QCOMPARE(test::todaysLog().count("전화 끊기[F8] 입력"), 1);
  }

  void dbPasswordFromSettingsNeverLogged() {
    // Different values under the two roots show which one wins; the LocalMachine value is
    // expected.
    registry::writeString(Root::LocalMachine, KEY, "DB_Password", "Lm-S3cret!x");
    registry::writeString(Root::CurrentUser, KEY, "DB_Password", "Cu-S3cret!y");
    auto c = make();
    QCOMPARE(c->state().db.password, QString("Lm-S3cret!x"));
    QCOMPARE(c->state().db.user, QString("mv36_adm"));
    QCOMPARE(c->state().db.database, QString("mv36"));
    // No database answers there: the login reports it, and logs the attempt.
    test::MsgBoxRecorder boxes;
    // QV_DB_PORT points the login at a port nothing listens on, so the login fails with -9 and
    // shows one box.
    qputenv("QV_DB_PORT", QByteArray::number(test::closedPort()));
    QCOMPARE(c->fAgent_Login("7001", "Agent-Pw#9", "A01", "127.0.0.1", "3001"), -9);
    qunsetenv("QV_DB_PORT");
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().first().text.startsWith("DB Login ERROR 0.:"));
    const QString log = test::todaysLog();
    QVERIFY(log.contains("7001"));  // the attempt is logged ...
    QVERIFY(!log.contains("Lm-S3cret!x"));
    QVERIFY(!log.contains("Agent-Pw#9"));  // ... but never a password
    QVERIFY(!log.contains("*tr592$_lock*$%!"));
    // After the failed login, fMake_Call returns 0.
    QCOMPARE(c->fMake_Call("01012345678", "0212345678"), 0);
  }

  void hostNotification() {
    auto c = make();
    QCOMPARE(c->Host_Notify(30002), LRESULT(0));  // no control yet: nothing sent
    Recorder control;
    c->hParent_Handle = control.handle();
    // Host_Connect sends WM_USER+30001 with the port as text; Host_Notify then sends WM_USER plus
    // its own code.
    c->Host_Connect(29008);
    c->Host_Notify(30004);
    QCOMPARE(control.got.size(), 2);
    QCOMPARE(control.got[0].msg, WM_USER + 30001);
    QCOMPARE(control.got[0].text, QString("29008"));
    QCOMPARE(control.got[1].msg, WM_USER + 30004);
  }

  void stripClicksWhileLoggedOut() {
    test::MsgBoxRecorder boxes;
    auto c = make();
    c->state().login.compCode = "A01";
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    auto *img = c->findChild<HotSpotImage *>("HotSpotImage1");
    // Settings hot spot: logged out, so only a log line.
    QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(660, 40));
    QVERIFY(test::todaysLog().contains("] >>>>>>>>>>HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    QVERIFY(boxes.boxes().isEmpty());
    // Info opens the information box whatever the state.
    QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(98, 38));
    QCOMPARE(boxes.boxes().size(), 1);
    const MsgBoxRequest box = boxes.boxes().first();
    QCOMPARE(box.caption, QString("Information"));
    // The info box is system-modal, captioned Information, and shows the company id from compCode
    // A01.
    QVERIFY(box.flags & MB_SYSTEMMODAL);
    QVERIFY(box.text.startsWith("   Belmora CLOUD \r\n\r\n\r\n  \r\n\r\n  회사 ID     : A01 "));
    QVERIFY(box.text.contains("\r\n\r\n  버전        : 1.12              "));
  }

  void opacityToggles() {
    auto c = make();
    c->show();
    // 255 is opaque; one click sets 100, an opacity of about 0.39, and a second click restores 255
    // and full opacity.
    QCOMPARE(c->alphaBlendValue(), 255);
    c->bOpacityClick();
    QCOMPARE(c->alphaBlendValue(), 100);
    QVERIFY(qAbs(c->windowOpacity() - 100 / 255.0) < 0.01);
    c->bOpacityClick();
    QCOMPARE(c->alphaBlendValue(), 255);
    QCOMPARE(c->windowOpacity(), 1.0);
  }

  void hideAndShow() {
    auto c = make();
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    // N1 minimizes the form and marks it hidden; pmOpen undoes both, and the restore is polled
    // with QTRY_VERIFY.
    c->N1Click();
    QVERIFY(c->state().form.hidden);
    QVERIFY(c->isMinimized());
    c->pmOpenClick();
    QVERIFY(!c->state().form.hidden);
    QTRY_VERIFY(!c->isMinimized());
  }
};

// QTEST_MAIN builds main() and runs each private slot as a test function, calling init before each
// one.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
