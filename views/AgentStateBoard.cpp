/*
 * Turns the server's agent status text into a table of agent states, and derives the board's
 * captions, tile markup, menus and redraw choice from it. splitStatusFields breaks the text into
 * fields, and SetAgentStateList reads them in groups of five headed by "ADMIN" or an agent key.
 * Agent keys are resolved through AgentDirectoryRef::find, and rows are written to the table from
 * index 1. StateCodeToText gives the caption that tileMarkup and boardMenuFor branch on, and
 * tilePassFor decides whether tiles are rebuilt, shown unlinked or updated.
 */
#include "views/AgentStateBoard.h"

#include "common/uUtil.h"
#include "dialogs/TransferRule.h"

namespace qv {

namespace {

// A whole decimal number with an optional sign; anything else is 0.
int toIntOrZero(const QString &s) {
  // Whitespace anywhere gives 0: " 12" yields 0 and "-7" yields -7.
  bool ok = false;
  const int v = s.toInt(&ok, 10);
  if (!ok) return 0;
  for (const QChar c : s)
    if (c.isSpace()) return 0;
  return v;
}

const QString ADMIN = QStringLiteral("ADMIN");

}  // namespace

// Directory entries are 1-based. Without byId the entries 1..count are scanned in order; with it
// the key is checked for the "compKey-" prefix and the rest is looked up. For example, "C1" and
// "C1-a01" look up "a01". An index outside 1..count gives 0.
int AgentDirectoryRef::find(const QString &compKey, const QString &key) const {
  // compKey + "-" + id == key exactly when key starts with compKey + "-" and
  // the rest is id.
  if (!entries) return 0;
  if (!byId) {
    for (int k = 1; k <= count; ++k)
      if (compKey + QLatin1Char('-') + entries[k].strAgentID == key) return k;
    return 0;
  }
  const qsizetype n = compKey.size();
  // The size check comes first so that at(n) stays in range.
  if (key.size() <= n || key.at(n) != QLatin1Char('-') || !key.startsWith(compKey)) return 0;
  const int k = byId->value(key.mid(n + 1), 0);
  return k >= 1 && k <= count ? k : 0;
}

QStringList splitStatusFields(const QString &text) {
  // Drops the first character. Brackets and braces are removed everywhere, inside quoted fields
  // too.
  QString s = text.mid(1);
  s.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('{'));
  s.remove(QLatin1Char('}'));
  // The marker's own separator: the first field is the "ADMIN" or agent key.
  if (s.startsWith(QLatin1Char(','))) s.remove(0, 1);
  QStringList fields;
  if (s.isEmpty()) return fields;
  const qsizetype n = s.size();
  auto separator = [](QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
  };
  // Every field is kept, an empty one too (an agent without a call sends an
  // empty caller number), so each group of five keeps its own fields.
  qsizetype i = 0;
  // A field opening with a quote runs to the matching quote, so separators inside it stay in the
  // field; quotes are kept. An unclosed quote runs to the end. A trailing separator adds an empty
  // last field: "a,,b," gives a, "", b, "".
  while (true) {
    while (i < n && s.at(i) == QLatin1Char(' ')) ++i;
    const qsizetype start = i;
    if (i < n && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
      const qsizetype close = s.indexOf(s.at(i), i + 1);
      i = close < 0 ? n : close + 1;
    }
    while (i < n && !separator(s.at(i))) ++i;
    fields << s.mid(start, i - start);
    if (i >= n) break;
    // CR LF is one line break.
    if (s.at(i) == QLatin1Char('\r') && i + 1 < n && s.at(i + 1) == QLatin1Char('\n')) ++i;
    ++i;
  }
  return fields;
}

// Fields are read by position i%5: key, extension, state, use time, caller number. For example,
// ",ADMIN,3,1,2,,C1-a01,4001,4,65,010" sets the counters to 3/1/2 and fills row 1 with extension
// 4001, state 4 and 65 s. Counters change only when an ADMIN group is present. A set closing flag
// stops early and leaves a partial table.
ParseResult SetAgentStateList(const QString &text, const AgentDirectoryRef &directory,
                              const QString &compKey, AgentStateTable &table,
                              QueueCounters &counters, const bool *closing) {
  const QStringList fields = splitStatusFields(text);
  ParseResult r;
  table.parsedCount = 0;
  // The group's directory entry (0: unknown) and whether the table is full;
  // a group's key is looked up once, at its first field.
  int groupEntry = 0;
  bool admin = false;
  bool groupDropped = false;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (closing && *closing) break;
    const qsizetype p = i % 5;
    if (p == 0) {
      const QString &key = fields.at(i);
      admin = key == ADMIN;
      groupEntry = admin ? 0 : directory.find(compKey, key);
      groupDropped = false;
    }
    const QString &f = fields.at(i);
    if (admin) {
      if (p == 1) counters.loggedIn = toIntOrZero(f);
      if (p == 2) counters.waitingAgents = toIntOrZero(f);
      if (p == 3) counters.waitingCustomers = toIntOrZero(f);
      continue;
    }
    // A group whose key is unknown is skipped whole, as is a group that found the table full.
    if (groupEntry == 0 || groupDropped) continue;
    if (p == 0) {
      // Once AGENT_STATE_SIZE rows are filled, each further known group is counted in r.dropped
      // instead.
      if (table.parsedCount == AGENT_STATE_SIZE) {
        groupDropped = true;
        ++r.dropped;
        continue;
      }
      const int k = ++table.parsedCount;
      const TAgent_List2 &d = directory.entries[groupEntry];
      RAgentState &e = table.entries[k];
      e.IDX = k;
      e.agent_id = d.strAgentID;
      e.agent_name = d.strAgentName;
      e.sQAgent_Id = f;
      // State and time are reset so a group cut short by the end of the text reads as 0.
      e.iState = 0;
      e.iUseTime = 0;
      continue;
    }
    RAgentState &e = table.entries[table.parsedCount];
    if (p == 1) e.sExtension = f;
    if (p == 2) e.iState = toIntOrZero(f);
    if (p == 3) e.iUseTime = toIntOrZero(f);
    if (p == 4) e.sAni_No = f;
  }
  r.parsedCount = table.parsedCount;
  return r;
}

QString StateCodeToText(int code) {
  // Several codes share a caption (1/2, 5/6, 15/18, and 8 with 22–24). tileMarkup compares
  // captions, not codes, so those codes get the same colour. Unlisted codes get the fallback
  // caption.
  switch (code) {
    case 0:
      return QStringLiteral("로그아웃");
    case 1:
    case 2:
      return QStringLiteral("로그인");
    case 3:
      return QStringLiteral("상담대기");
    case 4:
      return QStringLiteral("상담중");
    case 5:
    case 6:
      return QStringLiteral("통화중");
    case 7:
      return QStringLiteral("링울림");
    case 8:
      return QStringLiteral("OB상담중");
    case 11:
      return QStringLiteral("휴식");
    case 12:
      return QStringLiteral("식사");
    case 13:
      return QStringLiteral("화장실");
    case 14:
      return QStringLiteral("부재중");
    case 15:
      return QStringLiteral("업무처리");
    case 16:
      return QStringLiteral("상담기록");
    case 17:
      return QStringLiteral("OB상담모드");
    case 18:
      return QStringLiteral("업무처리");
    case 21:
      return QStringLiteral("내선통화중");
    case 22:
    case 23:
    case 24:
      return QStringLiteral("OB상담중");
    case 31:
      return QStringLiteral("폰연결끊김");
    default:
      return QStringLiteral("알수없는상태값");
  }
}

bool CheckTargetBusy(int state) {
  // A ringing colleague (7) can still be offered an extension call.
  return (state >= 4 && state <= 8 && state != 7) || (state >= 21 && state <= 24);
}

QString formatUseTime(int seconds) {
  // 3725 gives "01:02:05"; hours are not capped, so 360000 gives "100:00:00".
  return QString::asprintf("%2.2d:%2.2d:%2.2d", seconds / 3600, (seconds % 3600) / 60,
                           seconds % 60);
}

QString tileMarkup(const RAgentState &e, const QString &ownAgentId) {
  // Names and numbers come from outside: escaped so that a "<" stays text.
  const QString name = e.agent_name.toHtmlEscaped();
  const QString ext = e.sExtension.toHtmlEscaped();
  // The agent's own tile gets an extra gray font tag before the name.
  QString m = e.agent_id == ownAgentId
                  ? QStringLiteral("<B><P align=\"center\"></P><FONT color=\"clGray\">%1 (%2)</B>")
                  : QStringLiteral("<B><P align=\"center\"></P>%1 (%2)</B>");
  m = m.arg(name, ext);
  const QString s = StateCodeToText(e.iState);
  const QString t = QStringLiteral("<FONT color=\"clBlack\">[%1]").arg(formatUseTime(e.iUseTime));
  auto line = [&](const char *colour) {
    return QStringLiteral("<BR><FONT color=\"%1\"><B>- %2</B>").arg(QLatin1String(colour), s);
  };
  if (s == QStringLiteral("상담대기")) {
    m += line("clBlue") + t;
  } else if (s == QStringLiteral("업무처리")) {
    m += line("clGreen") + t;
  } else if (s == QStringLiteral("상담중") || s == QStringLiteral("OB상담중")) {
    // The caller-number line is added even without a number, showing "[]".
    m += line("clRed") + t +
         QStringLiteral("<BR><FONT color=\"clRed\"><B>[%1]</B>")
             .arg(e.sAni_No.isEmpty() ? QString() : Phone_Format(e.sAni_No).toHtmlEscaped());
  } else {
    m += line("clBlack") + t;
  }
  return m;
}

BoardMenu boardMenuFor(bool boardActive, const QString &stateCaption, const RAgentState *tileEntry,
                       const QString &ownAgentId, bool forcedTransfer) {
  // No menu on an inactive board, for an empty tile or for the agent's own tile.
  if (!boardActive || !tileEntry) return BoardMenu::None;
  if (tileEntry->agent_id == ownAgentId) return BoardMenu::None;
  // With this caption a transfer is offered only when transferTargetAccepted accepts the target
  // state; otherwise an extension call is offered unless the target is busy.
  if (stateCaption.contains(QStringLiteral("상담중")))
    return transferTargetAccepted(tileEntry->iState, forcedTransfer) ? BoardMenu::Transfer
                                                                     : BoardMenu::None;
  return CheckTargetBusy(tileEntry->iState) ? BoardMenu::None : BoardMenu::ExtenCall;
}

TilePass tilePassFor(int loggedIn, int builtTiles, int columns, int rows, int configuredColumns,
                     int configuredRows, int ctiState) {
  // Count and grid size are checked before the CTI state, so a changed grid is rebuilt even while
  // unlinked.
  if (loggedIn != builtTiles || columns != configuredColumns || rows != configuredRows)
    return TilePass::Rebuild;
  if (ctiState == 31 || ctiState == 0 || ctiState == -1) return TilePass::NotLinked;
  return TilePass::Update;
}

}  // namespace qv
