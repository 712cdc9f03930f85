/*
 * Owns the telephony socket client and the call-server bridge, and installs the hooks through
 * which the login starts them and the dispatch forwards rings. The bridge is made once and then
 * reused. The ring sends look up its window through bridgeWindow, so they get 0 until it exists.
 */
#include "console/PartnerLinks.h"

#include "console/EventDispatch.h"
#include "console/LoginSequence.h"
#include "data/uDB_Query.h"
#include "links/uTelServer.h"
#include "links/uThTCP_Tapi.h"

namespace qv {

// m_dataModule is declared before m_sends, so it is copied before the sends take the moved
// original.
PartnerLinks::PartnerLinks(ConsoleState &state, HWND console,
                           std::function<void(const QString &)> log,
                           std::function<TdmMySql_MV36 *()> dataModule)
    : m_state(state),
      m_console(console),
      m_log(log),
      m_dataModule(dataModule),
      m_sends(
          state, log, [this] { return bridgeWindow(); }, std::move(dataModule)) {}

void PartnerLinks::connect(EventDispatch &d, LoginSequence &login) {
  d.hooks().callServers = [this](const QString &ani, const QString &dnis,
                                 const QString &serviceNo) { m_sends.OnRing(ani, dnis, serviceNo); };
  login.hooks().startTapi = [this] { return startTapi(); };
  // The data module is asked at each login; createBridge drops the list when a bridge already
  // exists.
  login.hooks().createBridge = [this] {
    createBridge(telServerCompanies(m_dataModule()->tables()));
  };
}

// The client is ended before the bridge, the reverse of their members' own destruction order.
PartnerLinks::~PartnerLinks() {
  m_tapi.reset();
  m_bridge.reset();
}

bool PartnerLinks::startTapi() {
  m_tapi.reset();
  m_tapi =
      std::make_unique<TThTCP_Tapi>(m_state.login.serverIp, m_state.login.exten, m_console, m_log);
  return true;
}

void PartnerLinks::stopTapi() {
  m_tapi.reset();
}

void PartnerLinks::createBridge(const std::vector<TTel_Client> &companies) {
  if (m_bridge) return;
  m_bridge = std::make_unique<TfrmTelServer_MV36>(m_state, m_console, companies);
  if (!m_bridge->serverPort() && m_log)
    m_log(QStringLiteral("[fun]콜서버 포트를 열지 못했습니다: ") + m_bridge->serverError());
}

void PartnerLinks::pmCallServerClick() {
  if (!m_bridge) return;
  m_bridge->show();
  m_bridge->raise();
  m_bridge->activateWindow();
}

HWND PartnerLinks::bridgeWindow() const {
  return m_bridge ? m_bridge->handle() : 0;
}

std::vector<TTel_Client> telServerCompanies(const TDbTables &tables) {
  std::vector<TTel_Client> out;
  // The count is clamped to the rows loaded: a count of 5 with 3 rows copies 3, and a negative
  // count copies none.
  const int n = std::clamp(tables.telServerCount, 0, int(tables.telServers.size()));
  out.assign(tables.telServers.begin(), tables.telServers.begin() + n);
  return out;
}

}  // namespace qv
