/*
 * Drives the X server as a separate client over one xcb connection. Keysyms become keycodes
 * through the server's keymap, key and motion events are injected through XTEST, and key grabs on
 * the root window act as another program holding a key. After events are sent, sync() makes a
 * round trip, so the server has handled them before the call returns.
 */
#include "tests/support/keyboard/XKeyboard.h"

#include <xcb/xtest.h>

#include <QTest>
#include <cstdlib>

namespace qv::test {

XKeyboard::XKeyboard() {
  int screen = 0;
  m_c = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(m_c)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
  // The screen number from the connection picks which root window to use; the roots iterator is
  // stepped forward to it.
  for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
  m_root = it.data->root;
  m_syms = xcb_key_symbols_alloc(m_c);
}

XKeyboard::~XKeyboard() {
  if (m_syms) xcb_key_symbols_free(m_syms);
  xcb_disconnect(m_c);
}

xcb_keycode_t XKeyboard::code(xcb_keysym_t sym) {
  xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_syms, sym);
  // Only the first keycode for the keysym is used; a keysym on no key gives 0.
  const xcb_keycode_t k = codes ? codes[0] : 0;
  free(codes);
  return k;
}

void XKeyboard::chord(const QList<xcb_keysym_t> &syms) {
  for (xcb_keysym_t s : syms)
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, code(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // Keys are released in reverse order, so the held keys stay down until the main key is up:
  // Control then c are pressed, and c then Control are released.
  for (auto it = syms.rbegin(); it != syms.rend(); ++it)
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void XKeyboard::press(xcb_keysym_t sym, const QList<xcb_keysym_t> &held) {
  chord(QList<xcb_keysym_t>(held) << sym);
  QTest::qWait(40);
}

void XKeyboard::type(const QString &text) {
  // For Latin-1 characters the keysym equals the code point, so digits, letters, '*' and '#' need
  // no table.
  for (QChar ch : text) press(xcb_keysym_t(ch.unicode()));
}

bool XKeyboard::grab(xcb_keysym_t sym) {
  auto cookie = xcb_grab_key_checked(m_c, 1, m_root, 0, code(sym), XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
  xcb_generic_error_t *e = xcb_request_check(m_c, cookie);
  free(e);
  return !e;
}

void XKeyboard::ungrab(xcb_keysym_t sym) {
  xcb_ungrab_key(m_c, code(sym), m_root, 0);
  sync();
}

bool XKeyboard::setsModifier(xcb_keysym_t sym, uint16_t mask) {
  const xcb_keycode_t k = code(sym);
  auto *map = xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr);
  bool found = false;
  if (map && k) {
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map);
    const int per = map->keycodes_per_modifier;
    // The modifier map lists keycodes_per_modifier codes for each of the eight modifiers in turn;
    // only the rows whose bit is set in mask are searched.
    for (int mod = 0; mod < 8; ++mod)
      if (mask & (1u << mod))
        for (int i = 0; i < per; ++i) found = found || codes[mod * per + i] == k;
  }
  free(map);
  return found;
}

bool XKeyboard::movePointer(int x, int y) {
  if (!m_c || xcb_connection_has_error(m_c)) return false;
  const xcb_void_cookie_t ck = xcb_test_fake_input_checked(
      m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
  xcb_generic_error_t *e = xcb_request_check(m_c, ck);
  free(e);
  return !e;
}

void XKeyboard::sync() {
  free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

}  // namespace qv::test
