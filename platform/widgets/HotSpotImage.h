#pragma once
// A picture with named clickable rectangles. Each area has a hint (tooltip)
// and may show a pressed look. A left press outside every area moves the
// top-level window, so a borderless strip can be dragged. From the keyboard
// (Tab focus only, so a click leaves no focus mark) Tab and Shift+Tab walk the
// areas that are shown and Space or Enter clicks one; on the accessibility bus
// each area with a hint is a push button (a toggle when checkable).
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
  bool checkable = false;  // a toggle: `down` is its pressed state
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
  void setCheckable(int index, bool checkable);

  // Shown: it has a hint, the image is visible and no other widget covers
  // the area's middle (the banner or a button set drawn over the strip).
  bool isShown(int index) const;
  // The area under keyboard focus, -1 when none.
  int currentIndex() const { return m_current; }
  void setCurrentIndex(int index);
  // What a click on the area does (the keyboard and the accessibility bus).
  void click(int index);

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
  void keyPressEvent(QKeyEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPixmap m_pixmap;
  QList<HotSpot> m_spots;
  // The next shown area after `from` in a direction, -1 past the end.
  int nextShown(int from, int step) const;

  int m_hover = -1;
  int m_pressed = -1;
  int m_current = -1;
  bool m_dragging = false;
  QPoint m_dragOffset;
};

}  // namespace qv
