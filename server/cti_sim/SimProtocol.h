#pragma once
// Wire texts of the CTI server: request parsing, reply layouts, event-stream
// and agent-state texts, telephony dial packets. No sockets here, so every
// layout is testable on its own.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/CtiCodes.h"

namespace qv::sim {

// Result codes the server answers with.
enum Result : int {
  R_DONE = cti::RESULT_DONE,
  R_PARAM = 27001,
  R_ALREADY_LOGGED = 27004,
  R_EXT_BUSY = 27005,
  R_PHONE_BUSY = 27007,
  R_NO_PHONE = 27009,
  R_CANT_CHANGE = 27010,
  R_CANT_ANSWER = 27011,
  R_QUEUE_GONE = 27013,
  R_BAD_STATE = 27014,
  R_NOT_LOGGED = 27015,
  R_ETC = 27099,
  L_PARAM = 29002,
  L_AUTH = 29004,
  L_SYSTEM = 29005,
  L_NO_EXTEN = 29008,
  L_IN_USE = 29009,
};

using enum cti::Command;

// Event codes of the event stream.
enum Event : int {
  E_RECONNECT = 27003,
  E_PHONE_LOST = 27008,
  E_CONNECTED = 30001,
  E_LOGIN_FAIL = 30002,
  E_RING = 30003,
  E_CALL_END = 30004,
  E_STATE = 30005,
  E_CALL_END2 = 30006,
  E_POPUP = 30007,
  E_QUEUE_INFO = 30011,
  E_QUEUE_COUNTERS = 30012,
  E_AGENT_LIST = 40001,
};

struct CommandInfo {
  int code;
  const char *name;  // the command's log name
  int argCount;      // fields after code and company key
};

// nullptr for an unknown code.
const CommandInfo *commandInfo(int code);
const QList<CommandInfo> &commandTable();

struct Request {
  bool ok = false;
  int code = 0;
  QString name;
  QString key;          // company key as the client holds it
  QStringList args;     // fields after code and key (empty fields kept)
  int errorResult = 0;  // result to answer with when !ok
};

// Splits a decoded request text. Login errors answer 29002, the others 27001.
Request parseRequest(const QString &text);

// "key,result"; an empty key becomes "-" so the result stays field 2.
QString replyText(const QString &key, int result);

// --- agent list (reply of 22300 and event 40001) -----------------------------
struct AgentListEntry {
  QString agentId;
  QString kind = QStringLiteral("agents");  // "administrators" is skipped by clients
  QString exten;
  QString agentType = QStringLiteral("1");
  bool loggedIn = true;
  int state = 0;
  int seconds = 0;
};
// Records of nine fields: agent ID, key, kind, group, extension, type,
// logged-in mark, state, seconds. Values go out as they are: an agent who
// logged out has no extension, and its record carries that field empty.
QString agentListRecords(const QString &key, const QList<AgentListEntry> &agents);
QString agentListReply(const QString &key, const QList<AgentListEntry> &agents);

// --- event stream -----------------------------------------------------------
// "key,ext,code,fields..."; with brackets the code is written "[code]" and
// each field "{field}" (clients strip both).
QString agentEventText(const QString &key, const QString &ext, int code,
                       const QStringList &fields = {}, bool brackets = false);
// "key,code,fields..." for site messages (30011, 30012).
QString siteEventText(const QString &key, int code, const QStringList &fields,
                      bool brackets = false);
// "key,0ext,..." for the agent-list event.
QString agentListEventText(const QString &key, const QString &ext,
                           const QList<AgentListEntry> &agents);

// "~"-separated user data of a ring: call ID, ANI, DNIS, service number,
// queue seconds, customer class code (sixth field). A withheld caller leaves
// the ANI part empty.
QString ringUserData(const QString &callId, const QString &ani, const QString &dnis,
                     const QString &serviceNo, int queueSeconds, const QString &classCode);

struct QueuedCall {
  QString callId;
  QString ani;
  QString dnis;
  QString serviceNo;
  QStringList agentIds;  // agents the call may go to (plain IDs)
  qint64 sinceMs = 0;
  // Put here by a forced transfer to a busy colleague: it rings at that
  // colleague (agentIds' only entry) as soon as he is waiting again.
  bool forced = false;
};
// Flat list of four-field groups: DNIS, ANI, service number, "key-id|key-id".
// A withheld caller, or a call meant for no agent in particular, leaves its
// field empty.
QStringList queueInfoFields(const QString &key, const QList<QueuedCall> &queue);

struct QueueCounters {
  int group = 0;
  int loggedIn = 0;
  int waitingAgents = 0;
  int waitingCustomers = 0;
  int busyAgents = 0;
  int longestWaitSec = 0;
  int forMe = 0;
};
// Queue group, logged in, waiting agents, waiting customers, busy agents,
// longest wait (s), customers for this agent.
QStringList queueCounterFields(const QueueCounters &c);

// --- agent-state stream -----------------------------------------------------
struct AgentStateEntry {
  QString agentId;
  QString exten;
  int state = 0;
  int seconds = 0;
  QString ani;  // the other party of the current call; empty when none
};
// "<key lower>,A,ADMIN,logged-in,waiting,queued,0,key-id,ext,state,sec,ani,..."
// An agent without a call ends its group with an empty field.
QString agentStateText(const QString &key, int loggedIn, int waitingAgents, int queued,
                       const QList<AgentStateEntry> &agents);
// Topic prefix clients subscribe to.
QString agentStateTopic(const QString &key);

// --- telephony service ------------------------------------------------------
constexpr char TAPI_SEP = 0x18;
// Payload fields joined with 0x18: ext, number (no caller ID) or ext, cid,
// number; both Base64 layers; CR LF at the end.
QByteArray telephonyDialPacket(const QString &ext, const QString &number, const QString &cid);
QByteArray telephonyRawPacket(const QStringList &fields);

// True when every character is a digit (and there is at least one).
bool isDigits(const QString &s);

}  // namespace qv::sim
