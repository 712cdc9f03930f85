#include "platform/localsocket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qv {
namespace {

bool isDecimal(QByteArrayView s, bool allowSign) {
  if (allowSign && s.startsWith('-')) s = s.sliced(1);
  if (s.isEmpty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The folder must be a real folder of this user that nobody else can write
// into (a shared one only with the sticky bit, so our files stay ours).
bool prepareRuntimeDir(const QString &dir, QString *error) {
  const QByteArray path = QFile::encodeName(dir);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) {
    if (errno != ENOENT || !QDir().mkpath(dir) || ::chmod(path.constData(), 0700) != 0 ||
        ::lstat(path.constData(), &st) != 0) {
      *error = QStringLiteral("cannot create runtime folder %1").arg(dir);
      return false;
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = QStringLiteral("runtime folder %1 is not a folder").arg(dir);
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    *error = QStringLiteral("runtime folder %1 belongs to another user").arg(dir);
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    *error = QStringLiteral("runtime folder %1 is writable by others").arg(dir);
    return false;
  }
  return true;
}

QString systemError(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

// Takes the lock that decides who owns a server name and returns the
// descriptor holding it (closing it, or the process ending, frees the name),
// or -1 with `error` set. Whether the owner answers does not matter: a busy
// server keeps its name.
int lockServerName(const QString &lockPath, const QString &socketPath, QString *error) {
  const QByteArray native = QFile::encodeName(lockPath);
  // No link is followed, so nothing planted here makes us create or lock another file.
  int fd;
  do fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = QStringLiteral("cannot open lock file %1: %2").arg(lockPath, systemError(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    *error = QStringLiteral("lock file %1 is not a plain file of this user").arg(lockPath);
    return -1;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc < 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    ::close(fd);
    *error = e == EWOULDBLOCK ? QStringLiteral("another program is listening at %1").arg(socketPath)
                              : QStringLiteral("cannot lock %1: %2").arg(lockPath, systemError(e));
    return -1;
  }
  return fd;
}

bool peerIsSameUser(QLocalSocket *socket) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::geteuid();
}

}  // namespace

// What the server keeps for one client: a child of its socket, gone with it.
struct MessageServer::Connection : QObject {
  explicit Connection(QLocalSocket *socket) : QObject(socket), idle(this) {}
  QTimer idle;         // ends a client that has not completed a line in time
  QByteArray pending;  // read, not yet handled; at most one line's worth
  bool busy = false;   // one of its requests is being handled
};

bool parseMessageRequest(const QByteArray &raw, Message *out, QString *error) {
  QByteArrayView line(raw);
  if (line.endsWith('\r')) line.chop(1);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(line);
  if (utf8.hasError()) {
    *error = QStringLiteral("not UTF-8");
    return false;
  }
  // Three numbers separated by single blanks, then optionally one blank and
  // the text, taken as it is (it may hold blanks of its own).
  QByteArrayView fields[3];
  qsizetype pos = 0;
  for (int i = 0; i < 3; ++i) {
    qsizetype end = line.indexOf(' ', pos);
    if (end < 0) end = line.size();
    fields[i] = line.sliced(pos, end - pos);
    pos = end + 1;
    if (i < 2 && end >= line.size()) {
      *error = QStringLiteral("expected <msg> <wParam> <lParam>[ <text>]");
      return false;
    }
  }
  bool ok[3] = {false, false, false};
  const qulonglong msg = isDecimal(fields[0], false) ? fields[0].toULongLong(&ok[0]) : 0;
  const qlonglong w = isDecimal(fields[1], true) ? fields[1].toLongLong(&ok[1]) : 0;
  const qlonglong l = isDecimal(fields[2], true) ? fields[2].toLongLong(&ok[2]) : 0;
  if (!ok[0] || msg > 0xFFFFFFFFull) {
    *error = QStringLiteral("bad message number");
    return false;
  }
  if (!ok[1] || !ok[2]) {
    *error = QStringLiteral("bad parameter");
    return false;
  }
  out->msg = unsigned(msg);
  out->wParam = WPARAM(w);
  out->lParam = LPARAM(l);
  // The numbers are ASCII, so byte and character positions agree up to here.
  out->text = pos < line.size() ? decoded.mid(pos) : QString();
  return true;
}

MessageServer::MessageServer(QObject *parent) : QObject(parent) {}

MessageServer::~MessageServer() {
  close();
}

bool MessageServer::isListening() const {
  return m_server && m_server->isListening();
}

bool MessageServer::listen(HWND target, const QString &name) {
  close();
  m_error.clear();
  m_target = target;
  if (!isValidMessageServerName(name)) {
    m_error = QStringLiteral("bad server name");
    return false;
  }
  if (!prepareRuntimeDir(messageRuntimeDir(), &m_error)) return false;
  const QString path = messageSocketPath(name);
  const QByteArray native = QFile::encodeName(path);
  int lockFd = lockServerName(messageLockPath(name), path, &m_error);
  if (lockFd < 0) return false;
  auto unlock = qScopeGuard([&lockFd] {
    if (lockFd >= 0) ::close(lockFd);
  });

  // The name is ours now, so a socket at the path was left by a server that is gone.
  struct stat st {};
  if (::lstat(native.constData(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      m_error = QStringLiteral("%1 exists and is not a socket").arg(path);
      return false;
    }
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
      m_error = QStringLiteral("cannot remove %1: %2").arg(path, systemError(errno));
      return false;
    }
  }

  auto *server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  server->setMaxPendingConnections(kMaxConnections);
  if (!server->listen(path)) {
    m_error = server->errorString();
    delete server;
    return false;
  }
  // Read and write for the user only; execute means nothing on a socket.
  if (::chmod(native.constData(), 0600) != 0) {
    m_error = QStringLiteral("cannot restrict %1: %2").arg(path, systemError(errno));
    delete server;
    return false;
  }
  m_server = server;
  m_path = path;
  m_lockFd = std::exchange(lockFd, -1);
  connect(server, &QLocalServer::newConnection, this, &MessageServer::onNewConnection);
  return true;
}

void MessageServer::close() {
  if (m_server) {
    // Connections are children of the server and go with it; so does the socket file.
    delete m_server;
    m_server = nullptr;
    m_connections = 0;
    m_path.clear();
  }
  if (m_lockFd >= 0) {
    ::close(m_lockFd);  // frees the name
    m_lockFd = -1;
  }
}

qint64 MessageServer::queuedReplyBytes() const {
  qint64 total = 0;
  if (m_server) {
    const auto sockets = m_server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (const QLocalSocket *socket : sockets) total += socket->bytesToWrite();
  }
  return total;
}

void MessageServer::onNewConnection() {
  QPointer<MessageServer> self(this);
  while (self && m_server) {
    QLocalSocket *socket = m_server->nextPendingConnection();
    if (!socket) break;
    // What the client sends beyond one line waits in the kernel, not here.
    socket->setReadBufferSize(kMessageLineMax);
    // Every connection, a refused one too, ends when it has not completed a
    // line in time, so silent clients cannot hold the slots.
    auto *c = new Connection(socket);
    c->idle.setSingleShot(true);
    c->idle.setInterval(m_idleTimeoutMs);
    connect(&c->idle, &QTimer::timeout, socket, &QLocalSocket::abort);
    c->idle.start();
    const char *refusal = !peerIsSameUser(socket)            ? "ERR permission denied\n"
                          : m_connections >= kMaxConnections ? "ERR busy\n"
                                                             : nullptr;
    if (refusal) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      socket->write(refusal);
      socket->disconnectFromServer();
      continue;
    }
    ++m_connections;
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      --m_connections;
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, c] { serve(socket, c); });
    serve(socket, c);
  }
}

void MessageServer::serve(QLocalSocket *socket, Connection *c) {
  // wndProc may run a nested event loop (a message box); lines that arrive
  // meanwhile wait for this loop instead of overtaking the current one.
  if (c->busy) return;
  QPointer<QLocalSocket> guard(socket);  // c lives as long as the socket
  QPointer<MessageServer> self(this);
  c->busy = true;
  bool answered = false;
  qsizetype from = 0;  // where the next line starts in c->pending
  while (guard && self && socket->state() == QLocalSocket::ConnectedState) {
    const qsizetype end = c->pending.indexOf('\n', from);
    if (end < 0) {
      c->pending.remove(0, from);
      from = 0;
      if (c->pending.size() >= kMessageLineMax) {
        socket->write("ERR line too long\n");
        socket->disconnectFromServer();
        break;
      }
      // No more than completes one line. Reading the socket's buffer empty is
      // also what lets it read from the kernel again once it was full.
      const QByteArray more = socket->read(kMessageLineMax - c->pending.size());
      if (more.isEmpty()) break;
      c->pending += more;
      continue;
    }
    const QByteArray line = c->pending.mid(from, end - from);
    from = end + 1;
    // A request being handled is no idle time, however long wndProc takes.
    c->idle.stop();
    answered = true;
    const QByteArray reply = answer(line);
    if (!guard || !queueReply(socket, reply)) break;
  }
  if (guard) {
    c->pending.remove(0, from);
    c->busy = false;
    if (answered) c->idle.start();
  }
}

bool MessageServer::queueReply(QLocalSocket *socket, const QByteArray &reply) {
  socket->write(reply);
  // Hand what the kernel takes to it; what stays here belongs to a client
  // that does not read its answers, and it is dropped before it grows.
  while (socket->bytesToWrite() > kMaxQueuedReplyBytes && socket->flush()) {
  }
  if (socket->bytesToWrite() <= kMaxQueuedReplyBytes) return true;
  socket->abort();
  return false;
}

QByteArray MessageServer::answer(const QByteArray &line) {
  Message m;
  QString error;
  if (!parseMessageRequest(line, &m, &error)) return "ERR " + error.toUtf8() + '\n';
  if (!m_allowed.isEmpty() && !m_allowed.contains(m.msg)) {
    emit messageRefused(m);
    return "ERR message not accepted\n";
  }
  if (!isWindow(m_target)) return "ERR no window\n";
  const LRESULT result = sendMessage(m_target, m.msg, m.wParam, m.lParam, m.text);
  return QByteArray::number(qint64(result)) + '\n';
}

}  // namespace qv
