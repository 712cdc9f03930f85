// The refusal log: the first refusal of a kind is written, its repeats in the
// window are counted and written when the window ends, kinds are capped.
// Time comes from a clock the test moves.
#include <QtTest>

#include "platform/RefusalLog.h"

using qv::RefusalLog;

namespace {

// Lines as "first|subject|why|repeats" or "repeats|subject|why|repeats".
struct Recorder {
  QStringList lines;
  qint64 now = 1000000;

  RefusalLog::Writer writer() {
    return [this](RefusalLog::Line line, const QString &subject, const QString &why, int n) {
      lines << QStringLiteral("%1|%2|%3|%4")
                   .arg(line == RefusalLog::Line::First ? "first" : "repeats", subject, why)
                   .arg(n);
    };
  }
  void attach(RefusalLog &log) {
    log.setClock([this] { return now; });
  }
};

}  // namespace

class TestRefusalLog : public QObject {
  Q_OBJECT

 private slots:
  // A script of steps: "refuse SUBJECT WHY", "wait MS", "flush"; then the
  // lines written, in order, with a one-minute window.
  void script_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("kindsAfter");

    QTest::newRow("first occurrence is written")
        << QStringList{"refuse A x"} << QStringList{"first|A|x|0"} << 1;
    QTest::newRow("repeats in the window are counted, not written")
        << QStringList{"refuse A x", "wait 10000", "refuse A x", "wait 49999", "refuse A x",
                       "flush"}
        << QStringList{"first|A|x|0"} << 1;
    QTest::newRow("the count is written when the window ends")
        << QStringList{"refuse A x", "refuse A x", "refuse A x", "wait 60000", "flush"}
        << QStringList{"first|A|x|0", "repeats|A|x|2"} << 1;
    QTest::newRow("a written count starts a new window")
        << QStringList{"refuse A x", "refuse A x", "wait 60000", "flush", "wait 30000",
                       "refuse A x", "flush", "wait 30000", "flush"}
        << QStringList{"first|A|x|0", "repeats|A|x|1", "repeats|A|x|1"} << 1;
    QTest::newRow("a quiet kind is forgotten and written again as new")
        << QStringList{"refuse A x", "wait 60000", "flush", "refuse A x"}
        << QStringList{"first|A|x|0", "first|A|x|0"} << 1;
    QTest::newRow("after the window, before the flush: the count rides on the next line")
        << QStringList{"refuse A x", "refuse A x", "refuse A x", "wait 60000", "refuse A x",
                       "wait 60000", "flush"}
        << QStringList{"first|A|x|0", "first|A|x|2"} << 0;
    QTest::newRow("subject and reason make the kind")
        << QStringList{"refuse A x", "refuse A y", "refuse B x", "refuse A y"}
        << QStringList{"first|A|x|0", "first|A|y|0", "first|B|x|0"} << 3;
    QTest::newRow("an empty subject is a subject")
        << QStringList{"refuse - x", "refuse - x", "wait 60000", "flush"}
        << QStringList{"first||x|0", "repeats||x|1"} << 1;
  }

  void script() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, kindsAfter);
    Recorder rec;
    RefusalLog log(rec.writer(), QStringLiteral("others"));
    rec.attach(log);
    for (const QString &step : steps) {
      const QStringList w = step.split(QLatin1Char(' '));
      if (w[0] == QLatin1String("refuse"))
        log.refuse(w[1] == QLatin1String("-") ? QString() : w[1], w[2]);
      else if (w[0] == QLatin1String("wait"))
        rec.now += w[1].toLongLong();
      else
        log.flush();
    }
    QCOMPARE(rec.lines, expected);
    QCOMPARE(log.kinds(), kindsAfter);
  }

  // Beyond the cap new subjects share one entry per reason; the subjects
  // already kept go on apart.
  void kindsAreCapped() {
    Recorder rec;
    RefusalLog log(rec.writer(), QStringLiteral("others"));
    rec.attach(log);
    for (int i = 0; i < RefusalLog::kMaxKinds; ++i) log.refuse(QString::number(i), "x");
    QCOMPARE(rec.lines.size(), RefusalLog::kMaxKinds);
    rec.lines.clear();
    log.refuse("new1", "x");
    log.refuse("new2", "x");
    log.refuse("new3", "y");
    log.refuse("0", "x");  // kept before the cap: counted on its own
    QCOMPARE(rec.lines, QStringList({"first|others|x|0", "first|others|y|0"}));
    QCOMPARE(log.kinds(), RefusalLog::kMaxKinds + 2);
    rec.now += RefusalLog::kWindowMs;
    rec.lines.clear();
    log.flush();
    rec.lines.sort();
    QCOMPARE(rec.lines, QStringList({"repeats|0|x|1", "repeats|others|x|1"}));
  }

  // Nobody calls flush: the log's own timer writes the count.
  void timerWritesTheCount() {
    Recorder rec;
    RefusalLog log(rec.writer(), QStringLiteral("others"), 1000);
    rec.attach(log);
    int flushes = 0;
    log.setOnFlushed([&flushes] { ++flushes; });
    log.refuse("A", "x");
    log.refuse("A", "x");
    rec.now += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(rec.lines, QStringList({"first|A|x|0", "repeats|A|x|1"}), 10000);
    QVERIFY(flushes >= 1);
  }
};

QTEST_GUILESS_MAIN(TestRefusalLog)
#include "tst_refusallog.moc"
