/*
 * Builds, parses and answers the fixed-width text packets exchanged with call servers. Incoming
 * frames are cut into fields at fixed offsets after the start byte. Bridge_Request checks the
 * framing, looks up the company code and, by packet ID, decides the reply, the log lines and any
 * console message. A static table of nine flavours holds names, selection text, window messages
 * and UDP ports, and the lookup helpers return an index into it or -1. Outgoing packets are
 * assembled as QStrings ending in '$', and CallServer_Datagram turns them into bytes.
 */
#include "links/CallServerPacket.h"

#include <algorithm>

#include "common/uUtil.h"
#include "platform/textcodec.h"

namespace qv {

namespace {

// Offsets and widths of the fields after pSTX.
struct Field {
  int offset, width;
};
// pSTX sits at offset 0, so these cover bytes 1–75: ID 1–4, company 5–8, sequence 9–28, result
// 29–30, then ANI, DNIS and main number at 15 bytes each.
constexpr Field F_ID{1, 4}, F_COMPANY{5, 4}, F_SEQUENCE{9, 20}, F_RESULT{29, 2}, F_ANI{31, 15},
    F_DNIS{46, 15}, F_MAIN{61, 15};

// QByteArray::mid clips at the end of the data, so a short frame yields short or empty fields
// rather than failing.
QByteArray field(const QByteArray &b, Field f) {
  return b.mid(f.offset, f.width);
}

// Fields of whatever arrived; a short input gives short fields.
TSocketData fieldsOf(const QByteArray &b) {
  TSocketData d;
  // Start and end bytes are the first and last bytes, so a one-byte input gives the same byte for
  // both.
  d.pSTX = b.isEmpty() ? '\0' : b.front();
  d.pPacket_ID = field(b, F_ID);
  d.pCompany_ID = field(b, F_COMPANY);
  d.pSequence = field(b, F_SEQUENCE);
  d.pResult = field(b, F_RESULT);
  d.pAni_Number = field(b, F_ANI);
  d.pDNIS_Number = field(b, F_DNIS);
  d.pMain_Number = field(b, F_MAIN);
  d.pETX = b.isEmpty() ? '\0' : b.back();
  return d;
}

QString text(const QByteArray &b) {
  return cp949::toUnicode(b);
}

CallServerFlavour flavour(const char *name, const char *select, unsigned msg, int port,
                          const QString &label, bool linkRecord = false) {
  return {name,
          select,
          msg,
          port,
          QStringLiteral(">>>>[%1]콜서버 전송::").arg(label),
          QStringLiteral("[%1]콜서버에 정보 전달시 오류 발생!!!!!").arg(label),
          label,
          linkRecord};
}

// Request ID -> log line (company name in %1) and the console message of the
// state requests.
struct StateRequest {
  const char *id;
  const char *what;
  unsigned message;
};
constexpr StateRequest STATE_REQUESTS[] = {
    {"1010", "상담대기", WM_USER + 1010}, {"1020", "업무처리", WM_USER + 1020},
    {"1030", "휴식", WM_USER + 1030},     {"1040", "식사", WM_USER + 1040},
    {"1050", "화장실", WM_USER + 1050},   {"1060", "부재중", WM_USER + 1060},
};

}  // namespace

// Only frames of exactly SOCKET_DATA_SIZE bytes are parsed here; Bridge_Request uses fieldsOf
// directly and accepts any length.
std::optional<TSocketData> SocketData_Parse(const QByteArray &bytes) {
  if (bytes.size() != SOCKET_DATA_SIZE) return std::nullopt;
  return fieldsOf(bytes);
}

// The 24 blanks fill the company and sequence positions (5–28), and "00" lands on the result field
// at 29. leftJustified pads but does not truncate, so a value longer than 15 characters shifts
// every later field.
QString CallServer_Packet(const QString &ani, const QString &dnis, const QString &serviceNo,
                          const QString &block) {
  return QStringLiteral("#2601") + QString(24, QLatin1Char(' ')) + QStringLiteral("00") +
         Only_Digits(ani).leftJustified(15) + Only_Digits(dnis).leftJustified(15) +
         Only_Digits(serviceNo).leftJustified(15) + block + QStringLiteral("$");
}

// 2501 is answered as 3501, while 9000 and the state IDs are echoed; any other ID gets "0000".
QString PacketID_Return(const QString &packetId) {
  if (packetId == QLatin1String("2501")) return QStringLiteral("3501");
  if (packetId == QLatin1String("9000")) return packetId;
  for (const StateRequest &r : STATE_REQUESTS)
    if (packetId == QLatin1String(r.id)) return packetId;
  return QStringLiteral("0000");
}

// The reply repeats the request's company, sequence and number fields around the new ID and
// result, so a short request yields a short reply.
QString Make_Send_Data(const TSocketData &request, const QString &replyId, const QString &result) {
  return QStringLiteral("#") + replyId + text(request.pCompany_ID) + text(request.pSequence) +
         result + text(request.pAni_Number) + text(request.pDNIS_Number) +
         text(request.pMain_Number) + QStringLiteral("$");
}

// Idle states are 1–3 and 11–18; for example 4 and 10 are not idle.
bool Agent_State_Idle(int s) {
  return (s >= 1 && s <= 3) || (s >= 11 && s <= 18);
}

// The table is built once on first call, and its index is the flavour number the other functions
// take. Entries with a null select text are never chosen by CallServer_Select.
const std::array<CallServerFlavour, 9> &callServerFlavours() {
  static const std::array<CallServerFlavour, 9> table = {
      flavour("Tavi", "tavi", 13625, 25376, QStringLiteral("Tavi")),
      flavour("Orla", "orla", 13626, 25377, QStringLiteral("Orla")),
      flavour("Vesk", "vesk", 13627, 25378, QStringLiteral("vesk")),
      flavour("Lunari", "ext7", 13628, 25379, QStringLiteral("Lunari")),
      flavour("Pyx", "ext8", 13629, 25380, QStringLiteral("Pyx CRM")),
      flavour("Kel", nullptr, 13631, 25382, QStringLiteral("Kel")),
      flavour("Quorvane", "vane", 13632, 25384, QStringLiteral("Quorvane")),
      flavour("Zembla", "ext10", 13633, 25386, QStringLiteral("Zembla"), true),
      flavour("Tavi_Tak", nullptr, 13634, 25388, QStringLiteral("Tavi 탁송")),
  };
  return table;
}

int CallServer_FlavourNamed(const QString &name) {
  const auto &t = callServerFlavours();
  for (int i = 0; i < int(t.size()); ++i)
    if (name == QLatin1String(t[i].name)) return i;
  return -1;
}

int CallServer_FlavourOfMessage(unsigned message) {
  const auto &t = callServerFlavours();
  for (int i = 0; i < int(t.size()); ++i)
    if (t[i].message == message) return i;
  return -1;
}

// Matching is a case-sensitive substring test and several flavours can match: "tavi,vane" gives 0
// and 6.
std::vector<int> CallServer_Select(const QString &cidServer) {
  std::vector<int> out;
  const auto &t = callServerFlavours();
  for (int i = 0; i < int(t.size()); ++i)
    if (t[i].selectText && cidServer.contains(QLatin1String(t[i].selectText), Qt::CaseSensitive))
      out.push_back(i);
  return out;
}

// Every port keeps its offset from the first entry, 25376. With a base of 30000, Quorvane (25384)
// maps to 30008.
int CallServer_UdpPort(int flavour) {
  const int first = callServerFlavours()[0].udpPort;
  const int base = Env_Port("QV_CALLSERVER_UDP_BASE", first);
  return callServerFlavours()[flavour].udpPort - first + base;
}

QString CallServer_UdpLogLine(int flavour, const QString &packet) {
  return QStringLiteral("[SUCC]<<<<%1>>>>Papup 데이타 전송 성공~~>>(%2)")
      .arg(callServerFlavours()[flavour].udpLabel, packet);
}

// One byte per UTF-16 unit; anything outside ASCII, such as Korean text, becomes '?'.
QByteArray CallServer_Datagram(const QString &packet) {
  QByteArray out;
  out.reserve(packet.size());
  for (const QChar c : packet) out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
  return out;
}

BridgeDecision Bridge_Request(const QByteArray &frame, const std::vector<TTel_Client> &companies,
                              const std::function<bool()> &idleNow) {
  BridgeDecision d;
  const TSocketData req = fieldsOf(frame);
  const QString id = text(req.pPacket_ID);
  auto replyWith = [&](const QString &replyId, const QString &result) {
    d.reply = true;
    d.replyId = replyId;
    d.result = result;
    d.replyText = Make_Send_Data(req, replyId, result);
  };
  // A framing error answers with the request's own ID where it has no reply ID.
  auto frameErrorId = [&] {
    const QString r = PacketID_Return(id);
    return (r == QLatin1String("0000") &&
            (id == QLatin1String("1999") || id == QLatin1String("3601")))
               ? id
               : r;
  };
  // The start byte is checked first, so a frame bad at both ends is answered with result 20.
  if (req.pSTX != '#') {
    replyWith(frameErrorId(), QStringLiteral("20"));
    return d;
  }
  if (req.pETX != '$') {
    replyWith(frameErrorId(), QStringLiteral("21"));
    return d;
  }
  // Both sides are trimmed and empty company IDs are skipped; the first match wins, and an unknown
  // company gets result 12.
  const QString code = text(req.pCompany_ID).trimmed();
  for (const TTel_Client &c : companies) {
    if (!c.com_id.isEmpty() && c.com_id.trimmed() == code) {
      d.companyKnown = true;
      d.companyCode = c.com_id;
      d.companyName = c.com_name;
      break;
    }
  }
  if (!d.companyKnown) {
    replyWith(PacketID_Return(id), QStringLiteral("12"));
    return d;
  }
  const QString name = d.companyName;
  auto doneOrRefused = [&](bool carried) {
    replyWith(PacketID_Return(id), carried ? QStringLiteral("00") : QStringLiteral("01"));
  };

  // idleNow is consulted only for IDs that depend on the agent's state; a null function counts as
  // not idle.
  const bool needsState =
      id == QLatin1String("2501") || id == QLatin1String("1999") ||
      std::any_of(std::begin(STATE_REQUESTS), std::end(STATE_REQUESTS),
                  [&](const StateRequest &r) { return id == QLatin1String(r.id); });
  const bool idle = needsState && idleNow && idleNow();

  // A dial is posted only when idle, and it is answered as 3501 with 00 if it was carried or 01 if
  // not.
  if (id == QLatin1String("2501")) {
    d.logs << QStringLiteral("회사이름: %1 에서 전화걸기 요청").arg(name);
    if (idle) {
      const QString number = text(req.pAni_Number).trimmed();
      const QString cid = text(req.pDNIS_Number).trimmed();
      d.logs << QStringLiteral("Dial>>") + QStringLiteral("ANI:[%1] , CID:[%2]").arg(number, cid);
      d.consoleMessage = bridge_msg::DIAL;
      d.consoleLParam = 2501;
      d.consoleText = number + QLatin1Char(',') + cid;
    }
    doneOrRefused(idle);
    return d;
  }
  // 3601 gets no reply; the log shows the frame from offset 29, the result field onward.
  if (id == QLatin1String("3601")) {
    d.logs << QStringLiteral("회사이름: %1 >> 신규콜 응답 ....[%2]").arg(name, text(frame.mid(29)));
    return d;
  }
  if (id == QLatin1String("9000")) {
    d.logs << QStringLiteral("회사이름: %1 >> PING ....").arg(name);
    d.ping = true;
    replyWith(id, QStringLiteral("00"));
    return d;
  }
  for (const StateRequest &r : STATE_REQUESTS) {
    if (id != QLatin1String(r.id)) continue;
    d.logs << QStringLiteral("회사이름: %1 에서 %2 요청").arg(name, QString::fromUtf8(r.what));
    if (idle) {
      d.consoleMessage = r.message;
      d.consoleLParam = id.toInt();
    }
    doneOrRefused(idle);
    return d;
  }
  // The hangup message goes out only when the agent is not idle, and no reply is sent.
  if (id == QLatin1String("1999")) {
    d.logs << QStringLiteral("회사이름: %1 에서 전화 끊기 요청").arg(name);
    if (!idle) {
      d.consoleMessage = bridge_msg::HANGUP;
      d.consoleLParam = 1999;
    }
    return d;
  }
  // Any other ID with a known company gets 0000/11.
  replyWith(QStringLiteral("0000"), QStringLiteral("11"));
  return d;
}

}  // namespace qv
