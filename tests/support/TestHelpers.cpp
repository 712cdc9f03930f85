#include "tests/support/TestHelpers.h"

#include <QTcpServer>
#include <QtGlobal>

namespace qv::test {

int closedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const int port = s.serverPort();
  s.close();
  return port;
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
