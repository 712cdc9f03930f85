// The text under the mouse pointer when it is another program's window: the
// field's text over the accessibility bus, the window title when the program
// does not answer there; and the dial dialog taking its number that way
// (take-number mode 2). The test starts its own session bus and bus launcher
// and moves the pointer through XTEST.
#include <signal.h>

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "common/uGlobal.h"
#include "dialogs/uMakeCall.h"
#include "platform/pointertext.h"
#include "tests/support/A11yBus.h"
#include "tests/support/Processes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/keyboard/XKeyboard.h"

using namespace qv;

class TestPointerText : public QObject {
  Q_OBJECT

  test::A11yBus bus;
  test::XKeyboard pointer;

  // Starts the field program; accessible: it answers on the accessibility bus.
  bool startField(QProcess &p, const QRect &r, const QString &text, const QString &title,
                  bool accessible) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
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

  // Polls the pointer's text until it is `want` (the field takes a moment
  // to appear on the bus).
  QString textAt(const QPoint &p, const QString &want) {
    QString got;
    for (int i = 0; i < 50; ++i) {
      if (!pointer.movePointer(p.x(), p.y())) return QStringLiteral("<no XTEST>");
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
    if (!test::A11yBus::installed()) QSKIP("at-spi2-core is not installed");
    const QString address = bus.start();
    QVERIFY(address.startsWith("unix:"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QTest::qWait(500);
  }

  // A field of another program: its text over the accessibility bus.
  void fieldTextOverTheBus() {
    QProcess field;
    const QRect r(420, 300, 260, 30);
    QVERIFY(startField(field, r, "고객 010-2468-1357", "상담 메모", true));
    QCOMPARE(textAt(r.center(), "고객 010-2468-1357"), QString("고객 010-2468-1357"));
    test::stopProcess(field);
  }

  // A program that does not answer on the bus: its window title.
  void windowTitleFallback() {
    QProcess field;
    const QRect r(420, 360, 260, 30);
    QVERIFY(startField(field, r, "보이지 않는 글", "전화 02-333-4444", false));
    QCOMPARE(textAt(r.center(), "전화 02-333-4444"), QString("전화 02-333-4444"));
    test::stopProcess(field);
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
    test::stopProcess(field);
  }
};

QTEST_MAIN(TestPointerText)
#include "tst_pointertext.moc"
