#pragma once
// The control's dispatch interface for web pages: a WebSocket on the loopback
// address that relays the methods as JSON requests and the events as JSON
// messages. Any web site the agent opens can reach a loopback port, so a page
// must come from an allowed Origin and present a pairing token the agent has
// approved in this program's window; nothing runs before both checks pass.
//
// The same port serves the demo page and the client module over plain HTTP
// (GET only), so the demo page has the bridge's own Origin.
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <functional>

#include "platform/com/com.h"
#include "platform/RefusalLog.h"

class QTcpServer;
class QTimer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class QWebSocketCorsAuthenticator;

namespace qv::host {

// Settings under HKCU\SOFTWARE\Quorvane\WebBridge: "Port" (DWORD) and
// "AllowedOrigins" (origins separated by blanks or commas). Pairings are the
// values of its subkey "Pairings": name the Origin, data the SHA-256 of the
// token (hex), never the token itself.
inline constexpr quint16 kWebBridgeDefaultPort = 29187;
QString webBridgeKey();
quint16 webBridgePort();
QStringList webBridgeAllowedOrigins();
QStringList pairedOrigins();
bool unpairOrigin(const QString &origin);

class WebBridge : public QObject {
  Q_OBJECT
 public:
  // The control the pages drive; called on each request (the host creates the
  // control on first use), null when there is none.
  using ControlGetter = std::function<com::IDispatch *()>;

  // A text frame above this is answered with "too-large" and dropped; above
  // kHardFrameLimit the connection is closed (1009) without reading it whole.
  static constexpr qint64 kMaxRequestBytes = 64 * 1024;
  static constexpr qint64 kHardFrameLimit = 1024 * 1024;
  // Every local program can open connections: the ones not yet paired and all
  // of them are capped (a connection beyond is closed at once), and a page
  // that has not said hello within the deadline is closed. The page module
  // says hello as soon as it is connected. QV_WEB_HELLO_MS moves the deadline.
  static constexpr int kMaxUnpaired = 16;
  static constexpr int kMaxConnections = 64;
  static constexpr int kHelloDeadlineMs = 5000;
  // A refused or dismissed Origin is not asked about again within this time;
  // the same refusal is logged once in it, with a count of the repeats.
  static constexpr int kQuietMs = 60 * 1000;

  explicit WebBridge(ControlGetter control, QObject *parent = nullptr);
  ~WebBridge() override;

  // Listens on 127.0.0.1 only; port 0 picks a free one.
  bool listen(quint16 port, QString *error = nullptr);
  quint16 port() const;
  void setAllowedOrigins(const QStringList &origins) { m_allowed = origins; }
  QStringList allowedOrigins() const { return m_allowed; }
  // The Origins of the bridge's own pages (always allowed).
  QStringList ownOrigins() const;

  // One event of the control, pushed to every paired page. Only the call
  // events (OnRX730_*) go out; the form's own events stay in the program.
  void relayEvent(com::DISPID id, const com::DispParams &params);

  // Closes the connections of a revoked Origin.
  void disconnectOrigin(const QString &origin);

  int pagesConnected() const { return int(m_pages.size()); }
  int pagesPaired() const;
  // Connections open on the port: pages, HTTP requests and handshakes.
  int connectionsOpen();

 signals:
  // A line for the host's event pane (also written to the daily log).
  void logLine(const QString &text);
  void pairingsChanged();

 private:
  struct Page {
    QString origin;
    bool paired = false;
    bool awaitingApproval = false;
    QString tokenHash;  // while awaiting approval
  };
  struct Request {
    QPointer<QWebSocket> socket;
    QJsonObject message;
  };

  void onTcpConnection();
  void routeConnection(QTcpSocket *socket);
  void serveHttp(QTcpSocket *socket, const QByteArray &head);
  void onOriginCheck(QWebSocketCorsAuthenticator *auth);
  void onWebSocket();
  void onText(QWebSocket *socket, const QString &text);
  void onHello(QWebSocket *socket, Page &page, const QJsonObject &m);
  void askApproval(QPointer<QWebSocket> socket);
  void markReady(QWebSocket *socket, Page &page);
  void runQueue();
  void run(QWebSocket *socket, const QJsonObject &m);
  void runMethod(QWebSocket *socket, const QJsonValue &id, const QString &name,
                 const QJsonValue &args);
  void runProperty(QWebSocket *socket, const QJsonValue &id, bool put, const QJsonObject &m);
  void send(QWebSocket *socket, const QJsonObject &m);
  void sendError(QWebSocket *socket, const QJsonValue &id, const QString &code,
                 const QString &message);
  void refuse(QWebSocket *socket, const QString &origin, const QString &why, const QString &code);
  void logRefusal(const QString &origin, const QString &why);
  // Declined Origins whose quiet time is over may be asked about again.
  void forgetDeclined();
  void acceptAgain();
  int askAgent(QPointer<QWebSocket> socket, const QString &origin);
  void log(const QString &text);

  ControlGetter m_control;
  QTcpServer *m_tcp = nullptr;
  QWebSocketServer *m_ws = nullptr;
  QStringList m_allowed;
  QHash<QWebSocket *, Page> m_pages;
  QQueue<Request> m_queue;
  bool m_running = false;
  bool m_prompting = false;
  // Every connection accepted, until its socket is closed.
  QList<QPointer<QTcpSocket>> m_sockets;
  int m_helloMs = kHelloDeadlineMs;
  int m_quietMs = kQuietMs;
  RefusalLog *m_refusals = nullptr;
  QHash<QString, QDeadlineTimer> m_declined;  // Origin -> may ask again after
};

}  // namespace qv::host
