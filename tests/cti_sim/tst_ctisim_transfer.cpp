// The simulator's transfers at the wire: a plain transfer to a busy colleague
// is refused, a forced one (by agent ID) leaves the customer waiting for him
// and rings him once he waits; an agent-list reply without records when the
// control channel says so.
#include <QTest>

#include "server/cti_sim/ControlChannel.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimTestUtil.h"

using namespace qv;
using namespace qv::simtest;

class TestSimTransfer : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> s;
  int port = 0;

  QString send(const QString &text) { return exchange(port, text); }

 private slots:
  void init() {
    s = std::make_unique<sim::CtiSimulator>(testConfig());
    QVERIFY(s->start());
    port = s->requestPorts().at(0);
    QVERIFY(login(port, "dk01", "agent01", "4001") >= s->config().eventPortFirst);
    QVERIFY(login(port, "dk01", "agent02", "4002") >= s->config().eventPortFirst);
    // agent01 and agent02 each talk with a customer.
    QVERIFY(!s->ring("4001", "01012340001", "0215881001").isEmpty());
    QVERIFY(s->answer("4001"));
    QVERIFY(!s->ring("4002", "01012340002", "0215881002").isEmpty());
    QVERIFY(s->answer("4002"));
  }
  void cleanup() { s.reset(); }

  void busyColleague_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("queued");
    QTest::newRow("plain transfer") << "21700,dk01,agent01,4001,4002,1" << 27007 << 0;
    QTest::newRow("forced transfer") << "21800,dk01,agent01,4001,agent02,4002,1" << 27000 << 1;
  }
  void busyColleague() {
    QFETCH(QString, request);
    QFETCH(int, result);
    QFETCH(int, queued);
    QCOMPARE(resultOf(send(request)), result);
    QCOMPARE(s->queue("dk01").size(), queued);
    if (!queued) {
      QCOMPARE(s->agent("4001")->state, 4);  // still talking
      return;
    }
    const sim::QueuedCall q = s->queue("dk01").at(0);
    QCOMPARE(q.ani, QString("01012340001"));
    QCOMPARE(q.agentIds, QStringList{"agent02"});
    QVERIFY(s->agent("4001")->callId.isEmpty());  // the customer left agent01
    // agent02 finishes his call: after-call work keeps the customer waiting,
    // waiting rings him.
    QVERIFY(s->hangup("4002"));
    QCOMPARE(s->agent("4002")->state, 15);
    QCOMPARE(s->queue("dk01").size(), 1);
    QCOMPARE(resultOf(send("21200,dk01,agent02,4002,3")), 27000);
    QCOMPARE(s->agent("4002")->state, 7);
    QCOMPARE(s->agent("4002")->ani, QString("01012340001"));
    QVERIFY(s->queue("dk01").isEmpty());
  }

  void agentListWithoutRecords() {
    QVERIFY(send("22300,dk01,agent01,4001").split(',').size() > 2);
    QVERIFY(executeControl(*s, "agent-list-reply off").startsWith("OK"));
    QCOMPARE(send("22300,dk01,agent01,4001"), QString("dk01,27000"));
    QVERIFY(executeControl(*s, "agent-list-reply on").startsWith("OK"));
    QVERIFY(send("22300,dk01,agent01,4001").split(',').size() > 2);
    QVERIFY(executeControl(*s, "agent-list-reply maybe").startsWith("ERR"));
  }
};

QTEST_MAIN(TestSimTransfer)
#include "tst_ctisim_transfer.moc"
