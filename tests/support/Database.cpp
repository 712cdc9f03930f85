/*
 * Controls the fixture's database server: freeze() and thaw() signal the PID from its pid file,
 * while stop() and start() run the db-down and db-up scripts and record whether the server is
 * down, so the destructor can resume and restart it.
 */
#include "tests/support/Database.h"

#include <QDebug>
#include <QFile>
#include <QProcess>

#include <signal.h>

namespace qv::test {

namespace {

// Runs the script with bash and allows two minutes before killing it; on a nonzero exit its merged
// output is printed as a warning.
bool runScript(const QString &dir, const QString &name) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("bash"), {dir + "/" + name});
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (p.exitCode() != 0) qWarning().noquote() << p.readAll();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

Database::Database() : Database(Options{}) {}

Database::Database(Options options) : m_o(std::move(options)) {}

Database::~Database() {
  thaw();
  if (m_stopped) start();  // leave the fixture as it was
}

pid_t Database::pid() const {
  QFile f(m_o.dataDir + "/mariadbd.pid");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const pid_t pid = pid_t(f.readAll().trimmed().toInt());
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  // A pid file left behind, or a PID now held by another program, gives 0 rather than a process to
  // signal.
  if (pid <= 0 || !comm.open(QIODevice::ReadOnly)) return 0;
  const QByteArray name = comm.readAll().trimmed();
  return name == "mariadbd" || name == "mysqld" ? pid : 0;
}

bool Database::freeze() {
  m_frozen = pid();
  return m_frozen > 0 && ::kill(m_frozen, SIGSTOP) == 0;
}

void Database::thaw() {
  if (m_frozen > 0) ::kill(m_frozen, SIGCONT);
  m_frozen = 0;
}

bool Database::stop() {
  m_stopped = runScript(m_o.scriptsDir, QStringLiteral("db-down"));
  return m_stopped;
}

bool Database::start() {
  const bool ok = runScript(m_o.scriptsDir, QStringLiteral("db-up"));
  m_stopped = !ok;
  return ok;
}

}  // namespace qv::test
