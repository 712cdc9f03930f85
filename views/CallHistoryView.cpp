/*
 * Builds the call-history search form shared by three kinds (customer, call and missed calls),
 * together with the per-kind rule functions it uses. History_Rules selects a rule set whose
 * layout, headers, widths, procedure and cell filler the free History_ functions expose. A search
 * runs bOKClick, then pro_Search_cnt (a one-time confirmation for large limits, remembered in
 * shared state), then SELECT_CTI_Call_Log. That last step turns the panel into bound parameters,
 * runs the kind's procedure on the login's server and fills the grid row by row with cells,
 * buttons and caller and DNIS choices. Group and agent ids are stored when the user activates a
 * choice and are read at search time.
 */
#include "views/CallHistoryView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Clock.h"
#include "common/uGlobal.h"
#include "common/uUtil.h"
#include "data/uDB_Combo.h"
#include "data/uDB_Query.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"
#include "platform/widgets/ColumnWidths.h"
#include "platform/widgets/FieldLabel.h"
#include "views/HistoryKindRules.h"

namespace qv {

namespace {

// The "all" caption. History_Chosen treats it like no choice at all.
const QString ALL = QStringLiteral("(전체)");
const QString IN_CALLS = QStringLiteral("착신콜");
const QString OUT_CALLS = QStringLiteral("발신콜");
// Row limits above this need a Yes before searching.
constexpr int LARGE_SEARCH = 500;
// Bound as the limit when the limit text is not an integer.
constexpr int LIMIT_FALLBACK = 1000;
constexpr int ROW_HEIGHT = 24;

}  // namespace

// --- the family's rules -----------------------------------------------------------

const HistoryKindRules &History_Rules(HistoryKind kind) {
  // Every kind other than Customer and Call gets the missed-call rules.
  switch (kind) {
    case HistoryKind::Customer:
      return customerLogRules();
    case HistoryKind::Call:
      return callLogRules();
    default:
      return missCallLogRules();
  }
}

const HistoryLayout &History_Layout(HistoryKind kind) {
  return History_Rules(kind).layout;
}

QString History_Procedure(HistoryKind kind) {
  return History_Rules(kind).procedure;
}

QStringList History_Headers(HistoryKind kind, const HistoryOptions &o) {
  const HistoryKindRules &r = History_Rules(kind);
  QStringList h = r.headers;
  // With rejects allowed and a reject column, that column gets the reject caption in place of the
  // kind's own header.
  if (o.rejectYn && r.layout.reject >= 0) h[r.layout.reject] = QStringLiteral("수신거부");
  return h;
}

QVector<int> History_Widths(HistoryKind kind, const HistoryOptions &o) {
  const HistoryKindRules &r = History_Rules(kind);
  QVector<int> w = r.widths;
  if (o.rejectYn && r.layout.reject >= 0) w[r.layout.reject] = 50;
  return w;
}

// Replaces the last two characters with "**", so "0101234" becomes "01012**". Anything shorter
// than two characters becomes just "**".
QString History_Mask(const QString &number) {
  if (number.size() < 2) return QStringLiteral("**");
  return number.left(number.size() - 2) + QStringLiteral("**");
}

// Only a call_type of "1" is inbound; any other value, empty included, counts as outbound.
bool History_Inbound(const db::Row &row) {
  return row.text(QStringLiteral("call_type")) == QLatin1String("1");
}

QStringList History_Cells(HistoryKind kind, const db::Row &row, const HistoryOptions &o) {
  const HistoryKindRules &r = History_Rules(kind);
  const HistoryLayout &l = r.layout;
  // Starts with l.columns empty cells. Column 0, memo and call number are filled the same for
  // every kind, and the kind's cells callback fills the rest.
  QStringList c(l.columns);
  c[0] = row.text(QStringLiteral("buz_name"));
  c[l.memo] = row.text(QStringLiteral("con_memo"));
  c[l.callNo] = row.text(QStringLiteral("call_no"));
  r.cells(row, o, l, c);
  return c;
}

void History_DirectionCells(const db::Row &row, const HistoryOptions &o, const HistoryLayout &l,
                            QStringList &c) {
  auto t = [&row](const char *column) { return row.text(QString::fromLatin1(column)); };
  const QString caller = t("caller_id"), dnis = t("dnis_id"), serviceNo = t("service_no");
  const bool inbound = History_Inbound(row);
  // Inbound calls show the service number as the called party, falling back to dnis when it is
  // empty. Outbound calls always use dnis.
  const QString called = inbound ? (serviceNo.isEmpty() ? dnis : serviceNo) : dnis;
  c[l.direction] = inbound ? QStringLiteral("I") : QStringLiteral("O");
  // Masking hides only the other party: the caller of an inbound call, or the called number of an
  // outbound one. The real columns keep unmasked numbers for dialling and rejects.
  c[l.callerShown] = o.numberMarking && inbound ? History_Mask(caller) : caller;
  c[l.calledShown] = o.numberMarking && !inbound ? History_Mask(called) : called;
  c[l.realCaller] = caller;
  c[l.realCalled] = called;
}

// Headers follow column order. The empty captions leave those columns untitled.
QStringList History_DirectionHeaders() {
  return {QStringLiteral("호인입시간(전화건시간)"),
          QStringLiteral("I/O"),
          QStringLiteral("발신번호"),
          QString(),
          QStringLiteral("수신번호"),
          QString(),
          QString(),
          QString(),
          QString(),
          QString(),
          QStringLiteral("상담내역"),
          QStringLiteral("접수번호")};
}

QString History_Chosen(const QString &text, const QString &id) {
  // Returns the id only when a real choice is shown. Empty text or the all caption returns an
  // empty string.
  return text.isEmpty() || text == ALL ? QString() : id;
}

db::BoundValues History_Params(HistoryKind kind, const HistorySearch &s) {
  const HistoryKindRules &r = History_Rules(kind);
  // A non-null empty string. orEmpty substitutes it for every empty value, null ones included.
  const QString empty = QStringLiteral("");
  auto orEmpty = [&](const QString &v) { return v.isEmpty() ? empty : v; };
  bool isNumber = false;
  const int limit = s.rowLimit.toInt(&isNumber);
  QString callType = empty;
  // Incoming maps to "1" and outgoing to "2". The all-calls caption or no choice leaves the call
  // type empty.
  if (s.callType == IN_CALLS)
    callType = QStringLiteral("1");
  else if (s.callType == OUT_CALLS)
    callType = QStringLiteral("2");

  db::BoundValues v;
  auto add = [&v](const char *name, const QVariant &value) {
    v.append({QString::fromLatin1(name), value});
  };
  // The dates become whole-day bounds: the start day from 00:00:00, the end day to 23:59:59.
  add("varServiceStart", QString(s.start.toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00"));
  add("varServiceEnd", QString(s.end.toString(QStringLiteral("yyyy-MM-dd")) + " 23:59:59"));
  add("varGroup_id", orEmpty(r.groupParam(s)));
  add("varAgent_id", orEmpty(r.agentParam(s)));
  add("varCaller_id", Only_Digits(s.caller));
  add("varDnis_id", Only_Digits(s.dnis));
  // Kinds without callTypeParams bind neither memo nor call type. Kinds that have them but lack
  // memoParam bind an empty memo.
  if (r.callTypeParams) {
    add("varCon_memo", r.memoParam ? orEmpty(s.memo) : empty);
    add("varCall_type", callType);
  }
  add("varAdmin_id", empty);
  // For example, "200" binds 200, while "" or "abc" binds 1000.
  add("varLimit", isNumber ? limit : LIMIT_FALLBACK);
  add("varComp_id", orEmpty(s.compKey));
  return v;
}

bool History_WarnBeforePlay(const QString &ownAgentId, const QString &rowAgentId, bool anMsg,
                            int confirmedPlays) {
  // The agent's own recordings never warn. Otherwise the announcement option always warns, and
  // without it only the first two confirmed plays do.
  if (rowAgentId == ownAgentId) return false;
  return anMsg || confirmedPlays < 2;
}

bool History_LargeSearchCheck(const QString &rowLimit, bool &confirmed) {
  // Once confirmed, later searches skip every check, even the integer one.
  if (confirmed) return true;
  bool isNumber = false;
  const int limit = rowLimit.toInt(&isNumber);
  if (!isNumber) {
    messageBox(QStringLiteral("'%1' is not a valid integer value").arg(rowLimit),
               QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return false;
  }
  // For example, 500 passes silently, while 501 asks. Only a Yes sets confirmed.
  if (limit <= LARGE_SEARCH) return true;
  const QString text = QStringLiteral("조회 수가 너무 큽니다. \r\n\r\n그래도 검색하시겠습니까?") +
                       QString(14, QLatin1Char(' ')) + QStringLiteral("\r\n");
  if (messageBox(text, QStringLiteral("검색 안내"), MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) !=
      IDYES)
    return false;
  confirmed = true;
  return true;
}

// --- the form ------------------------------------------------------------------------

TfrmCallHistory::TfrmCallHistory(HistoryKind kind, const HistoryLinks &links, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_links(links) {
  setWindowFlag(Qt::FramelessWindowHint);
  buildPanel();

  const HistoryLayout &l = History_Layout(kind);
  grid = new QTableWidget(this);
  grid->setTabKeyNavigation(false);  // Tab leaves the list; arrows move in it
  grid->setColumnCount(l.columns);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setFixedHeight(ROW_HEIGHT);
  grid->horizontalHeader()->setSortIndicatorShown(true);
  grid->horizontalHeader()->setMinimumSectionSize(0);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Cells may be edited in place; nothing edited is saved.
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  grid->setWordWrap(false);
  grid->setMouseTracking(true);
  grid->setShowGrid(true);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setStyleSheet(QStringLiteral(
      "QTableWidget { gridline-color: #c9d3e0; }"
      "QTableWidget::item:hover { background: #e4eefb; }"
      "QHeaderView::section { background: #dde6f2; border: 0; border-right: 1px solid #b8c4d6;"
      " border-bottom: 1px solid #b8c4d6; padding: 0 2px; }"));

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Found by the object name buildPanel gave it, so buildPanel must run before this.
  layout->addWidget(findChild<QWidget *>(QStringLiteral("pnlSearch")));
  layout->addWidget(grid, 1);
  // Init_Grid uses grid, so it runs only after grid exists.
  Init_Grid();
}

TfrmCallHistory::~TfrmCallHistory() = default;

void TfrmCallHistory::buildPanel() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlSearch"));
  panel->setAutoFillBackground(true);
  {
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xee, 0xf3, 0xf9));
    panel->setPalette(pal);
  }
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(4, 3, 4, 3);
  g->setHorizontalSpacing(4);
  g->setVerticalSpacing(3);
  auto label = [&](const QString &caption, int row, int col, QWidget *field) {
    auto *lb = new QLabel(caption, panel);
    labelField(lb, field);
    lb->setAlignment(Qt::AlignCenter);
    lb->setMinimumWidth(62);
    lb->setStyleSheet(QStringLiteral(
        "QLabel { color: white; border-radius: 2px; padding: 1px 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6d8fbf, stop:1 #3d5d8c); }"));
    g->addWidget(lb, row, col);
  };
  auto named = [](QWidget *w, const char *name) { w->setObjectName(QString::fromLatin1(name)); };

  dtStart = new QDateEdit(panel);
  named(dtStart, "dtStart");
  dtEnd = new QDateEdit(panel);
  named(dtEnd, "dtEnd");
  for (QDateEdit *d : {dtStart, dtEnd}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  cbCall_ID = new QComboBox(panel);
  named(cbCall_ID, "cbCall_ID");
  cbDnis_ID = new QComboBox(panel);
  named(cbDnis_ID, "cbDnis_ID");
  for (QComboBox *c : {cbCall_ID, cbDnis_ID}) {
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(104);
    // Filtering the editable combos' line edits lets Enter in them start a search.
    c->lineEdit()->installEventFilter(this);
  }
  // Default limit 200. Five characters of digits keep the limit at 99999 or less.
  eRowLimet = new QLineEdit(QStringLiteral("200"), panel);
  named(eRowLimet, "eRowLimet");
  eRowLimet->setMaxLength(5);
  eRowLimet->setFixedWidth(44);
  eNumOfResult = new QLineEdit(QStringLiteral("0"), panel);
  named(eNumOfResult, "eNumOfResult");
  // Read-only display of the last search's row count.
  eNumOfResult->setEnabled(false);
  eNumOfResult->setFixedWidth(44);
  eCallerID = new QLineEdit(panel);
  named(eCallerID, "eCallerID");
  eCalledID = new QLineEdit(panel);
  named(eCalledID, "eCalledID");
  // Hidden, yet still filtered, so Enter in them would search.
  eCallerID->hide();
  eCalledID->hide();
  bOK = new QPushButton(QStringLiteral("검 색"), panel);
  named(bOK, "bOK");
  connect(bOK, &QPushButton::clicked, this, &TfrmCallHistory::bOKClick);
  for (QWidget *w : {static_cast<QWidget *>(eRowLimet), static_cast<QWidget *>(eCallerID),
                     static_cast<QWidget *>(eCalledID)})
    w->installEventFilter(this);

  // Three rows of label and control pairs, the search button beside them.
  label(QStringLiteral("조회시작일"), 0, 0, dtStart);
  g->addWidget(dtStart, 0, 1);
  label(QStringLiteral("조회종료일"), 1, 0, dtEnd);
  g->addWidget(dtEnd, 1, 1);
  auto *limit = new QWidget(panel);
  auto *limitRow = new QHBoxLayout(limit);
  limitRow->setContentsMargins(0, 0, 0, 0);
  limitRow->setSpacing(2);
  limitRow->addWidget(eRowLimet);
  limitRow->addWidget(new QLabel(QStringLiteral("/"), limit));
  limitRow->addWidget(eNumOfResult);
  limitRow->addStretch(1);
  label(QStringLiteral("조회개수"), 2, 0, eRowLimet);
  g->addWidget(limit, 2, 1);
  label(QStringLiteral("발신번호"), 0, 2, cbCall_ID);
  g->addWidget(cbCall_ID, 0, 3);
  label(QStringLiteral("수신번호"), 1, 2, cbDnis_ID);
  g->addWidget(cbDnis_ID, 1, 3);

  // Missed calls get a recent-first check box instead of the call-type box. The Call kind builds
  // no group, agent or memo fields, and the code tests those pointers before each use.
  if (m_kind != HistoryKind::MissCall) {
    cbCallType = new QComboBox(panel);
    named(cbCallType, "cbCallType");
    cbCallType->addItems({QStringLiteral("모든콜"), IN_CALLS, OUT_CALLS});
    // No call type is chosen at start, so its parameter stays empty until one is picked.
    cbCallType->setCurrentIndex(-1);
    label(QStringLiteral("착발신구분"), 0, 4, cbCallType);
    g->addWidget(cbCallType, 0, 5);
  } else {
    cbRecentFirst = new QCheckBox(QStringLiteral("최근날짜우선"), panel);
    named(cbRecentFirst, "cbRecentFirst");
    g->addWidget(cbRecentFirst, 0, 4, 1, 2);
  }
  if (m_kind != HistoryKind::Call) {
    cbGroupID = new QComboBox(panel);
    named(cbGroupID, "cbGroupID");
    cbAgentID = new QComboBox(panel);
    named(cbAgentID, "cbAgentID");
    // activated fires only on a user's choice and stores the group. currentIndexChanged also fires
    // on changes made in code, but only clears the stored group when the index drops to -1.
    connect(cbGroupID, &QComboBox::activated, this, [this] { cbGroupIDClick(); });
    connect(cbGroupID, &QComboBox::currentIndexChanged, this, [this] { cbGroupIDChange(); });
    connect(cbAgentID, &QComboBox::activated, this, [this] { cbAgentIDClick(); });
    label(QStringLiteral("상담그룹"), 1, 4, cbGroupID);
    g->addWidget(cbGroupID, 1, 5);
    label(QStringLiteral("상담원"), 2, 4, cbAgentID);
    g->addWidget(cbAgentID, 2, 5);
    eStrMemo = new QLineEdit(panel);
    named(eStrMemo, "eStrMemo");
    // No input method of its own: the system's Korean input applies.
    eStrMemo->setAttribute(Qt::WA_InputMethodEnabled, true);
    eStrMemo->installEventFilter(this);
    label(QStringLiteral("메모검색"), 2, 2, eStrMemo);
    g->addWidget(eStrMemo, 2, 3);
  }
  g->addWidget(bOK, 0, 6, 3, 1);
  bOK->setMinimumHeight(60);
  bOK->setMinimumWidth(56);
  for (QComboBox *c : {cbCallType, cbGroupID, cbAgentID})
    if (c) c->setMinimumWidth(100);
  // Tab goes row by row, left to right, the search button last.
  QWidget *previous = nullptr;
  // Fields a kind lacks are null in this list and are skipped, so the tab chain closes over the
  // gaps.
  for (QWidget *w : {static_cast<QWidget *>(dtStart), static_cast<QWidget *>(cbCall_ID),
                     cbCallType ? static_cast<QWidget *>(cbCallType) : cbRecentFirst,
                     static_cast<QWidget *>(dtEnd), static_cast<QWidget *>(cbDnis_ID),
                     static_cast<QWidget *>(cbGroupID), static_cast<QWidget *>(eRowLimet),
                     static_cast<QWidget *>(eStrMemo), static_cast<QWidget *>(cbAgentID),
                     static_cast<QWidget *>(bOK)}) {
    if (!w) continue;
    if (previous) setTabOrder(previous, w);
    previous = w;
  }
  // The stretching empty column keeps the controls packed to the left.
  g->setColumnStretch(7, 1);
}

bool TfrmCallHistory::eventFilter(QObject *watched, QEvent *e) {
  // Enter or Return in any filtered field runs bOKClick, so the large-search check still applies.
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
  auto *k = static_cast<QKeyEvent *>(e);
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
    bOKClick();
    return true;
  }
  if (watched == eRowLimet && !k->text().isEmpty()) {
    QChar c = k->text().at(0);
    Key_DigitOnly(c);
    // Key_DigitOnly nulls the character for keys it rejects, and a nulled key is swallowed here.
    if (c.isNull()) return true;  // only digits and Backspace get through
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmCallHistory::event(QEvent *e) {
  // ShowToParent arrives on every show, so FormShow resets the period and grid each time, not only
  // the first.
  if (e->type() == QEvent::ShowToParent) FormShow();
  return QWidget::event(e);
}

void TfrmCallHistory::setPeriod(const QDateTime &from, const QDateTime &to) {
  dtStart->setDate(from.date());
  dtEnd->setDate(to.date());
}

void TfrmCallHistory::FormShow() {
  const QDateTime now = Clock::now();
  // The default period is yesterday through today, as told by Clock::now.
  setPeriod(now.addDays(-1), now);
  Init_Grid();
  if (!cbGroupID) return;
  WaitCursor wait;
  if (!m_links.dataModule) return;
  QVector<TComboChoice> groups;
  m_links.dataModule->SELECT_cti_group_list_ComboBox(groups);
  // The group list is refilled and reset with signals blocked, so cbGroupIDChange does not run and
  // the stored group id and name stay as they were.
  const QSignalBlocker block(cbGroupID);
  fillComboBox(cbGroupID, groups);
  cbGroupID->setCurrentIndex(-1);
}

HistoryOptions TfrmCallHistory::options() const {
  HistoryOptions o;
  // Without a data module every option keeps its default.
  if (!m_links.dataModule) return o;
  const TDbLoginValues &v = m_links.dataModule->values();
  o.numberMarking = v.numberMarking;
  o.recListen = v.recListen;
  o.recListenAnMsg = v.recListenAnnouncement;
  o.rejectYn = v.rejectAllowed;
  return o;
}

void TfrmCallHistory::Init_Grid() {
  const HistoryOptions o = options();
  grid->clearContents();
  // One empty row stays after each clear.
  grid->setRowCount(1);
  grid->setColumnCount(History_Layout(m_kind).columns);
  grid->setHorizontalHeaderLabels(History_Headers(m_kind, o));
  // The design widths as minimums; the widths the agent set stay.
  const QVector<int> widths = History_Widths(m_kind, o);
  // ColumnWidths is made once. Later calls only raise the minimums, so widths the agent dragged
  // survive.
  if (!m_widths)
    m_widths = new ColumnWidths(grid, widths);
  else
    m_widths->setMinimums(widths);
}

void TfrmCallHistory::cbGroupIDClick() {
  if (!cbGroupID || cbGroupID->currentIndex() < 0) return;
  // Any exception while loading agents is swallowed. The stored group changes only when every step
  // before it succeeded.
  try {
    const QString id = cbGroupID->currentData().toString();
    QVector<TComboChoice> agents;
    if (m_links.dataModule) m_links.dataModule->SELECT_cti_agent_list_ComboBox(id, agents);
    fillComboBox(cbAgentID, agents);
    cbAgentID->setCurrentIndex(-1);
    m_groupName = cbGroupID->currentText();
    m_groupId = id;
  } catch (...) {
  }
}

void TfrmCallHistory::cbGroupIDChange() {
  // Only a cleared selection resets the stored group. Other changes wait for activation.
  if (cbGroupID && cbGroupID->currentIndex() < 0) {
    m_groupName.clear();
    m_groupId.clear();
  }
}

void TfrmCallHistory::cbAgentIDClick() {
  if (!cbAgentID || cbAgentID->currentIndex() < 0) return;
  m_agentId = cbAgentID->currentData().toString();
  m_agentName = cbAgentID->currentText();
}

bool TfrmCallHistory::pro_Search_cnt() {
  // The confirmation is read from and written back to shared state, so one Yes covers later
  // searches. Without shared state it starts unconfirmed each time.
  bool confirmed = m_links.state ? m_links.state->history.largeSearchConfirmed : false;
  const bool go = History_LargeSearchCheck(eRowLimet->text(), confirmed);
  if (m_links.state) m_links.state->history.largeSearchConfirmed = confirmed;
  return go;
}

void TfrmCallHistory::bOKClick() {
  if (!pro_Search_cnt()) return;
  SELECT_CTI_Call_Log();
}

void TfrmCallHistory::SELECT_CTI_Call_Log() {
  WaitCursor wait;
  HistorySearch s;
  s.start = dtStart->date();
  s.end = dtEnd->date();
  // Group and agent texts come from the boxes, and their ids from the stored activations. The
  // kind's groupParam and agentParam decide from both.
  if (cbGroupID) s.groupText = cbGroupID->currentText();
  s.groupId = m_groupId;
  if (cbAgentID) s.agentText = cbAgentID->currentText();
  s.agentId = m_agentId;
  s.caller = cbCall_ID->currentText();
  s.dnis = cbDnis_ID->currentText();
  if (eStrMemo) s.memo = eStrMemo->text();
  if (cbCallType) s.callType = cbCallType->currentText();
  s.rowLimit = eRowLimet->text();
  if (m_links.state) {
    s.ownAgentId = m_links.state->login.agentId;
    s.compKey = m_links.state->login.compKey;
  }
  const db::BoundValues values = History_Params(m_kind, s);

  db::Connection conn;
  // A failed connection returns before Init_Grid, so the grid keeps the previous results.
  if (!conn.open(
          db::DbTarget::forHost(m_links.state ? m_links.state->login.serverIp : QString()))) {
    log(QStringLiteral("[통화내역] DB 연결 실패: ") + conn.errorText());
    messageBox(QStringLiteral("DB 연결 ERROR......"), QString(), MB_OK);
    return;
  }
  Init_Grid();
  db::Query query(conn);
  query.setSql(History_Procedure(m_kind));
  for (const auto &[name, value] : values) query.bind(name, value);

  // The typed filters stay; the lists get this result's numbers.
  const QString keptCaller = cbCall_ID->currentText(), keptDnis = cbDnis_ID->currentText();
  cbCall_ID->clear();
  cbDnis_ID->clear();
  // An empty first item lets the agent clear a filter by picking from the list.
  cbCall_ID->addItem(QString());
  cbDnis_ID->addItem(QString());

  const HistoryOptions o = options();
  if (query.open()) {
    const QVector<db::Row> &rows = query.rows();
    // An empty result still shows one empty row.
    grid->setRowCount(rows.isEmpty() ? 1 : int(rows.size()));
    const HistoryLayout &l = History_Layout(m_kind);
    for (int r = 0; r < rows.size(); ++r) {
      const QStringList cells = History_Cells(m_kind, rows[r], o);
      const bool inbound = History_Inbound(rows[r]);
      for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (c == l.direction) {
          item->setTextAlignment(Qt::AlignCenter);
          if (inbound) {
            item->setBackground(QColor(255, 255, 0));
            // Inbound direction cells get a yellow background with the palette's window text
            // colour.
            item->setForeground(palette().color(QPalette::WindowText));
          }
        }
        grid->setItem(r, c, item);
      }
      // Row buttons overlay cells of the same row; the direction button, for example, sits over
      // the I/O cell.
      addRowButtons(r, cells, inbound, o);
      const QString caller = rows[r].text(QStringLiteral("caller_id"));
      const QString dnis = rows[r].text(QStringLiteral("dnis_id"));
      // Each distinct raw (unmasked) number is listed once, compared exactly and case-sensitively.
      if (cbCall_ID->findText(caller, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cbCall_ID->addItem(caller);
      if (cbDnis_ID->findText(dnis, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cbDnis_ID->addItem(dnis);
    }
    eNumOfResult->setText(QString::number(rows.size()));
    m_widths->fit();
  } else {
    log(QStringLiteral("[통화내역] 검색 실패: ") + query.errorText());
    messageBox(QStringLiteral("사용자 검색  ERROR......"), QString(), MB_OK);
  }
  // Reached after both a successful and a failed query, so both close each time.
  query.close();
  conn.close();
  // Restores the typed filters over the refilled lists.
  cbCall_ID->setEditText(keptCaller);
  cbDnis_ID->setEditText(keptDnis);
}

QString TfrmCallHistory::text(int row, int col) const {
  // A cell without an item reads as empty.
  const QTableWidgetItem *it = grid->item(row, col);
  return it ? it->text() : QString();
}

void TfrmCallHistory::setText(int row, int col, const QString &t) {
  // The item is created when the cell has none.
  if (QTableWidgetItem *it = grid->item(row, col))
    it->setText(t);
  else
    grid->setItem(row, col, new QTableWidgetItem(t));
}

void TfrmCallHistory::log(const QString &t) const {
  // Uses the log link when one is set; otherwise the line goes to Log_Write.
  if (m_links.log)
    m_links.log(t);
  else
    Log_Write(0, t);
}

}  // namespace qv
