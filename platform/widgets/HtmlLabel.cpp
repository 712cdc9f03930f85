/*
 * A word-wrapped rich-text label; setHtml sets the point size, the text colour and the text, then
 * takes the document's whitespace-collapsed plain text as the accessible name.
 */
#include "platform/widgets/HtmlLabel.h"

#include <QTextDocument>

namespace qv {

HtmlLabel::HtmlLabel(QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HtmlLabel::setHtml(const QString &html, int pointSize, const QColor &color) {
  QFont f = font();
  f.setPointSize(pointSize);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  setText(html);
  // Parsed as rich text so the tags drop out: "<B>Ready</B>" gives the name "Ready".
  QTextDocument doc;
  doc.setHtml(html);
  const QString plain = doc.toPlainText().simplified();
  // Sends the name-changed event when the words differ.
  if (plain != accessibleName()) setAccessibleName(plain);
}

QColor HtmlLabel::textColor() const {
  return palette().color(QPalette::WindowText);
}

}  // namespace qv
