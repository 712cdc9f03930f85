// The CTI request/reply client over real ZeroMQ on loopback: against the
// simulator, and against a bare REP peer for replies the simulator never gives.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <functional>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "console/CtiRequestClient.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/console/CtiTestPeer.h"
#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using Cmd = std::function<int(CtiRequestClient &)>;
// Registers the command type so a std::function can be a QTest data column. Each row then carries
// the very call it makes on the client.
Q_DECLARE_METATYPE(Cmd)

namespace {

// A distinctive text, so the log and file checks can search for it.
const QString PASSWORD = QStringLiteral("s3cr3tPw");
// The banner HTML for a network failure when the first line is the plain one. bannerNamed builds
// the same frame around another first line, as AgentList and the record-file commands use.
const QString NET_BANNER = QStringLiteral(
    "<FONT face=\"@굴림체\"  ></FONT><B>        실패(네트워크 오류)!!</B><BR><B>      네트워크를 "
    "확인 후 다시 로그인해주세요!!!!!</B>");

QString bannerNamed(const QString &firstLine) {
  return QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>") + firstLine +
         QStringLiteral("</B><BR><B>      네트워크를 확인 후 다시 로그인해주세요!!!!!</B>");
}

// Base64 by Qt's own encoder with the system's fill, so that wire bytes built
// here do not lean on the codec under test.
QByteArray b64(const QByteArray &bytes) {
  // For example, "dk01,27000" is 10 bytes, so the first level ends in two '=' fill characters.
  // These become BASE64_FILL. The "standard fill" row shows that '=' itself is refused.
  QByteArray r = bytes.toBase64();
  r.replace('=', BASE64_FILL);
  return r;
}

// One call of the banner hook. A failure banner is expected at size 12 in pure red.
struct Banner {
  QString html;
  int size;
  QColor color;
};

// The console as the client sees it, recording every call in order.
struct FakeConsole {
  // The client reads the login fields from this state. As the tests check, it writes reqPort,
  // liveFailCount and hangupHandled back, and a test may change serverIp between calls.
  ConsoleState state;
  // One ordered record across all hooks, so a test can prove the agent list arrived before the
  // result was logged.
  QStringList events;  // "log:<text>", "list:<flag>:<text>", "close:<ms>", "stopLive"
  QStringList logs;
  QList<Banner> banners;
  QList<int> closeStarts;
  int stopLive = 0;
  std::unique_ptr<CtiRequestClient> client;

  // These login fields fill every request text. For example, Answer becomes
  // "21100,dk01,agent01,4001".
  FakeConsole() {
    state.login.compKey = QStringLiteral("dk01");
    state.login.agentId = QStringLiteral("agent01");
    state.login.agentPwd = PASSWORD;
    state.login.exten = QStringLiteral("4001");
    state.login.serverIp = QStringLiteral("127.0.0.1");
    CtiHooks h;
    // Every log line is kept both alone and in the event order. loginPasswordMasked also reads the
    // line back from today's log file.
    h.log = [this](const QString &t) {
      logs << t;
      events << "log:" + t;
      Log_Write(0, t);  // as ShowListBox does
    };
    // Records each banner instead of showing it.
    h.banner = [this](const QString &html, int size, const QColor &c) {
      banners.append({html, size, c});
    };
    // Records the reply text and flag the client hands on for an agent list.
    h.agentList = [this](const QString &t, int flag) {
      events << QStringLiteral("list:%1:%2").arg(flag).arg(t);
      return 0;
    };
    // Records each start of the close timer with its delay. Keep-alive failures and the fatal
    // error expect 2000 ms.
    h.startTimerClose = [this](int ms) {
      closeStarts << ms;
      events << QStringLiteral("close:%1").arg(ms);
    };
    // Counts the stops of the keep-alive timer. Only a successful Logout stops it.
    h.stopTimerLive = [this] {
      ++stopLive;
      events << QStringLiteral("stopLive");
    };
    // The event dispatch keeps hangupHandled; here the fake console does.
    h.callBegins = [this] { state.hangupHandled = false; };
    // Created last, after the hooks. The hooks capture this, so the FakeConsole must stay where it
    // is for as long as the client lives.
    client = std::make_unique<CtiRequestClient>(state, h);
  }
  // Tests against a bare peer pass its one port twice, so a switch to the second port after a
  // time-out lands on the same endpoint.
  void usePorts(int first, int second) { client->setRequestPorts(first, second); }
  // Resets only the records. The state and the client's kept socket stay as they are.
  void clear() {
    events.clear();
    logs.clear();
    banners.clear();
    closeStarts.clear();
    stopLive = 0;
  }
};

// One command as several tests use it: the call, the exact text the server should receive, whether
// success clears hangupHandled, and the first banner line on a network failure.
struct CommandRow {
  const char *name;
  Cmd cmd;
  QString text;        // as the server receives it
  bool clearsHangup;   // success clears the hang-up-handled flag
  QString bannerLine;  // first banner line on a network failure (empty: none)
};

// requestText, doneReturnsOne and refusedBySimulator all read this one table. The first field of
// each text is the command code, and refusedBySimulator takes it back out to choose what to
// refuse.
QList<CommandRow> commandRows() {
  // The banner line most commands share. AgentList and the two record-file commands have their
  // own, and Login, Logout and Live show none.
  const QString plain = QStringLiteral("        실패(네트워크 오류)!!");
  // Several rows show fields the call does not take directly. Both Makecall rows carry 1 in the
  // same place whether the record flag is false or true. Intercept_Qx puts its agent argument
  // where the logged-in agent usually goes. The record-file commands send the given agent and
  // extension in place of the login's.
  return {
      {"Login",
       [](CtiRequestClient &c) { return c.CTI_MQ_Login(); },
       "20000,dk01,agent01," + PASSWORD + ",4001",
       false,
       {}},
      {"Logout",
       [](CtiRequestClient &c) { return c.CTI_MQ_Logout(); },
       "22500,dk01,agent01,4001",
       false,
       {}},
      {"AgentChangeState", [](CtiRequestClient &c) { return c.CTI_MQ_AgentChangeState(11); },
       "21200,dk01,agent01,4001,11", false, plain},
      {"Answer", [](CtiRequestClient &c) { return c.CTI_MQ_Answer(); }, "21100,dk01,agent01,4001",
       true, plain},
      {"Hangup", [](CtiRequestClient &c) { return c.CTI_MQ_Hangup(); }, "21300,dk01,agent01,4001",
       false, plain},
      {"ForceHangup", [](CtiRequestClient &c) { return c.CTI_MQ_ForceHangup("agent05"); },
       "21400,dk01,agent01,4001,agent05", false, plain},
      {"Hold", [](CtiRequestClient &c) { return c.CTI_MQ_Hold(); }, "21500,dk01,agent01,4001",
       false, plain},
      {"Mute", [](CtiRequestClient &c) { return c.CTI_MQ_Mute(); }, "21600,dk01,agent01,4001",
       false, plain},
      {"TransferCall", [](CtiRequestClient &c) { return c.CTI_MQ_TransferCall("4005", 2); },
       "21700,dk01,agent01,4001,4005,2", true, plain},
      {"TransferCall_Qx",
       [](CtiRequestClient &c) { return c.CTI_MQ_TransferCall_Qx("4005", "agent05", 1); },
       "21800,dk01,agent01,4001,agent05,4005,1", true, plain},
      {"ForceIntercept",
       [](CtiRequestClient &c) { return c.CTI_MQ_ForceIntercept("agent05", "4009"); },
       "21900,dk01,agent01,4001,agent05,4009", false, plain},
      {"SetCallerID", [](CtiRequestClient &c) { return c.CTI_MQ_SetCallerID("0215880000"); },
       "22100,dk01,agent01,4001,0215880000", false, plain},
      {"Makecall without record flag",
       [](CtiRequestClient &c) { return c.CTI_MQ_Makecall("01012345678", 1, false, 2); },
       "22200,dk01,agent01,4001,01012345678,1,1,2", true, plain},
      {"Makecall with record flag",
       [](CtiRequestClient &c) { return c.CTI_MQ_Makecall("0311234567", 0, true, 0); },
       "22200,dk01,agent01,4001,0311234567,0,1,0", true, plain},
      {"AgentList", [](CtiRequestClient &c) { return c.Get_MQ_AgentList(); },
       "22300,dk01,agent01,4001", false, QStringLiteral("  AgentList   실패(네트워크 오류)!!")},
      {"Intercept_Qx",
       [](CtiRequestClient &c) { return c.CTI_MQ_Intercept_Qx("01099998888", "agent07", 5); },
       "22400,dk01,agent07,4001,agent07,01099998888,agent07", true, plain},
      {"Live",
       [](CtiRequestClient &c) { return c.CTI_MQ_Live(); },
       "22600,dk01,agent01,4001",
       false,
       {}},
      {"Get_Play_RecordFile",
       [](CtiRequestClient &c) { return c.Get_Play_RecordFile("agent05", "4005", "C20261212-7"); },
       "22700,dk01,agent05,4005,C20261212-7", false,
       QStringLiteral(" Get_Play_RecordFile 실패(네트워크 오류)!!")},
      {"Get_Play_RecordFile_Stop",
       [](CtiRequestClient &c) { return c.Get_Play_RecordFile_Stop("agent05", "4005"); },
       "22800,dk01,agent05,4005", false,
       QStringLiteral(" Get_Play_RecordFile_Stop 실패(네트워크 오류)!!")},
  };
}

}  // namespace

// Each test builds its own simulator or bare peer and its own FakeConsole, so no socket or state
// carries over between tests.
class TestCtiMq : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::CtiSimulator> startSim(const QList<int> &ports = {0, 0}) {
    // By default both request ports are given as 0. The ports actually used are read back through
    // requestPorts.
    sim::SimConfig cfg = simtest::testConfig();
    cfg.requestPorts = ports;
    auto s = std::make_unique<sim::CtiSimulator>(cfg);
    QString error;
    // A simulator that fails to start yields nullptr, so the caller's QVERIFY(sim) fails the test
    // rather than dereferencing it.
    if (!s->start(&error)) {
      qWarning() << "simulator:" << error;
      return nullptr;
    }
    return s;
  }

 private slots:
  void initTestCase() { test::isolate(); }

  // Every command's text as the simulator reads it off the wire.
  void requestText_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<QString>("text");
    for (const CommandRow &r : commandRows()) QTest::newRow(r.name) << r.cmd << r.text;
  }
  void requestText() {
    QFETCH(Cmd, cmd);
    QFETCH(QString, text);
    auto sim = startSim();
    QVERIFY(sim);
    FakeConsole con;
    con.usePorts(sim->requestPorts().at(0), sim->requestPorts().at(1));
    // Each command is sent once to a fresh simulator. Exactly one request must arrive, and it must
    // arrive on the first port.
    cmd(*con.client);
    const auto got = sim->receivedRequests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().port, sim->requestPorts().at(0));
    // The simulator keeps the login's password masked; the bare peer below
    // shows that the real one goes over the wire.
    QCOMPARE(got.first().text, CtiRequestClient::maskSecrets(text));
  }

  void recordingPlaysAfterStop() {
    auto sim = startSim();
    QVERIFY(sim);
    FakeConsole con;
    con.usePorts(sim->requestPorts().at(0), sim->requestPorts().at(1));
    // One call makes two exchanges: the stop request 22800 first, then the play request 22700 with
    // the file name.
    con.client->MQ_Play_RecordFile("agent05", "4005", "C77");
    const auto got = sim->receivedRequests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).text, QStringLiteral("22800,dk01,agent05,4005"));
    QCOMPARE(got.at(1).text, QStringLiteral("22700,dk01,agent05,4005,C77"));
  }

  // A logged-in agent through the simulator: real results, one kept socket.
  void simulatorSession() {
    auto sim = startSim();
    QVERIFY(sim);
    FakeConsole con;
    con.usePorts(sim->requestPorts().at(0), sim->requestPorts().at(1));
    // Login returns its raw result, which is an event port inside the simulator's configured
    // range, not 1.
    const int port = con.client->CTI_MQ_Login();
    QVERIFY2(port >= sim->config().eventPortFirst && port <= sim->config().eventPortLast,
             qPrintable(QString::number(port)));
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(con.client->CTI_MQ_AgentChangeState(3), 1);
    // Nothing rings: the server refuses the answer.
    con.state.hangupHandled = true;
    QCOMPARE(con.client->CTI_MQ_Answer(), 27011);
    QVERIFY(con.state.hangupHandled);
    QVERIFY(con.logs.contains(QStringLiteral("Answer::[Error]: 전화를 받을 수 없는 상태")));
    QCOMPARE(con.client->Get_MQ_AgentList(), 1);
    // The agent list reply goes whole to the list hook with flag 0, starting with the success
    // code.
    QVERIFY(con.events.indexOf(QRegularExpression("^list:0:dk01,27000,.*")) >= 0);
    QCOMPARE(con.client->CTI_MQ_Logout(), 1);
    // A successful Logout stops the keep-alive timer once.
    QCOMPARE(con.stopLive, 1);
    // All six exchanges went through one kept socket.
    QCOMPARE(con.client->openSockets(), 1);
    QVERIFY(con.banners.isEmpty());
  }

  // 27000 returns 1 from every command (the login returns its raw result).
  void doneReturnsOne_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<bool>("clearsHangup");
    // Login is left out because it returns its raw result, an event port. MQ_Play_RecordFile is
    // added because its two exchanges each get the same success reply.
    for (const CommandRow &r : commandRows())
      if (QByteArray(r.name) != "Login") QTest::newRow(r.name) << r.cmd << r.clearsHangup;
    QTest::newRow("MQ_Play_RecordFile")
        << Cmd([](CtiRequestClient &c) { return c.MQ_Play_RecordFile("agent05", "4005", "C1"); })
        << false;
  }
  void doneReturnsOne() {
    QFETCH(Cmd, cmd);
    QFETCH(bool, clearsHangup);
    // The bare peer answers every request with this text, here the success code.
    test::CtiTestPeer peer(QStringLiteral("dk01,27000"));
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // Set beforehand so a success's effects show. A command that clears the flag turns true into
    // false, and Live brings the count from 3 back to 0.
    con.state.hangupHandled = true;
    con.state.login.liveFailCount = 3;
    QCOMPARE(cmd(*con.client), 1);
    QCOMPARE(con.state.hangupHandled, !clearsHangup);
    QVERIFY(con.banners.isEmpty());
    QVERIFY(con.closeStarts.isEmpty());
    // A success writes no error line; error lines all contain "::[".
    QVERIFY(!con.logs.filter("::[").size());
    QVERIFY(!peer.requests().isEmpty());
    if (QTest::currentDataTag() == QByteArray("Live")) QCOMPARE(con.state.login.liveFailCount, 0);
    // Only Logout stops the keep-alive timer.
    QCOMPARE(con.stopLive, QTest::currentDataTag() == QByteArray("Logout") ? 1 : 0);
  }

  // Every command the console sends, refused by the simulator: the method
  // returns the code (never 1), a success's extra action does not happen,
  // and the code is logged, or is a network failure when it is none of the
  // server's.
  void refusedBySimulator_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    for (const CommandRow &r : commandRows()) {
      // For example, "21200,dk01,agent01,4001,11" gives 21200.
      const int command = r.text.section(QLatin1Char(','), 0, 0).toInt();
      if (command == 20000 || command == 22500) continue;  // their own tables
      // 27005 and 27099 are codes the client logs as server errors. 27030 and -9 are none of the
      // ordinary codes and bring the network banner instead. Live handles every one by counting a
      // failure.
      for (const int code : {27005, 27099, 27030, -9})
        QTest::addRow("%s %d", r.name, code) << r.cmd << command << code;
    }
  }
  void refusedBySimulator() {
    QFETCH(Cmd, cmd);
    QFETCH(int, command);
    QFETCH(int, code);
    auto sim = startSim();
    QVERIFY(sim);
    FakeConsole con;
    con.usePorts(sim->requestPorts().at(0), sim->requestPorts().at(1));
    // Logged in first, so the simulator's only refusal is the one set next.
    QVERIFY(con.client->CTI_MQ_Login() >= sim->config().eventPortFirst);
    // Only this command is refused. Requests and records from the login are cleared, so exactly
    // the one new request is counted.
    sim->setCommandResult(command, code);
    sim->clearReceivedRequests();
    con.clear();
    con.state.hangupHandled = true;
    con.state.login.liveFailCount = 0;
    QCOMPARE(cmd(*con.client), code);
    QCOMPARE(sim->receivedRequests().size(), 1);
    QVERIFY(con.state.hangupHandled);
    QVERIFY(con.events.filter(QRegularExpression("^list:")).isEmpty());
    // A refused keep-alive raises the failure count from 0 to 1 instead of logging or showing a
    // banner.
    if (command == 22600) {
      QCOMPARE(con.state.login.liveFailCount, 1);
    } else if (code == 27005 || code == 27099) {
      QCOMPARE(con.logs.filter("::[").size(), 1);
      QVERIFY(con.banners.isEmpty());
    } else {
      QCOMPARE(con.banners.size(), 1);
    }
  }

  // The result interpretation: log line, banner, returned code.
  void failureResults_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("logLine");  // empty: none of the "::[" kind
    QTest::addColumn<QString>("banner");   // empty: no banner
    const Cmd answer = [](CtiRequestClient &c) { return c.CTI_MQ_Answer(); };
    const Cmd hold = [](CtiRequestClient &c) { return c.CTI_MQ_Hold(); };
    const Cmd list = [](CtiRequestClient &c) { return c.Get_MQ_AgentList(); };
    const Cmd logout = [](CtiRequestClient &c) { return c.CTI_MQ_Logout(); };
    const Cmd play = [](CtiRequestClient &c) { return c.Get_Play_RecordFile("a", "1", "c"); };
    const Cmd stop = [](CtiRequestClient &c) { return c.Get_Play_RecordFile_Stop("a", "1"); };
    // 27013 is an ordinary server code. It is logged with the command's name and its text, and no
    // banner is shown.
    QTest::newRow("27013 to Answer")
        << answer << "dk01,27013" << 27013 << "Answer::[Error]: 큐로부터 온 콜이 연결해제됨"
        << "";
    QTest::newRow("27001, first ordinary code")
        << hold << "dk01,27001" << 27001 << "Hold::[Error]: RPC 파라미터 오류"
        << "";
    // 27017 lies inside the ordinary range but has no text of its own. It is still logged as an
    // ordinary error, with the unknown-code text carrying the number.
    QTest::newRow("27017, a gap in the table")
        << hold << "dk01,27017" << 27017 << "Hold::[Error]: 알수없는 에러코드 [27017]"
        << "";
    QTest::newRow("27024, last ordinary code")
        << hold << "dk01,27024" << 27024 << "Hold::[Error]: 기타 에러24"
        << "";
    // 27099 is logged with the "[ETC Error]" tag instead of "[Error]".
    QTest::newRow("27099") << hold << "dk01,27099" << 27099 << "Hold::[ETC Error]: 기타 에러99"
                           << "";
    // 27025 is past the ordinary range, so nothing is logged and the network banner appears.
    QTest::newRow("27025 is not an ordinary code")
        << hold << "dk01,27025" << 27025 << "" << NET_BANNER;
    // The 29xxx codes answer a login. From any other command they count as a network failure.
    QTest::newRow("login code to a command") << hold << "dk01,29004" << 29004 << "" << NET_BANNER;
    // A result field that is no number gives -9.
    QTest::newRow("result not a number") << hold << "dk01,OK" << -9 << "" << NET_BANNER;
    // Blanks before a field are skipped, so "  27000" still reads as success and returns 1.
    QTest::newRow("blanks before fields skipped") << hold << "  dk01,  27000" << 1 << ""
                                                  << "";
    // An empty field keeps its place: the result is the empty second field.
    QTest::newRow("empty result field, the code after it")
        << hold << "dk01,,27000" << -9 << "" << NET_BANNER;
    // AgentList answers a non-ordinary code with its own first banner line.
    QTest::newRow("AgentList names itself")
        << list << "dk01,27030" << 27030 << ""
        << bannerNamed(QStringLiteral("  AgentList   실패(네트워크 오류)!!"));
    // A one-field reply has no result field, so -9 and the command's own banner follow.
    QTest::newRow("Get_Play_RecordFile names itself")
        << play << "dk01" << -9 << ""
        << bannerNamed(QStringLiteral(" Get_Play_RecordFile 실패(네트워크 오류)!!"));
    QTest::newRow("Get_Play_RecordFile_Stop names itself")
        << stop << "x" << -9 << ""
        << bannerNamed(QStringLiteral(" Get_Play_RecordFile_Stop 실패(네트워크 오류)!!"));
    // Logout logs even 27005 with the plain tag and never shows a banner.
    QTest::newRow("Logout 27005") << logout << "dk01,27005" << 27005
                                  << "Logout::[Error]: 해당 내선이 통화중"
                                  << "";
    // For Logout, 27099 is tagged with the code itself.
    QTest::newRow("Logout 27099") << logout << "dk01,27099" << 27099
                                  << "Logout::[27099 Error]: 기타 에러99"
                                  << "";
    // Any other code is logged with the "[ETC Error]" tag and the unknown-code text.
    QTest::newRow("Logout other, no banner")
        << logout << "dk01,30000" << 30000 << "Logout::[ETC Error]: 알수없는 에러코드 [30000]"
        << "";
  }
  void failureResults() {
    QFETCH(Cmd, cmd);
    QFETCH(QString, reply);
    QFETCH(int, result);
    QFETCH(QString, logLine);
    QFETCH(QString, banner);
    test::CtiTestPeer peer(reply);
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    con.state.hangupHandled = true;
    QCOMPARE(cmd(*con.client), result);
    // Only lines of the "::[" kind are counted. Other log lines, such as "[OUT]", are always
    // written.
    const QStringList errorLines = con.logs.filter("::[");
    if (logLine.isEmpty()) {
      QVERIFY2(errorLines.isEmpty(), qPrintable(errorLines.join('|')));
    } else {
      QCOMPARE(errorLines, QStringList{logLine});
    }
    if (banner.isEmpty()) {
      QCOMPARE(con.banners.size(), 0);
    } else {
      QCOMPARE(con.banners.size(), 1);
      QCOMPARE(con.banners.first().html, banner);
      QCOMPARE(con.banners.first().size, 12);
      QCOMPARE(con.banners.first().color, QColor(255, 0, 0));
    }
    // No failure clears hangupHandled. Only the "blanks" row returns 1.
    if (result != 1) QVERIFY(con.state.hangupHandled);
    // None of these replies reaches the close timer. Only the keep-alive does that, after five
    // failures.
    QVERIFY(con.closeStarts.isEmpty());
  }

  void errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // 27000 to 27016 each have their own text. 27017 and 27020 fall to the unknown-code text with
    // the code in brackets. 27021 to 27024 and 27099 follow the same numbered pattern. The 29002
    // to 29007 login codes have texts, and 29008, -1, -9 and 0 are unknown.
    const QList<QPair<int, const char *>> table{
        {27000, "성공"},
        {27001, "RPC 파라미터 오류"},
        {27002, "데이타베이스 쿼리 실패"},
        {27003, "로그인 실패"},
        {27004, "이미 로그인된 상담원아이디 사용"},
        {27005, "해당 내선이 통화중"},
        {27006, "IP-PBX 연결 실패"},
        {27007, "폰연결 실패(통화중)"},
        {27008, "CTIAgentInfo 테이블을 찾을 수 없음"},
        {27009, "폰연결이 되어 있지 않은 상담원 계정"},
        {27010, "상담원의 상태를 변경할 수 없음"},
        {27011, "전화를 받을 수 없는 상태"},
        {27012, "회의콜에 참여하지 않은 사용자"},
        {27013, "큐로부터 온 콜이 연결해제됨"},
        {27014, "유효하지 않은 상담원 상태코드"},
        {27015, "로그인 되지 않은 관리자 혹은 상담원 계정"},
        {27016, "CTICallInfo 테이블을 찾을 수 없음"},
        {27017, "알수없는 에러코드 [27017]"},
        {27020, "알수없는 에러코드 [27020]"},
        {27021, "기타 에러21"},
        {27022, "기타 에러22"},
        {27023, "기타 에러23"},
        {27024, "기타 에러24"},
        {27099, "기타 에러99"},
        {29002, "Parmater Error !!!"},
        {29003, "권한이상 !!!"},
        {29004, "아이디 / 비밀번호 오류 !!!"},
        {29005, "SYSTEM / ETC 오류!!!!"},
        {29006, "이미 로그인 되어 있습니다!!!!"},
        {29007, "내선 번호 사용중(통화중) 입니다!!!! 잠시만 기다려주세요!!"},
        {29008, "알수없는 에러코드 [29008]"},
        {-1, "알수없는 에러코드 [-1]"},
        {-9, "알수없는 에러코드 [-9]"},
        {0, "알수없는 에러코드 [0]"},
    };
    // Each row is tagged with its code, for example "27017".
    for (const auto &[code, text] : table)
      QTest::addRow("%d", code) << code << QString::fromUtf8(text);
  }
  void errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(CtiRequestClient::CTI_MQ_ErrorToMsg(code), text);
  }

  void oneFieldReply() {
    // A reply with only one field counts as a failure: -9, the network banner and the exception
    // line. The "[OUT]" line has empty parentheses because no result was read.
    test::CtiTestPeer peer(QStringLiteral("dk01"));
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(con.client->CTI_MQ_Hangup(), -9);
    QCOMPARE(con.banners.size(), 1);
    QCOMPARE(con.banners.first().html, NET_BANNER);
    QVERIFY(con.logs.contains(
        QStringLiteral("####### >>> except <<<<< ( ZeroMQ_ReqRep_Main ) #############")));
    QVERIFY(con.logs.contains(QStringLiteral("[OUT] Hangup - ()")));
    QVERIFY(con.events.filter(QRegularExpression("^list:")).isEmpty());
  }

  // A reply with more fields goes to OnMQAgentList, flag 0, before the
  // exchange ends; a plain reply does not.
  void agentListBeforeResult_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("AgentList") << Cmd([](CtiRequestClient &c) { return c.Get_MQ_AgentList(); })
                               << "AgentList" << 1;
    QTest::newRow("any command") << Cmd([](CtiRequestClient &c) { return c.CTI_MQ_Hold(); })
                                 << "Hold" << 1;
    QTest::newRow("with an error code")
        << Cmd([](CtiRequestClient &c) { return c.Get_MQ_AgentList(); }) << "AgentList" << 27010;
  }
  void agentListBeforeResult() {
    QFETCH(Cmd, cmd);
    QFETCH(QString, name);
    QFETCH(int, result);
    // 20 fields: the echo and the result, then two agent records of nine fields each. The result 1
    // stands for 27000 on the wire.
    const QString reply =
        QStringLiteral(
            "dk01,%1,agent02,dk01,agents,G1,4002,1,Y,3,12,agent03,dk01,agents,G1,4003,"
            "1,Y,11,40")
            .arg(result == 1 ? 27000 : result);
    test::CtiTestPeer peer(reply);
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(cmd(*con.client), result);
    // The index of the list event must come before the index of the result's log line, so the list
    // hook ran before the exchange ended.
    const qsizetype list = con.events.indexOf("list:0:" + reply);
    const qsizetype out = con.events.indexOf(
        QStringLiteral("log:[OUT] %1 - (%2)").arg(name).arg(result == 1 ? 27000 : result));
    QVERIFY2(list >= 0, qPrintable(con.events.join('\n')));
    QVERIFY(out > list);
    QCOMPARE(con.events.filter(QRegularExpression("^list:")).size(), 1);

    // The same socket and command with a plain two-field reply. This time the list hook is not
    // called.
    peer.setReplyText(QStringLiteral("dk01,27000"));
    con.clear();
    QCOMPARE(cmd(*con.client), 1);
    QVERIFY(con.events.filter(QRegularExpression("^list:")).isEmpty());
  }

  // Undecodable, not UTF-8, empty or enormous replies: -9 and the banner, and
  // the next good reply works again.
  void invalidReplies_data() {
    QTest::addColumn<QByteArray>("wire");
    // The valid wire form: two Base64 levels with the system's fill.
    const QByteArray done = b64(b64("dk01,27000"));
    QTest::newRow("not Base64") << QByteArray("@@not base64@@");
    // A single level is not enough. The reply must be decoded twice.
    QTest::newRow("one Base64 layer") << b64("dk01,27000");
    QTest::newRow("plain text") << QByteArray("dk01,27000");
    // Standard '=' fill is refused, which shows the system's fill is required.
    QTest::newRow("standard fill") << QByteArray("dk01,27000").toBase64().toBase64();
    // Both levels decode, but the text inside is not valid UTF-8.
    QTest::newRow("not UTF-8") << b64(b64("dk01,\xff\xfe\xfd,27000"));
    QTest::newRow("empty") << QByteArray();
    // 3 << 20 is 3,145,728 'x' bytes after the result, far larger than any reply.
    QTest::newRow("enormous") << b64(b64(QByteArray("dk01,27000,") + QByteArray(3 << 20, 'x')));
    QTest::newRow("NUL bytes") << QByteArray("\0\0\0\0", 4);
    // Only a remainder after the last whole group is ignored.
    QTest::newRow("line break inside") << QByteArray(done).insert(8, "\r\n");
    QTest::newRow("NUL inside") << QByteArray(done).insert(8, '\0');
    QTest::newRow("two line ends after") << done + "\r\n\r\n";
    // A line break inside the inner Base64 breaks a group, unlike a remainder at the end.
    QTest::newRow("line break inside the inner level") << b64(b64("dk01,27000").insert(4, "\n"));
  }
  void invalidReplies() {
    QFETCH(QByteArray, wire);
    test::CtiTestPeer peer;
    peer.setReplyRaw(wire);
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(con.client->CTI_MQ_Answer(), -9);
    QCOMPARE(con.banners.size(), 1);
    QCOMPARE(con.banners.first().html, NET_BANNER);
    QVERIFY(con.logs.contains(QStringLiteral("[OUT] Answer - ()")));
    QVERIFY(con.closeStarts.isEmpty());
    // A reply came back, however unusable, so this is no time-out and the client keeps its port.
    QCOMPARE(con.state.login.reqPort, peer.port);  // a reply came: no port switch
    peer.setReplyText(QStringLiteral("dk01,27000"));
    // The same client recovers on the next good reply, and the peer has seen both requests.
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);
    QCOMPARE(peer.requests().size(), 2);
  }

  // A real server may end its reply with a stray NUL or line end, on either
  // level: whole groups are read and the remainder ignored, so every command
  // and the keep-alive go on as if the reply were clean.
  void strayBytesAfterReply_data() {
    QTest::addColumn<QByteArray>("wire");
    // The valid inner level, to which stray bytes are added after one or both levels.
    const QByteArray inner = b64("dk01,27000");
    QTest::newRow("NUL") << b64(inner) + '\0';
    QTest::newRow("LF") << b64(inner) + "\n";
    QTest::newRow("CR LF") << b64(inner) + "\r\n";
    QTest::newRow("CR LF NUL") << b64(inner) + QByteArray("\r\n\0", 3);
    QTest::newRow("inner level") << b64(inner + "\r\n");
    QTest::newRow("both levels") << b64(inner + '\0') + "\n";
    // The wire text written out, as a server on the other end sends it.
    QTest::newRow("written out") << QByteArray("Wkdzd01Td3lOekF3TUEqKg**\0", 25);
  }
  void strayBytesAfterReply() {
    QFETCH(QByteArray, wire);
    test::CtiTestPeer peer;
    peer.setReplyRaw(wire);
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // One Answer and five keep-alives make the six requests counted below. None of them counts as
    // a failure.
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);
    QVERIFY(con.logs.contains(QStringLiteral("결과값: dk01,27000")));
    QVERIFY(con.logs.contains(QStringLiteral("[OUT] Answer - (27000)")));
    for (int i = 0; i < 5; ++i) QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(con.state.login.liveFailCount, 0);
    QVERIFY(con.closeStarts.isEmpty());
    QVERIFY(con.banners.isEmpty());
    QCOMPARE(peer.requests().size(), 6);
  }

  // The request as it leaves the client, compared with the text a server
  // expects rather than read back through the client's own codec.
  void requestOnTheWire() {
    test::CtiTestPeer peer;
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(peer.rawRequests(), QList<QByteArray>{"TWpJMk1EQXNaR3N3TVN4aFoyVnVkREF4TERRd01ERSo*"});
  }

  // Only the first part of a reply counts; the others are read off, so the
  // same socket serves the next exchange.
  void multipartReply() {
    test::CtiTestPeer peer;
    // Three parts. Only the first, 27013, is the result. The second part's success code must not
    // be taken as the next reply.
    peer.setReplyParts({b64(b64("dk01,27013")), b64(b64("dk01,27000")), "tail"});
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(con.client->CTI_MQ_Answer(), 27013);
    QVERIFY(con.logs.contains(QStringLiteral("Answer::[Error]: 큐로부터 온 콜이 연결해제됨")));
    peer.setReplyRaw(b64(b64("dk01,27000")));
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);
    // Both exchanges came over one connection, so the extra parts were read off and the socket
    // stayed usable.
    const QList<QByteArray> c = peer.connections();
    QCOMPARE(c.size(), 2);
    QCOMPARE(c.at(1), c.at(0));
  }

  // A socket that got its reply serves the next exchange; one that timed out
  // is never used again.
  void socketReuse() {
    test::CtiTestPeer peer;
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // Four exchanges on one connection.
    for (int i = 0; i < 3; ++i) QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(con.client->Get_MQ_AgentList(), 1);
    QCOMPARE(QSet<QByteArray>(peer.connections().cbegin(), peer.connections().cend()).size(), 1);
    QCOMPARE(con.client->openSockets(), 1);
    // A silent peer makes Live time out with -1, and the timed-out socket is dropped at once.
    peer.setSilent(true);
    QCOMPARE(con.client->CTI_MQ_Live(), -1);
    QCOMPARE(con.client->openSockets(), 0);
    peer.setSilent(false);
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    const QList<QByteArray> c = peer.connections();
    // Seven connection entries: four earlier exchanges, the time-out, and two after. The time-out
    // still used the kept socket; the next request opened a new one, which then stays.
    QCOMPARE(c.size(), 7);
    QCOMPARE(c.at(4), c.at(0));  // the one that timed out
    QVERIFY(c.at(5) != c.at(4));
    QCOMPARE(c.at(6), c.at(5));
    // A new server address: the kept socket goes.
    con.state.login.serverIp = QStringLiteral("localhost");
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QVERIFY(peer.connections().last() != c.at(6));
    QCOMPARE(con.client->openSockets(), 1);
  }

  // A reply that comes after the client gave up never answers a later
  // request: the socket that timed out is gone with whatever reaches it.
  void lateReplyNeverAnswersNext() {
    test::CtiTestPeer peer;
    FakeConsole con;
    con.usePorts(peer.port, peer.port);        // the switched-to port is the same endpoint
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);  // a kept socket from here on
    peer.setReplyText(QStringLiteral("dk01,27013"));
    // While the peer holds its reply, the kept socket's Answer times out with -1.
    peer.setHolding(true);
    QCOMPARE(con.client->CTI_MQ_Answer(), -1);
    peer.setHolding(false);
    peer.setReplyText(QStringLiteral("dk01,27000"));
    con.clear();
    // The next Answer goes out on a new socket and gets 27000. The late 27013 goes to the dropped
    // socket and is never logged.
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);
    QCOMPARE(peer.lateRepliesSent(), 1);  // the late 27013 went out before this reply
    QCOMPARE(con.client->CTI_MQ_Answer(), 1);
    QVERIFY(!con.logs.contains(QStringLiteral("결과값: dk01,27013")));
    QCOMPARE(con.logs.count(QStringLiteral("결과값: dk01,27000")), 2);
    const QList<QByteArray> c = peer.connections();
    // The first two entries share the socket that timed out; the last two share its replacement.
    QCOMPARE(c.size(), 4);
    QCOMPARE(c.at(1), c.at(0));   // the kept socket timed out...
    QVERIFY(c.at(2) != c.at(1));  // ...and a new one asked next
    QCOMPARE(c.at(3), c.at(2));
  }

  // Two timeouts in a row: the third request goes to the first port again.
  void timeoutsSwitchPorts() {
    auto sim = startSim();
    QVERIFY(sim);
    const int p1 = sim->requestPorts().at(0), p2 = sim->requestPorts().at(1);
    FakeConsole con;
    con.usePorts(p1, p2);
    // Neither port answers, so every request times out.
    QVERIFY(sim->dropReplies(p1, true));
    QVERIFY(sim->dropReplies(p2, true));
    QCOMPARE(con.client->CTI_MQ_Hold(), -1);
    // The first time-out moves reqPort from p1 to p2, and Hold shows its network banner.
    QCOMPARE(con.state.login.reqPort, p2);
    QCOMPARE(con.banners.size(), 1);
    QVERIFY(con.logs.contains(QStringLiteral("MQ -- REQ / REP  ---- ()")));
    QVERIFY(con.logs.contains(QStringLiteral("[OUT] Hold - (-1)")));
    QCOMPARE(con.client->CTI_MQ_Hold(), -1);
    // The second time-out moves it back to p1. Neither socket is kept.
    QCOMPARE(con.state.login.reqPort, p1);
    QCOMPARE(con.client->openSockets(), 0);  // timed-out sockets are never kept
    sim->dropReplies(p1, false);
    sim->dropReplies(p2, false);
    // The simulator answers again. It refuses with 27015 because nobody logged in here.
    QCOMPARE(con.client->CTI_MQ_Live(), 27015);  // answered: nobody logged in
    const auto got = sim->receivedRequests();
    // The three requests went to p1, p2, then p1 again.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).port, p1);
    QCOMPARE(got.at(1).port, p2);
    QCOMPARE(got.at(2).port, p1);
    QCOMPARE(con.state.login.reqPort, p1);
  }

  // A dead server costs one receive timeout per command; the client stays
  // usable and the next command reaches a server that came up meanwhile.
  void deadServerThenAlive() {
    // Two free ports with nothing listening yet.
    const int p1 = simtest::freePort(), p2 = simtest::freePort();
    QVERIFY(p1 > 0 && p2 > 0 && p1 != p2);
    FakeConsole con;
    con.usePorts(p1, p2);
    QElapsedTimer t;
    t.start();
    QCOMPARE(con.client->CTI_MQ_Login(), -1);
    const qint64 spent = t.elapsed();
    // One receive time-out takes about two seconds, so the elapsed time must fall between 1900 and
    // 4000 ms.
    QVERIFY2(spent >= 1900 && spent < 4000, qPrintable(QString::number(spent)));
    // The time-out switched to the second port, and the Login command itself shows no banner.
    QCOMPARE(con.state.login.reqPort, p2);
    QVERIFY(con.banners.isEmpty());  // the login sequence shows its own

    // The simulator comes up on the same two ports. The next login goes to p2, where the switch
    // left it, and succeeds.
    auto sim = startSim({p1, p2});
    QVERIFY(sim);
    const int port = con.client->CTI_MQ_Login();
    QVERIFY2(port >= sim->config().eventPortFirst && port <= sim->config().eventPortLast,
             qPrintable(QString::number(port)));
    QCOMPARE(sim->receivedRequests().size(), 1);
    QCOMPARE(sim->receivedRequests().first().port, p2);
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
  }

  // The fifth keep-alive failure in a row, not the fourth, starts timerClose.
  void keepAliveFailures() {
    test::CtiTestPeer peer(QStringLiteral("dk01,27015"));
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    for (int i = 1; i <= 4; ++i) {
      // Each refusal raises the count by one. The count appears in that call's log line, for
      // example "(3)".
      QCOMPARE(con.client->CTI_MQ_Live(), 27015);
      QCOMPARE(con.state.login.liveFailCount, i);
      QVERIFY(con.logs.contains(
          QStringLiteral("Live::[Error]: (%1) 로그인 되지 않은 관리자 혹은 상담원 계정").arg(i)));
    }
    QVERIFY(con.closeStarts.isEmpty());
    // A success in between starts the count again.
    peer.setReplyText(QStringLiteral("dk01,27000"));
    // One success resets the count from 4 to 0.
    QCOMPARE(con.client->CTI_MQ_Live(), 1);
    QCOMPARE(con.state.login.liveFailCount, 0);
    peer.setReplyText(QStringLiteral("dk01,27099"));
    for (int i = 1; i <= 4; ++i) QCOMPARE(con.client->CTI_MQ_Live(), 27099);
    QVERIFY(con.closeStarts.isEmpty());
    // The fifth failure in a row starts the close timer with 2000 ms and writes the closing line
    // with the count 5.
    QCOMPARE(con.client->CTI_MQ_Live(), 27099);
    QCOMPARE(con.closeStarts, QList<int>{2000});
    QVERIFY(con.logs.contains(QStringLiteral("Live::[Error] ===>>>> 종료!!!! (5) ")));
    QVERIFY(con.banners.isEmpty());
  }

  // An unusable reply counts as a failure too.
  void keepAliveUnusableReply() {
    test::CtiTestPeer peer(QStringLiteral("dk01"));
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // A one-field reply gives -9 each time. It counts like a refusal, so the fifth one starts the
    // close timer.
    for (int i = 0; i < 5; ++i) QCOMPARE(con.client->CTI_MQ_Live(), -9);
    QVERIFY(con.logs.contains(QStringLiteral("Live::[Error]: (5) 알수없는 에러코드 [-9]")));
    QCOMPARE(con.closeStarts, QList<int>{2000});
  }

  // The password never shows in the log; it does go over the wire.
  void loginPasswordMasked() {
    test::CtiTestPeer peer(QStringLiteral("dk01,59411"));
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // Login returns the server's raw result, here 59411.
    QCOMPARE(con.client->CTI_MQ_Login(), 59411);
    // The peer receives the real password.
    QCOMPARE(peer.requests(), QStringList{"20000,dk01,agent01," + PASSWORD + ",4001"});
    QVERIFY(con.logs.contains(QStringLiteral("[IN]Login")));
    // The logged request shows **** in place of the password.
    QVERIFY(con.logs.contains(QStringLiteral("[>>]20000,dk01,agent01,****,4001")));
    QVERIFY(con.logs.contains(QStringLiteral("[OUT] Login - (59411)")));
    for (const QString &l : con.logs) QVERIFY2(!l.contains(PASSWORD), qPrintable(l));
    // The same masked line reaches today's log file, and the password appears nowhere in it.
    QFile f(test::todaysLogFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString file = QString::fromUtf8(f.readAll());
    QVERIFY(file.contains(QStringLiteral("[>>]20000,dk01,agent01,****,4001")));
    QVERIFY(!file.contains(PASSWORD));
  }

  void maskSecrets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    // Only the login's fourth field is masked.
    QTest::newRow("login") << "20000,dk01,agent01,pw,4001"
                           << "20000,dk01,agent01,****,4001";
    QTest::newRow("other command") << "22600,dk01,agent01,4001"
                                   << "22600,dk01,agent01,4001";
    // The code must be exactly 20000. "200001" only starts with it, so nothing is masked.
    QTest::newRow("code prefix only") << "200001,dk01,a,pw,4001"
                                      << "200001,dk01,a,pw,4001";
    // An empty password field is left empty rather than filled with ****.
    QTest::newRow("empty password") << "20000,dk01,agent01,,4001"
                                    << "20000,dk01,agent01,,4001";
  }
  void maskSecrets() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(CtiRequestClient::maskSecrets(text), masked);
  }

  // A "," inside a field would shift every later field: nothing is sent.
  void fieldWithCommaNotSent_data() {
    QTest::addColumn<Cmd>("cmd");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("password");
    // A comma in the caller ID makes the client return 27001 without sending anything.
    QTest::newRow("caller ID") << Cmd([](CtiRequestClient &c) {
      return c.CTI_MQ_SetCallerID("02,1588");
    }) << 27001 << PASSWORD;
    // A CR LF in a dial number is refused the same way.
    QTest::newRow("line break in a dial number")
        << Cmd([](CtiRequestClient &c) { return c.CTI_MQ_Makecall("010\r\n22500", 1, true, 0); })
        << 27001 << PASSWORD;
    // A comma in the login password gives 29002 instead.
    QTest::newRow("login password")
        << Cmd([](CtiRequestClient &c) { return c.CTI_MQ_Login(); }) << 29002 << "a,b";
  }
  void fieldWithCommaNotSent() {
    QFETCH(Cmd, cmd);
    QFETCH(int, result);
    QFETCH(QString, password);
    test::CtiTestPeer peer;
    FakeConsole con;
    con.state.login.agentPwd = password;
    con.usePorts(peer.port, peer.port);
    QCOMPARE(cmd(*con.client), result);
    QCOMPARE(con.banners.size(), 0);
    QVERIFY(!con.logs.filter(QStringLiteral("보내지 않음")).isEmpty());
    // The next well-formed request still goes out.
    QCOMPARE(con.client->CTI_MQ_Logout(), 1);
    // Only the Logout reached the peer, so the refused request was never sent.
    QCOMPARE(peer.requests(), QStringList{"22500,dk01,agent01,4001"});
  }

  // A signal that interrupts the wait for a reply is no failure of the link:
  // the wait goes on and ends as a plain time-out, without the error box.
  void signalWhileWaiting() {
    struct sigaction quiet {
    }, before{};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);  // no SA_RESTART: the wait sees EINTR
    QCOMPARE(sigaction(SIGUSR1, &quiet, &before), 0);
    // Records message boxes, so the test can check that none appeared.
    test::MsgBoxRecorder boxes(IDNO);
    test::CtiTestPeer peer;
    // A silent peer makes the wait run to its time-out, so the signal arrives while the client is
    // still waiting.
    peer.setSilent(true);
    FakeConsole con;
    con.usePorts(peer.port, peer.port);
    // After 300 ms, well within the receive wait, SIGUSR1 is sent to the thread blocked in Hold.
    const pthread_t waiting = pthread_self();
    std::thread kicker([waiting] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pthread_kill(waiting, SIGUSR1);
    });
    const int result = con.client->CTI_MQ_Hold();
    kicker.join();
    // Puts back the earlier handler so later tests do not see this one.
    sigaction(SIGUSR1, &before, nullptr);
    // The interrupted wait still ends as the ordinary time-out result -1, with no box and no close
    // timer.
    QCOMPARE(result, -1);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(con.closeStarts.isEmpty());
    QVERIFY(con.logs.contains(QStringLiteral("MQ -- REQ / REP  ---- ()")));
  }

  // libzmq refuses the endpoint: the system-modal box, timerClose, -9.
  void fatalError() {
    test::MsgBoxRecorder boxes(IDNO);
    FakeConsole con;
    // An address libzmq refuses as an endpoint, so Hold takes the fatal path instead of waiting
    // for a reply.
    con.state.login.serverIp = QStringLiteral("no such host!");
    // Fixed port numbers suffice, because nothing is ever connected.
    con.usePorts(59002, 59003);
    QCOMPARE(con.client->CTI_MQ_Hold(), -9);
    QCOMPARE(boxes.boxes().size(), 1);
    const MsgBoxRequest box = boxes.boxes().first();
    QCOMPARE(box.caption, QStringLiteral("프로그램 종료"));
    // The box is a system-modal Yes/No warning with the second button as the default.
    QCOMPARE(box.flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL));
    QVERIFY2(box.text.startsWith(QStringLiteral(
                 "Queue ERROR\r\n\r\n컴퓨터를 재부팅 후 다시 실행해 주세요!!!\r\n\r\nResult : ")),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith("\r\n"));
    // The box text is also written to the log, together with the one closing line.
    QVERIFY(con.logs.contains(box.text));
    QVERIFY(con.logs
                .filter(QStringLiteral(">>> [ZeroMQ_ReqRep_Main] Queue ERROR  못받았을때...  "
                                       "<<<<<<<<<<<<<<<<프로그램 종료<<<<<<<<<<<<<<<<<<<<<"))
                .size() == 1);
    // The fatal path starts the close timer with 2000 ms.
    QCOMPARE(con.closeStarts, QList<int>{2000});
    // No time-out happened, so reqPort keeps the first port.
    QCOMPARE(con.state.login.reqPort, 59002);  // no timeout: no switch
    QCOMPARE(con.banners.size(), 1);           // Hold's own failure handling
  }
};

// Only sockets and hooks are involved, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestCtiMq)
#include "tst_cti_mq.moc"
