// The agent's states and the call controls: the state table and its groups,
// and every control against the simulator (what reaches the server, what the
// form is asked to show).
#include <QFile>
#include <QProcess>
#include <QTest>

#include "common/uUtil.h"
#include "console/CallControls.h"
#include "console/Settings.h"
#include "tests/console/CallRig.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using test::CallRig;

// Checks the console's agent-state table and each call control against an in-process simulator,
// through a CallRig built afresh for every test function: init starts a new rig and blanks the
// stored last caller ID, and cleanup drops the rig. Most tests set the rig's shared state, call
// one CallControls member, then compare what the simulator received with what the form hooks
// recorded (captions, logs, button sets, group boxes, banners, dial information). Data-driven
// tests carry the control to run as an Action column, which QTest accepts only once std::function
// over CallControls is declared as a metatype here. Tests that install form hooks call rebuild
// after setting them and before acting.
Q_DECLARE_METATYPE(std::function<void(CallControls &)>)
using Action = std::function<void(CallControls &)>;

namespace {
// The key that holds LAST_TRY_CID, the caller ID of the last dial; init writes an empty value to
// it so that one test's dial cannot preset another test's dialog.
const QString CID_KEY = REG_BASE + QStringLiteral("\\OutboundCID");
}

// Holds one rig per test function; the unique_ptr lets cleanup destroy the simulator and console
// before the next init builds new ones.
class TestCallControls : public QObject {
  Q_OBJECT
  std::unique_ptr<CallRig> rig;

 private slots:
  void initTestCase() { test::isolate(); }
  void init() {
    rig = std::make_unique<CallRig>();
    // QVERIFY inside init aborts the current test function when the rig cannot start, so no test
    // runs against a simulator that failed to come up.
    QVERIFY(rig->start());
    Reg_WriteString(CID_KEY, "LAST_TRY_CID", QString());
  }
  // Runs after failed tests too, so every test's rig is gone before the next init replaces it.
  void cleanup() { rig.reset(); }

  // --- the state table ---------------------------------------------------------

  void stateTable_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("font");  // StateLook::Font
    QTest::addColumn<int>("buttonSet");
    QTest::addColumn<bool>("dial");
    QTest::addColumn<bool>("hostDial");
    // The colours are compared as plain ints against StateLook::colour; the names only label the
    // values used in the rows.
    const int grey = 14727579, red = 255, yellow = 0xFFFF, blue = 0xFF0000, green = 0x8000;
    const int K = StateLook::Keep, N = StateLook::Normal, B = StateLook::Bold;
    // Every unknown code (-1, 9, 10, 19, 33) shares one text, colour 0, the Keep font, button set
    // 2 and no dialling of either kind.
    QTest::newRow("-1 initial") << -1 << "알수없는상태값" << 0 << K << 2 << false << false;
    QTest::newRow("0") << 0 << "로그아웃" << grey << N << 0 << true << false;
    QTest::newRow("1") << 1 << "로그인" << grey << N << 1 << true << true;
    QTest::newRow("2") << 2 << "초기상태" << grey << N << 1 << true << true;
    QTest::newRow("3 waiting") << 3 << "상담대기" << yellow << B << 1 << true << true;
    QTest::newRow("4") << 4 << "상담중" << red << K << 0 << true << false;
    QTest::newRow("5") << 5 << "통화중" << red << K << 0 << true << false;
    QTest::newRow("6") << 6 << "통화중" << red << K << 0 << true << false;
    QTest::newRow("7 ringing") << 7 << "링울림" << blue << K << 3 << true << false;
    QTest::newRow("8") << 8 << "OB상담중" << red << K << 0 << true << false;
    QTest::newRow("9") << 9 << "알수없는상태값" << 0 << K << 2 << false << false;
    QTest::newRow("10") << 10 << "알수없는상태값" << 0 << K << 2 << false << false;
    QTest::newRow("11 rest") << 11 << "휴식" << grey << N << 1 << true << true;
    QTest::newRow("12") << 12 << "식사" << grey << N << 1 << true << true;
    QTest::newRow("13") << 13 << "화장실" << grey << N << 1 << true << true;
    QTest::newRow("14") << 14 << "부재중" << grey << N << 1 << true << true;
    QTest::newRow("15") << 15 << "업무처리" << grey << N << 1 << true << true;
    QTest::newRow("16") << 16 << "상담 기록 중" << grey << N << 1 << true << true;
    QTest::newRow("17") << 17 << "OB상담모드" << red << K << 1 << true << true;
    QTest::newRow("18") << 18 << "업무처리" << grey << N << 1 << true << true;
    QTest::newRow("19") << 19 << "알수없는상태값" << 0 << K << 2 << false << false;
    QTest::newRow("21") << 21 << "내선통화중" << red << K << 0 << true << false;
    QTest::newRow("22") << 22 << "OB상담중" << grey << N << 2 << true << false;
    QTest::newRow("23") << 23 << "OB상담중" << red << K << 2 << true << false;
    QTest::newRow("24") << 24 << "OB상담중" << red << K << 2 << true << false;
    QTest::newRow("25") << 25 << "녹취청취" << green << K << 1 << false << false;
    // 31 keeps the unknown look and set 2 but still allows a direct dial; only the host path
    // refuses it, which matches dialDirectly's "logged out may dial" row.
    QTest::newRow("31") << 31 << "폰연결끊김" << 0 << K << 2 << true << false;
    // 33 is the state a dial moves the console to; it has no text of its own and neither dial path
    // allows it, so a second dial is refused while one is under way.
    QTest::newRow("33 dialling") << 33 << "알수없는상태값" << 0 << K << 2 << false << false;
  }
  void stateTable() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, colour);
    QFETCH(int, font);
    QFETCH(int, buttonSet);
    QFETCH(bool, dial);
    QFETCH(bool, hostDial);
    QCOMPARE(stateText(code), text);
    // The look is reached in two steps, code to colour group and group to look, so codes in the
    // same group must share both colour and font.
    const StateLook look = stateGroupLook(stateColourGroup(code));
    QCOMPARE(look.colour, colour);
    QCOMPARE(int(look.font), font);
    QCOMPARE(buttonSetForState(code), buttonSet);
    QCOMPARE(mayDial(code), dial);
    QCOMPARE(mayDialFromHost(code), hostDial);
    // Not a column: the logged-out check must be true for exactly -1, 0 and 31 and false for every
    // other row.
    QCOMPARE(isLoggedOutState(code), code == -1 || code == 0 || code == 31);

    // The form is told the same: caption text, colours only with flag 1.
    QCOMPARE(rig->calls->CTIStateCodeToString(code, 0), text);
    // Flag 0 only returns the text and records no look; flag 1 then records exactly one look,
    // whose colour must match the table.
    QVERIFY(rig->looks.isEmpty());
    rig->calls->CTIStateCodeToString(code, 1);
    QCOMPARE(rig->looks.size(), 1);
    QCOMPARE(rig->looks[0].colour, colour);

    // InputControlValidation shows the state's set and its group box.
    rig->state.login.ctiState = code;
    rig->calls->InputControlValidation();
    // Button set 0 (codes 0, 4, 5, 6, 8, 21) shows no set and no group box and only logs the dial
    // line with the code, e.g. code 4 logs "전화걸기1...4".
    if (buttonSet == 0) {
      QVERIFY(rig->buttonSets.isEmpty());
      QVERIFY(rig->groupBoxes.isEmpty());
      QCOMPARE(rig->logs, QStringList{"전화걸기1..." + QString::number(code)});
    } else {
      QCOMPARE(rig->buttonSets, QList<int>{buttonSet});
      // Each non-zero set maps to one group-box pattern: set 1 shows only the third box, set 2
      // only the second, and set 3 (code 7) only the first.
      const QString boxes = buttonSet == 1 ? "0,0,1" : buttonSet == 2 ? "0,1,0" : "1,0,0";
      QCOMPARE(rig->groupBoxes, QStringList{boxes});
    }
  }

  void maskDialNumber_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    // All but the last two characters are kept and those two become **, so 11 digits keep 9; one
    // or two digits show just **, so "7" still gets two stars.
    QTest::newRow("mobile") << "01012345678"
                            << "010123456**";
    QTest::newRow("two") << "12"
                         << "**";
    QTest::newRow("one") << "7"
                         << "**";
  }
  void maskDialNumber() {
    QFETCH(QString, number);
    QFETCH(QString, shown);
    QCOMPARE(qv::maskDialNumber(number), shown);
  }

  // --- state selection ---------------------------------------------------------

  void stateSelection_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<Action>("select");
    QTest::addColumn<QString>("sent");  // empty: nothing
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("logLine");
    // Member-function pointers convert to Action; the other rows wrap theirs in Action(...) so the
    // stream operator receives the column's type.
    const Action wait = &CallControls::mWaitCallClick, work = &CallControls::mWorkClick;
    // Leaving the current state sends 21200 with the target code (3 for waiting, 15 for work) and
    // shows the changing caption; selecting the state already in force sends nothing and shows
    // that state's own caption.
    QTest::newRow("waiting from work") << 15 << wait << CallRig::req(21200, "3") << "상태변경중..."
                                       << "";
    QTest::newRow("waiting while waiting") << 3 << wait << ""
                                           << "상담대기중"
                                           << "";
    QTest::newRow("work while working") << 15 << work << ""
                                        << "업무처리중"
                                        << "";
    QTest::newRow("rest while resting") << 11 << Action(&CallControls::mRestClick) << ""
                                        << "휴식중"
                                        << "";
    QTest::newRow("meal") << 3 << Action(&CallControls::mMealClick) << CallRig::req(21200, "12")
                          << "상태변경중..."
                          << "";
    QTest::newRow("meal while eating") << 12 << Action(&CallControls::mMealClick) << ""
                                       << "식사중"
                                       << "";
    QTest::newRow("toilet while there") << 13 << Action(&CallControls::mToiletClick) << ""
                                        << "화장실.."
                                        << "";
    QTest::newRow("absence") << 3 << Action(&CallControls::mAbsenceClick)
                             << CallRig::req(21200, "14") << "상태변경중..."
                             << "";
    QTest::newRow("absence while absent") << 14 << Action(&CallControls::mAbsenceClick) << ""
                                          << "부재중"
                                          << "";
    QTest::newRow("work from waiting") << 3 << work << CallRig::req(21200, "15") << "상태변경중..."
                                       << "";
    // In states 31, 0 and -1 nothing is sent and no caption is set; the control only logs that it
    // returned, and mWorkClick logs a line carrying its own name.
    QTest::newRow("waiting when logged out") << 31 << wait << ""
                                             << ""
                                             << ">>>>>>>>>> 전화 끊어저서 리턴 !!!";
    QTest::newRow("work when logged out") << 0 << work << ""
                                          << ""
                                          << ">>>>mWorkClick>>>>>> 전화 끊어저서 리턴 !!!";
    QTest::newRow("rest before any login") << -1 << Action(&CallControls::mRestClick) << ""
                                           << ""
                                           << ">>>>>>>>>> 전화 끊어저서 리턴 !!!";
  }
  void stateSelection() {
    QFETCH(int, current);
    QFETCH(Action, select);
    QFETCH(QString, sent);
    QFETCH(QString, caption);
    QFETCH(QString, logLine);
    rig->state.login.ctiState = current;
    // Started before each selection so the test proves that every selection, whether it sends or
    // not, stops the automatic return to waiting.
    rig->autoWait.start(60000);
    select(*rig->calls);
    QVERIFY(!rig->autoWait.isActive());
    QCOMPARE(rig->sent(), sent.isEmpty() ? QStringList() : QStringList{sent});
    QCOMPARE(rig->captions, caption.isEmpty() ? QStringList() : QStringList{caption});
    // Rows with an empty logLine do not check the log at all.
    if (!logLine.isEmpty()) QCOMPARE(rig->logs, QStringList{logLine});
    // The state itself changes only with the server's event.
    QCOMPARE(rig->state.login.ctiState, current);
  }

  // Waiting is the manual kind of waiting, and the intercept wait starts with it.
  void selectingWaitingSetsTheMode() {
    // From work (15) the click sets the manual-wait mode and the intercept-wait flag.
    rig->state.login.ctiState = 15;
    rig->calls->mWaitCallClick();
    QCOMPARE(rig->state.modeText, MODE_MANUAL_WAIT);
    QVERIFY(rig->state.flags.interceptWait);
    // Both are reset so the second click's effects are seen on their own.
    rig->state.flags.interceptWait = false;
    rig->state.modeText.clear();
    rig->state.login.ctiState = 31;
    rig->calls->mWaitCallClick();
    QCOMPARE(rig->state.modeText, MODE_MANUAL_WAIT);  // set before the logged-out check
    // The intercept flag is set only after the logged-out check, so from 31 it stays false.
    QVERIFY(!rig->state.flags.interceptWait);
  }

  // --- answer, hang-up, hold, mute ------------------------------------------------

  void answerByHand() {
    rig->state.login.ctiState = 7;
    // Set beforehand so the test can show a successful answer clearing it.
    rig->state.hangupHandled = true;
    rig->state.flags.ringing = true;
    // Both timers and the ringing flag are active as during a ring, so the test shows the click
    // stopping all three.
    rig->autoAnswer.start(610);
    rig->ringing.start(500);
    // A ringing call on 4001 lets the simulator accept 21100; clearRecords then drops what the
    // ring recorded, so only the click's effects are compared.
    rig->sim.ring("4001", "01012345678", "0215881001");
    rig->clearRecords();
    rig->calls->bAnswerClick();
    QVERIFY(!rig->autoAnswer.isActive());
    QVERIFY(!rig->ringing.isActive());
    QVERIFY(!rig->state.flags.ringing);
    QCOMPARE(rig->sent(), QStringList{CallRig::req(21100)});
    // A successful answer shows button set 2.
    QCOMPARE(rig->buttonSets, QList<int>{2});
    QVERIFY(!rig->state.hangupHandled);  // a successful answer clears it
    QCOMPARE(rig->logs.first(), QString("전화 받기 버튼!!!!"));
    QCOMPARE(rig->logs.last(), QString("전화 받기 버튼 END!!!!"));
  }

  void automaticAnswer_data() {
    QTest::addColumn<int>("stateWhenItFires");
    QTest::addColumn<bool>("answers");
    QTest::newRow("still ringing") << 7 << true;
    QTest::newRow("left ringing for waiting") << 3 << false;
    QTest::newRow("already talking") << 4 << false;
  }
  void automaticAnswer() {
    QFETCH(int, stateWhenItFires);
    QFETCH(bool, answers);
    rig->sim.ring("4001", "01012345678", "0215881001");
    rig->clearRecords();
    // The state the console holds when the timer fires; only 7 answers, yet every row stops the
    // ringing timer, clears the flag and logs the start and END lines.
    rig->state.login.ctiState = stateWhenItFires;
    rig->state.flags.ringing = true;
    rig->ringing.start(500);
    rig->autoAnswer.start(50);
    // QTRY_VERIFY waits for the 50 ms timer to fire; it must be inactive once it has.
    QTRY_VERIFY(!rig->autoAnswer.isActive());
    QVERIFY(!rig->ringing.isActive());
    QVERIFY(!rig->state.flags.ringing);
    QCOMPARE(rig->sent(), answers ? QStringList{CallRig::req(21100)} : QStringList());
    QStringList expected{"Auto CTIAnswer Timer....."};
    if (answers) expected << "Auto CTIAnswer Timer.....Continue";
    expected << "Auto CTIAnswer Timer.....END";
    // Only the Continue line tells an answer from a skip; filter keeps the three timer lines apart
    // from any other logging.
    QCOMPARE(rig->logs.filter("Auto CTIAnswer"), expected);
    QCOMPARE(rig->buttonSets, answers ? QList<int>{2} : QList<int>());
  }

  void ringingTimerBlinks() {
    int repaints = 0;
    // The hook only counts repaints; rebuild follows so the controls are built with it.
    rig->callHooks.repaintQueueList = [&] { ++repaints; };
    rig->rebuild();
    const bool before = rig->state.flags.blink;
    rig->ringing.start(20);
    // Each tick repaints once and flips blink, so after an odd count blink is the opposite of its
    // start: 3 repaints flipped, 2 as before.
    QTRY_VERIFY(repaints >= 2);
    // Stopped before reading the flag so no tick lands between the count and the compare.
    rig->ringing.stop();
    QCOMPARE(rig->state.flags.blink, repaints % 2 ? !before : before);
  }

  void hangup_data() {
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("flagsCleared");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("in a call") << false << true << QStringList{CallRig::req(21300)} << true
                               << "전화 끊기 성공!!!!";
    // 27011 (no call) is a refusal: nothing was hung up.
    QTest::newRow("without a call") << false << false << QStringList{CallRig::req(21300)} << false
                                    << "Hangup::[Error]: 전화를 받을 수 없는 상태";
    // With hangupHandled already set the button sends nothing, logs the pass line and leaves hold
    // and mute set.
    QTest::newRow("call end already handled")
        << true << true << QStringList() << false << "전화 끊기 통과!!!!";
  }
  void hangup() {
    QFETCH(bool, handled);
    QFETCH(bool, inCall);
    QFETCH(QStringList, sent);
    QFETCH(bool, flagsCleared);
    QFETCH(QString, logLine);
    // A connected call in the simulator makes 21300 succeed; without one the simulator replies
    // 27011.
    if (inCall) {
      rig->sim.ring("4001", "01012345678", "0215881001");
      QVERIFY(rig->sim.answer("4001"));
    }
    rig->clearRecords();
    // Every row uses state 4; only the simulator's call and hangupHandled differ between rows.
    rig->state.login.ctiState = 4;
    rig->state.hangupHandled = handled;
    // Both flags start set so a successful hang-up is seen clearing them, and a refused or skipped
    // one is seen keeping them.
    rig->state.flags.hold = rig->state.flags.mute = true;
    rig->calls->bAgent_HangupClick();
    QCOMPARE(rig->sent(), sent);
    QCOMPARE(rig->logs.first(), QString("[전화끊기 버튼!!!!]"));
    QCOMPARE(rig->logs.last(), logLine);
    QCOMPARE(rig->state.flags.hold, !flagsCleared);
    QCOMPARE(rig->state.flags.mute, !flagsCleared);
  }

  void holdAndMuteToggle() {
    rig->sim.ring("4001", "01012345678", "0215881001");
    QVERIFY(rig->sim.answer("4001"));
    rig->clearRecords();
    // Hold is a toggle that sends 21500 both times and the flag follows each accepted reply; after
    // one 21600 the simulator's agent ends not held but muted.
    rig->calls->bHoldClick();
    QVERIFY(rig->state.flags.hold);
    rig->calls->bHoldClick();
    QVERIFY(!rig->state.flags.hold);
    rig->calls->bMuteClick();
    QVERIFY(rig->state.flags.mute);
    QCOMPARE(rig->sent(),
             QStringList({CallRig::req(21500), CallRig::req(21500), CallRig::req(21600)}));
    QVERIFY(rig->sim.agent("4001")->held == false);
    QVERIFY(rig->sim.agent("4001")->muted);
  }

  // No reply at all leaves the flags as they were, as every refusal does.
  void holdWithoutReplyKeepsTheFlag() {
    // A free port with nothing listening, so requests get no reply at all.
    const int dead = simtest::freePort();
    // Both request ports point at it, so every request of the CTI client goes unanswered.
    rig->cti->setRequestPorts(dead, dead);
    rig->calls->bHoldClick();
    QVERIFY(!rig->state.flags.hold);
    rig->calls->bMuteClick();
    QVERIFY(!rig->state.flags.mute);
  }

  // --- refusals --------------------------------------------------------------------

  // Every control against a server that refuses its command: only 27000 is
  // done. A refusal sends nothing further, changes no flag, state or button
  // set, and the caption shows the state kept.
  void refusedCommands_data() {
    QTest::addColumn<Action>("control");
    QTest::addColumn<int>("state");       // console state before
    QTest::addColumn<bool>("talking");    // a connected call in the simulator
    QTest::addColumn<int>("refused");     // command the server refuses
    QTest::addColumn<QList<int>>("sent");  // command codes that go out
    const Action wait = &CallControls::mWaitCallClick;
    // Mode 3 dials directly with the number already in state.dial; mode 1 goes through the dial
    // dialog, which the test's hook fills.
    const Action dialDirect = [](CallControls &c) { c.Agent_MakeCall_MV36("01077778888", 3); };
    const Action dialByDialog = [](CallControls &c) { c.Agent_MakeCall_MV36("01077778888", 1); };
    QTest::newRow("state change") << wait << 15 << false << 21200 << QList<int>{21200};
    QTest::newRow("rest") << Action(&CallControls::mRestClick) << 3 << false << 21200
                          << QList<int>{21200};
    QTest::newRow("answer") << Action(&CallControls::bAnswerClick) << 7 << false << 21100
                            << QList<int>{21100};
    QTest::newRow("automatic answer") << Action(&CallControls::timerAutoAnswerTimer) << 7 << false
                                      << 21100 << QList<int>{21100};
    QTest::newRow("hang-up") << Action(&CallControls::bAgent_HangupClick) << 4 << true << 21300
                             << QList<int>{21300};
    QTest::newRow("hold") << Action(&CallControls::bHoldClick) << 4 << true << 21500
                          << QList<int>{21500};
    QTest::newRow("mute") << Action(&CallControls::bMuteClick) << 4 << true << 21600
                          << QList<int>{21600};
    // A dial sends 22100 (caller ID) before 22200; refusing 22100 stops there, while refusing
    // 22200 leaves both sent.
    QTest::newRow("caller ID: no dial") << dialDirect << 15 << false << 22100 << QList<int>{22100};
    QTest::newRow("dial") << dialDirect << 15 << false << 22200 << QList<int>{22100, 22200};
    // From waiting the change to 18 was accepted: back to waiting.
    QTest::newRow("dial from waiting")
        << dialByDialog << 3 << false << 22200 << QList<int>{21200, 22100, 22200, 21200};
  }
  void refusedCommands() {
    QFETCH(Action, control);
    QFETCH(int, state);
    QFETCH(bool, talking);
    QFETCH(int, refused);
    QFETCH(QList<int>, sent);
    // The dialog hook reports a dial with a fixed number and caller ID, so the dial-from-waiting
    // row reaches 22200.
    rig->callHooks.dialDialog = [this](const QString &) {
      rig->state.dial.dialNumber = "01077778888";
      rig->state.dial.dialCid = "0299998888";
      return true;
    };
    rig->rebuild();
    if (talking) {
      QVERIFY(!rig->sim.ring("4001", "01012345678", "0215881001").isEmpty());
      QVERIFY(rig->sim.answer("4001"));
    }
    // A refusal code, an ETC error, a code outside the table, no usable reply.
    for (const int code : {27011, 27099, 27017, 31000, -9}) {
      rig->clearRecords();
      // Each pass changes only the refused command's result; state, dial values and flags are
      // reset before it so passes do not feed each other.
      rig->sim.setCommandResult(refused, code);
      rig->state.login.ctiState = state;
      rig->state.dial = DialValues{};
      rig->state.dial.dialNumber = "01077778888";
      rig->state.dial.dialCid = "0299998888";
      rig->state.settings.dialInfoView = true;
      // Set, or the hang-up would send nothing; a successful answer or dial clears it.
      rig->state.hangupHandled = refused != 21300;
      rig->state.flags.hold = false;
      // Hold starts false and mute true, so a toggle wrongly applied would show on either flag.
      rig->state.flags.mute = true;
      control(*rig->calls);
      QList<int> codes;
      for (const sim::RequestRecord &r : rig->sim.receivedRequests()) codes << r.code;
      QCOMPARE(codes, sent);
      // None of these may change on a refusal: the console state waits for a server event, and no
      // button set or dial information is shown.
      QCOMPARE(rig->state.login.ctiState, state);
      QVERIFY(!rig->state.flags.hold);
      QVERIFY(rig->state.flags.mute);
      QCOMPARE(rig->state.hangupHandled, refused != 21300);
      QCOMPARE(rig->buttonSets, QList<int>());
      QCOMPARE(rig->dialInfos, QStringList());
      // For a refused state change the last caption returns to the current state's text, e.g.
      // state 15 shows stateText(15).
      if (refused == 21200) QCOMPARE(rig->captions.last(), stateText(state));
      // The server's own codes are logged; anything else is a network failure.
      if ((code >= 27001 && code <= 27024) || code == 27099) {
        // Server codes leave a log line containing "::[" and raise no banner; 31000 and -9 instead
        // raise exactly one banner each.
        QVERIFY2(!rig->logs.filter("::[").isEmpty(), qPrintable(rig->logs.join('\n')));
        QVERIFY(rig->banners.isEmpty());
      } else {
        QCOMPARE(rig->banners.size(), 1);
      }
    }
    // Clears the refused results set on the simulator during the loop.
    rig->sim.clearCommandResults();
  }

  // --- call end -------------------------------------------------------------------

  void hangupFun_data() {
    QTest::addColumn<bool>("autoWait");
    QTest::addColumn<bool>("workState");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("timerRuns");
    // With autoWait on, Hangup_fun sends 21200 with 15 and, unless workState is set, starts the
    // autoWait timer for autoWaitSec seconds (7 gives 7000 ms).
    QTest::newRow("automatic return to waiting")
        << true << false << QStringList{CallRig::req(21200, "15")} << true;
    QTest::newRow("automatic return, then after-call work")
        << true << true << QStringList{CallRig::req(21200, "15")} << false;
    // Without autoWait nothing is sent and the timer stays stopped.
    QTest::newRow("no automatic return") << false << false << QStringList() << false;
  }
  void hangupFun() {
    QFETCH(bool, autoWait);
    QFETCH(bool, workState);
    QFETCH(QStringList, sent);
    QFETCH(bool, timerRuns);
    int popupsClosed = 0, infoClosed = 0;
    // closePopup reports a closed popup; the count shows Hangup_fun asks exactly once.
    rig->callHooks.closePopup = [&] {
      ++popupsClosed;
      return true;
    };
    rig->callHooks.closeDialInfo = [&] { ++infoClosed; };
    rig->rebuild();
    rig->state.settings.callPopupAutoClose = true;
    // With dialInfoViewExit off the dial-info close hook must not be called.
    rig->state.settings.dialInfoViewExit = false;
    rig->state.agent.autoWait = autoWait;
    rig->state.agent.autoWaitSec = 7;
    rig->state.settings.workState = workState;
    // A mode is set so the test sees Hangup_fun clear it.
    rig->state.modeText = MODE_MAKE_CALL;
    // Hangup_fun returns 1 in all three rows.
    QCOMPARE(rig->calls->Hangup_fun(), 1);
    QCOMPARE(rig->sent(), sent);
    QCOMPARE(rig->autoWait.isActive(), timerRuns);
    if (timerRuns) QCOMPARE(rig->autoWait.interval(), 7000);
    QCOMPARE(rig->logs.contains("전화 끊고, 자동 대기상태 timer 작동!!!!"), timerRuns);
    QVERIFY(rig->state.modeText.isEmpty());
    QCOMPARE(popupsClosed, 1);
    QVERIFY(rig->logs.contains("팝업창 닫기....."));
    QCOMPARE(infoClosed, 0);
    // Exactly one log-view entry, with both values 31001, is recorded.
    QCOMPARE(rig->logView, (QList<QPair<unsigned, qintptr>>{{31001u, 31001}}));
  }

  // The map viewer opened for the call ends with it when its auto-close is on.
  void hangupFunClosesTheMap_data() {
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("autoClose");
    QTest::newRow("opened, auto-close") << true << true;
    QTest::newRow("opened, kept") << true << false;
    QTest::newRow("not opened") << false << true;
  }
  void hangupFunClosesTheMap() {
    QFETCH(bool, opened);
    QFETCH(bool, autoClose);
    // A copy of /bin/sleep is run under the name dLocView for 30 seconds so Process_Exists finds a
    // process of that name.
    const QString map = test::scratchRoot() + "/dLocView";
    QFile::remove(map);
    QVERIFY(QFile::copy("/bin/sleep", map));
    QProcess viewer;
    viewer.start(map, {"30"});
    QVERIFY(viewer.waitForStarted());
    // Waits until the process is visible by name, so Hangup_fun does not run before the viewer can
    // be found.
    QTRY_VERIFY(Process_Exists("dLocView"));
    rig->state.mapOpened = opened;
    rig->state.mapAutoClose = autoClose;
    rig->calls->Hangup_fun();
    // Only an opened viewer with auto-close on is ended; 5 s allows for the kill, while 300 ms is
    // enough to show that it still runs.
    const bool killed = opened && autoClose;
    QCOMPARE(viewer.waitForFinished(killed ? 5000 : 300), killed);
    // The surviving process is killed so it does not outlive the test.
    if (!killed) {
      viewer.kill();
      viewer.waitForFinished();
    }
  }

  void autoWaitTimer_data() {
    QTest::addColumn<bool>("workState");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("to waiting") << false << CallRig::req(21200, "3") << "타임어... 상담대기!!!";
    QTest::newRow("to after-call work")
        << true << CallRig::req(21200, "15") << "타임어... 업무처리!!!";
  }
  void autoWaitTimer() {
    QFETCH(bool, workState);
    QFETCH(QString, sent);
    QFETCH(QString, logLine);
    rig->state.settings.workState = workState;
    // The state when the timer fires is 18; the target depends only on workState: 3 normally, 15
    // with workState.
    rig->state.login.ctiState = 18;
    rig->autoWait.start(10);
    QTRY_VERIFY(!rig->autoWait.isActive());
    // QTRY_COMPARE waits for the request the timer's handler sends to reach the simulator.
    QTRY_COMPARE(rig->sent(), QStringList{sent});
    QCOMPARE(rig->logs.first(), logLine);
  }

  void manualStateTimer_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("intercept wait")
        << MODE_INTERCEPT_WAIT << QStringList{CallRig::req(21200, "15")};
    // Only the intercept-wait mode makes the timer send 21200 with 15; in manual-wait mode it
    // sends nothing.
    QTest::newRow("manual wait") << MODE_MANUAL_WAIT << QStringList();
  }
  void manualStateTimer() {
    QFETCH(QString, mode);
    QFETCH(QStringList, sent);
    rig->state.modeText = mode;
    rig->manualState.start(10);
    QTRY_VERIFY(!rig->manualState.isActive());
    QCOMPARE(rig->sent(), sent);
  }

  // --- dialling --------------------------------------------------------------------

  void dialDirectly_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("boxes");
    const QStringList dial{CallRig::req(22100, "0212345678"),
                           CallRig::req(22200, "01055556666,4,1,3")};
    // From waiting (3) the console first sends 21200 with 18 before the caller ID and the dial.
    QTest::newRow("from waiting: 18 first")
        << 3 << (QStringList{CallRig::req(21200, "18")} + dial) << 0;
    QTest::newRow("from after-call work") << 15 << dial << 0;
    QTest::newRow("logged out may dial") << 31 << dial << 0;
    // States where mayDial is false (9, 33) get one warning box and send no request.
    QTest::newRow("state 9 may not") << 9 << QStringList() << 1;
    QTest::newRow("while dialling") << 33 << QStringList() << 1;
  }
  void dialDirectly() {
    QFETCH(int, state);
    QFETCH(QStringList, sent);
    QFETCH(int, boxes);
    // Collects the message boxes raised during the call so their text, caption and flags can be
    // compared.
    test::MsgBoxRecorder box;
    rig->state.login.ctiState = state;
    rig->state.dial.dialNumber = "01055556666";
    rig->state.dial.dialCid = "0212345678";
    // The text passed in is kept as showNumber, while the number sent comes from
    // state.dial.dialNumber: 01055556666, not the masked text.
    rig->calls->Agent_MakeCall_MV36("0105555****", 3);
    QCOMPARE(rig->state.dial.showNumber, QString("0105555****"));
    QCOMPARE(rig->sent(), sent);
    QCOMPARE(box.boxes().size(), boxes);
    if (boxes) {
      QCOMPARE(box.boxes()[0].text, QString("현재 전화를 걸수 없는 상태입니다!123!"));
      QCOMPARE(box.boxes()[0].caption, QString("상태 오류"));
      QCOMPARE(box.boxes()[0].flags, unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL));
      QCOMPARE(rig->state.login.ctiState, state);
    } else {
      // A dial that goes out moves the console to 33 itself, without waiting for an event, unlike
      // a state change.
      QCOMPARE(rig->state.login.ctiState, 33);
    }
  }

  void dialInformationWindow() {
    QStringList shown;
    rig->callHooks.showDialInfo = [&](const QString &caption, const QString &n, const QString &c) {
      shown << caption << n << c;
    };
    rig->rebuild();
    // With dialInfoView on, a direct dial shows a caption built from the number and the caller ID,
    // followed by the two values.
    rig->state.settings.dialInfoView = true;
    rig->state.login.ctiState = 15;
    rig->state.dial.dialNumber = "01055556666";
    rig->state.dial.dialCid = "0212345678";
    rig->calls->Agent_MakeCall_MV36("01055556666", 3);
    QCOMPARE(shown, QStringList({"전화걸기 정보 >> 수신번호: 01055556666, 발신번호: 0212345678",
                                 "01055556666", "0212345678"}));
  }

  // Modes 1 and 2 open a dialog; the state goes to 18 first and back to 3
  // when the agent cancels.
  void dialThroughDialog_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dialled");
    QTest::addColumn<QStringList>("sent");
    const QString to18 = CallRig::req(21200, "18"), to3 = CallRig::req(21200, "3");
    const QStringList dial{CallRig::req(22100, "0299998888"),
                           CallRig::req(22200, "01077778888,4,1,3")};
    // Cancelling after the move to 18 sends 21200 with 3 to return; a dial goes straight on from
    // 18.
    QTest::newRow("dial dialog, cancelled") << 1 << false << QStringList{to18, to3};
    QTest::newRow("dial dialog, dialled") << 1 << true << QStringList{to18} + dial;
    QTest::newRow("extension tree, cancelled") << 2 << false << QStringList{to18, to3};
    QTest::newRow("extension tree, dialled") << 2 << true << QStringList{to18} + dial;
  }
  void dialThroughDialog() {
    QFETCH(int, mode);
    QFETCH(bool, dialled);
    QFETCH(QStringList, sent);
    QStringList opened;
    auto dialValues = [this] {
      rig->state.dial.dialNumber = "01077778888";
      rig->state.dial.dialCid = "0299998888";
    };
    // Both hooks record which one was opened and fill state.dial only when the row dials.
    rig->callHooks.dialDialog = [&](const QString &preset) {
      opened << "dial:" + preset;
      if (dialled) dialValues();
      return dialled;
    };
    rig->callHooks.extensionTree = [&] {
      opened << "tree";
      if (dialled) dialValues();
      return dialled;
    };
    rig->rebuild();
    rig->state.login.ctiState = 3;
    // Mode 1 hands defaultCid to the dial dialog as its preset; mode 2 opens the extension tree,
    // which takes no preset.
    rig->state.dial.defaultCid = "0311112222";
    rig->calls->Agent_MakeCall_MV36("01077778888", mode);
    QCOMPARE(opened, QStringList{mode == 1 ? "dial:0311112222" : "tree"});
    QCOMPARE(rig->sent(), sent);
    // Each 21200 shows the changing caption once, so cancelled rows show it twice (for 18, then
    // for 3).
    QCOMPARE(rig->captions.count("상태변경중..."), dialled ? 1 : 2);
  }

  // The dial dialog's caller ID is the default one, or else the last one used.
  void dialDialogPreset() {
    QString preset;
    rig->callHooks.dialDialog = [&](const QString &p) {
      preset = p;
      return false;
    };
    rig->rebuild();
    Reg_WriteString(CID_KEY, "LAST_TRY_CID", "0701234567");
    rig->state.login.ctiState = 15;
    // With defaultCid empty the preset falls back to the stored LAST_TRY_CID.
    rig->state.dial.defaultCid.clear();
    rig->calls->Agent_MakeCall_MV36("0101", 1);
    QCOMPARE(preset, QString("0701234567"));
  }

  void makeCallButtonRefused_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("logLine");
    // Each busy state has its own refusal log line, ending in lastDialNumber.
    QTest::newRow("16") << 16 << "상담 기록 중... 전화 걸기 안됨: 0101234";
    QTest::newRow("24") << 24 << "전화 거는 중... 전화 걸기 안됨: 0101234";
    QTest::newRow("33") << 33 << "전화 거는 중 (0505)... 전화 걸기 안됨: 0101234";
    QTest::newRow("25") << 25 << "녹취 청취 중 ... 전화 걸기 안됨: 0101234";
  }
  void makeCallButtonRefused() {
    QFETCH(int, state);
    QFETCH(QString, logLine);
    int opened = 0;
    rig->callHooks.dialDialog = [&](const QString &) {
      ++opened;
      return false;
    };
    rig->rebuild();
    rig->state.login.ctiState = state;
    rig->state.dial.lastDialNumber = "0101234";
    // Running before the click, so the test proves the button stops it even when it refuses.
    rig->autoWait.start(60000);
    rig->calls->bAgent_MakeCallClick();
    QVERIFY(!rig->autoWait.isActive());
    QCOMPARE(rig->logs, QStringList{logLine});
    QCOMPARE(opened, 0);
    // A refusal sets no mode and opens no dialog.
    QVERIFY(rig->state.modeText.isEmpty());
  }

  void makeCallButtonOpensTheDialog() {
    QString preset;
    rig->callHooks.dialDialog = [&](const QString &p) {
      preset = p;
      return false;
    };
    rig->rebuild();
    Reg_WriteString(CID_KEY, "LAST_TRY_CID", "0312345678");
    rig->state.login.ctiState = 15;
    rig->state.dial.lastDialNumber = "0101234";
    rig->calls->bAgent_MakeCallClick();
    QCOMPARE(rig->logs.first(), QString("전화걸기: 0101234"));
    // The button copies the stored LAST_TRY_CID into defaultCid, presets the dialog with it and
    // sets the make-call mode.
    QCOMPARE(rig->state.dial.defaultCid, QString("0312345678"));
    QCOMPARE(preset, QString("0312345678"));
    QCOMPARE(rig->state.modeText, MODE_MAKE_CALL);
  }

  void makeCallFromHost_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("sent");
    const QStringList dial{CallRig::req(22100, "0212345678"),
                           CallRig::req(22200, "01012345678,4,1,3")};
    // Host dialling follows mayDialFromHost: 3, 15 and 1 may dial (3 moving to 18 first); the
    // others return 0 and send nothing.
    QTest::newRow("waiting") << 3 << 1 << QStringList{CallRig::req(21200, "18")} + dial;
    QTest::newRow("after-call work") << 15 << 1 << dial;
    QTest::newRow("logged in") << 1 << 1 << dial;
    QTest::newRow("in a call") << 4 << 0 << QStringList();
    QTest::newRow("ringing") << 7 << 0 << QStringList();
    QTest::newRow("logged out") << 31 << 0 << QStringList();
    QTest::newRow("dialling") << 33 << 0 << QStringList();
  }
  void makeCallFromHost() {
    QFETCH(int, state);
    QFETCH(int, result);
    QFETCH(QStringList, sent);
    rig->state.login.ctiState = state;
    // Dashes are stripped from both numbers before they are logged, sent and stored, e.g.
    // 010-1234-5678 becomes 01012345678.
    QCOMPARE(rig->calls->fMake_Call("010-1234-5678", "02-1234-5678"), result);
    QCOMPARE(rig->sent(), sent);
    if (result) {
      QCOMPARE(rig->logs.first(), QString("OCX Dial >>ANI:[01012345678] , CID:[0212345678]"));
      QCOMPARE(rig->state.dial.lastDialNumber, QString("01012345678"));
      // A successful host dial saves its caller ID as LAST_TRY_CID; a refused one leaves the empty
      // value that init wrote.
      QCOMPARE(Reg_ReadString(CID_KEY, "LAST_TRY_CID"), QString("0212345678"));
    } else {
      QVERIFY(rig->logs.isEmpty());
      QCOMPARE(Reg_ReadString(CID_KEY, "LAST_TRY_CID"), QString());
    }
  }

  // --- transfer (with a stand-in for the transfer dialog) ----------------------------

  void transferRouting_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("stored");
    // Any chosen branch sends 21200 with 15 and then with 3; the answer to the question box
    // decides only whether the routing is stored.
    const QStringList both{CallRig::req(21200, "15"), CallRig::req(21200, "3")};
    // With no branch chosen nothing is sent and no question is asked.
    QTest::newRow("no branch chosen") << false << int(IDYES) << QStringList() << false;
    QTest::newRow("branch, yes") << true << int(IDYES) << both << true;
    QTest::newRow("branch, no") << true << int(IDNO) << both << false;
  }
  void transferRouting() {
    QFETCH(bool, chosen);
    QFETCH(int, answer);
    QFETCH(QStringList, sent);
    QFETCH(bool, stored);
    QStringList routing;
    // The dialog result is fixed to a branch name and number 12; storeRouting records its four
    // arguments in order.
    rig->transferDialog = [&] { return TransferChoice{chosen, "강남지점", 12}; };
    rig->storeRouting = [&](const QString &main, const QString &customer,
                                      const QString &agent, int branch) {
      routing << main << customer << agent << QString::number(branch);
    };
    rig->rebuild();
    // Answers the routing question with the row's IDYES or IDNO.
    test::MsgBoxRecorder box(answer);
    rig->state.call.ani = "01012345678";
    rig->state.call.mainNo = "7001";
    rig->calls->bAgent_TransferClick();
    // The transfer mode is set in every row, whether a branch was chosen or not.
    QCOMPARE(rig->state.modeText, MODE_MAKECALL_AGENT);
    QCOMPARE(rig->sent(), sent);
    QCOMPARE(box.boxes().size(), chosen ? 1 : 0);
    if (chosen) {
      QCOMPARE(box.boxes()[0].caption, QString("Call 라우팅 저장 안내"));
      QCOMPARE(box.boxes()[0].text,
               QString("고객 전화번호 \"01012345678\" 를 항상 \"강남지점\" (쪽)으로 Call 라우팅 "
                       "하시겠습니까?"));
      QCOMPARE(box.boxes()[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
    }
    // Stored in order: main number, caller, agent ID and branch number as text.
    QCOMPARE(routing,
             stored ? QStringList({"7001", "01012345678", "agent01", "12"}) : QStringList());
  }
};

// QTEST_MAIN creates the application object that the timers and QTRY waits above need, then runs
// every private slot as a test.
QTEST_MAIN(TestCallControls)
#include "tst_callcontrols.moc"
