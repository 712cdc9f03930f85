#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

#include "platform/processes.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

const QString kHelper = QStringLiteral(QV_ARGV_ECHO);

bool contains(const std::vector<pid_t> &v, pid_t p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

QByteArray procFile(pid_t pid, const char *name) {
  QFile f(QString("/proc/%1/%2").arg(pid).arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

char procState(pid_t pid) {
  const QByteArray stat = procFile(pid, "stat");
  const qsizetype paren = stat.lastIndexOf(')');
  return paren >= 0 && paren + 2 < stat.size() ? stat.at(paren + 2) : '?';
}

bool alive(pid_t pid) {
  const char s = procState(pid);
  return s != '?' && s != 'Z' && s != 'X';
}

}  // namespace

class TestProcesses : public QObject {
  Q_OBJECT

  QString m_name;         // file name of the helper (longer than 15 characters)
  QStringList m_aliases;  // symlinks made by the tests

  QString alias(const QString &name, const QString &dir) {
    const QString path = dir + "/" + name;
    QFile::remove(path);
    if (!QFile::link(kHelper, path)) return {};
    m_aliases << path;
    return path;
  }

 private slots:
  void initTestCase() {
    test::isolate();
    QVERIFY(QFileInfo(kHelper).isExecutable());
    m_name = QFileInfo(kHelper).fileName();
    QVERIFY(m_name.size() > 15);
    qunsetenv("QV_ARGV_ECHO_OUT");
  }

  void cleanupTestCase() {
    processes::killByName(m_name);
    for (const QString &a : m_aliases) {
      processes::killByName(QFileInfo(a).fileName());
      QFile::remove(a);
    }
  }

  void startPassesArgumentsUnchanged() {
    const QStringList args{"one", "two words", "", "$(id);`id`|&", "\"q\" 'r' \\s", "한글"};
    const QString workDir = test::scratchRoot();
    const pid_t pid = processes::start(kHelper, args, workDir);
    QVERIFY(pid > 1);
    QTRY_VERIFY(procFile(pid, "cmdline").startsWith(QFile::encodeName(kHelper)));
    QList<QByteArray> argv = procFile(pid, "cmdline").split('\0');
    argv.removeLast();  // after the final NUL
    QStringList got;
    for (qsizetype i = 1; i < argv.size(); ++i) got << QString::fromUtf8(argv.at(i));
    QCOMPARE(got, args);
    QCOMPARE(QFileInfo(QString("/proc/%1/cwd").arg(pid)).symLinkTarget(),
             QFileInfo(workDir).canonicalFilePath());
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QTRY_VERIFY(!alive(pid));
  }

  void startMissingProgramFails() {
    QCOMPARE(processes::start(test::scratchRoot() + "/no_such_program", {}), pid_t(0));
    QCOMPARE(processes::start("", {"x"}), pid_t(0));
  }

  void findByNameMatches() {
    const pid_t pid = processes::start(kHelper, {});
    QVERIFY(pid > 1);
    // A name past the kernel's 15 characters, any case, or with a folder.
    QTRY_VERIFY(contains(processes::findByName(m_name), pid));
    QVERIFY(contains(processes::findByName(m_name.toUpper()), pid));
    QVERIFY(contains(processes::findByName("/some/folder/" + m_name), pid));
    QVERIFY(!contains(processes::findByName(m_name.left(15)), pid));
    QVERIFY(!contains(processes::findByName(m_name + "x"), pid));
    QVERIFY(processes::findByName("").empty());
    // The asking program counts too.
    QVERIFY(contains(
        processes::findByName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
        ::getpid()));
    QCOMPARE(processes::killByName(m_name), 1);
    QTRY_VERIFY(!alive(pid));
    QTRY_VERIFY(processes::findByName(m_name).empty());
  }

  void findByStartedName() {
    // Started under another name (a link): found by that name.
    const QString link = alias(QString("qv_alias_%1").arg(::getpid()), test::scratchRoot());
    QVERIFY(!link.isEmpty());
    const pid_t pid = processes::start(link, {});
    QVERIFY(pid > 1);
    QTRY_VERIFY(contains(processes::findByName(QFileInfo(link).fileName()), pid));
    QCOMPARE(processes::killByName(QFileInfo(link).fileName()), 1);
    QTRY_VERIFY(!alive(pid));
  }

  void killEndsEveryMatch() {
    std::vector<pid_t> pids;
    for (int i = 0; i < 3; ++i) pids.push_back(processes::start(kHelper, {QString::number(i)}));
    for (pid_t p : pids) {
      QVERIFY(p > 1);
      QTRY_VERIFY(contains(processes::findByName(m_name), p));
    }
    QCOMPARE(processes::killByName(m_name), 3);
    for (pid_t p : pids) QTRY_VERIFY(!alive(p));
    QCOMPARE(processes::killByName(m_name), 0);
  }

  void zombieIsNotRunning() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    QVERIFY(child > 0);
    QTRY_COMPARE(procState(child), 'Z');
    const auto found =
        processes::findByName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(contains(found, ::getpid()));
    QVERIFY(!contains(found, child));
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
  }

  void otherUsersProcessesUntouched() {
    if (::geteuid() != 0) QSKIP("needs root to start a process as another user");
    // /tmp is reachable for any user, unlike the build tree may be.
    const QString link = alias(QString("qv_other_%1").arg(::getpid()), QDir::tempPath());
    QVERIFY(!link.isEmpty());
    const QByteArray path = QFile::encodeName(link);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
      ::execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
    QVERIFY(child > 0);
    QTest::qWait(300);
    if (!alive(child)) {
      ::waitpid(child, nullptr, 0);
      QSKIP("the helper cannot run as the unprivileged user here");
    }
    const QString name = QFileInfo(link).fileName();
    QTRY_VERIFY(procFile(child, "cmdline").startsWith(path));
    QVERIFY(processes::findByName(name).empty());
    QCOMPARE(processes::killByName(name), 0);
    QTest::qWait(100);
    QVERIFY(alive(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
