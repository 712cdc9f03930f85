// The customer log view: the grid's rules for each kind of call, the refresh
// cycle (login, idle and search intervals, hang-up, scrolling, a search that
// stays), the context menu and the row actions (popup, dial, reject list),
// and what the list does when the database is down or a query fails. Its
// calls live under the tenant key lcv; the console is a recording window.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "common/Clock.h"
#include "common/uGlobal.h"
#include "data/uDB_Query.h"
#include "tests/data/LogControlTestData.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"
#include "views/uCTI_Log_Control.h"

using namespace qv;
using qv::test::LOG_NOW;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Tenant key that initTestCase fills with the five calls, the list options and the reject rows.
// Tests that need an empty or a long list switch m_state.login.compKey to another key, then set it
// back once the load has settled.
const QString KEY = QStringLiteral("lcv");

// Stands in for the console window: records each message and the current
// call as it was when the message arrived.
class ConsoleWindow : public QObject, public MessageTarget {
 public:
  explicit ConsoleWindow(ConsoleState &s) : MessageTarget(this), state(s) {}
  // Answers every message with 0. Each message is stored with a copy of state.call as it is at
  // that moment, so a test can compare the call seen while the message was handled with the call
  // left afterwards.
  LRESULT wndProc(const Message &m) override {
    messages.append(m);
    calls.append(state.call);
    return 0;
  }
  // The same ConsoleState that the view gets through setConsole, so this window sees what the view
  // wrote into it.
  ConsoleState &state;
  QList<Message> messages;
  QList<CurrentCall> calls;
};

// Records the grid's drawn rows at the moment its message arrives.
class Probe : public QObject, public MessageTarget {
 public:
  explicit Probe(QTableWidget *grid) : MessageTarget(this), grid(grid) {}
  // Rows already showing the new list (call numbers firstCallNo, +1, ...).
  LRESULT wndProc(const Message &) override {
    int drawn = 0;
    // A row counts as drawn only when its hidden call-number column already holds firstCallNo + r.
    // With 1001, row 0 must read 1001 and row 5 must read 1006, so rows that still hold an older
    // list do not count.
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 11) && grid->item(r, 11)->text() == QString::number(firstCallNo + r))
        ++drawn;
    drawnWhenHandled = drawn;
    return 0;
  }
  QTableWidget *grid;
  // Matches redrawStaysResponsive, which numbers its rows 1000 + i for i from 1.
  int firstCallNo = 1001;
  // Stays -1 if the message is never handled during the redraw, which fails the >= 1 check.
  int drawnWhenHandled = -1;
};


// One answered inbound call on 2026-03-10 at 09:00:00: queued 2 s later, answered at 09:00:09,
// ended talkSeconds after the answer. The grid's ring cell is the 7 s from queue to answer, and
// the end cell is 09:00:09 plus talkSeconds. For 65 s that is 09:01:14 with a talk time of 01분05초.
// Connect and disconnect times are also kept as yyyy-MM-dd HH:mm:ss text.
TLog_Control inbound(int talkSeconds) {
  TLog_Control r;
  r.iCall_no = 501;
  r.iCall_Type = 1;
  r.sService_In_Time = QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0));
  r.sQueue_IN_Time = r.sService_In_Time.addSecs(2);
  r.sAgent_Resp_Time = r.sService_In_Time.addSecs(9);
  r.sConnect_Time = r.sAgent_Resp_Time.toString("yyyy-MM-dd HH:mm:ss");
  r.sCon_End_Time = r.sAgent_Resp_Time.addSecs(talkSeconds);
  r.sDisconnect_Time = r.sCon_End_Time.toString("yyyy-MM-dd HH:mm:ss");
  r.sCaller_Id = "01012345678";
  r.sDnis_id = "0215881234";
  r.sService_No = "15881234";
  r.sBuz_Name = "가나상사";
  r.sAgent_Name = "김상담";
  // Result "1" is the answered case. cells_data sets "9", "2" and "3" to get the ringing and
  // unconnected rows.
  r.sCall_Result = "1";
  return r;
}

}  // namespace

// Lets TLog_Control be a QTest data column, as cells_data and cells use it.
Q_DECLARE_METATYPE(qv::TLog_Control)

class tst_cti_log_control : public QObject {
  Q_OBJECT

  ConsoleState m_state;
  // unique_ptr members are destroyed in reverse order of declaration, so the view goes before the
  // data module and the console window it points at. cleanupTestCase resets the view even earlier.
  std::unique_ptr<ConsoleWindow> m_console;
  std::unique_ptr<TdmMySql_MV36> m_dm;
  std::unique_ptr<TfrmCTI_Log_Control> m_view;
  // Pins the clock at LOG_NOW for every test. screenshot drops it while it loads the demo list and
  // then restores it.
  std::unique_ptr<ScopedClock> m_clock;
  // Created in init and deleted in cleanup, so each test sees only the boxes it caused.
  test::MsgBoxRecorder *m_boxes = nullptr;

  // Column 11 (hidden) holds the call number, 9 the DNIS and 10 the service number, as the tests
  // below read them.
  QTableWidget *grid() const { return m_view->adsg_CustomerLog; }
  // A missing item reads as an empty string, so rows the grid has not filled still compare.
  QString cell(int row, int col) const {
    const QTableWidgetItem *it = grid()->item(row, col);
    return it ? it->text() : QString();
  }
  QStringList column(int col) const {
    QStringList out;
    for (int r = 0; r < grid()->rowCount(); ++r) out << cell(r, col);
    return out;
  }
  // Waits for the running worker's 2025 and the redraw.
  bool settled() {
    // Polls for up to 20 s and returns false on timeout, so QVERIFY(settled()) fails instead of
    // hanging.
    return QTest::qWaitFor([&] { return !m_view->workerRunning(); }, 20000);
  }
  // The login message the view waits for before it enables bOK and starts its refresh timer.
  // loginStartsCycle checks the state before and after it.
  void login() { sendMessage(m_view->handle(), WM_USER + 30001, 0, 0, QStringLiteral("1")); }
  // A right click at the centre of a cell (row -1: the header).
  bool rightClick(int row, int col) {
    QPoint pos;
    QWidget *target = grid()->viewport();
    // A header click goes to the horizontal header widget, 5 px into the column's section and 10
    // px down, because the header is not part of the viewport.
    if (row < 0) {
      target = grid()->horizontalHeader();
      pos = QPoint(grid()->horizontalHeader()->sectionViewportPosition(col) + 5, 10);
    } else {
      pos = grid()->visualItemRect(grid()->item(row, col)).center();
    }
    // Carries both the local and the global position, as a real mouse right click does. It is sent
    // synchronously, so the menu state can be read as soon as sendEvent returns.
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &e);
    // The result is whether the view opened its popup; contextMenu_data lists which cells should
    // offer it.
    return m_view->AdvPopupMenu1->isVisible();
  }
  void closeMenu() {
    // Hides the popup directly, then polls until it reports hidden, so refreshAllowed can be
    // checked right after.
    m_view->AdvPopupMenu1->hide();
    QTRY_VERIFY(!m_view->AdvPopupMenu1->isVisible());
  }

 private slots:
  void initTestCase() {
    test::isolate();
    m_clock = std::make_unique<ScopedClock>([] { return LOG_NOW; });
    // Starts with no calls under the key, so the five rows below are the whole list.
    QVERIFY(test::clearLogCalls(KEY));
    using R = test::LogCallRow;
    // Four inbound calls (type 1) and one outbound call (type 2, 730005). 730002 and 730005 have
    // no service number, 730003 has result 9 and 730004 has result 2. loginStartsCycle checks how
    // the grid draws each of these.
    const QList<R> rows = {
        {730001, 1, 600, "01022220001", "0215880001", "15880001", "가나상사", "lc01", "김상담", "1",
         0, 4, 69},
        {730002, 1, 300, "01033330002", "0215880002", "", "다라물산", "lc02", "이상담", "1", 0, 3,
         -1},
        {730003, 1, 120, "01044440003", "0215880001", "15880001", "가나상사", "", "", "9", 0, -1,
         -1},
        {730004, 1, 900, "01055550004", "0215880001", "15880001", "가나상사", "", "", "2", 0, -1,
         60},
        {730005, 2, 60, "0215880002", "0217770005", "", "다라물산", "lc01", "김상담", "1", -1, -1,
         3700},
    };
    for (const R &r : rows) QVERIFY(test::insertLogCall(KEY, r));
    // Replaces the list options with an idle time of 7 and a search time of 33. The view turns
    // them into the 7000 ms and 33000 ms timer intervals that refreshCycle checks.
    QVERIFY(sqlExec("DELETE FROM cti_calllog_option WHERE comp_id = :c", {{"c", KEY}}));
    QVERIFY(
        sqlExec("INSERT INTO cti_calllog_option (comp_id, default_time, search_time) "
                "VALUES (:c, 7, 33)",
                {{"c", KEY}}));
    // An empty reject list, so the reject test finds only the row it adds.
    QVERIFY(sqlExec("DELETE FROM tb_reject_list WHERE comp_id = :c", {{"c", KEY}}));

    // The login the view reads from the shared state: agent lc01 under the tenant key, on the test
    // database host.
    m_state.login.serverIp = test::dbHost();
    m_state.login.agentId = "lc01";
    m_state.login.compKey = KEY;
    m_console = std::make_unique<ConsoleWindow>(m_state);
    m_dm = std::make_unique<TdmMySql_MV36>();
    m_dm->setLogin({"lc01", "", "LCV", test::dbHost()});
    m_dm->DB_Init();
    m_dm->setCompanyKey(KEY);
    m_dm->DatabaseOpen();
    // Reads the list options for the key. A defaultTime of 7 confirms that the row inserted above
    // is the one in use.
    m_dm->SELECT_Quorvane_CallLog_Option_Result();
    QCOMPARE(m_dm->values().defaultTime, 7);

    m_view = std::make_unique<TfrmCTI_Log_Control>();
    m_view->setConsole(&m_state, m_console->handle());
    // The console's call controls keep the dial values and its event dispatch
    // the current call; here the test does.
    m_view->setDialValues([this](const DialValues &dial) { m_state.dial = dial; });
    // The first hook writes call ID, caller and DNIS into the shared current call; the second
    // writes only the service number. popupCarriesRowValues reads these through the console's
    // recorded copy.
    m_view->setCallHooks({[this](const QString &callId, const QString &ani, const QString &dnis) {
                            m_state.call.callId = callId;
                            m_state.call.ani = ani;
                            m_state.call.dnis = dnis;
                          },
                          [this](const QString &serviceNo, const QString &, const QString &,
                                 const QString &) { m_state.call.serviceNo = serviceNo; }});
    m_view->setDataModule(m_dm.get());
    m_view->show();
    // Waits until the window is mapped, so clicks and visualItemRect work on real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
  }
  void cleanupTestCase() {
    // The view is destroyed before the rows of both keys used here (lcv and lcm), the options and
    // the reject list are removed.
    m_view.reset();
    test::clearLogCalls(KEY);
    test::clearLogCalls("lcm");
    sqlExec("DELETE FROM cti_calllog_option WHERE comp_id = :c", {{"c", KEY}});
    sqlExec("DELETE FROM tb_reject_list WHERE comp_id = :c", {{"c", KEY}});
  }
  void init() {
    m_boxes = new test::MsgBoxRecorder(IDNO);
    // Clears what the console recorded, so message counts start at zero in each test.
    m_console->messages.clear();
    m_console->calls.clear();
  }
  void cleanup() {
    delete m_boxes;
    m_boxes = nullptr;
    // The view holds refreshes while its menu is open (see contextMenu), so a menu left open by a
    // failed test is closed before the next one starts.
    if (m_view->AdvPopupMenu1->isVisible()) closeMenu();
    // Every test ends with no worker running, so the next test's bOKClick starts a fresh load.
    QVERIFY(settled());
    // Clearing the search text keeps one test's search from holding the list of the next.
    m_view->eSearch_Str->clear();
  }

  // --- the grid's rules, without a window ---------------------------------
  void cells_data() {
    QTest::addColumn<TLog_Control>("row");
    QTest::addColumn<QStringList>("cells");
    // Company cell: business name, a space, then the service number in parentheses.
    const QString svc = "가나상사 (15881234)";
    // Twelve cells per call, as these rows show them: inbound start, outbound start, customer
    // number, company, ring seconds, answer time, end time, agent, talk time, DNIS, service
    // number, call number.
    QTest::newRow("65 s") << inbound(65)
                          << QStringList{"09:00:00", "",           "01012345678", svc,
                                         "7초",      "09:00:09",   "09:01:14",    "김상담",
                                         "01분05초", "0215881234", "15881234",    "501"};
    // 3700 s is 1 h + 1 min + 40 s, so the talk time gains an hour field, 01시간01분40초. The end time
    // is 09:00:09 plus 3700 s, which is 10:01:49.
    QTest::newRow("3700 s") << inbound(3700)
                            << QStringList{"09:00:00",   "",         "01012345678",
                                           svc,          "7초",      "09:00:09",
                                           "10:01:49",   "김상담",   "01시간01분40초",
                                           "0215881234", "15881234", "501"};
    // Under a minute only seconds remain, written with two digits: 9 s gives 09초 and an end time
    // of 09:00:18.
    QTest::newRow("9 s") << inbound(9)
                         << QStringList{"09:00:00", "",           "01012345678", svc,
                                        "7초",      "09:00:09",   "09:00:18",    "김상담",
                                        "09초",     "0215881234", "15881234",    "501"};
    // With no end time, the end cell shows the in-progress text and the talk time stays empty.
    TLog_Control talking = inbound(30);
    talking.sDisconnect_Time.clear();
    talking.sCon_End_Time = QDateTime();
    QTest::newRow("still talking")
        << talking
        << QStringList{"09:00:00", "", "01012345678", svc,        "7초", "09:00:09", "통화중",
                       "김상담",   "", "0215881234",  "15881234", "501"};
    // With no service number, the DNIS takes its place both in the company text and in column 10.
    TLog_Control noService = inbound(30);
    noService.sService_No.clear();
    QTest::newRow("no service number: the DNIS")
        << noService
        << QStringList{"09:00:00", "",           "01012345678", "가나상사 (0215881234)",
                       "7초",      "09:00:09",   "09:00:39",    "김상담",
                       "30초",     "0215881234", "0215881234",  "501"};
    // Result 9 with no answer: ring seconds, end, agent and talk time are empty, and the
    // answer-time column shows the ringing text.
    TLog_Control ringing = inbound(30);
    ringing.sCall_Result = "9";
    ringing.sConnect_Time.clear();
    ringing.sAgent_Resp_Time = QDateTime();
    ringing.sDisconnect_Time.clear();
    QTest::newRow("ringing") << ringing << QStringList{"09:00:00",   "",         "01012345678",
                                                       svc,          "",         "링~~~",
                                                       "",           "",         "",
                                                       "0215881234", "15881234", "501"};
    // Results 2 and 3 give the same row: the answer-time column shows the unconnected text. The
    // end and talk cells stay empty even though these calls keep their end times.
    for (const char *result : {"2", "3"}) {
      TLog_Control missed = inbound(30);
      missed.sCall_Result = result;
      missed.sConnect_Time.clear();
      missed.sAgent_Resp_Time = QDateTime();
      QTest::addRow("unconnected %s", result)
          << missed << QStringList{"09:00:00", "", "01012345678", svc,        "",   "미연결", "",
                                   "",         "", "0215881234",  "15881234", "501"};
    }
    // Outbound: the start goes to column 1 instead of 0, and the dialled number (the DNIS) is the
    // customer. There are no ring seconds. The end, 65 s after the start, gives 09:01:05 and
    // 01분05초. The presented caller ID stands as the service number in columns 3 and 10, and the
    // company text expected here has a space before the closing parenthesis.
    TLog_Control out = inbound(0);
    out.iCall_Type = 2;
    out.iCall_no = 777;
    out.sCaller_Id = "0215881234";  // the caller ID presented
    out.sDnis_id = "01098765432";   // the customer dialled
    out.sConnect_Time.clear();
    out.sAgent_Resp_Time = QDateTime();
    out.sCon_End_Time = out.sService_In_Time.addSecs(65);
    out.sDisconnect_Time = "x";
    QTest::newRow("outbound")
        << out << QStringList{"",         "09:00:00",   "01098765432", "가나상사 (0215881234 )",
                              "",         "09:00:00",   "09:01:05",    "김상담",
                              "01분05초", "0215881234", "0215881234",  "777"};
  }
  // Log_Control_Cells is a free function, so these rows are checked without the view.
  void cells() {
    QFETCH(TLog_Control, row);
    QFETCH(QStringList, cells);
    QCOMPARE(Log_Control_Cells(row), cells);
  }

  void alignment_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("align");
    const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    // Row 0 is the header row, centred in columns 0 to 10. The data rows below use rows 1, 2 and
    // 5: company left, ring seconds and talk time right, and the time, customer and agent columns
    // centred.
    for (int c = 0; c < 11; ++c) QTest::addRow("header %d", c) << 0 << c << int(Qt::AlignCenter);
    QTest::newRow("company") << 1 << 3 << left;
    QTest::newRow("ring") << 1 << 4 << right;
    QTest::newRow("talk time") << 5 << 8 << right;
    for (int c : {0, 1, 2, 5, 6, 7}) QTest::addRow("data %d", c) << 2 << c << int(Qt::AlignCenter);
  }
  void alignment() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, align);
    QCOMPARE(int(Log_Control_Alignment(row, col)), align);
  }

  void canDial_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("allowed");
    // Only the listed states are covered: 1, 2, 3, 11, 14 and 18 may dial, while -1, 0, 4, 7, 10,
    // 19 and 31 may not. The dial test uses 1 and 14 against 7 and 31.
    for (int s : {1, 2, 3, 11, 14, 18}) QTest::addRow("state %d", s) << s << true;
    for (int s : {-1, 0, 4, 7, 10, 19, 31}) QTest::addRow("state %d", s) << s << false;
  }
  void canDial() {
    QFETCH(int, state);
    QFETCH(bool, allowed);
    QCOMPARE(Log_Control_CanDial(state), allowed);
  }

  // --- the view -------------------------------------------------------------
  // Before the login: nothing runs, no menu; the login starts the cycle.
  void loginStartsCycle() {
    // Private slots run in declaration order, so this is the first view test and runs before any
    // login.
    QVERIFY(!m_view->bOK->isEnabled());
    QVERIFY(!m_view->time_reflash->isActive());
    // Before any load the grid has one empty row, not zero.
    QCOMPARE(grid()->rowCount(), 1);
    QCOMPARE(grid()->horizontalHeaderItem(3)->text(), QString("업체명(대표번호)"));
    // The DNIS and service-number columns have width 0 and the call-number column is hidden, yet
    // cell() still reads their text.
    QCOMPARE(grid()->columnWidth(9), 0);
    QCOMPARE(grid()->columnWidth(10), 0);
    QVERIFY(grid()->isColumnHidden(11));
    // The popup is refused before the login.
    QVERIFY(!m_view->adsg_CustomerLogContextPopup(QPoint(5, 5), false));

    login();
    QVERIFY(m_view->viewActive());
    QVERIFY(m_view->bOK->isEnabled());
    QVERIFY(m_view->workerRunning());
    QVERIFY(m_view->time_reflash->isActive());
    // Right after login the first tick is due in 2000 ms. refreshCycle shows that the tick then
    // switches to the idle interval.
    QCOMPARE(m_view->time_reflash->interval(), 2000);
    // Both values come from the options row, in seconds.
    QCOMPARE(m_view->idleInterval(), 7);
    QCOMPARE(m_view->searchInterval(), 33);
    QVERIFY(settled());
    // The order in which the view loads the five calls. The rows below go by it: 0 is 730005, 1 is
    // 730003, 2 is 730002, 3 is 730001 and 4 is 730004.
    QCOMPARE(column(11), QStringList({"730005", "730003", "730002", "730001", "730004"}));
    // Row 1 (result 9) shows the ringing text. Row 2 (no service number) shows its DNIS in the
    // company cell and no end. Row 4 (result 2) is unconnected. Row 0 takes the hour field for its
    // 3700 s, as in cells.
    QCOMPARE(cell(1, 5), QString("링~~~"));
    QCOMPARE(cell(2, 3), QString("다라물산 (0215880002)"));
    QCOMPARE(cell(2, 6), QString("통화중"));
    QCOMPARE(cell(3, 4), QString("4초"));
    QCOMPARE(cell(3, 8), QString("01분05초"));
    QCOMPARE(cell(4, 5), QString("미연결"));
    QCOMPARE(cell(0, 8), QString("01시간01분40초"));
    // Items carry the same alignments that Log_Control_Alignment gives for company and talk time.
    QCOMPARE(int(grid()->item(3, 3)->textAlignment()), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(int(grid()->item(3, 8)->textAlignment()), int(Qt::AlignRight | Qt::AlignVCenter));
  }

  // Ticks reload with the idle interval; a search text keeps its result until
  // it is cleared; a hang-up brings the tick forward.
  void refreshCycle() {
    // Calls the timer's slot directly: it starts a load and changes the interval from 2000 to 7 ×
    // 1000.
    m_view->time_reflashTimer();
    QVERIFY(m_view->workerRunning());
    QCOMPARE(m_view->time_reflash->interval(), 7000);
    QVERIFY(settled());
    QCOMPARE(grid()->rowCount(), 5);

    // Return starts the search at once and sets the tick to 33 × 1000 ms. Of the five calls, only
    // 730002 is left by this text.
    QTest::keyClicks(m_view->eSearch_Str, "010-3333");
    QTest::keyClick(m_view->eSearch_Str, Qt::Key_Return);
    QCOMPARE(m_view->time_reflash->interval(), 33000);
    QVERIFY(settled());
    QCOMPARE(column(11), QStringList({"730002"}));

    // A new call that matches the same search. The next tick must not load it while the text
    // stays.
    QVERIFY(test::insertLogCall(
        KEY, {730006, 1, 30, "01033330006", "0215880002", "", "다라물산", "", "", "1", 0, 2, -1}));
    // A tick while search text is present starts no worker and goes back to the idle interval; the
    // list keeps the search result.
    m_view->time_reflashTimer();
    QVERIFY(!m_view->workerRunning());  // the result stays
    QCOMPARE(m_view->time_reflash->interval(), 7000);
    QCOMPARE(column(11), QStringList({"730002"}));

    // The clear button empties the text. The next tick then loads all six calls, with 730006
    // first.
    m_view->eSearch_StrBtn->trigger();
    QCOMPARE(m_view->eSearch_Str->text(), QString());
    m_view->time_reflashTimer();
    QVERIFY(settled());
    QCOMPARE(column(11).size(), 6);
    QCOMPARE(cell(0, 11), QString("730006"));
    QVERIFY(test::clearLogCalls(KEY + "-none"));
    // Removes the extra call, so later tests see the five original rows again.
    sqlExec("DELETE FROM cti_call_log WHERE call_no = 730006");

    // The hang-up message brings the next tick forward to 500 ms.
    sendMessage(m_view->handle(), WM_USER + 31001, 31001, 0);
    QVERIFY(m_view->time_reflash->isActive());
    QCOMPARE(m_view->time_reflash->interval(), 500);
    // Waits up to 3 s for that early tick to start a load, or for the list to show five rows
    // already, before waiting for the worker to finish.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->workerRunning() || grid()->rowCount() == 5, 3000);
    QVERIFY(settled());
    QCOMPARE(grid()->rowCount(), 5);
  }

  // Scrolling delays the next refresh; a redraw does not count as scrolling.
  void scrollingDelaysRefresh() {
    // A TLog_Control_Buffer is filled from index 1 up to count, as both long-list tests do.
    TLog_Control_Buffer many;
    many.count = 200;
    for (int i = 1; i <= 200; ++i) {
      many.rows[i] = inbound(i);
      many.rows[i].iCall_no = i;
    }
    m_view->redraw(many);
    QCOMPARE(grid()->rowCount(), 200);
    // Restarted at the idle 7000 ms so that a change made by scrolling can be seen.
    m_view->time_reflash->start(7000);
    // A user's scroll restarts the timer with the search interval, 33000 ms.
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum() / 2);
    QVERIFY(m_view->time_reflash->isActive());
    QCOMPARE(m_view->time_reflash->interval(), 33000);

    m_view->time_reflash->start(7000);
    // qWait lets the deferred layout finish. The interval stays 7000, so the view's own move back
    // to the top does not count as scrolling.
    m_view->redraw(many);  // brings the list back to its top
    QTest::qWait(50);      // the grid's deferred layout
    QCOMPARE(grid()->verticalScrollBar()->value(), 0);
    QCOMPARE(m_view->time_reflash->interval(), 7000);
  }

  // Redrawing a long list handles pending messages between rows.
  void redrawStaysResponsive() {
    TLog_Control_Buffer many;
    many.count = 200;
    for (int i = 1; i <= 200; ++i) {
      many.rows[i] = inbound(i);
      many.rows[i].iCall_no = 1000 + i;
    }
    // The probe's message is posted before the redraw starts. It can only be handled while the
    // redraw processes events between rows, and then only part of the new list is in place.
    Probe probe(grid());
    QVERIFY(postMessage(probe.handle(), WM_USER + 1));
    m_view->redraw(many);
    QVERIFY(probe.drawnWhenHandled >= 1);
    // A count of 200 would mean the message was handled only after the last row.
    QVERIFY2(probe.drawnWhenHandled < 200, "the message waited for the whole list");
    // The redraw still finishes the whole list: row 199 holds call 1200.
    QCOMPARE(cell(199, 11), QString("1200"));
  }

  // A refresh rewrites cells in place: the same list keeps its items, a new
  // one leaves nothing of the old behind (fewer rows, emptied fields).
  void redrawInPlace() {
    TLog_Control_Buffer list;
    list.count = 3;
    for (int i = 1; i <= 3; ++i) {
      list.rows[i] = inbound(i);
      list.rows[i].iCall_no = 700 + i;
    }
    m_view->redraw(list);
    // The spies are attached after the first redraw. A second redraw of the same list must change
    // no cell and remove no row.
    QSignalSpy changed(grid()->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(grid()->model(), &QAbstractItemModel::rowsRemoved);
    m_view->redraw(list);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(cell(1, 11), QString("702"));

    // Two rows: call 800, with no caller and no business name, then the earlier 701.
    TLog_Control_Buffer shorter;
    shorter.count = 2;
    shorter.rows[1] = inbound(5);
    shorter.rows[1].iCall_no = 800;
    shorter.rows[1].sCaller_Id.clear();
    shorter.rows[1].sBuz_Name.clear();
    shorter.rows[2] = list.rows[1];
    m_view->redraw(shorter);
    QCOMPARE(grid()->rowCount(), 2);
    QCOMPARE(column(11), QStringList({"800", "701"}));
    // Empty fields empty their cells instead of keeping the old text, and the company text keeps
    // its parentheses around an empty name.
    QCOMPARE(cell(0, 2), QString());
    QCOMPARE(cell(0, 3), QString(" (15881234)"));
    QCOMPARE(cell(1, 3), QString("가나상사 (15881234)"));

    // An empty buffer leaves the single empty row of a fresh grid.
    m_view->redraw(TLog_Control_Buffer());
    QCOMPARE(grid()->rowCount(), 1);
    QCOMPARE(cell(0, 11), QString());
  }

  void contextMenu_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("offered");
    // The menu is offered only on the customer number (column 2) and the company (column 3), never
    // on the other visible columns or on the header.
    QTest::newRow("customer number") << 2 << 2 << true;
    QTest::newRow("company") << 3 << 3 << true;
    for (int c : {0, 1, 4, 5, 6, 7, 8}) QTest::addRow("column %d", c) << 2 << c << false;
    QTest::newRow("header of column 2") << -1 << 2 << false;
  }
  void contextMenu() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(bool, offered);
    // A fresh load, so the rows are the five original calls.
    m_view->bOKClick();
    QVERIFY(settled());
    QCOMPARE(grid()->rowCount(), 5);
    // Current cell at 0,0, so that a refused click can be shown not to move the selection.
    grid()->setCurrentCell(0, 0);
    m_view->time_reflash->start(7000);
    QCOMPARE(rightClick(row, col), offered);
    // refreshAllowed turns false exactly when the menu opens. The timer keeps running while that
    // holds the refresh back.
    QCOMPARE(m_view->refreshAllowed(), !offered);
    QVERIFY(m_view->time_reflash->isActive());
    if (!offered) {
      QCOMPARE(grid()->currentRow(), 0);
      return;
    }
    QCOMPARE(grid()->currentRow(), row);
    // The values for the menu's actions come from the clicked row: customer number (column 2),
    // DNIS (column 9) and service number (column 10).
    QCOMPARE(m_view->selectedCustomer(), cell(row, 2));
    QCOMPARE(m_view->selectedCalled(), cell(row, 9));
    QCOMPARE(m_view->selectedCid(), cell(row, 10));
    // No worker while the menu is open.
    m_view->bOKClick();
    QVERIFY(!m_view->workerRunning());
    closeMenu();
    QVERIFY(m_view->refreshAllowed());
    // Once the menu is closed, refresh is allowed again and bOKClick starts a worker.
    m_view->bOKClick();
    QVERIFY(m_view->workerRunning());
  }

  // From the keyboard the menu opens on the current row without touching the
  // selection or the values taken by the last right click.
  void keyboardMenu() {
    m_view->bOKClick();
    QVERIFY(settled());
    // The right click on row 3 stores that row's values, so the keyboard menu can be shown to
    // leave them untouched.
    QVERIFY(rightClick(3, 2));
    closeMenu();
    const QString customer = m_view->selectedCustomer();
    grid()->setCurrentCell(1, 0);
    // A keyboard menu event at 0,0, where a mouse event would pick a row.
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QApplication::sendEvent(grid(), &e);
    QVERIFY(m_view->AdvPopupMenu1->isVisible());
    QVERIFY(!m_view->refreshAllowed());
    QCOMPARE(grid()->currentRow(), 1);
    QCOMPARE(grid()->currentColumn(), 0);
    // The stored customer is still row 3's, although the current row is now 1.
    QCOMPARE(m_view->selectedCustomer(), customer);
    closeMenu();
    QVERIFY(m_view->refreshAllowed());
  }

  // A double click and "접수창 열기" hand the row's own values to the console:
  // call number, caller number and the row's service number (column 10) as
  // the popup's third value; the ring's service number comes back afterwards.
  void popupCarriesRowValues_data() {
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("double click") << false;
    QTest::newRow("menu") << true;
  }
  void popupCarriesRowValues() {
    QFETCH(bool, viaMenu);
    m_view->bOKClick();
    QVERIFY(settled());
    // Stands for a later ring's service number. The view must put the row's own value in place
    // while the popup message is handled, and put this one back afterwards.
    m_state.call.serviceNo = "15990000";  // the last ring's
    const int row = 2;                    // 730002: no service number, so its DNIS
    if (viaMenu) {
      // The right click on column 3 selects the row. pmQuorvane_Send is the same popup as a double
      // click.
      QVERIFY(rightClick(row, 3));
      m_view->pmQuorvane_Send->trigger();
      closeMenu();
    } else {
      const QPoint pos = grid()->visualItemRect(grid()->item(row, 6)).center();
      // What a mouse sends: press and release, then the double click.
      QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, pos);
      QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, pos);
    }
    // Exactly one message, WM_USER + 30007, on either path.
    QCOMPARE(m_console->messages.size(), 1);
    QCOMPARE(m_console->messages[0].msg, WM_USER + 30007);
    const CurrentCall &sent = m_console->calls[0];
    QCOMPARE(sent.callId, QString("730002"));
    QCOMPARE(sent.ani, QString("01033330002"));
    QCOMPARE(sent.dnis, QString("0215880002"));
    QCOMPARE(sent.serviceNo, QString("0215880002"));
    QCOMPARE(m_state.call.serviceNo, QString("15990000"));
    // Both paths leave refreshes allowed.
    QVERIFY(m_view->refreshAllowed());
  }

  void dial_data() {
    QTest::addColumn<int>("ctiState");
    QTest::addColumn<bool>("dialled");
    QTest::newRow("waiting") << 1 << true;
    QTest::newRow("rest") << 14 << true;
    QTest::newRow("talking") << 7 << false;
    QTest::newRow("logged out") << 31 << false;
  }
  void dial() {
    QFETCH(int, ctiState);
    QFETCH(bool, dialled);
    m_view->bOKClick();
    QVERIFY(settled());
    // The CTI state the view checks before it dials.
    m_state.login.ctiState = ctiState;
    // Resets the dial values, so an empty number proves that a refused dial wrote nothing.
    m_state.dial = DialValues();
    QVERIFY(rightClick(0, 2));  // the outbound call 730005
    m_view->pmMackCall->trigger();
    closeMenu();
    // The log file of the test clock's day.
    QFile log(QFileInfo(test::todaysLogFile()).path() + "/" + LOG_NOW.toString("yyyy_MM_dd") +
              ".log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    if (!dialled) {
      QVERIFY(m_console->messages.isEmpty());
      QCOMPARE(m_state.dial.dialNumber, QString());
      QVERIFY(lines.contains("CTI LOG Control DIAL ==> 전화를 걸수 없음....."));
      return;
    }
    QCOMPARE(m_console->messages.size(), 1);
    // An allowed dial sends message 3525 with wParam 2501. It dials 730005's DNIS, 0217770005,
    // with its caller 0215880002 as the CID.
    QCOMPARE(m_console->messages[0].msg, 3525u);
    QCOMPARE(m_console->messages[0].wParam, 2501);
    QCOMPARE(m_state.dial.dialNumber, QString("0217770005"));
    QCOMPARE(m_state.dial.dialCid, QString("0215880002"));
    QVERIFY(lines.contains("CTI LOG Control DIAL ==> ANI:[0217770005] , CID:[0215880002]"));
  }

  void reject_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(IDYES);
    QTest::newRow("no") << int(IDNO);
  }
  void reject() {
    QFETCH(int, answer);
    // The reject list is emptied for each data row, so the row count starts at zero.
    QVERIFY(sqlExec("DELETE FROM tb_reject_list WHERE comp_id = :c", {{"c", KEY}}));
    m_view->bOKClick();
    QVERIFY(settled());
    // Selects 730001: caller 01022220001, DNIS 0215880001.
    QVERIFY(rightClick(3, 2));  // 730001
    // The queued answer decides the first box, the confirmation.
    m_boxes->queueAnswer(answer);
    m_view->pmReject_Insert->trigger();
    closeMenu();
    const QList<MsgBoxRequest> boxes = m_boxes->boxes();
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes[0].text, QString("전화번호 - \r\n\r\n   01022220001\r\n\r\n수신거부로 "
                                    "등록하시겠습니까?!! "));
    QCOMPARE(boxes[0].caption, QString("안내"));
    QCOMPARE(boxes[0].flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL));
    const auto rows =
        sqlRows("SELECT ani_num, dnis_num FROM tb_reject_list WHERE comp_id = :c", {{"c", KEY}});
    // No: only the confirmation box, and nothing written.
    if (answer == IDNO) {
      QCOMPARE(boxes.size(), 1);
      QCOMPARE(rows.size(), 0);
      return;
    }
    // Yes: a second box confirms, and one row holds the caller as ani_num and the DNIS as
    // dnis_num.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].text, QString(" 수신거부가 등록되었습니다!!!"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("ani_num"), QString("01022220001"));
    QCOMPARE(rows[0].text("dnis_num"), QString("0215880001"));
  }

  void noRowsEmptyList() {
    // A key with no calls. It is set back after the load has settled, so later tests use the usual
    // list again.
    m_state.login.compKey = KEY + "-none";
    m_view->bOKClick();
    QVERIFY(settled());
    m_state.login.compKey = KEY;
    QCOMPARE(grid()->rowCount(), 1);
    QCOMPARE(cell(0, 11), QString());
    // An empty result leaves the single blank row, offers no menu on it and shows no box.
    QVERIFY(!rightClick(0, 2));
    QVERIFY(m_boxes->boxes().isEmpty());
  }

  // The database down: the list stays, no box; the next refresh works.
  void databaseDown() {
    m_view->bOKClick();
    QVERIFY(settled());
    QCOMPARE(grid()->rowCount(), 5);
    {
      // ScopedEnv points the database port at a closed port only inside these braces.
      test::ScopedEnv port("QV_DB_PORT", QByteArray::number(test::closedPort()));
      m_view->bOKClick();
      QVERIFY(settled());
    }
    QCOMPARE(grid()->rowCount(), 5);
    QCOMPARE(cell(0, 11), QString("730005"));
    QVERIFY(m_boxes->boxes().isEmpty());
    // A load under the empty key drops to one row. With the port restored, loads work again.
    m_state.login.compKey = KEY + "-none";
    m_view->bOKClick();
    QVERIFY(settled());
    m_state.login.compKey = KEY;
    QCOMPARE(grid()->rowCount(), 1);
  }

  // A failing query: one box, shown by the view, and the list stays.
  void failingQueryOneBox() {
    m_view->bOKClick();
    QVERIFY(settled());
    {
      // The query is run against information_schema, where it fails. Exactly one box with
      // LOG_CONTROL_ERROR follows, and the five rows stay.
      test::ScopedEnv db("QV_DB_NAME", "information_schema");
      m_view->bOKClick();
      QVERIFY(settled());
    }
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes()[0].text, LOG_CONTROL_ERROR);
    QCOMPARE(grid()->rowCount(), 5);
  }

  // While the error box is open no query starts: refreshes during it do not
  // stack a second box over the first.
  void oneErrorBoxAtATime() {
    // Set for the whole test, so every query in it fails.
    test::ScopedEnv db("QV_DB_NAME", "information_schema");
    int shown = 0, open = 0, deepest = 0;
    bool queriedMeanwhile = false;
    // The responder runs while the view shows the box. It counts the boxes shown and how many are
    // open at the same time.
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      ++shown;
      deepest = std::max(deepest, ++open);
      // The agent leaves the first box open while the refreshes come due.
      for (int i = 0; shown == 1 && i < 3; ++i) {
        m_view->bOKClick();
        queriedMeanwhile = queriedMeanwhile || m_view->workerRunning();
        QTest::qWait(700);
      }
      --open;
      return IDOK;
    });
    m_view->bOKClick();
    // Waits up to 20 s for the first failure to bring up its box.
    QTRY_VERIFY_WITH_TIMEOUT(shown >= 1, 20000);
    QVERIFY(settled());
    // Later boxes of this test are answered at once, not left open.
    setMessageBoxResponder([](const MsgBoxRequest &) { return IDOK; });
    // A depth of 1 means the boxes were never stacked. One box and no worker mean that the clicks
    // made while the box was open started no query at all.
    QCOMPARE(deepest, 1);
    QCOMPARE(shown, 1);
    QVERIFY(!queriedMeanwhile);
  }

  void atMost200Rows() {
    // 210 calls from 740000 go under key lcm. The grid stops at 200, and its 200th row holds
    // 740199.
    QVERIFY(test::clearLogCalls("lcm"));
    QVERIFY(test::insertManyLogCalls("lcm", 740000, 210));
    m_state.login.compKey = "lcm";
    m_view->bOKClick();
    QVERIFY(settled());
    m_state.login.compKey = KEY;
    QCOMPARE(grid()->rowCount(), 200);
    QCOMPARE(cell(199, 11), QString("740199"));
  }

  // The demo centre's list as the agent sees it (saved for the README when
  // QV_CUSTLOG_SHOT names a file).
  void screenshot() {
    m_clock.reset();  // the demo calls are relative to the real time
    // The demo tenant's calls, read at the real time.
    m_state.login.compKey = "dk01";
    m_view->resize(800, 338);
    m_view->bOKClick();
    QVERIFY(settled());
    m_state.login.compKey = KEY;
    // The fixed clock is restored for the tests that may follow.
    m_clock = std::make_unique<ScopedClock>([] { return LOG_NOW; });
    QVERIFY(grid()->rowCount() > 3);
    QVERIFY(!cell(0, 11).isEmpty());
    grid()->setCurrentCell(1, 2);
    // Gives the grid time to paint the new current cell before the grab.
    QTest::qWait(100);
    const QImage shot = m_view->grab().toImage();
    // grab returns device pixels: the widget size times the pixel ratio.
    QCOMPARE(shot.size(), m_view->size() * m_view->devicePixelRatio());
    const QString path = qEnvironmentVariable("QV_CUSTLOG_SHOT");
    // The image is saved only when QV_CUSTLOG_SHOT names a file.
    if (!path.isEmpty()) QVERIFY(shot.save(path));
  }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, calling init
// and cleanup around each. loginStartsCycle therefore runs before every test that needs the login.
QTEST_MAIN(tst_cti_log_control)
#include "tst_cti_log_control.moc"
