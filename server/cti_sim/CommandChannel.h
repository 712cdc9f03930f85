#pragma once
// The command channel: a REP socket on each request port, double Base64 on
// the wire. Decodes and records each request, hands it to the request family
// that serves it and sends the reply (late, or after the client gave up, when
// a fault says so).
#include <QList>
#include <QMutex>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>
#include <zmq.hpp>

#include "server/cti_sim/CtiSimulator.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

class PhoneModel;
class SessionRequests;
class CallRequests;

struct RepSock {
  int port = 0;
  zmq::socket_t sock;
  bool pending = false;
  bool drop = false;
  Clock::time_point due;
  QByteArray reply;
};

class CommandChannel {
 public:
  CommandChannel(SimLoop &loop, PhoneModel &phones, SessionRequests &session, CallRequests &calls)
      : loop(loop), phones(phones), session(session), calls(calls) {}

  bool open(QString *error);
  void close();
  QList<int> ports() const;

  // Sockets waiting for a request, for the poll.
  std::vector<RepSock *> readable() const;
  void receive(RepSock &r);
  // Sends the replies that are due (all of them with `force`).
  void flushReplies(bool force);
  // The earliest time a held reply is due.
  std::optional<Clock::time_point> nextDue() const;

  bool dropReplies(int port, bool on);
  int delayMs = 0;
  // Command code (0 = every command but login and logout) -> forced result.
  std::map<int, int> forcedResults;

  QList<RequestRecord> records() const;
  void clearRecords();

 private:
  QString handle(int port, const QByteArray &wire, RequestRecord &rec);
  QString dispatch(const Request &r);
  void flushReply(RepSock &r, bool force);

  SimLoop &loop;
  PhoneModel &phones;
  SessionRequests &session;
  CallRequests &calls;
  std::vector<std::unique_ptr<RepSock>> reps;
  std::set<int> dropPorts;
  mutable QMutex recordMutex;
  QList<RequestRecord> recorded;
};

}  // namespace qv::sim
