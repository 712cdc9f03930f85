// The request client as the console form wires it: banner in panel_Msg,
// timerClose, timerLive, the console log, the logout in FunClose.
#include <QFile>
#include <QTest>
#include <QTimer>

#include "console/CtiRequestClient.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "platform/widgets/HtmlLabel.h"
#include "tests/console/CtiTestPeer.h"
#include "tests/support/TestEnv.h"

using namespace qv;

class TestCtiMqConsole : public QObject {
  Q_OBJECT

  std::unique_ptr<TfrmMain_MV36_Agent> form;
  std::unique_ptr<test::CtiTestPeer> peer;

  // Looks up a timer by object name; it yields null when the form has no such child, which is why
  // init checks both names before any test uses them.
  QTimer *timer(const char *name) { return form->findChild<QTimer *>(name); }

 private slots:
  void initTestCase() { test::isolate(); }

  void init() {
    // Each test gets a new peer whose default reply is "dk01,27000". The login test expects
    // CTI_MQ_Login to return that 27000.
    peer = std::make_unique<test::CtiTestPeer>(QStringLiteral("dk01,27000"));
    form = std::make_unique<TfrmMain_MV36_Agent>();
    LoginData &l = form->state().login;
    l.compKey = QStringLiteral("dk01");
    l.agentId = QStringLiteral("agent01");
    l.exten = QStringLiteral("4001");
    l.agentPwd = QStringLiteral("pw-of-agent01");
    l.serverIp = QStringLiteral("127.0.0.1");
    // Both request ports point at the peer, so every request the form sends is recorded there.
    form->cti().setRequestPorts(peer->port, peer->port);
    QVERIFY(timer("timerClose") && timer("timerLive"));
  }
  void cleanup() {
    // The form is released before the peer, so the peer is still listening while the form shuts
    // down.
    form.reset();
    peer.reset();
  }

  void keepAliveStartsTimerClose() {
    peer->setReplyText(QStringLiteral("dk01,27015"));
    // With reply 27015, four keep-alive ticks leave timerClose idle. The fifth tick starts it at
    // 2000 ms. Each tick sends one 22600 request, which gives the count of 5.
    for (int i = 0; i < 4; ++i) form->timerLiveTimer();
    QVERIFY(!timer("timerClose")->isActive());
    form->timerLiveTimer();
    QVERIFY(timer("timerClose")->isActive());
    QCOMPARE(timer("timerClose")->interval(), 2000);
    QCOMPARE(peer->requests().size(), 5);
    QCOMPARE(peer->requests().last(), QStringLiteral("22600,dk01,agent01,4001"));
    // Stopped so the close timer cannot fire after this test ends.
    timer("timerClose")->stop();
  }

  void timerLiveRunsKeepAlive() {
    timer("timerLive")->start(20);
    // Polls for up to 3000 ms while the 20 ms timer drives the keep-alive through its timeout.
    QTRY_VERIFY_WITH_TIMEOUT(peer->requests().size() >= 1, 3000);
    timer("timerLive")->stop();
    QCOMPARE(peer->requests().first(), QStringLiteral("22600,dk01,agent01,4001"));
  }

  void failureBannerInPanelMsg() {
    peer->setReplyText(QStringLiteral("dk01,27050"));
    // The 27050 code in the reply is what Hold returns, and it also raises the red failure banner.
    QCOMPARE(form->cti().CTI_MQ_Hold(), 27050);
    HtmlLabel *panel = form->view().panel_Msg;
    QCOMPARE(panel->html(),
             QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>        실패(네트워크 오류)!!</B>"
                            "<BR><B>      네트워크를 확인 후 다시 로그인해주세요!!!!!</B>"));
    QCOMPARE(panel->pointSize(), 12);
    QCOMPARE(panel->textColor(), QColor(255, 0, 0));
    QVERIFY(!panel->isHidden());
  }

  void logReachesLogFile() {
    QCOMPARE(form->cti().CTI_MQ_Login(), 27000);
    QFile f(test::todaysLogFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("[IN]Login")));
    // The login request 20000 is logged with the password masked as ****. The next check confirms
    // the raw password never appears in the log.
    QVERIFY(text.contains(QStringLiteral("[>>]20000,dk01,agent01,****,4001")));
    QVERIFY(!text.contains(QStringLiteral("pw-of-agent01")));
  }

  // FunClose sends the CTI logout only for an agent logged in to the server;
  // either way no keep-alive runs after it.
  void funCloseLogsOut_data() {
    QTest::addColumn<bool>("ctiLogin");
    QTest::newRow("logged in") << true;
    QTest::newRow("not logged in to the CTI server") << false;
  }
  void funCloseLogsOut() {
    QFETCH(bool, ctiLogin);
    form->state().login.ctiState = 3;
    form->state().login.ctiLogin = ctiLogin;
    // The 60 s interval cannot expire during the test, so an inactive timerLive afterwards shows
    // that FunClose stopped it.
    timer("timerLive")->start(60000);
    QCOMPARE(form->FunClose(), 1);
    QCOMPARE(peer->requests(), ctiLogin ? QStringList{"22500,dk01,agent01,4001"} : QStringList{});
    QVERIFY(!timer("timerLive")->isActive());
  }
};

QTEST_MAIN(TestCtiMqConsole)
#include "tst_cti_mq_console.moc"
