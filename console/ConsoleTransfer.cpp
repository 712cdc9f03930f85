#include "console/ConsoleTransfer.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QThread>
#include <memory>

#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "console/StripView.h"
#include "data/uDB_Query.h"
#include "platform/msgbox.h"

namespace qv {

ConsoleTransfer::ConsoleTransfer(ConsoleState &state, Deps deps)
    : m_state(state), m_deps(std::move(deps)) {}

void ConsoleTransfer::connect(CallControls &calls, EventDispatch &d, StripView &v) {
  QTabWidget *panel2 = v.Panel2;
  // The panel pointer is captured raw; a null panel counts as closed.
  m_deps.callLogPanelOpen = [panel2] { return panel2 && panel2->isVisible(); };
  EventDispatch *dispatch = &d;
  m_deps.expectAgentList = [dispatch] { dispatch->expectAgentList(); };
  // Both connect paths end here, so the calls accessor and the transfer hook are always installed
  // the same way.
  connect(calls);
}

void ConsoleTransfer::connect(CallControls &calls) {
  CallControls *controls = &calls;
  m_deps.calls = [controls] { return controls; };
  calls.hooks().transfer = [this] { transfer(); };
}

void ConsoleTransfer::transfer() {
  CallControls *calls = m_deps.calls ? m_deps.calls() : nullptr;
  TransferChoice choice;
  // The choice is written from inside the lambda so the dialog can run wrapped by runDialog.
  // Without call controls the lambda runs directly.
  const auto dialog = [this, &choice] { choice = m_deps.dialog ? m_deps.dialog() : open(); };
  if (calls)
    calls->runDialog(dialog);
  else
    dialog();
  // If the dialog closed without a routing branch, the agent's state is left untouched and nothing
  // more happens.
  if (!choice.routingChosen) return;
  // This blocks the GUI thread for m_pauseMs, 500 ms unless setPauseMs changed it.
  QThread::msleep(m_pauseMs);
  // m_deps.cti is used without a check, so transfer needs it set.
  m_deps.cti->CTI_MQ_AgentChangeState(15);
  const QString text =
      QStringLiteral("고객 전화번호 \"%1\" 를 항상 \"%2\" (쪽)으로 Call 라우팅 하시겠습니까?")
          .arg(m_state.call.ani, choice.branchName);
  if (messageBox(text, QStringLiteral("Call 라우팅 저장 안내"),
                 MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) == IDYES) {
    // The wait cursor is pushed and popped around the store only, so the question box itself shows
    // the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    storeRouting(m_state.call.mainNo, m_state.call.ani, m_state.login.agentId,
                 choice.branchCode);
    QGuiApplication::restoreOverrideCursor();
  }
  // State 3 is set whether the agent answered yes or no.
  m_deps.cti->CTI_MQ_AgentChangeState(3);
}

void ConsoleTransfer::storeRouting(const QString &mainNo, const QString &customer,
                                   const QString &agent, int branchCode) {
  if (m_deps.storeRouting) {
    m_deps.storeRouting(mainNo, customer, agent, branchCode);
    return;
  }
  // In the order the transfer names them: main number, customer, agent, branch, "3".
  if (TdmMySql_MV36 *dm = m_deps.dataModule ? m_deps.dataModule() : nullptr)
    dm->SELECT_INSERT_UPDATE_tb_buz_customer_info(mainNo, customer, agent, branchCode,
                                                   QStringLiteral("3"));
}

TfrmCTITransfer_MV36::Links ConsoleTransfer::links(std::shared_ptr<TransferChoice> choice) {
  TfrmCTITransfer_MV36::Links l;
  l.log = m_deps.log;
  l.dataModule = m_deps.dataModule ? m_deps.dataModule() : nullptr;
  CtiRequestClient *cti = m_deps.cti;
  l.agentListRequest = [cti] { return cti->Get_MQ_AgentList(); };
  l.expectAgentList = m_deps.expectAgentList;
  l.errorText = [](int code) { return CtiRequestClient::CTI_MQ_ErrorToMsg(code); };
  l.stateText = [](int code) { return stateText(code); };
  l.transferCall = [cti](const QString &target, int mode) {
    return cti->CTI_MQ_TransferCall(target, mode);
  };
  l.transferCallQx = [cti](const QString &target, const QString &id, int mode) {
    return cti->CTI_MQ_TransferCall_Qx(target, id, mode);
  };
  // Each callback asks the accessor again when it runs and does nothing if there are no call
  // controls by then.
  auto calls = m_deps.calls;
  l.hold = [calls] {
    if (CallControls *c = calls()) c->bHoldClick();
  };
  l.hangup = [calls] {
    if (CallControls *c = calls()) c->bAgent_HangupClick();
  };
  l.callLogPanelOpen = m_deps.callLogPanelOpen;
  l.setModeText = [calls](const QString &mode) {
    if (CallControls *c = calls()) c->setModeText(mode);
  };
  l.setDialValues = [calls](const DialValues &dial) {
    if (CallControls *c = calls()) c->setDialValues(dial);
  };
  QPointer<QWidget> console = m_deps.console;
  // The console's rectangle is given in global screen coordinates, or as an empty rect once the
  // console is gone.
  l.consoleRect = [console] {
    if (!console) return QRect();
    return QRect(console->mapToGlobal(QPoint(0, 0)), console->size());
  };
  // The closed callback writes through the shared pointer; if it never runs, the caller reads a
  // default-constructed TransferChoice.
  l.closed = [choice](TfrmCTITransfer_MV36 *d) {
    choice->routingChosen = d->bDBRouting;
    choice->branchName = d->sDBRouting_Name;
    choice->branchCode = d->iDBRouting_Code;
  };
  return l;
}

TfrmCTITransfer_MV36 *ConsoleTransfer::create(const QString &presetTarget, const QString &presetCid,
                                              std::shared_ptr<TransferChoice> choice) {
  auto *d = new TfrmCTITransfer_MV36(m_state, links(std::move(choice)), m_deps.console);
  m_dialog = d;
  d->bShowOption = true;
  // isNull rather than isEmpty decides this. The default {} leaves the field untouched, while a
  // passed "" is not null and so clears the field.
  if (!presetTarget.isNull()) d->ePhoneNum->setText(presetTarget);
  if (!presetCid.isNull()) d->eCID->setText(presetCid);
  return d;
}

TransferChoice ConsoleTransfer::open(const QString &presetTarget, const QString &presetCid) {
  auto choice = std::make_shared<TransferChoice>();
  create(presetTarget, presetCid, choice)->exec();
  // After exec the dialog may already have freed itself; QPointer then reads null and deleteLater
  // is skipped.
  if (m_dialog) m_dialog->deleteLater();
  return *choice;
}

}  // namespace qv
