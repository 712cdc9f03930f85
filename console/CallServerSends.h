#pragma once
// The console's sends of a ringing call to the partner call-server programs:
// one operation per flavour builds the new-call packet, leaves it as the
// pending packet and asks the bridge to send it. The ring handling calls
// OnRing, which picks the flavours by the service's CID-server text.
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

  void CallServer_Data_SEND_Tavi(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Orla(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Vesk(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Lunari(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Pyx(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Kel(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_QUORVANE(const QString &ani, const QString &dnis, const QString &svc);
  void CallServer_Data_SEND_Zembla(const QString &ani, const QString &dnis, const QString &callId,
                                   const QString &svc);
  void CallServer_Data_SEND_Tavi_Tak(const QString &ani, const QString &dnis, const QString &svc);

 private:
  void send(int flavour, const QString &packet);

  ConsoleState &m_state;
  std::function<void(const QString &)> m_log;
  std::function<HWND()> m_bridge;
  std::function<TdmMySql_MV36 *()> m_dataModule;
};

}  // namespace qv
