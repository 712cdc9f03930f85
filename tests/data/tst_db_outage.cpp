// The database server stops in the middle of a session: every operation
// reports its connection failure as it should and returns its failure
// result, the tables keep what they held, and once the server is back the
// next call works. Stops and restarts the fixture server itself.
#include <QProcess>
#include <QtTest>

#include "data/uDB_Query.h"
#include "tests/data/DataTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

bool runScript(const QString &name) {
  const QString dir = qEnvironmentVariable("QV_SCRIPTS_DIR");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("bash", {dir + "/" + name});
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (p.exitCode() != 0) qWarning().noquote() << p.readAll();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TestDbOutage : public QObject {
  Q_OBJECT

  std::unique_ptr<TdmMySql_MV36> m_dm;
  ServiceDirectory m_dir;
  QStringList m_log;
  bool m_stopped = false;

  void stopServer() {
    QVERIFY(runScript("db-down"));
    m_stopped = true;
  }
  void startServer() {
    QVERIFY(runScript("db-up"));
    m_stopped = false;
  }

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
    QVERIFY(boxes.boxes().isEmpty());
    // The login pair's connection is open when the server stops.
    QCOMPARE(m_dm->Agent_DB_Login(), 1);
    QVERIFY(m_dm->isConnected());
    stopServer();
  }

  void operationsReportTheLostConnection_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");  // exact, or prefix when it ends with ":"
    QTest::newRow("System_Info, open connection") << 0 << -9 << "DB S_Info ERROR 0.:";
    QTest::newRow("Agent_DB_Login") << 1 << -9 << "DB Login ERROR 0.:";
    QTest::newRow("AgentList") << 2 << 0 << "DB 연결 ERROR......";
    QTest::newRow("Tel_Server") << 3 << -9 << "";
    QTest::newRow("CallLog_Option") << 4 << 0 << "DB 연결 ERROR......";
    QTest::newRow("group box") << 5 << 0 << "DB 연결 ERROR......";
    QTest::newRow("agent box") << 6 << 0 << "DB 연결 ERROR......";
    QTest::newRow("agent list") << 7 << 0 << "DB 연결 ERROR......";
    QTest::newRow("contact info") << 8 << 0 << "DB 연결 ERROR......SELECET_tb_buz_contact_info__1";
    QTest::newRow("contact count") << 9 << 0 << "DB 연결 ERROR......";
    QTest::newRow("customer info")
        << 10 << -1 << "SELECT_INSERT_UPDATE_tb_buz_customer_info ERROR......";
    QTest::newRow("Tesmo_Join") << 11 << 0 << "DB 연결 ERROR......SELECT_Tesmo_Join";
    QTest::newRow("memo") << 12 << 0 << "DB 연결 ERROR......";
    QTest::newRow("line") << 13 << 0 << "DB 연결 ERROR......";
    QTest::newRow("black list") << 14 << 0 << "DB 연결 ERROR......";
  }
  void operationsReportTheLostConnection() {
    QFETCH(int, op);
    QFETCH(int, result);
    QFETCH(QString, message);
    QVERIFY(m_stopped);
    qv::test::MsgBoxRecorder boxes;
    TdmMySql_MV36 &dm = *m_dm;
    const TDbTables &t = dm.tables();
    QVector<TComboChoice> box{{"kept", "k", 0}};
    QVector<TContactChoice> contacts{{"kept", "kept"}};
    QString block = "stale";
    int got = 12345;
    switch (op) {
      case 0:
        got = dm.SELECT_System_Info();
        break;
      case 1:
        got = dm.Agent_DB_Login();
        break;
      case 2:
        got = dm.SELECT_AgentList();
        break;
      case 3:
        got = dm.SELECT_Tel_Server();
        break;
      case 4:
        got = dm.SELECT_Quorvane_CallLog_Option_Result();
        break;
      case 5:
        got = dm.SELECT_cti_group_list_ComboBox(box);
        break;
      case 6:
        got = dm.SELECT_cti_agent_list_ComboBox("", box);
        break;
      case 7:
        got = dm.SELECT_cti_agent_list("");
        break;
      case 8:
        got = dm.SELECET_tb_buz_contact_info__1(contacts);
        break;
      case 9:
        got = dm.SELECT_Tb_buz_contact_info_Count("1588-1001");
        break;
      case 10:
        got = dm.SELECT_INSERT_UPDATE_tb_buz_customer_info("5001", "0101", "1", 0, "agent01");
        break;
      case 11:
        got = dm.SELECT_Tesmo_Join("", "", "200300", block);
        break;
      case 12:
        got = dm.UPDATE_CTI_Call_Log_Memo("200300", "x");
        break;
      case 13:
        got = dm.SELECT_CTI_Agent_Line_Result("4001", "4002");
        break;
      case 14:
        got = dm.INSERT_BlackList("0101234", "02");
        break;
    }
    QCOMPARE(got, result);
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
    // Nothing the session loaded is lost.
    QCOMPARE(box.first().text, QString("kept"));
    QCOMPARE(contacts.first().name, QString("kept"));
    QCOMPARE(t.agentCount, 13);
    QCOMPARE(t.telServerCount, 4);
    QCOMPARE(t.serviceCount, 6);
    QCOMPARE(dm.values().companyKey, QString("dk01"));
    QCOMPARE(dm.values().defaultTime, 10);
    if (op == 11) QCOMPARE(block, QString());  // emptied before anything else
    QVERIFY(!dm.busy());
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
    if (m_stopped) runScript("db-up");  // leave the fixture as it was
  }
};

QTEST_GUILESS_MAIN(TestDbOutage)
#include "tst_db_outage.moc"
