// The agent state board as a form: tiles built from the status texts, rebuilt
// or updated in place, the context menu on a real right-click, the
// extension call and transfer, and the receiver's lifecycle against a
// publisher on loopback.
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include "channels/uThAgent_State_ZMQ.h"
#include "platform/widgets/TileList.h"
#include "tests/channels/ChannelTestPeer.h"
#include "tests/support/TestEnv.h"
#include "tests/views/BoardFixture.h"
#include "views/uCTI_Agent_State.h"

using namespace qv;
using namespace qv::boardtest;

namespace {

constexpr unsigned LOGIN_EVENT = WM_USER + 30001;

struct Rig {
  ConsoleState state;
  std::unique_ptr<TDbTables> dir = directory(12);
  // The receiver logs from its thread too.
  mutable QMutex logLock;
  QStringList logLines;
  QList<QPair<QString, int>> calls;
  QString caption = QStringLiteral("상담대기");
  TfrmCTI_Agent_State board;

  Rig() {
    state.login.agentId = "a01";
    state.login.exten = "2001";
    state.login.compKey = KEY;
    state.login.serverIp = "127.0.0.1";
    state.login.ctiState = 3;
    board.attach(&state, 0, [this](const QString &t) {
      QMutexLocker l(&logLock);
      logLines << t;
    });
    board.setAgentDirectory(dir.get());
    board.setStateCaption([this] { return caption; });
    board.setMakeCall([this](const QString &n, int mode) { calls.append({n, mode}); });
    // The console's call controls keep the mode text; here the rig does.
    board.setModeText([this](const QString &m) { state.modeText = m; });
    board.setDialValues([this](const DialValues &d) { state.dial = d; });
    board.resize(608, 252);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
  }
  ~Rig() {
    board.AdvPopupMenu1->hide();
    board.shutdown();
  }

  QStringList logs() const {
    QMutexLocker l(&logLock);
    return logLines;
  }
  TileList *tiles() { return board.AdvSmoothTileList1; }
  // The agents a01..aN: a01 waiting, then a ringing, a talking, an extension
  // call, after-call work, rest and more waiting.
  void feed(int loggedIn, const QList<sim::AgentStateEntry> &agents) {
    board.SetAgentStateList(received(loggedIn, 1, 0, agents));
  }
  // Right-click in the middle of a tile (or at `at` when no tile).
  void rightClick(int tile, QPoint at = {}) {
    const QPoint p = tile >= 0 ? tiles()->tileRect(tile).center() : at;
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, tiles()->mapToGlobal(p));
    QApplication::sendEvent(tiles(), &e);
  }
  bool menuShown() { return board.AdvPopupMenu1->isVisible(); }
  void closeMenu() {
    board.AdvPopupMenu1->hide();
    QTRY_VERIFY(!menuShown());
  }
};

const QList<sim::AgentStateEntry> BUSY_FLOOR{agent(1, 3, 65),
                                             agent(2, 7, 4, "0212345678"),
                                             agent(3, 4, 3725, "01098765432"),
                                             agent(4, 21, 30, "2007"),
                                             agent(5, 15, 125),
                                             agent(6, 11, 900),
                                             agent(7, 22, 61, "0314567890"),
                                             agent(8, 3, 12),
                                             agent(9, 12, 1800),
                                             agent(10, 14, 4000)};

// The first five of the busy floor on the board of a logged-in agent, as the
// context menu and the screen reader meet them.
void showFiveTiles(Rig &r) {
  r.feed(5, BUSY_FLOOR.mid(0, 5));
  sendMessage(r.board.handle(), LOGIN_EVENT);
  r.board.ShowAgentStateTiles();
}

}  // namespace

class TestCtiAgentState : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }

  void beforeLoginNoTilesNoMenu() {
    Rig r;
    QVERIFY(!r.board.boardActive());
    QVERIFY(!r.board.timer_LTC_Agent->isActive());
    QVERIFY(!r.board.Timer_MQ_ReConnect->isActive());
    r.feed(3, {agent(1, 3), agent(2, 3), agent(3, 3)});
    QTest::qWait(1200);
    QCOMPARE(r.tiles()->count(), 0);
    // No tile under the mouse, and the board is not active.
    r.rightClick(-1, QPoint(300, 100));
    QVERIFY(!r.menuShown());
    QCOMPARE(r.board.windowTitle(), QStringLiteral("상담원 상태"));
  }

  void adminSaysThreeFiveKnownAgentsShowsThreeTiles() {
    Rig r;
    r.feed(3, {agent(1, 3), agent(2, 3), agent(3, 15), agent(4, 11), agent(5, 12)});
    QCOMPARE(r.board.agentTable().parsedCount, 5);
    QCOMPARE(r.state.queue.loggedIn, 3);
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->count(), 3);
    QCOMPARE(r.board.builtTiles(), 3);
    for (int t = 0; t < 3; ++t) {
      QCOMPARE(r.tiles()->content(t), tileMarkup(r.board.agentTable().at(t + 1), "a01"));
      QCOMPARE(r.tiles()->maximizedContent(t), r.tiles()->content(t));
    }
    QVERIFY(r.tiles()->content(0).contains("clGray"));  // own tile
    QVERIFY(!r.tiles()->content(1).contains("clGray"));
    QCOMPARE(r.tiles()->columns(), 5);
    QCOMPARE(r.tiles()->rows(), 2);
  }

  void timeInStateShownAsHoursMinutesSeconds() {
    Rig r;
    r.feed(2, {agent(1, 3), agent(2, 11, 3725)});
    r.board.ShowAgentStateTiles();
    QVERIFY(r.tiles()->content(1).contains("[01:02:05]"));
  }

  // The same count and grid update the tiles in place, which a lost link
  // stops; a new count or grid rebuilds, which a lost link does not stop.
  void updateInPlaceOrRebuild() {
    Rig r;
    r.feed(2, {agent(1, 3), agent(2, 3)});
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->count(), 2);

    r.feed(2, {agent(1, 3), agent(2, 15)});
    r.board.ShowAgentStateTiles();
    QVERIFY(r.tiles()->content(1).contains("업무처리"));

    r.state.login.ctiState = 31;
    r.feed(2, {agent(1, 3), agent(2, 11)});
    r.board.ShowAgentStateTiles();
    QVERIFY(r.tiles()->content(1).contains("업무처리"));  // left as it was
    QCOMPARE(r.logs().count("[Agent_State] Not Ninked....."), 1);

    r.feed(3, {agent(1, 3), agent(2, 11), agent(3, 12)});
    r.board.ShowAgentStateTiles();  // rebuild: the link is not tested
    QCOMPARE(r.tiles()->count(), 3);
    QVERIFY(r.tiles()->content(1).contains("휴식"));
    QCOMPARE(r.logs().count("[Agent_State] Not Ninked....."), 1);
  }

  void changedRowsOrColumnsRebuildAtTheNextTick_data() {
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::newRow("columns") << 3 << 2;
    QTest::newRow("rows") << 5 << 4;
  }
  void changedRowsOrColumnsRebuildAtTheNextTick() {
    QFETCH(int, cols);
    QFETCH(int, rows);
    Rig r;
    r.feed(4, {agent(1, 3), agent(2, 3), agent(3, 3), agent(4, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    QCOMPARE(r.board.timer_LTC_Agent->interval(), 1000);
    QTRY_COMPARE(r.tiles()->count(), 4);
    QCOMPARE(r.board.timer_LTC_Agent->interval(), 2012);
    QVERIFY(r.board.timer_LTC_Agent->isActive());
    // The link is lost: an update pass would change nothing, a rebuild does.
    r.state.login.ctiState = 31;
    r.state.settings.agentStatusCol = cols;
    r.state.settings.agentStatusRow = rows;
    QTRY_VERIFY_WITH_TIMEOUT(r.tiles()->columns() == cols && r.tiles()->rows() == rows, 3000);
    QCOMPARE(r.tiles()->count(), 4);
    QVERIFY(!r.logs().contains("[Agent_State] Not Ninked....."));
  }

  void moreLoggedInThanTheTableShowsTheTable() {
    Rig r;
    r.dir = directory(110);
    r.board.setAgentDirectory(r.dir.get());
    QList<sim::AgentStateEntry> agents;
    for (int n = 1; n <= 104; ++n) agents << agent(n, 3);
    r.feed(104, agents);
    QCOMPARE(r.board.agentTable().parsedCount, AGENT_STATE_SIZE);
    QVERIFY(r.logs().contains("[Agent_State] 3 agents beyond the board's 101 entries dropped"));
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->count(), AGENT_STATE_SIZE);
  }

  void contextMenu_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tile");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<bool>("forced");  // forced transfer option
    // tiles: 0 own (waiting), 1 ringing, 2 in a call, 3 extension call,
    // 4 after-call work
    QTest::newRow("own tile") << "상담대기" << 0 << false << false << false;
    QTest::newRow("ringing colleague") << "상담대기" << 1 << true << false << false;
    QTest::newRow("colleague in a call (4)") << "상담대기" << 2 << false << false << false;
    QTest::newRow("colleague on an extension call (21)")
        << "상담대기" << 3 << false << false << false;
    QTest::newRow("free colleague") << "휴식중" << 4 << true << false << false;
    QTest::newRow("own agent in a call") << "상담중" << 4 << true << true << false;
    QTest::newRow("own agent in an outbound call") << "OB상담중" << 4 << true << true << false;
    // The transfer dialog refuses a ringing colleague: not offered.
    QTest::newRow("own agent in a call, ringing colleague")
        << "상담중" << 1 << false << false << false;
    QTest::newRow("own agent in a call, talking colleague")
        << "상담중" << 2 << false << false << false;
    // With forced transfer the dialog takes a busy colleague.
    QTest::newRow("forced: ringing colleague") << "상담중" << 1 << true << true << true;
    QTest::newRow("forced: talking colleague") << "상담중" << 2 << true << true << true;
    QTest::newRow("forced, not in a call: talking colleague")
        << "상담대기" << 2 << false << false << true;
    QTest::newRow("own agent in a call, own tile") << "상담중" << 0 << false << false << false;
    QTest::newRow("no tile there") << "상담대기" << -1 << false << false << false;
  }
  void contextMenu() {
    QFETCH(QString, caption);
    QFETCH(int, tile);
    QFETCH(bool, shown);
    QFETCH(bool, transfer);
    QFETCH(bool, forced);
    Rig r;
    r.caption = caption;
    r.state.settings.busyQueue = forced;
    showFiveTiles(r);
    QCOMPARE(r.tiles()->count(), 5);
    r.rightClick(tile, QPoint(r.tiles()->width() - 3, r.tiles()->height() - 20));
    QCOMPARE(r.menuShown(), shown);
    if (!shown) return;
    QCOMPARE(r.board.selectedIndex(), tile);
    QCOMPARE(r.board.selectedExtension(), QString::number(2001 + tile));
    QCOMPARE(r.board.pmTransfer->isVisible(), transfer);
    QCOMPARE(r.board.pmExten_Call->isVisible(), !transfer);
    QCOMPARE(r.board.pmTransfer->text(), QStringLiteral("돌려주기"));
    QCOMPARE(r.board.pmExten_Call->text(), QStringLiteral("내선통화"));
    r.closeMenu();
  }

  // While the menu is open the tiles stay; parsing goes on.
  void openMenuHoldsTheTiles() {
    Rig r;
    r.feed(2, {agent(1, 3), agent(2, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    r.rightClick(1);
    QVERIFY(r.menuShown());
    QVERIFY(!r.board.refreshEnabled());
    r.feed(2, {agent(1, 3), agent(2, 12)});
    QCOMPARE(r.board.agentTable().at(2).iState, 12);
    r.board.ShowAgentStateTiles();
    QVERIFY(r.tiles()->content(1).contains("상담대기"));
    r.closeMenu();
    QVERIFY(r.board.refreshEnabled());
    r.board.ShowAgentStateTiles();
    QVERIFY(r.tiles()->content(1).contains("식사"));
  }

  void extensionCallDialsModeThree() {
    Rig r;
    r.feed(3, {agent(1, 3), agent(2, 7), agent(3, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    r.rightClick(1);
    QVERIFY(r.menuShown());
    r.board.pmExten_Call->trigger();
    QCOMPARE(r.calls.size(), 1);
    QCOMPARE(r.calls.at(0).first, QStringLiteral("2002"));
    QCOMPARE(r.calls.at(0).second, 3);
    QCOMPARE(r.state.dial.dialNumber, QStringLiteral("2002"));
    QCOMPARE(r.state.dial.showNumber, QStringLiteral("2002"));
    QCOMPARE(r.state.dial.dialCid, QStringLiteral("2001"));
    QCOMPARE(r.state.modeText, MODE_MAKECALL_AGENT);
    r.closeMenu();
  }

  // The colleague's state is tested again when the item is chosen.
  void extensionCallToAColleagueWhoBecameBusy() {
    Rig r;
    test::MsgBoxRecorder boxes;
    r.feed(2, {agent(1, 3), agent(2, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    r.rightClick(1);
    QVERIFY(r.menuShown());
    r.feed(2, {agent(1, 3), agent(2, 4)});
    r.board.pmExten_Call->trigger();
    QVERIFY(r.calls.isEmpty());
    QCOMPARE(boxes.boxes().size(), 1);
    const MsgBoxRequest b = boxes.boxes().at(0);
    QCOMPARE(b.caption, QStringLiteral("입력 오류"));
    QCOMPARE(b.text,
             QStringLiteral(
                 "상대방이 전화를 받을수 없는 상태 입니다.!!!\n\n잠시 후  다시 걸어주세요!!!!!"));
    QCOMPARE(b.flags, unsigned(MB_ICONWARNING | MB_SYSTEMMODAL | MB_OK));
    QVERIFY(r.state.modeText.isEmpty());
    r.closeMenu();
  }

  void transferOpensTheDialogPresetToTheColleague() {
    Rig r;
    r.caption = "상담중";
    r.state.call.dnis = "15881234";
    QStringList opened;
    r.feed(2, {agent(1, 4, 10, "0212345678"), agent(2, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    r.rightClick(1);
    QVERIFY(r.board.pmTransfer->isVisible());
    r.board.setTransferDialog(
        [&](const QString &ext, const QString &cid) { opened << ext << cid; });
    r.board.pmTransfer->trigger();
    QCOMPARE(r.state.modeText, MODE_MAKECALL_AGENT);
    QCOMPARE(opened, (QStringList{"2002", "15881234"}));
    QVERIFY(r.calls.isEmpty());
    r.closeMenu();
  }

  // Login starts the receiver 1100 ms later; its texts become tiles; when it
  // ends (stop flag, then a message) the tiles are cleared and it is freed.
  void receiverLifecycle() {
    chantest::Publisher pub;
    qputenv("QV_CTI_STATE_PORT", QByteArray::number(pub.port()));
    Rig r;
    // Read when the receiver is made.
    const auto unset = qScopeGuard([] { qunsetenv("QV_CTI_STATE_PORT"); });
    sendMessage(r.board.handle(), LOGIN_EVENT);
    QVERIFY(r.board.boardActive());
    QCOMPARE(r.board.Timer_MQ_ReConnect->interval(), 1100);
    QVERIFY(!r.board.hasReceiver());
    QTRY_VERIFY_WITH_TIMEOUT(r.board.hasReceiver(), 3000);
    QVERIFY(pub.waitSubscriptions(1).contains(QStringLiteral("qv01,A")));
    const QString text = sim::agentStateText(KEY, 4, 1, 0, BUSY_FLOOR.mid(0, 4));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          pub.publish(text);
          QTest::qWait(50);
          return r.tiles()->count() == 4;
        }(),
        8000);
    QCOMPARE(r.board.agentTable().at(3).iState, 4);

    r.state.login.stopFlag = true;
    pub.publish(text);
    QTRY_VERIFY_WITH_TIMEOUT(!r.board.hasReceiver(), 5000);
    QCOMPARE(r.tiles()->count(), 0);
    QVERIFY(r.board.boardActive());
    // The repaint timer runs on; nothing comes back until the next login.
    QTest::qWait(2100);
    QCOMPARE(r.tiles()->count(), 0);
    QVERIFY(r.logs().contains("[Agent_State] 오류.. 2"));
  }

  // More agents than the grid holds go to further pages, turned by the
  // footer; a right-click finds the tile of the page shown.
  void tilesBeyondTheGridGoToPages() {
    Rig r;
    QList<sim::AgentStateEntry> agents;
    for (int n = 1; n <= 12; ++n) agents << agent(n, n == 12 ? 11 : 3);
    r.feed(12, agents);
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->pageCount(), 2);
    QCOMPARE(r.tiles()->tileAt(r.tiles()->tileRect(1).center()), 1);
    QVERIFY(r.tiles()->tileRect(11).isNull());  // not on the page shown
    QTest::mouseClick(r.tiles(), Qt::LeftButton, {},
                      QPoint(r.tiles()->width() - 10, r.tiles()->height() - 5));
    QCOMPARE(r.tiles()->page(), 1);
    const QPoint second = r.tiles()->tileRect(11).center();
    QCOMPARE(r.tiles()->tileAt(second), 11);
    QCOMPARE(r.tiles()->tileAt(r.tiles()->tileRect(10).center()), 10);
    r.rightClick(11);
    QVERIFY(r.menuShown());
    QCOMPARE(r.board.selectedExtension(), QStringLiteral("2012"));
    r.closeMenu();
    QTest::mouseClick(r.tiles(), Qt::LeftButton, {}, QPoint(10, r.tiles()->height() - 5));
    QCOMPARE(r.tiles()->page(), 0);
  }

  // --- screen reader and keyboard ---------------------------------------------------

  // Each tile is a list item named with the colleague and extension, its state
  // and time as description, and the actions its menu would offer.
  void tilesOnTheAccessibilityBus_data() { contextMenu_data(); }
  void tilesOnTheAccessibilityBus() {
    QFETCH(QString, caption);
    QFETCH(int, tile);
    QFETCH(bool, shown);
    QFETCH(bool, transfer);
    QFETCH(bool, forced);
    if (tile < 0) return;
    Rig r;
    r.caption = caption;
    r.state.settings.busyQueue = forced;
    showFiveTiles(r);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(r.tiles());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("상담원 상태"));
    QCOMPARE(list->childCount(), 5);
    QAccessibleInterface *item = list->child(tile);
    QVERIFY(item && item->isValid());
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->parent(), list);
    QCOMPARE(list->indexOfChild(item), tile);
    const RAgentState &e = r.board.agentTable().at(tile + 1);
    QCOMPARE(item->text(QAccessible::Name),
             QStringLiteral("상담원%1 (%2)").arg(tile + 1, 2, 10, QLatin1Char('0')).arg(2001 + tile));
    QCOMPARE(item->text(QAccessible::Description),
             StateCodeToText(e.iState) + " " + formatUseTime(e.iUseTime));
    QCOMPARE(item->rect(), QRect(r.tiles()->mapToGlobal(r.tiles()->tileRect(tile).topLeft()),
                                 r.tiles()->tileRect(tile).size()));
    QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
    QStringList want;
    if (shown) want << (transfer ? QStringLiteral("돌려주기") : QStringLiteral("내선통화"));
    QCOMPARE(item->actionInterface()->actionNames(), want);
    // The same as the menu a right-click opens.
    r.rightClick(tile);
    QCOMPARE(r.menuShown(), shown);
    if (shown) {
      QCOMPARE(r.board.pmTransfer->isVisible(), transfer);
      r.closeMenu();
    }
  }

  // The actions do what the menu's items do, through the accessibility
  // interface alone; one that is not offered does nothing.
  void tileActionsCallTheMenuItems() {
    Rig r;
    QStringList opened;
    r.board.setTransferDialog(
        [&](const QString &ext, const QString &cid) { opened << ext << cid; });
    r.state.call.dnis = "15881234";
    showFiveTiles(r);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(r.tiles());
    list->child(4)->actionInterface()->doAction(QStringLiteral("돌려주기"));  // not offered
    list->child(2)->actionInterface()->doAction(QStringLiteral("내선통화"));  // busy
    list->child(4)->actionInterface()->doAction(QStringLiteral("내선통화"));
    QTRY_COMPARE(r.calls.size(), 1);
    QCOMPARE(r.calls.at(0), (QPair<QString, int>{"2005", 3}));
    QCOMPARE(r.board.selectedExtension(), QStringLiteral("2005"));
    QVERIFY(opened.isEmpty());
    r.caption = "상담중";
    list->child(1)->actionInterface()->doAction(QStringLiteral("돌려주기"));  // ringing
    list->child(4)->actionInterface()->doAction(QStringLiteral("돌려주기"));
    QTRY_COMPARE(opened, (QStringList{"2005", "15881234"}));
    QCOMPARE(r.calls.size(), 1);
    QVERIFY(!r.menuShown());
  }

  // Tab walks the tiles with a visible mark; the menu key, Shift+F10, Space
  // and Enter open the tile's menu; a click leaves no mark.
  void keyboardWalksTheTiles() {
    Rig r;
    QWidget before;
    auto *layout = new QVBoxLayout(&before);
    auto *first = new QPushButton("앞", &before);
    layout->addWidget(first);
    r.board.setParent(&before);
    const auto unparent = qScopeGuard([&] { r.board.setParent(nullptr); });
    layout->addWidget(&r.board);
    auto *after = new QPushButton("뒤", &before);
    layout->addWidget(after);
    r.board.show();
    before.resize(640, 340);
    before.show();
    before.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&before));
    r.tiles()->setColumns(2);
    r.tiles()->setRows(1);
    r.feed(3, {agent(1, 3), agent(2, 3), agent(3, 3)});
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.state.settings.agentStatusCol = 2;
    r.state.settings.agentStatusRow = 1;
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->count(), 3);
    const QImage plain = r.tiles()->grab().toImage();
    QTest::mouseClick(r.tiles(), Qt::LeftButton, {}, r.tiles()->tileRect(0).center());
    QVERIFY(!r.tiles()->hasFocus());
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(r.tiles()->hasFocus());
    QCOMPARE(r.tiles()->currentIndex(), 0);
    QVERIFY(r.tiles()->grab().toImage() != plain);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(r.tiles());
    QVERIFY(list->child(0)->state().focused);
    QCOMPARE(list->focusChild(), list->child(0));
    QTest::keyClick(r.tiles(), Qt::Key_Tab);
    QTest::keyClick(r.tiles(), Qt::Key_Tab);
    QCOMPARE(r.tiles()->currentIndex(), 2);
    QCOMPARE(r.tiles()->page(), 1);  // the tile's page turned
    QVERIFY(list->child(0)->state().offscreen);
    QTest::keyClick(r.tiles(), Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    QVERIFY(r.tiles()->hasFocus());
    QCOMPARE(r.tiles()->currentIndex(), 2);
    QTest::keyClick(r.tiles(), Qt::Key_Backtab);
    QCOMPARE(r.tiles()->currentIndex(), 1);
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    };
    for (const Key k : {Key{Qt::Key_Menu, {}}, Key{Qt::Key_F10, Qt::ShiftModifier},
                        Key{Qt::Key_Space, {}}, Key{Qt::Key_Return, {}}}) {
      QTest::keyClick(r.tiles(), k.key, k.mods);
      QVERIFY2(r.menuShown(), qPrintable(QString::number(k.key, 16)));
      QCOMPARE(r.board.selectedExtension(), QStringLiteral("2002"));
      QVERIFY(r.board.pmExten_Call->isVisible());
      r.closeMenu();
    }
    // The own tile offers nothing.
    QTest::keyClick(r.tiles(), Qt::Key_Left);
    QCOMPARE(r.tiles()->currentIndex(), 0);
    QTest::keyClick(r.tiles(), Qt::Key_Menu);
    QVERIFY(!r.menuShown());
  }

  // QV_BOARD_SHOT=<file>: saves a busy board (the README's picture).
  void busyBoardPicture() {
    Rig r;
    r.board.resize(760, 300);
    r.feed(10, BUSY_FLOOR);
    sendMessage(r.board.handle(), LOGIN_EVENT);
    r.board.ShowAgentStateTiles();
    QCOMPARE(r.tiles()->count(), 10);
    const QImage shot = r.board.grab().toImage();
    // The own tile's name grey, waiting blue, after-call work green, calls red.
    QMap<QRgb, int> seen;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) ++seen[shot.pixel(x, y) & 0xFFFFFF];
    for (QRgb c : {0x808080u, 0x0000FFu, 0x008000u, 0xFF0000u})
      QVERIFY2(seen.value(c) > 20, qPrintable(QString::number(c, 16)));
    const QString file = qEnvironmentVariable("QV_BOARD_SHOT");
    if (!file.isEmpty()) QVERIFY(shot.save(file));
  }
};

QTEST_MAIN(TestCtiAgentState)
#include "tst_cti_agent_state.moc"
