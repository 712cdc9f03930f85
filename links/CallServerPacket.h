#pragma once
// The call-server packet that partner programs on the PC exchange with the
// agent client: the 77-byte TSocketData, the new-call packet (2601) with its
// per-flavour selection, the reply (Make_Send_Data, PacketID_Return) and the
// bridge's decision for one request. No sockets here: the bridge, the
// console's sends, the tests and the fuzz target all call these.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "common/uRecords.h"
#include "platform/messages.h"

namespace qv {

constexpr int SOCKET_DATA_SIZE = 77;
constexpr int ZEMBLA_BLOCK_SIZE = 227;

// One packet, field by field, as the 8-bit bytes it arrived in.
struct TSocketData {
  char pSTX = '#';
  QByteArray pPacket_ID;    // 4
  QByteArray pCompany_ID;   // 4
  QByteArray pSequence;     // 20
  QByteArray pResult;       // 2
  QByteArray pAni_Number;   // 15
  QByteArray pDNIS_Number;  // 15
  QByteArray pMain_Number;  // 15
  char pETX = '$';
};

// The fields of exactly 77 bytes; nullopt for any other length.
std::optional<TSocketData> SocketData_Parse(const QByteArray &bytes);

// The new-call packet: "#2601" + 4 + 20 blanks + "00" + caller, dialled and
// service number, digits only, each left-aligned in 15 (a longer one is not
// cut) + `block` (the Zembla link record, empty for the others) + "$".
QString CallServer_Packet(const QString &ani, const QString &dnis, const QString &serviceNo,
                          const QString &block = {});

// Reply ID of a request ID: 2501 -> 3501, 9000 and 1010..1060 -> themselves,
// anything else -> "0000". Hang-up (1999) and the new-call answer (3601) get
// no reply when handled; a framing error reply echoes their own ID.
QString PacketID_Return(const QString &packetId);
// "#", reply ID, the request's company, sequence, the result, the request's
// three numbers, "$". The echoed fields are read in the system's code page.
QString Make_Send_Data(const TSocketData &request, const QString &replyId, const QString &result);

// Agent states in which partners may dial and change the state (1-3, 11-18);
// a hang-up request counts only outside them.
bool Agent_State_Idle(int ctiState);

// --- flavours -----------------------------------------------------------------

// One row a partner program: everything the sends, the bridge and the texts
// know of it. Code names a flavour by its index in this table, found by name
// or by message, never by a number of its own.
struct CallServerFlavour {
  const char *name;        // Tavi, Orla, ...
  const char *selectText;  // substring of the CID-server text; nullptr: none selects it
  unsigned message;        // to the bridge
  int udpPort;
  QString logPrefix;  // console log
  QString errorText;  // message box
  QString udpLabel;   // bridge's success line
  bool linkRecord;    // the packet carries the call's link record (Zembla)
};

const std::array<CallServerFlavour, 9> &callServerFlavours();
// Index of the flavour of that name (Tavi, Orla, ...); -1 for none.
int CallServer_FlavourNamed(const QString &name);
// Index of the flavour of a bridge message; -1 for another message.
int CallServer_FlavourOfMessage(unsigned message);
// The flavours whose text occurs in `cidServer` (case-sensitive), in table order.
std::vector<int> CallServer_Select(const QString &cidServer);
// Its UDP port, moved as a whole by QV_CALLSERVER_UDP_BASE (default 25376).
int CallServer_UdpPort(int flavour);
// The bridge's success line for a sent packet.
QString CallServer_UdpLogLine(int flavour, const QString &packet);
// The datagram: the packet's characters in 7-bit ASCII, others as "?".
QByteArray CallServer_Datagram(const QString &packet);

// --- one request at the bridge ------------------------------------------------

// Window messages the bridge sends the console.
namespace bridge_msg {
constexpr unsigned DIAL = WM_USER + 2501;    // 3525
constexpr unsigned HANGUP = WM_USER + 1999;  // 3023
}  // namespace bridge_msg

struct BridgeDecision {
  QStringList logs;           // in order, before the reply
  bool companyKnown = false;  // the request named a listed company
  QString companyCode;        // as listed
  QString companyName;
  bool ping = false;            // 9000: the grid shows the company connected again
  unsigned consoleMessage = 0;  // 0: nothing for the console
  LPARAM consoleLParam = 0;
  QString consoleText;  // dial: "number,caller ID"
  bool reply = false;
  QString replyId;
  QString result;
  QString replyText;  // Make_Send_Data; empty without a reply
};

// What the bridge does with one frame of 77 bytes (shorter or longer input is
// taken as it is: the checks read the first and the last byte). `idle` is
// asked only for the requests that depend on the agent's state.
BridgeDecision Bridge_Request(const QByteArray &frame, const std::vector<TTel_Client> &companies,
                              const std::function<bool()> &idle);
inline BridgeDecision Bridge_Request(const QByteArray &frame,
                                     const std::vector<TTel_Client> &companies, bool idle) {
  return Bridge_Request(frame, companies, [idle] { return idle; });
}

}  // namespace qv
