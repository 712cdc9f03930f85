// The incoming-call popup as the console opens it on a real ring: the
// simulator publishes the ring on the event stream, the event receiver hands
// it to the console, the console's ring handling opens the popup, which reads
// the fixture database. Also the "팝업" hot spot, several popups, and the call
// end closing the newest popup and the map program.
// Rows under company key pp52, call numbers 77001xx.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "channels/uThAgent_ZMQ.h"
#include "common/Clock.h"
#include "common/uUtil.h"
#include "console/ConsolePopup.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"
#include "console/LoginSequence.h"
#include "console/uMain.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/uRingPopup.h"
#include "server/cti_sim/CallLogWriter.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/ConsoleOnSim.h"
#include "tests/cti_sim/CallLogAccount.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/data/DataTestDb.h"
#include "tests/dialogs/PopupTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
namespace pt = qv::test::popup;

namespace {

const QString KEY = QStringLiteral("pp52");
const QString EXT = QStringLiteral("4001");
const QString CALLER = QStringLiteral("01077771234");
const QString DNIS = QStringLiteral("0317772001");         // plain service
const QString LINKED_DNIS = QStringLiteral("0317772002");  // app-linked service
const QString REG_MAP = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\MAP");
const QDate DAY(2031, 4, 7);

QDateTime at(int dayOffset, int h, int m, int s) {
  return QDateTime(DAY.addDays(dayOffset), QTime(h, m, s));
}

// User data of a ring: the sixth "~" field is the customer class code.
QString userData(const QString &ani, const QString &dnis, const QString &classCode) {
  return QStringLiteral("U~%1~%2~svc~0~%3").arg(ani, dnis, classCode);
}

}  // namespace

class TestConsolePopup : public QObject {
  Q_OBJECT
  std::unique_ptr<sim::CtiSimulator> sim;
  std::unique_ptr<sim::CallLogWriter> writer;  // when a test has the simulator write its log
  std::unique_ptr<TfrmMain_MV36_Agent> c;
  std::unique_ptr<TThAgent_ZMQ> receiver;
  QTemporaryDir m_app;
  QString m_mapOut;

  TfrmRingPopup_MV36 *newest() { return c->popups().newest(); }

  QStringList mapArguments() {
    QFile f(m_mapOut);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    for (const QByteArray &a : f.readAll().split('\0'))
      if (!a.isEmpty()) args << QString::fromUtf8(a);
    return args;
  }

  // A ring published by the simulator as it publishes its own.
  void ringEvent(const QString &callId, const QString &dnis, const QString &classCode) {
    QVERIFY(
        sim->sendAgentEvent(EXT, 30003, {callId, CALLER, dnis, userData(CALLER, dnis, classCode)}));
  }

 private slots:
  void initTestCase() {
    test::isolate();
    QVERIFY(m_app.isValid());
    QVERIFY(QFile::copy(QStringLiteral(QV_FAKE_MAP), m_app.filePath(MAP_PROGRAM)));
    QFile::setPermissions(m_app.filePath(MAP_PROGRAM),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_mapOut = m_app.filePath("map-args");
    qputenv("QV_ARGV_ECHO_OUT", m_mapOut.toLocal8Bit());  // and it waits until ended

    QVERIFY(pt::clearTenant(KEY));
    QVERIFY(pt::addService(KEY, "7201", DNIS, "1577-7201", "링 테스트", "tavi", "N", "링 안내 문구",
                           "0"));
    QVERIFY(pt::addService(KEY, "7202", LINKED_DNIS, "1577-7202", "링 앱연동", "", "N",
                           "앱 연동 안내", "01"));
    const QList<pt::Call> calls = {
        {7700101, at(-1, 20, 0, 0), 1, CALLER, DNIS, "15777201", ""},
        {7700102, at(0, 8, 30, 0), 1, CALLER, DNIS, "15777201", "첫 통화"},
        {7700103, at(0, 9, 10, 0), 2, "15777201", CALLER, "", ""},
        {7700104, at(0, 9, 20, 0), 1, CALLER, DNIS, "15777201", "재문의"},
    };
    for (const pt::Call &call : calls) QVERIFY(pt::addCall(KEY, call));
    QVERIFY(pt::addLink(KEY, {0, "2031-04-07 09:00:00", "37.2636", "127.0286",
                              "경기도 수원시 팔달구 효원로 1", "7000", 1}));
  }

  void init() {
    int eventPort = 0;
    QVERIFY(test::startConsoleOnSim(
        sim, c,
        [this] {
          auto dir = std::make_shared<TMyCollection>();
          dir->AddParameter("7201", "0317772001", "15777201", "링 테스트", "tavi", "N",
                            "링 안내 문구", 0x00FF00, "0", "2001");
          dir->AddParameter("7202", "0317772002", "15777202", "링 앱연동", "", "N", "앱 연동 안내",
                            0x00FF00, "01", "2002");
          serviceDirectory().publish(dir);
          ConsoleState &s = c->state();
          s.form.appFolder = m_app.path();
          s.settings.callPopup = true;
          s.settings.callPopupAutoClose = true;
          s.settings.callPopupWink = true;
          s.agent.autoAnswer = false;
        },
        {.compKey = KEY,
         .compCode = "DEMO",
         .agentPwd = "demo1234",
         .exten = EXT,
         .serverIp = test::dbHost()},
        &eventPort));
    LoginData &l = c->state().login;
    l.stopFlag = false;
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.get()));

    EventReceiverParams p;
    p.serverIp = QStringLiteral("127.0.0.1");
    p.eventPort = eventPort;
    p.compKey = KEY;
    p.exten = EXT;
    p.console = c->handle();
    p.stopFlag = &l.stopFlag;
    p.recvTimeoutMs = 200;
    receiver = std::make_unique<TThAgent_ZMQ>(std::move(p));
    receiver->start();
    // The stream reaches the console once its subscriptions have arrived:
    // state 3 (waiting) goes out until the console shows it.
    QElapsedTimer t;
    t.start();
    while (l.ctiState != 3 && t.elapsed() < 5000) {
      sim->sendAgentEvent(EXT, 30005, {"3"});
      QTest::qWait(100);
    }
    QCOMPARE(l.ctiState, 3);
    for (const char *v : {"DLevel", "SizeFix", "AutoClose"}) Reg_WriteInteger(REG_MAP, v, 0);
    QFile::remove(m_mapOut);
  }

  void cleanup() {
    c->state().login.stopFlag = true;
    QTRY_VERIFY_WITH_TIMEOUT(receiver->isFinished(), 5000);  // serving its last sends
    receiver.reset();
    c.reset();
    sim.reset();
    writer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The memo of a call whose log row the simulator wrote at its ring, as at
  // a site: the popup has the keyboard in its memo, "저 장" stores the memo and
  // closes, and the caller's next popup lists the call with it.
  void memoOnSimulatorsRow() {
    writer = std::make_unique<sim::CallLogWriter>(test::callLogAccount());
    sim->setCallLogSink([w = writer.get()](const sim::CallLogEvent &e) { w->write(e); });
    TdmMySql_MV36 &dm = c->login().dataModule();
    dm.setLogin({"agent01", "demo1234", "DEMO", test::dbHost()});
    dm.setCompanyKey(KEY);

    const QString caller = QStringLiteral("01077775678");
    QString error;
    const QString callId = sim->ring(EXT, caller, DNIS, userData(caller, DNIS, "0"), &error);
    QVERIFY2(!callId.isEmpty(), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> p = newest();
    QCOMPARE(p->eCallID->text(), callId);
    QVERIFY(writer->flush(5000));
    QCOMPARE(qv::test::sqlRows("SELECT call_no FROM cti_call_log WHERE call_no = :n",
                               {{"n", callId.toLongLong()}})
                 .size(),
             1);

    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p));
    const QString memo = QStringLiteral("배송지 변경 요청, 내일 재연락");
    for (const QChar ch : memo) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    QCOMPARE(p->Memo1->toPlainText(), memo);
    qv::test::MsgBoxRecorder boxes;
    QTest::mouseClick(p->bOK, Qt::LeftButton);
    QTRY_VERIFY(p.isNull());
    QVERIFY(boxes.boxes().isEmpty());
    const auto stored = qv::test::sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = :n",
                                          {{"n", callId.toLongLong()}});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].text("con_memo"), memo);

    // The call ends; the caller calls again: the history shows the memo.
    QVERIFY(sim->hangup(EXT));
    QString second;
    QVERIFY(QTest::qWaitFor(
        [&] {
          second = sim->ring(EXT, caller, DNIS, userData(caller, DNIS, "0"), &error);
          return !second.isEmpty();
        },
        5000));
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr && newest()->eCallID->text() == second, 5000);
    QTableWidget *g = newest()->adsg_CallLog;
    int at = -1;
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, 0) && g->item(r, 0)->text() == callId) at = r;
    QVERIFY(at >= 0);
    QCOMPARE(g->item(at, 3)->text(), QStringLiteral("I"));
    QCOMPARE(g->item(at, 6)->text(), memo);
  }

  // A VIP ring: the popup with the service, the caller's calls of the
  // business day newest first, yellow "I" cells, flashing.
  void ringOpensPopup() {
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    QString error;
    const QString callId = sim->ring(EXT, CALLER, DNIS, userData(CALLER, DNIS, "100"), &error);
    QVERIFY2(!callId.isEmpty(), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> p = newest();
    QVERIFY(p->isVisible());
    QCOMPARE(p->eCallID->text(), callId);
    QCOMPARE(p->eANI->text(), QStringLiteral("010-7777-1234"));
    QCOMPARE(p->eDNIS->text(), DNIS);
    QCOMPARE(p->eServiceName->text(), QStringLiteral("링 테스트"));
    QCOMPARE(p->blGuidance->text(), QStringLiteral("링 안내 문구"));
    QVERIFY(p->bRing_View);
    QCOMPARE(p->glInfo->text(), QStringLiteral("VIP 고객"));
    QVERIFY(p->windowTitle().endsWith(QStringLiteral("010-7777-1234 )   [VIP 고객]")));
    QTableWidget *g = p->adsg_CallLog;
    QStringList numbers, io;
    for (int r = 0; r < g->rowCount(); ++r) {
      numbers << g->item(r, 0)->text();
      io << g->item(r, 3)->text();
      QCOMPARE(g->item(r, 3)->background().color() == QColor(Qt::yellow), io.last() == "I");
    }
    QCOMPARE(numbers, (QStringList{"7700104", "7700103", "7700102"}));
    QCOMPARE(io, (QStringList{"I", "O", "I"}));  // call type 1 is inbound
    QCOMPARE(p->Label1->text(), QStringLiteral("3 건"));
    QVERIFY(p->flashing());

    // The README's picture of a ringing popup.
    const QString shot = qEnvironmentVariable("QV_POPUP_SHOT");
    if (!shot.isEmpty()) {
      QVERIFY(QTest::qWaitForWindowExposed(p));
      QTest::qWait(200);
      QVERIFY(p->grab().save(shot));
    }
    QTRY_COMPARE_WITH_TIMEOUT(p->flashCount(), TfrmRingPopup_MV36::FLASH_TICKS, 5000);
  }

  // A withheld caller rings as any call: the popup opens with an empty
  // caller and an empty history (no lookup with an empty number), also when
  // the server writes its fields in brackets ("{}" for the empty ANI).
  void withheldCallerOpensThePopup_data() {
    QTest::addColumn<bool>("brackets");
    QTest::newRow("plain fields") << false;
    QTest::newRow("bracketed fields") << true;
  }
  void withheldCallerOpensThePopup() {
    QFETCH(bool, brackets);
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    qv::test::StatementLog statements;
    sim->setBrackets(brackets);
    QString error;
    const QString callId = sim->ring(EXT, "", DNIS, {}, &error);
    QVERIFY2(!callId.isEmpty(), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> p = newest();
    QVERIFY(p->isVisible());
    QVERIFY(p->bRing_View);
    QCOMPARE(p->eCallID->text(), callId);
    QCOMPARE(p->eANI->text(), QString());
    QCOMPARE(p->eDNIS->text(), DNIS);
    QCOMPARE(p->Label1->text(), QStringLiteral("0 건"));
    QVERIFY(statements.last("Belmora_Log_Calldata_RingPopup_result").sql.isEmpty());
    QCOMPARE(c->state().call.ani, QString());
    QCOMPARE(c->state().call.callId, callId);
  }

  // From the "팝업" hot spot: the same call, never flashing.
  void hotSpotNeverFlashes() {
    QString error;
    const QString callId = sim->ring(EXT, CALLER, DNIS, userData(CALLER, DNIS, "100"), &error);
    QVERIFY2(!callId.isEmpty(), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> ring = newest();
    ring->close();
    QTRY_VERIFY(newest() == nullptr);
    c->dispatch().USER_Call_Popup();
    QPointer<TfrmRingPopup_MV36> p = newest();
    QVERIFY(p);
    QCOMPARE(p->eCallID->text(), callId);
    QVERIFY(!p->bRing_View);
    QCOMPARE(p->glInfo->text(), QStringLiteral("VIP 고객"));
    QVERIFY(!p->flashing());
    QTest::qWait(1100);
    QCOMPARE(p->flashCount(), 0);
  }

  // An app-linked ring whose call number is not a number: link record 0, the
  // map program with its one argument; the call end closes popup and map.
  void appLinkedRingAndCallEnd() {
    Reg_WriteInteger(REG_MAP, "AutoClose", 1);
    qv::test::StatementLog statements;
    ringEvent("A-77", LINKED_DNIS, "500");
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> p = newest();
    QCOMPARE(statements.last("Belmora_List_TesmoJoin_Agent_result").value("varCallNo").toLongLong(),
             0);
    QCOMPARE(p->appLinkPosition, 2);
    QCOMPARE(p->eTesmo_Addr->text(), QStringLiteral("경기도 수원시 팔달구 효원로 1"));
    QCOMPARE(p->glInfo->text(), QStringLiteral("안내 멘트"));
    QVERIFY(!p->flashing());
    QTRY_COMPARE_WITH_TIMEOUT(mapArguments(), QStringList{"x=127.0286&y=37.2636&dlevel=12"}, 5000);
    QVERIFY(Process_Exists(MAP_PROGRAM));
    QVERIFY(c->state().mapOpened);
    QVERIFY(c->state().mapAutoClose);

    QVERIFY(sim->sendAgentEvent(EXT, 30004, {"A-77"}));
    QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), 5000);
    QVERIFY(newest() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!Process_Exists(MAP_PROGRAM), 5000);
  }

  // Two rings, two popups; the console holds the newest, an older one closing
  // leaves it, and the call end closes only the newest.
  void severalPopups() {
    ringEvent("7700102", DNIS, "200");
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> first = newest();
    ringEvent("7700104", DNIS, "300");
    QTRY_VERIFY_WITH_TIMEOUT(newest() != first.data(), 5000);
    QPointer<TfrmRingPopup_MV36> second = newest();
    QVERIFY(first && second);
    QCOMPARE(second->eCallID->text(), QStringLiteral("7700104"));
    QVERIFY(first->isVisible() && second->isVisible());

    ringEvent("7700101", DNIS, "");
    QTRY_VERIFY_WITH_TIMEOUT(newest() && newest()->eCallID->text() == "7700101", 5000);
    QPointer<TfrmRingPopup_MV36> third = newest();
    second->close();
    QTRY_VERIFY(second.isNull());
    QCOMPARE(newest(), third.data());

    QVERIFY(sim->sendAgentEvent(EXT, 30004, {"7700101"}));
    QTRY_VERIFY_WITH_TIMEOUT(third.isNull(), 5000);
    QVERIFY(first && first->isVisible());
    QVERIFY(newest() == nullptr);
  }

  // After the first popup the console builds the next one ahead, hidden. The
  // ring that takes it finds nothing of an earlier call in it, places it as
  // saved after it was built, and its memo saves through the console.
  void popupBuiltAhead() {
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    QVERIFY(pt::addCall(KEY, {7700105, at(0, 9, 25, 0), 1, CALLER, DNIS, "15777201", ""}));
    const QString location =
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
    auto ahead = []() -> TfrmRingPopup_MV36 * {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmRingPopup_MV36 *>(w); p && !p->isVisible()) return p;
      return nullptr;
    };
    QVERIFY(ahead() == nullptr);  // none before the first popup

    ringEvent("7700102", DNIS, "100");
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> first = newest();
    first->Memo1->setPlainText(QStringLiteral("앞 통화 메모"));
    first->close();
    QTRY_VERIFY(first.isNull());
    // Built as the popup closed, not at some later moment a ring may come in.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QVERIFY(ahead() != nullptr);
    QPointer<TfrmRingPopup_MV36> built = ahead();

    Reg_WriteString(location, "ScreenOption", "2");
    Reg_WriteInteger(location, "ScreenX", 123);
    Reg_WriteInteger(location, "ScreenY", 77);
    ringEvent("A-99", QStringLiteral("0319999999"), "");  // a number of no service
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> second = newest();
    Reg_WriteString(location, "ScreenOption", "");
    QCOMPARE(second.data(), built.data());
    QVERIFY(second->isVisible());
    QCOMPARE(second->eCallID->text(), QStringLiteral("A-99"));
    QCOMPARE(second->eDNIS->text(), QStringLiteral("0319999999"));
    QCOMPARE(second->eServiceName->text(), QString());
    QCOMPARE(second->blGuidance->text(), QString());
    QCOMPARE(second->Memo1->toPlainText(), QString());
    QCOMPARE(second->glInfo->text(), QStringLiteral("안내 멘트"));
    QVERIFY(!second->flashing());
    QCOMPARE(second->pos(), QPoint(123, 77));
    second->close();
    QTRY_VERIFY(second.isNull());

    QTRY_VERIFY_WITH_TIMEOUT(ahead() != nullptr, 3000);
    c->login().dataModule().setCompanyKey(KEY);  // as the login sets it
    ringEvent("7700105", DNIS, "100");
    QTRY_VERIFY_WITH_TIMEOUT(newest() != nullptr, 5000);
    QPointer<TfrmRingPopup_MV36> third = newest();
    QCOMPARE(third->eServiceName->text(), QStringLiteral("링 테스트"));
    QCOMPARE(third->adsg_CallLog->item(0, 0)->text(), QStringLiteral("7700105"));
    third->Memo1->setPlainText(QStringLiteral("미리 만든 창의 메모"));
    third->bOK->click();
    QTRY_VERIFY(third.isNull());  // closes once saved
    const auto rows = test::sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = 7700105");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("con_memo"), QStringLiteral("미리 만든 창의 메모"));
  }
};

QTEST_MAIN(TestConsolePopup)
#include "tst_console_popup.moc"
