#pragma once
// Opens the transfer dialog for the console: from the strip's "호전환" (with
// the routing question after it) and from the state board's "돌려주기"
// (preset to the colleague). The dialog is modal and frees itself;
// what it leaves for the console is taken when it closes.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/uGlobal.h"
#include "console/CallControls.h"
#include "dialogs/uCTITransfer.h"

namespace qv {

class CtiRequestClient;
class EventDispatch;
class TdmMySql_MV36;
class StripView;

class ConsoleTransfer {
 public:
  struct Deps {
    QWidget *console = nullptr;  // owner and placement
    CtiRequestClient *cti = nullptr;
    std::function<CallControls *()> calls;
    // The dispatch's agent-list flag, cleared before the dialog's request.
    std::function<void()> expectAgentList;
    std::function<TdmMySql_MV36 *()> dataModule;
    std::function<void(const QString &)> log;
    std::function<bool()> callLogPanelOpen;
    // Stand-in for the dialog in the strip's transfer; open() when empty.
    std::function<TransferChoice()> dialog;
    // Stores the customer's routing (service main number, customer, agent,
    // branch); the data module's procedure when empty.
    std::function<void(const QString &mainNo, const QString &customer, const QString &agent,
                       int branchCode)>
        storeRouting;
  };
  ConsoleTransfer(ConsoleState &state, Deps deps);

  // The strip's "호전환" reaches transfer() through the call controls; the
  // dialog's hold and hang-up are theirs and so are the dial values it
  // leaves; the dispatch hears its agent list; it sits beside the strip's
  // call-log panel.
  void connect(CallControls &calls, EventDispatch &d, StripView &v);
  // Without a strip: only the call controls' "호전환".
  void connect(CallControls &calls);

  // The strip's transfer: the dialog, then (a routing branch chosen in it)
  // the question whether to store that branch for the customer, with the
  // agent's state 15 around it.
  void transfer();
  // Milliseconds waited between the dialog and the routing question.
  void setPauseMs(int ms) { m_pauseMs = ms; }

  // Creates the dialog (bShowOption set, number and caller ID preset when
  // given), shows it modally and returns the routing choice it left.
  TransferChoice open(const QString &presetTarget = {}, const QString &presetCid = {});
  // The dialog as open() makes it, not yet shown; `choice` receives the
  // routing choice when it closes.
  TfrmCTITransfer_MV36 *create(const QString &presetTarget, const QString &presetCid,
                               std::shared_ptr<TransferChoice> choice);
  // The open dialog, if any.
  TfrmCTITransfer_MV36 *current() const { return m_dialog.data(); }

 private:
  TfrmCTITransfer_MV36::Links links(std::shared_ptr<TransferChoice> choice);
  void storeRouting(const QString &mainNo, const QString &customer, const QString &agent,
                    int branchCode);

  ConsoleState &m_state;
  Deps m_deps;
  QPointer<TfrmCTITransfer_MV36> m_dialog;
  int m_pauseMs = 500;
};

}  // namespace qv
