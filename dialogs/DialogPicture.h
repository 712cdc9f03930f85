#pragma once
// Our own background pictures of the borderless dialogs: a light body, a
// dark title bar and a frame, with the red close mark of a "종료" hot spot;
// and how their organisation trees draw a colleague.
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qv {

QPixmap dialogBackground(int width, int height, int barHeight);
void drawCloseMark(QPainter &p, const QRect &spot);
// The usual one: a 30 px title bar and the close mark at `closeSpot`.
QPixmap dialogBackground(int width, int height, const QRect &closeSpot);
// The same with the dialog's caption in the title bar.
QPixmap dialogBackground(int width, int height, const QRect &closeSpot, const QString &caption);

class HotSpotImage;

// The whole background of a borderless dialog: its picture with the caption
// (the dialog's title) as a hot-spot image whose close spot closes it.
HotSpotImage *closableBackground(QWidget *dialog, int width, int height, const QRect &closeSpot,
                                 const QString &closeHint);

// A colleague's node in an organisation tree: logged out in grey, the others
// bold blue (the node's text carries the state).
void styleAgentNode(QTreeWidgetItem *node, const QTreeWidget *tree);

}  // namespace qv
