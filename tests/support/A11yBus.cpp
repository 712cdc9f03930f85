/*
 * Starts a private session bus with dbus-daemon, takes the address it prints on stdout and starts
 * the accessibility bus launcher with that address in its environment; stop() ends the launcher
 * before the bus.
 */
#include "tests/support/A11yBus.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>

#include "tests/support/Processes.h"

namespace qv::test {

bool A11yBus::installed() {
  return QFileInfo::exists(QString::fromLatin1(LAUNCHER));
}

QString A11yBus::start() {
  m_bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--print-address=1", "--nopidfile"});
  if (!m_bus.waitForStarted(5000)) return {};
  // The wait ends once a full line is readable or a 100 ms read wait gets nothing; without a full
  // line start() returns empty and no launcher is started.
  if (!QTest::qWaitFor([&] { return m_bus.canReadLine() || !m_bus.waitForReadyRead(100); }, 5000) ||
      !m_bus.canReadLine())
    return {};
  m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
  m_launcher.setProcessEnvironment(env);
  m_launcher.start(QString::fromLatin1(LAUNCHER), {"--launch-immediately"});
  if (!m_launcher.waitForStarted(5000)) return {};
  return m_address;
}

void A11yBus::stop() {
  stopProcess(m_launcher);
  stopProcess(m_bus);
}

}  // namespace qv::test
