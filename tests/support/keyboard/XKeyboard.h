#pragma once
// A second X client of a test that types and moves the pointer through
// XTEST, as a keyboard and a mouse do, on the X server the tests run on.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QList>
#include <QString>

namespace qv::test {

class XKeyboard {
 public:
  XKeyboard();
  ~XKeyboard();
  XKeyboard(const XKeyboard &) = delete;
  XKeyboard &operator=(const XKeyboard &) = delete;

  bool ok() const { return m_syms != nullptr; }
  // The key that makes `sym` in the server's keymap; 0 when none does.
  xcb_keycode_t code(xcb_keysym_t sym);

  // Presses the keys in order, lets them go in reverse and returns once the
  // server has them.
  void chord(const QList<xcb_keysym_t> &syms);
  // `sym` pressed and let go with `held` down around it, then a short pause
  // for the program under test to take it.
  void press(xcb_keysym_t sym, const QList<xcb_keysym_t> &held = {});
  // Each character as its own key (digits, letters, '*', '#').
  void type(const QString &text);

  // Plays another program that holds a key on the root window.
  bool grab(xcb_keysym_t sym);
  void ungrab(xcb_keysym_t sym);
  // Whether `sym` is on a key that sets `mask` (e.g. Super_L on Mod4).
  bool setsModifier(xcb_keysym_t sym, uint16_t mask);

  // An XTEST motion of the pointer on the root window.
  bool movePointer(int x, int y);

 private:
  void sync();

  xcb_connection_t *m_c = nullptr;
  xcb_window_t m_root = 0;
  xcb_key_symbols_t *m_syms = nullptr;
};

}  // namespace qv::test
