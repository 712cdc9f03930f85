// The waiting customers against the simulator: the rows the console writes
// from the queue information, the pick-up sequence (hang up first in a call,
// the recording refusal, the random wait, Intercept_Qx, "Intercept_Wait"),
// the guard against a second press, the place it keeps and closing.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "common/uUtil.h"
#include "console/ConsoleWaiting.h"
#include "data/uUserClass.h"
#include "tests/console/CallRig.h"
#include "tests/support/TestEnv.h"
#include "views/uIntercept.h"

using namespace qv;
using test::CallRig;

namespace {
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
constexpr int HANGUP = 21300, INTERCEPT = 22400;
const QString FIRST = QStringLiteral("01011110001");
const QString SECOND = QStringLiteral("01022220002");

QPushButton *rowButton(TfrmIntercept_MV36 *d, int row, int col) {
  QWidget *holder = d->adsg_CIDList->cellWidget(row, col);
  return holder ? holder->findChild<QPushButton *>() : nullptr;
}

void screenshot(QWidget *w, const QString &name) {
  const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name);
}
}  // namespace

class TestIntercept : public QObject {
  Q_OBJECT
  std::unique_ptr<CallRig> rig;
  std::unique_ptr<ConsoleWaiting> waiting;
  int draw = 0;

  QList<int> codes() const {
    QList<int> out;
    for (const sim::RequestRecord &r : rig->sim.receivedRequests()) out << r.code;
    return out;
  }
  static QString interceptReq(const QString &ani) {
    return QStringLiteral("22400,dk01,agent01,4001,agent01,%1,agent01").arg(ani);
  }
  // The site's queue as the server publishes it, given to the console.
  void queueInfo() {
    QStringList f;
    for (const sim::QueuedCall &q : rig->sim.queue("dk01"))
      f << q.dnis << q.ani << q.serviceNo << "dk01-agent01";
    rig->state.queue.waitingCustomers = int(rig->sim.queue("dk01").size());
    rig->send(WM_USER + 30011, "," + f.join(','));
  }
  TfrmIntercept_MV36 *dialog() const { return waiting->dialog(); }

 private slots:
  void initTestCase() { test::isolate(); }
  void init() {
    rig = std::make_unique<CallRig>();
    rig->dispatchHooks.closeWaitingDialog = [this] { waiting->close(); };
    rig->dispatchHooks.showWaitingDialog = [this](const QList<WaitingCustomerRow> &rows,
                                                  int calls) { waiting->show(rows, calls); };
    QVERIFY(rig->start());
    waiting = std::make_unique<ConsoleWaiting>(rig->state, nullptr, *rig->cti,
                                               [this](const QString &t) { rig->logs << t; });
    draw = 0;
    waiting->setDraw([this] { return draw; });
    waiting->connect(*rig->dispatch, *rig->calls);
    auto dir = std::make_shared<TMyCollection>();
    dir->AddParameter("5001", "0215881001", "15881001", "대리운전 본사", "", "N", "", 0x00FFFF, "0",
                      "1001");
    dir->AddParameter("5002", "0215881002", "15881002", "퀵서비스", "", "N", "", 0xFFFF00, "0",
                      "1002");
    serviceDirectory().publish(dir);
    rig->state.login.ctiState = 3;
    rig->state.settings.waitCallAutoDisplay = true;
    rig->sim.setQueue("dk01", {{"", FIRST, "0215881001", "15881001", {"agent01"}, 0, false},
                               {"", SECOND, "0215881002", "15881002", {"agent01"}, 0, false}});
    Reg_WriteString(REG_LOCATION, "WaitCallOption", QString());
    rig->clearRecords();
  }
  void cleanup() {
    waiting.reset();
    rig.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void waitMs_data() {
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("ms");
    QTest::newRow("0 taken as 1") << 0 << 100;
    QTest::newRow("1") << 1 << 100;
    QTest::newRow("5") << 5 << 500;
    QTest::newRow("8") << 8 << 800;
  }
  void waitMs() {
    QFETCH(int, draw);
    QFETCH(int, ms);
    QCOMPARE(interceptWaitMs(draw), ms);
  }

  // The queue information opens the dialog: last waiting call first, the
  // service's name and colour, a button per number, the count.
  void rowsFromQueue() {
    queueInfo();
    QVERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QTableWidget *g = dialog()->adsg_CIDList;
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->item(0, 0)->text(), QString("퀵서비스"));
    QCOMPARE(g->item(0, 0)->background().color(), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(rowButton(dialog(), 0, 1)->text(), QString("15881002"));
    QCOMPARE(rowButton(dialog(), 0, 2)->text(), SECOND);
    QCOMPARE(rowButton(dialog(), 0, 2)->size(), QSize(100, 20));
    QCOMPARE(g->item(1, 0)->text(), QString("대리운전 본사"));
    QCOMPARE(rowButton(dialog(), 1, 2)->text(), FIRST);
    QCOMPARE(dialog()->Label1->text(), QString(" - (2)"));
    QCOMPARE(dialog()->Label2->text(), QString("받으실 번호 버튼을 한번만 클릭해 주세요."));
    QCOMPARE(dialog()->size(), QSize(342, 286));
    screenshot(dialog(), "intercept_dialog.png");
    // The phone link is lost: the dialog goes.
    QPointer<TfrmIntercept_MV36> d = dialog();
    rig->send(WM_USER + 30005, ",30005,31");
    QVERIFY(!d || !d->isVisible());
  }

  // Either button of a row asks for that row's customer; the request is
  // accepted and the console waits for the call, which rings.
  void bothButtonsSendCustomer_data() {
    QTest::addColumn<int>("col");
    QTest::newRow("service number button") << 1;
    QTest::newRow("customer number button") << 2;
  }
  void bothButtonsSendCustomer() {
    QFETCH(int, col);
    queueInfo();
    QPointer<TfrmIntercept_MV36> d = dialog();
    rig->clearRecords();
    draw = 3;
    rowButton(d, 1, col)->click();
    QCOMPARE(rig->sent(), QStringList{interceptReq(FIRST)});
    QVERIFY(rig->logs.contains("[Intercept]Sleep Time:300"));
    QVERIFY(rig->logs.contains(QString("당겨받기시작 ==> %1[agent01]").arg(FIRST)));
    QVERIFY(rig->logs.contains(">>>>>>>>>>>>>>>>[bIntercept]Intercept22222::::::True"));
    QVERIFY(rig->state.flags.interceptWait);
    QVERIFY(rig->state.flags.interceptBusy);
    QCOMPARE(rig->state.modeText, MODE_INTERCEPT_WAIT);
    QVERIFY(!d || !d->isVisible());
    QCOMPARE(rig->sim.agent("4001")->state, 7);
    QCOMPARE(rig->sim.agent("4001")->ani, FIRST);
  }

  // In a call the first press only hangs up (after the agent agrees); the
  // second press picks the call up. "No" hangs nothing up.
  void inCallFirstPressHangsUp_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("answer");
    QTest::newRow("state 4, yes") << 4 << int(IDYES);
    QTest::newRow("state 24, yes") << 24 << int(IDYES);
    QTest::newRow("state 4, no") << 4 << int(IDNO);
  }
  void inCallFirstPressHangsUp() {
    QFETCH(int, state);
    QFETCH(int, answer);
    QVERIFY(!rig->sim.ring("4001", "01033330003", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4001"));
    rig->state.settings.waitCallAutoDisplayBusy = false;  // the list shows in a call
    rig->state.login.ctiState = state;
    queueInfo();
    QPointer<TfrmIntercept_MV36> d = dialog();
    QVERIFY(d);
    rig->clearRecords();
    test::MsgBoxRecorder box(answer);
    rowButton(d, 0, 2)->click();
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].caption, QString("당겨받기 안내"));
    QCOMPARE(box.boxes()[0].text,
             QString("현재 통화중인 콜을 끊고 다시 당겨겨받으셔야 합니다\r\n\r\n"
                     "현재 통화중인 콜을 끊으시겠습니까?"));
    QCOMPARE(box.boxes()[0].flags,
             unsigned(MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL | MB_TOPMOST));
    QVERIFY(rig->state.flags.interceptBusy);
    QVERIFY(d && d->isVisible());
    if (answer == IDNO) {
      QCOMPARE(codes(), QList<int>());
      return;
    }
    QCOMPARE(codes(), QList<int>{HANGUP});
    QVERIFY(rig->logs.contains(">>>>>>>>>>>>>>>>[bIntercept]Intercept::::::True"));
    // Hung up: the second press picks the customer up.
    rig->state.login.ctiState = 15;
    rig->clearRecords();
    rowButton(d, 0, 2)->click();
    QCOMPARE(rig->sent(), QStringList{interceptReq(SECOND)});
  }

  // A hang-up that is not done (no reply, or any result but 27000) shows the
  // failure; the dialog stays for another try.
  void hangupFailureShown_data() {
    QTest::addColumn<int>("code");  // 0: no reply
    QTest::newRow("no reply") << 0;
    QTest::newRow("27011 refused") << 27011;
    QTest::newRow("27099") << 27099;
    QTest::newRow("unknown code") << 27017;
    QTest::newRow("unusable reply") << -9;
  }
  void hangupFailureShown() {
    QFETCH(int, code);
    QVERIFY(!rig->sim.ring("4001", "01033330003", "0215881001").isEmpty());
    QVERIFY(rig->sim.answer("4001"));
    rig->state.settings.waitCallAutoDisplayBusy = false;
    rig->state.login.ctiState = 4;
    queueInfo();
    if (code == 0) {
      for (int port : rig->sim.requestPorts()) QVERIFY(rig->sim.dropReplies(port, true));
    } else {
      rig->sim.setCommandResult(HANGUP, code);
    }
    test::MsgBoxRecorder box(IDYES);
    rowButton(dialog(), 0, 2)->click();
    QCOMPARE(box.boxes().size(), 2);
    QCOMPARE(box.boxes()[1].text, QString("전화끊기 실패!!     "));
    QCOMPARE(box.boxes()[1].caption, QString("실패!"));
    QVERIFY(dialog()->isVisible());
    QVERIFY(rig->state.flags.interceptBusy);
    if (code != 0) QVERIFY(!rig->sim.agent("4001")->callId.isEmpty());  // nothing hung up
  }

  // Listening to a recording: only the message, nothing sent.
  void recordingPlays() {
    rig->state.login.ctiState = 25;
    queueInfo();
    rig->clearRecords();
    test::MsgBoxRecorder box;
    rowButton(dialog(), 1, 1)->click();
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].caption, QString("실패!"));
    QCOMPARE(box.boxes()[0].text,
             QString("현재 녹음 청취 중 입니다.\r\n\r\n녹음 청취를 취소해주세요"));
    QCOMPARE(codes(), QList<int>());
    QVERIFY(dialog()->isVisible());
  }

  // A press during the wait of the first does nothing: one request only.
  void secondPressDoesNothing() {
    queueInfo();
    QPointer<TfrmIntercept_MV36> d = dialog();
    rig->clearRecords();
    draw = 8;
    QPushButton *other = rowButton(d, 0, 2);
    bool pressedDuringWait = false;
    QTimer::singleShot(200, other, [&] {
      pressedDuringWait = TfrmIntercept_MV36::busy();
      other->click();
    });
    rowButton(d, 1, 2)->click();
    QVERIFY(pressedDuringWait);
    QCOMPARE(rig->sent(), QStringList{interceptReq(FIRST)});
    QVERIFY(!TfrmIntercept_MV36::busy());
  }

  // A pick-up that is not done (no reply, a refusal, an unknown or unusable
  // result): the list is asked for again, the flags drop, no pick-up waits.
  void pickUpNotAccepted_data() {
    QTest::addColumn<int>("code");  // 0: no reply
    QTest::newRow("no reply") << 0;
    QTest::newRow("27013 call gone") << 27013;
    QTest::newRow("27005 busy") << 27005;
    QTest::newRow("27099") << 27099;
    QTest::newRow("unknown code") << 27017;
    QTest::newRow("unusable reply") << -9;
  }
  void pickUpNotAccepted() {
    QFETCH(int, code);
    queueInfo();
    QPointer<TfrmIntercept_MV36> d = dialog();
    if (code == 0) {
      for (int port : rig->sim.requestPorts()) QVERIFY(rig->sim.dropReplies(port, true));
    } else {
      rig->sim.setCommandResult(INTERCEPT, code);
    }
    rig->state.flags.interceptWait = true;  // as selecting waiting left it
    rowButton(d, 0, 2)->click();
    QVERIFY(rig->logs.contains(">>>>>>>>>>>>>>>>[bIntercept] 당겨받기 실패!!"));
    QVERIFY(rig->state.flags.showWaitingCustomers);
    QVERIFY(!rig->state.flags.interceptBusy);
    QVERIFY(!rig->state.flags.interceptWait);
    QVERIFY(rig->state.modeText.isEmpty());
    QVERIFY(!d || !d->isVisible());
    QCOMPARE(rig->state.login.ctiState, 3);
    if (code != 0) QCOMPARE(rig->sim.queue("dk01").size(), 2);  // both still wait
  }

  // Closing stores the place; at the screen's corner only the option.
  void closingPlace_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::newRow("somewhere") << QPoint(70, 90) << 90 << 70;
    QTest::newRow("corner") << QPoint(0, 0) << 11 << 22;
  }
  void closingPlace() {
    QFETCH(QPoint, at);
    QFETCH(int, top);
    QFETCH(int, left);
    Reg_WriteInteger(REG_LOCATION, "WaitCallX", 11);
    Reg_WriteInteger(REG_LOCATION, "WaitCallY", 22);
    queueInfo();
    dialog()->move(at);
    rig->state.flags.showWaitingCustomers = true;
    dialog()->close();
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "WaitCallX"), top);
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "WaitCallY"), left);
    QCOMPARE(Reg_ReadString(REG_LOCATION, "WaitCallOption"), QString("2"));
    QVERIFY(!rig->state.flags.showWaitingCustomers);
    QVERIFY(!waiting->dialog());
    // The next one opens at the stored place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    queueInfo();
    QCOMPARE(dialog()->pos(), QPoint(left, top));
    QVERIFY(rig->logs.contains(QString(">Intercept Top: %1, Left: %2").arg(top).arg(left)));
  }

  void doubleClickExplains() {
    queueInfo();
    test::MsgBoxRecorder box;
    dialog()->adsg_CIDList->cellDoubleClicked(0, 0);
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].text,
             QString("받으시려는\r\n\r\n서비스 번호 혹은 고객번호 버튼을  \r\n\r\n한번만 클릭해 "
                     "주세요!!!"));
    QCOMPARE(box.boxes()[0].caption, QString("당겨받기 안내"));
  }
};

QTEST_MAIN(TestIntercept)
#include "tst_intercept.moc"
