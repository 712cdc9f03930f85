/*
 * Keeps a single settings dialog under the owner's top-level window, built on the first open and
 * raised and activated on each later one. When the dialog is destroyed, QPointer m_dialog reads
 * null and the next open builds it anew with the current hooks.
 */
#include "console/ConsoleSetting.h"

#include <QWidget>

#include "console/ConsoleAux.h"

namespace qv {

ConsoleSetting::ConsoleSetting(ConsoleState &state, QWidget *owner, SettingHooks hooks)
    : m_state(state), m_owner(owner), m_hooks(std::move(hooks)) {}

void ConsoleSetting::connect(ConsoleAux &aux) {
  aux.setSettingsOpener([this] { bSettingClick(); });
}

ConsoleSetting::~ConsoleSetting() {
  delete m_dialog.data();
}

TfrmSetting_MV36 *ConsoleSetting::bSettingClick() {
  // m_owner is dereferenced without a check, so the owner must exist whenever the dialog has to be
  // built.
  if (!m_dialog) m_dialog = new TfrmSetting_MV36(m_state, m_hooks, m_owner->window());
  m_dialog->show();
  m_dialog->raise();
  m_dialog->activateWindow();
  return m_dialog;
}

}  // namespace qv
