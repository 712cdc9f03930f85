// Agent-state receiver: what a state message leaves behind, the lower-case
// subscription, the hand-over of the latest text to the board, idle windows,
// and leaving the loop on the stop flag with and without a message.
#include <QtTest>
#include <atomic>
#include <memory>

#include "ChannelTestPeer.h"
#include "channels/uThAgent_State_ZMQ.h"

using namespace qv;
using namespace qv::chantest;

namespace {

using Th = ThAgent_State_ZMQ;

const QString STATE_TEXT =
    QStringLiteral("ADMIN,3,1,0,0,dk01-agent03,4003,0,12,0101234,dk01-agent04,4004,3,40,");

// A receiver on a test publisher; the board and the console are two windows.
struct StateReceiver {
  Publisher pub;
  Recorder board;
  Recorder console;
  LogLines log, fileLog;
  std::atomic<bool> stop{false};
  std::unique_ptr<Th> thread;

  explicit StateReceiver(const QString &key, int pollTimeoutMs = 200, int windowPolls = 100000) {
    StateReceiverParams p;
    p.serverIp = QStringLiteral("127.0.0.1");
    p.port = pub.port();
    p.compKey = key;
    p.board = board.handle();
    p.console = console.handle();
    p.stopFlag = &stop;
    p.log = log.sink();
    p.fileLog = fileLog.sink();
    p.pollTimeoutMs = pollTimeoutMs;
    p.windowPolls = windowPolls;
    thread = std::make_unique<Th>(std::move(p));
    thread->start();
  }
  ~StateReceiver() {
    stop = true;
    if (!thread->wait(10000)) qFatal("the state receiver did not end on its stop flag");
  }
  bool listening() { return pub.waitSubscriptions(1).size() == 1; }
};

}  // namespace

class TestThAgentStateZmq : public QObject {
  Q_OBJECT

 private slots:
  void parse_data();
  void parse();
  void portSetting();
  void lowerCaseSubscription();
  void latestTextForBoard();
  void stopEndsLoop_data();
  void stopEndsLoop();
  void idleWindows();
};

void TestThAgentStateZmq::parse_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("latest");
  QTest::addColumn<bool>("notify");
  QTest::addColumn<QString>("logLine");
  QTest::newRow("key, then the status")
      << "dk01," + STATE_TEXT << STATE_TEXT << true << "[Queue-ETC] : dk01," + STATE_TEXT;
  QTest::newRow("begins with A: kept whole")
      << STATE_TEXT << STATE_TEXT << false << "[Queue -A-] : " + STATE_TEXT;
  QTest::newRow("lower-case a is a key") << "ak01,ADMIN,1"
                                         << "ADMIN,1" << true << "[Queue-ETC] : ak01,ADMIN,1";
  QTest::newRow("no comma") << "dk01"
                            << "" << true << "[Queue-ETC] : dk01";
}

void TestThAgentStateZmq::parse() {
  QFETCH(QString, message);
  QFETCH(QString, latest);
  QFETCH(bool, notify);
  QFETCH(QString, logLine);
  const StateUpdate u = parseStateMessage(message);
  QCOMPARE(u.latest, latest);
  QCOMPARE(u.notify, notify);
  QCOMPARE(u.logLine, logLine);
}

void TestThAgentStateZmq::portSetting() {
  qunsetenv("QV_CTI_STATE_PORT");
  QCOMPARE(StateReceiverParams().port, 59149);
  qputenv("QV_CTI_STATE_PORT", "45123");
  QCOMPARE(StateReceiverParams().port, 45123);
  qunsetenv("QV_CTI_STATE_PORT");
}

void TestThAgentStateZmq::lowerCaseSubscription() {
  StateReceiver r(QStringLiteral("DK01"));
  QCOMPARE(r.pub.waitSubscriptions(1), QStringList{QStringLiteral("dk01,A")});
  QCOMPARE(r.pub.waitSubscriptions(2, 300).size(), 1);  // and nothing else
  QCOMPARE(
      r.fileLog.lines().mid(0, 2),
      (QStringList{QStringLiteral("==Agent_State_ZMQ Start== tcp://127.0.0.1:%1").arg(r.pub.port()),
                   QStringLiteral(">>>>>>>>>>>>>>>>>>>dk01,A")}));

  // A server that writes the key in capitals reaches no subscriber.
  r.pub.publish("DK01," + STATE_TEXT);
  r.pub.publish(QStringLiteral("dk01,ADMIN,2"));
  QTRY_COMPARE_WITH_TIMEOUT(r.board.count(Th::WM_STATE_TEXT), 1, 5000);
  QTest::qWait(100);
  QCOMPARE(r.board.count(Th::WM_STATE_TEXT), 1);
  QCOMPARE(r.thread->latestText(), QStringLiteral("ADMIN,2"));
}

void TestThAgentStateZmq::latestTextForBoard() {
  StateReceiver r(QStringLiteral("dk01"));
  QVERIFY(r.listening());
  // The board reads the text when the notice arrives, on its own thread.
  QStringList read;
  r.board.onMessage = [&](const Message &m) {
    if (m.msg == Th::WM_STATE_TEXT) read << r.thread->latestText();
  };
  r.pub.publish("dk01," + STATE_TEXT);
  QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 5000);
  QCOMPARE(read.first(), STATE_TEXT);
  QCOMPARE(r.board.seen.first().text, QString());  // the notice carries nothing
  QVERIFY(r.fileLog.lines().contains("[Queue-ETC] : dk01," + STATE_TEXT));

  // Many updates in a row: the board always finds a whole text, the last one last.
  for (int i = 0; i < 200; ++i) r.pub.publish(QStringLiteral("dk01,ADMIN,%1,x").arg(i));
  QTRY_COMPARE_WITH_TIMEOUT(r.thread->latestText(), QStringLiteral("ADMIN,199,x"), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(r.board.count(Th::WM_STATE_TEXT), 201, 5000);
  for (const QString &t : read)
    QVERIFY2(
        t == STATE_TEXT || QRegularExpression(QStringLiteral("^ADMIN,\\d+,x$")).match(t).hasMatch(),
        qPrintable(t));
  QCOMPARE(r.console.seen.size(), 0);
}

void TestThAgentStateZmq::stopEndsLoop_data() {
  QTest::addColumn<bool>("messageAfterStop");
  QTest::newRow("a message arrives") << true;
  QTest::newRow("no message") << false;
}

void TestThAgentStateZmq::stopEndsLoop() {
  QFETCH(bool, messageAfterStop);
  // Long polls: a message ends the wait at once; without one, the poll's end does.
  const int pollMs = messageAfterStop ? 10000 : 300;
  StateReceiver r(QStringLiteral("dk01"), pollMs);
  QVERIFY(r.listening());
  r.pub.publish(QStringLiteral("dk01,ADMIN,first"));
  QTRY_COMPARE_WITH_TIMEOUT(r.board.count(Th::WM_STATE_TEXT), 1, 5000);

  QElapsedTimer t;
  t.start();
  r.stop = true;
  if (messageAfterStop) r.pub.publish(QStringLiteral("dk01,ADMIN,second"));
  QTRY_COMPARE_WITH_TIMEOUT(r.board.count(Th::WM_RECEIVER_END), 1, 8000);
  QVERIFY2(t.elapsed() < (messageAfterStop ? pollMs / 2 : pollMs + 2000),
           qPrintable(QString::number(t.elapsed())));
  QVERIFY(r.thread->wait(2000));

  // Ends without storing the message.
  QCOMPARE(r.thread->latestText(), QStringLiteral("ADMIN,first"));
  QCOMPARE(r.board.numbers(), (QList<unsigned>{Th::WM_STATE_TEXT, Th::WM_RECEIVER_END}));
  QVERIFY(
      r.log.lines().contains(QStringLiteral("[Agent_State Queue] : bZMQ_Terminal!!!!!!!!!!!!")));
  QCOMPARE(r.fileLog.lines().last(), QStringLiteral("==Agent_State_ZMQ END >>>>>>>>>>> == "));
  QVERIFY(!r.fileLog.lines().join('\n').contains(QStringLiteral("second")));
}

void TestThAgentStateZmq::idleWindows() {
  // Windows of 3 polls of 40 ms; the console hears of every third silent one.
  const int pollMs = 40, polls = 3;
  StateReceiver r(QStringLiteral("dk01"), pollMs, polls);
  QVERIFY(r.listening());
  QTRY_VERIFY_WITH_TIMEOUT(r.console.count(Th::WM_IDLE_WINDOWS) >= 3, 10000);
  const QList<Recorder::Seen> idle = r.console.of(Th::WM_IDLE_WINDOWS);
  const qint64 gap = idle.at(2).atMs - idle.at(0).atMs;
  QVERIFY2(gap >= 2 * Th::IDLE_WINDOWS * polls * pollMs * 9 / 10, qPrintable(QString::number(gap)));
  QCOMPARE(r.console.numbers(), QList<unsigned>(r.console.seen.size(), Th::WM_IDLE_WINDOWS));
  QCOMPARE(r.board.seen.size(), 0);
}

QTEST_GUILESS_MAIN(TestThAgentStateZmq)
#include "tst_thagent_state_zmq.moc"
