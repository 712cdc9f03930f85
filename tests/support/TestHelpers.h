#pragma once
// Small helpers that many tests share.
#include <QByteArray>
#include <optional>

namespace qv::test {

// A loopback port nobody listens on (one that was free a moment ago).
int closedPort();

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
