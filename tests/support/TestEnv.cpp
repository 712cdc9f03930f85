/*
 * Sets up a per-test scratch folder and points the registry files, the log folder and the runtime
 * folder at it, both in this process and through environment variables that child programs
 * inherit. Also writes a test tone as a WAV file, reads today's log, and records message boxes
 * through a responder that answers from a queue or with a default.
 */
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "common/uUtil.h"
#include "platform/registry.h"

namespace qv::test {

QString scratchRoot() {
  QString root = qEnvironmentVariable("QV_TEST_ROOT");
  // Without QV_TEST_ROOT, a test named tst_x uses <temp>/qv-test-tst_x.
  if (root.isEmpty()) root = QDir::tempPath() + "/qv-test-" + QCoreApplication::applicationName();
  return root;
}

void isolate() {
  const QString root = scratchRoot();
  // Removing the old tree first gives each run empty registry files and logs.
  QDir(root).removeRecursively();
  QDir().mkpath(root + "/registry");
  QDir().mkpath(root + "/log");
  QDir().mkpath(root + "/run");
  // The runtime folder is owner-only, mode 0700.
  QFile::setPermissions(root + "/run",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  registry::setRootFile(registry::Root::CurrentUser, root + "/registry/HKCU.reg");
  registry::setRootFile(registry::Root::LocalMachine, root + "/registry/HKLM.reg");
  qputenv("QV_REGISTRY_HKCU", (root + "/registry/HKCU.reg").toUtf8());
  qputenv("QV_REGISTRY_HKLM", (root + "/registry/HKLM.reg").toUtf8());
  qputenv("QV_LOG_DIR", (root + "/log").toUtf8());
  qputenv("QV_RUNTIME_DIR", (root + "/run").toUtf8());
  Log_SetFolder(root + "/log");
}

QString todaysLogFile() {
  return Log_Folder() + "/" + QDate::currentDate().toString("yyyy_MM_dd") + ".log";
}

bool writeToneWav(const QString &path, int ms) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The tone is 8000 samples per second of 16-bit mono: 500 ms gives 4000 samples, 8000 data bytes
  // and a RIFF size of 8036, and 20 samples per period make 400 Hz.
  const int rate = 8000, n = rate * ms / 1000;
  QByteArray data(n * 2, 0);
  for (int i = 0; i < n; ++i) {
    const qint16 s = (i % 20 < 10) ? 6000 : -6000;  // a square tone of 400 Hz
    data[2 * i] = char(s & 0xFF);
    data[2 * i + 1] = char((s >> 8) & 0xFF);
  }
  auto le = [&](quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.putChar(char((v >> (8 * i)) & 0xFF));
  };
  f.write("RIFF");
  le(36 + data.size(), 4);
  f.write("WAVEfmt ");
  le(16, 4);        // format chunk size
  le(1, 2);         // PCM
  le(1, 2);         // mono
  le(rate, 4);      // samples per second
  le(rate * 2, 4);  // bytes per second
  le(2, 2);         // block align
  le(16, 2);        // bits per sample
  f.write("data");
  le(data.size(), 4);
  return f.write(data) == data.size();
}

MsgBoxRecorder::MsgBoxRecorder(int answer) : m_default(answer) {
  setMessageBoxResponder([this](const MsgBoxRequest &r) {
    QMutexLocker lock(&m_mutex);
    m_boxes.append(r);
    // Queued answers are used first, in the order they were queued; once the queue is empty, every
    // box gets the default.
    return m_answers.isEmpty() ? m_default : m_answers.takeFirst();
  });
}

MsgBoxRecorder::~MsgBoxRecorder() {
  // The responder must be removed because its lambda captures this.
  setMessageBoxResponder(nullptr);
}

void MsgBoxRecorder::queueAnswer(int answer) {
  QMutexLocker lock(&m_mutex);
  m_answers.append(answer);
}

QList<MsgBoxRequest> MsgBoxRecorder::boxes() const {
  QMutexLocker lock(&m_mutex);
  return m_boxes;
}

void MsgBoxRecorder::clear() {
  QMutexLocker lock(&m_mutex);
  // Queued answers stay; only the recorded boxes go.
  m_boxes.clear();
}

QString todaysLog() {
  QFile f(todaysLogFile());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace qv::test
