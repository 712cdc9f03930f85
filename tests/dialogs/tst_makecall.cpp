// The outbound dial dialog on X against the fixture database: what it leaves
// for the console on "OK", the caller-ID refusals, the hot numbers (load,
// Ctrl+digit from any window of the application, save), the service search,
// the number taken from the clipboard or the window under the pointer, the
// Enter-key option and the saved place.
// Its rows live under their own company key (mc52), agent "agentmc".
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/uMakeCall.h"
#include "platform/messages.h"
#include "platform/widgets/HotSpotImage.h"
#include "tests/data/DataTestDb.h"
#include "tests/dialogs/PopupTestDb.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using qv::test::sqlExec;
using qv::test::sqlRows;

namespace {

// Company key that owns every fixture row this test writes; setup deletes hot numbers and tenant
// rows by this key, so no other test may share it.
const QString KEY = QStringLiteral("mc52");
const QString AGENT = QStringLiteral("agentmc");
// Registry root for the console's stored values: the caller ID last tried, the login options and
// the window place are all read and written under it.
const QString REG_ROOT = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
const QString REG_LOCATION = REG_ROOT + QStringLiteral("\\Location");

// Inserts one hot-number row for AGENT under KEY with an empty etc column; returns false when the
// statement fails, and init turns that into a test failure through QVERIFY.
bool addHotNumber(int key, const QString &phone, const QString &name, const QString &callback) {
  return sqlExec(
      "INSERT INTO ag_agent_hotnumber (comp_id, agent_id, hotkey, phoneno, name, callback, etc) "
      "VALUES (:k, :a, :h, :p, :n, :c, '')",
      {{"k", KEY}, {"a", AGENT}, {"h", key}, {"p", phone}, {"n", name}, {"c", callback}});
}

// Sends a key press with modifiers to a widget as the window system would.
void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods) {
  QTest::keyClick(w, key, mods);
}

}  // namespace

// Drives TfrmMakeCall_MV36 only through its Links callbacks. The fields hold what those callbacks
// record, so a test can still check them after the dialog has deleted itself.
class TestMakeCall : public QObject {
  Q_OBJECT

  ConsoleState m_state;
  // Data module the dialog reads hot numbers and services from; it is logged in once in
  // initTestCase and kept for every test.
  std::unique_ptr<TdmMySql_MV36> m_dm;
  QStringList m_log;
  // Counts calls to the closed link. Accepting and the close hot spot must each raise it exactly
  // once; Esc must not raise it.
  int m_closedCalls = 0;
  // Returned by the historyOpen link; it decides whether closing clears the console's mode text
  // (acceptSetsTheDialValues) or keeps it (placeAndClose).
  bool m_historyOpen = false;
  // Returned by the textUnderPointer link in place of the platform lookup, and used when the dial
  // option is 2.
  QString m_pointerText;
  std::unique_ptr<qv::test::MsgBoxRecorder> m_boxes;

  // Builds the dialog as the console does: it wires every link to this test's state, sets the
  // caller ID, then shows the dialog. The dialog is heap-allocated and not owned here; it either
  // frees itself after accepting or is rejected by closeAll. An empty cid leaves eCID blank.
  TfrmMakeCall_MV36 *open(const QString &cid = QString()) {
    TfrmMakeCall_MV36::Links links;
    links.log = [this](const QString &t) { m_log << t; };
    links.dataModule = m_dm.get();
    links.historyOpen = [this] { return m_historyOpen; };
    links.textUnderPointer = [this] { return m_pointerText; };
    links.closed = [this](TfrmMakeCall_MV36 *) { ++m_closedCalls; };
    // The console's call controls keep the mode text; here the test does.
    links.setModeText = [this](const QString &m) { m_state.modeText = m; };
    // So do the dial values and the caller ID last tried (with its stored copy).
    links.setDialValues = [this](const DialValues &dial) { m_state.dial = dial; };
    // Writes both the registry value and the in-memory setting, so a test may check either one.
    links.setLastTryCid = [this](const QString &cid) {
      Reg_WriteString(REG_ROOT + "\\OutboundCID", "LAST_TRY_CID", cid);
      m_state.settings.lastTryCid = cid;
    };
    auto *d = new TfrmMakeCall_MV36(m_state, links);
    // eCID is filled before show, so the code that runs on show already sees the caller ID.
    d->eCID->setText(cid);
    d->show();
    return d;
  }

  // Rejects every dial dialog still on screen, then flushes deferred deletes. The next test
  // therefore starts with no dialog alive and nothing left to catch Ctrl+digit.
  void closeAll() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<TfrmMakeCall_MV36 *>(w)) d->reject();
    // Without this flush, dialogs scheduled with deleteLater would live until the event loop next
    // runs, and QPointer checks in the next test could still see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Texts of the boxes recorded since the last init, in the order they were raised.
  QStringList boxTexts() const {
    QStringList out;
    for (const MsgBoxRequest &b : m_boxes->boxes()) out << b.text;
    return out;
  }

 private slots:
  // Runs once. It isolates the environment, points the login and the data module at the test
  // database under KEY, wipes the tenant and its hot numbers, and adds three services. Those
  // services fill the caller-ID drop-down and the service grid used later.
  void initTestCase() {
    qv::test::isolate();
    m_state.login.serverIp = qv::test::dbHost();
    m_state.login.compKey = KEY;
    m_state.login.agentId = AGENT;
    m_state.login.compCode = QStringLiteral("DEMO");
    m_dm = std::make_unique<TdmMySql_MV36>();
    m_dm->setLogin({AGENT, "x", "DEMO", qv::test::dbHost()});
    m_dm->setCompanyKey(KEY);

    namespace pt = qv::test::popup;
    // The tenant is cleared before the services are added, so rows left by an earlier run are not
    // duplicated.
    QVERIFY(pt::clearTenant(KEY));
    QVERIFY(sqlExec("DELETE FROM ag_agent_hotnumber WHERE comp_id = :k", {{"k", KEY}}));
    QVERIFY(
        pt::addService(KEY, "7201", "0318881001", "1588-7201", "퀵서비스 접수", "", "N", "", "0"));
    QVERIFY(pt::addService(KEY, "7202", "0318881002", "1588-7202", "대리운전", "", "N", "", "0"));
    QVERIFY(
        pt::addService(KEY, "7203", "0318881003", "02-555-7203", "퀵 배송 본부", "", "N", "", "0"));
    m_boxes = std::make_unique<qv::test::MsgBoxRecorder>();
  }

  // Resets the state for each test: log, boxes, counters, dial values, settings and mode text. It
  // then restores exactly three hot numbers (keys 1, 3 and 9, so 2 and 4 to 8 stay empty), clears
  // the saved option, reloads the services and empties the clipboard.
  void init() {
    m_log.clear();
    m_boxes->clear();
    m_closedCalls = 0;
    m_historyOpen = false;
    m_pointerText.clear();
    m_state.dial = DialValues{};
    m_state.settings = ConsoleSettings{};
    m_state.modeText = MODE_MAKE_CALL;
    m_state.login.compCode = QStringLiteral("DEMO");
    QVERIFY(sqlExec("DELETE FROM ag_agent_hotnumber WHERE comp_id = :k", {{"k", KEY}}));
    QVERIFY(addHotNumber(1, "010-5555-0001", "홍길동", "1588-7201"));
    QVERIFY(addHotNumber(3, "0215550003", "김영희", ""));
    QVERIFY(addHotNumber(9, "0319990009", "끝번호", "1588-7202"));
    // MakeCallOption is cleared so that placeAndClose can show the dialog writes it on close.
    Reg_WriteString(REG_LOCATION, "MakeCallOption", "");
    // Reloads the services from the database and drops any directory a previous test published.
    serviceDirectory().renew();
    // An empty clipboard keeps a dial number from being taken from text left by an earlier test.
    QGuiApplication::clipboard()->clear();
  }
  void cleanup() { closeAll(); }

  // Every label's text fits its label in this desktop's font.
  void labelsFit() {
    QPointer<TfrmMakeCall_MV36> d = open();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QStringList cut;
    for (QLabel *l : d->findChildren<QLabel *>()) {
      // Only labels that are shown, not empty and not word-wrapped are measured; a wrapped label
      // may be narrower than its one-line text.
      if (l->text().isEmpty() || !l->isVisibleTo(d) || l->wordWrap()) continue;
      // Compares the one-line pixel width in the label's own font with its content rectangle; each
      // overflow is listed as objectName=text.
      if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
        cut << l->objectName() + "=" + l->text();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
  }

  // "OK": digits of the number (the field too), the caller ID's digits, its
  // text to LAST_TRY_CID, the default caller ID cleared.
  void acceptSetsTheDialValues() {
    // A number with a dash and a space, which accepting must reduce to digits: "010-1234 5678"
    // becomes "01012345678".
    m_state.dial.showNumber = QStringLiteral("010-1234 5678");
    m_state.dial.defaultCid = QStringLiteral("0299998888");
    QPointer<TfrmMakeCall_MV36> d = open(QStringLiteral("02-1234-5678"));
    QCOMPARE(d->eDialNum->text(), QString("010-1234 5678"));
    QCOMPARE(d->windowTitle(), QString("전화걸기 >> 010-1234 5678"));
    // The hidden mirror starts with the console's dial number.
    QCOMPARE(d->eDialNum_Org->text(), QString(""));
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    d->bMakeCall->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(m_boxes->boxes().size(), 0);
    // showNumber, dialNumber and lastDialNumber all get the digits-only form, and dialCid turns
    // "02-1234-5678" into "0212345678".
    QCOMPARE(m_state.dial.showNumber, QString("01012345678"));
    QCOMPARE(m_state.dial.dialNumber, QString("01012345678"));
    QCOMPARE(m_state.dial.dialCid, QString("0212345678"));
    QCOMPARE(m_state.dial.lastDialNumber, QString("01012345678"));
    QVERIFY(m_state.dial.defaultCid.isEmpty());
    // The registry keeps the caller ID as typed, dashes included, unlike dialCid.
    QCOMPARE(Reg_ReadString(REG_ROOT + "\\OutboundCID", "LAST_TRY_CID"), QString("02-1234-5678"));
    QCOMPARE(m_closedCalls, 1);
    QCOMPARE(m_state.modeText, QString());  // cleared: no history panel open
    // Runs the deferred delete the dialog scheduled on accept, so the QPointer below can see it
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(d.isNull());  // frees itself
  }

  // A refused caller ID: the box, eCID emptied, the dialog stays, nothing set.
  void refusedCallerId_data() {
    // Each row gives the company code, the shown number, the caller ID, and the expected box text
    // and caption. "no number" and "no cid" fail the input checks; the other rows fail a caller-ID
    // rule, and their text carries the code MakeCall_CIDError returns.
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Refusal text with its %1 code; the trailing spaces are part of the expected text.
    const QString e = QStringLiteral("발신(CID) 번호는 사용할 수 없는 번호 입니다. %1!!   ");
    // " - " holds no digit, so the number counts as missing.
    QTest::newRow("no number") << "DEMO"
                               << " - "
                               << "0212345678" << MAKECALL_NO_NUMBER << MAKECALL_INPUT_ERROR;
    QTest::newRow("no cid") << "DEMO"
                            << "0101234"
                            << "" << MAKECALL_NO_CID << MAKECALL_INPUT_ERROR;
    // A mobile caller ID for a company outside the exempt codes gives code 2.
    QTest::newRow("mobile cid, other company") << "DEMO"
                                               << "0212345678"
                                               << "010-1234-5678" << e.arg(2) << MAKECALL_CID_ERROR;
    // Lowercase "mv36" still counts as exempt, yet a 050 caller ID is refused for it with code 44.
    QTest::newRow("050 for an exempt company")
        << "mv36"
        << "0212345678"
        << "050-1234-5678" << e.arg(44) << MAKECALL_CID_ERROR;
    // An exempt company's 8-prefixed caller ID of four digits gives code 3.
    QTest::newRow("8123 exempt") << "MV408215"
                                 << "0212345678"
                                 << "8123" << e.arg(3) << MAKECALL_CID_ERROR;
    // "--" holds no digit, so it is refused with the same code 1 as an empty caller ID for DEMO.
    QTest::newRow("dashes only") << "DEMO"
                                 << "0212345678"
                                 << "--" << e.arg(1) << MAKECALL_CID_ERROR;
  }
  void refusedCallerId() {
    QFETCH(QString, company);
    QFETCH(QString, number);
    QFETCH(QString, cid);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    // The company code selects the caller-ID rule set that MakeCall_CIDError applies.
    m_state.login.compCode = company;
    m_state.dial.showNumber = number;
    QPointer<TfrmMakeCall_MV36> d = open(cid);
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    d->bMakeCall->click();
    QCOMPARE(m_boxes->boxes().size(), 1);
    const MsgBoxRequest b = m_boxes->boxes().first();
    QCOMPARE(b.text, text);
    QCOMPARE(b.caption, caption);
    // Every refusal in this table is raised with the same box flags.
    QCOMPARE(b.flags, 0x1030u);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(d->isVisible());
    // Only caller-ID refusals empty eCID; input errors leave it as it was.
    if (caption == MAKECALL_CID_ERROR) QVERIFY(d->eCID->text().isEmpty());
    // Nothing reached the console, so the dial values stay as init set them.
    QVERIFY(m_state.dial.dialNumber.isEmpty());
    QVERIFY(m_state.dial.dialCid.isEmpty());
  }

  // The hot numbers go to the rows of their keys; a click fills the fields.
  void hotNumbersLoadAndClick() {
    QPointer<TfrmMakeCall_MV36> d = open(QStringLiteral("0311112222"));
    // Grid rows are indexed by hot key: row 1 is "Ctrl + 1" and row 9 is "Ctrl + 9".
    QCOMPARE(d->dialCell(1, 0), QString("Ctrl + 1"));
    QCOMPARE(d->dialCell(9, 0), QString("Ctrl + 9"));
    QCOMPARE(d->dialCell(1, 1), QString("010-5555-0001"));
    QCOMPARE(d->dialCell(1, 2), QString("홍길동"));
    QCOMPARE(d->dialCell(1, 3), QString("1588-7201"));
    // Key 2 has no row in the table, so its number cell is empty.
    QCOMPARE(d->dialCell(2, 1), QString());
    QCOMPARE(d->dialCell(3, 1), QString("0215550003"));
    QCOMPARE(d->dialCell(9, 2), QString("끝번호"));
    // The caller-ID drop-down: the default item, then the company's services.
    QCOMPARE(d->ccbCallBack_List->model()->index(0, 1).data().toString(), QString("기본 발신번호"));
    QCOMPARE(d->ccbCallBack_List->count(), 4);

    // Key 3's hot number has an empty callback, so eCID keeps the text it was opened with.
    d->Hotkey_Input_Display(3);  // no caller ID: eCID keeps its text
    QCOMPARE(d->eDialNum->text(), QString("0215550003"));
    QCOMPARE(d->eCID->text(), QString("0311112222"));
    QCOMPARE(d->cbHotKey->currentText(), QString("Ctrl + 3"));
    QCOMPARE(d->ePersonName->text(), QString("김영희"));
    d->Hotkey_Input_Display(1);
    QCOMPARE(d->eCID->text(), QString("1588-7201"));
    QCOMPARE(d->ePersonPhone->text(), QString("010-5555-0001"));
    // Choosing key 1 also selects the drop-down item whose column 0 equals that key's callback,
    // 1588-7201.
    QCOMPARE(d->ccbCallBack_List->currentIndex() >= 0, true);
    QCOMPARE(d->ccbCallBack_List->model()
                 ->index(d->ccbCallBack_List->currentIndex(), 0)
                 .data()
                 .toString(),
             QString("1588-7201"));
  }

  // Ctrl+digit in any window of the application while the dialog exists.
  void ctrlDigitFromAnyWindow_data() {
    // An empty box column means the call is dialled with the digits-only number and caller ID
    // given; otherwise it is the expected box text. Key 3 has no callback, so eCID's
    // "02-1234-5678" is dialled as 0212345678. Key 5 has no row, so it gives MAKECALL_NO_NUMBER.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("box");  // empty: dialled
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cid");
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << false << ""
                            << "01055550001"
                            << "15887201";
    // Ctrl with a keypad digit acts like the main-row digit: key 9's callback 1588-7202 is dialled
    // as 15887202.
    QTest::newRow("Ctrl+keypad 9") << int(Qt::Key_9) << true << ""
                                   << "0319990009"
                                   << "15887202";
    QTest::newRow("Ctrl+3 keeps eCID") << int(Qt::Key_3) << false << ""
                                       << "0215550003"
                                       << "0212345678";
    QTest::newRow("Ctrl+5 empty row") << int(Qt::Key_5) << false << MAKECALL_NO_NUMBER << ""
                                      << "";
  }
  void ctrlDigitFromAnyWindow() {
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, box);
    QFETCH(QString, number);
    QFETCH(QString, cid);
    QPointer<TfrmMakeCall_MV36> d = open(QStringLiteral("02-1234-5678"));
    // An ordinary top-level widget of the same application, used to show the dialog sees keys sent
    // to other windows.
    QLineEdit elsewhere;  // another window of the application
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (keypad) mods |= Qt::KeypadModifier;
    press(&elsewhere, Qt::Key(key), mods);
    // The digit never reached the line edit, so the dialog consumed it.
    QVERIFY(elsewhere.text().isEmpty());  // the key went to the dialog
    if (box.isEmpty()) {
      QCOMPARE(accepted.count(), 1);
      QCOMPARE(m_state.dial.dialNumber, number);
      QCOMPARE(m_state.dial.dialCid, cid);
    } else {
      QCOMPARE(boxTexts(), QStringList{box});
      QCOMPARE(accepted.count(), 0);
    }
    // Other keys pass on unchanged.
    if (d) {
      // Plain digits and Ctrl+A must reach the line edit; only "12" appears because Ctrl+A inserts
      // no text.
      QTest::keyClicks(&elsewhere, "12");
      press(&elsewhere, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(elsewhere.text(), QString("12"));
    }
  }

  // After the dialog is gone Ctrl+digit is an ordinary key again.
  void ctrlDigitAfterClose() {
    // Rejects the dialog at once and flushes the deletion, so it is destroyed before the key is
    // sent.
    open()->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLineEdit elsewhere;
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::keyClick(&elsewhere, Qt::Key_1, Qt::ControlModifier);
    // No box and no dial value, so nothing handled Ctrl+1.
    QCOMPARE(m_boxes->boxes().size(), 0);
    QVERIFY(m_state.dial.dialNumber.isEmpty());
  }

  // "  수정" saves the hot number of the chosen key and reloads the grid.
  void saveHotNumber() {
    QPointer<TfrmMakeCall_MV36> d = open();
    // Number and name are given with spaces around them, to check they are trimmed when saved.
    d->ePersonPhone->setText(QStringLiteral(" 010-7777-0004 "));
    d->ePersonName->setText(QStringLiteral(" 새 고객 "));
    // No key is chosen in cbHotKey, so the click writes nothing, as the query for key 4 confirms.
    d->bDialList_Save->click();  // no key chosen: nothing
    QCOMPARE(sqlRows("SELECT hotkey FROM ag_agent_hotnumber WHERE comp_id = :k AND hotkey = 4",
                     {{"k", KEY}})
                 .size(),
             0);
    // Combo index 3 is saved as hotkey 4 below, so index i stands for key i + 1.
    d->cbHotKey->setCurrentIndex(3);
    // The saved callback is column 0 of the chosen drop-down item, read here to compare against.
    d->ccbCallBack_List->setCurrentIndex(2);
    const QString chosen = d->ccbCallBack_List->model()->index(2, 0).data().toString();
    d->bDialList_Save->click();
    const auto rows = sqlRows(
        "SELECT phoneno, name, callback FROM ag_agent_hotnumber WHERE comp_id = :k AND agent_id "
        "= :a AND hotkey = 4",
        {{"k", KEY}, {"a", AGENT}});
    QCOMPARE(rows.size(), 1);
    // " 010-7777-0004 " is stored as "010-7777-0004" and " 새 고객 " as "새 고객".
    QCOMPARE(rows[0].text("phoneno"), QString("010-7777-0004"));
    QCOMPARE(rows[0].text("name"), QString("새 고객"));
    QCOMPARE(rows[0].text("callback"), chosen);
    // The grid is reloaded after saving, so row 4 at once shows the new number.
    QCOMPARE(d->dialCell(4, 1), QString("010-7777-0004"));
    // Saving the same key again updates the row.
    d->ePersonName->setText(QStringLiteral("고친 이름"));
    // A second save for key 4 updates the single existing row instead of adding another.
    d->bDialList_Save->click();
    QCOMPARE(sqlRows("SELECT name FROM ag_agent_hotnumber WHERE comp_id = :k AND hotkey = 4",
                     {{"k", KEY}})
                 .value(0)
                 .text("name"),
             QString("고친 이름"));
    QCOMPARE(d->dialCell(4, 2), QString("고친 이름"));
  }

  // The caller-ID grid: the directory's services sorted by name; the search
  // by name or number; a click copies the number, a double click accepts.
  void serviceListAndSearch() {
    // A published two-entry directory replaces the renewed one for this dialog; the grid lists it
    // sorted by name, so "가나 서비스" comes before "하나 서비스".
    auto dir = std::make_shared<TMyCollection>();
    dir->AddParameter("1", "0311", "15880003", "하나 서비스", "", "N", "", 0, "", "0311");
    dir->AddParameter("2", "0312", "15880001", "가나 서비스", "", "N", "", 0, "", "0312");
    serviceDirectory().publish(dir);
    QPointer<TfrmMakeCall_MV36> d = open();
    QCOMPARE(d->cidCell(1, 0), QString("가나 서비스"));
    QCOMPARE(d->cidCell(2, 1), QString("15880003"));
    // cidRowCount and cidCell count one more row than there are services: two services give 3, and
    // data starts at cidCell row 1.
    QCOMPARE(d->cidRowCount(), 3);

    // The name search goes to the database services, not the published directory: "퀵" matches two
    // of them, listed in name order.
    d->eServiceName->setText(QStringLiteral("퀵"));
    QTest::keyClick(d->eServiceName, Qt::Key_Return);
    QCOMPARE(d->cidRowCount(), 3);
    QCOMPARE(d->cidCell(1, 0), QString("퀵 배송 본부"));
    QCOMPARE(d->cidCell(2, 0), QString("퀵서비스 접수"));
    d->eServiceName->clear();
    // The name field is cleared first so that the search goes by number; both Enter and Return
    // start it, and "7202" matches only 1588-7202.
    d->eServiceNo->setText(QStringLiteral("7202"));
    QTest::keyClick(d->eServiceNo, Qt::Key_Enter);
    QCOMPARE(d->cidRowCount(), 2);
    QCOMPARE(d->cidCell(1, 1), QString("1588-7202"));
    // A text with no match leaves the grid with one empty data row.
    d->eServiceNo->setText(QStringLiteral("없는번호"));
    QTest::keyClick(d->eServiceNo, Qt::Key_Return);
    QCOMPARE(d->cidRowCount(), 2);  // none: the grid keeps one empty row
    QCOMPARE(d->cidCell(1, 0), QString());

    d->eServiceNo->setText(QStringLiteral("555"));
    QTest::keyClick(d->eServiceNo, Qt::Key_Return);
    // Emits the grid's signal directly; row 0 here is the single "555" hit that cidCell shows as
    // row 1.
    emit d->adsg_CIDList->cellClicked(0, 0);
    QCOMPARE(d->eCID->text(), QString("02-555-7203"));
    d->eDialNum->setText(QStringLiteral("0101112222"));
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    // The double click accepts with the eCID set by the single click; "02-555-7203" is dialled as
    // 025557203.
    emit d->adsg_CIDList->cellDoubleClicked(0, 1);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(m_state.dial.dialCid, QString("025557203"));
  }

  // Taking a number: clipboard (mode 1), window under the pointer (mode 2),
  // none (3); again on message 101424.
  void takeNumber_data() {
    // Mode 1 reads the clipboard, 2 the text under the pointer, and 3 takes nothing when the
    // dialog opens. A text gives a number only with at least 8 digits: "1234" and "555-1234" give
    // nothing, while "T: 1588 1004" gives 15881004.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("taken");  // empty: nothing taken
    QTest::newRow("clipboard 4 digits") << 1 << "1234"
                                        << "";
    QTest::newRow("clipboard mobile with dashes") << 1 << "010-9876-5432"
                                                  << "01098765432";
    QTest::newRow("pointer 8 digits") << 2 << "T: 1588 1004"
                                      << "15881004";
    QTest::newRow("pointer 7 digits") << 2 << "555-1234"
                                      << "";
    QTest::newRow("hotkey only") << 3 << "010-9876-5432"
                                 << "";
  }
  void takeNumber() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, taken);
    // dialOption picks where a taken number comes from.
    m_state.settings.dialOption = mode;
    // Distinct start values show which fields a taken number overwrites; with nothing taken the
    // field shows showNumber and the mirror shows dialNumber.
    m_state.dial.showNumber = QStringLiteral("0200000000");
    m_state.dial.dialNumber = QStringLiteral("0200000001");
    m_state.dial.lastDialNumber = QStringLiteral("before");
    if (mode == 1)
      QGuiApplication::clipboard()->setText(text);
    else
      m_pointerText = text;
    QPointer<TfrmMakeCall_MV36> d = open();
    const QString expected = taken.isEmpty() ? QStringLiteral("0200000000") : taken;
    QCOMPARE(d->eDialNum->text(), expected);
    QCOMPARE(d->eDialNum_Org->text(), taken.isEmpty() ? QString("0200000001") : taken);
    // A taken number is written into the console's lastDialNumber and dialNumber as soon as the
    // dialog opens, before any accept.
    QCOMPARE(m_state.dial.lastDialNumber, taken.isEmpty() ? QString("before") : taken);
    QCOMPARE(m_state.dial.dialNumber, taken.isEmpty() ? QString("0200000001") : taken);

    // 101424 takes a number again.
    d->eDialNum->setText(QStringLiteral("1"));
    if (mode == 1)
      QGuiApplication::clipboard()->setText(QStringLiteral("031-222-3333"));
    else
      m_pointerText = QStringLiteral("031-222-3333");
    // Sends the take-number message to the dialog's native handle; "031-222-3333" gives
    // 0312223333.
    sendMessage(d->handle(), MSG_MAKECALL_TAKE_NUMBER);
    QCOMPARE(d->eDialNum->text(), mode == 3 ? QString("1") : QString("0312223333"));
  }

  // Mode 2 without a hook reads the window of this application under the pointer.
  void takeNumberFromOwnWindowUnderPointer() {
    // A frameless window holding a number among other text, placed where the pointer can rest on
    // it.
    QLineEdit field(QStringLiteral("고객 번호 010-4444-5555"));
    field.setWindowFlag(Qt::FramelessWindowHint);
    field.setGeometry(600, 500, 240, 30);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Moves the real cursor into the field; QTRY waits until widgetAt reports the field, because
    // the window system may lag.
    QCursor::setPos(field.mapToGlobal(QPoint(20, 15)));
    QTRY_COMPARE(QApplication::widgetAt(QCursor::pos()), &field);
    m_state.settings.dialOption = 2;
    // Default Links leave textUnderPointer unset, so the dialog falls back to its own lookup.
    TfrmMakeCall_MV36::Links links;  // no textUnderPointer: the platform's
    auto *d = new TfrmMakeCall_MV36(m_state, links);
    // Moved to the corner so the dialog does not cover the field under the pointer.
    d->move(0, 0);
    d->show();
    // "고객 번호 010-4444-5555" gives 01044445555.
    QCOMPARE(d->eDialNum->text(), QString("01044445555"));
    d->reject();
  }

  // The Enter-key option: saved by "  수정", used by the next dialog.
  void enterKeyOption() {
    {
      // First dialog: the default option 1 is checked. Choosing option 3 on page 2 and saving
      // writes it to the registry and the settings, then switches back to page 0.
      QPointer<TfrmMakeCall_MV36> d = open();
      QVERIFY(d->RadioButton1->isChecked());
      d->AdvOfficePager2->setCurrentIndex(2);
      d->RadioButton3->setChecked(true);
      d->bOption_Save->click();
      QCOMPARE(d->AdvOfficePager2->currentIndex(), 0);
      // Saved under LoginInfo as MakeCall_Option, apart from the Location values.
      QCOMPARE(Reg_ReadInteger(REG_ROOT + "\\LoginInfo", "MakeCall_Option"), 3);
      QCOMPARE(m_state.settings.makeCallOption, 3);
      d->reject();
    }
    // The second dialog reads option 3 back from the settings.
    QPointer<TfrmMakeCall_MV36> d = open(QStringLiteral("0212345678"));
    QVERIFY(d->RadioButton3->isChecked());
    // The window must be active for Return to reach eDialNum as a real key press.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.data()));
    d->AdvOfficePager2->setCurrentIndex(1);
    d->eDialNum->setFocus();
    d->eDialNum->setText(QStringLiteral("0101231234"));
    QSignalSpy accepted(d.data(), &QDialog::accepted);
    // With option 3, Return on page 1 switches to page 0 and moves the focus to eServiceNo without
    // dialling.
    QTest::keyClick(d->eDialNum, Qt::Key_Return);
    QCOMPARE(d->AdvOfficePager2->currentIndex(), 0);
    // The focus change may arrive through a queued event, hence QTRY.
    QTRY_VERIFY(d->eServiceNo->hasFocus());
    QCOMPARE(accepted.count(), 0);
    // Option 1 dials on Enter; an empty number does nothing.
    m_state.settings.makeCallOption = 1;
    d->eDialNum->clear();
    // Return with an empty number under option 1 neither dials nor raises a box.
    QTest::keyClick(d->eDialNum, Qt::Key_Return);
    QCOMPARE(m_boxes->boxes().size(), 0);
    d->eDialNum->setText(QStringLiteral("0101231234"));
    QTest::keyClick(d->eDialNum, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
  }

  // Closing saves the place; the next dialog opens there. With the history
  // panel open the console's mode text stays.
  void placeAndClose() {
    QPointer<TfrmMakeCall_MV36> d = open();
    d->move(123, 77);
    QTRY_COMPARE(d->pos(), QPoint(123, 77));
    // Esc neither closes the dialog nor reports it closed.
    QTest::keyClick(d->eDialNum, Qt::Key_Escape);  // not a way out
    QVERIFY(d->isVisible());
    QCOMPARE(m_closedCalls, 0);
    // Set before closing, so the console's mode text is kept instead of cleared.
    m_historyOpen = true;
    // The first hot spot of HotSpotImage1 is the close spot; clicking it rejects the dialog.
    d->HotSpotImage1->hotSpotClick(d->HotSpotImage1->hotSpots().first());  // "종료"
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(m_state.modeText, MODE_MAKE_CALL);
    // After a move to (123, 77), MakeCallX holds 77 and MakeCallY holds 123; reopening still
    // restores (123, 77), so reading uses the same pairing.
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "MakeCallX"), 77);
    QCOMPARE(Reg_ReadInteger(REG_LOCATION, "MakeCallY"), 123);
    // MakeCallOption, cleared in init, is written as "2" on close.
    QCOMPARE(Reg_ReadString(REG_LOCATION, "MakeCallOption"), QString("2"));
    QCOMPARE(m_closedCalls, 1);
    QPointer<TfrmMakeCall_MV36> again = open();
    // The next dialog opens at the saved place with the fixed WIDTH by HEIGHT size.
    QCOMPARE(again->pos(), QPoint(123, 77));
    QCOMPARE(again->size(), QSize(TfrmMakeCall_MV36::WIDTH, TfrmMakeCall_MV36::HEIGHT));
  }

  // Screenshot for the README.
  void screenshot() {
    // A published directory and a caller ID give a filled-in dialog. It is opened before the skip,
    // so cleanup still closes it when no directory is set.
    m_state.dial.showNumber = QStringLiteral("01055550001");
    auto dir = std::make_shared<TMyCollection>();
    dir->AddParameter("7201", "0318881001", "15887201", "퀵서비스 접수", "", "N", "", 0, "",
                      "1001");
    dir->AddParameter("7202", "0318881002", "15887202", "대리운전", "", "N", "", 0, "", "1002");
    serviceDirectory().publish(dir);
    QPointer<TfrmMakeCall_MV36> d = open(QStringLiteral("15887201"));
    QVERIFY(QTest::qWaitForWindowExposed(d.data()));
    const QString out = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (out.isEmpty()) QSKIP("QV_SCREENSHOT_DIR not set");
    QVERIFY(d->grab().save(out + "/makecall.png"));
    // Page 1 holds the hot numbers and is grabbed second.
    d->AdvOfficePager2->setCurrentIndex(1);
    QVERIFY(d->grab().save(out + "/makecall-hotnumbers.png"));
  }
};

// QTEST_MAIN creates a QApplication, which the widgets, clipboard and cursor all need.
QTEST_MAIN(TestMakeCall)
#include "tst_makecall.moc"
