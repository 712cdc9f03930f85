// A host's view of the customer log: a double click on a row of the list
// reaches the host as OnRX730_Popup carrying that row's call ID, caller
// number and service number. The control is loaded through its registration;
// the rows are put into the list as its redraw puts them.
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "platform/com/server.h"
#include "tests/control/ControlFixture.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;

class tst_control_custlog : public QObject {
  Q_OBJECT

  std::shared_ptr<InprocServer> m_server;

  static void putRow(QTableWidget *grid, int row, const QStringList &cells) {
    for (int c = 0; c < cells.size(); ++c) grid->setItem(row, c, new QTableWidgetItem(cells[c]));
  }

 private slots:
  void initTestCase() {
    test::isolate();
    QString error;
    m_server = InprocServer::load(QStringLiteral(QV_CONTROL_LIBRARY), &error);
    QVERIFY2(m_server, qPrintable(error));
    QCOMPARE(m_server->registerServer(), S_OK);
  }

  void doubleClickReachesHost() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    QWidget *w = f.widget();
    QVERIFY(w);
    w->resize(1480, 400);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *grid = w->findChild<QTableWidget *>("adsg_CustomerLog");
    QVERIFY(grid);
    grid->setRowCount(2);
    // An inbound call of a service and one whose service number is empty
    // (column 10 then holds the dialled number).
    putRow(grid, 0,
           {"10:00:00", "", "01022220001", "가나상사 (15880001)", "4초", "10:00:04", "10:01:09",
            "김상담", "01분05초", "0215880001", "15880001", "730001"});
    putRow(grid, 1,
           {"09:55:00", "", "01033330002", "다라물산 (0215880002)", "3초", "09:55:03", "통화중",
            "이상담", "", "0215880002", "0215880002", "730002"});

    for (int row : {0, 1}) {
      const QPoint pos = grid->visualItemRect(grid->item(row, 5)).center();
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, pos);
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
    }
    const QList<test::FiredEvent> popups = f.eventsOf(dispid::OnRX730_Popup);
    QCOMPARE(popups.size(), 2);
    QCOMPARE(popups[0].args, QVariantList({"730001", "01022220001", "15880001"}));
    QCOMPARE(popups[1].args, QVariantList({"730002", "01033330002", "0215880002"}));
  }
};

QTEST_MAIN(tst_control_custlog)
#include "tst_control_custlog.moc"
