/*
 * Sends a ringing call to the partner call-server programs. OnRing picks the flavours from the
 * call's CID-server text and runs one send for each. Each send builds its packet, leaves it as the
 * pending packet and messages the bridge window.
 */
#include "console/CallServerSends.h"

#include "data/uDB_Query.h"
#include "links/CallServerPacket.h"
#include "platform/msgbox.h"

namespace qv {

CallServerSends::CallServerSends(ConsoleState &state, std::function<void(const QString &)> log,
                                 std::function<HWND()> bridge,
                                 std::function<TdmMySql_MV36 *()> dataModule)
    : m_state(state),
      m_log(std::move(log)),
      m_bridge(std::move(bridge)),
      m_dataModule(std::move(dataModule)) {}

void CallServerSends::OnRing(const QString &ani, const QString &dnis, const QString &serviceNo) {
  // Each selected flavour sends on its own, with the call ID taken from the console state.
  for (const int f : CallServer_Select(m_state.call.cidServer))
    CallServer_Data_SEND(f, ani, dnis, m_state.call.callId, serviceNo);
}

void CallServerSends::CallServer_Data_SEND(int flavour, const QString &ani, const QString &dnis,
                                           const QString &callId, const QString &serviceNo) {
  const CallServerFlavour &f = callServerFlavours()[size_t(flavour)];
  QString block;
  // Only a flavour marked linkRecord looks up the record, and its block goes into the packet.
  if (f.linkRecord) {
    TdmMySql_MV36 *dm = m_dataModule ? m_dataModule() : nullptr;
    // No record (or no database) gives the standard packet.
    if (!dm || dm->SELECT_Tesmo_Join(ani, dnis, callId, block) != 1) block.clear();
  }
  const QString packet = CallServer_Packet(ani, dnis, serviceNo, block);
  // The packet is made pending before the bridge check, so it stays pending even when no bridge
  // window exists and the warning shows.
  setPendingPacket(packet);
  const HWND bridge = m_bridge ? m_bridge() : 0;
  if (!isWindow(bridge)) {
    messageBox(f.errorText, QStringLiteral("콜서버 오류"), MB_ICONWARNING | MB_SYSTEMMODAL);
    return;
  }
  sendMessage(bridge, f.message, 0, 2601);
  // The packet is logged only after the message has gone to the bridge.
  if (m_log) m_log(f.logPrefix + packet);
}

}  // namespace qv
