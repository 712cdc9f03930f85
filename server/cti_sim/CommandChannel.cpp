/*
 * Runs the request side of the simulator. open binds a REP socket on each configured port; the
 * loop polls the readable ones and calls receive. receive decodes and records the request, gets
 * the reply from dispatch and holds it on the socket until its due time. flushReply sends a held
 * reply once due, and until then readable leaves that socket out, because a REP socket must reply
 * before it reads again. delayMs, dropPorts and forcedResults shape only the reply and its timing.
 * Records sit under a mutex because receivedRequests reads them without going through the loop.
 */
#include "server/cti_sim/CommandChannel.h"

#include "common/CtiCodec.h"
#include "server/cti_sim/CallRequests.h"
#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/SessionRequests.h"

namespace qv::sim {

bool CommandChannel::open(QString *error) {
  for (int port : loop.cfg.requestPorts) {
    auto r = std::make_unique<RepSock>();
    r->sock = zmq::socket_t(loop.ctx, zmq::socket_type::rep);
    // Linger 0 lets close discard an unsent reply at once. maxmsgsize makes the socket refuse
    // oversized messages.
    r->sock.set(zmq::sockopt::linger, 0);
    r->sock.set(zmq::sockopt::maxmsgsize, int64_t(cti::MAX_WIRE_BYTES));
    // A failed bind stops at that port. Sockets bound earlier stay in reps until close.
    if (!loop.bind(r->sock, port, &r->port)) {
      if (error) *error = QStringLiteral("cannot bind request port %1").arg(port);
      return false;
    }
    reps.push_back(std::move(r));
  }
  return true;
}

void CommandChannel::close() {
  for (auto &r : reps) r->sock.close();
  reps.clear();
}

QList<int> CommandChannel::ports() const {
  QList<int> out;
  for (const auto &r : reps) out << r->port;
  return out;
}

std::vector<RepSock *> CommandChannel::readable() const {
  std::vector<RepSock *> out;
  for (const auto &r : reps)
    if (!r->pending) out.push_back(r.get());
  return out;
}

void CommandChannel::receive(RepSock &r) {
  zmq::message_t msg;
  try {
    if (!r.sock.recv(msg, zmq::recv_flags::dontwait)) return;
    // A multi-part request is read whole; only its first part counts.
    zmq::message_t more;
    // Any further parts are read and discarded so the next receive starts on a fresh request.
    bool hasMore = msg.more();
    while (hasMore && r.sock.recv(more, zmq::recv_flags::dontwait)) hasMore = more.more();
  } catch (const zmq::error_t &e) {
    loop.log(
        QStringLiteral("receive on %1 failed: %2").arg(r.port).arg(QString::fromUtf8(e.what())));
    return;
  }
  RequestRecord rec;
  QString reply;
  try {
    // handle fills rec as it goes. If it throws, the request still gets a reply, R_ETC with an
    // empty key, so the REP socket is not left without one.
    reply = handle(r.port, QByteArray(msg.data<char>(), qsizetype(msg.size())), rec);
  } catch (const std::exception &e) {
    loop.log(QStringLiteral("request failed: %1").arg(QString::fromUtf8(e.what())));
    reply = replyText({}, R_ETC);
  }
  rec.reply = reply;
  r.reply = cti::encodeTransfer(reply);
  r.pending = true;
  r.drop = dropPorts.count(r.port) > 0;
  rec.dropped = r.drop;
  // Each reply waits for delayMs, or for dropHoldMs on a drop port. With delayMs 0 on a normal
  // port, the flushReply below sends it at once.
  r.due = Clock::now() + std::chrono::milliseconds(r.drop ? loop.cfg.dropHoldMs : delayMs);
  loop.log(QStringLiteral("REP %1 >> %2%3")
               .arg(r.port)
               .arg(reply, r.drop ? QStringLiteral(" (dropped)") : QString()));
  {
    QMutexLocker lock(&recordMutex);
    recorded << rec;
    // At most 5000 records are kept, and the oldest goes first.
    if (recorded.size() > 5000) recorded.removeFirst();
  }
  flushReply(r, false);
}

QString CommandChannel::handle(int port, const QByteArray &wire, RequestRecord &rec) {
  rec.atMs = nowMs();
  rec.port = port;
  // Only the first 4096 wire bytes are kept in the record.
  rec.wire = wire.left(4096);
  const auto text = cti::decodeTransfer(wire);
  if (!text) {
    loop.log(QStringLiteral("REQ %1 << undecodable (%2 bytes)").arg(port).arg(wire.size()));
    // Undecodable input gets R_PARAM with an empty key, and rec.text stays empty.
    return replyText({}, R_PARAM);
  }
  const Request r = parseRequest(*text);
  // The login carries the agent's password: never kept or logged in clear.
  rec.text = cti::maskSecrets(*text);
  // The raw login bytes carry the password too, so the wire copy is cleared as well as masked.
  if (r.code == LOGIN) rec.wire.clear();
  loop.log(QStringLiteral("REQ %1 << %2").arg(port).arg(rec.text));
  rec.code = r.code;
  // A parse failure is answered with the result the parser chose, and no family is called.
  if (!r.ok) return replyText(r.key, r.errorResult);
  return dispatch(r);
}

QString CommandChannel::dispatch(const Request &r) {
  // Login and logout bypass forced results and the logged-in check. Their results are set
  // separately on SessionRequests.
  if (r.code == LOGIN) return session.login(r);
  if (r.code == LOGOUT) return session.logout(r);
  // A forced answer refuses the command before it changes anything.
  if (auto it = forcedResults.find(r.code); it != forcedResults.end())
    return replyText(r.key, it->second);
  // A specific code is looked up before code 0, so it takes precedence over the catch-all.
  if (auto it = forcedResults.find(0); it != forcedResults.end())
    return replyText(r.key, it->second);
  auto a = phones.loggedAgent(r);
  if (!a) return replyText(r.key, R_NOT_LOGGED);
  // Session commands are tried before call commands. A code neither family serves gets R_PARAM.
  if (auto reply = session.handle(r, a)) return *reply;
  if (auto reply = calls.handle(r, a)) return *reply;
  return replyText(r.key, R_PARAM);
}

// A REP socket must answer before it may read again; a dropped reply is
// sent late, after the client has given up and closed its socket.
void CommandChannel::flushReply(RepSock &r, bool force) {
  // force sends every held reply regardless of its due time; the loop does this on quit and on
  // restart.
  if (!r.pending || (!force && Clock::now() < r.due)) return;
  try {
    r.sock.send(zmq::buffer(r.reply.constData(), size_t(r.reply.size())),
                zmq::send_flags::dontwait);
  } catch (const zmq::error_t &e) {
    loop.log(
        QStringLiteral("reply on %1 failed: %2").arg(r.port).arg(QString::fromUtf8(e.what())));
  }
  // pending clears even after a failed send, so the socket is polled and read again.
  r.pending = false;
}

void CommandChannel::flushReplies(bool force) {
  for (auto &r : reps) flushReply(*r, force);
}

std::optional<Clock::time_point> CommandChannel::nextDue() const {
  std::optional<Clock::time_point> next;
  for (const auto &r : reps)
    if (r->pending && (!next || r->due < *next)) next = r->due;
  return next;
}

bool CommandChannel::dropReplies(int port, bool on) {
  bool known = false;
  // Only a port with a bound REP socket can be switched.
  for (const auto &r : reps) known = known || r->port == port;
  if (!known) return false;
  if (on)
    dropPorts.insert(port);
  else
    dropPorts.erase(port);
  return true;
}

QList<RequestRecord> CommandChannel::records() const {
  QMutexLocker lock(&recordMutex);
  return recorded;
}

void CommandChannel::clearRecords() {
  QMutexLocker lock(&recordMutex);
  recorded.clear();
}

}  // namespace qv::sim
