#pragma once
// A picture with named clickable rectangles. Each area has a hint (tooltip)
// and may show a pressed look. A left press outside every area moves the
// top-level window, so a borderless strip can be dragged.
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qv {

struct HotSpot {
  QString name;
  QString hint;
  QRect rect;
  bool down = false;  // pressed look
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::HotSpot)

namespace qv {

class HotSpotImage : public QWidget {
  Q_OBJECT
 public:
  explicit HotSpotImage(QWidget *parent = nullptr);

  // The picture, drawn at the top left (callers render SVG resources).
  void setPixmap(const QPixmap &pixmap);
  const QPixmap &pixmap() const { return m_pixmap; }

  int addHotSpot(const QString &name, const QString &hint, const QRect &rect);
  const QList<HotSpot> &hotSpots() const { return m_spots; }
  // Index of the first area with that name, or with that hint; -1 if none.
  int indexOfName(const QString &name) const;
  int indexOfHint(const QString &hint) const;
  // Index of the area under the point, or -1.
  int hotSpotAt(const QPoint &pos) const;

  void setHint(int index, const QString &hint);
  void setDown(int index, bool down);
  void releaseAll();

  QSize sizeHint() const override;

 signals:
  // A left click that was pressed and released inside the same area.
  void hotSpotClick(const qv::HotSpot &spot);

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void leaveEvent(QEvent *) override;
  bool event(QEvent *e) override;

 private:
  QPixmap m_pixmap;
  QList<HotSpot> m_spots;
  int m_hover = -1;
  int m_pressed = -1;
  bool m_dragging = false;
  QPoint m_dragOffset;
};

}  // namespace qv
