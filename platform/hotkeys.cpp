// Global atoms and hotkeys. Hotkeys are passive key grabs on the X root
// window over a connection of our own; a socket notifier on the thread that
// opened it turns the grabbed key presses into posted WM_HOTKEY messages.
#include "platform/hotkeys.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <cstdlib>
#include <vector>

#include "platform/messages.h"

namespace qv {

// --- atoms -------------------------------------------------------------------

namespace {

// String atoms are numbered from 0xC000 up; smaller values are integer atoms named "#n", so the
// two kinds never share a number.
constexpr uint16_t FIRST_STRING_ATOM = 0xC000;
constexpr int MAX_ATOM_NAME = 255;

// Both maps change together under the mutex: byName gives the atom and its reference count, and
// byAtom finds the name again when an atom is deleted.
struct AtomTable {
  QMutex mutex;
  struct Entry {
    uint16_t atom;
    int refs;
  };
  QHash<QString, Entry> byName;  // lower-cased name
  QHash<uint16_t, QString> byAtom;
};

AtomTable &atoms() {
  static AtomTable t;
  return t;
}

// "#123" names an integer atom, as the Windows table treats it.
uint16_t integerAtom(const QString &name, bool *isInteger) {
  *isInteger = name.startsWith(QLatin1Char('#'));
  if (!*isInteger) return 0;
  bool ok = false;
  const uint v = name.mid(1).toUInt(&ok, 10);
  // A "#" name with a decimal value from 1 to 0xBFFF is an integer atom; e.g. "#10" gives 10,
  // while "#0" or "#x" still count as integer names and give 0.
  return ok && v > 0 && v < FIRST_STRING_ATOM ? uint16_t(v) : 0;
}

}  // namespace

uint16_t globalAddAtom(const QString &name) {
  bool isInteger = false;
  const uint16_t i = integerAtom(name, &isInteger);
  // Integer atoms are neither stored nor counted.
  if (isInteger) return i;
  if (name.isEmpty() || name.size() > MAX_ATOM_NAME) return 0;
  AtomTable &t = atoms();
  QMutexLocker lock(&t.mutex);
  const QString key = name.toLower();
  auto it = t.byName.find(key);
  if (it != t.byName.end()) {
    // Adding a name that already exists, in any case, only counts another reference.
    ++it->refs;
    return it->atom;
  }
  // Takes the lowest free number, so atoms freed by globalDeleteAtom are reused first; once all
  // 16384 string atoms are taken, the add fails with 0.
  for (uint a = FIRST_STRING_ATOM; a <= 0xFFFF; ++a) {
    if (!t.byAtom.contains(uint16_t(a))) {
      t.byName.insert(key, {uint16_t(a), 1});
      t.byAtom.insert(uint16_t(a), key);
      return uint16_t(a);
    }
  }
  return 0;  // table full
}

uint16_t globalFindAtom(const QString &name) {
  bool isInteger = false;
  const uint16_t i = integerAtom(name, &isInteger);
  if (isInteger) return i;
  AtomTable &t = atoms();
  QMutexLocker lock(&t.mutex);
  // Finding adds no reference; an unknown name gives 0.
  const auto it = t.byName.constFind(name.toLower());
  return it == t.byName.constEnd() ? 0 : it->atom;
}

void globalDeleteAtom(uint16_t atom) {
  if (atom < FIRST_STRING_ATOM) return;
  AtomTable &t = atoms();
  QMutexLocker lock(&t.mutex);
  const auto a = t.byAtom.find(atom);
  if (a == t.byAtom.end()) return;
  auto n = t.byName.find(*a);
  // The entry leaves both maps only with its last reference; each delete undoes one add.
  if (--n->refs <= 0) {
    t.byName.erase(n);
    t.byAtom.erase(a);
  }
}

// --- hotkeys -----------------------------------------------------------------

namespace {

// X keysym of a Windows virtual key; 0 when we have none.
xcb_keysym_t keysymOf(unsigned vk) {
  if (vk >= '0' && vk <= '9') return vk;
  // e.g. 'Q' (0x51) becomes the keysym 'q' (0x71).
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= 0x60 && vk <= 0x69)  // numeric keypad 0-9
    return 0xffb0 + (vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87)  // F1-F24
    return 0xffbe + (vk - 0x70);
  switch (vk) {
    case 0x08:
      return 0xff08;  // BackSpace
    case 0x09:
      return 0xff09;  // Tab
    case VK_RETURN:
      return 0xff0d;
    case 0x13:
      return 0xff13;  // Pause
    case 0x1B:
      return 0xff1b;  // Escape
    case VK_SPACE:
      return 0x0020;
    case 0x21:
      return 0xff55;  // Prior
    case 0x22:
      return 0xff56;  // Next
    case VK_END:
      return 0xff57;
    case VK_HOME:
      return 0xff50;
    case 0x25:
      return 0xff51;  // Left
    case 0x26:
      return 0xff52;  // Up
    case 0x27:
      return 0xff53;  // Right
    case 0x28:
      return 0xff54;  // Down
    case 0x2D:
      return 0xff63;  // Insert
    case 0x2E:
      return 0xffff;  // Delete
    case 0x6A:
      return 0xffaa;  // keypad *
    case 0x6B:
      return 0xffab;  // keypad +
    case 0x6D:
      return 0xffad;  // keypad -
    case 0x6E:
      return 0xffae;  // keypad .
    case 0x6F:
      return 0xffaf;  // keypad /
    default:
      return 0;
  }
}

uint16_t xModifiers(unsigned mods) {
  uint16_t m = 0;
  if (mods & MOD_ALT) m |= XCB_MOD_MASK_1;
  if (mods & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
  if (mods & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
  if (mods & MOD_WIN) m |= XCB_MOD_MASK_4;
  return m;
}

// Only these four bits are compared with a press's state; other state bits, such as Lock, are
// ignored when matching.
constexpr uint16_t RELEVANT_MODS =
    XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// One registered combination: the Windows key and flags kept for WM_HOTKEY's lParam, plus the X
// modifiers and every keycode that carries the keysym, all grabbed.
struct Registration {
  HWND hwnd;
  int id;
  unsigned modifiers;
  unsigned vk;
  uint16_t xmods;
  std::vector<xcb_keycode_t> keycodes;
};

struct Pending {
  HWND hwnd;
  int id;
  LPARAM lParam;
};

// Owns one X connection for the process. It is opened by the first successful registration and
// closed once none remain; m_mutex guards the connection and the list.
class X11Hotkeys {
 public:
  static X11Hotkeys &instance() {
    static X11Hotkeys h;
    return h;
  }

  bool add(HWND hwnd, int id, unsigned modifiers, unsigned vk) {
    const xcb_keysym_t sym = keysymOf(vk);
    // A key with no keysym, a null handle, or a handle that isWindow rejects fails before the
    // mutex is taken.
    if (!hwnd || !sym || !isWindow(hwnd)) return false;
    const uint16_t xmods = xModifiers(modifiers);
    bool ok = false;
    {
      QMutexLocker lock(&m_mutex);
      // The same keys belong to one hotkey only. The same identifier may carry
      // several key combinations.
      for (const Registration &r : m_regs)
        if (r.vk == vk && r.xmods == xmods) return false;
      if (!openLocked()) return false;
      Registration reg{hwnd, id, modifiers, vk, xmods, keycodesLocked(sym)};
      // A keysym that is on no key of the current keyboard map fails just like a grab another
      // client holds.
      ok = !reg.keycodes.empty() && grabLocked(reg);
      if (ok)
        m_regs.push_back(std::move(reg));
      else if (m_regs.empty())
        closeLocked();
    }
    // Events that arrived in the meantime are handled now; deliverQueued takes the mutex itself,
    // so this call has to come after the lock is released.
    deliverQueued();
    return ok;
  }

  bool remove(HWND hwnd, int id) {
    QMutexLocker lock(&m_mutex);
    bool found = false;
    // Removes every combination registered under this window and id, since one id may hold
    // several.
    for (auto it = m_regs.begin(); it != m_regs.end();) {
      if (it->hwnd == hwnd && it->id == id) {
        ungrabLocked(*it);
        it = m_regs.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    if (m_conn) xcb_flush(m_conn);
    // The connection also closes here when nothing matched but the list was already empty.
    if (m_regs.empty()) closeLocked();
    return found;
  }

 private:
  bool openLocked() {
    if (m_conn) return true;
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    if (!c || xcb_connection_has_error(c)) {
      if (c) xcb_disconnect(c);
      return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen xcb_connect reported; if that screen number lies past the list, opening
    // fails.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(c);
      return false;
    }
    m_conn = c;
    m_root = it.data->root;
    m_syms = xcb_key_symbols_alloc(c);
    m_numLock = numLockMaskLocked();

    // Without a Qt application there is no notifier, so key presses are read only when add calls
    // deliverQueued.
    if (QCoreApplication::instance()) {
      m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
      // The notifier is the lambda's context object, so deleting it also disconnects the lambda.
      QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                       [this] { deliverQueued(); });
    }
    return true;
  }

  void closeLocked() {
    if (m_notifier) {
      // Possibly inside its own activation: let its thread delete it.
      m_notifier->setEnabled(false);
      m_notifier->deleteLater();
      m_notifier = nullptr;
    }
    if (m_syms) xcb_key_symbols_free(m_syms);
    m_syms = nullptr;
    if (m_conn) xcb_disconnect(m_conn);
    m_conn = nullptr;
  }

  // The modifier bit NumLock sets on this server (Mod2 on most).
  uint16_t numLockMaskLocked() {
    uint16_t mask = 0;
    xcb_keycode_t *numLock = xcb_key_symbols_get_keycode(m_syms, 0xff7f);
    xcb_get_modifier_mapping_reply_t *map =
        xcb_get_modifier_mapping_reply(m_conn, xcb_get_modifier_mapping(m_conn), nullptr);
    if (numLock && map) {
      const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map);
      const int per = map->keycodes_per_modifier;
      for (int mod = 0; mod < 8 && !mask; ++mod)
        for (int k = 0; k < per && !mask; ++k)
          for (const xcb_keycode_t *n = numLock; *n; ++n)
            if (codes[mod * per + k] == *n) mask = uint16_t(1u << mod);
    }
    free(map);
    free(numLock);
    return mask ? mask : uint16_t(XCB_MOD_MASK_2);
  }

  std::vector<xcb_keycode_t> keycodesLocked(xcb_keysym_t sym) {
    std::vector<xcb_keycode_t> out;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_syms, sym);
    // The keycode list ends with 0 and is null when no key carries the symbol.
    for (const xcb_keycode_t *k = codes; k && *k; ++k) out.push_back(*k);
    free(codes);
    return out;
  }

  // The grab must hold whether CapsLock or NumLock is on.
  std::vector<uint16_t> variants(uint16_t xmods) const {
    // Four grabs per keycode; e.g. Ctrl+F6 grabs Control, Control+Lock, Control+NumLock, and
    // Control+Lock+NumLock.
    return {xmods, uint16_t(xmods | XCB_MOD_MASK_LOCK), uint16_t(xmods | m_numLock),
            uint16_t(xmods | XCB_MOD_MASK_LOCK | m_numLock)};
  }

  bool grabLocked(const Registration &reg) {
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t key : reg.keycodes)
      for (const uint16_t mods : variants(reg.xmods))
        cookies.push_back(xcb_grab_key_checked(m_conn, 1, m_root, mods, key, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t &c : cookies) {
      if (xcb_generic_error_t *e = xcb_request_check(m_conn, c)) {
        ok = false;  // BadAccess: another program holds these keys
        free(e);
      }
    }
    if (!ok) {
      // All variants are ungrabbed, including those that succeeded, so a partial grab does not
      // stay active.
      ungrabLocked(reg);
      xcb_flush(m_conn);
    }
    return ok;
  }

  void ungrabLocked(const Registration &reg) {
    if (!m_conn) return;
    for (const xcb_keycode_t key : reg.keycodes)
      for (const uint16_t mods : variants(reg.xmods)) xcb_ungrab_key(m_conn, key, m_root, mods);
  }

  // Reads every event waiting on the connection and posts WM_HOTKEY for the
  // presses of registered keys. Messages are posted outside the lock.
  void deliverQueued() {
    std::vector<Pending> pending;
    {
      QMutexLocker lock(&m_mutex);
      if (!m_conn) return;
      // Drains every event already received without blocking, so one notifier activation handles
      // several presses.
      while (xcb_generic_event_t *ev = xcb_poll_for_event(m_conn)) {
        // The high bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) {
          const auto *kp = reinterpret_cast<const xcb_key_press_event_t *>(ev);
          const uint16_t mods = kp->state & RELEVANT_MODS;
          for (const Registration &r : m_regs) {
            if (r.xmods != mods) continue;
            for (const xcb_keycode_t k : r.keycodes)
              if (k == kp->detail)
                pending.push_back(
                    {r.hwnd, r.id, LPARAM((r.vk & 0xFFFF) << 16 | (r.modifiers & 0xFFFF))});
          }
        }
        free(ev);
      }
      if (xcb_connection_has_error(m_conn)) {
        // The X server went away; its grabs went with it.
        m_regs.clear();
        // Clearing the list as well lets the next add open a fresh connection and grab again.
        closeLocked();
      }
    }
    for (const Pending &p : pending) postMessage(p.hwnd, WM_HOTKEY, WPARAM(p.id), p.lParam);
  }

  QMutex m_mutex;
  xcb_connection_t *m_conn = nullptr;
  xcb_window_t m_root = 0;
  xcb_key_symbols_t *m_syms = nullptr;
  // Stays Mod2 until the real NumLock mask is read when the connection opens.
  uint16_t m_numLock = XCB_MOD_MASK_2;
  QSocketNotifier *m_notifier = nullptr;
  std::vector<Registration> m_regs;
};

}  // namespace

bool registerHotKey(quintptr hwnd, int id, unsigned modifiers, unsigned vk) {
  return X11Hotkeys::instance().add(HWND(hwnd), id, modifiers, vk);
}

bool unregisterHotKey(quintptr hwnd, int id) {
  return X11Hotkeys::instance().remove(HWND(hwnd), id);
}

}  // namespace qv
