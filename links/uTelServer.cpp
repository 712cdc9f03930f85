#include "links/uTelServer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "common/uUtil.h"
#include "links/CallServerPacket.h"
#include "links/UiRelay.h"
#include "platform/textcodec.h"

namespace qv {

namespace {

// Between a connection thread and the relay on the user-interface thread.
constexpr unsigned RELAY_IDLE = WM_USER + 60001;     // -> 1 when the agent is idle
constexpr unsigned RELAY_CONSOLE = WM_USER + 60002;  // wParam: message for the console
constexpr unsigned RELAY_LOG = WM_USER + 60003;      // text: a log line
constexpr unsigned RELAY_GRID = WM_USER + 60004;     // text: company, lParam 1 connected

constexpr int WAIT_SLICE_MS = 100;

int envInt(const char *name, int fallback, int min) {
  bool ok = false;
  const int v = qEnvironmentVariable(name).toInt(&ok);
  return ok && v >= min ? v : fallback;
}

}  // namespace

TelServerSettings TelServerSettings::fromEnvironment() {
  TelServerSettings s;
  s.port = Env_Port("QV_BRIDGE_PORT", TEL_SERVER_PORT);
  if (qEnvironmentVariable("QV_BRIDGE_PORT") == QLatin1String("0")) s.port = 0;
  s.readTimeoutMs = envInt("QV_BRIDGE_READ_TIMEOUT_MS", TEL_SERVER_READ_TIMEOUT_MS, 1);
  return s;
}

class BridgeListener : public QTcpServer {
 public:
  explicit BridgeListener(TfrmTelServer_MV36 *form) : QTcpServer(form), m_form(form) {}

 protected:
  void incomingConnection(qintptr descriptor) override { m_form->IdTCPServer1Connect(descriptor); }

 private:
  TfrmTelServer_MV36 *m_form;
};

// One partner connection on its own thread: reads 77-byte frames with the
// read time-out, answers each, and keeps memory bounded on both directions.
class TfrmTelServer_MV36::Connection {
 public:
  Connection(TfrmTelServer_MV36 &form, qintptr descriptor, HWND relay)
      : f(form), m_descriptor(descriptor), m_relay(relay) {}

  void run() {
    QTcpSocket s;
    if (!s.setSocketDescriptor(m_descriptor)) return;
    s.setReadBufferSize(TEL_SERVER_READ_BUFFER);
    s.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, TEL_SERVER_SEND_BUFFER);
    m_id = f.m_nextConnection++;
    ++f.m_live;
    const QString ip = s.peerAddress().toString().left(20);
    m_slot = f.takeSlot(m_id, ip);
    log(QStringLiteral("CNT(%1) 연결 from \"%2\"").arg(m_slot).arg(ip));
    serve(s);
    s.abort();
    const QString company = companyOfSlot();
    f.releaseSlot(m_id);
    if (!company.isEmpty()) postMessage(m_relay, RELAY_GRID, 0, 0, company);
    --f.m_live;
  }

 private:
  void serve(QTcpSocket &s) {
    QByteArray frame;
    QElapsedTimer waited;
    waited.start();
    while (!f.m_stop) {
      if (s.bytesAvailable() > 0) {
        frame += s.read(SOCKET_DATA_SIZE - frame.size());
        if (frame.size() < SOCKET_DATA_SIZE) continue;
        if (!handle(s, frame)) return;
        frame.clear();
        s.skip(s.bytesAvailable());  // the rest of the input buffer
        waited.restart();
        continue;
      }
      if (s.state() != QAbstractSocket::ConnectedState) {
        ended(s);
        return;
      }
      if (s.waitForReadyRead(WAIT_SLICE_MS)) continue;
      if (s.state() != QAbstractSocket::ConnectedState) {
        if (s.bytesAvailable() > 0) continue;  // the last bytes before the close
        ended(s);
        return;
      }
      if (waited.elapsed() >= f.m_settings.readTimeoutMs) {
        // Bytes already read stay in `frame` and count toward the next 77.
        pause(f.m_settings.timeoutPauseMs);
        log(QStringLiteral(">>>>>>> Read TimeOut!!!"));
        waited.restart();
      }
    }
  }

  // False when the connection has to end.
  bool handle(QTcpSocket &s, const QByteArray &frame) {
    log(QStringLiteral("READ Data: ") + cp949::toUnicode(frame));
    const HWND relay = m_relay;
    const BridgeDecision d = Bridge_Request(
        frame, f.m_companies, [relay] { return sendMessage(relay, RELAY_IDLE) == 1; });
    if (d.companyKnown) {
      f.setSlotCompany(m_id, d.companyCode);
      postMessage(m_relay, RELAY_GRID, 0, 1, d.companyCode);
    }
    for (const QString &line : d.logs) log(line);
    if (d.consoleMessage)
      sendMessage(m_relay, RELAY_CONSOLE, WPARAM(d.consoleMessage), d.consoleLParam, d.consoleText);
    if (!d.reply) return true;
    log(QStringLiteral("SEND Data: ") + d.replyText);
    s.write(d.replyText.toUtf8() + "\r\n");
    s.flush();
    // A partner that does not read its replies holds this thread here, so
    // neither its replies nor its requests pile up.
    noteBacklog(s.bytesToWrite());
    while (s.bytesToWrite() > TEL_SERVER_WRITE_BACKLOG && !f.m_stop) {
      if (s.state() != QAbstractSocket::ConnectedState) {
        ended(s);
        return false;
      }
      s.waitForBytesWritten(WAIT_SLICE_MS);
    }
    return true;
  }

  void ended(QTcpSocket &s) {
    switch (s.error()) {
      case QAbstractSocket::RemoteHostClosedError:
        log(QStringLiteral(">>>>>>EldConnClosedGracefully>> ") + s.errorString());
        break;
      case QAbstractSocket::UnknownSocketError:
        log(QStringLiteral(">>>>>>> Client disconnected gracefully <<<<<<<<"));
        break;
      default:
        log(QStringLiteral(">>>>>>EIdSocketError>> ") + s.errorString());
    }
  }

  void noteBacklog(qint64 bytes) {
    qint64 seen = f.m_largestBacklog.load();
    while (bytes > seen && !f.m_largestBacklog.compare_exchange_weak(seen, bytes)) {
    }
  }

  void pause(int ms) {
    for (int left = ms; left > 0 && !f.m_stop; left -= 20) QThread::msleep(std::min(left, 20));
  }

  QString companyOfSlot() {
    QMutexLocker lock(&f.m_state.connListLock);
    for (const Slot &sl : f.m_slots)
      if (sl.inUse && sl.connection == m_id) return sl.companyCode;
    return {};
  }

  void log(const QString &text) { f.ShowLogView(m_slot, text); }

  TfrmTelServer_MV36 &f;
  const qintptr m_descriptor;
  const HWND m_relay;
  quint64 m_id = 0;
  int m_slot = -1;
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
  m_relayHandle = m_relay->handle();
  FormCreate();
}

TfrmTelServer_MV36::~TfrmTelServer_MV36() {
  m_stop = true;
  if (IdTCPServer1) IdTCPServer1->close();
  // Releases a connection thread that waits on the user-interface thread.
  m_relay.reset();
  for (QThread *t : m_threads) {
    t->wait();
    delete t;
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
  IdTCPServer1 = new BridgeListener(this);
  IdTCPServer1->setObjectName(QStringLiteral("IdTCPServer1"));
  if (!IdTCPServer1->listen(QHostAddress::LocalHost, quint16(m_settings.port)))
    ShowLogView(-1, QStringLiteral("콜서버 포트 %1 열기 실패: %2")
                        .arg(m_settings.port)
                        .arg(IdTCPServer1->errorString()));
}

int TfrmTelServer_MV36::serverPort() const {
  return IdTCPServer1 && IdTCPServer1->isListening() ? IdTCPServer1->serverPort() : 0;
}

QString TfrmTelServer_MV36::serverError() const {
  return IdTCPServer1 ? IdTCPServer1->errorString() : QString();
}

void TfrmTelServer_MV36::showEvent(QShowEvent *e) {
  PageControl1->setCurrentIndex(0);
  QWidget::showEvent(e);
}

LRESULT TfrmTelServer_MV36::wndProc(const Message &m) {
  const int flavour = CallServer_FlavourOfMessage(m.msg);
  if (flavour >= 0) udpSend(flavour);
  return 0;
}

void TfrmTelServer_MV36::udpSend(int flavour) {
  const QString packet = m_state.popup.pendingPacket;
  IdUDPClient1->writeDatagram(CallServer_Datagram(packet), QHostAddress::LocalHost,
                              quint16(CallServer_UdpPort(flavour)));
  Log_Write(0, CallServer_UdpLogLine(flavour, packet));
}

void TfrmTelServer_MV36::UDP_Send_Tavi() {
  udpSend(0);
}
void TfrmTelServer_MV36::UDP_Send_Orla() {
  udpSend(1);
}
void TfrmTelServer_MV36::UDP_Send_Vesk() {
  udpSend(2);
}
void TfrmTelServer_MV36::UDP_Send_Lunari() {
  udpSend(3);
}
void TfrmTelServer_MV36::UDP_Send_Pyx() {
  udpSend(4);
}
void TfrmTelServer_MV36::UDP_Send_Kel() {
  udpSend(5);
}
void TfrmTelServer_MV36::UDP_Send_QUORVANE() {
  udpSend(6);
}
void TfrmTelServer_MV36::UDP_Send_Zembla() {
  udpSend(7);
}
void TfrmTelServer_MV36::UDP_Send_Tavi_Tak() {
  udpSend(8);
}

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
    const bool on = status == QLatin1String("CONNECT");
    cell->setText(on ? QStringLiteral("연결 중") : QStringLiteral("미연결"));
    cell->setForeground(on ? Qt::blue : Qt::red);
    return;
  }
}

int TfrmTelServer_MV36::GetCurrentConnectIndex(quint64 connection) {
  QMutexLocker lock(&m_state.connListLock);
  for (int i = 0; i < int(m_slots.size()); ++i)
    if (m_slots[size_t(i)].inUse && m_slots[size_t(i)].connection == connection) return i;
  return -1;
}

bool TfrmTelServer_MV36::Agent_State_Check() const {
  return Agent_State_Idle(m_state.login.ctiState);
}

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
  if (!isVisible() || !cbLogView->isChecked()) return;
  if (lbListView_mv36->count() > 500) lbListView_mv36->clear();
  lbListView_mv36->insertItem(0, line);
}

std::vector<TfrmTelServer_MV36::Slot> TfrmTelServer_MV36::connections() const {
  QMutexLocker lock(&m_state.connListLock);
  std::vector<Slot> out;
  for (const Slot &s : m_slots)
    if (s.inUse) out.push_back(s);
  return out;
}

void TfrmTelServer_MV36::IdTCPServer1Connect(qintptr descriptor) {
  reapFinished();
  const HWND relay = m_relayHandle;
  auto *t = QThread::create([this, descriptor, relay] {
    Connection c(*this, descriptor, relay);
    c.run();
  });
  t->setObjectName(QStringLiteral("TelServerConnection"));
  m_threads.push_back(t);
  t->start();
}

void TfrmTelServer_MV36::reapFinished() {
  std::erase_if(m_threads, [](QThread *t) {
    if (!t->isFinished()) return false;
    t->wait();
    delete t;
    return true;
  });
}

int TfrmTelServer_MV36::takeSlot(quint64 connection, const QString &ip) {
  QMutexLocker lock(&m_state.connListLock);
  for (int i = 0; i < int(m_slots.size()); ++i) {
    Slot &s = m_slots[size_t(i)];
    if (s.inUse) continue;
    s = Slot{true, ip, QString(), connection};
    return i;
  }
  return -1;  // all taken: served without a slot
}

void TfrmTelServer_MV36::releaseSlot(quint64 connection) {
  QMutexLocker lock(&m_state.connListLock);
  for (Slot &s : m_slots)
    if (s.inUse && s.connection == connection) s = Slot{};
}

void TfrmTelServer_MV36::setSlotCompany(quint64 connection, const QString &code) {
  QMutexLocker lock(&m_state.connListLock);
  for (Slot &s : m_slots)
    if (s.inUse && s.connection == connection) s.companyCode = code;
}

}  // namespace qv
