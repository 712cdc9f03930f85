#pragma once
// Which colleague the transfer dialog takes as the target. The dialog and
// the state board's "돌려주기" both ask here, so the board never offers a
// colleague the dialog then refuses.

namespace qv {

// A colleague in a state that takes no transferred call: 4 to 8, 21 to 24.
inline bool transferTargetBusy(int state) {
  return (state >= 4 && state <= 8) || (state >= 21 && state <= 24);
}

// One who is not busy; with forced transfer on, a busy one too (the dialog
// then sends the forced transfer).
inline bool transferTargetAccepted(int state, bool forcedTransfer) {
  return forcedTransfer || !transferTargetBusy(state);
}

}  // namespace qv
