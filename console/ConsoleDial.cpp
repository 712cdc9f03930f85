/*
 * Opens the console's dial windows for the call controls and the dispatch. The outbound dial
 * dialog and the extension tree run modally, and the two dial information windows are made once
 * and reused. connect fills the Links with calls into the request client, the call controls and
 * the dispatch. It also points the controls' and the dispatch's hooks at this object's methods, so
 * the dialogs built later take their links from there. Each window is tracked by a QPointer, and
 * the destructor deletes those still alive.
 */
#include "console/ConsoleDial.h"

#include <QLineEdit>

#include "console/CallControls.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "dialogs/uMakeCall.h"

namespace qv {

ConsoleDial::ConsoleDial(ConsoleState &state, QWidget *owner, Links links)
    : m_state(state), m_owner(owner), m_links(std::move(links)) {}

void ConsoleDial::connect(CallControls &calls, EventDispatch &d, CtiRequestClient &cti) {
  CtiRequestClient *client = &cti;
  m_links.cti = [client] { return client; };
  m_links.placeCall = [client](const QString &number, const QString &cid) {
    // A refused caller ID would present the wrong number: nothing is dialled.
    if (client->CTI_MQ_SetCallerID(cid) == 1) client->CTI_MQ_Makecall(number, 4, true, 3);
  };
  CallControls *controls = &calls;
  m_links.setModeText = [controls](const QString &mode) { controls->setModeText(mode); };
  m_links.setDialValues = [controls](const DialValues &dial) { controls->setDialValues(dial); };
  m_links.setLastTryCid = [controls](const QString &cid) { controls->setLastTryCid(cid); };
  EventDispatch *dispatch = &d;
  m_links.expectAgentList = [dispatch] { dispatch->expectAgentList(); };
  CallHooks &c = calls.hooks();
  c.extensionTree = [this] { return extensionTree(); };
  c.dialDialog = [this](const QString &preset) { return dialDialog(preset); };
  c.showDialInfo = [this](const QString &caption, const QString &number, const QString &cid) {
    showDialInfo(caption, number, cid);
  };
  c.closeDialInfo = [this] { closeDialInfo(); };
  d.hooks().dialDialogOpen = [this] { return dialDialogOpen(); };
  d.hooks().sendToDialDialog = [this](unsigned msg) { sendToDialDialog(msg); };
}

ConsoleDial::~ConsoleDial() {
  delete m_makeCall.data();
  delete m_dialInfo.data();
  delete m_dialInfo2.data();
  delete m_extension.data();
}

bool ConsoleDial::extensionTree() {
  // While the tree is still tracked, a second request only raises it and reports that nothing was
  // dialled.
  if (m_extension) {
    m_extension->raise();
    return false;
  }
  // Each command below returns -1 instead of calling when there is no client.
  CtiRequestClient *cti = m_links.cti ? m_links.cti() : nullptr;
  TfrmExtension_MakeCall_MV36::Links links;
  links.log = m_links.log;
  links.dataModule = m_links.dataModule ? m_links.dataModule() : nullptr;
  links.agentList = [cti] { return cti ? cti->Get_MQ_AgentList() : -1; };
  links.expectAgentList = m_links.expectAgentList;
  links.errorText = [](int code) { return CtiRequestClient::CTI_MQ_ErrorToMsg(code); };
  links.stateText = [](int code) { return stateText(code); };
  links.forceHangup = [cti](const QString &id) { return cti ? cti->CTI_MQ_ForceHangup(id) : -1; };
  links.forceIntercept = [cti](const QString &id, const QString &target) {
    return cti ? cti->CTI_MQ_ForceIntercept(id, target) : -1;
  };
  links.changeState = [cti](int s) { return cti ? cti->CTI_MQ_AgentChangeState(s) : -1; };
  links.historyOpen = m_links.historyOpen;
  links.setModeText = m_links.setModeText;
  links.setDialValues = m_links.setDialValues;
  links.beginClose = m_links.beginClose;
  // The dialog stays with the console's top-level window, not with the owner widget itself.
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  auto *dlg = new TfrmExtension_MakeCall_MV36(m_state, std::move(links), owner);
  m_extension = dlg;
  // exec runs a nested event loop, and the result is true only when the dialog was accepted.
  return dlg->exec() == QDialog::Accepted;
}

bool ConsoleDial::dialDialog(const QString &presetCid) {
  if (m_makeCall) {  // already open (a second request while it waits)
    m_makeCall->raise();
    return false;
  }
  TfrmMakeCall_MV36::Links links;
  links.log = m_links.log;
  links.dataModule = m_links.dataModule ? m_links.dataModule() : nullptr;
  links.consoleGeometry = m_links.consoleGeometry;
  links.historyOpen = m_links.historyOpen;
  links.setModeText = m_links.setModeText;
  links.setDialValues = m_links.setDialValues;
  links.setLastTryCid = m_links.setLastTryCid;
  links.textUnderPointer = m_links.textUnderPointer;
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  auto *dlg = new TfrmMakeCall_MV36(m_state, std::move(links), owner);
  // The preset caller ID is filled in before exec, so the dialog opens with it.
  dlg->eCID->setText(presetCid);
  m_makeCall = dlg;
  // The nested loop keeps the console handling its messages meanwhile.
  return dlg->exec() == QDialog::Accepted;
}

void ConsoleDial::sendToDialDialog(unsigned msg) {
  // A message sent while no dialog is open is dropped.
  if (m_makeCall) sendMessage(m_makeCall->handle(), msg);
}

void ConsoleDial::showDialInfo(const QString &caption, const QString &number, const QString &cid) {
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  DialInfoWindow::Links links;
  links.consoleGeometry = m_links.consoleGeometry;
  links.placeCall = m_links.placeCall;
  links.setDialValues = m_links.setDialValues;
  links.setLastTryCid = m_links.setLastTryCid;
  links.log = m_links.log;
  // The windows count states 1 to 3 and 11 to 18 as idle. For example, state 12 gives true and
  // state 4 gives false.
  links.idleState = [](int s) { return (s >= 1 && s <= 3) || (s >= 11 && s <= 18); };
  DialInfoWindow *w;
  // The compact window serves while the history panel is open, and the other window otherwise.
  // Each is made on first use with the links of that moment, and only updated afterwards.
  if (m_links.historyOpen && m_links.historyOpen()) {
    if (!m_dialInfo2) m_dialInfo2 = new TfrmDialInfo_2_MV36(m_state, links, owner);
    w = m_dialInfo2;
  } else {
    if (!m_dialInfo) m_dialInfo = new TfrmDialInfo_MV36(m_state, links, owner);
    w = m_dialInfo;
  }
  // Caption, number and caller ID are refreshed on every show, whether the window is new or
  // reused.
  w->setWindowTitle(caption);
  w->eDialNum->setText(number);
  w->eCID->setText(cid);
  w->showBeside();
}

void ConsoleDial::closeDialInfo() {
  // Both windows are closed whichever one was shown. A window not yet made is skipped.
  if (m_dialInfo) m_dialInfo->close();
  if (m_dialInfo2) m_dialInfo2->close();
}

}  // namespace qv
