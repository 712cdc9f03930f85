#pragma once
// Main event receiver: subscribes to the CTI server's event stream for this
// agent and this site and hands every message to the console window.
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

#include "platform/messages.h"

namespace qv {

// Written by the console before start(); the thread only reads it.
struct EventReceiverParams {
  static constexpr int DEFAULT_RECV_TIMEOUT_MS = 2000;
  static constexpr int DEFAULT_WINDOW_RECEIVES = 11;

  QString serverIp;
  int eventPort = 0;  // from the login reply
  QString compKey;
  QString exten;
  HWND console = 0;  // gets the events (sent) and the notices (posted)
  // Set by the console to end the thread; read after every receive.
  std::atomic<bool> *stopFlag = nullptr;
  // Set by the thread while its loop runs (LoginData::receiverRunning); may be null.
  std::atomic<bool> *running = nullptr;
  // Console log, called on the thread; Log_Write when empty.
  std::function<void(const QString &)> log;
  int recvTimeoutMs = DEFAULT_RECV_TIMEOUT_MS;
  int windowReceives = DEFAULT_WINDOW_RECEIVES;  // receives per silence window
};

// What one stream message becomes.
struct EventRoute {
  enum Kind {
    OtherSite,  // not this site's key: logged only, the idle-window count stays
    SiteOnly,   // this site's key but none of the forms below: logged only
    Send,       // send `msg` with `text` to the console
  };
  Kind kind = OtherSite;
  unsigned msg = 0;
  QString text;
};

// Classifies one message for a site key and an extension: the key is matched
// case-insensitively and must be followed by ",", so a key that begins
// another site's key never takes that site's messages.
EventRoute routeEventMessage(const QString &message, const QString &compKey, const QString &exten);

class TThAgent_ZMQ : public QThread {
  Q_OBJECT

 public:
  static constexpr unsigned WM_QUEUE_INFO = WM_USER + 30011;
  static constexpr unsigned WM_QUEUE_COUNT = WM_USER + 30012;
  static constexpr unsigned WM_AGENT_LIST = WM_USER + 40001;
  static constexpr unsigned WM_SILENT_WINDOW = WM_USER + 30013;  // posted
  static constexpr unsigned WM_NETWORK_ERROR = WM_USER + 90001;  // posted
  static constexpr unsigned WM_RECEIVER_END = WM_USER + 90002;   // posted

  explicit TThAgent_ZMQ(EventReceiverParams params, QObject *parent = nullptr);
  // Asks the loop to end and waits for it. Free the thread after its
  // WM_RECEIVER_END: before that it may be blocked sending to the console,
  // and waiting for it on the console's thread would never return.
  ~TThAgent_ZMQ() override;

  // The topic prefixes: the ten of the key as held, and the same ten with the
  // key in upper and in lower case where those differ, since the server may
  // write the key either way and topic filters compare bytes.
  static QStringList subscriptionPrefixes(const QString &compKey, const QString &exten);

 protected:
  void run() override;

 private:
  void log(const QString &text) const;
  bool stopRequested() const;

  const EventReceiverParams m_params;
};

}  // namespace qv
