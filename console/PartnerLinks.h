#pragma once
// The console's links to the programs around it: the telephony socket client
// (started at login when the site uses it, ended by FunClose), the call-server
// bridge (created at login with the personal call-server option, kept until the
// console ends) and the sends of each ring to the partners.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "common/uGlobal.h"
#include "common/uRecords.h"
#include "console/CallServerSends.h"
#include "platform/messages.h"

namespace qv {

class TThTCP_Tapi;
class TfrmTelServer_MV36;
class TdmMySql_MV36;
struct TDbTables;
class EventDispatch;
class LoginSequence;

class PartnerLinks {
 public:
  PartnerLinks(ConsoleState &state, HWND console, std::function<void(const QString &)> log,
               std::function<TdmMySql_MV36 *()> dataModule);
  ~PartnerLinks();
  PartnerLinks(const PartnerLinks &) = delete;
  PartnerLinks &operator=(const PartnerLinks &) = delete;

  // Each ring goes to the partners; the login starts the telephony client
  // and creates the bridge with the companies it loaded.
  void connect(EventDispatch &d, LoginSequence &login);

  // A new telephony socket client for the login's server and extension.
  bool startTapi();
  // FunClose: the client ends (a request waiting for the console is dropped).
  void stopTapi();
  // The bridge with the login's partner companies, unless it exists.
  void createBridge(const std::vector<TTel_Client> &companies);
  // Tray "콜서버" and the settings dialog's button: show the bridge if it exists.
  void pmCallServerClick();

  HWND bridgeWindow() const;
  TfrmTelServer_MV36 *bridge() const { return m_bridge.get(); }
  TThTCP_Tapi *tapi() const { return m_tapi.get(); }
  CallServerSends &sends() { return m_sends; }

 private:
  ConsoleState &m_state;
  const HWND m_console;
  std::function<void(const QString &)> m_log;
  std::function<TdmMySql_MV36 *()> m_dataModule;
  CallServerSends m_sends;
  std::unique_ptr<TThTCP_Tapi> m_tapi;
  std::unique_ptr<TfrmTelServer_MV36> m_bridge;
};

// The partner companies the data module loaded at login.
std::vector<TTel_Client> telServerCompanies(const TDbTables &tables);

}  // namespace qv
