/*
 * Opens incoming-call popups and keeps one hidden spare ready, so that a ring only has to fill and
 * show a popup. connect installs this object's handlers in the hook slots of the call controls,
 * event dispatch and login sequence, and keeps small forwarding functions to the partner links and
 * the dispatch. open takes the spare when it still belongs to the owner's current top-level window
 * and otherwise builds a popup directly; it then fills the popup from the ring data and records it
 * as the newest. A popup's closed link and each open both schedule prepareSpare on timers parented
 * to m_context, so a pending preparation is dropped when this object goes.
 */
#include "console/ConsolePopup.h"

#include <QLineEdit>
#include <QTimer>

#include "console/LoginSequence.h"
#include "console/PartnerLinks.h"

namespace qv {

ConsolePopup::ConsolePopup(ConsoleState &state, QWidget *owner,
                           std::function<void(const QString &)> log,
                           std::function<TdmMySql_MV36 *()> dataModule)
    : m_state(state),
      m_owner(owner),
      m_log(std::move(log)),
      m_dataModule(std::move(dataModule)),
      m_context(std::make_unique<QObject>()) {}

// Only the hidden spare is deleted here; popups already handed out by open belong to their parent
// window and stay open.
ConsolePopup::~ConsolePopup() { delete m_spare.data(); }

void ConsolePopup::connect(CallControls &calls, EventDispatch &d, PartnerLinks &partners,
                           LoginSequence &login) {
  // The lambdas capture raw pointers, so the PartnerLinks and the EventDispatch must outlive every
  // popup that can still call these forwarders.
  PartnerLinks *links = &partners;
  m_bridge = [links] { return links->bridgeWindow(); };
  m_pendingPacket = [links](const QString &packet) { links->sends().setPendingPacket(packet); };
  calls.hooks().closePopup = [this] { return closeNewest(); };
  d.hooks().ringPopup = [this](const RingPopupData &p) { open(p); };
  d.hooks().forgetMap = [this] { TfrmRingPopup_MV36::forgetMap(m_state); };
  // The login sequence receives a copy of the same function, so a ring and a login both forget the
  // map through one path.
  login.hooks().forgetMap = d.hooks().forgetMap;
  EventDispatch *dispatch = &d;
  m_callService = [dispatch](const QString &serviceNo, const QString &mainNo,
                             const QString &dbRouting, const QString &cidServer) {
    dispatch->setCallService(serviceNo, mainNo, dbRouting, cidServer);
  };
}

// A spare already parented to the current top-level window is kept as it is. One under another
// window is replaced, and if it was destroyed elsewhere, QPointer reads null and a new one is
// built.
void ConsolePopup::prepareSpare() {
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  if (m_spare && m_spare->parentWidget() == owner) return;
  delete m_spare.data();
  // The spare is built with empty links; open installs the real ones before the spare is shown.
  m_spare = new TfrmRingPopup_MV36(m_state, {}, owner);
  m_spare->prepare();
}

TfrmRingPopup_MV36 *ConsolePopup::open(const RingPopupData &d) {
  TfrmRingPopup_MV36::Links links;
  links.log = m_log;
  links.dataModule = m_dataModule ? m_dataModule() : nullptr;
  // The links read the members when they are called rather than when the popup is made, so a
  // bridge set later through setBridgeWindow also reaches popups that are already open; with no
  // bridge the result is HWND(0).
  links.bridgeWindow = [this] { return m_bridge ? m_bridge() : HWND(0); };
  links.setPendingPacket = [this](const QString &packet) {
    if (m_pendingPacket) m_pendingPacket(packet);
  };
  links.setCallService = [this](const QString &serviceNo, const QString &mainNo,
                                const QString &dbRouting, const QString &cidServer) {
    if (m_callService) m_callService(serviceNo, mainNo, dbRouting, cidServer);
  };
  links.closed = [this](TfrmRingPopup_MV36 *p) {
    // Only the newest is the console's; an older one closing leaves it.
    if (m_newest == p) m_newest.clear();
    // The next popup is built now, between calls, not at a moment that may
    // be a ring's (a ring waits for whatever the thread is doing).
    QTimer::singleShot(0, m_context.get(), [this] { prepareSpare(); });
  };
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  // The spare is taken and cleared before use, so the prepareSpare calls scheduled below build a
  // fresh spare instead of finding this one.
  TfrmRingPopup_MV36 *p = m_spare.data();
  m_spare.clear();
  // If the owner's window changed since the spare was prepared, the spare is thrown away and a
  // popup is built with the links directly.
  if (p && p->parentWidget() == owner) {
    p->setLinks(std::move(links));
    p->FormCreate();  // the placement as saved now
  } else {
    delete p;
    p = new TfrmRingPopup_MV36(m_state, std::move(links), owner);
  }
  p->eCallID->setText(d.callId);
  p->eANI->setText(d.ani);
  p->eDNIS->setText(d.dnis);
  p->strCallUserData = d.userData;
  p->bRing_View = d.ringView;
  p->appLinkPosition = d.linkPosition;
  if (d.found) {
    p->eServiceNo->setText(d.serviceNo);
    p->eServiceName->setText(d.serviceName);
    p->blGuidance->setText(d.guidance);
  }
  m_newest = p;
  p->show();
  // open also clears m_spare, so this timer normally builds the next spare. If the closed handler
  // has built one first, prepareSpare finds it in place and returns early.
  QTimer::singleShot(SPARE_DELAY_MS, m_context.get(), [this] { prepareSpare(); });
  return p;
}

bool ConsolePopup::closeNewest() {
  // A true result means a popup was asked to close, not that it actually closed.
  if (!m_newest) return false;
  m_newest->close();
  return true;
}

}  // namespace qv
