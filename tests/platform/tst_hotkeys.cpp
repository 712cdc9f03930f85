#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/messages.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

constexpr xcb_keysym_t XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9,
                       XK_Super_L = 0xffeb, XK_Num_Lock = 0xff7f, XK_Home = 0xff50, XK_F6 = 0xffc3,
                       XK_F9 = 0xffc6, XK_F10 = 0xffc7, XK_z = 0x7a;

class Receiver : public QObject, public MessageTarget {
 public:
  Receiver() : MessageTarget(this) {}
  LRESULT wndProc(const Message &m) override {
    if (m.msg == WM_HOTKEY) hotkeys.append(m);
    return 0;
  }
  QList<Message> hotkeys;
};

// A second X client of the test: presses keys through XTEST and plays the
// other program that holds a key.
class Keyboard {
 public:
  Keyboard() {
    int screen = 0;
    m_c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    m_root = it.data->root;
    m_syms = xcb_key_symbols_alloc(m_c);
  }
  ~Keyboard() {
    if (m_syms) xcb_key_symbols_free(m_syms);
    xcb_disconnect(m_c);
  }
  bool ok() const { return m_syms != nullptr; }

  xcb_keycode_t code(xcb_keysym_t sym) {
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_syms, sym);
    const xcb_keycode_t k = codes ? codes[0] : 0;
    free(codes);
    return k;
  }

  // Presses the keys in order, then releases them in reverse.
  void chord(const std::vector<xcb_keysym_t> &syms) {
    for (xcb_keysym_t s : syms)
      xcb_test_fake_input(m_c, XCB_KEY_PRESS, code(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = syms.rbegin(); it != syms.rend(); ++it)
      xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }

  bool grab(xcb_keysym_t sym) {
    auto cookie = xcb_grab_key_checked(m_c, 1, m_root, 0, code(sym), XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t *e = xcb_request_check(m_c, cookie);
    free(e);
    return !e;
  }
  void ungrab(xcb_keysym_t sym) {
    xcb_ungrab_key(m_c, code(sym), m_root, 0);
    sync();
  }

  // Whether the keysym is on a key that sets `mask` (e.g. Super_L on Mod4).
  bool setsModifier(xcb_keysym_t sym, uint16_t mask) {
    const xcb_keycode_t k = code(sym);
    auto *map = xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr);
    bool found = false;
    if (map && k) {
      const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map);
      const int per = map->keycodes_per_modifier;
      for (int mod = 0; mod < 8; ++mod)
        if (mask & (1u << mod))
          for (int i = 0; i < per; ++i) found = found || codes[mod * per + i] == k;
    }
    free(map);
    return found;
  }

 private:
  void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

  xcb_connection_t *m_c = nullptr;
  xcb_window_t m_root = 0;
  xcb_key_symbols_t *m_syms = nullptr;
};

LPARAM hotkeyLParam(unsigned mods, unsigned vk) {
  return LPARAM(vk) << 16 | LPARAM(mods);
}

}  // namespace

class TestHotkeys : public QObject {
  Q_OBJECT

  // Held for the whole run: an X server resets when its last client leaves,
  // and refuses connections meanwhile.
  std::unique_ptr<Keyboard> m_kb;

 private slots:
  void initTestCase() {
    test::isolate();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      QSKIP("needs an X server (scripts/test starts one)");
    m_kb = std::make_unique<Keyboard>();
    QVERIFY(m_kb->ok());
  }

  void cleanupTestCase() { m_kb.reset(); }

  void atoms() {
    const uint16_t a = globalAddAtom("HK_TestAtom");
    QVERIFY(a >= 0xC000);
    QCOMPARE(globalAddAtom("hk_testatom"), a);  // same name, any case
    QCOMPARE(globalFindAtom("HK_TESTATOM"), a);
    const uint16_t b = globalAddAtom("HK_OtherAtom");
    QVERIFY(b >= 0xC000);
    QVERIFY(b != a);
    // Counted: the first delete leaves the second reference.
    globalDeleteAtom(a);
    QCOMPARE(globalFindAtom("HK_TestAtom"), a);
    globalDeleteAtom(a);
    QCOMPARE(globalFindAtom("HK_TestAtom"), uint16_t(0));
    QCOMPARE(globalFindAtom("HK_OtherAtom"), b);
    globalDeleteAtom(b);
    QCOMPARE(globalFindAtom("HK_OtherAtom"), uint16_t(0));
    globalDeleteAtom(b);  // once too often: harmless

    QCOMPARE(globalAddAtom(""), uint16_t(0));
    QCOMPARE(globalAddAtom(QString(256, 'x')), uint16_t(0));
    QVERIFY(globalAddAtom(QString(255, 'x')) >= 0xC000);
    QCOMPARE(globalAddAtom("#100"), uint16_t(100));
  }

  void noXServerFailsCleanly() {
    Receiver w;
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    QVERIFY(!registerHotKey(w.handle(), 1, 0, VK_F6));
    qputenv("DISPLAY", ":987");  // nobody listens there
    QVERIFY(!registerHotKey(w.handle(), 1, 0, VK_F6));
    QVERIFY(!unregisterHotKey(w.handle(), 1));
    qputenv("DISPLAY", display);
    QVERIFY(registerHotKey(w.handle(), 1, 0, VK_F6));
    QVERIFY(unregisterHotKey(w.handle(), 1));
  }

  void registrationRules() {
    Receiver w1, w2;
    const HWND h1 = w1.handle(), h2 = w2.handle();
    const int idWait = globalAddAtom("HK_WaitCall");
    const int idWork = globalAddAtom("HK_Work");

    QVERIFY(!registerHotKey(0, idWait, 0, VK_F6));
    QVERIFY(!registerHotKey(h1 + 100000, idWait, 0, VK_F6));  // no such window
    QVERIFY(!registerHotKey(h1, idWait, 0, 0xFF));            // no such key

    QVERIFY(registerHotKey(h1, idWait, 0, VK_F6));
    // The same keys are taken, whoever asks.
    QVERIFY(!registerHotKey(h1, idWait, 0, VK_F6));
    QVERIFY(!registerHotKey(h1, idWork, 0, VK_F6));
    QVERIFY(!registerHotKey(h2, idWait, 0, VK_F6));
    // The same identifier carries a second key (F6 and Ctrl+Alt+Win+Home).
    QVERIFY(registerHotKey(h1, idWait, MOD_CONTROL | MOD_ALT | MOD_WIN, VK_HOME));
    // Other modifiers make other keys.
    QVERIFY(registerHotKey(h2, idWork, MOD_SHIFT, VK_F6));

    QVERIFY(unregisterHotKey(h1, idWait));
    QVERIFY(!unregisterHotKey(h1, idWait));
    QVERIFY(!unregisterHotKey(h1, idWork));
    QVERIFY(registerHotKey(h1, idWait, 0, VK_F6));  // free again
    QVERIFY(unregisterHotKey(h1, idWait));
    QVERIFY(unregisterHotKey(h2, idWork));
    globalDeleteAtom(uint16_t(idWait));
    globalDeleteAtom(uint16_t(idWork));
  }

  void keyHeldByAnotherProgram() {
    Keyboard &other = *m_kb;
    Receiver w;
    QVERIFY(other.grab(XK_F9));
    QVERIFY(!registerHotKey(w.handle(), 5, 0, 0x78));  // F9
    other.ungrab(XK_F9);
    QVERIFY(registerHotKey(w.handle(), 5, 0, 0x78));
    QVERIFY(unregisterHotKey(w.handle(), 5));
  }

  void pressPostsHotkey_data() {
    QTest::addColumn<unsigned>("mods");
    QTest::addColumn<unsigned>("vk");
    QTest::addColumn<std::vector<xcb_keysym_t>>("keys");
    QTest::newRow("F6") << 0u << unsigned(VK_F6) << std::vector<xcb_keysym_t>{XK_F6};
    QTest::newRow("Ctrl+Alt+Z") << unsigned(MOD_CONTROL | MOD_ALT) << unsigned(VK_Z)
                                << std::vector<xcb_keysym_t>{XK_Control_L, XK_Alt_L, XK_z};
    QTest::newRow("Ctrl+Alt+Win+Home")
        << unsigned(MOD_CONTROL | MOD_ALT | MOD_WIN) << unsigned(VK_HOME)
        << std::vector<xcb_keysym_t>{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Home};
  }
  void pressPostsHotkey() {
    QFETCH(unsigned, mods);
    QFETCH(unsigned, vk);
    QFETCH(std::vector<xcb_keysym_t>, keys);
    Keyboard &kb = *m_kb;
    if ((mods & MOD_WIN) && !kb.setsModifier(XK_Super_L, XCB_MOD_MASK_4))
      QSKIP("no key of this X server's keymap sets Mod4");
    Receiver w;
    const int id = globalAddAtom("HK_Press");
    QVERIFY(registerHotKey(w.handle(), id, mods, vk));
    kb.chord(keys);
    QTRY_COMPARE(w.hotkeys.size(), 1);
    QCOMPARE(w.hotkeys.at(0).wParam, WPARAM(id));
    QCOMPARE(w.hotkeys.at(0).lParam, hotkeyLParam(mods, vk));

    // Released: the key no longer reaches us. F10 on another id marks the end.
    QVERIFY(unregisterHotKey(w.handle(), id));
    QVERIFY(registerHotKey(w.handle(), 77, 0, 0x79));  // F10
    kb.chord(keys);
    kb.chord({XK_F10});
    QTRY_COMPARE(w.hotkeys.size(), 2);
    QCOMPARE(w.hotkeys.at(1).wParam, WPARAM(77));
    QVERIFY(unregisterHotKey(w.handle(), 77));
    globalDeleteAtom(uint16_t(id));
  }

  void modifiersMustMatch() {
    Keyboard &kb = *m_kb;
    Receiver w;
    QVERIFY(registerHotKey(w.handle(), 3, 0, VK_F6));
    kb.chord({XK_Shift_L, XK_F6});  // not ours: other modifiers
    kb.chord({XK_F6});
    QTRY_COMPARE(w.hotkeys.size(), 1);
    QTest::qWait(200);
    QCOMPARE(w.hotkeys.size(), 1);
    QVERIFY(unregisterHotKey(w.handle(), 3));
  }

  void numLockDoesNotMatter() {
    Keyboard &kb = *m_kb;
    if (!kb.code(XK_Num_Lock)) QSKIP("no NumLock key in this X server's keymap");
    Receiver w;
    QVERIFY(registerHotKey(w.handle(), 4, 0, VK_F6));
    kb.chord({XK_Num_Lock});  // lock on
    kb.chord({XK_F6});
    kb.chord({XK_Num_Lock});  // lock off again
    QTRY_COMPARE(w.hotkeys.size(), 1);
    QCOMPARE(w.hotkeys.at(0).wParam, WPARAM(4));
    QVERIFY(unregisterHotKey(w.handle(), 4));
  }

  void sharedIdentifierBothKeys() {
    Keyboard &kb = *m_kb;
    Receiver w;
    const int id = globalAddAtom("HK_Hangup");
    QVERIFY(registerHotKey(w.handle(), id, MOD_CONTROL | MOD_ALT, VK_SPACE));
    QVERIFY(registerHotKey(w.handle(), id, 0, VK_F8));
    kb.chord({0xffc5});  // F8
    kb.chord({XK_Control_L, XK_Alt_L, 0x20});
    QTRY_COMPARE(w.hotkeys.size(), 2);
    QCOMPARE(w.hotkeys.at(0).lParam, hotkeyLParam(0, VK_F8));
    QCOMPARE(w.hotkeys.at(1).lParam, hotkeyLParam(MOD_CONTROL | MOD_ALT, VK_SPACE));
    QCOMPARE(w.hotkeys.at(1).wParam, WPARAM(id));
    QVERIFY(unregisterHotKey(w.handle(), id));  // releases both
    QVERIFY(!unregisterHotKey(w.handle(), id));
    globalDeleteAtom(uint16_t(id));
  }
};

QTEST_GUILESS_MAIN(TestHotkeys)
#include "tst_hotkeys.moc"
