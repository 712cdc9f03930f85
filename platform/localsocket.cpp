#include "platform/localsocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>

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

bool peerIsSameUser(QLocalSocket *socket) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::geteuid();
}

const char kBusyProperty[] = "qv_busy";

}  // namespace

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

  struct stat st {};
  if (::lstat(native.constData(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      m_error = QStringLiteral("%1 exists and is not a socket").arg(path);
      return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
      m_error = QStringLiteral("another program is listening at %1").arg(path);
      return false;
    }
    QLocalServer::removeServer(path);  // left by a program that died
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
    m_error =
        QStringLiteral("cannot restrict %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    delete server;
    return false;
  }
  m_server = server;
  m_path = path;
  connect(server, &QLocalServer::newConnection, this, &MessageServer::onNewConnection);
  return true;
}

void MessageServer::close() {
  if (!m_server) return;
  // Connections are children of the server and go with it.
  delete m_server;
  m_server = nullptr;
  m_connections = 0;
  m_path.clear();
}

void MessageServer::onNewConnection() {
  QPointer<MessageServer> self(this);
  while (self && m_server) {
    QLocalSocket *socket = m_server->nextPendingConnection();
    if (!socket) break;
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
    serve(socket);
  }
}

void MessageServer::serve(QLocalSocket *socket) {
  // wndProc may run a nested event loop (a message box); lines that arrive
  // meanwhile wait for this loop instead of overtaking the current one.
  if (socket->property(kBusyProperty).toBool()) return;
  QPointer<QLocalSocket> guard(socket);
  QPointer<MessageServer> self(this);
  socket->setProperty(kBusyProperty, true);
  while (guard && self && socket->state() == QLocalSocket::ConnectedState) {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() >= kMessageLineMax) {
        socket->write("ERR line too long\n");
        socket->disconnectFromServer();
      }
      break;
    }
    QByteArray line = socket->readLine(kMessageLineMax + 1);  // reads at most n - 1
    if (!line.endsWith('\n')) {
      socket->write("ERR line too long\n");
      socket->disconnectFromServer();
      break;
    }
    line.chop(1);
    const QByteArray reply = answer(line);
    if (guard) guard->write(reply);
  }
  if (guard) guard->setProperty(kBusyProperty, false);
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
