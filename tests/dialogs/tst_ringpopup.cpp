// The incoming-call popup against the fixture database, opened as the console
// opens it (inputs filled, then shown): the caller's calls of the business day,
// the banner and flashing, the service reload, the link record and the map
// program, the memo, the call data for the bridge, the close sequence, and a
// database that is stopped or frozen.
// Its rows live under their own company key (pp51) and call numbers 77000xx.
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "dialogs/uRingPopup.h"
#include "platform/messages.h"
#include "platform/widgets/HotSpotImage.h"
#include "tests/data/DataTestDb.h"
#include "tests/dialogs/PopupTestDb.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace qv;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Company key that owns every fixture row here; initTestCase clears the whole tenant before adding
// rows.
const QString KEY = QStringLiteral("pp51");
// Caller number in digits; open() formats it for eANI, where it shows as 010-7777-0001.
const QString CALLER = QStringLiteral("01077770001");
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
const QString REG_MAP = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\MAP");
// Business day of the fixture calls; at() gives times relative to it.
const QDate DAY(2031, 3, 10);

// Local date-time dayOffset days from DAY; for example at(-1, 9, 0, 0) is 2031-03-09 09:00:00.
QDateTime at(int dayOffset, int h, int m, int s) {
  return QDateTime(DAY.addDays(dayOffset), QTime(h, m, s));
}


// Types text key by key (QTest::keyClicks sends Latin-1 only).
void typeText(QWidget *w, const QString &text) {
  // Sends each character as its own press and release, with the character as the event text. The
  // apostrophe gets its own key code and every other character gets Key_unknown, so Hangul arrives
  // as text.
  for (const QChar c : text) {
    const int key = c == QLatin1Char('\'') ? int(Qt::Key_Apostrophe) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

// The call-server bridge's window: records what it is sent.
class FakeBridge : public QObject, public MessageTarget {
 public:
  FakeBridge() : MessageTarget(this) {}
  // Stores every message it is sent, in order, and returns 1.
  LRESULT wndProc(const Message &m) override {
    got << m;
    return 1;
  }
  QList<Message> got;
};

}  // namespace

class TestRingPopup : public QObject {
  Q_OBJECT

  ConsoleState m_state;
  std::unique_ptr<TdmMySql_MV36> m_dm;
  QStringList m_log;
  // Application folder that holds a copy of the fake map program; it is removed when the test
  // object is destroyed.
  QTemporaryDir m_app;  // application folder with the fake map program
  // File the fake map program writes its arguments to, separated by NUL bytes.
  QString m_mapOut;
  // Popups reported through the closed link; tests only count them, because they may already be
  // deleted.
  QList<TfrmRingPopup_MV36 *> m_closed;

  // The console's event dispatch keeps the current call and the log; here
  // the test does.
  TfrmRingPopup_MV36::Links rigLinks() {
    // Links shared by every popup here: the call-service setter writes into m_state.call and the
    // log goes to m_log. Callers add the data module, closed or bridge links.
    TfrmRingPopup_MV36::Links links;
    links.setCallService = [this](const QString &serviceNo, const QString &mainNo,
                                  const QString &dbRouting, const QString &cidServer) {
      m_state.call.serviceNo = serviceNo;
      m_state.call.mainNo = mainNo;
      m_state.call.dbRouting = dbRouting;
      m_state.call.cidServer = cidServer;
    };
    links.log = [this](const QString &t) { m_log << t; };
    return links;
  }

  // Opens the popup as the console does: fills the inputs, then shows it. The ANI goes through
  // Phone_Format, so the popup sees the dashed form. Tests that check a link record pass a nonzero
  // linkPosition.
  TfrmRingPopup_MV36 *open(const QString &callId, const QString &ani, const QString &dnis = {},
                           bool ringView = true, int linkPosition = 0) {
    TfrmRingPopup_MV36::Links links = rigLinks();
    links.dataModule = m_dm.get();
    links.closed = [this](TfrmRingPopup_MV36 *p) { m_closed << p; };
    auto *p = new TfrmRingPopup_MV36(m_state, links);
    p->eCallID->setText(callId);
    p->eANI->setText(Phone_Format(ani));
    p->eDNIS->setText(dnis);
    p->bRing_View = ringView;
    p->appLinkPosition = linkPosition;
    p->show();
    return p;
  }

  static QStringList column(QTableWidget *g, int c) {
    QStringList out;
    // An empty cell gives "", so rows without items still count.
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, c) ? g->item(r, c)->text() : "");
    return out;
  }

  QStringList mapArguments() {
    QFile f(m_mapOut);
    // No file means the map program has not run yet or never ran; the empty list lets QTRY keep
    // polling.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    // Splits the output on NUL and drops empty pieces, such as the one after the final separator.
    for (const QByteArray &a : f.readAll().split('\0'))
      if (!a.isEmpty()) args << QString::fromUtf8(a);
    return args;
  }

  void closeAll() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *p = qobject_cast<TfrmRingPopup_MV36 *>(w)) p->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private slots:
  // Runs once. It copies the fake map program into the temporary folder under MAP_PROGRAM with
  // owner execute permission, then uses the environment to tell it where to write its arguments
  // and to exit. It then points the login at the test database and adds one service, seven calls
  // and three link records.
  void initTestCase() {
    qv::test::isolate();
    QVERIFY(m_app.isValid());
    QVERIFY(QFile::copy(QStringLiteral(QV_FAKE_MAP), m_app.filePath(MAP_PROGRAM)));
    QFile::setPermissions(m_app.filePath(MAP_PROGRAM),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_mapOut = m_app.filePath("map-args");
    // The popup's map program inherits these variables.
    qputenv("QV_ARGV_ECHO_OUT", m_mapOut.toLocal8Bit());
    qputenv("QV_ARGV_ECHO_EXIT", "1");

    m_state.form.appFolder = m_app.path();
    m_state.login.serverIp = qv::test::dbHost();
    m_state.login.compKey = KEY;
    m_dm = std::make_unique<TdmMySql_MV36>();
    m_dm->setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    m_dm->setCompanyKey(KEY);

    namespace pt = qv::test::popup;
    QVERIFY(pt::clearTenant(KEY));
    QVERIFY(pt::addService(KEY, "7101", "0317771001", "1577-7101", "팝업 대리운전", "tavi,ext7",
                           "Y", "출발지를 여쭤보세요.", "01"));
    // The calls straddle the 08:00 boundary: 7700006 at 07:59:59 yesterday, 7700002 at 07:59:59
    // today and 7700003 at 08:00 today. 7700004 is outbound with the caller as the dialled number;
    // 7700007 is another caller and never appears.
    const QList<pt::Call> calls = {
        {7700001, at(-1, 9, 0, 0), 1, CALLER, "0317771001", "15777101", "어제 메모"},
        {7700002, at(0, 7, 59, 59), 2, CALLER, "0317771001", "", ""},
        {7700003, at(0, 8, 0, 0), 1, CALLER, "0317771001", "15777101", "오늘 첫 통화"},
        {7700004, at(0, 10, 15, 0), 2, "15777101", CALLER, "", ""},
        {7700005, at(0, 23, 59, 59), 1, CALLER, "0317771001", "15777101", ""},
        {7700006, at(-1, 7, 59, 59), 1, CALLER, "0317771001", "15777101", ""},
        {7700007, at(0, 12, 0, 0), 1, "01099990000", "0317771001", "15777101", ""},
    };
    for (const pt::Call &c : calls) QVERIFY(pt::addCall(KEY, c));
    // Link records: call 7700005 twice (the newer counts), call 0 once.
    QVERIFY(pt::addLink(
        KEY, {7700005, "2031-03-10 23:59:00", "37.0000", "127.0000", "옛 주소", "1000", 1}));
    QVERIFY(pt::addLink(KEY, {7700005, "2031-03-10 23:59:30", "37.5112", "127.0981",
                              "서울특별시 송파구 올림픽로 300", "12000", 3}));
    QVERIFY(pt::addLink(KEY, {0, "2031-03-10 12:00:00", "35.1796", "129.0756",
                              "부산광역시 연제구 중앙대로 1001", "500", 2}));
  }

  void init() {
    m_log.clear();
    m_closed.clear();
    // Removes the map output, so each test sees only the arguments from its own popup.
    QFile::remove(m_mapOut);
    m_state.call = CurrentCall{};
    m_state.settings = ConsoleSettings{};
    m_state.popup = PopupShared{};
    m_state.mapOpened = m_state.mapAutoClose = false;
    // Zeroes the stored map options, so a test that does not set them gets the same values each
    // time.
    for (const char *v : {"DLevel", "SizeFix", "AutoClose"}) Reg_WriteInteger(REG_MAP, v, 0);
    Reg_WriteString(REG_LOCATION, "ScreenOption", "");
  }
  void cleanup() { closeAll(); }

  // The caller's calls of the business day, newest first, by the injected clock.
  void callsOfBusinessDay_data() {
    // A clock at or after 08:00 starts the business day at 08:00 on DAY, and an earlier clock
    // starts it at 08:00 the day before. At 07:59:59 the list holds 7700002 and 7700001 but
    // neither 7700003 at 08:00 nor 7700006 at 07:59:59 on the 9th.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("start");
    QTest::newRow("09:30") << at(0, 9, 30, 0) << QStringList{"7700005", "7700004", "7700003"}
                           << "2031-03-10 08:00:00";
    QTest::newRow("08:00:00") << at(0, 8, 0, 0) << QStringList{"7700005", "7700004", "7700003"}
                              << "2031-03-10 08:00:00";
    QTest::newRow("07:59:59") << at(0, 7, 59, 59) << QStringList{"7700002", "7700001"}
                              << "2031-03-09 08:00:00";
    QTest::newRow("00:00:00") << at(0, 0, 0, 0) << QStringList{"7700002", "7700001"}
                              << "2031-03-09 08:00:00";
  }
  void callsOfBusinessDay() {
    QFETCH(QDateTime, now);
    QFETCH(QStringList, calls);
    // Replaces the popup's clock for this scope only.
    ScopedClock clock([now] { return now; });
    // Records the statements sent, so their parameters can be checked after the popup has opened.
    qv::test::StatementLog statements;
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER);
    QTableWidget *g = p->adsg_CallLog;
    QCOMPARE(column(g, 0), calls);
    QCOMPARE(p->Label1->text(), QStringLiteral("%1 건").arg(calls.size()));

    const auto sent = statements.last("Belmora_Log_Calldata_RingPopup_result");
    QTEST(sent.value("varServiceStart").toString(), "start");
    QCOMPARE(sent.value("varCaller_id").toString(), CALLER);  // digits, not 010-7777-0001
    // The same digits go in varDnis_id, so calls where the caller was the dialled number, such as
    // outbound 7700004, are listed too.
    QCOMPARE(sent.value("varDnis_id").toString(), CALLER);
    QCOMPARE(sent.value("varLimit").toInt(), 0);
    QCOMPARE(sent.value("varComp_id").toString(), KEY);

    // I/O: "I" on yellow for call type 1 (inbound), else "O"; column 5 falls back to the DNIS.
    for (int r = 0; r < g->rowCount(); ++r) {
      const QString no = g->item(r, 0)->text();
      const auto row = sqlRows(
          "SELECT call_type, service_no, dnis_id, IFNULL(con_memo, '') AS m "
          "FROM cti_call_log WHERE call_no = :n",
          {{"n", no.toLongLong()}});
      QCOMPARE(row.size(), 1);
      // Any call_type other than "1" counts as outbound.
      const bool out = row[0].text("call_type") != "1";
      QTableWidgetItem *io = g->item(r, 3);
      QCOMPARE(io->text(), out ? QString("O") : QString("I"));
      QCOMPARE(io->textAlignment(), int(Qt::AlignCenter));
      QCOMPARE(io->background().color() == QColor(Qt::yellow), !out);
      const QString svc = row[0].text("service_no");
      // Column 5 shows service_no, or dnis_id when service_no is empty, as for 7700002 and
      // 7700004.
      QCOMPARE(g->item(r, 5)->text(), svc.isEmpty() ? row[0].text("dnis_id") : svc);
      QCOMPARE(g->item(r, 6)->text(), row[0].text("m"));
    }
  }

  // For a caller with no calls the grid keeps one row with no items, and the count label reads "0
  // 건".
  void callerWithoutCalls() {
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    QPointer<TfrmRingPopup_MV36> p = open("7700005", "01012340000");
    QCOMPARE(p->adsg_CallLog->rowCount(), 1);
    QCOMPARE(p->adsg_CallLog->item(0, 0), nullptr);
    QCOMPARE(p->Label1->text(), QStringLiteral("0 건"));
    QCOMPARE(p->adsg_CallLog->horizontalHeaderItem(1)->text(),
             QStringLiteral("호인입시간(전화건시간)"));
  }

  // The caller's numbers (11 digits), the agent's Korean name and the headers
  // fit their columns in this desktop's font.
  void gridFitsNumbersAndNames() {
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER);
    QTableWidget *g = p->adsg_CallLog;
    QCOMPARE(g->rowCount(), 3);
    // Cells and header may use different fonts, so each is measured with its own metrics.
    const QFontMetrics fm(g->font());
    const QFontMetrics hm(g->horizontalHeader()->font());
    // Columns 3 (I/O) and 6 (memo) are not measured.
    for (int c : {0, 1, 2, 4, 5}) {
      const QString header = g->horizontalHeaderItem(c)->text();
      // Allows 8 pixels for cell padding.
      QVERIFY2(hm.horizontalAdvance(header) + 8 <= g->columnWidth(c), qPrintable(header));
      for (int r = 0; r < g->rowCount(); ++r)
        QVERIFY2(fm.horizontalAdvance(g->item(r, c)->text()) + 8 <= g->columnWidth(c),
                 qPrintable(g->item(r, c)->text()));
    }
    QCOMPARE(g->item(0, 2)->text(), QStringLiteral("김민준"));
  }

  // Every label's text fits its label in this desktop's font.
  void labelsFit() {
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QStringList cut;
    for (QLabel *l : p->findChildren<QLabel *>()) {
      // lbCaption is skipped, along with empty, hidden and wrapped labels.
      if (l->text().isEmpty() || !l->isVisibleTo(p) || l->wordWrap() || l == p->lbCaption) continue;
      if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
        cut << l->text();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
  }

  // Banner and caption by class code; flashing only for a ring with wink on.
  void banner_data() {
    // The class code picks the banner and the title suffix: 100, 200 and 300 each have one, while
    // 500 has a banner but no suffix and never flashes. Flashing also needs both ringView and
    // callPopupWink.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("wink");
    QTest::addColumn<bool>("ringView");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("flashes");
    QTest::newRow("VIP ring") << "100" << true << true << "VIP 고객"
                              << " )   [VIP 고객]" << true;
    QTest::newRow("080 ring") << "200" << true << true << "080 수신거부"
                              << " )   [080 수신거부 .....]" << true;
    QTest::newRow("routed ring") << "300" << true << true << "Call 라우팅"
                                 << " )   [Call 라우팅 .....]" << true;
    QTest::newRow("other code") << "500" << true << true << "안내 멘트"
                                << " )" << false;
    QTest::newRow("VIP from hot spot") << "100" << true << false << "VIP 고객"
                                       << " )   [VIP 고객]" << false;
    QTest::newRow("VIP, wink off") << "100" << false << true << "VIP 고객"
                                   << " )   [VIP 고객]" << false;
  }
  void banner() {
    QFETCH(QString, code);
    QFETCH(bool, wink);
    QFETCH(bool, ringView);
    QFETCH(bool, flashes);
    // Class code and wink are set before open, because the popup chooses banner and flashing while
    // it opens.
    m_state.call.classCode = code;
    m_state.settings.callPopupWink = wink;
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER, {}, ringView);
    QTEST(p->glInfo->text(), "banner");
    QFETCH(QString, suffix);
    // The title is the fixed caption with the dashed caller number, followed by the suffix.
    QCOMPARE(p->windowTitle(),
             QStringLiteral("콜팝업정보    ( 발신자 번호 >>>> 010-7777-0001") + suffix);
    QCOMPARE(p->flashing(), flashes);
    if (flashes) {
      // Seven flashes in about 3.5 s, then no more.
      QTRY_COMPARE_WITH_TIMEOUT(p->flashCount(), TfrmRingPopup_MV36::FLASH_TICKS, 5000);
      QVERIFY(!p->flashing());
      // Waiting past the last flash shows the counter stays at FLASH_TICKS.
      QTest::qWait(700);
      QCOMPARE(p->flashCount(), TfrmRingPopup_MV36::FLASH_TICKS);
    } else {
      // At seven flashes in 3.5 s a tick comes every 500 ms, so 1100 ms would cover two ticks if
      // any were running.
      QTest::qWait(1100);
      QCOMPARE(p->flashCount(), 0);
    }
  }

  void clickStopsFlashing_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("banner") << "glInfo";
    QTest::newRow("guidance") << "blGuidance";
    QTest::newRow("background") << "HotSpotImage1";
  }
  void clickStopsFlashing() {
    QFETCH(QString, target);
    m_state.call.classCode = "100";
    m_state.settings.callPopupWink = true;
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // Waits for one tick, so flashing is under way before the click.
    QTRY_COMPARE_WITH_TIMEOUT(p->flashCount(), 1, 2000);
    auto *w = p->findChild<QWidget *>(target);
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 10));
    QVERIFY(!p->flashing());
    const int n = p->flashCount();
    // The count must not move after the click, and the click must not close the popup.
    QTest::qWait(1100);
    QCOMPARE(p->flashCount(), n);
    QVERIFY(p->isVisible());
  }

  // Double click on "착신번호": the service of the dialled number, into the
  // call's current values.
  void serviceReload() {
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER, "031-777-1001");
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // The dashed DNIS still finds the service added with 0317771001.
    QTest::mouseDClick(p->lbDNIS, Qt::LeftButton);
    QCOMPARE(p->eServiceName->text(), QStringLiteral("팝업 대리운전"));
    QCOMPARE(p->eServiceNo->text(), QStringLiteral("1577-7101"));
    QCOMPARE(p->blGuidance->text(), QStringLiteral("출발지를 여쭤보세요."));
    // setCallService gets the service number, main number, routing flag and CID server in that
    // order; the test keeps them in m_state.call.
    QCOMPARE(m_state.call.serviceNo, QStringLiteral("1577-7101"));
    QCOMPARE(m_state.call.mainNo, QStringLiteral("7101"));
    QCOMPARE(m_state.call.dbRouting, QStringLiteral("Y"));
    QCOMPARE(m_state.call.cidServer, QStringLiteral("tavi,ext7"));
  }

  // App-linked service: the newest link record, the panel, the map program
  // with one argument, the MAP values.
  void appLink() {
    // Stored values before open: level 7 fills eMap_Level, SizeFix 2 leaves cbMapSize unchecked
    // and AutoClose 1 checks cbMapAutoClose.
    Reg_WriteInteger(REG_MAP, "DLevel", 7);
    Reg_WriteInteger(REG_MAP, "SizeFix", 2);
    Reg_WriteInteger(REG_MAP, "AutoClose", 1);
    // Call 7700005 has two link records; the one at 23:59:30 is used, not the one at 23:59:00.
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER, "0317771001", true, 2);
    // A link record makes the popup LINKED_HEIGHT tall.
    QCOMPARE(p->height(), TfrmRingPopup_MV36::LINKED_HEIGHT);
    QCOMPARE(p->eTesmo_Addr->text(), QStringLiteral("서울특별시 송파구 올림픽로 300"));
    QCOMPARE(p->eTesmo_Bal->text(), QStringLiteral("12000"));
    QVERIFY(p->Memo1->toPlainText().contains(QStringLiteral("서울특별시 송파구 올림픽로 300")));
    // The label follows the record's company value: 3 gives "Corvix", 2 gives "Pellio"
    // (callIdNotANumber) and 1 gives "Tesmo드라이브" (noLinkRecord).
    QCOMPARE(p->glLocation_info->text(), QStringLiteral("Corvix"));
    QCOMPARE(p->eMap_Level->text(), QStringLiteral("7"));
    QVERIFY(!p->cbMapSize->isChecked());
    QVERIFY(p->cbMapAutoClose->isChecked());
    QVERIFY(m_state.mapOpened);
    QVERIFY(m_state.mapAutoClose);
    QCOMPARE(m_state.popup.link.m_lat, QStringLiteral("37.5112"));
    QCOMPARE(m_state.popup.link.company, 3);
    // The map program gets one argument: x is the longitude, y the latitude, then dlevel. QTRY is
    // needed because it runs as a separate process.
    QTRY_COMPARE(mapArguments(), QStringList{"x=127.0981&y=37.5112&dlevel=7"});

    // Unchecking auto-close takes effect at once; closing stores the options.
    p->cbMapAutoClose->click();
    QVERIFY(!m_state.mapAutoClose);
    p->eMap_Level->clear();
    // Non-digits are refused, so "a9x" leaves "9".
    QTest::keyClicks(p->eMap_Level, "a9x");  // digits only
    QCOMPARE(p->eMap_Level->text(), QStringLiteral("9"));
    p->close();
    // Closing stores level 9, leaves SizeFix at 2, and stores the unchecked auto-close as 2.
    QCOMPARE(Reg_ReadInteger(REG_MAP, "DLevel"), 9);
    QCOMPARE(Reg_ReadInteger(REG_MAP, "SizeFix"), 2);
    QCOMPARE(Reg_ReadInteger(REG_MAP, "AutoClose"), 2);
  }

  // A call number that is not a number asks for link record 0.
  void callIdNotANumber() {
    qv::test::StatementLog statements;
    // "A-77" does not convert to a number, so varCallNo is 0 and the record linked to call 0 is
    // used. Its company is 2, and dlevel is 12 because init stored level 0.
    QPointer<TfrmRingPopup_MV36> p = open("A-77", CALLER, "0317771001", true, 1);
    QCOMPARE(statements.last("Belmora_List_TesmoJoin_Agent_result").value("varCallNo").toLongLong(),
             0);
    QCOMPARE(p->eTesmo_Addr->text(), QStringLiteral("부산광역시 연제구 중앙대로 1001"));
    QCOMPARE(p->glLocation_info->text(), QStringLiteral("Pellio"));
    QTRY_COMPARE(mapArguments(), QStringList{"x=129.0756&y=35.1796&dlevel=12"});
  }

  // No link record: normal height, no map, the label from the previous record.
  void noLinkRecord() {
    // Values left by an earlier call. Call 7700003 has no link record, so the popup keeps
    // NORMAL_HEIGHT and clears mapOpened, while the label still follows company 1.
    m_state.popup.link.company = 1;
    m_state.mapOpened = true;  // left from an earlier call
    QPointer<TfrmRingPopup_MV36> p = open("7700003", CALLER, "0317771001", true, 1);
    QCOMPARE(p->height(), TfrmRingPopup_MV36::NORMAL_HEIGHT);
    QVERIFY(!m_state.mapOpened);
    QCOMPARE(p->glLocation_info->text(), QStringLiteral("Tesmo드라이브"));
    // Gives a map program that should not start some time to show up.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(m_mapOut));
  }

  // An emptied level is saved as 0, which reads back as 12.
  void emptyMapLevel() {
    Reg_WriteInteger(REG_MAP, "DLevel", 5);
    QPointer<TfrmRingPopup_MV36> p = open("7700003", CALLER, "0317771001", true, 1);
    QCOMPARE(p->eMap_Level->text(), QStringLiteral("5"));
    p->eMap_Level->clear();
    // Closing with an empty level stores 0; the next popup then shows 12 and passes dlevel=12.
    p->close();
    QCOMPARE(Reg_ReadInteger(REG_MAP, "DLevel"), 0);
    QPointer<TfrmRingPopup_MV36> q = open("7700005", CALLER, "0317771001", true, 1);
    QCOMPARE(q->eMap_Level->text(), QStringLiteral("12"));
    QTRY_COMPARE(mapArguments(), QStringList{"x=127.0981&y=37.5112&dlevel=12"});
  }

  // A Korean memo typed with an apostrophe: saved without it, read back the same.
  void memoSaved() {
    QPointer<TfrmRingPopup_MV36> p = open("7700004", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    p->Memo1->setFocus();
    // typeText is used because QTest::keyClicks sends Latin-1 only; the memo drops the apostrophes
    // as they are typed.
    typeText(p->Memo1, QStringLiteral("고객 '배송' 문의, 내일 재연락"));
    QCOMPARE(p->Memo1->toPlainText(), QStringLiteral("고객 배송 문의, 내일 재연락"));
    // OK saves the memo, then the popup closes and deletes itself.
    QTest::mouseClick(p->bOK, Qt::LeftButton);
    QTRY_VERIFY(p.isNull());
    const auto rows = sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = 7700004");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("con_memo"), QStringLiteral("고객 배송 문의, 내일 재연락"));
    // A clock at 11:00 on DAY puts 7700004 in the next popup's grid, where column 6 shows the
    // stored memo.
    ScopedClock clock([] { return at(0, 11, 0, 0); });
    QPointer<TfrmRingPopup_MV36> q = open("7700005", CALLER);
    const QStringList calls = column(q->adsg_CallLog, 0);
    QCOMPARE(q->adsg_CallLog->item(calls.indexOf("7700004"), 6)->text(),
             QStringLiteral("고객 배송 문의, 내일 재연락"));
  }

  // A memo that could not be saved: the window and the typed text stay.
  void memoNotSaved_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("callId");
    QTest::newRow("database stopped") << false << "7700003";
    QTest::newRow("no such call") << true << "7799999";
  }
  void memoNotSaved() {
    QFETCH(bool, reachable);
    QFETCH(QString, callId);
    std::optional<test::ScopedEnv> port;
    // For the unreachable row, QV_DB_PORT points at a closed port for this scope. The local data
    // module is created after the override so that it connects there.
    if (!reachable) port.emplace("QV_DB_PORT", QByteArray::number(test::closedPort()));
    TdmMySql_MV36 dm;
    dm.setLogin({"agent01", "demo1234", "DEMO", qv::test::dbHost()});
    dm.setCompanyKey(KEY);
    TfrmRingPopup_MV36::Links links = rigLinks();
    links.dataModule = &dm;
    qv::test::MsgBoxRecorder boxes;
    // Built by hand to use the local data module; with no closed link, m_closed stays untouched.
    QPointer<TfrmRingPopup_MV36> p = new TfrmRingPopup_MV36(m_state, links);
    p->eCallID->setText(callId);
    p->eANI->setText("010-7777-0001");
    p->show();
    // Drops boxes raised while opening, since a stopped database also fails the reads, so only the
    // boxes from OK are counted.
    boxes.clear();
    p->Memo1->setPlainText(QStringLiteral("저장 안 될 메모"));
    QTest::mouseClick(p->bOK, Qt::LeftButton);
    // Had the popup scheduled its own deletion, this flush would make the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!p.isNull());
    QVERIFY(p->isVisible());
    QCOMPARE(p->Memo1->toPlainText(), QStringLiteral("저장 안 될 메모"));
    QStringList texts;
    for (const auto &b : boxes.boxes()) texts << b.text;
    // The agent is told that the memo was not stored, once.
    QCOMPARE(texts.count(MEMO_NOT_SAVED), 1);
    QCOMPARE(texts.last(), MEMO_NOT_SAVED);
    // With the database stopped the connection error box comes first and MEMO_NOT_SAVED last, two
    // boxes; an unknown call gives only the second.
    if (!reachable) QCOMPARE(texts.first(), QStringLiteral("DB 연결 ERROR......"));
    QCOMPARE(texts.size(), reachable ? 1 : 2);
  }

  // A memo saved with the text the row already holds was stored: the popup
  // closes without a box, and twice in a row as well.
  void memoSavedUnchanged() {
    // Two rounds: a save that leaves the row's text as it was counts as success each time.
    for (int round = 0; round < 2; ++round) {
      qv::test::MsgBoxRecorder boxes;
      QPointer<TfrmRingPopup_MV36> p = open("7700003", CALLER);
      QVERIFY(QTest::qWaitForWindowExposed(p));
      boxes.clear();
      p->Memo1->setPlainText(QStringLiteral("오늘 첫 통화"));
      QTest::mouseClick(p->bOK, Qt::LeftButton);
      QTRY_VERIFY(p.isNull());
      QVERIFY(boxes.boxes().isEmpty());
    }
    const auto rows = sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = 7700003");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("con_memo"), QStringLiteral("오늘 첫 통화"));
  }

  // Whenever the popup has the keyboard, keys go to the memo.
  void keyboardInMemo() {
    QPointer<TfrmRingPopup_MV36> p = open("7700004", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p));
    // Activating the popup puts the focus in Memo1 without the test setting it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p->Memo1));
    QTest::keyClicks(QApplication::focusWidget(), "abc 12");
    QCOMPARE(p->Memo1->toPlainText(), QStringLiteral("abc 12"));
  }

  // A stopped or frozen database: the message of the query, within the
  // recipe's timeouts, and the popup stays usable.
  void databaseDown_data() {
    QTest::addColumn<bool>("frozen");
    QTest::newRow("stopped") << false;
    QTest::newRow("frozen") << true;
  }
  void databaseDown() {
    QFETCH(bool, frozen);
    QTcpServer server;  // listens but never answers: connections hang
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 portNo = server.serverPort();
    // For "stopped" the server closes at once, so its port refuses connections; for "frozen" it
    // keeps listening and never answers.
    if (!frozen) server.close();
    test::ScopedEnv port("QV_DB_PORT", QByteArray::number(portNo));
    qv::test::MsgBoxRecorder boxes;
    QElapsedTimer t;
    t.start();
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER, "0317771001", true, 1);
    const qint64 ms = t.elapsed();
    // Opening must finish within the connect and read timeouts plus 1.5 s of slack.
    QVERIFY2(ms < (db::CONNECT_TIMEOUT_S + db::READ_TIMEOUT_S) * 1000 + 1500,
             qPrintable(QString::number(ms)));
    QStringList texts;
    for (const auto &b : boxes.boxes()) texts << b.text;
    // One box per failed read, named by its operation: the call log first, then the link record.
    QCOMPARE(texts, (QStringList{"DB 연결 ERROR......SELECT_Call_Log",
                                 "DB 연결 ERROR......SELECT_Tesmo_Join"}));
    // Label1 is only set after the call-log read succeeds.
    QCOMPARE(p->Label1->text(), QString());  // the grid was not touched
    QVERIFY(!m_state.mapOpened);
    // The open sequence still logs its end marker after the failures.
    QVERIFY(m_log.contains(">>>>RingPopup End"));
    QVERIFY(p->isVisible());
    QTest::mouseClick(p->bClose, Qt::LeftButton);
    QTRY_VERIFY(p.isNull());
  }

  // A procedure that fails while its rows are read (here: not allowed to the
  // account): the operation's message, what was read stays, the popup works on.
  void readFailures_data() {
    // In each row the account may run only the listed procedures. With only the call log granted
    // the grid fills ("3 건"), while the link-record and contact-info reads each raise a box.
    // Without the call log the count reads "0 건" with its box, while the link and service reads
    // work.
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("count");
    QTest::newRow("link record") << QStringList{"Belmora_Log_Calldata_RingPopup_result"}
                                 << QStringList{"SELECT_Tesmo_Join  ERROR......",
                                                "SELECT_Tb_buz_contact_info  ERROR......"}
                                 << "3 건";
    QTest::newRow("calls") << QStringList{"Belmora_List_TesmoJoin_Agent_result",
                                          "Belmora_List_Inbound_Only_result"}
                           << QStringList{"사용자 검색  ERROR......SELECT_Call_Log"} << "0 건";
  }
  void readFailures() {
    QFETCH(QStringList, granted);
    const QByteArray account = "'mv36_popup'@'127.0.0.1'";
    // A fresh random password is made on each run.
    const QByteArray password =
        "Pp_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    auto admin = [](const QByteArray &sql) { return qv::test::DbClient::admin().exec(sql).ok; };
    // CREATE OR REPLACE lets an account left over from an earlier run be reused.
    QVERIFY(admin("CREATE OR REPLACE USER " + account + " IDENTIFIED BY '" + password + "'"));
    for (const QString &proc : granted)
      QVERIFY(admin("GRANT EXECUTE ON PROCEDURE mv36." + proc.toUtf8() + " TO " + account));
    // Until the end of the test, the popup's data module logs in with this account.
    qv::test::ScopedDbAccount as("mv36_popup", password, "mv36");
    ScopedClock clock([] { return at(0, 9, 30, 0); });
    qv::test::MsgBoxRecorder boxes;
    QPointer<TfrmRingPopup_MV36> p = open("7700005", CALLER, "0317771001", true, 1);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // The double click on the DNIS label runs the service read through the inbound-only procedure.
    QTest::mouseDClick(p->lbDNIS, Qt::LeftButton);
    QStringList texts;
    for (const auto &b : boxes.boxes()) texts << b.text;
    QTEST(texts, "boxes");
    QTEST(p->Label1->text(), "count");
    const bool linkRead = granted.contains("Belmora_List_TesmoJoin_Agent_result");
    // The address fills only when the link procedure is granted, and the service name only when
    // the inbound-only procedure is.
    QCOMPARE(p->eTesmo_Addr->text().isEmpty(), !linkRead);
    QCOMPARE(p->eServiceName->text().isEmpty(),
             !granted.contains("Belmora_List_Inbound_Only_result"));
    QVERIFY(m_log.contains(">>>>RingPopup End"));
    QTest::mouseClick(p->bClose, Qt::LeftButton);
    QTRY_VERIFY(p.isNull());
    admin("DROP USER IF EXISTS " + account);
  }

  // The call data goes to the bridge only with the personal call-server flag.
  void callDataSend() {
    // With the flag off the send button is hidden and the info line logs "콜서버 사용: False".
    m_state.settings.personCallServer = false;
    QPointer<TfrmRingPopup_MV36> off = open("7700005", CALLER, "0317771001");
    QVERIFY(!off->bCallData_Send->isVisible());
    QVERIFY(m_log.contains(QStringLiteral(
        ">>>>RingPopup Infor::접수번호: 7700005, 서비스명/지사명: , 서비스 번호: , "
        "발신자번호: 010-7777-0001, 착신번호: 0317771001 >> 콜서버 사용: False, 자동전송: "
        "False [1.50]초")));
    off->close();

    m_state.settings.personCallServer = true;
    FakeBridge bridge;
    TfrmRingPopup_MV36::Links links = rigLinks();
    // The link reads target by reference, so the first send sees 0 and the second sees the fake
    // bridge.
    HWND target = 0;
    links.bridgeWindow = [&target] { return target; };
    // The console's call-server sends keep the packet; here the test does.
    links.setPendingPacket = [this](const QString &p) { m_state.popup.pendingPacket = p; };
    // Built by hand to use the bridge links; the service number is one of the inputs.
    QPointer<TfrmRingPopup_MV36> p = new TfrmRingPopup_MV36(m_state, links);
    p->eCallID->setText("7700005");
    p->eANI->setText("010-7777-0001");
    p->eDNIS->setText("0317771001");
    p->eServiceNo->setText("1577-7101");
    p->show();
    QVERIFY(p->bCallData_Send->isVisible());
    // Expected packet: "#2601", 24 spaces and "00", then the caller digits, DNIS and service
    // digits (1577-7101 becomes 15777101), each padded with spaces to 15 characters, then "$".
    const QString packet = "#2601" + QString(24, ' ') + "00" + "01077770001    " +
                           "0317771001     " + "15777101       $";

    {  // no bridge running: the error box, nothing sent
      qv::test::MsgBoxRecorder boxes;
      // With no bridge window the send fails with a single box, using the same flags as other
      // refusals.
      QTest::mouseClick(p->bCallData_Send, Qt::LeftButton);
      QCOMPARE(boxes.boxes().size(), 1);
      QVERIFY(
          boxes.boxes()[0].text.startsWith(QStringLiteral("콜서버에 정보 전달시 오류 발생!!!!")));
      QCOMPARE(boxes.boxes()[0].caption, QStringLiteral("콜서버 오류"));
      QCOMPARE(boxes.boxes()[0].flags, 0x1030u);
    }
    target = bridge.handle();
    // Exactly one message reaches the bridge, and the packet goes to setPendingPacket and to the
    // log.
    QTest::mouseClick(p->bCallData_Send, Qt::LeftButton);
    QCOMPARE(bridge.got.size(), 1);
    QCOMPARE(bridge.got[0].msg, 13625u);
    QCOMPARE(bridge.got[0].wParam, WPARAM(0));
    QCOMPARE(bridge.got[0].lParam, LPARAM(2601));
    QCOMPARE(m_state.popup.pendingPacket, packet);
    QVERIFY(m_log.contains(">>>>[Tavi]콜서버 전송" + packet));
  }

  // Esc in the call number, the "종료" hot spot and "닫 기" close without
  // saving; the close stores the position, and the next popup opens there.
  void closeWays_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("hot spot") << "spot";
    QTest::newRow("close button") << "button";
  }
  void closeWays() {
    QFETCH(QString, how);
    // Cleared so the close must write "2".
    Reg_WriteString(REG_LOCATION, "ScreenOption", "");
    QPointer<TfrmRingPopup_MV36> p = open("7700003", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    p->move(40, 60);
    // QTRY waits for the window system to apply the move before closing.
    QTRY_COMPARE(p->pos(), QPoint(40, 60));
    // None of the three ways may save this text.
    p->Memo1->setPlainText("닫으면 저장 안 됨");
    if (how == "esc") {
      p->eCallID->setFocus();
      QTest::keyClick(p->eCallID, Qt::Key_Escape);
    } else if (how == "spot") {
      const int i = p->HotSpotImage1->indexOfHint(QStringLiteral("종료"));
      QVERIFY(i >= 0);
      // The close spot lies at (662, 2), 25 by 25, so (674, 14) falls inside it.
      QCOMPARE(p->HotSpotImage1->hotSpots()[i].rect, QRect(662, 2, 25, 25));
      QTest::mouseClick(p->HotSpotImage1, Qt::LeftButton, {}, QPoint(674, 14));
    } else {
      QTest::mouseClick(p->bClose, Qt::LeftButton);
    }
    QTRY_VERIFY(p.isNull());
    QCOMPARE(m_closed.size(), 1);
    // Each close writes ScreenOption "2", with ScreenX holding x 40 and ScreenY holding y 60.
    QCOMPARE(Reg_ReadString(REG_LOCATION, "ScreenOption"), QStringLiteral("2"));
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "ScreenX"), 40);
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "ScreenY"), 60);
    const auto rows = sqlRows(
        "SELECT IFNULL(con_memo, '') AS m FROM cti_call_log "
        "WHERE call_no = 7700003");
    // The memo is still the one the fixture wrote.
    QCOMPARE(rows[0].text("m"), QStringLiteral("오늘 첫 통화"));

    QPointer<TfrmRingPopup_MV36> q = open("7700003", CALLER);
    QVERIFY(QTest::qWaitForWindowExposed(q));
    // The next popup opens at the saved place.
    QTRY_COMPARE(q->pos(), QPoint(40, 60));
  }

  // Several popups stay open side by side, each closing on its own.
  void severalOpen() {
    // Two popups open at once; closing one leaves the other shown and reports exactly one close.
    QPointer<TfrmRingPopup_MV36> a = open("7700003", CALLER);
    QPointer<TfrmRingPopup_MV36> b = open("7700005", CALLER);
    QVERIFY(a->isVisible() && b->isVisible());
    a->close();
    QTRY_VERIFY(a.isNull());
    QVERIFY(b->isVisible());
    QCOMPARE(m_closed.size(), 1);
  }
};

// QTEST_MAIN creates the QApplication the popups need.
QTEST_MAIN(TestRingPopup)
#include "tst_ringpopup.moc"
