#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QStandardPaths>

#include "common/uUtil.h"
#include "platform/registry.h"

namespace qv::test {

QString scratchRoot() {
  QString root = qEnvironmentVariable("QV_TEST_ROOT");
  if (root.isEmpty()) root = QDir::tempPath() + "/qv-test-" + QCoreApplication::applicationName();
  return root;
}

void isolate() {
  const QString root = scratchRoot();
  QDir(root).removeRecursively();
  QDir().mkpath(root + "/registry");
  QDir().mkpath(root + "/log");
  QDir().mkpath(root + "/run");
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

MsgBoxRecorder::MsgBoxRecorder(int answer) : m_default(answer) {
  setMessageBoxResponder([this](const MsgBoxRequest &r) {
    QMutexLocker lock(&m_mutex);
    m_boxes.append(r);
    return m_answers.isEmpty() ? m_default : m_answers.takeFirst();
  });
}

MsgBoxRecorder::~MsgBoxRecorder() {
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
  m_boxes.clear();
}

}  // namespace qv::test
