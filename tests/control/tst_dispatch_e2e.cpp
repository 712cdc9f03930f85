// Calls and states end to end: the control loaded as a host loads it, the
// agent logged in against the simulator and the fixture database, the
// simulator's events through the receiver into the console's message table,
// the host's events out, and the requests the simulator receives.
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include "platform/localsocket.h"
#include "platform/registry.h"
#include "tests/control/LoginE2E.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;

namespace {

constexpr int ANSWER = 21100, CHANGE_STATE = 21200, SET_CID = 22100, MAKECALL = 22200;
const QString KEY = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
// User data with a comma: the ring then has 6 fields, a call nobody knows,
// while the simulator has it ringing.
const QString UNKNOWN_USER_DATA = QStringLiteral("U~0101~0215881001~1001~0~0,x");

QString sendProgram() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quorvane_send");
}

}  // namespace

class tst_dispatch_e2e : public QObject {
  Q_OBJECT

  test::LoginE2E e;

  std::unique_ptr<ControlFixture> connected() {
    auto f = e.loggedIn();
    if (f) e.sim->clearReceivedRequests();
    return f;
  }

  // Texts of the requests of one command.
  QStringList texts(int code) const {
    QStringList out;
    for (const sim::RequestRecord &r : e.requests(code)) out << r.text;
    return out;
  }
  static QString req(int code, const QString &more = {}) {
    QString t = QStringLiteral("%1,dk01,agent01,4001").arg(code);
    if (!more.isNull()) t += "," + more;
    return t;
  }
  static QStringList args(const test::FiredEvent &ev) {
    QStringList out;
    for (const QVariant &v : ev.args) out << v.toString();
    return out;
  }
  template <class T>
  static T *child(ControlFixture &f, const char *name) {
    return f.widget()->findChild<T *>(QString::fromLatin1(name));
  }
  // Runs quorvane_send with the arguments; its output line (answer or error).
  static QString sendFromAnotherProgram(const QStringList &arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sendProgram(), arguments);
    if (!p.waitForStarted(5000)) return QStringLiteral("<not started>");
    // The console answers on this thread: keep its event loop running.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
      p.kill();
      p.waitForFinished();
      return QStringLiteral("<timeout>");
    }
    return QString::fromUtf8(p.readAll()).trimmed();
  }

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() {
    registry::deleteKey(registry::Root::CurrentUser, KEY);
    QVERIFY(e.setUpTest("200"));
    e.sim->setQueueInterval(0);
  }
  void cleanup() { e.sim.reset(); }

  // A ring reaches the host with call ID, caller and service number; a
  // later popup request carries the service of the last ring whose dialled
  // number was one of the agent's services.
  void ringAndPopupCarryTheService() {
    auto f = connected();
    QVERIFY(f);
    const QString first = e.sim->ring("4001", "01012345678", "0215881002");
    QVERIFY(!first.isEmpty());
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(args(f->eventsOf(dispid::OnRX730_Ring)[0]),
             QStringList({first, "01012345678", "15881002"}));
    QVERIFY(e.sim->hangup("4001"));
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Hangup).size(), 1);

    // A number of no service: the call's own ID and caller, the last service.
    const QString second = e.sim->ring("4001", "0319998888", "0299990000");
    QVERIFY(!second.isEmpty());
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Ring).size(), 2);
    QCOMPARE(args(f->eventsOf(dispid::OnRX730_Ring)[1]),
             QStringList({second, "0319998888", "15881002"}));
    QVERIFY(e.sim->sendAgentEvent("4001", 30007, {}));
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Popup).size(), 1);
    QCOMPARE(args(f->eventsOf(dispid::OnRX730_Popup)[0]),
             QStringList({second, "0319998888", "15881002"}));
    QVERIFY(e.logText().contains("] [EVENT] PopUP  처리!!!!!"));
  }

  // A ring text of 4 or 6 fields is a call nobody knows: answered after
  // 1000 ms, and the host hears nothing of it.
  void unknownRingAnswersItself_data() {
    QTest::addColumn<QStringList>("fields");  // the ring's fields; none: a ring of 6
    QTest::newRow("4 fields") << QStringList{"C4", "0101", "0215881001"};
    QTest::newRow("6 fields") << QStringList{"C6", "0101", "0215881001", "ud", "extra"};
    QTest::newRow("6 fields: a comma in the user data") << QStringList{};
  }
  void unknownRingAnswersItself() {
    QFETCH(QStringList, fields);
    auto f = connected();
    QVERIFY(f);
    const qint64 ringAt = QDateTime::currentMSecsSinceEpoch();
    if (fields.isEmpty()) {
      QVERIFY(!e.sim->ring("4001", "0101", "0215881001", UNKNOWN_USER_DATA).isEmpty());
    } else {
      QVERIFY(e.sim->sendAgentEvent("4001", 30003, fields));
      QVERIFY(e.sim->sendAgentEvent("4001", 30005, {"7"}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(e.requests(ANSWER).size(), 1, 4000);
    const qint64 after = e.requests(ANSWER)[0].atMs - ringAt;
    QVERIFY2(after >= 900, qPrintable(QString::number(after)));
    QVERIFY(f->eventsOf(dispid::OnRX730_Ring).isEmpty());
    QVERIFY(e.logText().contains("] Auto CTIAnswer Timer.....Continue"));
  }

  // A withheld caller (empty ANI in the ring and its user data, written as
  // "{}" when the server brackets its fields) rings as any call: the host
  // hears of it with an empty caller, and it is answered by itself only when
  // the agent's own option says so (agent02: yes, agent01: no).
  void withheldCallerRingsAsACall_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("brackets");
    QTest::addColumn<bool>("autoAnswer");
    QTest::newRow("no automatic answer") << "agent01"
                                         << "4001" << false << false;
    QTest::newRow("no automatic answer, bracketed fields") << "agent01"
                                                           << "4001" << true << false;
    QTest::newRow("automatic answer") << "agent02"
                                      << "4002" << false << true;
    QTest::newRow("automatic answer, bracketed fields") << "agent02"
                                                        << "4002" << true << true;
  }
  void withheldCallerRingsAsACall() {
    QFETCH(QString, agent);
    QFETCH(QString, ext);
    QFETCH(bool, brackets);
    QFETCH(bool, autoAnswer);
    auto f = e.loggedIn(agent, ext);
    QVERIFY(f);
    QVERIFY(e.sim->setAgentState(ext, 3));
    QTRY_COMPARE(child<QAbstractButton>(*f, "bAgent_State")->text(), QString("상담대기"));
    e.sim->clearReceivedRequests();
    e.sim->setBrackets(brackets);
    const qsizetype logStart = e.logText().size();
    const QString id = e.sim->ring(ext, "", "0215881001");
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(args(f->eventsOf(dispid::OnRX730_Ring)[0]), QStringList({id, "", "15881001"}));
    if (autoAnswer) {
      QTRY_COMPARE_WITH_TIMEOUT(e.requests(ANSWER).size(), 1, 4000);
      QTRY_COMPARE(e.sim->agent(ext)->state, 4);
    } else {
      QTest::qWait(1600);
      QVERIFY(e.requests(ANSWER).isEmpty());
      QCOMPARE(e.sim->agent(ext)->state, 7);
    }
    const QString log = e.logText().mid(logStart);
    QVERIFY(log.contains(QStringLiteral("CallID: %1, ANI: , DNIS: 0215881001").arg(id)));
    QVERIFY(!log.contains("UnKnown"));
    QVERIFY(log.contains("[EVENT]OnRing 끝..!!!!"));
  }

  // Answering by hand during the delay stops the automatic answer.
  void answerByHandStopsTheAutomaticAnswer() {
    auto f = connected();
    QVERIFY(f);
    QVERIFY(!e.sim->ring("4001", "0101", "0215881001", UNKNOWN_USER_DATA).isEmpty());
    QTRY_VERIFY(!child<QWidget>(*f, "panel_RevCall")->isHidden());
    child<QPushButton>(*f, "bAnswer")->click();
    QCOMPARE(e.requests(ANSWER).size(), 1);
    QTest::qWait(1500);
    QCOMPARE(e.requests(ANSWER).size(), 1);
    QTRY_COMPARE(e.sim->agent("4001")->state, 4);
  }

  // The automatic answer does nothing once the state has left 7.
  void automaticAnswerOnlyWhileRinging() {
    auto f = connected();
    QVERIFY(f);
    QVERIFY(!e.sim->ring("4001", "0101", "0215881001", UNKNOWN_USER_DATA).isEmpty());
    QVERIFY(e.sim->setAgentState("4001", 3));
    QTest::qWait(1600);
    QVERIFY(e.requests(ANSWER).isEmpty());
    QVERIFY(e.logText().contains("] Auto CTIAnswer Timer.....END"));
  }

  // Both call-end events of one call: one Hangup_fun and one OnRX730_Hangup.
  // Agent01 returns to waiting by itself: 15 at once, 3 ten seconds later.
  void callEndOnceThenBackToWaiting() {
    auto f = connected();
    QVERIFY(f);
    const qsizetype logStart = e.logText().size();
    e.sim->setEndEvents(sim::EndEvents::Both);
    QVERIFY(!e.sim->ring("4001", "01012345678", "0215881001").isEmpty());
    QTRY_VERIFY(!child<QWidget>(*f, "panel_RevCall")->isHidden());
    child<QPushButton>(*f, "bAnswer")->click();
    QTRY_VERIFY(!child<QWidget>(*f, "panel_Hold")->isHidden());
    QVERIFY(e.sim->hangup("4001"));
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Hangup).size(), 1);
    QTRY_VERIFY(e.logText().mid(logStart).contains("[EVENT]전화종료!!!!"));
    QTRY_VERIFY(e.logText().mid(logStart).contains("[EVENT] 6 전화종료!!!!--"));
    const QString log = e.logText().mid(logStart);
    QCOMPARE(log.count("전화종료====> 처리!!!!!"), 1);
    QCOMPARE(f->eventsOf(dispid::OnRX730_Hangup).size(), 1);
    QCOMPARE(texts(CHANGE_STATE), QStringList{req(CHANGE_STATE, "15")});
    QVERIFY(log.contains("전화 끊고, 자동 대기상태 timer 작동!!!!"));

    QTRY_COMPARE_WITH_TIMEOUT(e.requests(CHANGE_STATE).size(), 2, 14000);
    const QList<sim::RequestRecord> changes = e.requests(CHANGE_STATE);
    QCOMPARE(changes[1].text, req(CHANGE_STATE, "3"));
    const qint64 gap = changes[1].atMs - changes[0].atMs;
    QVERIFY2(gap >= 9500 && gap < 13000, qPrintable(QString::number(gap)));
    QTRY_COMPARE(child<QAbstractButton>(*f, "bAgent_State")->text(), QString("상담대기"));
  }

  // State 31 while working: the link-lost banner and OnRX730_Disconnect, and
  // a new login follows by itself.
  void phoneLinkLostLeadsToRecovery() {
    auto f = connected();
    QVERIFY(f);
    QVERIFY(e.sim->setAgentState("4001", 31));
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Disconnect).size(), 1);
    QCOMPARE(child<QLabel>(*f, "panel_Msg")->text(),
             QString("<FONT face=\"@굴림체\"  ></FONT><B>    전화기와 연결이 끊어졌습니다.!!</B>"
                     "<BR><B>      잠시만 기다려 주세요!!</B>"));
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({1, 1}), 15000);
    QCOMPARE(e.codes().mid(0, 2), QList<int>({test::LOGOUT, test::LOGIN}));
  }

  // State 31 arriving while the console closes: no banner, no
  // OnRX730_Disconnect.
  void phoneLinkLostWhileClosing() {
    const qsizetype testStart = e.logText().size();
    auto f = connected();
    QVERIFY(f);
    // The counters and queue information that follow the login go through
    // first, so the receiver is free.
    QTRY_VERIFY(e.logText().mid(testStart).contains("[Queue] : dk01,30011"));
    QTest::qWait(200);
    const qsizetype logStart = e.logText().size();
    QVERIFY(e.sim->setAgentState("4001", 31));
    // The receiver logs the event as it takes it, then waits in its send while
    // this thread is busy: the logout starts before the event is handled.
    QElapsedTimer busy;
    busy.start();
    while (!e.logText().mid(logStart).contains(",4001,30005,31") && busy.elapsed() < 5000)
      QThread::msleep(20);
    QVERIFY(e.logText().mid(logStart).contains(",4001,30005,31"));
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), 1);
    QTRY_VERIFY(e.logText().contains("] [EVENT]상담원 상태 변경!!!![ 31]"));
    QTest::qWait(300);
    QVERIFY(f->eventsOf(dispid::OnRX730_Disconnect).isEmpty());
    QCOMPARE(child<QLabel>(*f, "panel_Msg")->text(),
             QString("<FONT face=\"@굴림체\"  ></FONT><B>  로그아웃되었습니다.!!</B>"));
  }

  // Make_Call from the host: digits only reach the server while the agent may
  // dial; in a call the host gets 0 and the server nothing.
  void makeCallFromTheHost() {
    auto f = connected();
    QVERIFY(f);
    QCOMPARE(f->callResult(dispid::Make_Call,
                           {Variant(QString("010-1234-5678")), Variant(QString("02-1234-5678"))}),
             1);
    QCOMPARE(texts(SET_CID), QStringList{req(SET_CID, "0212345678")});
    QCOMPARE(texts(MAKECALL), QStringList{req(MAKECALL, "01012345678,4,1,3")});
    QTRY_COMPARE(e.sim->agent("4001")->state, 8);  // the far end answered
    QVERIFY(e.sim->hangup("4001"));
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Hangup).size(), 1);

    QVERIFY(!e.sim->ring("4001", "01012345678", "0215881001").isEmpty());
    QVERIFY(e.sim->answer("4001"));
    QTRY_COMPARE(child<QAbstractButton>(*f, "bAgent_State")->text(), QString("상담중"));
    e.sim->clearReceivedRequests();
    QCOMPARE(
        f->callResult(dispid::Make_Call, {Variant(QString("0107777")), Variant(QString("02"))}), 0);
    QVERIFY(e.sim->receivedRequests().isEmpty());
  }

  // The queue counters: with customers for this agent their line comes first.
  void queueCountersForMe() {
    auto f = connected();
    QVERIFY(f);
    for (const char *ani : {"0101", "0102"})
      e.sim->addQueuedCall("dk01", {{}, ani, "0215881001", "15881001", {"agent01"}, 0});
    e.sim->setQueueInterval(300);
    auto *list = child<QListWidget>(*f, "lbMonitor");
    QTRY_VERIFY(list->count() == 3 && list->item(0)->text() == QString(" 내  고객:  02 명  "));
    QVERIFY(list->item(2)->text().startsWith(" 로 그 인 :  "));
  }

  // The alarm plays while customers wait for the agent's services and stops
  // when the waiting calls are for none of them.
  void queueAlarmStopsForOtherServices() {
    const QString file = test::scratchRoot() + "/alarm.wav";
    QVERIFY(test::writeToneWav(file, 200));
    registry::writeString(registry::Root::CurrentUser, KEY + "\\SoundFile", "QUEUE_ALARM_RING_YN",
                          "Y");
    registry::writeString(registry::Root::CurrentUser, KEY + "\\SoundFile", "QUEUE_ALARM_RING_FILE",
                          file);
    auto f = connected();
    QVERIFY(f);
    const qsizetype logStart = e.logText().size();
    e.sim->addQueuedCall("dk01", {{}, "0101", "0215881001", "15881001", {}, 0});
    e.sim->setQueueInterval(300);
    QTRY_VERIFY_WITH_TIMEOUT(e.logText().mid(logStart).contains("알람을 Play .....PLAY"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        e.logText().mid(logStart).contains("MediaPlayer1Notify 이벤트.....PLAY"), 5000);
    e.sim->setQueue("dk01", {{{}, "0101", "0317001000", "16007000", {}, 0}});
    QTRY_VERIFY_WITH_TIMEOUT(
        e.logText().mid(logStart).contains("알람을 STOP .....STOP ( Queue > 0 )"), 5000);
    e.sim->setQueueInterval(0);
    const int plays = e.logText().count("MediaPlayer1Notify 이벤트.....PLAY");
    QTest::qWait(1500);
    QCOMPARE(e.logText().count("MediaPlayer1Notify 이벤트.....PLAY"), plays);
  }

  // Other programs: state requests and a dial request through the message
  // socket; waiting selected while waiting sends nothing; a number outside
  // the accepted ones changes nothing.
  void requestsFromAnotherProgram() {
    auto f = connected();
    QVERIFY(f);
    QCOMPARE(sendFromAnotherProgram({"2034"}), QString("0"));  // WM_USER+1010
    QCOMPARE(texts(CHANGE_STATE), QStringList{req(CHANGE_STATE, "3")});
    QTRY_COMPARE(child<QAbstractButton>(*f, "bAgent_State")->text(), QString("상담대기"));
    QCOMPARE(sendFromAnotherProgram({"2034"}), QString("0"));
    QCOMPARE(e.requests(CHANGE_STATE).size(), 1);
    QCOMPARE(child<QAbstractButton>(*f, "bAgent_State")->text(), QString("상담대기중"));

    e.sim->clearReceivedRequests();
    QCOMPARE(sendFromAnotherProgram({"3525", "0", "0", "01099998888,0212345678"}), QString("0"));
    QCOMPARE(texts(CHANGE_STATE), QStringList{req(CHANGE_STATE, "18")});  // from waiting
    QCOMPARE(texts(SET_CID), QStringList{req(SET_CID, "0212345678")});
    QCOMPARE(texts(MAKECALL), QStringList{req(MAKECALL, "01099998888,4,1,3")});
    QTRY_COMPARE(e.sim->agent("4001")->state, 8);

    // A ring is not another program's to send.
    e.sim->clearReceivedRequests();
    const QString ring = QString::number(WM_USER + 30003);
    QCOMPARE(sendFromAnotherProgram({ring, "0", "0", ",30003,C9,0101,0215881001,x"}),
             QString("quorvane_send: ERR message not accepted"));
    QTest::qWait(200);
    QVERIFY(f->eventsOf(dispid::OnRX730_Ring).isEmpty());
    QVERIFY(e.sim->receivedRequests().isEmpty());
    QVERIFY(e.logText().contains("] [메시지] 받지 않는 메시지 무시: " + ring));
  }
};

QTEST_MAIN(tst_dispatch_e2e)
#include "tst_dispatch_e2e.moc"
