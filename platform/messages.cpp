#include "platform/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>

namespace qv {
namespace {

class Dispatcher;

// The process-wide handle table. Every lookup and every change of a target's
// registration happens under its mutex, so a sender never reaches a target
// that is being torn down.
struct HandleTable {
  QMutex mutex;
  QHash<HWND, Dispatcher *> live;
  HWND next = 1;  // only grows: a dead handle never names a new target
};

HandleTable &table() {
  // Never destroyed: targets may outlive static destruction at exit.
  static auto *t = new HandleTable;
  return *t;
}

// One call handed to another thread. The sender waits on `done`; the event
// that carries the call releases it when it is destroyed, which happens both
// after it ran and when Qt discards it together with a dead receiver.
struct Call {
  QSemaphore done;
  std::function<void(MessageTarget *)> work;
};

class CallEvent : public QEvent {
 public:
  static Type eventType() {
    static const int t = QEvent::registerEventType();
    return static_cast<Type>(t);
  }
  explicit CallEvent(std::shared_ptr<Call> c) : QEvent(eventType()), call(std::move(c)) {}
  ~CallEvent() override { call->done.release(); }
  std::shared_ptr<Call> call;
};

// Lives on the owner's thread (as the owner's child) and runs the queued calls
// there. Its destruction removes the handle from the table.
class Dispatcher : public QObject {
 public:
  Dispatcher(MessageTarget *target, HWND handle) : m_target(target), m_handle(handle) {}
  ~Dispatcher() override {
    QMutexLocker lock(&table().mutex);
    table().live.remove(m_handle);
    m_target = nullptr;
  }

  MessageTarget *m_target;  // guarded by the table mutex
  const HWND m_handle;

 protected:
  bool event(QEvent *e) override {
    if (e->type() != CallEvent::eventType()) return QObject::event(e);
    MessageTarget *target;
    {
      QMutexLocker lock(&table().mutex);
      target = m_target;
    }
    if (target) static_cast<CallEvent *>(e)->call->work(target);
    return true;
  }
};

enum class Mode { Wait, Queue };

// Runs `work` with the target of `h` on the target's thread. Wait: directly
// when already there, else queued and blocking until it ran or was discarded.
// Queue: always through the owner thread's event queue. False when the handle
// names no live target or its thread cannot take the call.
bool deliver(HWND h, std::function<void(MessageTarget *)> work, Mode mode) {
  HandleTable &t = table();
  std::shared_ptr<Call> call;
  MessageTarget *direct = nullptr;
  {
    QMutexLocker lock(&t.mutex);
    Dispatcher *d = t.live.value(h);
    if (!d || !d->m_target) return false;
    QThread *thread = d->thread();  // null once its QThread object is gone
    if (!thread) return false;
    if (mode == Mode::Wait && thread == QThread::currentThread()) {
      direct = d->m_target;
    } else {
      // A stopped thread would never take the call: waiting on it hangs.
      if (mode == Mode::Wait ? !thread->isRunning() : thread->isFinished()) return false;
      call = std::make_shared<Call>();
      call->work = std::move(work);
      // Posted under the table lock: the dispatcher cannot be destroyed
      // in between, since its destructor takes the same lock first.
      QCoreApplication::postEvent(d, new CallEvent(call));
    }
  }
  if (direct) {
    work(direct);
    return true;
  }
  if (mode == Mode::Wait) call->done.acquire();
  return true;
}

}  // namespace

MessageTarget::MessageTarget(QObject *owner) : m_owner(owner), m_handle(0) {
  HandleTable &t = table();
  {
    QMutexLocker lock(&t.mutex);
    m_handle = t.next++;
  }
  auto *d = new Dispatcher(this, m_handle);
  if (owner) {
    if (owner->thread() != d->thread()) d->moveToThread(owner->thread());
    d->setParent(owner);
  }
  m_dispatcher = d;
  QMutexLocker lock(&t.mutex);
  t.live.insert(m_handle, d);
}

MessageTarget::~MessageTarget() {
  // Null when the owner's destructor already deleted the dispatcher (which
  // unregistered the handle then).
  QObject *d = m_dispatcher.data();
  {
    QMutexLocker lock(&table().mutex);
    table().live.remove(m_handle);
    if (d) static_cast<Dispatcher *>(d)->m_target = nullptr;
  }
  if (!d) return;
  // Deleting the dispatcher drops the calls still queued for it and so
  // releases their senders with 0.
  QThread *thread = d->thread();
  if (!thread || thread == QThread::currentThread() || !thread->isRunning())
    delete d;
  else
    d->deleteLater();
}

QString MessageTarget::windowText() const {
  return {};
}

LRESULT sendMessage(HWND h, unsigned msg, WPARAM wParam, LPARAM lParam, const QString &text) {
  const Message m{msg, wParam, lParam, text};
  LRESULT result = 0;
  // The references stay valid: deliver() returns only after the call ran or
  // was discarded.
  deliver(
      h, [&m, &result](MessageTarget *t) { result = t->wndProc(m); }, Mode::Wait);
  return result;
}

bool postMessage(HWND h, unsigned msg, WPARAM wParam, LPARAM lParam, const QString &text) {
  return deliver(
      h, [m = Message{msg, wParam, lParam, text}](MessageTarget *t) { t->wndProc(m); },
      Mode::Queue);
}

bool isWindow(HWND h) {
  QMutexLocker lock(&table().mutex);
  return table().live.contains(h);
}

QString windowText(HWND h) {
  QString text;
  deliver(
      h, [&text](MessageTarget *t) { text = t->windowText(); }, Mode::Wait);
  return text;
}

}  // namespace qv
