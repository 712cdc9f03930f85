#include "channels/uThAgent_ZMQ.h"

#include <string_view>
#include <zmq.hpp>

#include "channels/ChannelUtil.h"
#include "common/CtiCodes.h"
#include "common/ZmqContext.h"
#include "common/uUtil.h"
#include "platform/textcodec.h"

namespace qv {

namespace {

// The stream compares an extension as exactly this many characters.
constexpr qsizetype EXTEN_CHARS = 4;

const QString QUEUE_INFO = QStringLiteral("30011");
const QString QUEUE_COUNT = QStringLiteral("30012");

// Whether `rest` begins with `head` (the extension, or "0" and the
// extension). A 4-character extension is compared as its 4 characters
// alone; any other length must end at a field boundary, or "123" would also
// take the events of "1234".
bool startsWithExten(const QString &rest, const QString &head, const QString &exten) {
  if (exten.isEmpty() || !rest.startsWith(head)) return false;
  return exten.size() == EXTEN_CHARS || rest.mid(head.size(), 1) == QLatin1String(",");
}

}  // namespace

EventRoute routeEventMessage(const QString &message, const QString &compKey, const QString &exten) {
  EventRoute r;
  const QString keyHead = compKey + QLatin1Char(',');
  if (!message.startsWith(keyHead, Qt::CaseInsensitive)) return r;
  const QString rest = message.mid(keyHead.size());
  r.kind = EventRoute::Send;
  if (startsWithExten(rest, exten, exten)) {
    // The text keeps its leading "," and the event code leads the fields.
    r.text = cti::stripBrackets(rest.mid(exten.size()));
    const QStringList fields = cti::eventFields(r.text);
    bool ok = false;
    const int code = fields.isEmpty() ? -1 : fields.first().toInt(&ok);
    r.msg = WM_USER + unsigned(ok ? code : -1);
  } else if (rest.startsWith(QUEUE_INFO)) {
    r.msg = TThAgent_ZMQ::WM_QUEUE_INFO;
    r.text = cti::stripBrackets(rest.mid(QUEUE_INFO.size()));
  } else if (rest.startsWith(QUEUE_COUNT)) {
    r.msg = TThAgent_ZMQ::WM_QUEUE_COUNT;
    r.text = cti::stripBrackets(rest.mid(QUEUE_COUNT.size()));
  } else if (const QString head = QLatin1Char('0') + exten; startsWithExten(rest, head, exten)) {
    r.msg = TThAgent_ZMQ::WM_AGENT_LIST;
    r.text = cti::stripBrackets(rest.mid(head.size()));
  } else {
    r.kind = EventRoute::SiteOnly;
    r.text = rest;
  }
  return r;
}

TThAgent_ZMQ::TThAgent_ZMQ(EventReceiverParams params, QObject *parent)
    : QThread(parent), m_params(std::move(params)) {}

TThAgent_ZMQ::~TThAgent_ZMQ() {
  requestInterruption();
  wait();
}

QStringList TThAgent_ZMQ::subscriptionPrefixes(const QString &compKey, const QString &exten) {
  QStringList keys{compKey};
  for (const QString &k : {compKey.toUpper(), compKey.toLower()})
    if (!keys.contains(k)) keys << k;
  QStringList prefixes;
  for (const QString &k : keys) {
    prefixes << k + QLatin1Char(',') + exten << k + QStringLiteral(",0") + exten;
    for (const int code : {30001, 30002, 30003, 30004, 30005, 30006, 30011, 30012})
      prefixes << k + QLatin1Char(',') + QString::number(code);
  }
  return prefixes;
}

void TThAgent_ZMQ::log(const QString &text) const {
  channels::writeLog(m_params.log, text);
}

bool TThAgent_ZMQ::stopRequested() const {
  return channels::stopRequested(m_params.stopFlag, this);
}

void TThAgent_ZMQ::run() {
  int loopCount = 0;
  int idleWindows = 0;
  if (m_params.running) m_params.running->store(true);

  const QString endpoint =
      QStringLiteral("tcp://%1:%2").arg(m_params.serverIp).arg(m_params.eventPort);
  const QStringList prefixes = subscriptionPrefixes(m_params.compKey, m_params.exten);
  log(QStringLiteral("==ZeroMQ Start== "));

  try {
    // One process-wide context: it is never terminated, so only the socket
    // is ours to close (when it leaves this scope).
    zmq::socket_t sock(zmqProcessContext(), zmq::socket_type::sub);
    sock.set(zmq::sockopt::linger, 0);
    sock.set(zmq::sockopt::rcvtimeo, m_params.recvTimeoutMs);
    sock.connect(endpoint.toStdString());
    for (const QString &p : prefixes) {
      const QByteArray topic = cp949::fromUnicode(p);
      sock.set(zmq::sockopt::subscribe, std::string_view(topic.constData(), size_t(topic.size())));
    }

    for (;;) {
      ++loopCount;
      int lastResult = -1;  // bytes received, -1 for none
      zmq::message_t msg;
      try {
        if (const zmq::recv_result_t n = sock.recv(msg)) lastResult = int(*n);
      } catch (const zmq::error_t &) {
        log(QStringLiteral("RRRRRRRRRRRRRRRRRRR"));
      }

      if (stopRequested()) {
        log(QString::asprintf("[Queue] : Recve Count :%d", lastResult));
        break;
      }

      if (lastResult >= 0 && msg.size() > channels::MAX_MESSAGE_BYTES) {
        log(channels::droppedMessageLine("[Queue]", msg.data<char>(), msg.size()));
        idleWindows = 0;  // the link is alive
      } else if (lastResult >= 0) {
        const QString text = cp949::toUnicode(QByteArray(msg.data<char>(), qsizetype(msg.size())));
        log(QStringLiteral("[Queue] : ") + text);
        EventRoute route;
        try {
          route = routeEventMessage(text, m_params.compKey, m_params.exten);
          if (route.kind == EventRoute::Send)
            sendMessage(m_params.console, route.msg, 0, 0, route.text);
        } catch (...) {
          log(QStringLiteral("####### >>> except <<<<< ( MAIN QUEUE ) #############"));
        }
        // Another site's message counts as a receive but skips this
        // iteration's silence check.
        if (route.kind == EventRoute::OtherSite) continue;
        if (route.kind == EventRoute::SiteOnly) log(route.text);
        idleWindows = 0;
      }

      if (lastResult == -1)
        log(QStringLiteral("Recv ====== @@@@@@@@ ===============>>>>>>>>>>>>>>>>> -1 이다"));

      // Silence check: a window is a number of receives, with or without a message.
      if (loopCount >= m_params.windowReceives) {
        ++idleWindows;
        postMessage(m_params.console, WM_SILENT_WINDOW);
        log(QString::asprintf("[Queue] : %s[%d]", "No Read Data.", idleWindows));
        if (idleWindows >= 2) {
          postMessage(m_params.console, WM_NETWORK_ERROR);
          idleWindows = 0;
        }
        loopCount = 0;
      }
    }
    log(QStringLiteral("[Thread] OUT ========="));
  } catch (const std::exception &e) {
    log(QStringLiteral("Main Queue ERROR\r\n\r\nResult : ") + QString::fromLocal8Bit(e.what()) +
        QStringLiteral("\r\n"));
  }

  log(QStringLiteral("[Thread]=================================================END========"));
  // Cleared before the notice: the console takes a receiver whose flag is
  // still set for a running one and would drop the notice.
  if (m_params.running) m_params.running->store(false);
  postMessage(m_params.console, WM_RECEIVER_END);
  log(QStringLiteral("[ThAgent_ZMQ] Shutdown."));
}

}  // namespace qv
