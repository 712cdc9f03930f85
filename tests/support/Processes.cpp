/*
 * Starts, signals, freezes and ends child processes by their PIDs. SimulatorProcess turns its
 * options into cti_sim arguments and reads the bound ports back from the program's ready line.
 * HostProcess starts the host with an edited copy of this process's environment and maps how it
 * ended to its exit code or a negative value. Both kill their process when destroyed.
 */
#include "tests/support/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>

namespace qv::test {

QString builtProgram(const QString &name) {
  // A test in build/tests, for instance, gets build/tests/../bin/<name>.
  return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + name;
}

void signalProcess(QProcess &p, int sig) {
  // The PID check keeps kill() away from PID 0, which would signal the whole process group.
  if (p.state() != QProcess::NotRunning && p.processId() > 0) ::kill(pid_t(p.processId()), sig);
}

bool freezeProcess(QProcess &p) {
  signalProcess(p, SIGSTOP);
  // Waits up to 3 s until each thread under /proc/<pid>/task reports state T; an unreadable stat
  // file counts as not yet stopped.
  const QString tasks = QStringLiteral("/proc/%1/task").arg(p.processId());
  return QTest::qWaitFor(
      [&] {
        for (const QString &t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
          QFile f(tasks + "/" + t + "/stat");
          if (!f.open(QIODevice::ReadOnly)) return false;
          const QByteArray st = f.readAll();
          // The state is read after the last ')' because the command name may itself contain one:
          // in "42 (cti_sim) T 1 ..." the byte two past ')' is T.
          const qsizetype close = st.lastIndexOf(')');
          if (close < 0 || st.mid(close + 2, 1) != "T") return false;
        }
        return true;
      },
      3000);
}

void killProcess(QProcess &p) {
  if (p.state() == QProcess::NotRunning) return;
  signalProcess(p, SIGCONT);
  signalProcess(p, SIGKILL);
  p.waitForFinished(5000);
}

void stopProcess(QProcess &p, int timeoutMs) {
  if (p.state() == QProcess::NotRunning) return;
  // A stopped process does not act on SIGTERM until it is continued, so SIGCONT goes first.
  signalProcess(p, SIGCONT);
  signalProcess(p, SIGTERM);
  if (!p.waitForFinished(timeoutMs)) killProcess(p);
}

// --- the simulator ---------------------------------------------------------

SimulatorProcess::SimulatorProcess() : SimulatorProcess(Options{}) {}

SimulatorProcess::SimulatorProcess(Options options) : m_o(std::move(options)) {}

SimulatorProcess::~SimulatorProcess() {
  kill();
}

bool SimulatorProcess::start(int timeoutMs) {
  QStringList ports;
  for (int p : m_o.requestPorts) ports << QString::number(p);
  // Default options pass --req-ports 0,0 --state-port 0 --tel-port -1 --control-port 0.
  QStringList args{"--req-ports",    ports.join(','),
                   "--state-port",   QString::number(m_o.statePort),
                   "--tel-port",     QString::number(m_o.telephonyPort),
                   "--control-port", QString::number(m_o.controlPort)};
  if (!m_o.eventPorts.isEmpty()) args << "--event-ports" << m_o.eventPorts;
  if (m_o.settleMs >= 0) args << "--settle-ms" << QString::number(m_o.settleMs);
  if (m_o.logFile.isEmpty())
    args << "--quiet";
  else
    args << "--log" << m_o.logFile;
  args << m_o.extraArgs;
  m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_p.start(m_o.program, args);
  if (!m_p.waitForStarted(5000)) {
    qWarning("cti_sim did not start: %s", qPrintable(m_p.errorString()));
    return false;
  }
  // "cti_sim ready: req=P1,P2 state=S tel=T events=A-B ... control=C"
  QByteArray out;
  const auto readyAt = [&] { return out.indexOf("cti_sim ready: "); };
  (void)QTest::qWaitFor(
      [&] {
        out += m_p.readAllStandardOutput();
        // The wait ends on a complete ready line or when the program exits, so a failed start does
        // not use up the whole timeout; the regex below decides the result.
        return (readyAt() >= 0 && out.indexOf('\n', readyAt()) > 0) ||
               m_p.state() == QProcess::NotRunning;
      },
      timeoutMs);
  const qsizetype at = readyAt();
  const QString line =
      at < 0 ? QString() : QString::fromUtf8(out.mid(at, out.indexOf('\n', at) - at));
  static const QRegularExpression ready(QStringLiteral(
      "^cti_sim ready: req=([\\d,]+) state=(-?\\d+) tel=(-?\\d+) .* control=(\\d+)$"));
  const auto m = ready.match(line);
  if (!m.hasMatch()) {
    qWarning("cti_sim not ready: %s", out.constData());
    kill();
    return false;
  }
  m_ready = line;
  m_requestPorts.clear();
  // For "cti_sim ready: req=5001,5002 state=5003 tel=-1 events=5100-5199 control=5004" this gives
  // request ports {5001, 5002}, state 5003, telephony -1 and control 5004.
  for (const QString &p : m.captured(1).split(',')) m_requestPorts << p.toInt();
  m_statePort = m.captured(2).toInt();
  m_telephonyPort = m.captured(3).toInt();
  m_controlPort = m.captured(4).toInt();
  return true;
}

QMap<QString, QString> SimulatorProcess::controlEnvironment() const {
  // QList::value gives 0 for a missing index, so a simulator with one request port yields 0 for
  // the alternate port.
  return {{QStringLiteral("QV_CTI_REQUEST_PORT"), QString::number(m_requestPorts.value(0))},
          {QStringLiteral("QV_CTI_REQUEST_PORT_ALT"), QString::number(m_requestPorts.value(1))},
          {QStringLiteral("QV_CTI_STATE_PORT"), QString::number(m_statePort)}};
}

void SimulatorProcess::thaw() {
  signal(SIGCONT);
}

void SimulatorProcess::stop(int timeoutMs) {
  stopProcess(m_p, timeoutMs);
}

// --- the host --------------------------------------------------------------

HostProcess::HostProcess(Options options) : m_o(std::move(options)) {}

HostProcess::~HostProcess() {
  kill();
}

bool HostProcess::start(int timeoutMs) {
  m_p.setProcessChannelMode(m_o.channels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Names are removed before env is applied, so a name listed in both ends up set.
  for (const QString &name : m_o.unsetEnv) env.remove(name);
  for (auto it = m_o.env.cbegin(); it != m_o.env.cend(); ++it) env.insert(it.key(), it.value());
  m_p.setProcessEnvironment(env);
  // Qt runs the modifier in the child after fork and before exec.
  if (m_o.childModifier) m_p.setChildProcessModifier(m_o.childModifier);
  m_p.start(m_o.program, m_o.args);
  return m_p.waitForStarted(timeoutMs);
}

int HostProcess::finish(int timeoutMs) {
  if (!m_p.waitForFinished(timeoutMs)) {
    kill();
    return -100;
  }
  // A crash maps to -101 so it cannot be read as the program's own exit code.
  return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -101;
}

int HostProcess::run(Options options, int timeoutMs) {
  HostProcess host(std::move(options));
  if (!host.start()) return -102;
  return host.finish(timeoutMs);
}

}  // namespace qv::test
