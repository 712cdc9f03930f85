// The per-user local socket that takes window messages from other programs,
// and the quorvane_send program that talks to it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/localsocket.h"
#include "platform/messages.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

// Takes wParam milliseconds in a nested event loop, as a message box would.
constexpr unsigned kSlowMessage = 4000000001u;

// Answers wParam + `offset`, so a test sees which process answered.
class Window : public QObject, public MessageTarget {
 public:
  // Answers wParam plus the offset, so most tests see wParam + 1000: "2034 7 0" gives 1007.
  // holdServer builds its window with 2000, so the same request answered by that process gives
  // 2005. Passing `this` to MessageTarget makes the window its own owner, so it belongs to the
  // thread that constructs it.
  explicit Window(qint64 offset = 1000) : MessageTarget(this), m_offset(offset) {}
  LRESULT wndProc(const Message &m) override {
    // Every message is recorded before it is answered, slow ones included. init() clears the list
    // before each test function, so tests count and index it from zero.
    seen.append(m);
    if (m.msg == kSlowMessage) {
      // The nested loop keeps this thread's events running for wParam milliseconds. The server
      // lives on the same thread, so other connections and queued requests are still read during
      // the wait. For example, "4000000001 300 0" returns 1300 only after about 300 ms.
      QEventLoop loop;
      QTimer::singleShot(int(m.wParam), &loop, &QEventLoop::quit);
      loop.exec();
    }
    return m.wParam + m_offset;
  }
  QList<Message> seen;

 private:
  qint64 m_offset;
};

// Writes `data` and collects answer lines (without "\n") until `lines` have
// come or the server hung up, while the server runs on this thread.
QList<QByteArray> exchange(QLocalSocket &s, const QByteArray &data, int lines) {
  // Each poll moves every complete line into `out`, dropping only its last byte, the newline. A
  // timeout is ignored on purpose: callers compare the returned list, so a short list fails there.
  QList<QByteArray> out;
  s.write(data);
  (void)QTest::qWaitFor(
      [&] {
        while (s.canReadLine()) out << s.readLine().chopped(1);
        // Stopping when the socket becomes unconnected keeps tests that expect a hang-up, such as
        // after "ERR line too long", from waiting the full 10 s for lines that will never come.
        return out.size() >= lines || s.state() == QLocalSocket::UnconnectedState;
      },
      10000);
  while (s.canReadLine()) out << s.readLine().chopped(1);
  return out;
}

mode_t modeOf(const QString &path) {
  struct stat st {};
  // lstat reports a symbolic link itself rather than its target. A failed call gives 0, which
  // matches no S_IS* test and no mode comparison.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode;
}

ino_t inodeOf(const QString &path) {
  struct stat st {};
  // Gives 0 when the path is missing. busyOwnerKeepsNameUntilGone compares inodes to show the
  // socket file was neither removed nor replaced.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_ino;
}

sockaddr_un unixAddress(const QByteArray &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // At most sizeof sun_path - 1 bytes are copied. The zeroed address keeps the final NUL, and a
  // longer path is cut short.
  std::memcpy(addr.sun_path, path.constData(), qMin(size_t(path.size()), sizeof addr.sun_path - 1));
  return addr;
}

// A plain non-blocking client that reads nothing unless told. Returns the
// descriptor, or -1 with errno set.
int connectRaw(const QString &path) {
  // Non-blocking, so connecting to a listener whose backlog is full fails at once with EAGAIN
  // instead of waiting. busyOwnerKeepsNameUntilGone counts on that error.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_un addr = unixAddress(QFile::encodeName(path));
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
    // errno is saved across close() so callers still see the error from connect(), either through
    // strerror or by comparing it with EAGAIN.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Sends `line` on a fresh connection and returns the answer, trying again
// while the server turns connections away as busy or does not answer.
QByteArray askUntilServed(const QString &path, const QByteArray &line) {
  QByteArray answer;
  // Each try uses a fresh connection. An empty answer (no line within exchange's 10 s, or a
  // hang-up) and "ERR busy" are retried every 50 ms for up to two minutes. After that the last
  // answer is returned as it is, and the caller's comparison fails.
  const QDeadlineTimer deadline(120000);
  do {
    QLocalSocket s;
    s.connectToServer(path);
    if (s.waitForConnected(2000)) {
      const QList<QByteArray> answers = exchange(s, line, 1);
      answer = answers.value(0);
      if (!answer.isEmpty() && answer != "ERR busy") return answer;
    }
    QTest::qWait(50);
  } while (!deadline.hasExpired());
  return answer;
}

// Name the test binary holds a server under when it runs as the second
// process of an ownership test (see main).
constexpr char kHoldServerVariable[] = "QV_TEST_HOLD_SERVER";

QString senderPath() {
  // The sender binary is expected in a bin folder beside the test binary's own folder.
  return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quorvane_send");
}

struct RunResult {
  // Stays -1 when the program did not start, ran past 20 s and was killed, or ended by a crash
  // instead of a normal exit.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the sender while this thread's event loop keeps serving the socket.
RunResult runSender(const QStringList &args) {
  QProcess p;
  p.start(senderPath(), args);
  RunResult r;
  if (!p.waitForStarted(5000)) return r;
  (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// Sets QV_RUNTIME_DIR for one test and puts the old value back.
class RuntimeDirOverride {
 public:
  // Keeps whatever qgetenv returned, and the destructor writes that value back when the test
  // function ends.
  explicit RuntimeDirOverride(const QString &dir) : m_old(qgetenv("QV_RUNTIME_DIR")) {
    qputenv("QV_RUNTIME_DIR", QFile::encodeName(dir));
  }
  ~RuntimeDirOverride() { qputenv("QV_RUNTIME_DIR", m_old); }

 private:
  QByteArray m_old;
};

}  // namespace

class TestMessageServer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void socketIsPrivate();
  void requestReachesWindow_data();
  void requestReachesWindow();
  void malformedLinesAnsweredWithErr_data();
  void malformedLinesAnsweredWithErr();
  void pipelinedRequestsAnsweredInOrder_data();
  void pipelinedRequestsAnsweredInOrder();
  void lineLengthIsBounded();
  void silentClientsAreClosed();
  void idleTimeCountsOnlyWhileWaitingForALine();
  void clientThatNeverReadsIsDropped_data();
  void clientThatNeverReadsIsDropped();
  void allowedMessages();
  void deadWindowIsReported();
  void nameTakenOrStale();
  void busyOwnerKeepsNameUntilGone();
  void runtimeFolderChecks_data();
  void runtimeFolderChecks();
  void otherUserIsRejected();
  void senderProgram_data();
  void senderProgram();
  void senderWithoutServer();

 private:
  // m_window is declared before m_server, so members are destroyed in reverse order and the server
  // is destroyed first. The server therefore never outlives the window it forwards to.
  Window m_window;
  MessageServer m_server;
};

void TestMessageServer::initTestCase() {
  // isolate() runs before listen(), so the socket path comes from the environment it leaves.
  // socketIsPrivate expects that path under QV_RUNTIME_DIR. The name "test" is also the one the
  // sender rows pass with --name.
  test::isolate();
  QVERIFY2(m_server.listen(m_window.handle(), QStringLiteral("test")),
           qPrintable(m_server.errorString()));
  QVERIFY(m_server.isListening());
}

void TestMessageServer::init() {
  m_window.seen.clear();
  // An empty list lets every message number through. allowedMessages and senderProgram narrow it
  // for their own run only.
  m_server.setAllowedMessages({});
}

void TestMessageServer::socketIsPrivate() {
  const QString expected =
      qEnvironmentVariable("QV_RUNTIME_DIR") + QStringLiteral("/quorvane-test.sock");
  QCOMPARE(m_server.socketPath(), expected);
  QCOMPARE(messageSocketPath(QStringLiteral("test")), expected);
  const mode_t mode = modeOf(expected);
  QVERIFY(S_ISSOCK(mode));
  // The mask keeps the set-id and sticky bits, so this also checks that none of them is set, not
  // just the permission bits.
  QCOMPARE(mode & 07777, mode_t(0600));
  const mode_t lockMode = modeOf(messageLockPath(QStringLiteral("test")));
  QVERIFY(S_ISREG(lockMode));
  QCOMPARE(lockMode & 07777, mode_t(0600));
}

void TestMessageServer::requestReachesWindow_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<uint>("msg");
  QTest::addColumn<qint64>("wParam");
  QTest::addColumn<qint64>("lParam");
  QTest::addColumn<QString>("text");

  // The line format is "msg wParam lParam" with an optional text after a third single blank. Text
  // keeps its inner and trailing blanks, and a final "\r" is dropped. A line ending right after
  // the third blank gives an empty text.
  QTest::newRow("bring to front") << QByteArray("101439 0 0") << 101439u << qint64(0) << qint64(0)
                                  << QString();
  QTest::newRow("state request") << QByteArray("2034 5 -7") << 2034u << qint64(5) << qint64(-7)
                                 << QString();
  // The message number may reach 4294967295, the largest 32-bit unsigned value, and both params
  // cover the whole signed 64-bit range.
  QTest::newRow("extreme params") << QByteArray(
                                         "4294967295 -9223372036854775808 9223372036854775807")
                                  << 4294967295u << std::numeric_limits<qint64>::min()
                                  << std::numeric_limits<qint64>::max() << QString();
  QTest::newRow("korean text with blanks")
      << QStringLiteral("3525 1 2 전화 걸기  010-1234-5678 ").toUtf8() << 3525u << qint64(1)
      << qint64(2) << QStringLiteral("전화 걸기  010-1234-5678 ");
  QTest::newRow("crlf") << QByteArray("3023 0 0 hang up\r") << 3023u << qint64(0) << qint64(0)
                        << QStringLiteral("hang up");
  QTest::newRow("empty text") << QByteArray("3023 3 0 ") << 3023u << qint64(3) << qint64(0)
                              << QString();
}

void TestMessageServer::requestReachesWindow() {
  QFETCH(QByteArray, line);
  QFETCH(uint, msg);
  QFETCH(qint64, wParam);
  QFETCH(qint64, lParam);
  QFETCH(QString, text);

  QLocalSocket s;
  s.connectToServer(m_server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  // The expected answer is computed in qint64 the same way Window does it: wParam + 1000 written
  // in decimal.
  const QList<QByteArray> answers = exchange(s, line + '\n', 1);
  QCOMPARE(answers.size(), 1);
  QCOMPARE(answers[0], QByteArray::number(wParam + 1000));
  QCOMPARE(m_window.seen.size(), 1);
  const Message &m = m_window.seen[0];
  QCOMPARE(m.msg, msg);
  QCOMPARE(qint64(m.wParam), wParam);
  QCOMPARE(qint64(m.lParam), lParam);
  QCOMPARE(m.text, text);
}

void TestMessageServer::malformedLinesAnsweredWithErr_data() {
  QTest::addColumn<QByteArray>("line");
  // Numbers are strictly decimal. The message has no sign and must fit in 32 bits ("4294967296" is
  // one too many), params must fit in 64 bits, fields are separated by exactly one blank, and text
  // must be valid UTF-8.
  QTest::newRow("empty") << QByteArray("");
  QTest::newRow("word") << QByteArray("hello");
  QTest::newRow("one number") << QByteArray("1024");
  QTest::newRow("two numbers") << QByteArray("1024 1");
  QTest::newRow("letters in param") << QByteArray("1024 1 x");
  QTest::newRow("number then letters") << QByteArray("1024 1 2x");
  QTest::newRow("negative message") << QByteArray("-1 0 0");
  QTest::newRow("plus sign") << QByteArray("+1 0 0");
  QTest::newRow("message too big") << QByteArray("4294967296 0 0");
  QTest::newRow("param too big") << QByteArray("1 99999999999999999999 0");
  QTest::newRow("double blank") << QByteArray("1  2 3");
  QTest::newRow("leading blank") << QByteArray(" 1 2 3");
  QTest::newRow("hex") << QByteArray("0x400 0 0");
  QTest::newRow("bad utf-8") << QByteArray("1 2 3 \xff\xfe");
}

void TestMessageServer::malformedLinesAnsweredWithErr() {
  QFETCH(QByteArray, line);
  QLocalSocket s;
  s.connectToServer(m_server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  // The connection survives the bad line and serves the next one.
  const QList<QByteArray> answers = exchange(s, line + "\n2034 1 0\n", 2);
  QCOMPARE(answers.size(), 2);
  QVERIFY2(answers[0].startsWith("ERR "), answers[0].constData());
  // "1001" is wParam 1 + 1000 from the good second line. Together with the single entry in seen,
  // it shows the bad line was never passed on.
  QCOMPARE(answers[1], QByteArray("1001"));
  QCOMPARE(m_window.seen.size(), 1);
  QCOMPARE(m_window.seen[0].msg, 2034u);
}

void TestMessageServer::pipelinedRequestsAnsweredInOrder_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("firstTakesMs");  // the first request's time in wndProc
  QTest::newRow("few") << 20 << 0;
  // Several times what the server reads ahead of the line it handles.
  QTest::newRow("more than a read buffer") << 30000 << 0;
  // The rest arrive while the first is handled and fill what is read ahead.
  QTest::newRow("more than a read buffer behind a slow one") << 30000 << 300;
}

void TestMessageServer::pipelinedRequestsAnsweredInOrder() {
  QFETCH(int, count);
  QFETCH(int, firstTakesMs);
  QLocalSocket s;
  s.connectToServer(m_server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  QByteArray batch;
  QList<QByteArray> expected;
  for (int i = 0; i < count; ++i) {
    // With a slow first request, index 0 is the kSlowMessage line. It answers 1000 + firstTakesMs,
    // for example 1300, and the loop's other lines still start at i = 1, so expected stays
    // aligned.
    if (i == 0 && firstTakesMs > 0) {
      batch += QByteArray::number(kSlowMessage) + ' ' + QByteArray::number(firstTakesMs) + " 0\n";
      expected << QByteArray::number(1000 + firstTakesMs);
      continue;
    }
    // Line i uses wParam i, so its answer is 1000 + i. Comparing the whole list in one step checks
    // both the count and the order.
    batch += QByteArray::number(2034 + i) + ' ' + QByteArray::number(i) + " 0 요청\n";
    expected << QByteArray::number(1000 + i);
  }
  // The whole batch goes out in one write, so the server has to split lines that straddle its
  // reads.
  QCOMPARE(exchange(s, batch, count), expected);
  QCOMPARE(m_window.seen.size(), count);
  QCOMPARE(m_window.seen.last().text, QStringLiteral("요청"));
}

void TestMessageServer::lineLengthIsBounded() {
  // The head is 9 bytes, so a line of exactly kMessageLineMax bytes carries kMessageLineMax - 10
  // bytes of text.
  const QByteArray head = "3525 0 0 ";
  {
    // Exactly at the limit (newline included) is still fine.
    QLocalSocket s;
    s.connectToServer(m_server.socketPath());
    QVERIFY(s.waitForConnected(2000));
    const QByteArray line = head + QByteArray(kMessageLineMax - head.size() - 1, 'a') + '\n';
    QCOMPARE(line.size(), kMessageLineMax);
    QCOMPARE(exchange(s, line, 1), QList<QByteArray>{"1000"});
    QCOMPARE(m_window.seen.size(), 1);
    QCOMPARE(m_window.seen[0].text.size(), kMessageLineMax - head.size() - 1);
  }
  for (bool withNewline : {true, false}) {
    m_window.seen.clear();
    QLocalSocket s;
    s.connectToServer(m_server.socketPath());
    QVERIFY(s.waitForConnected(2000));
    // This line is 100 bytes over the limit. With or without a newline, the server answers once
    // and closes. exchange asks for two lines, but the hang-up ends the wait after one, and the
    // following "2034 0 0" never reaches the window.
    QByteArray line = head + QByteArray(kMessageLineMax + 100, 'a');
    if (withNewline) line += "\n2034 0 0\n";
    const QList<QByteArray> answers = exchange(s, line, 2);
    QCOMPARE(answers, QList<QByteArray>{"ERR line too long"});
    QTRY_COMPARE(s.state(), QLocalSocket::UnconnectedState);
    QVERIFY(m_window.seen.isEmpty());
  }
}

void TestMessageServer::silentClientsAreClosed() {
  MessageServer server;
  // A separate server with a short idle time. It forwards to the same m_window, so seen still
  // counts what arrives.
  server.setIdleTimeout(1500);
  QVERIFY2(server.listen(m_window.handle(), QStringLiteral("idle")),
           qPrintable(server.errorString()));
  // Every slot taken: half the clients say nothing, half stop in the middle
  // of a line, and the first keeps sending without ever ending its line.
  std::vector<std::unique_ptr<QLocalSocket>> clients;
  for (int i = 0; i < MessageServer::kMaxConnections; ++i) {
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(server.socketPath());
    QVERIFY(s->waitForConnected(2000));
    // Even-numbered clients send a partial request with no newline, so none of them ever completes
    // a line.
    if (i % 2 == 0) s->write("2034 0");
    clients.push_back(std::move(s));
  }
  QTimer trickle;
  connect(&trickle, &QTimer::timeout, this, [&] {
    // Client 0 grows its unfinished line by one byte every 50 ms. allClosed also needs this client
    // to end, so a steady trickle of bytes without a newline does not hold a slot forever.
    if (clients[0]->state() == QLocalSocket::ConnectedState) clients[0]->write("0");
  });
  trickle.start(50);
  // Connections are counted asynchronously, so this waits until every slot is registered before
  // testing the one-too-many client.
  QTRY_COMPARE(server.connectionCount(), MessageServer::kMaxConnections);
  {
    QLocalSocket s;
    s.connectToServer(server.socketPath());
    QVERIFY(s.waitForConnected(2000));
    // The extra client still connects at the socket level but is answered "ERR busy" rather than
    // being served.
    QCOMPARE(exchange(s, "2034 0 0\n", 1), QList<QByteArray>{"ERR busy"});
  }

  const auto allClosed = [&] {
    for (const auto &c : clients)
      if (c->state() != QLocalSocket::UnconnectedState) return false;
    return true;
  };
  QTRY_VERIFY_WITH_TIMEOUT(allClosed(), 15000);
  QTRY_COMPARE(server.connectionCount(), 0);
  QLocalSocket s;
  s.connectToServer(server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  // 1007 is wParam 7 + 1000. A single entry in seen shows that none of the partial lines reached
  // the window.
  QCOMPARE(exchange(s, "2034 7 0\n", 1), QList<QByteArray>{"1007"});
  QCOMPARE(m_window.seen.size(), 1);
}

void TestMessageServer::idleTimeCountsOnlyWhileWaitingForALine() {
  MessageServer server;
  server.setIdleTimeout(1000);
  QVERIFY2(server.listen(m_window.handle(), QStringLiteral("slow")),
           qPrintable(server.errorString()));
  QLocalSocket s;
  s.connectToServer(server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  // A request handled for twice the idle time is still answered.
  QCOMPARE(exchange(s, QByteArray::number(kSlowMessage) + " 2000 0\n", 1),
           QList<QByteArray>{"3000"});
  // Each answer starts the count again: four requests outlast an idle time.
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(300);
    QCOMPARE(exchange(s, "2034 1 0\n", 1), QList<QByteArray>{"1001"});
  }
  QCOMPARE(s.state(), QLocalSocket::ConnectedState);
  QCOMPARE(server.connectionCount(), 1);
  // Silence ends it.
  QTRY_COMPARE_WITH_TIMEOUT(s.state(), QLocalSocket::UnconnectedState, 10000);
  QTRY_COMPARE(server.connectionCount(), 0);
}

void TestMessageServer::clientThatNeverReadsIsDropped_data() {
  QTest::addColumn<QByteArray>("line");
  // Each request here is a single byte, so the replies grow faster than the input.
  QTest::newRow("empty lines") << QByteArray("\n");  // each answered with a long ERR
  QTest::newRow("requests") << QByteArray("2034 0 0\n");
}

void TestMessageServer::clientThatNeverReadsIsDropped() {
  QFETCH(QByteArray, line);
  const int fd = connectRaw(m_server.socketPath());
  QVERIFY2(fd >= 0, strerror(errno));
  // The guard closes the descriptor on every way out, including a failed QVERIFY.
  auto closeFd = qScopeGuard([fd] { ::close(fd); });
  QByteArray chunk;
  while (chunk.size() < 16 * 1024) chunk += line;

  // Up to 8 MB of requests while never reading an answer; the server runs on
  // this thread between the writes.
  constexpr qint64 kFlood = 8 * 1024 * 1024;
  qint64 sent = 0;
  qint64 peakQueued = 0;
  int sendError = 0;
  const QDeadlineTimer deadline(120000);
  while (sent < kFlood && !deadline.hasExpired()) {
    // Starting at sent modulo the chunk size resumes a partially written chunk where the kernel
    // stopped.
    const qsizetype at = qsizetype(sent % chunk.size());
    const ssize_t n =
        ::send(fd, chunk.constData() + at, size_t(chunk.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += n;
      // The server reads on this thread, so events are processed after each write, letting it take
      // requests and queue replies the client never reads.
      QCoreApplication::processEvents();
    } else if (errno == EAGAIN || errno == EINTR) {
      QTest::qWait(1);
    } else {
      // Any other error ends the flood. The check below expects EPIPE or ECONNRESET, meaning the
      // server closed the connection. If the loop instead stopped at kFlood or the deadline,
      // sendError stays 0 and the check fails with the "still connected" message.
      sendError = errno;
      break;
    }
    // Sampled after every step: replies held for this client must never exceed the server's cap.
    peakQueued = qMax(peakQueued, m_server.queuedReplyBytes());
  }
  QVERIFY2(sendError == EPIPE || sendError == ECONNRESET,
           qPrintable(QStringLiteral("still connected after %1 bytes (%2)")
                          .arg(sent)
                          .arg(QString::fromLocal8Bit(strerror(sendError)))));
  QVERIFY2(peakQueued <= MessageServer::kMaxQueuedReplyBytes,
           qPrintable(QString::number(peakQueued)));
  QTRY_COMPARE(m_server.connectionCount(), 0);
  // Once the connection is dropped, its queued replies are released and the total falls back to 0.
  QCOMPARE(m_server.queuedReplyBytes(), 0);

  m_window.seen.clear();
  QLocalSocket s;
  s.connectToServer(m_server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  QCOMPARE(exchange(s, "2034 3 0\n", 1), QList<QByteArray>{"1003"});
}

void TestMessageServer::allowedMessages() {
  m_server.setAllowedMessages({2034, 101439});
  QLocalSocket s;
  s.connectToServer(m_server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  const QList<QByteArray> answers = exchange(s, "31027 0 0 ,30003\n2034 0 0\n", 2);
  // 31027 is not on the allowed list, so it is refused without closing the connection. The next
  // line, 2034, is answered 1000.
  QCOMPARE(answers, (QList<QByteArray>{"ERR message not accepted", "1000"}));
  QCOMPARE(m_window.seen.size(), 1);
  QCOMPARE(m_window.seen[0].msg, 2034u);
}

void TestMessageServer::deadWindowIsReported() {
  MessageServer server;
  {
    Window w;
    // The window is destroyed at the end of this block, before any connection exists. The server
    // keeps listening and reports the dead handle to the client.
    QVERIFY2(server.listen(w.handle(), QStringLiteral("gone")), qPrintable(server.errorString()));
  }
  QLocalSocket s;
  s.connectToServer(server.socketPath());
  QVERIFY(s.waitForConnected(2000));
  QCOMPARE(exchange(s, "2034 0 0\n", 1), QList<QByteArray>{"ERR no window"});
}

void TestMessageServer::nameTakenOrStale() {
  // A live server keeps its name.
  MessageServer second;
  // While m_server holds "test", another server cannot take the name, and m_server keeps
  // listening.
  QVERIFY(!second.listen(m_window.handle(), QStringLiteral("test")));
  QVERIFY(!second.errorString().isEmpty());
  QVERIFY(m_server.isListening());

  // A socket file nobody listens on is taken over.
  const QString stale = messageSocketPath(QStringLiteral("stale"));
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const sockaddr_un addr = unixAddress(QFile::encodeName(stale));
    // Binding and then closing without unlinking leaves a socket file that nobody listens on.
    QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0);
    ::close(fd);
  }
  QVERIFY(S_ISSOCK(modeOf(stale)));
  QVERIFY2(second.listen(m_window.handle(), QStringLiteral("stale")),
           qPrintable(second.errorString()));
  QLocalSocket s;
  s.connectToServer(stale);
  QVERIFY(s.waitForConnected(2000));
  QCOMPARE(exchange(s, "2034 4 0\n", 1), QList<QByteArray>{"1004"});

  // Closing removes the socket and frees the name.
  second.close();
  QVERIFY(!QFileInfo::exists(stale));
  {
    MessageServer third;
    QVERIFY2(third.listen(m_window.handle(), QStringLiteral("stale")),
             qPrintable(third.errorString()));
  }

  // A link planted at the lock path is not followed.
  const QString lockTarget = test::scratchRoot() + QStringLiteral("/planted-lock");
  QFile::remove(lockTarget);
  // The link points to a file that does not exist yet. listen() must neither create it nor make
  // the socket.
  QVERIFY(QFile::link(lockTarget, messageLockPath(QStringLiteral("linked"))));
  QVERIFY(!second.listen(m_window.handle(), QStringLiteral("linked")));
  QVERIFY(!second.errorString().isEmpty());
  QVERIFY(!QFileInfo::exists(lockTarget));
  QVERIFY(!QFileInfo::exists(messageSocketPath(QStringLiteral("linked"))));

  // Anything else at the path is left alone.
  const QString plain = messageSocketPath(QStringLiteral("plain"));
  QFile f(plain);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  // A regular file at the socket path makes listen() fail and is kept as it is.
  QVERIFY(!second.listen(m_window.handle(), QStringLiteral("plain")));
  QVERIFY(QFileInfo(plain).isFile());

  // A name cannot leave the folder.
  QVERIFY(!second.listen(m_window.handle(), QStringLiteral("../escape")));
  QVERIFY(!second.listen(m_window.handle(), QString()));
}

void TestMessageServer::busyOwnerKeepsNameUntilGone() {
  const QString name = QStringLiteral("owned");
  const QString path = messageSocketPath(name);
  QProcess owner;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kHoldServerVariable), name);
  owner.setProcessEnvironment(env);
  owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // This runs the same binary again. main sees the variable and runs holdServer instead of the
  // tests.
  owner.start(QCoreApplication::applicationFilePath(), {});
  auto stopOwner = qScopeGuard([&owner] {
    if (owner.state() != QProcess::NotRunning) {
      owner.kill();
      owner.waitForFinished();
    }
  });
  QVERIFY(owner.waitForStarted(5000));
  // "ready" comes only after the other process is listening. If it exits first, the line
  // comparison below fails.
  QVERIFY(QTest::qWaitFor(
      [&] { return owner.canReadLine() || owner.state() == QProcess::NotRunning; }, 20000));
  QCOMPARE(owner.readLine(), QByteArray("ready\n"));
  const ino_t inode = inodeOf(path);
  QVERIFY(inode != 0);

  // The owner is stuck and accepts nothing: fill its queue of waiting
  // connections until one more cannot even connect, so asking it whether it
  // is there would find nobody.
  std::vector<int> waiting;
  const auto closeWaiting = [&waiting] {
    for (int fd : waiting) ::close(fd);
    waiting.clear();
  };
  auto closeWaitingAtEnd = qScopeGuard(closeWaiting);
  int connectError = 0;
  // The owner runs no event loop, so it accepts nothing and every connection waits in its backlog.
  // Connecting stops when the kernel refuses one with EAGAIN; reaching the 10000 cap leaves
  // connectError 0 and the check fails.
  while (waiting.size() < 10000) {
    const int fd = connectRaw(path);
    if (fd < 0) {
      connectError = errno;
      break;
    }
    waiting.push_back(fd);
  }
  QCOMPARE(connectError, EAGAIN);

  MessageServer second;
  // The name stays taken even though nothing answers on the socket. The error must name the path,
  // and the unchanged inode shows the file was not removed or replaced.
  QVERIFY(!second.listen(m_window.handle(), name));
  QVERIFY2(second.errorString().contains(path), qPrintable(second.errorString()));
  QVERIFY(!second.isListening());
  QCOMPARE(inodeOf(path), inode);

  // Unstuck, the owner still serves its socket.
  closeWaiting();
  // The newline ends holdServer's blocking read so it enters its event loop. askUntilServed
  // retries while the owner works through connections that were closed in its backlog. The answer
  // 2005 (5 + 2000) shows the owner itself replied.
  owner.write("\n");
  QVERIFY(owner.waitForBytesWritten(5000));
  QCOMPARE(askUntilServed(path, "2034 5 0\n"), QByteArray("2005"));

  // Its lock ends with the process; the socket file it left is taken over.
  owner.kill();
  QVERIFY(owner.waitForFinished(10000));
  QVERIFY(S_ISSOCK(modeOf(path)));
  QVERIFY2(second.listen(m_window.handle(), name), qPrintable(second.errorString()));
  QCOMPARE(askUntilServed(path, "2034 5 0\n"), QByteArray("1005"));
  QCOMPARE(m_window.seen.size(), 1);
}

void TestMessageServer::runtimeFolderChecks_data() {
  // -1 means no folder is created beforehand. Sticky world-writable folders are accepted, while
  // group- or world-writable folders without the sticky bit are refused.
  QTest::addColumn<int>("mode");  // -1: folder does not exist yet
  QTest::addColumn<bool>("accepted");
  QTest::newRow("private") << 0700 << true;
  QTest::newRow("missing, created") << -1 << true;
  QTest::newRow("group writable") << 0770 << false;
  QTest::newRow("world writable") << 0777 << false;
  QTest::newRow("world writable sticky") << 01777 << true;
}

void TestMessageServer::runtimeFolderChecks() {
  QFETCH(int, mode);
  QFETCH(bool, accepted);
  // Each data row gets its own folder, cleared first so an earlier run cannot leave a mode behind.
  const QString dir = test::scratchRoot() + QStringLiteral("/rt-") + QTest::currentDataTag();
  QDir(dir).removeRecursively();
  if (mode >= 0) {
    QVERIFY(QDir().mkpath(dir));
    // chmod after mkpath sets the exact mode, whatever the umask took away.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), mode_t(mode)) == 0);
  }
  // The server is declared after the override, so it is destroyed first, and the old variable
  // comes back only after the server is gone.
  RuntimeDirOverride env(dir);
  MessageServer server;
  QCOMPARE(server.listen(m_window.handle(), QStringLiteral("rt")), accepted);
  if (!accepted) {
    QVERIFY(!server.errorString().isEmpty());
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/quorvane-rt.sock")));
    return;
  }
  QCOMPARE(server.socketPath(), dir + QStringLiteral("/quorvane-rt.sock"));
  if (mode < 0) QCOMPARE(modeOf(dir) & 07777, mode_t(0700));
  QCOMPARE(modeOf(server.socketPath()) & 07777, mode_t(0600));
}

void TestMessageServer::otherUserIsRejected() {
  // Only root can act as another user here; the folder and the socket are
  // opened up for the moment so the connection reaches the peer check.
  if (::geteuid() != 0) QSKIP("needs root to connect as another user");
  const QByteArray dir = QFile::encodeName(QFileInfo(m_server.socketPath()).path());
  const QByteArray path = QFile::encodeName(m_server.socketPath());
  const sockaddr_un addr = unixAddress(path);
  // 0711 lets another user pass through the folder, and 0666 lets them connect. Both are put back
  // to 0700 and 0600 once the child has ended.
  QVERIFY(::chmod(dir.constData(), 0711) == 0);
  QVERIFY(::chmod(path.constData(), 0666) == 0);

  const pid_t pid = ::fork();
  QVERIFY(pid >= 0);
  // The child leaves only through _exit. Its codes are 4 for failing to switch user, 3 for failing
  // to connect, 5 for a failed write, 1 for a wrong answer and 0 for the expected refusal.
  if (pid == 0) {
    // Child: plain system calls only.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(4);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) ::_exit(3);
    const char req[] = "2034 0 0\n";
    if (::write(fd, req, sizeof req - 1) < 0) ::_exit(5);
    // The buffer starts zeroed and one byte is always left free, so strcmp sees a terminated
    // string whatever was read.
    char buf[64] = {};
    size_t got = 0;
    while (got < sizeof buf - 1) {
      const ssize_t n = ::read(fd, buf + got, sizeof buf - 1 - got);
      if (n <= 0) break;
      got += size_t(n);
      if (std::memchr(buf, '\n', got)) break;
    }
    ::_exit(std::strcmp(buf, "ERR permission denied\n") == 0 ? 0 : 1);
  }
  int status = 0;
  // Polling waitpid with WNOHANG inside qWaitFor keeps m_server, on this thread, serving the
  // child's connection while it waits.
  const bool ended =
      QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  ::chmod(dir.constData(), 0700);
  ::chmod(path.constData(), 0600);
  // A child still running after 10 s is killed and reaped so it does not outlive the test.
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  QVERIFY(ended);
  QVERIFY(WIFEXITED(status));
  // A failed connect comes from the filesystem, not the peer check, so the test is skipped instead
  // of failing.
  if (WEXITSTATUS(status) == 3) QSKIP("another user cannot reach the scratch folder");
  QCOMPARE(WEXITSTATUS(status), 0);
  // The refused request must not have reached the window.
  QVERIFY(m_window.seen.isEmpty());
}

void TestMessageServer::senderProgram_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QByteArray>("out");
  QTest::addColumn<int>("delivered");  // messages that reached the window

  // Arguments are "--name NAME msg [wParam lParam text]". Success prints the answer line and exits
  // 0, for example 7 + 1000 gives "1007". Refusals and bad input exit 1 with output on stderr.
  // Only 3525 and 101439 are allowed during this test.
  QTest::newRow("full") << QStringList{"--name", "test", "3525", "7", "-8", "전화 걸기 01012345678"}
                        << 0 << QByteArray("1007\n") << 1;
  QTest::newRow("message only") << QStringList{"--name", "test", "101439"} << 0
                                << QByteArray("1000\n") << 1;
  QTest::newRow("refused") << QStringList{"--name", "test", "31027", "0", "0", ",30003"} << 1
                           << QByteArray() << 0;
  QTest::newRow("bad number") << QStringList{"--name", "test", "abc"} << 1 << QByteArray() << 0;
  QTest::newRow("too many") << QStringList{"--name", "test", "1", "2", "3", "a", "b"} << 1
                            << QByteArray() << 0;
  QTest::newRow("bad name") << QStringList{"--name", "../test", "1"} << 1 << QByteArray() << 0;
  QTest::newRow("no message") << QStringList{"--name", "test"} << 1 << QByteArray() << 0;
}

void TestMessageServer::senderProgram() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QByteArray, out);
  QFETCH(int, delivered);
  QVERIFY2(QFileInfo(senderPath()).isExecutable(), qPrintable(senderPath()));
  m_server.setAllowedMessages({3525, 101439});

  const RunResult r = runSender(args);
  QCOMPARE(r.exitCode, exitCode);
  QCOMPARE(r.out, out);
  if (exitCode != 0) QVERIFY(!r.err.isEmpty());
  QCOMPARE(m_window.seen.size(), delivered);
  if (delivered) {
    const Message &m = m_window.seen[0];
    // args[2] is the message number, since it follows "--name" and its value.
    QCOMPARE(QString::number(m.msg), args[2]);
    // Only rows that give all four values carry params and text to compare.
    if (args.size() > 5) {
      QCOMPARE(qint64(m.wParam), args[3].toLongLong());
      QCOMPARE(qint64(m.lParam), args[4].toLongLong());
      QCOMPARE(m.text, args[5]);
    }
  }
}

void TestMessageServer::senderWithoutServer() {
  const RunResult r = runSender({"--name", "nobody", "--timeout", "2000", "2034"});
  // Exit code 2 marks "no server reached", kept apart from the 1 used for refused or bad input.
  QCOMPARE(r.exitCode, 2);
  QVERIFY(r.out.isEmpty());
  QVERIFY(!r.err.isEmpty());
}

// The second process of busyOwnerKeepsNameUntilGone: holds the name, says
// "ready", then runs no event loop until a line comes on stdin, as a console
// stuck in a long operation would.
int holdServer(int argc, char **argv, const QString &name) {
  QCoreApplication app(argc, argv);
  Window window(2000);
  MessageServer server;
  // If listen() fails, the parent never reads "ready", and its line comparison fails.
  if (!server.listen(window.handle(), name)) {
    std::fprintf(stderr, "hold: %s\n", qPrintable(server.errorString()));
    return 3;
  }
  std::fputs("ready\n", stdout);
  // stdout is a pipe here, so without the flush the parent would wait for a line still sitting in
  // the buffer.
  std::fflush(stdout);
  char c;
  // The read blocks and is retried only when interrupted. Any data, end of input or other error
  // ends the wait. Until then no event loop runs, so the server accepts no connections.
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  // From here the event loop serves connections until the parent kills the process.
  return app.exec();
}

int main(int argc, char **argv) {
  const QString held = qEnvironmentVariable(kHoldServerVariable);
  // When the variable is set, this process becomes the holding server and runs no tests.
  if (!held.isEmpty()) return holdServer(argc, argv, held);
  QCoreApplication app(argc, argv);
  // The test object's members, a window and a server, are built only after the application object
  // exists.
  TestMessageServer test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_messageserver.moc"
