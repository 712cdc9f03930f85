// The extension dial tree against the simulator and the fixture database
// (demo agents of dk01): the tree from the live agent list, the refusals
// before and after the database check, busy and free colleagues, the
// supervisor menu with its forced hang-up and pick-up, the wait for the
// agent list, the saved place, and mode 2 of the console's dialling.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "common/uUtil.h"
#include "console/ConsoleDial.h"
#include "data/uDB_Query.h"
#include "platform/widgets/HotSpotImage.h"
#include "tests/console/CallRig.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"
#include "views/uExtension_MakeCall.h"

using namespace qv;
using qv::test::CallRig;

namespace {

// Registry key for the dialog's saved place and call option. init empties Exten_CallOption, and
// place reads Exten_CallX and Exten_CallY.
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
// Blank line that separates the two parts of a box text.
const QString BREAK = QStringLiteral("\r\n\r\n");

// A colleague logged in to the simulator with a client of its own.
struct Colleague {
  ConsoleState state;
  std::unique_ptr<CtiRequestClient> cti;
};

// Drops every request beginning with code 22300. forceHangup reads that code as the tree asking
// for the agent list again, so the remaining requests are those of the action itself.
QStringList withoutAgentList(const QStringList &sent) {
  QStringList out;
  for (const QString &s : sent)
    if (!s.startsWith(QLatin1String("22300,"))) out << s;
  return out;
}

}  // namespace

class TestExtensionMakeCall : public QObject {
  Q_OBJECT

  std::unique_ptr<CallRig> rig;
  std::unique_ptr<TdmMySql_MV36> dm;
  std::unique_ptr<qv::test::MsgBoxRecorder> boxes;
  // std::list keeps each Colleague at the same address as more are added, so references to earlier
  // elements stay valid.
  std::list<Colleague> colleagues;
  QStringList log;

  bool loginColleague(const QString &id, const QString &ext) {
    // Logs in to the simulator as tenant dk01 with password pw on the given extension. All hooks
    // do nothing, and the result is whether CTI_MQ_Login returned a positive value.
    Colleague &c = colleagues.emplace_back();
    c.state.login.compKey = QStringLiteral("dk01");
    c.state.login.agentId = id;
    c.state.login.agentPwd = QStringLiteral("pw");
    c.state.login.exten = ext;
    c.state.login.serverIp = QStringLiteral("127.0.0.1");
    CtiHooks h;
    h.log = [](const QString &) {};
    h.banner = [](const QString &, int, const QColor &) {};
    h.agentList = [](const QString &, int) { return 0; };
    h.startTimerClose = [](int) {};
    h.stopTimerLive = [] {};
    c.cti = std::make_unique<CtiRequestClient>(c.state, h);
    // The simulator's two request ports, so the colleague talks to the same simulator as the rig's
    // own client.
    c.cti->setRequestPorts(rig->sim.requestPorts().at(0), rig->sim.requestPorts().at(1));
    return c.cti->CTI_MQ_Login() > 0;
  }

  // The dialog reaches the console only through these callbacks. Agent list, forced hang-up,
  // intercept and state change go to the rig's client; dial values and mode text go to its call
  // controls; log lines are collected in log.
  TfrmExtension_MakeCall_MV36::Links links() {
    TfrmExtension_MakeCall_MV36::Links l;
    l.log = [this](const QString &t) { log << t; };
    l.dataModule = dm.get();
    CtiRequestClient *cti = rig->cti.get();
    // Returns the request's result. The dialog then waits for the reply, and waitForTheReply swaps
    // in a request that gets no reply.
    l.agentList = [cti] { return cti->Get_MQ_AgentList(); };
    l.expectAgentList = [this] { rig->dispatch->expectAgentList(); };
    l.errorText = [](int c) { return CtiRequestClient::CTI_MQ_ErrorToMsg(c); };
    l.stateText = [](int c) { return stateText(c); };
    l.forceHangup = [cti](const QString &id) { return cti->CTI_MQ_ForceHangup(id); };
    l.forceIntercept = [cti](const QString &id, const QString &t) {
      return cti->CTI_MQ_ForceIntercept(id, t);
    };
    l.changeState = [cti](int s) { return cti->CTI_MQ_AgentChangeState(s); };
    l.setModeText = [this](const QString &m) { rig->calls->setModeText(m); };
    l.setDialValues = [this](const DialValues &d) { rig->calls->setDialValues(d); };
    // The console's login sequence keeps the closing flag; here the rig does.
    l.beginClose = [this] { rig->state.closing = true; };
    return l;
  }

  TfrmExtension_MakeCall_MV36 *open() {
    // The constructor already asks for the agent list and builds the tree. agentListRefused and
    // waitForTheReply observe its effects right after construction.
    auto *d = new TfrmExtension_MakeCall_MV36(rig->state, links());
    d->show();
    return d;
  }

  QTreeWidgetItem *node(TfrmExtension_MakeCall_MV36 *d, const QString &startsWith) {
    // Depth-first over the whole tree. Returns the first item whose text starts with the prefix,
    // such as "이서연(4002)", or null when there is none.
    for (QTreeWidgetItemIterator it(d->TreeView1); *it; ++it)
      if ((*it)->text(0).startsWith(startsWith)) return *it;
    return nullptr;
  }

  void closeAll() {
    // Rejects every open dialog, then runs the deferred deletes, so no dialog lives on into the
    // next test.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<TfrmExtension_MakeCall_MV36 *>(w)) d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    boxes = std::make_unique<qv::test::MsgBoxRecorder>(IDNO);
    dm = std::make_unique<TdmMySql_MV36>();
    dm->setLogin({"agent01", "x", "DEMO", qv::test::dbHost()});
    dm->setCompanyKey(QStringLiteral("dk01"));
    // The demo tenant has 13 agents. The rig's dispatch hooks read the tables loaded here.
    QCOMPARE(dm->SELECT_AgentList(), 13);
    rig = std::make_unique<CallRig>();
    rig->dispatchHooks.tables = [this] { return &dm->tables(); };
    QVERIFY(rig->start());
    // The live list in login order: G01, G02, G01 again, G02, G01.
    QVERIFY(loginColleague("agent05", "4005"));
    QVERIFY(loginColleague("agent02", "4002"));
    QVERIFY(loginColleague("agent06", "4006"));
    QVERIFY(loginColleague("agent03", "4003"));
    // Own 4001, 4002 and 4003 are waiting (3). 4005 is in state 21, which the tree shows as an
    // extension call. 4006 is in state 31, which dialFreeTarget names a lost phone link.
    QVERIFY(rig->sim.setAgentState("4001", 3));
    QVERIFY(rig->sim.setAgentState("4005", 21));
    QVERIFY(rig->sim.setAgentState("4002", 3));
    QVERIFY(rig->sim.setAgentState("4006", 31));
    QVERIFY(rig->sim.setAgentState("4003", 3));
  }
  void cleanupTestCase() {
    // Dialogs are closed before the colleagues and the rig they call into are released.
    closeAll();
    colleagues.clear();
    rig.reset();
  }

  void init() {
    // Each test starts as a level-1 agent in state 3, not closing, with no dial values and no
    // saved call option.
    rig->clearRecords();
    boxes->clear();
    log.clear();
    rig->state.login.ctiState = 3;
    rig->state.agent.agentLevel = QStringLiteral("1");
    rig->state.closing = false;
    rig->state.dial = DialValues{};
    Reg_WriteString(REG_LOCATION, "Exten_CallOption", "");
  }
  void cleanup() { closeAll(); }

  // Each group once, in the order its first agent comes in the live list
  // (G01, G02, G01 again, ...), agents with their state texts.
  void treeFromLiveList() {
    // QPointer turns null if the dialog is deleted, so later checks can tell.
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QTreeWidget *t = d->TreeView1;
    QStringList roots;
    for (int i = 0; i < t->topLevelItemCount(); ++i) roots << t->topLevelItem(i)->text(0);
    // Each group appears once, in the order its first agent comes in the live list.
    QCOMPARE(roots, (QStringList{"상담1팀", "상담2팀"}));
    QStringList first, second;
    // Cutting each child's text at '(' leaves only the agent's name.
    for (int i = 0; i < t->topLevelItem(0)->childCount(); ++i)
      first << t->topLevelItem(0)->child(i)->text(0).section('(', 0, 0);
    for (int i = 0; i < t->topLevelItem(1)->childCount(); ++i)
      second << t->topLevelItem(1)->child(i)->text(0).section('(', 0, 0);
    QCOMPARE(first, (QStringList{"김민준", "이서연", "최수아"}));
    QCOMPARE(second, (QStringList{"강하은", "조도윤"}));
    // An agent node reads name(extension) - [ state text ].
    QCOMPARE(t->topLevelItem(0)->child(0)->text(0), QString("김민준(4001) - [ 상담대기 ]"));
    QCOMPARE(t->topLevelItem(1)->child(0)->text(0), QString("강하은(4005) - [ 내선통화중 ]"));
    QCOMPARE(t->topLevelItem(1)->child(1)->text(0), QString("조도윤(4006) - [ 폰연결끊김 ]"));
    // The group and the own agent (4001) are bold, the own agent is blue, and the group is
    // expanded.
    QVERIFY(t->topLevelItem(0)->font(0).bold());
    QTreeWidgetItem *a = t->topLevelItem(0)->child(0);
    QVERIFY(a->font(0).bold());
    QCOMPARE(a->foreground(0).color(), QColor(Qt::blue));
    QVERIFY(t->topLevelItem(0)->isExpanded());
    // nodeAgent gives the agent row behind an agent node, and null for a group node.
    QCOMPARE(d->nodeAgent(a)->strAgentID, QString("agent01"));
    QVERIFY(!d->nodeAgent(t->topLevelItem(0)));
    QCOMPARE(d->size(), QSize(341, 580));
    QCOMPARE(d->windowTitle(), QString("내선 통화 >> "));
  }

  // Every refusal leaves the dialog open with the typed number.
  void refusals_data() {
    QTest::addColumn<int>("ownState");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("lineChecked");  // the database was asked
    // Own states 5 and 7 are refused before the number is looked at.
    QTest::newRow("own state talking")
        << 5 << "4002"
        << "전화걸수 없는 상태 입니다!!" + BREAK + "잠시  후 다시 입력해 주세요!!!!" << false;
    QTest::newRow("own state ringing")
        << 7 << "4002"
        << "전화걸수 없는 상태 입니다!!" + BREAK + "잠시  후 다시 입력해 주세요!!!!" << false;
    // An empty number, the own extension and a length other than four are refused without asking
    // the database.
    QTest::newRow("empty") << 3 << ""
                           << "전화번호를 입력해 주세요!!" << false;
    QTest::newRow("own extension")
        << 3 << "4001"
        << "입력하신 내선번호는 본인 내선번호 입니다!!" + BREAK + "확인 후 다시 입력해 주세요!!!!"
        << false;
    QTest::newRow("3 digits") << 3 << "400"
                              << "입력하신 내선번호는 존재하지 않습니다!!" + BREAK +
                                     "확인 후 다시 입력해 주세요!!!!"
                              << false;
    QTest::newRow("5 digits") << 3 << "40021"
                              << "입력하신 내선번호는 존재하지 않습니다!!" + BREAK +
                                     "확인 후 다시 입력해 주세요!!!!"
                              << false;
    // 4101 passes the local checks but has no line in the database. 4005 has a line, but its agent
    // is in an extension call (state 21). Both asked the database.
    QTest::newRow("no line") << 3 << "4101"
                             << "입력하신 내선번호는 존재하지 않는 번호입니다!!!" + BREAK +
                                    "내선번호를 확인해주시고 다시 걸어주세요!!!!!"
                             << true;
    QTest::newRow("colleague in an extension call")
        << 3 << "4005"
        << "상대방이 전화를 받을수 없는 상태 입니다.!!!" + BREAK + "잠시 후  다시 걸어주세요!!!!!"
        << true;
  }
  void refusals() {
    QFETCH(int, ownState);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(bool, lineChecked);
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    // The state is set after open, so only the dial click sees it.
    rig->state.login.ctiState = ownState;
    // As a double click on a colleague puts it: never cut to four digits.
    d->ePhoneNum->setText(typed);
    // Records statements from here on. A recorded line query shows that the database was asked.
    qv::test::StatementLog statements;
    d->bMakeCall->click();
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().text, box);
    QCOMPARE(boxes->boxes().first().caption, QString("입력 오류"));
    QCOMPARE(boxes->boxes().first().flags, 0x1030u);
    QCOMPARE(!statements.last("Belmora_Cloud_CTI_AgentLINE_result").sql.isEmpty(), lineChecked);
    // A refusal leaves the dialog open and the button enabled, with no result and no dial values.
    QVERIFY(d->isVisible());
    QCOMPARE(d->result(), 0);
    QCOMPARE(d->ePhoneNum->text(), typed);
    QVERIFY(d->bMakeCall->isEnabled());
    QVERIFY(rig->state.dial.dialNumber.isEmpty());
  }

  // A free target: the dial values for the console; the dialog closes with OK.
  void dialFreeTarget_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("waiting colleague") << "4002";
    QTest::newRow("phone link lost (31)") << "4006";
    // 4006, whose agent is in state 31, still counts as free. 4100 is a line with no agent on it.
    QTest::newRow("line without an agent") << "4100";
  }
  void dialFreeTarget() {
    QFETCH(QString, typed);
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    d->ePhoneNum->setText(typed);
    // Return in the number field acts as the call button.
    QTest::keyClick(d->ePhoneNum, Qt::Key_Return);
    QCOMPARE(boxes->boxes().size(), 0);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rig->state.dial.showNumber, typed);
    QCOMPARE(rig->state.dial.dialNumber, typed);
    // The own extension 4001 becomes the caller ID. The number shown and the number dialled are
    // both the typed one.
    QCOMPARE(rig->state.dial.dialCid, QString("4001"));
  }

  void doubleClick() {
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    d->TreeView1DblClick(d->TreeView1->topLevelItem(0));  // a group: nothing
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(boxes->boxes().size(), 0);
    // An agent node fills in its extension and dials at once.
    d->TreeView1DblClick(node(d, "이서연(4002)"));
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rig->state.dial.dialNumber, QString("4002"));
  }

  // The menu only for level 6 and only on a colleague in a consultation.
  void supervisorMenu_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("nodeStart");
    QTest::addColumn<bool>("menu");
    QTest::newRow("level 6, consultation") << "6"
                                           << "최수아(4003)" << true;
    QTest::newRow("level 1, consultation") << "1"
                                           << "최수아(4003)" << false;
    QTest::newRow("level 6, waiting") << "6"
                                      << "이서연(4002)" << false;
    QTest::newRow("level 6, extension call") << "6"
                                             << "강하은(4005)" << false;
  }
  void supervisorMenu() {
    QFETCH(QString, level);
    QFETCH(QString, nodeStart);
    QFETCH(bool, menu);
    // Ringing and answering 4003 puts its agent in a consultation, shown as 상담중 in the tree.
    QVERIFY(!rig->sim.ring("4003", "01012340000", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4003"));
    rig->state.agent.agentLevel = level;
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    // The policy is set at construction from the agent level: only level "6" gets a custom menu.
    QCOMPARE(d->TreeView1->contextMenuPolicy(),
             level == "6" ? Qt::CustomContextMenu : Qt::NoContextMenu);
    QTreeWidgetItem *n = node(d, nodeStart);
    QVERIFY(n);
    // TreeView1ContextPopup returns whether the menu was offered. When it was, the target's name,
    // extension and agent ID come from that node.
    QCOMPARE(d->TreeView1ContextPopup(n), menu);
    if (menu) {
      QCOMPARE(n->text(0), QString("최수아(4003) - [ 상담중 ]"));
      QCOMPARE(d->targetName(), QString("최수아"));
      QCOMPARE(d->targetExtension(), QString("4003"));
      QCOMPARE(d->targetAgentId(), QString("agent03"));
    }
    // Ends the call and puts 4003 back to waiting, so each data row starts from the same states.
    rig->sim.hangup("4003");
    rig->sim.setAgentState("4003", 3);
  }

  // "강제 전화끊기": Yes ends the colleague's call; No sends nothing.
  void forceHangup_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(IDYES);
    QTest::newRow("no") << int(IDNO);
  }
  void forceHangup() {
    QFETCH(int, answer);
    QVERIFY(!rig->sim.ring("4003", "01012340000", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4003"));
    rig->state.agent.agentLevel = QStringLiteral("6");
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QVERIFY(d->TreeView1ContextPopup(node(d, "최수아(4003)")));
    // Clears the records, so only the menu action's requests are compared.
    rig->clearRecords();
    boxes->queueAnswer(answer);
    d->N2->trigger();
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().caption, QString("강제 전화끊기"));
    // The box lists name, agent ID and extension, then the question followed by 21 spaces.
    QCOMPARE(boxes->boxes().first().text, "상담원이름: 최수아" + BREAK + "상담원 ID  : agent03" +
                                              BREAK + "내선번호   : 4003" + BREAK +
                                              "강제로 전화를 끊으시겠습니까?" + QString(21, ' '));
    QCOMPARE(boxes->boxes().first().flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL));
    // Yes sends one forced hang-up, 21400 for agent03. No sends nothing besides the agent-list
    // requests.
    QCOMPARE(withoutAgentList(rig->sent()),
             answer == IDYES ? QStringList{CallRig::req(21400, "agent03")} : QStringList{});
    // The tree is built again whatever the answer.
    QVERIFY(rig->sent().contains(CallRig::req(22300)));  // the tree was built again
    // 4003's call ID is gone only after Yes.
    QCOMPARE(!rig->sim.agent("4003")->callId.isEmpty(), answer != IDYES);
    rig->sim.hangup("4003");
    rig->sim.setAgentState("4003", 3);
  }

  // "강제 당겨받기": own state 3, the intercept to the own extension, the
  // colleague's hang-up; the dialog closes without a call.
  void forcePickup() {
    QVERIFY(!rig->sim.ring("4003", "01012340000", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4003"));
    rig->state.agent.agentLevel = QStringLiteral("6");
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QSignalSpy rejected(d.data(), &QDialog::rejected);
    QVERIFY(d->TreeView1ContextPopup(node(d, "최수아(4003)")));
    rig->clearRecords();
    boxes->queueAnswer(IDYES);
    QElapsedTimer timer;
    timer.start();
    d->N1->trigger();
    // The pick-up takes at least 1.7 s from trigger to return.
    QVERIFY(timer.elapsed() >= 1700);
    QCOMPARE(boxes->boxes().first().caption, QString("강제 당겨받기"));
    QVERIFY(boxes->boxes().first().text.endsWith("강제로 전화를 당겨 받으시겠습니까???" +
                                                 QString(20, ' ')));
    // The order is own state 3 first, then the intercept of agent03 to 4001, and only then the
    // hang-up on agent03.
    QCOMPARE(rig->sent(),
             (QStringList{CallRig::req(21200, "3"), CallRig::req(21900, "agent03,4001"),
                          CallRig::req(21400, "agent03")}));
    // The dialog closes as rejected and leaves no dial values.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(rig->state.dial.dialNumber.isEmpty());
    rig->sim.hangup("4001");
    rig->sim.hangup("4003");
    rig->sim.setAgentState("4001", 3);
    rig->sim.setAgentState("4003", 3);
  }

  // A refused step of the forced pick-up ends it there: the colleague's call
  // is never hung up before the customer rings here, and the dialog stays.
  void forcePickupStepRefused_data() {
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("sent");
    // For each of the four result codes, a refusal at the own-state step sends only 21200. A
    // refusal at the intercept step sends 21200 and 21900. In neither case does 21400 follow.
    for (const int code : {27010, 27099, 27017, -9}) {
      QTest::addRow("own state %d", code) << 21200 << code << QList<int>{21200};
      QTest::addRow("intercept %d", code) << 21900 << code << QList<int>{21200, 21900};
    }
  }
  void forcePickupStepRefused() {
    QFETCH(int, refused);
    QFETCH(int, code);
    QFETCH(QList<int>, sent);
    QVERIFY(!rig->sim.ring("4003", "01012340000", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4003"));
    rig->state.agent.agentLevel = QStringLiteral("6");
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    QSignalSpy rejected(d.data(), &QDialog::rejected);
    QVERIFY(d->TreeView1ContextPopup(node(d, "최수아(4003)")));
    rig->clearRecords();
    // The simulator answers the chosen request code with the chosen result. The override is
    // cleared after the trigger, so the teardown requests get normal answers.
    rig->sim.setCommandResult(refused, code);
    boxes->queueAnswer(IDYES);
    d->N1->trigger();
    rig->sim.clearCommandResults();
    QList<int> codes;
    for (const sim::RequestRecord &r : rig->sim.receivedRequests()) codes << r.code;
    QCOMPARE(codes, sent);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(d && d->isVisible());
    // 4003 still has its caller, so its call goes on.
    QCOMPARE(rig->sim.agent("4003")->ani, QString("01012340000"));  // still talking
    rig->sim.hangup("4003");
    rig->sim.setAgentState("4001", 3);
    rig->sim.setAgentState("4003", 3);
  }

  // Not in a state that may dial: no pick-up at all.
  void forcePickupRefusedWhileBusy() {
    rig->state.agent.agentLevel = QStringLiteral("6");
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    rig->clearRecords();
    // Own state 4, set after open. The pick-up shows no box and sends no request.
    rig->state.login.ctiState = 4;
    d->N1->trigger();
    QCOMPARE(boxes->boxes().size(), 0);
    QCOMPARE(rig->sent(), QStringList());
  }

  // A refused agent-list request: the server's text, the closing flag.
  void agentListRefused() {
    // The constructor asks under an extension that is not logged in. The real extension is
    // restored right after.
    rig->state.login.exten = QStringLiteral("4999");  // not logged in there
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    rig->state.login.exten = QStringLiteral("4001");
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().caption, QString("오류"));
    QVERIFY(!boxes->boxes().first().text.isEmpty());
    // The refusal sets the closing flag through the beginClose link.
    QVERIFY(rig->state.closing);
    QCOMPARE(d->TreeView1->topLevelItemCount(), 0);
  }

  // The wait for the reply keeps handling messages; 150 rounds, then the log
  // line; the closing flag ends it at once.
  void waitForTheReply_data() {
    QTest::addColumn<bool>("closeMeanwhile");
    QTest::newRow("no reply") << false;
    QTest::newRow("closing") << true;
  }
  void waitForTheReply() {
    QFETCH(bool, closeMeanwhile);
    TfrmExtension_MakeCall_MV36::Links l = links();
    l.agentList = [] { return 1; };  // accepted, but no reply arrives
    int ticks = 0;
    // A 20 ms timer can only fire while the wait handles events. At least four ticks prove that it
    // does.
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
      ++ticks;
      // The closing flag is set at the fifth tick, about 100 ms into the wait.
      if (closeMeanwhile && ticks == 5) rig->state.closing = true;
    });
    tick.start(20);
    QElapsedTimer timer;
    timer.start();
    QPointer<TfrmExtension_MakeCall_MV36> d = new TfrmExtension_MakeCall_MV36(rig->state, l);
    const qint64 took = timer.elapsed();
    QVERIFY(ticks >= 4);  // the timer ran during the wait
    if (closeMeanwhile) {
      // The closing flag ends the wait in under 1 s, before the loop line is logged. With no reply
      // at all, the wait lasts at least 1.4 s and logs the line.
      QVERIFY(took < 1000);
      QVERIFY(!log.contains(">>>>>>>>>>>>> 조직도Loop >>>>>>>>>"));
    } else {
      QVERIFY(took >= 1400);
      QVERIFY(log.contains(">>>>>>>>>>>>> 조직도Loop >>>>>>>>>"));
    }
    delete d.data();
  }

  // Centred at first; after a close where it was left.
  void place() {
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Opens centred: the screen centre minus half the 341×580 size, which is (170, 290).
    QCOMPARE(d->pos(), screen.center() - QPoint(341 / 2, 580 / 2));
    d->move(40, 30);
    QTRY_COMPARE(d->pos(), QPoint(40, 30));
    rig->state.modeText = MODE_MAKECALL_AGENT;
    // The first hot spot closes the dialog, clears the mode text and saves the place. The test
    // expects 30 under Exten_CallX and 40 under Exten_CallY.
    d->HotSpotImage1->hotSpotClick(d->HotSpotImage1->hotSpots().first());
    QCOMPARE(rig->state.modeText, QString());
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "Exten_CallX"), 30);
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "Exten_CallY"), 40);
    // A new dialog opens where the last one was left.
    QPointer<TfrmExtension_MakeCall_MV36> again = open();
    QCOMPARE(again->pos(), QPoint(40, 30));
  }

  // Mode 2 of the console: 18 first, then the extension with the own
  // extension as caller ID; cancelled, back to 3.
  void consoleMode2_data() {
    QTest::addColumn<bool>("dial");
    QTest::newRow("dial") << true;
    QTest::newRow("cancel") << false;
  }
  void consoleMode2() {
    QFETCH(bool, dial);
    QWidget console;
    ConsoleDial::Links cl;
    cl.log = [this](const QString &t) { log << t; };
    cl.dataModule = [this] { return dm.get(); };
    cl.cti = [this] { return rig->cti.get(); };
    cl.setModeText = [this](const QString &m) { rig->calls->setModeText(m); };
    cl.setDialValues = [this](const DialValues &d) { rig->calls->setDialValues(d); };
    cl.expectAgentList = [this] { rig->dispatch->expectAgentList(); };
    ConsoleDial windows(rig->state, &console, cl);
    // The rig's call controls reach the extension dialog through ConsoleDial. rebuild applies the
    // changed hook.
    rig->callHooks.extensionTree = [&] { return windows.extensionTree(); };
    rig->rebuild();
    // Runs from the event loop inside bAgent_List_StateClick, which waits while the dialog is up.
    // It waits for the dialog to show, then dials 4002 or cancels.
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(windows.extensionDialog() && windows.extensionDialog()->isVisible());
      if (dial) {
        windows.extensionDialog()->ePhoneNum->setText("4002");
        windows.extensionDialog()->bMakeCall->click();
      } else {
        windows.extensionDialog()->reject();
      }
    });
    rig->calls->bAgent_List_StateClick();
    // Dial: state 18, then 22100 with the own extension, then 22200 for 4002. Cancel: state 18,
    // then back to 3.
    if (dial)
      QCOMPARE(withoutAgentList(rig->sent()),
               (QStringList{CallRig::req(21200, "18"), CallRig::req(22100, "4001"),
                            CallRig::req(22200, "4002,4,1,3")}));
    else
      QCOMPARE(withoutAgentList(rig->sent()),
               (QStringList{CallRig::req(21200, "18"), CallRig::req(21200, "3")}));
    // The hook is removed and rebuilt, so later tests do not reach this ConsoleDial, which lives
    // on the stack.
    rig->callHooks.extensionTree = nullptr;
    rig->rebuild();
    rig->sim.hangup("4001");
    rig->sim.hangup("4002");
    rig->sim.setAgentState("4001", 3);
    rig->sim.setAgentState("4002", 3);
  }

  void screenshot() {
    const QString out = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // Runs only when QV_SCREENSHOT_DIR names a directory.
    if (out.isEmpty()) QSKIP("QV_SCREENSHOT_DIR not set");
    QPointer<TfrmExtension_MakeCall_MV36> d = open();
    d->ePhoneNum->setText("4002");
    QVERIFY(QTest::qWaitForWindowExposed(d.data()));
    QVERIFY(d->grab().save(out + "/extension_makecall.png"));
  }
};

QTEST_MAIN(TestExtensionMakeCall)
#include "tst_extension_makecall.moc"
