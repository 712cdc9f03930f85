#pragma once
// Window messages between forms, threads and other programs on the PC.
// A form that receives messages derives from MessageTarget and implements
// wndProc. Handles are small integers handed out by the process-wide table;
// a handle of a destroyed target is never reused, so a late message to it is
// simply dropped.
#include <QObject>
#include <QString>
#include <cstdint>

namespace qv {

using HWND = quintptr;      // 0 = no window
using WPARAM = qintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

constexpr unsigned WM_USER = 1024;

// One message as the receiver sees it. The text payload travels by value,
// so no raw pointer ever crosses a thread.
struct Message {
  unsigned msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  QString text;
};

class MessageTarget {
public:
  // `owner` decides the thread wndProc runs on (its thread affinity).
  explicit MessageTarget(QObject *owner);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget &) = delete;
  MessageTarget &operator=(const MessageTarget &) = delete;

  HWND handle() const { return m_handle; }
  QObject *owner() const { return m_owner; }

  virtual LRESULT wndProc(const Message &m) = 0;
  // The window's text (what Window_GetText reads); empty by default.
  virtual QString windowText() const;

private:
  QObject *m_owner;
  HWND m_handle;
};

// Synchronous: on the target's thread a direct call; from another thread it
// blocks until wndProc has returned there. Returns 0 for an unknown handle.
LRESULT sendMessage(HWND h, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0,
                    const QString &text = {});
// Queued: returns at once; false for an unknown handle.
bool postMessage(HWND h, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0,
                 const QString &text = {});
// Whether the handle names a live target.
bool isWindow(HWND h);
// The target's windowText(), read on its own thread; empty for an unknown handle.
QString windowText(HWND h);

}  // namespace qv
