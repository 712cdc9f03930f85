#include "platform/widgets/ColumnWidths.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace qv {

namespace {
constexpr int CELL_MARGIN = 12;    // the cell's padding and grid line
constexpr int HEADER_MARGIN = 16;  // the header's padding and sort mark
}  // namespace

ColumnWidths::ColumnWidths(QTableWidget *grid, const QVector<int> &minimums)
    : QObject(grid), m_grid(grid) {
  QHeaderView *h = grid->horizontalHeader();
  connect(h, &QHeaderView::sectionResized, this, [this, h](int column, int, int) {
    if (m_applying) return;
    // A stretched last column follows the window, not the user.
    if (h->stretchLastSection() && column == h->count() - 1) return;
    m_userSized.insert(column);
  });
  setMinimums(minimums);
}

void ColumnWidths::setMinimums(const QVector<int> &minimums) {
  m_min = minimums;
  for (int c = 0; c < m_min.size() && c < m_grid->columnCount(); ++c)
    if (!m_userSized.contains(c) || m_min[c] == 0) setWidth(c, m_min[c]);
}

int ColumnWidths::needed(int column) const {
  m_grid->ensurePolished();  // a style sheet's font is the grid's font from here on
  int w = 0;
  if (const QTableWidgetItem *h = m_grid->horizontalHeaderItem(column))
    w = QFontMetrics(m_grid->horizontalHeader()->font()).horizontalAdvance(h->text()) +
        HEADER_MARGIN;
  for (int r = 0; r < m_grid->rowCount(); ++r) {
    const QTableWidgetItem *item = m_grid->item(r, column);
    if (!item || item->text().isEmpty()) continue;
    const QFont f = item->data(Qt::FontRole).isValid() ? item->font() : m_grid->font();
    w = std::max(w, QFontMetrics(f).horizontalAdvance(item->text()) + CELL_MARGIN);
  }
  return w;
}

void ColumnWidths::fit() {
  for (int c = 0; c < m_min.size() && c < m_grid->columnCount(); ++c) {
    if (m_min[c] == 0 || m_userSized.contains(c)) continue;
    // Numbers and names fit; a long text (a memo) grows no further than twice
    // the design width and is cut there, as it was designed to be.
    setWidth(c, std::clamp(needed(c), m_min[c], 2 * m_min[c]));
  }
}

void ColumnWidths::setWidth(int column, int width) {
  m_applying = true;
  m_grid->setColumnWidth(column, width);
  m_applying = false;
}

}  // namespace qv
