#pragma once
// Settings of an in-process simulator for the tests: every port away from
// the defaults, so tests run beside each other and beside a demo.
#include <QRandomGenerator>

#include "server/cti_sim/CtiSimulator.h"
#include "tests/support/TestHelpers.h"

namespace qv::simtest {

// Request, state and telephony ports of the system's choosing; short delays.
inline sim::SimConfig testConfig() {
  sim::SimConfig c;
  c.requestPorts = {0, 0};
  c.statePort = 0;
  c.telephonyPort = 0;
  const int base = test::freePort();
  c.eventPortFirst = base;
  c.eventPortLast = base + 9;
  c.settleMs = 300;
  c.queueIntervalMs = 0;
  c.stateIntervalMs = 0;
  c.remoteAnswerMs = 200;
  return c;
}

// The first event port of a simulator the console logs in to. The console
// takes only 59401 to 59499. Test programs running at the same time start
// their search at different places, so a port one of them gives up is seldom
// the next another binds.
inline int consoleEventPortFirst() {
  return 59401 + int(QRandomGenerator::global()->bounded(90));
}

// A simulator the console logs in to: free request and state ports (or the
// given ones, as a restarted server has them), event ports from
// `eventPortFirst` to the end of the console's range, no telephony service.
inline sim::SimConfig consoleConfig(int eventPortFirst, const QList<int> &requestPorts = {0, 0},
                                    int statePort = 0) {
  sim::SimConfig c;
  c.eventPortFirst = eventPortFirst;
  c.eventPortLast = 59499;
  c.requestPorts = requestPorts;
  c.statePort = statePort;
  c.telephonyPort = -1;
  c.settleMs = 300;
  return c;
}

// The console's simulator with agent01's two colleagues of the fixture
// database on the board (agent03 at 4003, agent04 at 4004), their states sent
// every second; `ports` are the request, second request and state ports.
inline sim::SimConfig colleaguesConfig(const QList<int> &ports) {
  sim::SimConfig c = consoleConfig(consoleEventPortFirst(), {ports.value(0), ports.value(1)},
                                   ports.value(2));
  c.queueIntervalMs = 0;
  c.stateIntervalMs = 1000;
  c.scenario = QStringLiteral("site");
  c.demoAgents = {QStringLiteral("agent03:4003"), QStringLiteral("agent04:4004")};
  return c;
}

}  // namespace qv::simtest
