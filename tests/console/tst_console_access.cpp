// The console through the accessibility interface alone and through the
// keyboard alone: a ring answered, held (its pressed state read back) and
// hung up, a state chosen from the state button's menu, the dial dialog's
// number typed into the field found by its name; what the strip's picture
// hides is invisible; the banner and the state button announce new text.
// Each request is checked where it arrives, at the simulator.
#include <QtTest>

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "console/ConsoleDial.h"
#include "console/CtiRequestClient.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "dialogs/uMakeCall.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/ConsoleOnSim.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

// Accessibility on from the start, as with a screen reader running (events
// are only sent while it is on).
const bool alwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

// Every node under `root` with that role and name that is not invisible.
QList<QAccessibleInterface *> findAll(QAccessibleInterface *root, QAccessible::Role role,
                                      const QString &name, bool visibleOnly = true) {
  QList<QAccessibleInterface *> out;
  if (!root) return out;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface *c = root->child(i);
    if (!c || (visibleOnly && c->state().invisible)) continue;
    if (c->role() == role && c->text(QAccessible::Name) == name) out << c;
    out << findAll(c, role, name, visibleOnly);
  }
  return out;
}

QAccessibleInterface *findOne(QObject *top, QAccessible::Role role, const QString &name) {
  const auto all = findAll(QAccessible::queryAccessibleInterface(top), role, name);
  return all.isEmpty() ? nullptr : all.first();
}

// Name changes seen while installed.
struct NameEvents {
  static inline QList<QObject *> seen;
  static void handler(QAccessibleEvent *e) {
    if (e->type() == QAccessible::NameChanged) seen << e->object();
  }
  NameEvents() {
    seen.clear();
    QAccessible::setActive(true);
    QAccessible::installUpdateHandler(&NameEvents::handler);
  }
  ~NameEvents() { QAccessible::installUpdateHandler(nullptr); }
};

}  // namespace

class TestConsoleAccess : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<TfrmMain_MV36_Agent> c;

  QStringList sent() const { return test::sentTexts(*sim); }
  static QString req(int code, const QString &more = {}) { return test::agentRequest(code, more); }
  LRESULT event(unsigned m, const QString &text) { return c->wndProc(Message{m, 0, 0, text}); }
  void toState(int s) { event(WM_USER + 30005, QStringLiteral(",30005,%1").arg(s)); }
  QAccessibleInterface *button(const QString &name) {
    return findOne(c.get(), QAccessible::PushButton, name);
  }
  // Presses through the action interface, as an assistive program does.
  bool press(const QString &name) {
    QAccessibleInterface *b = button(name);
    if (!b || !b->actionInterface()) return false;
    const QStringList actions = b->actionInterface()->actionNames();
    if (actions.isEmpty()) return false;
    b->actionInterface()->doAction(actions.first());
    return true;
  }

 private slots:
  void initTestCase() {
    test::isolate();
    QAccessible::setActive(true);
  }

  void init() {
    QVERIFY(test::startConsoleOnSim(sim, c));
    c->show();
    c->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c.get()));
    // The banner goes once logged in; it would cover the strip's middle.
    c->view().panel_Msg->hide();
    toState(3);
    sim->clearReceivedRequests();
  }
  void cleanup() {
    c.reset();
    sim.reset();
  }

  // Only the button set the strip shows is visible; so are the areas no
  // other widget covers. A disabled strip's areas are disabled with no action.
  void hiddenSetsAreInvisible_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("waiting") << 3 << QStringList{"전화걸기", "상담대기", "조직도"}
                             << QStringList{"전화받기", "홀드", "음차단", "전화끊기"};
    QTest::newRow("ringing") << 7 << QStringList{"전화받기", "통화내역"}
                             << QStringList{"홀드", "음차단", "전화끊기", "상담대기"};
    QTest::newRow("outbound call") << 22 << QStringList{"홀드", "음차단", "전화끊기", "호전환"}
                               << QStringList{"전화받기", "상담대기"};
  }
  void hiddenSetsAreInvisible() {
    QFETCH(int, state);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    toState(state);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(c.get());
    for (const QString &n : shown)
      QVERIFY2(!findAll(root, QAccessible::PushButton, n).isEmpty(), qPrintable(n));
    for (const QString &n : hidden) {
      QVERIFY2(findAll(root, QAccessible::PushButton, n).isEmpty(), qPrintable(n));
      // They are there, marked invisible.
      if (n != "상담대기")
        QVERIFY2(!findAll(root, QAccessible::PushButton, n, false).isEmpty(), qPrintable(n));
    }
    // The groups beside the strip follow the set the picture shows.
    StripView &v = c->view();
    QCOMPARE(v.GroupBox_CallAnswer->isVisible(), state == 7);
    QCOMPARE(v.GroupBox_CallControl->isVisible(), state == 22);
    QCOMPARE(v.GroupBox_MakeCall->isVisible(), state == 3);
  }

  // The banner over the strip hides the areas under it; a greyed strip's
  // areas are disabled and offer no action.
  void coveredAndGreyedAreas() {
    QAccessibleInterface *wait = nullptr;
    auto strip = QAccessible::queryAccessibleInterface(c->view().HotSpotImage1);
    for (int i = 0; i < strip->childCount(); ++i)
      if (strip->child(i)->text(QAccessible::Name).startsWith("상담대기")) wait = strip->child(i);
    QVERIFY(wait);
    QVERIFY(!wait->state().invisible);
    QVERIFY(!wait->state().disabled);
    QCOMPARE(wait->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    // Areas without a word (the dial set's place under the panels) stay off.
    const int dial = c->view().HotSpotImage1->indexOfName("c_dial");
    QVERIFY(strip->child(dial)->state().invisible);
    c->view().showBanner("<B>서버에 연결 중...</B>", 12, Qt::red);
    QVERIFY(wait->state().invisible);
    QVERIFY(wait->actionInterface()->actionNames().isEmpty());
    c->view().panel_Msg->hide();
    QVERIFY(!wait->state().invisible);
    c->view().HotSpotImage1->setEnabled(false);
    QVERIFY(wait->state().disabled);
    QVERIFY(wait->actionInterface()->actionNames().isEmpty());
    wait->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(50);
    QVERIFY(sent().isEmpty());
  }

  // Ringing: answered, held (read back pressed, then released), hung up,
  // all through the accessibility interface.
  void answerHoldHangUpThroughTheInterface() {
    sim->ring("4001", "01012345678", "0215881001");
    toState(7);
    sim->clearReceivedRequests();
    QVERIFY(press("전화받기"));
    QTRY_COMPARE(sent(), QStringList{req(21100)});
    QVERIFY(c->view().panel_Hold->isVisible());
    toState(4);
    sim->clearReceivedRequests();
    const auto holds = findAll(QAccessible::queryAccessibleInterface(c.get()),
                               QAccessible::PushButton, "홀드");
    QCOMPARE(holds.size(), 2);  // the strip's area and the call button
    for (QAccessibleInterface *h : holds) {
      QVERIFY(h->state().checkable);
      QVERIFY(!h->state().checked);
    }
    // The strip's area, then the button beside it: each turns both on or off.
    QAccessibleInterface *area = holds.at(0);
    QVERIFY(area->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    area->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(sent(), QStringList{req(21500)});
    QVERIFY(c->state().flags.hold);
    QTRY_VERIFY(holds.at(0)->state().checked);
    QVERIFY(holds.at(1)->state().checked);
    QVERIFY(c->view().bHold->isChecked());
    QVERIFY(press("음차단"));
    QTRY_COMPARE(sent(), QStringList({req(21500), req(21600)}));
    QVERIFY(findOne(c.get(), QAccessible::PushButton, "음차단")->state().checked);
    QVERIFY(press("전화끊기"));
    QTRY_COMPARE(sent(), QStringList({req(21500), req(21600), req(21300)}));
    // The call button follows the flags: off after the hang-up.
    QTRY_VERIFY(!c->view().bHold->isChecked());
    QVERIFY(!c->view().bMute->isChecked());
  }

  // A refused hold leaves the call button off.
  void refusedHoldStaysOff() {
    toState(4);
    sim->stop();
    sim->clearReceivedRequests();
    c->view().bHold->click();
    QVERIFY(!c->state().flags.hold);
    QVERIFY(!c->view().bHold->isChecked());
  }

  // The state button's menu through the interface, then the new caption and
  // the banner heard as name changes.
  void stateChangeAndNameChanges() {
    NameEvents names;
    QAccessibleInterface *stateButton = QAccessible::queryAccessibleInterface(c->view().bAgent_State);
    QCOMPARE(stateButton->text(QAccessible::Name), QStringLiteral("상담대기"));
    QMenu *menu = c->view().PopupMenu1;
    // The menu opens after the action returns and runs its own loop; a
    // timer runs inside it.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (!menu->isVisible()) return;
      poll.stop();
      // Reached from the button, as over the bus (a popup is no child of the
      // application there).
      QAccessibleInterface *rest = findOne(c->view().bAgent_State, QAccessible::MenuItem,
                                           QStringLiteral("휴식"));
      if (!rest) menu->hide();
      QVERIFY(rest);
      rest->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    poll.start();
    stateButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(sent(), QStringList{req(21200, "11")});
    toState(11);
    QCOMPARE(stateButton->text(QAccessible::Name), QStringLiteral("휴식"));
    toState(7);
    QCOMPARE(stateButton->text(QAccessible::Name), QStringLiteral("링울림"));
    c->view().showBanner("<B>CTI 서버</B><BR>연결 실패", 12, Qt::red);
    QAccessibleInterface *banner = QAccessible::queryAccessibleInterface(c->view().panel_Msg);
    QCOMPARE(banner->text(QAccessible::Name), QStringLiteral("CTI 서버 연결 실패"));

    // The events go out only while a bridge is active (a screen reader on
    // the bus); without one Qt drops them before any handler.
    if (!QAccessible::isActive()) QSKIP("no accessibility bridge is active here");
    names.seen.clear();
    toState(11);
    QCOMPARE(names.seen.count(c->view().bAgent_State), 1);
    c->view().showBanner("<B>CTI 서버</B><BR>연결 실패", 12, Qt::red);
    QCOMPARE(names.seen.count(c->view().panel_Msg), 0);  // the same words: no news
    c->view().showBanner("로그인 성공", 12, Qt::blue);
    QCOMPARE(names.seen.count(c->view().panel_Msg), 1);
  }

  // The dial dialog through the interface: its number field found by its
  // name, the number typed, the call button pressed.
  void dialDialogThroughTheInterface() {
    test::MsgBoxRecorder boxes;  // the dialog's lists find no database here
    bool done = false;
    // Timers run inside the dialog's modal loop.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto *d = c->dialWindows().makeCallDialog();
      if (!d || !d->isVisible()) return;
      poll.stop();
      // A failed check leaves no modal dialog behind.
      auto closeOnFailure = qScopeGuard([&] {
        if (!done) d->reject();
      });
      QAccessibleInterface *number = findOne(d, QAccessible::EditableText, "수신전화번호");
      QVERIFY(number);
      QAccessibleInterface *cid = findOne(d, QAccessible::EditableText, "발신(CID) 번호");
      QVERIFY(cid);
      number->setText(QAccessible::Value, "01055556666");
      cid->setText(QAccessible::Value, "0215881001");
      QAccessibleInterface *call = findOne(d, QAccessible::PushButton, "전화걸기");
      QVERIFY(call);
      call->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      done = true;
    });
    poll.start();
    QVERIFY(press("전화걸기(Ctrl + Win + Alt + Enter)") || press("전화걸기"));
    QTRY_VERIFY(done);
    QTRY_VERIFY(sent().join('\n').contains("01055556666"));
  }

  // The keyboard alone: Tab reaches the strip's shown areas in order, with a
  // visible mark; Space presses; hidden areas are skipped.
  void keyboardWalksTheStrip() {
    HotSpotImage *strip = c->view().HotSpotImage1;
    const QImage plain = strip->grab().toImage();
    c->view().bExit->setFocus();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, 5));  // a click takes no focus
    QVERIFY(!strip->hasFocus());
    strip->setFocus(Qt::TabFocusReason);
    QVERIFY(strip->hasFocus());
    QStringList walked;
    for (int i = 0; i < 12 && strip->hasFocus(); ++i) {
      walked << strip->hotSpots().at(strip->currentIndex()).hint;
      if (i == 0) QVERIFY(strip->grab().toImage() != plain);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(walked, (QStringList{"상담대기(F6)", "업무처리(F7)", "통화내역", "조직도", "설정",
                                  "팝업", "정보"}));
    QVERIFY(QApplication::focusWidget() != strip);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(strip->hasFocus());
    QCOMPARE(strip->hotSpots().at(strip->currentIndex()).hint, QStringLiteral("정보"));
    strip->setCurrentIndex(strip->indexOfName("c_wait"));
    c->state().login.ctiState = 15;
    QTest::keyClick(strip, Qt::Key_Space);
    QCOMPARE(sent(), QStringList{req(21200, "3")});
  }
};

QTEST_MAIN(TestConsoleAccess)
#include "tst_console_access.moc"
