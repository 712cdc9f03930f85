#pragma once
// TThTCP_Tapi: the receive-only connection to the telephony service beside
// the CTI server (port 41530 of its address). Each read is one dial request;
// the thread decodes it and asks the console to dial (message 3526 with the
// number and caller ID). A lost connection is tried again about once a
// minute, without limit; the client never writes.
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/messages.h"

namespace qv {

class UiRelay;

constexpr int TAPI_PORT = 41530;
constexpr int TAPI_RECONNECT_MS = 60000;
// One read notification takes at most this much; a request is far smaller.
constexpr qint64 TAPI_READ_BUFFER = 64 * 1024;

// QV_TAPI_PORT and QV_TAPI_RECONNECT_MS move the port and the retry interval.
struct TapiSettings {
  int port = TAPI_PORT;
  int reconnectMs = TAPI_RECONNECT_MS;
  static TapiSettings fromEnvironment();
};

class TThTCP_Tapi : public QThread {
  Q_OBJECT
 public:
  // `host`: the CTI server address of the login; `exten`: the agent's
  // extension; `console`: the console form's window; `consoleLog`: the
  // console log (any thread). Starts the thread.
  TThTCP_Tapi(const QString &host, const QString &exten, HWND console,
              std::function<void(const QString &)> consoleLog,
              TapiSettings settings = TapiSettings::fromEnvironment());
  // Asks the thread to end and waits for it.
  ~TThTCP_Tapi() override;

  // The console's terminate request: the loop ends, the socket is closed.
  void Terminate();
  bool connectedToService() const { return m_connected.load(); }

 protected:
  void run() override;

 private:
  void log(const QString &text) const;

  const QString m_host;
  const QString m_exten;
  const TapiSettings m_settings;
  std::function<void(const QString &)> m_consoleLog;
  std::unique_ptr<UiRelay> m_relay;  // the console's window, reached from the thread
  HWND m_relayHandle = 0;
  std::atomic<bool> m_connected{false};
};

}  // namespace qv
