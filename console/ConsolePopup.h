#pragma once
// Opens the incoming-call popups for the console: one new popup per ring or
// per use of the "팝업" hot spot, earlier ones staying open; the console holds
// the newest, which the hang-up handling may close.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/uGlobal.h"
#include "console/EventDispatch.h"
#include "dialogs/uRingPopup.h"

namespace qv {

class TdmMySql_MV36;

class ConsolePopup {
 public:
  ConsolePopup(ConsoleState &state, QWidget *owner, std::function<void(const QString &)> log);
  ~ConsolePopup();
  ConsolePopup(const ConsolePopup &) = delete;
  ConsolePopup &operator=(const ConsolePopup &) = delete;

  // The console's data module (memo save). Until one is set the popups use a
  // module of their own on the console's login values.
  void setDataModule(TdmMySql_MV36 *dm) { m_dm = dm; }
  // The call-server bridge's window (0 while there is none).
  void setBridgeWindow(std::function<HWND()> bridge) { m_bridge = std::move(bridge); }

  // Creates a popup, fills it as the ring (or the hot spot) gives it, shows it.
  TfrmRingPopup_MV36 *open(const RingPopupData &d);
  // Closes the newest popup; true when one was open.
  bool closeNewest();
  TfrmRingPopup_MV36 *newest() const { return m_newest.data(); }

 private:
  TdmMySql_MV36 *dataModule();

  ConsoleState &m_state;
  QPointer<QWidget> m_owner;
  std::function<void(const QString &)> m_log;
  std::function<HWND()> m_bridge;
  TdmMySql_MV36 *m_dm = nullptr;
  std::unique_ptr<TdmMySql_MV36> m_ownDm;
  QPointer<TfrmRingPopup_MV36> m_newest;
};

}  // namespace qv
