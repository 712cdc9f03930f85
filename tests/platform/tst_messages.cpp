// Window messages between threads: direct and blocking sends, queued posts,
// text payloads, dead handles.
#include <QAtomicInt>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/messages.h"

using namespace qv;

namespace {

// Records every message with the thread it ran on.
class Recorder : public QObject, public MessageTarget {
 public:
  explicit Recorder(QObject *owner = nullptr) : MessageTarget(owner ? owner : this) {}

  struct Seen {
    Message m;
    QThread *thread;
  };

  LRESULT wndProc(const Message &m) override {
    if (onMessage) onMessage(m);
    QMutexLocker lock(&mutex);
    seen.append({m, QThread::currentThread()});
    return result ? result(m) : LRESULT(m.msg) + m.wParam + m.lParam;
  }
  QString windowText() const override {
    textThread = QThread::currentThread();
    return title;
  }

  int count() const {
    QMutexLocker lock(&mutex);
    return int(seen.size());
  }
  Seen at(int i) const {
    QMutexLocker lock(&mutex);
    return seen.at(i);
  }

  mutable QMutex mutex;
  QList<Seen> seen;
  std::function<void(const Message &)> onMessage;
  std::function<LRESULT(const Message &)> result;
  QString title;
  mutable QThread *textThread = nullptr;
};

// A thread with a running event loop that owns whatever is moved to it.
struct LoopThread {
  QThread thread;
  LoopThread() { thread.start(); }
  ~LoopThread() {
    thread.quit();
    thread.wait();
  }
};

// Runs `f` on a fresh thread and waits for it while this thread keeps
// serving its own event loop (the target usually lives here).
template <class F>
void runOnWorker(F f) {
  std::unique_ptr<QThread> t(QThread::create(std::move(f)));
  t->start();
  QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), 20000);
}

}  // namespace

class TestMessages : public QObject {
  Q_OBJECT

 private slots:
  void sendOnOwnThreadIsDirect();
  void sendFromWorkerBlocksUntilHandled();
  void sendToTargetOnWorkerThread();
  void postIsQueuedAndOrdered();
  void textPayload_data();
  void textPayload();
  void unknownHandles();
  void deadHandleIsNeverReused();
  void queuedPostDroppedWhenTargetDies();
  void ownerDeletionEndsTarget();
  void targetDiesWhileSendWaits();
  void stoppedThreadDoesNotHangSender();
  void windowTextRunsOnOwnerThread();
  void manyThreadsSendAtOnce();
  void wndProcMaySendAndPostAgain();
};

void TestMessages::sendOnOwnThreadIsDirect() {
  Recorder r;
  // No event loop runs here: a queued send would never come back.
  const LRESULT res = sendMessage(r.handle(), WM_USER + 30003, 2, 3, QStringLiteral(",30003"));
  QCOMPARE(res, LRESULT(WM_USER + 30003 + 5));
  QCOMPARE(r.count(), 1);
  QCOMPARE(r.at(0).thread, QThread::currentThread());
  QCOMPARE(r.at(0).m.msg, WM_USER + 30003);
  QCOMPARE(r.at(0).m.text, QStringLiteral(",30003"));
}

void TestMessages::sendFromWorkerBlocksUntilHandled() {
  Recorder r;
  QMutex logMutex;
  QStringList log;
  auto note = [&](const QString &s) {
    QMutexLocker lock(&logMutex);
    log << s;
  };
  r.onMessage = [&](const Message &) {
    note(QStringLiteral("wndProc begin"));
    QThread::msleep(100);  // a slow handler: the sender must still wait for it
    note(QStringLiteral("wndProc end"));
  };
  r.result = [](const Message &m) { return LRESULT(m.wParam * 7); };
  QThread *workerThread = nullptr;
  LRESULT res = 0;
  runOnWorker([&] {
    workerThread = QThread::currentThread();
    note(QStringLiteral("send"));
    res = sendMessage(r.handle(), WM_USER + 1, 6);
    note(QStringLiteral("returned"));
  });
  QCOMPARE(res, LRESULT(42));
  QCOMPARE(log, (QStringList{"send", "wndProc begin", "wndProc end", "returned"}));
  QCOMPARE(r.at(0).thread, QThread::currentThread());
  QVERIFY(workerThread != QThread::currentThread());
}

void TestMessages::sendToTargetOnWorkerThread() {
  LoopThread loop;
  QObject owner;
  Recorder r(&owner);
  owner.moveToThread(&loop.thread);  // the target follows its owner
  QCOMPARE(sendMessage(r.handle(), 5, 10, 20), LRESULT(35));
  QCOMPARE(r.count(), 1);
  QCOMPARE(r.at(0).thread, &loop.thread);
  QVERIFY(postMessage(r.handle(), 6));
  QTRY_COMPARE(r.count(), 2);
  QCOMPARE(r.at(1).thread, &loop.thread);
  QMetaObject::invokeMethod(
      &owner, [&owner] { owner.moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
}

void TestMessages::postIsQueuedAndOrdered() {
  Recorder r;
  for (int i = 0; i < 100; ++i) QVERIFY(postMessage(r.handle(), WM_USER + 90001, i));
  QCOMPARE(r.count(), 0);  // nothing runs before the event loop does
  QTRY_COMPARE(r.count(), 100);
  for (int i = 0; i < 100; ++i) QCOMPARE(r.at(i).m.wParam, WPARAM(i));

  // Posted from a worker as well.
  runOnWorker([&] { QVERIFY(postMessage(r.handle(), 7, 1, 2, QStringLiteral("posted"))); });
  QTRY_COMPARE(r.count(), 101);
  QCOMPARE(r.at(100).m.text, QStringLiteral("posted"));
  QCOMPARE(r.at(100).thread, QThread::currentThread());
}

void TestMessages::textPayload_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << QString();
  QTest::newRow("event") << QStringLiteral(",30003,C123,01012345678,1588,~a~b~c~d~e~VIP");
  QTest::newRow("korean") << QStringLiteral("[EVENT]전화가 왔습니다!!!! 상담원 상태 변경");
  QTest::newRow("nul and newline") << QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c");
  QTest::newRow("long") << QString(100000, QChar(0xAC00));
}

void TestMessages::textPayload() {
  QFETCH(QString, text);
  Recorder r;
  sendMessage(r.handle(), 1, 0, 0, text);
  QVERIFY(postMessage(r.handle(), 2, 0, 0, text));
  runOnWorker([&] { sendMessage(r.handle(), 3, 0, 0, text); });
  QTRY_COMPARE(r.count(), 3);
  for (int i = 0; i < 3; ++i) QCOMPARE(r.at(i).m.text, text);
}

void TestMessages::unknownHandles() {
  for (HWND h : {HWND(0), HWND(0x7fffffff), ~HWND(0)}) {
    QCOMPARE(sendMessage(h, 1, 2, 3, QStringLiteral("x")), LRESULT(0));
    QVERIFY(!postMessage(h, 1));
    QVERIFY(!isWindow(h));
    QVERIFY(windowText(h).isEmpty());
  }
  LRESULT fromWorker = -1;
  runOnWorker([&] { fromWorker = sendMessage(HWND(0x7fffffff), 1); });
  QCOMPARE(fromWorker, LRESULT(0));
}

void TestMessages::deadHandleIsNeverReused() {
  HWND dead;
  {
    Recorder r;
    dead = r.handle();
    QVERIFY(dead != 0);
    QVERIFY(isWindow(dead));
  }
  QVERIFY(!isWindow(dead));
  QCOMPARE(sendMessage(dead, 1, 1, 1), LRESULT(0));
  QVERIFY(!postMessage(dead, 1));

  QSet<HWND> handles{dead};
  for (int i = 0; i < 50; ++i) {
    Recorder r;
    QVERIFY2(!handles.contains(r.handle()), "a handle was handed out twice");
    handles.insert(r.handle());
  }
  QVERIFY(!isWindow(dead));
}

void TestMessages::queuedPostDroppedWhenTargetDies() {
  auto r = std::make_unique<Recorder>();
  const HWND h = r->handle();
  QVERIFY(postMessage(h, 1));
  std::atomic<bool> ran{false};
  r->onMessage = [&](const Message &) { ran = true; };
  r.reset();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QVERIFY(!ran);
  QVERIFY(!isWindow(h));
}

void TestMessages::ownerDeletionEndsTarget() {
  // The target is a separate object whose owner goes first.
  struct Plain : MessageTarget {
    using MessageTarget::MessageTarget;
    LRESULT wndProc(const Message &) override { return 1; }
  };
  auto owner = std::make_unique<QObject>();
  Plain p(owner.get());
  const HWND h = p.handle();
  QVERIFY(postMessage(h, 1));
  owner.reset();
  QVERIFY(!isWindow(h));
  QCOMPARE(sendMessage(h, 1), LRESULT(0));
  QCoreApplication::sendPostedEvents();
}

void TestMessages::targetDiesWhileSendWaits() {
  // The target's thread is held up, a worker sends and waits, then the
  // target is destroyed on its thread before the send is served.
  LoopThread loop;
  auto *owner = new QObject;
  auto *r = new Recorder(owner);
  owner->moveToThread(&loop.thread);
  const HWND h = r->handle();

  // Held up by a job that, once released, destroys the target: a send
  // queued behind it must come back with 0.
  QSemaphore hold;
  auto *ctx = new QObject;
  ctx->moveToThread(&loop.thread);
  QMetaObject::invokeMethod(
      ctx,
      [&hold, ctx, owner, r] {
        hold.acquire();
        delete r;
        delete owner;
        ctx->deleteLater();
      },
      Qt::QueuedConnection);

  std::atomic<bool> sending{false};
  std::atomic<bool> returned{false};
  LRESULT res = -1;
  std::unique_ptr<QThread> sender(QThread::create([&] {
    sending = true;
    res = sendMessage(h, 1, 1, 1);
    returned = true;
  }));
  sender->start();
  QTRY_VERIFY(sending.load());
  QThread::msleep(50);  // let the send reach the queue (either way it must give 0)
  QVERIFY(!returned);
  hold.release();
  QVERIFY(sender->wait(10000));
  QCOMPARE(res, LRESULT(0));
  QVERIFY(!isWindow(h));
}

void TestMessages::stoppedThreadDoesNotHangSender() {
  auto *thread = new QThread;
  QObject owner;
  Recorder r(&owner);
  owner.moveToThread(thread);
  thread->start();
  thread->quit();
  QVERIFY(thread->wait(5000));
  QCOMPARE(sendMessage(r.handle(), 1, 1, 1), LRESULT(0));
  QVERIFY(!postMessage(r.handle(), 1));
  QCOMPARE(r.count(), 0);
  // owner (and the dispatcher with it) still belong to the dead thread; the
  // target's destructor must cope with that.
  delete thread;
}

void TestMessages::windowTextRunsOnOwnerThread() {
  Recorder r;
  r.title = QStringLiteral("상담원 콘솔");
  QCOMPARE(windowText(r.handle()), r.title);
  QString fromWorker;
  runOnWorker([&] { fromWorker = windowText(r.handle()); });
  QCOMPARE(fromWorker, r.title);
  QCOMPARE(r.textThread, QThread::currentThread());
}

void TestMessages::manyThreadsSendAtOnce() {
  LoopThread loop;
  QObject workerOwner;
  Recorder onMain;
  Recorder onWorker(&workerOwner);
  workerOwner.moveToThread(&loop.thread);
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  onMain.onMessage = [&](const Message &) {
    const int now = ++inside;
    int seen = maxInside;
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    --inside;
  };

  constexpr int kThreads = 8;
  constexpr int kSends = 200;
  QAtomicInt wrong = 0;
  std::vector<std::unique_ptr<QThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(QThread::create([&, t] {
      for (int i = 0; i < kSends; ++i) {
        const HWND h = (i % 2) ? onWorker.handle() : onMain.handle();
        if (sendMessage(h, 100, t, i) != LRESULT(100 + t + i)) wrong.ref();
        if (!postMessage(h, 200, t, i)) wrong.ref();
      }
    }));
    threads.back()->start();
  }
  for (auto &t : threads) QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), 30000);
  QCOMPARE(wrong.loadRelaxed(), 0);
  QTRY_COMPARE(onMain.count() + onWorker.count(), kThreads * kSends * 2);
  QCOMPARE(maxInside.load(), 1);  // handled one at a time on the owner's thread
  // Per sender, posts to one target keep their order.
  for (Recorder *r : {&onMain, &onWorker}) {
    QHash<WPARAM, LPARAM> last;
    for (int i = 0; i < r->count(); ++i) {
      const Message m = r->at(i).m;
      if (m.msg != 200) continue;
      QVERIFY(!last.contains(m.wParam) || last[m.wParam] < m.lParam);
      last[m.wParam] = m.lParam;
    }
  }
  QMetaObject::invokeMethod(
      &workerOwner, [&workerOwner] { workerOwner.moveToThread(qApp->thread()); },
      Qt::BlockingQueuedConnection);
}

void TestMessages::wndProcMaySendAndPostAgain() {
  // A handler that messages itself (and another target) does not deadlock:
  // on the owner's thread sends are direct.
  Recorder other;
  Recorder r;
  r.onMessage = [&](const Message &m) {
    if (m.msg == 1) {
      sendMessage(other.handle(), 2);
      postMessage(r.handle(), 3);
    }
  };
  LRESULT res = 0;
  runOnWorker([&] { res = sendMessage(r.handle(), 1); });
  QCOMPARE(res, LRESULT(1));
  QCOMPARE(other.count(), 1);
  QTRY_COMPARE(r.count(), 2);
  QCOMPARE(r.at(1).m.msg, 3u);
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
