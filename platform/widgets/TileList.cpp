#include "platform/widgets/TileList.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWheelEvent>

namespace qv {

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
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  m_font = font();
}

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
  update();
}

void TileList::insertTile(int index) {
  m_tiles.insert(qBound(0, index, count()), Tile{});
  update();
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
  if (t.content == markup) return;
  t.content = markup;
  t.html = markupToHtml(markup);
  update();
}

void TileList::setMaximizedContent(int index, const QString &markup) {
  if (index >= 0 && index < count()) m_tiles[index].maximized = markup;
}

int TileList::pageCount() const {
  return qMax(1, (count() + perPage() - 1) / perPage());
}

void TileList::setPage(int page) {
  const int p = qBound(0, page, pageCount() - 1);
  if (p != m_page) {
    m_page = p;
    update();
  }
}

namespace {
double fitScale(const QSizeF &content, const QSize &tile) {
  if (content.isEmpty() || tile.isEmpty()) return 1.0;
  return qMin(1.0, qMin(tile.width() / content.width(), tile.height() / content.height()));
}
}  // namespace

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
    doc.setTextWidth(r.width() / f);
    p.save();
    // Vertically centred in the tile.
    p.translate(r.left(), r.top() + qMax(0.0, (r.height() - doc.size().height() * f) / 2));
    p.scale(f, f);
    doc.drawContents(&p, QRectF(0, 0, r.width() / f, r.height() / f));
    p.restore();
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
  emit contextPopup(tileAt(event->pos()), event->globalPos());
  event->accept();
}

void TileList::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && event->position().y() >= height() - footerHeight())
    setPage(event->position().x() < width() / 2 ? m_page - 1 : m_page + 1);
  QWidget::mousePressEvent(event);
}

void TileList::wheelEvent(QWheelEvent *event) {
  setPage(event->angleDelta().y() < 0 ? m_page + 1 : m_page - 1);
  event->accept();
}

}  // namespace qv
