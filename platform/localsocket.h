#pragma once
// Window messages from other programs of the same user: a local socket in the
// user's runtime folder takes one request per line and hands it to one window
// with sendMessage. The inline helpers are shared with the quorvane_send tool.
//
// Wire format (UTF-8, one line each way):
//   request  "<msg> <wParam> <lParam>[ <text>]\n"   (decimal numbers)
//   answer   "<result>\n"  or  "ERR <reason>\n"
// A connection that has not completed a line for the idle timeout, or that
// leaves more answers unread than the queue bound, is closed.
#include <unistd.h>
#include <QByteArray>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include "platform/messages.h"

class QLocalServer;
class QLocalSocket;

namespace qv {

inline constexpr char kMessageServerName[] = "agent";
// Longest request line accepted, newline included.
inline constexpr qsizetype kMessageLineMax = 64 * 1024;

// $QV_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/quorvane-<uid>.
inline QString messageRuntimeDir() {
  QString dir = qEnvironmentVariable("QV_RUNTIME_DIR");
  if (dir.isEmpty()) dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty()) dir = QStringLiteral("/tmp/quorvane-%1").arg(::geteuid());
  return dir;
}

// A server name is a plain word, so it can never step out of the folder.
inline bool isValidMessageServerName(const QString &name) {
  static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
  return re.match(name).hasMatch();
}

inline QString messageSocketPath(const QString &name = QString::fromLatin1(kMessageServerName)) {
  return messageRuntimeDir() + QStringLiteral("/quorvane-") + name + QStringLiteral(".sock");
}

// Whoever holds an flock on this file beside the socket owns the name.
inline QString messageLockPath(const QString &name = QString::fromLatin1(kMessageServerName)) {
  return messageRuntimeDir() + QStringLiteral("/quorvane-") + name + QStringLiteral(".lock");
}

// The request line for one message; the text must not hold a line break.
inline QByteArray formatMessageRequest(const Message &m) {
  QByteArray line = QByteArray::number(m.msg) + ' ' + QByteArray::number(qint64(m.wParam)) + ' ' +
                    QByteArray::number(qint64(m.lParam));
  if (!m.text.isEmpty()) line += ' ' + m.text.toUtf8();
  return line + '\n';
}

// Parses one request line (without its "\n"; a trailing "\r" is ignored).
// On failure returns false and sets `error` to a short English reason.
bool parseMessageRequest(const QByteArray &line, Message *out, QString *error);

class MessageServer : public QObject {
  Q_OBJECT
 public:
  explicit MessageServer(QObject *parent = nullptr);
  ~MessageServer() override;

  // Listens at messageSocketPath(name) and passes each request to `target`.
  // Fails when the runtime folder is not the user's own private folder, when
  // another server holds the lock on messageLockPath(name) (however busy it
  // is), or when the path is not a socket. A socket file left behind by a
  // server that is gone is replaced.
  bool listen(HWND target, const QString &name = QString::fromLatin1(kMessageServerName));
  void close();
  bool isListening() const;
  QString socketPath() const { return m_path; }
  QString errorString() const { return m_error; }

  HWND target() const { return m_target; }
  void setTarget(HWND target) { m_target = target; }
  // Only these message numbers are passed on; an empty set lets every
  // number through. Others are answered "ERR message not accepted".
  void setAllowedMessages(const QSet<unsigned> &msgs) { m_allowed = msgs; }

  // A connection is closed when it has not completed a request line for this
  // long (counted from the connect or the last answer; not while its request
  // is being handled). Applies to connections accepted afterwards.
  void setIdleTimeout(int ms) { m_idleTimeoutMs = qMax(1, ms); }
  int idleTimeout() const { return m_idleTimeoutMs; }

  // Open connections that hold a slot.
  int connectionCount() const { return m_connections; }
  // Answer bytes waiting in this process for clients to read them.
  qint64 queuedReplyBytes() const;

  static constexpr int kMaxConnections = 16;
  static constexpr int kDefaultIdleTimeoutMs = 5000;
  // A client with more unread answers than this queued here is dropped.
  static constexpr qint64 kMaxQueuedReplyBytes = 64 * 1024;

 signals:
  // A request for a message number outside the allowed set (answered
  // "ERR message not accepted" and not passed on).
  void messageRefused(const qv::Message &m);

 private:
  struct Connection;
  void onNewConnection();
  void serve(QLocalSocket *socket, Connection *c);
  bool queueReply(QLocalSocket *socket, const QByteArray &reply);
  QByteArray answer(const QByteArray &line);

  QLocalServer *m_server = nullptr;
  QString m_path;
  QString m_error;
  HWND m_target = 0;
  QSet<unsigned> m_allowed;
  int m_connections = 0;
  int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
  int m_lockFd = -1;  // holds the flock while listening
};

}  // namespace qv
