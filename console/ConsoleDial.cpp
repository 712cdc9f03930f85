#include "console/ConsoleDial.h"

#include <QLineEdit>

#include "dialogs/uMakeCall.h"

namespace qv {

ConsoleDial::ConsoleDial(ConsoleState &state, QWidget *owner, Links links)
    : m_state(state), m_owner(owner), m_links(std::move(links)) {}

ConsoleDial::~ConsoleDial() {
  delete m_makeCall.data();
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
  links.textUnderPointer = m_links.textUnderPointer;
  QWidget *owner = m_owner ? m_owner->window() : nullptr;
  auto *dlg = new TfrmMakeCall_MV36(m_state, std::move(links), owner);
  dlg->eCID->setText(presetCid);
  m_makeCall = dlg;
  // The nested loop keeps the console handling its messages meanwhile.
  return dlg->exec() == QDialog::Accepted;
}

void ConsoleDial::sendToDialDialog(unsigned msg) {
  if (m_makeCall) sendMessage(m_makeCall->handle(), msg);
}

}  // namespace qv
