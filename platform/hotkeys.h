#pragma once
// Global hotkeys and atoms over X11. Without an X server every registration
// fails (the caller logs it, as it would any failed registration).
#include <QObject>
#include <QString>
#include <cstdint>

namespace qv {

constexpr unsigned WM_HOTKEY = 0x0312;

enum HotkeyModifiers : unsigned {
  MOD_ALT = 0x1,
  MOD_CONTROL = 0x2,
  MOD_SHIFT = 0x4,
  MOD_WIN = 0x8
};

// Virtual key codes as the Windows API numbers them.
enum VirtualKey : unsigned {
  VK_RETURN = 0x0D,
  VK_SPACE = 0x20,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_F6 = 0x75,
  VK_F7 = 0x76,
  VK_F8 = 0x77,
  VK_Z = 0x5A,
};

// Global atom table of the process: the same name gives the same atom
// (case-insensitive), counted; 0 means failure.
uint16_t globalAddAtom(const QString &name);
uint16_t globalFindAtom(const QString &name);
void globalDeleteAtom(uint16_t atom);

// Registers a hotkey for the window `hwnd` (a MessageTarget handle). When it
// is pressed, WM_HOTKEY with wParam = id is posted to that window.
bool registerHotKey(quintptr hwnd, int id, unsigned modifiers, unsigned vk);
bool unregisterHotKey(quintptr hwnd, int id);

}  // namespace qv
