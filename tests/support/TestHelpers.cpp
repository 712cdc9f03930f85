/*
 * Finds loopback ports a test can use and sets an environment variable for one scope. freePort
 * lets the kernel choose a port. freePortsBelowEphemeral probes ports below the kernel's local
 * port range by trying to listen on each one. ScopedEnv saves the old value when it is built and
 * puts it back when it is destroyed.
 */
#include "tests/support/TestHelpers.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QtGlobal>

namespace qv::test {

int freePort() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  return s.serverPort();
}

QList<int> freePortsBelowEphemeral(int count) {
  int low = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> parts = range.readAll().simplified().split(' ');
    if (parts.size() == 2 && parts[0].toInt() > 2048) low = parts[0].toInt();
  }
  // The search window starts at 20000 when the range's low end is above 21000, else at 1025, and
  // ends at that low end; e.g. low 32768 gives ports 20000..32767, a span of 12768, probed from a
  // random start and wrapping round.
  const int first = low > 21000 ? 20000 : 1025;
  const int span = low - first;
  QList<int> ports;
  const int start = int(QRandomGenerator::global()->bounded(span));
  for (int i = 0; i < span && ports.size() < count; ++i) {
    const int port = first + (start + i) % span;
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port))) ports << port;
  }
  return ports;
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value) : m_name(name) {
  if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
  qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
  if (m_old)
    qputenv(m_name, *m_old);
  else
    qunsetenv(m_name);
}

}  // namespace qv::test
