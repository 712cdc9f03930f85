/*
 * Shows one tile per logged-in colleague and lets the agent call or transfer to one of them. The
 * console's login message makes the board active and starts two timers: one creates the
 * agent-state receiver thread, the other runs the tile passes. The receiver posts state texts,
 * which SetAgentStateList parses into m_table and the console's queue counters. Each pass redraws
 * the tiles from m_table, rebuilding the grid only when tilePassFor asks for it. Tile t always
 * shows table entry t + 1. A right-click or an accessibility action selects a tile, and
 * boardMenuFor decides which of the two menu actions it offers; those actions go through the
 * console callbacks set in the header.
 */
#include "views/uCTI_Agent_State.h"

#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "channels/uThAgent_State_ZMQ.h"
#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "platform/msgbox.h"
#include "platform/widgets/TileList.h"

using namespace qv;

namespace {
// wndProc starts the board on this message, the same number the console sends at login.
constexpr int LOGIN_EVENT = WM_USER + 30001;  // 31025, from the console
// The first tile pass after login comes at FIRST_PASS_MS; each later pass comes PASS_MS after the
// previous one ends.
constexpr int FIRST_PASS_MS = 1000;
constexpr int PASS_MS = 2012;
constexpr int RECEIVER_DELAY_MS = 1100;
}  // namespace

// Nothing runs until LOGIN_EVENT arrives. The tile grid's real columns and rows come from the
// console's settings at the first rebuild pass.
TfrmCTI_Agent_State::TfrmCTI_Agent_State(QWidget *parent) : QWidget(parent), MessageTarget(this) {
  setObjectName(QStringLiteral("frmCTI_Agent_State"));
  setWindowTitle(QStringLiteral("상담원 상태"));
  resize(608, 252);

  AdvSmoothTileList1 = new TileList(this);
  AdvSmoothTileList1->setObjectName(QStringLiteral("AdvSmoothTileList1"));
  // Five is also what configuredColumns falls back to.
  AdvSmoothTileList1->setColumns(5);
  QFont small(QStringList{QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"),
                          QStringLiteral("NanumGothic")});
  small.setPointSize(8);
  AdvSmoothTileList1->setSmallViewFont(small);
  AdvSmoothTileList1->setSmallViewFill({QColor(249, 249, 249), QColor(166, 166, 168)});
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AdvSmoothTileList1);
  connect(AdvSmoothTileList1, &TileList::contextPopup, this,
          &TfrmCTI_Agent_State::AdvSmoothTileList1ContextPopup);
  AdvSmoothTileList1->setAccessibleName(QStringLiteral("상담원 상태"));
  // The tile list asks for accessible names when it needs them, so they always follow the current
  // table.
  AdvSmoothTileList1->setTileAccess([this](int t) { return tileAccess(t); });
  connect(AdvSmoothTileList1, &TileList::tileAction, this, &TfrmCTI_Agent_State::tileAction);

  AdvPopupMenu1 = new QMenu(this);
  AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
  pmTransfer = AdvPopupMenu1->addAction(QStringLiteral("돌려주기"));
  pmTransfer->setObjectName(QStringLiteral("pmTransfer"));
  pmExten_Call = AdvPopupMenu1->addAction(QStringLiteral("내선통화"));
  pmExten_Call->setObjectName(QStringLiteral("pmExten_Call"));
  connect(pmTransfer, &QAction::triggered, this, &TfrmCTI_Agent_State::pmTransferClick);
  connect(pmExten_Call, &QAction::triggered, this, &TfrmCTI_Agent_State::pmExten_CallClick);
  // While the menu is open the tiles stay as they are; parsing goes on.
  connect(AdvPopupMenu1, &QMenu::aboutToShow, this, [this] { m_refresh = false; });
  connect(AdvPopupMenu1, &QMenu::aboutToHide, this, [this] { m_refresh = true; });

  timer_LTC_Agent = new QTimer(this);
  timer_LTC_Agent->setObjectName(QStringLiteral("timer_LTC_Agent"));
  // This interval is only a default: wndProc and every finished pass start the timer with their
  // own interval.
  timer_LTC_Agent->setInterval(FIRST_PASS_MS);
  connect(timer_LTC_Agent, &QTimer::timeout, this, &TfrmCTI_Agent_State::timer_LTC_AgentTimer);

  Timer_MQ_ReConnect = new QTimer(this);
  Timer_MQ_ReConnect->setObjectName(QStringLiteral("Timer_MQ_ReConnect"));
  // Single-shot: each login notice makes at most one receiver attempt.
  Timer_MQ_ReConnect->setSingleShot(true);
  Timer_MQ_ReConnect->setInterval(RECEIVER_DELAY_MS);
  connect(Timer_MQ_ReConnect, &QTimer::timeout, this,
          &TfrmCTI_Agent_State::Timer_MQ_ReConnectTimer);
}

// shutdown stops both timers before the receiver goes, so no pass and no new receiver can start
// during teardown.
TfrmCTI_Agent_State::~TfrmCTI_Agent_State() {
  shutdown();
}

// None of these is owned. Without a console state, most operations return early.
void TfrmCTI_Agent_State::attach(ConsoleState *state, HWND console,
                                 std::function<void(const QString &)> log) {
  m_state = state;
  m_console = console;
  m_log = std::move(log);
}

// With no log function attached, text goes to Log_Write.
void TfrmCTI_Agent_State::log(const QString &text) const {
  if (m_log)
    m_log(text);
  else
    Log_Write(0, text);
}

// Safe to call twice, because stopping a stopped timer and resetting an empty pointer do nothing.
// The timers stop first so Timer_MQ_ReConnect cannot make a new receiver after this reset.
void TfrmCTI_Agent_State::shutdown() {
  Timer_MQ_ReConnect->stop();
  timer_LTC_Agent->stop();
  m_receiver.reset();  // asks the loop to end and waits (one poll at most)
}

// Empty when no console is attached.
QString TfrmCTI_Agent_State::ownAgentId() const {
  return m_state ? m_state->login.agentId : QString();
}

// A missing console or a setting below 1 gives 5. For example, a setting of 0 gives 5 and a
// setting of 4 gives 4.
int TfrmCTI_Agent_State::configuredColumns() const {
  const int c = m_state ? m_state->settings.agentStatusCol : 5;
  return c >= 1 ? c : 5;
}

// Same rule as the columns, with 2 as the fallback.
int TfrmCTI_Agent_State::configuredRows() const {
  const int r = m_state ? m_state->settings.agentStatusRow : 2;
  return r >= 1 ? r : 2;
}

LRESULT TfrmCTI_Agent_State::wndProc(const Message &m) {
  switch (m.msg) {
    case LOGIN_EVENT:
      m_active = true;
      // With zero tiles recorded as built, the next pass is judged as a fresh start.
      m_builtTiles = 0;
      Timer_MQ_ReConnect->start(RECEIVER_DELAY_MS);
      timer_LTC_Agent->start(FIRST_PASS_MS);
      break;
    case ThAgent_State_ZMQ::WM_STATE_TEXT:
      // Texts that arrive while the console is closing are ignored.
      if (m_state && m_state->closing) break;
      // When a receiver exists, the text is read from it rather than from the message.
      SetAgentStateList(m_receiver ? m_receiver->latestText() : m.text);
      break;
    case ThAgent_State_ZMQ::WM_RECEIVER_END:
      // The receiver has left its loop: join it and forget it. The board
      // stays active; the next login starts a new one.
      m_receiver.reset();
      AdvSmoothTileList1->clear();
      Log_Write(0, QStringLiteral(">>> Agent_State 90002 >>>>>>>>>>> == "));
      break;
    default:
      break;
  }
  return 0;
}

void TfrmCTI_Agent_State::Timer_MQ_ReConnectTimer() {
  Timer_MQ_ReConnect->stop();
  // Returns early when a receiver already exists, so repeated login notices never run two of them.
  if (m_receiver || !m_state) return;
  StateReceiverParams p;
  p.serverIp = m_state->login.serverIp;
  p.compKey = m_state->login.compKey;
  // The receiver posts its texts and its end notice to this board's handle, and they arrive in
  // wndProc.
  p.board = handle();
  p.console = m_console;
  // The receiver is handed the console's login stop flag.
  p.stopFlag = &m_state->login.stopFlag;
  p.log = m_log;
  m_receiver = std::make_unique<ThAgent_State_ZMQ>(std::move(p));
  m_receiver->start();
}

// The agent directory is passed only when one is set; otherwise the parser gets an empty
// reference.
void TfrmCTI_Agent_State::SetAgentStateList(const QString &text) {
  if (!m_state) return;
  AgentDirectoryRef dir;
  if (m_tables) {
    dir.entries = m_tables->agents.data();
    dir.count = m_tables->agentCount;
    dir.byId = &m_tables->agentIndex;
  }
  const ParseResult r = qv::SetAgentStateList(text, dir, m_state->login.compKey, m_table,
                                              m_state->queue, &m_state->closing);
  // The parser drops agents beyond the table's AGENT_STATE_SIZE entries and reports how many.
  if (r.dropped > 0)
    log(QStringLiteral("[Agent_State] %1 agents beyond the board's %2 entries dropped")
            .arg(r.dropped)
            .arg(AGENT_STATE_SIZE));
}

// Throws when tile t does not exist yet; ShowAgentStateTiles catches this and logs it.
void TfrmCTI_Agent_State::fillTile(int t) {
  if (t >= AdvSmoothTileList1->count()) throw std::out_of_range("tile");
  const QString markup = tileMarkup(m_table.at(t + 1), ownAgentId());
  AdvSmoothTileList1->setContent(t, markup);
  // The enlarged view shows the same markup as the small tile.
  AdvSmoothTileList1->setMaximizedContent(t, AdvSmoothTileList1->content(t));
}

void TfrmCTI_Agent_State::ShowAgentStateTiles() {
  // Returns while the context menu is open (m_refresh is false), so the tile under the menu does
  // not change.
  if (!m_refresh || !m_state) return;
  // The table holds AGENT_STATE_SIZE agents; a larger count shows them all.
  const int n = qBound(0, m_state->queue.loggedIn, AGENT_STATE_SIZE);
  const int cols = configuredColumns();
  const int rows = configuredRows();
  // The kind of pass is chosen from the count, the tiles built at the last rebuild, the grid's
  // current and configured size, and the CTI state.
  const TilePass pass =
      tilePassFor(n, m_builtTiles, AdvSmoothTileList1->columns(), AdvSmoothTileList1->rows(), cols,
                  rows, m_state->login.ctiState);
  if (pass == TilePass::NotLinked) {
    log(QStringLiteral("[Agent_State] Not Ninked....."));
    return;
  }
  const bool rebuild = pass == TilePass::Rebuild;
  // A rebuild records n, clears the grid, resizes it and inserts the tiles. Any other pass refills
  // the existing tiles in place.
  if (rebuild) {
    m_builtTiles = n;
    AdvSmoothTileList1->clear();
    AdvSmoothTileList1->setColumns(cols);
    AdvSmoothTileList1->setRows(rows);
  }
  try {
    for (int t = 0; t < n; ++t) {
      // Closing the console stops a pass midway.
      if (m_state->closing) break;
      if (rebuild) AdvSmoothTileList1->insertTile(t);
      fillTile(t);
    }
  } catch (...) {
    log(rebuild ? QStringLiteral("[Agent_State] 오류.. 1")
                : QStringLiteral("[Agent_State] 오류.. 2"));
  }
}

void TfrmCTI_Agent_State::timer_LTC_AgentTimer() {
  // The timer stops during the pass and restarts only after it, so passes never overlap and the
  // PASS_MS gap counts from the end of a pass.
  timer_LTC_Agent->stop();
  try {
    ShowAgentStateTiles();
    timer_LTC_Agent->start(PASS_MS);
  } catch (...) {
    // Stays off until the next login.
  }
}

BoardMenu TfrmCTI_Agent_State::selectTile(int tile) {
  // Tile indexes outside the table give no entry.
  const RAgentState *entry = tile >= 0 && tile < AGENT_STATE_SIZE ? &m_table.at(tile + 1) : nullptr;
  const QString caption = m_stateCaption ? m_stateCaption() : QString();
  // A selection is recorded only while the board is active. The agent's own tile updates the index
  // but keeps the previously selected colleague's ID and extension.
  if (m_active && entry) {
    m_selectedIndex = tile;
    if (entry->agent_id != ownAgentId()) {
      m_selAgentId = entry->agent_id;
      m_selExtension = entry->sExtension;
    }
  }
  // The menu depends on the active flag, the state button's caption, the entry, the agent's own ID
  // and the busyQueue setting.
  return boardMenuFor(m_active, caption, entry, ownAgentId(),
                      m_state && m_state->settings.busyQueue);
}

void TfrmCTI_Agent_State::AdvSmoothTileList1ContextPopup(int tile, const QPoint &globalPos) {
  const BoardMenu menu = selectTile(tile);
  if (menu == BoardMenu::None) return;
  // Only the one action the menu offers is visible.
  pmTransfer->setVisible(menu == BoardMenu::Transfer);
  pmExten_Call->setVisible(menu == BoardMenu::ExtenCall);
  AdvPopupMenu1->popup(globalPos);
}

TileList::TileAccess TfrmCTI_Agent_State::tileAccess(int tile) const {
  // Returns an empty description for tiles outside the table.
  if (tile < 0 || tile >= AGENT_STATE_SIZE) return {};
  const RAgentState &e = m_table.at(tile + 1);
  TileList::TileAccess a;
  // For example, "name (extension)", then the state text and the formatted time.
  a.name = QStringLiteral("%1 (%2)").arg(e.agent_name, e.sExtension);
  a.description = StateCodeToText(e.iState) + QLatin1Char(' ') + formatUseTime(e.iUseTime);
  // The menu's own rule, read at the moment it is asked.
  const QString caption = m_stateCaption ? m_stateCaption() : QString();
  switch (boardMenuFor(m_active, caption, &e, ownAgentId(),
                       m_state && m_state->settings.busyQueue)) {
    case BoardMenu::Transfer:
      a.actions << pmTransfer->text();
      break;
    case BoardMenu::ExtenCall:
      a.actions << pmExten_Call->text();
      break;
    case BoardMenu::None:
      break;
  }
  return a;
}

void TfrmCTI_Agent_State::tileAction(int tile, const QString &action) {
  const BoardMenu menu = selectTile(tile);
  // An action runs only when its text equals the action's caption and the tile's menu offers that
  // action.
  if (menu == BoardMenu::Transfer && action == pmTransfer->text())
    pmTransferClick();
  else if (menu == BoardMenu::ExtenCall && action == pmExten_Call->text())
    pmExten_CallClick();
}

void TfrmCTI_Agent_State::pmExten_CallClick() {
  if (!m_state) return;
  const int k = m_selectedIndex + 1;
  // The busy check reads the entry for the selected tile. With no selection (index -1), k is 0, so
  // the check is skipped and the dial goes ahead.
  if (k >= 1 && k <= AGENT_STATE_SIZE && CheckTargetBusy(m_table.at(k).iState)) {
    messageBox(QStringLiteral("상대방이 전화를 받을수 없는 상태 입니다.!!!") +
                   QStringLiteral("\n\n") + QStringLiteral("잠시 후  다시 걸어주세요!!!!!"),
               QStringLiteral("입력 오류"), MB_ICONWARNING | MB_SYSTEMMODAL | MB_OK);
    return;
  }
  // The colleague's extension is both shown and dialled, and the agent's own extension is the
  // caller ID.
  DialValues dial = m_state->dial;
  dial.showNumber = m_selExtension;
  dial.dialNumber = m_selExtension;
  dial.dialCid = m_state->login.exten;
  if (m_setDialValues) m_setDialValues(dial);
  if (m_setModeText) m_setModeText(MODE_MAKECALL_AGENT);
  m_makeCall(m_selExtension, 3);
}

void TfrmCTI_Agent_State::pmTransferClick() {
  if (!m_state) return;
  if (m_setModeText) m_setModeText(MODE_MAKECALL_AGENT);
  // The transfer dialog is preset to the selected extension, with the current call's DNIS as its
  // caller ID.
  m_transferDialog(m_selExtension, m_state->call.dnis);
}
