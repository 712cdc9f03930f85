/*
 * Shows the recent call log in a grid under a search panel, and refreshes it on a timer. Each
 * query runs in a TMySql_Log_Control worker, which fills a shared buffer and posts
 * WM_LOG_CONTROL_DONE; workerDone then redraws the grid from that buffer and joins the worker. The
 * single-shot time_reflash drives the refresh, and its next interval depends on whether the search
 * text is empty and on the reader scrolling. Columns 9 to 11 carry the called number, the service
 * or caller number and the call number. Row actions read those columns into m_sel* values and then
 * send a popup or dial message to the console window, or add the number to the reject list.
 * m_refreshAllowed holds back new queries while a menu is open or a popup is being sent.
 */
#include "views/uCTI_Log_Control.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/uGlobal.h"
#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "platform/msgbox.h"

using namespace qv;

namespace {
// The first query starts on this console notice.
constexpr unsigned WM_CONNECT = WM_USER + 30001;      // 31025, the console's login notice
// A finished hang-up brings the next refresh forward.
constexpr unsigned WM_HANGUP_DONE = WM_USER + 31001;  // 32025, a finished hang-up
constexpr unsigned WM_POPUP = WM_USER + 30007;        // 31031, to the console
constexpr unsigned WM_DIAL = WM_USER + 2501;          // 3525, to the console
// Sent as the dial message's first parameter.
constexpr int DIAL_DIRECT = 2501;

// The first refresh tick comes this long after the connect notice.
constexpr int FIRST_TICK_MS = 2000;
constexpr int HANGUP_TICK_MS = 500;

// Columns 9 and 10 start at zero width; clearGrid sets them to zero again.
const int WIDTHS[LOG_COLUMNS] = {64, 57, 96, 217, 38, 67, 61, 106, 59, 0, 0, 0};

// An invalid time gives an empty cell.
QString clock(const QDateTime &t) {
  return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Whole seconds from `from` to `to`; QDateTime gives 0 when either time is invalid.
QString seconds(const QDateTime &from, const QDateTime &to) {
  return QString::number(from.secsTo(to));
}

// Empty when either end is missing, so an unanswered call shows no talk time.
QString talkTime(const QDateTime &from, const QDateTime &to) {
  if (!from.isValid() || !to.isValid()) return {};
  return Sec_ToKorean(int(from.secsTo(to)));
}
}  // namespace

namespace qv {

// Twelve columns; the last three have no caption because they only carry values.
QStringList Log_Control_Headers() {
  return {QStringLiteral("인입시간"),
          QStringLiteral("발신시간"),
          QStringLiteral("고객번호"),
          QStringLiteral("업체명(대표번호)"),
          QStringLiteral("링"),
          QStringLiteral("연결시간"),
          QStringLiteral("종료시간"),
          QStringLiteral("상담원명"),
          QStringLiteral("통화시간"),
          QString(),
          QString(),
          QString()};
}

// Column 6 shows "통화중" until a disconnect time is present. Inbound calls are iCall_Type 1; every
// other type takes the outbound branch.
QStringList Log_Control_Cells(const TLog_Control &r) {
  QStringList c(LOG_COLUMNS);
  const bool ended = !r.sDisconnect_Time.isEmpty();
  c[6] = ended ? clock(r.sCon_End_Time) : QStringLiteral("통화중");
  c[7] = r.sAgent_Name;
  c[11] = QString::number(r.iCall_no);
  if (r.iCall_Type == 1) {
    // An empty service number falls back to the DNIS, both in the business cell and in column 10.
    const QString serviceNo = r.sService_No.isEmpty() ? r.sDnis_id : r.sService_No;
    c[0] = clock(r.sService_In_Time);
    c[2] = r.sCaller_Id;
    c[3] = r.sBuz_Name + QStringLiteral(" (") + serviceNo + QStringLiteral(")");
    c[5] = clock(r.sAgent_Resp_Time);
    c[9] = r.sDnis_id;
    c[10] = serviceNo;
    if (r.sCall_Result != QLatin1String("2") && r.sCall_Result != QLatin1String("3")) {
      // The ring column shows seconds from queue entry to agent answer. For example, 10:00:00 to
      // 10:00:07 gives "7초", and only once the call is connected.
      if (!r.sConnect_Time.isEmpty())
        c[4] = seconds(r.sQueue_IN_Time, r.sAgent_Resp_Time) + QStringLiteral("초");
      if (ended) c[8] = talkTime(r.sAgent_Resp_Time, r.sCon_End_Time);
    } else {
      c[5] = QStringLiteral("미연결");
      c[6].clear();
      c[7].clear();
      c[8].clear();
    }
    // Result "9" is checked last, so its "링~~~" wins over the branch above.
    if (r.sCall_Result == QLatin1String("9")) {
      c[5] = QStringLiteral("링~~~");
      c[6].clear();
      c[7].clear();
      c[8].clear();
    }
  } else {
    c[1] = clock(r.sService_In_Time);
    // For outbound calls the dialled number goes in the customer column, and the caller ID fills
    // the business cell and both hidden columns.
    c[2] = r.sDnis_id;
    c[3] = r.sBuz_Name + QStringLiteral(" (") + r.sCaller_Id + QStringLiteral(" )");
    c[5] = clock(r.sService_In_Time);
    if (ended) c[8] = talkTime(r.sService_In_Time, r.sCon_End_Time);
    c[9] = r.sCaller_Id;
    c[10] = r.sCaller_Id;
  }
  return c;
}

Qt::Alignment Log_Control_Alignment(int row, int col) {
  // Row 0 is the header; redraw passes data rows as 1-based, so they never take this case.
  if (row == 0) return Qt::AlignCenter;
  if (col == 3) return Qt::AlignLeft | Qt::AlignVCenter;
  if (col == 4 || col == 8) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

// Dialling is allowed only for states 1 to 3 and 11 to 18, inclusive. For example, 4 or 10 gives
// false.
bool Log_Control_CanDial(int ctiState) {
  return (ctiState >= 1 && ctiState <= 3) || (ctiState >= 11 && ctiState <= 18);
}

}  // namespace qv

// Searching stays disabled until the connect notice; clearGrid(1) leaves one empty row.
TfrmCTI_Log_Control::TfrmCTI_Log_Control(QWidget *parent) : QWidget(parent), MessageTarget(this) {
  setObjectName(QStringLiteral("frmCTI_Log_Control"));
  setWindowTitle(QStringLiteral("통화 내역"));
  setWindowFlag(Qt::FramelessWindowHint);
  resize(800, 338);

  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlSearch"));
  panel->setFixedHeight(35);
  auto *row = new QHBoxLayout(panel);
  row->setContentsMargins(6, 2, 6, 2);
  // Each button joins its group, so only one per group can be checked.
  auto radio = [&](QRadioButton *&rb, const char *name, const QString &caption, QButtonGroup *g) {
    rb = new QRadioButton(caption, panel);
    rb->setObjectName(QLatin1String(name));
    g->addButton(rb);
    row->addWidget(rb);
  };
  auto *gLog = new QButtonGroup(this);
  radio(rbLog_All, "rbLog_All", QStringLiteral("전체"), gLog);
  radio(rbLog_In, "rbLog_In", QStringLiteral("수신"), gLog);
  radio(rbLog_Out, "rbLog_Out", QStringLiteral("발신"), gLog);
  row->addSpacing(12);
  auto *gAgent = new QButtonGroup(this);
  radio(rbAgent_All, "rbAgent_All", QStringLiteral("전체"), gAgent);
  radio(rbAgent_One, "rbAgent_One", QStringLiteral("본인"), gAgent);
  row->addSpacing(12);
  auto *gSearch = new QButtonGroup(this);
  radio(rbSearch_Phone, "rbSearch_Phone", QStringLiteral("고객번호"), gSearch);
  radio(rbSearch_ServiceName, "rbSearch_ServiceName", QStringLiteral("업체명"), gSearch);
  rbLog_All->setChecked(true);
  rbAgent_All->setChecked(true);
  rbSearch_Phone->setChecked(true);

  eSearch_Str = new QLineEdit(panel);
  eSearch_Str->setObjectName(QStringLiteral("eSearch_Str"));
  // Named after what it searches: the search button chosen beside it.
  eSearch_Str->setAccessibleName(rbSearch_Phone->text());
  connect(gSearch, &QButtonGroup::buttonToggled, eSearch_Str, [this](QAbstractButton *b, bool on) {
    if (on) eSearch_Str->setAccessibleName(b->text());
  });
  // The trailing action clears the edit through eSearch_StrClickBtn.
  eSearch_StrBtn = eSearch_Str->addAction(QIcon(), QLineEdit::TrailingPosition);
  eSearch_StrBtn->setObjectName(QStringLiteral("eSearch_StrBtn"));
  eSearch_StrBtn->setText(QStringLiteral("X"));
  {
    // A small "X" drawn as text, so the edit needs no picture.
    QPixmap px(14, 14);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setPen(QPen(QColor(0x66, 0x66, 0x66), 1.6));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawLine(3, 3, 11, 11);
    p.drawLine(11, 3, 3, 11);
    eSearch_StrBtn->setIcon(QIcon(px));
  }
  row->addWidget(eSearch_Str, 1);
  bOK = new QPushButton(QStringLiteral("검 색"), panel);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setEnabled(false);
  row->addWidget(bOK);

  adsg_CustomerLog = new QTableWidget(this);
  adsg_CustomerLog->setObjectName(QStringLiteral("adsg_CustomerLog"));
  // Tab goes on to the next widget (the arrows move among the cells), so
  // the keyboard's walk through the control does not end in the list.
  adsg_CustomerLog->setTabKeyNavigation(false);
  adsg_CustomerLog->setColumnCount(LOG_COLUMNS);
  adsg_CustomerLog->setHorizontalHeaderLabels(Log_Control_Headers());
  adsg_CustomerLog->verticalHeader()->hide();
  adsg_CustomerLog->verticalHeader()->setDefaultSectionSize(24);
  adsg_CustomerLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  adsg_CustomerLog->horizontalHeader()->setFixedHeight(24);
  adsg_CustomerLog->horizontalHeader()->setSortIndicatorShown(true);
  adsg_CustomerLog->horizontalHeader()->setMinimumSectionSize(0);
  adsg_CustomerLog->horizontalHeader()->setHighlightSections(false);
  // Columns 9 and 10 are hidden by their zero width; column 11 is hidden outright below.
  for (int c = 0; c < LOG_COLUMNS; ++c) adsg_CustomerLog->setColumnWidth(c, WIDTHS[c]);
  adsg_CustomerLog->setColumnHidden(11, true);  // the call number only
  adsg_CustomerLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  adsg_CustomerLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
  adsg_CustomerLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  adsg_CustomerLog->setWordWrap(false);
  adsg_CustomerLog->setMouseTracking(true);  // hover highlight
  adsg_CustomerLog->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  adsg_CustomerLog->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The fixed widths were made for a small face: "hh:nn:ss" fits in 57 pixels.
  adsg_CustomerLog->setStyleSheet(
      QStringLiteral("QTableWidget { font-size: 8pt; }"
                     "QTableWidget::item { padding: 0px 2px; }"
                     "QTableWidget::item:hover { background: #e8f0fb; }"
                     "QTableWidget::item:selected { background: #3d6fb6; color: white; }"));
  // The control may be as low as its 56-pixel strip; the list then shrinks.
  adsg_CustomerLog->setMinimumHeight(1);
  // Both the table and its viewport are filtered, so context menus from the keyboard and from the
  // mouse both reach adsg_CustomerLogContextPopup.
  adsg_CustomerLog->installEventFilter(this);
  adsg_CustomerLog->viewport()->installEventFilter(this);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel);
  layout->addWidget(adsg_CustomerLog, 1);

  time_reflash = new QTimer(this);
  time_reflash->setObjectName(QStringLiteral("time_reflash"));
  // Single-shot: every handler restarts it with the interval it needs.
  time_reflash->setSingleShot(true);

  AdvPopupMenu1 = new QMenu(this);
  AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
  pmMackCall = AdvPopupMenu1->addAction(QStringLiteral("전화걸기"));
  pmMackCall->setObjectName(QStringLiteral("pmMackCall"));
  pmQuorvane_Send = AdvPopupMenu1->addAction(QStringLiteral("접수창 열기"));
  pmQuorvane_Send->setObjectName(QStringLiteral("pmQuorvane_Send"));
  pmReject_Insert = AdvPopupMenu1->addAction(QStringLiteral("수신거부"));
  pmReject_Insert->setObjectName(QStringLiteral("pmReject_Insert"));

  connect(bOK, &QPushButton::clicked, this, &TfrmCTI_Log_Control::bOKClick);
  // Return in the edit searches just as the button does.
  connect(eSearch_Str, &QLineEdit::returnPressed, this, &TfrmCTI_Log_Control::bOKClick);
  connect(eSearch_StrBtn, &QAction::triggered, this, &TfrmCTI_Log_Control::eSearch_StrClickBtn);
  connect(time_reflash, &QTimer::timeout, this, &TfrmCTI_Log_Control::time_reflashTimer);
  connect(adsg_CustomerLog, &QTableWidget::cellDoubleClicked, this,
          &TfrmCTI_Log_Control::adsg_CustomerLogDblClickCell);
  // Scrolling in either direction pushes the next refresh back.
  connect(adsg_CustomerLog->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &TfrmCTI_Log_Control::adsg_CustomerLogTopLeftChanged);
  connect(adsg_CustomerLog->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &TfrmCTI_Log_Control::adsg_CustomerLogTopLeftChanged);
  // Closing the menu lets refreshes run again, however it was closed.
  connect(AdvPopupMenu1, &QMenu::aboutToHide, this, &TfrmCTI_Log_Control::AdvPopupMenu1Close);
  connect(pmMackCall, &QAction::triggered, this, &TfrmCTI_Log_Control::pmMackCallClick);
  connect(pmQuorvane_Send, &QAction::triggered, this, &TfrmCTI_Log_Control::pmQuorvane_SendClick);
  connect(pmReject_Insert, &QAction::triggered, this, &TfrmCTI_Log_Control::pmReject_InsertClick);

  clearGrid(1);
}

TfrmCTI_Log_Control::~TfrmCTI_Log_Control() {
  // The timer stops first so no tick starts a new worker during teardown.
  time_reflash->stop();
  m_worker.reset();  // waits for a running query: it writes the shared buffer
}

void TfrmCTI_Log_Control::setConsole(ConsoleState *state, HWND hConsole) {
  m_state = state;
  m_hConsole = hConsole;
}

void TfrmCTI_Log_Control::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // An empty grid gets its placeholder row when it is shown.
  if (adsg_CustomerLog->rowCount() == 0) clearGrid(1);
}

LRESULT TfrmCTI_Log_Control::wndProc(const Message &m) {
  switch (m.msg) {
    case WM_CONNECT:
      if (m_dm) {
        // Both intervals are in seconds; they are multiplied by 1000 where they are used.
        m_idleInterval = m_dm->values().defaultTime;
        m_searchInterval = m_dm->values().searchTime;
      }
      bOK->setEnabled(true);
      m_active = true;
      // The first query runs at once, and the timer takes over after FIRST_TICK_MS.
      startWorker();
      restartTimer(FIRST_TICK_MS);
      break;
    case WM_LOG_CONTROL_DONE:
      workerDone(m.text);
      break;
    case WM_HANGUP_DONE:
      // A finished hang-up moves the next refresh to half a second from now.
      restartTimer(HANGUP_TICK_MS);
      break;
    default:
      break;
  }
  return 0;
}

void TfrmCTI_Log_Control::startWorker() {
  // No query while an error box is open: failing queries would stack boxes.
  if (!m_refreshAllowed || m_worker || m_errorOpen || (m_state && m_state->closing)) return;
  TLog_Control_Search s;
  s.logIn = rbLog_In->isChecked();
  s.logOut = rbLog_Out->isChecked();
  s.agentOne = rbAgent_One->isChecked();
  s.searchPhone = rbSearch_Phone->isChecked();
  s.searchServiceName = rbSearch_ServiceName->isChecked();
  s.searchStr = eSearch_Str->text();
  QString host;
  // The console state supplies the agent, company and host. The data module fills any of these
  // that are still empty.
  if (m_state) {
    s.agentId = m_state->login.agentId;
    s.compKey = m_state->login.compKey;
    host = m_state->login.serverIp;
  }
  if (m_dm) {
    if (s.agentId.isEmpty()) s.agentId = m_dm->login().agentId;
    if (s.compKey.isEmpty()) s.compKey = m_dm->values().companyKey;
    if (host.isEmpty()) host = m_dm->login().serverAddress;
  }
  // The worker is given this control's handle, so its completion message comes back to wndProc.
  m_worker = std::make_unique<TMySql_Log_Control>(db::DbTarget::forHost(host), s, handle());
}

void TfrmCTI_Log_Control::workerDone(const QString &error) {
  // The grid is redrawn before the worker is joined.
  redraw(Log_Control_Buffer());
  // The thread body has posted its last message; this only joins it.
  m_worker.reset();
  if (error.isEmpty()) return;
  // While the box is open, its own event loop keeps timer ticks coming; this flag makes
  // startWorker refuse them.
  m_errorOpen = true;
  messageBox(error, QStringLiteral("통화 내역"), MB_OK | MB_ICONWARNING);
  m_errorOpen = false;
}

void TfrmCTI_Log_Control::restartTimer(int ms) {
  time_reflash->stop();
  time_reflash->start(ms);
}

// A query started here counts as a search, so the interval is the same search-or-idle choice the
// timer makes.
void TfrmCTI_Log_Control::bOKClick() {
  time_reflash->stop();
  // The next interval is chosen before the query starts. For example, with idle 10 and search 30,
  // an empty text gives 10 s and any text gives 30 s. The timer restarts even when startWorker
  // declines to query.
  const int next = eSearch_Str->text().isEmpty() ? m_idleInterval : m_searchInterval;
  startWorker();
  time_reflash->start(next * 1000);
}

void TfrmCTI_Log_Control::time_reflashTimer() {
  time_reflash->stop();
  // With search text present, no query runs; the text is checked again after the idle interval.
  if (!eSearch_Str->text().isEmpty()) {
    // A search result stays on screen while its text is there.
    time_reflash->start(m_idleInterval * 1000);
    return;
  }
  bOKClick();
}

void TfrmCTI_Log_Control::eSearch_StrClickBtn() {
  eSearch_Str->clear();
}

void TfrmCTI_Log_Control::adsg_CustomerLogTopLeftChanged() {
  // Only real scrolling pushes the next refresh to a full search interval from now.
  if (m_redrawing) return;  // only a reader's scrolling delays the refresh
  restartTimer(m_searchInterval * 1000);
}

void TfrmCTI_Log_Control::clearGrid(int rows) {
  adsg_CustomerLog->scrollToTop();  // a fresh list starts at its top
  adsg_CustomerLog->clearContents();
  // All rows are removed first, so the requested rows start without any old items.
  adsg_CustomerLog->setRowCount(0);
  adsg_CustomerLog->setRowCount(rows);
  for (int c = 0; c < LOG_COLUMNS; ++c) {
    auto *h = adsg_CustomerLog->horizontalHeaderItem(c);
    if (h) h->setTextAlignment(Log_Control_Alignment(0, c));
  }
  adsg_CustomerLog->setColumnWidth(9, 0);
  adsg_CustomerLog->setColumnWidth(10, 0);
}

void TfrmCTI_Log_Control::redraw(const TLog_Control_Buffer &buffer) {
  m_redrawing = true;
  // The count is clamped to 0 through LOG_CONTROL_SIZE - 1. Buffer rows are 1-based, so entry 0 is
  // never read.
  const int count = std::clamp(buffer.count, 0, LOG_CONTROL_SIZE - 1);
  if (count == 0) {
    clearGrid(1);
    m_redrawing = false;
    return;
  }
  // The cells are written in place: a refresh that brings the same calls
  // changes nothing, and one new call rewrites text, not thousands of items.
  adsg_CustomerLog->scrollToTop();
  // Shrinking the count drops surplus rows. For example, a count of 3 shows buffer rows 1 to 3 in
  // grid rows 0 to 2.
  adsg_CustomerLog->setRowCount(count);
  for (int i = 1; i <= count; ++i) {
    const QStringList cells = Log_Control_Cells(buffer.rows[i]);
    for (int c = 0; c < LOG_COLUMNS; ++c) {
      QTableWidgetItem *item = adsg_CustomerLog->item(i - 1, c);
      if (!item) {
        item = new QTableWidgetItem;
        adsg_CustomerLog->setItem(i - 1, c, item);
      }
      item->setText(cells[c]);  // no change, no signal
      item->setTextAlignment(Log_Control_Alignment(i, c));
    }
    // Keep the window answering while a long list is drawn.
    QCoreApplication::processEvents();
  }
  m_redrawing = false;
}

// A missing item reads as empty text.
void TfrmCTI_Log_Control::takeRowValues(int row) {
  auto cell = [&](int c) {
    const QTableWidgetItem *it = adsg_CustomerLog->item(row, c);
    return it ? it->text() : QString();
  };
  m_selCustomer = cell(2);
  m_selCalled = cell(9);
  m_selCid = cell(10);
  m_rowCallId = cell(11);
  // The hook gets the call number, the customer number and the column 10 value.
  if (m_callHooks.takeRow) m_callHooks.takeRow(m_rowCallId, cell(2), cell(10));
}

void TfrmCTI_Log_Control::sendPopup() {
  // With no console state, only the message is sent.
  if (!m_state) {
    sendMessage(m_hConsole, WM_POPUP);
    return;
  }
  // The host's popup event carries the current service number; for a row it
  // must be the row's own (column 10), not the last ring's. The ring's value
  // comes back afterwards, so a later ring that matches no service still
  // carries it.
  const qv::CurrentCall &call = m_state->call;
  // The ring's value is read before the first setService, so the restore brings back the value
  // from before the popup.
  const QString ringService = call.serviceNo;
  const auto setService = [&](const QString &serviceNo) {
    if (m_callHooks.setService)
      m_callHooks.setService(serviceNo, call.mainNo, call.dbRouting, call.cidServer);
  };
  setService(call.dnis);
  // The original value is restored after this send returns.
  sendMessage(m_hConsole, WM_POPUP);
  setService(ringService);
}

bool TfrmCTI_Log_Control::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::ContextMenu &&
      (watched == adsg_CustomerLog || watched == adsg_CustomerLog->viewport())) {
    auto *ce = static_cast<QContextMenuEvent *>(e);
    const bool keyboard = ce->reason() == QContextMenuEvent::Keyboard;
    const QPoint pos = adsg_CustomerLog->viewport()->mapFromGlobal(ce->globalPos());
    adsg_CustomerLogContextPopup(pos, keyboard);
    // Returning true keeps the table's default menu from opening.
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmCTI_Log_Control::adsg_CustomerLogContextPopup(const QPoint &pos, bool fromKeyboard) {
  // Nothing opens before the connect notice, and the method returns false.
  if (!m_active) return false;
  QPoint at;
  if (fromKeyboard) {
    // From the keyboard, the menu opens at the current row's customer cell, or near the viewport's
    // corner when there is no current row. The row values are not taken again, so the last taken
    // row's values stay.
    at = adsg_CustomerLog->viewport()->mapToGlobal(QPoint(4, 4));
    const int row = adsg_CustomerLog->currentRow();
    if (row >= 0)
      at = adsg_CustomerLog->viewport()->mapToGlobal(
          adsg_CustomerLog->visualItemRect(adsg_CustomerLog->item(row, 2)).center());
  } else {
    if (!adsg_CustomerLog->viewport()->rect().contains(pos)) return false;
    const QModelIndex index = adsg_CustomerLog->indexAt(pos);
    // The mouse opens the menu only over the customer or business column of a row that holds a
    // call number.
    if (!index.isValid() || (index.column() != 2 && index.column() != 3)) return false;
    const QTableWidgetItem *item = adsg_CustomerLog->item(index.row(), 11);
    if (!item || item->text().isEmpty()) return false;  // an empty row holds no call
    adsg_CustomerLog->setCurrentCell(index.row(), index.column());
    takeRowValues(index.row());
    at = adsg_CustomerLog->viewport()->mapToGlobal(pos);
  }
  // No query starts while the menu is open; AdvPopupMenu1Close allows them again.
  m_refreshAllowed = false;
  AdvPopupMenu1->popup(at);
  return true;
}

void TfrmCTI_Log_Control::AdvPopupMenu1Close() {
  m_refreshAllowed = true;
}

// A double click on any column opens the popup, as long as the row holds a call number.
void TfrmCTI_Log_Control::adsg_CustomerLogDblClickCell(int row, int /*col*/) {
  const QTableWidgetItem *item = adsg_CustomerLog->item(row, 11);
  if (!item || item->text().isEmpty()) return;
  // Refresh is blocked while the row values are taken and the popup is sent.
  m_refreshAllowed = false;
  takeRowValues(row);
  sendPopup();
  m_refreshAllowed = true;
}

void TfrmCTI_Log_Control::pmMackCallClick() {
  const int ctiState = m_state ? m_state->login.ctiState : CTI_STATE_INITIAL;
  if (!Log_Control_CanDial(ctiState)) {
    Log_Write(0, QStringLiteral("CTI LOG Control DIAL ==> 전화를 걸수 없음....."));
    return;
  }
  // The dial number is the customer column and the caller ID is column 10, both trimmed.
  DialValues dial = m_state->dial;
  dial.dialCid = m_selCid.trimmed();
  dial.dialNumber = m_selCustomer.trimmed();
  if (m_setDialValues) m_setDialValues(dial);
  Log_Write(0, QStringLiteral("CTI LOG Control DIAL ==> ANI:[%1] , CID:[%2]")
                   .arg(dial.dialNumber, dial.dialCid));
  sendMessage(m_hConsole, WM_DIAL, DIAL_DIRECT, 0);
}

void TfrmCTI_Log_Control::pmQuorvane_SendClick() {
  sendPopup();
}

void TfrmCTI_Log_Control::pmReject_InsertClick() {
  const QString text = QStringLiteral("전화번호 - \r\n\r\n   ") + m_selCustomer +
                       QStringLiteral("\r\n\r\n수신거부로 등록하시겠습니까?!! ");
  // Nothing is inserted unless the user answers Yes; No is the default button.
  if (messageBox(text, QStringLiteral("안내"),
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDYES)
    return;
  // Without a data module, the result is 0 and the failure message appears. Any result of 1 or
  // more counts as registered.
  const int result = m_dm ? m_dm->INSERT_BlackList(m_selCustomer, m_selCalled) : 0;
  messageBox(result >= 1 ? QStringLiteral(" 수신거부가 등록되었습니다!!!")
                         : QStringLiteral(" 수신거부가 등록되지 않았습니다!!!"),
             QStringLiteral("안내"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}
