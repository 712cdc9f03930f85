/*
 * A frameless, always-on-top dialog for dialling a colleague's extension. The agent either types a
 * four-digit extension or double-clicks an agent in a tree of live agents grouped by group, and a
 * chain of checks decides whether the dial values are handed to the console. The tree is rebuilt
 * from the data module's live-agent table after the console is asked for a fresh list and the code
 * waits, with the event loop running, for its ready flag. Level-6 agents also get a menu on lines
 * showing "상담중" to force a hang-up or take over the call. The position is read from the registry
 * on creation and written back on every close, whether through done or the destructor.
 */
#include "views/uExtension_MakeCall.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "common/uUtil.h"
#include "data/uDB_Query.h"
#include "dialogs/DialogPicture.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"

namespace qv {

namespace {

const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
const QString CAPTION = QStringLiteral("내선 통화 >> ");
const QString CLOSE_HINT = QStringLiteral("종료");
// The close hot spot's rectangle serves both to draw the background picture and to hit-test
// clicks, so the drawing and the click area stay in step.
const QRect CLOSE_SPOT(311, 3, 22, 25);
const QString INPUT_ERROR = QStringLiteral("입력 오류");
const QString BREAK = QStringLiteral("\r\n\r\n");
constexpr unsigned BOX_FLAGS = MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL;
constexpr int AGENT_ROLE = Qt::UserRole + 1;  // index into m_nodes; -1 for a group

bool between(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

QPixmap backgroundPicture() {
  return dialogBackground(TfrmExtension_MakeCall_MV36::WIDTH, TfrmExtension_MakeCall_MV36::HEIGHT,
                          CLOSE_SPOT, QStringLiteral("내선 통화"));
}

// ImageList1: 0 a group, 1 an agent.
QIcon treeImage(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (index == 0) {
    p.setBrush(QColor(0xE8, 0xB0, 0x3C));
    p.setPen(QColor(0x9A, 0x6A, 0x10));
    p.drawRect(1, 4, 14, 10);
    p.drawRect(1, 2, 6, 3);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x5D, 0x9A));
    p.drawEllipse(5, 1, 6, 6);
    p.drawRoundedRect(2, 8, 12, 7, 3, 3);
  }
  return QIcon(pm);
}

}  // namespace

// --- rules --------------------------------------------------------------------

int Agent_State_Check(int s) {
  // Sorts a CTI state into five codes, testing the ranges in this order. For example, 15 gives 1,
  // 22 gives 2, 33 gives 3, 31 gives 4, and 9 or 40 give 5. Only code 1 lets the agent dial from
  // this dialog.
  if (between(s, 1, 3) || between(s, 11, 18)) return 1;
  if (between(s, 4, 6) || s == 8 || between(s, 21, 25)) return 2;
  if (s == 7 || s == 33) return 3;
  if (s == 0 || s == 31) return 4;
  return 5;
}

bool Extension_TargetFree(int s) {
  // A colleague may be rung exactly in the states that Agent_State_Check maps to code 1 or 4: 0 to
  // 3, 11 to 18, and 31.
  return between(s, 0, 3) || between(s, 11, 18) || s == 31;
}

QPair<QString, QString> Extension_NodeTarget(const QString &nodeText) {
  // Splits text such as "Name(1234) - [ state ]" at the first "(" and the next ")", giving "Name"
  // and "1234". Without "(" the whole text is the name and the extension is empty; without ")" the
  // extension runs to the end of the text.
  const int open = nodeText.indexOf(QLatin1Char('('));
  if (open < 0) return {nodeText, QString()};
  const int close = nodeText.indexOf(QLatin1Char(')'), open + 1);
  return {nodeText.left(open), nodeText.mid(open + 1, close < 0 ? -1 : close - open - 1)};
}

// --- the form -----------------------------------------------------------------

TfrmExtension_MakeCall_MV36::TfrmExtension_MakeCall_MV36(ConsoleState &state, Links links,
                                                         QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_links(std::move(links)) {
  setObjectName(QStringLiteral("frmExtension_MakeCall_MV36"));
  // The object is freed after closing, and FormClose's closed link is the last call made with it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(CAPTION);

  HotSpotImage1 = new HotSpotImage(this);
  HotSpotImage1->setObjectName(QStringLiteral("HotSpotImage1"));
  HotSpotImage1->setPixmap(backgroundPicture());
  HotSpotImage1->setGeometry(0, 0, WIDTH, HEIGHT);
  HotSpotImage1->addHotSpot(QStringLiteral("spClose"), CLOSE_HINT, CLOSE_SPOT);
  connect(HotSpotImage1, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &spot) {
    if (spot.hint == CLOSE_HINT) reject();
  });

  ePhoneNum = new QLineEdit(this);
  ePhoneNum->setObjectName(QStringLiteral("ePhoneNum"));
  ePhoneNum->setGeometry(10, 42, 220, 30);
  ePhoneNum->setAccessibleName(QStringLiteral("내선 통화"));  // the words the picture shows above it
  // Typing stops at four digits; a longer number put in from the tree is
  // kept whole, so the length rule refuses it instead of a cut one dialling
  // another colleague.
  ePhoneNum->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), ePhoneNum));
  bMakeCall = new QPushButton(QStringLiteral("전화걸기"), this);
  bMakeCall->setObjectName(QStringLiteral("bMakeCall"));
  bMakeCall->setGeometry(236, 40, 96, 34);
  // As a non-auto-default button it does not become the dialog's default, so Enter in ePhoneNum
  // runs bMakeCallClick through returnPressed alone.
  bMakeCall->setAutoDefault(false);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(6, 82, 329, 492);
  auto *page = new QWidget;
  TreeView1 = new QTreeWidget(page);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setGeometry(4, 4, 316, 418);
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView1->setAutoExpandDelay(0);
  bRefresh = new QPushButton(QStringLiteral("새로고침 / 전체 확장"), page);
  bRefresh->setObjectName(QStringLiteral("bRefresh"));
  bRefresh->setGeometry(4, 428, 316, 30);
  bRefresh->setAutoDefault(false);
  PageControl1->addTab(page, QStringLiteral("상담원"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addSeparator();
  N2 = PopupMenu1->addAction(QStringLiteral("강제 전화끊기"));
  N2->setObjectName(QStringLiteral("N2"));
  N1 = PopupMenu1->addAction(QStringLiteral("강제 당겨받기"));
  N1->setObjectName(QStringLiteral("N1"));
  PopupMenu1->addSeparator();

  cbExtension = new QCheckBox(this);
  cbExtension->setObjectName(QStringLiteral("cbExtension"));
  cbExtension->setChecked(true);
  cbExtension->setEnabled(false);
  cbExtension->hide();
  eCID = new QLineEdit(this);
  eCID->setObjectName(QStringLiteral("eCID"));
  eCID->setEnabled(false);
  eCID->hide();

  connect(bMakeCall, &QPushButton::clicked, this, &TfrmExtension_MakeCall_MV36::bMakeCallClick);
  connect(ePhoneNum, &QLineEdit::returnPressed, this, &TfrmExtension_MakeCall_MV36::bMakeCallClick);
  connect(bRefresh, &QPushButton::clicked, this, &TfrmExtension_MakeCall_MV36::InitTreeView);
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem *item, int) { TreeView1DblClick(item); });
  connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QTreeWidgetItem *item = TreeView1->itemAt(pos);
    if (item) TreeView1->setCurrentItem(item);  // a right click selects
    // The menu opens only when TreeView1ContextPopup accepts the item, and that call also records
    // the target.
    if (TreeView1ContextPopup(item)) PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
  });
  connect(N2, &QAction::triggered, this, &TfrmExtension_MakeCall_MV36::N2Click);
  connect(N1, &QAction::triggered, this, &TfrmExtension_MakeCall_MV36::N1Click);

  FormCreate();
}

TfrmExtension_MakeCall_MV36::~TfrmExtension_MakeCall_MV36() {
  // Saves the position when the dialog is destroyed without passing through done; m_closed stops
  // FormClose from running twice.
  if (!m_closed) FormClose();
}

void TfrmExtension_MakeCall_MV36::log(const QString &text) const {
  if (m_links.log) m_links.log(text);
}

TDbTables *TfrmExtension_MakeCall_MV36::tables() const {
  return m_links.dataModule ? &m_links.dataModule->tables() : nullptr;
}

void TfrmExtension_MakeCall_MV36::FormCreate() {
  try {
    const int top = Reg_ReadInteger(REG_LOCATION, QStringLiteral("Exten_CallX"));
    const int left = Reg_ReadInteger(REG_LOCATION, QStringLiteral("Exten_CallY"));
    // Option "2" is written by FormClose, and until it exists the dialog is centred on the primary
    // screen. Any exception from the registry reads is swallowed, leaving the position unchanged.
    if (Reg_ReadString(REG_LOCATION, QStringLiteral("Exten_CallOption")) == QLatin1String("2")) {
      move(left, top);
    } else if (const QScreen *s = QGuiApplication::primaryScreen()) {
      move(s->geometry().center() - QPoint(WIDTH / 2, HEIGHT / 2));
    }
  } catch (...) {
  }
  try {
    // Any exception while loading or building the tree is swallowed, so the dialog still opens,
    // possibly with an empty tree.
    if (m_links.dataModule) m_links.dataModule->SELECT_cti_agent_list(QString(""));
    InitTreeView();
    PageControl1->setCurrentIndex(0);
  } catch (...) {
  }
  // The supervisor menu only for level 6.
  TreeView1->setContextMenuPolicy(
      m_state.agent.agentLevel == QLatin1String("6") ? Qt::CustomContextMenu : Qt::NoContextMenu);
  setFixedSize(WIDTH, HEIGHT);
}

void TfrmExtension_MakeCall_MV36::waitResponsive(int ms) {
  // Spins a nested event loop for ms milliseconds, so console messages, repaints and this dialog's
  // own handlers keep running while the caller waits.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void TfrmExtension_MakeCall_MV36::InitTreeView() {
  bRefresh->setEnabled(false);
  // The guard re-enables bRefresh on every return, including the error and closing paths, and
  // keeps it disabled during the wait so a second refresh cannot start.
  struct Enable {
    QPushButton *b;
    ~Enable() { b->setEnabled(true); }
  } enable{bRefresh};

  // The request is announced before it is sent. agentList must return 1; any other result, or -1
  // when no link is set, shows the error text and asks the console to begin closing.
  if (m_links.expectAgentList) m_links.expectAgentList();
  const int result = m_links.agentList ? m_links.agentList() : -1;
  if (result != 1) {
    messageBox(m_links.errorText ? m_links.errorText(result) : QString::number(result),
               QStringLiteral("오류"), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
    if (m_links.beginClose) m_links.beginClose();
    return;
  }
  TreeView1->clear();
  m_nodes.clear();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  int rounds = 0;
  // Polls the ready flag every WAIT_MS, giving up after WAIT_ROUNDS rounds with a log line and
  // then building from whatever the table holds. If the console is closing, it returns, leaving
  // the tree cleared.
  while (!m_state.flags.agentListReady) {
    if (m_state.closing) {
      QGuiApplication::restoreOverrideCursor();
      return;
    }
    // The reply arrives as a message to the console: keep handling them.
    waitResponsive(WAIT_MS);
    if (++rounds >= WAIT_ROUNDS) {
      log(QStringLiteral(">>>>>>>>>>>>> 조직도Loop >>>>>>>>>"));
      break;
    }
  }
  QGuiApplication::restoreOverrideCursor();

  try {
    const TDbTables *t = tables();
    // The table is read from index 1, and the count is capped at AGENT_TABLE_SIZE - 1 so that the
    // index never passes the table's end. Without tables, nothing is added.
    const int count = t ? std::min(t->liveAgentCount, AGENT_TABLE_SIZE - 1) : 0;
    // One node per group, where its first agent comes: agents who logged in
    // later join their group's node.
    QHash<QString, QTreeWidgetItem *> roots;
    for (int i = 1; i <= count; ++i) {
      const TAgent_List2 &a = t->liveAgents[i];
      if (a.strAgentID.isEmpty()) continue;  // not filled (administrators are left out)
      // Indexing the hash creates a null entry the first time a group is seen, so each group's
      // first agent creates the bold root, and roots appear in the order of those agents.
      QTreeWidgetItem *&root = roots[a.strGroupID];
      if (!root) {
        root = new QTreeWidgetItem(TreeView1, QStringList{a.strGroupName});
        root->setIcon(0, treeImage(0));
        root->setData(0, AGENT_ROLE, -1);
        QFont f = TreeView1->font();
        f.setBold(true);
        root->setFont(0, f);
      }
      const QString state =
          m_links.stateText ? m_links.stateText(a.iCurrentState) : QString::number(a.iCurrentState);
      auto *node = new QTreeWidgetItem(
          root, QStringList{a.strAgentName + "(" + a.strExtension + ") - [ " + state + " ]"});
      node->setIcon(0, treeImage(1));
      // The node keeps its index into m_nodes, and nodeAgent turns that index back into the agent.
      // Roots carry -1, so they map to no agent.
      node->setData(0, AGENT_ROLE, int(m_nodes.size()));
      m_nodes.append(a);
      styleAgentNode(node, TreeView1);
    }
    TreeView1->expandAll();
  } catch (...) {
    log(QStringLiteral(">>>>>>>>>>>>> 조직도Loop Error>>>>>>>>>"));
  }
}

const TAgent_List2 *TfrmExtension_MakeCall_MV36::nodeAgent(const QTreeWidgetItem *item) const {
  if (!item) return nullptr;
  const int i = item->data(0, AGENT_ROLE).toInt();
  return i >= 0 && i < m_nodes.size() ? &m_nodes[i] : nullptr;
}

bool TfrmExtension_MakeCall_MV36::Get_Agent_State(const QString &extension,
                                                  QString *agentId) const {
  const TDbTables *t = tables();
  const int count = t ? std::min(t->liveAgentCount, AGENT_TABLE_SIZE - 1) : 0;
  // Returns the state check of the first filled entry with this extension. An extension missing
  // from the table counts as free, so it is not refused at this step.
  for (int i = 1; i <= count; ++i) {
    const TAgent_List2 &a = t->liveAgents[i];
    if (a.strAgentID.isEmpty() || a.strExtension != extension) continue;
    if (agentId) *agentId = a.strAgentID;
    return Extension_TargetFree(a.iCurrentState);
  }
  return true;
}

bool TfrmExtension_MakeCall_MV36::ownStateMayDial() const {
  return Agent_State_Check(m_state.login.ctiState) == 1;
}

void TfrmExtension_MakeCall_MV36::refuse(const QString &text) {
  messageBox(text, INPUT_ERROR, BOX_FLAGS);
}

void TfrmExtension_MakeCall_MV36::bMakeCallClick() {
  if (m_closed) return;
  bMakeCall->setEnabled(false);
  struct Enable {
    QPushButton *b;
    ~Enable() { b->setEnabled(true); }
  } enable{bMakeCall};

  const QString ext = ePhoneNum->text();
  const QString own = m_state.login.exten;
  // The checks run in this order, each refusing with its own box: own state, empty input, own
  // extension, length other than four, line unknown to the database, then the colleague's state.
  // For example, "12" passes the first three and is stopped by the length check.
  if (!ownStateMayDial())
    return refuse(QStringLiteral("전화걸수 없는 상태 입니다!!") + BREAK +
                  QStringLiteral("잠시  후 다시 입력해 주세요!!!!"));
  if (ext.isEmpty()) return refuse(QStringLiteral("전화번호를 입력해 주세요!!"));
  if (ext == own)
    return refuse(QStringLiteral("입력하신 내선번호는 본인 내선번호 입니다!!") + BREAK +
                  QStringLiteral("확인 후 다시 입력해 주세요!!!!"));
  if (ext.size() != 4)
    return refuse(QStringLiteral("입력하신 내선번호는 존재하지 않습니다!!") + BREAK +
                  QStringLiteral("확인 후 다시 입력해 주세요!!!!"));
  // SELECT_CTI_Agent_Line_Result must return at least 1, and without a data module every number is
  // refused here.
  if (!m_links.dataModule || m_links.dataModule->SELECT_CTI_Agent_Line_Result(own, ext) < 1)
    return refuse(QStringLiteral("입력하신 내선번호는 존재하지 않는 번호입니다!!!") + BREAK +
                  QStringLiteral("내선번호를 확인해주시고 다시 걸어주세요!!!!!"));
  // Rebuilds the tree so Get_Agent_State reads states fetched just now. The rebuild waits with the
  // event loop running, while bMakeCall stays disabled.
  InitTreeView();  // fresh states
  if (!Get_Agent_State(ext))
    return refuse(QStringLiteral("상대방이 전화를 받을수 없는 상태 입니다.!!!") + BREAK +
                  QStringLiteral("잠시 후  다시 걸어주세요!!!!!"));
  // Starts from the console's current dial values and replaces only the shown number, the dialled
  // number and the caller ID (the agent's own extension). accept then closes the dialog through
  // done.
  DialValues dial = m_state.dial;
  dial.showNumber = ext;
  dial.dialNumber = ext;
  dial.dialCid = own;
  if (m_links.setDialValues) m_links.setDialValues(dial);
  accept();
}

void TfrmExtension_MakeCall_MV36::TreeView1DblClick(QTreeWidgetItem *item) {
  const TAgent_List2 *a = nodeAgent(item);
  if (!a) return;  // a group
  // The extension from the tree goes through the same checks as a typed one.
  ePhoneNum->setText(a->strExtension);
  bMakeCallClick();
}

// --- supervisor menu ----------------------------------------------------------------

bool TfrmExtension_MakeCall_MV36::TreeView1ContextPopup(QTreeWidgetItem *item) {
  // The custom policy is set only for level 6, and only items whose shown text contains "상담중" get
  // the menu.
  if (TreeView1->contextMenuPolicy() != Qt::CustomContextMenu) return false;
  if (!item || !item->text(0).contains(QStringLiteral("상담중"))) return false;
  PopupMenu1Popup(item);
  return true;
}

void TfrmExtension_MakeCall_MV36::PopupMenu1Popup(QTreeWidgetItem *item) {
  // The name and extension come from the item's text. The agent ID comes from the first live-table
  // entry with the same name and extension.
  const auto [name, ext] = Extension_NodeTarget(item->text(0));
  m_targetName = name;
  m_targetExten = ext;
  const TDbTables *t = tables();
  const int count = t ? std::min(t->liveAgentCount, AGENT_TABLE_SIZE - 1) : 0;
  for (int i = 1; i <= count; ++i) {
    const TAgent_List2 &a = t->liveAgents[i];
    if (a.strAgentName == name && a.strExtension == ext) {
      m_targetAgentId = a.strAgentID;
      break;
    }
  }
}

void TfrmExtension_MakeCall_MV36::N2Click() {
  const QString text = QStringLiteral("상담원이름: ") + m_targetName + BREAK +
                       QStringLiteral("상담원 ID  : ") + m_targetAgentId + BREAK +
                       QStringLiteral("내선번호   : ") + m_targetExten + BREAK +
                       QStringLiteral("강제로 전화를 끊으시겠습니까?") + QString(21, u' ');
  // Yes asks the console to hang up the target and waits 200 ms. The tree is rebuilt in either
  // case so it shows current states.
  if (messageBox(text, QStringLiteral("강제 전화끊기"),
                 MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) == IDYES) {
    if (m_links.forceHangup) m_links.forceHangup(m_targetAgentId);
    waitResponsive(200);
  }
  InitTreeView();
}

void TfrmExtension_MakeCall_MV36::N1Click() {
  // The agent's own state must allow dialling before any question is asked.
  if (!ownStateMayDial()) return;
  const QString text = QStringLiteral("상담원이름: ") + m_targetName + BREAK +
                       QStringLiteral("상담원 ID  : ") + m_targetAgentId + BREAK +
                       QStringLiteral("내선번호   : ") + m_targetExten + BREAK +
                       QStringLiteral("강제로 전화를 당겨 받으시겠습니까???") + QString(20, u' ');
  if (messageBox(text, QStringLiteral("강제 당겨받기"),
                 MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) != IDYES)
    return;
  // Each step only after the one before was accepted: the colleague's call
  // is hung up only once the customer rings here.
  if (!m_links.changeState || m_links.changeState(3) != 1) return;
  // The 200 ms and 1500 ms pauses keep the event loop running while the console carries out each
  // request.
  waitResponsive(200);
  if (!m_links.forceIntercept || m_links.forceIntercept(m_targetAgentId, m_state.login.exten) != 1)
    return;
  waitResponsive(1500);
  if (m_links.forceHangup) m_links.forceHangup(m_targetAgentId);
  reject();  // the console places no call
}

// --- closing ------------------------------------------------------------------------

void TfrmExtension_MakeCall_MV36::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only shows the program makes, not those the window system sends, take focus. Raising and
  // activating wait one event-loop turn, until the show has been handled.
  if (e->spontaneous()) return;
  // The agent types the extension at once, with or without a window manager.
  ePhoneNum->setFocus(Qt::OtherFocusReason);
  QTimer::singleShot(0, this, [this] {
    raise();
    activateWindow();
  });
}

void TfrmExtension_MakeCall_MV36::keyPressEvent(QKeyEvent *e) {
  // Escape is swallowed so it cannot reject the dialog; closing goes through the close spot, a
  // dial, or the takeover path.
  if (e->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(e);
}

void TfrmExtension_MakeCall_MV36::done(int r) {
  if (!m_closed) {
    // Every accept or reject passes here once, running FormCloseQuery and then FormClose before
    // QDialog finishes and the dialog deletes itself.
    FormCloseQuery();
    FormClose();
  }
  QDialog::done(r);
}

void TfrmExtension_MakeCall_MV36::FormCloseQuery() {
  // Clears the console's mode text unless the history window reports that it is open; with no
  // historyOpen link, the text is cleared.
  if (!(m_links.historyOpen && m_links.historyOpen()) && m_links.setModeText)
    m_links.setModeText({});
}

void TfrmExtension_MakeCall_MV36::FormClose() {
  m_closed = true;
  // The key named X stores y() and Y stores x(), matching FormCreate, which reads X as top and Y
  // as left. Option "2" makes the next opening use this position.
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("Exten_CallX"), y());
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("Exten_CallY"), x());
  Reg_WriteString(REG_LOCATION, QStringLiteral("Exten_CallOption"), QStringLiteral("2"));
  if (m_links.closed) m_links.closed(this);
}

}  // namespace qv
