#pragma once
// The console's global hotkeys. Each identifier is the global atom of the
// hotkey's name, so keys registered under the same name share one
// identifier (F6 and Ctrl+Alt+Win+Home both select waiting).
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "common/uGlobal.h"
#include "platform/messages.h"

namespace qv {

class EventDispatch;
class LoginSequence;
class StripView;

class ConsoleHotKeys {
 public:
  using LogFn = std::function<void(const QString &)>;
  ConsoleHotKeys(HWND window, LogFn log);
  ~ConsoleHotKeys();
  ConsoleHotKeys(const ConsoleHotKeys &) = delete;
  ConsoleHotKeys &operator=(const ConsoleHotKeys &) = delete;

  // The login registers the login keys (the strip shows their hints); the
  // dispatch names the key of a WM_HOTKEY.
  void connect(EventDispatch &d, LoginSequence &login, StripView &v, const ConsoleState &state);

  // The four Ctrl+Alt+Win keys, once, when the console is created.
  void registerStartKeys();
  // F6, F7, F8 and Ctrl+Alt+Z, each only when its setting is on (at login).
  void registerLoginKeys(const ConsoleSettings &s);
  // Releases every key registered here and deletes the atoms.
  void unregisterAll();

  // Identifier of a hotkey name (0 before registration).
  int idOf(const QString &name) const;
  // Name of an identifier as WM_HOTKEY carries it; empty when unknown.
  QString nameOf(int id) const;

 private:
  struct Key {
    QString name;
    uint16_t atom;
    unsigned modifiers;
    unsigned vk;
    bool registered;
  };
  void add(const QString &name, unsigned modifiers, unsigned vk);

  HWND m_window;
  LogFn m_log;
  QList<Key> m_keys;
};

}  // namespace qv
