// The dialogs in which the agent types a number take the keyboard when they
// open: the dial dialog, the extension dial tree and the transfer dialog, on
// a bare X server and under a window manager. Typed keys land in the number
// field without a click. Against the simulator and the fixture database.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include "console/CtiRequestClient.h"
#include "dialogs/uCTITransfer.h"
#include "dialogs/uMakeCall.h"
#include "tests/dialogs/TransferRig.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowManager.h"
#include "views/uExtension_MakeCall.h"

using namespace qv;

class TestDialogKeyboard : public QObject {
  Q_OBJECT
  std::unique_ptr<test::TransferRig> rig;
  std::unique_ptr<test::WindowManager> wm;  // one for the managed rows, which come last

  // The dialog of a kind, shown as the console shows it; its number field.
  QPair<QDialog *, QLineEdit *> open(const QString &kind) {
    if (kind == "dial") {
      TfrmMakeCall_MV36::Links l;
      l.dataModule = &rig->dm;
      l.historyOpen = [] { return false; };
      l.setDialValues = [this](const DialValues &dial) { rig->call.calls->setDialValues(dial); };
      l.setLastTryCid = [this](const QString &cid) { rig->call.calls->setLastTryCid(cid); };
      auto *d = new TfrmMakeCall_MV36(rig->call.state, l);
      d->show();
      return {d, d->eDialNum};
    }
    if (kind == "extension") {
      TfrmExtension_MakeCall_MV36::Links l;
      l.dataModule = &rig->dm;
      CtiRequestClient *cti = rig->call.cti.get();
      l.agentList = [cti] { return cti->Get_MQ_AgentList(); };
      l.expectAgentList = [this] { rig->call.dispatch->expectAgentList(); };
      l.stateText = [](int c) { return stateText(c); };
      auto *d = new TfrmExtension_MakeCall_MV36(rig->call.state, l);
      d->show();
      return {d, d->ePhoneNum};
    }
    auto *d = rig->transfer->create(QString(), QString(), std::make_shared<TransferChoice>());
    d->show();
    return {d, d->ePhoneNum};
  }

 private slots:
  void initTestCase() { test::isolate(); }
  void cleanupTestCase() { wm.reset(); }
  void init() {
    rig = std::make_unique<test::TransferRig>();
    QVERIFY(rig->start());
    rig->call.state.login.ctiState = 3;
  }
  void cleanup() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.reset();
  }

  void takesKeyboard_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("managed");
    for (bool managed : {false, true})
      for (const char *kind : {"dial", "extension", "transfer"})
        QTest::addRow("%s, %s", kind, managed ? "window manager" : "bare X server")
            << QString(kind) << managed;
  }
  void takesKeyboard() {
    QFETCH(QString, kind);
    QFETCH(bool, managed);
    if (managed && !wm) {
      wm = std::make_unique<test::WindowManager>();
      if (!wm->start()) QSKIP(qPrintable(wm->why()));
    }
    test::MsgBoxRecorder boxes;
    // Another window has the keyboard before, as the host would.
    QWidget other;
    other.setWindowTitle("host");
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // A window manager that has just started may map it before it focuses.
    for (int i = 0; i < 5 && !other.isActiveWindow(); ++i) {
      other.activateWindow();
      QTest::qWaitForWindowActive(&other, 1000);
    }
    QVERIFY(other.isActiveWindow());

    const auto [d, field] = open(kind);
    QPointer<QDialog> dialog = d;
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    field->clear();
    QTest::keyClicks(QApplication::focusWidget(), "4002");
    QCOMPARE(field->text(), QString("4002"));
    if (dialog) dialog->reject();
  }
};

QTEST_MAIN(TestDialogKeyboard)
#include "tst_dialog_keyboard.moc"
