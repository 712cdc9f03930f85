#include "platform/widgets/HotSpotImage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

namespace qv {

HotSpotImage::HotSpotImage(QWidget *parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void HotSpotImage::setPixmap(const QPixmap &pixmap) {
  m_pixmap = pixmap;
  updateGeometry();
  update();
}

int HotSpotImage::addHotSpot(const QString &name, const QString &hint, const QRect &rect) {
  m_spots.append(HotSpot{name, hint, rect, false});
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

int HotSpotImage::hotSpotAt(const QPoint &pos) const {
  for (int i = 0; i < m_spots.size(); ++i)
    if (m_spots[i].rect.contains(pos)) return i;
  return -1;
}

void HotSpotImage::setHint(int index, const QString &hint) {
  if (index >= 0 && index < m_spots.size()) m_spots[index].hint = hint;
}

void HotSpotImage::setDown(int index, bool down) {
  if (index < 0 || index >= m_spots.size() || m_spots[index].down == down) return;
  m_spots[index].down = down;
  update(m_spots[index].rect);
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
}

void HotSpotImage::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const QPoint pos = e->position().toPoint();
  m_pressed = hotSpotAt(pos);
  if (m_pressed >= 0) {
    update(m_spots[m_pressed].rect);
    return;
  }
  // Outside every area: move the whole window, as a caption drag would.
  QWidget *top = window();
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
  if (hotSpotAt(e->position().toPoint()) == pressed) {
    const HotSpot spot = m_spots[pressed];  // the handler may change the list
    emit hotSpotClick(spot);
  }
}

void HotSpotImage::leaveEvent(QEvent *) {
  if (m_hover >= 0 && m_hover < m_spots.size()) update(m_spots[m_hover].rect);
  m_hover = -1;
  unsetCursor();
}

bool HotSpotImage::event(QEvent *e) {
  if (e->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(e);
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
