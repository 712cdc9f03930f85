#pragma once
// The telephony service: a plain TCP listener whose clients get dial
// requests pushed to them; what they send is read and ignored.
#include <QByteArray>
#include <QString>

#include <vector>

#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

class TelephonyService {
 public:
  explicit TelephonyService(SimLoop &loop) : loop(loop) {}

  // Nothing to open for a port of -1.
  bool open(QString *error);
  void close();
  void dropClients();

  int port() const { return boundPort; }
  int listenFd() const { return listenSock; }
  const std::vector<int> &clientFds() const { return clients; }
  int clientCount() const { return int(clients.size()); }

  void accept();
  void read(int fd);
  // One request per read on the client side: consecutive pushes are spaced.
  int send(const QByteArray &packet, const QString &what);
  // At once, to every client; returns how many it went to.
  int write(const QByteArray &packet, const QString &what);

 private:
  SimLoop &loop;
  int listenSock = -1;
  int boundPort = 0;
  std::vector<int> clients;
  Clock::time_point nextPushAt{};
};

}  // namespace qv::sim
