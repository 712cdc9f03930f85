/*
 * Runs a nonblocking TCP listener on the configured telephony port, keeps accepted client sockets
 * in `clients`, and pushes packets to all of them. `open` binds and records the port actually
 * bound, `accept` drains pending connections, and `read` discards input but drops a client on end
 * of stream or error. `send` spaces pushes 150 ms apart by scheduling late ones through
 * `loop.after`, and `write` delivers to every client at once, closing any whose send falls short.
 * `close` drops the clients before the listener.
 */
#include "server/cti_sim/TelephonyService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qv::sim {

bool TelephonyService::open(QString *error) {
  const int want = loop.cfg.telephonyPort;
  // A negative port means the service is off: success is reported while `listenSock` stays -1.
  if (want < 0) return true;
  listenSock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenSock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(quint16(want));
  // A failure in the address parse, bind or listen takes one path, and errno from the step that
  // failed goes into the message.
  if (::inet_pton(AF_INET, loop.cfg.bindAddress.toLatin1().constData(), &sa.sin_addr) != 1 ||
      ::bind(listenSock, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
      ::listen(listenSock, 8) != 0) {
    if (error)
      *error = QStringLiteral("telephony port %1: %2")
                   .arg(want)
                   .arg(QString::fromLocal8Bit(strerror(errno)));
    ::close(listenSock);
    listenSock = -1;
    return false;
  }
  // Reading the address back gives the real port, so a requested port of 0 reports the one the
  // kernel picked.
  socklen_t len = sizeof sa;
  ::getsockname(listenSock, reinterpret_cast<sockaddr *>(&sa), &len);
  boundPort = ntohs(sa.sin_port);
  return true;
}

void TelephonyService::dropClients() {
  for (int fd : clients) ::close(fd);
  clients.clear();
}

void TelephonyService::close() {
  dropClients();
  if (listenSock >= 0) ::close(listenSock);
  listenSock = -1;
}

void TelephonyService::accept() {
  for (;;) {
    // The socket is nonblocking, so the loop ends when no connection is left waiting (accept4
    // fails).
    const int fd = ::accept4(listenSock, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    clients.push_back(fd);
    loop.log(QStringLiteral("telephony client connected (%1)").arg(clients.size()));
  }
}

void TelephonyService::read(int fd) {
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    loop.log(QStringLiteral("telephony client sent %1 bytes (ignored)").arg(n));
    return;
  }
  // Only EAGAIN and EINTR keep the client; n == 0 (peer closed) or any other error drops it.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  ::close(fd);
  std::erase(clients, fd);
  loop.log(QStringLiteral("telephony client left"));
}

int TelephonyService::send(const QByteArray &packet, const QString &what) {
  const auto now = Clock::now();
  // Example: a push at t=0 sets nextPushAt to 150; a push at t=40 waits 110 ms and moves
  // nextPushAt to 300.
  if (now < nextPushAt) {
    const int wait =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(nextPushAt - now).count());
    nextPushAt += std::chrono::milliseconds(150);
    loop.after(wait, [this, packet, what] { write(packet, what); });
    // A deferred push reports the current client count, not how many it later reached.
    return int(clients.size());
  }
  nextPushAt = now + std::chrono::milliseconds(150);
  return write(packet, what);
}

int TelephonyService::write(const QByteArray &packet, const QString &what) {
  int sent = 0;
  // The loop runs over a copy because failed clients are erased from `clients` inside it.
  for (int fd : std::vector<int>(clients)) {
    // MSG_NOSIGNAL keeps a dead peer from raising SIGPIPE; a partial send counts as a failure.
    if (::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) == packet.size()) {
      ++sent;
    } else {
      ::close(fd);
      std::erase(clients, fd);
    }
  }
  loop.log(QStringLiteral("TEL >> %1 to %2 client(s)").arg(what).arg(sent));
  return sent;
}

}  // namespace qv::sim
