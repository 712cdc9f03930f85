#pragma once
// The console's sends of a ringing call to the partner call-server programs:
// one operation, driven by the flavour table, builds the new-call packet,
// leaves it as the pending packet and asks the bridge to send it. The ring
// handling calls OnRing, which picks the flavours by the service's CID-server
// text.
#include <QString>
#include <functional>

#include "common/uGlobal.h"
#include "platform/messages.h"

namespace qv {

class TdmMySql_MV36;

class CallServerSends {
 public:
  // `bridge`: the bridge's window (0 while there is none); `dataModule`: for
  // the Zembla link record.
  CallServerSends(ConsoleState &state, std::function<void(const QString &)> log,
                  std::function<HWND()> bridge, std::function<TdmMySql_MV36 *()> dataModule);

  // Every flavour whose text occurs in the current call's CID-server text.
  void OnRing(const QString &ani, const QString &dnis, const QString &serviceNo);

  // The send of one flavour (an index of callServerFlavours()): its packet,
  // with the call's link record for the flavour that takes one, left pending
  // for the bridge, which is asked to send it.
  void CallServer_Data_SEND(int flavour, const QString &ani, const QString &dnis,
                            const QString &callId, const QString &serviceNo);

  // The packet the bridge sends next (ConsoleState::popup.pendingPacket):
  // only these sends write it; the popup's own send leaves its packet here.
  void setPendingPacket(const QString &packet) { m_state.popup.pendingPacket = packet; }

 private:
  ConsoleState &m_state;
  std::function<void(const QString &)> m_log;
  std::function<HWND()> m_bridge;
  std::function<TdmMySql_MV36 *()> m_dataModule;
};

}  // namespace qv
