#pragma once
// A session bus of the test's own with the accessibility bus on it, for as
// long as the object lives; both stopped by their PIDs.
#include <QProcess>
#include <QString>

namespace qv::test {

class A11yBus {
 public:
  static constexpr const char *LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

  A11yBus() = default;
  ~A11yBus() { stop(); }
  A11yBus(const A11yBus &) = delete;
  A11yBus &operator=(const A11yBus &) = delete;

  static bool installed();
  // The session bus address, empty when it did not start.
  QString start();
  void stop();
  QString address() const { return m_address; }

 private:
  QProcess m_bus, m_launcher;
  QString m_address;
};

}  // namespace qv::test
