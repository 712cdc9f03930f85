/*
 * Builds and parses the CTI server's wire texts. A command table with field counts drives
 * parseRequest. The formatters write replies, event-stream lines, agent lists, queue and
 * agent-state texts and telephony packets, mostly as comma-separated fields.
 */
#include "server/cti_sim/SimProtocol.h"

#include "common/CtiCodec.h"

namespace qv::sim {

namespace {

// argCount counts the fields after code and key, so a Login line has exactly five fields in all.
const QList<CommandInfo> kCommands = {
    {LOGIN, "Login", 3},
    {LOGOUT, "Logout", 2},
    {CHANGE_STATE, "AgentChangeState", 3},
    {ANSWER, "Answer", 2},
    {HANGUP, "Hangup", 2},
    {FORCE_HANGUP, "ForceHangup", 3},
    {HOLD, "Hold", 2},
    {MUTE, "Mute", 2},
    {TRANSFER, "TransferCall", 4},
    {TRANSFER_QX, "TransferCall_Qx", 5},
    {FORCE_INTERCEPT, "ForceIntercept", 4},
    {SET_CALLER_ID, "SetCallerID", 3},
    {MAKECALL, "Makecall", 6},
    {AGENT_LIST, "AgentList", 2},
    {INTERCEPT_QX, "Intercept_Qx", 5},
    {LIVE, "Live", 2},
    {PLAY_RECORD, "Get_Play_RecordFile", 3},
    {PLAY_RECORD_STOP, "Get_Play_RecordFile_Stop", 2},
};

}  // namespace

const QList<CommandInfo> &commandTable() {
  return kCommands;
}

const CommandInfo *commandInfo(int code) {
  for (const CommandInfo &c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

Request parseRequest(const QString &text) {
  Request r;
  // Empty fields are kept, so a blank one still counts toward the field total and is caught by the
  // emptiness check below.
  const QStringList f = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
  bool isNum = false;
  // Only the code is trimmed; the key is kept exactly as sent.
  r.code = f.value(0).trimmed().toInt(&isNum);
  r.key = f.value(1);
  // A non-numeric code answers 27001, with the code set to 0.
  if (!isNum) {
    r.code = 0;
    r.errorResult = R_PARAM;
    return r;
  }
  r.errorResult = r.code == LOGIN ? L_PARAM : R_PARAM;
  const CommandInfo *info = commandInfo(r.code);
  // An unknown code stays not ok, answering 27001, and has no name.
  if (!info) return r;
  r.name = QString::fromLatin1(info->name);
  // The field count must match exactly, so too few or too many both fail, as does an empty key.
  if (f.size() != 2 + info->argCount || r.key.isEmpty()) return r;
  const QStringList args = f.mid(2);
  // Agent ID and extension are required by every command but SetCallerID's
  // caller ID, which may legitimately be empty ("none").
  for (int i = 0; i < args.size(); ++i) {
    const bool optional = r.code == SET_CALLER_ID && i == 2;
    if (!optional && args.at(i).isEmpty()) return r;
  }
  r.args = args;
  r.ok = true;
  // Success clears the error result, so callers test ok rather than errorResult.
  r.errorResult = 0;
  return r;
}

QString replyText(const QString &key, int result) {
  // A request we could not read has no key; "-" keeps the result second.
  return (key.isEmpty() ? QStringLiteral("-") : key) + QLatin1Char(',') + QString::number(result);
}

QString agentListRecords(const QString &key, const QList<AgentListEntry> &agents) {
  QStringList out;
  for (const AgentListEntry &a : agents) {
    // Each agent adds nine comma fields, with the group fixed at "G1". Records are joined with
    // commas too, so a reader splits the flat list every nine fields.
    out << a.agentId << key << a.kind << QStringLiteral("G1") << a.exten << a.agentType
        << (a.loggedIn ? "Y" : "N") << QString::number(a.state) << QString::number(a.seconds);
  }
  return out.join(QLatin1Char(','));
}

QString agentListReply(const QString &key, const QList<AgentListEntry> &agents) {
  QString t = replyText(key, R_DONE);
  // An empty list gives just "key,result", with no trailing comma.
  if (!agents.isEmpty()) t += QLatin1Char(',') + agentListRecords(key, agents);
  return t;
}

QString agentEventText(const QString &key, const QString &ext, int code, const QStringList &fields,
                       bool brackets) {
  QString t = key + QLatin1Char(',') + ext + QLatin1Char(',');
  // With brackets, key "K", ext "101", code 30003 and field "x" read "K,101,[30003],{x}"; without
  // brackets they read "K,101,30003,x".
  t += brackets ? QLatin1Char('[') + QString::number(code) + QLatin1Char(']')
                : QString::number(code);
  for (const QString &f : fields)
    t += QLatin1Char(',') + (brackets ? QLatin1Char('{') + f + QLatin1Char('}') : f);
  return t;
}

QString siteEventText(const QString &key, int code, const QStringList &fields, bool brackets) {
  QString t = key + QLatin1Char(',') + QString::number(code);
  // Site lines put square brackets, not braces, around each field, and never bracket the code.
  for (const QString &f : fields)
    t += QLatin1Char(',') + (brackets ? QLatin1Char('[') + f + QLatin1Char(']') : f);
  return t;
}

QString agentListEventText(const QString &key, const QString &ext,
                           const QList<AgentListEntry> &agents) {
  // The "0" is joined to the extension with no comma, so ext "101" yields "key,0101,...".
  QString t = key + QStringLiteral(",0") + ext + QLatin1Char(',') + QString::number(R_DONE);
  if (!agents.isEmpty()) t += QLatin1Char(',') + agentListRecords(key, agents);
  return t;
}

QString ringUserData(const QString &callId, const QString &ani, const QString &dnis,
                     const QString &serviceNo, int queueSeconds, const QString &classCode) {
  // Empty parts keep their separators, so every part stays at its position.
  return QStringList{callId, ani, dnis, serviceNo, QString::number(queueSeconds), classCode}.join(
      QLatin1Char('~'));
}

QStringList queueInfoFields(const QString &key, const QList<QueuedCall> &queue) {
  QStringList out;
  for (const QueuedCall &q : queue) {
    QStringList ids;
    // Each permitted agent becomes "key-id"; a call meant for no particular agent leaves the
    // fourth field empty.
    for (const QString &id : q.agentIds) ids << key + QLatin1Char('-') + id;
    out << q.dnis << q.ani << q.serviceNo << ids.join(QLatin1Char('|'));
  }
  return out;
}

QStringList queueCounterFields(const QueueCounters &c) {
  // The console counts from the field after the code's own position, so the
  // first field is the queue group and the logged-in count is field 1.
  return {QString::number(c.group),         QString::number(c.loggedIn),
          QString::number(c.waitingAgents), QString::number(c.waitingCustomers),
          QString::number(c.busyAgents),    QString::number(c.longestWaitSec),
          QString::number(c.forMe)};
}

QString agentStateTopic(const QString &key) {
  // Lowercased, so key "ABC" gives the topic "abc,A"; agentStateText begins with it.
  return key.toLower() + QStringLiteral(",A");
}

QString agentStateText(const QString &key, int loggedIn, int waitingAgents, int queued,
                       const QList<AgentStateEntry> &agents) {
  // Six header fields come first, then five per agent, with the agent ID prefixed by the key as in
  // the queue text.
  QStringList f{agentStateTopic(key),           QStringLiteral("ADMIN"), QString::number(loggedIn),
                QString::number(waitingAgents), QString::number(queued), QStringLiteral("0")};
  for (const AgentStateEntry &a : agents)
    f << key + QLatin1Char('-') + a.agentId << a.exten << QString::number(a.state)
      << QString::number(a.seconds) << a.ani;
  return f.join(QLatin1Char(','));
}

QByteArray telephonyRawPacket(const QStringList &fields) {
  return cti::encodeTransfer(fields.join(QLatin1Char(TAPI_SEP))) + "\r\n";
}

QByteArray telephonyDialPacket(const QString &ext, const QString &number, const QString &cid) {
  // Without a caller ID the packet has two fields; with one it has three, with the caller ID in
  // the middle.
  if (cid.isEmpty()) return telephonyRawPacket({ext, number});
  return telephonyRawPacket({ext, cid, number});
}

bool isDigits(const QString &s) {
  if (s.isEmpty()) return false;
  // Only ASCII 0 to 9 pass.
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace qv::sim
