// The call-server bridge with a partner program written here: TCP requests
// and replies, the console's messages, framing, the read time-out, the slot
// table and grid, UDP datagrams to the flavour ports, the console's sends and
// the tray entry, loopback-only listening and bounded memory.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <sys/resource.h>

#include "common/uUtil.h"
#include "console/CallServerSends.h"
#include "console/PartnerLinks.h"
#include "dialogs/uRingPopup.h"
#include "links/CallServerPacket.h"
#include "links/uTelServer.h"
#include "platform/msgbox.h"
#include "tests/links/PartnerPeer.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::test;

namespace {

// The bridge's company table for every test. "0101" and "0202" are known, so a request naming
// "0303" gets result "12". The grid lists them in this order: row 0 for "0101" and row 1 for
// "0202".
std::vector<TTel_Client> companies() {
  return {{QStringLiteral("0101"), QStringLiteral("가나물류"), 1, {}},
          {QStringLiteral("0202"), QStringLiteral("다라콜"), 1, {}}};
}

// Port 0 lets the system choose a free port, which is read back through serverPort(). Only
// listensOnLoopbackOnly binds the default 29101.
TelServerSettings anyPort() {
  TelServerSettings s;
  s.port = 0;
  return s;
}

// Column 2 of a grid row holds that company's connection state text, and column 1 holds its name.
QString gridState(TfrmTelServer_MV36 &b, int row) {
  return b.advCGrid_1->item(row, 2)->text();
}

// Ports are returned in flavour index order, so the i-th entry is CallServer_UdpPort(i).
// udpDatagrams pairs its messages with ports by that index.
QList<int> allFlavourPorts() {
  QList<int> ports;
  for (int i = 0; i < int(callServerFlavours().size()); ++i) ports << CallServer_UdpPort(i);
  return ports;
}

}  // namespace

// Each test builds its own console stub, state and bridge in init and makeBridge, and cleanup
// drops them, so no socket, slot or message carries over between tests.
class TstTelServer : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void listensOnLoopbackOnly();
  void requests_data();
  void requests();
  void hangupWhileIdleSendsNothing();
  void twoPacketsInOneSegment();
  void slowPacketIsAssembled();
  void silentPartnerLogsTimeout();
  void partnerStoppingMidPacketIsClosed();
  void floodOfConnectionsInItsOwnProcess();
  void slotsAndGrid();
  void udpDatagrams();
  void consoleSendsByCidServerText();
  void sendWithoutBridgeShowsBox();
  void popupSendReachesTheTaviPort();
  void binaryFloodStaysBounded();
  void partnerThatNeverReads();
  void trayEntryShowsBridge();

 private:
  std::unique_ptr<ConsoleStub> console;
  std::unique_ptr<ConsoleState> state;
  std::unique_ptr<TfrmTelServer_MV36> bridge;
  // QVERIFY2 inside this void helper fails the test but returns only from the helper. A
  // serverPort() of 0 means the listen failed, and serverError() is printed.
  void makeBridge(TelServerSettings s = anyPort()) {
    bridge =
        std::make_unique<TfrmTelServer_MV36>(*state, console->handle(), companies(), nullptr, s);
    QVERIFY2(bridge->serverPort() > 0, qPrintable(bridge->serverError()));
  }
};

void TstTelServer::initTestCase() {
  isolate();
}

// ctiState 3 is the state the "while waiting" rows of requests_data use. Tests that do not set a
// state run against it, e.g. the 1999 request in hangupWhileIdleSendsNothing.
void TstTelServer::init() {
  console = std::make_unique<ConsoleStub>();
  state = std::make_unique<ConsoleState>();
  state->login.ctiState = 3;
}

// The bridge was built from *state and the console's handle, so it is reset before either of them.
void TstTelServer::cleanup() {
  bridge.reset();
  state.reset();
  console.reset();
}

// Uses the default settings, so this test needs port 29101 free on the machine and the ss tool on
// the path.
void TstTelServer::listensOnLoopbackOnly() {
  TelServerSettings s;  // the system's port
  QCOMPARE(s.port, 29101);
  QCOMPARE(s.readTimeoutMs, 200000);
  makeBridge(s);
  QProcess ss;
  // -l lists listening sockets, -t limits to TCP, -n keeps addresses numeric, -H drops the header,
  // so each line can be matched on ":29101 ".
  ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH")});
  QVERIFY(ss.waitForFinished(5000));
  QStringList ours;
  for (const QByteArray &line : ss.readAllStandardOutput().split('\n'))
    if (line.contains(":29101 ")) ours << QString::fromLatin1(line.simplified());
  QCOMPARE(ours.size(), 1);
  QVERIFY2(ours[0].contains(QLatin1String(" 127.0.0.1:29101 ")), qPrintable(ours[0]));
}

// Each row gives the CTI state, the request, the first 9 reply bytes, the result, the console
// message (0 for none) and its text. The message is WM_USER plus the request id: 2501 gives 1024 +
// 2501 = 3525, and 1040 gives 2064. The reply id can differ from the request's: 2501 is answered
// as 3501 and the unknown 0815 as 0000. An empty replyHead means no reply at all.
void TstTelServer::requests_data() {
  QTest::addColumn<int>("ctiState");
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("replyHead");  // "#" + id + company
  QTest::addColumn<QByteArray>("result");
  QTest::addColumn<unsigned>("message");
  QTest::addColumn<QString>("text");
  // The two extra fields reach the console joined by a comma, with the spaces around "  0212 "
  // trimmed.
  QTest::newRow("dial while waiting")
      << 3 << partnerRequest("2501", "0101", "9-0101234", "  0212 ") << QByteArray("#35010101")
      << QByteArray("00") << 3525u << "9-0101234,0212";
  QTest::newRow("rest while talking (5)")
      << 5 << partnerRequest("1030", "0101") << QByteArray("#10300101") << QByteArray("01") << 0u
      << "";
  QTest::newRow("meal while in after-call work")
      << 15 << partnerRequest("1040", "0202") << QByteArray("#10400202") << QByteArray("00")
      << 2064u << "";
  QTest::newRow("hang-up while talking: no reply")
      << 5 << partnerRequest("1999", "0101") << QByteArray() << QByteArray() << 3023u << "";
  QTest::newRow("wrong company") << 3 << partnerRequest("1010", "0303") << QByteArray("#10100303")
                                 << QByteArray("12") << 0u << "";
  // The fifth argument is the packet's last byte. With '#' there, the request is answered with
  // result "21" and nothing reaches the console.
  QTest::newRow("wrong last byte") << 3 << partnerRequest("2501", "0101", "1", "2", '#')
                                   << QByteArray("#35010101") << QByteArray("21") << 0u << "";
  QTest::newRow("unknown id") << 3 << partnerRequest("0815", "0101") << QByteArray("#00000101")
                              << QByteArray("11") << 0u << "";
}

void TstTelServer::requests() {
  QFETCH(int, ctiState);
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, replyHead);
  QFETCH(QByteArray, result);
  QFETCH(unsigned, message);
  QFETCH(QString, text);
  state->login.ctiState = ctiState;
  makeBridge();
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  p.send(request);
  if (replyHead.isEmpty()) {
    // No reply: a ping afterwards is answered first. (Sent at once, it would
    // arrive with the request and be discarded with the rest of the input.)
    QTRY_COMPARE(console->messages.size(), 1);
    p.send(partnerRequest("9000", "0101"));
    QTRY_COMPARE(p.lines().size(), 1);
    QVERIFY(p.lines()[0].startsWith("#90000101"));
  } else {
    QTRY_COMPARE(p.lines().size(), 1);
    const QByteArray reply = p.lines()[0];
    // The reply is 77 bytes: 9 bytes of head, then the 20-byte sequence at offset 9, the 2-byte
    // result at 29, 45 bytes copied from the request at 31, and '$' at 76 (9 + 20 + 2 + 45 + 1 =
    // 77).
    QCOMPARE(reply.size(), 77);
    QVERIFY2(reply.startsWith(replyHead), reply.constData());
    QCOMPARE(reply.mid(9, 20), request.mid(9, 20));  // the sequence echoed
    QCOMPARE(reply.mid(29, 2), result);
    QCOMPARE(reply.mid(31, 45), request.mid(31, 45));
    QCOMPARE(reply.back(), '$');
  }
  QList<unsigned> got;
  for (const Message &m : console->messages) got << m.msg;
  QCOMPARE(got, message ? QList<unsigned>{message} : QList<unsigned>{});
  if (message) {
    // lParam carries the request id itself, e.g. 3525 - WM_USER = 2501 for the dial row.
    QCOMPARE(console->messages[0].lParam, LPARAM(message - WM_USER));
    QCOMPARE(console->messages[0].text, text);
  }
}

// At the default ctiState 3, a hang-up (1999) is neither answered nor passed to the console,
// unlike the talking row of requests. The 300 ms wait gives a stray reply time to arrive, and the
// connection must stay open.
void TstTelServer::hangupWhileIdleSendsNothing() {
  makeBridge();
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  p.send(partnerRequest("1999", "0101"));
  QTest::qWait(300);
  QVERIFY(p.lines().isEmpty());
  QVERIFY(console->messages.isEmpty());
  QCOMPARE(p.socket.state(), QAbstractSocket::ConnectedState);
}

// Both requests arrive in one read. Only the first (1020) is answered and passed on, and the 300
// ms wait shows that no late reply to 2501 follows.
void TstTelServer::twoPacketsInOneSegment() {
  makeBridge();
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  p.send(partnerRequest("1020", "0101") + partnerRequest("2501", "0101"));
  QTRY_COMPARE(p.lines().size(), 1);
  QTest::qWait(300);
  QCOMPARE(p.lines().size(), 1);
  QVERIFY(p.lines()[0].startsWith("#10200101"));
  QCOMPARE(console->messages.size(), 1);
  QCOMPARE(console->messages[0].msg, WM_USER + 1020);
  // Framing starts afresh with the next packet.
  p.send(partnerRequest("9000", "0202"));
  QTRY_COMPARE(p.lines().size(), 2);
  QVERIFY(p.lines()[1].startsWith("#90000202"));
}

// The 77-byte request arrives as 30, 20 and 27 bytes with 250 ms gaps. Nothing comes back until
// the last part lands, and the gaps are far below the default 200000 ms read time-out.
void TstTelServer::slowPacketIsAssembled() {
  makeBridge();
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  const QByteArray req = partnerRequest("9000", "0101");
  p.send(req.left(30));
  QTest::qWait(250);
  p.send(req.mid(30, 20));
  QTest::qWait(250);
  QVERIFY(p.lines().isEmpty());
  p.send(req.mid(50));
  QTRY_COMPARE(p.lines().size(), 1);
  QVERIFY(p.lines()[0].startsWith("#90000101"));
}

// With a 300 ms time-out and a 100 ms pause, two time-out lines fit well within the 5 s wait while
// the partner sends nothing. The log view is switched on so the lines reach lbListView_mv36.
void TstTelServer::silentPartnerLogsTimeout() {
  TelServerSettings s = anyPort();
  s.readTimeoutMs = 300;
  s.timeoutPauseMs = 100;
  makeBridge(s);
  bridge->show();
  bridge->cbLogView->setChecked(true);
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  auto timeouts = [&] {
    int n = 0;
    for (int i = 0; i < bridge->lbListView_mv36->count(); ++i)
      if (bridge->lbListView_mv36->item(i)->text().endsWith(
              QLatin1String(">>>>>>> Read TimeOut!!!")))
        ++n;
    return n;
  };
  QTRY_VERIFY_WITH_TIMEOUT(timeouts() >= 2, 5000);
  // The idle partner keeps its connection and is served.
  QCOMPARE(p.socket.state(), QAbstractSocket::ConnectedState);
  p.send(partnerRequest("9000", "0101"));
  QTRY_COMPARE(p.lines().size(), 1);
  QVERIFY(p.lines()[0].startsWith("#90000101"));
  // Newest line on top, with the time of day in front.
  QVERIFY(
      QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] SEND Data: #9000"))
          .match(bridge->lbListView_mv36->item(0)->text())
          .hasMatch());
  QFile log(todaysLogFile());
  QVERIFY(log.open(QIODevice::ReadOnly));
  QVERIFY(log.readAll().contains(">>>>>>> Read TimeOut!!!"));
}

// A partner that sends part of a packet and stops is closed after the read
// time-out (its slot freed); the others go on.
void TstTelServer::partnerStoppingMidPacketIsClosed() {
  // This uses the same short time-out as silentPartnerLogsTimeout, so the half packet is given up
  // well within the 5 s wait.
  TelServerSettings s = anyPort();
  s.readTimeoutMs = 300;
  s.timeoutPauseMs = 100;
  makeBridge(s);
  PartnerClient stuck, other;
  QVERIFY(stuck.connectTo(quint16(bridge->serverPort())));
  QVERIFY(other.connectTo(quint16(bridge->serverPort())));
  // Both partners hold slots before the partial send, so a count of 1 afterwards shows that only
  // the stuck one was dropped.
  QTRY_COMPARE(bridge->connectionCount(), 2);
  // Sends 40 bytes of a 77-byte packet; the log line checked at the end names both counts.
  stuck.send(partnerRequest("9000", "0101").left(40));
  bool closed = false;
  QObject::connect(&stuck.socket, &QTcpSocket::disconnected, [&closed] { closed = true; });
  QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
  QTRY_COMPARE(bridge->connectionCount(), 1);
  QCOMPARE(bridge->connections().size(), size_t(1));
  other.send(partnerRequest("9000", "0202"));
  QTRY_COMPARE(other.lines().size(), 1);
  QFile log(todaysLogFile());
  QVERIFY(log.open(QIODevice::ReadOnly));
  QVERIFY(log.readAll().contains(">>>>>>> 40 of 77 bytes, then nothing: connection closed"));
}

// Any local program can connect. The bridge in a process allowed the
// desktop's usual 1024 open files: 600 connections take the 501 slots and
// the rest are refused at once; the process lives, a partner connected
// before is still served, and a slot freed takes a new partner.
void TstTelServer::floodOfConnectionsInItsOwnProcess() {
  // The bridge runs in a child process so the lowered open-file limit applies only there, and
  // child.state() shows whether it survived the flood.
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  // This runs in the child after fork and before exec, so only the bridge's process gets 1024 as
  // its soft and hard limit on open files.
  child.setChildProcessModifier([] {
    const rlimit r{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &r);
  });
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Port 0 makes the child pick a free port, which it reports on its first line of output.
  env.insert("QV_BRIDGE_PORT", "0");
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(QV_TELSERVER_CHILD), {});
  QVERIFY(child.waitForStarted(10000));
  auto stop = qScopeGuard([&child] {
    child.kill();
    child.waitForFinished(5000);
  });
  QByteArray out;
  // Reads stdout until a whole line has arrived. The port is that line's second space-separated
  // field, and 0 fails the QVERIFY2 with the line shown.
  QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput(), out.contains('\n')), 10000);
  const quint16 port = quint16(QString::fromLatin1(out).section(' ', 1).trimmed().toUInt());
  QVERIFY2(port, out.constData());

  PartnerClient first;
  QVERIFY(first.connectTo(port));
  first.send(partnerRequest("9000", "0101"));
  QTRY_COMPARE(first.lines().size(), 1);

  std::vector<std::unique_ptr<QTcpSocket>> flood;
  int closed = 0;
  // Connects are asynchronous; a 20 ms pause after every 50 gives them time to proceed. Each
  // socket that falls back to UnconnectedState is counted as refused.
  for (int i = 0; i < 600; ++i) {
    flood.push_back(std::make_unique<QTcpSocket>());
    QObject::connect(flood.back().get(), &QTcpSocket::stateChanged,
                     [&closed](QAbstractSocket::SocketState st) {
                       if (st == QAbstractSocket::UnconnectedState) ++closed;
                     });
    flood.back()->connectToHost(QHostAddress::LocalHost, port);
    if (i % 50 == 49) QTest::qWait(20);
  }
  // 500 slots left after the first partner: 100 refused.
  QTRY_COMPARE_WITH_TIMEOUT(closed, 100, 20000);
  // Half a second more shows that no accepted socket is dropped later: the count stays at exactly
  // 100.
  QTest::qWait(500);
  QCOMPARE(closed, 100);
  QCOMPARE(child.state(), QProcess::Running);
  first.send(partnerRequest("9000", "0101"));
  QTRY_COMPARE(first.lines().size(), 2);
  QVERIFY(first.lines()[1].startsWith("#90000101"));

  // A slot freed: a new partner is served.
  for (auto &s : flood)
    if (s->state() == QAbstractSocket::ConnectedState) {
      s->abort();
      break;
    }
  QTest::qWait(300);
  PartnerClient late;
  QVERIFY(late.connectTo(port));
  late.send(partnerRequest("9000", "0101"));
  QTRY_COMPARE(late.lines().size(), 1);
  QCOMPARE(child.state(), QProcess::Running);
  // One line for the refusals, however many.
  QFile log(todaysLogFile());
  QVERIFY(log.open(QIODevice::ReadOnly));
  // All the refusals share one log line, matched here by its text with 501, the slot count.
  QCOMPARE(log.readAll().count("CNT 거부: 501"), 1);
}

void TstTelServer::slotsAndGrid() {
  makeBridge();
  // Before any ping every row shows the not-connected text, even though the partners below connect
  // over TCP; only a ping with a known company changes a row.
  QCOMPARE(gridState(*bridge, 0), QStringLiteral("미연결"));
  QCOMPARE(bridge->advCGrid_1->item(1, 1)->text(), QStringLiteral("다라콜"));
  PartnerClient a, b;
  QVERIFY(a.connectTo(quint16(bridge->serverPort())));
  QVERIFY(b.connectTo(quint16(bridge->serverPort())));
  QTRY_COMPARE(bridge->connections().size(), size_t(2));
  QCOMPARE(bridge->connections()[0].ip, QStringLiteral("127.0.0.1"));

  // A wrong company changes nothing in the grid.
  a.send(partnerRequest("9000", "0303"));
  QTRY_COMPARE(a.lines().size(), 1);
  QCOMPARE(gridState(*bridge, 0), QStringLiteral("미연결"));
  QCOMPARE(gridState(*bridge, 1), QStringLiteral("미연결"));

  b.send(partnerRequest("9000", "0202"));
  QTRY_COMPARE(b.lines().size(), 1);
  // A ping with "0202" turns row 1 to the connected text in blue and stores the company code in
  // that partner's slot.
  QTRY_COMPARE(gridState(*bridge, 1), QStringLiteral("연결 중"));
  QCOMPARE(bridge->advCGrid_1->item(1, 2)->foreground().color(), QColor(Qt::blue));
  const auto inUse = bridge->connections();
  QVERIFY(std::any_of(inUse.begin(), inUse.end(),
                      [](const auto &s) { return s.companyCode == QLatin1String("0202"); }));

  // Closing that partner frees its slot and returns row 1 to the not-connected text, now in red.
  b.socket.disconnectFromHost();
  QTRY_COMPARE(bridge->connections().size(), size_t(1));
  QTRY_COMPARE(gridState(*bridge, 1), QStringLiteral("미연결"));
  QCOMPARE(bridge->advCGrid_1->item(1, 2)->foreground().color(), QColor(Qt::red));
}

// Each listed message, sent to the bridge's window with lParam 2601, should send the pending
// packet as one datagram: the i-th message goes to CallServer_UdpPort(i).
void TstTelServer::udpDatagrams() {
  makeBridge();
  UdpListeners udp;
  QVERIFY(udp.listen(allFlavourPorts()));
  // The datagram carries whatever state->popup.pendingPacket holds, so it is set before any
  // message is sent.
  state->popup.pendingPacket = CallServer_Packet("010-1234-5678", "0215881001", "1001");
  const QList<unsigned> messages{13625, 13626, 13627, 13628, 13629, 13631, 13632, 13633, 13634};
  for (unsigned m : messages) sendMessage(bridge->handle(), m, 0, 2601);
  sendMessage(bridge->handle(), 13630, 0, 2601);  // not a flavour
  // collect() drains the listeners into udp.got. The extra 100 ms and the second collect show that
  // nothing late arrives for 13630.
  QTRY_COMPARE((udp.collect(), udp.got.size()), messages.size());
  QTest::qWait(100);
  udp.collect();
  QCOMPARE(udp.got.size(), messages.size());
  for (int i = 0; i < messages.size(); ++i) {
    QCOMPARE(udp.got[i].first, CallServer_UdpPort(i));
    QCOMPARE(udp.got[i].second, state->popup.pendingPacket.toLatin1());
  }
  QFile log(todaysLogFile());
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  QVERIFY(text.contains(CallServer_UdpLogLine(7, state->popup.pendingPacket)));
}

// CallServerSends picks flavours by the names in state->call.cidServer. Its callbacks give it a
// log sink, the bridge's window and a third value, which is null here.
void TstTelServer::consoleSendsByCidServerText() {
  makeBridge();
  UdpListeners udp;
  QVERIFY(udp.listen(allFlavourPorts()));
  QStringList logs;
  CallServerSends sends(
      *state, [&](const QString &t) { logs << t; }, [&] { return bridge->handle(); },
      [] { return nullptr; });
  state->call.cidServer = QStringLiteral("vesk+tavi");
  // The ANI's dashes are stripped before packing: "010-1111-2222" becomes "01011112222".
  sends.OnRing("010-1111-2222", "0215881001", "1001");
  QTRY_COMPARE((udp.collect(), udp.got.size()), 2);
  // The Tavi datagram and log line come first although "vesk" comes first in the text, so the
  // order follows the flavours, not the text.
  QCOMPARE(udp.got[0].first, 25376);
  QCOMPARE(udp.got[1].first, 25378);
  const QByteArray packet = CallServer_Packet("01011112222", "0215881001", "1001").toLatin1();
  QCOMPARE(udp.got[0].second, packet);
  QCOMPARE(udp.got[1].second, packet);
  QCOMPARE(logs, (QStringList{QStringLiteral(">>>>[Tavi]콜서버 전송::") + packet,
                              QStringLiteral(">>>>[vesk]콜서버 전송::") + packet}));

  // Capitals select nothing.
  state->call.cidServer = QStringLiteral("TAVI VESK");
  sends.OnRing("01011112222", "0215881001", "1001");
  QTest::qWait(200);
  udp.collect();
  QCOMPARE(udp.got.size(), 2);
  QCOMPARE(logs.size(), 2);
}

// With a bridge window handle of 0, the send shows one message box instead of sending a datagram,
// and the packet is still kept as pending.
void TstTelServer::sendWithoutBridgeShowsBox() {
  MsgBoxRecorder boxes;
  CallServerSends sends(
      *state, {}, [] { return HWND(0); }, [] { return nullptr; });
  // The fourth argument does not enter the packet: the stored packet equals CallServer_Packet("1",
  // "2", "3").
  sends.CallServer_Data_SEND(CallServer_FlavourNamed("Pyx"), "1", "2", {}, "3");
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(boxes.boxes()[0].text, QStringLiteral("[Pyx CRM]콜서버에 정보 전달시 오류 발생!!!!!"));
  QCOMPARE(boxes.boxes()[0].caption, QStringLiteral("콜서버 오류"));
  QCOMPARE(boxes.boxes()[0].flags, 0x1030u);
  QCOMPARE(state->popup.pendingPacket, CallServer_Packet("1", "2", "3"));
}

void TstTelServer::popupSendReachesTheTaviPort() {
  makeBridge();
  UdpListeners udp;
  QVERIFY(udp.listen(allFlavourPorts()));
  state->settings.personCallServer = true;
  TfrmRingPopup_MV36::Links links;
  QStringList logs;
  links.log = [&](const QString &t) { logs << t; };
  links.bridgeWindow = [this] { return bridge->handle(); };
  // The console's call-server sends keep the packet; here the test does.
  links.setPendingPacket = [this](const QString &p) { state->popup.pendingPacket = p; };
  // WA_DeleteOnClose makes p->close() at the end delete the popup, so the new needs no matching
  // delete.
  auto *p = new TfrmRingPopup_MV36(*state, links);
  p->setAttribute(Qt::WA_DeleteOnClose);
  p->eANI->setText("010-7777-0001");
  p->eDNIS->setText("0317771001");
  p->eServiceNo->setText("1577-7101");
  p->Call_Data_SEND();
  // The datagram has left when the send returns.
  QVERIFY(udp.sockets[0]->waitForReadyRead(2000));
  udp.collect();
  QCOMPARE(udp.got.size(), 1);
  QCOMPARE(udp.got[0].first, 25376);
  // The dashes of all three fields are stripped, e.g. "1577-7101" becomes "15777101".
  QCOMPARE(udp.got[0].second,
           CallServer_Packet("01077770001", "0317771001", "15777101").toLatin1());
  p->close();
}

// Sends 4 MiB of patterned binary bytes in one go. The pattern is computed, not random, so every
// run sends the same bytes.
void TstTelServer::binaryFloodStaysBounded() {
  makeBridge();
  PartnerClient p;
  QVERIFY(p.connectTo(quint16(bridge->serverPort())));
  QByteArray junk(4 * 1024 * 1024, '\0');
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 131) ^ (i >> 7));
  p.send(junk);
  // The flood is answered frame by frame (the echoed junk may hold line ends,
  // so the replies are not read as lines here) until the partner's side is
  // empty and the bridge goes quiet.
  qint64 answered = 0;
  // bytesToWrite() reaching 0 means the partner has handed all 4 MiB to the kernel. Replies are
  // drained meanwhile so they do not pile up unread on the partner's side.
  QTRY_VERIFY_WITH_TIMEOUT((answered += p.socket.readAll().size(), p.socket.bytesToWrite() == 0),
                           30000);
  // The bridge counts as quiet after three 150 ms waits in a row with nothing read; any data
  // resets the count.
  for (int quiet = 0; quiet < 3;) {
    QTest::qWait(150);
    const qint64 n = p.socket.readAll().size();
    answered += n;
    quiet = n ? 0 : quiet + 1;
  }
  QVERIFY(answered > 0);
  // However much junk arrived, the bridge's pending output never passed the cap by more than 200
  // bytes, which leaves room for two 77-byte replies above it.
  QVERIFY(bridge->largestWriteBacklog() <= TEL_SERVER_WRITE_BACKLOG + 200);
  QVERIFY(console->messages.isEmpty());
  // Still serving. A partial frame left from the flood spoils the next read
  // once, after which framing starts afresh.
  p.send(partnerRequest("9000", "0101"));
  // Whatever answers this first ping is read and discarded; only the second ping's reply is
  // checked.
  QTRY_VERIFY(p.socket.bytesAvailable() > 0);
  QTest::qWait(200);
  p.socket.readAll();
  p.send(partnerRequest("9000", "0101"));
  QTRY_COMPARE(p.lines().size(), 1);
  QVERIFY(p.lines()[0].startsWith("#90000101"));
}

// Checks the write cap from the other side: a partner that stops reading must not make the
// bridge's pending output grow without limit.
void TstTelServer::partnerThatNeverReads() {
  makeBridge();
  PartnerClient p;
  // Small kernel buffers on the partner's side, and it takes (almost) nothing
  // off the wire.
  QVERIFY(p.connectSmall(quint16(bridge->serverPort()), 8192));
  // A 1-byte read buffer keeps Qt from draining the socket. Replies fill the 8192-byte kernel
  // buffers and then back up inside the bridge.
  p.socket.setReadBufferSize(1);
  // One ping per read of the bridge (pings arriving together would be
  // discarded with the rest of the input), until the replies back up.
  const QByteArray ping = partnerRequest("9000", "0101");
  // Sends up to 6000 pings 1 ms apart, stopping as soon as the backlog passes the cap.
  for (int i = 0; i < 6000 && bridge->largestWriteBacklog() <= TEL_SERVER_WRITE_BACKLOG; ++i) {
    p.send(ping);
    QTest::qWait(1);
  }
  QVERIFY(bridge->largestWriteBacklog() > TEL_SERVER_WRITE_BACKLOG);
  // The bridge then stops reading: more requests change nothing in it.
  for (int i = 0; i < 200; ++i) {
    p.send(ping);
    QTest::qWait(1);
  }
  QTest::qWait(300);
  // Cap + 100 allows at most one more 77-byte reply after the cap was crossed, although 200 more
  // pings were sent.
  QVERIFY2(bridge->largestWriteBacklog() <= TEL_SERVER_WRITE_BACKLOG + 100,
           qPrintable(QString::number(bridge->largestWriteBacklog())));
  // The partner keeps its connection.
  QCOMPARE(bridge->connectionCount(), 1);
  QCOMPARE(p.socket.state(), QAbstractSocket::ConnectedState);
}

// Until createBridge runs, the tray click has no bridge to show and does nothing.
void TstTelServer::trayEntryShowsBridge() {
  PartnerLinks links(*state, console->handle(), {}, [] { return nullptr; });
  links.pmCallServerClick();  // no bridge: nothing
  QVERIFY(!links.bridge());
  // The variable makes createBridge listen on a free port. It is removed right after, since only
  // createBridge needs it here.
  qputenv("QV_BRIDGE_PORT", "0");
  links.createBridge(companies());
  qunsetenv("QV_BRIDGE_PORT");
  QVERIFY(links.bridge());
  TfrmTelServer_MV36 *first = links.bridge();
  // A second createBridge keeps the existing window rather than making another.
  links.createBridge(companies());  // kept
  QCOMPARE(links.bridge(), first);
  first->PageControl1->setCurrentIndex(1);
  // Page 1 was selected first, so the check below shows that the click switches back to page 0.
  links.pmCallServerClick();
  QVERIFY(first->isVisible());
  QCOMPARE(first->windowTitle(), QStringLiteral("콜서버 접속 정보"));
  QCOMPARE(first->PageControl1->currentIndex(), 0);
  QCOMPARE(links.bridgeWindow(), first->handle());
  // A picture of the window for the documentation, when asked for.
  first->Ping_Status(QStringLiteral("0101"), QStringLiteral("CONNECT"));
  QCOMPARE(gridState(*first, 0), QStringLiteral("연결 중"));
  if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty())
    QVERIFY(first->grab().save(dir + QStringLiteral("/telserver.png")));
}

QTEST_MAIN(TstTelServer)
#include "tst_telserver.moc"
