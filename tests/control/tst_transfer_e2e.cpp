// Transfers end to end: two controls loaded as a host loads them, agent01 on
// 4001 and agent02 on 4002 logged in against the simulator and the fixture
// database. agent01 transfers his customer to agent02 through the strip's
// "호전환" and the transfer dialog; and a DB-routing call goes to a branch,
// after which the console asks to store the routing and stores it.
#include <QtTest>

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/registry.h"
#include "platform/widgets/TileList.h"
#include "tests/control/LoginE2E.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;

namespace {

constexpr int TRANSFER = 21700, CHANGE_STATE = 21200;
const QString KEY = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
const QString CUSTOMER = QStringLiteral("01066667777");

QWidget *openDialog() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmCTITransfer_MV36") && w->isVisible()) return w;
  return nullptr;
}

QStringList args(const test::FiredEvent &ev) {
  QStringList out;
  for (const QVariant &v : ev.args) out << v.toString();
  return out;
}

}  // namespace

class tst_transfer_e2e : public QObject {
  Q_OBJECT

  test::LoginE2E e;

  QStringList texts(int code) const {
    QStringList out;
    for (const sim::RequestRecord &r : e.requests(code)) out << r.text;
    return out;
  }
  template <class T>
  static T *child(QWidget *w, const char *name) {
    return w->findChild<T *>(QString::fromLatin1(name));
  }
  // Presses the strip's "호전환" of the control; `inDialog` runs while the
  // modal dialog is up. False when the dialog did not show.
  static bool transferWith(ControlFixture &f, const std::function<void(QWidget *)> &inDialog) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      if (!QTest::qWaitFor([] { return openDialog() != nullptr; }, 10000)) return;
      shown = true;
      inDialog(openDialog());
    });
    child<QPushButton>(f.widget(), "bAgent_Transfer")->click();
    return shown;
  }

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() {
    registry::deleteKey(registry::Root::CurrentUser, KEY);
    QVERIFY(e.setUpTest("200"));
    e.sim->setQueueInterval(0);
  }
  void cleanup() { e.sim.reset(); }

  // agent01 talks with a customer and transfers him to agent02 (double click
  // on agent02 in the tree, then "호전환 완료"): agent02's phone rings with
  // the customer, agent01's call ends, each host hears of it.
  void customerGoesToColleague() {
    auto a = e.loggedIn("agent01", "4001");
    QVERIFY(a);
    auto b = e.loggedIn("agent02", "4002");
    QVERIFY(b);
    QVERIFY(e.sim->setAgentState("4002", 3));
    QVERIFY(!e.sim->ring("4001", CUSTOMER, "0215881001").isEmpty());
    QTRY_COMPARE(a->eventsOf(dispid::OnRX730_Ring).size(), 1);
    child<QPushButton>(a->widget(), "bAnswer")->click();
    QTRY_COMPARE(e.sim->agent("4001")->state, 4);
    QTest::qWait(300);  // the state event reaches the console
    e.sim->clearReceivedRequests();

    test::MsgBoxRecorder box;
    QString tree;
    const bool shown = transferWith(*a, [&](QWidget *d) {
      auto *t = child<QTreeWidget>(d, "TreeView1");
      QTreeWidgetItem *target = nullptr;
      for (int g = 0; g < t->topLevelItemCount(); ++g)
        for (int i = 0; i < t->topLevelItem(g)->childCount(); ++i) {
          QTreeWidgetItem *n = t->topLevelItem(g)->child(i);
          tree += n->text(0) + ";";
          if (n->text(0).startsWith(QStringLiteral("이서연(4002)"))) target = n;
        }
      if (!target) return;
      t->itemDoubleClicked(target, 0);
      auto *done = child<QPushButton>(d, "bTransferDone");
      if (!QTest::qWaitFor([&] { return done->isEnabled(); }, 3000)) return;
      done->click();
    });
    QVERIFY(shown);
    QVERIFY2(tree.contains(QStringLiteral("이서연(4002) - [ 상담대기 ]")), qPrintable(tree));
    QVERIFY2(tree.contains(QStringLiteral("김민준(4001) - [ 상담중 ]")), qPrintable(tree));
    QVERIFY(!openDialog());
    QCOMPARE(texts(TRANSFER), QStringList{"21700,dk01,agent01,4001,4002,1"});
    QTRY_COMPARE(b->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(args(b->eventsOf(dispid::OnRX730_Ring)[0]).value(1), CUSTOMER);
    QTRY_COMPARE(a->eventsOf(dispid::OnRX730_Hangup).size(), 1);
    // agent02 answers by himself (his automatic answer is on).
    QTRY_COMPARE_WITH_TIMEOUT(e.sim->agent("4002")->state, 4, 5000);
    QCOMPARE(e.sim->agent("4002")->ani, CUSTOMER);
    // No branch was chosen: no routing question; the only state change is
    // agent01's own after-call work at the call end (his automatic return to
    // waiting is on).
    QCOMPARE(box.boxes().size(), 0);
    QCOMPARE(texts(CHANGE_STATE), QStringList{"21200,dk01,agent01,4001,15"});
  }

  // "돌려주기" on agent02's tile of the state board opens the transfer dialog
  // preset to agent02's extension and the call's dialled number.
  void boardHandsCustomerBack() {
    auto a = e.loggedIn("agent01", "4001");
    QVERIFY(a);
    auto b = e.loggedIn("agent02", "4002");
    QVERIFY(b);
    QVERIFY(e.sim->setAgentState("4002", 3));
    QVERIFY(!e.sim->ring("4001", CUSTOMER, "0215881002").isEmpty());
    QTRY_COMPARE(a->eventsOf(dispid::OnRX730_Ring).size(), 1);
    child<QPushButton>(a->widget(), "bAnswer")->click();
    QTRY_COMPARE(e.sim->agent("4001")->state, 4);
    QTRY_VERIFY(child<QAbstractButton>(a->widget(), "bAgent_State")->text().contains("상담중"));
    QWidget *board = a->widget()->findChild<QWidget *>("frmCTI_Agent_State");
    QVERIFY(board);
    auto *tiles = board->findChild<TileList *>("AdvSmoothTileList1");
    QVERIFY(tiles);
    int tile = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (int t = 0; t < tiles->count(); ++t)
            if (tiles->content(t).contains(QStringLiteral("이서연"))) tile = t;
          return tile >= 0;
        }(),
        10000);
    const QPoint p = tiles->tileRect(tile).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, p, tiles->mapToGlobal(p));
    QApplication::sendEvent(tiles, &menu);
    auto *pmTransfer = board->findChild<QAction *>("pmTransfer");
    QVERIFY(pmTransfer && pmTransfer->isVisible());
    board->findChild<QMenu *>("AdvPopupMenu1")->hide();
    e.sim->clearReceivedRequests();

    QString preset;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      if (!QTest::qWaitFor([] { return openDialog() != nullptr; }, 10000)) return;
      shown = true;
      QWidget *d = openDialog();
      preset = child<QLineEdit>(d, "ePhoneNum")->text() + "/" + child<QLineEdit>(d, "eCID")->text();
      child<QPushButton>(d, "bMakeCall")->click();
      auto *done = child<QPushButton>(d, "bTransferDone");
      if (!QTest::qWaitFor([&] { return done->isEnabled(); }, 3000)) return;
      done->click();
    });
    pmTransfer->trigger();
    QVERIFY(shown);
    QCOMPARE(preset, QString("4002/0215881002"));
    QCOMPARE(texts(TRANSFER), QStringList{"21700,dk01,agent01,4001,4002,1"});
    QTRY_COMPARE(b->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(args(b->eventsOf(dispid::OnRX730_Ring)[0]).value(1), CUSTOMER);
  }

  // A double click on the queue list's "대기고객" line asks for the waiting
  // customers; the next queue information opens them, and a press on a row
  // picks that customer's call up: it rings at the agent.
  void waitingCustomerPickedUp() {
    auto a = e.loggedIn("agent01", "4001");
    QVERIFY(a);
    QVERIFY(e.sim->setAgentState("4001", 3));
    e.sim->setQueue("dk01", {{"", "01040400001", "0215881001", "15881001", {"agent03"}, 0, false},
                             {"", "01040400002", "0215881003", "15881003", {"agent03"}, 0, false}});
    e.sim->setQueueInterval(300);
    auto *list = child<QListWidget>(a->widget(), "lbMonitor");
    QTRY_VERIFY(list->count() == 3 && list->item(0)->text().contains("대기고객:  02 명"));
    QTest::qWait(700);
    QWidget *d = nullptr;
    auto findDialog = [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmIntercept_MV36") && w->isVisible()) d = w;
      return d != nullptr;
    };
    QVERIFY(!findDialog());  // not asked for, not shown by itself
    list->itemDoubleClicked(list->item(0));
    QTRY_VERIFY(findDialog());
    auto *grid = child<QTableWidget>(d, "adsg_CIDList");
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, 2)->text(), QString("01040400002"));
    e.sim->clearReceivedRequests();
    grid->cellWidget(0, 1)->findChild<QPushButton *>()->click();
    QCOMPARE(texts(22400), QStringList{"22400,dk01,agent01,4001,agent01,01040400002,agent01"});
    QTRY_COMPARE(a->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(args(a->eventsOf(dispid::OnRX730_Ring)[0]).value(1), QString("01040400002"));
    QCOMPARE(e.sim->queue("dk01").size(), 1);
  }

  // A call of the DB-routing service goes to a branch (double click on its
  // row); after the dialog the console asks whether this customer is always
  // to go there, and on yes stores it through the data module.
  void branchRoutingIsStored() {
    QVERIFY(
        test::sqlExec("DELETE FROM tb_buz_customer_info WHERE comp_id = 'dk01' AND "
                      "customer_id = :c",
                      {{"c", CUSTOMER}}));
    auto a = e.loggedIn("agent01", "4001");
    QVERIFY(a);
    QVERIFY(!e.sim->ring("4001", CUSTOMER, "0215881006").isEmpty());
    QTRY_COMPARE(a->eventsOf(dispid::OnRX730_Ring).size(), 1);
    child<QPushButton>(a->widget(), "bAnswer")->click();
    QTRY_COMPARE(e.sim->agent("4001")->state, 4);
    QTest::qWait(300);  // the state event reaches the console
    e.sim->clearReceivedRequests();
    test::MsgBoxRecorder box(IDYES);
    const bool shown = transferWith(*a, [&](QWidget *d) {
      auto *pages = child<QTabWidget>(d, "PageControl1");
      pages->setCurrentIndex(2);
      auto *g = child<QTableWidget>(d, "adsg_DBRout");
      if (g->rowCount() < 3) return;
      g->cellClicked(2, 0);  // 대전 둔산지점
      g->cellDoubleClicked(2, 0);
      auto *done = child<QPushButton>(d, "bTransferDone");
      if (!QTest::qWaitFor([&] { return done->isEnabled(); }, 3000)) return;
      done->click();
    });
    QVERIFY(shown);
    QCOMPARE(texts(TRANSFER), QStringList{"21700,dk01,agent01,4001,0423453001,1"});
    QCOMPARE(box.boxes().size(), 1);
    QCOMPARE(box.boxes()[0].caption, QString("Call 라우팅 저장 안내"));
    QCOMPARE(box.boxes()[0].text,
             QString("고객 전화번호 \"%1\" 를 항상 \"대전 둔산지점\" (쪽)으로 Call 라우팅 "
                     "하시겠습니까?")
                 .arg(CUSTOMER));
    // agent01's call end asks for after-call work by itself (his automatic
    // return to waiting is on); the routing question is framed by 15 and 3.
    QCOMPARE(texts(CHANGE_STATE).mid(texts(CHANGE_STATE).size() - 2),
             QStringList({"21200,dk01,agent01,4001,15", "21200,dk01,agent01,4001,3"}));

    const auto rows = test::sqlRows(
        "SELECT cti_q_exten, customer_name, customer_type, u_user, cti_branch_code, d_yn FROM "
        "tb_buz_customer_info WHERE comp_id = 'dk01' AND customer_id = :c",
        {{"c", CUSTOMER}});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("cti_q_exten"), QString("5006"));
    QCOMPARE(rows[0].text("customer_name"), CUSTOMER);
    QCOMPARE(rows[0].text("cti_branch_code"), QString("301"));
    QCOMPARE(rows[0].text("d_yn"), QString("N"));
    // The arguments in the order the call names them: the agent ID third
    // (customer type), "3" last (user).
    QCOMPARE(rows[0].text("customer_type"), QString("agent01"));
    QCOMPARE(rows[0].text("u_user"), QString("3"));
    QVERIFY(
        test::sqlExec("DELETE FROM tb_buz_customer_info WHERE comp_id = 'dk01' AND "
                      "customer_id = :c",
                      {{"c", CUSTOMER}}));
  }
};

QTEST_MAIN(tst_transfer_e2e)
#include "tst_transfer_e2e.moc"
