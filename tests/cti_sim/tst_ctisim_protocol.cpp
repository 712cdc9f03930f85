// Wire texts of the simulator, read back the way the client reads them.
#include <QTest>

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "server/cti_sim/SimProtocol.h"
#include "tests/support/TestEnv.h"

using namespace qv::sim;

namespace {

// The client's split: leading blanks skipped, empty fields dropped.
QStringList clientSplit(const QString &s) {
  // Splits the text on commas, strips leading spaces from each field and drops empty fields. For
  // example, " a,,b" gives ["a","b"]. A missing value therefore shifts every later index, which is
  // what several tests below guard against.
  QStringList out;
  for (const QString &f : s.split(QLatin1Char(','))) {
    const QString t = QString(f).remove(QRegularExpression(QStringLiteral("^ +")));
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Removes every bracket character wherever it appears. "dk01,4001,[30005],{7}" becomes
// "dk01,4001,30005,7".
QString stripBrackets(QString s) {
  for (const char c : {'[', ']', '{', '}'}) s.remove(QLatin1Char(c));
  return s;
}

}  // namespace

class TestCtiSimProtocol : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::test::isolate(); }

  // Each row pairs a plain request or reply text with its expected transfer encoding. A row with
  // Korean text checks that non-ASCII text survives the round trip.
  void codec_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    // Expected wire texts computed independently: standard Base64 twice, "="
    // replaced by the system's fill character "*" at both levels.
    QTest::newRow("live request") << QStringLiteral("22600,dk01,agent01,4001")
                                  << QByteArray("TWpJMk1EQXNaR3N3TVN4aFoyVnVkREF4TERRd01ERSo*");
    QTest::newRow("login request")
        << QStringLiteral("20000,dk01,agent01,demo1234,4001")
        << QByteArray("TWpBd01EQXNaR3N3TVN4aFoyVnVkREF4TEdSbGJXOHhNak0wTERRd01ERSo*");
    QTest::newRow("done reply") << QStringLiteral("dk01,27000")
                                << QByteArray("Wkdzd01Td3lOekF3TUEqKg**");
    QTest::newRow("login reply") << QStringLiteral("dk01,59401")
                                 << QByteArray("Wkdzd01TdzFPVFF3TVEqKg**");
    QTest::newRow("korean") << QStringLiteral("상담대기") << QByteArray("N0lPQjY0dTA2NHlBNnJpdw**");
  }
  void codec() {
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    // The expected wire texts depend on '*' being the fill character, so that is checked before
    // any comparison.
    QCOMPARE(qv::BASE64_FILL, '*');
    QCOMPARE(qv::cti::encodeTransfer(text), wire);
    // Substituting "<fail>" turns a failed decode into a visible mismatch rather than an empty
    // string.
    QCOMPARE(qv::cti::decodeTransfer(wire).value_or(QStringLiteral("<fail>")), text);
    // The console's own helpers read the same wire text.
    QCOMPARE(qv::Base64_Decode(qv::Base64_Decode(QString::fromLatin1(wire))), text);
  }

  // "args" counts the fields after the code and the key. The login row
  // "20000,dk01,agent01,pw,4001" gives agent01, pw and 4001, so 3. Refused rows expect 0 args, and
  // "error" is the result code the refusal would answer with.
  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("args");
    QTest::addColumn<int>("error");
    // Every command of the table, as the console formats it.
    QTest::newRow("login") << "20000,dk01,agent01,pw,4001" << true << 20000 << "Login" << 3 << 0;
    QTest::newRow("logout") << "22500,dk01,agent01,4001" << true << 22500 << "Logout" << 2 << 0;
    QTest::newRow("state") << "21200,dk01,agent01,4001,3" << true << 21200 << "AgentChangeState"
                           << 3 << 0;
    QTest::newRow("answer") << "21100,dk01,agent01,4001" << true << 21100 << "Answer" << 2 << 0;
    QTest::newRow("hangup") << "21300,dk01,agent01,4001" << true << 21300 << "Hangup" << 2 << 0;
    QTest::newRow("force hangup") << "21400,dk01,agent01,4001,agent02" << true << 21400
                                  << "ForceHangup" << 3 << 0;
    QTest::newRow("hold") << "21500,dk01,agent01,4001" << true << 21500 << "Hold" << 2 << 0;
    QTest::newRow("mute") << "21600,dk01,agent01,4001" << true << 21600 << "Mute" << 2 << 0;
    QTest::newRow("transfer") << "21700,dk01,agent01,4001,4002,1" << true << 21700 << "TransferCall"
                              << 4 << 0;
    QTest::newRow("transfer qx") << "21800,dk01,agent01,4001,agent02,4002,1" << true << 21800
                                 << "TransferCall_Qx" << 5 << 0;
    QTest::newRow("force intercept")
        << "21900,dk01,agent01,4001,agent02,4001" << true << 21900 << "ForceIntercept" << 4 << 0;
    QTest::newRow("caller id") << "22100,dk01,agent01,4001,0215881001" << true << 22100
                               << "SetCallerID" << 3 << 0;
    // A trailing empty field still counts as an argument, which is how SetCallerID receives an
    // empty caller ID.
    QTest::newRow("caller id empty")
        << "22100,dk01,agent01,4001," << true << 22100 << "SetCallerID" << 3 << 0;
    QTest::newRow("makecall") << "22200,dk01,agent01,4001,01012345678,4,1,3" << true << 22200
                              << "Makecall" << 6 << 0;
    QTest::newRow("agent list") << "22300,dk01,agent01,4001" << true << 22300 << "AgentList" << 2
                                << 0;
    QTest::newRow("intercept qx") << "22400,dk01,agent01,4001,agent01,01012345678,agent01" << true
                                  << 22400 << "Intercept_Qx" << 5 << 0;
    QTest::newRow("live") << "22600,dk01,agent01,4001" << true << 22600 << "Live" << 2 << 0;
    QTest::newRow("play") << "22700,dk01,agent02,4002,2024010112000001" << true << 22700
                          << "Get_Play_RecordFile" << 3 << 0;
    QTest::newRow("play stop") << "22800,dk01,agent02,4002" << true << 22800
                               << "Get_Play_RecordFile_Stop" << 2 << 0;
    // Malformed: the login answers with its own parameter code, the rest 27001.
    QTest::newRow("login short") << "20000,dk01,agent01,4001" << false << 20000 << "Login" << 0
                                 << 29002;
    // Unlike SetCallerID, Login refuses an empty trailing extension, so the check for empty fields
    // depends on the command.
    QTest::newRow("login no ext") << "20000,dk01,agent01,pw," << false << 20000 << "Login" << 0
                                  << 29002;
    QTest::newRow("answer long") << "21100,dk01,agent01,4001,x" << false << 21100 << "Answer" << 0
                                 << 27001;
    // An empty key is refused even though the code and field count are right.
    QTest::newRow("no key") << "21100,,agent01,4001" << false << 21100 << "Answer" << 0 << 27001;
    // The code is still parsed from a well-formed number, but an unknown code leaves the name
    // empty. Text that is not a number yields code 0.
    QTest::newRow("unknown code") << "12345,dk01,agent01,4001" << false << 12345 << "" << 0
                                  << 27001;
    QTest::newRow("not a number") << "hello,dk01" << false << 0 << "" << 0 << 27001;
    QTest::newRow("empty") << "" << false << 0 << "" << 0 << 27001;
  }
  void parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(int, args);
    QFETCH(int, error);
    const Request r = parseRequest(text);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.code, code);
    QCOMPARE(r.name, name);
    QCOMPARE(int(r.args.size()), args);
    QCOMPARE(r.errorResult, error);
    // The key is only compared on success, since refused parses give no key guarantee.
    if (ok) QCOMPARE(r.key, QStringLiteral("dk01"));
  }

  // The list has 18 codes. Because the sizes must match and every code must be found, the table
  // holds exactly these commands and no others.
  void commandTableComplete() {
    const QList<int> codes{20000, 22500, 21200, 21100, 21300, 21400, 21500, 21600, 21700,
                           21800, 21900, 22100, 22200, 22300, 22400, 22600, 22700, 22800};
    QCOMPARE(int(commandTable().size()), int(codes.size()));
    for (int c : codes) QVERIFY2(commandInfo(c), qPrintable(QString::number(c)));
  }

  void replyKeepsResultInSecondField() {
    // With a key, the reply is simply the key and the result joined by a comma.
    QCOMPARE(replyText(QStringLiteral("dk01"), 27015), QStringLiteral("dk01,27015"));
    // Without a key the result must not slide into the first field.
    QCOMPARE(clientSplit(replyText({}, 27001)).value(1), QStringLiteral("27001"));
  }

  // The agent-list reply read exactly as the console reads it.
  void agentListReplyLayout() {
    // An entry with no kind set comes out as "agents" in the third field of its record. admin sets
    // its own kind.
    AgentListEntry a;
    a.agentId = QStringLiteral("agent01");
    a.exten = QStringLiteral("4001");
    a.state = 3;
    a.seconds = 42;
    AgentListEntry admin;
    admin.agentId = QStringLiteral("admin");
    admin.kind = QStringLiteral("administrators");
    admin.exten = QStringLiteral("4000");
    const QString reply = agentListReply(QStringLiteral("dk01"), {a, admin});
    QCOMPARE(clientSplit(reply).value(1), QStringLiteral("27000"));
    // section(1) drops the key. remove(0, 6) then drops "27000," (six characters), leaving only
    // the records.
    QString t = reply.section(QLatin1Char(','), 1);
    t.remove(0, 6);
    // Turning ",," into ",.," reproduces the console's repair of empty fields. If no "." appears
    // afterwards, the reply contained no empty field.
    t = stripBrackets(t).replace(QStringLiteral(",,"), QStringLiteral(",.,"));
    const QStringList f = t.split(QLatin1Char(','));
    // Two records of nine fields each give 18.
    QCOMPARE(int(f.size()), 18);
    QCOMPARE(f.at(0), QStringLiteral("agent01"));
    QCOMPARE(f.at(2), QStringLiteral("agents"));
    QCOMPARE(f.at(4), QStringLiteral("4001"));
    QCOMPARE(f.at(7), QStringLiteral("3"));
    QCOMPARE(f.at(8), QStringLiteral("42"));
    QCOMPARE(f.at(9), QStringLiteral("admin"));
    QCOMPARE(f.at(11), QStringLiteral("administrators"));
    QVERIFY(!f.contains(QStringLiteral(".")));  // no empty field
    // An empty list is still a plain two-field reply.
    QCOMPARE(agentListReply(QStringLiteral("dk01"), {}), QStringLiteral("dk01,27000"));
  }

  // An agent who logged out has no extension: the field goes out empty and
  // the console's ",," repair keeps the records nine fields apart.
  void agentListEmptyExtension() {
    AgentListEntry gone;
    gone.agentId = QStringLiteral("agent02");
    gone.loggedIn = false;
    gone.seconds = 7;
    AgentListEntry a;
    a.agentId = QStringLiteral("agent01");
    a.exten = QStringLiteral("4001");
    a.state = 3;
    const QString reply = agentListReply(QStringLiteral("dk01"), {gone, a});
    // Each record has nine fields: ID, key, kind, group, extension, a field that is 1 here, Y or N
    // for logged in, state, and seconds. A logged-out agent has an empty extension and shows N and
    // state 0.
    QCOMPARE(reply, QStringLiteral("dk01,27000,agent02,dk01,agents,G1,,1,N,0,7,"
                                   "agent01,dk01,agents,G1,4001,1,Y,3,0"));
    QString t = reply.section(QLatin1Char(','), 1);
    t.remove(0, 6);
    const QStringList f = t.replace(QStringLiteral(",,"), QStringLiteral(",.,")).split(',');
    QCOMPARE(int(f.size()), 18);
    // The repaired empty extension sits at index 4, and agent01 still begins at index 9, so the
    // records stay nine fields apart.
    QCOMPARE(f.at(4), QStringLiteral("."));
    QCOMPARE(f.at(9), QStringLiteral("agent01"));
    QCOMPARE(f.at(13), QStringLiteral("4001"));
  }

  void agentEvent_data() {
    QTest::addColumn<bool>("brackets");
    QTest::newRow("plain") << false;
    QTest::newRow("brackets") << true;
  }
  void agentEvent() {
    QFETCH(bool, brackets);
    // With brackets, the code is wrapped in [] and each argument in {}. Without them, plain
    // comma-separated text goes out.
    const QString t = agentEventText(QStringLiteral("dk01"), QStringLiteral("4001"), 30005,
                                     {QStringLiteral("7")}, brackets);
    QVERIFY(t.startsWith(QStringLiteral("dk01,4001,")));  // the subscription prefix
    QCOMPARE(stripBrackets(t), QStringLiteral("dk01,4001,30005,7"));
    if (brackets) QCOMPARE(t, QStringLiteral("dk01,4001,[30005],{7}"));
  }

  // The ring text reaches the console as exactly five fields, and its user
  // data splits at "~" with ANI second, DNIS third and the class code sixth.
  void ringLayout() {
    // The user data is the call ID, caller, dialled number, service number, the integer argument
    // and the class code, joined with "~".
    const QString ud = ringUserData(QStringLiteral("C1"), QStringLiteral("01012345678"),
                                    QStringLiteral("0215881001"), QStringLiteral("1001"), 12,
                                    QStringLiteral("100"));
    const QString ev = agentEventText(
        QStringLiteral("dk01"), QStringLiteral("4001"), 30003,
        {QStringLiteral("C1"), QStringLiteral("01012345678"), QStringLiteral("0215881001"), ud});
    // Cutting off "dk01,4001" leaves a leading comma. clientSplit drops the resulting empty field,
    // so index 0 is the event code.
    const QStringList f = clientSplit(ev.mid(QStringLiteral("dk01,4001").size()));
    // The five fields are the code, call ID, caller, dialled number and user data.
    QCOMPARE(int(f.size()), 5);
    QCOMPARE(f.at(0), QStringLiteral("30003"));
    const QStringList u = f.at(4).split(QLatin1Char('~'));
    QCOMPARE(int(u.size()), 6);
    QCOMPARE(u.at(1), QStringLiteral("01012345678"));
    QCOMPARE(u.at(2), QStringLiteral("0215881001"));
    QCOMPARE(u.at(5), QStringLiteral("100"));
    // A withheld caller stays an empty part in its place.
    QCOMPARE(ringUserData(QStringLiteral("C2"), {}, QStringLiteral("0215881001"),
                          QStringLiteral("1001"), 0, QStringLiteral("0")),
             QStringLiteral("C2~~0215881001~1001~0~0"));
  }

  void queueTexts() {
    // The initialiser order is call ID, caller, dialled number, service number, agent IDs and a
    // trailing integer.
    QueuedCall q1{QStringLiteral("c1"),
                  QStringLiteral("01011112222"),
                  QStringLiteral("0215881001"),
                  QStringLiteral("1001"),
                  {QStringLiteral("agent01"), QStringLiteral("agent02")},
                  0};
    QueuedCall q2{QStringLiteral("c2"),
                  QStringLiteral("01033334444"),
                  QStringLiteral("0215881002"),
                  QStringLiteral("1002"),
                  {},
                  0};
    QueuedCall q3{QStringLiteral("c3"),         {},
                  QStringLiteral("0215881003"), QStringLiteral("1003"),
                  {QStringLiteral("agent01")},  0};
    // Each queued call becomes four fields: dialled number, caller, service number and its agents.
    // q1 therefore fills fields 2 to 5, and section(6) starts at q2.
    const QString info = siteEventText(QStringLiteral("dk01"), 30011,
                                       queueInfoFields(QStringLiteral("dk01"), {q1, q2, q3}));
    // No agent for q2 and no caller number for q3: empty fields in place.
    QCOMPARE(info.section(QLatin1Char(','), 6),
             QStringLiteral("0215881002,01033334444,1002,,0215881003,,1003,dk01-agent01"));
    // Stripping "dk01,30011" leaves a leading empty field, which clientSplit drops, so f.at(0) is
    // q1's dialled number.
    const QStringList f = clientSplit(info.mid(QStringLiteral("dk01,30011").size()));
    QCOMPARE(f.at(0), QStringLiteral("0215881001"));
    QCOMPARE(f.at(1), QStringLiteral("01011112222"));
    QCOMPARE(f.at(2), QStringLiteral("1001"));
    // The console removes "key-" and counts its own ID among "|" entries.
    QCOMPARE(QString(f.at(3))
                 .remove(QStringLiteral("dk01-"))
                 .split(QLatin1Char('|'))
                 .count(QStringLiteral("agent02")),
             1);

    // With clientSplit, index k of the published list is the k-th initialiser here. For example,
    // the second value, 5, comes back as k.value(1).
    QueueCounters c{0, 5, 2, 3, 1, 40, 2};
    const QStringList k =
        clientSplit(siteEventText(QStringLiteral("dk01"), 30012, queueCounterFields(c))
                        .mid(QStringLiteral("dk01,30012").size()));
    QCOMPARE(k.value(1), QStringLiteral("5"));  // logged in
    QCOMPARE(k.value(2), QStringLiteral("2"));  // waiting agents
    QCOMPARE(k.value(3), QStringLiteral("3"));  // waiting customers
    QCOMPARE(k.value(6), QStringLiteral("2"));  // customers for me
  }

  // The status the board receives (after the first comma): "A", the ADMIN
  // group, then groups of five; an agent without a caller has its fifth
  // field empty, wherever its group stands.
  void agentStateStream() {
    // Each tuple is the agent ID, extension, state, seconds and caller. The three integers before
    // the list go into the ADMIN group.
    const QString t = agentStateText(
        QStringLiteral("DK01"), 3, 1, 3,
        {{QStringLiteral("agent01"), QStringLiteral("4001"), 3, 61, {}},
         {QStringLiteral("agent02"), QStringLiteral("4002"), 4, 5, QStringLiteral("01012345678")},
         {QStringLiteral("agent03"), QStringLiteral("4003"), 11, 9, {}}});
    QVERIFY(t.startsWith(QStringLiteral("dk01,A")));  // lower-case key topic
    // The topic lower-cases the key, but the agent names in the body keep "DK01-" as given.
    QCOMPARE(agentStateTopic(QStringLiteral("DK01")), QStringLiteral("dk01,A"));
    const QString status = t.section(QLatin1Char(','), 1);
    QVERIFY(status.startsWith(QLatin1Char('A')));
    // mid(2) skips the "A," marker, leaving only the groups.
    const QStringList f = status.mid(2).split(QLatin1Char(','));
    // The ADMIN group plus three agent groups of five fields each gives 20.
    QCOMPARE(int(f.size()), 20);
    QCOMPARE(f.mid(0, 5), (QStringList{"ADMIN", "3", "1", "3", "0"}));
    QCOMPARE(f.mid(5, 5), (QStringList{"DK01-agent01", "4001", "3", "61", ""}));
    QCOMPARE(f.mid(10, 5), (QStringList{"DK01-agent02", "4002", "4", "5", "01012345678"}));
    QCOMPARE(f.mid(15, 5), (QStringList{"DK01-agent03", "4003", "11", "9", ""}));
  }

  void telephonyPacket_data() {
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("with cid") << "0212345678" << QStringList{"4001", "0212345678", "01012345678"}
                              << QByteArray("TkRBd01SZ3dNakV5TXpRMU5qYzRHREF4TURFeU16UTFOamM0\r\n");
    QTest::newRow("no cid") << "" << QStringList{"4001", "01098765432"}
                            << QByteArray("TkRBd01SZ3dNVEE1T0RjMk5UUXpNZyoq\r\n");
  }
  void telephonyPacket() {
    QFETCH(QString, cid);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, wire);
    // fields.last() is the number to dial. With a caller ID the payload is extension, caller ID,
    // number. Without one it is only extension and number, with no empty middle field.
    const QByteArray p = telephonyDialPacket(QStringLiteral("4001"), fields.last(), cid);
    QCOMPARE(p, wire);
    const QString payload =
        qv::Base64_Decode(qv::Base64_Decode(QString::fromLatin1(p).remove(QStringLiteral("\r\n"))));
    QCOMPARE(payload.split(QChar(0x18)), fields);
  }
};

QTEST_GUILESS_MAIN(TestCtiSimProtocol)
#include "tst_ctisim_protocol.moc"
