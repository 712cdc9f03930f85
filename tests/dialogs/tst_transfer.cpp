// The transfer dialog against the simulator and the fixture database: the
// tree with live states, every refusal before a request, the busy test and
// the forced transfer, the three-state buttons with Timer_wait, complete and
// take back, the branch routing page and its choice, the saved place.
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "common/uUtil.h"
#include "dialogs/uCTITransfer.h"
#include "tests/dialogs/TransferRig.h"
#include "tests/support/TestEnv.h"
#include "views/AgentStateBoard.h"

using namespace qv;
using test::Colleague;
using test::TransferRig;

namespace {
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
const QString CUSTOMER = QStringLiteral("01055551234");
constexpr int TRANSFER = 21700, TRANSFER_QX = 21800, HANGUP = 21300, HOLD = 21500,
              AGENT_LIST = 22300;

QString buttons(const TfrmCTITransfer_MV36 *d) {
  return QStringLiteral("%1%2%3")
      .arg(int(d->bMakeCall->isEnabled()))
      .arg(int(d->bTransferDone->isEnabled()))
      .arg(int(d->bTransferRollback->isEnabled()));
}

// Saves a picture of the widget for the README when QV_SCREENSHOT_DIR is set.
void screenshot(QWidget *w, const QString &name) {
  const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name);
}
}  // namespace

class TestTransfer : public QObject {
  Q_OBJECT
  std::unique_ptr<TransferRig> rig;
  std::shared_ptr<TransferChoice> choice;
  QPointer<TfrmCTITransfer_MV36> dlg;

  // The dialog as the strip's button makes it, shown (not modal, so the
  // test can press its buttons).
  TfrmCTITransfer_MV36 *open(const QString &target = {}) {
    choice = std::make_shared<TransferChoice>();
    dlg = rig->transfer->create(target, QString(), choice);
    dlg->show();
    return dlg;
  }
  void clear() { rig->call.clearRecords(); }

 private slots:
  void initTestCase() { test::isolate(); }
  void init() {
    rig = std::make_unique<TransferRig>();
    QVERIFY(rig->start());
    Reg_WriteString(REG_LOCATION, "Transfer_CallOption", QString());
  }
  void cleanup() {
    if (dlg) delete dlg.data();
    rig.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // --- rules without a window ---------------------------------------------------

  void busyStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("busy");
    for (int s : {0, 1, 3, 9, 15, 18, 20, 25, 31}) QTest::addRow("%d", s) << s << false;
    for (int s : {4, 5, 6, 7, 8, 21, 22, 23, 24}) QTest::addRow("%d", s) << s << true;
  }
  void busyStates() {
    QFETCH(int, state);
    QFETCH(bool, busy);
    QCOMPARE(transferTargetBusy(state), busy);
  }

  // Entry 0 is never a target; a found entry gives its agent; an extension no
  // entry carries is not busy.
  void agentStateLookup() {
    TDbTables t;
    t.liveAgents[0].strExtension = "4005";
    t.liveAgents[0].iCurrentState = 5;
    t.liveAgents[1] = {"agent02", "이서연", "G01", "상담1팀", "4002", "", "Y", "", 5, 0, 0};
    t.liveAgents[2] = {"agent03", "최수아", "G01", "상담1팀", "4003", "", "Y", "", 3, 0, 0};
    t.liveAgentCount = 2;
    TransferTarget r = Get_Agent_State(t, "4002");
    QVERIFY(r.found && r.busy);
    QCOMPARE(r.agentId, QString("agent02"));
    r = Get_Agent_State(t, "4003");
    QVERIFY(r.found && !r.busy);
    r = Get_Agent_State(t, "4005");
    QVERIFY(!r.found && !r.busy);
    r = Get_Agent_State(t, "4100");
    QVERIFY(!r.found && !r.busy);
  }

  // --- the tree -------------------------------------------------------------------

  // Groups of the live list with their agents and live states; a double
  // click on an agent requests the transfer to that extension.
  void treeShowsLiveStates() {
    // agent05 (상담2팀) logs in before agent02 (상담1팀): each group still once.
    Colleague b, c;
    QVERIFY(c.login(rig->call.sim, "agent05", "4005"));
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    QVERIFY(rig->call.sim.setAgentState("4002", 3));
    QVERIFY(rig->inCall());
    auto *d = open();
    QCOMPARE(d->windowTitle(), QString("호전환 >>"));
    QCOMPARE(d->size(), QSize(341, 580));
    QCOMPARE(buttons(d), QString("100"));
    QTreeWidget *tree = d->TreeView1;
    QStringList shown;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
      QTreeWidgetItem *root = tree->topLevelItem(g);
      QVERIFY(root->font(0).bold());
      for (int a = 0; a < root->childCount(); ++a)
        shown << root->text(0) + " / " + root->child(a)->text(0);
    }
    QCOMPARE(shown, QStringList({"상담1팀 / 김민준(4001) - [ 상담중 ]",
                                 "상담1팀 / 이서연(4002) - [ 상담대기 ]",
                                 "상담2팀 / 강하은(4005) - [ 로그인 ]"}));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    QCOMPARE(tree->topLevelItem(0)->child(1)->foreground(0).color(), QColor(Qt::blue));
    screenshot(d, "transfer_dialog.png");

    clear();
    tree->itemDoubleClicked(tree->topLevelItem(0)->child(1), 0);
    QCOMPARE(d->ePhoneNum->text(), QString("4002"));
    QVERIFY(rig->call.sent().contains(test::CallRig::req(TRANSFER, "4002,1")));
  }

  // The agent list never arrives (the server sends it on the event stream
  // only): after the 150 passes the tree shows the earlier list and the loop
  // line is logged.
  void agentListNeverArrives() {
    Colleague b;
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    auto *d = open();
    const int before = d->TreeView1->topLevelItemCount();
    QVERIFY(before > 0);
    QVERIFY(!rig->call.logs.contains(">>>>>>>>>>>>> 호전환 Loop >>>>>>>>>"));
    rig->call.sim.setAgentListInReply(false);
    clear();
    QElapsedTimer t;
    t.start();
    d->bRefresh->click();
    QVERIFY(t.elapsed() >= 1500);
    QCOMPARE(rig->codes(), QList<int>{AGENT_LIST});
    QVERIFY(rig->call.logs.contains(">>>>>>>>>>>>> 호전환 Loop >>>>>>>>>"));
    QCOMPARE(d->TreeView1->topLevelItemCount(), before);
    QVERIFY(d->TreeView1->topLevelItem(0)->text(0) == QString("상담1팀"));
  }

  // A refused agent-list request: the translated code in a box, the tree left.
  void agentListRefused() {
    auto *d = open();
    const int before = d->TreeView1->topLevelItemCount();
    rig->call.state.login.agentId = "nobody";  // the server does not know this login
    test::MsgBoxRecorder box;
    d->bRefresh->click();
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].caption, QString("오류"));
    QCOMPARE(box.boxes()[0].text, QString("로그인 되지 않은 관리자 혹은 상담원 계정"));
    QCOMPARE(box.boxes()[0].flags, 0x1030u);
    QVERIFY(d->agentListAborted());
    QCOMPARE(d->TreeView1->topLevelItemCount(), before);
  }

  // --- refusals -------------------------------------------------------------------

  void refusals_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");  // what reached the server
    QTest::newRow("empty") << ""
                           << "전화번호를 입력해 주세요!!" << QList<int>();
    QTest::newRow("own extension")
        << "4001"
        << "입력하신 내선번호는 본인 내선번호 입니다!!\r\n\r\n확인 후 다시 입력해 주세요!!!!"
        << QList<int>();
    QTest::newRow("three digits")
        << "400"
        << "입력하신 내선번호는 존재하지 않습니다!!\r\n\r\n확인 후 다시 입력해 주세요!!!!"
        << QList<int>();
    // Checked in the database before any CTI request.
    QTest::newRow("4 digits not in the database")
        << "4999"
        << "입력하신 내선번호는 존재하지 않는 번호입니다!!!\r\n\r\n내선번호를 확인해주시고 다시 "
           "걸어주세요!!!!!"
        << QList<int>();
  }
  void refusals() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    QVERIFY(rig->inCall());
    auto *d = open(target);
    clear();
    test::MsgBoxRecorder box;
    d->bMakeCall->click();
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].caption, QString("입력 오류"));
    QCOMPARE(box.boxes()[0].text, text);
    QCOMPARE(box.boxes()[0].flags, 0x1030u);
    QCOMPARE(rig->codes(), codes);
    QCOMPARE(buttons(d), QString("100"));
    QVERIFY(d->isVisible());
  }

  // A number of five digits or more goes out without the extension check;
  // one the server refuses leaves the dialog choosing.
  void longNumberNotChecked() {
    QVERIFY(rig->inCall());
    auto *d = open("0212345678");
    clear();
    d->bMakeCall->click();
    QCOMPARE(rig->call.sent(), QStringList{test::CallRig::req(TRANSFER, "0212345678,1")});
    QCOMPARE(buttons(d), QString("000"));
    QVERIFY(d->Timer_wait->isActive());
  }

  // An extension that is in the database but that no agent list entry
  // carries counts as not busy: the plain request goes out. The server
  // refuses it (27009): the dialog is choosing again.
  void unknownExtensionNotBusy() {
    QVERIFY(rig->inCall());
    rig->call.state.settings.busyQueue = false;
    auto *d = open("4100");
    clear();
    test::MsgBoxRecorder box;
    d->bMakeCall->click();
    QVERIFY(box.boxes().isEmpty());
    QCOMPARE(rig->codes(), QList<int>({AGENT_LIST, TRANSFER}));
    QCOMPARE(rig->call.sent().last(), test::CallRig::req(TRANSFER, "4100,1"));
    QVERIFY(rig->call.logs.contains("==>강제 호전환 미사용 // 일반 호전환"));
    QVERIFY(rig->call.logs.contains("TransferCall::[Error]: 폰연결이 되어 있지 않은 상담원 계정"));
    QCOMPARE(buttons(d), QString("100"));
    QVERIFY(!d->Timer_wait->isActive());
  }

  // A request without a reply is not accepted: the dialog is choosing again.
  void requestWithoutReply() {
    QVERIFY(rig->inCall());
    auto *d = open("0212345678");
    for (int port : rig->call.sim.requestPorts()) QVERIFY(rig->call.sim.dropReplies(port, true));
    d->bMakeCall->click();
    QCOMPARE(buttons(d), QString("100"));
    QVERIFY(!d->Timer_wait->isActive());
  }

  // --- the busy colleague ---------------------------------------------------------

  // Forced transfer on: the forced request, then the hang-up, and the dialog
  // closes; the customer waits for the colleague and rings when he is free.
  // Off: refused with "호전환 실패".
  void busyColleague_data() {
    QTest::addColumn<bool>("forced");
    QTest::newRow("forced transfer on") << true;
    QTest::newRow("forced transfer off") << false;
  }
  void busyColleague() {
    QFETCH(bool, forced);
    Colleague b;
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    QVERIFY(!rig->call.sim.ring("4002", "01099990000", "0215881002").isEmpty());
    QVERIFY(rig->call.sim.answer("4002"));
    QVERIFY(rig->call.sim.setAgentState("4002", 5));  // talking
    QVERIFY(rig->inCall());
    rig->call.state.settings.busyQueue = forced;
    auto *d = open("4002");
    clear();
    test::MsgBoxRecorder box;
    d->bMakeCall->click();
    if (!forced) {
      QCOMPARE(box.boxes().size(), 1);
      QCOMPARE(box.boxes()[0].caption, QString("호전환 실패"));
      QCOMPARE(box.boxes()[0].text,
               QString("상대방이 통화중입니다.!\r\n\r\n잠시 후 다시 호전환해주시기 바랍니다!!!"));
      QCOMPARE(rig->codes(), QList<int>{AGENT_LIST});
      QVERIFY(rig->call.logs.contains(
          "==>강제 호전환 미사용 // 일반 호전환 ===> 상대방 통화중. 실패 처리"));
      QCOMPARE(buttons(d), QString("100"));
      QVERIFY(d->isVisible());
      return;
    }
    QVERIFY(box.boxes().isEmpty());
    QVERIFY(rig->call.logs.contains("==>강제 호전환 사용 // 강제 호전환"));
    QCOMPARE(rig->codes(), QList<int>({AGENT_LIST, TRANSFER_QX, HANGUP}));
    QCOMPARE(rig->call.sent().at(1), test::CallRig::req(TRANSFER_QX, "agent02,4002,1"));
    QVERIFY(!d->isVisible());
    // The customer waits for agent02 and rings at him once he is waiting.
    QCOMPARE(rig->call.sim.queue("dk01").size(), 1);
    QCOMPARE(rig->call.sim.queue("dk01").at(0).agentIds, QStringList{"agent02"});
    QVERIFY(rig->call.sim.hangup("4002"));
    QVERIFY(b.cti->CTI_MQ_AgentChangeState(3) == 1);
    QTRY_COMPARE(rig->call.sim.agent("4002")->state, 7);
    QCOMPARE(rig->call.sim.agent("4002")->ani, CUSTOMER);
  }

  // The state board offers "돌려주기" on a colleague's tile exactly when this
  // dialog then takes him as the target (a request goes out, no "호전환 실패").
  void boardOffersOnlyWhatTheDialogTakes_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("forced");
    for (const bool forced : {false, true})
      for (const int state : {3, 7, 5, 11, 21, 22, 15})
        QTest::addRow("state %d, forced %s", state, forced ? "on" : "off") << state << forced;
  }
  void boardOffersOnlyWhatTheDialogTakes() {
    QFETCH(int, state);
    QFETCH(bool, forced);
    Colleague b;
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    QVERIFY(rig->call.sim.setAgentState("4002", state));
    QVERIFY(rig->inCall());
    rig->call.state.settings.busyQueue = forced;

    RAgentState tile;
    tile.agent_id = "agent02";
    tile.sExtension = "4002";
    tile.iState = state;
    const bool offered = boardMenuFor(true, QStringLiteral("상담중"), &tile, "agent01", forced) ==
                         BoardMenu::Transfer;

    auto *d = open("4002");
    clear();
    test::MsgBoxRecorder box;
    d->bMakeCall->click();
    const QList<int> codes = rig->codes();
    const bool taken = codes.contains(TRANSFER) || codes.contains(TRANSFER_QX);
    QCOMPARE(taken, box.boxes().isEmpty());
    QCOMPARE(offered, taken);
  }

  // A refused transfer, forced or plain, keeps the customer: nothing is hung
  // up, the dialog stays open offering the request again, and "호전환 완료"
  // never comes on.
  void refusedTransfer_data() {
    QTest::addColumn<bool>("forced");
    QTest::addColumn<int>("code");
    for (const bool forced : {true, false})
      for (const int code : {27005, 27099, 27017, -9})
        QTest::addRow("%s %d", forced ? "forced" : "plain", code) << forced << code;
  }
  void refusedTransfer() {
    QFETCH(bool, forced);
    QFETCH(int, code);
    Colleague b;
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    if (forced) {
      QVERIFY(!rig->call.sim.ring("4002", "01099990000", "0215881002").isEmpty());
      QVERIFY(rig->call.sim.answer("4002"));
      QVERIFY(rig->call.sim.setAgentState("4002", 5));
    } else {
      QVERIFY(rig->call.sim.setAgentState("4002", 3));
    }
    QVERIFY(rig->inCall(CUSTOMER));
    rig->call.state.settings.busyQueue = forced;
    rig->call.sim.setCommandResult(forced ? TRANSFER_QX : TRANSFER, code);
    auto *d = open("4002");
    clear();
    test::MsgBoxRecorder box;
    d->bMakeCall->click();
    QCOMPARE(rig->codes(), QList<int>({AGENT_LIST, forced ? TRANSFER_QX : TRANSFER}));
    QVERIFY(box.boxes().isEmpty());
    QVERIFY(d->isVisible());
    QCOMPARE(buttons(d), QString("100"));
    QVERIFY(!d->Timer_wait->isActive());
    QCOMPARE(rig->call.sim.agent("4001")->ani, CUSTOMER);  // still talking with him
    QVERIFY(!rig->call.sim.agent("4001")->callId.isEmpty());
  }

  // --- request, consult, complete or take back --------------------------------

  void consultThenFinish_data() {
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete") << true;
    QTest::newRow("take back") << false;
  }
  void consultThenFinish() {
    QFETCH(bool, complete);
    Colleague b;
    QVERIFY(b.login(rig->call.sim, "agent02", "4002"));
    QVERIFY(rig->call.sim.setAgentState("4002", 3));
    QVERIFY(rig->inCall(CUSTOMER, "0215881001"));
    auto *d = open("4002");
    clear();
    d->bMakeCall->click();
    QCOMPARE(rig->call.sent().last(), test::CallRig::req(TRANSFER, "4002,1"));
    QCOMPARE(rig->call.state.dial.dialCid, QString("0215881001"));  // eCID: the call's DNIS
    QCOMPARE(buttons(d), QString("000"));
    QCOMPARE(d->Timer_wait->interval(), 1300);
    QTest::qWait(1000);
    QCOMPARE(buttons(d), QString("000"));
    QTRY_COMPARE_WITH_TIMEOUT(buttons(d), QString("011"), 1000);
    QCOMPARE(rig->call.sim.agent("4002")->state, 7);  // the colleague rings
    QCOMPARE(rig->call.sim.agent("4002")->ani, CUSTOMER);
    clear();
    if (complete) {
      d->bTransferDone->click();
      QVERIFY(rig->call.logs.contains("==>DB라우팅 후 전화끊기----"));
      QCOMPARE(rig->codes(), QList<int>{HANGUP});
      QVERIFY(!d->isVisible());
    } else {
      d->bTransferRollback->click();
      QCOMPARE(rig->codes(), QList<int>{HOLD});
      QCOMPARE(buttons(d), QString("100"));
      QVERIFY(d->isVisible());
    }
  }

  // --- branch routing -------------------------------------------------------------

  void routingPage() {
    QVERIFY(rig->inCall("01099990001", "0215881006"));
    CurrentCall &c = rig->call.state.call;
    c.dbRouting = "y";
    c.mainNo = "5006";
    c.serviceNo = "15881006";
    auto *d = open();
    QVERIFY(d->routingPageVisible());
    QCOMPARE(d->lbDBRoutService->text(), QString("서비스 번호 : 15881006"));
    QTableWidget *g = d->adsg_DBRout;
    QStringList rows;
    for (int r = 0; r < g->rowCount(); ++r)
      rows << g->item(r, 0)->text() + "|" + g->item(r, 1)->text() + "|" + g->item(r, 2)->text();
    // Valid branches only, by number.
    QCOMPARE(rows, QStringList({"서울 강남지점|0234561001|101", "서울 종로지점|0234561002|102",
                                "대전 둔산지점|0423453001|301", "부산 해운대지점|0512342001|201",
                                "광주 상무지점|0624564001|401"}));
    QVERIFY(g->isColumnHidden(2));
    d->PageControl1->setCurrentIndex(2);
    QVERIFY(!d->ePhoneNum->isEnabled());
    screenshot(d, "transfer_routing.png");
    g->cellClicked(1, 0);
    QVERIFY(d->bDBRouting);
    QCOMPARE(d->sDBRouting_Name, QString("서울 종로지점"));
    QCOMPARE(d->iDBRouting_Code, 102);
    QCOMPARE(d->ePhoneNum->text(), QString("0234561002"));
    QCOMPARE(d->eCID->text(), QString("01099990001"));
    // Page 1 keeps the number; typing a digit there drops the choice.
    d->PageControl1->setCurrentIndex(1);
    QVERIFY(d->ePhoneNum->isEnabled());
    QCOMPARE(d->ePhoneNum->text(), QString("0234561002"));
    QVERIFY(d->bDBRouting);
    QTest::keyClick(d->ePhoneNum, Qt::Key_5);
    QVERIFY(!d->bDBRouting);
    QCOMPARE(d->ePhoneNum->text(), QString("02345610025"));
    // Letters are not typed; Backspace is.
    QTest::keyClick(d->ePhoneNum, Qt::Key_A);
    QTest::keyClick(d->ePhoneNum, Qt::Key_Backspace);
    QCOMPARE(d->ePhoneNum->text(), QString("0234561002"));
    d->close();
    QVERIFY(!choice->routingChosen);
  }

  // A double click on a branch requests the transfer; the console gets the
  // choice (code, and the name of the last single click) when the dialog closes.
  void routingChoiceReachesConsole() {
    QVERIFY(rig->inCall("01099990001", "0215881006"));
    CurrentCall &c = rig->call.state.call;
    c.dbRouting = "Y";
    c.mainNo = "5006";
    auto *d = open();
    d->PageControl1->setCurrentIndex(2);
    d->adsg_DBRout->cellClicked(0, 0);
    clear();
    d->adsg_DBRout->cellDoubleClicked(0, 0);
    QCOMPARE(rig->call.sent(), QStringList{test::CallRig::req(TRANSFER, "0234561001,1")});
    QCOMPARE(rig->call.state.dial.dialCid, QString("01099990001"));
    QTRY_COMPARE_WITH_TIMEOUT(buttons(d), QString("011"), 2000);
    d->bTransferDone->click();
    QVERIFY(choice->routingChosen);
    QCOMPARE(choice->branchName, QString("서울 강남지점"));
    QCOMPARE(choice->branchCode, 101);
  }

  void noRoutingPageWithoutFlag() {
    rig->call.state.call.dbRouting = "N";
    auto *d = open();
    QVERIFY(!d->routingPageVisible());
  }

  // --- service page, place ----------------------------------------------------------

  // Enter in a search field only searches: no button of the dialog is one
  // that Enter presses.
  void serviceSearch() {
    test::MsgBoxRecorder boxes;
    auto *d = open();
    for (QPushButton *b : d->findChildren<QPushButton *>())
      QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    d->PageControl1->setCurrentIndex(1);
    clear();
    d->eServiceName->setText("택배");
    QTest::keyClick(d->eServiceName, Qt::Key_Return);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(rig->call.sent().isEmpty());
    QCOMPARE(buttons(d), QString("100"));
    QCOMPARE(d->adsg_CIDList->rowCount(), 1);
    QCOMPARE(d->adsg_CIDList->item(0, 0)->text(), QString("택배 고객센터"));
    d->adsg_CIDList->cellClicked(0, 0);
    QCOMPARE(d->eCID->text(), d->adsg_CIDList->item(0, 1)->text());
  }

  // Closing stores the place (Top as X, Left as Y, option "2"), and the next
  // dialog opens there; the console's marker is cleared.
  void placeIsKept() {
    rig->call.state.modeText = MODE_MAKECALL_AGENT;
    auto *d = open();
    d->move(120, 210);
    d->close();
    QCOMPARE(rig->call.state.modeText, QString());
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "Transfer_CallX"), d->y());
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "Transfer_CallY"), d->x());
    QCOMPARE(Reg_ReadString(REG_LOCATION, "Transfer_CallOption"), QString("2"));
    const QPoint at = d->pos();
    delete d;
    auto *again = open();
    QCOMPARE(again->pos(), at);
  }

  // A screen reader hears each field's label and each two-line caption as
  // one phrase.
  void fieldsNamedByTheirLabels() {
    auto *d = open();
    const QList<QPair<QWidget *, QString>> named{{d->ePhoneNum, "수신"},
                                                 {d->eCID, "발신"},
                                                 {d->TreeView1, "상담그룹 / 상담원 선택"},
                                                 {d->bMakeCall, "전화걸기"},
                                                 {d->bTransferDone, "호전환 완료"},
                                                 {d->bTransferRollback, "다시 당겨받기"}};
    for (const auto &[w, name] : named)
      QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), name);
    d->close();
  }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
