#pragma once
// The console's auxiliary windows: the call history (its own window, or the
// console's in-form page control Panel2), and the entries that open windows
// of other parts (settings dialog, call-server window), each reached through
// one opener that the control sets when that window is in the build.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "common/uGlobal.h"
#include "views/uMainLog.h"

class QTabWidget;
class QTimer;
class TfrmMainLog_MV36;

namespace qv {

class CallControls;
class ConsoleDial;
class CtiRequestClient;
class LoginSequence;
class PartnerLinks;
class StripView;

class ConsoleAux {
 public:
  // `panel2`: the console's page control for the in-form history; `owner`:
  // the window the separate history window stays with.
  ConsoleAux(ConsoleState &state, QTabWidget *panel2, std::function<QWidget *()> owner,
             std::function<void(const QString &)> log);
  ~ConsoleAux();
  ConsoleAux(const ConsoleAux &) = delete;
  ConsoleAux &operator=(const ConsoleAux &) = delete;

  // What the history views get of the console (the data module, its dial
  // and recording commands, timeAutoWait), the strip's "통화내역" and "설정"
  // buttons, the call-server window of the partners, the dial windows'
  // question whether the in-form history is open, and the call controls'
  // mode text, which the in-form history sets and clears.
  void connect(StripView &v, CallControls &calls, CtiRequestClient &cti, LoginSequence &login,
               PartnerLinks &partners, ConsoleDial &dial, QTimer *autoWait);

  // "통화내역": the separate window, or Panel2 toggled inside the console.
  void bCallLog_ViewerClick();
  // "설정": the settings dialog, made once and shown.
  void bSettingClick();
  // Tray "콜서버": the call-server bridge's window, when it exists.
  void pmCallServerClick();

  // Openers of other parts' windows; empty while that window is not in the build.
  void setSettingsOpener(std::function<void()> open) { m_openSettings = std::move(open); }
  void setCallServerOpener(std::function<void()> open) { m_openCallServer = std::move(open); }

  TfrmMainLog_MV36 *mainLog() const { return m_mainLog; }
  bool panelOpen() const { return m_panelOpen; }
  // The views inside Panel2 (none until the in-form history was first opened).
  const HistoryViews &panelViews() const { return m_panelViews; }

 private:
  ConsoleState &m_state;
  std::function<HistoryLinks()> m_links;
  QPointer<QTabWidget> m_panel2;
  std::function<QWidget *()> m_owner;
  std::function<void(const QString &)> m_log;
  std::function<void()> m_openSettings, m_openCallServer;
  std::function<void(const QString &)> m_setModeText;  // the call controls'
  QPointer<TfrmMainLog_MV36> m_mainLog;
  HistoryViews m_panelViews;
  bool m_panelOpen = false;
  std::unique_ptr<QObject> m_context;  // the strip's connections end with this object
};

}  // namespace qv
