// The container program end to end: registration, the methods from the
// command line, the events file and the screenshot.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include "platform/registry.h"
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

  int runHost(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(QV_HOST_PROGRAM), args);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -100;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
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

    QVERIFY(qv::registry::keyExists(qv::registry::Root::CurrentUser, CLSID_KEY));
    const QImage img(shot);
    QVERIFY(!img.isNull());
    QVERIFY(img.width() >= 677);
    QVERIFY(img.height() >= 56 && img.height() <= 80);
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

  void badCommandLine() {
    QCOMPARE(runHost({"--frobnicate"}), 2);
    QCOMPARE(runHost({"--wait", "soon"}), 2);
  }
};

QTEST_GUILESS_MAIN(tst_control_host)
#include "tst_control_host.moc"
