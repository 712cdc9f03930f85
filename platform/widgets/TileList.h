#pragma once
// A grid of tiles, each showing a small HTML-like markup (<B>, <BR>, <P>,
// <FONT color="clRed">: the colour names of the form designer map to their
// colours). Columns x rows tiles per page; more tiles go to further pages,
// turned by the footer or the mouse wheel. From the keyboard (Tab focus only)
// Tab, Shift+Tab and the arrows walk the tiles, turning pages, and Space,
// Enter, the menu key or Shift+F10 open the tile's menu; on the accessibility
// bus each tile is a list item with the name, description and actions its
// owner gives.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace qv {

class TileList : public QWidget {
  Q_OBJECT
 public:
  struct Fill {
    QColor color{249, 249, 249};
    QColor border{166, 166, 168};
  };

  explicit TileList(QWidget *parent = nullptr);

  int columns() const { return m_columns; }
  int rows() const { return m_rows; }
  void setColumns(int columns);
  void setRows(int rows);
  int spacing() const { return 5; }
  int footerHeight() const { return 15; }

  void setSmallViewFont(const QFont &font);
  QFont smallViewFont() const { return m_font; }
  void setSmallViewFill(const Fill &fill);
  Fill smallViewFill() const { return m_fill; }

  int count() const { return int(m_tiles.size()); }
  void clear();
  // A new empty tile at `index` (0..count).
  void insertTile(int index);
  QString content(int index) const;
  QString maximizedContent(int index) const;
  void setContent(int index, const QString &markup);
  void setMaximizedContent(int index, const QString &markup);

  int page() const { return m_page; }
  int pageCount() const;
  void setPage(int page);
  // The tile under a point of the widget; -1 when none.
  int tileAt(const QPoint &pos) const;
  QRect tileRect(int index) const;
  // The scale a tile's content is drawn at: 1, or less when its lines (never
  // wrapped, so a number or name is not split) would not fit the tile.
  double contentScale(int index) const;

  // What the accessibility bus tells of a tile: name, description and the
  // names of the actions its menu offers now.
  struct TileAccess {
    QString name;
    QString description;
    QStringList actions;
  };
  void setTileAccess(std::function<TileAccess(int)> describe) { m_describe = std::move(describe); }
  TileAccess tileAccess(int index) const;
  // Runs one of the actions tileAccess offers (emits tileAction).
  void triggerTileAction(int index, const QString &action);

  // The tile under keyboard focus, -1 when none.
  int currentIndex() const { return m_current; }
  void setCurrentIndex(int index);

  // The markup with its colour names turned into colours, as rich text.
  static QString markupToHtml(const QString &markup);
  // "clRed" -> red; an invalid colour for an unknown name.
  static QColor colorByName(const QString &name);

 signals:
  // A right-click (or the context-menu key) at `pos`; tile is -1 when none.
  void contextPopup(int tile, const QPoint &globalPos);
  // An action asked for over the accessibility bus.
  void tileAction(int tile, const QString &action);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Tile {
    QString content;
    QString maximized;
    QString html;  // content as rich text
  };
  int perPage() const { return m_columns * m_rows; }
  void openMenuOfCurrent();

  QList<Tile> m_tiles;
  int m_columns = 5;
  int m_rows = 2;
  int m_page = 0;
  int m_current = -1;
  std::function<TileAccess(int)> m_describe;
  QFont m_font;
  Fill m_fill;
};

}  // namespace qv
