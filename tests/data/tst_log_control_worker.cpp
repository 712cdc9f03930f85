// The customer log query worker against the fixture database: the statement's
// values, the rows it reads into the buffer, and its completion message in
// every case (no rows, unreachable server, failing query, more than 200 calls).
// Its calls live under their own tenant key (lcw).
#include <QtTest>
#include <memory>

#include "common/Clock.h"
#include "data/uMySql_Log_Control.h"
#include "tests/data/LogControlTestData.h"
#include "tests/support/TestHelpers.h"

// Registers the search struct with the meta-type system so that filters_data can carry whole
// searches as a data column.
Q_DECLARE_METATYPE(qv::TLog_Control_Search)

using namespace qv;
using qv::test::LOG_NOW;

namespace {

// The tenant key for every call this test inserts, so that clearing it never touches other
// tenants' rows.
const QString KEY = QStringLiteral("lcw");

// Stands in for the view's window: records what arrives.
class Receiver : public QObject, public MessageTarget {
 public:
  Receiver() : MessageTarget(this) {}
  // Appends each message and returns 0; run() waits on this list and expects exactly one entry per
  // worker.
  LRESULT wndProc(const Message &m) override {
    messages.append(m);
    return 0;
  }
  QList<Message> messages;
};

// Looks up a bound parameter by name. A missing name yields a Void-typed variant rather than an
// empty string, so params can tell an absent parameter from one bound to empty text.
QVariant valueOf(const db::BoundValues &v, const QString &name) {
  for (const auto &[n, value] : v)
    if (n == name) return value;
  return QVariant(QMetaType(QMetaType::Void));
}

db::DbTarget fixtureTarget() {
  return db::DbTarget::forHost(qv::test::dbHost());
}

}  // namespace

class tst_log_control_worker : public QObject {
  Q_OBJECT

  std::unique_ptr<ScopedClock> m_clock;
  TLog_Control_Buffer m_buffer;

  // Base search: tenant lc01 with every other field left at its default. The cases change only the
  // fields they test.
  TLog_Control_Search search() const {
    TLog_Control_Search s;
    s.compKey = KEY;
    s.agentId = QStringLiteral("lc01");
    return s;
  }

  // Runs one worker to its completion message.
  Message run(const db::DbTarget &target, const TLog_Control_Search &s) {
    Receiver view;
    {
      TMySql_Log_Control worker(target, s, view.handle(), m_buffer);
      if (!QTest::qWaitFor([&] { return !view.messages.isEmpty(); }, 20000)) return {};
      // Joins the worker's thread before the inner scope destroys it, because the worker holds the
      // receiver's handle and m_buffer.
      worker.wait();
    }
    // Delivers any messages still queued, so that a second completion message would show up in the
    // count check below.
    QCoreApplication::processEvents();
    // QCOMPARE returns from the function it sits in, so it is wrapped in a void lambda inside this
    // Message-returning method.
    [&] { QCOMPARE(view.messages.size(), 1); }();
    return view.messages.value(0);
  }

  // Rows are indexed from 1. Three recognisable call numbers (9001 to 9003) reveal whether a
  // worker overwrote the buffer or left it alone.
  void fillSentinel() {
    m_buffer.count = 3;
    for (int i = 1; i <= 3; ++i) {
      m_buffer.rows[i] = TLog_Control();
      m_buffer.rows[i].iCall_no = 9000 + i;
    }
  }

 private slots:
  void initTestCase() {
    // Freezes the clock at LOG_NOW so that the one-day window and the rows' second offsets resolve
    // to fixed times.
    m_clock = std::make_unique<ScopedClock>([] { return LOG_NOW; });
    QVERIFY(qv::test::clearLogCalls(KEY));
    using R = qv::test::LogCallRow;
    // inbound answered and ended; inbound answered, still talking; ringing;
    // unconnected; outbound; one of the own agent; one older than a day; one
    // of another tenant.
    const QList<R> rows = {
        {710001, 1, 600, "01022220001", "0215880001", "15880001", "가나상사", "lc01", "김상담", "1",
         0, 5, 70},
        {710002, 1, 300, "01033330002", "0215880002", "", "다라물산", "lc02", "이상담", "1", 0, 3,
         -1},
        {710003, 1, 120, "01044440003", "0215880001", "15880001", "가나상사", "", "", "9", 0, -1,
         -1},
        {710004, 1, 900, "01055550004", "0215880001", "15880001", "가나상사", "", "", "2", 0, -1,
         60},
        {710005, 2, 60, "0215880002", "0217770005", "", "다라물산", "lc01", "김상담", "1", -1, -1,
         3700},
        {710006, 1, 90000, "01066660006", "0215880001", "15880001", "가나상사", "lc01", "김상담",
         "1", 0, 5, 30},
    };
    for (const R &r : rows) QVERIFY(qv::test::insertLogCall(KEY, r));
    // A call under another tenant, which must never appear in lcw results.
    QVERIFY(qv::test::insertLogCall(
        QStringLiteral("lcx"),
        {719999, 1, 60, "01099990000", "0215880001", "", "남의회사", "", "", "1"}));
  }
  // Removes the rows of every tenant the tests used, including the lcm rows from atMost200.
  void cleanupTestCase() {
    qv::test::clearLogCalls(KEY);
    qv::test::clearLogCalls(QStringLiteral("lcx"));
    qv::test::clearLogCalls(QStringLiteral("lcm"));
  }

  void params_data() {
    QTest::addColumn<bool>("logIn");
    QTest::addColumn<bool>("logOut");
    QTest::addColumn<bool>("agentOne");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("serviceName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("callType");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("service");
    QTest::newRow("all directions") << false << false << false << true << false << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("inbound") << true << false << false << true << false << ""
                             << "1"
                             << ""
                             << ""
                             << "";
    QTest::newRow("outbound") << false << true << false << true << false << ""
                              << "2"
                              << ""
                              << ""
                              << "";
    QTest::newRow("own agent") << false << false << true << true << false << ""
                               << ""
                               << "lc01"
                               << ""
                               << "";
    // Dashes are stripped, so "02-123-4567" becomes "021234567", and the same value is bound as
    // both caller and DNIS.
    QTest::newRow("phone with dashes") << false << false << false << true << false << "02-123-4567"
                                       << ""
                                       << ""
                                       << "021234567"
                                       << "";
    // Only the digits of the text are kept, so "가나 1588-0001" binds "15880001". Text with no
    // digits binds an empty service name.
    QTest::newRow("company: its digits")
        << false << false << false << false << true << "가나 1588-0001"
        << ""
        << ""
        << ""
        << "15880001";
    QTest::newRow("company without digits")
        << false << false << false << false << true << "가나상사"
        << ""
        << ""
        << ""
        << "";
  }
  void params() {
    QFETCH(bool, logIn);
    QFETCH(bool, logOut);
    QFETCH(bool, agentOne);
    QFETCH(bool, phone);
    QFETCH(bool, serviceName);
    QFETCH(QString, text);
    TLog_Control_Search s = search();
    s.logIn = logIn;
    s.logOut = logOut;
    s.agentOne = agentOne;
    s.searchPhone = phone;
    s.searchServiceName = serviceName;
    s.searchStr = text;
    const db::BoundValues v = Log_Control_Params(s, LOG_NOW);
    // Exactly twelve parameters. The start and end bounds lie 24 hours apart.
    QCOMPARE(v.size(), 12);
    QCOMPARE(valueOf(v, "varServiceStart").toString(), QString("2026-03-09 12:00:00"));
    QCOMPARE(valueOf(v, "varServiceEnd").toString(), QString("2026-03-10 12:00:00"));
    QFETCH(QString, callType);
    QFETCH(QString, agent);
    QFETCH(QString, caller);
    QFETCH(QString, service);
    QCOMPARE(valueOf(v, "varCall_type").toString(), callType);
    QCOMPARE(valueOf(v, "varAgent_id").toString(), agent);
    QCOMPARE(valueOf(v, "varCaller_id").toString(), caller);
    QCOMPARE(valueOf(v, "varDnis_id").toString(), caller);
    QCOMPARE(valueOf(v, "varServiceName").toString(), service);
    for (const char *empty : {"varGroup_id", "varCon_memo", "varAdmin_id"}) {
      // An empty string must still be bound with a string type, and valueOf's Void result would
      // fail this check.
      QCOMPARE(valueOf(v, empty).typeId(), QMetaType::QString);  // empty text, not NULL
      QCOMPARE(valueOf(v, empty).toString(), QString());
    }
    QCOMPARE(valueOf(v, "varLimit").typeId(), QMetaType::Int);
    QCOMPARE(valueOf(v, "varLimit").toInt(), 200);
    QCOMPARE(valueOf(v, "varComp_id").toString(), KEY);
  }

  // The last day's calls of the tenant, newest first, every field read.
  void readsRows() {
    fillSentinel();
    const Message m = run(fixtureTarget(), search());
    QCOMPARE(m.msg, 2025u);
    QCOMPARE(m.wParam, 0);
    QCOMPARE(m.lParam, 0);
    QCOMPARE(m.text, QString());
    // Six lcw rows exist, but 710006 lies 90000 seconds back, which is beyond the 86400-second
    // day, so five are read. Sorted newest first by age: 60, 120, 300, 600, 900 seconds gives
    // 710005, 710003, 710002, 710001, 710004.
    QCOMPARE(m_buffer.count, 5);
    QList<int> order;
    for (int i = 1; i <= m_buffer.count; ++i) order << m_buffer.rows[i].iCall_no;
    QCOMPARE(order, QList<int>({710005, 710003, 710002, 710001, 710004}));

    const TLog_Control &out = m_buffer.rows[1];
    QCOMPARE(out.iCall_Type, 2);
    QCOMPARE(out.sService_In_Time, LOG_NOW.addSecs(-60));
    QCOMPARE(out.sConnect_Time, QString());
    QVERIFY(!out.sAgent_Resp_Time.isValid());
    // Row 710005 started 60 seconds ago with an end offset of 3700, so its end falls 3640 seconds
    // after LOG_NOW. The disconnect text is that same time formatted.
    QCOMPARE(out.sCon_End_Time, LOG_NOW.addSecs(-60 + 3700));
    QCOMPARE(out.sDisconnect_Time, out.sCon_End_Time.toString("yyyy-MM-dd HH:mm:ss"));

    const TLog_Control &talking = m_buffer.rows[3];
    QCOMPARE(talking.sCaller_Id, QString("01033330002"));
    QCOMPARE(talking.sDnis_id, QString("0215880002"));
    QCOMPARE(talking.sService_No, QString());
    QCOMPARE(talking.sBuz_Name, QString("다라물산"));
    QCOMPARE(talking.sAgent_Name, QString("이상담"));
    QCOMPARE(talking.sCall_Result, QString("1"));
    QCOMPARE(talking.sQueue_IN_Time, LOG_NOW.addSecs(-300));
    QCOMPARE(talking.sAgent_Resp_Time, LOG_NOW.addSecs(-297));
    QVERIFY(!talking.sConnect_Time.isEmpty());
    // Row 710002 has no end offset (-1), so its disconnect text stays empty.
    QCOMPARE(talking.sDisconnect_Time, QString());

    QCOMPARE(m_buffer.rows[4].sService_No, QString("15880001"));
    QCOMPARE(m_buffer.rows[2].sCall_Result, QString("9"));
  }

  void filters_data() {
    QTest::addColumn<TLog_Control_Search>("s");
    QTest::addColumn<QList<int>>("calls");
    TLog_Control_Search s = search();
    s.logOut = true;
    // Among in-window rows, only 710005 has call type 2.
    QTest::newRow("outbound") << s << QList<int>{710005};
    s = search();
    s.agentOne = true;
    // Agent lc01 has 710005, 710001 and 710006, but 710006 falls outside the day.
    QTest::newRow("own agent") << s << QList<int>{710005, 710001};
    s = search();
    s.searchStr = "010-2222";
    // The dashes are dropped, and only caller 01022220001 contains 0102222.
    QTest::newRow("phone") << s << QList<int>{710001};
    s = search();
    s.searchPhone = false;
    s.searchServiceName = true;
    s.searchStr = "15880001";
    // Service number 15880001 matches 710003, 710001 and 710004. The older 710006 also has that
    // number but is outside the window.
    QTest::newRow("company by its number") << s << QList<int>{710003, 710001, 710004};
  }
  void filters() {
    QFETCH(TLog_Control_Search, s);
    QFETCH(QList<int>, calls);
    const Message m = run(fixtureTarget(), s);
    QCOMPARE(m.msg, 2025u);
    QList<int> got;
    for (int i = 1; i <= m_buffer.count; ++i) got << m_buffer.rows[i].iCall_no;
    QCOMPARE(got, calls);
  }

  void noRowsStillPosts() {
    fillSentinel();
    TLog_Control_Search s = search();
    // A tenant with no rows still gets exactly one completion message, and the count is reset to 0
    // rather than left at the sentinel's 3.
    s.compKey = QStringLiteral("lc-none");
    const Message m = run(fixtureTarget(), s);
    QCOMPARE(m.msg, 2025u);
    QCOMPARE(m.text, QString());
    QCOMPARE(m_buffer.count, 0);
  }

  // Unreachable server: rows untouched, no error box, the message arrives, and
  // the next worker works.
  void unreachableKeepsRows() {
    fillSentinel();
    db::DbTarget down = fixtureTarget();
    // Pointing at a closed port makes the connection fail. The sentinel rows must survive, and the
    // message text stays empty.
    down.port = test::closedPort();
    const Message m = run(down, search());
    QCOMPARE(m.msg, 2025u);
    QCOMPARE(m.text, QString());
    QCOMPARE(m_buffer.count, 3);
    QCOMPARE(m_buffer.rows[1].iCall_no, 9001);

    // A fresh worker against the real target reads all five rows, so the failed attempt left
    // nothing behind that blocks the next run.
    QCOMPARE(run(fixtureTarget(), search()).msg, 2025u);
    QCOMPARE(m_buffer.count, 5);
  }

  // A failing query: the count stays, the message carries the error text.
  void failingQueryReportsOnce() {
    fillSentinel();
    db::DbTarget noProcedures = fixtureTarget();
    // A database the worker's query cannot run in. The error reaches the view as the message text,
    // and the count keeps the sentinel's 3.
    noProcedures.database = QStringLiteral("information_schema");
    const Message m = run(noProcedures, search());
    QCOMPARE(m.msg, 2025u);
    QCOMPARE(m.text, LOG_CONTROL_ERROR);
    QCOMPARE(m_buffer.count, 3);
  }

  void atMost200() {
    QVERIFY(qv::test::clearLogCalls("lcm"));
    // Inserts 230 calls numbered from 720000. The limit bound in params (200) caps the read, so
    // rows 1 to 200 hold 720000 through 720199.
    QVERIFY(qv::test::insertManyLogCalls("lcm", 720000, 230));
    TLog_Control_Search s = search();
    s.compKey = QStringLiteral("lcm");
    QCOMPARE(run(fixtureTarget(), s).msg, 2025u);
    QCOMPARE(m_buffer.count, 200);
    QCOMPARE(m_buffer.rows[1].iCall_no, 720000);
    QCOMPARE(m_buffer.rows[200].iCall_no, 720199);
  }
};

QTEST_GUILESS_MAIN(tst_log_control_worker)
#include "tst_log_control_worker.moc"
