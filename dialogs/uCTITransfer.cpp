/*
 * Implements the call-transfer dialog. Its three tabs list logged-in colleagues by group, the
 * agent's services, and the branches of a DB-routing service; each one fills the target number or
 * the caller ID. bMakeCallClick checks the input and, for a four-digit target, the line and the
 * target's state, then asks for a normal or forced transfer through the Links callbacks. After a
 * normal transfer is accepted, a 1.3 s timer enables 완료 (hang up and close) and 다시 당겨받기 (hold and
 * retry). FormClose saves the window position and runs once, whether the dialog closes or is
 * dismissed with Escape.
 */
#include "dialogs/uCTITransfer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "common/uUtil.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/DialogPicture.h"
#include "platform/msgbox.h"
#include "platform/widgets/FieldLabel.h"
#include "platform/widgets/HotSpotImage.h"

using namespace qv;

namespace {

// Position values are read from, and written back to, this registry location.
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
const QString REG_OUTBOUND_CID =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\OutboundCID");
const QString CLOSE_HINT = QStringLiteral("종료");
// The close spot is a 25 px square 31 px in from the right edge and 3 px from the top, inside the
// 30 px title bar.
const QRect CLOSE_SPOT(TfrmCTITransfer_MV36::WIDTH - 31, 3, 25, 25);
const QString INPUT_ERROR = QStringLiteral("입력 오류");
// Every warning box in this dialog uses the same buttons, icon and system-modal flag.
constexpr unsigned BOX = MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL;  // 0x1030
// Item data role that holds an agent node's entry index in the live agent list, so a double-click
// can find that entry again.
constexpr int ENTRY_ROLE = Qt::UserRole + 1;
// Index of the Call 라우팅 tab; the tab is shown or hidden, never removed.
constexpr int PAGE_ROUTING = 2;

QString cell(const db::Row &row, const char *column) {
  return row.text(QLatin1String(column));
}

QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers,
                       const QList<int> &widths) {
  auto *g = new QTableWidget(parent);
  g->setObjectName(QLatin1String(name));
  // With tab navigation off, Tab leaves the table for the next widget, while the arrow keys still
  // move the selection.
  g->setTabKeyNavigation(false);  // Tab goes on to the next field; arrows move in the list
  g->setColumnCount(int(headers.size()));
  g->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < widths.size(); ++c) g->setColumnWidth(c, widths[c]);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(22);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

void setRow(QTableWidget *g, int row, const QStringList &texts) {
  // Each call creates new items. The table's setItem takes ownership and replaces any item already
  // in that cell.
  for (int c = 0; c < texts.size(); ++c) g->setItem(row, c, new QTableWidgetItem(texts[c]));
}

// The tree's pictures: a group and an agent.
QIcon groupIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xE8, 0xB8, 0x3C));
  p.setPen(QColor(0x9A, 0x70, 0x10));
  p.drawRoundedRect(1, 4, 14, 10, 2, 2);
  p.drawRect(1, 2, 6, 3);
  return QIcon(pm);
}

QIcon agentIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x3C, 0x78, 0xC8));
  p.setPen(Qt::NoPen);
  p.drawEllipse(5, 1, 6, 6);
  p.drawRoundedRect(2, 8, 12, 7, 3, 3);
  return QIcon(pm);
}

}  // namespace

// --- rules --------------------------------------------------------------------

int qv::transferListEntries(const TDbTables &t) {
  // The count is the list's record count, administrators included, so the
  // filled entries are 1 to that count at most.
  return std::clamp(t.liveAgentCount, 0, AGENT_TABLE_SIZE - 1);
}

// Scans entries 1..n in order, skipping entries without an agent ID. It stops at the first one
// whose extension equals `exten`, so when two entries share an extension the earlier one decides.
// If none match, found stays false and busy false.
TransferTarget qv::Get_Agent_State(const TDbTables &t, const QString &exten) {
  TransferTarget r;
  const int n = transferListEntries(t);
  for (int i = 1; i <= n; ++i) {
    const TAgent_List2 &e = t.liveAgents[i];
    if (e.strAgentID.isEmpty() || e.strExtension != exten) continue;
    r.found = true;
    r.busy = transferTargetBusy(e.iCurrentState);
    r.state = e.iCurrentState;
    r.agentId = e.strAgentID;
    break;
  }
  return r;
}

// Refuses in this order: empty input, the agent's own extension, then anything of three characters
// or fewer. For example, "123" is refused as nonexistent while "1234" passes. An empty result
// means the target is accepted.
QString qv::transferInputRefusal(const QString &target, const QString &ownExten) {
  if (target.isEmpty()) return QStringLiteral("전화번호를 입력해 주세요!!");
  if (target == ownExten)
    return QStringLiteral(
        "입력하신 내선번호는 본인 내선번호 입니다!!\r\n\r\n확인 후 다시 입력해 주세요!!!!");
  if (target.size() <= 3)
    return QStringLiteral(
        "입력하신 내선번호는 존재하지 않습니다!!\r\n\r\n확인 후 다시 입력해 주세요!!!!");
  return {};
}

// For example, a name, extension 1234 and state text S give "name(1234) - [ S ]". styleAgentNode
// later reads the state words out of this text.
QString qv::transferNodeText(const QString &name, const QString &exten, const QString &stateText) {
  return name + QStringLiteral("(") + exten + QStringLiteral(") - [ ") + stateText +
         QStringLiteral(" ]");
}

// --- the form -----------------------------------------------------------------

TfrmCTITransfer_MV36::TfrmCTITransfer_MV36(ConsoleState &state, Links links, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_links(std::move(links)) {
  // The object name is set before the widgets are built.
  setObjectName(QStringLiteral("frmCTITransfer_MV36"));
  setWindowTitle(QStringLiteral("호전환 >>"));
  // The dialog deletes itself when closed, so after close() returns its members must not be
  // touched.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(WIDTH, HEIGHT);
  buildForm();
  FormCreate();
}

TfrmCTITransfer_MV36::~TfrmCTITransfer_MV36() = default;

void TfrmCTITransfer_MV36::buildForm() {
  // The background must be created first so that later widgets are stacked above it.
  HotSpotImage1 = closableBackground(this, WIDTH, HEIGHT, CLOSE_SPOT, CLOSE_HINT);

  auto label = [this](const QString &text, int x, int y) {
    auto *l = new QLabel(text, this);
    l->setGeometry(x, y, 40, 24);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
  };
  QLabel *numberLabel = label(QStringLiteral("수신"), 12, 40);
  QLabel *cidLabel = label(QStringLiteral("발신"), 12, 70);
  ePhoneNum = new QLineEdit(this);
  ePhoneNum->setObjectName(QStringLiteral("ePhoneNum"));
  ePhoneNum->setGeometry(50, 40, 180, 26);
  // The filter intercepts Enter and typed keys in the number field; see eventFilter.
  ePhoneNum->installEventFilter(this);
  eCID = new QLineEdit(this);
  eCID->setObjectName(QStringLiteral("eCID"));
  eCID->setGeometry(50, 70, 180, 26);
  // The caller-ID field starts read-only; FormShow enables it only if the dial settings allow
  // editing.
  eCID->setEnabled(false);
  labelField(numberLabel, ePhoneNum);
  labelField(cidLabel, eCID);

  auto button = [this](const char *name, const QString &text, const QRect &r) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    // With auto-default off, Enter in a line edit never triggers a button; Enter in the number
    // field is handled by eventFilter instead.
    b->setAutoDefault(false);  // Enter in a field never presses a button
    return b;
  };
  bMakeCall = button("bMakeCall", QStringLiteral("전화\n걸기"), QRect(238, 38, 92, 60));
  bTransferDone =
      button("bTransferDone", QStringLiteral("호전환\n완   료"), QRect(12, 104, 156, 44));
  bTransferRollback =
      button("bTransferRollback", QStringLiteral("  다 시\n당겨받기"), QRect(174, 104, 156, 44));
  // The captions break over two lines; their names read as one phrase.
  bMakeCall->setAccessibleName(QStringLiteral("전화걸기"));
  bTransferDone->setAccessibleName(QStringLiteral("호전환 완료"));
  bTransferRollback->setAccessibleName(QStringLiteral("다시 당겨받기"));
  connect(bMakeCall, &QPushButton::clicked, this, &TfrmCTITransfer_MV36::bMakeCallClick);
  connect(bTransferDone, &QPushButton::clicked, this, &TfrmCTITransfer_MV36::bTransferDoneClick);
  connect(bTransferRollback, &QPushButton::clicked, this,
          &TfrmCTITransfer_MV36::bTransferRollbackClick);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(8, 156, WIDTH - 16, HEIGHT - 164);
  // The routing page's caption is padded with blanks: all three tabs fit
  // when no tab grows past a third of the bar.
  PageControl1->tabBar()->setUsesScrollButtons(false);
  // Scroll buttons are off and each tab is capped at 100 px, so all three tabs must fit inside the
  // bar's width.
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { max-width: 100px; }"));

  // Page 0: groups and agents.
  auto *page0 = new QWidget;
  auto *treeLabel = new QLabel(QStringLiteral("상담그룹 / 상담원 선택"), page0);
  treeLabel->setGeometry(6, 6, 160, 22);
  bRefresh = new QPushButton(QStringLiteral("새로고침 / 전체 확장"), page0);
  bRefresh->setObjectName(QStringLiteral("bRefresh"));
  bRefresh->setGeometry(170, 4, 145, 26);
  bRefresh->setAutoDefault(false);
  connect(bRefresh, &QPushButton::clicked, this, &TfrmCTITransfer_MV36::InitTreeView);
  TreeView1 = new QTreeWidget(page0);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  labelField(treeLabel, TreeView1);
  TreeView1->setGeometry(4, 34, WIDTH - 30, HEIGHT - 230);
  // Double-click dials the agent (see TreeView1DblClick) instead of expanding or collapsing the
  // node.
  TreeView1->setExpandsOnDoubleClick(false);
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem *item, int) { TreeView1DblClick(item); });
  PageControl1->addTab(page0, QStringLiteral("내선번호"));

  // Page 1: the service list and its search.
  auto *page1 = new QWidget;
  eServiceName = new QLineEdit(page1);
  eServiceName->setObjectName(QStringLiteral("eServiceName"));
  eServiceName->setPlaceholderText(QStringLiteral("(서비스명으로 검색)"));
  eServiceName->setAccessibleName(QStringLiteral("서비스명으로 검색"));
  eServiceName->setGeometry(4, 4, 150, 26);
  eServiceNo = new QLineEdit(page1);
  eServiceNo->setObjectName(QStringLiteral("eServiceNo"));
  eServiceNo->setPlaceholderText(QStringLiteral("(서비스번호로 검색)"));
  eServiceNo->setAccessibleName(QStringLiteral("서비스번호로 검색"));
  eServiceNo->setGeometry(160, 4, 150, 26);
  for (QLineEdit *e : {eServiceName, eServiceNo}) {
    QAction *search = e->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                   QLineEdit::TrailingPosition);
    // The search icon and Enter both run the same search. Each field searches by its own value and
    // passes an empty value for the other criterion.
    auto run = [this, e] {
      if (e == eServiceName)
        SELECT_Service_Search(QString(), eServiceName->text());
      else
        SELECT_Service_Search(eServiceNo->text(), QString());
    };
    connect(search, &QAction::triggered, this, run);
    connect(e, &QLineEdit::returnPressed, this, run);
  }
  adsg_CIDList = makeGrid(page1, "adsg_CIDList",
                          {QStringLiteral("서비스명"), QStringLiteral("서비스번호")}, {147, 146});
  adsg_CIDList->setGeometry(4, 36, WIDTH - 30, HEIGHT - 232);
  connect(adsg_CIDList, &QTableWidget::cellClicked, this,
          [this](int row, int) { adsg_CIDListClick(row); });
  PageControl1->addTab(page1, QStringLiteral("서비스번호"));

  // Page 2: branches of a DB-routing service.
  m_routingPage = new QWidget;
  lbDBRoutService = new QLabel(QStringLiteral("서비스 번호 : "), m_routingPage);
  lbDBRoutService->setObjectName(QStringLiteral("lbDBRoutService"));
  lbDBRoutService->setGeometry(6, 6, 300, 22);
  adsg_DBRout =
      makeGrid(m_routingPage, "adsg_DBRout",
               {QStringLiteral("지역명"), QStringLiteral("전화번호"), QString()}, {147, 146, 0});
  // The hidden third column holds the branch code, which a click reads back out.
  adsg_DBRout->setColumnHidden(2, true);
  adsg_DBRout->setGeometry(4, 34, WIDTH - 30, HEIGHT - 230);
  connect(adsg_DBRout, &QTableWidget::cellClicked, this,
          [this](int row, int) { adsg_DBRoutClick(row); });
  connect(adsg_DBRout, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { adsg_DBRoutDblClick(row); });
  PageControl1->addTab(m_routingPage,
                       QStringLiteral("               Call 라우팅                 "));
  connect(PageControl1, &QTabWidget::currentChanged, this,
          &TfrmCTITransfer_MV36::PageControl1Change);

  // A single-shot timer of 1.3 s that follows an accepted normal transfer; when it fires it
  // enables 완료 and 다시 당겨받기.
  Timer_wait = new QTimer(this);
  Timer_wait->setObjectName(QStringLiteral("Timer_wait"));
  Timer_wait->setInterval(1300);
  Timer_wait->setSingleShot(true);
  connect(Timer_wait, &QTimer::timeout, this, &TfrmCTITransfer_MV36::Timer_waitTimer);
}

void TfrmCTITransfer_MV36::log(const QString &text) const {
  // Logging is a no-op when no log link was supplied.
  if (m_links.log) m_links.log(text);
}

bool TfrmCTITransfer_MV36::routingPageVisible() const {
  // The routing tab is visible only for DB-routing calls; see FormShow.
  return PageControl1->isTabVisible(PAGE_ROUTING);
}

void TfrmCTITransfer_MV36::setButtons(bool makeCall, bool done, bool rollback) {
  bMakeCall->setEnabled(makeCall);
  bTransferDone->setEnabled(done);
  bTransferRollback->setEnabled(rollback);
}

void TfrmCTITransfer_MV36::clearRouting() {
  // Resets the branch choice. The number field and the tree call this whenever the target stops
  // coming from a branch row.
  bDBRouting = false;
  sDBRouting_Name.clear();
  iDBRouting_Code = 0;
}

// --- create and show ------------------------------------------------------------

void TfrmCTITransfer_MV36::FormCreate() {
  // The keys are crossed: Transfer_CallX holds the top and Transfer_CallY the left, which matches
  // how FormClose writes them.
  m_savedTop = Reg_ReadInteger(REG_LOCATION, QStringLiteral("Transfer_CallX"));
  m_savedLeft = Reg_ReadInteger(REG_LOCATION, QStringLiteral("Transfer_CallY"));
  // An option value of "2" means a saved place exists; FormClose always writes "2", so every open
  // after the first one reuses the last position.
  m_savedPlace =
      Reg_ReadString(REG_LOCATION, QStringLiteral("Transfer_CallOption")) == QLatin1String("2");
  if (m_savedPlace) {
    move(m_savedLeft, m_savedTop);
  } else if (m_links.consoleRect) {
    const QRect c = m_links.consoleRect();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenH = screen ? screen->geometry().height() : 768;
    // The dialog is right-aligned with the console. For example, on a 768 px screen the third is
    // 256: a console top at 100 puts the dialog at 158, while a console top at 500 puts it at 500
    // - HEIGHT - 2, above the console.
    const int left = c.left() + c.width() - WIDTH;
    const int top = c.top() < screenH / 3 ? c.top() + 58 : c.top() - HEIGHT - 2;
    move(left, top);
  }
  // Only 전화걸기 is enabled until a transfer has been requested.
  setButtons(true, false, false);
}

void TfrmCTITransfer_MV36::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_placed) {
    m_placed = true;
    // Without a saved place the window ends up in the middle of the screen.
    if (!m_savedPlace) {
      if (const QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
      }
    }
  }
  FormShow();
  // The agent types the target at once, with or without a window manager.
  ePhoneNum->setFocus(Qt::OtherFocusReason);
  // Raising and activating are deferred to the event loop, after the window has actually been
  // mapped.
  QTimer::singleShot(0, this, [this] {
    raise();
    activateWindow();
  });
}

void TfrmCTITransfer_MV36::FormShow() {
  try {
    PageControl1->setCurrentIndex(0);
    // The caller ID defaults to the current call's dialled number; if that is empty, the last
    // outbound caller ID from the registry is used.
    eCID->setText(!m_state.call.dnis.isEmpty()
                      ? m_state.call.dnis
                      : Reg_ReadString(REG_OUTBOUND_CID, QStringLiteral("LAST_TRY_CID")));
    eCID->setEnabled(m_state.dial.cidEditable);
    if (m_links.dataModule) m_links.dataModule->SELECT_cti_agent_list(QString());
    InitTreeView();
    // The routing tab is shown, and its branches loaded, only when the call's DB-routing flag
    // equals "Y" in any case.
    if (m_state.call.dbRouting.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0) {
      PageControl1->setTabVisible(PAGE_ROUTING, true);
      SELECT_tb_buz_branch_info();
    } else {
      PageControl1->setTabVisible(PAGE_ROUTING, false);
    }
    // Any earlier branch choice is cleared on every show.
    clearRouting();
  } catch (...) {
  }
  // Runs even when a step above threw, since the catch block swallows every exception.
  FunInit();
}

void TfrmCTITransfer_MV36::FunInit() {
  // Reads from a snapshot, so a login that replaces the directory during the loop does not change
  // these rows.
  const auto services = serviceDirectory().snapshot();
  QList<QPair<QString, QString>> rows;
  for (int i = 0; i < services->Count(); ++i) {
    const TMyCollectionItem *it = services->GetItem(i);
    rows.append(qMakePair(it->ServiceName(), it->ServiceNo()));
  }
  // Sorted by service name. The stable sort keeps directory order among rows that share a name.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  // Setting the row count to zero first discards the previous items before the table is resized.
  adsg_CIDList->setRowCount(0);
  adsg_CIDList->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) setRow(adsg_CIDList, r, {rows[r].first, rows[r].second});
}

// --- the tree ---------------------------------------------------------------------

void TfrmCTITransfer_MV36::InitTreeView() {
  // The expectAgentList link is called before the request is sent.
  if (m_links.expectAgentList) m_links.expectAgentList();
  m_listAbort = false;
  // A missing request link counts as failure with result -9; any result other than 1 shows the
  // error text and sets m_listAbort.
  const int result = m_links.agentListRequest ? m_links.agentListRequest() : -9;
  if (result != 1) {
    messageBox(m_links.errorText ? m_links.errorText(result) : QString::number(result),
               QStringLiteral("오류"), BOX);
    m_listAbort = true;
    return;
  }
  TreeView1->clear();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  bool got = false;
  // Polls the ready flag every 10 ms for at most WAIT_PASSES passes. processEvents lets other
  // handlers run during the wait, and m_listAbort becoming true meanwhile ends it early without
  // building the tree.
  for (int pass = 0; pass < WAIT_PASSES; ++pass) {
    if (m_listAbort) {
      QGuiApplication::restoreOverrideCursor();
      return;
    }
    if (m_state.flags.agentListReady) {
      got = true;
      break;
    }
    QThread::msleep(10);
    QCoreApplication::processEvents();
  }
  // Even without the ready flag, the tree is built from whatever the tables hold.
  if (!got) log(QStringLiteral(">>>>>>>>>>>>> 호전환 Loop >>>>>>>>>"));
  QGuiApplication::restoreOverrideCursor();
  try {
    if (!m_links.dataModule) return;
    const TDbTables &t = m_links.dataModule->tables();
    const int n = transferListEntries(t);
    const QIcon group = groupIcon(), agent = agentIcon();
    // One node per group, where its first agent comes: agents who logged in
    // later join their group's node.
    QHash<QString, QTreeWidgetItem *> roots;
    for (int i = 1; i <= n; ++i) {
      const TAgent_List2 &e = t.liveAgents[i];
      if (e.strAgentID.isEmpty()) continue;
      // The reference into the hash is filled on the first agent of a group. The node takes the
      // group name of that first agent, and later agents with the same group ID join it.
      QTreeWidgetItem *&root = roots[e.strGroupID];
      if (!root) {
        root = new QTreeWidgetItem(TreeView1, {e.strGroupName});
        root->setIcon(0, group);
        QFont f = root->font(0);
        f.setBold(true);
        root->setFont(0, f);
      }
      const QString state =
          m_links.stateText ? m_links.stateText(e.iCurrentState) : QString::number(e.iCurrentState);
      auto *node =
          new QTreeWidgetItem(root, {transferNodeText(e.strAgentName, e.strExtension, state)});
      node->setIcon(0, agent);
      // The node stores the entry index so a double-click can look up the extension; group nodes
      // have no such data.
      node->setData(0, ENTRY_ROLE, i);
      styleAgentNode(node, TreeView1);
    }
    TreeView1->expandAll();
  } catch (...) {
    log(QStringLiteral(">>>>>>>>>>>>> 조직도Loop Error>>>>>>>>>"));
  }
}

void TfrmCTITransfer_MV36::TreeView1DblClick(QTreeWidgetItem *item) {
  // Group nodes carry no index and are ignored, and the index is range-checked against the table
  // before use.
  if (!item || !item->data(0, ENTRY_ROLE).isValid() || !m_links.dataModule) return;
  const int i = item->data(0, ENTRY_ROLE).toInt();
  if (i < 1 || i >= AGENT_TABLE_SIZE) return;
  ePhoneNum->setText(m_links.dataModule->tables().liveAgents[i].strExtension);
  clearRouting();
  // Double-clicking an agent dials that extension at once, as a normal target rather than a
  // branch.
  bMakeCallClick();
}

// --- the other pages ----------------------------------------------------------------

void TfrmCTITransfer_MV36::PageControl1Change(int page) {
  if (page == 0) {
    ePhoneNum->setEnabled(true);
    // Switching to the tree or routing tab clears the number. The routing tab also disables typing
    // because the number comes from the branch list, while the service tab keeps the number typed
    // so far.
    ePhoneNum->clear();
  } else if (page == PAGE_ROUTING) {
    ePhoneNum->setEnabled(false);
    ePhoneNum->clear();
  } else {
    ePhoneNum->setEnabled(true);
  }
}

void TfrmCTITransfer_MV36::adsg_CIDListClick(int row) {
  if (row < 0 || !adsg_CIDList->item(row, 1)) return;
  // A service row only sets the caller ID, taken from column 1 (the service number).
  eCID->setText(adsg_CIDList->item(row, 1)->text());
}

void TfrmCTITransfer_MV36::adsg_DBRoutClick(int row) {
  if (row < 0 || !adsg_DBRout->item(row, 2)) return;
  // Choosing a branch records its name and its code from the hidden column. The branch number
  // becomes the target, and the caller ID becomes the current call's caller number.
  bDBRouting = true;
  sDBRouting_Name = adsg_DBRout->item(row, 0)->text();
  iDBRouting_Code = adsg_DBRout->item(row, 2)->text().toInt();
  ePhoneNum->setText(adsg_DBRout->item(row, 1)->text());
  eCID->setText(m_state.call.ani);
}

void TfrmCTITransfer_MV36::adsg_DBRoutDblClick(int row) {
  if (row < 0 || !adsg_DBRout->item(row, 2)) return;
  bDBRouting = true;
  iDBRouting_Code = adsg_DBRout->item(row, 2)->text().toInt();
  ePhoneNum->setText(adsg_DBRout->item(row, 1)->text());
  eCID->setText(m_state.call.ani);
  // A double-click makes the same choice without recording the branch name, then dials straight
  // away.
  bMakeCallClick();
}

bool TfrmCTITransfer_MV36::eventFilter(QObject *watched, QEvent *e) {
  if (watched == ePhoneNum && e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Enter in the number field dials and the key is consumed.
      bMakeCallClick();
      return true;
    }
    // Navigation keys are no typing; every typed key clears the routing choice.
    if (!k->text().isEmpty()) {
      clearRouting();
      QChar c = k->text().at(0);
      // If Key_DigitOnly turns the character into null, the key is swallowed and never reaches the
      // field.
      Key_DigitOnly(c);
      if (c.isNull()) return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// --- the request ----------------------------------------------------------------------

void TfrmCTITransfer_MV36::requestFailed() {
  // Any failure returns the dialog to its starting state: only 전화걸기 enabled.
  setButtons(true, false, false);
}

void TfrmCTITransfer_MV36::bMakeCallClick() {
  // The button is disabled first so a second press cannot start another request while this one
  // runs.
  bMakeCall->setEnabled(false);
  const QString target = ePhoneNum->text();
  const QString refusal = transferInputRefusal(target, m_state.login.exten);
  if (!refusal.isEmpty()) {
    messageBox(refusal, INPUT_ERROR, BOX);
    requestFailed();
    return;
  }
  qv::DialValues dial = m_state.dial;
  // The dial values are copied with the caller ID from the field, then handed to the setDialValues
  // link before the transfer.
  dial.dialCid = eCID->text();
  if (m_links.setDialValues) m_links.setDialValues(dial);
  // Only four-character targets are checked as internal extensions: a line result of zero or less
  // is refused. The tree is then reloaded so the state check below uses fresh entries.
  if (target.size() == 4) {
    const int line = m_links.dataModule ? m_links.dataModule->SELECT_CTI_Agent_Line_Result(
                                              m_state.login.exten, target)
                                        : 0;
    if (line <= 0) {
      messageBox(QStringLiteral("입력하신 내선번호는 존재하지 않는 번호입니다!!!\r\n\r\n"
                                "내선번호를 확인해주시고 다시 걸어주세요!!!!!"),
                 INPUT_ERROR, BOX);
      requestFailed();
      return;
    }
    InitTreeView();
  }
  const TransferTarget who =
      m_links.dataModule ? Get_Agent_State(m_links.dataModule->tables(), target) : TransferTarget{};
  int result = 0;
  // With busyQueue on, a busy target gets the forced transfer through transferCallQx, and a target
  // that is not busy falls through to the normal transfer. With busyQueue off, a busy target that
  // was found is refused outright.
  if (m_state.settings.busyQueue) {
    if (who.busy) {
      log(QStringLiteral("==>강제 호전환 사용 // 강제 호전환"));
      // A missing forced-transfer link counts as failure (-9).
      result = m_links.transferCallQx ? m_links.transferCallQx(target, who.agentId, 1) : -9;
      // Only an accepted forced transfer may hang up: a refused one keeps the customer.
      if (result == 1) {
        // An accepted forced transfer hangs up the agent's leg and closes the dialog at once,
        // without waiting for the timer.
        setButtons(false, true, true);
        if (m_links.hangup) m_links.hangup();
        close();
        return;
      }
      requestFailed();
      return;
    }
    log(QStringLiteral("==>강제 호전환 사용 // 일반 호전환"));
  } else if (who.found && !transferTargetAccepted(who.state, false)) {
    log(QStringLiteral("==>강제 호전환 미사용 // 일반 호전환 ===> 상대방 통화중. 실패 처리"));
    messageBox(
        QStringLiteral("상대방이 통화중입니다.!\r\n\r\n잠시 후 다시 호전환해주시기 바랍니다!!!"),
        QStringLiteral("호전환 실패"), BOX);
    requestFailed();
    return;
  } else {
    log(QStringLiteral("==>강제 호전환 미사용 // 일반 호전환"));
  }
  // A missing transfer link gives -9 and so counts as failure.
  result = m_links.transferCall ? m_links.transferCall(target, 1) : -9;
  if (result == 1) {
    // Every button stays disabled until Timer_wait fires.
    setButtons(false, false, false);
    Timer_wait->start();
  } else {
    requestFailed();
  }
}

void TfrmCTITransfer_MV36::Timer_waitTimer() {
  // The single-shot timer is stopped explicitly as well.
  Timer_wait->stop();
  setButtons(false, true, true);
}

void TfrmCTITransfer_MV36::bTransferDoneClick() {
  log(QStringLiteral("==>DB라우팅 후 전화끊기----"));
  // Hangs up the agent's leg and then closes the dialog, leaving the customer with the target.
  if (m_links.hangup) m_links.hangup();
  close();
}

void TfrmCTITransfer_MV36::bTransferRollbackClick() {
  // The hold link returns the customer to this agent, and the dialog becomes ready for another
  // target.
  if (m_links.hold) m_links.hold();
  setButtons(true, false, false);
}

// --- the dialog's own queries -------------------------------------------------------

namespace {

bool openOrTell(db::Connection &conn, const ConsoleState &state, const QString &message) {
  // Connects to the login's server and shows `message` when the connection fails; the caller then
  // returns 0.
  if (conn.open(db::DbTarget::forHost(state.login.serverIp))) return true;
  messageBox(message, QString(), MB_OK);
  return false;
}

}  // namespace

int TfrmCTITransfer_MV36::SELECT_tb_buz_branch_info() {
  // The label and an empty branch table are set before connecting, so a failed connection leaves
  // the table empty.
  lbDBRoutService->setText(QStringLiteral("서비스 번호 : ") + m_state.call.serviceNo);
  adsg_DBRout->setRowCount(0);
  db::Connection tzConnect;
  if (!openOrTell(tzConnect, m_state, QStringLiteral("호전환 DB 연결 ERROR.....12."))) return 0;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  db::Query tquery(tzConnect);
  tquery.setSql(
      QStringLiteral("Call Belmora_Setting_Customer_Branch_Result(:varExten, "
                     ":varBranch_valid, :varAdmin_id, :varComp_id );"));
  tquery.bind(QStringLiteral("varExten"), m_state.call.mainNo);
  tquery.bind(QStringLiteral("varBranch_valid"), QStringLiteral("1"));
  tquery.bind(QStringLiteral("varAdmin_id"), QString(""));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.open();
  // The rows are read and shown even when open() failed; the error box comes only after the cursor
  // has been restored.
  const QVector<db::Row> &rows = tquery.rows();
  adsg_DBRout->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    setRow(adsg_DBRout, r,
           {cell(rows[r], "branch_name"), cell(rows[r], "branch_target_no"),
            cell(rows[r], "branch_code")});
  tquery.close();
  tzConnect.close();
  QGuiApplication::restoreOverrideCursor();
  if (!ok) messageBox(QStringLiteral("호전환 검색  ERROR.....34."), QString(), MB_OK);
  // Returns the number of rows shown, 0 when the connection failed.
  return int(rows.size());
}

int TfrmCTITransfer_MV36::SELECT_Service_Search(const QString &serviceNo, const QString &name) {
  db::Connection tzConnect;
  if (!openOrTell(tzConnect, m_state, QStringLiteral("호전환 DB 연결 ERROR......"))) return 0;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The old rows are cleared only after the connection has opened, so a failed connection keeps
  // the previous list.
  adsg_CIDList->setRowCount(0);
  db::Query tquery(tzConnect);
  tquery.setSql(
      QStringLiteral("Call Belmora_List_Administrators_Authority_result(:varServiceNo, "
                     ":varBizname, :varAdmin_id, :varComp_id );"));
  // One of the two criteria is empty, depending on which field started the search.
  tquery.bind(QStringLiteral("varServiceNo"), serviceNo);
  tquery.bind(QStringLiteral("varBizname"), name);
  tquery.bind(QStringLiteral("varAdmin_id"), QString(""));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.open();
  const QVector<db::Row> &rows = tquery.rows();
  adsg_CIDList->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    setRow(adsg_CIDList, r, {cell(rows[r], "buz_name"), cell(rows[r], "service_no")});
  tquery.close();
  tzConnect.close();
  QGuiApplication::restoreOverrideCursor();
  if (!ok) messageBox(QStringLiteral("호전환 검색  ERROR......"), QString(), MB_OK);
  return int(rows.size());
}

// --- close ---------------------------------------------------------------------------

void TfrmCTITransfer_MV36::FormClose() {
  // Runs at most once: both closeEvent and done() call it.
  if (m_closing) return;
  m_closing = true;
  Timer_wait->stop();
  // The mode text is cleared unless the call-log panel is open.
  if (!(m_links.callLogPanelOpen && m_links.callLogPanelOpen()) && m_links.setModeText)
    m_links.setModeText({});
  // The top is written to Transfer_CallX and the left to Transfer_CallY, the same crossed mapping
  // FormCreate reads.
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("Transfer_CallX"), y());
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("Transfer_CallY"), x());
  // Marks that a saved place exists, so every later open restores this position.
  Reg_WriteString(REG_LOCATION, QStringLiteral("Transfer_CallOption"), QStringLiteral("2"));
  // Tells the owner the dialog is closing; because of the delete-on-close attribute, the pointer
  // must not be kept afterwards.
  if (m_links.closed) m_links.closed(this);
}

void TfrmCTITransfer_MV36::closeEvent(QCloseEvent *e) {
  // FormClose runs before the base handler accepts the close.
  FormClose();
  QDialog::closeEvent(e);
}

// Escape ends the dialog without a close event.
void TfrmCTITransfer_MV36::done(int r) {
  // Escape and reject() arrive here without a close event, so FormClose must also run on this
  // path.
  FormClose();
  QDialog::done(r);
}
