#pragma once
// Opens the transfer dialog for the console: from the strip's "호전환" (the
// routing question follows in the call controls) and from the state board's
// "돌려주기" (preset to the colleague). The dialog is modal and frees itself;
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
class TdmMySql_MV36;
class StripView;

class ConsoleTransfer {
 public:
  struct Deps {
    QWidget *console = nullptr;  // owner and placement
    CtiRequestClient *cti = nullptr;
    std::function<CallControls *()> calls;
    std::function<TdmMySql_MV36 *()> dataModule;
    std::function<void(const QString &)> log;
    std::function<bool()> callLogPanelOpen;
  };
  ConsoleTransfer(ConsoleState &state, Deps deps);

  // The strip's "호전환" opens the dialog through the call controls, which
  // then store the routing branch chosen in it; the dialog's hold and
  // hang-up are theirs, and it sits beside the strip's call-log panel.
  void connect(CallControls &calls, StripView &v);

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

  ConsoleState &m_state;
  Deps m_deps;
  QPointer<TfrmCTITransfer_MV36> m_dialog;
};

}  // namespace qv
