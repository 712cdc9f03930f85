/*
 * The agent-state receiver thread: run() subscribes to the server's stream under the topic made
 * from the lower-cased company key plus ",A", polls with a timeout, and decodes each message from
 * CP949. It then hands the message to parseStateMessage, which yields the latest text, a log line
 * and whether the board is told. The latest text is shared with other threads under m_textLock and
 * read through latestText(). Whether the loop is stopped or throws, it logs and posts
 * WM_RECEIVER_END to the board.
 */
#include "channels/uThAgent_State_ZMQ.h"

#include <QMutexLocker>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <zmq.hpp>

#include "channels/ChannelUtil.h"
#include "common/ZmqContext.h"
#include "platform/textcodec.h"

namespace qv {

StateUpdate parseStateMessage(const QString &message) {
  StateUpdate u;
  if (message.startsWith(QLatin1Char('A'))) {
    u.latest = message;
    u.logLine = QStringLiteral("[Queue -A-] : ") + message;
  } else {
    // Everything after the first comma, so "qv01,3,x" gives "3,x".
    u.latest = message.section(QLatin1Char(','), 1);
    u.notify = true;
    u.logLine = QStringLiteral("[Queue-ETC] : ") + message;
  }
  return u;
}

ThAgent_State_ZMQ::ThAgent_State_ZMQ(StateReceiverParams params, QObject *parent)
    : QThread(parent), m_params(std::move(params)) {}

ThAgent_State_ZMQ::~ThAgent_State_ZMQ() {
  // Makes stopRequested() true, so run() leaves after its current poll; wait() keeps this object
  // alive until it does.
  requestInterruption();
  wait();
}

QString ThAgent_State_ZMQ::latestText() const {
  QMutexLocker lock(&m_textLock);
  return m_latest;
}

QString ThAgent_State_ZMQ::subscriptionPrefix(const QString &compKey) {
  return compKey.toLower() + QStringLiteral(",A");
}

void ThAgent_State_ZMQ::log(const QString &text) const {
  channels::writeLog(m_params.log, text);
}

void ThAgent_State_ZMQ::fileLog(const QString &text) const {
  channels::writeLog(m_params.fileLog, text);
}

bool ThAgent_State_ZMQ::stopRequested() const {
  return channels::stopRequested(m_params.stopFlag, this);
}

void ThAgent_State_ZMQ::run() {
  int idleWindows = 0;
  const QString endpoint = QStringLiteral("tcp://%1:%2").arg(m_params.serverIp).arg(m_params.port);
  fileLog(QStringLiteral("==Agent_State_ZMQ Start== ") + endpoint);

  try {
    // One process-wide context, never terminated: the socket is what we free.
    zmq::socket_t sock(zmqProcessContext(), zmq::socket_type::sub);
    sock.set(zmq::sockopt::linger, 0);
    sock.connect(endpoint.toStdString());
    zmq::pollitem_t item{sock.handle(), 0, ZMQ_POLLIN, 0};
    const QString prefix = subscriptionPrefix(m_params.compKey);
    // Topic matching is bytewise, so the prefix is encoded as CP949, the same as the decoded
    // messages.
    const QByteArray topic = cp949::fromUnicode(prefix);
    sock.set(zmq::sockopt::subscribe, std::string_view(topic.constData(), size_t(topic.size())));
    fileLog(QStringLiteral(">>>>>>>>>>>>>>>>>>>") + prefix);

    int polls = 0;
    for (;;) {
      bool ready = false;
      try {
        ready = zmq::poll(&item, 1, std::chrono::milliseconds(m_params.pollTimeoutMs)) > 0;
      } catch (const zmq::error_t &e) {
        if (e.num() != EINTR) throw;  // a signal is no error
      }
      zmq::message_t msg;
      // poll already reported the socket readable, so dontwait cannot block here; with no
      // readiness nothing is received.
      const bool got = ready && sock.recv(msg, zmq::recv_flags::dontwait).has_value();

      // Seen after every poll, so the thread also ends when nothing arrives.
      if (stopRequested()) {
        log(QStringLiteral("[Agent_State Queue] : bZMQ_Terminal!!!!!!!!!!!!"));
        break;
      }

      if (got && msg.size() > channels::MAX_MESSAGE_BYTES) {
        fileLog(channels::droppedMessageLine("[Agent_State Queue]", msg.data<char>(), msg.size()));
        // An oversized message still counts as traffic for the idle count.
        idleWindows = 0;
      } else if (got) {
        const StateUpdate u = parseStateMessage(
            cp949::toUnicode(QByteArray(msg.data<char>(), qsizetype(msg.size()))));
        {
          // The lock covers only the assignment, so readers never wait on logging or posting.
          QMutexLocker lock(&m_textLock);
          m_latest = u.latest;
        }
        if (u.notify) postMessage(m_params.board, WM_STATE_TEXT);
        fileLog(u.logLine);
        idleWindows = 0;
      }

      // With the defaults, a silent window is 11 polls of 1000 ms, about 11 s, so WM_IDLE_WINDOWS
      // follows about 33 s of silence.
      if (++polls >= m_params.windowPolls) {
        if (++idleWindows >= IDLE_WINDOWS) {
          postMessage(m_params.console, WM_IDLE_WINDOWS);
          idleWindows = 0;
        }
        polls = 0;
      }
    }
  } catch (const std::exception &e) {
    fileLog(QStringLiteral("==Agent_State_ZMQ ERROR== ") + QString::fromLocal8Bit(e.what()));
  }

  fileLog(QStringLiteral("==Agent_State_ZMQ END >>>>>>>>>>> == "));
  postMessage(m_params.board, WM_RECEIVER_END);
}

}  // namespace qv
