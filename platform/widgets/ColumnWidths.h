#pragma once
// Keeps a grid's columns wide enough for what they show in the font of this
// desktop. The design widths are minimums (they were measured in another
// font); after each fill a column grows to its widest header or cell text
// (up to twice its design width, so a long memo does not push the rest away). A
// column the user resized by hand keeps that width while the grid lives. A
// design width of 0 keeps the column hidden.
#include <QObject>
#include <QSet>
#include <QVector>

class QTableWidget;

namespace qv {

class ColumnWidths : public QObject {
 public:
  // Attached to the grid (and freed with it); applies the minimums.
  ColumnWidths(QTableWidget *grid, const QVector<int> &minimums);

  // New design widths (another layout of the same grid); columns the user
  // sized keep their width.
  void setMinimums(const QVector<int> &minimums);
  // After a fill: every column the user has not sized fits its texts.
  void fit();
  bool userSized(int column) const { return m_userSized.contains(column); }
  // The width a column's texts need (header and cells, with the cell margins).
  int needed(int column) const;

 private:
  void setWidth(int column, int width);
  QTableWidget *m_grid;
  QVector<int> m_min;
  QSet<int> m_userSized;
  bool m_applying = false;
};

}  // namespace qv
