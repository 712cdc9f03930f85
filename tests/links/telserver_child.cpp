// The call-server bridge alone in a process of its own, for the tests that
// lower its limits or open connections by the hundred: announces its port on
// standard output and serves until killed. QV_BRIDGE_PORT=0 picks a free port.
#include <QApplication>
#include <cstdio>

#include "common/uGlobal.h"
#include "links/uTelServer.h"
#include "tests/links/PartnerPeer.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  qv::ConsoleState state;
  state.login.ctiState = 3;  // idle
  qv::test::ConsoleStub console;
  qv::TfrmTelServer_MV36 bridge(state, console.handle(),
                                {{QStringLiteral("0101"), QStringLiteral("가나물류"), 1, {}}});
  std::printf("port %d\n", bridge.serverPort());
  std::fflush(stdout);
  return bridge.serverPort() ? app.exec() : 2;
}
