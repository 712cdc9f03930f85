// The console from the keyboard alone, with key presses sent through XTEST:
// a ring answered, held (the toggle read back) and hung up, and a state
// chosen from the state button's menu, each reached by Tab and pressed by
// Space or Enter; each request is checked at the simulator.
#include <QtTest>

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>

#include "console/CtiRequestClient.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/ConsoleOnSim.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"
#include "tests/support/keyboard/XKeyboard.h"

using namespace qv;

namespace {

constexpr xcb_keysym_t TAB = 0xff09, SPACE = 0x20, RETURN = 0xff0d, DOWN = 0xff54;

}  // namespace

class TestConsoleKeys : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<TfrmMain_MV36_Agent> c;
  std::unique_ptr<test::XKeyboard> kb;

  QStringList sent() const { return test::sentTexts(*sim); }
  static QString req(int code, const QString &more = {}) { return test::agentRequest(code, more); }
  void toState(int s) { c->wndProc(Message{WM_USER + 30005, 0, 0, QStringLiteral(",30005,%1").arg(s)}); }

  // Tab until `here` says the focus is where it should be.
  bool tabTo(const std::function<bool()> &here) {
    for (int i = 0; i < 60; ++i) {
      if (here()) return true;
      kb->press(TAB);
    }
    return here();
  }
  // Tab to the area of an image with that hint.
  bool tabToArea(HotSpotImage *img, const QString &hint) {
    return tabTo([=] {
      return img->hasFocus() && img->currentIndex() >= 0 &&
             img->hotSpots().at(img->currentIndex()).hint == hint;
    });
  }

 private slots:
  void initTestCase() {
    test::isolate();
    kb = std::make_unique<test::XKeyboard>();
    if (!kb->ok()) QSKIP("no X keyboard through XTEST");
  }

  void init() {
    QVERIFY(test::startConsoleOnSim(sim, c));
    c->show();
    c->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c.get()));
    c->view().panel_Msg->hide();  // gone once logged in
    toState(3);
    sim->clearReceivedRequests();
  }
  void cleanup() {
    c.reset();
    sim.reset();
  }

  void answerHoldHangUpByKeys() {
    sim->ring("4001", "01012345678", "0215881001");
    toState(7);
    sim->clearReceivedRequests();
    StripView &v = c->view();
    QVERIFY(tabToArea(v.HotSpotImage_RevCall, "전화받기"));
    kb->press(SPACE);
    QTRY_COMPARE(sent(), QStringList{req(21100)});
    QVERIFY(v.panel_Hold->isVisible());
    QVERIFY(tabToArea(v.HotSpotImage_Hold, "홀드"));
    kb->press(SPACE);
    QTRY_COMPARE(sent(), QStringList({req(21100), req(21500)}));
    QVERIFY(v.bHold->isChecked());
    QVERIFY(v.HotSpotImage_Hold->hotSpots().at(v.HotSpotImage_Hold->indexOfHint("홀드")).down);
    // The call button beside the strip turns it off again.
    QVERIFY(tabTo([&] { return v.bHold->hasFocus(); }));
    kb->press(SPACE);
    QTRY_COMPARE(sent(), QStringList({req(21100), req(21500), req(21500)}));
    QVERIFY(!v.bHold->isChecked());
    QVERIFY(tabToArea(v.HotSpotImage_Hold, "전화끊기"));
    kb->press(RETURN);
    QTRY_COMPARE(sent(), QStringList({req(21100), req(21500), req(21500), req(21300)}));
  }

  void stateMenuByKeys() {
    StripView &v = c->view();
    QVERIFY(tabTo([&] { return v.bAgent_State->hasFocus(); }));
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (!v.PopupMenu1->isVisible()) return;
      poll.stop();
      for (int i = 0; i < 8 && v.PopupMenu1->activeAction() != v.mRest; ++i) kb->press(DOWN);
      kb->press(RETURN);
    });
    poll.start();
    kb->press(SPACE);
    QTRY_COMPARE(sent(), QStringList{req(21200, "11")});
  }

};

QTEST_MAIN(TestConsoleKeys)
#include "tst_console_keys.moc"
