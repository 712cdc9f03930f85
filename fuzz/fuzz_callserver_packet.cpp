// A frame as a partner program sends it to the call-server bridge: the
// decision for it in both agent states, the reply, and the parse.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "links/CallServerPacket.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray frame = fuzz::bytes(data, size);
  static const std::vector<TTel_Client> companies{
      {QStringLiteral("0101"), QStringLiteral("가나물류"), 1, {}},
      {QStringLiteral("0202"), QStringLiteral("다라콜"), 1, {}}};
  for (const bool idle : {false, true}) {
    int asked = 0;
    const BridgeDecision d = Bridge_Request(frame, companies, [&] {
      ++asked;
      return idle;
    });
    QV_FUZZ_CHECK(asked <= 1);
    if (d.reply) {
      QV_FUZZ_CHECK(d.replyId.size() == 4 && d.result.size() == 2);
      QV_FUZZ_CHECK(d.replyText.startsWith(QLatin1Char('#')) &&
                    d.replyText.endsWith(QLatin1Char('$')));
      QV_FUZZ_CHECK(d.replyText.mid(1, 4) == d.replyId);
    }
    // Only a well-framed request of a listed partner reaches the console.
    if (d.consoleMessage) {
      QV_FUZZ_CHECK(d.companyKnown && frame.startsWith('#') && frame.endsWith('$'));
      QV_FUZZ_CHECK(idle ? d.consoleMessage != 3023 : d.consoleMessage == 3023);
    }
  }
  if (const auto parsed = SocketData_Parse(frame)) {
    const QString reply = Make_Send_Data(
        *parsed, PacketID_Return(QString::fromLatin1(parsed->pPacket_ID)), QStringLiteral("00"));
    QV_FUZZ_CHECK(reply.size() <= SOCKET_DATA_SIZE);  // a code-page character per byte at most
  }
  return 0;
}
