#pragma once
// The programs a test starts as child processes: the CTI simulator (cti_sim)
// and the container host. Each is stopped by its PID, at the latest when the
// object goes.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv::test {

// A program built beside the test programs (in build/bin).
QString builtProgram(const QString &name);

// Sends `sig` to the process by its PID, when it runs.
void signalProcess(QProcess &p, int sig);

// SIGSTOP, returning once every thread of the process has stopped.
bool freezeProcess(QProcess &p);

// SIGKILL (after SIGCONT, should it be frozen) by its PID, then waits.
void killProcess(QProcess &p);

// SIGTERM by its PID (after SIGCONT, should it be frozen); SIGKILL when it
// has not ended within `timeoutMs`.
void stopProcess(QProcess &p, int timeoutMs = 3000);

// The simulator program, started on ports of the system's choosing unless
// the options name them; start() returns once its ready line named the
// ports it bound.
class SimulatorProcess {
 public:
  struct Options {
    QList<int> requestPorts{0, 0};  // 0: the system picks
    int statePort = 0;
    int telephonyPort = -1;  // -1: off
    int controlPort = 0;
    QString eventPorts;  // "a-b"; empty: the program's own range, the one the console takes
    int settleMs = -1;   // -1: the program's default
    QString logFile;     // empty: no log
    QStringList extraArgs;
    QString program = builtProgram(QStringLiteral("cti_sim"));
  };

  SimulatorProcess();
  explicit SimulatorProcess(Options options);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess &) = delete;
  SimulatorProcess &operator=(const SimulatorProcess &) = delete;

  bool start(int timeoutMs = 10000);
  QList<int> requestPorts() const { return m_requestPorts; }
  int statePort() const { return m_statePort; }
  int telephonyPort() const { return m_telephonyPort; }
  int controlPort() const { return m_controlPort; }
  QString readyLine() const { return m_ready; }
  // The variables that point the control at this simulator.
  QMap<QString, QString> controlEnvironment() const;

  QProcess &process() { return m_p; }
  qint64 pid() const { return m_p.processId(); }
  bool running() const { return m_p.state() != QProcess::NotRunning; }
  void signal(int sig) { signalProcess(m_p, sig); }
  bool freeze() { return freezeProcess(m_p); }
  void thaw();
  // SIGTERM by its PID (the log is closed properly), SIGKILL when it stays.
  void stop(int timeoutMs = 10000);
  void kill() { killProcess(m_p); }

 private:
  Options m_o;
  QProcess m_p;
  QString m_ready;
  QList<int> m_requestPorts;
  int m_statePort = 0, m_telephonyPort = -1, m_controlPort = 0;
};

// The container host program with its arguments and its own environment
// (this process's, changed by `env` and `unsetEnv`).
class HostProcess {
 public:
  struct Options {
    QStringList args{};
    QMap<QString, QString> env{};
    QStringList unsetEnv{};
    QString program{};  // the test's QV_HOST_PROGRAM
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
    // Run in the child before the program: lower a limit, say.
    std::function<void()> childModifier{};
  };

  explicit HostProcess(Options options);
  ~HostProcess();
  HostProcess(const HostProcess &) = delete;
  HostProcess &operator=(const HostProcess &) = delete;

  // Returns once the process runs.
  bool start(int timeoutMs = 10000);
  // Exit code once it ends by itself; -100 when it did not end in time (then
  // killed), -101 when it crashed.
  int finish(int timeoutMs = 60000);
  // Starts, waits and returns as finish() does; -102 when it did not start.
  static int run(Options options, int timeoutMs = 60000);

  QProcess &process() { return m_p; }
  qint64 pid() const { return m_p.processId(); }
  void kill() { killProcess(m_p); }

 private:
  Options m_o;
  QProcess m_p;
};

}  // namespace qv::test
