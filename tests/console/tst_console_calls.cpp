// The console form with its call handling wired: the message socket of other
// programs, the strip's clicks and button sets, the queue list's colours and
// the queue alarm through the media player. The console's request client is
// logged in to the simulator directly (no database).
#include <QtTest>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMediaPlayer>
#include <QPointer>
#include <QToolButton>
#include <memory>

#include "common/uUtil.h"
#include "console/ConsoleDial.h"
#include "console/ConsolePopup.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "console/LoginSequence.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/uRingPopup.h"
#include "dialogs/uSetting.h"
#include "platform/localsocket.h"
#include "platform/widgets/HotSpotImage.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/CtiTestPeer.h"
#include "tests/console/ConsoleOnSim.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

// One request line to the console's message socket; the answer line.
QByteArray sendToConsole(const QByteArray &line) {
  QLocalSocket s;
  s.connectToServer(messageSocketPath());
  if (!s.waitForConnected(2000)) return "<no connection>";
  s.write(line + '\n');
  s.flush();
  QElapsedTimer t;
  t.start();
  while (!s.canReadLine() && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    s.waitForReadyRead(20);
  }
  return s.readLine().trimmed();
}

// The colour in the middle of a line of the queue list, as painted.
QColor lineColour(QListWidget *list, int row) {
  list->viewport()->repaint();
  const QImage img = list->viewport()->grab().toImage();
  const QRect r = list->visualItemRect(list->item(row));
  return img.pixelColor(r.right() - 3, r.center().y());
}

// Records what the console sends to a window beside it.
class Recorder : public QObject, public MessageTarget {
 public:
  Recorder() : MessageTarget(this) {}
  LRESULT wndProc(const Message &m) override {
    got.append(m);
    return 0;
  }
  QList<Message> got;
};

}  // namespace

class TestConsoleCalls : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<TfrmMain_MV36_Agent> c;

  QStringList sent() const { return test::sentTexts(*sim); }
  static QString req(int code, const QString &more = {}) { return test::agentRequest(code, more); }
  LRESULT event(unsigned m, const QString &text) { return c->wndProc(Message{m, 0, 0, text}); }

 private slots:
  void initTestCase() { test::isolate(); }

  void init() {
    QVERIFY(test::startConsoleOnSim(sim, c, [] {
      // The console starts with an empty directory; the login would fill it.
      auto dir = std::make_shared<TMyCollection>();
      dir->AddParameter("7001", "0215881001", "1001", "상품문의", "tavi", "N", "", 0x00FF00, "",
                        "1001");
      serviceDirectory().publish(dir);
    }));
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    sim->clearReceivedRequests();
  }
  void cleanup() {
    c.reset();
    sim.reset();
  }

  // --- other programs -----------------------------------------------------------------

  void socketAcceptsOnlyTheirMessages_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("1010 waiting") << QByteArray("2034 0 0") << QByteArray("0")
                                  << QStringList{req(21200, "3")};
    QTest::newRow("1060 absence") << QByteArray("2084 0 0") << QByteArray("0")
                                  << QStringList{req(21200, "14")};
    QTest::newRow("dial with its numbers")
        << QByteArray("3525 0 0 01099998888,0212345678") << QByteArray("0")
        << QStringList{req(22100, "0212345678"), req(22200, "01099998888,4,1,3")};
    QTest::newRow("a ring is not theirs to send")
        << QByteArray("31027 0 0 ,30003,C1,0101,0215881001,x")
        << QByteArray("ERR message not accepted") << QStringList();
    QTest::newRow("nor a state event") << QByteArray("31029 0 0 ,30005,31")
                                       << QByteArray("ERR message not accepted") << QStringList();
    QTest::newRow("nor the telephony dial")
        << QByteArray("3526 0 0 0101,0202") << QByteArray("ERR message not accepted")
        << QStringList();
  }
  void socketAcceptsOnlyTheirMessages() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, sent);
    QVERIFY(c->messageServer()->isListening());
    c->state().login.ctiState = 15;
    const CurrentCall before = c->state().call;
    QCOMPARE(sendToConsole(line), answer);
    QCOMPARE(this->sent(), sent);
    if (sent.isEmpty()) {
      QCOMPARE(c->state().login.ctiState, 15);
      QCOMPARE(c->state().call.callId, before.callId);
      QVERIFY(test::todaysLog().contains("] [메시지] 받지 않는 메시지 무시: " +
                                 QString::fromLatin1(line.split(' ').first())));
    }
  }

  void bringToFrontFromAnotherProgram() {
    c->showMinimized();
    QTRY_VERIFY(c->isMinimized());
    QCOMPARE(sendToConsole("101439 0 0"), QByteArray("0"));
    QTRY_VERIFY(!c->isMinimized());
  }

  // --- the strip ---------------------------------------------------------------------

  void stripFollowsTheState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("visiblePanel");
    QTest::addColumn<QString>("caption");
    QTest::newRow("waiting") << 3 << "panel_MakeCall"
                             << "상담대기";
    QTest::newRow("ringing") << 7 << "panel_RevCall"
                             << "링울림";
    QTest::newRow("outbound") << 22 << "panel_Hold"
                              << "OB상담중";
    QTest::newRow("rest") << 11 << "panel_MakeCall"
                          << "휴식";
  }
  void stripFollowsTheState() {
    QFETCH(int, state);
    QFETCH(QString, visiblePanel);
    QFETCH(QString, caption);
    event(WM_USER + 30005, QStringLiteral(",30005,%1").arg(state));
    for (const char *p : {"panel_MakeCall", "panel_RevCall", "panel_Hold"})
      QCOMPARE(c->findChild<QWidget *>(p)->isVisible(), visiblePanel == p);
    QCOMPARE(c->findChild<QToolButton *>("bAgent_State")->text(), caption);
  }

  void stripClicks() {
    c->state().login.ctiState = 15;
    auto *strip = c->findChild<HotSpotImage *>("HotSpotImage1");
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(160, 40));  // c_wait
    QCOMPARE(sent(), QStringList{req(21200, "3")});

    // In a call: mute and hold show their pressed look.
    event(WM_USER + 30005, ",30005,22");
    sim->clearReceivedRequests();
    auto *hold = c->findChild<HotSpotImage *>("HotSpotImage_Hold");
    QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(10, 20));  // 음차단
    QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(50, 20));  // 홀드
    QVERIFY(hold->hotSpots()[hold->indexOfHint("음차단")].down);
    QVERIFY(hold->hotSpots()[hold->indexOfHint("홀드")].down);
    QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(90, 20));  // 전화끊기
    QCOMPARE(sent(), QStringList({req(21600), req(21500), req(21300)}));

    // Logged out, the strip only logs.
    c->state().login.ctiState = 31;
    sim->clearReceivedRequests();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(160, 40));
    QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(90, 20));
    QVERIFY(sent().isEmpty());
    QVERIFY(test::todaysLog().contains("] >>>>>>>>>>HotSpotClick() - 전화 끊어저서 리턴 !!!"));
    QVERIFY(test::todaysLog().contains("] HotSpotClick() - 전화 끊어저서 리턴 !!!"));
  }

  // The strip's areas by hint; with the F6/F7 option off the state areas
  // carry the bare word and one click asks twice.
  void stripClicksByHint_data() {
    QTest::addColumn<bool>("hotKeysOn");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("waiting, F6 on")
        << true << QPoint(160, 40) << QStringList{req(21200, "3")} << "";
    QTest::newRow("waiting, F6 off")
        << false << QPoint(160, 40) << QStringList{req(21200, "3"), req(21200, "3")} << "";
    QTest::newRow("work, F7 off") << false << QPoint(240, 40)
                                  << QStringList{req(21200, "15"), req(21200, "15")} << "";
    // "조직도" opens the extension dial tree: stripOpensExtensionTree.
    // "설정" opens the settings dialog: settingsArea below.
    // "통화내역" opens the call-history window: tst_history_console.
  }
  void stripClicksByHint() {
    QFETCH(bool, hotKeysOn);
    QFETCH(QPoint, at);
    QFETCH(QStringList, sent);
    QFETCH(QString, logLine);
    ConsoleSettings s;
    s.hotKeyF6 = s.hotKeyF7 = hotKeysOn;
    c->view().applyHotKeyHints(hotKeyHints(s));
    c->state().login.ctiState = 11;
    auto *strip = c->findChild<HotSpotImage *>("HotSpotImage1");
    QTest::mouseClick(strip, Qt::LeftButton, {}, at);
    QCOMPARE(this->sent(), sent);
    if (!logLine.isEmpty()) QVERIFY2(test::todaysLog().contains("] " + logLine), qPrintable(logLine));
  }

  // "조직도" opens the extension dial tree modally (its agent list request
  // first); cancelled, nothing is dialled.
  void stripOpensExtensionTree() {
    test::MsgBoxRecorder boxes;  // the tree's queries find no database here
    c->state().login.ctiState = 11;
    sim->clearReceivedRequests();
    bool opened = false;
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(c->dialWindows().extensionDialog());
      opened = true;
      c->dialWindows().extensionDialog()->reject();
    });
    auto *strip = c->findChild<HotSpotImage *>("HotSpotImage1");
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(470, 10));
    QVERIFY(opened);
    QCOMPARE(sent(), QStringList{req(22300)});
    QVERIFY(!c->dialWindows().extensionDialog());
  }

  // "설정" opens the one settings dialog, logged in; the same one on a second click.
  void settingsArea() {
    auto *strip = c->findChild<HotSpotImage *>("HotSpotImage1");
    c->state().login.ctiState = 31;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(660, 40));
    QVERIFY(!c->settingDialog());
    c->state().login.ctiState = 11;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(660, 40));
    QPointer<TfrmSetting_MV36> d = c->settingDialog();
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(660, 40));
    QCOMPARE(c->settingDialog(), d.data());
    QCOMPARE(c->findChildren<TfrmSetting_MV36 *>().size(), 1);
    d->close();
    QTRY_VERIFY(d.isNull());
    QVERIFY(!c->settingDialog());
    QVERIFY(sent().isEmpty());
  }

  // The popup area opens the popup for the current call (when there is one).
  void popupArea() {
    test::MsgBoxRecorder boxes;  // the popup's queries find no database here
    c->state().login.ctiState = 4;
    event(WM_USER + 30003, ",30003,C7,x,x,C7~01012345678~0215881001~1001~0~");
    QVERIFY(c->popups().newest() == nullptr);  // CALL_POPUP_YN is off
    auto *strip = c->findChild<HotSpotImage *>("HotSpotImage1");
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(55, 20));
    TfrmRingPopup_MV36 *p = c->popups().newest();
    QVERIFY(p);
    QCOMPARE(p->eCallID->text(), QStringLiteral("C7"));
    QCOMPARE(p->eANI->text(), QStringLiteral("010-1234-5678"));
    QVERIFY(!p->bRing_View);
    QVERIFY(test::todaysLog().contains("] >>>>RingPopup End"));
  }

  void answerSetAnswers() {
    sim->ring("4001", "01012345678", "0215881001");
    event(WM_USER + 30005, ",30005,7");
    sim->clearReceivedRequests();
    auto *rev = c->findChild<HotSpotImage *>("HotSpotImage_RevCall");
    QVERIFY(rev->isVisible());
    QTest::mouseClick(rev, Qt::LeftButton, {}, QPoint(70, 25));
    QCOMPARE(sent(), QStringList{req(21100)});
    QVERIFY(c->findChild<QWidget *>("panel_Hold")->isVisible());
  }

  void stateMenu() {
    c->state().login.ctiState = 3;
    c->view().mRest->trigger();
    c->view().mWaitCall->trigger();  // already waiting: nothing sent
    QCOMPARE(sent(), QStringList{req(21200, "11")});
    QCOMPARE(c->findChild<QToolButton *>("bAgent_State")->text(), QString("상담대기중"));
  }

  // A call end tells the customer log view, which refreshes its list, and
  // the host.
  void callEndTellsTheLogViewAndTheHost() {
    Recorder logView, host;
    c->hLogView_Handle = logView.handle();
    c->hParent_Handle = host.handle();
    c->state().hangupHandled = false;
    event(WM_USER + 30004, ",30004");
    event(WM_USER + 30006, ",30006,C1");
    QCOMPARE(logView.got.size(), 1);
    QCOMPARE(logView.got[0].msg, WM_USER + 31001);
    QCOMPARE(logView.got[0].lParam, LPARAM(31001));
    QCOMPARE(host.got.size(), 1);
    QCOMPARE(host.got[0].msg, WM_USER + 30004);
  }

  // An agent-list reply of 18 fields: two records, the administrator is left
  // out, and the live agent table of the data module holds the agent.
  void agentListReplyFillsTheLiveTable() {
    test::CtiTestPeer peer(
        "dk01,27000,agent01,dk01,agents,G01,4001,1,Y,3,12,"
        "administrator,dk01,administrators,G00,4000,9,Y,1,5");
    c->cti().setRequestPorts(peer.port, peer.port);
    TDbTables &t = c->login().dataModule().tables();
    t.agentCount = 1;
    t.agents[1].strAgentID = "agent01";
    t.agents[1].strAgentName = "김민준";
    QCOMPARE(c->cti().Get_MQ_AgentList(), 1);
    QCOMPARE(peer.requests(), QStringList{"22300,dk01,agent01,4001"});
    QCOMPARE(t.liveAgents[1].strAgentID, QString("agent01"));
    QCOMPARE(t.liveAgents[1].strAgentName, QString("김민준"));
    QCOMPARE(t.liveAgents[1].strExtension, QString("4001"));
    QCOMPARE(t.liveAgents[1].iCurrentState, 3);
    QVERIFY(t.liveAgents[2].strAgentID.isEmpty());
    QCOMPARE(t.liveAgentCount, 2);
    QVERIFY(c->state().flags.agentListReady);
    QVERIFY(test::todaysLog().contains("] iNumOfList:2"));
  }

  // --- the queue list -----------------------------------------------------------------

  void queueListColours() {
    auto *list = c->findChild<QListWidget *>("lbMonitor");
    event(WM_USER + 30012, ",G1,12,3,5,4,30,2");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QString(" 내  고객:  02 명  "));
    list->clearSelection();
    list->setCurrentRow(-1);
    QCOMPARE(lineColour(list, 0), QColor(0, 255, 0));
    QCOMPARE(lineColour(list, 1), QColor(255, 255, 255));
    QCOMPARE(lineColour(list, 2), QColor(255, 255, 0));

    // Ringing: the whole list blinks red and blue.
    c->state().flags.ringing = true;
    c->state().flags.blink = true;
    QCOMPARE(lineColour(list, 1), QColor(255, 0, 0));
    c->state().flags.blink = false;
    QCOMPARE(lineColour(list, 1), QColor(0, 0, 255));
    c->state().flags.ringing = false;

    c->state().login.ctiLogin = false;
    QCOMPARE(lineColour(list, 0), QColor(255, 0, 0));
  }

  // --- the queue alarm -----------------------------------------------------------------

  // The alarm plays again after each end until queue information for none of
  // the agent's services stops it.
  void queueAlarmRepeatsUntilStopped() {
    const QString file = test::scratchRoot() + "/alarm.wav";
    QVERIFY(test::writeToneWav(file, 150));
    c->state().settings.queueAlarmRing = true;
    c->state().settings.queueAlarmFile = file;
    c->state().queueAlarmFileExists = true;  // as the login finds it
    c->state().login.ctiState = 3;
    event(WM_USER + 30012, ",G1,5,1,1,0,0,0");
    event(WM_USER + 30011, ",0215881001,0101,1001,dk01-agent02");
    QVERIFY(c->state().flags.alarmPlaying);
    QMediaPlayer *player = c->view().mp_mv36;
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(test::todaysLog().count("MediaPlayer1Notify 이벤트.....PLAY") >= 2, 10000);
    QVERIFY(test::todaysLog().contains("알람을 Play .....PLAY"));

    event(WM_USER + 30011, ",0299990000,0101,9999,dk01-agent02");
    QVERIFY(!c->state().flags.alarmPlaying);
    QTRY_VERIFY(player->playbackState() != QMediaPlayer::PlayingState);
    const int plays = test::todaysLog().count("MediaPlayer1Notify 이벤트.....PLAY");
    QTest::qWait(1200);
    QCOMPARE(test::todaysLog().count("MediaPlayer1Notify 이벤트.....PLAY"), plays);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
  }
};

QTEST_MAIN(TestConsoleCalls)
#include "tst_console_calls.moc"
