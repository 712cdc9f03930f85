/*
 * Runs openbox on the test's X display and tells when it has taken the display, by asking xprop
 * for the root window's _NET_SUPPORTING_WM_CHECK window and then for that window's _NET_WM_NAME.
 * start refuses when openbox is missing or another manager already holds the display, then polls
 * until the check passes or openbox exits. stop sends SIGTERM to the process by its PID, then
 * SIGKILL if it does not finish, and waits for the announcement to disappear. m_why keeps the
 * reason the last start failed.
 */
#include "tests/support/WindowManager.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace qv::test {

namespace {

QByteArray xprop(const QStringList &args) {
  QProcess p;
  p.start(QStringLiteral("xprop"), args);
  // A timeout or a non-zero exit gives empty output, which managed() reads as no manager.
  if (!p.waitForFinished(3000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

// True while a window manager announces itself on the root window through a
// window that still exists (one that ended may leave the property behind).
bool managed() {
  const QByteArray out =
      xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  const int at = out.indexOf("0x");
  if (!out.contains("window id") || at < 0) return false;
  // The first 0x token, cut at a blank or a comma, is the id of the announcing window.
  const QByteArray id = out.mid(at).trimmed().split(' ').first().split(',').first();
  return !xprop({QStringLiteral("-id"), QString::fromLatin1(id), QStringLiteral("_NET_WM_NAME")})
              .isEmpty();
}

}  // namespace

bool WindowManager::start() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (program.isEmpty()) {
    m_why = QStringLiteral("openbox is not installed (scripts/setup installs it)");
    return false;
  }
  if (managed()) {
    m_why = QStringLiteral("the display already has a window manager");
    return false;
  }
  m_process.setProgram(program);
  m_process.setArguments({QStringLiteral("--sm-disable")});
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start();
  if (!m_process.waitForStarted(5000)) {
    m_why = QStringLiteral("openbox did not start");
    return false;
  }
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired()) {
    if (managed()) return true;
    if (m_process.state() != QProcess::Running) break;
    QThread::msleep(100);
  }
  // The timeout and an early exit of openbox both end here; stop() removes whatever was started,
  // so the display is left without a manager.
  m_why = QStringLiteral("openbox did not take the display");
  stop();
  return false;
}

void WindowManager::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  const qint64 pid = m_process.processId();
  if (pid > 0) ::kill(pid_t(pid), SIGTERM);
  if (!m_process.waitForFinished(5000) && pid > 0) {
    ::kill(pid_t(pid), SIGKILL);
    m_process.waitForFinished(2000);
  }
  // Its properties on the root window go with it; wait for that.
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && managed()) QThread::msleep(100);
}

}  // namespace qv::test
