/*
 * Serves the control to local web pages on one loopback port: each TCP connection is peeked at and
 * either handed to the WebSocket server or answered as a plain GET for the demo files. A WebSocket
 * must come from an allowed or own Origin and then send a hello with a token; a known Origin's
 * token is checked against its stored SHA-256 hash, and an unknown Origin is put to the agent and
 * stored on approval. Paired pages send call, get and put requests, which are queued and run one
 * at a time against the control, and they receive control events in the relayed range. Refusals go
 * through a rate-limited log, and a declined Origin is turned away until its deadline passes.
 */
#include "host/web/WebBridge.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>
#include <QApplication>

#include "common/uUtil.h"
#include "control/Quorvane_OCX_TLB.h"
#include "platform/com/client.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace qv::host {

using namespace qv::com;
using registry::Root;

namespace {

const QString KEY = QStringLiteral("SOFTWARE\\Quorvane\\WebBridge");
QString pairingsKey() {
  return KEY + QStringLiteral("\\Pairings");
}

// Methods and properties a page may use: the host's contract, not the
// form's standard properties.
const QStringList METHODS = {QStringLiteral("Agent_Init"), QStringLiteral("Agent_Login"),
                             QStringLiteral("Agent_Logout"), QStringLiteral("Make_Call")};
// Only these names are reachable from a page; run and runProperty check against these lists before
// looking up member info.
const QStringList PROPERTIES = {QStringLiteral("Property1")};

// A head larger than this that still lacks its blank line ends the connection.
constexpr qint64 kMaxHttpHead = 8 * 1024;
// Bounds both the time a raw TCP connection has to send its head and the WebSocket handshake.
constexpr int kHandshakeMs = 5000;
// A refused page that does not answer the close is cut off after this.
constexpr int kCloseGraceMs = 1000;

// The range is inclusive; events in it are relayed and listed in the ready message, all others
// stay in the host.
bool isRelayedEvent(DISPID id) {
  return id >= dispid::OnRX730_Connect && id <= dispid::OnRX730_Popup;
}

// Header values come from the peer: one short printable line in the log.
QString printable(const QString &s) {
  QString out;
  for (const QChar c : s.left(200)) out += c.isPrint() ? c : QChar(u'?');
  return out;
}

// Only this hex digest is stored; a hello is matched by comparing digests, never the token itself.
QString tokenHash(const QString &token) {
  return QString::fromLatin1(
      QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

int envMs(const char *name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  // Unset, unparsable, zero or negative values all give the fallback, so QV_WEB_HELLO_MS=0 keeps
  // the default.
  return ok && v > 0 ? v : fallback;
}

QString originSubject(const QString &origin) {
  return QStringLiteral("Origin \"%1\"").arg(printable(origin));
}

QByteArray resource(const QString &name) {
  QFile f(QStringLiteral(":/web/") + name);
  // A file missing from the resources gives an empty body.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString webBridgeKey() {
  return KEY;
}

quint16 webBridgePort() {
  const auto v = registry::read(Root::CurrentUser, KEY, QStringLiteral("Port"));
  // Only a DWORD from 1 to 65535 is taken; any other type or value, or none, gives the default
  // port.
  if (v && v->type == registry::Type::Dword && v->dword > 0 && v->dword < 65536)
    return quint16(v->dword);
  return kWebBridgeDefaultPort;
}

QStringList webBridgeAllowedOrigins() {
  const auto v = registry::read(Root::CurrentUser, KEY, QStringLiteral("AllowedOrigins"));
  if (!v || v->type != registry::Type::String) return {};
  // The same separator rule as --web-origins, so "a, b c" gives three Origins.
  return v->text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

QStringList pairedOrigins() {
  // Each pairing is one value under the Pairings key, named by its Origin and holding the token
  // hash.
  return registry::valueNames(Root::CurrentUser, pairingsKey());
}

bool unpairOrigin(const QString &origin) {
  return registry::deleteValue(Root::CurrentUser, pairingsKey(), origin);
}

WebBridge::WebBridge(ControlGetter control, QObject *parent)
    : QObject(parent), m_control(std::move(control)) {
  m_tcp = new QTcpServer(this);
  m_ws = new QWebSocketServer(QStringLiteral("quorvane"), QWebSocketServer::NonSecureMode, this);
  m_ws->setHandshakeTimeout(std::chrono::milliseconds(kHandshakeMs));
  m_helloMs = envMs("QV_WEB_HELLO_MS", kHelloDeadlineMs);
  m_quietMs = envMs("QV_WEB_QUIET_MS", kQuietMs);
  // A first refusal line gets the count of earlier repeats appended, and a Repeats line reports
  // how many came within the quiet window; with m_quietMs 30000 it reads "(12 times more in the
  // last 30 s)".
  m_refusals = new RefusalLog(
      [this](RefusalLog::Line line, const QString &subject, const QString &why, int repeats) {
        QString text = QStringLiteral("refused %1: %2").arg(subject, why);
        if (line == RefusalLog::Line::Repeats)
          text += QStringLiteral(" (%1 times more in the last %2 s)")
                      .arg(repeats)
                      .arg(m_quietMs / 1000.0);
        else if (repeats > 0)
          text += QStringLiteral(" (and %1 times more before)").arg(repeats);
        log(text);
      },
      QStringLiteral("other Origins"), m_quietMs, this);
  // Each flush also drops expired declined Origins, so that map does not keep growing.
  m_refusals->setOnFlushed([this] { forgetDeclined(); });
  connect(m_tcp, &QTcpServer::newConnection, this, &WebBridge::onTcpConnection);
  // Out of descriptors the server stops accepting; it tries again shortly.
  connect(m_tcp, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    logRefusal(QStringLiteral("a connection"), m_tcp->errorString());
    m_tcp->pauseAccepting();
    // Accepting stays paused for one second, which gives closing sockets time to free descriptors.
    QTimer::singleShot(1000, this, &WebBridge::acceptAgain);
  });
  connect(m_ws, &QWebSocketServer::originAuthenticationRequired, this, &WebBridge::onOriginCheck);
  connect(m_ws, &QWebSocketServer::newConnection, this, &WebBridge::onWebSocket);
}

WebBridge::~WebBridge() {
  // Each socket is disconnected from this object first, so the disconnected signal that abort
  // raises does not reach slots that touch m_pages during destruction.
  for (QWebSocket *s : m_pages.keys()) {
    s->disconnect(this);
    s->abort();
  }
}

int WebBridge::connectionsOpen() {
  // A null QPointer means the socket was deleted; pruning those and unconnected ones leaves only
  // live connections, whether routed or not.
  m_sockets.removeIf([](const QPointer<QTcpSocket> &s) {
    return !s || s->state() == QAbstractSocket::UnconnectedState;
  });
  return int(m_sockets.size());
}

void WebBridge::acceptAgain() {
  m_tcp->resumeAccepting();
}

bool WebBridge::listen(quint16 port, QString *error) {
  if (m_tcp->listen(QHostAddress::LocalHost, port)) {
    log(QStringLiteral("listening on 127.0.0.1:%1").arg(m_tcp->serverPort()));
    return true;
  }
  if (error) *error = m_tcp->errorString();
  log(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_tcp->errorString()));
  return false;
}

quint16 WebBridge::port() const {
  return m_tcp->serverPort();
}

QStringList WebBridge::ownOrigins() const {
  return {QStringLiteral("http://127.0.0.1:%1").arg(port()),
          QStringLiteral("http://localhost:%1").arg(port())};
}

int WebBridge::pagesPaired() const {
  int n = 0;
  for (const Page &p : m_pages)
    if (p.paired) ++n;
  return n;
}

void WebBridge::disconnectOrigin(const QString &origin) {
  const QList<QWebSocket *> sockets = m_pages.keys();
  for (QWebSocket *s : sockets)
    if (m_pages.contains(s) && m_pages[s].origin == origin) {
      m_pages[s].paired = false;
      s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("revoked"));
    }
  log(QStringLiteral("pairing of Origin \"%1\" revoked").arg(printable(origin)));
}

void WebBridge::log(const QString &text) {
  const QString line = QStringLiteral("[WebBridge] ") + text;
  Log_Write(0, line);
  emit logLine(line);
}

// --- one port, two protocols ----------------------------------------------------------

// Each refusal is logged once per its window, with the number of repeats
// when the window ends: a flood cannot grow the log.
void WebBridge::logRefusal(const QString &subject, const QString &why) {
  m_refusals->refuse(subject, why);
}

void WebBridge::forgetDeclined() {
  for (auto it = m_declined.begin(); it != m_declined.end();)
    it = it->hasExpired() ? m_declined.erase(it) : std::next(it);
}

void WebBridge::onTcpConnection() {
  while (QTcpSocket *s = m_tcp->nextPendingConnection()) {
    const int open = connectionsOpen();
    // Unpaired counts every live connection without a paired page, including those still sending
    // their head or handshake.
    const int unpaired = open - pagesPaired();
    if (open >= kMaxConnections || unpaired >= kMaxUnpaired) {
      logRefusal(QStringLiteral("a connection"),
                 open >= kMaxConnections
                     ? QStringLiteral("%1 connections are open").arg(kMaxConnections)
                     : QStringLiteral("%1 connections are not paired yet").arg(kMaxUnpaired));
      s->abort();
      s->deleteLater();
      continue;
    }
    m_sockets.append(s);
    // The timer is a child of the socket, so it goes with it; routeConnection deletes it once a
    // complete head arrives.
    auto *timer = new QTimer(s);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, s, [s] { s->abort(); });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QTcpSocket::readyRead, this, [this, s] { routeConnection(s); });
    timer->start(kHandshakeMs);
    // Bytes already buffered are routed at once instead of waiting for another readyRead.
    if (s->bytesAvailable() > 0) routeConnection(s);
  }
}

// Peeks at the request head: a WebSocket upgrade goes to the WebSocket server
// with its bytes unread, anything else is a plain HTTP request.
void WebBridge::routeConnection(QTcpSocket *s) {
  // Peeking one byte more than the limit tells a head that is too long (abort) from one that is
  // still arriving (wait).
  const QByteArray head = s->peek(kMaxHttpHead + 1);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > kMaxHttpHead) s->abort();
    return;
  }
  // Once routed, the socket drops this object's readyRead slot and its head timer, so neither
  // fires again.
  s->disconnect(this);
  for (QTimer *t : s->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) t->deleteLater();
  const QByteArray lower = head.left(end).toLower();
  if (QRegularExpression(QStringLiteral("\r\nupgrade:[ \t]*websocket"))
          .match(QString::fromLatin1(lower))
          .hasMatch()) {
    // The WebSocket server takes over the socket, so the self-delete on disconnect is removed and
    // only the server's handling remains.
    QObject::disconnect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    m_ws->handleConnection(s);
    // The head is already buffered: no further readyRead would announce it.
    QMetaObject::invokeMethod(
        s, [s] { emit s->readyRead(); }, Qt::QueuedConnection);
    return;
  }
  // Consumes the head and its blank line; any body stays unread.
  s->read(end + 4);
  serveHttp(s, head.left(end));
}

void WebBridge::serveHttp(QTcpSocket *s, const QByteArray &head) {
  // Only the request line is split on spaces: "GET /x?y HTTP/1.1" gives three parts, while any
  // other count or a method other than GET gets 405.
  const QList<QByteArray> request = head.split('\r').first().split(' ');
  QByteArray status = "404 Not Found", type = "text/plain; charset=utf-8", body = "not found\n";
  if (request.size() != 3 || request[0] != "GET") {
    status = "405 Method Not Allowed";
    body = "GET only\n";
  } else {
    // The query string is dropped, so "/?v=2" serves the demo page.
    const QByteArray path = request[1].split('?').first();
    if (path == "/" || path == "/demo.html") {
      type = "text/html; charset=utf-8";
      body = resource(QStringLiteral("demo.html"));
      status = "200 OK";
    } else if (path == "/quorvane-bridge.js") {
      type = "text/javascript; charset=utf-8";
      body = resource(QStringLiteral("quorvane-bridge.js"));
      status = "200 OK";
    }
  }
  // Every HTTP exchange ends after one reply; the socket deletes itself when the disconnect
  // completes.
  QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
                     "\r\nConnection: close\r\n\r\n" +
                     body;
  s->write(reply);
  s->disconnectFromHost();
}

// --- admission ---------------------------------------------------------------------------

void WebBridge::onOriginCheck(QWebSocketCorsAuthenticator *auth) {
  const QString origin = auth->origin();
  const bool ok =
      !origin.isEmpty() && (m_allowed.contains(origin) || ownOrigins().contains(origin));
  auth->setAllowed(ok);
  if (!ok) logRefusal(originSubject(origin), QStringLiteral("not on the allowed list"));
}

void WebBridge::onWebSocket() {
  while (QWebSocket *s = m_ws->nextPendingConnection()) {
    s->setParent(this);
    // Frames and messages over the limit are rejected by the socket before any text reaches
    // onText.
    s->setMaxAllowedIncomingFrameSize(quint64(kHardFrameLimit));
    s->setMaxAllowedIncomingMessageSize(quint64(kHardFrameLimit));
    Page page;
    page.origin = s->origin();
    // Every accepted socket gets a page entry, unpaired, with the Origin already checked in
    // onOriginCheck.
    m_pages.insert(s, page);
    // The page module says hello at once; a connection that stays silent is
    // only holding a descriptor.
    QTimer::singleShot(m_helloMs, s, [this, s] {
      if (!m_pages.contains(s)) return;
      const Page &p = m_pages[s];
      if (!p.paired && !p.awaitingApproval)
        refuse(s, p.origin, QStringLiteral("no hello within %1 ms").arg(m_helloMs),
               QStringLiteral("not-paired"));
    });
    connect(s, &QWebSocket::textMessageReceived, this,
            [this, s](const QString &text) { onText(s, text); });
    // Binary frames from an unpaired page close it like any other early request; a paired page
    // only gets an error.
    connect(s, &QWebSocket::binaryMessageReceived, this, [this, s](const QByteArray &) {
      if (!m_pages.contains(s)) return;
      Page &page = m_pages[s];
      if (!page.paired)
        refuse(s, page.origin, QStringLiteral("a request before pairing"),
               QStringLiteral("not-paired"));
      else
        sendError(s, QJsonValue::Null, QStringLiteral("bad-frame"),
                  QStringLiteral("binary frames are not accepted"));
    });
    // Removing the entry makes every later lookup by this pointer fail, which is how queued
    // replies and prompts learn the page left.
    connect(s, &QWebSocket::disconnected, this, [this, s] {
      m_pages.remove(s);
      s->deleteLater();
    });
  }
}

void WebBridge::refuse(QWebSocket *s, const QString &origin, const QString &why,
                       const QString &code) {
  // The refusal is logged even when the page is gone; for a live page the error goes out before
  // the close, and clearing paired stops queued requests and events at once.
  logRefusal(originSubject(origin), why);
  if (!m_pages.contains(s)) return;
  sendError(s, QJsonValue::Null, code, why);
  m_pages[s].paired = false;
  s->close(QWebSocketProtocol::CloseCodePolicyViolated, code);
  // A peer that never answers the close would keep its descriptor.
  QTimer::singleShot(kCloseGraceMs, s, [s] { s->abort(); });
}

void WebBridge::onText(QWebSocket *s, const QString &text) {
  if (!m_pages.contains(s)) return;
  Page &page = m_pages[s];
  // Size is checked before parsing, so an oversized message is never handed to the JSON parser.
  if (text.toUtf8().size() > kMaxRequestBytes) {
    if (!page.paired)
      refuse(s, page.origin, QStringLiteral("a request before pairing"),
             QStringLiteral("not-paired"));
    else
      sendError(s, QJsonValue::Null, QStringLiteral("too-large"),
                QStringLiteral("a request may hold at most %1 bytes").arg(kMaxRequestBytes));
    return;
  }
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  const QJsonObject m = doc.object();
  const QString type = m.value(QStringLiteral("type")).toString();
  // Before pairing only one well-formed hello is accepted; a second hello while the agent is being
  // asked, or anything else, closes the page.
  if (!page.paired) {
    if (err.error == QJsonParseError::NoError && doc.isObject() && type == QLatin1String("hello") &&
        !page.awaitingApproval)
      onHello(s, page, m);
    else
      refuse(s, page.origin, QStringLiteral("a request before pairing"),
             QStringLiteral("not-paired"));
    return;
  }
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    sendError(s, QJsonValue::Null, QStringLiteral("bad-json"),
              QStringLiteral("one JSON object per message"));
    return;
  }
  // Queued with its socket so that runQueue can skip requests whose page has left or lost its
  // pairing.
  m_queue.enqueue({s, m});
  // Not from inside the socket's signal: a method may run an event loop in
  // which the page goes and its socket is freed.
  QMetaObject::invokeMethod(this, &WebBridge::runQueue, Qt::QueuedConnection);
}

void WebBridge::onHello(QWebSocket *s, Page &page, const QJsonObject &m) {
  // A token is 16 to 256 letters, digits, '_' or '-'.
  static const QRegularExpression tokenForm(QStringLiteral("^[A-Za-z0-9_-]{16,256}$"));
  const QJsonValue token = m.value(QStringLiteral("token"));
  if (!token.isString() || !tokenForm.match(token.toString()).hasMatch()) {
    refuse(s, page.origin, QStringLiteral("no pairing token"), QStringLiteral("token-refused"));
    return;
  }
  const QString hash = tokenHash(token.toString());
  const auto stored = registry::read(Root::CurrentUser, pairingsKey(), page.origin);
  // A stored Origin is never prompted for again: its hash must match exactly, and a value of
  // another type is refused.
  if (stored) {
    if (stored->type != registry::Type::String || stored->text != hash) {
      refuse(s, page.origin, QStringLiteral("wrong pairing token"),
             QStringLiteral("token-refused"));
      return;
    }
    markReady(s, page);
    return;
  }
  // An Origin the agent refused stays refused until its deadline passes; the entry is removed
  // later by forgetDeclined.
  const auto declined = m_declined.constFind(page.origin);
  if (declined != m_declined.cend() && !declined->hasExpired()) {
    refuse(s, page.origin, QStringLiteral("the agent declined this Origin a moment ago"),
           QStringLiteral("token-refused"));
    return;
  }
  // Only one approval prompt exists at a time; a second new page is refused with pairing-busy
  // rather than queued.
  if (m_prompting) {
    refuse(s, page.origin, QStringLiteral("another page is waiting for approval"),
           QStringLiteral("pairing-busy"));
    return;
  }
  // awaitingApproval keeps the hello deadline from refusing the page and blocks further hellos;
  // the hash is kept until the agent answers.
  page.awaitingApproval = true;
  page.tokenHash = hash;
  send(s, QJsonObject{{"type", "pairing"}});
  // Asked from a zero timer instead of inside the socket's message signal, and through a QPointer,
  // because the page may leave before the prompt runs.
  QTimer::singleShot(0, this, [this, p = QPointer<QWebSocket>(s)] { askApproval(p); });
}

// The ready message tells the page which methods, properties and events it may use.
void WebBridge::markReady(QWebSocket *s, Page &page) {
  page.paired = true;
  log(QStringLiteral("page of Origin \"%1\" connected").arg(printable(page.origin)));
  QJsonObject ready{{"type", "ready"}, {"origin", page.origin}};
  ready.insert(QStringLiteral("methods"), QJsonArray::fromStringList(METHODS));
  ready.insert(QStringLiteral("properties"), QJsonArray::fromStringList(PROPERTIES));
  QStringList events;
  // Only events in the relayed range are announced, matching what relayEvent sends.
  for (const MemberInfo &e : IaxQuorvane_MainEvents_Info().members)
    if (isRelayedEvent(e.dispid)) events << e.name;
  ready.insert(QStringLiteral("events"), QJsonArray::fromStringList(events));
  send(s, ready);
}

// The agent approves a new page in this program's window, never in the page.
void WebBridge::askApproval(QPointer<QWebSocket> s) {
  // The page may have left or started closing between the hello and this turn of the event loop.
  if (!s || !m_pages.contains(s) || s->state() != QAbstractSocket::ConnectedState) return;
  const QString origin = m_pages[s].origin;
  // m_prompting spans the modal loop in askAgent, during which other new pages are turned away.
  m_prompting = true;
  const int answer = askAgent(s, origin);
  m_prompting = false;
  // The modal loop may have freed the socket, so the QPointer and the page entry are checked again
  // before use.
  if (!s || !m_pages.contains(s)) {
    log(QStringLiteral("page of Origin \"%1\" left before the agent answered")
            .arg(printable(origin)));
    return;
  }
  Page &page = m_pages[s];
  page.awaitingApproval = false;
  if (answer != IDYES) {
    // A refusal blocks the Origin for m_quietMs, the same span as the refusal log's window.
    m_declined[origin] = QDeadlineTimer(m_quietMs);
    refuse(s, origin, QStringLiteral("the agent did not approve the page"),
           QStringLiteral("token-refused"));
    return;
  }
  // The Origin is paired from now on: the hash is stored under its name, and pairingsChanged lets
  // the panel reload.
  registry::writeString(Root::CurrentUser, pairingsKey(), origin, page.tokenHash);
  log(QStringLiteral("paired Origin \"%1\"").arg(printable(origin)));
  page.tokenHash.clear();
  emit pairingsChanged();
  markReady(s, page);
}

// The question has no default button and no key that answers yes: a key
// pressed while the agent types elsewhere must not pair a page. It closes
// when the page goes away.
int WebBridge::askAgent(QPointer<QWebSocket> s, const QString &origin) {
  const QString text = QStringLiteral(
                           "웹 페이지 %1 에서 상담 컨트롤에 연결하려고 합니다.\n"
                           "이 페이지가 로그인, 전화걸기 등을 하도록 허용하시겠습니까?")
                           .arg(printable(origin));
  const QString caption = QStringLiteral("웹 페이지 연결");
  // When a responder is set, it answers in place of the dialog.
  if (messageBoxResponderSet()) return messageBox(text, caption, MB_YESNO | MB_ICONQUESTION);
  const QString platform = QGuiApplication::platformName();
  // Without a widget application or a visible display no dialog can be shown, and the page is
  // refused.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
      platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return IDNO;  // nobody to ask
  QMessageBox box;
  box.setObjectName(QStringLiteral("webPairingBox"));
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(caption);
  box.setText(text);
  // Action role: the button box makes its first accept button the default.
  QPushButton *allow = box.addButton(QStringLiteral("허용"), QMessageBox::ActionRole);
  QPushButton *deny = box.addButton(QStringLiteral("거부"), QMessageBox::RejectRole);
  allow->setObjectName(QStringLiteral("bAllow"));
  deny->setObjectName(QStringLiteral("bDeny"));
  // No button is default, auto-default or focusable, so Enter or Space cannot choose either one.
  for (QPushButton *b : {allow, deny}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  // Escape denies; there is no key that allows.
  box.setEscapeButton(deny);
  box.setWindowModality(Qt::ApplicationModal);
  if (s) {
    // The dialog closes as rejected when the page disconnects or its socket is destroyed.
    connect(s.data(), &QWebSocket::disconnected, &box, [&box] { box.done(QDialog::Rejected); });
    connect(s.data(), &QObject::destroyed, &box, [&box] { box.done(QDialog::Rejected); });
  }
  box.exec();
  // IDYES only when Allow was clicked and the page still exists; any other way of closing gives
  // IDNO.
  return box.clickedButton() == allow && s ? IDYES : IDNO;
}

// --- requests -------------------------------------------------------------------------------

// Requests run one at a time, in arrival order, on this (the UI) thread: a
// method that runs an event loop (a message box) cannot start another.
void WebBridge::runQueue() {
  // A method that runs an event loop can post another runQueue; the guard makes that call return,
  // and the outer loop takes up the new request.
  if (m_running) return;
  m_running = true;
  while (!m_queue.isEmpty()) {
    const Request r = m_queue.dequeue();
    // A request runs only while its socket is still set and its page is paired.
    if (r.socket && m_pages.value(r.socket).paired) run(r.socket, r.message);
  }
  m_running = false;
}

void WebBridge::run(QWebSocket *s, const QJsonObject &m) {
  const QJsonValue id = m.value(QStringLiteral("id"));
  // The id is echoed in the reply so the page can match answers; a bad id gets a null id instead.
  if (!id.isDouble() && !id.isString()) {
    sendError(s, QJsonValue::Null, QStringLiteral("bad-request"),
              QStringLiteral("\"id\" must be a number or a string"));
    return;
  }
  const QString type = m.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("call")) {
    const QJsonValue method = m.value(QStringLiteral("method"));
    // Names outside METHODS are refused before any lookup, so info below is found for every name
    // that passes.
    if (!method.isString() || !METHODS.contains(method.toString())) {
      sendError(s, id, QStringLiteral("unknown-method"),
                QStringLiteral("methods: ") + METHODS.join(QStringLiteral(", ")));
      return;
    }
    runMethod(s, id, method.toString(), m.value(QStringLiteral("args")));
  } else if (type == QLatin1String("get") || type == QLatin1String("put")) {
    runProperty(s, id, type == QLatin1String("put"), m);
  } else {
    sendError(s, id, QStringLiteral("bad-request"),
              QStringLiteral("\"type\" must be \"call\", \"get\" or \"put\""));
  }
}

void WebBridge::runMethod(QWebSocket *s, const QJsonValue &id, const QString &name,
                          const QJsonValue &argsValue) {
  const MemberInfo *info = IaxQuorvane_Main_Info().member(name);
  if (!argsValue.isUndefined() && !argsValue.isObject()) {
    sendError(s, id, QStringLiteral("bad-argument"), QStringLiteral("\"args\" must be an object"));
    return;
  }
  const QJsonObject args = argsValue.toObject();
  QStringList inNames;
  // The allowed argument names are the method's In parameters.
  for (const ParamInfo &p : info->params)
    if (p.dir == ParamDir::In) inNames << p.name;
  // Any extra key is refused, e.g. {"number":"1","x":"2"} for a method without "x".
  for (auto it = args.begin(); it != args.end(); ++it)
    if (!inNames.contains(it.key())) {
      sendError(s, id, QStringLiteral("bad-argument"),
                QStringLiteral("%1 takes no argument \"%2\"").arg(name, printable(it.key())));
      return;
    }
  DispParams params;
  // Parameters are built in declared order; each non-In slot gets Variant::ref(0) to receive
  // output, and every In parameter must be given as a string, so a missing one is refused too.
  for (const ParamInfo &p : info->params) {
    if (p.dir != ParamDir::In) {
      params.append(Variant::ref(0));
      continue;
    }
    const QJsonValue v = args.value(p.name);
    if (!v.isString()) {
      sendError(s, id, QStringLiteral("bad-argument"),
                QStringLiteral("%1: \"%2\" must be a string").arg(name, p.name));
      return;
    }
    params.append(Variant(v.toString()));
  }
  // The getter may create the control here, and null means it could not be created.
  IDispatch *control = m_control ? m_control() : nullptr;
  if (!control) {
    sendError(s, id, QStringLiteral("no-control"), QStringLiteral("the control is not created"));
    return;
  }
  // The method may run event loops (a message box) in which the page can go
  // and its socket be freed.
  const QPointer<QWebSocket> page(s);
  // The Origin is read before the call, because the page entry may be gone afterwards.
  const QString origin = m_pages.value(s).origin;
  const HRESULT r = invokeMethod(control, info->dispid, params);
  QJsonObject reply{{"type", "result"}, {"id", id}, {"method", name}, {"ok", SUCCEEDED(r)}};
  QString line = name + QStringLiteral(" from \"") + printable(origin) + '"';
  if (FAILED(r)) {
    reply.insert(QStringLiteral("hr"), hresultText(r));
    line += QStringLiteral(" failed hr=") + hresultText(r);
  } else {
    QJsonObject out;
    for (qsizetype i = 0; i < info->params.size(); ++i)
      if (info->params[i].dir != ParamDir::In) {
        // Output parameters are read back from the same slots and reported as integers in both the
        // reply and the log line.
        out.insert(info->params[i].name, params[i].value.toInt());
        line += QStringLiteral(" %1=%2").arg(info->params[i].name).arg(params[i].value.toInt());
      }
    reply.insert(QStringLiteral("out"), out);
  }
  // The call is still logged when its page left during it; only the reply is dropped.
  if (!page || !m_pages.contains(page)) {
    log(line + QStringLiteral("; the page has gone, the reply is dropped"));
    return;
  }
  log(line);
  send(page, reply);
}

void WebBridge::runProperty(QWebSocket *s, const QJsonValue &id, bool put, const QJsonObject &m) {
  const QJsonValue name = m.value(QStringLiteral("name"));
  if (!name.isString() || !PROPERTIES.contains(name.toString())) {
    sendError(s, id, QStringLiteral("unknown-property"),
              QStringLiteral("properties: ") + PROPERTIES.join(QStringLiteral(", ")));
    return;
  }
  const MemberInfo *info = IaxQuorvane_Main_Info().member(name.toString());
  const QJsonValue value = m.value(QStringLiteral("value"));
  if (put) {
    const double d = value.toDouble();
    // The value must be a whole JSON number within 32 bits: 7 passes, while 7.5, "7" and
    // 3000000000 fail.
    if (!value.isDouble() || d != double(qint64(d)) || d < INT32_MIN || d > INT32_MAX) {
      sendError(s, id, QStringLiteral("bad-argument"),
                QStringLiteral("%1 takes a 32-bit integer").arg(info->name));
      return;
    }
  }
  IDispatch *control = m_control ? m_control() : nullptr;
  if (!control) {
    sendError(s, id, QStringLiteral("no-control"), QStringLiteral("the control is not created"));
    return;
  }
  QVariant got;
  const QPointer<QWebSocket> page(s);
  // The page is held by a QPointer across the call, as in runMethod, because the control may run
  // an event loop.
  const HRESULT r = put ? putProperty(control, info->dispid, int(value.toDouble()))
                        : getProperty(control, info->dispid, &got);
  QJsonObject reply{{"type", "result"}, {"id", id}, {"name", info->name}, {"ok", SUCCEEDED(r)}};
  if (FAILED(r))
    reply.insert(QStringLiteral("hr"), hresultText(r));
  else if (!put)
    reply.insert(QStringLiteral("value"),
                 got.isValid() ? QJsonValue::fromVariant(got) : QJsonValue(QJsonValue::Null));
  if (!page || !m_pages.contains(page)) return;  // the page has gone
  send(page, reply);
}

// --- out ----------------------------------------------------------------------------------------

void WebBridge::send(QWebSocket *s, const QJsonObject &m) {
  // Only sockets with a page entry are written to, so a refused or departed page receives nothing
  // more.
  if (!s || !m_pages.contains(s)) return;
  s->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
}

void WebBridge::sendError(QWebSocket *s, const QJsonValue &id, const QString &code,
                          const QString &message) {
  send(s, QJsonObject{{"type", "error"}, {"id", id}, {"code", code}, {"message", message}});
}

void WebBridge::relayEvent(DISPID id, const DispParams &params) {
  if (!isRelayedEvent(id)) return;
  const MemberInfo *info = IaxQuorvane_MainEvents_Info().member(id);
  if (!info) return;
  QJsonObject args;
  // Arguments are named by position, up to the shorter of the two lists; strings stay strings and
  // every other value is sent as an integer.
  for (qsizetype i = 0; i < params.size() && i < info->params.size(); ++i) {
    const QVariant &v = params[i].value;
    args.insert(info->params[i].name, v.typeId() == QMetaType::QString ? QJsonValue(v.toString())
                                                                       : QJsonValue(v.toInt()));
  }
  const QJsonObject m{{"type", "event"}, {"name", info->name}, {"args", args}};
  // Each paired page receives the same event; unpaired ones and pages waiting for approval get
  // none.
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
    if (it->paired) send(it.key(), m);
}

}  // namespace qv::host
