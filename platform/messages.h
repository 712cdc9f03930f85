#pragma once
// Window messages between forms, threads and other programs on the PC.
// A form that receives messages derives from MessageTarget and implements
// wndProc. Handles are small integers handed out by the process-wide table;
// a handle of a destroyed target is never reused, so a late message to it is
// simply dropped.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace qv {

using HWND = quintptr;  // 0 = no window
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

// Each target gets a small helper object as a child of `owner`, so it follows
// the owner to another thread (moveToThread) and dies with it. A form that is
// its own owner must name the QObject base before MessageTarget, so that the
// QObject part exists when this constructor runs.
class MessageTarget {
 public:
  // `owner` decides the thread wndProc runs on (its thread affinity);
  // nullptr means the constructing thread.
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
  QPointer<QObject> m_dispatcher;  // receives the queued calls on the owner's thread
};

// Synchronous: on the target's thread a direct call; from another thread it
// blocks until wndProc has returned there. Returns 0 for an unknown handle,
// for a target whose thread is not running, and when the target is destroyed
// before the message was handled.
// The target's thread must run an event loop: a thread that never returns to
// one (or that is itself blocked sending to this caller's thread) leaves the
// caller blocked for good.
LRESULT sendMessage(HWND h, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0,
                    const QString &text = {});
// Queued: returns at once; false for an unknown handle or a target whose
// thread has finished. A message still queued when its target is destroyed
// is dropped. Messages to one target arrive in the order they were posted.
bool postMessage(HWND h, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0,
                 const QString &text = {});
// Whether the handle names a live target.
bool isWindow(HWND h);
// The target's windowText(), read on its own thread; empty for an unknown handle.
QString windowText(HWND h);

}  // namespace qv
