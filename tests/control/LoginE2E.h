#pragma once
// What the login tests through the control's dispatch interface share: the
// control loaded through its registration, the simulator on ports of its own
// (the request and state ports reach the control through its settings), the
// fixture database, and readers for the host's events and the log.
#include <QFile>
#include <QtTest>
#include <memory>

#include "platform/com/server.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/control/ControlFixture.h"
#include "tests/cti_sim/SimConfigs.h"
#include "tests/support/TestEnv.h"

namespace qv::test {

class LoginE2E {
 public:
  std::shared_ptr<com::InprocServer> server;
  std::unique_ptr<sim::CtiSimulator> sim;

  bool loadControl() {
    QString error;
    server = com::InprocServer::load(QStringLiteral(QV_CONTROL_LIBRARY), &error);
    if (!server) qWarning("%s", qPrintable(error));
    return server && server->registerServer() == com::S_OK;
  }

  // Each test case's start: a scratch home with the control registered.
  bool setUpCase() {
    isolate();
    return loadControl();
  }

  // Each test's start: a fresh simulator, the keep-alive at its own interval
  // and the silence window of the event stream at `recvTimeoutMs` (null: its
  // own).
  bool setUpTest(const char *recvTimeoutMs = nullptr) {
    qunsetenv("QV_CTI_LIVE_MS");
    if (recvTimeoutMs)
      qputenv("QV_CTI_RECV_TIMEOUT_MS", recvTimeoutMs);
    else
      qunsetenv("QV_CTI_RECV_TIMEOUT_MS");
    return startSim();
  }

  // A simulator on free request and state ports (or the given ones, as a
  // restarted server has them); event ports in the system's range.
  bool startSim(const QList<int> &requestPorts = {0, 0}, int statePort = 0) {
    if (!m_eventPortFirst) m_eventPortFirst = simtest::consoleEventPortFirst();
    sim::SimConfig cfg = simtest::consoleConfig(m_eventPortFirst, requestPorts, statePort);
    cfg.queueIntervalMs = 1000;
    cfg.stateIntervalMs = 1000;
    sim = std::make_unique<sim::CtiSimulator>(cfg);
    QString error;
    if (!sim->start(&error)) {
      qWarning("simulator: %s", qPrintable(error));
      return false;
    }
    const QList<int> ports = sim->requestPorts();
    qputenv("QV_CTI_REQUEST_PORT", QByteArray::number(ports[0]));
    qputenv("QV_CTI_REQUEST_PORT_ALT", QByteArray::number(ports[1]));
    qputenv("QV_CTI_STATE_PORT", QByteArray::number(sim->statePort()));
    return true;
  }

  // A control as a host has it after Agent_Init, with its events recorded.
  std::unique_ptr<ControlFixture> control() {
    auto f = std::make_unique<ControlFixture>();
    if (com::FAILED(f->create()) || com::FAILED(f->connectSink()) ||
        com::FAILED(f->call(dispid::Agent_Init)))
      return nullptr;
    return f;
  }

  // A control with the agent logged in and connected (OnRX730_Connect with
  // 1); null when that did not happen in time.
  std::unique_ptr<ControlFixture> loggedIn(const QString &id = QStringLiteral("agent01"),
                                           const QString &ext = QStringLiteral("4001")) {
    auto f = control();
    if (!f || login(*f, id, QStringLiteral("demo1234"), ext) != 1) return nullptr;
    if (!QTest::qWaitFor([&] { return connects(*f) == QList<int>{1}; }, 8000)) return nullptr;
    return f;
  }

  static int login(ControlFixture &f, const QString &id, const QString &pwd,
                   const QString &ext = QStringLiteral("4001"),
                   const QString &ip = QStringLiteral("127.0.0.1"),
                   const QString &code = QStringLiteral("DEMO")) {
    return f.callResult(dispid::Agent_Login,
                        {com::Variant(id), com::Variant(pwd), com::Variant(ext), com::Variant(ip),
                         com::Variant(code)});
  }

  // The codes of every OnRX730_Connect so far.
  static QList<int> connects(const ControlFixture &f) {
    QList<int> out;
    for (const FiredEvent &e : f.eventsOf(dispid::OnRX730_Connect)) out << e.args.value(0).toInt();
    return out;
  }

  // The simulator's requests of one command code, oldest first.
  QList<sim::RequestRecord> requests(int code) const {
    QList<sim::RequestRecord> out;
    for (const sim::RequestRecord &r : sim->receivedRequests())
      if (r.code == code) out << r;
    return out;
  }
  // Command codes in the order received.
  QList<int> codes() const {
    QList<int> out;
    for (const sim::RequestRecord &r : sim->receivedRequests()) out << r.code;
    return out;
  }

  int m_eventPortFirst = 0;

  static QString logText() { return todaysLog(); }
};

constexpr int LOGIN = 20000;
constexpr int LOGOUT = 22500;

}  // namespace qv::test
