#include "platform/processes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>

namespace qv::processes {

namespace {

// Whole content of a small /proc file; empty when it vanished meanwhile.
QByteArray readProcFile(const QByteArray &path) {
  QByteArray out;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, n);
    if (out.size() > 64 * 1024) break;
  }
  ::close(fd);
  return out;
}

QString baseName(const QByteArray &path) {
  const qsizetype slash = path.lastIndexOf('/');
  return QFile::decodeName(slash >= 0 ? path.mid(slash + 1) : path);
}

// A zombie (or dying) process no longer runs, whatever its name.
bool isDead(const QByteArray &dir) {
  const QByteArray stat = readProcFile(dir + "/stat");
  const qsizetype paren = stat.lastIndexOf(')');
  if (paren < 0 || paren + 2 >= stat.size()) return true;
  const char state = stat.at(paren + 2);
  return state == 'Z' || state == 'X' || state == 'x';
}

// Whether the process in `dir` runs the executable `lowered` (already lower case).
bool matches(const QByteArray &dir, const QString &lowered) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(QByteArray(dir + "/exe").constData(), target, sizeof target - 1);
  if (n > 0) {
    QByteArray exe(target, n);
    if (exe.endsWith(" (deleted)")) exe.chop(10);
    if (baseName(exe).toLower() == lowered) return true;
  }
  // A program started through an interpreter or with a symlinked name is
  // still known by its argv[0].
  const QByteArray cmdline = readProcFile(dir + "/cmdline");
  if (!cmdline.isEmpty()) {
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    if (!argv0.isEmpty() && baseName(argv0).toLower() == lowered) return true;
  }
  if (n > 0 || !cmdline.isEmpty()) return false;
  // Neither readable: the kernel's name, cut to 15 characters.
  QByteArray comm = readProcFile(dir + "/comm");
  if (comm.endsWith('\n')) comm.chop(1);
  if (comm.isEmpty()) return false;
  const QString c = QFile::decodeName(comm).toLower();
  return c == lowered || (comm.size() == 15 && lowered.startsWith(c));
}

}  // namespace

pid_t start(const QString &program, const QStringList &args, const QString &workDir) {
  if (program.isEmpty()) return 0;
  qint64 pid = 0;
  if (!QProcess::startDetached(program, args, workDir, &pid)) return 0;
  return pid_t(pid);
}

std::vector<pid_t> findByName(const QString &exeName) {
  std::vector<pid_t> found;
  const QString lowered = QFileInfo(exeName).fileName().toLower();
  if (lowered.isEmpty()) return found;
  const uid_t me = ::geteuid();
  DIR *proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent *e = ::readdir(proc)) {
    char *end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || !end || *end != '\0') continue;
    const QByteArray dir = QByteArray("/proc/") + e->d_name;
    struct stat st;
    if (::stat(dir.constData(), &st) != 0 || st.st_uid != me)
      continue;  // gone meanwhile, or another user's
    if (isDead(dir) || !matches(dir, lowered)) continue;
    found.push_back(pid_t(pid));
  }
  ::closedir(proc);
  return found;
}

int killByName(const QString &exeName) {
  int count = 0;
  const pid_t self = ::getpid();
  for (const pid_t pid : findByName(exeName)) {
    // Never init, never the program that asks.
    if (pid <= 1 || pid == self) continue;
    if (::kill(pid, SIGTERM) == 0) ++count;
  }
  return count;
}

}  // namespace qv::processes
