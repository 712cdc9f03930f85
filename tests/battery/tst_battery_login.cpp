// The login and the shutdown under CTI server faults, through the control as
// a host has it (in this process) and as the container program runs it (a
// process of its own): server down or one port frozen at login, shutdown with
// the server gone and a request pending. The user-interface thread is never
// blocked for longer than one exchange.
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "platform/widgets/HtmlLabel.h"
#include "tests/control/LoginE2E.h"
#include "tests/support/Processes.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using namespace qv::com;

namespace {

// The longest the event loop of this thread went without running a timer.
class StallMeter : public QObject {
 public:
  StallMeter() {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { m_max = std::max(m_max, m_since.restart()); });
    m_since.start();
    m_timer.start(20);
  }
  qint64 maxGapMs() const { return m_max; }

 private:
  QTimer m_timer;
  QElapsedTimer m_since;
  qint64 m_max = 0;
};

// The host logged in as agent01 with its password from the environment,
// against `sim`.
QMap<QString, QString> hostEnvironment(const test::SimulatorProcess &sim) {
  QMap<QString, QString> env = sim.controlEnvironment();
  env.insert("QV_LOGIN_PWD", "demo1234");
  return env;
}

constexpr qint64 ONE_EXCHANGE_MS = 2000 + 600;  // the reply timeout, plus a loaded machine

}  // namespace

class tst_battery_login : public QObject {
  Q_OBJECT

  test::LoginE2E e;

 private slots:
  void initTestCase() { QVERIFY(e.setUpCase()); }
  void init() { qunsetenv("QV_CTI_LIVE_MS"); }
  void cleanup() { e.sim.reset(); }

  // A login that gets no reply ends with 99999 and is not tried again by
  // itself; the host's next Agent_Login logs the agent in once a port answers.
  void loginWithoutReply_data() {
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("server down") << false;
    QTest::newRow("first port frozen, second alive") << true;
  }
  void loginWithoutReply() {
    QFETCH(bool, serverUp);
    QList<int> ports{test::freePort(), test::freePort()};
    const int statePort = test::freePort();
    QVERIFY(e.startSim(ports, statePort));
    ports = e.sim->requestPorts();
    if (serverUp)
      QVERIFY(e.sim->dropReplies(ports[0], true));
    else
      e.sim.reset();

    auto f = e.control();
    QVERIFY(f);
    StallMeter meter;
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>{99999}, 8000);
    auto *banner = f->widget()->findChild<HtmlLabel *>(QStringLiteral("panel_Msg"));
    QVERIFY(banner);
    QCOMPARE(
        banner->html(),
        QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>        로그인 실패(네트워크 오류)!!"
                       "</B><BR><B>    네트워크를 확인 후 다시 로그인해주세요!!!!(-1)</B>"));
    QTest::qWait(500);
    if (!serverUp) QVERIFY(e.startSim(ports, statePort));
    QTest::qWait(3000);  // a retry would come within this
    QCOMPARE(e.connects(*f), QList<int>{99999});
    QCOMPARE(e.requests(test::LOGIN).size(), serverUp ? 1 : 0);
    QVERIFY2(meter.maxGapMs() < ONE_EXCHANGE_MS, qPrintable(QString::number(meter.maxGapMs())));

    // The next login goes to the other port, which answers.
    QCOMPARE(e.login(*f, "agent01", "demo1234"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(e.connects(*f), QList<int>({99999, 1}), 8000);
    QCOMPARE(e.requests(test::LOGIN).last().port, ports[1]);
    QVERIFY2(meter.maxGapMs() < ONE_EXCHANGE_MS, qPrintable(QString::number(meter.maxGapMs())));
  }

  // The container program logged in; the server dies; the host asks for a
  // call (no reply) and quits at once. It ends by itself when that exchange
  // and the logout's have timed out, about 4 s, hanging on nothing.
  void shutdownWithServerDownAndRequestPending() {
    test::SimulatorProcess::Options simOptions;
    simOptions.settleMs = 300;
    test::SimulatorProcess sim(simOptions);
    QVERIFY(sim.start());

    const QString events = test::scratchRoot() + "/events_shutdown.txt";
    QFile::remove(events);
    test::HostProcess host(
        {.args = {"--register", "--library", QStringLiteral(QV_CONTROL_LIBRARY), "--init",
                  "--login", "agent01,,4001,127.0.0.1,DEMO", "--wait", "6000", "--events", events,
                  "--make-call", "01012345678,0", "--quit-after", "0"},
         .env = hostEnvironment(sim),
         .program = QStringLiteral(QV_HOST_PROGRAM)});
    QVERIFY(host.start());
    const auto readEvents = [&] {
      QFile fe(events);
      return fe.open(QIODevice::ReadOnly) ? QString::fromUtf8(fe.readAll()) : QString();
    };
    const bool connected = QTest::qWaitFor(
        [&] { return readEvents().contains("OnRX730_Connect nResultCode=1"); }, 10000);
    sim.kill();  // the server is gone, by its PID
    QVERIFY(connected);

    const bool finished = host.process().waitForFinished(30000);
    const QDateTime end = QDateTime::currentDateTime();
    if (!finished) host.kill();
    QVERIFY(finished);
    QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.process().exitCode(), 0);

    // Make_Call came back after its own exchange; the process ended after the
    // logout's, with nothing else to wait for.
    static const QRegularExpression made(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) Make_Call nResult="),
        QRegularExpression::MultilineOption);
    const auto m = made.match(readEvents());
    QVERIFY2(m.hasMatch(), qPrintable(readEvents()));
    const QDateTime madeAt = QDateTime::fromString(m.captured(1), "yyyy-MM-dd hh:mm:ss.zzz");
    const qint64 afterCall = madeAt.msecsTo(end);
    QVERIFY2(afterCall >= 1500 && afterCall < 2000 + 2500, qPrintable(QString::number(afterCall)));
  }
};

QTEST_MAIN(tst_battery_login)
#include "tst_battery_login.moc"
