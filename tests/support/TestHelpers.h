#pragma once
// Small helpers that many tests share.
#include <QByteArray>
#include <QList>
#include <optional>

namespace qv::test {

// A loopback port nobody listens on right now (the kernel's choice; 0 when
// there is none). Another program may take it before the test binds it: a
// server the test starts should rather bind port 0 and say what it got.
int freePort();

// A loopback port nobody listens on, as the address of a server that is away.
inline int closedPort() {
  return freePort();
}

// Loopback ports free now, below the range the kernel hands out as the local
// ports of outgoing connections. A client that keeps reconnecting to a server
// that is away can be given that server's port as its own local port (a
// connection to itself), which then keeps the server from binding it again;
// a port outside the range cannot be taken that way.
QList<int> freePortsBelowEphemeral(int count);

// Sets an environment variable for a scope, then restores it (or unsets it
// when it was not set).
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const QByteArray &value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  const char *m_name;
  std::optional<QByteArray> m_old;
};

}  // namespace qv::test
