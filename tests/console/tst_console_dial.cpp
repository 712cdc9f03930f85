// Dialling from the strip through the console's dial windows, against the
// simulator: the dial dialog in mode 1 (state 18 first, back to 3 on cancel,
// the requests on "OK"), the dial information windows (which one, reuse,
// placement, the strip's redial, closing at the call end) and the dial
// hotkeys with message 101424. The dialogs read the fixture database
// (agent01 of the demo data).
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "common/uUtil.h"
#include "console/ConsoleDial.h"
#include "dialogs/uDialInfo.h"
#include "dialogs/uDialInfo_2.h"
#include "dialogs/uMakeCall.h"
#include "platform/hotkeys.h"
#include "tests/console/CallRig.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using qv::test::CallRig;

namespace {

const QString REG_ROOT = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");

}  // namespace

class TestConsoleDial : public QObject {
  Q_OBJECT

  std::unique_ptr<CallRig> rig;
  std::unique_ptr<ConsoleDial> dial;
  std::unique_ptr<qv::test::MsgBoxRecorder> boxes;
  QWidget console;  // stands for the console window
  bool historyOpen = false;

  // Runs `act` on the dial dialog once the modal loop shows it.
  void whenDialogOpen(std::function<void(TfrmMakeCall_MV36 *)> act) {
    QTimer::singleShot(0, this, [this, act] {
      QTRY_VERIFY(dial->makeCallDialog() && dial->makeCallDialog()->isVisible());
      act(dial->makeCallDialog());
    });
  }

 private slots:
  void initTestCase() {
    qv::test::isolate();
    boxes = std::make_unique<qv::test::MsgBoxRecorder>();
    console.setGeometry(100, 40, 677, 57);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    rig = std::make_unique<CallRig>();
    rig->state.login.serverIp = qEnvironmentVariable("QV_DB_HOST", "127.0.0.1");
    rig->state.login.compCode = QStringLiteral("DEMO");
    rig->state.form.screenWidth = 1280;
    rig->state.form.screenHeight = 1024;
    ConsoleDial::Links links;
    links.log = [this](const QString &t) { rig->logs << t; };
    links.consoleGeometry = [this] { return console.frameGeometry(); };
    links.historyOpen = [this] { return historyOpen; };
    links.setModeText = [this](const QString &m) { rig->calls->setModeText(m); };
    links.setDialValues = [this](const DialValues &d) { rig->calls->setDialValues(d); };
    links.setLastTryCid = [this](const QString &cid) { rig->calls->setLastTryCid(cid); };
    links.placeCall = [this](const QString &number, const QString &cid) {
      rig->cti->CTI_MQ_SetCallerID(cid);
      rig->cti->CTI_MQ_Makecall(number, 4, true, 3);
    };
    dial = std::make_unique<ConsoleDial>(rig->state, &console, links);
    rig->callHooks.dialDialog = [this](const QString &p) { return dial->dialDialog(p); };
    rig->callHooks.showDialInfo = [this](const QString &c, const QString &n, const QString &cid) {
      dial->showDialInfo(c, n, cid);
    };
    rig->callHooks.closeDialInfo = [this] { dial->closeDialInfo(); };
    rig->dispatchHooks.dialDialogOpen = [this] { return dial->dialDialogOpen(); };
    rig->dispatchHooks.sendToDialDialog = [this](unsigned m) { dial->sendToDialDialog(m); };
    rig->dispatchHooks.hotKeyName = [](int id) {
      return QStringList{"", "HK_MakeCall", "HK_MakeCall2", "HK_Hangup"}.value(id);
    };
    QVERIFY(rig->start());
  }
  void cleanupTestCase() {
    dial.reset();
    rig.reset();
  }

  void init() {
    // The agent waits on the server too, whatever a test before dialled.
    rig->sim.hangup("4001");
    rig->sim.setAgentState("4001", 3);
    rig->clearRecords();
    boxes->clear();
    historyOpen = false;
    rig->state.dial = DialValues{};
    rig->state.settings = ConsoleSettings{};
    rig->state.login.ctiState = 3;
    Reg_WriteString(REG_ROOT + "\\OutboundCID", "LAST_TRY_CID", "02-777-8888");
    dial->closeDialInfo();
  }

  // Cancelled from waiting: 18, then 3 again; nothing dialled.
  void cancelFromWaiting() {
    rig->state.dial.lastDialNumber = QStringLiteral("0101112222");
    QString preset, shown;
    whenDialogOpen([&](TfrmMakeCall_MV36 *d) {
      preset = d->eCID->text();
      shown = d->eDialNum->text();
      d->reject();
    });
    rig->calls->bAgent_MakeCallClick();
    QCOMPARE(preset, QString("02-777-8888"));
    QCOMPARE(shown, QString("0101112222"));
    QCOMPARE(rig->sent(), (QStringList{CallRig::req(21200, "18"), CallRig::req(21200, "3")}));
    QCOMPARE(rig->state.login.ctiState, 3);
    QCOMPARE(rig->state.modeText, QString());  // the dialog's close cleared "MAKE_CALL"
    QVERIFY(!dial->dialDialogOpen());
  }

  // "OK": caller ID and number as digits, mode 4, outbound type 3, state 33;
  // the strip shows what was dialled beside the console.
  void dialFromWaiting() {
    rig->state.settings.dialInfoView = true;
    whenDialogOpen([&](TfrmMakeCall_MV36 *d) {
      d->eDialNum->setText(QStringLiteral("010-2222-3333"));
      d->bMakeCall->click();
    });
    rig->calls->bAgent_MakeCallClick();
    QCOMPARE(rig->sent(), (QStringList{CallRig::req(21200, "18"), CallRig::req(22100, "027778888"),
                                       CallRig::req(22200, "01022223333,4,1,3")}));
    QCOMPARE(rig->state.login.ctiState, 33);
    TfrmDialInfo_MV36 *strip = dial->dialInfo();
    QVERIFY(strip && strip->isVisible());
    QVERIFY(!dial->dialInfo2());
    QCOMPARE(strip->windowTitle(),
             QString("전화걸기 정보 >> 수신번호: 01022223333, 발신번호: 027778888"));
    QCOMPARE(strip->eDialNum->text(), QString("01022223333"));
    QCOMPARE(strip->eCID->text(), QString("027778888"));
    QVERIFY(!strip->eCID->isEnabled());
    // Console in the top third: just below it.
    QTRY_COMPARE(strip->pos(),
                 QPoint(console.frameGeometry().left(), console.frameGeometry().top() + 56));
  }

  // Dialling in a state that does not allow it.
  void dialRefusedByState() {
    rig->state.login.ctiState = 9;
    whenDialogOpen([&](TfrmMakeCall_MV36 *d) {
      d->eDialNum->setText(QStringLiteral("0212345678"));
      d->bMakeCall->click();
    });
    rig->calls->bAgent_MakeCallClick();
    QCOMPARE(rig->sent(), QStringList());
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().first().text, QString("현재 전화를 걸수 없는 상태입니다!123!"));
  }

  // With the history panel open the compact window is used, one for every call.
  void compactWindowReused() {
    historyOpen = true;
    dial->showDialInfo("전화걸기 정보 >> 수신번호: 1, 발신번호: 2", "1", "2");
    QPointer<TfrmDialInfo_2_MV36> first = dial->dialInfo2();
    QVERIFY(first && first->isVisible());
    first->close();
    QVERIFY(!first->isVisible());
    dial->showDialInfo("전화걸기 정보 >> 수신번호: 3, 발신번호: 4", "3", "4");
    QCOMPARE(dial->dialInfo2(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QString("전화걸기 정보 >> 수신번호: 3, 발신번호: 4"));
    QCOMPARE(first->eDialNum->text(), QString("3"));
    QVERIFY(first->eCID->isEnabled());
    QVERIFY(!dial->dialInfo() || !dial->dialInfo()->isVisible());  // the strip stays away
    // Console left of the first third of the screen: to its right.
    QTRY_COMPARE(first->pos(),
                 QPoint(console.frameGeometry().right() + 1, console.frameGeometry().top()));
    QTest::mouseClick(first->lbEsc, Qt::LeftButton);
    QVERIFY(!first->isVisible());
  }

  // Enter in the strip: refusals, nothing outside the idle states, the
  // number sent as typed.
  void stripRedial_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("talking") << 5 << "010-1234-5678"
                             << "0212345678"
                             << "" << QStringList{};
    QTest::newRow("waiting, dashes as typed")
        << 3 << "010-1234-5678"
        << "02-1234-5678"
        << ""
        << QStringList{CallRig::req(22100, "0212345678"),
                       CallRig::req(22200, "010-1234-5678,4,1,3")};
    QTest::newRow("rest") << 11 << "0311112222"
                          << "15881001"
                          << ""
                          << QStringList{CallRig::req(22100, "15881001"),
                                         CallRig::req(22200, "0311112222,4,1,3")};
    QTest::newRow("mobile caller ID")
        << 3 << "0311112222"
        << "01012345678"
        << "발신(CID) 번호는 사용할 수 없는 번호 입니다. 2!!   " << QStringList{};
    QTest::newRow("no number") << 3 << ""
                               << "0212345678" << MAKECALL_NO_NUMBER << QStringList{};
    QTest::newRow("no caller ID") << 3 << "0311112222"
                                  << "" << MAKECALL_NO_CID << QStringList{};
  }
  void stripRedial() {
    QFETCH(int, state);
    QFETCH(QString, number);
    QFETCH(QString, cid);
    QFETCH(QString, box);
    QFETCH(QStringList, sent);
    dial->showDialInfo("x", "0", "0");
    TfrmDialInfo_MV36 *strip = dial->dialInfo();
    rig->clearRecords();
    rig->state.login.ctiState = state;
    strip->eDialNum->setText(number);
    strip->eCID->setText(cid);
    QTest::keyClick(strip->eDialNum, Qt::Key_Return);
    QCOMPARE(rig->sent(), sent);
    if (box.isEmpty()) {
      QCOMPARE(boxes->boxes().size(), 0);
    } else {
      QCOMPARE(boxes->boxes().size(), 1);
      QCOMPARE(boxes->boxes().first().text, box);
      QCOMPARE(boxes->boxes().first().flags, 0x1030u);
      if (box.startsWith("발신(CID)")) QVERIFY(strip->eCID->text().isEmpty());
    }
    if (!sent.isEmpty()) {
      QCOMPARE(rig->state.dial.dialNumber, number);
      QCOMPARE(rig->state.dial.showNumber, number);
      QCOMPARE(rig->state.dial.lastDialNumber, number);
      QCOMPARE(Reg_ReadString(REG_ROOT + "\\OutboundCID", "LAST_TRY_CID"), cid);
    }
    QTest::keyClick(strip->eDialNum, Qt::Key_Escape);
    QVERIFY(!strip->isVisible());
  }

  // The call end closes both windows only with DIAL_INFO_VIEW_EXIT.
  void callEndClosesWindows_data() {
    QTest::addColumn<bool>("exitOption");
    QTest::newRow("Y") << true;
    QTest::newRow("N") << false;
  }
  void callEndClosesWindows() {
    QFETCH(bool, exitOption);
    historyOpen = true;
    dial->showDialInfo("a", "1", "2");
    historyOpen = false;
    dial->showDialInfo("b", "1", "2");
    rig->state.settings.dialInfoViewExit = exitOption;
    rig->calls->Hangup_fun();
    QCOMPARE(dial->dialInfo()->isVisible(), !exitOption);
    QCOMPARE(dial->dialInfo2()->isVisible(), !exitOption);
  }

  // HK_MakeCall opens the dialog; HK_MakeCall2 while it is open sends it
  // 101424, which takes the clipboard's number again.
  void dialHotKeys() {
    rig->state.settings.dialOption = 1;
    QGuiApplication::clipboard()->setText(QStringLiteral("문의 010-3333-4444"));
    QString first, again;
    whenDialogOpen([&](TfrmMakeCall_MV36 *d) {
      first = d->eDialNum->text();
      QGuiApplication::clipboard()->setText(QStringLiteral("02-9876-5432"));
      rig->dispatch->OnHotKey(QStringLiteral("HK_MakeCall2"));
      again = d->eDialNum->text();
      rig->dispatch->OnHotKey(QStringLiteral("HK_MakeCall"));  // open: no second dialog
      d->reject();
    });
    rig->dispatch->OnHotKey(QStringLiteral("HK_MakeCall"));
    QCOMPARE(first, QString("01033334444"));
    QCOMPARE(again, QString("0298765432"));
    QCOMPARE(rig->frontCount, 2);
    QCOMPARE(rig->sent(), (QStringList{CallRig::req(21200, "18"), CallRig::req(21200, "3")}));
  }

  // Through the window procedure: Ctrl+Alt+Win+Enter opens the dial dialog;
  // while it runs Ctrl+Alt+Z reaches it at once (101424 takes the
  // clipboard's number again) and F8 hangs up at once, not after it closes.
  void hotKeysReachTheOpenDialDialog() {
    const auto hotKey = [this](int id) { rig->dispatch->WndProc(Message{WM_HOTKEY, WPARAM(id)}); };
    rig->state.settings.dialOption = 1;
    rig->state.hangupHandled = false;
    const int front = rig->frontCount;
    QGuiApplication::clipboard()->setText(QStringLiteral("문의 010-3333-4444"));
    QString first, again;
    QStringList sentInside;
    int pendingInside = -1;
    whenDialogOpen([&](TfrmMakeCall_MV36 *d) {
      first = d->eDialNum->text();
      QGuiApplication::clipboard()->setText(QStringLiteral("02-9876-5432"));
      hotKey(2);
      again = d->eDialNum->text();
      hotKey(3);
      hotKey(1);  // open already: no second dialog
      sentInside = rig->sent();
      pendingInside = rig->dispatch->pendingMessages();
      d->reject();
    });
    hotKey(1);
    QCOMPARE(first, QString("01033334444"));
    QCOMPARE(again, QString("0298765432"));
    QCOMPARE(sentInside, (QStringList{CallRig::req(21200, "18"), CallRig::req(21300)}));
    QCOMPARE(pendingInside, 0);
    QCOMPARE(rig->frontCount, front + 2);
    QCOMPARE(rig->sent(), (QStringList{CallRig::req(21200, "18"), CallRig::req(21300),
                                       CallRig::req(21200, "3")}));
  }

  // Screenshots for the README.
  void screenshots() {
    const QString out = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (out.isEmpty()) QSKIP("QV_SCREENSHOT_DIR not set");
    dial->showDialInfo("전화걸기 정보 >> 수신번호: 01022223333, 발신번호: 15881001",
                       "010-2222-3333", "15881001");
    historyOpen = true;
    dial->showDialInfo("전화걸기 정보 >> 수신번호: 01022223333, 발신번호: 15881001",
                       "010-2222-3333", "15881001");
    QVERIFY(QTest::qWaitForWindowExposed(dial->dialInfo()));
    QVERIFY(QTest::qWaitForWindowExposed(dial->dialInfo2()));
    QVERIFY(dial->dialInfo()->grab().save(out + "/dialinfo.png"));
    QVERIFY(dial->dialInfo2()->grab().save(out + "/dialinfo2.png"));
  }
};

QTEST_MAIN(TestConsoleDial)
#include "tst_console_dial.moc"
