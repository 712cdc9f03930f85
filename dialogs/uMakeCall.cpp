/*
 * Implements the make-call dialog and the rules that check what it dials. MakeCall_CheckInput
 * shows the first failing rule in a message box; MakeCall_CIDError picks an error text from the
 * company code and the caller ID's leading digits; MakeCall_TakenNumber keeps a taken text only
 * when it has more than seven digits. The constructor builds three pages, FormCreate places the
 * window, and each non-spontaneous show refills fields and grids from the console state, the
 * service directory and the database. On accept the number and caller ID go back to the console
 * through the Links callbacks. Closing runs FormCloseQuery and FormClose once, guarded by
 * m_closed, which saves the place and removes the application-wide key filter.
 */
#include "dialogs/uMakeCall.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "common/uUtil.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/uDB_Query.h"
#include "data/uUserClass.h"
#include "dialogs/DialogPicture.h"
#include "platform/msgbox.h"
#include "platform/pointertext.h"
#include "platform/waitcursor.h"
#include "platform/widgets/ColumnWidths.h"
#include "platform/widgets/FieldLabel.h"
#include "platform/widgets/HotSpotImage.h"

namespace qv {

namespace {

const QString REG_ROOT = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
const QString REG_LOCATION = REG_ROOT + QStringLiteral("\\Location");
const QString REG_LOGIN_INFO = REG_ROOT + QStringLiteral("\\LoginInfo");
const QString DESIGN_CAPTION = QStringLiteral("전화걸기...");
const QString CLOSE_HINT = QStringLiteral("종료");
const QRect CLOSE_SPOT(311, 3, 22, 25);
const QString DB_ERROR_TITLE = QStringLiteral("DB 오류");
constexpr unsigned BOX_FLAGS = MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL;  // 0x1030

// %1 receives a numeric code telling which caller-ID rule failed: 1, 2, 3 or 44 in
// MakeCall_CIDError.
const QString CID_ERROR_TEXT =
    QStringLiteral("발신(CID) 번호는 사용할 수 없는 번호 입니다. %1!!   ");

// Our own background: a title bar with the caption and the close mark.
QPixmap backgroundPicture() {
  // The close mark is drawn at CLOSE_SPOT, the same rectangle the constructor registers as the
  // click spot, so the mark and the area that closes the dialog line up.
  return dialogBackground(TfrmMakeCall_MV36::WIDTH, TfrmMakeCall_MV36::HEIGHT, CLOSE_SPOT,
                          DESIGN_CAPTION);
}

// The magnifier of the edits with a search button.
QIcon searchIcon() {
  // A 16x16 transparent pixmap: a ring in the upper left and a handle running to the lower right.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x1D, 0x3F, 0x6E), 2));
  p.drawEllipse(QRect(2, 2, 8, 8));
  p.drawLine(QPoint(9, 9), QPoint(14, 14));
  return QIcon(pm);
}

QTableWidget *makeGrid(QWidget *parent, const char *name, const QList<int> &widths,
                       const QStringList &headers) {
  auto *g = new QTableWidget(parent);
  g->setObjectName(QLatin1String(name));
  g->setTabKeyNavigation(false);  // Tab goes on to the next field; arrows move in the list
  g->setColumnCount(int(widths.size()));
  g->setHorizontalHeaderLabels(headers);
  // The design widths as minimums: numbers and names are never cut.
  new ColumnWidths(g, QVector<int>(widths.begin(), widths.end()));
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(22);
  // The designer's widths hold "Ctrl + 9" at this size.
  g->setStyleSheet(
      QStringLiteral("QTableWidget { font-size: 7pt; } QTableWidget::item { padding: 0px; }"));
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  return g;
}

// Fits a grid of makeGrid to what it shows now.
void fitColumns(QTableWidget *g) {
  // Finds the ColumnWidths helper that makeGrid attached; a grid without one is left unchanged.
  for (QObject *o : g->children())
    if (auto *w = dynamic_cast<ColumnWidths *>(o)) w->fit();
}

QString cellText(const QTableWidget *g, int row, int column) {
  // A cell that was never set has no item, and it reads as an empty string, so callers may read
  // rows that were never filled.
  const QTableWidgetItem *item = g->item(row, column);
  return item ? item->text() : QString();
}

void setCell(QTableWidget *g, int row, int column, const QString &text,
             Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft) {
  // Each call puts a new item in place of the cell's old one; the table takes ownership of it.
  auto *item = new QTableWidgetItem(text);
  item->setTextAlignment(align);
  g->setItem(row, column, item);
}

// Opens the dialog's own connection; shows `message` (with `caption`) when
// the server cannot be reached.
bool openFor(db::Connection &conn, const ConsoleState &state, const QString &message,
             const QString &caption, unsigned flags) {
  // When the connection opens, nothing is shown and the caller goes on.
  if (conn.open(db::DbTarget::forHost(state.login.serverIp))) return true;
  messageBox(message, caption, flags);
  return false;
}

}  // namespace

// --- rules --------------------------------------------------------------------

bool MakeCall_ExemptCompany(const QString &companyCode) {
  // Upper-casing first makes the match case-insensitive: "mv36" is exempt as well.
  const QString c = companyCode.toUpper();
  return c == QLatin1String("MV36") || c == QLatin1String("MV408215") ||
         c == QLatin1String("MV720334");
}

std::optional<QString> MakeCall_CheckInput(const QString &number, QLineEdit *eCID,
                                           const QString &companyCode) {
  // Checks run in a fixed order (empty number, empty caller ID, caller-ID rules); the first
  // failure shows its box and gives std::nullopt.
  if (number.isEmpty()) {
    messageBox(MAKECALL_NO_NUMBER, MAKECALL_INPUT_ERROR, BOX_FLAGS);
    return std::nullopt;
  }
  if (eCID->text().isEmpty()) {
    messageBox(MAKECALL_NO_CID, MAKECALL_INPUT_ERROR, BOX_FLAGS);
    return std::nullopt;
  }
  // Only the digits are checked and returned: "02-123-4567" becomes "021234567".
  const QString cid = Only_Digits(eCID->text());
  const QString error = MakeCall_CIDError(companyCode, cid);
  if (!error.isEmpty()) {
    messageBox(error, MAKECALL_CID_ERROR, BOX_FLAGS);
    // Only a caller-ID rule failure clears the field; the empty-field failures leave both fields
    // as they are.
    eCID->clear();
    return std::nullopt;
  }
  return cid;
}

QString MakeCall_CIDError(const QString &companyCode, const QString &cidDigits) {
  const bool exempt = MakeCall_ExemptCompany(companyCode);
  // An empty ID gives a null QChar, which is neither '0' nor '1', so it takes the first branch.
  const QChar first = cidDigits.isEmpty() ? QChar() : cidDigits.at(0);
  // Example: a non-exempt company with "8001234" gets code 1. An exempt company with "912345" (six
  // digits) gets code 3, while "91234567" passes this check.
  if (first != QLatin1Char('0') && first != QLatin1Char('1')) {
    if (!exempt) return CID_ERROR_TEXT.arg(1);
    if (cidDigits.size() <= 6) return CID_ERROR_TEXT.arg(3);
  }
  // This rule holds for exempt companies too: "0501234567" gets code 44.
  if (cidDigits.startsWith(QLatin1String("050")) || cidDigits.startsWith(QLatin1String("060")))
    return CID_ERROR_TEXT.arg(44);
  // A non-exempt company with "01012345678" gets code 2; exempt companies may present 01 numbers.
  if (!exempt && cidDigits.startsWith(QLatin1String("01"))) return CID_ERROR_TEXT.arg(2);
  return {};
}

QString MakeCall_TakenNumber(const QString &text) {
  const QString digits = Only_Digits(text);
  // "010-1234-5678" gives eleven digits and is kept; "123-4567" gives seven and yields an empty
  // string.
  return digits.size() > 7 ? digits : QString();
}

// --- the form -----------------------------------------------------------------

TfrmMakeCall_MV36::TfrmMakeCall_MV36(ConsoleState &state, Links links, QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      MessageTarget(this),
      m_state(state),
      m_links(std::move(links)) {
  // The constructor builds the title picture, the number fields, three tabbed pages and their
  // connections, then places the window through FormCreate.
  setObjectName(QStringLiteral("frmMakeCall_MV36"));
  // The dialog deletes itself once it closes, which QDialog::done also does when this attribute is
  // set.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(DESIGN_CAPTION);
  // The size matches the background picture, which is drawn at WIDTH by HEIGHT.
  setFixedSize(WIDTH, HEIGHT);

  HotSpotImage1 = new HotSpotImage(this);
  HotSpotImage1->setObjectName(QStringLiteral("HotSpotImage1"));
  HotSpotImage1->setPixmap(backgroundPicture());
  HotSpotImage1->setGeometry(0, 0, WIDTH, HEIGHT);
  HotSpotImage1->addHotSpot(QStringLiteral("spClose"), CLOSE_HINT, CLOSE_SPOT);
  // Only the close spot is registered; reject goes through done, so closing this way also saves
  // the place.
  connect(HotSpotImage1, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &spot) {
    if (spot.hint == CLOSE_HINT) reject();
  });

  auto label = [this](QWidget *parent, const QString &text, const QRect &r) {
    auto *l = new QLabel(text, parent ? parent : this);
    l->setGeometry(r);
    return l;
  };
  auto edit = [this](QWidget *parent, const char *name, const QRect &r) {
    auto *e = new QLineEdit(parent ? parent : this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    return e;
  };
  auto button = [this](QWidget *parent, const char *name, const QString &text, const QRect &r) {
    auto *b = new QPushButton(text, parent ? parent : this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setAutoDefault(false);  // Enter belongs to the fields
    return b;
  };

  QLabel *dialLabel = label(nullptr, QStringLiteral("수신전화번호:"), QRect(8, 40, 92, 26));
  eDialNum = edit(nullptr, "eDialNum", QRect(100, 40, 152, 26));
  labelField(dialLabel, eDialNum);
  QLabel *cidLabel = label(nullptr, QStringLiteral("발신(CID) 번호:"), QRect(8, 72, 92, 26));
  eCID = edit(nullptr, "eCID", QRect(100, 72, 152, 26));
  labelField(cidLabel, eCID);
  // A hidden twin of eDialNum at the same place. It holds the number actually dialled while
  // eDialNum holds what the agent sees, and eDialNumChange copies each edit of eDialNum into it.
  eDialNum_Org = edit(nullptr, "eDialNum_Org", QRect(100, 40, 152, 26));
  eDialNum_Org->hide();
  bMakeCall = button(nullptr, "bMakeCall", QStringLiteral("  전화걸기"), QRect(258, 40, 76, 58));
  bMakeCall->setAccessibleName(QStringLiteral("전화걸기"));

  AdvOfficePager2 = new QTabWidget(this);
  AdvOfficePager2->setObjectName(QStringLiteral("AdvOfficePager2"));
  AdvOfficePager2->setGeometry(6, 106, 329, 468);
  AdvOfficePager2->setUsesScrollButtons(false);
  AdvOfficePager2->setStyleSheet(
      QStringLiteral("QTabBar::tab { padding: 4px 0px; font-size: 8pt; }"));

  // Page 0: caller IDs of the company.
  auto *page0 = new QWidget;
  eServiceName = edit(page0, "eServiceName", QRect(4, 6, 154, 24));
  eServiceName->setPlaceholderText(QStringLiteral("(서비스명으로 검색)"));
  eServiceName->setAccessibleName(QStringLiteral("서비스명으로 검색"));
  eServiceNo = edit(page0, "eServiceNo", QRect(162, 6, 154, 24));
  eServiceNo->setPlaceholderText(QStringLiteral("(서비스번호로 검색)"));
  eServiceNo->setAccessibleName(QStringLiteral("서비스번호로 검색"));
  QAction *nameSearch = eServiceName->addAction(searchIcon(), QLineEdit::TrailingPosition);
  QAction *noSearch = eServiceNo->addAction(searchIcon(), QLineEdit::TrailingPosition);
  adsg_CIDList = makeGrid(page0, "adsg_CIDList", {154, 138},
                          {QStringLiteral("서비스명"), QStringLiteral("서비스번호")});
  adsg_CIDList->setGeometry(4, 36, 316, 396);
  AdvOfficePager2->addTab(page0, QStringLiteral("   발신(CID) 번호   "));

  // Page 1: the hot numbers.
  auto *page1 = new QWidget;
  adsg_DialList = makeGrid(page1, "adsg_DialList", {45, 85, 94, 84},
                           {QStringLiteral("단축키"), QStringLiteral("전화번호"),
                            QStringLiteral("고객명"), QStringLiteral("발신번호")});
  adsg_DialList->setGeometry(4, 6, 316, 228);
  // One row for each Ctrl+digit key; the row count stays fixed whatever the database returns.
  adsg_DialList->setRowCount(HOT_KEYS);
  QLabel *hotKeyLabel = label(page1, QStringLiteral("단축키 : "), QRect(10, 246, 80, 24));
  cbHotKey = new QComboBox(page1);
  labelField(hotKeyLabel, cbHotKey);
  cbHotKey->setObjectName(QStringLiteral("cbHotKey"));
  cbHotKey->setGeometry(96, 246, 120, 24);
  for (int n = 1; n <= HOT_KEYS; ++n) cbHotKey->addItem(QStringLiteral("Ctrl + %1").arg(n));
  // No key is selected at first, and bDialList_SaveClick does nothing until a row or key is
  // picked.
  cbHotKey->setCurrentIndex(-1);
  QLabel *phoneLabel = label(page1, QStringLiteral("전화번호 : "), QRect(10, 278, 80, 24));
  ePersonPhone = edit(page1, "ePersonPhone", QRect(96, 278, 200, 24));
  labelField(phoneLabel, ePersonPhone);
  QLabel *nameLabel = label(page1, QStringLiteral("고객명 : "), QRect(10, 310, 80, 24));
  ePersonName = edit(page1, "ePersonName", QRect(96, 310, 200, 24));
  labelField(nameLabel, ePersonName);
  QLabel *callBackLabel = label(page1, QStringLiteral("발신 번호 : "), QRect(10, 342, 80, 24));
  ccbCallBack_List = new QComboBox(page1);
  labelField(callBackLabel, ccbCallBack_List);
  ccbCallBack_List->setObjectName(QStringLiteral("ccbCallBack_List"));
  ccbCallBack_List->setGeometry(96, 342, 200, 24);
  {
    // Two columns in the list: the service number, then the name.
    auto *model = new QStandardItemModel(0, 2, ccbCallBack_List);
    ccbCallBack_List->setModel(model);
    auto *view = new QTableView(ccbCallBack_List);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    // The popup is wider than the combo box so both columns fit: 120 + 170 = 290 within 300.
    view->setMinimumWidth(300);
    ccbCallBack_List->setView(view);
    view->setColumnWidth(0, 120);
    view->setColumnWidth(1, 170);
  }
  bDialList_Save =
      button(page1, "bDialList_Save", QStringLiteral("  수정"), QRect(196, 380, 100, 28));
  AdvOfficePager2->addTab(page1, QStringLiteral("  전화번호 Data Store  "));

  // Page 2: what Enter in the number field does.
  auto *page2 = new QWidget;
  GroupBox1 =
      new QGroupBox(QStringLiteral("수신전화번호 입력 후 Enter 키 입력시 다음 행동"), page2);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(4, 6, 316, 128);
  RadioButton1 = new QRadioButton(QStringLiteral("전화걸기"), GroupBox1);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(12, 26, 296, 26);
  RadioButton2 = new QRadioButton(QStringLiteral("발신(CID)번호 '서비스명으로 검색' 으로 커서이동"),
                                  GroupBox1);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(12, 58, 296, 26);
  RadioButton3 = new QRadioButton(QStringLiteral("발신(CID)번호 '서비스번호로 검색' 으로 커서이동"),
                                  GroupBox1);
  RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
  RadioButton3->setGeometry(12, 90, 296, 26);
  bOption_Save = button(page2, "bOption_Save", QStringLiteral("  수정"), QRect(220, 144, 100, 28));
  AdvOfficePager2->addTab(page2, QStringLiteral("  옵션  "));

  connect(eDialNum, &QLineEdit::textChanged, this, &TfrmMakeCall_MV36::eDialNumChange);
  connect(eDialNum, &QLineEdit::returnPressed, this, &TfrmMakeCall_MV36::enterInNumber);
  connect(eCID, &QLineEdit::returnPressed, this, &TfrmMakeCall_MV36::enterInNumber);
  connect(bMakeCall, &QPushButton::clicked, this, &TfrmMakeCall_MV36::bMakeCallClick);
  // Each search sends only one key and leaves the other empty.
  auto byName = [this] { SELECT_Service_List(QString(""), eServiceName->text()); };
  auto byNumber = [this] { SELECT_Service_List(eServiceNo->text(), QString("")); };
  connect(eServiceName, &QLineEdit::returnPressed, this, byName);
  connect(nameSearch, &QAction::triggered, this, byName);
  connect(eServiceNo, &QLineEdit::returnPressed, this, byNumber);
  connect(noSearch, &QAction::triggered, this, byNumber);
  connect(adsg_CIDList, &QTableWidget::cellClicked, this, [this](int row, int) {
    // setCidRows keeps one blank row even when nothing is found; the row < m_cidRows test ignores
    // clicks on it.
    if (row < m_cidRows) eCID->setText(cellText(adsg_CIDList, row, 1));
  });
  connect(adsg_CIDList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row < m_cidRows) {
      eCID->setText(cellText(adsg_CIDList, row, 1));
      // A double click takes the caller ID and dials at once.
      bMakeCallClick();
    }
  });
  connect(adsg_DialList, &QTableWidget::cellClicked, this,
          [this](int row, int) { Hotkey_Input_Display(row + 1); });
  connect(adsg_DialList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    Hotkey_Input_Display(row + 1);
    bMakeCallClick();
  });
  connect(bDialList_Save, &QPushButton::clicked, this, &TfrmMakeCall_MV36::bDialList_SaveClick);
  connect(bOption_Save, &QPushButton::clicked, this, &TfrmMakeCall_MV36::bOption_SaveClick);

  // Ctrl+1 to Ctrl+9 work in every window of the application while the
  // dialog exists.
  qApp->installEventFilter(this);

  // FormCreate runs last because it selects a pager page, which must exist by then.
  FormCreate();
}

TfrmMakeCall_MV36::~TfrmMakeCall_MV36() {
  qApp->removeEventFilter(this);
  // FormClose runs here only when the dialog is destroyed without passing through done.
  if (!m_closed) FormClose();
}

void TfrmMakeCall_MV36::log(const QString &text) const {
  // The log link is optional; without it messages are dropped.
  if (m_links.log) m_links.log(text);
}

void TfrmMakeCall_MV36::FormCreate() {
  // The saved place is used only when MakeCallOption reads "2". FormClose always writes that, so
  // only an opening with no earlier close centres the dialog.
  m_savedTop = Reg_ReadInteger(REG_LOCATION, QStringLiteral("MakeCallX"));
  m_savedLeft = Reg_ReadInteger(REG_LOCATION, QStringLiteral("MakeCallY"));
  m_savedPlace =
      Reg_ReadString(REG_LOCATION, QStringLiteral("MakeCallOption")) == QLatin1String("2");
  if (m_savedPlace) {
    move(m_savedLeft, m_savedTop);
  } else {
    // Centred on the main window (the place beside the console is given up
    // for it when the window is shown).
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    QRect over = main ? main->frameGeometry() : QRect();
    if (over.isEmpty() && m_links.consoleGeometry) over = m_links.consoleGeometry();
    if (over.isEmpty())
      if (const QScreen *s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
    move(over.center() - QPoint(WIDTH / 2, HEIGHT / 2));
  }
  AdvOfficePager2->setCurrentIndex(0);
  setFixedSize(WIDTH, HEIGHT);
}

void TfrmMakeCall_MV36::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous show, such as one from the window system, does not refill, so what the agent
  // typed stays.
  if (e->spontaneous()) return;
  FormShow();
  // The agent types the number at once, with or without a window manager.
  QTimer::singleShot(0, this, [this] {
    raise();
    activateWindow();
  });
}

void TfrmMakeCall_MV36::FormShow() {
  // The order matters: setting eDialNum fires eDialNumChange, which copies showNumber into the
  // mirror, and the next line then puts dialNumber there.
  eDialNum->setText(m_state.dial.showNumber);
  eDialNum_Org->setText(m_state.dial.dialNumber);
  eCID->setEnabled(m_state.dial.cidEditable);
  // The callback list is filled before the hot numbers, so a later hot-key pick can find its
  // callback in the combo box.
  FunInit();
  fillCallBackList();
  SELECT_Hotnumber();
  // Option 1 and any unknown value check RadioButton1.
  switch (m_state.settings.makeCallOption) {
    case 2:
      RadioButton2->setChecked(true);
      break;
    case 3:
      RadioButton3->setChecked(true);
      break;
    default:
      RadioButton1->setChecked(true);
      break;
  }
  // Runs after the fields are filled, so a taken number replaces showNumber in both fields.
  GetClipboard_Dail_Info();
  eDialNum->setFocus();
}

void TfrmMakeCall_MV36::FunInit() {
  // The key labels are rewritten on each show; SELECT_Hotnumber only clears columns 1 to 3.
  for (int n = 1; n <= HOT_KEYS; ++n)
    setCell(adsg_DialList, n - 1, 0, QStringLiteral("Ctrl + %1").arg(n), Qt::AlignCenter);
  const auto dir = serviceDirectory().snapshot();
  const int count = dir ? dir->Count() : 0;
  // With no directory or an empty one, the grid is left as it was and only a log line is written.
  if (count == 0) {
    log(QStringLiteral("Make Call(ㅉㅉ) --- Group_List Count: %1").arg(count));
    return;
  }
  QList<QPair<QString, QString>> rows;
  for (int i = 0; i < count; ++i) {
    const TMyCollectionItem *item = dir->GetItem(i);
    rows.append({item->ServiceName(), item->ServiceNo()});
  }
  // Sorted by service name with QString's ordering; entries with the same name keep their
  // directory order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  setCidRows(rows);
}

void TfrmMakeCall_MV36::setCidRows(const QList<QPair<QString, QString>> &rows) {
  adsg_CIDList->clearContents();
  // At least one row is kept, and m_cidRows holds the real count: no results gives one blank row
  // and m_cidRows 0.
  adsg_CIDList->setRowCount(std::max<int>(1, rows.size()));
  m_cidRows = int(rows.size());
  for (int r = 0; r < rows.size(); ++r) {
    setCell(adsg_CIDList, r, 0, rows[r].first);
    setCell(adsg_CIDList, r, 1, rows[r].second);
  }
  fitColumns(adsg_CIDList);
}

QString TfrmMakeCall_MV36::cidCell(int row, int column) const {
  // Rows here count from 1: cidCell(1, c) reads grid row 0.
  return cellText(adsg_CIDList, row - 1, column);
}

QString TfrmMakeCall_MV36::dialCell(int row, int column) const {
  return cellText(adsg_DialList, row - 1, column);
}

int TfrmMakeCall_MV36::cidRowCount() const {
  // Example: three caller IDs give 4; none gives 2.
  return m_cidRows + 1 + (m_cidRows == 0 ? 1 : 0);
}

void TfrmMakeCall_MV36::fillCallBackList() {
  // The static_cast relies on the QStandardItemModel the constructor installed.
  auto *model = static_cast<QStandardItemModel *>(ccbCallBack_List->model());
  model->removeRows(0, model->rowCount());
  QVector<TContactChoice> choices;
  // Without a data module, one default entry with an empty service number is offered.
  if (m_links.dataModule)
    m_links.dataModule->SELECET_tb_buz_contact_info__1(choices);
  else
    choices.append({QString(""), QStringLiteral("기본 발신번호")});
  for (const TContactChoice &c : choices)
    model->appendRow({new QStandardItem(c.serviceNo), new QStandardItem(c.name)});
  // Nothing is selected, so INSERT_Hotnumber sends an empty callback unless the agent picks one.
  ccbCallBack_List->setCurrentIndex(-1);
}

// --- numbers ------------------------------------------------------------------

void TfrmMakeCall_MV36::GetClipboard_Dail_Info() {
  QString text;
  // Option 1 reads the clipboard, option 2 the text under the pointer (from the link when given),
  // and any other value takes nothing.
  switch (m_state.settings.dialOption) {
    case 1:
      if (const QClipboard *cb = QGuiApplication::clipboard()) text = cb->text();
      break;
    case 2:
      text = m_links.textUnderPointer ? m_links.textUnderPointer() : Window_TextAtPointer();
      break;
    default:
      return;
  }
  const QString number = MakeCall_TakenNumber(text);
  // A text with fewer than eight digits leaves the fields and the dial values untouched.
  if (number.isEmpty()) return;
  // A copy of the console's dial values with the taken number goes back through the link before
  // the fields show it.
  DialValues dial = m_state.dial;
  dial.lastDialNumber = number;
  dial.dialNumber = number;
  if (m_links.setDialValues) m_links.setDialValues(dial);
  eDialNum->setText(number);
  eDialNum_Org->setText(number);
}

void TfrmMakeCall_MV36::eDialNumChange(const QString &text) {
  // Typing "0212345678" gives the title "전화걸기 >> 0212345678", which windowText then returns.
  setWindowTitle(QStringLiteral("전화걸기 >> ") + text);
  eDialNum_Org->setText(text);
}

void TfrmMakeCall_MV36::enterInNumber() {
  // Enter with an empty number does nothing, whether it was pressed in eDialNum or in eCID.
  if (eDialNum->text().isEmpty()) return;
  // Page 0 is selected first so that the search field about to get focus is visible.
  AdvOfficePager2->setCurrentIndex(0);
  switch (m_state.settings.makeCallOption) {
    case 2:
      eServiceName->setFocus();
      break;
    case 3:
      eServiceNo->setFocus();
      break;
    default:
      bMakeCallClick();
      break;
  }
}

// --- queries ------------------------------------------------------------------

int TfrmMakeCall_MV36::SELECT_Service_List(const QString &serviceNo, const QString &bizName) {
  // The wait cursor stays until the function returns, including on the early return.
  WaitCursor wait;
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("DB 연결 ERROR......"), QString(), MB_OK))
    return 0;
  // The grid is emptied before the query, so a failed search leaves it blank.
  setCidRows({});
  db::Query tquery(tzConnect);
  tquery.setSql(QStringLiteral(
      "Call Belmora_List_Administrators_Authority_result(:varServiceNo, :varBizname, "
      ":varAdmin_id, :varComp_id );"));
  tquery.bind(QStringLiteral("varServiceNo"), serviceNo);
  tquery.bind(QStringLiteral("varBizname"), bizName);
  tquery.bind(QStringLiteral("varAdmin_id"), QString(""));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.open();
  QList<QPair<QString, QString>> rows;
  for (const db::Row &r : tquery.rows())
    rows.append({r.text(QStringLiteral("buz_name")), r.text(QStringLiteral("service_no"))});
  setCidRows(rows);
  tquery.close();
  tzConnect.close();
  if (!ok) {
    log(QStringLiteral(">>>>MakeCall ") + tquery.errorText());
    messageBox(QStringLiteral("사용자 검색  ERROR......"), QString(), MB_OK);
  }
  // Gives the number of rows shown, or 0 when the server could not be reached.
  return int(rows.size());
}

int TfrmMakeCall_MV36::SELECT_Hotnumber() {
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("DB 연결 ERROR...... 10"), DB_ERROR_TITLE,
               BOX_FLAGS))
    return 0;
  // Columns 1 to 3 of each key row are cleared so that keys missing from the result show empty.
  for (int r = 0; r < HOT_KEYS; ++r)
    for (int c = 1; c < 4; ++c) setCell(adsg_DialList, r, c, QString());
  db::Query tquery(tzConnect);
  tquery.setSql(
      QStringLiteral("Call Belmora_List_Agent_Hotnumber_result(:varAgent_id, :varComp_id );"));
  tquery.bind(QStringLiteral("varAgent_id"), m_state.login.agentId);
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.open();
  int n = 0;
  for (const db::Row &r : tquery.rows()) {
    const int key = int(r.integer(QStringLiteral("hotkey")));
    // Rows whose hotkey lies outside 1..HOT_KEYS are skipped and not counted; a key given twice
    // keeps the later row but counts both.
    if (key < 1 || key > HOT_KEYS) continue;
    setCell(adsg_DialList, key - 1, 1, r.text(QStringLiteral("phoneno")));
    setCell(adsg_DialList, key - 1, 2, r.text(QStringLiteral("name")));
    setCell(adsg_DialList, key - 1, 3, r.text(QStringLiteral("callback")));
    ++n;
  }
  fitColumns(adsg_DialList);
  tquery.close();
  tzConnect.close();
  if (!ok) {
    log(QStringLiteral(">>>>MakeCall ") + tquery.errorText());
    messageBox(QStringLiteral("사용자 검색  ERROR...... 10"), DB_ERROR_TITLE, BOX_FLAGS);
  }
  return n;
}

int TfrmMakeCall_MV36::INSERT_Hotnumber() {
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("입력  ERROR......!!!!! 11"), DB_ERROR_TITLE,
               BOX_FLAGS))
    return 0;
  db::Query tquery(tzConnect);
  tquery.setSql(QStringLiteral(
      "Call Belmora_List_Agent_Hotnumber_SIU(:varAgent_id, :varHotkey, :varPhoneNo, :varName, "
      ":varCallback, :varEtc, :varAdmin_id, :varComp_id );"));
  const int row = ccbCallBack_List->currentIndex();
  // Column 0 of the chosen row is the service number; with nothing chosen an empty callback is
  // sent.
  const QString callback =
      row >= 0 ? ccbCallBack_List->model()->index(row, 0).data().toString() : QString("");
  tquery.bind(QStringLiteral("varAgent_id"), m_state.login.agentId);
  // Combo index 0 is hotkey 1.
  tquery.bind(QStringLiteral("varHotkey"), cbHotKey->currentIndex() + 1);
  tquery.bind(QStringLiteral("varPhoneNo"), ePersonPhone->text().trimmed());
  tquery.bind(QStringLiteral("varName"), ePersonName->text().trimmed());
  tquery.bind(QStringLiteral("varCallback"), callback);
  tquery.bind(QStringLiteral("varEtc"), QString(""));
  tquery.bind(QStringLiteral("varAdmin_id"), QString(""));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.exec();
  tquery.close();
  tzConnect.close();
  if (!ok) {
    log(QStringLiteral(">>>>MakeCall ") + tquery.errorText());
    messageBox(QStringLiteral("입력  ERROR......!!!!!!!!! 1"), DB_ERROR_TITLE, BOX_FLAGS);
    return 0;
  }
  // Gives the affected row count on success and 0 on any failure.
  return int(tquery.affectedRows());
}

// --- hot numbers and options -------------------------------------------------------

void TfrmMakeCall_MV36::Hotkey_Input_Display(int row) {
  // Hot-key rows count from 1; anything outside 1..HOT_KEYS is ignored.
  if (row < 1 || row > HOT_KEYS) return;
  const QString phone = dialCell(row, 1);
  const QString callback = dialCell(row, 3);
  eDialNum->setText(phone);
  // An empty callback keeps the caller ID already in eCID.
  if (!callback.isEmpty()) eCID->setText(callback);
  cbHotKey->setCurrentIndex(row - 1);
  ePersonPhone->setText(phone);
  ePersonName->setText(dialCell(row, 2));
  const QAbstractItemModel *m = ccbCallBack_List->model();
  // The callback entry is selected only on an exact service-number match; otherwise the selection
  // stays as it was.
  for (int i = 0; i < m->rowCount(); ++i) {
    if (m->index(i, 0).data().toString() == callback) {
      ccbCallBack_List->setCurrentIndex(i);
      break;
    }
  }
}

void TfrmMakeCall_MV36::HotKeyDial(int row) {
  Hotkey_Input_Display(row);
  bMakeCallClick();
}

void TfrmMakeCall_MV36::bDialList_SaveClick() {
  // With no key chosen there is nothing to save; after saving, the list is read again so the grid
  // shows what the server holds.
  if (cbHotKey->currentIndex() < 0) return;
  WaitCursor wait;
  INSERT_Hotnumber();
  SELECT_Hotnumber();
}

void TfrmMakeCall_MV36::bOption_SaveClick() {
  int option = 1;
  if (RadioButton2->isChecked())
    option = 2;
  else if (RadioButton3->isChecked())
    option = 3;
  // Kept both in the state, for this session, and in the registry, for the next login.
  m_state.settings.makeCallOption = option;
  Reg_WriteInteger(REG_LOGIN_INFO, QStringLiteral("MakeCall_Option"), option);
  AdvOfficePager2->setCurrentIndex(0);
}

// --- accept -------------------------------------------------------------------------

void TfrmMakeCall_MV36::bMakeCallClick() {
  // Clicks, double clicks and hot keys arriving after the close are ignored.
  if (m_closed) return;
  {
    // A masked number (last two digits shown as "**") is only what the agent
    // sees; the number to dial stays in the mirror.
    const bool masked = eDialNum->text().endsWith(QLatin1String("**"));
    // A QSignalBlocker given nullptr blocks nothing. When the number is masked, blocking keeps
    // eDialNumChange from copying the shortened text into the mirror: "0212345**" shows as
    // "0212345" while the mirror keeps "021234567".
    const QSignalBlocker block(masked ? eDialNum : nullptr);
    eDialNum->setText(Only_Digits(eDialNum->text()));
  }
  const auto checked = MakeCall_CheckInput(eDialNum->text(), eCID, m_state.login.compCode);
  if (!checked) return;
  const QString cid = *checked;
  DialValues dial = m_state.dial;
  // The shown number and last number are digits only; the dialled number comes from the mirror,
  // and the default caller ID is cleared for this call.
  dial.showNumber = Only_Digits(eDialNum->text());
  dial.dialNumber = Only_Digits(eDialNum_Org->text());
  dial.dialCid = cid;
  dial.lastDialNumber = eDialNum->text();
  dial.defaultCid.clear();
  if (m_links.setDialValues) m_links.setDialValues(dial);
  // The raw field text is passed here, not the digits-only value that goes into dialCid.
  if (m_links.setLastTryCid) m_links.setLastTryCid(eCID->text());
  // accept goes through done, which runs the closing steps before the dialog closes.
  accept();
}

// --- closing ------------------------------------------------------------------------

void TfrmMakeCall_MV36::closeEvent(QCloseEvent *e) {
  QDialog::closeEvent(e);  // the window's close button: "Cancel"
}

void TfrmMakeCall_MV36::keyPressEvent(QKeyEvent *e) {
  // Esc is swallowed so QDialog does not reject the dialog on it.
  if (e->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(e);
}

void TfrmMakeCall_MV36::done(int r) {
  // m_closed makes the closing steps run once, even if done is reached twice.
  if (!m_closed) {
    FormCloseQuery();
    FormClose();
  }
  QDialog::done(r);
}

void TfrmMakeCall_MV36::FormCloseQuery() {
  // The mode text is cleared unless the history panel is open; both links are optional.
  if (!(m_links.historyOpen && m_links.historyOpen()) && m_links.setModeText)
    m_links.setModeText({});
}

void TfrmMakeCall_MV36::FormClose() {
  m_closed = true;
  qApp->removeEventFilter(this);
  // The "2" written below makes the next FormCreate use this place.
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("MakeCallX"), y());
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("MaKeCallY"), x());
  Reg_WriteString(REG_LOCATION, QStringLiteral("MakeCallOption"), QStringLiteral("2"));
  // The owner is told last, after the place is saved.
  if (m_links.closed) m_links.closed(this);
}

bool TfrmMakeCall_MV36::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::KeyPress && !m_closed) {
    auto *k = static_cast<QKeyEvent *>(e);
    // Qt's Key_1 to Key_9 are consecutive, so Key_3 - Key_0 gives row 3. Other modifiers may also
    // be held, since only the Control bit is tested.
    if ((k->modifiers() & Qt::ControlModifier) && k->key() >= Qt::Key_1 && k->key() <= Qt::Key_9) {
      HotKeyDial(k->key() - Qt::Key_0);
      // Returning true keeps the key from the widget that has focus.
      return true;
    }
    // The caller ID list from the keyboard: Space takes the row as a click
    // does, Enter as a double click does.
    const int row = adsg_CIDList->currentRow();
    // Only unmodified keys on one of the real caller-ID rows count here.
    if (watched == adsg_CIDList && k->modifiers() == Qt::NoModifier && row >= 0 &&
        row < m_cidRows) {
      if (k->key() == Qt::Key_Space) {
        // Emitting the table's own signals reuses the click and double-click handlers from the
        // constructor.
        emit adsg_CIDList->cellClicked(row, 0);
        return true;
      }
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        emit adsg_CIDList->cellDoubleClicked(row, 0);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}

LRESULT TfrmMakeCall_MV36::wndProc(const Message &m) {
  // Every message, handled or not, returns 0.
  if (m.msg == MSG_MAKECALL_TAKE_NUMBER) GetClipboard_Dail_Info();
  return 0;
}

QString TfrmMakeCall_MV36::windowText() const {
  return windowTitle();
}

}  // namespace qv
