// The container program end to end: registration, the methods from the
// command line, the events file and the screenshot.
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "host/LoginArgument.h"
#include "platform/registry.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnv.h"

namespace {
const QString CLSID_KEY =
    QStringLiteral("Software\\Classes\\CLSID\\{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}");

// Lines without their "yyyy-MM-dd hh:mm:ss.zzz " time stamp; paint and mouse
// events of the form are left out.
QStringList eventLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList out;
  static const QRegularExpression stamp(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
  for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
    const auto m = stamp.match(line);
    if (!m.hasMatch()) return {QStringLiteral("line without time: ") + line};
    const QString rest = line.mid(m.capturedLength());
    if (rest.startsWith("OnPaint") || rest.startsWith("OnMouse") || rest.startsWith("OnActivate") ||
        rest.startsWith("OnDeactivate"))
      continue;
    out << rest;
  }
  return out;
}
}  // namespace

class tst_control_host : public QObject {
  Q_OBJECT

  static int runHost(const QStringList &args) {
    return qv::test::HostProcess::run({.args = args, .program = QStringLiteral(QV_HOST_PROGRAM)});
  }

  // Runs the host with `input` on its standard input (then closed) and
  // QV_LOGIN_PWD = `envPwd` (unset when null). `cmdline` gets the arguments
  // as every local user sees them in /proc/PID/cmdline while it runs.
  int runHostWithInput(const QStringList &args, const QByteArray &input, const QString &envPwd,
                       QByteArray *cmdline) {
    qv::test::HostProcess::Options o{.args = args,
                                     .unsetEnv = {"QV_LOGIN_PWD"},
                                     .program = QStringLiteral(QV_HOST_PROGRAM)};
    if (!envPwd.isNull()) o.env.insert("QV_LOGIN_PWD", envPwd);
    qv::test::HostProcess host(o);
    if (!host.start()) return -102;
    // The host waits for its input (or runs its actions): it is still there.
    // Right after the fork the child may not have run its program yet.
    QFile proc(QStringLiteral("/proc/%1/cmdline").arg(host.pid()));
    QDeadlineTimer deadline(5000);
    do {
      if (proc.open(QIODevice::ReadOnly)) {
        *cmdline = proc.readAll();
        proc.close();
      }
      if (cmdline->contains("--login")) break;
      QThread::msleep(5);
    } while (!deadline.hasExpired());
    host.process().write(input);
    host.process().closeWriteChannel();
    return host.finish();
  }

  static QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();  // the child process inherits the scratch registry
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
  }

  void registerInitMakeCallLogout() {
    const QString events = qv::test::scratchRoot() + "/events.txt";
    const QString shot = qv::test::scratchRoot() + "/control.png";
    const int rc = runHost({"--register", "--library", QV_CONTROL_LIBRARY, "--init", "--make-call",
                            "abc,123", "--make-call", "0101234,", "--logout", "--screenshot", shot,
                            "--events", events, "--quit-after", "200"});
    QCOMPARE(rc, 0);
    const QStringList lines = eventLines(events);
    QVERIFY2(lines.size() >= 7, qPrintable(lines.join('\n')));
    QVERIFY2(lines[0].startsWith("DllRegisterServer hr=0x00000000 "), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("CreateControl {B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60} from "),
             qPrintable(lines[1]));
    QCOMPARE(lines.mid(2, 5),
             QStringList({"Agent_Init S_OK", "Make_Call nResult=-1", "Make_Call nResult=-2",
                          "OnRX730_Logout", "Agent_Logout nResult=-2"}));
    QVERIFY(lines[7].startsWith("Screenshot "));
    // The events hold callers' numbers: the agent's only, whatever the umask.
    QCOMPARE(QFile::permissions(events),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);

    QVERIFY(qv::registry::keyExists(qv::registry::Root::CurrentUser, CLSID_KEY));
    const QImage img(shot);
    QVERIFY(!img.isNull());
    QVERIFY(img.width() >= 677);
    // The host gives the control most of its window: strip, board and call list.
    QVERIFY2(img.height() >= 400, qPrintable(QString::number(img.height())));
  }

  void unregisteredControlIsNotFound() {
    const QString events = qv::test::scratchRoot() + "/events2.txt";
    const int rc = runHost({"--library", QV_CONTROL_LIBRARY, "--unregister", "--init", "--events",
                            events, "--quit-after", "0"});
    QCOMPARE(rc, 1);
    QVERIFY(!qv::registry::keyExists(qv::registry::Root::CurrentUser, CLSID_KEY));
    const QStringList lines = eventLines(events);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
    QVERIFY(lines[0].startsWith("DllUnregisterServer hr=0x00000000"));
    QVERIFY2(lines[1].startsWith("CreateControl failed hr=0x80040154"), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("Agent_Init failed: no control"));
  }

  // The control's own lines carry level 0 like every other line of the log.
  void controlLogLinesAreLevel0() {
    QFile::remove(qv::test::todaysLogFile());
    const QString events = qv::test::scratchRoot() + "/events_level.txt";
    QCOMPARE(runHost({"--register", "--library", QV_CONTROL_LIBRARY, "--make-call", "0101,0202",
                      "--init", "--init", "--events", events, "--quit-after", "0"}),
             0);
    const QString log = readText(qv::test::todaysLogFile());
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    const QRegularExpression control(
        "^\\[L00\\]\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[Control\\] ");
    QCOMPARE(lines.filter(control).size(), 2);  // Make_Call before Agent_Init, second Agent_Init
    for (const QString &line : lines) QVERIFY2(line.startsWith("[L00]["), qPrintable(line));
  }

  // The password never needs the command line: "-" reads it from standard
  // input, an empty field takes QV_LOGIN_PWD. The control receives it (its
  // log masks a non-empty password as "****", an empty one shows empty).
  void loginPasswordOffTheCommandLine_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("envPwd");
    QTest::addColumn<QString>("shown");
    QTest::newRow("standard input") << "-" << QByteArray("Pw,7f!x 비번\n") << QString() << "****";
    QTest::newRow("standard input wins over QV_LOGIN_PWD") << "-" << QByteArray("\n") << "Env-Pw-3"
                                                           << "";
    QTest::newRow("QV_LOGIN_PWD for an empty field") << "" << QByteArray() << "Env-Pw-3"
                                                     << "****";
    QTest::newRow("empty field, no QV_LOGIN_PWD") << "" << QByteArray() << QString() << "";
  }
  void loginPasswordOffTheCommandLine() {
    QFETCH(QString, field);
    QFETCH(QByteArray, input);
    QFETCH(QString, envPwd);
    QFETCH(QString, shown);
    const QString events = qv::test::scratchRoot() + "/events_login.txt";
    QFile::remove(events);
    QFile::remove(qv::test::todaysLogFile());
    const QString login = "agent01," + field + ",4001,127.0.0.1,DEMO";
    QByteArray cmdline;
    const int rc =
        runHostWithInput({"--register", "--library", QV_CONTROL_LIBRARY, "--init", "--login", login,
                          "--wait", "300", "--events", events, "--quit-after", "0"},
                         input, envPwd, &cmdline);
    QCOMPARE(rc, 0);
    const QList<QByteArray> argv = cmdline.split('\0');
    QVERIFY2(argv.contains(login.toUtf8()), cmdline.constData());
    for (const char *secret : {"Pw,7f!x", "Env-Pw-3"}) QVERIFY(!cmdline.contains(secret));

    const QString log = readText(qv::test::todaysLogFile());
    QVERIFY2(log.contains("] 로그인 요청: ID[agent01] PWD[" + shown +
                          "] 회사[DEMO] 서버[127.0.0.1] 내선[4001]\r\n"),
             qPrintable(log));
    const QStringList lines = eventLines(events);
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [](const QString &l) { return l.startsWith("Agent_Login nResult="); }),
             qPrintable(lines.join('\n')));
    for (const QString &text : {log, readText(events)}) {
      QVERIFY(!text.contains("Pw,7f!x"));
      QVERIFY(!text.contains("Env-Pw-3"));
    }
  }

  // A host that logs in and then quits: releasing the control logs the agent
  // out of the CTI server (the simulator's log shows it) and the host ends
  // normally, with both receivers joined.
  void quittingWhileLoggedInLogsOut() {
    const QString simLog = qv::test::scratchRoot() + "/cti_sim_quit.log";
    QFile::remove(simLog);
    qv::test::SimulatorProcess::Options simOptions;
    simOptions.settleMs = 300;
    simOptions.logFile = simLog;
    simOptions.program = QStringLiteral(QV_SIM_PROGRAM);
    qv::test::SimulatorProcess sim(simOptions);
    QVERIFY(sim.start());

    const QString events = qv::test::scratchRoot() + "/events_quit.txt";
    QFile::remove(events);
    QMap<QString, QString> env = sim.controlEnvironment();
    env.insert("QV_LOGIN_PWD", "demo1234");
    // Quits 2.5 s after the login: the event stream has confirmed the agent
    // and the state board's receiver runs.
    qv::test::HostProcess host({.args = {"--register", "--library", QV_CONTROL_LIBRARY, "--init",
                                         "--login", "agent01,,4001,127.0.0.1,DEMO", "--wait", "2500",
                                         "--events", events, "--quit-after", "0"},
                                .env = env,
                                .program = QStringLiteral(QV_HOST_PROGRAM)});
    QVERIFY(host.start());
    const bool finished = host.process().waitForFinished(30000);
    if (!finished) host.kill();
    sim.stop();
    QVERIFY(finished);
    QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.process().exitCode(), 0);

    const QStringList lines = eventLines(events);
    QVERIFY2(lines.contains("Agent_Login nResult=1"), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("OnRX730_Connect nResultCode=1"), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("OnRX730_Logout"));  // nobody called Agent_Logout
    const QString log = readText(simLog);
    const qsizetype login = log.indexOf("login agent01/4001");
    const qsizetype logout = log.indexOf("22500,dk01,agent01,4001");
    QVERIFY2(login >= 0 && logout > login, qPrintable(log.right(3000)));
    QVERIFY(log.contains("logout agent01/4001"));
  }

  // "-" with nothing on standard input is refused before anything runs; it
  // never falls back to QV_LOGIN_PWD.
  void loginWithoutPasswordLine() {
    const QString events = qv::test::scratchRoot() + "/events_noline.txt";
    QFile::remove(events);
    QByteArray cmdline;
    const int rc =
        runHostWithInput({"--library", QV_CONTROL_LIBRARY, "--init", "--login",
                          "agent01,-,4001,127.0.0.1,DEMO", "--events", events, "--quit-after", "0"},
                         QByteArray(), "Env-Pw-3", &cmdline);
    QCOMPARE(rc, 2);
    QVERIFY(eventLines(events).isEmpty());
  }

  // What --login makes of its value, exactly.
  void parseLoginArgument_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QByteArrayList>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");  // id, pwd, ext, server, code
    QTest::addColumn<int>("linesRead");
    const QStringList none;
    QTest::newRow("password written out") << "a,pw,1,h,C" << QByteArrayList{"x\n"} << true
                                          << QStringList{"a", "pw", "1", "h", "C"} << 0;
    QTest::newRow("dash reads one line")
        << "a,-,1,h,C" << QByteArrayList{"s3,cret 비번\n", "next\n"} << true
        << QStringList{"a", "s3,cret 비번", "1", "h", "C"} << 1;
    QTest::newRow("CR LF dropped") << "a,-,1,h,C" << QByteArrayList{"pw\r\n"} << true
                                   << QStringList{"a", "pw", "1", "h", "C"} << 1;
    QTest::newRow("last line without its end") << "a,-,1,h,C" << QByteArrayList{"pw"} << true
                                               << QStringList{"a", "pw", "1", "h", "C"} << 1;
    QTest::newRow("blanks and tabs kept") << "a,-,1,h,C" << QByteArrayList{" p w\t\n"} << true
                                          << QStringList{"a", " p w\t", "1", "h", "C"} << 1;
    QTest::newRow("empty line, empty password")
        << "a,-,1,h,C" << QByteArrayList{"\n"} << true << QStringList{"a", "", "1", "h", "C"} << 1;
    QTest::newRow("no line") << "a,-,1,h,C" << QByteArrayList{} << false << none << 1;
    QTest::newRow("empty field takes the variable") << "a,,1,h,C" << QByteArrayList{"x\n"} << true
                                                    << QStringList{"a", "ENV", "1", "h", "C"} << 0;
    QTest::newRow("omitted fields")
        << "a" << QByteArrayList{} << true << QStringList{"a", "ENV", "", "", ""} << 0;
    QTest::newRow("commas after the fourth belong to the code")
        << "a,-,1,h,C,D" << QByteArrayList{"p\n"} << true << QStringList{"a", "p", "1", "h", "C,D"}
        << 1;
  }
  void parseLoginArgument() {
    QFETCH(QString, arg);
    QFETCH(QByteArrayList, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    QFETCH(int, linesRead);
    int reads = 0;
    const auto got = qv::host::parseLoginArgument(
        arg,
        [&]() -> std::optional<QByteArray> {
          ++reads;
          if (input.isEmpty()) return std::nullopt;
          return input.takeFirst();
        },
        QStringLiteral("ENV"));
    QCOMPARE(reads, linesRead);
    QCOMPARE(got.has_value(), ok);
    if (!ok) return;
    QCOMPARE((QStringList{got->id, got->pwd, got->ext, got->server, got->code}), fields);
  }

  void badCommandLine() {
    QCOMPARE(runHost({"--frobnicate"}), 2);
    QCOMPARE(runHost({"--wait", "soon"}), 2);
  }
};

QTEST_GUILESS_MAIN(tst_control_host)
#include "tst_control_host.moc"
