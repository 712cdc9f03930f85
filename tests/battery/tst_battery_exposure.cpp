// What the control lets out and lets in, through the dispatch interface
// against the simulator and the fixture database: no password in any file
// the login/logout cycle wrote or on the screen, listening sockets on
// loopback only, outside texts with quotes, shell syntax and line breaks
// logged as one line each, and a torture table of stream messages (empty,
// 10 MB, thousands of fields, unbalanced brackets, odd characters) that
// leaves the control working, its memory no larger after a second batch.
#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "data/DbConnection.h"
#include "tests/control/LoginE2E.h"

using namespace qv;
using namespace qv::com;

namespace {

// Every text the control's widgets show.
QStringList screenTexts(QWidget *root) {
  QStringList out{root->windowTitle()};
  for (QWidget *w : root->findChildren<QWidget *>()) {
    out << w->windowTitle() << w->toolTip();
    if (auto *l = qobject_cast<QLabel *>(w)) out << l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w)) out << e->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) out << b->text();
  }
  return out;
}

// Files under `root` changed at or after `since` that hold `secret` (as UTF-8
// or as CP949-free Latin-1 bytes).
QStringList filesHolding(const QString &root, const QByteArray &secret, const QDateTime &since,
                         const QStringList &except = {}) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (except.contains(QFileInfo(path).fileName())) continue;
    if (it.fileInfo().lastModified() < since.addSecs(-1)) continue;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret)) out << path;
  }
  return out;
}

qint64 rssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &l : f.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

}  // namespace

class tst_battery_exposure : public QObject {
  Q_OBJECT

  test::LoginE2E e;

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() {
    QVERIFY(e.setUpTest("200"));
    e.sim->setQueueInterval(0);
  }
  void cleanup() { e.sim.reset(); }

  // A full login/logout cycle: neither password in a log or settings file it
  // wrote, nor on the screen; every listening socket of this process (the
  // control's and the simulator's) on loopback.
  void secretsAndListeningSockets() {
    const QDateTime start = QDateTime::currentDateTime();
    const QByteArray agentPwd = "demo1234";
    const QByteArray dbPwd = db::DbTarget::forHost(QStringLiteral("127.0.0.1")).password.toUtf8();
    QVERIFY(!dbPwd.isEmpty());
    auto f = e.loggedIn();
    QVERIFY(f);
    QTest::qWait(1500);  // the state board's receiver is up

    QProcess ss;
    ss.start(QStringLiteral("ss"), {"-ltnupH"});
    QVERIFY(ss.waitForFinished(10000));
    const QString pidTag = QStringLiteral("pid=%1,").arg(QCoreApplication::applicationPid());
    int ours = 0;
    for (const QString &line : QString::fromUtf8(ss.readAll()).split('\n')) {
      if (!line.contains(pidTag)) continue;
      ++ours;
      const QString local = line.simplified().split(' ').value(4);
      QVERIFY2(
          local.startsWith(QStringLiteral("127.")) || local.startsWith(QStringLiteral("[::1]")),
          qPrintable(line));
    }
    QVERIFY(ours > 0);  // the simulator's ports at least: the scan saw this process

    for (const QString &t : screenTexts(f->widget())) {
      QVERIFY2(!t.contains(QString::fromUtf8(agentPwd)), qPrintable(t));
      QVERIFY2(!t.contains(QString::fromUtf8(dbPwd)), qPrintable(t));
    }
    QCOMPARE(f->callResult(dispid::Agent_Logout, {}), 1);
    QTest::qWait(500);
    for (const QString &t : screenTexts(f->widget())) {
      QVERIFY2(!t.contains(QString::fromUtf8(agentPwd)), qPrintable(t));
      QVERIFY2(!t.contains(QString::fromUtf8(dbPwd)), qPrintable(t));
    }
    f.reset();

    const QString root = test::scratchRoot();
    QCOMPARE(filesHolding(root, agentPwd, start), QStringList());
    QCOMPARE(filesHolding(root, dbPwd, start), QStringList());
  }

  // Outside texts reach the log as they are, one line each: a caller number
  // and user data with quotes, SQL, shell syntax and line breaks.
  void injectedTextsStayOneLine() {
    auto f = e.loggedIn();
    QVERIFY(f);
    const qsizetype logStart = e.logText().size();
    const QString evil =
        QStringLiteral("0' OR 1=1 --;$(id)`id`\"\r\n[L00][00:00:00.000] 가짜 줄\n|rm -rf /");
    const QString id = e.sim->ring("4001", evil, "0215881001");
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE(f->eventsOf(dispid::OnRX730_Ring).size(), 1);
    QVERIFY(e.sim->hangup("4001"));
    QTest::qWait(500);
    const QString log = e.logText().mid(logStart);
    static const QRegularExpression lineStart(
        QStringLiteral("^\\[L\\d\\d\\]\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
    int fakes = 0;
    for (const QString &line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      QVERIFY2(lineStart.match(line).hasMatch(), qPrintable(line.left(120)));
      QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
      if (line.startsWith(QStringLiteral("[L00][00:00:00.000] 가짜 줄"))) ++fakes;
    }
    QCOMPARE(fakes, 0);
    QVERIFY(log.contains(QStringLiteral("0' OR 1=1 --;$(id)`id`\"")));
    QVERIFY(!QFile::exists(QStringLiteral("/rm")));
  }

  // Stream messages no server should send: the control stays connected, the
  // next real ring reaches the host, and memory does not grow with them.
  void tortureOverTheWire_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("repeat");
    const QString huge(10 * 1024 * 1024, QLatin1Char('9'));
    QStringList many;
    for (int i = 0; i < 5000; ++i) many << QString::number(i);
    QTest::newRow("ring, no fields") << 30003 << QStringList{} << 5;
    QTest::newRow("ring, empty fields") << 30003 << QStringList{"", "", "", ""} << 5;
    QTest::newRow("ring, 10 MB caller") << 30003 << QStringList{"C1", huge, "0215881001", "x"} << 4;
    QTest::newRow("agent list, 10 MB") << 40001 << QStringList{huge} << 4;
    QTest::newRow("queue info, 5000 fields") << 30011 << many << 10;
    QTest::newRow("queue counters, 5000 fields") << 30012 << many << 10;
    QTest::newRow("unbalanced brackets") << 30003 << QStringList{"[[[C1", "{{0101", "]]", "}"} << 5;
    QTest::newRow("control characters and odd text")
        << 30004 << QStringList{QStringLiteral("\x01\x02\x7f\u2028\uFFFD\U0001F600"), "\t"} << 5;
    QTest::newRow("unknown code") << 39999 << QStringList{"x"} << 5;
  }
  void tortureOverTheWire() {
    QFETCH(int, code);
    QFETCH(QStringList, fields);
    QFETCH(int, repeat);
    auto f = e.loggedIn();
    QVERIFY(f);
    // A batch of the messages, then a real ring: once the host has that ring,
    // the control has handled every message before it.
    const auto batch = [&]() -> QString {
      for (int i = 0; i < repeat; ++i)
        if (!e.sim->sendAgentEvent("4001", code, fields)) return QStringLiteral("not sent");
      const QString id = e.sim->ring("4001", "01012345678", "0215881001");
      if (id.isEmpty()) return QStringLiteral("the simulator could not ring");
      const auto lastRing = [&] {
        const QList<test::FiredEvent> r = f->eventsOf(dispid::OnRX730_Ring);
        return r.isEmpty() ? QString() : r.last().args.value(0).toString();
      };
      if (!QTest::qWaitFor([&] { return lastRing() == id; }, 120000))
        return QStringLiteral("the ring after the batch did not reach the host");
      if (!e.sim->hangup("4001")) return QStringLiteral("hang-up refused");
      QTest::qWait(300);
      return {};
    };
    // The first batch settles the allocator (and the simulator in this
    // process); a second one of the same size must not add to it.
    QString failed = batch();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const qint64 settled = rssKb();
    failed = batch();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const qint64 grown = rssKb() - settled;
    QVERIFY2(grown < 96 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
    QCOMPARE(e.connects(*f), QList<int>{1});
  }
};

QTEST_MAIN(tst_battery_exposure)
#include "tst_battery_exposure.moc"
