#pragma once
// The compact dial information window, shown while the console's call-history
// panel is open: display only; its "ESC" label closes it.
#include "dialogs/uDialInfo.h"

class QLabel;

namespace qv {

class TfrmDialInfo_2_MV36 : public DialInfoWindow {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 250;
  static constexpr int HEIGHT = 55;
  TfrmDialInfo_2_MV36(ConsoleState &state, Links links, QWidget *owner = nullptr);

  QLabel *lbEsc = nullptr;

 protected:
  QPoint place(const QRect &console, const QSize &screen) const override;
  bool eventFilter(QObject *watched, QEvent *e) override;
};

}  // namespace qv
