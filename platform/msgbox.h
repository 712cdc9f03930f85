#pragma once
// Message boxes: one call with text, caption and flags, returning the answer.
// Tests install a responder that records each box and answers it instead of
// showing a window.
#include <QString>
#include <functional>

namespace qv {

// Flag values as the Windows API numbers them, so callers read the same.
enum MsgBoxFlags : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_SYSTEMMODAL = 0x1000,
  MB_TOPMOST = 0x40000,
};
enum MsgBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MsgBoxRequest {
  QString text;
  QString caption;
  unsigned flags = 0;
};

using MsgBoxResponder = std::function<int(const MsgBoxRequest &)>;

int messageBox(const QString &text, const QString &caption, unsigned flags);
// Replaces the real dialog (nullptr restores it). Thread-safe.
void setMessageBoxResponder(MsgBoxResponder r);
// True while a responder answers the boxes.
bool messageBoxResponderSet();

}  // namespace qv
