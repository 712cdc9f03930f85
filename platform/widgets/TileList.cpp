/*
 * Shows tiles of rich text a page at a time, in a grid of m_columns by m_rows cells. Each tile
 * keeps its markup, an HTML form of it made by markupToHtml when it is set, and a maximized markup
 * that is only stored. tileRect gives a cell only while the tile's page is shown, so code that
 * needs a position turns to that page first. Text that does not fit is drawn smaller, never
 * wrapped. Keyboard focus moves m_current, the page follows it, and menus are requested through
 * contextPopup.
 */
#include "platform/widgets/TileList.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWheelEvent>

#include "platform/widgets/WidgetAccessibility.h"

namespace qv {

// Lowercased before the lookup, so "clRed" and "CLRED" both match; an unknown name gives an
// invalid QColor.
QColor TileList::colorByName(const QString &name) {
  static const QHash<QString, QColor> colours{
      {QStringLiteral("clblack"), QColor(0, 0, 0)},
      {QStringLiteral("clmaroon"), QColor(0x80, 0, 0)},
      {QStringLiteral("clgreen"), QColor(0, 0x80, 0)},
      {QStringLiteral("clolive"), QColor(0x80, 0x80, 0)},
      {QStringLiteral("clnavy"), QColor(0, 0, 0x80)},
      {QStringLiteral("clpurple"), QColor(0x80, 0, 0x80)},
      {QStringLiteral("clteal"), QColor(0, 0x80, 0x80)},
      {QStringLiteral("clgray"), QColor(0x80, 0x80, 0x80)},
      {QStringLiteral("clgrey"), QColor(0x80, 0x80, 0x80)},
      {QStringLiteral("clsilver"), QColor(0xC0, 0xC0, 0xC0)},
      {QStringLiteral("clred"), QColor(0xFF, 0, 0)},
      {QStringLiteral("cllime"), QColor(0, 0xFF, 0)},
      {QStringLiteral("clyellow"), QColor(0xFF, 0xFF, 0)},
      {QStringLiteral("clblue"), QColor(0, 0, 0xFF)},
      {QStringLiteral("clfuchsia"), QColor(0xFF, 0, 0xFF)},
      {QStringLiteral("claqua"), QColor(0, 0xFF, 0xFF)},
      {QStringLiteral("clwhite"), QColor(0xFF, 0xFF, 0xFF)},
  };
  return colours.value(name.toLower());
}

// Replaces each color="clName" that the table knows with its hex form, so color="clNavy" becomes
// color="#000080"; an unknown name is skipped without moving `last`, so it is copied unchanged
// along with the text after it.
QString TileList::markupToHtml(const QString &markup) {
  static const QRegularExpression colourAttr(QStringLiteral("color\\s*=\\s*\"(cl[A-Za-z]+)\""),
                                             QRegularExpression::CaseInsensitiveOption);
  QString html;
  html.reserve(markup.size() + 32);
  qsizetype last = 0;
  for (auto it = colourAttr.globalMatch(markup); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QColor c = colorByName(m.captured(1));
    if (!c.isValid()) continue;
    html += QStringView(markup).mid(last, m.capturedStart() - last);
    html += QStringLiteral("color=\"%1\"").arg(c.name());
    last = m.capturedEnd();
  }
  html += QStringView(markup).mid(last);
  // An empty paragraph takes no line.
  static const QRegularExpression emptyParagraph(QStringLiteral("<P[^>]*>\\s*</P>"),
                                                 QRegularExpression::CaseInsensitiveOption);
  html.remove(emptyParagraph);
  return html;
}

TileList::TileList(QWidget *parent) : QWidget(parent) {
  installWidgetAccessibility();
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  m_font = font();
}

// At least one column, so the divisions in tileRect and the arrow keys never divide by zero;
// setPage re-clamps the page, since the page count follows the grid.
void TileList::setColumns(int columns) {
  m_columns = qMax(1, columns);
  setPage(m_page);
  update();
}

void TileList::setRows(int rows) {
  m_rows = qMax(1, rows);
  setPage(m_page);
  update();
}

void TileList::setSmallViewFont(const QFont &font) {
  m_font = font;
  update();
}

void TileList::setSmallViewFill(const Fill &fill) {
  m_fill = fill;
  update();
}

void TileList::clear() {
  m_tiles.clear();
  m_page = 0;
  m_current = -1;
  update();
}

// The index is clamped to 0..count, so a past-the-end index appends; the current index shifts with
// the tiles so it stays on the same tile.
void TileList::insertTile(int index) {
  const int at = qBound(0, index, count());
  m_tiles.insert(at, Tile{});
  if (m_current >= at) ++m_current;
  update();
}

TileList::TileAccess TileList::tileAccess(int index) const {
  if (index < 0 || index >= count()) return {};
  if (m_describe) return m_describe(index);
  // Without an owner's words: the tile's own text.
  QTextDocument doc;
  doc.setHtml(m_tiles.at(index).html);
  return {doc.toPlainText().simplified(), {}, {}};
}

void TileList::triggerTileAction(int index, const QString &action) {
  // An action not among those tileAccess lists for the tile is dropped, so a tile without an
  // owner's description emits none.
  if (index < 0 || index >= count() || !tileAccess(index).actions.contains(action)) return;
  emit tileAction(index, action);
}

void TileList::setCurrentIndex(int index) {
  const int to = index >= 0 && index < count() ? index : -1;
  if (to == m_current) return;
  m_current = to;
  // Turns to the page holding the tile, index / perPage(): with 12 a page, tile 13 is on page 1.
  if (to >= 0) setPage(to / perPage());
  update();
  if (to >= 0 && hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(to);
    QAccessible::updateAccessibility(&ev);
  }
}

void TileList::openMenuOfCurrent() {
  if (m_current < 0 || m_current >= count()) return;
  // tileRect is empty for a tile off the shown page, so the page is turned first to get a real
  // centre for the menu.
  setPage(m_current / perPage());
  emit contextPopup(m_current, mapToGlobal(tileRect(m_current).center()));
}

void TileList::focusInEvent(QFocusEvent *event) {
  if (count() > 0) {
    // Shift+Tab enters at the last tile and Tab at the first; other reasons keep the current tile.
    // Resetting m_current makes setCurrentIndex send the focus event even for the tile it already
    // had.
    const int to = event->reason() == Qt::BacktabFocusReason ? count() - 1
                   : event->reason() == Qt::TabFocusReason || m_current < 0 ? 0
                                                                            : m_current;
    m_current = -1;
    setCurrentIndex(to);
  }
  QWidget::focusInEvent(event);
}

void TileList::focusOutEvent(QFocusEvent *event) {
  update();
  QWidget::focusOutEvent(event);
}

bool TileList::focusNextPrevChild(bool next) {
  // Tab walks the tiles before it leaves the board.
  if (hasFocus()) {
    // Tab steps one tile, across pages, since setCurrentIndex turns them; at the first or last
    // tile, or with none current, focus leaves the board.
    const int to = m_current + (next ? 1 : -1);
    if (m_current >= 0 && to >= 0 && to < count()) {
      setCurrentIndex(to);
      return true;
    }
  }
  return QWidget::focusNextPrevChild(next);
}

void TileList::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
      key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    if (!event->isAutoRepeat()) openMenuOfCurrent();
    return;
  }
  int step = 0;
  if (key == Qt::Key_Right) step = 1;
  if (key == Qt::Key_Left) step = -1;
  if (key == Qt::Key_Down) step = m_columns;
  if (key == Qt::Key_Up) step = -m_columns;
  if (key == Qt::Key_PageDown) step = perPage();
  if (key == Qt::Key_PageUp) step = -perPage();
  if (step != 0 && count() > 0) {
    // Steps count from tile 0 when none is current and stop at the ends: with 4 columns, Down from
    // tile 2 goes to tile 6, or to tile 4 when there are 5 tiles.
    setCurrentIndex(qBound(0, qMax(m_current, 0) + step, count() - 1));
    return;
  }
  QWidget::keyPressEvent(event);
}

QString TileList::content(int index) const {
  return index >= 0 && index < count() ? m_tiles.at(index).content : QString();
}

QString TileList::maximizedContent(int index) const {
  return index >= 0 && index < count() ? m_tiles.at(index).maximized : QString();
}

void TileList::setContent(int index, const QString &markup) {
  if (index < 0 || index >= count()) return;
  Tile &t = m_tiles[index];
  // An unchanged markup is neither converted again nor repainted; the HTML is kept so painting
  // need not convert it.
  if (t.content == markup) return;
  t.content = markup;
  t.html = markupToHtml(markup);
  update();
}

void TileList::setMaximizedContent(int index, const QString &markup) {
  if (index >= 0 && index < count()) m_tiles[index].maximized = markup;
}

int TileList::pageCount() const {
  // Rounds up and never gives fewer than one page: 25 tiles at 12 a page give (25 + 11) / 12 = 3
  // pages, and no tiles give 1.
  return qMax(1, (count() + perPage() - 1) / perPage());
}

void TileList::setPage(int page) {
  // Pages out of range clamp to the first or last, so callers may pass m_page plus or minus 1
  // freely; repaints only on a real change.
  const int p = qBound(0, page, pageCount() - 1);
  if (p != m_page) {
    m_page = p;
    update();
  }
}

namespace {
double fitScale(const QSizeF &content, const QSize &tile) {
  // Only shrinks, by the tighter of the two ratios: a 200×50 text in a 100×80 tile gives min(1,
  // min(0.5, 1.6)) = 0.5.
  if (content.isEmpty() || tile.isEmpty()) return 1.0;
  return qMin(1.0, qMin(tile.width() / content.width(), tile.height() / content.height()));
}
}  // namespace

// Sets the document up as paintEvent does, so the scale matches what is drawn; a tile off the
// shown page gives 1.
double TileList::contentScale(int index) const {
  const QRect r = tileRect(index);
  if (r.isEmpty()) return 1.0;
  QTextDocument doc;
  doc.setDefaultFont(m_font);
  doc.setDocumentMargin(3);
  doc.setHtml(m_tiles.at(index).html);
  doc.setTextWidth(-1);
  return fitScale(doc.size(), r.size());
}

QRect TileList::tileRect(int index) const {
  if (index < 0 || index >= count() || index / perPage() != m_page) return {};
  const int slot = index % perPage();
  const int s = spacing();
  // Cells share what spacing leaves on every side: with width 420, spacing 4 and 4 columns, w =
  // (420 − 20) / 4 = 100, and column 2 starts at 4 + 2 × 104 = 212. The footer's height comes off
  // before the rows are divided.
  const int w = (width() - s * (m_columns + 1)) / m_columns;
  const int h = (height() - footerHeight() - s * (m_rows + 1)) / m_rows;
  const int col = slot % m_columns;
  const int row = slot / m_columns;
  return QRect(s + col * (w + s), s + row * (h + s), qMax(w, 1), qMax(h, 1));
}

int TileList::tileAt(const QPoint &pos) const {
  const int first = m_page * perPage();
  for (int i = first; i < qMin(count(), first + perPage()); ++i)
    if (tileRect(i).contains(pos)) return i;
  return -1;
}

void TileList::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int first = m_page * perPage();
  QTextDocument doc;
  doc.setDefaultFont(m_font);
  doc.setDocumentMargin(3);
  for (int i = first; i < qMin(count(), first + perPage()); ++i) {
    const QRect r = tileRect(i);
    p.setPen(m_fill.border);
    p.setBrush(m_fill.color);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    doc.setHtml(m_tiles.at(i).html);
    // Lines are never wrapped or cut: a tile too small for them (a narrow
    // board, a wide font) draws them smaller.
    doc.setTextWidth(-1);
    const double f = fitScale(doc.size(), r.size());
    // The width is in unscaled units, so after scaling by f the text spans the whole tile.
    doc.setTextWidth(r.width() / f);
    p.save();
    // Vertically centred in the tile.
    p.translate(r.left(), r.top() + qMax(0.0, (r.height() - doc.size().height() * f) / 2));
    p.scale(f, f);
    doc.drawContents(&p, QRectF(0, 0, r.width() / f, r.height() / f));
    p.restore();
  }
  // The keyboard's place; only with keyboard focus, which a click never gives.
  if (hasFocus() && m_current >= first && m_current < qMin(count(), first + perPage())) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 90, 200), 2, Qt::DashLine));
    p.drawRoundedRect(QRectF(tileRect(m_current)).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
  }
  if (pageCount() > 1) {
    const QRect footer(0, height() - footerHeight(), width(), footerHeight());
    p.setPen(QColor(80, 80, 80));
    p.setFont(m_font);
    p.drawText(footer, Qt::AlignCenter,
               QStringLiteral("◀  %1 / %2  ▶").arg(m_page + 1).arg(pageCount()));
  }
}

void TileList::contextMenuEvent(QContextMenuEvent *event) {
  event->accept();
  // The menu key: the menu of the tile under keyboard focus.
  if (event->reason() == QContextMenuEvent::Keyboard && m_current >= 0) {
    openMenuOfCurrent();
    return;
  }
  emit contextPopup(tileAt(event->pos()), event->globalPos());
}

void TileList::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && event->position().y() >= height() - footerHeight())
    setPage(event->position().x() < width() / 2 ? m_page - 1 : m_page + 1);
  QWidget::mousePressEvent(event);
}

void TileList::wheelEvent(QWheelEvent *event) {
  // A negative vertical delta (the wheel rolled toward the user) shows the next page; the event is
  // accepted so no parent scrolls as well.
  setPage(event->angleDelta().y() < 0 ? m_page + 1 : m_page - 1);
  event->accept();
}

}  // namespace qv
