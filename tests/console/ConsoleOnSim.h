#pragma once
// A console whose CTI link is logged in as agent01 (4001, company dk01)
// against an in-process simulator, as the console's widget tests drive it.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "console/CtiRequestClient.h"
#include "console/uMain.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimTestUtil.h"

namespace qv::test {

// Whom the console logs in as.
struct SimLogin {
  QString compKey = QStringLiteral("dk01");
  QString compCode{};  // left as it is when empty
  QString agentId = QStringLiteral("agent01");
  QString agentPwd = QStringLiteral("pw");
  QString exten = QStringLiteral("4001");
  QString serverIp = QStringLiteral("127.0.0.1");
  int ctiState = 1;
};

// Starts the simulator and the console and logs the link in as `who`;
// beforeLogin runs between the console's creation and the login. `eventPort`
// gets the event port the login reply named.
inline bool startConsoleOnSim(std::unique_ptr<sim::CtiSimulator> &sim,
                              std::unique_ptr<TfrmMain_MV36_Agent> &c,
                              const std::function<void()> &beforeLogin = {},
                              const SimLogin &who = {}, int *eventPort = nullptr) {
  sim = std::make_unique<sim::CtiSimulator>(simtest::testConfig());
  if (!sim->start()) return false;
  c = std::make_unique<TfrmMain_MV36_Agent>();
  if (beforeLogin) beforeLogin();
  LoginData &l = c->state().login;
  l.compKey = who.compKey;
  if (!who.compCode.isEmpty()) l.compCode = who.compCode;
  l.agentId = who.agentId;
  l.agentPwd = who.agentPwd;
  l.exten = who.exten;
  l.serverIp = who.serverIp;
  c->cti().setRequestPorts(sim->requestPorts()[0], sim->requestPorts()[1]);
  const int port = c->cti().CTI_MQ_Login();
  if (eventPort) *eventPort = port;
  if (port < sim->config().eventPortFirst) return false;
  l.ctiLogin = true;
  l.connected = true;
  l.ctiState = who.ctiState;
  return true;
}

// The texts of the requests the simulator received, oldest first.
inline QStringList sentTexts(const sim::CtiSimulator &sim) {
  QStringList out;
  for (const sim::RequestRecord &r : sim.receivedRequests()) out << r.text;
  return out;
}

// A request of agent01 as it reaches the simulator.
inline QString agentRequest(int code, const QString &more = {}) {
  QString t = QStringLiteral("%1,dk01,agent01,4001").arg(code);
  if (!more.isNull()) t += "," + more;
  return t;
}

}  // namespace qv::test
