#pragma once
// A bare request/reply peer on loopback for replies the simulator never
// gives: any result code for any command, one-field texts, raw bytes as a
// server might send them (stray bytes, several parts), no reply at all. A
// ROUTER underneath, so it also tells which client connection each request
// came on.
#include <QByteArray>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <thread>
#include <utility>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "common/CtiCodec.h"
#include "tests/support/ZmqTest.h"

namespace qv::test {

class CtiTestPeer {
 public:
  explicit CtiTestPeer(const QString &replyText = QStringLiteral("dk01,27000"))
      : m_sock(zmqContext(), zmq::socket_type::router) {
    setReplyText(replyText);
    m_sock.set(zmq::sockopt::linger, 0);
    port = bindLoopback(m_sock);
    m_thread = std::thread([this] { run(); });
  }
  ~CtiTestPeer() {
    m_stop = true;
    m_thread.join();
  }

  // The reply's bytes exactly as given, one part per element.
  void setReplyParts(const QList<QByteArray> &parts) {
    QMutexLocker lock(&m_mutex);
    m_reply = parts;
  }
  void setReplyRaw(const QByteArray &wire) { setReplyParts({wire}); }
  void setReplyText(const QString &text) { setReplyRaw(cti::encodeTransfer(text)); }
  // Requests are read but never answered while silent.
  void setSilent(bool on) { m_silent = on; }
  // While holding, each request's reply is kept back; the kept ones go out,
  // oldest first, just before the next reply sent (a server answering late).
  void setHolding(bool on) { m_holding = on; }
  // Kept-back replies sent so far.
  int lateRepliesSent() const { return m_lateSent; }
  // Connection of each request, in order (same value: same client socket).
  QList<QByteArray> connections() const {
    QMutexLocker lock(&m_mutex);
    return m_connections;
  }
  // Decoded request texts, oldest first ("<undecodable>" when they did not decode).
  QStringList requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
  }
  // The requests as they came over the wire.
  QList<QByteArray> rawRequests() const {
    QMutexLocker lock(&m_mutex);
    return m_rawRequests;
  }

  int port = 0;

 private:
  void run() {
    zmq::pollitem_t item{m_sock.handle(), 0, ZMQ_POLLIN, 0};
    while (!m_stop) {
      zmq::poll(&item, 1, std::chrono::milliseconds(20));
      if (!(item.revents & ZMQ_POLLIN)) continue;
      // routing id, empty delimiter, request
      std::vector<zmq::message_t> parts;
      if (!zmq::recv_multipart(m_sock, std::back_inserter(parts), zmq::recv_flags::dontwait) ||
          parts.size() != 3)
        continue;
      const zmq::message_t &m = parts.at(2);
      const QByteArray raw(m.data<char>(), qsizetype(m.size()));
      const auto text = cti::decodeTransfer(raw);
      QList<QByteArray> reply;
      {
        QMutexLocker lock(&m_mutex);
        m_rawRequests << raw;
        m_requests << (text ? *text : QStringLiteral("<undecodable>"));
        m_connections << QByteArray(parts.at(0).data<char>(), qsizetype(parts.at(0).size()));
        reply = m_reply;
      }
      if (m_silent) continue;
      const QByteArray to(parts.at(0).data<char>(), qsizetype(parts.at(0).size()));
      if (m_holding) {
        m_held.append({to, reply});
        continue;
      }
      for (const auto &[heldTo, heldReply] : std::exchange(m_held, {})) {
        send(heldTo, heldReply);
        ++m_lateSent;
      }
      send(to, reply);
    }
  }

  // Unroutable replies (the client's socket is gone) are dropped by the ROUTER.
  void send(const QByteArray &to, const QList<QByteArray> &reply) {
    m_sock.send(zmq::buffer(to.constData(), size_t(to.size())), zmq::send_flags::sndmore);
    m_sock.send(zmq::message_t(), zmq::send_flags::sndmore);
    for (qsizetype i = 0; i < reply.size(); ++i)
      m_sock.send(zmq::buffer(reply.at(i).constData(), size_t(reply.at(i).size())),
                  i + 1 < reply.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
  }

  zmq::socket_t m_sock;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_holding{false};
  std::atomic<int> m_lateSent{0};
  QList<QPair<QByteArray, QList<QByteArray>>> m_held;  // worker thread only
  mutable QMutex m_mutex;
  QList<QByteArray> m_reply;
  QStringList m_requests;
  QList<QByteArray> m_rawRequests;
  QList<QByteArray> m_connections;
};

}  // namespace qv::test
