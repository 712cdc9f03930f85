#pragma once
// What the receiver tests stand on: a publisher that also reports the
// subscriptions it gets (an XPUB socket, so a test publishes only once the
// receiver listens), a window that records every message, and a log
// collector that threads may call.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <functional>
#include <zmq.hpp>

#include "platform/messages.h"
#include "platform/textcodec.h"
#include "tests/support/ZmqTest.h"

namespace qv::chantest {

// Stands in for the CTI server's publishing side, on a free loopback port.
class Publisher {
 public:
  Publisher() : m_sock(test::zmqContext(), zmq::socket_type::xpub) {
    m_sock.set(zmq::sockopt::linger, 0);
    m_sock.set(zmq::sockopt::xpub_verbose, 1);  // report every subscription, also repeats
    m_port = test::bindLoopback(m_sock);
  }

  int port() const { return m_port; }

  // Collects subscriptions until `count` have arrived or the time is up,
  // serving this thread's events meanwhile. Returns all seen so far.
  QStringList waitSubscriptions(int count, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (m_subs.size() < count && t.elapsed() < timeoutMs) {
      zmq::pollitem_t item{m_sock.handle(), 0, ZMQ_POLLIN, 0};
      zmq::poll(&item, 1, std::chrono::milliseconds(10));
      zmq::message_t m;
      while (m_sock.recv(m, zmq::recv_flags::dontwait)) {
        // First byte 1 = subscribe, 0 = unsubscribe; the topic follows.
        if (m.size() > 0 && m.data<char>()[0] == 1)
          m_subs << cp949::toUnicode(QByteArray(m.data<char>() + 1, qsizetype(m.size()) - 1));
      }
      QCoreApplication::processEvents();
    }
    return m_subs;
  }

  void publish(const QString &text) {
    const QByteArray b = cp949::fromUnicode(text);
    m_sock.send(zmq::buffer(b.constData(), size_t(b.size())));
  }

 private:
  zmq::socket_t m_sock;
  int m_port = 0;
  QStringList m_subs;
};

// A window on the test's thread that records what reaches it.
class Recorder : public QObject, public MessageTarget {
 public:
  Recorder() : MessageTarget(this) { m_clock.start(); }

  struct Seen {
    unsigned msg;
    QString text;
    qint64 atMs;  // since the recorder was made
  };

  LRESULT wndProc(const Message &m) override {
    seen.append({m.msg, m.text, m_clock.elapsed()});
    if (onMessage) onMessage(m);
    return 0;
  }

  QList<unsigned> numbers() const {
    QList<unsigned> out;
    for (const Seen &s : seen) out << s.msg;
    return out;
  }
  int count(unsigned msg) const { return int(numbers().count(msg)); }
  QList<Seen> of(unsigned msg) const {
    QList<Seen> out;
    for (const Seen &s : seen)
      if (s.msg == msg) out << s;
    return out;
  }

  QList<Seen> seen;
  std::function<void(const Message &)> onMessage;

 private:
  QElapsedTimer m_clock;
};

// Log lines from any thread.
class LogLines {
 public:
  std::function<void(const QString &)> sink() {
    return [this](const QString &t) {
      QMutexLocker lock(&m_mutex);
      m_lines << t;
    };
  }
  QStringList lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
  }

 private:
  mutable QMutex m_mutex;
  QStringList m_lines;
};

}  // namespace qv::chantest
