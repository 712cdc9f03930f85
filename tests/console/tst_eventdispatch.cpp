// The console's message table without a window: the parsers of the event
// texts, and each handler with the request client logged in to the simulator.
#include <QTest>
#include <stdexcept>

#include "common/CtiCodes.h"
#include "common/uUtil.h"
#include "console/EventDispatch.h"
#include "console/Settings.h"
#include "data/uUserClass.h"
#include "platform/hotkeys.h"
#include "platform/msgbox.h"
#include "tests/console/CallRig.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using test::CallRig;

// Registers the std::function type with Qt's meta-type system; QTest stores each data column in a
// QVariant, so without this the Action column in dialHotKeyInsideAnotherDialogOpensNothing_data
// would not compile.
Q_DECLARE_METATYPE(std::function<void(CallControls &)>)
using Action = std::function<void(CallControls &)>;

namespace {

// The agent's services: two, the second one with a partner link.
void loadServices() {
  // A new collection is built and published for every test, so each test starts from the same two
  // services.
  auto dir = std::make_shared<TMyCollection>();
  // The argument order, as the ring and waiting-row tests read it back, is: main number, dialled
  // number, service number, service name, CID server, DB-routing flag, guidance, colour, partner
  // link, and a last field equal to the service number.
  dir->AddParameter("7001", "0215881001", "1001", "상품문의", "tavi", "N", "안내1", 0x00FF00, "",
                    "1001");
  // Only this service has a partner link ("0010"). A popup that falls back on it reports link
  // position 3 in ringPopup.
  dir->AddParameter("7002", "0215881002", "1002", "배송문의", "orla", "Y", "안내2", 0x0000FF,
                    "0010", "1002");
  serviceDirectory().publish(dir);
}

// Builds a ring in the one shape the ring handler accepts: a leading comma, code 30003, then
// exactly four fields. unknownRing shows that any other count takes the unknown-call path.
QString ringText(const QString &callId, const QString &ani, const QString &dnis,
                 const QString &userData) {
  // The multi-argument arg() fills %1 to %4 in one pass, so a '%' inside a call ID or user data is
  // not substituted again.
  return QStringLiteral(",30003,%1,%2,%3,%4").arg(callId, ani, dnis, userData);
}

}  // namespace

// Each test function and each data row gets a fresh CallRig from init(), and cleanup() destroys
// it. State therefore only carries over inside one test.
class TestEventDispatch : public QObject {
  Q_OBJECT
  std::unique_ptr<CallRig> rig;

 private slots:
  // Runs once, before the first init().
  void initTestCase() { test::isolate(); }
  // The services are published before the rig is built and started. If start() fails, the QVERIFY
  // fails init(), and QtTest then skips that test function.
  void init() {
    loadServices();
    rig = std::make_unique<CallRig>();
    QVERIFY(rig->start());
  }
  // The rig goes first. The responder is then cleared because several tests install a lambda that
  // captures their locals by reference, and a box shown in a later test must not call into it.
  void cleanup() {
    rig.reset();
    setMessageBoxResponder(nullptr);
  }

  // --- parsers -----------------------------------------------------------------------

  void eventTextFields_data() {
    // The event parser drops the leading comma, trims blanks only at the front of each field, and
    // keeps empty fields in place. For example, ",  30005, 3 ,a b" gives "30005", "3 ", "a b".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("ring") << ",30003,C1,0101,0215881001,ud"
                          << QStringList{"30003", "C1", "0101", "0215881001", "ud"};
    QTest::newRow("leading blanks skipped, inner kept")
        << ",  30005, 3 ,a b" << QStringList{"30005", "3 ", "a b"};
    // An empty field is a value: it keeps its place and counts.
    QTest::newRow("empty fields keep their place")
        << ",30003,C1,,0215881001,," << QStringList{"30003", "C1", "", "0215881001", "", ""};
    // A field of only blanks trims down to an empty value rather than disappearing, so "b" stays
    // third.
    QTest::newRow("blank field is an empty value") << ",a,   ,b" << QStringList{"a", "", "b"};
    QTest::newRow("empty event code") << ",,30005,3" << QStringList{"", "30005", "3"};
    // A lone comma yields one empty field, not an empty list.
    QTest::newRow("only the leading comma") << "," << QStringList{""};
  }
  void eventTextFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    // eventFields is the splitter the message handlers use on every CTI event text.
    QCOMPARE(cti::eventFields(text), fields);
  }

  // A reply has no leading comma: field 0 is the company key.
  void replyFields_data() {
    // Replies are split with splitFields, which keeps field 0 even when it is empty. The result
    // code therefore always sits at index 1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("key and result") << "dk01,27000" << QStringList{"dk01", "27000"};
    QTest::newRow("empty key keeps the result second") << ",27001" << QStringList{"", "27001"};
    // The blank before 27000 is trimmed, and the trailing comma adds an empty third field.
    QTest::newRow("trailing empty field") << "dk01, 27000," << QStringList{"dk01", "27000", ""};
  }
  void replyFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(cti::splitFields(text), fields);
  }

  // User data is split on '~'. Field 1 is the ANI, field 2 the DNIS and field 5 the class code.
  void divideCallData_data() {
    QTest::addColumn<QString>("userData");
    QTest::addColumn<QString>("ani");
    QTest::addColumn<QString>("dnis");
    QTest::addColumn<QString>("classCode");
    QTest::newRow("all six") << "C9~01099998888~0215881002~1002~12~VIP"
                             << "01099998888"
                             << "0215881002"
                             << "VIP";
    // With six fields present, the empty ANI and class code are written as empty: a present field
    // always overwrites.
    QTest::newRow("withheld caller") << "C9~~0215881002~1002~0~"
                                     << ""
                                     << "0215881002"
                                     << "";
    // Only three fields: ANI and DNIS are replaced, and the class code keeps its earlier value
    // because field 5 is absent.
    QTest::newRow("no class code") << "C9~0101~0202"
                                   << "0101"
                                   << "0202"
                                   << "old";
    // Empty user data writes nothing, so all three outputs keep their starting values.
    QTest::newRow("no user data") << ""
                                  << "keep-ani"
                                  << "keep-dnis"
                                  << "old";
  }
  void divideCallData() {
    QFETCH(QString, userData);
    QFETCH(QString, ani);
    QFETCH(QString, dnis);
    QFETCH(QString, classCode);
    // The starting values are markers that show which outputs Divide_CallData wrote. ANI and DNIS
    // are passed by reference, the class code by pointer.
    QString a = "keep-ani", d = "keep-dnis", c = "old";
    Divide_CallData(userData, a, d, &c);
    QCOMPARE(a, ani);
    QCOMPARE(d, dnis);
    QCOMPARE(c, classCode);
  }

  // Field layout after the comma: group, logged-in count, agents waiting, customers waiting, busy
  // count, an unnamed count, then customers for this agent. Counts print with at least two digits.
  void queueCounters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // A non-zero seventh field (2) makes the first line show "my customers" instead of the 5
    // customers waiting. The 3 agents waiting and 12 logged in follow.
    QTest::newRow("customers for me first")
        << ",G1,12,3,5,4,30,2"
        << QStringList{" 내  고객:  02 명  ", " 상담대기:  03 명  ", " 로 그 인 :  12 명  "};
    // With 0 for this agent, the first line falls back to the customers waiting (5).
    QTest::newRow("none for me: waiting customers")
        << ",G1,7,1,5,4,30,0"
        << QStringList{" 대기고객:  05 명  ", " 상담대기:  01 명  ", " 로 그 인 :  07 명  "};
    // Non-numeric counts print as 00, and the missing seventh field counts as none for this agent.
    QTest::newRow("not numbers count 0")
        << ",G1,x,y,z,4,30"
        << QStringList{" 대기고객:  00 명  ", " 상담대기:  00 명  ", " 로 그 인 :  00 명  "};
    // An empty field keeps its place: nobody logged in, the rest unmoved.
    QTest::newRow("an empty field keeps its place")
        << ",G1,,3,5,4,30,2,9"
        << QStringList{" 내  고객:  02 명  ", " 상담대기:  03 명  ", " 로 그 인 :  00 명  "};
    // Empty group and busy fields change nothing, because only the three printed counts and the
    // seventh field are read.
    QTest::newRow("empty group and busy count")
        << ",,12,3,5,,30,0"
        << QStringList{" 대기고객:  05 명  ", " 상담대기:  03 명  ", " 로 그 인 :  12 명  "};
    // Padding is a minimum width, so 120 prints in full.
    QTest::newRow("three digits") << ",G1,120,3,5,4,30,0"
                                  << QStringList{" 대기고객:  05 명  ", " 상담대기:  03 명  ",
                                                 " 로 그 인 :  120 명  "};
  }
  void queueCounters() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // The same text goes through the dispatcher, which must fill the monitor lines and log the raw
    // text as its only log line.
    rig->send(msg::QUEUE_COUNTERS, text);
    QCOMPARE(rig->queueLines, lines);
    QCOMPARE(rig->logs, QStringList{text});
    // The handler's lines must equal those of the pure parse-and-format pair, so the two cannot
    // drift apart.
    QCOMPARE(monitorLines(parseQueueCounters(text)), lines);
  }

  // Queue information comes in groups of four fields: dialled number, caller, service, and
  // '|'-joined agent IDs. Each list gets a '|' before every value, so an empty value leaves "||".
  void splitQueueInfo_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lists");  // dnis, ani, service, ids
    QTest::addColumn<int>("groups");
    // The agent-ID field "dk01-agent01|dk01-agent02" is appended whole after its '|', so agentIds
    // flattens the IDs of all groups into one list.
    QTest::newRow("two calls") << ",0215881001,0101,1001,dk01-agent01|dk01-agent02,0215881009,"
                                  "0102,1009,dk01-agent03"
                               << QStringList{"|0215881001|0215881009", "|0101|0102", "|1001|1009",
                                              "|dk01-agent01|dk01-agent02|dk01-agent03"}
                               << 2;
    QTest::newRow("withheld caller keeps its place")
        << ",0215881001,,1001,,0215881002,0103,1002,dk01-agent01"
        << QStringList{"|0215881001|0215881002", "||0103", "|1001|1002", "||dk01-agent01"} << 2;
    // A lone comma gives four empty lists and zero groups.
    QTest::newRow("nobody waits") << "," << QStringList{"", "", "", ""} << 0;
    // Six fields make one full group. The two left over are dropped and do not count as a group.
    QTest::newRow("an incomplete group is left out")
        << ",0215881001,0101,1001,x,0215881002"
        << QStringList{"|0215881001", "|0101", "|1001", "|x"} << 1;
  }
  void splitQueueInfo() {
    QFETCH(QString, text);
    QFETCH(QStringList, lists);
    QFETCH(int, groups);
    const QueueInfoLists l = qv::splitQueueInfo(text);
    QCOMPARE((QStringList{l.dnis, l.ani, l.serviceNo, l.agentIds}), lists);
    QCOMPARE(l.groups, groups);
  }

  void agentIdsForMe_data() {
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("count");
    // The count is of exact "key-agent" matches, so the duplicated agent01 counts twice.
    QTest::newRow("twice") << "|dk01-agent01|dk01-agent02|dk01-agent01" << 2;
    // "dk01-agent010" is not agent01, so matching is on the whole ID, not a prefix.
    QTest::newRow("never") << "|dk01-agent02|dk01-agent010" << 0;
    QTest::newRow("another site's key stays") << "|dk02-agent01" << 0;
    QTest::newRow("empty") << "" << 0;
  }
  void agentIdsForMe() {
    QFETCH(QString, ids);
    QFETCH(int, count);
    QCOMPARE(Divide_AgentIDS_Search_Data(ids, "dk01", "agent01"), count);
  }

  void waitingRows() {
    const auto dir = serviceDirectory().snapshot();
    // The middle entry, read without its hyphens, is no service. The last one, read without its
    // hyphens, is the first service's number, so hyphens do not stop a match.
    const QString dnis = "|0215881002|021-5881-009|02-1588-1001";
    // Rows are built only for dialled numbers found in the directory, pairing each with the caller
    // at the same position.
    const QList<WaitingCustomerRow> rows = waitingCustomerRows(dnis, "|0101|0102|0103", *dir);
    QCOMPARE(rows.size(), 2);                            // the one in the middle is not ours
    QCOMPARE(rows[0].serviceName, QString("상품문의"));  // last call first
    QCOMPARE(rows[0].serviceNo, QString("1001"));
    QCOMPARE(rows[0].ani, QString("0103"));
    // The colour is the service's colour from the directory (0x00FF00 for service 1001).
    QCOMPARE(rows[0].colour, 0x00FF00);
    QCOMPARE(rows[1].serviceName, QString("배송문의"));
    QCOMPARE(rows[1].ani, QString("0101"));
    // Returns 1 for this list, and -1 when no entry matches or the list is empty.
    QCOMPARE(firstWaitingService(dnis, *dir), 1);
    QCOMPARE(firstWaitingService("|0299", *dir), -1);
    QCOMPARE(firstWaitingService("", *dir), -1);
  }

  // A reply is key and result code, then records of nine fields: agent ID, key, group name, group
  // ID, extension, an unnamed field, logged-in flag, state, and time in state.
  void agentList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("extensions");
    QTest::newRow("18 fields") << "dk01,27000,agent01,dk01,agents,G1,4001,1,Y,3,12,"
                                  "administrator,dk01,administrators,G0,4000,9,Y,1,5"
                               << QStringList{"agent01", "administrator"}
                               << QStringList{"4001", "4000"};
    // Square and curly brackets around a value are stripped, so "[agent02]" reads as agent02 and
    // "{agents}" as agents.
    QTest::newRow("brackets and an empty extension")
        << "dk01,27000,[agent02],dk01,{agents},G1,,1,N,0,0,agent03,dk01,agents,G2,4003,1,Y,4,8"
        << QStringList{"agent02", "agent03"} << QStringList{"", "4003"};
    // An empty agent ID still uses up its nine fields. Records are cut by position, not by
    // content.
    QTest::newRow("empty first field keeps the records apart")
        << "dk01,27000,,dk01,agents,G1,4001,1,Y,3,12,agent03,dk01,agents,G2,4003,1,Y,4,8"
        << QStringList{"", "agent03"} << QStringList{"4001", "4003"};
    // A blank extension and a bracket pair with nothing inside both read as empty. Records stay
    // aligned because fields are never skipped.
    QTest::newRow("blank and bracketed empty fields")
        << "dk01,27000,agent02,dk01,agents,G1, ,1,N,0,0,agent04,{},agents,[],{},,,0,0,"
           "agent03,dk01,agents,G2,4003,1,Y,4,8"
        << QStringList{"agent02", "agent04", "agent03"} << QStringList{"", "", "4003"};
    // The blank before the result code does not shift the records that follow.
    QTest::newRow("blank before the result code") << "dk01, 27000,agent02,dk01,agents,G1,,1,N,0,0"
                                                  << QStringList{"agent02"} << QStringList{""};
    // The two fields after the last full record are not enough for a record and are ignored.
    QTest::newRow("a part record is left out")
        << "dk01,27000,agent01,dk01,agents,G1,4001,1,Y,3,12,agent09,dk01" << QStringList{"agent01"}
        << QStringList{"4001"};
    QTest::newRow("no records") << "dk01,27000" << QStringList() << QStringList();
  }
  void agentList() {
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, extensions);
    QStringList gotIds, gotExt;
    for (const AgentListRecord &r : parseAgentList(text)) {
      gotIds << r.agentId;
      gotExt << r.extension;
    }
    QCOMPARE(gotIds, ids);
    QCOMPARE(gotExt, extensions);
  }

  void agentColours_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("colour");
    // 8421504 is the colour both 0 and 25 map to. States 4, 21 and 31 return -1, meaning no
    // colour.
    QTest::newRow("0 grey") << 0 << 8421504;
    QTest::newRow("3 aqua") << 3 << 0xFFFF00;
    QTest::newRow("15 aqua") << 15 << 0xFFFF00;
    QTest::newRow("22 white") << 22 << 0xFFFFFF;
    QTest::newRow("4 none") << 4 << -1;
    QTest::newRow("21 none") << 21 << -1;
    QTest::newRow("31 none") << 31 << -1;
    QTest::newRow("25 grey") << 25 << 8421504;
  }
  void agentColours() {
    QFETCH(int, state);
    QFETCH(int, colour);
    QCOMPARE(agentStateColour(state), colour);
  }

  // --- ring ---------------------------------------------------------------------------

  // The host hears of a ring with the call ID, the caller and the service of
  // the last ring whose dialled number was one of the agent's services.
  void ringReachesTheHost() {
    // The ring's own ANI and DNIS fields are "x". The values the host receives come from the user
    // data, and the service fields come from the directory entry whose dialled number matches.
    rig->send(msg::RING, ringText("C1", "x", "x", "C1~01011112222~0215881002~1002~3~VIP"));
    // host records each message code the dispatcher hands to the host, and hostCall the call sent
    // with it.
    QCOMPARE(rig->host, QList<unsigned>{30003});
    CurrentCall c = rig->hostCall[0];
    QCOMPARE(c.callId, QString("C1"));
    QCOMPARE(c.ani, QString("01011112222"));
    QCOMPARE(c.dnis, QString("0215881002"));
    QCOMPARE(c.serviceNo, QString("1002"));
    // The main number, CID server, routing flag and link all belong to the matched second service,
    // 7002.
    QCOMPARE(c.mainNo, QString("7002"));
    QCOMPARE(c.cidServer, QString("orla"));
    QCOMPARE(c.dbRouting, QString("Y"));
    QCOMPARE(c.appLink, QString("0010"));
    QCOMPARE(c.classCode, QString("VIP"));
    QVERIFY(c.dnisFound);
    QVERIFY(rig->logs.contains(
        "Dns: 7002, DnisNo: 0215881002, ServiceNo: 1002, ServiceName: 배송문의, CIDServer: orla, "
        "DBRoutingYN: Y, Guidance: 안내2"));
    QVERIFY(
        rig->logs.contains("CallID: C1, ANI: 01011112222, DNIS: 0215881002, UserData: "
                           "C1~01011112222~0215881002~1002~3~VIP"));

    // A dialled number of no service keeps the service of the last match.
    rig->clearRecords();
    // The user data names service 9, yet the host still gets 1002/7002. The service fields come
    // only from the last directory match, never from the user data.
    rig->send(msg::RING, ringText("C2", "x", "x", "C2~0103~0299990000~9~0~"));
    c = rig->hostCall[0];
    QCOMPARE(c.callId, QString("C2"));
    QCOMPARE(c.ani, QString("0103"));
    QCOMPARE(c.dnis, QString("0299990000"));
    QCOMPARE(c.serviceNo, QString("1002"));
    QCOMPARE(c.mainNo, QString("7002"));
    QVERIFY(!c.dnisFound);
    // No service line is logged for an unmatched number. The end marker is still the last log
    // line, so the ring was fully handled.
    QCOMPARE(rig->logs.filter("Dns: ").size(), 0);
    QCOMPARE(rig->logs.last(), QString("[EVENT]OnRing 끝..!!!!"));
  }

  // Auto-answer starts only when the agent has it on and the last real state was 3. It then runs
  // 610 ms and the ringing timer runs 500 ms; otherwise the ringing timer runs 1000 ms.
  void ringTimers_data() {
    QTest::addColumn<bool>("autoAnswer");
    QTest::addColumn<int>("lastState");
    QTest::addColumn<int>("answerMs");  // 0: not started
    QTest::addColumn<int>("ringMs");
    QTest::newRow("auto-answer, was waiting") << true << 3 << 610 << 500;
    QTest::newRow("auto-answer, was working") << true << 15 << 0 << 1000;
    QTest::newRow("no auto-answer") << false << 3 << 0 << 1000;
  }
  void ringTimers() {
    QFETCH(bool, autoAnswer);
    QFETCH(int, lastState);
    QFETCH(int, answerMs);
    QFETCH(int, ringMs);
    rig->state.agent.autoAnswer = autoAnswer;
    // Sets the last state, then sends 7. lastState must still hold the first value afterwards.
    rig->send(msg::STATE, QStringLiteral(",30005,%1").arg(lastState));
    rig->send(msg::STATE, ",30005,7");  // ringing does not count as the last state
    QCOMPARE(rig->state.flags.lastState, lastState);
    // The automatic-return timer and the dialling mode are set beforehand so the ring can be seen
    // stopping one and clearing the other.
    rig->autoWait.start(60000);
    rig->state.modeText = MODE_MAKE_CALL;
    rig->send(msg::RING, ringText("C1", "0101", "0215881001", "C1~0101~0215881001~1001~0~"));
    QCOMPARE(rig->autoAnswer.isActive(), answerMs > 0);
    if (answerMs) QCOMPARE(rig->autoAnswer.interval(), answerMs);
    QVERIFY(rig->ringing.isActive());
    QCOMPARE(rig->ringing.interval(), ringMs);
    QVERIFY(rig->state.flags.ringing);
    QVERIFY(!rig->autoWait.isActive());
    QVERIFY(rig->state.modeText.isEmpty());
  }

  // A ring text of any other field count is a call nobody knows: answered
  // after 1000 ms, without telling the host.
  void unknownRing_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("4 fields") << ",30003,C1,0101,0215881001";
    QTest::newRow("6 fields") << ",30003,C1,0101,0215881001,ud,extra";
    QTest::newRow("6 fields, the last empty") << ",30003,C1,0101,0215881001,ud,";
    QTest::newRow("code alone") << ",30003";
  }
  void unknownRing() {
    QFETCH(QString, text);
    // Set beforehand so the still-true flag at the end shows the handler returned early.
    rig->state.flags.interceptBusy = true;
    rig->send(msg::RING, text);
    QVERIFY(rig->autoAnswer.isActive());
    // The unknown path answers after 1000 ms and logs "UnKnown" for every value.
    QCOMPARE(rig->autoAnswer.interval(), 1000);
    QVERIFY(rig->host.isEmpty());
    QVERIFY(rig->state.call.callId.isEmpty());
    QVERIFY(rig->logs.contains("CallID: UnKnown, ANI: UnKnown, DNIS: UnKnown, UserData: UnKnown"));
    QVERIFY(!rig->logs.contains("[EVENT]OnRing 끝..!!!!"));
    QVERIFY(rig->state.flags.interceptBusy);  // it stopped before the end
  }

  // A withheld caller (empty ANI in the ring and in the user data) rings as
  // any call: the host hears of it, the popup opens with an empty caller,
  // and only the agent's own automatic answer answers it.
  void withheldCallerRingsAsACall_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoAnswer");
    QTest::addColumn<QString>("dnis");
    // The caller is empty both in the ring field and in the user data. With the agent's
    // auto-answer off, no answer timer may start.
    QTest::newRow("empty ANI, no auto-answer")
        << ",30003,C7,,0215881002,C7~~0215881002~1002~0~" << false << "0215881002";
    QTest::newRow("empty ANI, auto-answer")
        << ",30003,C7,,0215881002,C7~~0215881002~1002~0~" << true << "0215881002";
    // As the receiver hands it on after stripping "[30003]" and "{}".
    QTest::newRow("bracketed, blank ANI")
        << ",30003,C7, ,0215881002,C7~~0215881002~1002~0~" << false << "0215881002";
    // The ring carries 0101, but the user data's empty ANI wins, so the host and popup still see
    // an empty caller.
    QTest::newRow("ANI only in the ring, empty in the user data")
        << ",30003,C7,0101,0215881001,C7~~0215881001" << false << "0215881001";
    // The user data's call-ID field is empty, yet the host gets C7. The call ID comes from the
    // ring field, not from the user data.
    QTest::newRow("empty user data fields")
        << ",30003,C7,,0215881001,~~0215881001~~~" << false << "0215881001";
  }
  void withheldCallerRingsAsACall() {
    QFETCH(QString, text);
    QFETCH(bool, autoAnswer);
    QFETCH(QString, dnis);
    rig->state.agent.autoAnswer = autoAnswer;
    rig->state.settings.callPopup = true;
    // State 3 becomes the last state, so the auto-answer rows qualify as in ringTimers.
    // clearRecords then keeps only what the ring produces.
    rig->send(msg::STATE, ",30005,3");
    rig->clearRecords();
    rig->send(msg::RING, text);
    QCOMPARE(rig->host, QList<unsigned>{30003});
    QCOMPARE(rig->hostCall[0].callId, QString("C7"));
    QCOMPARE(rig->hostCall[0].ani, QString());
    QCOMPARE(rig->hostCall[0].dnis, dnis);
    QCOMPARE(rig->popups.size(), 1);
    QCOMPARE(rig->popups[0].ani, QString());
    QCOMPARE(rig->popups[0].callId, QString("C7"));
    QCOMPARE(rig->autoAnswer.isActive(), autoAnswer);
    // The same 610 ms as a normal ring from waiting. A withheld caller does not select the unknown
    // path's 1000 ms.
    if (autoAnswer) QCOMPARE(rig->autoAnswer.interval(), 610);
    QVERIFY(!rig->logs.filter("UnKnown").size());
    QVERIFY(rig->logs.contains("[EVENT]OnRing 끝..!!!!"));
    // The agent may open the popup again for this call.
    rig->popups.clear();
    // A manual reopen creates a popup with ringView false, unlike the ring's own popup.
    rig->dispatch->USER_Call_Popup();
    QCOMPARE(rig->popups.size(), 1);
    QVERIFY(!rig->popups[0].ringView);
  }

  // The tray is shown only while the form is hidden; the second ring, with the form visible,
  // leaves the count at 1.
  void ringWhileHiddenShowsTheTray() {
    rig->state.form.hidden = true;
    rig->send(msg::RING, ringText("C1", "0101", "0215881001", "C1~0101~0215881001~1001~0~"));
    QCOMPARE(rig->trayShown, 1);
    rig->state.form.hidden = false;
    rig->send(msg::RING, ringText("C2", "0101", "0215881001", "C2~0101~0215881001~1001~0~"));
    QCOMPARE(rig->trayShown, 1);
  }

  void ringPopup_data() {
    QTest::addColumn<bool>("popupOn");
    QTest::addColumn<QString>("dnis");
    QTest::addColumn<int>("popups");
    QTest::addColumn<int>("linkPosition");
    // With the popup on, the link position is 3 both for the matched second service and for an
    // unknown number, which falls back on the last match.
    QTest::newRow("on, known service") << true << "0215881002" << 1 << 3;
    QTest::newRow("on, unknown number") << true << "0299" << 1 << 3;
    QTest::newRow("off") << false << "0215881001" << 0 << 0;
  }
  void ringPopup() {
    QFETCH(bool, popupOn);
    QFETCH(QString, dnis);
    QFETCH(int, popups);
    QFETCH(int, linkPosition);
    // The previous ring matched the second service (link "0010").
    rig->send(msg::RING, ringText("C0", "x", "x", "C0~0100~0215881002~1002~0~"));
    rig->clearRecords();
    rig->state.settings.callPopup = popupOn;
    // Service number 1 in the user data is ignored; only the dialled number picks the service.
    rig->send(msg::RING, ringText("C1", "x", "x", "C1~01012345678~" + dnis + "~1~0~"));
    QCOMPARE(rig->popups.size(), popups);
    if (!popups) return;
    const RingPopupData &p = rig->popups[0];
    QCOMPARE(p.callId, QString("C1"));
    // The popup shows the caller through Phone_Format, while the host receives the digits as they
    // arrived.
    QCOMPARE(p.ani, Phone_Format("01012345678"));
    QCOMPARE(p.dnis, dnis);
    QCOMPARE(p.userData, "C1~01012345678~" + dnis + "~1~0~");
    QVERIFY(p.ringView);
    // Only a dialled number found in the directory sets found and a service name; otherwise the
    // name is empty.
    QCOMPARE(p.found, dnis == "0215881002");
    QCOMPARE(p.serviceName, p.found ? QString("배송문의") : QString());
    QCOMPARE(p.linkPosition, linkPosition);
    QVERIFY(rig->logs.contains("[EVENT]Popup 시작..!!!!"));
    QVERIFY(rig->logs.contains("[EVENT]Popup 끝..!!!!"));
  }

  // The popup event goes to the host with the current call.
  void popupEvent() {
    // Gives the dispatcher a current call, which the popup event then forwards.
    rig->send(msg::RING, ringText("C1", "x", "x", "C1~0101~0215881001~1001~0~"));
    rig->clearRecords();
    rig->send(msg::POPUP, ",30007");
    QCOMPARE(rig->host, QList<unsigned>{30007});
    QCOMPARE(rig->hostCall[0].serviceNo, QString("1001"));
    // The popup event hands 30007 to the host with that call and writes one log line.
    QCOMPARE(rig->logs, QStringList{"[EVENT] PopUP  처리!!!!!"});
  }

  // --- call end -------------------------------------------------------------------------

  void callEndOnce_data() {
    // The call end arrives as 30004 or 30006, in either order or twice. Only the first is
    // processed, and the log names which one it was.
    QTest::addColumn<QList<unsigned>>("events");
    QTest::addColumn<QString>("handledLog");
    QTest::newRow("30004 then 30006")
        << QList<unsigned>{msg::CALL_END, msg::CALL_END_2} << "[EVENT] 4 전화종료====> 처리!!!!!";
    // Even when 30006 comes first, the host is told 30004.
    QTest::newRow("30006 then 30004")
        << QList<unsigned>{msg::CALL_END_2, msg::CALL_END} << "[EVENT] 6 전화종료====> 처리!!!!!";
    QTest::newRow("30004 twice") << QList<unsigned>{msg::CALL_END, msg::CALL_END}
                                 << "[EVENT] 4 전화종료====> 처리!!!!!";
  }
  void callEndOnce() {
    QFETCH(QList<unsigned>, events);
    QFETCH(QString, handledLog);
    // Every flag and timer the end handler resets is set first, so each reset is visible.
    rig->state.hangupHandled = false;
    rig->state.flags.ringing = rig->state.flags.interceptBusy = rig->state.flags.interceptWait =
        true;
    rig->autoAnswer.start(60000);
    rig->ringing.start(60000);
    // A 30006 text carries the call ID after the code; a 30004 text does not.
    for (unsigned e : events) rig->send(e, e == msg::CALL_END ? ",30004" : ",30006,C1");
    QCOMPARE(rig->host, QList<unsigned>{30004});
    QCOMPARE(rig->logView.size(), 1);  // Hangup_fun ran once
    QCOMPARE(rig->logs.count(handledLog), 1);
    QVERIFY(rig->state.hangupHandled);
    QVERIFY(!rig->autoAnswer.isActive());
    QVERIFY(!rig->ringing.isActive());
    QVERIFY(!rig->state.flags.ringing);
    QVERIFY(!rig->state.flags.interceptBusy);
    QVERIFY(!rig->state.flags.interceptWait);
    // Processing the end also paints the queue display white.
    QVERIFY(rig->queueColours.contains(QColor(Qt::white)));
  }

  // Each call's end is processed once, answered or not: a ring starts a new
  // call whose end is still to come.
  void everyCallEndAfterARing_data() {
    // Each ring re-arms end processing, so every call gets exactly one end processed whichever
    // forms arrive.
    QTest::addColumn<QStringList>("events");  // "ring", "4" (30004), "6" (30006)
    QTest::addColumn<int>("processed");
    QTest::newRow("two unanswered calls") << QStringList{"ring", "4", "6", "ring", "4", "6"} << 2;
    QTest::newRow("three calls, 30006 only")
        << QStringList{"ring", "6", "ring", "6", "ring", "6"} << 3;
    // Without a ring in between, the later 30004s are dropped: one processed end.
    QTest::newRow("both forms once, no ring between") << QStringList{"ring", "6", "4", "4"} << 1;
  }
  void everyCallEndAfterARing() {
    QFETCH(QStringList, events);
    QFETCH(int, processed);
    rig->state.hangupHandled = true;  // an earlier call's end
    for (const QString &e : events) {
      if (e == "ring")
        rig->send(msg::RING, ringText("C7", "x", "x", "C7~01012345678~0215881001~1001~0~"));
      else
        rig->send(e == "4" ? msg::CALL_END : msg::CALL_END_2, e == "4" ? ",30004" : ",30006,C7");
    }
    // Each processed end reports 30004 to the host once, so the count equals the processed ends.
    QCOMPARE(rig->host.count(30004), processed);
    QCOMPARE(rig->logView.size(), processed);  // Hangup_fun
  }

  // With automatic return on and Work_State off a call end sends 15, and the
  // agent's seconds later 3.
  void callEndReturnsToWaiting() {
    // Automatic return after 1 s with the work state off: the end itself requests 15, and the
    // timer later requests 3.
    rig->state.agent.autoWait = true;
    rig->state.agent.autoWaitSec = 1;
    rig->state.settings.workState = false;
    rig->state.hangupHandled = false;
    rig->send(msg::CALL_END, ",30004");
    QCOMPARE(rig->sent(), QStringList{CallRig::req(21200, "15")});
    QVERIFY(rig->autoWait.isActive());
    // The interval is autoWaitSec in milliseconds: 1 × 1000.
    QCOMPARE(rig->autoWait.interval(), 1000);
    // Reports state 15 before waiting. QTRY runs the event loop so the one-second timer can fire
    // and send the second request.
    rig->send(msg::STATE, ",30005,15");
    QTRY_COMPARE_WITH_TIMEOUT(rig->sent().size(), 2, 3000);
    QCOMPARE(rig->sent().last(), CallRig::req(21200, "3"));
  }

  // --- state change -----------------------------------------------------------------------

  void stateChange_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logLine");
    // -5 is a marker that none of the codes produces, so an unchanged value is visible.
    QTest::addColumn<int>("restore");      // state to restore afterwards (-5: unchanged)
    QTest::addColumn<int>("manualTimer");  // 1 started, 0 stopped, -1 untouched
    QTest::addColumn<bool>("hangupCleared");
    QTest::newRow("0") << 0 << "[EVENT]전화왔어요-이벤트...>>0" << -5 << 0 << false;
    QTest::newRow("1") << 1 << "[EVENT]상담원 상태 변경(login/idle)!!!!1" << -5 << -1 << false;
    // State 3 writes no log line of its own, saves 3 as the state to restore and starts the
    // manual-state timer.
    QTest::newRow("3") << 3 << "" << 3 << 1 << false;
    QTest::newRow("4") << 4 << "[EVENT]전화왔어요-이벤트...>>4" << -5 << 0 << false;
    QTest::newRow("7") << 7 << "[EVENT]전화왔어요-이벤트...>>7" << -5 << 0 << false;
    QTest::newRow("8") << 8 << "[EVENT]전화 관련...>>8" << -5 << -1 << false;
    QTest::newRow("21") << 21 << "[EVENT]전화 관련...>>21" << -5 << -1 << false;
    // Only 3 and 12 set the state to restore.
    QTest::newRow("12") << 12 << "[EVENT]상담원 상태 변경!!!!(상태)12" << 12 << -1 << false;
    // Only 23 clears hangupHandled.
    QTest::newRow("23") << 23 << "[EVENT]onRPCEvent::Outbound 통화중!!!!23" << -5 << -1 << true;
    QTest::newRow("25") << 25 << "[EVENT]CTI 서버 메시지 - 녹취 청취!!!!" << -5 << -1 << false;
    QTest::newRow("31") << 31 << "[EVENT]CTI 서버 메시지 - 상담 전화기 연결 끊김!!!!" << -5 << -1
                        << false;
    QTest::newRow("40") << 40 << "[EVENT]CTI 서버 메시지 - 알수 없다/////////////////////////////"
                        << -5 << -1 << false;
  }
  void stateChange() {
    QFETCH(int, code);
    QFETCH(QString, logLine);
    QFETCH(int, restore);
    QFETCH(int, manualTimer);
    QFETCH(bool, hangupCleared);
    rig->state.closing = true;  // the link-loss path is its own test
    rig->state.login.restoreState = -5;
    rig->state.hangupHandled = true;
    rig->state.flags.interceptBusy = true;
    // The timer is started only in rows that expect it stopped, so stopping it is observable. It
    // is left alone in rows marked -1.
    rig->manualState.setInterval(60000);
    if (manualTimer == 0) rig->manualState.start();
    rig->send(msg::STATE, QStringLiteral(",30005,%1").arg(code));
    QCOMPARE(rig->state.login.ctiState, code);
    // Every state event first logs the code inside brackets, with a blank before it.
    QCOMPARE(rig->logs.first(), QStringLiteral("[EVENT]상담원 상태 변경!!!![ %1]").arg(code));
    if (!logLine.isEmpty()) QVERIFY2(rig->logs.contains(logLine), qPrintable(rig->logs.join('\n')));
    QCOMPARE(rig->state.login.restoreState, restore);
    if (manualTimer >= 0) QCOMPARE(rig->manualState.isActive(), manualTimer == 1);
    QCOMPARE(rig->state.hangupHandled, !hangupCleared);
    // interceptBusy survives only states 3 and 12.
    QCOMPARE(rig->state.flags.interceptBusy, !(code == 3 || code == 12));
    QCOMPARE(rig->captions, QStringList{stateText(code)});
    QCOMPARE(rig->looks.size(), 1);
    // A code whose button set is 0 must change no buttons.
    const int set = buttonSetForState(code);
    QCOMPARE(rig->buttonSets, set ? QList<int>{set} : QList<int>());
    QVERIFY(rig->host.isEmpty());
  }

  void stateNotANumberIsZero() {
    // closing keeps 0 away from the link-loss path. Non-numeric text parses as 0 and overwrites
    // the previous 3.
    rig->state.closing = true;
    rig->state.login.ctiState = 3;
    rig->send(msg::STATE, ",30005,abc");
    QCOMPARE(rig->state.login.ctiState, 0);
  }

  // State 31 (or 0) while working: the phone link is lost (the login's
  // recovery takes over); while closing: nothing happens.
  void linkLoss_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("lost");
    QTest::newRow("31 while working") << 31 << false << true;
    QTest::newRow("0 while working") << 0 << false << true;
    QTest::newRow("31 while closing") << 31 << true << false;
    QTest::newRow("0 while closing") << 0 << true << false;
    QTest::newRow("3 while working") << 3 << false << false;
  }
  void linkLoss() {
    QFETCH(int, code);
    QFETCH(bool, closing);
    QFETCH(bool, lost);
    rig->state.closing = closing;
    // Started so a link loss can be seen stopping it.
    rig->autoWait.start(60000);
    rig->send(msg::STATE, QStringLiteral(",30005,%1").arg(code));
    // A loss calls the login's recovery once and closes the waiting-customer list once.
    QCOMPARE(rig->linkLost, lost ? 1 : 0);
    QCOMPARE(rig->waitingClosed, lost ? 1 : 0);
    QCOMPARE(rig->autoWait.isActive(), !lost);
    QVERIFY(rig->host.isEmpty());
  }

  // --- queue information and the alarm --------------------------------------------------

  void queueAlarm_data() {
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("soundingBefore");
    QTest::addColumn<bool>("sounding");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("forMe");
    // The first service's dialled number, with agent01 among the IDs, so this agent's count is 1.
    const QString ours = ",0215881001,0101,1001,dk01-agent01|dk01-agent02";
    const QString others = ",0299990000,0101,9999,dk01-agent02";
    QTest::newRow("our service: plays")
        << ",G,5,1,1,0,0,0" << ours << 3 << false << true << "알람을 Play .....PLAY" << 1;
    // A dialled number outside the directory stops the alarm while customers still wait, as the
    // log says.
    QTest::newRow("none of ours: stops") << ",G,5,1,1,0,0,0" << others << 3 << true << false
                                         << "알람을 STOP .....STOP ( Queue > 0 )" << 0;
    // A customer count of 0 in the counters stops the alarm through the Queue = 0 branch. An info
    // text of a lone comma has no groups.
    QTest::newRow("nobody waits: stops")
        << ",G,5,1,0,0,0,0"
        << "," << 3 << true << false << "알람을 STOP .....STOP ( Queue = 0 )" << 0;
    // While ringing (state 7) the alarm is neither started nor stopped, even for others' calls.
    QTest::newRow("ringing: left alone")
        << ",G,5,1,1,0,0,0" << others << 7 << true << true << "" << 0;
    // Already sounding for our service: it is not restarted.
    QTest::newRow("already playing") << ",G,5,1,1,0,0,0" << ours << 3 << true << true << "" << 1;
  }
  void queueAlarm() {
    QFETCH(QString, counters);
    QFETCH(QString, info);
    QFETCH(int, state);
    QFETCH(bool, soundingBefore);
    QFETCH(bool, sounding);
    QFETCH(QString, logLine);
    QFETCH(int, forMe);
    rig->state.settings.queueAlarmRing = true;
    rig->state.login.ctiState = state;
    // sounding stands for the player and alarmPlaying for the handler's flag. Both start equal,
    // and both must agree at the end.
    rig->sounding = rig->state.flags.alarmPlaying = soundingBefore;
    rig->send(msg::QUEUE_COUNTERS, counters);
    rig->send(msg::QUEUE_INFO, info);
    QCOMPARE(rig->sounding, sounding);
    QCOMPARE(rig->state.flags.alarmPlaying, sounding);
    QCOMPARE(rig->state.queue.forMe, forMe);
    if (!logLine.isEmpty()) QVERIFY2(rig->logs.contains(logLine), qPrintable(rig->logs.join('\n')));
    // Play and stop calls are counted only on a change, never for a repeat of the same state.
    QCOMPARE(rig->alarmPlays, sounding && !soundingBefore ? 1 : 0);
    QCOMPARE(rig->alarmStops, soundingBefore && !sounding ? 1 : 0);
  }

  // Each row turns off one of three conditions: the option, the sound file, the connection. Any
  // one missing keeps the alarm silent.
  void alarmNeedsOptionFileAndLogin_data() {
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("connected");
    QTest::newRow("option off") << false << true << true;
    QTest::newRow("no file") << true << false << true;
    QTest::newRow("not connected") << true << true << false;
  }
  void alarmNeedsOptionFileAndLogin() {
    QFETCH(bool, option);
    QFETCH(bool, file);
    QFETCH(bool, connected);
    rig->state.settings.queueAlarmRing = option;
    rig->alarmFile = file;
    rig->state.login.connected = connected;
    rig->state.login.ctiState = 3;
    rig->send(msg::QUEUE_COUNTERS, ",G,5,1,1,0,0,0");
    rig->send(msg::QUEUE_INFO, ",0215881001,0101,1001,dk01-agent01");
    QCOMPARE(rig->alarmPlays, 0);
    QVERIFY(!rig->state.flags.alarmPlaying);
  }

  // The alarm plays again after each end until the queue handling stops it.
  void alarmRepeats() {
    rig->state.settings.queueAlarmRing = true;
    rig->state.login.ctiState = 3;
    rig->send(msg::QUEUE_COUNTERS, ",G,5,1,1,0,0,0");
    // "x" is no agent ID, yet the alarm plays: the dialled number of a service decides, not the
    // IDs.
    rig->send(msg::QUEUE_INFO, ",0215881001,0101,1001,x");
    QCOMPARE(rig->alarmPlays, 1);
    // Playback is marked finished before the player's notification comes in.
    rig->sounding = false;  // played to its end
    // The end notification replays the alarm while it should still sound. QTRY allows that replay
    // to come later than the call.
    rig->dispatch->mp_mv36Notify(true);
    QTRY_COMPARE(rig->alarmPlays, 2);
    QVERIFY(rig->logs.contains("MediaPlayer1Notify 이벤트.....PLAY"));
    // A call outside our services stops the alarm, so the next end notification must not replay
    // it.
    rig->send(msg::QUEUE_INFO, ",0299990000,0101,9999,x");  // none of ours
    QCOMPARE(rig->alarmStops, 1);
    rig->dispatch->mp_mv36Notify(true);
    // Waits 700 ms and then expects no third play.
    QTest::qWait(700);
    QCOMPARE(rig->alarmPlays, 2);
  }

  void waitingCustomerDialog_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("logLine");
    // With state 3, no dialling and the list asked for, it shows the one row for the known
    // service: caller 0102.
    QTest::newRow("asked by a double click") << 3 << "" << true << 1 << 1 << 0 << "";
    // Not asked: nothing is shown, but the result is still 1.
    QTest::newRow("not asked") << 3 << "" << false << 1 << 0 << 0 << "";
    // In a call (4) or logged out (31) the result is 0, the list is closed, and one log line says
    // why.
    QTest::newRow("in a call") << 4 << "" << true << 0 << 0 << 1
                               << "[통화중] frmIntercept_MV36.Close()";
    QTest::newRow("logged out") << 31 << "" << true << 0 << 0 << 1
                                << "[오류] CTI_AGENT_STATE_PHONE_NOT_LINKED..........";
    // While dialling the result is 1, but the list is closed instead of shown.
    QTest::newRow("dialling") << 3 << MODE_MAKE_CALL << true << 1 << 0 << 1
                              << "[이멘트] frmIntercept_MV36.Close() > MAKE_CALL";
  }
  void waitingCustomerDialog() {
    QFETCH(int, state);
    QFETCH(QString, mode);
    QFETCH(bool, asked);
    QFETCH(int, result);
    QFETCH(int, shown);
    QFETCH(int, closed);
    QFETCH(QString, logLine);
    rig->state.login.ctiState = state;
    rig->state.modeText = mode;
    rig->state.flags.showWaitingCustomers = asked;
    // Takes the three queue lists in the '|'-prefixed form splitQueueInfo builds: dialled numbers,
    // callers, services.
    const int r =
        rig->dispatch->Divide_DNIS_Search_Data("|0299|0215881002", "|0101|0102", "|9|1002");
    QCOMPARE(r, result);
    QCOMPARE(rig->waitingShown.size(), shown);
    if (shown) {
      QCOMPARE(rig->waitingShown[0].size(), 1);
      QCOMPARE(rig->waitingShown[0][0].ani, QString("0102"));
    }
    QCOMPARE(rig->waitingClosed, closed);
    // The log must be exactly that one line.
    if (!logLine.isEmpty()) QCOMPARE(rig->logs, QStringList{logLine});
  }

  void queueListDoubleClick_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("asked");
    // Only a customer line with a non-zero count asks for the list; the agents-waiting line never
    // does.
    QTest::newRow("customers wait") << " 대기고객:  03 명  " << true;
    QTest::newRow("nobody waits") << " 대기고객:  00 명  " << false;
    QTest::newRow("for me") << " 내  고객:  02 명  " << true;
    QTest::newRow("none for me") << " 내  고객:  00 명  " << false;
    QTest::newRow("agents waiting") << " 상담대기:  04 명  " << false;
  }
  void queueListDoubleClick() {
    QFETCH(QString, line);
    QFETCH(bool, asked);
    // Preset to "0" so the double click can be seen writing "1", which it does for every line.
    const QString key = REG_BASE + "\\Location";
    Reg_WriteString(key, "WaitCallOption", "0");
    rig->state.flags.interceptBusy = true;
    rig->dispatch->lbMonitorDblClick(line);
    QCOMPARE(Reg_ReadString(key, "WaitCallOption"), QString("1"));
    QCOMPARE(rig->state.flags.showWaitingCustomers, asked);
    // Asking for the list clears interceptBusy; otherwise it stays set.
    QCOMPARE(rig->state.flags.interceptBusy, !asked);
  }

  // Either customer line opens the list at once from the last queue
  // information, without waiting for the server's next one.
  void queueListDoubleClickShowsAtOnce_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("all waiting") << " 대기고객:  01 명  ";
    QTest::newRow("for me") << " 내  고객:  01 명  ";
  }
  void queueListDoubleClickShowsAtOnce() {
    QFETCH(QString, line);
    rig->state.login.ctiState = 3;
    // Automatic display is off, so the queue information alone must not open the list.
    rig->state.settings.waitCallAutoDisplay = false;
    rig->send(msg::QUEUE_INFO, ",0215881002,01055550102,1002,dk01-agent01");
    QCOMPARE(rig->waitingShown.size(), 0);  // nobody asked for it
    rig->dispatch->lbMonitorDblClick(line);
    QCOMPARE(rig->waitingShown.size(), 1);
    QCOMPARE(rig->waitingShown[0].size(), 1);
    // The list comes from the stored queue information: the one call for the second service, with
    // its caller.
    QCOMPARE(rig->waitingShown[0][0].ani, QString("01055550102"));
  }

  // --- agent list ----------------------------------------------------------------------------

  void liveAgentTable() {
    // The tables are indexed from 1. agents is the directory the live list draws names and group
    // names from.
    TDbTables &t = *rig->tables;
    t.agentCount = 2;
    auto directoryEntry = [](const char *id, const char *name, const char *gid, const char *group) {
      TAgent_List2 a;
      a.strAgentID = id;
      a.strAgentName = name;
      a.strGroupID = gid;
      a.strGroupName = group;
      return a;
    };
    t.agents[1] = directoryEntry("agent01", "김민준", "G1", "상담1팀");
    t.agents[2] = directoryEntry("agent03", "최지우", "G2", "상담2팀");
    // A leftover entry past the new ones, so clearing the old table is visible.
    t.liveAgents[3].strAgentID = "stale";
    const QString reply =
        "dk01,27000,agent01,dk01,agents,G1,4001,1,Y,3,12,"
        "administrator,dk01,administrators,G0,4000,9,Y,1,5,"
        "agent03,dk01,agents,G2,4003,1,Y,4,8";
    // Fills liveAgents from the reply's records, each looked up in the directory. administrator is
    // not in the directory and gets no row, so agent03 takes index 2.
    QCOMPARE(rig->dispatch->OnMQAgentList(reply, 0), 0);
    QCOMPARE(t.liveAgents[1].strAgentID, QString("agent01"));
    QCOMPARE(t.liveAgents[1].strAgentName, QString("김민준"));
    QCOMPARE(t.liveAgents[1].strGroupName, QString("상담1팀"));
    QCOMPARE(t.liveAgents[1].strExtension, QString("4001"));
    QCOMPARE(t.liveAgents[1].strLogined, QString("Y"));
    QCOMPARE(t.liveAgents[1].iCurrentState, 3);
    QCOMPARE(t.liveAgents[1].iStateKeepTime, 12);
    // The colour comes from the state, as agentStateColour gives for state 3.
    QCOMPARE(t.liveAgents[1].cColor, 0xFFFF00);
    QCOMPARE(t.liveAgents[2].strAgentID, QString("agent03"));
    QCOMPARE(t.liveAgents[2].strGroupID, QString("G2"));
    QCOMPARE(t.liveAgents[2].iCurrentState, 4);
    QVERIFY(t.liveAgents[3].strAgentID.isEmpty());
    // The count is the number of records, 3, while only two rows are filled.
    QCOMPARE(t.liveAgentCount, 3);  // the list's records, the skipped one included
    QVERIFY(rig->logs.contains("iNumOfList:3"));
    QVERIFY(rig->logs.contains("전화걸기(상담원리스트)..." +
                               QString::number(rig->state.login.ctiState)));
    QVERIFY(rig->state.flags.agentListReady);
  }

  // The event's copy of the list changes nothing; the command's reply fills
  // the table (the simulator's own list).
  void agentListEventIgnoredReplyUsed() {
    // The event form has no key or result fields. Its records are not read; it is only logged.
    rig->send(msg::AGENT_LIST, ",agent01,dk01,agents,G1,4001,1,Y,3,12");
    QCOMPARE(rig->tables->liveAgentCount, 0);
    QVERIFY(rig->logs.first().startsWith("<<상담원 리스트 정보>> "));
    QVERIFY(!rig->state.flags.agentListReady);
    // Get_MQ_AgentList asks the simulator, returns 1, and its reply fills the table and sets the
    // ready flag.
    QCOMPARE(rig->cti->Get_MQ_AgentList(), 1);
    QVERIFY(rig->state.flags.agentListReady);
    QCOMPARE(rig->tables->liveAgents[1].strAgentID, QString("agent01"));
  }

  // --- requests ---------------------------------------------------------------------------

  void stateRequests_data() {
    QTest::addColumn<unsigned>("message");
    QTest::addColumn<QString>("sent");
    // Each state choice sends request 21200 with the target state; hang-up sends 21300 with no
    // argument.
    QTest::newRow("1010 waiting") << msg::SELECT_WAIT << CallRig::req(21200, "3");
    QTest::newRow("1020 work") << msg::SELECT_WORK << CallRig::req(21200, "15");
    QTest::newRow("1030 rest") << msg::SELECT_REST << CallRig::req(21200, "11");
    QTest::newRow("1040 meal") << msg::SELECT_MEAL << CallRig::req(21200, "12");
    QTest::newRow("1050 toilet") << msg::SELECT_TOILET << CallRig::req(21200, "13");
    QTest::newRow("1060 absence") << msg::SELECT_ABSENCE << CallRig::req(21200, "14");
    QTest::newRow("1999 hang-up") << msg::HANGUP << CallRig::req(21300);
  }
  void stateRequests() {
    QFETCH(unsigned, message);
    QFETCH(QString, sent);
    // State 1 with an unhandled hang-up: under these conditions each row sends exactly one
    // request.
    rig->state.login.ctiState = 1;
    rig->state.hangupHandled = false;
    rig->send(message);
    QCOMPARE(rig->sent(), QStringList{sent});
  }

  void dialRequests_data() {
    QTest::addColumn<unsigned>("message");
    QTest::addColumn<bool>("masking");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("sent");
    // A dial always sends 22100 with the caller ID first, then 22200 with the number followed by
    // ",4,1,3".
    const QStringList dial{CallRig::req(22100, "0212345678"),
                           CallRig::req(22200, "01012345678,4,1,3")};
    // With empty text the number and caller ID come from state.dial.
    QTest::newRow("2501") << msg::DIAL << false << ""
                          << "01012345678" << dial;
    // With masking on, 2501 keeps a masked shown number (the last two digits as "**"), while the
    // requests carry the full number.
    QTest::newRow("2501 masked") << msg::DIAL << true << ""
                                 << "010123456**" << dial;
    // Text of "number,callerID" overrides state.dial; here it holds the same values.
    QTest::newRow("2501 with the numbers") << msg::DIAL << false << "01012345678,0212345678"
                                           << "01012345678" << dial;
    // 2502 ignores masking.
    QTest::newRow("2502 never masked") << msg::DIAL_TAPI << true << ""
                                       << "01012345678" << dial;
    // 2502 with an empty caller ID opens the dial dialog, sends nothing and stores no last caller
    // ID.
    QTest::newRow("2502 without caller ID: the dial dialog")
        << msg::DIAL_TAPI << false << "01012345678,"
        << "01012345678" << QStringList();
  }
  void dialRequests() {
    QFETCH(unsigned, message);
    QFETCH(bool, masking);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QStringList, sent);
    // State 15 is one in which dialling is accepted; requestsWaitForTheModalBox shows state 9
    // refusing it.
    rig->state.login.ctiState = 15;
    rig->state.agent.numberMask = masking;
    if (text.isEmpty()) {
      rig->state.dial.dialNumber = "01012345678";
      rig->state.dial.dialCid = "0212345678";
    }
    rig->send(message, text);
    QCOMPARE(rig->state.dial.lastDialNumber, shown);
    QCOMPARE(rig->sent(), sent);
    // The caller ID of every dial that was sent is written as LAST_TRY_CID.
    QCOMPARE(Reg_ReadString(REG_BASE + "\\OutboundCID", "LAST_TRY_CID"),
             sent.isEmpty() ? QString() : QString("0212345678"));
    // The dial dialog opened with an empty number.
    if (sent.isEmpty())
      QCOMPARE(rig->dialogs, QStringList{"dial:"});
    else
      QCOMPARE(rig->state.dial.showNumber, shown);
  }

  void bringToFront() {
    // Bringing the console to the front sends no request.
    rig->send(msg::BRING_TO_FRONT);
    QCOMPARE(rig->frontCount, 1);
    QVERIFY(rig->sent().isEmpty());
  }

  void hotKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("front");
    QTest::newRow("HK_WaitCall") << "HK_WaitCall" << QStringList{CallRig::req(21200, "3")} << ""
                                 << 0;
    QTest::newRow("HK_Work") << "HK_Work" << QStringList{CallRig::req(21200, "15")} << "" << 0;
    // Hang-up logs its key line and sends 21300.
    QTest::newRow("HK_Hangup") << "HK_Hangup" << QStringList{CallRig::req(21300)}
                               << "전화 끊기[F8] 입력" << 0;
    // The first dial hotkey logs the last number and brings the console to the front; the second
    // only logs.
    QTest::newRow("HK_MakeCall") << "HK_MakeCall" << QStringList() << "전화걸기: 0101" << 1;
    QTest::newRow("HK_MakeCall2") << "HK_MakeCall2" << QStringList() << "전화걸기: 0101" << 0;
    // A hotkey whose name is empty does nothing.
    QTest::newRow("unknown") << "" << QStringList() << "" << 0;
  }
  void hotKeys() {
    QFETCH(QString, name);
    QFETCH(QStringList, sent);
    QFETCH(QString, logLine);
    QFETCH(int, front);
    // Only ID 77 has a name. Every test that changes a hook calls rebuild() before using the
    // dispatcher.
    rig->dispatchHooks.hotKeyName = [name](int id) { return id == 77 ? name : QString(); };
    rig->rebuild();
    rig->state.login.ctiState = 1;
    rig->state.hangupHandled = false;
    rig->state.dial.lastDialNumber = "0101";
    // The hotkey ID travels as the message's second field.
    rig->dispatch->WndProc(Message{WM_HOTKEY, 77, 0, {}});
    QCOMPARE(rig->sent(), sent);
    if (!logLine.isEmpty()) QVERIFY2(rig->logs.contains(logLine), qPrintable(rig->logs.join('\n')));
    QCOMPARE(rig->frontCount, front);
  }

  // With the dial dialog open the second dial hotkey goes to it.
  void dialHotKeyWithTheDialogOpen() {
    QList<unsigned> toDialog;
    // Every hotkey ID maps to the second dial key here.
    rig->dispatchHooks.hotKeyName = [](int) { return QStringLiteral("HK_MakeCall2"); };
    rig->dispatchHooks.dialDialogOpen = [] { return true; };
    rig->dispatchHooks.sendToDialDialog = [&](unsigned m) { toDialog << m; };
    rig->rebuild();
    rig->dispatch->WndProc(Message{WM_HOTKEY, 1, 0, {}});
    // With the dial dialog open, the key is passed on to it as WM_USER + 100400, and no dial is
    // logged.
    QCOMPARE(toDialog, QList<unsigned>{WM_USER + 100400});
    QVERIFY(rig->logs.filter("전화걸기").isEmpty());
  }

  // A request that arrives while a handler waits in a modal box is handled
  // after it, in arrival order; an event is not held back.
  void requestsWaitForTheModalBox() {
    // In state 9 a dial is refused with a message box, and the responder stands in for the agent
    // answering it.
    rig->state.login.ctiState = 9;  // dialling is refused with a box
    rig->state.dial.dialNumber = "0101";
    rig->state.dial.dialCid = "0202";
    int insideState = -1, pendingInside = -1;
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      // Two requests sent while the box is up are held back: two are pending inside.
      rig->send(msg::SELECT_REST);
      rig->send(msg::SELECT_MEAL);
      pendingInside = rig->dispatch->pendingMessages();
      // A state event still goes through at once: the state reads 15 inside the box.
      rig->send(msg::STATE, ",30005,15");  // an event goes through at once
      insideState = rig->state.login.ctiState;
      // Spins the event loop for 50 ms inside the box before it returns.
      QTest::qWait(50);
      return IDOK;
    });
    rig->send(msg::DIAL);
    QCOMPARE(pendingInside, 2);
    QCOMPARE(insideState, 15);
    QCOMPARE(rig->dispatch->pendingMessages(), 0);
    // After the box, the held requests run in arrival order, rest (11) then meal (12), and no dial
    // request appears because the dial was refused.
    QCOMPARE(rig->sent(), QStringList({CallRig::req(21200, "11"), CallRig::req(21200, "12")}));
  }

  // A hotkey is never held back behind a modal box: it acts at once.
  void hotKeysActInsideTheModalBox() {
    // ID 1 is the waiting key and ID 2 the hang-up key.
    rig->dispatchHooks.hotKeyName = [](int id) {
      return id == 1 ? QStringLiteral("HK_WaitCall") : QStringLiteral("HK_Hangup");
    };
    rig->rebuild();
    rig->state.login.ctiState = 9;  // dialling is refused with a box
    rig->state.hangupHandled = false;
    rig->state.dial.dialNumber = "0101";
    rig->state.dial.dialCid = "0202";
    QStringList sentInside;
    int pendingInside = -1;
    setMessageBoxResponder([&](const MsgBoxRequest &) {
      // Both hotkeys run inside the box: none are pending, and both requests are already sent.
      rig->dispatch->WndProc(Message{WM_HOTKEY, 1, 0, {}});
      rig->dispatch->WndProc(Message{WM_HOTKEY, 2, 0, {}});
      pendingInside = rig->dispatch->pendingMessages();
      sentInside = rig->sent();
      return IDOK;
    });
    rig->send(msg::DIAL);
    // Cleared at once because the responder captures this function's locals by reference.
    setMessageBoxResponder(nullptr);
    QCOMPARE(pendingInside, 0);
    QCOMPARE(sentInside, QStringList({CallRig::req(21200, "3"), CallRig::req(21300)}));
    // Nothing more is sent after the box returns.
    QCOMPARE(rig->sent(), sentInside);
  }

  // Inside the extension tree or the transfer dialog a dial hotkey opens no
  // dial dialog, neither then nor afterwards; the console comes to the front.
  void dialHotKeyInsideAnotherDialogOpensNothing_data() {
    QTest::addColumn<Action>("open");
    QTest::addColumn<QString>("dialog");
    // Each row opens one dialog through CallControls; the dialog's hook presses both dial hotkeys
    // while it is open.
    QTest::newRow("extension tree") << Action(&CallControls::bAgent_List_StateClick) << "tree";
    QTest::newRow("transfer") << Action(&CallControls::bAgent_TransferClick) << "transfer";
  }
  void dialHotKeyInsideAnotherDialogOpensNothing() {
    QFETCH(Action, open);
    QFETCH(QString, dialog);
    rig->dispatchHooks.hotKeyName = [](int id) {
      return id == 1 ? QStringLiteral("HK_MakeCall") : QStringLiteral("HK_MakeCall2");
    };
    const auto press = [this] {
      rig->dispatch->WndProc(Message{WM_HOTKEY, 1, 0, {}});
      rig->dispatch->WndProc(Message{WM_HOTKEY, 2, 0, {}});
    };
    // The tree's hook records itself and presses both keys; returning false means nothing was
    // chosen.
    rig->callHooks.extensionTree = [&] {
      rig->dialogs << "tree";
      press();
      return false;
    };
    rig->transferDialog = [&] {
      rig->dialogs << "transfer";
      press();
      return TransferChoice{};
    };
    rig->rebuild();
    // State 15, in which dialRequests shows a dial going through.
    rig->state.login.ctiState = 15;
    open(*rig->calls);
    // Only the open dialog is recorded: neither key opened a dial dialog.
    QCOMPARE(rig->dialogs, QStringList{dialog});
    // The first key still brought the console to the front once.
    QCOMPARE(rig->frontCount, 1);
    // The keys were not held back either, so nothing opens a dialog later.
    QCOMPARE(rig->dispatch->pendingMessages(), 0);
    // Afterwards the hotkey opens the dial dialog as ever.
    rig->dispatch->WndProc(Message{WM_HOTKEY, 1, 0, {}});
    // Once the dialog is closed, the first key opens the dial dialog, recorded as "dial:" with the
    // number.
    QCOMPARE(rig->dialogs.size(), 2);
    QVERIFY(rig->dialogs.at(1).startsWith("dial:"));
  }

  // An error inside a handler is logged with the message number.
  void handlerErrorIsLogged() {
    // The hook throws std::runtime_error inside the bring-to-front handler.
    rig->dispatchHooks.bringToFront = [] { throw std::runtime_error("broken"); };
    rig->rebuild();
    rig->send(msg::BRING_TO_FRONT);
    // The error is caught and logged as one line holding the message number, 101439 for this
    // message.
    QCOMPARE(rig->logs, QStringList{">>> except <<<<< ( 101439 ) $$$$$$$"});
    // Shows that the dispatcher still handles messages after a handler threw.
    rig->send(msg::STATE, ",30005,3");  // the next message is handled as usual
    QCOMPARE(rig->state.login.ctiState, 3);
  }

  void ignoredMessages_data() {
    QTest::addColumn<unsigned>("message");
    // These message numbers are handled by no handler.
    QTest::newRow("30013 silence") << msg::SILENCE;
    QTest::newRow("90003 state silence") << msg::STATE_SILENCE;
    QTest::newRow("another agent event") << WM_USER + 30020;
  }
  void ignoredMessages() {
    QFETCH(unsigned, message);
    rig->state.login.ctiState = 3;
    // The text would parse as an event with code 30020; the message number alone decides that it
    // is ignored.
    rig->send(message, ",30020,x");
    QVERIFY(rig->logs.isEmpty());
    QVERIFY(rig->host.isEmpty());
    QVERIFY(rig->sent().isEmpty());
    QCOMPARE(rig->state.login.ctiState, 3);
  }

  void otherProgramsMayOnlySendTheirs() {
    const QSet<unsigned> allowed = messagesFromOtherPrograms();
    // The exact set of nine message numbers other programs may send. Adding or removing one must
    // change this set.
    QCOMPARE(allowed, (QSet<unsigned>{2034, 2044, 2054, 2064, 2074, 2084, 3023, 3525, 101439}));
  }
};

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEventDispatch)
#include "tst_eventdispatch.moc"
