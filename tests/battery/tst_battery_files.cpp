// The log and the settings store under file-system faults: writers in
// several threads and a second process, a disk that fills up, the log folder
// removed while running, the day changing at midnight, and the settings
// writer killed (SIGKILL, by its PID) in the middle of its save loop.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include <signal.h>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "platform/registry.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

QString helper() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/battery_helper");
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a log file; every one must be a whole line of the helper's form
// (or of `extra`). Returns the tags "TAG-thread-i" in file order.
QStringList wholeLines(const QByteArray &bytes, QString *bad) {
  static const QRegularExpression line(QStringLiteral(
      "^\\[L00\\]\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ([A-Za-z]+-\\d+-\\d+) x{200}$"));
  QStringList tags;
  if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) *bad = QStringLiteral("file ends inside a line");
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    QByteArray l = lines[i];
    if (!l.endsWith('\r')) {
      *bad = QString::fromUtf8(l.left(80));
      return tags;
    }
    l.chop(1);
    const auto m = line.match(QString::fromUtf8(l));
    if (!m.hasMatch()) {
      *bad = QString::fromUtf8(l.left(80));
      return tags;
    }
    tags << m.captured(1);
  }
  return tags;
}

}  // namespace

class tst_battery_files : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }

  // Four threads here and four in another process write to one day's file
  // at once: every line whole, each exactly once.
  void concurrentWriters() {
    QTemporaryDir dir;
    Log_SetFolder(dir.path());
    constexpr int THREADS = 4, LINES = 400;
    QProcess other;
    other.start(helper(),
                {"log", dir.path(), "B", QString::number(THREADS), QString::number(LINES)});
    QVERIFY(other.waitForStarted(5000));
    QList<QThread *> pool;
    for (int t = 0; t < THREADS; ++t) {
      pool << QThread::create([t] {
        for (int i = 0; i < LINES; ++i)
          Log_Write(0, QStringLiteral("A-%1-%2 ").arg(t).arg(i) + QString(200, QLatin1Char('x')));
      });
      pool.last()->start();
    }
    for (QThread *t : pool) {
      QVERIFY(t->wait(60000));
      delete t;
    }
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    Log_SetFolder({});

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QString bad;
    const QStringList tags = wholeLines(readAll(dir.filePath(files.first())), &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QCOMPARE(tags.size(), 2 * THREADS * LINES);
    QCOMPARE(QSet<QString>(tags.begin(), tags.end()).size(), tags.size());
  }

  // The disk fills up under a writer (a file-size limit on its process: the
  // last write that fits is cut short, the next ones are refused). The file
  // holds whole lines only, and the writer goes on to its end.
  void diskFull_data() {
    QTest::addColumn<int>("limit");
    QTest::newRow("cut inside a line") << 10000;
    QTest::newRow("cut inside the first line") << 100;
    QTest::newRow("nothing fits") << 0;
  }
  void diskFull() {
    QFETCH(int, limit);
    QTemporaryDir dir;
    QProcess p;
    p.start(helper(), {"log", dir.path(), "C", "3", "200", QString::number(limit)});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QVERIFY(files.size() <= 1);
    const QByteArray bytes = files.isEmpty() ? QByteArray() : readAll(dir.filePath(files.first()));
    QVERIFY(bytes.size() <= limit);
    QString bad;
    const QStringList tags = wholeLines(bytes, &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QCOMPARE(qsizetype(tags.size()), bytes.count('\n'));
  }

  // The log folder disappears while the control runs: writing goes on
  // silently, and lines reach the folder again once it is back.
  void folderRemovedWhileRunning() {
    QTemporaryDir root;
    const QString dir = root.filePath("log");
    QVERIFY(QDir().mkpath(dir));
    Log_SetFolder(dir);
    Log_Write(0, QStringLiteral("A-0-0 ") + QString(200, QLatin1Char('x')));
    QVERIFY(QDir(dir).removeRecursively());
    for (int i = 1; i < 50; ++i)
      Log_Write(0, QStringLiteral("A-0-%1 ").arg(i) + QString(200, QLatin1Char('x')));
    QVERIFY(!QFileInfo::exists(dir));  // never created behind the user's back
    QVERIFY(QDir().mkpath(dir));
    Log_Write(0, QStringLiteral("A-0-50 ") + QString(200, QLatin1Char('x')));
    Log_SetFolder({});
    const QStringList files = QDir(dir).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QString bad;
    QCOMPARE(wholeLines(readAll(QDir(dir).filePath(files.first())), &bad), QStringList{"A-0-50"});
    QVERIFY(bad.isEmpty());
  }

  // Midnight passes between two lines: each goes to its own day's file.
  void dayChangesAtMidnight() {
    QTemporaryDir dir;
    Log_SetFolder(dir.path());
    std::atomic<int> step{0};
    const QDate day(2026, 12, 31);
    {
      ScopedClock clock([&] {
        const int s = step.load();
        return s == 0 ? QDateTime(day, QTime(23, 59, 59, 999))
                      : QDateTime(day.addDays(1), QTime(0, 0, 0, s));
      });
      Log_Write(0, QStringLiteral("A-0-0 ") + QString(200, QLatin1Char('x')));
      step = 1;
      Log_Write(0, QStringLiteral("A-0-1 ") + QString(200, QLatin1Char('x')));
    }
    Log_SetFolder({});
    QString bad;
    QCOMPARE(wholeLines(readAll(dir.filePath("2026_12_31.log")), &bad), QStringList{"A-0-0"});
    QCOMPARE(wholeLines(readAll(dir.filePath("2027_01_01.log")), &bad), QStringList{"A-0-1"});
    QVERIFY(bad.isEmpty());
    QVERIFY(readAll(dir.filePath("2026_12_31.log")).contains("[23:59:59.999]"));
    QVERIFY(readAll(dir.filePath("2027_01_01.log")).contains("[00:00:00.001]"));
  }

  // The settings writer is killed at random moments of its save loop, over
  // and over: the file is always one the writer finished (the old or the new
  // one), with the value it wrote before the loop intact.
  void settingsKilledMidSave() {
    QTemporaryDir dir;
    const QString file = dir.filePath("hkcu.reg");
    const QString key = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
    registry::setRootFile(registry::Root::CurrentUser, file);
    QVERIFY(registry::writeString(registry::Root::CurrentUser, key, "Com_ID", "DEMO"));
    static const QRegularExpression payload(QStringLiteral("^(\\d+):(.)\\2{3999}$"));
    int lastRound = -1;
    for (int round = 0; round < 15; ++round) {
      QProcess w;
      w.start(helper(), {"reg", file});
      QVERIFY(w.waitForReadyRead(10000));  // its first save is done
      QTest::qWait(int(QRandomGenerator::global()->bounded(5, 120)));
      ::kill(pid_t(w.processId()), SIGKILL);
      QVERIFY(w.waitForFinished(5000));
      QCOMPARE(w.exitStatus(), QProcess::CrashExit);

      const QByteArray bytes = readAll(file);
      QVERIFY(bytes.startsWith("Windows Registry Editor Version 5.00") ||
              bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE"));
      QCOMPARE(registry::read(registry::Root::CurrentUser, key, "Com_ID")->text,
               QStringLiteral("DEMO"));
      const auto v = registry::read(registry::Root::CurrentUser, key, "Payload");
      QVERIFY(v.has_value());
      const auto m = payload.match(v->text);
      QVERIFY2(m.hasMatch(), qPrintable(v->text.left(40)));
      lastRound = m.captured(1).toInt();
    }
    QVERIFY(lastRound >= 0);
    registry::setRootFile(registry::Root::CurrentUser, {});
  }
};

QTEST_GUILESS_MAIN(tst_battery_files)
#include "tst_battery_files.moc"
