#include "links/uThTCP_Tapi.h"

#include <QTcpSocket>
#include <QTimer>

#include "common/uUtil.h"
#include "data/uUserClass.h"
#include "links/TapiRequest.h"
#include "links/UiRelay.h"

namespace qv {

namespace {
constexpr unsigned DIAL_TAPI = WM_USER + 2502;  // 3526
}

TapiSettings TapiSettings::fromEnvironment() {
  TapiSettings s;
  s.port = Env_Port("QV_TAPI_PORT", TAPI_PORT);
  bool ok = false;
  const int ms = qEnvironmentVariable("QV_TAPI_RECONNECT_MS").toInt(&ok);
  if (ok && ms > 0) s.reconnectMs = ms;
  return s;
}

TThTCP_Tapi::TThTCP_Tapi(const QString &host, const QString &exten, HWND console,
                         std::function<void(const QString &)> consoleLog, TapiSettings settings)
    : m_host(host), m_exten(exten), m_settings(settings), m_consoleLog(std::move(consoleLog)) {
  setObjectName(QStringLiteral("TThTCP_Tapi"));
  m_relay = std::make_unique<UiRelay>([console](const Message &m) {
    return sendMessage(console, m.msg, m.wParam, m.lParam, m.text);
  });
  m_relayHandle = m_relay->handle();
  start();
}

TThTCP_Tapi::~TThTCP_Tapi() {
  // The relay goes first: a request waiting for the console returns at once.
  m_relay.reset();
  Terminate();
  wait();
}

void TThTCP_Tapi::Terminate() {
  requestInterruption();
  quit();
}

void TThTCP_Tapi::log(const QString &text) const {
  Log_Write(0, text);
}

void TThTCP_Tapi::run() {
  QTcpSocket csMV36_tapi;
  csMV36_tapi.setReadBufferSize(TAPI_READ_BUFFER);
  connect(&csMV36_tapi, &QTcpSocket::connected, &csMV36_tapi, [this] {
    m_connected = true;
    log(QStringLiteral("[Tapi Socket]Connect!!!"));
  });
  connect(&csMV36_tapi, &QTcpSocket::disconnected, &csMV36_tapi, [this] {
    m_connected = false;
    log(QStringLiteral("[Tapi Socket]DisConnect!!!"));
  });
  connect(&csMV36_tapi, &QTcpSocket::errorOccurred, &csMV36_tapi,
          [this, &csMV36_tapi](QAbstractSocket::SocketError e) {
            log(QStringLiteral("[Tapi Socket]Error: %1").arg(int(e)));
            m_connected = false;
            csMV36_tapi.abort();
          });
  connect(&csMV36_tapi, &QTcpSocket::readyRead, &csMV36_tapi, [this, &csMV36_tapi] {
    const QByteArray bytes = csMV36_tapi.readAll();
    const auto directory = serviceDirectory().snapshot();
    const TapiRequest r = Tapi_DecodeRequest(bytes, m_exten, directory.get());
    switch (r.outcome) {
      case TapiRequest::OtherExtension:
        return;
      case TapiRequest::Undecodable:
      case TapiRequest::TwoRequests:
        if (m_consoleLog) m_consoleLog(r.log);
        return;
      case TapiRequest::FieldCount:
      case TapiRequest::Rejected:
        log(r.log);
        return;
      case TapiRequest::Dial:
        log(r.log);
        sendMessage(m_relayHandle, DIAL_TAPI, 0, 2502, r.dialNumber + QLatin1Char(',') + r.dialCid);
        return;
    }
  });
  // Errors of the attempt arrive as the error notification.
  auto connectOnce = [this, &csMV36_tapi] {
    if (csMV36_tapi.state() != QAbstractSocket::UnconnectedState) return;
    csMV36_tapi.connectToHost(m_host, quint16(m_settings.port));
  };
  connectOnce();
  QTimer supervise;
  supervise.setInterval(m_settings.reconnectMs);
  connect(&supervise, &QTimer::timeout, &csMV36_tapi, [this, &csMV36_tapi, connectOnce] {
    if (csMV36_tapi.state() == QAbstractSocket::ConnectedState) return;
    if (csMV36_tapi.state() != QAbstractSocket::UnconnectedState) csMV36_tapi.abort();
    log(QStringLiteral("[Tapi Socket] ReConnect"));
    connectOnce();
  });
  supervise.start();
  // A terminate request that came before the loop ran is seen here.
  QTimer watch;
  connect(&watch, &QTimer::timeout, &watch, [this] {
    if (isInterruptionRequested()) quit();
  });
  watch.start(100);
  if (!isInterruptionRequested()) exec();
  supervise.stop();
  QObject::disconnect(&csMV36_tapi, nullptr, nullptr, nullptr);
  csMV36_tapi.abort();
  m_connected = false;
}

}  // namespace qv
