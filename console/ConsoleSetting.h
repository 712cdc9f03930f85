#pragma once
// The console's one settings dialog: created on the first open, shown again
// while it exists, created afresh (with the options then in force) after it
// closed.
#include <QPointer>

#include "dialogs/uSetting.h"

class QWidget;

namespace qv {

struct ConsoleState;
class ConsoleAux;

class ConsoleSetting {
 public:
  // `owner` is the console; the dialog belongs to its top-level window.
  ConsoleSetting(ConsoleState &state, QWidget *owner, SettingHooks hooks);
  ~ConsoleSetting();  // the dialog reads the console's state: it goes first

  // The strip's "설정" (through the auxiliary windows' opener) opens the dialog.
  void connect(ConsoleAux &aux);

  // bSettingClick, pmSettingClick, hot spot "설정".
  TfrmSetting_MV36 *bSettingClick();
  TfrmSetting_MV36 *dialog() const { return m_dialog; }

 private:
  ConsoleState &m_state;
  QWidget *m_owner;
  SettingHooks m_hooks;
  QPointer<TfrmSetting_MV36> m_dialog;
};

}  // namespace qv
