/*
 * Registers the console's global hot keys with the window and keeps one entry per registration.
 * This lets names and identifiers be looked up both ways and everything be released at the end.
 * The login sequence's hook registers the login keys and shows their hints on the strip. The
 * dispatch turns an incoming identifier back into a name through nameOf.
 */
#include "console/ConsoleHotKeys.h"

#include "console/EventDispatch.h"
#include "console/LoginSequence.h"
#include "console/StripView.h"
#include "platform/hotkeys.h"

namespace qv {

void ConsoleHotKeys::connect(EventDispatch &d, LoginSequence &login, StripView &v,
                             const ConsoleState &state) {
  StripView *view = &v;
  const ConsoleState *s = &state;
  login.hooks().registerLoginHotKeys = [this, view, s] {
    registerLoginKeys(s->settings);
    view->applyHotKeyHints(hotKeyHints(s->settings));
  };
  d.hooks().hotKeyName = [this](int id) { return nameOf(id); };
}

ConsoleHotKeys::ConsoleHotKeys(HWND window, LogFn log) : m_window(window), m_log(std::move(log)) {}

ConsoleHotKeys::~ConsoleHotKeys() {
  unregisterAll();
}

void ConsoleHotKeys::add(const QString &name, unsigned modifiers, unsigned vk) {
  // Still held from before (a login after an automatic recovery): kept as it is.
  for (const Key &k : m_keys)
    if (k.registered && k.name == name && k.modifiers == modifiers && k.vk == vk) return;
  const uint16_t atom = globalAddAtom(name);
  // A failed registration still keeps its entry, with registered false, so its atom is deleted
  // later.
  const bool ok = atom != 0 && registerHotKey(m_window, atom, modifiers, vk);
  m_keys.append(Key{name, atom, modifiers, vk, ok});
  if (!ok) m_log(QStringLiteral("핫키등록 실패....") + name);
}

void ConsoleHotKeys::registerStartKeys() {
  // Each start key needs Ctrl, Alt and Win held together.
  const unsigned mods = MOD_CONTROL | MOD_ALT | MOD_WIN;
  add(QStringLiteral("HK_MakeCall"), mods, VK_RETURN);
  add(QStringLiteral("HK_WaitCall"), mods, VK_HOME);
  add(QStringLiteral("HK_Work"), mods, VK_END);
  add(QStringLiteral("HK_Hangup"), mods, VK_SPACE);
}

void ConsoleHotKeys::registerLoginKeys(const ConsoleSettings &s) {
  // Only the keys switched on in the settings are added. The dial key is Ctrl+Alt+Z.
  if (s.hotKeyF6) add(QStringLiteral("HK_WaitCall"), 0, VK_F6);
  if (s.hotKeyF7) add(QStringLiteral("HK_Work"), 0, VK_F7);
  if (s.hotKeyF8) add(QStringLiteral("HK_Hangup"), 0, VK_F8);
  if (s.hotKeyDial) add(QStringLiteral("HK_MakeCall2"), MOD_CONTROL | MOD_ALT, VK_Z);
}

void ConsoleHotKeys::unregisterAll() {
  // Later registrations first: a shared identifier is released once per key.
  for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it) {
    if (it->registered) unregisterHotKey(m_window, it->atom);
    if (it->atom != 0) globalDeleteAtom(it->atom);
  }
  m_keys.clear();
}

int ConsoleHotKeys::idOf(const QString &name) const {
  for (const Key &k : m_keys)
    if (k.name.compare(name, Qt::CaseInsensitive) == 0) return k.atom;
  return 0;
}

QString ConsoleHotKeys::nameOf(int id) const {
  for (const Key &k : m_keys)
    if (id != 0 && k.atom == id) return k.name;
  return {};
}

}  // namespace qv
