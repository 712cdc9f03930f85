// The login sequence inside the console: the result table, the CTI stage and
// its receiver against the simulator, the recovery rows, timerClose and the
// console's end. The database stage end to end is in tst_login_e2e.
#include <QAction>
#include <QFile>
#include <QHostAddress>
#include <QListWidget>
#include <QMutex>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "console/LoginSequence.h"
#include "console/PartnerLinks.h"
#include "console/Settings.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "data/uUserClass.h"
#include "links/uTelServer.h"
#include "platform/hotkeys.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimConfigs.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"

using namespace qv;

namespace {

const QString HEAD = QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>");
const QColor RED(255, 0, 0);
const QColor BLACK(0, 0, 0);

// Stands in for the control (or a view): records what the console sends.
class Recorder : public QObject, public MessageTarget {
 public:
  Recorder() : MessageTarget(this) {}
  LRESULT wndProc(const Message &m) override {
    got.append(m);
    return 0;
  }
  // Texts of the messages WM_USER + code, in order.
  QStringList texts(unsigned code) const {
    QStringList out;
    for (const Message &m : got)
      if (m.msg == WM_USER + code) out << m.text;
    return out;
  }
  QList<Message> got;
};

int countCode(const sim::CtiSimulator &s, int code) {
  int n = 0;
  for (const sim::RequestRecord &r : s.receivedRequests()) n += r.code == code;
  return n;
}

}  // namespace

class TestLogin : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<TfrmMain_MV36_Agent> form;
  std::unique_ptr<Recorder> host, logView, board;

  QTimer *timer(const char *name) { return form->findChild<QTimer *>(name); }
  HtmlLabel *panel() { return form->view().panel_Msg; }

  // The login data the database stage leaves behind, and a CTI stage started
  // by hand.
  void makeConsole() {
    form = std::make_unique<TfrmMain_MV36_Agent>();
    host = std::make_unique<Recorder>();
    logView = std::make_unique<Recorder>();
    board = std::make_unique<Recorder>();
    form->hParent_Handle = host->handle();
    form->hLogView_Handle = logView->handle();
    form->hStateBoard_Handle = board->handle();
    const QList<int> ports = sim->requestPorts();
    form->cti().setRequestPorts(ports[0], ports[1]);
    LoginData &l = form->state().login;
    l.compKey = QStringLiteral("dk01");
    l.agentId = QStringLiteral("agent01");
    l.agentPwd = QStringLiteral("pw-01");
    l.exten = QStringLiteral("4001");
    l.serverIp = QStringLiteral("127.0.0.1");
  }

  void ctiLoginAndConnect() {
    form->login().timerAuto_LoginTimer();
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList{"1"}, 5000);
  }

 private slots:
  void initTestCase() {
    test::isolate();
    qputenv("QV_BRIDGE_PORT", "0");  // the call-server bridge on a free port
  }

  void init() {
    sim::SimConfig cfg = simtest::consoleConfig(simtest::consoleEventPortFirst());
    cfg.queueIntervalMs = 0;
    cfg.stateIntervalMs = 0;
    sim = std::make_unique<sim::CtiSimulator>(cfg);
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    serviceDirectory().renew();
  }

  void cleanup() {
    setMessageBoxResponder(nullptr);
    form.reset();
    host.reset();
    logView.reset();
    board.reset();
    sim.reset();
  }

  // --- the result table, without a window -------------------------------------------
  void resultTable_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("retryMs");
    QTest::addColumn<int>("hostCode");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("size");
    QTest::addColumn<QColor>("color");
    const QString ok = HEAD + "        로그인 성공!!</B>";
    const QString other = HEAD +
                          "        로그인 실패(네트워크 오류)!!</B><BR><B>    네트워크를 확인 후 "
                          "다시 로그인해주세요!!!!(%1)</B>";
    QTest::newRow("first port") << 59401 << int(LoginResultRow::Success) << 0 << 0 << ok << 13
                                << BLACK;
    QTest::newRow("59450") << 59450 << int(LoginResultRow::Success) << 0 << 0 << ok << 13 << BLACK;
    QTest::newRow("last port") << 59499 << int(LoginResultRow::Success) << 0 << 0 << ok << 13
                               << BLACK;
    QTest::newRow("below the ports") << 59400 << int(LoginResultRow::OtherFailure) << 0 << 99999
                                     << other.arg(59400) << 12 << RED;
    QTest::newRow("above the ports") << 59500 << int(LoginResultRow::OtherFailure) << 0 << 99999
                                     << other.arg(59500) << 12 << RED;
    QTest::newRow("29002") << 29002 << int(LoginResultRow::Retry) << 1000 << 0
                           << HEAD +
                                  "  로그인 실패- 다시 로그인해주세요  !!</B><BR><B> (Result: "
                                  "Parmater Error !!!)</B>"
                           << 12 << RED;
    QTest::newRow("29007") << 29007 << int(LoginResultRow::Retry) << 1000 << 0
                           << HEAD +
                                  "  로그인 실패- 다시 로그인해주세요  !!</B><BR><B> (Result: 내선 "
                                  "번호 사용중(통화중) 입니다!!!! 잠시만 기다려주세요!!)</B>"
                           << 12 << RED;
    QTest::newRow("29008") << 29008 << int(LoginResultRow::UnknownExten) << 0 << 29008
                           << HEAD +
                                  "        로그인 실패 (내선번호를 확인해주세요)  !!</B><BR><B>  "
                                  "존재하지 않은내선번호입니다!!(Result: 29008)</B>"
                           << 12 << RED;
    QTest::newRow("29009") << 29009 << int(LoginResultRow::InUse) << 500 << 29009
                           << HEAD +
                                  "        로그인 실패 (접속중)  !!</B><BR><B>  상담원ID 또는 "
                                  "내선번호 사용중!!(Result: 29009)</B>"
                           << 12 << RED;
    QTest::newRow("29999") << 29999 << int(LoginResultRow::NetworkFailure) << 0 << 29999
                           << HEAD +
                                  "         로그인 실패  !!</B><BR><B>    네트워크를 확인 후 다시 "
                                  "로그인해주세요!!!!!(29999)</B>"
                           << 12 << RED;
    QTest::newRow("29001") << 29001 << int(LoginResultRow::OtherFailure) << 0 << 99999
                           << other.arg(29001) << 12 << RED;
    QTest::newRow("no reply") << -1 << int(LoginResultRow::OtherFailure) << 0 << 99999
                              << other.arg(-1) << 12 << RED;
    QTest::newRow("no usable reply")
        << -9 << int(LoginResultRow::OtherFailure) << 0 << 99999 << other.arg(-9) << 12 << RED;
    QTest::newRow("27000") << 27000 << int(LoginResultRow::OtherFailure) << 0 << 99999
                           << other.arg(27000) << 12 << RED;
  }
  void resultTable() {
    QFETCH(int, result);
    QFETCH(int, kind);
    QFETCH(int, retryMs);
    QFETCH(int, hostCode);
    QFETCH(QString, banner);
    QFETCH(int, size);
    QFETCH(QColor, color);
    const LoginResultRow row = loginResultRow(result);
    QCOMPARE(int(row.kind), kind);
    QCOMPARE(row.retryMs, retryMs);
    QCOMPARE(row.hostCode, hostCode);
    QCOMPARE(row.banner, banner);
    QCOMPARE(row.pointSize, size);
    QCOMPARE(row.color, color);
    QCOMPARE(row.hideBanner, kind == LoginResultRow::Success);
    // Which timers each row stops.
    const bool success = kind == LoginResultRow::Success;
    const bool other = kind == LoginResultRow::OtherFailure;
    QCOMPARE(row.stopClose, success || other || kind == LoginResultRow::InUse);
    QCOMPARE(row.stopLive, success || other || kind == LoginResultRow::InUse);
    QCOMPARE(row.stopMqFail, success || other);
  }

  void timingsFromEnvironment() {
    qputenv("QV_CTI_LIVE_MS", "250");
    qputenv("QV_CTI_RECV_TIMEOUT_MS", "x");
    LoginTimings t = LoginTimings::fromEnvironment();
    QCOMPARE(t.liveMs, 250);
    QCOMPARE(t.recvTimeoutMs, 2000);
    qunsetenv("QV_CTI_LIVE_MS");
    qunsetenv("QV_CTI_RECV_TIMEOUT_MS");
    t = LoginTimings::fromEnvironment();
    QCOMPARE(t.autoLoginMs, 500);
    QCOMPARE(t.liveMs, 60000);
    QCOMPARE(t.windowReceives, 11);
  }

  // --- the CTI stage against the simulator ------------------------------------------
  void ctiStageStartsTheReceiverAndConnects() {
    makeConsole();
    form->login().timerAuto_LoginTimer();
    const auto agent = sim->agent("4001");
    QVERIFY(agent);
    const QList<sim::RequestRecord> reqs = sim->receivedRequests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].text, QStringLiteral("20000,dk01,agent01,****,4001"));  // logged masked
    const LoginData &l = form->state().login;
    QCOMPARE(l.eventPort, agent->eventPort);
    QCOMPARE(form->login().receiverPort(), agent->eventPort);
    QVERIFY(l.ctiLogin);
    QCOMPARE(l.ctiState, 1);
    QVERIFY(!l.stopFlag);
    QVERIFY(timer("timerLive")->isActive());
    QCOMPARE(timer("timerLive")->interval(), 60000);
    // Success shows its banner and hides it again.
    QVERIFY(panel()->isHidden());
    QCOMPARE(panel()->html(), HEAD + "        로그인 성공!!</B>");
    QCOMPARE(panel()->pointSize(), 13);

    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList{"1"}, 5000);
    QVERIFY(l.connected);
    QCOMPARE(logView->texts(30001), QStringList{"1"});
    QCOMPARE(board->texts(30001), QStringList{"1"});
    QVERIFY(test::todaysLog().contains("[EVENT]CTI 서버 로그인 성공 - 상담 전화기 연결됨!!!!"));
  }

  // A receiver told to stop may still sit in its last receive when the next
  // login succeeds: the new one starts at once, the old one ends by itself
  // and its end starts no recovery.
  void replacedReceiverEndsQuietly() {
    makeConsole();
    ctiLoginAndConnect();
    form->login().stopReceivers();
    form->login().timerAuto_LoginTimer();  // same agent and extension: same port
    QVERIFY(form->login().hasReceiver());
    QCOMPARE(form->login().retiredReceivers(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList({"1", "1"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form->login().retiredReceivers(), 0, 5000);
    QVERIFY(form->login().hasReceiver());
    QTest::qWait(700);
    QVERIFY(!timer("timerMQ_Fail")->isActive());
    QCOMPARE(countCode(*sim, 22500), 0);
    QCOMPARE(host->texts(30001).size(), 2);
  }

  // The recovery rows: banner, stop flag, timer and host notice of each.
  void recoveryRows_data() {
    QTest::addColumn<uint>("msg");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<int>("mqFailMs");  // 0: not started
    QTest::addColumn<uint>("hostMsg");  // 0: none
    QTest::newRow("reconnect 27003")
        << uint(WM_USER + 27003) << ",27003"
        << HEAD +
               "  연결이 끊어져 다시 로그인 중 입니다!!</B><BR><B>   잠시만 기다려 주세요!!!!!</B>"
        << false << 2000 << 0u;
    QTest::newRow("phone lost 27008")
        << uint(WM_USER + 27008) << ",27008"
        << HEAD + " 전화기 연결이 끊어졌습니다!!</B><BR><B>   잠시만 기다려 주세요!!!!!</B>"
        << false << 2000 << 0u;
    QTest::newRow("network error 90001")
        << uint(WM_USER + 90001) << ""
        << HEAD +
               "        실패(네트워크 오류)!!</B><BR><B>      네트워크를 확인 후 다시 "
               "로그인해주세요!!!!!</B>"
        << true << 0 << 0u;
    const QString lost =
        HEAD + "    전화기와 연결이 끊어졌습니다.!!</B><BR><B>      잠시만 기다려 주세요!!</B>";
    QTest::newRow("state 31") << uint(WM_USER + 30005) << ",30005,31" << lost << true << 0
                              << uint(WM_USER + 30031);
    QTest::newRow("state 0") << uint(WM_USER + 30005) << ",30005, 0" << lost << true << 0
                             << uint(WM_USER + 30031);
  }
  void recoveryRows() {
    QFETCH(uint, msg);
    QFETCH(QString, text);
    QFETCH(QString, banner);
    QFETCH(bool, stops);
    QFETCH(int, mqFailMs);
    QFETCH(uint, hostMsg);
    makeConsole();
    form->state().login.ctiState = 1;
    sendMessage(form->handle(), msg, 0, 0, text);
    QCOMPARE(panel()->html(), banner);
    QCOMPARE(panel()->pointSize(), 12);
    QCOMPARE(panel()->textColor(), RED);
    QVERIFY(!panel()->isHidden());
    QCOMPARE(form->state().login.stopFlag.load(), stops);
    QCOMPARE(timer("timerMQ_Fail")->isActive(), mqFailMs > 0);
    if (mqFailMs) QCOMPARE(timer("timerMQ_Fail")->interval(), mqFailMs);
    timer("timerMQ_Fail")->stop();
    QCOMPARE(host->got.size(), hostMsg ? 1 : 0);
    if (hostMsg) QCOMPARE(host->got[0].msg, hostMsg);
  }

  // While the console is closing a state of 31 is the logout's own.
  void stateLostWhileClosingChangesNothing() {
    makeConsole();
    form->state().login.ctiState = 1;
    form->state().closing = true;
    sendMessage(form->handle(), WM_USER + 30005, 0, 0, ",30005,31");
    QCOMPARE(form->state().login.ctiState, 31);
    QVERIFY(!form->state().login.stopFlag);
    QVERIFY(host->got.isEmpty());
  }

  void loginFailureEvent() {
    makeConsole();
    test::MsgBoxRecorder boxes;
    ctiLoginAndConnect();
    sendMessage(form->handle(), WM_USER + 30002, 0, 0, ",30002,29007");
    const LoginData &l = form->state().login;
    QVERIFY(l.stopFlag);
    QVERIFY(!l.connected);
    QVERIFY(!l.ctiLogin);
    QCOMPARE(panel()->html(),
             HEAD + "    전화기와 연결 실패!!</B><BR><B>      잠시만 기다려 주세요!!</B>");
    QListWidget *mon = form->view().lbMonitor;
    QCOMPARE(mon->count(), 3);
    QCOMPARE(mon->item(0)->text(), QStringLiteral("  폰 연결 끊김(안됨)!!"));
    QCOMPARE(mon->item(1)->text(), QStringLiteral("  다시 로그인 "));
    QCOMPARE(mon->item(2)->text(), QStringLiteral("  해주세요!!!!!"));
    QCOMPARE(boxes.boxes().size(), 1);
    const MsgBoxRequest box = boxes.boxes().first();
    QCOMPARE(box.caption, QStringLiteral("CTI 서버 로그인 실패"));
    QCOMPARE(box.flags, unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL));
    QVERIFY(box.text.startsWith(" 사용하시는 전화기(내선번호)가 통화중이라 \r\n\r\nCTI 서버"));
    const QString log = test::todaysLog();
    QVERIFY(log.contains(",30002,29007"));
    QVERIFY(log.contains("[EVENT] 전화 링크 오류!!!!"));
    // The receiver ends and, as nothing else is pending, recovery logs out and in.
    QTRY_VERIFY_WITH_TIMEOUT(countCode(*sim, 22500) == 1, 6000);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList({"1", "1"}), 6000);
  }

  // timerClose: FunClose, then the CTI stage again without the database, the
  // host told; the services of the login stay findable.
  void timerCloseLogsInAgainAndKeepsTheServices() {
    makeConsole();  // its start-up makes a new, empty directory
    auto dir = std::make_shared<TMyCollection>();
    dir->AddParameter("1588-1001", "0215881001", "15881001", "일반상담", "tavi", "N", "", 0, "",
                      "1001");
    serviceDirectory().publish(dir);
    ctiLoginAndConnect();
    timer("timerClose")->start(2000);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30002).size(), 1, 4000);
    QCOMPARE(countCode(*sim, 22500), 1);  // FunClose's logout
    QVERIFY(!form->state().closing);
    QVERIFY(timer("timerAuto_Login")->isActive());
    QCOMPARE(serviceDirectory().snapshot()->IndexOf("0215881001"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList({"1", "1"}), 5000);
    QCOMPARE(countCode(*sim, 20000), 2);
    QCOMPARE(serviceDirectory().snapshot()->IndexOf("0215881001"), 0);
    QCOMPARE(form->state().login.ctiState, 1);
  }

  // A logout from the host ends the automatic attempts, also those of an
  // agent who never got logged in.
  void funCloseEndsAutomaticAttempts() {
    makeConsole();
    sim->setLoginResult(29009);
    form->login().timerAuto_LoginTimer();
    QCOMPARE(host->texts(30001), QStringList{"29009"});
    QVERIFY(timer("timerMQ_Fail")->isActive());
    QCOMPARE(form->FunClose(), -2);
    for (const char *t : {"timerAuto_Login", "timerMQ_Fail", "timerClose", "timerLive"})
      QVERIFY2(!timer(t)->isActive(), t);
    QTest::qWait(1500);
    QCOMPARE(countCode(*sim, 20000), 1);
  }

  // A logout by hand during an automatic recovery ends the recovery and logs
  // the agent out on the server; no automatic login follows.
  void logoutDuringRecovery_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("link lost (state 31)") << "lost";
    QTest::newRow("reconnecting (27003)") << "reconnect";
    QTest::newRow("after timerClose") << "close";
  }
  void logoutDuringRecovery() {
    QFETCH(QString, trigger);
    makeConsole();
    ctiLoginAndConnect();
    if (trigger == "lost") {
      sendMessage(form->handle(), WM_USER + 30005, 0, 0, ",30005,31");
      QCOMPARE(form->state().login.ctiState, 31);
    } else if (trigger == "reconnect") {
      sendMessage(form->handle(), WM_USER + 27003, 0, 0, ",27003");
      QVERIFY(timer("timerMQ_Fail")->isActive());
    } else {
      timer("timerClose")->start(0);
      QTRY_COMPARE_WITH_TIMEOUT(host->texts(30002).size(), 1, 4000);
      QVERIFY(timer("timerAuto_Login")->isActive());
    }
    sim->clearReceivedRequests();
    QCOMPARE(form->FunClose(), 1);
    QCOMPARE(countCode(*sim, 22500), 1);
    QCOMPARE(form->state().login.ctiState, 31);
    for (const char *t : {"timerAuto_Login", "timerMQ_Fail", "timerClose", "timerLive"})
      QVERIFY2(!timer(t)->isActive(), t);
    // The receiver's end is no reason to log in again.
    QTRY_VERIFY_WITH_TIMEOUT(!form->login().hasReceiver(), 5000);
    QTest::qWait(1500);
    QCOMPARE(countCode(*sim, 20000), 0);
    QCOMPARE(countCode(*sim, 22500), 1);
    QVERIFY(!sim->agent("4001"));
    // Logged out now: a second logout has nobody to log out.
    QCOMPARE(form->FunClose(), -2);
  }

  // A connected agent's logout is never followed by an automatic login,
  // whatever the server sends meanwhile.
  void connectedLogoutStaysLoggedOut() {
    makeConsole();
    ctiLoginAndConnect();
    sim->clearReceivedRequests();
    QCOMPARE(form->FunClose(), 1);
    QCOMPARE(countCode(*sim, 22500), 1);
    // The logout's own state events, and the receiver's end.
    sendMessage(form->handle(), WM_USER + 30005, 0, 0, ",30005,31");
    QTRY_VERIFY_WITH_TIMEOUT(!form->login().hasReceiver(), 5000);
    QTest::qWait(1500);
    for (const char *t : {"timerAuto_Login", "timerMQ_Fail", "timerClose", "timerLive"})
      QVERIFY2(!timer(t)->isActive(), t);
    QCOMPARE(countCode(*sim, 20000), 0);
    QCOMPARE(sim->receivedRequests().size(), 1);
    QVERIFY(host->texts(30031).isEmpty());  // no link-lost notice either
  }

  // An end of the receiver nobody asked for (its set-up fails: an address it
  // cannot connect to) always leads to the recovery: logout, a new login,
  // a receiver that runs.
  void receiverSetUpFailureRecovers() {
    ConsoleState state;
    LoginData &l = state.login;
    l.compKey = QStringLiteral("dk01");
    l.agentId = QStringLiteral("agent01");
    l.agentPwd = QStringLiteral("pw-01");
    l.exten = QStringLiteral("4001");
    l.serverIp = QStringLiteral("127.0.0.1");
    CtiHooks ch;
    ch.log = [](const QString &) {};
    CtiRequestClient cti(state, ch);
    cti.setRequestPorts(sim->requestPorts()[0], sim->requestPorts()[1]);
    QTimer autoLogin, mqFail, close, live;
    std::atomic<bool> breakReceiver{true};
    QMutex mutex;
    QStringList lines;
    std::unique_ptr<LoginSequence> seq;  // before what its hooks use goes away
    LoginHooks h;
    h.log = [&](const QString &t) {  // also called on the receiver's thread
      {
        QMutexLocker lock(&mutex);
        lines << t;
      }
      // The first login's receiver is given an address it cannot connect to.
      if (t.startsWith(QStringLiteral("[EVENT]CTI 서버 로그인 성공")) && breakReceiver.exchange(false))
        state.login.serverIp = QStringLiteral("not an address");
    };
    h.dispatch = [&](const Message &m) -> LRESULT {
      if (m.msg == WM_USER + 90002) seq->OnReceiverEnd();
      if (m.msg == WM_USER + 30001) seq->OnConnected();
      return 0;
    };
    seq = std::make_unique<LoginSequence>(state, cti, LoginTimers{&autoLogin, &mqFail, &close, &live},
                                          h);
    seq->timerAuto_LoginTimer();
    QCOMPARE(state.login.serverIp, QStringLiteral("not an address"));
    state.login.serverIp = QStringLiteral("127.0.0.1");  // the receiver keeps its own copy
    QTRY_COMPARE_WITH_TIMEOUT(countCode(*sim, 22500), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(countCode(*sim, 20000), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(state.login.connected, 5000);
    QVERIFY(seq->hasReceiver());
    seq.reset();
    QMutexLocker lock(&mutex);
    QVERIFY(lines.filter(QStringLiteral("Main Queue ERROR")).size() == 1);
    QVERIFY(lines.filter(QStringLiteral("end notice while the receiver runs")).isEmpty());
  }

  // The console going away while logged in logs out and joins its receiver.
  void endOfConsoleLogsOut() {
    makeConsole();
    ctiLoginAndConnect();
    QVERIFY(form->login().hasReceiver());
    sim->clearReceivedRequests();
    form.reset();
    const QList<sim::RequestRecord> reqs = sim->receivedRequests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].text, QStringLiteral("22500,dk01,agent01,4001"));
    QVERIFY(!sim->agent("4001"));
  }

  // The database stage against the fixture database, then the CTI stage.
  void databaseStageThenCtiStage() {
    const QString key = "SOFTWARE\\RX730\\CTI Agent_OCX";
    registry::writeString(registry::Root::CurrentUser, key + "\\HotKey", "F6", "Y");
    registry::writeString(registry::Root::CurrentUser, key + "\\LoginInfo", "PERSON_CALL_SERVER",
                          "Y");
    makeConsole();
    form->state().mapOpened = true;  // a map viewer of a call before
    QCOMPARE(form->fAgent_Login("agent01", "demo1234", "DEMO", "127.0.0.1", "4001"), 1);
    registry::deleteKey(registry::Root::CurrentUser, key);
    const ConsoleState &st = form->state();
    QVERIFY(!st.mapOpened);  // the login forgets it
    QCOMPARE(st.login.compKey, QStringLiteral("dk01"));
    QCOMPARE(st.login.ctiState, -1);  // the CTI login is still to come
    QVERIFY(st.agentCount > 0);
    QCOMPARE(serviceDirectory().snapshot()->Count(), 6);
    QCOMPARE(panel()->html(), HEAD + "    전화기와 연결중 입니다. 잠시만 기다려 주세요!!</B>");
    QCOMPARE(panel()->pointSize(), 11);
    QCOMPARE(panel()->textColor(), BLACK);
    QVERIFY(timer("timerAuto_Login")->isActive());
    QCOMPARE(timer("timerAuto_Login")->interval(), 500);
    QVERIFY(form->findChild<QAction *>("pmCallServer")->isEnabled());
    // The call-server bridge, listening, with the site's partner companies.
    TfrmTelServer_MV36 *bridge = form->partners().bridge();
    QVERIFY(bridge);
    QVERIFY(bridge->serverPort() > 0);
    QCOMPARE(bridge->advCGrid_1->rowCount(), 4);  // the site's partners in use (flag 1)
    QCOMPARE(bridge->advCGrid_1->item(0, 0)->text(), QStringLiteral("T01"));
    QCOMPARE(bridge->advCGrid_1->item(3, 1)->text(), QStringLiteral("루나리 물류"));
    QVERIFY(!form->partners().tapi());  // the site does not use the telephony service
    form->findChild<QAction *>("pmCallServer")->trigger();
    QVERIFY(bridge->isVisible());
    HotSpotImage *img = form->view().HotSpotImage1;
    QCOMPARE(img->hotSpots()[img->indexOfName("c_wait")].hint, QStringLiteral("상담대기(F6)"));
    QCOMPARE(img->hotSpots()[img->indexOfName("c_work")].hint, QStringLiteral("업무처리"));
    QVERIFY(!form->view().panel_MakeCall->isHidden());
    QVERIFY(test::todaysLog().contains("상담원 ID: agent01 로그인 완료!!!"));
    // agent01: no automatic answer, numbers masked, back to waiting after 10 s.
    QCOMPARE(st.agent.autoAnswer, false);
    QCOMPARE(st.agent.numberMask, true);
    QCOMPARE(st.agent.autoWaitSec, 10);

    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList{"1"}, 5000);
    QCOMPARE(sim->receivedRequests().first().text, QStringLiteral("20000,dk01,agent01,****,4001"));
    // The CTI stage's FunInit leaves the agent's options as the database gave them.
    QCOMPARE(st.agent.autoAnswer, false);
    QCOMPARE(st.agent.numberMask, true);
    QCOMPARE(st.agent.autoWaitSec, 10);
  }

  // After timerClose's recovery the agent has the hotkeys he had: the four
  // Ctrl+Alt+Win keys and F6, F7, F8 and Ctrl+Alt+Z of his settings, held
  // by the console and acting on a press.
  void hotKeysSurviveTheRecovery() {
    const QString key = "SOFTWARE\\RX730\\CTI Agent_OCX\\HotKey";
    for (const char *k : {"F6", "F7", "F8", "Dial"})
      registry::writeString(registry::Root::CurrentUser, key, k, "Y");
    makeConsole();
    QCOMPARE(form->fAgent_Login("agent01", "demo1234", "DEMO", "127.0.0.1", "4001"), 1);
    registry::deleteKey(registry::Root::CurrentUser, key);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList{"1"}, 5000);
    const QStringList names{"HK_MakeCall", "HK_WaitCall", "HK_Work", "HK_Hangup", "HK_MakeCall2"};
    QList<int> ids;
    for (const QString &n : names) {
      ids << form->hotKeyId(n);
      QVERIFY2(ids.last() != 0, qPrintable(n));
    }
    timer("timerClose")->start(0);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30002).size(), 1, 4000);
    QTRY_COMPARE_WITH_TIMEOUT(host->texts(30001), QStringList({"1", "1"}), 6000);
    for (int i = 0; i < names.size(); ++i) QCOMPARE(form->hotKeyId(names[i]), ids[i]);
    // Still the console's: no other window gets them.
    Recorder other;
    const QList<QPair<unsigned, unsigned>> keys{{0u, VK_F6},
                                                {0u, VK_F7},
                                                {0u, VK_F8},
                                                {MOD_CONTROL | MOD_ALT, VK_Z},
                                                {MOD_CONTROL | MOD_ALT | MOD_WIN, VK_RETURN},
                                                {MOD_CONTROL | MOD_ALT | MOD_WIN, VK_SPACE}};
    for (int i = 0; i < keys.size(); ++i) {
      const bool taken = registerHotKey(other.handle(), 0x7100 + i, keys[i].first, keys[i].second);
      if (taken) unregisterHotKey(other.handle(), 0x7100 + i);
      QVERIFY2(!taken, qPrintable(QString::number(keys[i].second, 16)));
    }
    sendMessage(form->handle(), WM_HOTKEY, ids[3], 0);
    QVERIFY(test::todaysLog().contains("] 전화 끊기[F8] 입력"));
  }

  // Database stage without a database: each value reaches its own field, a
  // second login while the first is still inside answers -10, and a
  // logged-in agent gets -2.
  void databaseStageGuards() {
    const QByteArray dbPort = qgetenv("QV_DB_PORT");
    qputenv("QV_DB_PORT", QByteArray::number(test::closedPort()));  // no database there
    makeConsole();
    int inner = 0;
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      inner = form->fAgent_Login("x", "y", "z", "127.0.0.1", "9");
      return int(IDOK);
    });
    const int outer = form->fAgent_Login("7001", "Agent-Pw#9", "A01", "127.0.0.1", "3001");
    qputenv("QV_DB_PORT", dbPort);
    QCOMPARE(inner, -10);
    QCOMPARE(outer, -9);
    const LoginData &l = form->state().login;
    QCOMPARE(l.agentId, QStringLiteral("7001"));
    QCOMPARE(l.agentPwd, QStringLiteral("Agent-Pw#9"));
    QCOMPARE(l.compCode, QStringLiteral("A01"));
    QCOMPARE(l.serverIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(l.exten, QStringLiteral("3001"));
    QCOMPARE(Reg_ReadString(REG_BASE, "Com_ID"), QStringLiteral("A01"));
    QVERIFY(!timer("timerAuto_Login")->isActive());
    QVERIFY(!form->login().loginRunning());
    QVERIFY(!test::todaysLog().contains("Agent-Pw#9"));

    form->state().login.ctiState = 3;
    QCOMPARE(form->fAgent_Login("7001", "pw", "A01", "127.0.0.1", "3001"), -2);
  }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
