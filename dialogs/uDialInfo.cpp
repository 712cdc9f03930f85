/*
 * Builds the small frameless, always-on-top windows that show dialing info beside the console. A
 * shared base paints its own gradient background with the caption and a close hot spot, owns the
 * dial-number and caller-ID edits, and sends Escape and Enter from them to close or enterPressed.
 * showBeside positions the window through the subclass's place(), using the console's rectangle
 * and the screen size, then shows it without activating it. Closing only hides the window, so it
 * is reused. The strip subclass lays out both fields in one row, and Redial checks the input and
 * the idle state before handing the dial values and the call to the console through Links.
 */
#include "dialogs/uDialInfo.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "common/uUtil.h"
#include "dialogs/DialogPicture.h"
#include "dialogs/uMakeCall.h"
#include "platform/msgbox.h"
#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/FieldLabel.h"

namespace qv {

namespace {

const QString CLOSE_HINT = QStringLiteral("종료");
const QString CAPTION = QStringLiteral("전화걸기 정보");

QRect closeSpot(const QSize &size) {
  // The close spot is 22 px wide and starts 26 px from the right edge. Its height is capped at 24
  // and at height minus 6: a 30 px window gives 24, a 20 px window gives 14.
  return QRect(size.width() - 26, 3, 22, std::min(24, size.height() - 6));
}

// Our own background: a dark bar with the caption and the close mark.
QPixmap backgroundPicture(const QSize &size) {
  QPixmap pm(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bar(0, 0, 0, size.height());
  bar.setColorAt(0, QColor(0x2F, 0x5D, 0x9A));
  bar.setColorAt(1, QColor(0x1D, 0x3F, 0x6E));
  p.fillRect(pm.rect(), bar);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(9);
  p.setFont(f);
  p.drawText(QRect(8, 3, 100, 22), Qt::AlignVCenter | Qt::AlignLeft, CAPTION);
  drawCloseMark(p, closeSpot(size));
  return pm;
}

QLabel *whiteLabel(QWidget *parent, const QString &text, const QRect &r) {
  auto *l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setStyleSheet(QStringLiteral("color: white;"));
  return l;
}

}  // namespace

QPoint DialInfo_StripPlace(const QRect &console, int screenHeight, int height) {
  // When the console's top lies in the upper third of the screen, the strip goes 56 px below that
  // top. Otherwise its bottom sits at the console's top. For example, on a 1080 px screen a
  // console at top 200 (below 360) puts the strip at y 256.
  if (console.top() < screenHeight / 3) return {console.left(), console.top() + 56};
  return {console.left(), console.top() - height};
}

QPoint DialInfo_CompactPlace(const QRect &console, int screenWidth, int width) {
  // When the console starts past the first third of the screen width, the compact window goes to
  // its left. Otherwise it goes against the console's right edge.
  if (console.left() > screenWidth / 3) return {console.left() - width, console.top()};
  return {console.left() + console.width(), console.top()};
}

// --- shared ---------------------------------------------------------------------

DialInfoWindow::DialInfoWindow(ConsoleState &state, Links links, QSize size, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_links(std::move(links)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(size);
  HotSpotImage1 = new HotSpotImage(this);
  HotSpotImage1->setObjectName(QStringLiteral("HotSpotImage1"));
  HotSpotImage1->setPixmap(backgroundPicture(size));
  HotSpotImage1->setGeometry(QRect(QPoint(0, 0), size));
  HotSpotImage1->addHotSpot(QStringLiteral("spClose"), CLOSE_HINT, closeSpot(size));
  // The click is matched by hint text, so only the spot whose hint equals CLOSE_HINT closes the
  // window.
  connect(HotSpotImage1, &HotSpotImage::hotSpotClick, this, [this](const HotSpot &spot) {
    if (spot.hint == CLOSE_HINT) close();
  });
  eDialNum = new QLineEdit(this);
  eDialNum->setObjectName(QStringLiteral("eDialNum"));
  eCID = new QLineEdit(this);
  eCID->setObjectName(QStringLiteral("eCID"));
  // The filter lets Escape and Enter typed in either edit reach keyPressEvent instead of being
  // taken by the line edit.
  eDialNum->installEventFilter(this);
  eCID->installEventFilter(this);
}

void DialInfoWindow::showBeside() {
  try {
    QRect console = m_links.consoleGeometry ? m_links.consoleGeometry() : QRect();
    QSize screen(m_state.form.screenWidth, m_state.form.screenHeight);
    // A zero-sized screen in the console state falls back to the primary screen's size.
    if (screen.isEmpty())
      if (const QScreen *s = QGuiApplication::primaryScreen()) screen = s->size();
    // Without a console rectangle the window keeps its last place. Any exception raised while
    // placing it is swallowed, so the window still shows.
    if (!console.isNull()) move(place(console, screen));
  } catch (...) {
  }
  show();
  raise();
}

void DialInfoWindow::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    close();
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    enterPressed();
  } else {
    QWidget::keyPressEvent(e);
  }
}

bool DialInfoWindow::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::KeyPress && (watched == eDialNum || watched == eCID)) {
    const int key = static_cast<QKeyEvent *>(e)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      keyPressEvent(static_cast<QKeyEvent *>(e));
      // Returning true stops the edit from also handling the key.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void DialInfoWindow::closeEvent(QCloseEvent *e) {
  // Reused: closing only hides.
  e->ignore();
  hide();
}

// --- the strip --------------------------------------------------------------------

TfrmDialInfo_MV36::TfrmDialInfo_MV36(ConsoleState &state, Links links, QWidget *owner)
    : DialInfoWindow(state, std::move(links), QSize(WIDTH, HEIGHT), owner) {
  setObjectName(QStringLiteral("frmDialInfo_MV36"));
  setWindowTitle(CAPTION);
  labelField(whiteLabel(this, QStringLiteral("수신번호 :"), QRect(120, 4, 64, 22)), eDialNum);
  eDialNum->setGeometry(186, 4, 180, 22);
  labelField(whiteLabel(this, QStringLiteral("발신번호 :"), QRect(384, 4, 64, 22)), eCID);
  eCID->setGeometry(450, 4, 180, 22);
  // The caller ID is shown on the strip but cannot be edited here.
  eCID->setEnabled(false);
}

QPoint TfrmDialInfo_MV36::place(const QRect &console, const QSize &screen) const {
  return DialInfo_StripPlace(console, screen.height(), HEIGHT);
}

void TfrmDialInfo_MV36::Redial() {
  const auto checked = MakeCall_CheckInput(eDialNum->text(), eCID, m_state.login.compCode);
  // An empty check result stops the redial. Otherwise its value becomes the caller ID sent with
  // the call.
  if (!checked) return;
  const QString cid = *checked;
  // A missing idleState link counts as not idle, so nothing is dialed.
  if (!(m_links.idleState && m_links.idleState(m_state.login.ctiState))) return;
  // The number goes out as typed.
  DialValues dial = m_state.dial;
  dial.showNumber = eDialNum->text();
  dial.dialNumber = eDialNum->text();
  dial.lastDialNumber = eDialNum->text();
  dial.dialCid = cid;
  dial.defaultCid.clear();
  if (m_links.setDialValues) m_links.setDialValues(dial);
  // The last-try caller ID takes the edit's raw text, not the checked value.
  if (m_links.setLastTryCid) m_links.setLastTryCid(eCID->text());
  if (m_links.log) m_links.log(QStringLiteral("[전화걸기 정보] 다시 걸기: ") + dial.dialNumber);
  if (m_links.placeCall) m_links.placeCall(dial.dialNumber, dial.dialCid);
}

}  // namespace qv
