// The console's call history and window entries: the strip's "통화내역"
// opens the separate history window (or toggles the in-form Panel2), the
// call-back goes through the dial dialog to the CTI simulator with the full
// number while the row shows it masked, a recording plays on the agent's
// phone, and the settings and call-server entries reach their openers.
// Database: the "hst" tenant (HistoryFixture.h). With QV_SCREENSHOT_DIR set,
// the history window is saved there as history.png.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "console/ConsoleAux.h"
#include "console/ConsoleDial.h"
#include "console/CtiRequestClient.h"
#include "console/StripView.h"
#include "console/uMain.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/uMakeCall.h"
#include "platform/widgets/HotSpotImage.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/ConsoleOnSim.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"
#include "tests/views/HistoryFixture.h"
#include "views/uCall_Log.h"
#include "views/uCustomer_Log.h"
#include "views/uMainLog.h"
#include "views/uMissCall_Log.h"

using namespace qv;

namespace {

const QPoint HISTORY_SPOT(470, 40), SETTINGS_SPOT(660, 40);

}  // namespace

class tst_history_console : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<TdmMySql_MV36> dm;
  std::unique_ptr<TfrmMain_MV36_Agent> c;
  std::unique_ptr<test::MsgBoxRecorder> boxes;

  QStringList sent() const {
    QStringList out;
    for (const sim::RequestRecord &r : sim->receivedRequests()) out << r.text;
    return out;
  }
  void clickStrip(const QPoint &at) {
    QTest::mouseClick(c->findChild<HotSpotImage *>("HotSpotImage1"), Qt::LeftButton, {}, at);
  }
  static int rowOf(const TfrmCallHistory &v, qint64 callNo) {
    const int col = History_Layout(v.kind()).callNo;
    for (int r = 0; r < v.grid->rowCount(); ++r)
      if (v.grid->item(r, col) && v.grid->item(r, col)->text() == QString::number(callNo)) return r;
    return -1;
  }
  // The separate window with its all-calls view searched on the fixture's day.
  TfrmCustomer_Log_MV36 *openAndSearch() {
    clickStrip(HISTORY_SPOT);
    TfrmMainLog_MV36 *w = c->aux().mainLog();
    if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
    w->AdvPageControl2->setCurrentWidget(w->tabsheet_CustomerLog);
    TfrmCustomer_Log_MV36 *v = w->views().customer;
    v->dtStart->setDate(test::HIST_DAY);
    v->dtEnd->setDate(test::HIST_DAY);
    v->bOKClick();
    return v;
  }

 private slots:
  void initTestCase() {
    test::isolate();
    QVERIFY(test::setUpHistoryTenant());
  }
  void cleanupTestCase() { test::clearHistoryTenant(); }

  void init() {
    boxes = std::make_unique<test::MsgBoxRecorder>(IDYES);
    dm = std::make_unique<TdmMySql_MV36>();
    QVERIFY(test::loginHistoryAgent(*dm, "h01"));
    QVERIFY(test::startConsoleOnSim(sim, c, [this] { c->setDataModule(dm.get()); },
                                    {.compKey = test::HIST_KEY,
                                     .compCode = test::HIST_CODE,
                                     .agentId = "h01",
                                     .exten = "4801",
                                     .serverIp = test::dbHost(),
                                     .ctiState = 3}));
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));
    sim->clearReceivedRequests();
  }
  void cleanup() {
    c.reset();
    dm.reset();
    sim.reset();
    boxes.reset();
  }

  // "통화내역" opens one window with the three views in its tabs; a second
  // click shows the same one, also when it was minimised.
  void separateWindow() {
    clickStrip(HISTORY_SPOT);
    QPointer<TfrmMainLog_MV36> w = c->aux().mainLog();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QString("통화내역"));
    QCOMPARE(w->size(), QSize(711, 445));
    QTabWidget *tabs = w->AdvPageControl2;
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"개인내역", "전체내역", "미연결콜 내역", "로그"}));
    QVERIFY(w->tabsheet_CallLog->findChild<TfrmCall_Log_MV36 *>());
    QVERIFY(w->tabsheet_CustomerLog->findChild<TfrmCustomer_Log_MV36 *>());
    QVERIFY(w->tabsheet_MissCallLog->findChild<TfrmMissCall_Log_MV36 *>());
    // The all-calls view listed the company's groups when it was shown.
    QCOMPARE(w->views().customer->cbGroupID->count(), 3);
    QVERIFY(!c->view().Panel2->isVisible());

    w->showMinimized();
    QTRY_VERIFY(w->isMinimized());
    c->view().bCallLog_Viewer->click();
    QCOMPARE(c->aux().mainLog(), w.data());
    QTRY_VERIFY(!w->isMinimized());
    QVERIFY(w->isVisible());
    QVERIFY(boxes->boxes().isEmpty());

    // Closing frees it; the next click makes a new one.
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(!c->aux().mainLog());
    clickStrip(HISTORY_SPOT);
    QVERIFY(c->aux().mainLog());
  }

  // The row shows the ten-digit caller masked; the call-back's dial dialog
  // shows that text and the simulator is asked to dial the full number with
  // the service's number as caller ID.
  void callBackDialsFullNumber() {
    TfrmCustomer_Log_MV36 *v = openAndSearch();
    QVERIFY(v);
    const int r = rowOf(*v, test::IN_OTHER);
    QCOMPARE(v->adsg_CustomerLog->item(r, 5)->text(), QString("01012345**"));
    QString shown, real, cid;
    QTimer::singleShot(0, this, [&] {
      TfrmMakeCall_MV36 *d = c->dialWindows().makeCallDialog();
      if (!d) return;
      shown = d->eDialNum->text();
      real = d->eDialNum_Org->text();
      cid = d->eCID->text();
      QTest::mouseClick(d->bMakeCall, Qt::LeftButton);
    });
    QTest::mouseClick(v->cellButton(r, 6), Qt::LeftButton);
    QCOMPARE(shown, QString("01012345**"));
    QCOMPARE(real, QString("0101234567"));
    QCOMPARE(cid, QString("15880001"));
    QTRY_VERIFY(sent().contains("22200,hst,h01,4801,0101234567,4,1,3"));
    QVERIFY(sent().contains("22100,hst,h01,4801,15880001"));
  }

  // Another agent's recording: the warning, then stop and play on the own phone.
  void recordingPlaysOnOwnPhone() {
    TfrmCustomer_Log_MV36 *v = openAndSearch();
    QVERIFY(v);
    QTest::mouseClick(v->cellButton(rowOf(*v, test::IN_OTHER), 4), Qt::LeftButton);
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes()[0].caption, QString("경고- 안내"));
    QCOMPARE(c->state().history.otherRecordingPlays, 1);
    QTRY_COMPARE(sent(), (QStringList{"22800,hst,h01,4801", "22700,hst,h01,4801,880001"}));
  }

  // With the separate-window option off, the button toggles Panel2 inside
  // the console; opening sets the views' period to the last day.
  void inFormPanel() {
    c->state().settings.callLogSeparate = false;
    QTabWidget *panel = c->view().Panel2;
    c->bCallLog_ViewerClick();
    QVERIFY(panel->isVisible());
    QVERIFY(c->aux().panelOpen());
    QCOMPARE(c->state().modeText, MODE_MAKE_CALL);
    const HistoryViews &views = c->aux().panelViews();
    QVERIFY(views.exist());
    QCOMPARE(views.customer->parentWidget()->objectName(), QString("tabsheet_CustomerLog"));
    views.customer->dtStart->setDate(test::HIST_DAY);
    c->bCallLog_ViewerClick();
    QVERIFY(!panel->isVisible());
    QCOMPARE(c->state().modeText, QString());
    c->bCallLog_ViewerClick();  // again: the same views, the period renewed
    QCOMPARE(c->aux().panelViews().customer, views.customer);
    QCOMPARE(views.customer->dtStart->date(), QDate::currentDate().addDays(-1));
    QCOMPARE(views.missCall->dtEnd->date(), QDate::currentDate());
    QVERIFY(!c->aux().mainLog());
    // Back to the separate window: Panel2 closes.
    c->state().settings.callLogSeparate = true;
    c->bCallLog_ViewerClick();
    QVERIFY(!panel->isVisible());
    QVERIFY(!c->aux().panelOpen());
    QVERIFY(c->aux().mainLog());
  }

  // Settings and call server: each entry reaches its opener, or logs while
  // that window is not in the build; logged out, the strip only logs.
  void windowEntries() {
    // Without the windows (whatever this build wires in), the entries log.
    c->aux().setSettingsOpener({});
    c->aux().setCallServerOpener({});
    clickStrip(SETTINGS_SPOT);
    QVERIFY(test::todaysLog().contains("] [설정] 설정 창이 없습니다"));
    auto *tray = c->findChild<QMenu *>("PopupMenu2");
    QAction *callServer = tray->findChild<QAction *>("pmCallServer");
    QAction *settings = tray->findChild<QAction *>("pmSetting");
    callServer->setEnabled(true);
    callServer->trigger();
    QVERIFY(test::todaysLog().contains("] [콜서버] 콜서버 창이 없습니다"));

    int settingsOpened = 0, callServerOpened = 0;
    c->aux().setSettingsOpener([&] { ++settingsOpened; });
    c->aux().setCallServerOpener([&] { ++callServerOpened; });
    clickStrip(SETTINGS_SPOT);
    c->view().bSetting->click();
    settings->trigger();
    callServer->trigger();
    QCOMPARE(settingsOpened, 3);
    QCOMPARE(callServerOpened, 1);

    c->state().login.ctiState = 31;
    clickStrip(SETTINGS_SPOT);
    clickStrip(HISTORY_SPOT);
    QCOMPARE(settingsOpened, 3);
    QVERIFY(!c->aux().mainLog());
    QVERIFY(test::todaysLog().contains("] >>>>>>>>>>HotSpotClick() - 전화 끊어저서 리턴 !!!"));
  }

  // A queue alarm the player cannot play is logged, not repeated silently.
  void queueAlarmError() {
    auto dir = std::make_shared<TMyCollection>();
    dir->AddParameter("5801", "0215880001", "15880001", "히스토리상사", "", "N", "", 0, "",
                      "15880001");
    serviceDirectory().publish(dir);
    const QString file = test::scratchRoot() + "/not-a-sound.wav";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    c->state().settings.queueAlarmRing = true;
    c->state().settings.queueAlarmFile = file;
    c->state().queueAlarmFileExists = true;
    c->wndProc(Message{WM_USER + 30012, 0, 0, ",G1,5,1,1,0,0,0"});
    c->wndProc(Message{WM_USER + 30011, 0, 0, ",0215880001,0101,5801,hst-h02"});
    QVERIFY(c->state().flags.alarmPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(test::todaysLog().contains("] [mp_mv36Notify] 알람을 Play--- ERROR "),
                             10000);
    c->wndProc(Message{WM_USER + 30011, 0, 0, ",0299990000,0101,9999,hst-h02"});
    QVERIFY(!c->state().flags.alarmPlaying);
  }

  // The window as the agent sees it (saved when QV_SCREENSHOT_DIR is set).
  void screenshot() {
    TfrmCustomer_Log_MV36 *v = openAndSearch();
    QVERIFY(v);
    TfrmMainLog_MV36 *w = c->aux().mainLog();
    w->resize(1000, 445);
    QTest::qWait(100);
    QVERIFY(v->adsg_CustomerLog->rowCount() == 6);
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QVERIFY(w->grab().save(dir + "/history.png"));
      w->AdvPageControl2->setCurrentWidget(w->tabsheet_MissCallLog);
      w->views().missCall->dtStart->setDate(test::HIST_DAY);
      w->views().missCall->dtEnd->setDate(test::HIST_DAY);
      w->views().missCall->bOKClick();
      QTest::qWait(100);
      QVERIFY(w->grab().save(dir + "/history_missed.png"));
    }
  }
};

QTEST_MAIN(tst_history_console)
#include "tst_history_console.moc"
