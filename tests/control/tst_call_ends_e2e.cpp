// Every call's end reaches the host once, answered or not: the control loaded
// as a host loads it, popups on with automatic closing, the agent logged in
// against the simulator and the fixture database.
#include <QtTest>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/registry.h"
#include "server/cti_sim/CallLogWriter.h"
#include "tests/cti_sim/CallLogAccount.h"
#include "tests/control/LoginE2E.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;

namespace {

const QString KEY = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");

QList<QWidget *> popupWindows(bool visibleOnly) {
  QList<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmRingPopup_MV36") && (!visibleOnly || w->isVisible()))
      out << w;
  return out;
}

QWidget *transferDialog() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmCTITransfer_MV36") && w->isVisible()) return w;
  return nullptr;
}

template <class T>
T *child(QWidget *w, const char *name) {
  return w->findChild<T *>(QString::fromLatin1(name));
}

}  // namespace

class tst_call_ends_e2e : public QObject {
  Q_OBJECT

  test::LoginE2E e;
  std::unique_ptr<sim::CallLogWriter> writer;

  // The strip's "호전환" to agent02 (double click in the tree, then
  // "호전환 완료"); false when the dialog did not get that far.
  static bool transferToColleague(ControlFixture &f) {
    bool done = false;
    QTimer::singleShot(0, [&] {
      if (!QTest::qWaitFor([] { return transferDialog() != nullptr; }, 10000)) return;
      QWidget *d = transferDialog();
      auto *t = child<QTreeWidget>(d, "TreeView1");
      for (int g = 0; g < t->topLevelItemCount(); ++g)
        for (int i = 0; i < t->topLevelItem(g)->childCount(); ++i) {
          QTreeWidgetItem *n = t->topLevelItem(g)->child(i);
          if (!n->text(0).startsWith(QStringLiteral("이서연(4002)"))) continue;
          t->itemDoubleClicked(n, 0);
          auto *finish = child<QPushButton>(d, "bTransferDone");
          if (!QTest::qWaitFor([&] { return finish->isEnabled(); }, 3000)) return;
          finish->click();
          done = true;
          return;
        }
    });
    child<QPushButton>(f.widget(), "bAgent_Transfer")->click();
    return done;
  }

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() {
    registry::deleteKey(registry::Root::CurrentUser, KEY);
    QVERIFY(registry::writeString(registry::Root::CurrentUser, KEY + "\\LoginInfo",
                                  "CALL_POPUP_YN", "Y"));
    QVERIFY(registry::writeString(registry::Root::CurrentUser, KEY + "\\LoginInfo",
                                  "CALL_POPUP_AUTO_CLOSE", "Y"));
    QVERIFY(e.setUpTest("200"));
    e.sim->setQueueInterval(0);
  }
  void cleanup() {
    e.sim.reset();
    writer.reset();
    for (QWidget *w : popupWindows(false)) delete w;
  }

  // With the simulator writing the call log as a site's server does, a ring
  // shows in the customer log view within its refresh, as ringing, and its
  // end follows once the call is over.
  void ringShowsInLogView() {
    writer = std::make_unique<sim::CallLogWriter>(test::callLogAccount());
    e.sim->setCallLogSink([w = writer.get()](const sim::CallLogEvent &ev) { w->write(ev); });
    test::MsgBoxRecorder boxes;
    auto f = e.loggedIn();
    QVERIFY(f);
    auto *grid = child<QTableWidget>(f->widget(), "adsg_CustomerLog");
    QVERIFY(grid);
    const QString caller = QStringLiteral("01091919191");
    QString callId;
    QVERIFY(QTest::qWaitFor(
        [&] {
          callId = e.sim->ring("4001", caller, "0215881002");
          return !callId.isEmpty();
        },
        15000));
    const auto rowOf = [&]() -> int {
      for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 2) && grid->item(r, 2)->text() == caller && grid->item(r, 11) &&
            grid->item(r, 11)->text() == callId)
          return r;
      return -1;
    };
    // The idle refresh is 10 s (the demo site's option).
    QTRY_VERIFY_WITH_TIMEOUT(rowOf() >= 0, 15000);
    QCOMPARE(grid->item(rowOf(), 5)->text(), QStringLiteral("링~~~"));
    QCOMPARE(grid->item(rowOf(), 3)->text(), QStringLiteral("퀵서비스 (15881002)"));
    QVERIFY(e.sim->answer("4001"));
    QVERIFY(e.sim->hangup("4001"));
    // A finished call brings the next refresh forward.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf() >= 0 && grid->item(rowOf(), 6)->text() != "통화중" &&
                                 !grid->item(rowOf(), 6)->text().isEmpty(),
                             15000);
    QCOMPARE(grid->item(rowOf(), 7)->text(), QStringLiteral("김민준"));
    QVERIFY(
        test::sqlExec("DELETE FROM cti_call_log WHERE call_no = :n", {{"n", callId.toLongLong()}}));
  }

  // Calls one after another, each "unanswered" (the caller hangs up while it
  // rings), "answered" (the caller hangs up during the talk), "agent" (the
  // agent hangs up) or "transfer" (the agent hands it to agent02): one
  // OnRX730_Hangup per call, and its popup closed, whichever end form the
  // server sends.
  void eachCallEndsOnce_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("endEvents");
    const int both = int(sim::EndEvents::Both), only4 = int(sim::EndEvents::Only30004),
              only6 = int(sim::EndEvents::Only30006);
    QTest::newRow("unanswered, unanswered") << QStringList{"unanswered", "unanswered"} << both;
    QTest::newRow("answered, unanswered") << QStringList{"answered", "unanswered"} << both;
    QTest::newRow("unanswered, answered") << QStringList{"unanswered", "answered"} << both;
    QTest::newRow("three unanswered, only 30004")
        << QStringList{"unanswered", "unanswered", "unanswered"} << only4;
    QTest::newRow("three unanswered, only 30006")
        << QStringList{"unanswered", "unanswered", "unanswered"} << only6;
    QTest::newRow("agent hangs up, unanswered") << QStringList{"agent", "unanswered"} << both;
    QTest::newRow("transfer in between")
        << QStringList{"unanswered", "transfer", "unanswered"} << both;
  }
  void eachCallEndsOnce() {
    QFETCH(QStringList, calls);
    QFETCH(int, endEvents);
    test::MsgBoxRecorder boxes;
    e.sim->setEndEvents(sim::EndEvents(endEvents));
    auto f = e.loggedIn();
    QVERIFY(f);
    std::unique_ptr<ControlFixture> colleague;
    if (calls.contains("transfer")) {
      colleague = e.loggedIn("agent02", "4002");
      QVERIFY(colleague);
      QVERIFY(e.sim->setAgentState("4002", 3));
    }
    const qsizetype logStart = e.logText().size();

    for (int i = 0; i < calls.size(); ++i) {
      const QString &kind = calls.at(i);
      const QString caller = QStringLiteral("0105555%1").arg(1000 + i);
      QString callId;
      // The agent's own automatic return to waiting may still be running.
      QVERIFY(QTest::qWaitFor(
          [&] {
            callId = e.sim->ring("4001", caller, "0215881001");
            return !callId.isEmpty();
          },
          15000));
      QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Ring).size(), i + 1);
      QTRY_COMPARE(popupWindows(true).size(), 1);
      if (kind != "unanswered") {
        QTRY_VERIFY(!child<QWidget>(f->widget(), "panel_RevCall")->isHidden());
        child<QPushButton>(f->widget(), "bAnswer")->click();
        QTRY_COMPARE(e.sim->agent("4001")->state, 4);
        QTest::qWait(300);  // the state event reaches the console
      }
      if (kind == "agent") {
        child<QPushButton>(f->widget(), "bAgent_Hangup")->click();
      } else if (kind == "transfer") {
        QVERIFY2(transferToColleague(*f), "transfer");
      } else {
        QVERIFY(e.sim->hangup("4001"));
      }
      QTRY_COMPARE_WITH_TIMEOUT(f->eventsOf(dispid::OnRX730_Hangup).size(), i + 1, 5000);
      if (kind == "transfer") {
        // agent02 has the customer now (and a popup of his own) until he ends.
        QTRY_COMPARE(colleague->eventsOf(dispid::OnRX730_Ring).size(), 1);
        QTRY_COMPARE(e.sim->agent("4002")->ani, caller);
        QVERIFY(e.sim->hangup("4002"));
        QTRY_COMPARE(colleague->eventsOf(dispid::OnRX730_Hangup).size(), 1);
      }
      QTRY_COMPARE(popupWindows(true).size(), 0);
    }
    QTest::qWait(500);  // a second end form, if any, has arrived
    QCOMPARE(f->eventsOf(dispid::OnRX730_Hangup).size(), calls.size());
    // Both consoles write the one daily log: agent02's own end is there too.
    QCOMPARE(e.logText().mid(logStart).count("전화종료====> 처리!!!!!"),
             calls.size() + (colleague ? 1 : 0));
    // Closed popups are freed; only the one built ahead for the next ring
    // stays (one per console).
    QTRY_VERIFY(popupWindows(false).size() <= (colleague ? 2 : 1));
  }
};

QTEST_MAIN(tst_call_ends_e2e)
#include "tst_call_ends_e2e.moc"
