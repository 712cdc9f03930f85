/*
 * Tests the global atom table and hot-key registration against a real X server. Receiver supplies
 * a window handle and records each WM_HOTKEY posted to it. test::XKeyboard, held as a separate X
 * client for the whole run, grabs keys and types chords so that presses reach the registered keys.
 * The rules checked are: one owner per key and modifier set, several keys per identifier, and
 * unregistering an identifier drops all its keys. Each test unregisters what it registers, since a
 * key left taken would make a later registration fail.
 */
#include <QTest>

#include <cstdlib>
#include <memory>

#include "platform/hotkeys.h"
#include "platform/messages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/keyboard/XKeyboard.h"

using namespace qv;

namespace {

// Standard X keysym values for the keys the chords press.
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

// Builds the expected lParam with the key code in the high 16 bits and the modifier flags in the
// low 16. For example, Ctrl+Alt+Z gives (VK_Z << 16) | (MOD_CONTROL | MOD_ALT).
LPARAM hotkeyLParam(unsigned mods, unsigned vk) {
  return LPARAM(vk) << 16 | LPARAM(mods);
}

}  // namespace

class TestHotkeys : public QObject {
  Q_OBJECT

  // Held for the whole run: an X server resets when its last client leaves,
  // and refuses connections meanwhile.
  std::unique_ptr<test::XKeyboard> m_kb;

 private slots:
  void initTestCase() {
    test::isolate();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      QSKIP("needs an X server (scripts/test starts one)");
    m_kb = std::make_unique<test::XKeyboard>();
    QVERIFY(m_kb->ok());
  }

  void cleanupTestCase() { m_kb.reset(); }

  void atoms() {
    const uint16_t a = globalAddAtom("HK_TestAtom");
    QVERIFY(a >= 0xC000);
    // Atom names match regardless of case, and adding an existing name returns the same atom.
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

    // Empty names and names over 255 characters get 0, while "#100" gives an integer atom whose
    // value is the number itself.
    QCOMPARE(globalAddAtom(""), uint16_t(0));
    QCOMPARE(globalAddAtom(QString(256, 'x')), uint16_t(0));
    QVERIFY(globalAddAtom(QString(255, 'x')) >= 0xC000);
    QCOMPARE(globalAddAtom("#100"), uint16_t(100));
  }

  // Registration must fail cleanly without a usable display. Once DISPLAY is restored, the same
  // call must succeed, so the failed attempts leave nothing behind that blocks it.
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

    // A null handle, a handle no Receiver owns and an unknown key code are all refused.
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

    // Unregistering the identifier frees both of its keys, so F6 can be taken again below; a
    // second unregister finds nothing to free.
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
    test::XKeyboard &other = *m_kb;
    Receiver w;
    // The grab comes from another X client, so registering F9 fails until that client releases it.
    QVERIFY(other.grab(XK_F9));
    QVERIFY(!registerHotKey(w.handle(), 5, 0, 0x78));  // F9
    other.ungrab(XK_F9);
    QVERIFY(registerHotKey(w.handle(), 5, 0, 0x78));
    QVERIFY(unregisterHotKey(w.handle(), 5));
  }

  void pressPostsHotkey_data() {
    QTest::addColumn<unsigned>("mods");
    QTest::addColumn<unsigned>("vk");
    QTest::addColumn<QList<xcb_keysym_t>>("keys");
    QTest::newRow("F6") << 0u << unsigned(VK_F6) << QList<xcb_keysym_t>{XK_F6};
    QTest::newRow("Ctrl+Alt+Z") << unsigned(MOD_CONTROL | MOD_ALT) << unsigned(VK_Z)
                                << QList<xcb_keysym_t>{XK_Control_L, XK_Alt_L, XK_z};
    QTest::newRow("Ctrl+Alt+Win+Home")
        << unsigned(MOD_CONTROL | MOD_ALT | MOD_WIN) << unsigned(VK_HOME)
        << QList<xcb_keysym_t>{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Home};
  }
  void pressPostsHotkey() {
    QFETCH(unsigned, mods);
    QFETCH(unsigned, vk);
    QFETCH(QList<xcb_keysym_t>, keys);
    test::XKeyboard &kb = *m_kb;
    // The Win row needs a key that sets Mod4 in this server's keymap; without one, the row is
    // skipped.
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
    test::XKeyboard &kb = *m_kb;
    Receiver w;
    QVERIFY(registerHotKey(w.handle(), 3, 0, VK_F6));
    kb.chord({XK_Shift_L, XK_F6});  // not ours: other modifiers
    // Shift+F6 must post nothing, and the 200 ms wait shows that no late second message arrives.
    kb.chord({XK_F6});
    QTRY_COMPARE(w.hotkeys.size(), 1);
    QTest::qWait(200);
    QCOMPARE(w.hotkeys.size(), 1);
    QVERIFY(unregisterHotKey(w.handle(), 3));
  }

  void numLockDoesNotMatter() {
    test::XKeyboard &kb = *m_kb;
    if (!kb.code(XK_Num_Lock)) QSKIP("no NumLock key in this X server's keymap");
    Receiver w;
    QVERIFY(registerHotKey(w.handle(), 4, 0, VK_F6));
    // NumLock on adds a lock modifier to the key state, yet F6 registered with no modifiers must
    // still match. The lock is turned off again so later presses start from the same state.
    kb.chord({XK_Num_Lock});  // lock on
    kb.chord({XK_F6});
    kb.chord({XK_Num_Lock});  // lock off again
    QTRY_COMPARE(w.hotkeys.size(), 1);
    QCOMPARE(w.hotkeys.at(0).wParam, WPARAM(4));
    QVERIFY(unregisterHotKey(w.handle(), 4));
  }

  void sharedIdentifierBothKeys() {
    test::XKeyboard &kb = *m_kb;
    Receiver w;
    const int id = globalAddAtom("HK_Hangup");
    QVERIFY(registerHotKey(w.handle(), id, MOD_CONTROL | MOD_ALT, VK_SPACE));
    QVERIFY(registerHotKey(w.handle(), id, 0, VK_F8));
    // Both keys post with the shared identifier, and the lParam tells which key was pressed, in
    // press order.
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
