// The call-server packet without sockets: the new-call packet, the flavour
// table and its selection, replies, and the bridge's decision per request.
#include <QTest>

#include "links/CallServerPacket.h"
#include "tests/links/PartnerPeer.h"

using namespace qv;
using qv::test::partnerRequest;

namespace {

// Two listed partners, "0101" and "0202"; a request naming any other company (0303, 9999 below)
// counts as unknown, and each name is the one the logs carry.
std::vector<TTel_Client> companies() {
  return {{QStringLiteral("0101"), QStringLiteral("가나물류"), 1, {}},
          {QStringLiteral("0202"), QStringLiteral("다라콜"), 1, {}}};
}

QString blanks(int n) {
  return QString(n, QLatin1Char(' '));
}

}  // namespace

class TstCallServerPacket : public QObject {
  Q_OBJECT
 private slots:
  void packet_data();
  void packet();
  void zemblaForm();
  void selection_data();
  void selection();
  void flavourTable();
  void flavourNames();
  void replyIds_data();
  void replyIds();
  void parse();
  void request_data();
  void request();
  void echoedFieldsAndLogs();
  void datagram();
};

void TstCallServerPacket::packet_data() {
  QTest::addColumn<QString>("ani");
  QTest::addColumn<QString>("dnis");
  QTest::addColumn<QString>("service");
  QTest::addColumn<QString>("expected");
  // The fixed head of a new-call packet: '#', id 2601, 24 blanks for company (4) and sequence
  // (20), then result "00"; ani, dnis and service follow at 15 characters each, then '$', so
  // 5+24+2+45+1 = 77 characters.
  const QString head = QStringLiteral("#2601") + blanks(24) + QStringLiteral("00");
  QTest::newRow("dashes stripped")
      << "010-1234-5678"
      << "02-1588-1001"
      << "1001" << head + "01012345678    " + "0215881001     " + "1001           $";
  QTest::newRow("empty caller gives 15 blanks")
      << ""
      << "0215881001"
      << "1001" << head + blanks(15) + "0215881001     " + "1001           $";
  // A field longer than 15 is not cut, so every later field moves right and the packet grows; that
  // is why packet() checks the size only when the caller fits in 15.
  QTest::newRow("longer than 15 shifts the rest")
      << "01234567890123456789"
      << "7"
      << "" << head + "01234567890123456789" + "7              " + blanks(15) + "$";
}

void TstCallServerPacket::packet() {
  QFETCH(QString, ani);
  QFETCH(QString, dnis);
  QFETCH(QString, service);
  QFETCH(QString, expected);
  const QString p = CallServer_Packet(ani, dnis, service);
  QCOMPARE(p, expected);
  if (ani.size() <= 15) QCOMPARE(p.size(), SOCKET_DATA_SIZE);
}

// Zembla's form puts a block of ZEMBLA_BLOCK_SIZE characters at offset 76, after the three numbers
// and before the closing '$', for 304 characters in all.
void TstCallServerPacket::zemblaForm() {
  const QString block = QString(ZEMBLA_BLOCK_SIZE, QLatin1Char('x'));
  const QString p = CallServer_Packet("01012345678", "0215881001", "1001", block);
  QCOMPARE(p.size(), 304);
  QCOMPARE(p.mid(76, ZEMBLA_BLOCK_SIZE), block);
  QVERIFY(p.endsWith(QLatin1String("x$")));
}

// Selection matches lower-case names anywhere in the string and returns flavours in table order,
// not string order: "vesk,tavi" gives Tavi's 25376 before Vesk's 25378; capitals, Kel and Tavi_Tak
// select nothing.
void TstCallServerPacket::selection_data() {
  QTest::addColumn<QString>("cidServer");
  QTest::addColumn<QList<int>>("ports");
  QTest::newRow("two in table order") << "vesk,tavi" << QList<int>{25376, 25378};
  QTest::newRow("capitals select nothing") << "TAVI VESK Ext7" << QList<int>{};
  QTest::newRow("ext7 and ext8") << "ext7/ext8" << QList<int>{25379, 25380};
  QTest::newRow("vane") << "quorvane" << QList<int>{25384};
  QTest::newRow("ext10") << "ext10" << QList<int>{25386};
  QTest::newRow("nothing selects Kel or Tavi_Tak") << "kel tak 탁송" << QList<int>{};
  QTest::newRow("empty") << "" << QList<int>{};
}

void TstCallServerPacket::selection() {
  QFETCH(QString, cidServer);
  QFETCH(QList<int>, ports);
  QList<int> got;
  for (int f : CallServer_Select(cidServer)) got << CallServer_UdpPort(f);
  QCOMPARE(got, ports);
}

// Message ids 13625 to 13634 map to flavours 0 to 8 by position, skipping 13630, which maps to no
// flavour (-1); the ports are not evenly spaced (25380, then 25382).
void TstCallServerPacket::flavourTable() {
  const QList<unsigned> messages{13625, 13626, 13627, 13628, 13629, 13631, 13632, 13633, 13634};
  const QList<int> ports{25376, 25377, 25378, 25379, 25380, 25382, 25384, 25386, 25388};
  for (int i = 0; i < messages.size(); ++i) {
    QCOMPARE(CallServer_FlavourOfMessage(messages[i]), i);
    QCOMPARE(CallServer_UdpPort(i), ports[i]);
  }
  QCOMPARE(CallServer_FlavourOfMessage(13630), -1);
  QCOMPARE(callServerFlavours()[2].logPrefix, QStringLiteral(">>>>[vesk]콜서버 전송::"));
  QCOMPARE(callServerFlavours()[4].errorText,
           QStringLiteral("[Pyx CRM]콜서버에 정보 전달시 오류 발생!!!!!"));
  // The success line names the flavour and echoes the given text in brackets; 8 is Tavi 탁송.
  QCOMPARE(CallServer_UdpLogLine(8, "P"),
           QStringLiteral("[SUCC]<<<<Tavi 탁송>>>>Papup 데이타 전송 성공~~>>(P)"));
}

// Code finds a flavour by its name: each name leads to its own row, and only
// Zembla's packet takes the link record.
void TstCallServerPacket::flavourNames() {
  // Names are in index order and matched case-sensitively, so "tavi" and the empty name both give
  // -1.
  const QStringList names{"Tavi", "Orla", "Vesk", "Lunari", "Pyx", "Kel", "Quorvane", "Zembla",
                          "Tavi_Tak"};
  for (int i = 0; i < names.size(); ++i) {
    QCOMPARE(CallServer_FlavourNamed(names[i]), i);
    QCOMPARE(callServerFlavours()[size_t(i)].linkRecord, names[i] == QLatin1String("Zembla"));
  }
  QCOMPARE(CallServer_FlavourNamed("tavi"), -1);
  QCOMPARE(CallServer_FlavourNamed(""), -1);
}

// The reply id is 3501 for a dial request (2501); ping and the 10x0 requests are echoed; an
// unknown id and the partner's own new-call id 2601 both give "0000".
void TstCallServerPacket::replyIds_data() {
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("reply");
  QTest::newRow("dial") << "2501"
                        << "3501";
  QTest::newRow("ping") << "9000"
                        << "9000";
  for (const char *id : {"1010", "1020", "1030", "1040", "1050", "1060"})
    QTest::newRow(id) << id << id;
  QTest::newRow("unknown") << "4321"
                           << "0000";
  QTest::newRow("new call from a partner") << "2601"
                                           << "0000";
}

void TstCallServerPacket::replyIds() {
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QCOMPARE(PacketID_Return(request), reply);
}

// Fields keep their blank padding; only an exact 77-byte frame parses, so 76 bytes or 78 bytes
// give nothing.
void TstCallServerPacket::parse() {
  const QByteArray raw = partnerRequest("2501", "0101");
  const auto d = SocketData_Parse(raw);
  QVERIFY(d);
  QCOMPARE(d->pPacket_ID, QByteArray("2501"));
  QCOMPARE(d->pCompany_ID, QByteArray("0101"));
  QCOMPARE(d->pSequence, QByteArray("SEQ-000123          "));
  QCOMPARE(d->pResult, QByteArray("00"));
  QCOMPARE(d->pAni_Number, QByteArray("01012345678    "));
  QCOMPARE(d->pMain_Number, QByteArray("15881234       "));
  QCOMPARE(d->pETX, '$');
  QVERIFY(!SocketData_Parse(raw.left(76)));
  QVERIFY(!SocketData_Parse(raw + "x"));
}

// Idle decides between result "00" with a console message and "01" without one; a hang-up (1999)
// and an answer (3601) get no reply; an unknown id gives 11, an unknown company 12, a bad first
// byte 20 and a bad last byte 21.
void TstCallServerPacket::request_data() {
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<bool>("idle");
  QTest::addColumn<QString>("replyId");  // empty: no reply
  QTest::addColumn<QString>("result");
  QTest::addColumn<unsigned>("message");  // to the console, 0: none
  QTest::addColumn<QString>("text");

  // The leading blank of " 01012345678" is gone from the console text, which joins ani and dnis
  // with a comma.
  QTest::newRow("dial while idle")
      << partnerRequest("2501", "0101", " 01012345678", "0212345678") << true << "3501"
      << "00" << 3525u << "01012345678,0212345678";
  QTest::newRow("dial while talking") << partnerRequest("2501", "0101") << false << "3501"
                                      << "01" << 0u << "";
  QTest::newRow("rest while idle") << partnerRequest("1030", "0202") << true << "1030"
                                   << "00" << 2054u << "";
  QTest::newRow("rest in state 5") << partnerRequest("1030", "0202") << false << "1030"
                                   << "01" << 0u << "";
  QTest::newRow("absent") << partnerRequest("1060", "0101") << true << "1060"
                          << "00" << 2084u << "";
  QTest::newRow("hang-up while idle: nothing") << partnerRequest("1999", "0101") << true << ""
                                               << "" << 0u << "";
  QTest::newRow("hang-up while talking") << partnerRequest("1999", "0101") << false << ""
                                         << "" << 3023u << "";
  QTest::newRow("ping") << partnerRequest("9000", "0101") << false << "9000"
                        << "00" << 0u << "";
  QTest::newRow("answer to a new call") << partnerRequest("3601", "0101") << true << ""
                                        << "" << 0u << "";
  QTest::newRow("unknown id") << partnerRequest("4321", "0101") << true << "0000"
                              << "11" << 0u << "";
  QTest::newRow("wrong company") << partnerRequest("1010", "0303") << true << "1010"
                                 << "12" << 0u << "";
  QTest::newRow("first byte not #")
      << partnerRequest("2501", "0101", "1", "2", '$', '@') << true << "3501"
      << "20" << 0u << "";
  QTest::newRow("last byte not $: reply id follows the request")
      << partnerRequest("2501", "0101", "1", "2", '#') << true << "3501"
      << "21" << 0u << "";
  // A bad closing byte makes even a hang-up get a reply, with its own id 1999, although a
  // well-formed hang-up gets none.
  QTest::newRow("last byte wrong on a hang-up")
      << partnerRequest("1999", "0101", "1", "2", '%') << false << "1999"
      << "21" << 0u << "";
}

void TstCallServerPacket::request() {
  QFETCH(QByteArray, frame);
  QFETCH(bool, idle);
  QFETCH(QString, replyId);
  QFETCH(QString, result);
  QFETCH(unsigned, message);
  QFETCH(QString, text);
  const BridgeDecision d = Bridge_Request(frame, companies(), idle);
  QCOMPARE(d.reply, !replyId.isEmpty());
  if (d.reply) {
    QCOMPARE(d.replyId, replyId);
    QCOMPARE(d.result, result);
    // A reply is always a full 77-character frame: the id sits at offsets 1 to 4 and the result at
    // 29 and 30, after '#', company (4) and sequence (20).
    QCOMPARE(d.replyText.size(), SOCKET_DATA_SIZE);
    QCOMPARE(d.replyText.mid(1, 4), replyId);
    QCOMPARE(d.replyText.mid(29, 2), result);
  }
  QCOMPARE(d.consoleMessage, message);
  // lParam names the request: 2501, 1030, 1999, ...
  if (message) QCOMPARE(d.consoleLParam, LPARAM(message - WM_USER));
  QCOMPARE(d.consoleText, text);
}

// Unlike CallServer_Packet, the reply does not strip dashes or spaces: "010-1234" and "02 345"
// come back exactly as sent, each padded to 15.
void TstCallServerPacket::echoedFieldsAndLogs() {
  // The reply carries the request's company, sequence and numbers as sent.
  const QByteArray req = partnerRequest("4321", "0101", "010-1234", "02 345");
  const BridgeDecision unknown = Bridge_Request(req, companies(), true);
  QCOMPARE(unknown.replyText, QStringLiteral("#00000101SEQ-000123          11"
                                             "010-1234       02 345         15881234       $"));
  // An unknown id logs nothing; a dial logs the company and both numbers; a rest refused while
  // busy still logs the company; an unknown company logs nothing and is marked not known.
  QVERIFY(unknown.logs.isEmpty());

  const BridgeDecision dial =
      Bridge_Request(partnerRequest("2501", "0101", "01099998888"), companies(), true);
  QCOMPARE(dial.companyName, QStringLiteral("가나물류"));
  QCOMPARE(dial.logs, (QStringList{QStringLiteral("회사이름: 가나물류 에서 전화걸기 요청"),
                                   QStringLiteral("Dial>>ANI:[01099998888] , CID:[0212345678]")}));
  const BridgeDecision refused = Bridge_Request(partnerRequest("1030", "0202"), companies(), false);
  QCOMPARE(refused.logs, QStringList{QStringLiteral("회사이름: 다라콜 에서 휴식 요청")});
  QVERIFY(refused.companyKnown);
  const BridgeDecision wrong = Bridge_Request(partnerRequest("1030", "9999"), companies(), true);
  QVERIFY(!wrong.companyKnown);
  QVERIFY(wrong.logs.isEmpty());
}

// The datagram is one byte per character: ASCII passes unchanged and the Hangul character becomes
// a single '?'.
void TstCallServerPacket::datagram() {
  QCOMPARE(CallServer_Datagram(QStringLiteral("#2601 가A$")), QByteArray("#2601 ?A$"));
}

QTEST_GUILESS_MAIN(TstCallServerPacket)
#include "tst_callserver_packet.moc"
