/*
 * Runs the call-server bridge on the local host. A worker thread owns the listener (Hub) and one
 * TelConnection per partner; each connection reads 77-byte frames, asks Bridge_Request what to do,
 * writes the reply and takes a slot in a fixed table guarded by m_connListLock. Work for the
 * user-interface thread (agent state, console messages, log lines, grid cells) goes through the
 * UiRelay, either blocking with sendMessage or queued with postMessage. The form itself also sends
 * the pending packet by UDP when a flavour's message arrives. Teardown order matters: the stop
 * flag first, then the relay, then the hub on its own thread, then the thread is joined.
 */
#include "links/uTelServer.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>
#include <unistd.h>
#include <functional>
#include <QTime>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "common/uUtil.h"
#include "links/CallServerPacket.h"
#include "links/UiRelay.h"
#include "platform/RefusalLog.h"
#include "platform/textcodec.h"

namespace qv {

namespace {

// Between a connection thread and the relay on the user-interface thread.
constexpr unsigned RELAY_IDLE = WM_USER + 60001;     // -> 1 when the agent is idle
constexpr unsigned RELAY_CONSOLE = WM_USER + 60002;  // wParam: message for the console
constexpr unsigned RELAY_LOG = WM_USER + 60003;      // text: a log line
constexpr unsigned RELAY_GRID = WM_USER + 60004;     // text: company, lParam 1 connected

// Returns the fallback when the variable is unset, not a number or below min. For example, "0"
// with min 1 gives the fallback.
int envInt(const char *name, int fallback, int min) {
  bool ok = false;
  const int v = qEnvironmentVariable(name).toInt(&ok);
  return ok && v >= min ? v : fallback;
}

}  // namespace

TelServerSettings TelServerSettings::fromEnvironment() {
  TelServerSettings s;
  s.port = Env_Port("QV_BRIDGE_PORT", TEL_SERVER_PORT);
  // An explicit "0" sets port 0 whatever Env_Port returned, so listen binds any free port and
  // serverPort reports the one chosen.
  if (qEnvironmentVariable("QV_BRIDGE_PORT") == QLatin1String("0")) s.port = 0;
  s.readTimeoutMs = envInt("QV_BRIDGE_READ_TIMEOUT_MS", TEL_SERVER_READ_TIMEOUT_MS, 1);
  return s;
}

class BridgeListener : public QTcpServer {
 public:
  BridgeListener(QObject *parent, std::function<void(qintptr)> accept)
      : QTcpServer(parent), m_accept(std::move(accept)) {}

 protected:
  // The descriptor goes straight to the hub's accept, which builds the socket itself instead of
  // using the server's pending-connection queue.
  void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

 private:
  std::function<void(qintptr)> m_accept;
};

// One partner connection, driven by the worker thread's event loop: reads
// 77-byte frames with the read time-out, answers each, and keeps memory
// bounded in both directions.
class TelConnection : public QObject {
 public:
  TelConnection(TfrmTelServer_MV36 &form, HWND relay, QObject *parent)
      : QObject(parent), f(form), m_relay(relay), m_timer(this) {}

  // Parents the socket to this object and counts the connection live; finish undoes both. The
  // final pump handles bytes that arrived before the signals were connected.
  void start(QTcpSocket *socket, int slot, quint64 id, const QString &ip) {
    s = socket;
    s->setParent(this);
    s->setReadBufferSize(TEL_SERVER_READ_BUFFER);
    s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, TEL_SERVER_SEND_BUFFER);
    m_id = id;
    m_slot = slot;
    ++f.m_live;
    log(QStringLiteral("CNT(%1) 연결 from \"%2\"").arg(m_slot).arg(ip));
    m_timer.setSingleShot(true);
    // The read time-out is extended by timeoutPauseMs, and the timer is single-shot so each
    // restart measures afresh.
    m_timer.setInterval(f.m_settings.readTimeoutMs + f.m_settings.timeoutPauseMs);
    connect(&m_timer, &QTimer::timeout, this, &TelConnection::timedOut);
    connect(s, &QTcpSocket::readyRead, this, &TelConnection::pump);
    connect(s, &QTcpSocket::bytesWritten, this, &TelConnection::pump);
    connect(s, &QTcpSocket::disconnected, this, &TelConnection::pump);
    m_timer.start();
    pump();
  }

  // m_destroying keeps finish from scheduling deleteLater on an object already being deleted.
  // Skipping finish when s is null avoids finishing twice.
  ~TelConnection() override {
    m_destroying = true;
    if (s) finish(false);
  }

 private:
  void pump() {
    // flush() in handle() may signal bytesWritten at once: the packet being
    // answered finishes (and the input after it is discarded) first.
    if (!s || m_pumping) return;
    // The guard clears m_pumping on every return path, including the early return on backlog.
    m_pumping = true;
    const auto done = qScopeGuard([this] { m_pumping = false; });
    while (!f.m_stop) {
      // A partner that does not read its replies: nothing more is read from
      // it (and so it is not answered) until it does.
      if (s->bytesToWrite() > TEL_SERVER_WRITE_BACKLOG) {
        // While still connected, the connection waits for bytesWritten to call pump again. Once
        // disconnected it breaks out to finish.
        if (s->state() == QAbstractSocket::ConnectedState) return;
        break;
      }
      if (s->bytesAvailable() <= 0) break;
      if (m_frame.isEmpty()) m_timer.start();  // the packet's time starts with its first byte
      m_frame += s->read(SOCKET_DATA_SIZE - m_frame.size());
      if (m_frame.size() < SOCKET_DATA_SIZE) continue;
      handle(m_frame);
      m_frame.clear();
      s->skip(s->bytesAvailable());  // the rest of the input buffer
      m_timer.start();
    }
    // Closing or a stop request ends the connection here, with byPeer set so the cause is logged.
    if (s->state() != QAbstractSocket::ConnectedState || f.m_stop) finish(true);
  }

  // A silent partner keeps its connection; one that stopped inside a packet
  // holds a slot for nothing and is closed.
  void timedOut() {
    log(QStringLiteral(">>>>>>> Read TimeOut!!!"));
    // An empty frame means the partner is only silent, so the timer restarts and the connection
    // stays.
    if (m_frame.isEmpty()) {
      m_timer.start();
      return;
    }
    log(QStringLiteral(">>>>>>> %1 of %2 bytes, then nothing: connection closed")
            .arg(m_frame.size())
            .arg(SOCKET_DATA_SIZE));
    // Passes false so the socket error is not logged as the partner's own close.
    finish(false);
  }

  void handle(const QByteArray &frame) {
    // Logs the raw frame decoded as CP949, whatever the reply's encoding.
    log(QStringLiteral("READ Data: ") + cp949::toUnicode(frame));
    const HWND relay = m_relay;
    const BridgeDecision d = Bridge_Request(
        frame, f.m_companies, [relay] { return sendMessage(relay, RELAY_IDLE) == 1; });
    if (d.companyKnown) {
      // Records the company in this connection's slot before the grid message, so a later finish
      // can find it and mark it disconnected.
      f.setSlotCompany(m_id, d.companyCode);
      postMessage(m_relay, RELAY_GRID, 0, 1, d.companyCode);
    }
    for (const QString &line : d.logs) log(line);
    if (d.consoleMessage)
      sendMessage(m_relay, RELAY_CONSOLE, WPARAM(d.consoleMessage), d.consoleLParam, d.consoleText);
    if (!d.reply) return;
    log(QStringLiteral("SEND Data: ") + d.replyText);
    // The reply goes out as UTF-8 followed by CR LF.
    s->write(d.replyText.toUtf8() + "\r\n");
    s->flush();
    noteBacklog(s->bytesToWrite());
  }

  // Frees the slot and goes; `byPeer` logs how the connection ended.
  void finish(bool byPeer) {
    // Clearing s first makes any pump reached from the calls below return at once.
    QTcpSocket *sock = s;
    s = nullptr;
    m_timer.stop();
    sock->disconnect(this);
    // On a stop request the end is not logged; the abort happens regardless.
    if (byPeer && !f.m_stop) ended(*sock);
    sock->abort();
    // The company must be read before releaseSlot, which clears the slot it is kept in.
    const QString company = companyOfSlot();
    f.releaseSlot(m_id);
    if (!company.isEmpty()) postMessage(m_relay, RELAY_GRID, 0, 0, company);
    --f.m_live;
    if (!m_destroying) deleteLater();
  }

  void ended(QTcpSocket &sock) {
    switch (sock.error()) {
      case QAbstractSocket::RemoteHostClosedError:
        log(QStringLiteral(">>>>>>EldConnClosedGracefully>> ") + sock.errorString());
        break;
      case QAbstractSocket::UnknownSocketError:
        log(QStringLiteral(">>>>>>> Client disconnected gracefully <<<<<<<<"));
        break;
      default:
        log(QStringLiteral(">>>>>>EIdSocketError>> ") + sock.errorString());
    }
  }

  void noteBacklog(qint64 bytes) {
    qint64 seen = f.m_largestBacklog.load();
    // compare_exchange_weak reloads seen when it fails, so the loop ends once the stored maximum
    // is at least bytes.
    while (bytes > seen && !f.m_largestBacklog.compare_exchange_weak(seen, bytes)) {
    }
  }

  QString companyOfSlot() {
    QMutexLocker lock(&f.m_connListLock);
    // The slot is matched by connection id, not by index, so a slot reused by a newer connection
    // is not mistaken for this one.
    for (const TfrmTelServer_MV36::Slot &sl : f.m_slots)
      if (sl.inUse && sl.connection == m_id) return sl.companyCode;
    return {};
  }

  void log(const QString &text) { f.ShowLogView(m_slot, text); }

  TfrmTelServer_MV36 &f;
  const HWND m_relay;
  QTcpSocket *s = nullptr;
  QTimer m_timer;
  QByteArray m_frame;
  quint64 m_id = 0;
  int m_slot = -1;
  bool m_destroying = false;
  bool m_pumping = false;
};

// Lives on the worker thread: the listener and the connections.
class TfrmTelServer_MV36::Hub : public QObject {
 public:
  Hub(TfrmTelServer_MV36 &form, HWND relay) : f(form), m_relay(relay) {
    // Refusals come in floods: one line a minute, with the count of the rest.
    m_refusals = new RefusalLog(
        [this](RefusalLog::Line, const QString &subject, const QString &why, int repeats) {
          QString line = why;
          if (!subject.isEmpty()) line += QStringLiteral(" from \"%1\"").arg(subject);
          if (repeats) line += QStringLiteral(" (%1회 더)").arg(repeats);
          f.ShowLogView(-1, line);
        },
        QStringLiteral("other peers"), RefusalLog::kWindowMs, this);
  }

  bool listen(int port, int *bound, QString *error) {
    m_server = new BridgeListener(this, [this](qintptr d) { accept(d); });
    m_server->setObjectName(QStringLiteral("IdTCPServer1"));
    // Out of descriptors the server stops accepting; it tries again shortly.
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
      m_refusals->refuse({}, QStringLiteral("accept failed: ") + m_server->errorString());
      // Accepting pauses for one second after each failure, so a lack of descriptors does not spin
      // the loop.
      m_server->pauseAccepting();
      QTimer::singleShot(1000, this, [this] { m_server->resumeAccepting(); });
    });
    // Binds only the local host. bound is 0 on failure, and error is filled either way.
    const bool ok = m_server->listen(QHostAddress::LocalHost, quint16(port));
    *bound = ok ? m_server->serverPort() : 0;
    *error = m_server->errorString();
    return ok;
  }

  ~Hub() override {
    // Connections free their slots as they go.
    for (TelConnection *c : findChildren<TelConnection *>(Qt::FindDirectChildrenOnly)) delete c;
  }

 private:
  void accept(qintptr descriptor) {
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
      ::close(int(descriptor));
      delete socket;
      return;
    }
    const QString ip = socket->peerAddress().toString().left(20);
    // Ids only grow, so a stale id never matches a slot taken again later.
    const quint64 id = f.m_nextConnection++;
    const int slot = f.takeSlot(id, ip);
    if (slot < 0) {
      socket->abort();
      delete socket;
      m_refusals->refuse(ip,
                         QStringLiteral("CNT 거부: %1 슬롯이 모두 사용 중").arg(TEL_SERVER_SLOTS));
      return;
    }
    auto *c = new TelConnection(f, m_relay, this);
    c->start(socket, slot, id, ip);
  }

  TfrmTelServer_MV36 &f;
  const HWND m_relay;
  BridgeListener *m_server = nullptr;
  RefusalLog *m_refusals = nullptr;
};

TfrmTelServer_MV36::TfrmTelServer_MV36(ConsoleState &state, HWND console,
                                       std::vector<TTel_Client> companies, QWidget *owner,
                                       TelServerSettings settings)
    : QWidget(owner, Qt::Window),
      MessageTarget(this),
      m_state(state),
      m_console(console),
      m_companies(std::move(companies)),
      m_settings(settings),
      m_slots(TEL_SERVER_SLOTS) {
  setObjectName(QStringLiteral("frmTelServer_MV36"));
  setWindowTitle(QStringLiteral("콜서버 접속 정보"));
  m_relay = std::make_unique<UiRelay>([this](const Message &m) -> LRESULT {
    switch (m.msg) {
      case RELAY_IDLE:
        return Agent_State_Check() ? 1 : 0;
      case RELAY_CONSOLE:
        // wParam carries the console's message. The console's result is returned to the blocked
        // worker.
        return sendMessage(m_console, unsigned(m.wParam), 0, m.lParam, m.text);
      case RELAY_LOG:
        addLogLine(m.text);
        return 0;
      case RELAY_GRID:
        Ping_Status(m.text, m.lParam ? QStringLiteral("CONNECT") : QStringLiteral("DISCONNECT"));
        return 0;
    }
    return 0;
  });
  // The handle is cached so that worker threads never touch m_relay itself, which the destructor
  // resets.
  m_relayHandle = m_relay->handle();
  FormCreate();
}

TfrmTelServer_MV36::~TfrmTelServer_MV36() {
  // Set first, so that pump loops stop and finish skips the end-of-connection log during teardown.
  m_stop = true;
  // Releases the worker when it waits on the user-interface thread.
  m_relay.reset();
  if (m_worker) {
    Hub *hub = m_hub;
    // The hub is deleted on its own thread, and with it the listener and every connection, before
    // the thread is stopped and joined.
    QMetaObject::invokeMethod(hub, [hub] { delete hub; }, Qt::BlockingQueuedConnection);
    m_worker->quit();
    m_worker->wait();
    delete m_worker;
  }
}

void TfrmTelServer_MV36::FormCreate() {
  resize(400, 300);
  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);

  advCGrid_1 = new QTableWidget(int(m_companies.size()), 3);
  advCGrid_1->setObjectName(QStringLiteral("advCGrid_1"));
  advCGrid_1->setHorizontalHeaderLabels(
      {QStringLiteral("업체코드"), QStringLiteral("업체명"), QString()});
  advCGrid_1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  advCGrid_1->setColumnWidth(0, 89);
  advCGrid_1->setColumnWidth(1, 166);
  advCGrid_1->setColumnWidth(2, 112);
  advCGrid_1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  advCGrid_1->verticalHeader()->hide();
  for (int i = 0; i < int(m_companies.size()); ++i) {
    const TTel_Client &c = m_companies[size_t(i)];
    advCGrid_1->setItem(i, 0, new QTableWidgetItem(c.com_id));
    advCGrid_1->setItem(i, 1, new QTableWidgetItem(c.com_name));
    auto *state =
        new QTableWidgetItem(c.com_status.isEmpty() ? QStringLiteral("미연결") : c.com_status);
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);
    state->setForeground(Qt::red);
    state->setTextAlignment(Qt::AlignCenter);
    advCGrid_1->setItem(i, 2, state);
  }
  PageControl1->addTab(advCGrid_1, QStringLiteral("접속 상태"));

  auto *logPage = new QWidget;
  auto *logLayout = new QVBoxLayout(logPage);
  cbLogView = new QCheckBox(QStringLiteral("로그 보기"));
  cbLogView->setObjectName(QStringLiteral("cbLogView"));
  lbListView_mv36 = new QListWidget;
  lbListView_mv36->setObjectName(QStringLiteral("lbListView_mv36"));
  logLayout->addWidget(cbLogView);
  logLayout->addWidget(lbListView_mv36);
  PageControl1->addTab(logPage, QStringLiteral("로그"));

  IdUDPClient1 = new QUdpSocket(this);
  IdUDPClient1->setObjectName(QStringLiteral("IdUDPClient1"));
  // One thread serves every partner: no thread, and no descriptor beyond
  // its socket, per connection.
  m_worker = new QThread;
  m_worker->setObjectName(QStringLiteral("TelServer"));
  // The thread starts before the hub is moved to it, so the blocking call below has a running
  // event loop.
  m_worker->start();
  m_hub = new Hub(*this, m_relayHandle);
  m_hub->moveToThread(m_worker);
  bool ok = false;
  // Blocking, so ok, m_port and m_serverError are set before FormCreate returns, and capturing ok
  // by reference stays valid.
  QMetaObject::invokeMethod(
      m_hub, [this, &ok] { ok = m_hub->listen(m_settings.port, &m_port, &m_serverError); },
      Qt::BlockingQueuedConnection);
  if (!ok)
    ShowLogView(-1,
                QStringLiteral("콜서버 포트 %1 열기 실패: %2").arg(m_settings.port).arg(m_serverError));
}

int TfrmTelServer_MV36::serverPort() const {
  return m_port;
}

QString TfrmTelServer_MV36::serverError() const {
  return m_serverError;
}

void TfrmTelServer_MV36::showEvent(QShowEvent *e) {
  PageControl1->setCurrentIndex(0);
  QWidget::showEvent(e);
}

LRESULT TfrmTelServer_MV36::wndProc(const Message &m) {
  // Only the flavours' messages act; every message returns 0.
  const int flavour = CallServer_FlavourOfMessage(m.msg);
  if (flavour >= 0) udpSend(flavour);
  return 0;
}

void TfrmTelServer_MV36::udpSend(int flavour) {
  // Sends whatever packet the popup state holds, to the local host at the flavour's port.
  const QString packet = m_state.popup.pendingPacket;
  IdUDPClient1->writeDatagram(CallServer_Datagram(packet), QHostAddress::LocalHost,
                              quint16(CallServer_UdpPort(flavour)));
  Log_Write(0, CallServer_UdpLogLine(flavour, packet));
}

// Takes the first company with that code. name may be null when only presence is asked.
bool TfrmTelServer_MV36::Search_CompanyID(const QString &code, QString *name) const {
  for (const TTel_Client &c : m_companies) {
    if (c.com_id == code) {
      if (name) *name = c.com_name;
      return true;
    }
  }
  return false;
}

void TfrmTelServer_MV36::Ping_Status(const QString &code, const QString &status) {
  for (int i = 0; i < int(m_companies.size()); ++i) {
    if (m_companies[size_t(i)].com_id != code) continue;
    QTableWidgetItem *cell = advCGrid_1->item(i, 2);
    // Any status other than "CONNECT" shows the disconnected text in red.
    const bool on = status == QLatin1String("CONNECT");
    cell->setText(on ? QStringLiteral("연결 중") : QStringLiteral("미연결"));
    cell->setForeground(on ? Qt::blue : Qt::red);
    return;
  }
}

int TfrmTelServer_MV36::GetCurrentConnectIndex(quint64 connection) {
  QMutexLocker lock(&m_connListLock);
  for (int i = 0; i < int(m_slots.size()); ++i)
    if (m_slots[size_t(i)].inUse && m_slots[size_t(i)].connection == connection) return i;
  return -1;
}

bool TfrmTelServer_MV36::Agent_State_Check() const {
  return Agent_State_Idle(m_state.login.ctiState);
}

// The slot argument is ignored. Each line goes to the log file from any thread, but to the list
// only on the user-interface thread, posted there from workers.
void TfrmTelServer_MV36::ShowLogView(int, const QString &text) {
  const QString line = QLatin1Char('[') +
                       QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                       QStringLiteral("] ") + text;
  Log_Write(0, line);
  if (QThread::currentThread() == thread())
    addLogLine(line);
  else
    postMessage(m_relayHandle, RELAY_LOG, 0, 0, line);
}

void TfrmTelServer_MV36::addLogLine(const QString &line) {
  // While hidden or unchecked, lines reach only the log file.
  if (!isVisible() || !cbLogView->isChecked()) return;
  // Past 500 lines the whole list is cleared. The newest line stands at the top.
  if (lbListView_mv36->count() > 500) lbListView_mv36->clear();
  lbListView_mv36->insertItem(0, line);
}

std::vector<TfrmTelServer_MV36::Slot> TfrmTelServer_MV36::connections() const {
  QMutexLocker lock(&m_connListLock);
  std::vector<Slot> out;
  // A copy taken under the lock, so the caller reads it without holding the lock.
  for (const Slot &s : m_slots)
    if (s.inUse) out.push_back(s);
  return out;
}

int TfrmTelServer_MV36::takeSlot(quint64 connection, const QString &ip) {
  QMutexLocker lock(&m_connListLock);
  for (int i = 0; i < int(m_slots.size()); ++i) {
    Slot &s = m_slots[size_t(i)];
    if (s.inUse) continue;
    // Takes the first free slot with the company still unknown; setSlotCompany fills it in once a
    // request names a listed company.
    s = Slot{true, ip, QString(), connection};
    return i;
  }
  return -1;  // all taken: the connection is refused
}

void TfrmTelServer_MV36::releaseSlot(quint64 connection) {
  QMutexLocker lock(&m_connListLock);
  for (Slot &s : m_slots)
    if (s.inUse && s.connection == connection) s = Slot{};
}

void TfrmTelServer_MV36::setSlotCompany(quint64 connection, const QString &code) {
  QMutexLocker lock(&m_connListLock);
  for (Slot &s : m_slots)
    if (s.inUse && s.connection == connection) s.companyCode = code;
}

}  // namespace qv
