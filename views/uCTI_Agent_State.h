#pragma once
// The agent state board ("상담원 상태"), docked by the control below the
// console: one tile per logged-in colleague, fed by the agent-state receiver,
// which it owns (started 1100 ms after the console's connect notice, freed
// when the receiver reports its end). A right-click on a free colleague
// offers an extension call, or while the agent is in a call the transfer
// dialog preset to that colleague.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/uGlobal.h"
#include "platform/messages.h"
#include "platform/widgets/TileList.h"
#include "views/AgentStateBoard.h"

class QAction;
class QMenu;
class QTimer;
namespace qv {
class ThAgent_State_ZMQ;
struct TDbTables;
}  // namespace qv

class TfrmCTI_Agent_State : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Agent_State(QWidget *parent = nullptr);
  ~TfrmCTI_Agent_State() override;

  // The console whose login data, settings, counters and stop flag the board
  // reads, and its log.
  void attach(qv::ConsoleState *state, qv::HWND console, std::function<void(const QString &)> log);
  // The agent directory the login loads (read at each status text).
  void setAgentDirectory(const qv::TDbTables *tables) { m_tables = tables; }
  // Caption of the console's state button bAgent_State.
  void setStateCaption(std::function<QString()> caption) { m_stateCaption = std::move(caption); }
  // The console's Agent_MakeCall_MV36(number, mode).
  void setMakeCall(std::function<void(const QString &, int)> makeCall) {
    m_makeCall = std::move(makeCall);
  }
  // The console's mode text, which its call controls keep.
  void setModeText(std::function<void(const QString &)> set) { m_setModeText = std::move(set); }
  // The console's dial values, which its call controls keep ("내선통화" hands
  // the colleague's extension over before it dials).
  void setDialValues(std::function<void(const qv::DialValues &)> set) {
    m_setDialValues = std::move(set);
  }
  // Opens the transfer dialog modally with its number box preset to `exten`
  // and its caller-ID box to `cid` (clearing its routing choice first).
  void setTransferDialog(std::function<void(const QString &exten, const QString &cid)> dialog) {
    m_transferDialog = std::move(dialog);
  }
  // Stops and joins the receiver (the control goes away). Idempotent.
  void shutdown();

  qv::LRESULT wndProc(const qv::Message &m) override;

  bool boardActive() const { return m_active; }
  bool hasReceiver() const { return m_receiver != nullptr; }
  bool refreshEnabled() const { return m_refresh; }
  int builtTiles() const { return m_builtTiles; }
  const qv::AgentStateTable &agentTable() const { return m_table; }
  int selectedIndex() const { return m_selectedIndex; }
  QString selectedAgentId() const { return m_selAgentId; }
  QString selectedExtension() const { return m_selExtension; }

  // Operations, reachable for the console's tests as on the form.
  void SetAgentStateList(const QString &text);
  void ShowAgentStateTiles();
  void pmExten_CallClick();
  void pmTransferClick();
  // The tile's name, state and time, and its menu's actions for the
  // accessibility bus.
  qv::TileList::TileAccess tileAccess(int tile) const;

 private:
  void timer_LTC_AgentTimer();
  void Timer_MQ_ReConnectTimer();
  void AdvSmoothTileList1ContextPopup(int tile, const QPoint &globalPos);
  // Takes the tile as the selected colleague, as a right-click does, and
  // says what its menu offers.
  qv::BoardMenu selectTile(int tile);
  // A tile's menu action asked for over the accessibility bus.
  void tileAction(int tile, const QString &action);
  void fillTile(int t);
  int configuredColumns() const;
  int configuredRows() const;
  QString ownAgentId() const;
  void log(const QString &text) const;

 public:
  qv::TileList *AdvSmoothTileList1 = nullptr;
  QMenu *AdvPopupMenu1 = nullptr;
  QAction *pmTransfer = nullptr;
  QAction *pmExten_Call = nullptr;
  QTimer *timer_LTC_Agent = nullptr;
  QTimer *Timer_MQ_ReConnect = nullptr;

 private:
  qv::ConsoleState *m_state = nullptr;
  qv::HWND m_console = 0;
  const qv::TDbTables *m_tables = nullptr;
  std::function<void(const QString &)> m_log;
  std::function<QString()> m_stateCaption;
  std::function<void(const QString &, int)> m_makeCall;
  std::function<void(const QString &, const QString &)> m_transferDialog;
  std::function<void(const QString &)> m_setModeText;
  std::function<void(const qv::DialValues &)> m_setDialValues;
  std::unique_ptr<qv::ThAgent_State_ZMQ> m_receiver;
  qv::AgentStateTable m_table;
  bool m_active = false;
  bool m_refresh = true;
  int m_builtTiles = 0;
  int m_selectedIndex = -1;
  QString m_selAgentId;
  QString m_selExtension;
};
