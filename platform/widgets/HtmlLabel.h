#pragma once
// A label showing a small HTML-like text (<B>, <FONT>, <BR>) in one font
// size and colour, as the console's status banner does. Its accessible name
// is the plain text, so a screen reader hears each new text (name changed).
#include <QColor>
#include <QLabel>

namespace qv {

class HtmlLabel : public QLabel {
  Q_OBJECT
 public:
  explicit HtmlLabel(QWidget *parent = nullptr);

  // Shows `html` with the given point size and text colour.
  void setHtml(const QString &html, int pointSize, const QColor &color);
  QString html() const { return text(); }
  int pointSize() const { return font().pointSize(); }
  QColor textColor() const;
};

}  // namespace qv
