/*
 * Builds and runs the waiting-customers window. The console fills the grid through setRows, and
 * each row carries two buttons over its service-number and customer-number cells. A press on
 * either button runs adsg_CIDListButtonClick for that row, which checks the agent's own CTI state.
 * Depending on that state it offers a hang-up, refuses during playback, or waits 100 to 800 ms
 * with events still running and then asks the console to pick up the row's customer. A file-wide
 * busy flag blocks any second press, from any instance, until the first one finishes. The window's
 * place is read from the registry at creation, applied on the first show and written back on
 * close.
 */
#include "views/uIntercept.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTableWidget>
#include <QThread>

#include "common/uUtil.h"
#include "dialogs/DialogPicture.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"

using namespace qv;

namespace {

// Registry key for the window's saved place and placement option; FormCreate reads it and
// closeEvent writes it.
const QString REG_LOCATION =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX\\Location");
const QString CLOSE_HINT = QStringLiteral("종료");
// Hot spot of the background image that closes the window, in window coordinates near the
// top-right corner.
const QRect CLOSE_SPOT(313, 3, 22, 25);
const QString GUIDE = QStringLiteral("당겨받기 안내");
const QString FAILED = QStringLiteral("실패!");
constexpr unsigned BOX = MB_ICONWARNING | MB_SYSTEMMODAL | MB_TOPMOST;

// The unit's busy flag: one press at a time, whichever dialog it came from.
bool g_busy = false;

// Splits a Windows colour value with red in the low byte: 0xFF8040 gives red 0x40, green 0x80,
// blue 0xFF.
QColor windowsColour(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

// A draw of 0 becomes 1, so the wait is never zero: 0 gives 100 ms, 5 gives 500, 8 gives 800.
int qv::interceptWaitMs(int draw) {
  return (draw == 0 ? 1 : draw) * 100;
}

bool TfrmIntercept_MV36::busy() {
  return g_busy;
}

TfrmIntercept_MV36::TfrmIntercept_MV36(ConsoleState &state, Links links, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      m_state(state),
      m_links(std::move(links)) {
  setObjectName(QStringLiteral("frmIntercept_MV36"));
  setWindowTitle(QStringLiteral("대기중인 고객"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(WIDTH, HEIGHT);

  HotSpotImage1 = closableBackground(this, WIDTH, HEIGHT, CLOSE_SPOT, CLOSE_HINT);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(118, 4, 120, 22);
  Label1->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Label2 = new QLabel(QStringLiteral("받으실 번호 버튼을 한번만 클릭해 주세요."), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(10, 34, WIDTH - 20, 20);
  Label2->setStyleSheet(QStringLiteral("color: #a01818; font-weight: bold;"));

  adsg_CIDList = new QTableWidget(this);
  adsg_CIDList->setObjectName(QStringLiteral("adsg_CIDList"));
  adsg_CIDList->setGeometry(8, 58, WIDTH - 16, HEIGHT - 66);
  adsg_CIDList->setColumnCount(3);
  adsg_CIDList->setHorizontalHeaderLabels(
      {QStringLiteral("서비스명"), QStringLiteral("서비스번호"), QStringLiteral("고객 번호")});
  adsg_CIDList->setColumnWidth(0, 114);
  adsg_CIDList->setColumnWidth(1, 95);
  adsg_CIDList->setColumnWidth(2, 96);
  adsg_CIDList->horizontalHeader()->setFixedHeight(20);
  adsg_CIDList->verticalHeader()->hide();
  adsg_CIDList->verticalHeader()->setDefaultSectionSize(32);
  adsg_CIDList->setSelectionBehavior(QAbstractItemView::SelectRows);
  adsg_CIDList->setSelectionMode(QAbstractItemView::SingleSelection);
  adsg_CIDList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // No selection shows until the first click.
  adsg_CIDList->setStyleSheet(QStringLiteral(
      "QTableWidget { gridline-color: black; selection-background-color: transparent; "
      "selection-color: black; }"));
  // A single click only changes the selection colour and a double click only shows a guide;
  // pick-ups come from the cell buttons alone.
  connect(adsg_CIDList, &QTableWidget::cellClicked, this, [this] { adsg_CIDListClick(); });
  connect(adsg_CIDList, &QTableWidget::cellDoubleClicked, this,
          [this] { adsg_CIDListDblClickCell(); });
  // Reads the saved place before the first show, where FormShow uses it.
  FormCreate();
}

TfrmIntercept_MV36::~TfrmIntercept_MV36() = default;

void TfrmIntercept_MV36::log(const QString &text) const {
  if (m_links.log) m_links.log(text);
}

void TfrmIntercept_MV36::interceptBusy(bool busy) const {
  if (m_links.setInterceptBusy) m_links.setInterceptBusy(busy);
}

void TfrmIntercept_MV36::showWaitingCustomers(bool show) const {
  if (m_links.setShowWaitingCustomers) m_links.setShowWaitingCustomers(show);
}

void TfrmIntercept_MV36::FormCreate() {
  // WaitCallX holds the top and WaitCallY the left, matching closeEvent, which writes y() and x()
  // into them.
  m_savedTop = Reg_ReadInteger(REG_LOCATION, QStringLiteral("WaitCallX"));
  m_savedLeft = Reg_ReadInteger(REG_LOCATION, QStringLiteral("WaitCallY"));
  m_option = Reg_ReadString(REG_LOCATION, QStringLiteral("WaitCallOption"));
}

void TfrmIntercept_MV36::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Places the window only on the first show, so later shows keep wherever the user moved it.
  if (!m_placed) {
    m_placed = true;
    FormShow();
  }
}

void TfrmIntercept_MV36::FormShow() {
  // Option "2", which every close writes, means the saved place is used; until then the window is
  // centred instead.
  if (m_option == QLatin1String("2")) {
    move(m_savedLeft, m_savedTop);
    log(QStringLiteral(">Intercept Top: %1, Left: %2").arg(m_savedTop).arg(m_savedLeft));
    return;
  }
  const QRect c = m_links.consoleRect ? m_links.consoleRect() : QRect();
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024x768 area is assumed.
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int left = c.left() + c.width() - WIDTH;
  // The logged place is below the console's top when the console sits in the upper third of the
  // screen, otherwise above it; a console top of 100 on a 900-high screen logs top 158.
  if (c.top() < avail.height() / 3) {
    log(QStringLiteral(">Intercept 1 Top: %1, Left: %2").arg(c.top() + 58).arg(left));
  } else {
    log(QStringLiteral(">Intercept 2 Top: %1, Left: %2").arg(c.top() - HEIGHT).arg(left));
  }
  // As the place is computed, the window goes to the middle of the screen.
  QRect r = frameGeometry();
  r.moveCenter(avail.center());
  move(r.topLeft());
}

void TfrmIntercept_MV36::setRows(const QList<InterceptRow> &rows, int calls) {
  // clearContents deletes the old items and their cell widgets, buttons included, before the new
  // rows are built.
  adsg_CIDList->clearContents();
  adsg_CIDList->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) {
    const InterceptRow &w = rows[r];
    auto *name = new QTableWidgetItem(w.serviceName);
    if (w.colour) name->setBackground(windowsColour(w.colour));
    adsg_CIDList->setItem(r, 0, name);
    // Columns 1 and 2 take the service number and the customer number; each item keeps its text
    // for customerOf while the button shows it.
    const QString texts[] = {w.serviceNo, w.ani};
    for (int c = 1; c <= 2; ++c) {
      adsg_CIDList->setItem(r, c, new QTableWidgetItem(texts[c - 1]));
      auto *b = new QPushButton(texts[c - 1]);
      b->setObjectName(QStringLiteral("bRow%1_%2").arg(r).arg(c));
      b->setFixedSize(100, 20);
      // The button fills the cell.
      auto *holder = new QWidget;
      holder->setAutoFillBackground(true);  // covers the cell's own text
      b->setParent(holder);
      b->move(0, 6);
      // The holder, not the index r, is captured; scanning maps it back to its current row, and a
      // holder no longer in the grid matches nothing, so the press does nothing.
      connect(b, &QPushButton::clicked, this, [this, holder] {
        // The row as the grid stands now.
        for (int row = 0; row < adsg_CIDList->rowCount(); ++row)
          for (int col = 1; col <= 2; ++col)
            if (adsg_CIDList->cellWidget(row, col) == holder) {
              adsg_CIDListButtonClick(row, col);
              return;
            }
      });
      adsg_CIDList->setCellWidget(r, c, holder);
    }
  }
  // Leaves no row selected, so with the transparent selection style nothing looks chosen.
  adsg_CIDList->clearSelection();
  Label1->setText(QStringLiteral(" - (%1)").arg(calls));
}

QString TfrmIntercept_MV36::customerOf(int row) const {
  // Rows out of range, and rows without a customer item, give an empty string.
  if (row < 0 || row >= adsg_CIDList->rowCount() || !adsg_CIDList->item(row, 2)) return {};
  return adsg_CIDList->item(row, 2)->text();
}

void TfrmIntercept_MV36::adsg_CIDListButtonClick(int row, int col) {
  Q_UNUSED(col);  // either button picks the customer's call up
  // A negative row, or a press while any instance is busy, is dropped.
  if (row < 0 || g_busy) return;
  g_busy = true;
  // The wait below runs the event loop, during which the console may close and delete this window;
  // the guarded pointer detects that.
  QPointer<TfrmIntercept_MV36> self(this);
  try {
    showWaitingCustomers(false);
    const int state = m_state.login.ctiState;
    // States 4 and 24 count as in a call: with Yes the call is hung up and nothing is picked up,
    // so a second press is needed; with No nothing happens.
    if (state == 4 || state == 24) {
      interceptBusy(true);
      const int answer = messageBox(
          QStringLiteral("현재 통화중인 콜을 끊고 다시 당겨겨받으셔야 합니다") +
              QStringLiteral("\r\n\r\n") + QStringLiteral("현재 통화중인 콜을 끊으시겠습니까?"),
          GUIDE, MB_YESNO | BOX);
      if (answer == IDYES) {
        interceptBusy(false);
        // Without a hang-up link the result is -9, which counts as a failure like any value other
        // than 1.
        const int r = m_links.hangup ? m_links.hangup() : -9;
        if (r != 1) messageBox(QStringLiteral("전화끊기 실패!!     "), FAILED, MB_OK | BOX);
        interceptBusy(true);
        log(QStringLiteral(">>>>>>>>>>>>>>>>[bIntercept]Intercept::::::True"));
      }
    } else if (state == 25) {
      messageBox(QStringLiteral("현재 녹음 청취 중 입니다.") + QStringLiteral("\r\n\r\n") +
                     QStringLiteral("녹음 청취를 취소해주세요"),
                 FAILED, MB_OK | BOX);
    } else {
      interceptBusy(true);
      log(QStringLiteral(">>>>>>>>>>>>>>>>[bIntercept]Intercept22222::::::True"));
      // bounded(9) draws 0 to 8, the same range the draw link is meant to give.
      const int draw = m_links.draw ? m_links.draw() : int(QRandomGenerator::global()->bounded(9));
      const int ms = interceptWaitMs(draw);
      log(QStringLiteral("[Intercept]Sleep Time:") + QString::number(ms));
      QElapsedTimer t;
      t.start();
      // Events are processed in slices of up to 10 ms with 5 ms sleeps, so the window stays
      // responsive; other presses during the wait hit the busy flag.
      while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
      }
      if (!self) {  // closed by the console meanwhile
        g_busy = false;
        return;
      }
      // The customer is read after the wait, from the grid as it stands then; if setRows shrank
      // the grid meanwhile, the number is empty.
      const QString customer = customerOf(row);
      log(QStringLiteral("당겨받기시작 ==> %1[%2]").arg(customer, m_state.login.agentId));
      // The last argument is always 1; without an intercept link the result is -9.
      const int r = m_links.intercept ? m_links.intercept(customer, m_state.login.agentId, 1) : -9;
      // On success the console waits for the picked-up call and shows the pick-up-wait mode text.
      if (r == 1) {
        if (m_links.setInterceptWait) m_links.setInterceptWait(true);
        if (m_links.setModeText) m_links.setModeText(MODE_INTERCEPT_WAIT);
      } else {
        showWaitingCustomers(true);
        m_keepRequest = true;  // the close below must not take the request back
        if (m_links.setInterceptWait) m_links.setInterceptWait(false);
        interceptBusy(false);
        log(QStringLiteral(">>>>>>>>>>>>>>>>[bIntercept] 당겨받기 실패!!"));
      }
      // Both outcomes close the window; with delete-on-close the deletion is deferred, so the code
      // below still runs.
      close();
    }
  } catch (...) {
  }
  // Every path that set the flag clears it, including after an exception swallowed above.
  g_busy = false;
}

void TfrmIntercept_MV36::adsg_CIDListClick() {
  // From the first click on, selected rows show in blue, replacing the transparent selection style
  // set at construction.
  adsg_CIDList->setStyleSheet(QStringLiteral(
      "QTableWidget { gridline-color: black; selection-background-color: #3c78c8; }"));
}

void TfrmIntercept_MV36::adsg_CIDListDblClickCell() {
  messageBox(QStringLiteral("받으시려는") + QStringLiteral("\r\n\r\n") +
                 QStringLiteral("서비스 번호 혹은 고객번호 버튼을  ") + QStringLiteral("\r\n\r\n") +
                 QStringLiteral("한번만 클릭해 주세요!!!"),
             GUIDE, MB_OK | BOX);
}

void TfrmIntercept_MV36::closeEvent(QCloseEvent *e) {
  log(QStringLiteral("=>[Intercept]CLOSE 콜화면 Top: %1, Left: %2").arg(y()).arg(x()));
  // A window closed at 0,0 keeps its earlier saved coordinates; only the option is written.
  if (y() == 0 && x() == 0) {
    Reg_WriteString(REG_LOCATION, QStringLiteral("WaitCallOption"), QStringLiteral("2"));
  } else {
    Reg_WriteInteger(REG_LOCATION, QStringLiteral("WaitCallX"), y());
    Reg_WriteInteger(REG_LOCATION, QStringLiteral("WaitCallY"), x());
    Reg_WriteString(REG_LOCATION, QStringLiteral("WaitCallOption"), QStringLiteral("2"));
  }
  // After a failed pick-up the console keeps asking for the list; otherwise the request is
  // withdrawn.
  if (!m_keepRequest) showWaitingCustomers(false);
  // The console is told before the base close so it can drop its reference.
  if (m_links.closed) m_links.closed(this);
  QWidget::closeEvent(e);
}
