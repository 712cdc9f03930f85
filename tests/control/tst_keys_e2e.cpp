// The whole control from the keyboard alone, with key presses sent through
// XTEST: loaded as a host loads it, agent01 logged in against the simulator
// (colleagues on the board) and the fixture database. Tab walks the strip's
// shown areas and goes on to the board's tiles one by one; Shift+F10 and the
// menu key open a tile's menu, "내선통화" chosen there by keys; the dial
// dialog opened by keys, the number typed, Enter. Each call is checked at
// the simulator.
#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <functional>

#include "common/CtiCodes.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/TileList.h"
#include "tests/control/LoginE2E.h"
#include "tests/cti_sim/SimConfigs.h"
#include "tests/support/TestEnv.h"
#include "tests/support/keyboard/XKeyboard.h"
#include "tests/support/TestHelpers.h"

using namespace qv;

namespace {

constexpr xcb_keysym_t TAB = 0xff09, RETURN = 0xff0d, DOWN = 0xff54, F10 = 0xffc7,
                       MENU = 0xff67, SHIFT = 0xffe1, CONTROL = 0xffe3, ALT = 0xffe9,
                       SUPER = 0xffeb, SPACE = 0x20;

// Runs `f` once `ready` holds, from a timer: it runs inside the modal loop a
// key press opened.
void whenReady(QTimer &poll, const std::function<bool()> &ready, const std::function<void()> &f) {
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&poll, ready, f] {
    if (!ready()) return;
    poll.stop();
    f();
  });
  poll.start();
}

}  // namespace

class tst_keys_e2e : public QObject {
  Q_OBJECT

  test::LoginE2E e;
  std::unique_ptr<test::ControlFixture> f;
  std::unique_ptr<test::XKeyboard> kb;
  QWidget *top = nullptr;

  template <class T>
  T *child(const char *name) const {
    return f->widget()->findChild<T *>(QString::fromLatin1(name));
  }
  QStringList makeCalls() const {
    QStringList out;
    for (const sim::RequestRecord &r : e.requests(cti::MAKECALL)) out << r.text;
    return out;
  }
  // Where the focus is: an image's area, a tile, or a widget's name.
  static QString focusPlace() {
    QWidget *w = QApplication::focusWidget();
    if (!w) return QStringLiteral("<none>");
    if (auto *img = qobject_cast<HotSpotImage *>(w))
      return img->currentIndex() >= 0 ? QString("area:" + img->hotSpots().at(img->currentIndex()).hint)
                                      : QString("area:<none>" + img->objectName());
    if (auto *t = qobject_cast<TileList *>(w))
      return "tile:" + t->tileAccess(t->currentIndex()).name;
    return w->objectName();
  }
  bool tabTo(const QString &place) {
    for (int i = 0; i < 120; ++i) {
      if (focusPlace() == place) return true;
      kb->press(TAB);
    }
    return focusPlace() == place;
  }
  // The simulator with two colleagues of the fixture database, as the
  // control's settings reach it.
  bool startSim() {
    const QList<int> ports = test::freePortsBelowEphemeral(3);
    if (ports.size() != 3) return false;
    const sim::SimConfig cfg = simtest::colleaguesConfig(ports);
    e.sim = std::make_unique<sim::CtiSimulator>(cfg);
    if (!e.sim->start()) return false;
    qputenv("QV_CTI_REQUEST_PORT", QByteArray::number(ports[0]));
    qputenv("QV_CTI_REQUEST_PORT_ALT", QByteArray::number(ports[1]));
    qputenv("QV_CTI_STATE_PORT", QByteArray::number(ports[2]));
    return true;
  }

 private slots:
  void initTestCase() {
    test::isolate();
    kb = std::make_unique<test::XKeyboard>();
    if (!kb->ok()) QSKIP("no X keyboard through XTEST");
    QVERIFY(e.loadControl());
    QVERIFY(startSim());
    f = e.loggedIn("agent01", "4001");
    QVERIFY(f);
    QVERIFY(e.sim->setAgentState("4001", 3));
    QVERIFY(e.sim->setAgentState("4003", 3));
    QVERIFY(e.sim->setAgentState("4004", 12));
    top = f->widget()->window();
    top->resize(1000, 760);
    top->show();
    top->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(top));
    auto *tiles = child<TileList>("AdvSmoothTileList1");
    QVERIFY(tiles);
    QTRY_VERIFY_WITH_TIMEOUT(tiles->count() == 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        tiles->tileAccess(1).actions.contains(QStringLiteral("내선통화")), 5000);
  }
  void cleanupTestCase() {
    if (top) top->hide();
    f.reset();
    e.sim.reset();
  }

  // From the strip, Tab walks its shown areas in order, then the widgets
  // after it and on to the board's tiles one by one, then leaves the board.
  void tabWalksStripThenTiles() {
    auto *strip = child<HotSpotImage>("HotSpotImage1");
    QStringList shown;  // the areas the picture shows, in their order
    for (int i = 0; i < strip->hotSpots().size(); ++i)
      if (strip->isShown(i)) shown << "area:" + strip->hotSpots().at(i).hint;
    QVERIFY(shown.size() >= 3);
    QVERIFY2(tabTo(shown.first()), qPrintable(focusPlace()));
    QStringList walked;
    bool onBoard = false;
    for (int i = 0; i < 120; ++i) {
      const QString here = focusPlace();
      if (here.startsWith("tile:"))
        onBoard = true;
      else if (onBoard)
        break;
      walked << here;
      kb->press(TAB);
    }
    const QStringList areas = walked.filter(QRegularExpression("^area:"));
    const QStringList tiles = walked.filter(QRegularExpression("^tile:"));
    QVERIFY2(areas.mid(0, shown.size()) == shown, qPrintable(walked.join(" | ")));
    // An image whose areas are all covered is passed by.
    QVERIFY2(!walked.join('|').contains("area:<none>"), qPrintable(walked.join(" | ")));
    // The state button and the buttons over the covered areas are on the way.
    for (const char *b : {"bAgent_State", "bAgent_MakeCall", "bAgent_WaitCall", "bAgent_Work"})
      QVERIFY2(walked.contains(b), qPrintable(walked.join(" | ")));
    // The three tiles in their order, each once, after every area.
    auto *board = child<TileList>("AdvSmoothTileList1");
    QStringList expected;
    for (int t = 0; t < board->count(); ++t) expected << "tile:" + board->tileAccess(t).name;
    QCOMPARE(expected.size(), 3);
    QVERIFY(expected.contains("tile:최수아 (4003)"));
    QCOMPARE(tiles, expected);
    QVERIFY(walked.lastIndexOf(QRegularExpression("^area:")) < walked.indexOf(tiles.first()));
    // Shift+Tab comes back onto the last tile.
    QVERIFY(!focusPlace().startsWith("tile:"));
    // The place is marked on the tile (a dashed blue frame), only while there.
    const QRect last = board->tileRect(board->count() - 1);
    auto markPixels = [&] {
      const QImage img = board->grab(last).toImage();
      int n = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(30, 90, 200);
      return n;
    };
    QCOMPARE(markPixels(), 0);
    kb->press(TAB, {SHIFT});
    QCOMPARE(focusPlace(), expected.last());
    QVERIFY(markPixels() > 20);
  }

  // Shift+F10 and the menu key open the tile's menu; "내선통화" chosen by
  // Down and Enter dials the colleague.
  void tileMenuByKeys_data() {
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("Shift+F10") << false;
    QTest::newRow("menu key") << true;
  }
  void tileMenuByKeys() {
    QFETCH(bool, menuKey);
    QVERIFY(e.sim->setAgentState("4001", 3));
    QVERIFY(e.sim->setAgentState("4003", 3));
    QVERIFY2(tabTo("tile:최수아 (4003)"), qPrintable(focusPlace()));
    // The board's menu (the call list has one of the same name).
    QWidget *board = child<QWidget>("frmCTI_Agent_State");
    QVERIFY(board);
    auto *menu = board->findChild<QMenu *>("AdvPopupMenu1");
    auto *call = board->findChild<QAction *>("pmExten_Call");
    QVERIFY(menu);
    QVERIFY(call);
    e.sim->clearReceivedRequests();
    QTimer poll;
    whenReady(poll, [&] { return menu->isVisible(); },
              [&] {
                for (int i = 0; i < 6 && menu->activeAction() != call; ++i) kb->press(DOWN);
                kb->press(RETURN);
              });
    if (menuKey)
      kb->press(MENU);
    else
      kb->press(F10, {SHIFT});
    QTRY_COMPARE_WITH_TIMEOUT(makeCalls().size(), 1, 5000);
    QVERIFY2(cti::splitFields(makeCalls()[0]).contains("4003"), qPrintable(makeCalls()[0]));
    QTRY_VERIFY(!menu->isVisible());
    e.sim->hangup("4001");
  }

  // The dial dialog from the keyboard: its button over the strip reached by
  // Tab and pressed by Space, or the global hot key; the focus is in the
  // number; typed, Tab to the caller ID list, a row chosen by Down, Enter:
  // the call with that caller ID.
  void dialDialogByKeys_data() {
    QTest::addColumn<bool>("hotKey");
    QTest::newRow("Tab and Space") << false;
    QTest::newRow("Ctrl+Win+Alt+Enter") << true;
  }
  void dialDialogByKeys() {
    QFETCH(bool, hotKey);
    QVERIFY(e.sim->setAgentState("4001", 3));
    QTRY_VERIFY(child<QWidget>("bAgent_MakeCall")->isVisible());
    if (!hotKey) QVERIFY2(tabTo("bAgent_MakeCall"), qPrintable(focusPlace()));
    e.sim->clearReceivedRequests();
    QString typed, cid;
    QStringList places;
    QTimer poll;
    whenReady(
        poll,
        [] {
          QWidget *w = QApplication::activeModalWidget();
          return w && w->objectName() == QLatin1String("frmMakeCall_MV36") && w->isVisible();
        },
        [&] {
          QWidget *d = QApplication::activeModalWidget();
          QTest::qWaitForWindowActive(d);
          places << focusPlace();
          kb->type("01055556666");
          typed = d->findChild<QLineEdit *>("eDialNum")->text();
          // The caller ID from the company's list: Tab to it, Down to its
          // first row, Enter (as a double click) places the call.
          for (int i = 0; i < 12 && focusPlace() != QLatin1String("adsg_CIDList"); ++i)
            kb->press(TAB);
          places << focusPlace();
          auto *list = d->findChild<QTableWidget *>("adsg_CIDList");
          for (int i = 0; i < 3 && list->currentRow() != 0; ++i) kb->press(DOWN);
          cid = list->item(0, 1) ? list->item(0, 1)->text() : QString();
          kb->press(RETURN);
          if (d->isVisible()) QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        });
    if (hotKey)
      kb->press(RETURN, {CONTROL, SUPER, ALT});
    else
      kb->press(SPACE);
    QTRY_COMPARE_WITH_TIMEOUT(makeCalls().size(), 1, 5000);
    QCOMPARE(places, QStringList({"eDialNum", "adsg_CIDList"}));
    QCOMPARE(typed, QStringLiteral("01055556666"));
    QVERIFY(!cid.isEmpty());
    QVERIFY2(cti::splitFields(makeCalls()[0]).contains("01055556666"), qPrintable(makeCalls()[0]));
    // The chosen caller ID went first.
    QStringList cids;
    for (const sim::RequestRecord &r : e.requests(cti::SET_CALLER_ID)) cids << r.text;
    QCOMPARE(cids, QStringList{"22100,dk01,agent01,4001," + cid});
    e.sim->hangup("4001");
  }
};

QTEST_MAIN(tst_keys_e2e)
#include "tst_keys_e2e.moc"
