// The cti_sim program: started with test ports, driven over its control
// channel, observed over real ZeroMQ, stopped with "quit".
#include <QCoreApplication>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include "tests/cti_sim/SimTestUtil.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnv.h"

using namespace qv::simtest;

// Qt Test runs these slots in declaration order against the one simulator process started in
// initTestCase. quitEndsProgram ends that process, so it has to stay last. Its log check also
// relies on the agent01 login that ringReachesSubscriber makes on req0.
class TestCtiSimProgram : public QObject {
  Q_OBJECT

  std::unique_ptr<qv::test::SimulatorProcess> sim;
  // The control connection is opened once and reused by every slot. It carries one text line per
  // command and gets one text line back per answer.
  QTcpSocket control;
  // Each port comes from freePort except the event range. That range is the ten ports evFirst to
  // evFirst+9, and logins are expected to hand out a port from it.
  int req0 = 0, req1 = 0, statePort = 0, telPort = 0, ctlPort = 0, evFirst = 0;

  // Writes the command plus a newline, then waits up to 3 s for a whole answer line. "<not sent>"
  // means the write itself did not finish within 2 s. If no full line arrives in time, readLine
  // returns whatever partial text is buffered, possibly nothing. The callers' prefix checks then
  // fail instead of hanging.
  QString command(const QString &line) {
    control.write(line.toUtf8() + '\n');
    if (!control.waitForBytesWritten(2000)) return QStringLiteral("<not sent>");
    QElapsedTimer t;
    t.start();
    while (!control.canReadLine() && t.elapsed() < 3000) control.waitForReadyRead(100);
    return QString::fromUtf8(control.readLine()).trimmed();
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    qv::test::SimulatorProcess::Options o;
    // The default Options already name the simulator binary. A missing build fails here, and the
    // message shows the path that was tried.
    QVERIFY2(QFileInfo::exists(o.program), qPrintable(o.program));
    req0 = freePort();
    req1 = freePort();
    statePort = freePort();
    telPort = freePort();
    ctlPort = freePort();
    evFirst = freePort();
    QVERIFY(req0 && req1 && statePort && telPort && ctlPort && evFirst);
    o.requestPorts = {req0, req1};
    // The range is passed as text. For example, evFirst 40000 becomes "40000-40009".
    o.eventPorts = QStringLiteral("%1-%2").arg(evFirst).arg(evFirst + 9);
    o.statePort = statePort;
    o.telephonyPort = telPort;
    o.controlPort = ctlPort;
    o.settleMs = 200;
    o.extraArgs = {"--queue-interval-ms", "0"};
    // quitEndsProgram reads this file back after the process has exited.
    o.logFile = qv::test::scratchRoot() + QStringLiteral("/cti_sim.log");
    sim = std::make_unique<qv::test::SimulatorProcess>(o);
    // If startup fails, the line the process printed while starting is shown.
    QVERIFY2(sim->start(), qPrintable(sim->readyLine()));
    // Connects only after start() has succeeded, because the control port must already be
    // listening.
    control.connectToHost(QHostAddress::LocalHost, quint16(ctlPort));
    QVERIFY(control.waitForConnected(3000));
  }

  void cleanupTestCase() {
    // Runs even when quitEndsProgram has already ended the process.
    if (sim) sim->stop(3000);
  }

  void statusNamesOurPorts() {
    const QString s = command(QStringLiteral("status"));
    QVERIFY2(s.startsWith(QStringLiteral("OK ")), qPrintable(s));
    QVERIFY(s.contains(QStringLiteral("req=%1,%2").arg(req0).arg(req1)));
    QVERIFY(s.contains(QStringLiteral("state=%1").arg(statePort)));
    QVERIFY(s.contains(QStringLiteral("tel=%1").arg(telPort)));
    // Any line the channel does not recognise is answered with a line starting "ERR".
    QVERIFY(command(QStringLiteral("what now")).startsWith(QStringLiteral("ERR")));
  }

  void ringReachesSubscriber() {
    const int ep =
        login(req0, QStringLiteral("dk01"), QStringLiteral("agent01"), QStringLiteral("4001"));
    // A port outside evFirst..evFirst+9 means login returned a result code instead of an event
    // port.
    QVERIFY2(ep >= evFirst && ep <= evFirst + 9, qPrintable(QString::number(ep)));
    // Waiting for the 30001 event first proves the subscription is live before the ring is sent.
    Sub sub(ep, {QStringLiteral("dk01,4001")});
    QVERIFY(sub.waitForPrefix(QStringLiteral("dk01,4001,30001")));
    // The answer is "OK " followed by the call ID. mid(3) strips the prefix so the ID can be
    // matched as the fourth field of the 30003 event.
    const QString answer = command(QStringLiteral("ring 4001 01012345678 0215881001"));
    QVERIFY2(answer.startsWith(QStringLiteral("OK ")), qPrintable(answer));
    const auto ring = sub.waitForPrefix(QStringLiteral("dk01,4001,30003,") + answer.mid(3));
    QVERIFY(ring);
    // Fields 4 and 5 of the ring event are the caller and the dialled number, in the order the
    // ring command gave them.
    QCOMPARE(ring->section(QLatin1Char(','), 4, 5), QStringLiteral("01012345678,0215881001"));
    QCOMPARE(command(QStringLiteral("hangup 4001")), QStringLiteral("OK"));
    QVERIFY(sub.waitForPrefix(QStringLiteral("dk01,4001,30004")));
    // The second request port is served too.
    QCOMPARE(exchange(req1, QStringLiteral("22600,dk01,agent01,4001")),
             QStringLiteral("dk01,27000"));
  }

  void pushDialOverTelephony() {
    QTcpSocket tel;
    tel.connectToHost(QHostAddress::LocalHost, quint16(telPort));
    QVERIFY(tel.waitForConnected(2000));
    // Telephony clients are registered asynchronously, so the status line is polled until it
    // counts this connection.
    QTRY_VERIFY(command(QStringLiteral("status")).contains(QStringLiteral("telephony-clients=1")));
    QCOMPARE(command(QStringLiteral("push-dial 4001 01012345678 0215881001")),
             QStringLiteral("OK sent=1"));
    QVERIFY(tel.waitForReadyRead(2000));
    const QByteArray got = tel.readAll();
    // Once decoded, the packet holds the extension, the third push-dial argument and then the
    // second, separated by the 0x18 character. The order differs from the command line.
    QCOMPARE(qv::cti::decodeTransfer(got.trimmed()).value_or(QString()),
             QStringLiteral("4001\x18"
                            "0215881001\x18"
                            "01012345678"));
  }

  // A forced logout result answers every logout, retries included, and the
  // agent stays logged in; "logout-result 0" lets the next logout through.
  void logoutResultOverride_data() {
    // "code" is the argument of logout-result and "answer" is the expected start of its reply.
    // "result" is what each logout should return; 27000 marks the row where no override takes
    // effect.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("not logged in") << "27015"
                                   << "OK" << 27015;
    QTest::newRow("other error") << "27099"
                                 << "OK" << 27099;
    QTest::newRow("PBX link failed") << "27006"
                                     << "OK" << 27006;
    QTest::newRow("not a code: logouts stay normal") << "x"
                                                     << "ERR" << 27000;
  }
  void logoutResultOverride() {
    QFETCH(QString, code);
    QFETCH(QString, answer);
    QFETCH(int, result);
    const QString live = QStringLiteral("22600,dk01,agent03,4003");
    const QString logout = QStringLiteral("22500,dk01,agent03,4003");
    const int ep =
        login(req0, QStringLiteral("dk01"), QStringLiteral("agent03"), QStringLiteral("4003"));
    QVERIFY2(ep >= evFirst && ep <= evFirst + 9, qPrintable(QString::number(ep)));
    const QString set = command(QStringLiteral("logout-result ") + code);
    QVERIFY2(set.startsWith(answer), qPrintable(set));
    // The override branch only runs when a code was accepted. The "x" row goes straight to the
    // normal logout below.
    if (result != 27000) {
      QVERIFY(command(QStringLiteral("status")).contains(QStringLiteral("logout-result=") + code));
      for (int attempt = 0; attempt < 2; ++attempt) {  // the client retries
        // The second attempt goes through req1, showing that the forced code applies on both
        // request ports.
        QCOMPARE(resultOf(exchange(attempt ? req1 : req0, logout)), result);
        QCOMPARE(resultOf(exchange(req0, live)), 27000);  // still logged in
      }
      QVERIFY(command(QStringLiteral("agents")).contains(QStringLiteral("dk01/agent03/4003/")));
      QCOMPARE(command(QStringLiteral("logout-result 0")), QStringLiteral("OK"));
      QVERIFY(command(QStringLiteral("status")).contains(QStringLiteral("logout-result=0")));
    }
    // After the reset, the logout goes through and agent03 is gone, so the next live request gets
    // 27015.
    QCOMPARE(resultOf(exchange(req0, logout)), 27000);
    QCOMPARE(resultOf(exchange(req0, live)), 27015);
    QVERIFY(!command(QStringLiteral("agents")).contains(QStringLiteral("dk01/agent03/")));
  }

  void quitEndsProgram() {
    QCOMPARE(command(QStringLiteral("quit")), QStringLiteral("OK bye"));
    // The process must exit by itself after "quit", with normal status and code 0.
    QVERIFY(sim->process().waitForFinished(5000));
    QCOMPARE(sim->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim->process().exitCode(), 0);
    QFile log(qv::test::scratchRoot() + QStringLiteral("/cti_sim.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The login line is logged with its password field replaced by "****". The test matches that
    // exact masked text for the req0 port.
    const QByteArray want =
        QStringLiteral("REQ %1 << 20000,dk01,agent01,****,4001").arg(req0).toUtf8();
    QVERIFY(text.contains(want));
    QVERIFY(!text.contains(",pw,"));  // the password never reaches the log
  }
};

QTEST_GUILESS_MAIN(TestCtiSimProgram)
#include "tst_ctisim_program.moc"
