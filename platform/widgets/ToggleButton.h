#pragma once
// A push button that stays pressed while its function is on (hold, mute).
// On the accessibility bus it is a push button that is checkable, checked
// and pressed while on, not a check box: it looks and works as a button.
#include <QPushButton>

namespace qv {

class ToggleButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ToggleButton(const QString &text, QWidget *parent = nullptr);
};

}  // namespace qv
