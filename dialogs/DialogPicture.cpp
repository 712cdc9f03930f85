/*
 * Paints the borderless dialogs' background pictures and wires one as their closing surface. The
 * base dialogBackground fills a body gradient, a title-bar gradient of the given height and a
 * frame. The overloads layer the red close mark and then the caption on top of it.
 * closableBackground puts that picture into a HotSpotImage whose close spot closes the dialog.
 * styleAgentNode styles a colleague's tree node from the state words in its text.
 */
#include "dialogs/DialogPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTreeWidget>
#include <QWidget>

#include "platform/widgets/HotSpotImage.h"

namespace qv {

// Painting order matters: the body first, then the bar over its top, then the frame. The 2 px
// frame is drawn on a rectangle inset by 1 so the whole stroke lands inside the pixmap.
QPixmap dialogBackground(int width, int height, int barHeight) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(0, 0, 0, height);
  body.setColorAt(0, QColor(0xEE, 0xF3, 0xFA));
  body.setColorAt(1, QColor(0xD5, 0xE0, 0xEE));
  p.fillRect(pm.rect(), body);
  QLinearGradient bar(0, 0, 0, barHeight);
  bar.setColorAt(0, QColor(0x2F, 0x5D, 0x9A));
  bar.setColorAt(1, QColor(0x1D, 0x3F, 0x6E));
  p.fillRect(QRect(0, 0, width, barHeight), bar);
  p.setPen(QPen(QColor(0x1D, 0x3F, 0x6E), 2));
  p.drawRect(pm.rect().adjusted(1, 1, -1, -1));
  return pm;
}

void drawCloseMark(QPainter &p, const QRect &spot) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC8, 0x3C, 0x3C));
  // The rounded square is inset 2 px: a 25 px spot gives a 21 px square. The cross is inset 8 px,
  // giving a 9 px square. save/restore keeps the caller's pen and brush unchanged.
  p.drawRoundedRect(spot.adjusted(2, 2, -2, -2), 4, 4);
  p.setPen(QPen(Qt::white, 2));
  const QRect x = spot.adjusted(8, 8, -8, -8);
  p.drawLine(x.topLeft(), x.bottomRight());
  p.drawLine(x.topRight(), x.bottomLeft());
  p.restore();
}

QPixmap dialogBackground(int width, int height, const QRect &closeSpot) {
  // The standard bar height is 30 px; the close spot is expected to sit inside it.
  QPixmap pm = dialogBackground(width, height, 30);
  QPainter p(&pm);
  drawCloseMark(p, closeSpot);
  return pm;
}

QPixmap dialogBackground(int width, int height, const QRect &closeSpot, const QString &caption) {
  QPixmap pm = dialogBackground(width, height, closeSpot);
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  p.setFont(f);
  // The caption box is 30 px high to match the bar and starts 10 px in, vertically centred in
  // white bold text.
  p.drawText(QRect(10, 0, 280, 30), Qt::AlignVCenter | Qt::AlignLeft, caption);
  return pm;
}

HotSpotImage *closableBackground(QWidget *dialog, int width, int height, const QRect &closeSpot,
                                 const QString &closeHint) {
  auto *image = new HotSpotImage(dialog);
  image->setObjectName(QStringLiteral("HotSpotImage1"));
  image->setPixmap(dialogBackground(width, height, closeSpot, dialog->windowTitle()));
  image->setGeometry(0, 0, width, height);
  image->addHotSpot(QStringLiteral("spClose"), closeHint, closeSpot);
  // Only a click whose hint equals the close hint closes the dialog; other hot spots added later
  // pass through.
  QObject::connect(image, &HotSpotImage::hotSpotClick, dialog,
                   [dialog, closeHint](const HotSpot &spot) {
                     if (spot.hint == closeHint) dialog->close();
                   });
  return image;
}

void styleAgentNode(QTreeWidgetItem *node, const QTreeWidget *tree) {
  QFont f = tree->font();
  // The node's text decides the styling: text containing "로그아웃" gets the disabled text colour and
  // normal weight, and any other text gets bold blue.
  const bool loggedOut = node->text(0).contains(QStringLiteral("로그아웃"));
  f.setBold(!loggedOut);
  node->setForeground(0, loggedOut ? tree->palette().color(QPalette::Disabled, QPalette::Text)
                                   : QColor(Qt::blue));
  node->setFont(0, f);
}

}  // namespace qv
