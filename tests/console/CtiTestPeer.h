#pragma once
// A bare request/reply peer on loopback for replies the simulator never
// gives: any result code for any command, one-field texts, bytes that do not
// decode, no reply at all. A ROUTER underneath, so it also tells which client
// connection each request came on.
#include <QByteArray>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <thread>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "common/CtiCodec.h"

namespace qv::test {

inline zmq::context_t &peerContext() {
  static zmq::context_t c{1};
  return c;
}

class CtiTestPeer {
 public:
  explicit CtiTestPeer(const QString &replyText = QStringLiteral("dk01,27000"))
      : m_sock(peerContext(), zmq::socket_type::router) {
    setReplyText(replyText);
    m_sock.set(zmq::sockopt::linger, 0);
    m_sock.bind("tcp://127.0.0.1:*");
    const std::string ep = m_sock.get(zmq::sockopt::last_endpoint);
    port = std::stoi(ep.substr(ep.rfind(':') + 1));
    m_thread = std::thread([this] { run(); });
  }
  ~CtiTestPeer() {
    m_stop = true;
    m_thread.join();
  }

  void setReplyRaw(const QByteArray &wire) {
    QMutexLocker lock(&m_mutex);
    m_reply = wire;
  }
  void setReplyText(const QString &text) { setReplyRaw(cti::encodeTransfer(text)); }
  // Requests are read but never answered while silent.
  void setSilent(bool on) { m_silent = on; }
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
      const auto text = cti::decodeTransfer(QByteArray(m.data<char>(), qsizetype(m.size())));
      QByteArray reply;
      {
        QMutexLocker lock(&m_mutex);
        m_requests << (text ? *text : QStringLiteral("<undecodable>"));
        m_connections << QByteArray(parts.at(0).data<char>(), qsizetype(parts.at(0).size()));
        reply = m_reply;
      }
      if (m_silent) continue;
      m_sock.send(std::move(parts.at(0)), zmq::send_flags::sndmore);
      m_sock.send(zmq::message_t(), zmq::send_flags::sndmore);
      m_sock.send(zmq::buffer(reply.constData(), size_t(reply.size())));
    }
  }

  zmq::socket_t m_sock;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_silent{false};
  mutable QMutex m_mutex;
  QByteArray m_reply;
  QStringList m_requests;
  QList<QByteArray> m_connections;
};

}  // namespace qv::test
