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

}  // namespace qv::simtest
