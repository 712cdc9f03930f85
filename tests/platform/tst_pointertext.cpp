// The text under the mouse pointer when it is another program's window: the
// field's text over the accessibility bus, the window title when the program
// does not answer there; and the dial dialog taking its number that way
// (take-number mode 2). The test starts its own session bus and bus launcher
// and moves the pointer through XTEST.
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "common/uGlobal.h"
#include "dialogs/uMakeCall.h"
#include "platform/pointertext.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

const QString BUS_LAUNCHER = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// Moves the pointer as a device would: an XTEST motion on the root window.
bool movePointer(int x, int y) {
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) return false;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_void_cookie_t ck = xcb_test_fake_input_checked(
      c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, int16_t(x), int16_t(y), 0);
  xcb_generic_error_t *e = xcb_request_check(c, ck);
  const bool ok = !e;
  free(e);
  xcb_disconnect(c);
  return ok;
}

}  // namespace

class TestPointerText : public QObject {
  Q_OBJECT

  QProcess bus, launcher;
  QString busAddress;

  // Starts the field program; accessible: it answers on the accessibility bus.
  bool startField(QProcess &p, const QRect &r, const QString &text, const QString &title,
                  bool accessible) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    if (accessible)
      env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    else
      env.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QV_POINTER_FIELD),
            {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
             QString::number(r.height()), text, title});
    if (!p.waitForStarted(5000)) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (p.waitForReadyRead(200) && p.readAll().contains("ready")) return true;
      if (p.state() != QProcess::Running) return false;
    }
    return false;
  }

  static void stop(QProcess &p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
      p.kill();
      p.waitForFinished(3000);
    }
  }

  // Polls the pointer's text until it is `want` (the field takes a moment
  // to appear on the bus).
  static QString textAt(const QPoint &p, const QString &want) {
    QString got;
    for (int i = 0; i < 50; ++i) {
      if (!movePointer(p.x(), p.y())) return QStringLiteral("<no XTEST>");
      QCoreApplication::processEvents();
      got = Window_TextAtPointer();
      if (got == want) break;
      QTest::qWait(100);
    }
    return got;
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    if (!QFileInfo::exists(BUS_LAUNCHER)) QSKIP("at-spi2-core is not installed");
    // A session bus of our own, then the accessibility bus on it.
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    QVERIFY(bus.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 5000);
    busAddress = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY(busAddress.startsWith("unix:"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    launcher.setProcessEnvironment(env);
    launcher.start(BUS_LAUNCHER, {"--launch-immediately"});
    QVERIFY(launcher.waitForStarted(5000));
    QTest::qWait(500);
  }
  void cleanupTestCase() {
    stop(launcher);
    stop(bus);
  }

  // A field of another program: its text over the accessibility bus.
  void fieldTextOverTheBus() {
    QProcess field;
    const QRect r(420, 300, 260, 30);
    QVERIFY(startField(field, r, "고객 010-2468-1357", "상담 메모", true));
    QCOMPARE(textAt(r.center(), "고객 010-2468-1357"), QString("고객 010-2468-1357"));
    stop(field);
  }

  // A program that does not answer on the bus: its window title.
  void windowTitleFallback() {
    QProcess field;
    const QRect r(420, 360, 260, 30);
    QVERIFY(startField(field, r, "보이지 않는 글", "전화 02-333-4444", false));
    QCOMPARE(textAt(r.center(), "전화 02-333-4444"), QString("전화 02-333-4444"));
    stop(field);
  }

  // The dial dialog in take-number mode 2 takes the other program's number.
  void dialDialogTakesIt() {
    QProcess field;
    const QRect r(700, 420, 260, 30);
    QVERIFY(startField(field, r, "010-9753-1864", "메모장", true));
    QCOMPARE(textAt(r.center(), "010-9753-1864"), QString("010-9753-1864"));
    ConsoleState state;
    state.settings.dialOption = 2;
    // The hot numbers find no server there.
    qputenv("QV_DB_PORT", "1");
    state.login.serverIp = QStringLiteral("127.0.0.1");
    qv::test::MsgBoxRecorder boxes;
    TfrmMakeCall_MV36::Links links;  // the platform's own pointer text
    // The console's call controls keep the dial values; here the test does.
    links.setDialValues = [&state](const DialValues &dial) { state.dial = dial; };
    auto *d = new TfrmMakeCall_MV36(state, links);
    d->move(0, 0);
    d->show();
    QCOMPARE(d->eDialNum->text(), QString("01097531864"));
    QCOMPARE(state.dial.dialNumber, QString("01097531864"));
    d->reject();
    stop(field);
  }
};

QTEST_MAIN(TestPointerText)
#include "tst_pointertext.moc"
