// The database server frozen (SIGSTOP by its PID) in the middle of a session:
// the login check, the popup's customer lookup and a memo save each give up
// within the connection's timeouts (connect 3 s, each read or write 10 s)
// with their failure result and message, a memo that was not saved is never
// reported saved, and once the server runs again the next call works.
// Freezes the shared fixture server, so nothing else may run meanwhile.
#include <algorithm>
#include <QElapsedTimer>
#include <QtTest>


#include "data/DbConnection.h"
#include "data/uDB_Query.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/Database.h"
#include "tests/support/TestEnv.h"

using namespace qv;

class tst_battery_db : public QObject {
  Q_OBJECT

  std::unique_ptr<TdmMySql_MV36> m_dm;
  ServiceDirectory m_dir;
  test::Database m_db;

  void freeze() {
    QVERIFY(m_db.pid() > 0);
    QVERIFY(m_db.freeze());
  }
  void thaw() { m_db.thaw(); }

 private slots:
  void initTestCase() {
    test::isolate();
    QVERIFY(!qEnvironmentVariable("QV_DB_DIR").isEmpty());
    m_dm = std::make_unique<TdmMySql_MV36>();
    m_dm->setServiceDirectory(&m_dir);
    test::MsgBoxRecorder boxes;
    m_dm->setLogin({"agent01", "demo1234", "DEMO", test::dbHost()});
    m_dm->DB_Init();
    QVERIFY(m_dm->DatabaseOpen());
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    QCOMPARE(m_dm->SELECT_System_Info(), 1);
    QCOMPARE(m_dm->SELECT_AgentList(), 13);
    QCOMPARE(m_dm->SELECT_Tel_Server(), 4);
    QVERIFY(boxes.boxes().isEmpty());
  }

  // Each operation meets the frozen server on a fresh freeze. Whether the
  // operation finds its connection open (then a read or write times out) or
  // has to connect (the connect times out) decides which of its failure
  // results and messages it gives; success it never reports.
  void frozenServer_data() {
    QTest::addColumn<QString>("op");
    // What the operation may show: the start of its connection-failure or of
    // its query-failure message; "" where a failure shows no box.
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("login check") << "Agent_DB_Login"
                                 << QStringList{"DB Login ERROR 0.:", "DB Login ERROR 1.:",
                                                "DB Login ERROR 2.:"};
    QTest::newRow("popup: customer")
        << "SELECT_INSERT_UPDATE_tb_buz_customer_info"
        << QStringList{"SELECT_INSERT_UPDATE_tb_buz_customer_info ERROR......",
                       "SELECT_INSERT_UPDATE_tb_buz_customer_info  ERROR....1.."};
    QTest::newRow("popup: contacts")
        << "SELECET_tb_buz_contact_info__1"
        << QStringList{"DB 연결 ERROR......SELECET_tb_buz_contact_info__1",
                       "SELECET_tb_buz_contact_info__1.:"};
    QTest::newRow("memo save") << "UPDATE_CTI_Call_Log_Memo"
                               << QStringList{"DB 연결 ERROR......", ""};
  }
  void frozenServer() {
    QFETCH(QString, op);
    QFETCH(QStringList, messages);
    const QString memoSql =
        QStringLiteral("SELECT con_memo FROM cti_call_log WHERE call_no = 200300");
    const bool memo = op == QLatin1String("UPDATE_CTI_Call_Log_Memo");
    if (memo) {
      QVERIFY(test::sqlExec("UPDATE cti_call_log SET con_memo = 'before' WHERE call_no = 200300"));
      QCOMPARE(test::sqlRows(memoSql).size(), 1);
    }
    freeze();
    test::MsgBoxRecorder boxes;
    QElapsedTimer t;
    t.start();
    const test::OperationRun run = test::runOperation(*m_dm, op);
    const qint64 spent = t.elapsed();
    thaw();
    QVERIFY(run.known);
    QVERIFY2(run.result <= 0, qPrintable(QString::number(run.result)));
    QVERIFY(boxes.boxes().size() <= 1);
    const QString shown = boxes.boxes().isEmpty() ? QString() : boxes.boxes().first().text;
    QVERIFY2(std::any_of(messages.begin(), messages.end(),
                         [&](const QString &m) {
                           return m.isEmpty() ? shown.isEmpty()
                                              : !shown.isEmpty() && shown.startsWith(m);
                         }),
             qPrintable(shown));
    // One connect and one read or write at the most (and a reconnect's connect).
    const qint64 limit = (2 * db::CONNECT_TIMEOUT_S + db::READ_TIMEOUT_S) * 1000 + 2000;
    QVERIFY2(spent < limit, qPrintable(QStringLiteral("%1 ms").arg(spent)));
    qDebug("%s gave up after %lld ms: %d, %s", qPrintable(op), spent, run.result,
           qPrintable(shown));

    // The server runs again: the next call works.
    QCOMPARE(m_dm->SELECT_System_Info(), 1);
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    if (memo) {
      // Not saved, as reported, when the save found no connection. A write
      // that went out on an open connection before its reply timed out may
      // still run once the server runs again (the agent, told it was not
      // saved, saves the same text again). Saved once the server can take it.
      if (!shown.isEmpty())
        QCOMPARE(test::sqlRows(memoSql).first().value(QStringLiteral("con_memo")).toString(),
                 QStringLiteral("before"));
      QCOMPARE(test::runOperation(*m_dm, op).result, 1);
      QCOMPARE(test::sqlRows(memoSql).first().value(QStringLiteral("con_memo")).toString(),
               QStringLiteral("x"));
    }
  }

  void cleanupTestCase() {
    thaw();
    m_dm.reset();
  }
};

QTEST_GUILESS_MAIN(tst_battery_db)
#include "tst_battery_db.moc"
