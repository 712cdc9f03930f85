// The agent state board's logic without a window: the status-text split and
// parse against the agent directory, state texts, busy test, tile markup,
// menu and repaint rules, and the tile list's colour names.
#include <QTest>
#include <QTextDocument>

#include "common/uUtil.h"
#include "platform/widgets/TileList.h"
#include "tests/views/BoardFixture.h"

using namespace qv;
using namespace qv::boardtest;

// Lets QTest data columns hold the board's menu and tile-pass enums.
Q_DECLARE_METATYPE(qv::BoardMenu)
Q_DECLARE_METATYPE(qv::TilePass)

namespace {

// The rule as written: the first directory entry whose key, joined, equals
// the field.
int linearFind(const TDbTables &t, const QString &compKey, const QString &key) {
  // Entries run from 1 to agentCount. The first match wins, so a duplicated ID resolves to its
  // lowest entry, and 0 means no match.
  for (int k = 1; k <= t.agentCount; ++k)
    if (compKey + QLatin1Char('-') + t.agents[k].strAgentID == key) return k;
  return 0;
}

}  // namespace

// Each slot builds its own directory and table, so no state carries over from one slot to the
// next.
class TestAgentStateBoard : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs an input with the fields splitStatusFields must give: the leading character is
  // not a field, brackets vanish, quotes protect commas, and empty fields keep their positions.
  void split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("first character and its comma dropped")
        << "A,ADMIN,3,1,0,0" << QStringList{"ADMIN", "3", "1", "0", "0"};
    QTest::newRow("first character dropped even when it is data")
        << "xy,z" << QStringList{"y", "z"};
    QTest::newRow("brackets removed")
        << "A,[QV01-a01],{2001},x[y]z" << QStringList{"QV01-a01", "2001", "xyz"};
    QTest::newRow("leading blanks skipped, trailing kept") << "A,  a , b" << QStringList{"a ", "b"};
    QTest::newRow("empty and blank fields keep their place")
        << "A,a,,b, ,c," << QStringList{"a", "", "b", "", "c", ""};
    QTest::newRow("bracketed empty fields") << "A,[a],{},[],b" << QStringList{"a", "", "", "b"};
    QTest::newRow("line breaks split, CR LF once")
        << "A,a\r\nb\nc,d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty field before a line break") << "A,a,\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("double quotes keep commas and stay")
        << "A,\"x,y\",z" << QStringList{"\"x,y\"", "z"};
    QTest::newRow("single quotes keep commas and stay")
        << "A,'p,q'r,s" << QStringList{"'p,q'r", "s"};
    QTest::newRow("unclosed quote runs to the end") << "A,\"x,y" << QStringList{"\"x,y"};
    QTest::newRow("quote inside a field is plain") << "A,ab\"c,d\"" << QStringList{"ab\"c", "d\""};
    // A lone leading character leaves no fields at all.
    QTest::newRow("nothing") << "A" << QStringList{};
  }
  void split() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(splitStatusFields(text), fields);
  }

  // The stream carries counters of 3, 2 and 7 and five agents in states 3, 4, 15, 7 and 11. Agent
  // n has extension 2000+n and n*10 seconds, which the loop checks.
  void adminSaysThreeFiveKnownAgents() {
    auto dir = directory(8);
    AgentStateTable table;
    QueueCounters c;
    const QString text = received(3, 2, 7,
                                  {agent(1, 3, 10), agent(2, 4, 20, "0212345678"), agent(3, 15, 30),
                                   agent(4, 7, 40), agent(5, 11, 50)});
    // Entries are filled in text order, so agent k lands at entry k with IDX k and takes the name
    // of the directory entry found by QV01-aNN.
    const ParseResult r = SetAgentStateList(text, ref(*dir), KEY, table, c);
    QCOMPARE(r.parsedCount, 5);
    QCOMPARE(table.parsedCount, 5);
    QCOMPARE(c.loggedIn, 3);
    QCOMPARE(c.waitingAgents, 2);
    QCOMPARE(c.waitingCustomers, 7);
    for (int k = 1; k <= 5; ++k) {
      const RAgentState &e = table.at(k);
      QCOMPARE(e.IDX, k);
      QCOMPARE(e.agent_id, dir->agents[k].strAgentID);
      QCOMPARE(e.agent_name, dir->agents[k].strAgentName);
      QCOMPARE(e.sQAgent_Id, KEY + "-" + dir->agents[k].strAgentID);
      QCOMPARE(e.sExtension, QString::number(2000 + k));
      QCOMPARE(e.iUseTime, k * 10);
    }
    QCOMPARE(table.at(2).iState, 4);
    QCOMPARE(table.at(2).sAni_No, QStringLiteral("0212345678"));
    QCOMPARE(table.at(4).iState, 7);
    QCOMPARE(table.at(6).IDX, 0);  // nothing past the agents of the text
  }

  void groupsInAnyOrderAndUnknownKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");  // entries 1.. in order
    // Agent zz is not in the directory, so a03 and a01 take entries 1 and 2 in text order and
    // leave no gap.
    QTest::newRow("unknown agent takes no entry")
        << received(2, 0, 0, {agent(3, 3), {"zz", "2999", 3, 0, "0"}, agent(1, 3)})
        << QStringList{"a03", "a01"};
    QTest::newRow("other company's key")
        << received(1, 0, 0, {agent(2, 3)}, "QV02") << QStringList{};
    // Only the exact QV01-a02 matches: qv01-a01 and QV01-A02 find nothing, so a02 alone takes
    // entry 1.
    QTest::newRow("key compared with its case")
        << QString("A,qv01-a01,2001,3,0,0,QV01-A02,2002,3,0,0,QV01-a02,2002,3,0,0")
        << QStringList{"a02"};
    // The ADMIN group can come after the agents; its counters take no table entry.
    QTest::newRow("ADMIN after the agents")
        << QString("A,QV01-a05,2005,3,1,0,ADMIN,9,0,0,0") << QStringList{"a05"};
    QTest::newRow("lower-case admin is an unknown key")
        << QString("A,admin,9,0,0,0,QV01-a04,2004,3,1,0") << QStringList{"a04"};
  }
  void groupsInAnyOrderAndUnknownKeys() {
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    auto dir = directory(8);
    AgentStateTable table;
    QueueCounters c;
    SetAgentStateList(text, ref(*dir), KEY, table, c);
    QCOMPARE(table.parsedCount, ids.size());
    for (int k = 1; k <= ids.size(); ++k) {
      QCOMPARE(table.at(k).agent_id, ids.at(k - 1));
      QCOMPARE(table.at(k).IDX, k);
    }
  }

  void adminCounters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("loggedIn");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("queued");
    QTest::newRow("numbers") << "A,ADMIN,12,4,3,0" << 12 << 4 << 3;
    // Any non-digit character makes a field read 0, even a trailing blank as in "3 " (the split
    // keeps trailing blanks).
    QTest::newRow("not numbers give 0") << "A,ADMIN,x,4z,3 ,9" << 0 << 0 << 0;
    QTest::newRow("negative kept") << "A,ADMIN,-1,0,0,0" << -1 << 0 << 0;
  }
  void adminCounters() {
    QFETCH(QString, text);
    auto dir = directory(2);
    AgentStateTable table;
    // Every counter starts at 99, so a counter the parse does not write stays visibly unchanged.
    QueueCounters c{99, 99, 99, 99};
    SetAgentStateList(text, ref(*dir), KEY, table, c);
    QTEST(c.loggedIn, "loggedIn");
    QTEST(c.waitingAgents, "waiting");
    QTEST(c.waitingCustomers, "queued");
    QCOMPARE(c.forMe, 99);  // not the board's
  }

  // Every agent keeps its own fields whatever is empty before it: an agent
  // without a call (empty caller), one logged out (empty extension), empty
  // fields written as "{}" or blank, the ADMIN group's unused field empty.
  void everyAgentKeepsItsOwnFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tiles");  // "id ext state seconds ani" per entry
    QTest::addColumn<int>("loggedIn");
    QTest::newRow("waiting agent before one in a call")
        << received(2, 1, 0, {agent(1, 3, 5), agent(2, 4, 6, "0101")})
        << QStringList{"a01 2001 3 5 ", "a02 2002 4 6 0101"} << 2;
    QTest::newRow("several without a call")
        << received(4, 2, 0,
                    {agent(1, 3), agent(2, 11, 7), agent(3, 22, 8, "0319998888"), agent(4, 15, 9)})
        << QStringList{"a01 2001 3 0 ", "a02 2002 11 7 ", "a03 2003 22 8 0319998888",
                       "a04 2004 15 9 "}
        << 4;
    // The logged-out agent has empty extension, state, time and caller fields. State and seconds
    // read as 0, so its line is "a01  0 0 ", with two blanks for the empty extension.
    QTest::newRow("logged-out agent, empty extension and state")
        << QString("A,ADMIN,2,0,0,,QV01-a01,,,,,QV01-a02,2002,5,3,0102")
        << QStringList{"a01  0 0 ", "a02 2002 5 3 0102"} << 2;
    QTest::newRow("brackets around empty fields")
        << QString(
               "A,[ADMIN],{2},{1},{0},{},[QV01-a01],{2001},{3},{5},{},[QV01-a02],{2002},{4},"
               "{6},{0101}")
        << QStringList{"a01 2001 3 5 ", "a02 2002 4 6 0101"} << 2;
    QTest::newRow("blank fields")
        << QString("A,ADMIN, 2, 1, 0, ,QV01-a01, 2001, 3, 5, ,QV01-a02, 2002, 4, 6, 0101")
        << QStringList{"a01 2001 3 5 ", "a02 2002 4 6 0101"} << 2;
    // CR LF ends a group the way a comma does, and the final CR LF adds no agent.
    QTest::newRow("one group per line")
        << QString("A,ADMIN,2,1,0,\r\nQV01-a01,2001,3,5,\r\nQV01-a02,2002,4,6,0101\r\n")
        << QStringList{"a01 2001 3 5 ", "a02 2002 4 6 0101"} << 2;
  }
  void everyAgentKeepsItsOwnFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, tiles);
    QFETCH(int, loggedIn);
    auto dir = directory(4);
    AgentStateTable table;
    QueueCounters c;
    SetAgentStateList(text, ref(*dir), KEY, table, c);
    QCOMPARE(c.loggedIn, loggedIn);
    QStringList got;
    // Each entry is flattened to "id ext state seconds ani", so one QCOMPARE checks every field in
    // order.
    for (int k = 1; k <= table.parsedCount; ++k) {
      const RAgentState &e = table.at(k);
      got << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(e.agent_id, e.sExtension)
                 .arg(e.iState)
                 .arg(e.iUseTime)
                 .arg(e.sAni_No);
    }
    QCOMPARE(got, tiles);
    // An agent in a call shows in a call, with the caller's number.
    for (int k = 1; k <= table.parsedCount; ++k)
      if (table.at(k).iState == 4) QVERIFY(tileMarkup(table.at(k), "me").contains("- 상담중"));
  }

  // The second, shorter text overwrites only entry 1 and sets parsedCount to 1. Entries 2 and 3
  // still hold a02 and a03 from the first text, so readers must stop at parsedCount.
  void entriesPastTheParsedCountKeepTheirValues() {
    auto dir = directory(4);
    AgentStateTable table;
    QueueCounters c;
    SetAgentStateList(received(3, 0, 0, {agent(1, 3, 1), agent(2, 11, 2), agent(3, 12, 3)}),
                      ref(*dir), KEY, table, c);
    SetAgentStateList(received(1, 0, 0, {agent(4, 15, 9)}), ref(*dir), KEY, table, c);
    QCOMPARE(table.parsedCount, 1);
    QCOMPARE(table.at(1).agent_id, QStringLiteral("a04"));
    QCOMPARE(table.at(1).iState, 15);
    QCOMPARE(table.at(2).agent_id, QStringLiteral("a02"));
    QCOMPARE(table.at(2).iState, 11);
    QCOMPARE(table.at(3).agent_id, QStringLiteral("a03"));
  }

  void nonNumericStateAndTimeGiveZero() {
    auto dir = directory(1);
    AgentStateTable table;
    QueueCounters c;
    // x and 1h are not whole numbers, so state and time both read 0.
    SetAgentStateList("A,QV01-a01,2001,x,1h,0", ref(*dir), KEY, table, c);
    QCOMPARE(table.at(1).iState, 0);
    QCOMPARE(table.at(1).iUseTime, 0);
  }

  // There are 105 agents, and 4 are expected to be dropped, so the table holds 101. Its last entry
  // must carry a101's own seconds and extension, not those of a later dropped agent.
  void moreAgentsThanTheTableAreDropped() {
    auto dir = directory(110);
    AgentStateTable table;
    QueueCounters c;
    QList<sim::AgentStateEntry> agents;
    for (int n = 1; n <= 105; ++n) agents << agent(n, 3, n);
    const ParseResult r = SetAgentStateList(received(105, 0, 0, agents), ref(*dir), KEY, table, c);
    QCOMPARE(r.parsedCount, AGENT_STATE_SIZE);
    QCOMPARE(r.dropped, 4);
    QCOMPARE(table.at(AGENT_STATE_SIZE).agent_id, QStringLiteral("a101"));
    QCOMPARE(table.at(AGENT_STATE_SIZE).iUseTime, 101);  // not the dropped ones' fields
    QCOMPARE(table.at(AGENT_STATE_SIZE).sExtension, QStringLiteral("2101"));
  }

  void closingFlagStopsTheParse() {
    auto dir = directory(3);
    AgentStateTable table;
    QueueCounters c;
    // With the closing flag already set, the parse writes nothing: no counters, no count and no
    // entries.
    const bool closing = true;
    SetAgentStateList(received(3, 0, 0, {agent(1, 3)}), ref(*dir), KEY, table, c, &closing);
    QCOMPARE(table.parsedCount, 0);
    QCOMPARE(c.loggedIn, 0);
    QCOMPARE(table.at(1).IDX, 0);
  }

  // The index gives what the linear search of every directory entry gives,
  // also for duplicated IDs, IDs with hyphens, an empty ID and a company key
  // with a hyphen.
  void indexMatchesTheLinearSearch_data() {
    QTest::addColumn<QString>("compKey");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "QV01"
                           << "QV01-a02";
    // The ID dup sits at entries 3 and 5; the expected answer is 3, the first one.
    QTest::newRow("duplicate ID: first entry") << "QV01"
                                               << "QV01-dup";
    QTest::newRow("ID with hyphen") << "QV01"
                                    << "QV01-x-1";
    // With company key Q-V, the key Q-V-x-1 finds entry 4 (x-1). With key Q in the next row it
    // finds entry 6 (V-x-1). The split point follows the company key, not the first hyphen.
    QTest::newRow("hyphenated company key") << "Q-V"
                                            << "Q-V-x-1";
    QTest::newRow("hyphenated key, other split") << "Q"
                                                 << "Q-V-x-1";
    QTest::newRow("empty ID") << "QV01"
                              << "QV01-";
    QTest::newRow("no hyphen") << "QV01"
                               << "QV01a02";
    QTest::newRow("key only") << "QV01"
                              << "QV01";
    QTest::newRow("shorter than the company key") << "QV01"
                                                  << "QV";
    QTest::newRow("unknown") << "QV01"
                             << "QV01-nobody";
    QTest::newRow("empty company key") << ""
                                       << "-a02";
  }
  // Six entries are rearranged so that 3 and 5 are both dup, 4 is x-1, 6 is V-x-1 and 1 is empty.
  // The index is rebuilt after the edits, and find must match linearFind both with the index and
  // with a null index pointer.
  void indexMatchesTheLinearSearch() {
    QFETCH(QString, compKey);
    QFETCH(QString, key);
    auto t = directory(6);
    t->agents[3].strAgentID = "dup";
    t->agents[5].strAgentID = "dup";
    t->agents[4].strAgentID = "x-1";
    t->agents[6].strAgentID = "V-x-1";
    t->agents[1].strAgentID = "";
    indexAgentDirectory(*t);
    const int expected = linearFind(*t, compKey, key);
    QCOMPARE(ref(*t).find(compKey, key), expected);
    QCOMPARE((AgentDirectoryRef{t->agents.data(), t->agentCount, nullptr}.find(compKey, key)),
             expected);
  }

  void stateTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QList<QPair<int, QString>> rows{
        {0, "로그아웃"},        {1, "로그인"},         {2, "로그인"},
        {3, "상담대기"},        {4, "상담중"},         {5, "통화중"},
        {6, "통화중"},          {7, "링울림"},         {8, "OB상담중"},
        {11, "휴식"},           {12, "식사"},          {13, "화장실"},
        {14, "부재중"},         {15, "업무처리"},      {16, "상담기록"},
        {17, "OB상담모드"},     {18, "업무처리"},      {21, "내선통화중"},
        {22, "OB상담중"},       {23, "OB상담중"},      {24, "OB상담중"},
        {31, "폰연결끊김"},     {9, "알수없는상태값"}, {25, "알수없는상태값"},
        {33, "알수없는상태값"}, {-1, "알수없는상태값"}};
    // Each row is named by its code, so a failure names the state.
    for (const auto &[code, text] : rows) QTest::addRow("%d", code) << code << text;
  }
  void stateTexts() {
    QFETCH(int, code);
    QTEST(StateCodeToText(code), "text");
  }

  // Busy states are 4 to 6, 8 and 21 to 24; every code from -1 to 40 is checked against that set.
  void busy() {
    for (int s = -1; s <= 40; ++s)
      QCOMPARE(CheckTargetBusy(s), (s >= 4 && s <= 6) || s == 8 || (s >= 21 && s <= 24));
  }

  void useTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 3725 s is 1 h, 2 min and 5 s.
    QTest::newRow("3725") << 3725 << "01:02:05";
    QTest::newRow("0") << 0 << "00:00:00";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("3600") << 3600 << "01:00:00";
    // Hours are not capped at two digits.
    QTest::newRow("100 hours") << 360000 << "100:00:00";
  }
  void useTime() {
    QFETCH(int, seconds);
    QTEST(formatUseTime(seconds), "text");
  }

  void markup_data() {
    QTest::addColumn<QString>("agentId");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("ani");
    QTest::addColumn<QString>("markup");
    // head is the centred name-and-extension line; the agent's own tile (id "me") starts grey
    // instead.
    const QString head = "<B><P align=\"center\"></P>김상담 (2001)</B>";
    const QString grey = "<B><P align=\"center\"></P><FONT color=\"clGray\">김상담 (2001)</B>";
    const QString t = "<FONT color=\"clBlack\">[01:02:05]";
    QTest::newRow("own tile grey")
        << "me" << 11 << "" << grey + "<BR><FONT color=\"clBlack\"><B>- 휴식</B>" + t;
    QTest::newRow("waiting blue") << "a01" << 3 << ""
                                  << head + "<BR><FONT color=\"clBlue\"><B>- 상담대기</B>" + t;
    QTest::newRow("after-call work green")
        << "a01" << 15 << "" << head + "<BR><FONT color=\"clGreen\"><B>- 업무처리</B>" + t;
    QTest::newRow("18 green too") << "a01" << 18 << ""
                                  << head + "<BR><FONT color=\"clGreen\"><B>- 업무처리</B>" + t;
    // A tile in a call adds the caller number with dashes, so 0212345678 becomes 02-1234-5678, and
    // an empty number gives empty brackets.
    QTest::newRow("in a call red with the number")
        << "a01" << 4 << "0212345678"
        << head + "<BR><FONT color=\"clRed\"><B>- 상담중</B>" + t +
               "<BR><FONT color=\"clRed\"><B>[02-1234-5678]</B>";
    QTest::newRow("withheld caller shown empty")
        << "a01" << 4 << ""
        << head + "<BR><FONT color=\"clRed\"><B>- 상담중</B>" + t +
               "<BR><FONT color=\"clRed\"><B>[]</B>";
    QTest::newRow("outbound call red") << "a01" << 22 << "01012345678"
                                       << head + "<BR><FONT color=\"clRed\"><B>- OB상담중</B>" + t +
                                              "<BR><FONT color=\"clRed\"><B>[010-1234-5678]</B>";
    // Ringing and extension-call tiles show no number even when one is given.
    QTest::newRow("ringing black")
        << "a01" << 7 << "0212345678" << head + "<BR><FONT color=\"clBlack\"><B>- 링울림</B>" + t;
    QTest::newRow("extension call black")
        << "a01" << 21 << "2002" << head + "<BR><FONT color=\"clBlack\"><B>- 내선통화중</B>" + t;
  }
  void markup() {
    QFETCH(QString, agentId);
    QFETCH(int, state);
    QFETCH(QString, ani);
    RAgentState e;
    e.agent_id = agentId;
    e.agent_name = "김상담";
    e.sExtension = "2001";
    e.iState = state;
    e.iUseTime = 3725;
    e.sAni_No = ani;
    QTEST(tileMarkup(e, "me"), "markup");
  }

  // The name is escaped, so < and & become entities and cannot open tags in the tile.
  void markupEscapesNames() {
    RAgentState e;
    e.agent_id = "a01";
    e.agent_name = "<B>x&y";
    e.sExtension = "2001";
    QVERIFY(
        tileMarkup(e, "me").startsWith("<B><P align=\"center\"></P>&lt;B&gt;x&amp;y (2001)</B>"));
  }

  void menu_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("tile");
    QTest::addColumn<QString>("agentId");
    QTest::addColumn<int>("state");
    QTest::addColumn<qv::BoardMenu>("menu");
    // boardMenuFor gets whether the board is active, the agent's own status caption, the tile
    // under the pointer (or none), and the agent's own id "me".
    QTest::newRow("not active") << false << "상담대기" << true << "a02" << 3 << BoardMenu::None;
    QTest::newRow("no tile") << true << "상담대기" << false << "a02" << 3 << BoardMenu::None;
    QTest::newRow("own tile") << true << "상담대기" << true << "me" << 3 << BoardMenu::None;
    QTest::newRow("ringing colleague")
        << true << "상담대기" << true << "a02" << 7 << BoardMenu::ExtenCall;
    QTest::newRow("colleague in a call")
        << true << "상담대기" << true << "a02" << 4 << BoardMenu::None;
    QTest::newRow("colleague on an extension call")
        << true << "상담대기" << true << "a02" << 21 << BoardMenu::None;
    // A colleague in state 25 is offered an extension call, while the rows above show that states
    // 4 and 21 are not.
    QTest::newRow("colleague listening (25)")
        << true << "휴식" << true << "a02" << 25 << BoardMenu::ExtenCall;
    QTest::newRow("in a call: transfer")
        << true << "상담중" << true << "a02" << 3 << BoardMenu::Transfer;
    QTest::newRow("outbound call: transfer")
        << true << "OB상담중" << true << "a02" << 15 << BoardMenu::Transfer;
    QTest::newRow("in a call, busy colleague")
        << true << "상담중" << true << "a02" << 8 << BoardMenu::None;
    // The transfer dialog refuses a ringing colleague, so it is not offered.
    QTest::newRow("in a call, ringing colleague")
        << true << "상담중" << true << "a02" << 7 << BoardMenu::None;
    // The caption 상태변경중... is handled like a waiting caption: a waiting colleague still gets
    // ExtenCall.
    QTest::newRow("state change under way")
        << true << "상태변경중..." << true << "a02" << 3 << BoardMenu::ExtenCall;
  }
  void menu() {
    QFETCH(bool, active);
    QFETCH(QString, caption);
    QFETCH(bool, tile);
    QFETCH(QString, agentId);
    QFETCH(int, state);
    RAgentState e;
    e.agent_id = agentId;
    e.iState = state;
    QTEST(boardMenuFor(active, caption, tile ? &e : nullptr, "me", false), "menu");
  }

  void tilePass_data() {
    QTest::addColumn<int>("loggedIn");
    QTest::addColumn<int>("built");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ctiState");
    QTest::addColumn<qv::TilePass>("pass");
    // configured: 5 columns, 2 rows
    QTest::newRow("same: update") << 4 << 4 << 5 << 2 << 3 << TilePass::Update;
    QTest::newRow("count changed") << 5 << 4 << 5 << 2 << 3 << TilePass::Rebuild;
    QTest::newRow("columns changed") << 4 << 4 << 4 << 2 << 3 << TilePass::Rebuild;
    QTest::newRow("rows changed") << 4 << 4 << 5 << 3 << 3 << TilePass::Rebuild;
    // States 31, 0 and -1 each count as not linked when the tiles would otherwise only update.
    QTest::newRow("not linked 31") << 4 << 4 << 5 << 2 << 31 << TilePass::NotLinked;
    QTest::newRow("not linked 0") << 4 << 4 << 5 << 2 << 0 << TilePass::NotLinked;
    QTest::newRow("not linked -1") << 4 << 4 << 5 << 2 << -1 << TilePass::NotLinked;
    // The count check comes before the link check: built 4 against logged-in 3 rebuilds even in
    // state 31.
    QTest::newRow("rebuild does not test the link") << 3 << 4 << 5 << 2 << 31 << TilePass::Rebuild;
  }
  void tilePass() {
    QFETCH(int, loggedIn);
    QFETCH(int, built);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, ctiState);
    QTEST(tilePassFor(loggedIn, built, cols, rows, 5, 2, ctiState), "pass");
  }

  // A Korean name and a dashed 11-digit number are never wrapped or cut: a
  // tile too small for its lines draws them smaller, and only then.
  void tileLinesFitTheirTile() {
    RAgentState e;
    e.agent_id = "agent07";
    e.agent_name = "남궁민수";
    e.sExtension = "4007";
    e.iState = 4;
    e.iUseTime = 75;
    e.sAni_No = "01012345678";
    TileList t;
    t.setColumns(5);
    t.setRows(2);
    t.insertTile(0);
    t.setContent(0, tileMarkup(e, "agent01"));
    QVERIFY(t.content(0).contains("010-1234-5678"));
    QTextDocument doc;
    doc.setDefaultFont(t.smallViewFont());
    doc.setDocumentMargin(3);
    doc.setHtml(TileList::markupToHtml(t.content(0)));
    // This is the size of the tile's text at the small view font with no wrap width, which the
    // scale is measured against.
    const QSizeF lines = doc.size();  // unwrapped
    // Five columns and two rows of that size, plus 200 px of slack, leave room, so the scale stays
    // 1.
    t.resize(int(lines.width() * 5 + 200), int(lines.height() * 2 + 200));
    QCOMPARE(t.contentScale(0), 1.0);
    // Half the width five tiles need forces a shrink; the scaled text must then fit its tile
    // rectangle within half a pixel.
    t.resize(int(lines.width() * 5 / 2), int(lines.height() * 2 + 200));
    const double f = t.contentScale(0);
    QVERIFY(f < 1.0);
    QVERIFY(lines.width() * f <= t.tileRect(0).width() + 0.5);
    QVERIFY(lines.height() * f <= t.tileRect(0).height() + 0.5);
  }

  // markupToHtml swaps the cl colour names for hex values and drops the empty centred paragraph;
  // unknown names and bare text stay as they are.
  void colourNames_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");
    QTest::newRow("grey") << "<FONT color=\"clGray\">x"
                          << "<FONT color=\"#808080\">x";
    QTest::newRow("all of a tile")
        << "<BR><FONT color=\"clBlue\"><B>- a</B><FONT color=\"clBlack\">[b]<FONT "
           "color=\"clRed\">c<FONT color=\"clGreen\">"
        << "<BR><FONT color=\"#0000ff\"><B>- a</B><FONT color=\"#000000\">[b]<FONT "
           "color=\"#ff0000\">c<FONT color=\"#008000\">";
    QTest::newRow("empty paragraph takes no line")
        << "<B><P align=\"center\"></P><FONT color=\"clGray\">a (1)</B>"
        << "<B><FONT color=\"#808080\">a (1)</B>";
    QTest::newRow("unknown name kept") << "<FONT color=\"clNope\">x"
                                       << "<FONT color=\"clNope\">x";
    QTest::newRow("text that looks alike is text") << "clRed"
                                                   << "clRed";
  }
  void colourNames() {
    QFETCH(QString, markup);
    QTEST(TileList::markupToHtml(markup), "html");
  }
};

// Runs every private slot; each *_data slot feeds rows to the test of the same name.
QTEST_MAIN(TestAgentStateBoard)
#include "tst_agentstateboard.moc"
