/*
 * Shows the frameless, always-on-top popup for a ringing call: caller and called numbers, the
 * service for the called number, the caller's history for the business day, a memo, and a panel
 * for app-linked calls that appears when the window grows. Free rule functions give the
 * business-day window, the banner for a customer class, the map parameters and the linked company
 * label. Each query opens its own connection on the console's server and closes it when done.
 * FormShow runs on each programmatic show, and closing saves the position and map options to the
 * registry, where FormCreate and FormShow read them back.
 */
#include "dialogs/uRingPopup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/uDB_Query.h"
#include "dialogs/DialogPicture.h"
#include "links/CallServerPacket.h"
#include "platform/msgbox.h"
#include "platform/widgets/ColumnWidths.h"
#include "platform/widgets/FieldLabel.h"
#include "platform/widgets/HotSpotImage.h"

namespace qv {

namespace {

// Registry keys under one root: Location holds the popup's last position, and MAP holds the map
// options of app-linked calls.
const QString REG_ROOT = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
const QString REG_LOCATION = REG_ROOT + QStringLiteral("\\Location");
const QString REG_MAP = REG_ROOT + QStringLiteral("\\MAP");
const QString DESIGN_CAPTION = QStringLiteral("콜팝업정보");
const QString CLOSE_HINT = QStringLiteral("종료");
// The close mark's rectangle, shared by the painted background and the hot spot that reacts to
// clicks on it.
const QRect CLOSE_SPOT(662, 2, 25, 25);
// Seven widths, one each for the seven headers below and the seven columns set in the constructor.
const int GRID_WIDTHS[] = {56, 142, 76, 32, 85, 95, 150};
const char *const GRID_HEADERS[] = {
    "접수번호", "호인입시간(전화건시간)", "상담원", "I/O", "발신번호", "수신번호", "상담내역"};

// Used when the registry holds no map level, which reads as 0.
constexpr int DEFAULT_MAP_LEVEL = 12;

// Our own background: a title bar with the close mark, a light body.
QString cell(const db::Row &row, const char *column) {
  // Reads one column of a result row as text, looked up by its Latin-1 name.
  return row.text(QLatin1String(column));
}

}  // namespace

// --- rules --------------------------------------------------------------------

QPair<QString, QString> RingPopup_BusinessDay(const QDateTime &now) {
  // Gives the start and end of the current business day, which runs from 08:00:00 to 07:59:59 the
  // next morning. At 09:15 it gives today 08:00:00 to today 23:59:59; at 07:30 it gives yesterday
  // 08:00:00 to today 07:59:59, so calls after midnight still join the evening's history.
  const QTime t = now.time();
  const QDate today = now.date();
  const QString fmt = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  const QTime eight(8, 0, 0);
  if (t >= eight)  // up to 23:59:59.999: the day has no later second
    return {QDateTime(today, eight).toString(fmt),
            QDateTime(today, QTime(23, 59, 59)).toString(fmt)};
  return {QDateTime(today.addDays(-1), eight).toString(fmt),
          QDateTime(today, QTime(7, 59, 59)).toString(fmt)};
}

// Chooses the call banner from the customer class code. Codes 100, 200 and 300 each get their own
// text, gradient colours, size, caption suffix and flags; any other code, empty included, gets the
// plain guidance banner with both flags off, so it never flashes.
RingPopupBanner RingPopup_Banner(const QString &classCode) {
  RingPopupBanner b;
  const QColor grey(0x80, 0x80, 0x80);
  if (classCode == QLatin1String("100")) {
    // Each caption suffix opens with " )" to close the bracket that FormShow leaves open after the
    // caller's number.
    b = {QStringLiteral("VIP 고객"),        Qt::red, Qt::red, 11, true,
         QStringLiteral(" )   [VIP 고객]"), true};
  } else if (classCode == QLatin1String("200")) {
    b = {QStringLiteral("080 수신거부"),
         grey,
         grey,
         8,
         true,
         QStringLiteral(" )   [080 수신거부 .....]"),
         true};
  } else if (classCode == QLatin1String("300")) {
    b = {QStringLiteral("Call 라우팅"),
         Qt::red,
         Qt::yellow,
         8,
         true,
         QStringLiteral(" )   [Call 라우팅 .....]"),
         true};
  } else {
    b = {QStringLiteral("안내 멘트"), Qt::yellow, Qt::yellow, 8, false,
         QStringLiteral(" )"),        false};
  }
  return b;
}

QString Call_Data_Packet(const QString &ani, const QString &dnis, const QString &serviceNo) {
  // Builds the same packet the call-server link uses, from the caller, called and service numbers.
  return CallServer_Packet(ani, dnis, serviceNo);
}

QString Map_Parameters(const QString &lon, const QString &lat, int level) {
  // Longitude goes to x and latitude to y, so 127.0, 37.5 and level 12 give
  // x=127.0&y=37.5&dlevel=12.
  return QStringLiteral("x=%1&y=%2&dlevel=%3").arg(lon, lat).arg(level);
}

int Map_Level(const QString &text) {
  bool ok = false;
  // Whitespace is trimmed, so " 7 " gives 7; empty or non-numeric text gives 0, and a saved 0
  // makes the next FormShow fall back to the default 12.
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

QString Link_CompanyName(int company) {
  // Company codes 1 to 3 have their own panel label; any other code, 0 included, gets the generic
  // app-link label.
  switch (company) {
    case 1:
      return QStringLiteral("Tesmo드라이브");
    case 2:
      return QStringLiteral("Pellio");
    case 3:
      return QStringLiteral("Corvix");
    default:
      return QStringLiteral("어플 연동");
  }
}

// --- gradient label -----------------------------------------------------------

GradientLabel::GradientLabel(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  setIndent(8);
}

void GradientLabel::setColors(const QColor &start, const QColor &end) {
  m_start = start;
  m_end = end;
  update();
}

void GradientLabel::paintEvent(QPaintEvent *e) {
  {
    // The painter lives in its own block and is gone before QLabel paints, so the base class can
    // open its own painter on the same widget and draw the text over the gradient.
    QPainter p(this);
    // The gradient runs left to right across the full width, from the start colour to the end
    // colour.
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, m_start);
    g.setColorAt(1, m_end);
    p.fillRect(rect(), g);
  }
  QLabel::paintEvent(e);
}

// --- the form -----------------------------------------------------------------

TfrmRingPopup_MV36::TfrmRingPopup_MV36(ConsoleState &state, Links links, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_links(std::move(links)) {
  setObjectName(QStringLiteral("frmRingPopup_MV36"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(DESIGN_CAPTION);

  HotSpotImage1 = new HotSpotImage(this);
  HotSpotImage1->setObjectName(QStringLiteral("HotSpotImage1"));
  // The background is drawn at the linked height so that it also covers the app-link panel area;
  // the window itself starts at the normal height and only grows in FormShow.
  HotSpotImage1->setPixmap(dialogBackground(WIDTH, LINKED_HEIGHT, CLOSE_SPOT));
  HotSpotImage1->setGeometry(0, 0, WIDTH, LINKED_HEIGHT);
  HotSpotImage1->addHotSpot(QStringLiteral("spClose"), CLOSE_HINT, CLOSE_SPOT);
  connect(HotSpotImage1, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &spot) {
    // Only the close hot spot is acted on; any other hint is ignored.
    if (spot.hint == CLOSE_HINT) close();
  });
  // Watched so that a click on the background stops the flashing.
  HotSpotImage1->installEventFilter(this);

  auto label = [this](const QString &text, const QRect &r) {
    auto *l = new QLabel(text, this);
    l->setGeometry(r);
    // Static labels let clicks through to the background beneath, where those clicks also stop the
    // flashing.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  auto edit = [this](const char *name, const QRect &r) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    // The call fields are filled from the console and the queries and are never edited here.
    e->setReadOnly(true);
    return e;
  };

  lbCaption = label(DESIGN_CAPTION, QRect(10, 4, 640, 22));
  lbCaption->setObjectName(QStringLiteral("lbCaption"));
  lbCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

  glInfo = new GradientLabel(this);
  glInfo->setObjectName(QStringLiteral("glInfo"));
  glInfo->setText(QStringLiteral("안내 멘트"));
  glInfo->setGeometry(10, 36, 670, 26);
  glInfo->installEventFilter(this);

  blGuidance = new GradientLabel(this);
  blGuidance->setObjectName(QStringLiteral("blGuidance"));
  blGuidance->setColors(QColor(0xFF, 0xFF, 0xE8), QColor(0xFF, 0xFF, 0xE8));
  QFont bold = blGuidance->font();
  bold.setBold(true);
  blGuidance->setFont(bold);
  blGuidance->setGeometry(10, 66, 670, 24);
  blGuidance->installEventFilter(this);

  QLabel *serviceLabel = label(QStringLiteral("서비스명 / 지사명"), QRect(10, 96, 110, 22));
  eServiceName = edit("eServiceName", QRect(120, 96, 220, 22));
  labelField(serviceLabel, eServiceName);
  QLabel *serviceNoLabel = label(QStringLiteral("서비스번호"), QRect(355, 96, 90, 22));
  eServiceNo = edit("eServiceNo", QRect(450, 96, 230, 22));
  labelField(serviceNoLabel, eServiceNo);
  QLabel *aniLabel = label(QStringLiteral("발신자번호"), QRect(10, 122, 110, 22));
  eANI = edit("eANI", QRect(120, 122, 220, 22));
  labelField(aniLabel, eANI);
  lbDNIS = new QLabel(QStringLiteral("착신번호"), this);
  lbDNIS->setObjectName(QStringLiteral("lbDNIS"));
  lbDNIS->setGeometry(355, 122, 90, 22);
  // Watched for a double click, which looks the service up again for the called number.
  lbDNIS->installEventFilter(this);
  eDNIS = edit("eDNIS", QRect(450, 122, 230, 22));
  labelField(lbDNIS, eDNIS);
  QLabel *callIdLabel = label(QStringLiteral("현재 접수번호"), QRect(10, 148, 110, 22));
  eCallID = edit("eCallID", QRect(120, 148, 220, 22));
  labelField(callIdLabel, eCallID);
  // Watched so that Esc in the call ID field closes the popup.
  eCallID->installEventFilter(this);

  bCallData_Send = new QPushButton(QStringLiteral("전송"), this);
  bCallData_Send->setObjectName(QStringLiteral("bCallData_Send"));
  bCallData_Send->setToolTip(QStringLiteral("팝업"));
  bCallData_Send->setGeometry(600, 148, 80, 22);
  connect(bCallData_Send, &QPushButton::clicked, this, &TfrmRingPopup_MV36::Call_Data_SEND);

  QLabel *logLabel = label(QStringLiteral("통화 내역"), QRect(10, 176, 70, 20));
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(80, 176, 100, 20);

  adsg_CallLog = new QTableWidget(this);
  adsg_CallLog->setObjectName(QStringLiteral("adsg_CallLog"));
  adsg_CallLog->setGeometry(10, 198, 670, 150);
  labelField(logLabel, adsg_CallLog);
  adsg_CallLog->setTabKeyNavigation(false);  // Tab goes on to the memo
  adsg_CallLog->setColumnCount(7);
  adsg_CallLog->verticalHeader()->hide();
  adsg_CallLog->verticalHeader()->setDefaultSectionSize(20);
  adsg_CallLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  adsg_CallLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  adsg_CallLog->horizontalHeader()->setStretchLastSection(true);
  // The design widths as minimums: numbers and names are never cut.
  m_callLogWidths =
      new ColumnWidths(adsg_CallLog, QVector<int>(std::begin(GRID_WIDTHS), std::end(GRID_WIDTHS)));

  QLabel *memoLabel = label(QStringLiteral("메모"), QRect(10, 354, 40, 20));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  labelField(memoLabel, Memo1);
  Memo1->setGeometry(60, 354, 620, 56);
  // Watched so that apostrophes typed into the memo are dropped.
  Memo1->installEventFilter(this);

  bOK = new QPushButton(QStringLiteral("저 장"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setGeometry(510, 416, 80, 26);
  connect(bOK, &QPushButton::clicked, this, &TfrmRingPopup_MV36::bOKClick);
  bClose = new QPushButton(QStringLiteral("닫 기"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->setGeometry(600, 416, 80, 26);
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);

  // The app-link panel, below the normal height.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // Placed below the normal height, so it stays clipped away until FormShow grows the window for
  // an app-linked call.
  Panel1->setGeometry(0, NORMAL_HEIGHT, WIDTH, LINKED_HEIGHT - NORMAL_HEIGHT);
  glLocation_info = new GradientLabel(Panel1);
  glLocation_info->setObjectName(QStringLiteral("glLocation_info"));
  glLocation_info->setText(QStringLiteral("Tesmo 드라이브"));
  glLocation_info->setGeometry(10, 4, 120, 58);
  // Watched for a double click, which resets the map window's stored position.
  glLocation_info->installEventFilter(this);
  auto panelLabel = [this](const QString &text, const QRect &r) {
    auto *l = new QLabel(text, Panel1);
    l->setGeometry(r);
    return l;
  };
  QLabel *addrLabel = panelLabel(QStringLiteral("주소"), QRect(140, 6, 40, 22));
  eTesmo_Addr = new QLineEdit(Panel1);
  eTesmo_Addr->setObjectName(QStringLiteral("eTesmo_Addr"));
  eTesmo_Addr->setGeometry(180, 6, 300, 22);
  labelField(addrLabel, eTesmo_Addr);
  QLabel *balLabel = panelLabel(QStringLiteral("마일리지"), QRect(490, 6, 60, 22));
  eTesmo_Bal = new QLineEdit(Panel1);
  eTesmo_Bal->setObjectName(QStringLiteral("eTesmo_Bal"));
  eTesmo_Bal->setGeometry(550, 6, 130, 22);
  labelField(balLabel, eTesmo_Bal);
  QLabel *levelLabel = panelLabel(QStringLiteral("지도(확대/축소) "), QRect(140, 36, 100, 22));
  eMap_Level = new QLineEdit(QStringLiteral("12"), Panel1);
  labelField(levelLabel, eMap_Level);
  eMap_Level->setObjectName(QStringLiteral("eMap_Level"));
  // At most two characters; the 1 to 14 range in the tooltip is not checked by this form's code.
  eMap_Level->setMaxLength(2);
  eMap_Level->setToolTip(QStringLiteral("1부터 14까지 입력해주세요.."));
  eMap_Level->setGeometry(240, 36, 40, 22);
  eMap_Level->installEventFilter(this);
  cbMapSize = new QCheckBox(QStringLiteral("지도 기본크기"), Panel1);
  cbMapSize->setObjectName(QStringLiteral("cbMapSize"));
  cbMapSize->setChecked(true);
  cbMapSize->setToolTip(QStringLiteral(
      "지도 팝업시 기본 크기로 팝업, 체크 해지시 사용자가 만든 창크기로 팝업됩니다."));
  cbMapSize->setGeometry(300, 36, 130, 22);
  cbMapAutoClose = new QCheckBox(QStringLiteral("지도 자동 닫기"), Panel1);
  cbMapAutoClose->setObjectName(QStringLiteral("cbMapAutoClose"));
  cbMapAutoClose->setToolTip(QStringLiteral("체크시 전화가 끊어지면 자동으로 지도를 닫습니다."));
  cbMapAutoClose->setGeometry(440, 36, 140, 22);
  // A click updates the shared state at once; the registry keeps the choice only once
  // FormCloseQuery writes it.
  connect(cbMapAutoClose, &QCheckBox::clicked, this,
          [this](bool checked) { m_state.mapAutoClose = checked; });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Each 500 ms tick is one flash, lit for its first 250 ms.
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TfrmRingPopup_MV36::Timer1Timer);

  FormCreate();
  Init_Grid();
}

void TfrmRingPopup_MV36::FormCreate() {
  // The saved position, used at show when ScreenOption is "2".
  m_screenX = Reg_ReadInteger(REG_LOCATION, QStringLiteral("ScreenX"));
  m_screenY = Reg_ReadInteger(REG_LOCATION, QStringLiteral("ScreenY"));
  m_screenOption2 =
      Reg_ReadString(REG_LOCATION, QStringLiteral("ScreenOption")) == QLatin1String("2");
  // The fixed size hides the app-link panel until FormShow enlarges the window.
  setFixedSize(WIDTH, NORMAL_HEIGHT);
  if (!m_screenOption2) {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
      const QRect a = screen->availableGeometry();
      move(a.center() - QPoint(WIDTH / 2, NORMAL_HEIGHT / 2));
    }
  }
}

void TfrmRingPopup_MV36::prepare() {
  ensurePolished();
  winId();  // the native window, so that show() only maps it
}

TfrmRingPopup_MV36::~TfrmRingPopup_MV36() = default;

void TfrmRingPopup_MV36::log(const QString &text) const {
  // Without a console log link, the line goes to the program log instead.
  if (m_links.log)
    m_links.log(text);
  else
    Log_Write(0, text);
}

bool TfrmRingPopup_MV36::flashing() const {
  // The popup counts as flashing exactly while the timer runs.
  return Timer1->isActive();
}

int TfrmRingPopup_MV36::mapLevel() const {
  return Map_Level(eMap_Level->text());
}

void TfrmRingPopup_MV36::Init_Grid() {
  adsg_CallLog->clearContents();
  adsg_CallLog->setRowCount(1);  // one data row below the headers
  QStringList headers;
  for (const char *h : GRID_HEADERS) headers << QString::fromUtf8(h);
  adsg_CallLog->setHorizontalHeaderLabels(headers);
}

// --- queries (own connection, opened per query) -------------------------------

namespace {

// Opens `conn` with the recipe for the console's server; shows the
// operation's connection message when that fails.
bool openFor(db::Connection &conn, const ConsoleState &state, const QString &operation) {
  // The connection is opened for the console's login server; on failure the message names the
  // operation, so the failing query can be told apart.
  if (conn.open(db::DbTarget::forHost(state.login.serverIp))) return true;
  messageBox(QStringLiteral("DB 연결 ERROR......") + operation, QString(), MB_OK);
  return false;
}

}  // namespace

int TfrmRingPopup_MV36::SELECT_Tb_buz_contact_info(const QString &dnis) {
  // Looks the service up for a called number on a fresh connection. The first row fills the
  // service name, number and guidance and is handed to the console. Gives 1 when a row was found,
  // and 0 when there was no row, no connection or a failed query.
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("SELECT_Tb_buz_contact_info"))) return 0;
  db::Query tquery(tzConnect);
  tquery.setSql(QStringLiteral(
      "Call Belmora_List_Inbound_Only_result(:varDnis_id, :varAdmin_id, :varComp_id );"));
  tquery.bind(QStringLiteral("varDnis_id"), dnis);
  tquery.bind(QStringLiteral("varAdmin_id"), QString(""));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  int found = 0;
  if (tquery.open()) {
    if (!tquery.rows().isEmpty()) {
      const db::Row &r = tquery.rows().first();
      eServiceName->setText(cell(r, "buz_name"));
      eServiceNo->setText(cell(r, "service_no"));
      blGuidance->setText(cell(r, "guidance"));
      // The console gets the service number from the field just filled, along with the queue
      // extension, routing flag and caller-ID server from the same row.
      if (m_links.setCallService)
        m_links.setCallService(eServiceNo->text(), cell(r, "cti_q_exten"), cell(r, "db_routing_yn"),
                               cell(r, "cid_server"));
      found = 1;
    }
  } else {
    log(QStringLiteral(">>>>RingPopup ") + tquery.errorText());
    messageBox(QStringLiteral("SELECT_Tb_buz_contact_info  ERROR......"), QString(), MB_OK);
  }
  // The query and the connection are closed on every path that got this far, so no connection
  // outlives the call.
  tquery.close();
  tzConnect.close();
  return found;
}

int TfrmRingPopup_MV36::SELECT_Call_Log(const QString &ani) {
  // A withheld caller has no history: an empty number would match other
  // callers' calls.
  if (Only_Digits(ani).isEmpty()) {
    // The grid is still reset and the count shown as 0, so no earlier caller's history stays on
    // screen.
    Init_Grid();
    Label1->setText(QStringLiteral("0 건"));
    return 0;
  }
  // The window is the current business day, so at 07:30 the previous evening's calls are still
  // listed.
  const auto [start, end] = RingPopup_BusinessDay(Clock::now());
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("SELECT_Call_Log"))) return 0;
  Init_Grid();
  db::Query tquery(tzConnect);
  tquery.setSql(QStringLiteral(
      "Call Belmora_Log_Calldata_RingPopup_result(:varServiceStart, :varServiceEnd, :varGroup_id, "
      ":varAgent_id, :varCaller_id, :varDnis_id, :varCon_memo, :varCall_type, :varAdmin_id, "
      ":varLimit, :varComp_id );"));
  const QString digits = Only_Digits(ani);
  tquery.bind(QStringLiteral("varServiceStart"), start);
  tquery.bind(QStringLiteral("varServiceEnd"), end);
  // The group, agent, memo, call type and admin filters are bound empty and the limit as 0; the
  // caller's digits fill both number parameters.
  for (const char *empty :
       {"varGroup_id", "varAgent_id", "varCon_memo", "varCall_type", "varAdmin_id"})
    tquery.bind(QLatin1String(empty), QString(""));
  tquery.bind(QStringLiteral("varCaller_id"), digits);
  tquery.bind(QStringLiteral("varDnis_id"), digits);
  tquery.bind(QStringLiteral("varLimit"), 0);
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  const bool ok = tquery.open();
  const QVector<db::Row> &rows = tquery.rows();
  // At least one row stays, so an empty result still shows a single blank line under the headers.
  adsg_CallLog->setRowCount(std::max<int>(1, rows.size()));
  int n = 0;
  for (const db::Row &r : rows) {
    const QString service = cell(r, "service_no");
    // Call type 1 is inbound, "I", as in the history views.
    const QString io =
        cell(r, "call_type") == QLatin1String("1") ? QStringLiteral("I") : QStringLiteral("O");
    // Column 5 shows the service number, or the called number when the call has none.
    const QString texts[7] = {
        cell(r, "call_no"),    cell(r, "service_in_time"),
        cell(r, "agent_name"), io,
        cell(r, "caller_id"),  service.isEmpty() ? cell(r, "dnis_id") : service,
        cell(r, "con_memo")};
    for (int c = 0; c < 7; ++c) {
      auto *item = new QTableWidgetItem(texts[c]);
      if (c == 3) {
        item->setTextAlignment(Qt::AlignCenter);
        if (texts[c] == QLatin1String("I")) {
          item->setBackground(QColor(Qt::yellow));
          // The text colour is reset to the window text colour so that it stays readable on the
          // yellow cell.
          item->setForeground(palette().color(QPalette::WindowText));
        }
      }
      adsg_CallLog->setItem(n, c, item);
    }
    ++n;
  }
  Label1->setText(QStringLiteral("%1 건").arg(n));
  // Widths are refitted to the new contents, never going below the design widths.
  m_callLogWidths->fit();
  // A failed query is reported only after the grid and the count are drawn, and the function still
  // gives 1 if any rows came back.
  if (!ok) {
    log(QStringLiteral(">>>>RingPopup ") + tquery.errorText());
    messageBox(QStringLiteral("사용자 검색  ERROR......SELECT_Call_Log"), QString(), MB_OK);
  }
  tquery.close();
  tzConnect.close();
  // Gives 1 when at least one history row is shown, otherwise 0.
  return n > 0 ? 1 : 0;
}

// Reads the app link for the current call number into the shared popup state, decoding the stored
// address from Base64. It adds the address to the memo and the panel, and gives 1 only when a row
// was found.
int TfrmRingPopup_MV36::SELECT_Tesmo_Join() {
  db::Connection tzConnect;
  if (!openFor(tzConnect, m_state, QStringLiteral("SELECT_Tesmo_Join"))) return 0;
  db::Query tquery(tzConnect);
  tquery.setSql(
      QStringLiteral("Call Belmora_List_TesmoJoin_Agent_result(:varCallNo, :varComp_id );"));
  bool isNumber = false;
  const qint64 callNo = eCallID->text().trimmed().toLongLong(&isNumber);
  // A call number that is not an integer, empty included, is bound as 0.
  tquery.bind(QStringLiteral("varCallNo"), isNumber ? callNo : qint64(0));
  tquery.bind(QStringLiteral("varComp_id"), m_state.login.compKey);
  int found = 0;
  if (tquery.open()) {
    if (!tquery.rows().isEmpty()) {
      const db::Row &r = tquery.rows().first();
      TTesmoJoin &link = m_state.popup.link;
      link.d_idx = int(r.integer(QStringLiteral("d_idx")));
      link.m_ani = cell(r, "m_ani");
      link.m_dnis = cell(r, "m_dnis");
      link.m_lat = cell(r, "m_lat");
      link.m_lon = cell(r, "m_lon");
      link.m_addr = Base64_DecodeText(cell(r, "m_addr"));
      link.m_date = cell(r, "m_date");
      link.m_stats = cell(r, "m_stats");
      link.m_bal = cell(r, "m_bal");
      link.company = int(r.integer(QStringLiteral("company")));
      // The address is appended, so it comes after any memo text already typed.
      Memo1->appendPlainText(link.m_addr);
      eTesmo_Addr->setText(link.m_addr);
      eTesmo_Bal->setText(link.m_bal);
      found = 1;
    }
  } else {
    log(QStringLiteral(">>>>RingPopup ") + tquery.errorText());
    messageBox(QStringLiteral("SELECT_Tesmo_Join  ERROR......"), QString(), MB_OK);
  }
  tquery.close();
  tzConnect.close();
  return found;
}

// --- show ---------------------------------------------------------------------

void TfrmRingPopup_MV36::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Only a show that the program asks for runs FormShow; a spontaneous one from the window system,
  // such as a restore, leaves the contents as they are.
  if (!e->spontaneous()) FormShow();
}

void TfrmRingPopup_MV36::FormShow() {
  // Both counters restart, so each show flashes for the full count.
  m_flashCounter = 0;
  m_flashes = 0;

  const RingPopupBanner b = RingPopup_Banner(m_state.call.classCode);
  glInfo->setText(b.text);
  glInfo->setColors(b.start, b.end);
  QFont f = glInfo->font();
  f.setPointSize(b.pointSize);
  f.setBold(b.bold);
  glInfo->setFont(f);
  setWindowTitle(DESIGN_CAPTION + QStringLiteral("    ( 발신자 번호 >>>> ") + eANI->text() +
                 b.captionSuffix);
  lbCaption->setText(windowTitle());
  // Flashing needs all three: a flashing banner, the wink setting and bRing_View.
  if (b.flashes && m_state.settings.callPopupWink && bRing_View)
    Timer1->start();
  else
    stopFlashing();

  // eANI must be filled before the show, since the history and the log line below both read it.
  SELECT_Call_Log(eANI->text());
  // Reset here and set only when an app link is found, so the map state of a previous call does
  // not carry over.
  m_state.mapOpened = false;

  if (appLinked()) {
    const int level = Reg_ReadInteger(REG_MAP, QStringLiteral("DLevel"));
    // A stored level of 0, or no stored level, shows the default 12.
    eMap_Level->setText(QString::number(level == 0 ? DEFAULT_MAP_LEVEL : level));
    // SizeFix 2 means unchecked and AutoClose 1 means checked, matching the values FormCloseQuery
    // writes.
    cbMapSize->setChecked(Reg_ReadInteger(REG_MAP, QStringLiteral("SizeFix")) != 2);
    cbMapAutoClose->setChecked(Reg_ReadInteger(REG_MAP, QStringLiteral("AutoClose")) == 1);
    m_state.mapAutoClose = cbMapAutoClose->isChecked();

    // Only a found link grows the window to show the panel and starts the map program with that
    // link's position and the field's level.
    if (SELECT_Tesmo_Join() == 1) {
      m_state.mapOpened = true;
      setFixedSize(WIDTH, LINKED_HEIGHT);
      // The text comes from the database: it reaches the program as one
      // argument, never through a shell.
      Program_Run(m_state.form.appFolder, MAP_PROGRAM,
                  Map_Parameters(m_state.popup.link.m_lon, m_state.popup.link.m_lat, mapLevel()),
                  QStringLiteral("MULTI"));
    }
    glLocation_info->setText(Link_CompanyName(m_state.popup.link.company));
  }

  // Moved last, after any resize, to the saved position when the last close recorded one.
  if (m_screenOption2) move(m_screenX, m_screenY);

  log(QStringLiteral(">>>>RingPopup Infor::") +
      QStringLiteral("접수번호: %1, 서비스명/지사명: %2, 서비스 번호: %3, 발신자번호: %4, "
                     "착신번호: %5 >> 콜서버 사용: %6, 자동전송: %7 [%8]초")
          .arg(eCallID->text(), eServiceName->text(), eServiceNo->text(), eANI->text(),
               eDNIS->text(),
               m_state.settings.personCallServer ? QStringLiteral("True") : QStringLiteral("False"),
               QStringLiteral("False"),
               QString::number(m_state.settings.autoCallServerTimer, 'f', 2)));
  // The send button is shown only when the agent uses the call server.
  bCallData_Send->setVisible(m_state.settings.personCallServer);
  // Typing goes to the memo whenever the popup has the keyboard.
  Memo1->setFocus(Qt::OtherFocusReason);
  log(QStringLiteral(">>>>RingPopup End"));
}

// --- flashing -----------------------------------------------------------------

void TfrmRingPopup_MV36::Timer1Timer() {
  // One flash: the caption bar lights up for half a tick.
  ++m_flashes;
  m_flashOn = true;
  lbCaption->setStyleSheet(
      QStringLiteral("color: #1D3F6E; background: #FFD800; font-weight: bold;"));
  // Also asks the window system to draw attention to the popup for 250 ms.
  QApplication::alert(this, 250);
  // The caption is restored after 250 ms, half the timer interval.
  QTimer::singleShot(250, this, [this] {
    m_flashOn = false;
    lbCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  });
  // The counter starts at 0, so the timer stops on the FLASH_TICKS-th tick, after that many
  // flashes.
  if (m_flashCounter >= FLASH_TICKS - 1)
    Timer1->stop();
  else
    ++m_flashCounter;
}

void TfrmRingPopup_MV36::stopFlashing() {
  Timer1->stop();
}

void TfrmRingPopup_MV36::mousePressEvent(QMouseEvent *e) {
  // A click on the popup's own area stops the flashing; the watched labels and the background are
  // covered by the event filter.
  stopFlashing();
  QWidget::mousePressEvent(e);
}

bool TfrmRingPopup_MV36::eventFilter(QObject *watched, QEvent *e) {
  const QEvent::Type type = e->type();
  // Clicks on the banner, the guidance line or the background also stop the flashing, but they are
  // not consumed.
  if (type == QEvent::MouseButtonPress &&
      (watched == glInfo || watched == blGuidance || watched == HotSpotImage1))
    stopFlashing();
  if (type == QEvent::MouseButtonDblClick) {
    if (watched == lbDNIS) {
      SELECT_Tb_buz_contact_info(eDNIS->text());
      return true;
    }
    if (watched == glLocation_info && appLinked()) {
      // Writes ScreenOption 1 and resets the stored map window position to 0,0; this works only on
      // app-linked calls.
      Reg_WriteString(REG_MAP, QStringLiteral("ScreenOption"), QStringLiteral("1"));
      Reg_WriteInteger(REG_MAP, QStringLiteral("MapX"), 0);
      Reg_WriteInteger(REG_MAP, QStringLiteral("MapY"), 0);
      return true;
    }
  }
  if (type == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    if (watched == eCallID && k->key() == Qt::Key_Escape) {
      close();
      return true;
    }
    if (watched == Memo1 && k->text() == QLatin1String("'")) return true;  // swallowed
    if (watched == eMap_Level && !k->text().isEmpty()) {
      QChar c = k->text().at(0);
      // The character is passed through Key_DigitOnly, and when it comes back null the key is
      // swallowed.
      Key_DigitOnly(c);
      if (c.isNull()) return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// --- memo, call data, close ---------------------------------------------------

void TfrmRingPopup_MV36::bOKClick() {
  // The memo goes through the data module to the call-log row of the current call number; without
  // a data module the count is 0 and the warning path runs.
  const int rows = m_links.dataModule ? m_links.dataModule->UPDATE_CTI_Call_Log_Memo(
                                            eCallID->text(), Memo1->toPlainText())
                                      : 0;
  // The connection counts matched rows: a memo saved again unchanged is 1.
  if (rows > 0) {
    close();
    return;
  }
  // No call-log row took it, or the database refused: the window and the
  // agent's text stay, and the agent is told.
  log(QStringLiteral(">>>>RingPopup 메모 저장 안 됨: 접수번호 ") + eCallID->text());
  messageBox(MEMO_NOT_SAVED, QStringLiteral("메모 저장"), MB_ICONWARNING | MB_SYSTEMMODAL);
}

void TfrmRingPopup_MV36::Call_Data_SEND() {
  // The packet is built from the caller, called and service numbers and handed to the console
  // before the bridge is checked, so it is kept even when sending fails.
  const QString packet = Call_Data_Packet(eANI->text(), eDNIS->text(), eServiceNo->text());
  if (m_links.setPendingPacket) m_links.setPendingPacket(packet);
  const HWND bridge = m_links.bridgeWindow ? m_links.bridgeWindow() : 0;
  // Without a live bridge window nothing is sent, and the agent is warned.
  if (!qv::isWindow(bridge)) {
    messageBox(QStringLiteral("콜서버에 정보 전달시 오류 발생!!!!") +
                   QStringLiteral("call-server bridge is not running"),
               QStringLiteral("콜서버 오류"), MB_ICONWARNING | MB_SYSTEMMODAL);
    return;
  }
  // The popup's own send goes as Tavi's, to Tavi's port.
  const int tavi = CallServer_FlavourNamed(QStringLiteral("Tavi"));
  // The message itself carries no packet; the packet already went to the console through
  // setPendingPacket above.
  qv::sendMessage(bridge, callServerFlavours()[size_t(tavi)].message, 0, 2601);
  log(QStringLiteral(">>>>[Tavi]콜서버 전송") + packet);
}

void TfrmRingPopup_MV36::FormCloseQuery() {
  // Always records the position and sets ScreenOption 2, so the next popup's FormCreate places it
  // here.
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("ScreenX"), x());
  Reg_WriteInteger(REG_LOCATION, QStringLiteral("ScreenY"), y());
  Reg_WriteString(REG_LOCATION, QStringLiteral("ScreenOption"), QStringLiteral("2"));
  if (appLinked()) {
    // Map options are saved only for app-linked calls; an empty level field saves 0.
    Reg_WriteInteger(REG_MAP, QStringLiteral("DLevel"), mapLevel());
    Reg_WriteInteger(REG_MAP, QStringLiteral("SizeFix"), cbMapSize->isChecked() ? 1 : 2);
    Reg_WriteInteger(REG_MAP, QStringLiteral("AutoClose"), cbMapAutoClose->isChecked() ? 1 : 2);
  }
}

void TfrmRingPopup_MV36::closeEvent(QCloseEvent *e) {
  // The guard makes the save, the flash stop and the closed notice run only once, even if closing
  // is asked for again.
  if (!m_closing) {
    m_closing = true;
    FormCloseQuery();
    stopFlashing();
    // The console drops its reference here; the widget is deleted after the close, since it is
    // marked for deletion on close.
    if (m_links.closed) m_links.closed(this);
  }
  QWidget::closeEvent(e);
}

}  // namespace qv
