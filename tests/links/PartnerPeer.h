#pragma once
// Pieces of a partner program for the link tests: 77-byte requests, a TCP
// client that reads the bridge's reply lines, UDP listeners on the flavour
// ports, and a console stand-in that records the messages it gets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QList>
#include <QNetworkDatagram>
#include <QString>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

#include "platform/messages.h"

namespace qv::test {

// "#" + id + company(4) + sequence(20) + result(2) + numbers(15 each) + last.
inline QByteArray partnerRequest(const QByteArray &id, const QByteArray &company,
                                 const QByteArray &ani = "01012345678",
                                 const QByteArray &dnis = "0212345678", char last = '$',
                                 char first = '#') {
  QByteArray p;
  p += first;
  p += id.leftJustified(4, ' ', true);
  p += company.leftJustified(4, ' ', true);
  p += QByteArray("SEQ-000123").leftJustified(20, ' ');
  p += "00";
  p += ani.leftJustified(15, ' ', true);
  p += dnis.leftJustified(15, ' ', true);
  p += QByteArray("15881234").leftJustified(15, ' ');
  p += last;
  return p;
}

// The partner's TCP side.
struct PartnerClient {
  QTcpSocket socket;
  QByteArray received;

  bool connectTo(quint16 port) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Spin the loop: the bridge needs the user-interface thread too.
    for (int i = 0; i < 200 && socket.state() != QAbstractSocket::ConnectedState; ++i)
      QTest::qWait(10);
    return socket.state() == QAbstractSocket::ConnectedState;
  }
  // Connected with a small kernel receive buffer, set before the connection
  // so the window is never larger (a partner that hardly takes anything in).
  bool connectSmall(quint16 port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        !socket.setSocketDescriptor(fd)) {
      ::close(fd);
      return false;
    }
    return true;
  }
  void send(const QByteArray &bytes) {
    socket.write(bytes);
    socket.flush();
  }
  // Reply lines received so far (CR LF removed).
  QList<QByteArray> lines() {
    received += socket.readAll();
    QList<QByteArray> out = received.split('\n');
    out.removeLast();  // the unfinished tail
    for (QByteArray &l : out) l.chop(1);
    return out;
  }
};

// Listeners on loopback ports; datagrams by port.
struct UdpListeners {
  std::vector<std::unique_ptr<QUdpSocket>> sockets;
  QList<QPair<int, QByteArray>> got;

  bool listen(const QList<int> &ports) {
    for (int p : ports) {
      auto s = std::make_unique<QUdpSocket>();
      if (!s->bind(QHostAddress::LocalHost, quint16(p))) return false;
      sockets.push_back(std::move(s));
    }
    return true;
  }
  void collect() {
    for (auto &s : sockets)
      while (s->hasPendingDatagrams()) got.append({s->localPort(), s->receiveDatagram().data()});
  }
};

// The console's window as the links see it.
class ConsoleStub : public QObject, public MessageTarget {
 public:
  ConsoleStub() : MessageTarget(this) {}
  LRESULT wndProc(const Message &m) override {
    messages << m;
    return forward ? forward(m) : 0;
  }
  QList<Message> messages;
  std::function<LRESULT(const Message &)> forward;
};

}  // namespace qv::test
