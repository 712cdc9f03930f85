// The control as a screen reader sees it: the container program runs in a
// process of its own on a private accessibility bus, logged in as agent01
// against the simulator (in this process) and the fixture database, with
// colleagues on the state board. Through libatspi alone: a ring heard as the
// state button's new name, answered, held (the pressed state read back over
// the bus), hung up; a state chosen from the state menu; the dial dialog's
// number typed into the field found by its name; a tile's "내선통화". Each
// request is checked where it arrives, at the simulator.
#include "tests/control/AtspiClient.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "common/CtiCodes.h"
#include "server/cti_sim/CtiSimulator.h"
#include "tests/cti_sim/SimConfigs.h"
#include "tests/support/A11yBus.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestHelpers.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString CUSTOMER = QStringLiteral("01012345678");
const QString COLLEAGUE_TILE = QStringLiteral("최수아 (4003)");

bool isEditable(const Acc &a) {
  Ref<AtspiEditableText> e(atspi_accessible_get_editable_text_iface(a.get()));
  return bool(e);
}

}  // namespace

class tst_access_bus : public QObject {
  Q_OBJECT

  test::A11yBus bus;
  std::unique_ptr<sim::CtiSimulator> sim;
  QProcess host;
  Acc app;
  Acc stateButton;  // the source of the ring's name change

  QStringList texts(int code) const {
    QStringList out;
    for (const sim::RequestRecord &r : sim->receivedRequests())
      if (r.code == code) out << r.text;
    return out;
  }
  static QString req(int code, const QString &more = {}) {
    QString t = QStringLiteral("%1,dk01,agent01,4001").arg(code);
    if (!more.isNull()) t += "," + more;
    return t;
  }
  // The main window's objects (the application's first frame).
  Acc window() const {
    for (const Acc &c : childrenOf(app))
      if (roleOf(c) == ATSPI_ROLE_FRAME) return c;
    return {};
  }
  Acc visibleButton(const QString &name) const {
    return findOne(window(), ATSPI_ROLE_PUSH_BUTTON, name);
  }
  QList<Acc> visibleButtons(const QString &name) const {
    return findAll(window(), [&](const Acc &a) {
      return roleOf(a) == ATSPI_ROLE_PUSH_BUTTON && nameOf(a) == name;
    });
  }
  // The agent's state as the console shows it, set by the server.
  // Set again until it holds: a call placed or ended just before may still
  // move the agent on (far end answering, after-call work).
  void toState(int s) {
    QTRY_VERIFY_WITH_TIMEOUT(
        (sim->setAgentState("4001", s), QTest::qWait(100), sim->agent("4001")->state == s), 8000);
  }

 private slots:
  void initTestCase() {
    isolate();
    if (!test::A11yBus::installed()) QSKIP("at-spi2-core is not installed");
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    const QList<int> ports = freePortsBelowEphemeral(3);
    QCOMPARE(ports.size(), 3);
    const sim::SimConfig cfg = simtest::colleaguesConfig(ports);
    sim = std::make_unique<sim::CtiSimulator>(cfg);
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));

    const QString events = scratchRoot() + "/host_events.txt";
    QFile::remove(events);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QV_LOGIN_PWD", "demo1234");
    env.insert("QV_CTI_REQUEST_PORT", QString::number(ports[0]));
    env.insert("QV_CTI_REQUEST_PORT_ALT", QString::number(ports[1]));
    env.insert("QV_CTI_STATE_PORT", QString::number(ports[2]));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(QV_HOST_PROGRAM),
               {"--register", "--library", QV_CONTROL_LIBRARY, "--init", "--login",
                "agent01,,4001,127.0.0.1,DEMO", "--events", events});
    QVERIFY(host.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          QFile f(events);
          return f.open(QIODevice::ReadOnly) && f.readAll().contains("OnRX730_Connect nResultCode=1");
        }(),
        20000);

    QVERIFY(atspi_init() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT((app = applicationOf(host.processId()), bool(app)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(bool(window()), 5000);
    toState(3);
    sim->clearReceivedRequests();
  }
  void cleanupTestCase() {
    app = Acc();
    stateButton = Acc();
    test::stopProcess(host);
    sim.reset();
  }

  // A ring is heard: the state button's new name arrives as a name-changed
  // event. Then answered, held (pressed read back over the bus, on and off)
  // and hung up, each by its action.
  void ringHeardAnsweredHeldHungUp() {
    EventLog names("object:property-change:accessible-name");
    QVERIFY(names.ok());
    QVERIFY(!sim->ring("4001", CUSTOMER, "0215881001").isEmpty());
    auto heard = [&](const QString &text) {
      for (const EventLog::Event &e : names.events())
        if (nameOf(e.source) == text) return e.source;
      return Acc();
    };
    QTRY_VERIFY_WITH_TIMEOUT(bool(heard(QStringLiteral("링울림"))), 5000);
    stateButton = heard(QStringLiteral("링울림"));

    const Acc answer = visibleButton(QStringLiteral("전화받기"));
    QVERIFY(answer);
    QVERIFY2(doAction(answer, "Press"), qPrintable(actionNames(answer).join(',')));
    QTRY_COMPARE(texts(cti::ANSWER), QStringList{req(cti::ANSWER)});
    QTRY_VERIFY_WITH_TIMEOUT(sim->agent("4001")->state == 4, 3000);

    // The strip's area and the call button beside it, both toggles.
    QList<Acc> holds;
    QTRY_VERIFY_WITH_TIMEOUT((holds = visibleButtons(QStringLiteral("홀드")), holds.size() == 2),
                             5000);
    for (const Acc &h : holds) {
      // Qt 6.4's bridge passes no "checkable" state; the toggle action says it.
      QVERIFY2(actionNames(h).contains("Toggle"), qPrintable(actionNames(h).join(',')));
      QVERIFY(!hasState(h, ATSPI_STATE_CHECKED));
      QVERIFY(!hasState(h, ATSPI_STATE_PRESSED));
    }
    QVERIFY2(doAction(holds[0], "Toggle"), qPrintable(actionNames(holds[0]).join(',')));
    QTRY_COMPARE(texts(cti::HOLD), QStringList{req(cti::HOLD)});
    for (const Acc &h : holds) {
      QTRY_VERIFY(hasState(h, ATSPI_STATE_CHECKED));
      QVERIFY(hasState(h, ATSPI_STATE_PRESSED));
    }
    QVERIFY(doAction(holds[1], "Toggle"));
    QTRY_COMPARE(texts(cti::HOLD), QStringList({req(cti::HOLD), req(cti::HOLD)}));
    for (const Acc &h : holds) {
      QTRY_VERIFY(!hasState(h, ATSPI_STATE_CHECKED));
      QVERIFY(!hasState(h, ATSPI_STATE_PRESSED));
    }

    const Acc hangUp = visibleButton(QStringLiteral("전화끊기"));
    QVERIFY(hangUp);
    QVERIFY(doAction(hangUp, "Press"));
    QTRY_COMPARE(texts(cti::HANGUP), QStringList{req(cti::HANGUP)});
  }

  // The state button opens its menu; "휴식" chosen there.
  void stateChosenFromTheMenu() {
    if (!stateButton) QSKIP("needs the state button found by the ring");
    toState(3);
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(stateButton), QStringLiteral("상담대기"), 15000);
    sim->clearReceivedRequests();
    QVERIFY2(doAction(stateButton, "ShowMenu"), qPrintable(actionNames(stateButton).join(',')));


    Acc rest;
    QTRY_VERIFY_WITH_TIMEOUT((rest = findOne(app, ATSPI_ROLE_MENU_ITEM, QStringLiteral("휴식")),
                              bool(rest)),
                             5000);
    QVERIFY2(doAction(rest, "Press"), qPrintable(actionNames(rest).join(',')));
    QTRY_COMPARE(texts(cti::CHANGE_STATE), QStringList{req(cti::CHANGE_STATE, "11")});
    QTRY_COMPARE(nameOf(stateButton), QStringLiteral("휴식"));
  }

  // The strip's dial area opens the dialog; the number goes into the field
  // named "수신전화번호" and the dialog's "전화걸기" places the call.
  void dialDialogByItsFieldName() {
    toState(3);
    sim->clearReceivedRequests();
    const QList<Acc> dial = findAll(window(), [](const Acc &a) {
      return roleOf(a) == ATSPI_ROLE_PUSH_BUTTON && nameOf(a).startsWith(QStringLiteral("전화걸기("));
    });
    QCOMPARE(dial.size(), 1);
    QVERIFY(doAction(dial[0], "Press"));
    Acc dialog, number;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const Acc &c : childrenOf(app))
            if (roleOf(c) == ATSPI_ROLE_DIALOG && hasState(c, ATSPI_STATE_VISIBLE)) dialog = c;
          if (!dialog) return false;
          const QList<Acc> f = findAll(dialog, [](const Acc &a) {
            return nameOf(a) == QStringLiteral("수신전화번호") && isEditable(a);
          });
          number = f.value(0);
          return bool(number);
        }(),
        8000);
    QVERIFY(setText(number, "01055556666"));
    QCOMPARE(textOf(number), QStringLiteral("01055556666"));
    const QList<Acc> cid = findAll(dialog, [](const Acc &a) {
      return nameOf(a) == QStringLiteral("발신(CID) 번호") && isEditable(a);
    });
    QCOMPARE(cid.size(), 1);
    QVERIFY(setText(cid[0], "0215881001"));
    const Acc call = findOne(dialog, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("전화걸기"));
    QVERIFY(call);
    QVERIFY(doAction(call, "Press"));
    QTRY_VERIFY_WITH_TIMEOUT(texts(cti::MAKECALL).size() == 1, 5000);
    QVERIFY2(cti::splitFields(texts(cti::MAKECALL)[0]).contains("01055556666"),
             qPrintable(texts(cti::MAKECALL)[0]));
    QTRY_VERIFY(!hasState(dialog, ATSPI_STATE_VISIBLE) || !applicationOf(host.processId()));
    sim->hangup("4001");
  }

  // A colleague's tile: a list item named with name and extension, its state
  // and time as description, its menu's "내선통화" as an action.
  void tileExtensionCall() {
    toState(3);
    QVERIFY(sim->setAgentState("4003", 3));
    Acc tile;
    QTRY_VERIFY_WITH_TIMEOUT(
        (tile = findOne(window(), ATSPI_ROLE_LIST_ITEM, COLLEAGUE_TILE),
         bool(tile) && actionNames(tile).contains(QStringLiteral("내선통화"))),
        10000);
    GError *err = nullptr;
    const QString description = takeString(atspi_accessible_get_description(tile.get(), &err));
    g_clear_error(&err);
    QVERIFY2(description.startsWith(QStringLiteral("상담대기 ")), qPrintable(description));
    sim->clearReceivedRequests();
    QVERIFY(doAction(tile, QStringLiteral("내선통화")));
    QTRY_VERIFY_WITH_TIMEOUT(texts(cti::MAKECALL).size() == 1, 5000);
    QVERIFY2(cti::splitFields(texts(cti::MAKECALL)[0]).contains("4003"),
             qPrintable(texts(cti::MAKECALL)[0]));
  }
};

QTEST_GUILESS_MAIN(tst_access_bus)
#include "tst_access_bus.moc"
