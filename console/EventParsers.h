#pragma once
// The parsers of the texts that CTI events and replies carry: call data,
// queue counters, queue information, agent-ID lists and agent lists. Plain
// functions of text, shared by the dispatch and the fuzz targets.
#include <QList>
#include <QString>
#include <QStringList>

#include "common/uGlobal.h"

namespace qv {

// ANI, DNIS and the customer class code from a call's user data
// ("callID~ANI~DNIS~service~queue seconds~class code"); a field the data does
// not have leaves its value unchanged.
void Divide_CallData(const QString &CallData, QString &sAni, QString &sDNIS,
                     QString *classCode = nullptr);

// Queue counters of a counter text (fields 1, 2, 3 and 6; 0 when not a number).
QueueCounters parseQueueCounters(const QString &text);
// The three lines of lbMonitor for the counters.
QStringList monitorLines(const QueueCounters &c);

// The four "|"-joined lists of a queue-information text: one entry per
// waiting call (groups of DNIS, ANI, service number, agent IDs).
struct QueueInfoLists {
  QString dnis, ani, serviceNo, agentIds;
  int groups = 0;
};
QueueInfoLists splitQueueInfo(const QString &text);
// How many entries of an agent-ID list name this agent (company key and "-"
// removed first).
int Divide_AgentIDS_Search_Data(const QString &AgentIDData, const QString &compKey,
                                const QString &agentId);

// One record of an agent-list text.
struct AgentListRecord {
  QString agentId, kind, extension, agentType, logined;
  int state = 0, seconds = 0;
};
// The records of an agent-list reply ("key,27000,records..."): nine fields
// each, an empty field in its place.
QList<AgentListRecord> parseAgentList(const QString &text);
// Colour of a live-table entry by its state; -1 leaves the entry uncoloured.
int agentStateColour(int state);

}  // namespace qv
