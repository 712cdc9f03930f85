// The console's settings table: every value's rule and default, and where the
// database password comes from.
#include <QtTest>

#include "console/Settings.h"
#include "platform/registry.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using registry::Root;

namespace {

// Maps a field name from a data row to the matching ConsoleSettings member, so one data-driven
// test can check any setting. A name not listed here ends the run through qFatal. Without that, a
// misspelt field column would be compared as an invalid QVariant instead of failing loudly.
QVariant settingField(const ConsoleSettings &s, const QString &f) {
  if (f == "version") return s.version;
  if (f == "debugMode") return s.debugMode;
  if (f == "autoUpdate") return s.autoUpdate;
  if (f == "queueAlarmRing") return s.queueAlarmRing;
  if (f == "queueAlarmFile") return s.queueAlarmFile;
  if (f == "dialInfoView") return s.dialInfoView;
  if (f == "dialInfoViewExit") return s.dialInfoViewExit;
  if (f == "callPopup") return s.callPopup;
  if (f == "callPopupAutoClose") return s.callPopupAutoClose;
  if (f == "personCallServer") return s.personCallServer;
  if (f == "autoCallServerTimer") return s.autoCallServerTimer;
  if (f == "busyQueue") return s.busyQueue;
  if (f == "waitCallAutoDisplay") return s.waitCallAutoDisplay;
  if (f == "waitCallAutoDisplayBusy") return s.waitCallAutoDisplayBusy;
  if (f == "workState") return s.workState;
  if (f == "makeCallOption") return s.makeCallOption;
  if (f == "agentStatusRow") return s.agentStatusRow;
  if (f == "agentStatusCol") return s.agentStatusCol;
  if (f == "hotKeyF6") return s.hotKeyF6;
  if (f == "hotKeyF7") return s.hotKeyF7;
  if (f == "hotKeyF8") return s.hotKeyF8;
  if (f == "hotKeyDial") return s.hotKeyDial;
  if (f == "dialOption") return s.dialOption;
  if (f == "lastTryCid") return s.lastTryCid;
  qFatal("unknown field %s", qPrintable(f));
}

}  // namespace

// Each test function, and each data row, starts with no stored settings. readConsoleSettings and
// readDbAccount therefore see only what that row writes.
class TestConsoleSettings : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { test::isolate(); }
  // Runs before every test function and every data row. Both roots are cleared because the
  // ordinary values go under CurrentUser, while dbPassword also writes under LocalMachine. Without
  // this, a value from one row would leak into the next.
  void init() {
    registry::deleteKey(Root::CurrentUser, "SOFTWARE\\RX730");
    registry::deleteKey(Root::LocalMachine, "SOFTWARE\\RX730");
  }

  // With nothing stored, every field takes its built-in default. Flags that are on unless "N"
  // (autoUpdate, waitCallAutoDisplayBusy) start true. Flags that need an exact "Y" start false.
  void allMissingGivesDefaults() {
    const ConsoleSettings s = readConsoleSettings();
    QCOMPARE(s.debugMode, false);
    QCOMPARE(s.autoUpdate, true);
    QCOMPARE(s.callPopup, false);
    QCOMPARE(s.personCallServer, false);
    QCOMPARE(s.waitCallAutoDisplayBusy, true);
    // The timer is in seconds and is compared exactly as the double 1.5.
    QCOMPARE(s.autoCallServerTimer, 1.5);
    QCOMPARE(s.makeCallOption, 1);
    QCOMPARE(s.agentStatusRow, 2);
    QCOMPARE(s.agentStatusCol, 5);
    QCOMPARE(s.dialOption, 3);
    QCOMPARE(s.hotKeyF6, false);
    QCOMPARE(s.callPopupWink, false);
    // A missing text value reads as empty. A text stored as a DWORD reads differently (see the
    // "version dword" row).
    QVERIFY(s.version.isEmpty());
    QVERIFY(s.lastTryCid.isEmpty());
  }

  // One stored value (kind "missing", "string" or "dword") against one flag.
  void valueRules_data() {
    // subkey is the key below REG_KEY, and empty means REG_KEY itself. name is the value name, and
    // kind selects how stored is written. field names the member for settingField, and expected is
    // compared with it.
    QTest::addColumn<QString>("subkey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Turns the C-string literals into QStrings so each row fits one call. The expected QVariant
    // takes its type from the literal: bool, int, double or QString.
    auto row = [](const char *tag, const char *sub, const char *name, const char *kind,
                  const QString &stored, const char *f, const QVariant &exp) {
      QTest::newRow(tag) << QString(sub) << QString(name) << QString(kind) << stored << QString(f)
                         << exp;
    };
    // Only the exact "Y" means yes.
    row("debug Y", "", "Debug_Mode", "string", "Y", "debugMode", true);
    // Lower case "y", "Yes" and a leading blank all miss the exact match, so the flag stays false.
    row("debug y", "", "Debug_Mode", "string", "y", "debugMode", false);
    row("debug Yes", "", "Debug_Mode", "string", "Yes", "debugMode", false);
    row("debug ' Y'", "", "Debug_Mode", "string", " Y", "debugMode", false);
    // Debug_Mode written as the DWORD 1 is not read as text, so it counts as absent and gives
    // false.
    row("debug dword", "", "Debug_Mode", "dword", "1", "debugMode", false);
    // The same exact-"Y" rule holds under the LoginInfo key, so "YES" below is false as well.
    row("popup Y", "LoginInfo", "CALL_POPUP_YN", "string", "Y", "callPopup", true);
    row("popup YES", "LoginInfo", "CALL_POPUP_YN", "string", "YES", "callPopup", false);
    row("popup close Y", "LoginInfo", "CALL_POPUP_AUTO_CLOSE", "string", "Y", "callPopupAutoClose",
        true);
    row("alarm Y", "SoundFile", "QUEUE_ALARM_RING_YN", "string", "Y", "queueAlarmRing", true);
    row("dial info Y", "LoginInfo", "DIAL_INFO_VIEW", "string", "Y", "dialInfoView", true);
    row("dial info exit N", "LoginInfo", "DIAL_INFO_VIEW_EXIT", "string", "N", "dialInfoViewExit",
        false);
    row("call server Y", "LoginInfo", "PERSON_CALL_SERVER", "string", "Y", "personCallServer",
        true);
    row("busy queue Y", "LoginInfo", "BUSY_QUEUE_YN", "string", "Y", "busyQueue", true);
    row("wait display Y", "LoginInfo", "WaitCall_Auto_Display", "string", "Y",
        "waitCallAutoDisplay", true);
    // Work_State follows the same rule: "y" is not "Y".
    row("work state y", "LoginInfo", "Work_State", "string", "y", "workState", false);
    row("F6 Y", "HotKey", "F6", "string", "Y", "hotKeyF6", true);
    row("F7 Y", "HotKey", "F7", "string", "Y", "hotKeyF7", true);
    row("F8 N", "HotKey", "F8", "string", "N", "hotKeyF8", false);
    row("Dial Y", "HotKey", "Dial", "string", "Y", "hotKeyDial", true);
    // On unless "N".
    row("autoupdate N", "", "AutoUpdate", "string", "N", "autoUpdate", false);
    // Only the exact "N" turns autoUpdate off. "n", an empty string and a DWORD 0 all leave it on.
    row("autoupdate n", "", "AutoUpdate", "string", "n", "autoUpdate", true);
    row("autoupdate empty", "", "AutoUpdate", "string", "", "autoUpdate", true);
    // Written as a DWORD, so it is not read as text and the default true remains.
    row("autoupdate dword", "", "AutoUpdate", "dword", "0", "autoUpdate", true);
    row("busy display N", "LoginInfo", "WaitCall_Auto_Display__Busy", "string", "N",
        "waitCallAutoDisplayBusy", false);
    // "No" is not "N", so the busy display stays on.
    row("busy display No", "LoginInfo", "WaitCall_Auto_Display__Busy", "string", "No",
        "waitCallAutoDisplayBusy", true);
    // The integer value.
    row("makecall dword 2", "LoginInfo", "MakeCall_Option", "dword", "2", "makeCallOption", 2);
    // A stored DWORD is taken as is, even 0, rather than falling back to the default 1.
    row("makecall dword 0", "LoginInfo", "MakeCall_Option", "dword", "0", "makeCallOption", 0);
    // MakeCall_Option written as the text "2" is not read, so the default 1 comes back.
    row("makecall string", "LoginInfo", "MakeCall_Option", "string", "2", "makeCallOption", 1);
    // Board size: number or default.
    row("row empty", "LoginInfo", "AgentStatus_Row", "string", "", "agentStatusRow", 2);
    row("row x", "LoginInfo", "AgentStatus_Row", "string", "x", "agentStatusRow", 2);
    row("row 4", "LoginInfo", "AgentStatus_Row", "string", "4", "agentStatusRow", 4);
    // A DWORD 4 is ignored, because the row count is parsed only from a text value.
    row("row dword", "LoginInfo", "AgentStatus_Row", "dword", "4", "agentStatusRow", 2);
    row("col x", "LoginInfo", "AgentStatus_Col", "string", "x", "agentStatusCol", 5);
    // "3a" is only partly numeric and counts as no number, so the column count stays 5.
    row("col 3a", "LoginInfo", "AgentStatus_Col", "string", "3a", "agentStatusCol", 5);
    row("col 8", "LoginInfo", "AgentStatus_Col", "string", "8", "agentStatusCol", 8);
    // Dial option: 1, 2, anything else 3.
    row("dial 1", "HotKey", "Dial_Option", "string", "1", "dialOption", 1);
    row("dial 2", "HotKey", "Dial_Option", "string", "2", "dialOption", 2);
    // Any value other than "1" or "2" gives 3, including empty text and a DWORD.
    row("dial 7", "HotKey", "Dial_Option", "string", "7", "dialOption", 3);
    row("dial empty", "HotKey", "Dial_Option", "string", "", "dialOption", 3);
    row("dial dword", "HotKey", "Dial_Option", "dword", "1", "dialOption", 3);
    // Seconds of the call-server timer.
    row("timer empty", "LoginInfo", "AUTO_CALL_SERVER_TIMER", "string", "", "autoCallServerTimer",
        1.5);
    // The text is parsed as a decimal, so "2.5" gives 2.5 seconds. "fast" is not a number and
    // gives 1.5.
    row("timer 2.5", "LoginInfo", "AUTO_CALL_SERVER_TIMER", "string", "2.5", "autoCallServerTimer",
        2.5);
    row("timer odd", "LoginInfo", "AUTO_CALL_SERVER_TIMER", "string", "fast", "autoCallServerTimer",
        1.5);
    // Texts as stored.
    row("alarm file", "SoundFile", "QUEUE_ALARM_RING_FILE", "string", "/snd/알람.wav",
        "queueAlarmFile", QString("/snd/알람.wav"));
    row("last cid", "OutboundCID", "LAST_TRY_CID", "string", "0212345678", "lastTryCid",
        QString("0212345678"));
    row("version", "", "Version", "string", "1.12", "version", QString("1.12"));
    // A Version value stored as a DWORD reads as the text "Error", not as empty the way a missing
    // value does.
    row("version dword", "", "Version", "dword", "7", "version", QString("Error"));
  }

  void valueRules() {
    QFETCH(QString, subkey);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // For example, subkey "HotKey" gives REG_KEY + "\\HotKey". Every row writes under CurrentUser.
    const QString key = subkey.isEmpty() ? REG_KEY : REG_KEY + "\\" + subkey;
    // Any kind other than "string" or "dword" writes nothing, which leaves the value absent.
    if (kind == "string")
      QVERIFY(registry::writeString(Root::CurrentUser, key, name, stored));
    else if (kind == "dword")
      QVERIFY(registry::writeDword(Root::CurrentUser, key, name, stored.toUInt()));

    // Settings are read afresh for each row, after init has cleared both roots and this row has
    // written its one value.
    const QVariant got = settingField(readConsoleSettings(), field);
    QCOMPARE(got, expected);
  }

  void dbPassword_data() {
    // The two columns say what is stored under LocalMachine and under CurrentUser. expected is the
    // password readDbAccount must return.
    QTest::addColumn<QString>("machine");  // "" = missing, "#dword" = a DWORD value
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    // The expected password when no readable string is stored under either root.
    const QString def;  // none built in
    QTest::newRow("neither") << ""
                             << "" << def;
    // LocalMachine is consulted first, and its string wins over the user's.
    QTest::newRow("machine wins") << "lm-pass#1"
                                  << "cu-pass#2"
                                  << "lm-pass#1";
    QTest::newRow("user only") << ""
                               << "cu-pass#2"
                               << "cu-pass#2";
    // A DWORD under LocalMachine is no string, so the lookup falls through to CurrentUser.
    QTest::newRow("machine unreadable") << "#dword"
                                        << "cu-pass#2"
                                        << "cu-pass#2";
    // With a DWORD under both roots, no password is found.
    QTest::newRow("both unreadable") << "#dword"
                                     << "#dword" << def;
  }

  void dbPassword() {
    QFETCH(QString, machine);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    // Writes the DWORD 5 for "#dword", a string for any other non-empty text, and nothing for
    // empty text.
    auto put = [](Root r, const QString &v) {
      if (v == "#dword")
        registry::writeDword(r, REG_KEY, "DB_Password", 5);
      else if (!v.isEmpty())
        registry::writeString(r, REG_KEY, "DB_Password", v);
    };
    put(Root::LocalMachine, machine);
    put(Root::CurrentUser, user);
    // User, database and code page are fixed values, whatever password was found.
    const DbAccount a = readDbAccount();
    QCOMPARE(a.password, expected);
    QCOMPARE(a.user, QString("mv36_adm"));
    QCOMPARE(a.database, QString("mv36"));
    QCOMPARE(a.codePage, QString("euckr"));
  }

  void hotKeyHintsFollowSettings() {
    // A default-constructed ConsoleSettings gives hints without key suffixes. The make-call hint
    // names its key combination even when hotKeyDial is off.
    ConsoleSettings s;
    HotKeyHints off = hotKeyHints(s);
    QCOMPARE(off.wait, QString("상담대기"));
    QCOMPARE(off.work, QString("업무처리"));
    QCOMPARE(off.makeCall, QString("전화걸기(Ctrl + Win + Alt + Enter)"));
    // With all four flags on, each hint gets its function key. The make-call hint switches to the
    // other key combination.
    s.hotKeyF6 = s.hotKeyF7 = s.hotKeyF8 = s.hotKeyDial = true;
    HotKeyHints on = hotKeyHints(s);
    QCOMPARE(on.wait, QString("상담대기(F6)"));
    QCOMPARE(on.work, QString("업무처리(F7)"));
    QCOMPARE(on.hangup, QString("전화끊기(F8)"));
    QCOMPARE(on.makeCall, QString("전화걸기(Ctrl + Alt + Z)"));
  }
};

// No widgets are involved, only the registry and the settings readers, so the test runs without a
// GUI.
QTEST_GUILESS_MAIN(TestConsoleSettings)
#include "tst_consolesettings.moc"
