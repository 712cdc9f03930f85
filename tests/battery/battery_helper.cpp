// A second process for the battery: writes the log or the settings store in
// a loop, as the control does, until it is done or killed.
//   battery_helper log FOLDER TAG THREADS LINES [FILE_SIZE_LIMIT]
//   battery_helper reg FILE
#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

#include "common/uUtil.h"
#include "platform/registry.h"

namespace {

// A line of its own that a reader can check whole: tag, thread, number, filler.
QString logLine(const QString &tag, int thread, int i) {
  return QStringLiteral("%1-%2-%3 ").arg(tag).arg(thread).arg(i) + QString(200, QLatin1Char('x'));
}

int writeLogs(const QStringList &a) {
  if (a.size() < 4) return 2;
  qv::Log_SetFolder(a[0]);
  const QString tag = a[1];
  const int threads = a[2].toInt(), lines = a[3].toInt();
  if (a.size() > 4) {
    // The disk fills up: writes past this size are cut short, then refused.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = rlim_t(a[4].toLongLong());
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 3;
  }
  std::vector<QThread *> pool;
  for (int t = 0; t < threads; ++t) {
    pool.push_back(QThread::create([=] {
      for (int i = 0; i < lines; ++i) qv::Log_Write(0, logLine(tag, t, i));
    }));
    pool.back()->start();
  }
  for (QThread *t : pool) {
    t->wait();
    delete t;
  }
  return 0;
}

int writeSettings(const QStringList &a) {
  if (a.isEmpty()) return 2;
  using qv::registry::Root;
  qv::registry::setRootFile(Root::CurrentUser, a[0]);
  const QString key = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
  // Each write replaces the file; the payload tells which round wrote it.
  for (int k = 0;; ++k) {
    const QString payload = QStringLiteral("%1:").arg(k) + QString(4000, QChar(u'가' + k % 50));
    if (!qv::registry::writeString(Root::CurrentUser, key, QStringLiteral("Payload"), payload))
      return 4;
    if (k == 0) std::puts("writing"), std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList a = app.arguments().mid(1);
  if (a.isEmpty()) return 2;
  const QString mode = a.takeFirst();
  if (mode == QLatin1String("log")) return writeLogs(a);
  if (mode == QLatin1String("reg")) return writeSettings(a);
  return 2;
}
