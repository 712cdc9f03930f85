// The database server stops in the middle of a session: every operation
// reports its connection failure as it should and returns its failure
// result, the tables keep what they held, and once the server is back the
// next call works. Stops and restarts the fixture server itself.
#include <QtTest>

#include "data/uDB_Query.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/Database.h"
#include "tests/support/TestEnv.h"

using namespace qv;

class TestDbOutage : public QObject {
  Q_OBJECT

  std::unique_ptr<TdmMySql_MV36> m_dm;
  ServiceDirectory m_dir;
  QStringList m_log;
  qv::test::Database m_db;

  void stopServer() { QVERIFY(m_db.stop()); }
  void startServer() { QVERIFY(m_db.start()); }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    QVERIFY(!qEnvironmentVariable("QV_SCRIPTS_DIR").isEmpty());
    QVERIFY(!qEnvironmentVariable("QV_DB_DIR").isEmpty());
    m_dm = std::make_unique<TdmMySql_MV36>();
    m_dm->setLogger([this](const QString &t) { m_log << t; });
    m_dm->setServiceDirectory(&m_dir);
  }

  // The login sequence runs, then the server goes away.
  void sessionBeforeTheOutage() {
    qv::test::MsgBoxRecorder boxes;
    m_dm->setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    m_dm->DB_Init();
    QVERIFY(m_dm->DatabaseOpen());
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    QCOMPARE(m_dm->SELECT_System_Info(), 1);
    QCOMPARE(m_dm->SELECT_AgentList(), 13);
    QCOMPARE(m_dm->SELECT_Tel_Server(), 4);
    QCOMPARE(m_dm->SELECT_Quorvane_CallLog_Option_Result(), 0);
    qv::test::checkDemoSession(*m_dm);
    QVERIFY(boxes.boxes().isEmpty());
    // The login pair's connection is open when the server stops.
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    QVERIFY(m_dm->isConnected());
    stopServer();
  }

  void operationsReportTheLostConnection_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");  // exact, or prefix when it ends with ":"
    // First, while the login pair's connection is still open.
    QTest::newRow("System_Info, open connection")
        << "SELECT_System_Info" << -9 << "DB S_Info ERROR 0.:";
    QTest::newRow("Agent_DB_Login") << "Agent_DB_Login" << -9 << "DB Login ERROR 0.:";
    QTest::newRow("AgentList") << "SELECT_AgentList" << 0 << "DB 연결 ERROR......";
    QTest::newRow("Tel_Server") << "SELECT_Tel_Server" << -9 << "";
    QTest::newRow("CallLog_Option")
        << "SELECT_Quorvane_CallLog_Option_Result" << 0 << "DB 연결 ERROR......";
    QTest::newRow("group box") << "SELECT_cti_group_list_ComboBox" << 0 << "DB 연결 ERROR......";
    QTest::newRow("agent box") << "SELECT_cti_agent_list_ComboBox" << 0 << "DB 연결 ERROR......";
    QTest::newRow("agent list") << "SELECT_cti_agent_list" << 0 << "DB 연결 ERROR......";
    QTest::newRow("contact info") << "SELECET_tb_buz_contact_info__1" << 0
                                  << "DB 연결 ERROR......SELECET_tb_buz_contact_info__1";
    QTest::newRow("contact count")
        << "SELECT_Tb_buz_contact_info_Count" << 0 << "DB 연결 ERROR......";
    QTest::newRow("customer info") << "SELECT_INSERT_UPDATE_tb_buz_customer_info" << -1
                                   << "SELECT_INSERT_UPDATE_tb_buz_customer_info ERROR......";
    QTest::newRow("Tesmo_Join") << "SELECT_Tesmo_Join" << 0
                                << "DB 연결 ERROR......SELECT_Tesmo_Join";
    QTest::newRow("memo") << "UPDATE_CTI_Call_Log_Memo" << 0 << "DB 연결 ERROR......";
    QTest::newRow("line") << "SELECT_CTI_Agent_Line_Result" << 0 << "DB 연결 ERROR......";
    QTest::newRow("black list") << "INSERT_BlackList" << 0 << "DB 연결 ERROR......";
  }
  void operationsReportTheLostConnection() {
    QFETCH(QString, op);
    QFETCH(int, result);
    QFETCH(QString, message);
    QVERIFY(m_db.stopped());
    qv::test::MsgBoxRecorder boxes;
    const qv::test::OperationRun run = qv::test::runOperation(*m_dm, op);
    QVERIFY(run.known);
    QCOMPARE(run.result, result);
    if (message.isEmpty()) {
      QVERIFY(boxes.boxes().isEmpty());
    } else {
      QCOMPARE(boxes.boxes().size(), 1);
      const QString text = boxes.boxes().first().text;
      if (message.endsWith(':')) {
        QVERIFY2(text.startsWith(message) && text.size() > message.size(), qPrintable(text));
      } else {
        QCOMPARE(text, message);
      }
    }
    // Nothing the session loaded is lost, and the boxes stay as they were.
    QCOMPARE(run.box.first().text, QString("kept"));
    QCOMPARE(run.contacts.first().name, QString("kept"));
    qv::test::checkDemoSession(*m_dm);
    if (QTest::currentTestFailed()) return;
    if (op == "SELECT_Tesmo_Join") QCOMPARE(run.block, QString());  // emptied before anything else
    QVERIFY(!m_dm->busy());
  }

  void nextCallWorksWhenTheServerIsBack() {
    startServer();
    qv::test::MsgBoxRecorder boxes;
    QCOMPARE(m_dm->SELECT_AgentList(), 13);
    QCOMPARE(m_dm->SELECT_Tel_Server(), 4);
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    QCOMPARE(m_dm->SELECT_System_Info(), 1);
    QCOMPARE(m_dm->SELECT_CTI_Agent_Line_Result("4001", "4100"), 1);
    QVERIFY(boxes.boxes().isEmpty());
  }

  void cleanupTestCase() {
    m_dm.reset();
    if (m_db.stopped()) m_db.start();  // leave the fixture as it was
  }
};

QTEST_GUILESS_MAIN(TestDbOutage)
#include "tst_db_outage.moc"
