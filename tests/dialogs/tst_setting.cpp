// The settings dialog: every option loaded from the console's memory, each
// save's registry writes and in-memory options, the dependent boxes, the
// position option, the popup-position reset, the sound test, the programs it
// starts; and the console's one instance.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "common/uUtil.h"
#include "console/uMain.h"
#include "dialogs/uBell_Test.h"
#include "dialogs/uPrg_LogView.h"
#include "dialogs/uSetting.h"
#include "platform/registry.h"
#include "platform/widgets/HotSpotImage.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using registry::Root;

namespace {

const QString KEY = "SOFTWARE\\RX730\\CTI Agent_OCX";

QString regText(const QString &sub, const QString &name) {
  const auto v = registry::read(Root::CurrentUser, KEY + "\\" + sub, name);
  return v && v->type == registry::Type::String ? v->text : QStringLiteral("<none>");
}

// The yes/no options of the general page, in the order "확 인" writes them.
struct YesNoOption {
  const char *box;
  const char *value;
  bool ConsoleSettings::*option;
};
const YesNoOption GENERAL[] = {
    {"cbDialInfoView", "DIAL_INFO_VIEW", &ConsoleSettings::dialInfoView},
    {"cbDialInfoView_AutoExit", "DIAL_INFO_VIEW_EXIT", &ConsoleSettings::dialInfoViewExit},
    {"cbCallPopup_YN", "CALL_POPUP_YN", &ConsoleSettings::callPopup},
    {"cbCallPopup_Auto_Close", "CALL_POPUP_AUTO_CLOSE", &ConsoleSettings::callPopupAutoClose},
    {"cbCallLog_Divide", "CALL_LOG_DIV", &ConsoleSettings::callLogSeparate},
    {"cbPersonCallServer", "PERSON_CALL_SERVER", &ConsoleSettings::personCallServer},
    {"cbAuto_Hangup", "AUTO_HANGUP", &ConsoleSettings::autoHangup},
    {"cbBusyQueue_YN", "BUSY_QUEUE_YN", &ConsoleSettings::busyQueue},
    {"cbWaitCall_Auto_Display", "WaitCall_Auto_Display", &ConsoleSettings::waitCallAutoDisplay},
    {"cbWaitCall_Auto_Display__Busy", "WaitCall_Auto_Display__Busy",
     &ConsoleSettings::waitCallAutoDisplayBusy},
    {"cbWork_State", "Work_State", &ConsoleSettings::workState},
};
const YesNoOption HOTKEYS[] = {
    {"cbWait_F6", "F6", &ConsoleSettings::hotKeyF6},
    {"cbWork_F7", "F7", &ConsoleSettings::hotKeyF7},
    {"cbWork_F8", "F8", &ConsoleSettings::hotKeyF8},
    {"cbDial_Use", "Dial", &ConsoleSettings::hotKeyDial},
};

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSetting : public QObject {
  Q_OBJECT

  ConsoleState m_state;
  std::unique_ptr<test::MsgBoxRecorder> m_boxes;
  QStringList m_loaded;  // files handed to the console's player
  QPoint m_consolePos;   // left, top
  int m_callServers = 0, m_infos = 0;
  QString m_app;  // application folder with the fake programs

  QPointer<TfrmSetting_MV36> make() {
    SettingHooks h;
    h.consolePosition = [this] { return m_consolePos; };
    h.loadQueueAlarm = [this](const QString &f) { m_loaded << f; };
    // The console's login sequence keeps the flag; here the test does.
    h.queueAlarmFound = [this](bool exists) { m_state.queueAlarmFileExists = exists; };
    h.infoBox = [this] { ++m_infos; };
    h.callServer = [this] { ++m_callServers; };
    auto *d = new TfrmSetting_MV36(m_state, std::move(h));
    d->show();
    return d;
  }
  template <class T>
  static T *child(QWidget *d, const char *name) {
    T *w = d->findChild<T *>(QLatin1String(name));
    if (!w) qWarning("no child %s", name);
    return w;
  }
  static void closeGone(QPointer<TfrmSetting_MV36> &d) {
    // Every save and program button closes the dialog, which frees itself.
    QTRY_VERIFY(d.isNull());
  }

  template <class T>
  static QList<QPointer<T>> topLevels() {
    QList<QPointer<T>> found;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *t = qobject_cast<T *>(w)) found << t;
    return found;
  }

 private slots:
  void initTestCase() {
    test::isolate();
    m_app = test::scratchRoot() + "/app";
    QDir().mkpath(m_app);
    for (const QString &name : {REMOTE_PROGRAM, FAQ_PROGRAM}) {
      QFile::remove(m_app + "/" + name);
      QVERIFY(QFile::copy(QStringLiteral(QV_FAKE_PROGRAM), m_app + "/" + name));
    }
    qputenv("QV_ARGV_ECHO_EXIT", "1");
  }
  void init() {
    registry::deleteKey(Root::CurrentUser, "SOFTWARE\\RX730");
    m_state.settings = ConsoleSettings();
    m_state.settings.version = "1.12";
    m_state.form.appFolder = m_app;
    m_state.queueAlarmFileExists = false;
    m_boxes = std::make_unique<test::MsgBoxRecorder>();
    m_loaded.clear();
    m_consolePos = QPoint(111, 222);
    m_callServers = m_infos = 0;
  }
  void cleanup() {
    qDeleteAll(topLevels<TfrmSetting_MV36>());
    qDeleteAll(topLevels<TfrmBell_Test>());
    qDeleteAll(topLevels<TfrmPrg_LogView>());
    m_boxes.reset();
  }

  void layoutAndTexts() {
    auto d = make();
    QCOMPARE(d->size(), QSize(425, 580));
    QCOMPARE(d->windowTitle(), QStringLiteral("환경 설정 - v1.12"));
    QCOMPARE(d->Label1->text(), QStringLiteral("v1.12"));
    // A new user has no stored version: the program's own, never "v" alone.
    QCOMPARE(Setting_VersionText(QString()), QStringLiteral(QV_PROGRAM_VERSION));
    QCOMPARE(Setting_VersionText(QStringLiteral("Error")), QStringLiteral(QV_PROGRAM_VERSION));
    QCOMPARE(Setting_VersionText(QStringLiteral("2.0")), QStringLiteral("2.0"));
    QVERIFY(!QStringLiteral(QV_PROGRAM_VERSION).isEmpty());
    {
      m_state.settings.version.clear();
      auto fresh = make();
      QCOMPARE(fresh->windowTitle(), QStringLiteral("환경 설정 - v" QV_PROGRAM_VERSION));
      QCOMPARE(fresh->Label1->text(), QStringLiteral("v" QV_PROGRAM_VERSION));
      fresh->close();
      m_state.settings.version = "1.12";
    }
    QCOMPARE(d->PageControl1->count(), 4);
    QCOMPARE(d->PageControl1->tabText(0), QStringLiteral("   일반 설정  "));
    QCOMPARE(d->PageControl1->tabText(1), QStringLiteral("  단축키(핫키)   "));
    QCOMPARE(d->PageControl1->tabText(2), QStringLiteral(" 벨소리   "));
    QCOMPARE(d->PageControl1->tabText(3), QStringLiteral(" 상담원 상태  "));
    QCOMPARE(d->PageControl1->currentIndex(), 0);
    // The agent sees these; the hidden ones stay hidden.
    for (const char *name :
         {"cbCallPopup_YN", "cbCallPopup_Auto_Close", "cbRingPopup", "cbWaitCall_Auto_Display",
          "cbWaitCall_Auto_Display__Busy", "cbWork_State", "cbBusyQueue_YN"})
      QVERIFY2(child<QCheckBox>(d, name)->isVisibleTo(d), name);
    for (const char *name : {"cbDialInfoView", "cbDialInfoView_AutoExit", "cbCallLog_Divide",
                             "cbPersonCallServer", "cbAuto_Hangup", "cbCallPopup_Wink"})
      QVERIFY2(!child<QCheckBox>(d, name)->isVisibleTo(d), name);
    QVERIFY(!d->gbCallServer->isVisibleTo(d));
    QVERIFY(!d->gbDial->isVisibleTo(d));
    QCOMPARE(d->eCallServer_Auto_Timer->text(), QStringLiteral("1.5"));
    QVERIFY(!d->bPlayStop->isVisibleTo(d));
    // "콜서버" only with the personal call-server option.
    QVERIFY(!d->bCallServer->isVisibleTo(d));
    d->close();
    m_state.settings.personCallServer = true;
    auto d2 = make();
    QVERIFY(d2->bCallServer->isVisibleTo(d2));
  }

  // Each box shows its option as it stands in the console's memory.
  void loadsTheConsolesOptions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hotKey");
    for (int i = 0; i < int(std::size(GENERAL)); ++i) QTest::newRow(GENERAL[i].value) << i << false;
    for (int i = 0; i < int(std::size(HOTKEYS)); ++i) QTest::newRow(HOTKEYS[i].value) << i << true;
  }
  void loadsTheConsolesOptions() {
    QFETCH(int, index);
    QFETCH(bool, hotKey);
    const YesNoOption &o = hotKey ? HOTKEYS[index] : GENERAL[index];
    for (bool on : {true, false}) {
      // Every other option the opposite way, so a box reading the wrong one shows.
      for (const auto &other : GENERAL) m_state.settings.*other.option = !on;
      for (const auto &other : HOTKEYS) m_state.settings.*other.option = !on;
      m_state.settings.*o.option = on;
      auto d = make();
      QCOMPARE(child<QCheckBox>(d, o.box)->isChecked(), on);
      delete d;
    }
  }

  void loadsBellAgentStatusAndDialOption() {
    m_state.settings.queueAlarmRing = true;
    m_state.settings.queueAlarmFile = "/x/bell.wav";
    m_state.settings.agentStatusCol = 6;
    m_state.settings.agentStatusRow = 3;
    m_state.settings.dialOption = 2;
    auto d = make();
    QVERIFY(d->cbSound_Check->isChecked());
    QCOMPARE(d->eSoundFile->text(), QStringLiteral("/x/bell.wav"));
    QVERIFY(d->gbBell->isEnabled());
    QCOMPARE(d->cbAgentStatus_Col->currentText(), QStringLiteral("6"));
    QCOMPARE(d->cbAgentStatus_Row->currentText(), QStringLiteral("3"));
    QVERIFY(d->rbDial_Poistion->isChecked());
    delete d;

    m_state.settings.queueAlarmRing = false;
    m_state.settings.dialOption = 7;  // anything but 1 and 2 selects "hotkey only"
    d = make();
    QVERIFY(!d->cbSound_Check->isChecked());
    QVERIFY(!d->gbBell->isEnabled());
    QVERIFY(!d->eSoundFile->isEnabled());
    QVERIFY(!d->bFileSearch->isEnabled());
    QVERIFY(d->rbDial_Only->isChecked());
    d->cbSound_Check->click();
    QVERIFY(d->gbBell->isEnabled() && d->eSoundFile->isEnabled() && d->bFileSearch->isEnabled());
  }

  // "확 인" writes every general option and sets it in memory, whatever the pattern.
  void generalSaveWritesAndApplies_data() {
    QTest::addColumn<int>("parity");
    QTest::newRow("even on") << 0;
    QTest::newRow("odd on") << 1;
  }
  void generalSaveWritesAndApplies() {
    QFETCH(int, parity);
    m_state.settings.callPopupWink = true;
    auto d = make();
    for (int i = 0; i < int(std::size(GENERAL)); ++i) {
      child<QCheckBox>(d, GENERAL[i].box)->setChecked(i % 2 == parity);
      m_state.settings.*GENERAL[i].option = i % 2 != parity;  // memory the other way
    }
    d->bOK->click();
    for (int i = 0; i < int(std::size(GENERAL)); ++i) {
      const bool on = i % 2 == parity;
      QCOMPARE(regText("LoginInfo", GENERAL[i].value), on ? QString("Y") : QString("N"));
      QCOMPARE(m_state.settings.*GENERAL[i].option, on);
    }
    // The blink box is never loaded: every save turns the option off.
    QCOMPARE(regText("LoginInfo", "CALL_POPUP_WINK"), QStringLiteral("N"));
    QVERIFY(!m_state.settings.callPopupWink);
    // The hidden call-server group is checked, not stored.
    QCOMPARE(regText("LoginInfo", "AUTO_CALL_SERVER_TIMER"), QStringLiteral("<none>"));
    // Without the ring-popup box the popup's position option stays.
    QCOMPARE(regText("Location", "ScreenOption"), QStringLiteral("<none>"));
    QVERIFY(m_boxes->boxes().isEmpty());
    closeGone(d);
  }

  void ringPopupBoxResetsThePopupPosition() {
    auto d = make();
    QVERIFY(!d->cbRingPopup->isChecked());  // always unchecked when opened
    d->cbRingPopup->click();
    d->bOK->click();
    QCOMPARE(regText("Location", "ScreenOption"), QStringLiteral("1"));
  }

  void dependentBoxes() {
    m_state.settings.callPopup = true;
    m_state.settings.callPopupAutoClose = true;
    auto d = make();
    // Unchecking the popup unchecks its auto-close box; checking it again does not check it.
    d->cbCallPopup_YN->click();
    QVERIFY(!d->cbCallPopup_YN->isChecked());
    QVERIFY(!d->cbCallPopup_Auto_Close->isChecked());
    d->cbCallPopup_YN->click();
    QVERIFY(!d->cbCallPopup_Auto_Close->isChecked());
    // The hot-key boxes share that handler: with the popup off they clear auto-close too.
    d->cbCallPopup_YN->click();
    d->cbCallPopup_Auto_Close->setChecked(true);
    d->cbWait_F6->click();
    QVERIFY(!d->cbCallPopup_Auto_Close->isChecked());

    // Checking "not while busy" checks its parent; unchecking the parent clears it.
    QVERIFY(!d->cbWaitCall_Auto_Display->isChecked());
    d->cbWaitCall_Auto_Display__Busy->setChecked(false);
    d->cbWaitCall_Auto_Display__Busy->click();
    QVERIFY(d->cbWaitCall_Auto_Display__Busy->isChecked());
    QVERIFY(d->cbWaitCall_Auto_Display->isChecked());
    d->cbWaitCall_Auto_Display->click();
    QVERIFY(!d->cbWaitCall_Auto_Display->isChecked());
    QVERIFY(!d->cbWaitCall_Auto_Display__Busy->isChecked());
    // Unchecking the child leaves the parent alone.
    d->cbWaitCall_Auto_Display->click();
    d->cbWaitCall_Auto_Display__Busy->setChecked(true);
    d->cbWaitCall_Auto_Display__Busy->click();
    QVERIFY(d->cbWaitCall_Auto_Display->isChecked());
    // Nothing of this is saved or applied before "확 인".
    QVERIFY(m_state.settings.callPopup);
    QCOMPARE(regText("LoginInfo", "CALL_POPUP_YN"), QStringLiteral("<none>"));
  }

  void agentStatusSave_data() {
    QTest::addColumn<QString>("col");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("colUsed");
    QTest::addColumn<int>("rowUsed");
    QTest::newRow("numbers") << "6"
                             << "3" << 6 << 3;
    QTest::newRow("x and x") << "x"
                             << "x" << 5 << 2;
    QTest::newRow("empty column, typed row") << ""
                                             << "4" << 5 << 4;
    QTest::newRow("typed beyond the items") << " 8"
                                            << "7" << 8 << 7;
  }
  void agentStatusSave() {
    QFETCH(QString, col);
    QFETCH(QString, row);
    QFETCH(int, colUsed);
    QFETCH(int, rowUsed);
    m_state.settings.agentStatusCol = 4;
    m_state.settings.agentStatusRow = 1;
    auto d = make();
    d->PageControl1->setCurrentIndex(3);
    d->cbAgentStatus_Col->setCurrentText(col);
    d->cbAgentStatus_Row->setCurrentText(row);
    d->bAgentStatus_OK->click();
    // The texts as typed are stored; the console uses the numbers.
    QCOMPARE(regText("LoginInfo", "AgentStatus_Col"), col);
    QCOMPARE(regText("LoginInfo", "AgentStatus_Row"), row);
    QCOMPARE(m_state.settings.agentStatusCol, colUsed);
    QCOMPARE(m_state.settings.agentStatusRow, rowUsed);
    closeGone(d);
  }

  void bellSave() {
    const QString wav = test::scratchRoot() + "/bell.wav";
    QVERIFY(test::writeToneWav(wav, 200));
    registry::writeString(Root::CurrentUser, KEY + "\\SoundFile", "QUEUE_ALARM_RING_FILE",
                          "/old/ring.wav");
    m_state.settings.queueAlarmFile = "/old/ring.wav";

    // Sound on: file stored, loaded into the console's player, present flag set.
    auto d = make();
    d->cbSound_Check->click();
    d->eSoundFile->setText(wav);
    d->bBell_Save->click();
    QCOMPARE(regText("SoundFile", "QUEUE_ALARM_RING_YN"), QStringLiteral("Y"));
    QCOMPARE(regText("SoundFile", "QUEUE_ALARM_RING_FILE"), wav);
    QVERIFY(m_state.settings.queueAlarmRing);
    QCOMPARE(m_state.settings.queueAlarmFile, wav);
    QCOMPARE(m_loaded, QStringList{wav});
    QVERIFY(m_state.queueAlarmFileExists);
    closeGone(d);

    // A file that does not exist is stored all the same; the flag says it is missing.
    d = make();
    d->eSoundFile->setText("/nowhere/gone.wav");
    d->bBell_Save->click();
    QCOMPARE(regText("SoundFile", "QUEUE_ALARM_RING_FILE"), QStringLiteral("/nowhere/gone.wav"));
    QVERIFY(!m_state.queueAlarmFileExists);
    closeGone(d);

    // Sound off: "N", and the stored file name stays as it was.
    m_loaded.clear();
    d = make();
    QVERIFY(d->cbSound_Check->isChecked());
    d->cbSound_Check->click();
    d->eSoundFile->setText("/other/file.wav");
    d->bBell_Save->click();
    QCOMPARE(regText("SoundFile", "QUEUE_ALARM_RING_YN"), QStringLiteral("N"));
    QCOMPARE(regText("SoundFile", "QUEUE_ALARM_RING_FILE"), QStringLiteral("/nowhere/gone.wav"));
    QVERIFY(!m_state.settings.queueAlarmRing);
    QCOMPARE(m_state.settings.queueAlarmFile, QStringLiteral("/nowhere/gone.wav"));
    QVERIFY(m_loaded.isEmpty());
    closeGone(d);
  }

  void positionOption() {
    // "현재 위치" stores the console's top in MainX and its left in MainY (DWORDs).
    auto d = make();
    QVERIFY(d->rbCenter->isChecked());  // no MainOption yet
    d->rbUser->click();
    d->bOK->click();
    const auto x = registry::read(Root::CurrentUser, KEY + "\\Location", "MainX");
    const auto y = registry::read(Root::CurrentUser, KEY + "\\Location", "MainY");
    QVERIFY(x && y);
    QCOMPARE(x->type, registry::Type::Dword);
    QCOMPARE(y->type, registry::Type::Dword);
    QCOMPARE(int(x->dword), 222);  // top
    QCOMPARE(int(y->dword), 111);  // left
    QCOMPARE(regText("Location", "MainOption"), QStringLiteral("2"));
    closeGone(d);

    // Read back when the dialog opens.
    d = make();
    QVERIFY(d->rbUser->isChecked());
    // "화면 가운데" stores "1" and leaves the coordinates alone.
    m_consolePos = QPoint(5, 6);
    d->rbCenter->click();
    d->bOK->click();
    QCOMPARE(regText("Location", "MainOption"), QStringLiteral("1"));
    QCOMPARE(int(registry::read(Root::CurrentUser, KEY + "\\Location", "MainX")->dword), 222);
    closeGone(d);

    // Any other stored text selects the centre.
    registry::writeString(Root::CurrentUser, KEY + "\\Location", "MainOption", "3");
    d = make();
    QVERIFY(d->rbCenter->isChecked());
  }

  void autoPopupTimer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");  // empty: saved
    QTest::newRow("below one") << "0.5"
                               << "자동 팝업 시간은 1초 이상으로 설정해 주십시요.!!!\r\n\r\n";
    QTest::newRow("zero") << "0"
                          << "자동 팝업 시간은 1초 이상으로 설정해 주십시요.!!!\r\n\r\n";
    QTest::newRow("not a number") << "1..5"
                                  << "'1..5' is not a valid floating point value";
    QTest::newRow("empty") << ""
                           << "'' is not a valid floating point value";
    QTest::newRow("one") << "1"
                         << "";
    QTest::newRow("design value") << "1.5"
                                  << "";
  }
  void autoPopupTimer() {
    QFETCH(QString, text);
    QFETCH(QString, box);
    auto d = make();
    d->eCallServer_Auto_Timer->setText(text);
    d->cbWork_State->setChecked(true);
    d->bOK->click();
    if (box.isEmpty()) {
      QVERIFY(m_boxes->boxes().isEmpty());
      QCOMPARE(regText("LoginInfo", "Work_State"), QStringLiteral("Y"));
      closeGone(d);
      return;
    }
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, box);
    // Refused: nothing stored, nothing applied, the dialog stays.
    QCOMPARE(regText("LoginInfo", "Work_State"), QStringLiteral("<none>"));
    QCOMPARE(regText("Location", "MainOption"), QStringLiteral("<none>"));
    QVERIFY(!m_state.settings.workState);
    QTest::qWait(20);
    QVERIFY(!d.isNull() && d->isVisible());
  }

  void timerTakesOnlyDigitsAndDots() {
    auto d = make();
    d->eCallServer_Auto_Timer->clear();
    QTest::keyClicks(d->eCallServer_Auto_Timer, "a2,b.-5 x");
    QCOMPARE(d->eCallServer_Auto_Timer->text(), QStringLiteral("2.5"));
    QTest::keyClick(d->eCallServer_Auto_Timer, Qt::Key_Backspace);
    QCOMPARE(d->eCallServer_Auto_Timer->text(), QStringLiteral("2."));
  }

  void hotKeySave() {
    m_state.settings.dialOption = 3;
    auto d = make();
    // The dial radio buttons act at once, before any save.
    d->rbDial_Copy->click();
    QCOMPARE(m_state.settings.dialOption, 1);
    d->rbDial_Poistion->click();
    QCOMPARE(m_state.settings.dialOption, 2);
    const bool pattern[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) child<QCheckBox>(d, HOTKEYS[i].box)->setChecked(pattern[i]);
    d->bHotKey_Save->click();
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(regText("HotKey", HOTKEYS[i].value), pattern[i] ? QString("Y") : QString("N"));
      QCOMPARE(m_state.settings.*HOTKEYS[i].option, pattern[i]);
    }
    QCOMPARE(regText("HotKey", "Dial_Option"), QStringLiteral("2"));
    QCOMPARE(m_boxes->boxes().size(), 1);
    const MsgBoxRequest b = m_boxes->boxes().first();
    QCOMPARE(b.text, QStringLiteral("단축키(핫키) 사용 유무 변경시 \r\n\r\n반드시 프로그램을 다시 "
                                    "시작해야 적용됩니다.!!!\r\n\r\n"));
    QCOMPARE(b.caption, QStringLiteral("안내"));
    QCOMPARE(b.flags, unsigned(MB_ICONINFORMATION | MB_SYSTEMMODAL));
    closeGone(d);

    // Closing without a save changes nothing but the dial option.
    d = make();
    d->rbDial_Only->click();
    d->cbWait_F6->setChecked(false);
    d->close();
    QCOMPARE(m_state.settings.dialOption, 3);
    QVERIFY(m_state.settings.hotKeyF6);
    QCOMPARE(regText("HotKey", "Dial_Option"), QStringLiteral("2"));
  }

  void personalCallServerRestartNotice() {
    auto d = make();
    d->cbPersonCallServer->click();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text,
             QStringLiteral("개인 콜서버 사용 유무 변경시 \r\n\r\n반드시 프로그램을 다시 시작해야 "
                            "적용됩니다.!!!\r\n\r\n"));
    QCOMPARE(m_boxes->boxes().first().caption, QStringLiteral("안내"));
    QVERIFY(d->isVisible());
  }

  void popupPositionReset() {
    auto d = make();
    d->bPopup_Init->click();
    for (const char *name : {"WaitCallOption", "MakeCallOption", "Exten_CallOption", "ScreenOption",
                             "Transfer_CallOption"})
      QCOMPARE(regText("Location", name), QStringLiteral("1"));
    QCOMPARE(m_boxes->boxes().size(), 1);
    const MsgBoxRequest b = m_boxes->boxes().first();
    QCOMPARE(b.text, QStringLiteral("모든 팝업창 위치를 초기화 했습니다!!!     \r\n\r\n"));
    QCOMPARE(b.caption, QStringLiteral("안내"));
    QCOMPARE(b.flags, unsigned(MB_ICONWARNING | MB_SYSTEMMODAL));
    QTest::qWait(20);
    QVERIFY(!d.isNull() && d->isVisible());  // stays open
  }

  void soundTest() {
    const QString hkcu = registry::rootFile(Root::CurrentUser);
    const QByteArray before = readAll(hkcu);
    m_state.settings.queueAlarmRing = true;
    auto d = make();
    d->PageControl1->setCurrentIndex(2);

    d->eSoundFile->setText(test::scratchRoot() + "/missing.wav");
    d->bFilePlay->click();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("벨소리 파일이 존재하지 않습니다..!!!"));
    QCOMPARE(m_boxes->boxes().first().caption, QStringLiteral("오류"));
    QVERIFY(!d->playing());
    QVERIFY(!d->bPlayStop->isVisible());
    m_boxes->clear();

    // A real tone: "듣기" plays and shows "Stop"; again stops and hides it.
    const QString wav = test::scratchRoot() + "/tone.wav";
    QVERIFY(test::writeToneWav(wav, 3000));
    d->eSoundFile->setText(wav);
    d->bFilePlay->click();
    QVERIFY(d->playing());
    QVERIFY(d->bPlayStop->isVisible());
    QTRY_COMPARE(d->player()->playbackState(), QMediaPlayer::PlayingState);
    d->bFilePlay->click();
    QVERIFY(!d->playing());
    QVERIFY(!d->bPlayStop->isVisible());
    QCOMPARE(d->player()->playbackState(), QMediaPlayer::StoppedState);
    // "Stop" stops as well.
    d->bFilePlay->click();
    QVERIFY(d->bPlayStop->isVisible());
    d->bPlayStop->click();
    QVERIFY(!d->playing());
    QVERIFY(!d->bPlayStop->isVisible());
    QCOMPARE(d->player()->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(m_boxes->boxes().isEmpty());

    // A file the player cannot play.
    const QString bad = test::scratchRoot() + "/bad.wav";
    {
      QFile f(bad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4096, 'z'));
    }
    d->eSoundFile->setText(bad);
    d->bFilePlay->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->boxes().size(), 1, 10000);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("지원하지 않는 음원 파일입니다!!"));
    QCOMPARE(m_boxes->boxes().first().caption, QStringLiteral("오류"));
    QVERIFY(!d->playing());
    QVERIFY(!d->bPlayStop->isVisible());

    // The sound test saves nothing.
    QCOMPARE(readAll(hkcu), before);
    QVERIFY(!d.isNull() && d->isVisible());
  }

  void soundFileChoice() {
    m_state.settings.queueAlarmRing = true;
    auto d = make();
    QString askedIn;
    d->chooseSoundFile = [&](const QString &folder) {
      askedIn = folder;
      return m_app + "/chosen.mp3";
    };
    d->bFileSearch->click();
    QCOMPARE(askedIn, m_app);  // starts in the application folder
    QCOMPARE(d->eSoundFile->text(), m_app + "/chosen.mp3");
    // Cancelled: the text stays.
    d->chooseSoundFile = [](const QString &) { return QString(); };
    d->bFileSearch->click();
    QCOMPARE(d->eSoundFile->text(), m_app + "/chosen.mp3");
  }

  // The programs start from the application folder, each argument whole, no shell.
  void programsItStarts_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("argv");
    QTest::newRow("원격지원") << "bRemote" << QByteArray();
    QTest::newRow("자주하는 질문") << "AdvGlowButton1" << QByteArray("MV36_Agent\0", 11);
  }
  void programsItStarts() {
    QFETCH(QString, button);
    QFETCH(QByteArray, argv);
    const QString out = test::scratchRoot() + "/argv.out";
    QFile::remove(out);
    qputenv("QV_ARGV_ECHO_OUT", out.toUtf8());
    auto d = make();
    child<QPushButton>(d, button.toLatin1().constData())->click();
    QTRY_VERIFY(QFile::exists(out));
    QCOMPARE(readAll(out), argv);
    closeGone(d);
    qunsetenv("QV_ARGV_ECHO_OUT");
  }

  void otherButtonsAndHotSpots() {
    auto d = make();
    m_state.settings.queueAlarmFile = "/x/ring.wav";
    d->bBell_Test->click();
    closeGone(d);
    // A new bell test window with the console's sound file, every press.
    QCOMPARE(topLevels<TfrmBell_Test>().size(), 1);
    QCOMPARE(topLevels<TfrmBell_Test>().first()->eSoundFile->text(), QStringLiteral("/x/ring.wav"));
    QVERIFY(topLevels<TfrmBell_Test>().first()->isVisible());
    d = make();
    d->bBell_Test->click();
    closeGone(d);
    QCOMPARE(topLevels<TfrmBell_Test>().size(), 2);

    m_state.settings.personCallServer = true;
    d = make();
    d->bCallServer->click();
    QCOMPARE(m_callServers, 1);
    closeGone(d);

    // The background's hot spots: "Info" keeps the dialog, "LogView" and "종료" close it.
    d = make();
    auto spot = [&](const QString &hint) {
      const int i = d->HotSpotImage1->indexOfHint(hint);
      QVERIFY2(i >= 0, qPrintable(hint));
      QTest::mouseClick(d->HotSpotImage1, Qt::LeftButton, {},
                        d->HotSpotImage1->hotSpots().at(i).rect.center());
    };
    spot("Info");
    QCOMPARE(m_infos, 1);
    QVERIFY(!d.isNull() && d->isVisible());
    QVERIFY(topLevels<TfrmPrg_LogView>().isEmpty());
    spot("LogView");
    QCOMPARE(topLevels<TfrmPrg_LogView>().size(), 1);
    QVERIFY(topLevels<TfrmPrg_LogView>().first()->isVisible());
    closeGone(d);
    d = make();
    spot(QStringLiteral("종료"));
    closeGone(d);
    // None of these saves anything.
    QCOMPARE(regText("LoginInfo", "CALL_POPUP_YN"), QStringLiteral("<none>"));
  }

  // The console: one instance, shown again; a new one after close shows what was saved.
  void consoleHoldsOneInstance() {
    TfrmMain_MV36_Agent console;
    console.state().form.appFolder = m_app;
    QVERIFY(!console.settingDialog());
    console.bSettingClick();
    TfrmSetting_MV36 *first = console.settingDialog();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    first->showMinimized();
    // The tray's "설   정" opens the same one.
    QAction *pmSetting = console.findChild<QAction *>("pmSetting");
    QVERIFY(pmSetting);
    pmSetting->trigger();
    QCOMPARE(console.settingDialog(), first);
    QCOMPARE(console.findChildren<TfrmSetting_MV36 *>().size(), 1);

    // A save applies at once and closes; the next open is a new one with the saved values.
    first->cbAgentStatus_Col->setCurrentText("6");
    first->cbAgentStatus_Row->setCurrentText("4");
    first->bAgentStatus_OK->click();
    QTRY_VERIFY(!console.settingDialog());
    QCOMPARE(console.state().settings.agentStatusCol, 6);
    console.bSettingClick();
    TfrmSetting_MV36 *second = console.settingDialog();
    QVERIFY(second);
    QCOMPARE(second->cbAgentStatus_Col->currentText(), QStringLiteral("6"));
    QCOMPARE(second->cbAgentStatus_Row->currentText(), QStringLiteral("4"));
    // Re-reading the store gives the same (the console's next start).
    console.Reg_Read();
    QCOMPARE(console.state().settings.agentStatusRow, 4);
  }

  // Both entries of remote support start the one viewer beside the host.
  void remoteSupportEntriesStartTheSameProgram() {
    TfrmMain_MV36_Agent console;
    console.state().form.appFolder = m_app;
    const QString out = test::scratchRoot() + "/remote.out";
    QFile::remove(out);
    qputenv("QV_ARGV_ECHO_OUT", out.toUtf8());
    console.findChild<QAction *>("pmRemote")->trigger();
    QTRY_VERIFY(QFile::exists(out));
    QCOMPARE(readAll(out), QByteArray());
    qunsetenv("QV_ARGV_ECHO_OUT");
    // Nothing is started from the log folder.
    QVERIFY(!QFile::exists(Log_Folder() + "/Quorvane_Remote"));
  }

  // QV_SETTING_SHOT=<folder>: pictures of the four pages for the README.
  void pictures() {
    const QString folder = qEnvironmentVariable("QV_SETTING_SHOT");
    if (folder.isEmpty()) QSKIP("QV_SETTING_SHOT not set");
    m_state.settings.callPopup = true;
    m_state.settings.callPopupAutoClose = true;
    m_state.settings.waitCallAutoDisplay = true;
    m_state.settings.hotKeyF6 = m_state.settings.hotKeyF7 = true;
    m_state.settings.queueAlarmRing = true;
    m_state.settings.queueAlarmFile = "/home/agent/sounds/queue_alarm.wav";
    auto d = make();
    const char *names[] = {"general", "hotkeys", "bell", "agent-status"};
    for (int i = 0; i < 4; ++i) {
      d->PageControl1->setCurrentIndex(i);
      QTest::qWait(50);
      QVERIFY(d->grab().save(folder + "/setting-" + names[i] + ".png"));
    }
  }
};

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
