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
  for (const int f : CallServer_Select(m_state.call.cidServer)) {
    switch (f) {
      case 0:
        CallServer_Data_SEND_Tavi(ani, dnis, serviceNo);
        break;
      case 1:
        CallServer_Data_SEND_Orla(ani, dnis, serviceNo);
        break;
      case 2:
        CallServer_Data_SEND_Vesk(ani, dnis, serviceNo);
        break;
      case 3:
        CallServer_Data_SEND_Lunari(ani, dnis, serviceNo);
        break;
      case 4:
        CallServer_Data_SEND_Pyx(ani, dnis, serviceNo);
        break;
      case 5:
        CallServer_Data_SEND_Kel(ani, dnis, serviceNo);
        break;
      case 6:
        CallServer_Data_SEND_QUORVANE(ani, dnis, serviceNo);
        break;
      case 7:
        CallServer_Data_SEND_Zembla(ani, dnis, m_state.call.callId, serviceNo);
        break;
      case 8:
        CallServer_Data_SEND_Tavi_Tak(ani, dnis, serviceNo);
        break;
    }
  }
}

void CallServerSends::send(int flavour, const QString &packet) {
  const CallServerFlavour &f = callServerFlavours()[size_t(flavour)];
  m_state.popup.pendingPacket = packet;
  const HWND bridge = m_bridge ? m_bridge() : 0;
  if (!isWindow(bridge)) {
    messageBox(f.errorText, QStringLiteral("콜서버 오류"), MB_ICONWARNING | MB_SYSTEMMODAL);
    return;
  }
  sendMessage(bridge, f.message, 0, 2601);
  if (m_log) m_log(f.logPrefix + packet);
}

#define QV_PLAIN_SEND(NAME, INDEX)                                                          \
  void CallServerSends::NAME(const QString &ani, const QString &dnis, const QString &svc) { \
    send(INDEX, CallServer_Packet(ani, dnis, svc));                                         \
  }
QV_PLAIN_SEND(CallServer_Data_SEND_Tavi, 0)
QV_PLAIN_SEND(CallServer_Data_SEND_Orla, 1)
QV_PLAIN_SEND(CallServer_Data_SEND_Vesk, 2)
QV_PLAIN_SEND(CallServer_Data_SEND_Lunari, 3)
QV_PLAIN_SEND(CallServer_Data_SEND_Pyx, 4)
QV_PLAIN_SEND(CallServer_Data_SEND_Kel, 5)
QV_PLAIN_SEND(CallServer_Data_SEND_QUORVANE, 6)
QV_PLAIN_SEND(CallServer_Data_SEND_Tavi_Tak, 8)
#undef QV_PLAIN_SEND

void CallServerSends::CallServer_Data_SEND_Zembla(const QString &ani, const QString &dnis,
                                                  const QString &callId, const QString &svc) {
  QString block;
  TdmMySql_MV36 *dm = m_dataModule ? m_dataModule() : nullptr;
  // No record (or no database) gives the standard packet.
  if (!dm || dm->SELECT_Tesmo_Join(ani, dnis, callId, block) != 1) block.clear();
  send(7, CallServer_Packet(ani, dnis, svc, block));
}

}  // namespace qv
