#pragma once
// The look the borderless dialogs share: a light body under a dark title bar,
// with the red close mark of their "종료" hot spot.
#include <QPixmap>
#include <QRect>

namespace qv {

QPixmap dialogBackground(int width, int height, const QRect &closeSpot);

}  // namespace qv
