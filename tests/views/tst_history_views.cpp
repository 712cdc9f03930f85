// The three call-history views: their cell, parameter and warning rules
// without a window, then searches against the fixture database and the row
// buttons (call back, recordings, reject list, memo) with the console's side
// recorded. Calls live under the tenant "hst" (HistoryFixture.h).
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "common/uGlobal.h"
#include "data/uDB_Query.h"
#include "dialogs/uMemo.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"
#include "tests/views/HistoryFixture.h"
#include "views/uCall_Log.h"
#include "views/uCustomer_Log.h"
#include "views/uMissCall_Log.h"

using namespace qv;
using qv::test::HIST_DAY;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Pairs the values with the columns by position and stores each value as a string QVariant, so a
// test row reads back only text, just as the views see it.
db::Row makeRow(const QStringList &columns, const QStringList &values) {
  auto cols = QSharedPointer<QStringList>::create(columns);
  QVector<QVariant> v;
  for (const QString &s : values) v << QVariant(s);
  return db::Row(cols, v);
}

// The eleven columns that callRow fills, in the same order. customerNumbers checks that cells 0 to
// 3 and 13 to 15 carry the fixed values unchanged.
const QStringList CALL_COLUMNS = {"buz_name",  "group_name", "agent_name", "service_in_time",
                                  "call_type", "caller_id",  "dnis_id",    "service_no",
                                  "con_memo",  "call_no",    "agent_id"};

// Only the direction ("1" in, "2" out), caller, dialled number and service number vary between
// rows. The call number "77" and agent "a01" stay fixed, so the tests can find them at the end of
// every cell list.
db::Row callRow(const QString &type, const QString &caller, const QString &dnis,
                const QString &serviceNo) {
  return makeRow(CALL_COLUMNS, {"상사", "1팀", "김상담", "2025-06-10 09:00:00", type, caller, dnis,
                                serviceNo, "메모", "77", "a01"});
}

// What the views asked of the console.
struct ConsoleSide {
  // One makeCall as the console would get it: the shown text and mode that the view passed in, and
  // the dial number and default caller ID read from m_state.dial at that moment.
  struct Dial {
    QString shown;
    int mode;
    QString dialNumber, defaultCid;
  };
  // Plays and stops are kept as "agent/exten/callNo" and "agent/exten" strings, so one list
  // comparison checks every argument.
  QList<Dial> dials;
  QStringList plays, stops;
  // Counts the stopAutoWait calls; personalView expects zero when a row button is refused.
  int autoWaitStops = 0;
};

}  // namespace

// Lets QTest data tables hold HistoryKind and db::Row columns for the _data functions below.
Q_DECLARE_METATYPE(qv::HistoryKind)
Q_DECLARE_METATYPE(qv::db::Row)

class tst_history_views : public QObject {
  Q_OBJECT

  ConsoleState m_state;
  // One data module for the whole test object; each test logs it in again through loginAs.
  TdmMySql_MV36 m_dm;
  ConsoleSide m_side;
  // Recreated in init with IDYES as the default answer; queueAnswer sets what the next box
  // returns.
  std::unique_ptr<test::MsgBoxRecorder> m_boxes;

  // Links every view gets. The console's actions are replaced by recorders in m_side. makeCall
  // reads m_state.dial, so a recorded dial shows whatever setDialValues stored just before it. The
  // "stale" default caller ID in customerSearchAndCallBack is replaced, which shows that
  // setDialValues swaps in the whole DialValues.
  HistoryLinks links() {
    HistoryLinks l;
    l.state = &m_state;
    l.dataModule = &m_dm;
    l.stopAutoWait = [this] { ++m_side.autoWaitStops; };
    // Copies the dial values at call time, so a later setDialValues cannot change an earlier
    // record.
    l.makeCall = [this](const QString &shown, int mode) {
      m_side.dials.append({shown, mode, m_state.dial.dialNumber, m_state.dial.defaultCid});
    };
    // The console's call controls keep the dial values; here the test does.
    l.setDialValues = [this](const DialValues &dial) { m_state.dial = dial; };
    // Both recorders always return 1 and keep the arguments joined by "/".
    l.playRecord = [this](const QString &a, const QString &e, const QString &no) {
      m_side.plays << a + "/" + e + "/" + no;
      return 1;
    };
    l.stopRecord = [this](const QString &a, const QString &e) {
      m_side.stops << a + "/" + e;
      return 1;
    };
    return l;
  }
  // Besides logging the data module in, this fills m_state.login the way the console would: h01
  // gets exten 4801 and every other agent 4802. ctiState 3 is the state in which personalView's
  // row buttons act; 24 blocks them.
  void loginAs(const QString &agent) {
    QVERIFY(test::loginHistoryAgent(m_dm, agent));
    m_state.login.agentId = agent;
    m_state.login.exten = agent == "h01" ? "4801" : "4802";
    m_state.login.compKey = test::HIST_KEY;
    m_state.login.serverIp = test::dbHost();
    m_state.login.ctiState = 3;
  }
  // Returns nullptr when the window is never exposed, so callers QVERIFY the result. The dates are
  // set after show() because showing resets the period to yesterday to today (see periodAndShow).
  template <class View>
  std::unique_ptr<View> makeView() {
    auto v = std::make_unique<View>(links());
    v->resize(1100, 420);
    v->show();
    if (!QTest::qWaitForWindowExposed(v.get())) return nullptr;
    v->dtStart->setDate(HIST_DAY);
    v->dtEnd->setDate(HIST_DAY);
    return v;
  }
  // A missing item reads as an empty string, so blank result rows compare equal to "".
  static QString cell(const TfrmCallHistory &v, int row, int col) {
    const QTableWidgetItem *it = v.grid->item(row, col);
    return it ? it->text() : QString();
  }
  // The grid row of a call number.
  static int rowOf(const TfrmCallHistory &v, qint64 callNo) {
    const int col = History_Layout(v.kind()).callNo;
    for (int r = 0; r < v.grid->rowCount(); ++r)
      if (cell(v, r, col) == QString::number(callNo)) return r;
    return -1;
  }
  // Every row in grid order. An empty result still has one blank row, so it gives {""}, as noRows
  // and groupAndAgent expect.
  static QStringList callNumbers(const TfrmCallHistory &v) {
    QStringList out;
    const int col = History_Layout(v.kind()).callNo;
    for (int r = 0; r < v.grid->rowCount(); ++r) out << cell(v, r, col);
    return out;
  }
  static QStringList items(QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }

 private slots:
  // Sets up the "hst" tenant once for all tests; cleanupTestCase removes it again.
  void initTestCase() {
    test::isolate();
    QVERIFY(test::setUpHistoryTenant());
  }
  void cleanupTestCase() { test::clearHistoryTenant(); }
  // Clears the recorders and the shared history and dial state. Counters such as
  // otherRecordingPlays and largeSearchConfirmed would otherwise carry from one test into the
  // next. The login is not reset: each test calls loginAs.
  void init() {
    m_boxes = std::make_unique<test::MsgBoxRecorder>(IDYES);
    m_side = {};
    m_state.history = {};
    m_state.dial = {};
  }
  void cleanup() { m_boxes.reset(); }

  // --- rules without a window ------------------------------------------------
  void mask_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("masked");
    QTest::newRow("ten digits") << "0101234567"
                                << "01012345**";
    QTest::newRow("eleven digits") << "01099998888"
                                   << "010999988**";
    QTest::newRow("two") << "12"
                         << "**";
    QTest::newRow("one") << "7"
                         << "**";
    QTest::newRow("empty") << ""
                           << "**";
  }
  void mask() {
    QFETCH(QString, number);
    QFETCH(QString, masked);
    QCOMPARE(History_Mask(number), masked);
  }

  // Columns 5, 7, 10, 11 of the all-calls view by direction and marking.
  void customerNumbers_data() {
    QTest::addColumn<db::Row>("row");
    QTest::addColumn<bool>("marking");
    QTest::addColumn<QStringList>("numbers");  // 5, 7, 10, 11
    QTest::addColumn<QString>("direction");
    const db::Row in = callRow("1", "0101234567", "0215880001", "15880001");
    const db::Row inNoService = callRow("1", "0101234567", "0215880001", "");
    const db::Row out = callRow("2", "15880001", "01055556666", "15889999");
    QTest::newRow("in, marking") << in << true
                                 << QStringList{"01012345**", "15880001", "0101234567", "15880001"}
                                 << "I";
    QTest::newRow("in, no service number")
        << inNoService << false
        << QStringList{"0101234567", "0215880001", "0101234567", "0215880001"} << "I";
    QTest::newRow("out, marking") << out << true
                                  << QStringList{"15880001", "010555566**", "15880001",
                                                 "01055556666"}
                                  << "O";
    QTest::newRow("out, no marking")
        << out << false << QStringList{"15880001", "01055556666", "15880001", "01055556666"} << "O";
  }
  // The all-calls view yields 16 cells and the personal one 13. Both use the same numbers and
  // direction letter at their own positions, and the personal view has the call number last, at
  // 12.
  void customerNumbers() {
    QFETCH(db::Row, row);
    QFETCH(bool, marking);
    QFETCH(QStringList, numbers);
    QFETCH(QString, direction);
    HistoryOptions o;
    o.numberMarking = marking;
    const QStringList c = History_Cells(HistoryKind::Customer, row, o);
    QCOMPARE(c.size(), 16);
    QCOMPARE((QStringList{c[5], c[7], c[10], c[11]}), numbers);
    QCOMPARE(c[4], direction);
    QCOMPARE((QStringList{c[0], c[1], c[2], c[3], c[13], c[14], c[15]}),
             (QStringList{"상사", "1팀", "김상담", "2025-06-10 09:00:00", "메모", "77", "a01"}));
    // The personal view puts the same numbers in 3, 5, 8, 9.
    const QStringList p = History_Cells(HistoryKind::Call, row, o);
    QCOMPARE(p.size(), 13);
    QCOMPARE((QStringList{p[3], p[5], p[8], p[9]}), numbers);
    QCOMPARE(p[2], direction);
    QCOMPARE(p[12], QString("77"));
  }

  // Twelve cells. The masked caller is at 2 and the raw one at 9. The empty service_no leaves cell
  // 3 empty and cell 4 shows the dialled number. The call number is at 10 and the last cell stays
  // empty.
  void missedCells() {
    const db::Row r = makeRow({"buz_name", "service_in_time", "caller_id", "service_no", "dnis_id",
                               "status", "con_memo", "agent_name", "group_name", "call_no"},
                              {"상사", "2025-06-10 12:00:00", "0101234567", "", "0215880002",
                               "접수대기", "부재", "김", "1팀", "55"});
    HistoryOptions o;
    o.numberMarking = true;
    QCOMPARE(History_Cells(HistoryKind::MissCall, r, o),
             (QStringList{"상사", "2025-06-10 12:00:00", "01012345**", "", "0215880002", "접수대기",
                          "부재", "김", "1팀", "0101234567", "55", ""}));
  }

  // What the rows show: the caller and dnis keep digits only ("---" and "abc" give empty, "02-15"
  // gives "0215"). "(전체)" as group or agent text sends an empty ID, while other text sends the
  // remembered ID. A limit that is not a number ("x") becomes 1000. The personal view sends its
  // own agent and no group or memo. The missed view sends no memo or call type, and uses the
  // remembered IDs even with empty texts.
  void params_data() {
    QTest::addColumn<HistoryKind>("kind");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("groupText");
    QTest::addColumn<QString>("agentText");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QStringList>("expected");  // name=value, in order
    const auto C = HistoryKind::Customer, P = HistoryKind::Call, M = HistoryKind::MissCall;
    // The period runs from midnight of the start day to 23:59:59 of the end day. Start is HIST_DAY
    // minus one day, so two whole days.
    const QString period = "varServiceStart=2025-06-09 00:00:00,varServiceEnd=2025-06-10 23:59:59";
    auto list = [&](const QString &middle) { return QString(period + "," + middle).split(','); };
    QTest::newRow("customer, dashes only")
        << C << "---"
        << "히스1팀"
        << "(전체)"
        << "200"
        << list(
               "varGroup_id=HG1,varAgent_id=,varCaller_id=,varDnis_id=0215,varCon_memo=부재,"
               "varCall_type=1,varAdmin_id=,varLimit=200,varComp_id=hst");
    QTest::newRow("customer, all groups, typed number")
        << C << "010-9999 8888"
        << "(전체)"
        << "한상담"
        << "x"
        << list(
               "varGroup_id=,varAgent_id=h01,varCaller_id=01099998888,varDnis_id=0215,"
               "varCon_memo=부재,varCall_type=1,varAdmin_id=,varLimit=1000,varComp_id=hst");
    QTest::newRow("personal: own agent, no memo")
        << P << "abc"
        << "히스1팀"
        << "한상담"
        << "50"
        << list(
               "varGroup_id=,varAgent_id=me,varCaller_id=,varDnis_id=0215,varCon_memo=,"
               "varCall_type=1,varAdmin_id=,varLimit=50,varComp_id=hst");
    QTest::newRow("missed: remembered IDs, no memo or direction")
        << M << ""
        << ""
        << ""
        << "9999"
        << list(
               "varGroup_id=HG1,varAgent_id=h01,varCaller_id=,varDnis_id=0215,varAdmin_id=,"
               "varLimit=9999,varComp_id=hst");
  }
  // Every value must be a non-null QVariant, since empty text and NULL are not the same parameter.
  // The names must also come in the given order.
  void params() {
    QFETCH(HistoryKind, kind);
    QFETCH(QString, caller);
    QFETCH(QString, groupText);
    QFETCH(QString, agentText);
    QFETCH(QString, limit);
    QFETCH(QStringList, expected);
    HistorySearch s;
    s.start = HIST_DAY.addDays(-1);
    s.end = HIST_DAY;
    s.groupText = groupText;
    s.groupId = "HG1";
    s.agentText = agentText;
    s.agentId = "h01";
    s.caller = caller;
    s.dnis = "02-15";
    s.memo = "부재";
    s.callType = "착신콜";
    s.rowLimit = limit;
    s.ownAgentId = "me";
    s.compKey = "hst";
    QStringList got;
    for (const auto &[name, value] : History_Params(kind, s)) {
      QVERIFY2(!value.isNull(), qPrintable(name));  // empty text, never NULL
      got << name + "=" + value.toString();
    }
    QCOMPARE(got, expected);
  }

  // Nothing chosen and "모든콜" both send an empty call type. "착신콜" sends 1 and "발신콜" sends 2.
  void callTypeChoice_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("sent");
    QTest::newRow("nothing chosen") << ""
                                    << "";
    QTest::newRow("all") << "모든콜"
                         << "";
    QTest::newRow("inbound") << "착신콜"
                             << "1";
    QTest::newRow("outbound") << "발신콜"
                              << "2";
  }
  // Only varCall_type is checked. If the name were missing, the loop would check nothing.
  void callTypeChoice() {
    QFETCH(QString, choice);
    QFETCH(QString, sent);
    HistorySearch s;
    s.callType = choice;
    for (const auto &[name, value] : History_Params(HistoryKind::Customer, s))
      if (name == "varCall_type") QCOMPARE(value.toString(), sent);
  }

  // Arguments: own ID, the row's agent, the rec_listen_an_msg flag and the plays so far. One's own
  // row never warns. With the flag on, another agent's row always warns. With it off, it warns
  // only while fewer than two plays were made (0 and 1 warn, 2 does not).
  void warnBeforePlay_data() {
    QTest::addColumn<QString>("rowAgent");
    QTest::addColumn<bool>("anMsg");
    QTest::addColumn<int>("plays");
    QTest::addColumn<bool>("warns");
    QTest::newRow("own, every time") << "me" << true << 0 << false;
    QTest::newRow("other, first") << "you" << false << 0 << true;
    QTest::newRow("other, second") << "you" << false << 1 << true;
    QTest::newRow("other, third") << "you" << false << 2 << false;
    QTest::newRow("other, every time") << "you" << true << 9 << true;
  }
  void warnBeforePlay() {
    QFETCH(QString, rowAgent);
    QFETCH(bool, anMsg);
    QFETCH(int, plays);
    QFETCH(bool, warns);
    QCOMPARE(History_WarnBeforePlay("me", rowAgent, anMsg, plays), warns);
  }

  // --- searches against the database -------------------------------------------
  // Marking on: a ten-digit caller shows eight digits and "**"; the call-back
  // dials the full number with the service's number as default caller ID.
  void customerSearchAndCallBack() {
    loginAs("h01");
    auto v = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(v);
    QCOMPARE(items(v->cbGroupID), (QStringList{"(전체)", "히스1팀", "히스2팀"}));
    v->bOKClick();
    QCOMPARE(callNumbers(*v),
             (QStringList{"880006", "880005", "880004", "880003", "880002", "880001"}));
    QCOMPARE(v->eNumOfResult->text(), QString("6"));
    const int r = rowOf(*v, test::IN_OTHER);
    QCOMPARE(cell(*v, r, 5), QString("01012345**"));
    QCOMPARE(cell(*v, r, 10), QString("0101234567"));
    QCOMPARE(cell(*v, r, 7), QString("15880001"));
    // Column 4 is the direction cell. This inbound row of another agent's call has a yellow
    // background.
    QCOMPARE(v->grid->item(r, 4)->background().color(), QColor(255, 255, 0));
    // No service number: the dialled number is shown.
    QCOMPARE(cell(*v, rowOf(*v, test::IN_OWN), 7), QString("0215880002"));
    // The lists hold the raw numbers, each once, after an empty first item.
    QCOMPARE(items(v->cbCall_ID), (QStringList{"", "0319990000", "0311112222", "01077778888",
                                               "15880001", "01099998888", "0101234567"}));
    QCOMPARE(items(v->cbDnis_ID), (QStringList{"", "0215880002", "0215880001", "01055556666"}));

    // Column 6 is the call-back button. One click should dial once in mode 1, passing the masked
    // text for display while the dial values hold the full number. The auto-wait is stopped once
    // before it.
    QPushButton *callBack = v->cellButton(r, 6);
    QVERIFY(callBack);
    QTest::mouseClick(callBack, Qt::LeftButton);
    QCOMPARE(m_side.dials.size(), 1);
    QCOMPARE(m_side.dials[0].shown, QString("01012345**"));
    QCOMPARE(m_side.dials[0].mode, 1);
    QCOMPARE(m_side.dials[0].dialNumber, QString("0101234567"));
    QCOMPARE(m_side.dials[0].defaultCid, QString("15880001"));  // a service of the company
    QCOMPARE(m_side.autoWaitStops, 1);
    // A called number that is no service: no default caller ID.
    v->adsg_CustomerLogButtonClick(6, rowOf(*v, test::IN_OWN));
    QCOMPARE(m_side.dials[1].defaultCid, QString());
    QCOMPARE(m_side.dials[1].dialNumber, QString("01099998888"));
    // The called number's button: the full number, no default caller ID.
    m_state.dial.defaultCid = "stale";
    v->adsg_CustomerLogButtonClick(8, rowOf(*v, test::OUT_OWN));
    QCOMPARE(m_side.dials[2].shown, QString("010555566**"));
    QCOMPARE(m_side.dials[2].dialNumber, QString("01055556666"));
    QCOMPARE(m_side.dials[2].defaultCid, QString());
    QVERIFY(m_boxes->boxes().isEmpty());
  }

  // Numbers, names and headers fit their columns in this desktop's font; a
  // width the agent set by hand stays through later searches.
  void columnsFitTheirTexts() {
    loginAs("h02");  // no marking: whole numbers
    auto v = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(v);
    v->bOKClick();
    QTableWidget *g = v->grid;
    QVERIFY(g->rowCount() >= 2);
    const QFontMetrics fm(g->font());
    const QFontMetrics hm(g->horizontalHeader()->font());
    int checked = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
      const QString header = g->horizontalHeaderItem(c)->text();
      if (!QStringList{"서비스명", "상담그룹", "상담원명", "발신번호", "수신번호"}.contains(header))
        continue;
      QVERIFY2(hm.horizontalAdvance(header) + 8 <= g->columnWidth(c), qPrintable(header));
      for (int r = 0; r < g->rowCount(); ++r) {
        const QString text = g->item(r, c) ? g->item(r, c)->text() : QString();
        QVERIFY2(fm.horizontalAdvance(text) + 8 <= g->columnWidth(c),
                 qPrintable(header + ": " + text));
        ++checked;
      }
    }
    // Five named columns times at least two rows.
    QVERIFY(checked >= 5 * 2);
    // The agent narrows one column and widens another: both stay.
    const int caller = History_Headers(HistoryKind::Customer, {}).indexOf("발신번호");
    const int service = History_Headers(HistoryKind::Customer, {}).indexOf("서비스명");
    // The widths are set through the header as an agent would drag them. Both a narrower and a
    // wider width must survive the next search.
    g->horizontalHeader()->resizeSection(caller, 40);
    g->horizontalHeader()->resizeSection(service, 300);
    v->bOKClick();
    QCOMPARE(g->columnWidth(caller), 40);
    QCOMPARE(g->columnWidth(service), 300);
  }

  // Filters: a number typed with dashes narrows by its digits; one made of
  // dashes only narrows nothing; the typed texts stay in the boxes.
  void numberFilters_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QStringList>("calls");
    const QStringList all{"880006", "880005", "880004", "880003", "880002", "880001"};
    QTest::newRow("dashes only") << "---" << all;
    QTest::newRow("letters only") << "abc" << all;
    QTest::newRow("with dashes") << "010-9999-8888" << QStringList{"880002"};
    QTest::newRow("part") << "031" << QStringList{"880006", "880005"};
  }
  void numberFilters() {
    QFETCH(QString, caller);
    QFETCH(QStringList, calls);
    loginAs("h02");
    auto v = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(v);
    // StatementLog records the statements run from here on. last() returns the most recent call of
    // the named procedure.
    test::StatementLog statements;
    v->cbCall_ID->setEditText(caller);
    // Enter in the combo's line edit starts the search, and the typed text stays in the box
    // afterwards.
    QTest::keyClick(v->cbCall_ID->lineEdit(), Qt::Key_Return);  // Enter searches
    QCOMPARE(callNumbers(*v), calls);
    QCOMPARE(v->cbCall_ID->currentText(), caller);
    QCOMPARE(statements.last("Belmora_Log_Calldata_result").value("varCaller_id").toString(),
             QString(caller).remove(QRegularExpression("[^0-9]")));
  }

  // Group and agent lists: the all-calls view drops the agent once the agent
  // list shows no choice; the missed-call view keeps the picked agent.
  void groupAndAgent() {
    loginAs("h01");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    auto m = makeView<TfrmMissCall_Log_MV36>();
    QVERIFY(c && m);
    for (TfrmCallHistory *v :
         {static_cast<TfrmCallHistory *>(c.get()), static_cast<TfrmCallHistory *>(m.get())}) {
      v->cbGroupID->setCurrentIndex(2);  // 히스2팀
      v->cbGroupIDClick();
      QCOMPARE(items(v->cbAgentID), (QStringList{"(전체)", "두상담"}));
      v->cbAgentID->setCurrentIndex(1);
      v->cbAgentIDClick();
      QCOMPARE(v->rememberedAgentId(), QString("h02"));
      v->cbGroupID->setCurrentIndex(1);  // 히스1팀: the agent list shows no choice
      v->cbGroupIDClick();
      QCOMPARE(v->rememberedGroupId(), QString("HG1"));
      QCOMPARE(v->cbAgentID->currentText(), QString());
    }
    test::StatementLog statements;
    // The all-calls view drops the agent because its box shows none. The missed-call view still
    // sends h02.
    c->bOKClick();
    m->bOKClick();
    const auto cs = statements.last("Belmora_Log_Calldata_result");
    QCOMPARE(cs.value("varGroup_id").toString(), QString("HG1"));
    QCOMPARE(cs.value("varAgent_id").toString(), QString());
    const auto ms = statements.last("Belmora_Log_misscall_result");
    QCOMPARE(ms.value("varGroup_id").toString(), QString("HG1"));
    QCOMPARE(ms.value("varAgent_id").toString(), QString("h02"));
    QCOMPARE(callNumbers(*c), (QStringList{"880004", "880003", "880002"}));
    // One blank row with count 0: HG1's missed call has no agent, so filtering by h02 finds
    // nothing.
    QCOMPARE(callNumbers(*m), QStringList{""});  // HG1's missed call is nobody's
    QCOMPARE(m->eNumOfResult->text(), QString("0"));
    // Losing the group selection forgets the group.
    c->cbGroupID->setCurrentIndex(-1);
    QCOMPARE(c->rememberedGroupId(), QString());
  }

  // The missed-call view: only the missed calls, a memo text that narrows
  // nothing, masked callers, and the call-back without the state guard.
  void missedCalls() {
    loginAs("h01");
    auto m = makeView<TfrmMissCall_Log_MV36>();
    QVERIFY(m);
    QVERIFY(!m->cbCallType);
    QVERIFY(m->cbRecentFirst);
    test::StatementLog statements;
    m->eStrMemo->setText("없는 메모");
    QTest::keyClick(m->eStrMemo, Qt::Key_Return);
    QCOMPARE(callNumbers(*m), (QStringList{"880005", "880004"}));
    QStringList sent;
    for (const auto &[name, value] : statements.last("Belmora_Log_misscall_result").values)
      sent << name;
    QVERIFY(!sent.isEmpty());
    QVERIFY(!sent.contains("varCon_memo"));
    // Cells: masked caller at 2, service number at 4 when the call had one, otherwise the dialled
    // number; status at 5 and raw caller at 9.
    const int r = rowOf(*m, test::MISSED_MC0);
    QCOMPARE(cell(*m, r, 2), QString("010777788**"));
    QCOMPARE(cell(*m, r, 4), QString("15880001"));
    QCOMPARE(cell(*m, r, 5), QString("접수대기"));
    QCOMPARE(cell(*m, r, 9), QString("01077778888"));
    QCOMPARE(cell(*m, rowOf(*m, test::MISSED_NONE), 4), QString("0215880002"));
    // Unlike personalView, a CTI state of 4 does not block this view's call-back button at column
    // 3.
    m_state.login.ctiState = 4;  // in a call: this view still acts
    QTest::mouseClick(m->cellButton(r, 3), Qt::LeftButton);
    QCOMPARE(m_side.dials.size(), 1);
    QCOMPARE(m_side.dials[0].shown, QString("010777788**"));
    QCOMPARE(m_side.dials[0].dialNumber, QString("01077778888"));
    QCOMPARE(m_side.dials[0].defaultCid, QString("15880001"));
  }

  // The personal view asks for the own agent only and has no group, agent or memo.
  void personalView() {
    loginAs("h01");
    auto p = makeView<TfrmCall_Log_MV36>();
    QVERIFY(p);
    QVERIFY(!p->cbGroupID && !p->cbAgentID && !p->eStrMemo);
    p->cbCallType->setCurrentIndex(2);  // 발신콜
    p->bOKClick();
    QCOMPARE(callNumbers(*p), QStringList{"880003"});
    QCOMPARE(cell(*p, 0, 2), QString("O"));
    QCOMPARE(cell(*p, 0, 5), QString("010555566**"));
    QCOMPARE(cell(*p, 0, 9), QString("01055556666"));
    p->cbCallType->setCurrentIndex(0);
    p->bOKClick();
    QCOMPARE(callNumbers(*p), (QStringList{"880003", "880002"}));
    // In a call the row buttons do nothing.
    m_state.login.ctiState = 24;
    p->adsg_CallLogButtonClick(4, 0);
    QVERIFY(m_side.dials.isEmpty());
    QCOMPARE(m_side.autoWaitStops, 0);
    m_state.login.ctiState = 3;
    p->adsg_CallLogButtonClick(6, 0);
    QCOMPARE(m_side.dials.size(), 1);
    QCOMPARE(m_side.dials[0].dialNumber, QString("01055556666"));
  }

  // 501 asks once for all three views; after Yes the row buttons lose their pictures.
  void largeSearchAsksOnce() {
    loginAs("h01");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    auto p = makeView<TfrmCall_Log_MV36>();
    auto m = makeView<TfrmMissCall_Log_MV36>();
    QVERIFY(c && p && m);
    c->bOKClick();
    // Before confirmation, row buttons carry the "TEL" image property and no text. After Yes they
    // show "T" and "M" text with no image.
    QCOMPARE(c->cellButton(0, 6)->property("image").toString(), QString("TEL"));
    QVERIFY(c->cellButton(0, 6)->text().isEmpty());

    m_boxes->queueAnswer(IDNO);
    c->eRowLimet->setText("501");
    c->dtStart->setDate(HIST_DAY.addDays(-400));  // a declined search changes nothing
    c->bOKClick();
    QCOMPARE(m_boxes->boxes().size(), 1);
    const MsgBoxRequest ask = m_boxes->boxes()[0];
    QCOMPARE(ask.caption, QString("검색 안내"));
    QCOMPARE(ask.text, QString("조회 수가 너무 큽니다. \r\n\r\n그래도 검색하시겠습니까?") +
                           QString(14, ' ') + "\r\n");
    QCOMPARE(ask.flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL));
    QVERIFY(!m_state.history.largeSearchConfirmed);
    QCOMPARE(c->eNumOfResult->text(), QString("6"));

    c->dtStart->setDate(HIST_DAY);
    c->bOKClick();  // Yes
    QCOMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(m_state.history.largeSearchConfirmed);
    QCOMPARE(c->cellButton(0, 6)->text(), QString("T"));
    QVERIFY(!c->cellButton(0, 6)->property("image").isValid());
    QCOMPARE(c->cellButton(0, 13)->text(), QString("M"));
    // The other two views search with 9999 without a new box; the box count stays 2.
    for (TfrmCallHistory *v :
         {static_cast<TfrmCallHistory *>(p.get()), static_cast<TfrmCallHistory *>(m.get())}) {
      v->eRowLimet->setText("9999");
      v->bOKClick();
      QVERIFY(v->eNumOfResult->text().toInt() > 0);
    }
    // Once confirmed, an empty limit falls back to 1000 without asking, and the six rows return.
    c->eRowLimet->setText("");  // confirmed: an empty limit searches with 1000
    c->bOKClick();
    QCOMPARE(m_boxes->boxes().size(), 2);
    QCOMPARE(c->eNumOfResult->text(), QString("6"));
  }

  // Before any confirmation, an empty limit shows a box whose text contains "not a valid integer".
  // No statement is run, so the last statement's sql is empty.
  void emptyLimitBeforeConfirmation() {
    loginAs("h01");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    test::StatementLog statements;
    c->eRowLimet->setText("");
    c->bOKClick();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes()[0].text.contains("not a valid integer"));
    QVERIFY(statements.last("Belmora_Log_Calldata_result").sql.isEmpty());
    // The row limit takes digits only.
    QTest::keyClicks(c->eRowLimet, "1a2-3");
    QCOMPARE(c->eRowLimet->text(), QString("123"));
  }

  // The reject button: inbound rows only, only with reject_yn.
  void rejectButton_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<bool>("shown");
    QTest::newRow("reject_yn") << "h01" << true;
    QTest::newRow("no reject_yn") << "h02" << false;
  }
  void rejectButton() {
    QFETCH(QString, agent);
    QFETCH(bool, shown);
    loginAs(agent);
    auto c = makeView<TfrmCustomer_Log_MV36>();
    auto p = makeView<TfrmCall_Log_MV36>();
    QVERIFY(c && p);
    c->bOKClick();
    if (shown)
      QVERIFY(c->grid->columnWidth(12) >= 50);  // the design width, or what its header needs
    else
      QCOMPARE(c->grid->columnWidth(12), 0);
    QCOMPARE(c->grid->horizontalHeaderItem(12)->text(), shown ? QString("수신거부") : QString());
    for (int r = 0; r < c->grid->rowCount(); ++r) {
      const bool inbound = cell(*c, r, 4) == "I";
      // A reject button exists only on inbound rows ("I" in column 4), and only when the column is
      // shown.
      QCOMPARE(c->cellButton(r, 12) != nullptr, shown && inbound);
    }
    p->bOKClick();
    // In the personal view an outbound row has no reject button at column 10.
    if (agent == "h01") QCOMPARE(p->cellButton(rowOf(*p, test::OUT_OWN), 10), nullptr);
  }

  // The question shows the number as the row does (masked here); the reject
  // list gets the real one.
  void rejectInsert() {
    loginAs("h01");
    QVERIFY(sqlExec("DELETE FROM tb_reject_list WHERE comp_id = 'hst'"));
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    const int r = rowOf(*c, test::IN_OWN);
    m_boxes->queueAnswer(IDNO);
    QTest::mouseClick(c->cellButton(r, 12), Qt::LeftButton);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes()[0].caption, QString("안내"));
    QCOMPARE(m_boxes->boxes()[0].text,
             QString("전화번호 - \r\n\r\n   010999988**\r\n\r\n수신거부로 등록하시겠습니까?!! "));
    QVERIFY(m_boxes->boxes()[0].flags & MB_DEFBUTTON2);
    QVERIFY(sqlRows("SELECT ani_num FROM tb_reject_list WHERE comp_id = 'hst'").isEmpty());
    // The second click answers Yes (the default), giving a second question and then a success box:
    // three boxes in all. The stored row holds the raw caller, the dialled number and the agent.
    QTest::mouseClick(c->cellButton(r, 12), Qt::LeftButton);  // Yes
    QCOMPARE(m_boxes->boxes().size(), 3);
    QCOMPARE(m_boxes->boxes()[2].text, QString(" 수신거부가 등록되었습니다!!!"));
    const auto rows = sqlRows(
        "SELECT ani_num, dnis_num, agent_id FROM tb_reject_list "
        "WHERE comp_id = 'hst'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].text("ani_num"), QString("01099998888"));
    QCOMPARE(rows[0].text("dnis_num"), QString("0215880002"));
    QCOMPARE(rows[0].text("agent_id"), QString("h01"));
  }

  // Recording warnings: with rec_listen_an_msg off the first two confirmed
  // plays of another agent's call ask, with it on every play does, one's own never.
  void recordingWarnings_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<qint64>("call");
    QTest::addColumn<int>("warnings");  // for four plays
    QTest::newRow("other's, ask twice") << "h01" << qint64(test::IN_OTHER) << 2;
    QTest::newRow("own, never") << "h01" << qint64(test::IN_OWN) << 0;
    QTest::newRow("other's, ask every time") << "h02" << qint64(test::IN_OWN) << 4;
    QTest::newRow("own, never either") << "h02" << qint64(test::IN_OTHER) << 0;
  }
  void recordingWarnings() {
    QFETCH(QString, agent);
    QFETCH(qint64, call);
    QFETCH(int, warnings);
    loginAs(agent);
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    const int r = rowOf(*c, call);
    QVERIFY(c->cellButton(r, 4));
    // The recorder answers Yes by default, so all four clicks play, warned or not. Each play
    // carries the agent, their exten and the call number.
    for (int i = 0; i < 4; ++i) QTest::mouseClick(c->cellButton(r, 4), Qt::LeftButton);
    QCOMPARE(m_boxes->boxes().size(), warnings);
    if (warnings) {
      const MsgBoxRequest w = m_boxes->boxes()[0];
      QCOMPARE(w.caption, QString("경고- 안내"));
      QCOMPARE(w.text, QString("타 상담원 녹음내용 청취시 \r\n\r\n법적 모든 책임은 물을 수 "
                               "있습니다!! \r\n\r\n\r\n그래도 청취하시겠습니까? "));
      QCOMPARE(w.flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL));
    }
    const QString play = agent + "/" + m_state.login.exten + "/" + QString::number(call);
    QCOMPARE(m_side.plays, QStringList(4, play));
    // "X" stops the playback on the own phone.
    QTest::mouseClick(c->cellButton(r, 3), Qt::LeftButton);
    QCOMPARE(m_side.stops, QStringList{agent + "/" + m_state.login.exten});
  }

  // Answering No plays nothing and leaves otherRecordingPlays at 0, so only confirmed plays count.
  void recordingDeclined() {
    loginAs("h02");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    m_boxes->queueAnswer(IDNO);
    c->adsg_CustomerLogButtonClick(4, rowOf(*c, test::IN_OWN));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_side.plays.isEmpty());
    QCOMPARE(m_state.history.otherRecordingPlays, 0);
  }

  // The memo button: saved text reaches the grid and the database; Esc and
  // the close box save nothing; the apostrophe cannot be typed.
  void memoEditing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << "save" << true;
    QTest::newRow("cancel button") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
  }
  // The memo is preset through SQL so the dialog's starting text is known. The timer is armed
  // before the click and runs inside the memo window while the click is still being handled. The
  // values it captures are checked once the click returns.
  void memoEditing() {
    QFETCH(QString, how);
    QFETCH(bool, saved);
    loginAs("h01");
    QVERIFY(sqlExec("UPDATE cti_call_log SET con_memo = '배송 문의' WHERE call_no = :n",
                    {{"n", qint64(test::IN_OWN)}}));
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    const int r = rowOf(*c, test::IN_OWN);
    QString caption, before;
    QTimer::singleShot(0, this, [&] {
      TfrmMemo_MV36 *memo = TfrmMemo_MV36::instance();
      if (!memo) return;
      caption = memo->windowTitle();
      before = memo->Memo1->toPlainText();
      memo->Memo1->setFocus();
      memo->Memo1->moveCursor(QTextCursor::End);
      // The typed apostrophe is refused, so " it's ok" becomes " its ok" in the saved text.
      QTest::keyClicks(memo->Memo1, " it's ok");
      if (how == "save")
        QTest::mouseClick(memo->bOK, Qt::LeftButton);
      else if (how == "cancel")
        QTest::mouseClick(memo->bCancel, Qt::LeftButton);
      else if (how == "escape")
        QTest::keyClick(memo->Memo1, Qt::Key_Escape);
      else
        memo->close();
    });
    QTest::mouseClick(c->cellButton(r, 13), Qt::LeftButton);
    // The caption carries IN_OWN's call number, 880002.
    QCOMPARE(caption, QString("상담 내역 >> 접수번호 : 880002"));
    QCOMPARE(before, QString("배송 문의"));
    QTRY_VERIFY(!TfrmMemo_MV36::instance());  // it frees itself
    // The grid cell and the database row must agree: the new text only after saving, and the old
    // text for every other way of closing.
    const QString expected = saved ? QString("배송 문의 its ok") : QString("배송 문의");
    QCOMPARE(cell(*c, r, 13), expected);
    const auto rows = sqlRows("SELECT con_memo FROM cti_call_log WHERE call_no = :n",
                              {{"n", qint64(test::IN_OWN)}});
    QCOMPARE(rows.value(0).text("con_memo"), expected);
  }

  // A period with no calls leaves one blank row. It has 16 empty cells and no buttons, the count
  // is 0, and the caller list holds only the empty first item.
  void noRows() {
    loginAs("h01");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    QVERIFY(c->grid->rowCount() > 1);
    c->dtStart->setDate(HIST_DAY.addDays(-30));
    c->dtEnd->setDate(HIST_DAY.addDays(-29));
    c->bOKClick();
    QCOMPARE(c->grid->rowCount(), 1);
    for (int col = 0; col < 16; ++col) QCOMPARE(cell(*c, 0, col), QString());
    QVERIFY(!c->cellButton(0, 6));
    QCOMPARE(c->eNumOfResult->text(), QString("0"));
    QCOMPARE(items(c->cbCall_ID), QStringList{""});
  }

  // The database out of reach: a message, and the grid keeps its rows.
  void databaseDown() {
    loginAs("h01");
    auto c = makeView<TfrmCustomer_Log_MV36>();
    QVERIFY(c);
    c->bOKClick();
    const QStringList before = callNumbers(*c);
    const QByteArray old = qgetenv("QV_DB_PORT");
    qputenv("QV_DB_PORT", QByteArray::number(test::closedPort()));
    c->bOKClick();
    qputenv("QV_DB_PORT", old);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes()[0].text, QString("DB 연결 ERROR......"));
    QCOMPARE(callNumbers(*c), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);  // the normal cursor is back
  }

  // The view shown with the console's period set from the history button.
  void periodAndShow() {
    loginAs("h01");
    TfrmCustomer_Log_MV36 v(links());
    const QDateTime from(QDate(2025, 6, 9), QTime(15, 0)), to(QDate(2025, 6, 10), QTime(15, 0));
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCOMPARE(v.dtEnd->date(), QDate::currentDate());  // show: yesterday to today
    QCOMPARE(v.dtStart->date(), QDate::currentDate().addDays(-1));
    v.setPeriod(from, to);
    QCOMPARE(v.dtStart->date(), from.date());
    QCOMPARE(v.dtEnd->date(), to.date());
    QCOMPARE(v.grid->columnCount(), 16);
    QCOMPARE(v.grid->horizontalHeaderItem(3)->text(), QString("호인입시간(전화건시간)"));
    // The default limit is 200 and no call type is chosen at first (index -1).
    QCOMPARE(v.eRowLimet->text(), QString("200"));
    QCOMPARE(v.cbCallType->currentIndex(), -1);
  }
};

QTEST_MAIN(tst_history_views)
#include "tst_history_views.moc"
