#pragma once
// Opens the incoming-call popups for the console: one new popup per ring or
// per use of the "팝업" hot spot, earlier ones staying open; the console holds
// the newest, which the hang-up handling may close.
#include <QObject>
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
class PartnerLinks;
class LoginSequence;

class ConsolePopup {
 public:
  // `dataModule` gives the console's data module (the memo is saved through it).
  ConsolePopup(ConsoleState &state, QWidget *owner, std::function<void(const QString &)> log,
               std::function<TdmMySql_MV36 *()> dataModule);
  ~ConsolePopup();
  ConsolePopup(const ConsolePopup &) = delete;
  ConsolePopup &operator=(const ConsolePopup &) = delete;

  // A ring opens a popup; a call end may close the newest; the popup hands
  // its packet to the partners' call-server bridge; a ring and a login forget
  // the map viewer of the call before.
  void connect(CallControls &calls, EventDispatch &d, PartnerLinks &partners,
               LoginSequence &login);

  // The call-server bridge's window (0 while there is none).
  void setBridgeWindow(std::function<HWND()> bridge) { m_bridge = std::move(bridge); }

  // Creates a popup, fills it as the ring (or the hot spot) gives it, shows it.
  TfrmRingPopup_MV36 *open(const RingPopupData &d);
  // Closes the newest popup; true when one was open.
  bool closeNewest();
  TfrmRingPopup_MV36 *newest() const { return m_newest.data(); }

 private:
  ConsoleState &m_state;
  QPointer<QWidget> m_owner;
  std::function<void(const QString &)> m_log;
  std::function<HWND()> m_bridge;
  std::function<void(const QString &)> m_pendingPacket;  // the partners' call-server sends
  std::function<void(const QString &, const QString &, const QString &, const QString &)>
      m_callService;  // the event dispatch's setCallService
  std::function<TdmMySql_MV36 *()> m_dataModule;
  QPointer<TfrmRingPopup_MV36> m_newest;

  // The next ring's popup, built hidden while the agent talks or waits, so a
  // ring only fills and shows it. It is made once the first popup of the
  // session has been shown (after its first paint), and again as soon as a
  // popup closes: a console that never pops up holds none.
  static constexpr int SPARE_DELAY_MS = 500;
  void prepareSpare();
  QPointer<TfrmRingPopup_MV36> m_spare;
  std::unique_ptr<QObject> m_context;  // a pending preparation dies with this object
};

}  // namespace qv
