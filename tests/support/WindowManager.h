#pragma once
// A small window manager (openbox) on the test's X server for as long as the
// object lives, so a test can check what a managed desktop does with its
// windows. Stopped by its PID.
#include <QProcess>
#include <QString>

namespace qv::test {

class WindowManager {
 public:
  WindowManager() = default;
  ~WindowManager() { stop(); }
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;

  // False (with why()) when none is installed or it does not take the display.
  bool start();
  void stop();
  QString why() const { return m_why; }

 private:
  QProcess m_process;
  QString m_why;
};

}  // namespace qv::test
