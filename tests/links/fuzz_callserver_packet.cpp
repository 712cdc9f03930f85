// Fuzz entry: one frame as a partner sends it, through the bridge's decision
// and the reply, in both agent states.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "links/CallServerPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray frame(reinterpret_cast<const char *>(data), qsizetype(size));
  static const std::vector<qv::TTel_Client> companies{
      {QStringLiteral("0101"), QStringLiteral("가나물류"), 1, {}},
      {QStringLiteral("0202"), QStringLiteral("다라콜"), 1, {}}};
  for (const bool idle : {false, true}) {
    const qv::BridgeDecision d = qv::Bridge_Request(frame, companies, idle);
    if (d.reply &&
        (d.replyId.size() != 4 || d.result.size() != 2 ||
         !d.replyText.startsWith(QLatin1Char('#')) || !d.replyText.endsWith(QLatin1Char('$'))))
      abort();
    if (d.consoleMessage && !d.companyKnown) abort();  // only listed partners act
  }
  if (const auto parsed = qv::SocketData_Parse(frame))
    (void)qv::Make_Send_Data(*parsed, qv::PacketID_Return(QString::fromLatin1(parsed->pPacket_ID)),
                             QStringLiteral("00"));
  return 0;
}
