/*
 * Draws a picture with rectangular areas addressed by their index in m_spots, and keeps three
 * indexes into that list: m_hover for the mouse, m_pressed for a left press in progress and
 * m_current for the keyboard. A release inside the area that was pressed calls click, which emits
 * hotSpotClick with a copy of the area; a press outside every area moves the window instead.
 * Keyboard focus and the arrow keys move m_current among the areas isShown accepts, and
 * pressed-state and focus changes reach the accessibility bus with the area's index as the child.
 */
#include "platform/widgets/HotSpotImage.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

#include "platform/widgets/WidgetAccessibility.h"

namespace qv {

// Mouse tracking makes mouseMoveEvent arrive with no button held, which the hover look needs;
// TabFocus keeps a click from giving focus and so from drawing the dashed mark.
HotSpotImage::HotSpotImage(QWidget *parent) : QWidget(parent) {
  installWidgetAccessibility();
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFocusPolicy(Qt::TabFocus);
}

void HotSpotImage::setPixmap(const QPixmap &pixmap) {
  m_pixmap = pixmap;
  updateGeometry();
  update();
}

// The returned index is the handle for setHint, setDown and the others; areas are only ever
// appended, so earlier indexes stay valid. Names need not be unique.
int HotSpotImage::addHotSpot(const QString &name, const QString &hint, const QRect &rect) {
  m_spots.append(HotSpot{name, hint, rect, false, false});
  update(rect);
  return int(m_spots.size()) - 1;
}

int HotSpotImage::indexOfName(const QString &name) const {
  for (int i = 0; i < m_spots.size(); ++i)
    if (!name.isEmpty() && m_spots[i].name == name) return i;
  return -1;
}

int HotSpotImage::indexOfHint(const QString &hint) const {
  for (int i = 0; i < m_spots.size(); ++i)
    if (!hint.isEmpty() && m_spots[i].hint == hint) return i;
  return -1;
}

// Where areas overlap, the one added first wins.
int HotSpotImage::hotSpotAt(const QPoint &pos) const {
  for (int i = 0; i < m_spots.size(); ++i)
    if (m_spots[i].rect.contains(pos)) return i;
  return -1;
}

void HotSpotImage::setHint(int index, const QString &hint) {
  if (index >= 0 && index < m_spots.size()) m_spots[index].hint = hint;
}

// Nothing happens when the state is unchanged, so no state-change event is sent twice; the event
// reports pressed as changed, and checked too for a checkable area.
void HotSpotImage::setDown(int index, bool down) {
  if (index < 0 || index >= m_spots.size() || m_spots[index].down == down) return;
  m_spots[index].down = down;
  update(m_spots[index].rect);
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.pressed = true;
    changed.checked = m_spots[index].checkable;
    QAccessibleStateChangeEvent ev(this, changed);
    ev.setChild(index);
    QAccessible::updateAccessibility(&ev);
  }
}

void HotSpotImage::setCheckable(int index, bool checkable) {
  if (index >= 0 && index < m_spots.size()) m_spots[index].checkable = checkable;
}

// Asks the top-level window which widget lies at the area's centre; the area is shown only if that
// is this image or one of its descendants. An area with an empty hint is never shown, so clearing
// a hint takes it out of the keyboard walk.
bool HotSpotImage::isShown(int index) const {
  if (index < 0 || index >= m_spots.size() || m_spots[index].hint.isEmpty() || !isVisible())
    return false;
  const QWidget *top = window();
  const QPoint centre = mapTo(top, m_spots[index].rect.center());
  const QWidget *over = top->childAt(centre);
  return over == this || (over && isAncestorOf(over));
}

// The search starts one step past `from` and does not wrap: from -1 with step 1 starts at area 0,
// and from the area count with step -1 starts at the last area.
int HotSpotImage::nextShown(int from, int step) const {
  for (int i = from + step; i >= 0 && i < m_spots.size(); i += step)
    if (isShown(i)) return i;
  return -1;
}

// Repaints the old area so its focus mark goes away; an index out of range clears the current area
// to -1.
void HotSpotImage::setCurrentIndex(int index) {
  if (index == m_current) return;
  if (m_current >= 0 && m_current < m_spots.size()) update(m_spots[m_current].rect);
  m_current = index >= 0 && index < m_spots.size() ? index : -1;
  if (m_current < 0) return;
  update(m_spots[m_current].rect);
  if (hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(m_current);
    QAccessible::updateAccessibility(&ev);
  }
}

void HotSpotImage::click(int index) {
  if (index < 0 || index >= m_spots.size() || !isEnabled()) return;
  const HotSpot spot = m_spots[index];  // the handler may change the list
  emit hotSpotClick(spot);
}

// Shift+Tab enters at the last shown area and Tab at the first; any other reason keeps the current
// area while it is still shown. Setting m_current to -1 first makes setCurrentIndex repaint and
// send the focus event even when the area is the one it had.
void HotSpotImage::focusInEvent(QFocusEvent *e) {
  int first = -1;
  if (e->reason() == Qt::BacktabFocusReason)
    first = nextShown(int(m_spots.size()), -1);
  else if (e->reason() == Qt::TabFocusReason || !isShown(m_current))
    first = nextShown(-1, 1);
  if (first >= 0) {
    m_current = -1;
    setCurrentIndex(first);
  }
  QWidget::focusInEvent(e);
  // Nothing of it shown (other widgets cover it): Tab passes it by.
  const bool tabbed = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  if (tabbed && nextShown(-1, 1) < 0)
    QWidget::focusNextPrevChild(e->reason() == Qt::TabFocusReason);
}

void HotSpotImage::focusOutEvent(QFocusEvent *e) {
  if (m_current >= 0 && m_current < m_spots.size()) update(m_spots[m_current].rect);
  QWidget::focusOutEvent(e);
}

// Returning true keeps focus inside the image; past the first or last shown area the base class
// moves focus to the next widget.
bool HotSpotImage::focusNextPrevChild(bool next) {
  // Tab walks the shown areas before it leaves the image.
  if (hasFocus()) {
    const int to = nextShown(m_current, next ? 1 : -1);
    if (to >= 0) {
      setCurrentIndex(to);
      return true;
    }
  }
  return QWidget::focusNextPrevChild(next);
}

void HotSpotImage::keyPressEvent(QKeyEvent *e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (isShown(m_current) && !e->isAutoRepeat()) {
        click(m_current);
        return;
      }
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up: {
      const bool forward = e->key() == Qt::Key_Right || e->key() == Qt::Key_Down;
      // The arrow keys are consumed even at either end, so they never move focus out of the image.
      const int to = nextShown(m_current, forward ? 1 : -1);
      if (to >= 0) setCurrentIndex(to);
      return;
    }
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

void HotSpotImage::releaseAll() {
  for (int i = 0; i < m_spots.size(); ++i) setDown(i, false);
}

QSize HotSpotImage::sizeHint() const {
  if (!m_pixmap.isNull()) return m_pixmap.deviceIndependentSize().toSize();
  return QWidget::sizeHint();
}

void HotSpotImage::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!m_pixmap.isNull()) p.drawPixmap(0, 0, m_pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < m_spots.size(); ++i) {
    const HotSpot &s = m_spots[i];
    // Inset by 1.5 so the 1-pixel pen stays inside the area. A pressed look, from setDown or from
    // a mouse press in progress, takes the place of the hover look.
    const QRectF r = QRectF(s.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    if (s.down || i == m_pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 70));
      p.drawRoundedRect(r, 4, 4);
      p.setPen(QPen(QColor(255, 255, 255, 90), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r, 4, 4);
    } else if (i == m_hover && isEnabled()) {
      p.setPen(QPen(QColor(140, 200, 255, 160), 1));
      p.setBrush(QColor(255, 255, 255, 28));
      p.drawRoundedRect(r, 4, 4);
    }
  }
  // The keyboard's place; only with keyboard focus, which a click never gives.
  if (hasFocus() && isShown(m_current)) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 210, 60), 2, Qt::DashLine));
    p.drawRoundedRect(QRectF(m_spots[m_current].rect).adjusted(2, 2, -2, -2), 4, 4);
  }
}

void HotSpotImage::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const QPoint pos = e->position().toPoint();
  m_pressed = hotSpotAt(pos);
  // A press on an area only marks and repaints it; the click waits for the release.
  if (m_pressed >= 0) {
    update(m_spots[m_pressed].rect);
    return;
  }
  // Outside every area: move the whole window, as a caption drag would.
  QWidget *top = window();
  // When the window system cannot start the move, the window follows the mouse instead: the offset
  // is the cursor minus the frame's top left, so a cursor at (500, 300) over a frame at (400, 250)
  // gives (100, 50).
  if (top->windowHandle() && top->windowHandle()->startSystemMove()) return;
  m_dragging = true;
  m_dragOffset = e->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void HotSpotImage::mouseMoveEvent(QMouseEvent *e) {
  if (m_dragging) {
    window()->move(e->globalPosition().toPoint() - m_dragOffset);
    return;
  }
  const int hover = hotSpotAt(e->position().toPoint());
  if (hover != m_hover) {
    if (m_hover >= 0 && m_hover < m_spots.size()) update(m_spots[m_hover].rect);
    m_hover = hover;
    if (m_hover >= 0) update(m_spots[m_hover].rect);
    setCursor(m_hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

void HotSpotImage::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  m_dragging = false;
  const int pressed = m_pressed;
  m_pressed = -1;
  if (pressed < 0) return;
  update(m_spots[pressed].rect);
  // The click fires only when the release lands in the area that was pressed; moving off it before
  // releasing cancels the click.
  if (hotSpotAt(e->position().toPoint()) == pressed) click(pressed);
}

void HotSpotImage::leaveEvent(QEvent *) {
  if (m_hover >= 0 && m_hover < m_spots.size()) update(m_spots[m_hover].rect);
  m_hover = -1;
  unsetCursor();
}

bool HotSpotImage::event(QEvent *e) {
  if (e->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(e);
    // The tooltip is tied to the area's rectangle, so it hides once the pointer leaves it;
    // returning true keeps QWidget's own tooltip from showing.
    const int i = hotSpotAt(help->pos());
    if (i >= 0 && !m_spots[i].hint.isEmpty())
      QToolTip::showText(help->globalPos(), m_spots[i].hint, this, m_spots[i].rect);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace qv
