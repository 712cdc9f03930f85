#pragma once
// The transfer and waiting-customer dialogs against the simulator and the
// fixture database (demo site "dk01"): agent01 on 4001 through the call
// rig, the data module on the fixture, colleagues logged in by their own
// request clients.
#include <QTest>
#include <memory>

#include "console/ConsoleTransfer.h"
#include "console/CtiRequestClient.h"
#include "data/uDB_Query.h"
#include "tests/console/CallRig.h"
#include "tests/data/DataTestDb.h"

namespace qv::test {

// Another agent of the site, logged in to the same simulator.
struct Colleague {
  ConsoleState state;
  std::unique_ptr<CtiRequestClient> cti;

  bool login(sim::CtiSimulator &sim, const QString &id, const QString &ext) {
    state.login.compKey = QStringLiteral("dk01");
    state.login.agentId = id;
    state.login.agentPwd = QStringLiteral("demo1234");
    state.login.exten = ext;
    state.login.serverIp = QStringLiteral("127.0.0.1");
    CtiHooks h;
    h.log = [](const QString &) {};
    h.banner = [](const QString &, int, const QColor &) {};
    h.agentList = [](const QString &, int) { return 0; };
    h.startTimerClose = [](int) {};
    h.stopTimerLive = [] {};
    cti = std::make_unique<CtiRequestClient>(state, h);
    cti->setRequestPorts(sim.requestPorts().at(0), sim.requestPorts().at(1));
    return cti->CTI_MQ_Login() >= sim.config().eventPortFirst;
  }
};

struct TransferRig {
  CallRig call;
  TdmMySql_MV36 dm;
  std::unique_ptr<ConsoleTransfer> transfer;

  bool start() {
    call.state.login.serverIp = dbHost();
    TDbLogin l;
    l.agentId = QStringLiteral("agent01");
    l.companyCode = QStringLiteral("DEMO");
    l.serverAddress = dbHost();
    dm.setLogin(l);
    dm.setCompanyKey(QStringLiteral("dk01"));
    dm.setLogger([this](const QString &t) { call.logs << t; });
    if (dm.SELECT_AgentList() < 1) return false;
    // The agent list the request client hands over fills the module's table.
    call.dispatchHooks.tables = [this] { return &dm.tables(); };
    if (!call.start()) return false;
    ConsoleTransfer::Deps d;
    d.cti = call.cti.get();
    d.calls = [this] { return call.calls.get(); };
    d.expectAgentList = [this] { call.dispatch->expectAgentList(); };
    d.dataModule = [this] { return &dm; };
    d.log = [this](const QString &t) { call.logs << t; };
    d.callLogPanelOpen = [] { return false; };
    transfer = std::make_unique<ConsoleTransfer>(call.state, std::move(d));
    return true;
  }

  // agent01 talks with a customer (the simulator's state 4).
  bool inCall(const QString &ani = QStringLiteral("01055551234"),
              const QString &dnis = QStringLiteral("0215881001")) {
    if (call.sim.ring(QStringLiteral("4001"), ani, dnis).isEmpty()) return false;
    if (!call.sim.answer(QStringLiteral("4001"))) return false;
    call.state.login.ctiState = 4;
    call.state.call.ani = ani;
    call.state.call.dnis = dnis;
    return true;
  }

  // Request codes the simulator received since the last clear.
  QList<int> codes() const {
    QList<int> out;
    for (const sim::RequestRecord &r : call.sim.receivedRequests()) out << r.code;
    return out;
  }
};

}  // namespace qv::test
