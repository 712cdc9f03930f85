/*
 * Turns the texts that CTI events and replies carry into values: it splits call data on "~", reads
 * queue counters and writes them as the monitor's three lines, splits queue information into four
 * "|"-joined lists, counts one agent in an agent-ID list, cuts agent-list replies into nine-field
 * records and maps agent states to colours. Each function uses only its arguments. The two helpers
 * in the anonymous namespace turn a bad number into 0 and pad counts to two digits.
 */
#include "console/EventParsers.h"

#include "common/CtiCodes.h"

namespace qv {

namespace {

// The text is trimmed before parsing, so " 5 " gives 5; an empty, non-numeric or overflowing text
// gives 0.
int toIntOrZero(const QString &s) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Pads only up to two characters: 7 becomes "07", while 123 stays "123".
QString twoDigits(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

// For "id~0101~1588" only ANI and DNIS are set. An empty text splits into one empty field, so
// nothing is set.
void Divide_CallData(const QString &CallData, QString &sAni, QString &sDNIS, QString *classCode) {
  const QStringList f = CallData.split(QLatin1Char('~'));
  if (f.size() > 1) sAni = f.at(1);
  if (f.size() > 2) sDNIS = f.at(2);
  if (classCode && f.size() > 5) *classCode = f.at(5);
}

// QStringList::value gives an empty string past the end, so a short text yields zeros rather than
// failing. Fields 4 and 5 are not read.
QueueCounters parseQueueCounters(const QString &text) {
  const QStringList f = cti::eventFields(text);
  QueueCounters c;
  c.loggedIn = toIntOrZero(f.value(1));
  c.waitingAgents = toIntOrZero(f.value(2));
  c.waitingCustomers = toIntOrZero(f.value(3));
  c.forMe = toIntOrZero(f.value(6));
  return c;
}

QStringList monitorLines(const QueueCounters &c) {
  const QString first =
      c.forMe >= 1 ? QStringLiteral(" 내  고객:  %1 명  ").arg(twoDigits(c.forMe))
                   : QStringLiteral(" 대기고객:  %1 명  ").arg(twoDigits(c.waitingCustomers));
  return {first, QStringLiteral(" 상담대기:  %1 명  ").arg(twoDigits(c.waitingAgents)),
          QStringLiteral(" 로 그 인 :  %1 명  ").arg(twoDigits(c.loggedIn))};
}

QueueInfoLists splitQueueInfo(const QString &text) {
  // Empty fields keep their place: a withheld caller or a call for no agent
  // in particular must not shift the groups of four.
  QString body = text;
  // Only one leading comma is dropped.
  if (body.startsWith(QLatin1Char(','))) body.remove(0, 1);
  QueueInfoLists l;
  if (body.trimmed().isEmpty()) return l;
  QStringList f = body.split(QLatin1Char(','));
  // Only leading spaces are removed; trailing spaces stay in the entry.
  for (QString &s : f) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    s = s.mid(i);
  }
  // Integer division drops a trailing partial group: nine fields give two groups, and the ninth
  // field is ignored.
  l.groups = int(f.size() / 4);
  QString *lists[] = {&l.dnis, &l.ani, &l.serviceNo, &l.agentIds};
  // Each entry is prefixed with "|". With fields d1,a1,s1,g1,d2,a2,s2,g2, dnis becomes "|d1|d2"
  // and ani becomes "|a1|a2".
  for (int i = 0; i < l.groups * 4; ++i) *lists[i % 4] += QLatin1Char('|') + f.at(i);
  return l;
}

int Divide_AgentIDS_Search_Data(const QString &AgentIDData, const QString &compKey,
                                const QString &agentId) {
  QString ids = AgentIDData;
  // Every occurrence of "key-" is removed. With key K and agent 7, "|K-7|K-7|8" becomes "|7|7|8",
  // which counts 2.
  if (!compKey.isEmpty()) ids.remove(compKey + QLatin1Char('-'));
  int count = 0;
  for (const QString &id : ids.split(QLatin1Char('|')))
    if (id == agentId) ++count;
  return count;
}

QList<AgentListRecord> parseAgentList(const QString &text) {
  // The records follow the company key and the result code. A logged-out
  // agent's empty extension keeps its place in the record.
  const QStringList f = cti::splitFields(cti::stripBrackets(text));
  QList<AgentListRecord> out;
  // Only whole records are read. Eleven fields give one record, twenty give two, and a shorter
  // tail is dropped. Fields r+1 and r+3 are skipped.
  for (qsizetype r = 2; r + 9 <= f.size(); r += 9) {
    AgentListRecord a;
    a.agentId = f.at(r);
    a.kind = f.at(r + 2);
    a.extension = f.at(r + 4);
    a.agentType = f.at(r + 5);
    a.logined = f.at(r + 6);
    a.state = toIntOrZero(f.at(r + 7));
    a.seconds = toIntOrZero(f.at(r + 8));
    out.append(a);
  }
  return out;
}

// State 0 and every state outside the listed ranges give the same value.
int agentStateColour(int state) {
  if (state == 0) return 8421504;
  if ((state >= 1 && state <= 3) || (state >= 11 && state <= 18)) return 0xFFFF00;
  if (state >= 22 && state <= 24) return 0xFFFFFF;
  if ((state >= 4 && state <= 8) || state == 21 || state == 31) return -1;
  return 8421504;
}

}  // namespace qv
