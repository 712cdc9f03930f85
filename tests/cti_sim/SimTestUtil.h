#pragma once
// Client-side helpers for the simulator tests: free loopback ports, one
// request/reply exchange as the console does it, and a subscriber that
// collects stream messages.
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <optional>
#include <zmq.hpp>

#include "common/CtiCodec.h"
#include "platform/textcodec.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimConfigs.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/ZmqTest.h"

namespace qv::simtest {

using qv::test::freePort;

// Sends raw bytes to a request port; nullopt when nothing came back in time.
inline std::optional<QByteArray> exchangeRaw(int port, const QByteArray &wire,
                                             int timeoutMs = 2000) {
  zmq::socket_t s(test::zmqContext(), zmq::socket_type::req);
  s.set(zmq::sockopt::linger, 0);
  s.set(zmq::sockopt::rcvtimeo, timeoutMs);
  s.connect(QStringLiteral("tcp://127.0.0.1:%1").arg(port).toStdString());
  s.send(zmq::buffer(wire.constData(), size_t(wire.size())));
  zmq::message_t m;
  if (!s.recv(m)) return std::nullopt;
  return QByteArray(m.data<char>(), qsizetype(m.size()));
}

// One exchange as the console does it; "<none>" when no reply, "<undecodable>"
// when the reply does not decode.
inline QString exchange(int port, const QString &text, int timeoutMs = 2000) {
  const auto r = exchangeRaw(port, cti::encodeTransfer(text), timeoutMs);
  if (!r) return QStringLiteral("<none>");
  const auto t = cti::decodeTransfer(*r);
  return t ? *t : QStringLiteral("<undecodable>");
}

// The result field (second) of a reply text.
inline int resultOf(const QString &reply) {
  return reply.section(QLatin1Char(','), 1, 1).toInt();
}

class Sub {
 public:
  Sub(int port, const QStringList &prefixes) : m_s(test::zmqContext(), zmq::socket_type::sub) {
    m_s.set(zmq::sockopt::linger, 0);
    m_s.connect(QStringLiteral("tcp://127.0.0.1:%1").arg(port).toStdString());
    for (const QString &p : prefixes) {
      const QByteArray b = cp949::fromUnicode(p);
      m_s.set(zmq::sockopt::subscribe, zmq::buffer(b.constData(), size_t(b.size())));
    }
  }
  std::optional<QString> next(int timeoutMs) {
    m_s.set(zmq::sockopt::rcvtimeo, timeoutMs);
    zmq::message_t m;
    if (!m_s.recv(m)) return std::nullopt;
    const QString t = cp949::toUnicode(QByteArray(m.data<char>(), qsizetype(m.size())));
    seen << t;
    return t;
  }
  // First message for which pred holds, waiting up to timeoutMs in all.
  template <class P>
  std::optional<QString> waitFor(P pred, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      const auto m = next(int(std::max<qint64>(1, timeoutMs - t.elapsed())));
      if (m && pred(*m)) return m;
    }
    return std::nullopt;
  }
  std::optional<QString> waitForPrefix(const QString &prefix, int timeoutMs = 3000) {
    return waitFor([&](const QString &m) { return m.startsWith(prefix); }, timeoutMs);
  }
  QStringList seen;

 private:
  zmq::socket_t m_s;
};

// Logs in and returns the event port (or the result code).
inline int login(int reqPort, const QString &key, const QString &id, const QString &ext) {
  return resultOf(exchange(reqPort, QStringLiteral("20000,%1,%2,pw,%3").arg(key, id, ext)));
}

}  // namespace qv::simtest
