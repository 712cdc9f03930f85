/*
 * Builds the console's settings by reading each value from the user's settings store and turning
 * its text into a typed field through the shared inline rules. Most values are strings under the
 * product key or one of its subkeys (LoginInfo, HotKey, SoundFile, OutboundCID). MakeCall_Option
 * is read as a typed value instead. Two fields are set to fixed values rather than read.
 */
#include "common/ConsoleSettings.h"

#include "common/uUtil.h"
#include "platform/registry.h"

namespace qv {

namespace {

// An empty subkey reads the product key itself; "LoginInfo" reads REG_BASE plus "\LoginInfo".
QString readSub(const QString &subkey, const QString &name) {
  return Reg_ReadString(subkey.isEmpty() ? REG_BASE : REG_BASE + "\\" + subkey, name);
}

// "MakeCall_Option" is the one integer value: 1 when missing or not a DWORD.
int readMakeCallOption() {
  // Read with its type, unlike the text reads, so a value stored as text falls back to 1 rather
  // than being parsed.
  const auto v = registry::read(registry::Root::CurrentUser, REG_KEY + "\\LoginInfo",
                                QStringLiteral("MakeCall_Option"));
  if (!v || v->type != registry::Type::Dword) return 1;
  return int(v->dword);
}

}  // namespace

ConsoleSettings readConsoleSettings() {
  ConsoleSettings s;
  const QString li = QStringLiteral("LoginInfo");
  const QString hk = QStringLiteral("HotKey");
  s.version = readSub({}, "Version");
  s.debugMode = settingYes(readSub({}, "Debug_Mode"));
  s.autoUpdate = settingOnUnlessNo(readSub({}, "AutoUpdate"));
  s.queueAlarmRing = settingYes(readSub("SoundFile", "QUEUE_ALARM_RING_YN"));
  s.queueAlarmFile = readSub("SoundFile", "QUEUE_ALARM_RING_FILE");
  s.dialInfoView = settingYes(readSub(li, "DIAL_INFO_VIEW"));
  s.dialInfoViewExit = settingYes(readSub(li, "DIAL_INFO_VIEW_EXIT"));
  s.callPopup = settingYes(readSub(li, "CALL_POPUP_YN"));
  s.callPopupAutoClose = settingYes(readSub(li, "CALL_POPUP_AUTO_CLOSE"));
  s.personCallServer = settingYes(readSub(li, "PERSON_CALL_SERVER"));
  {
    const QString t = readSub(li, "AUTO_CALL_SERVER_TIMER");
    bool ok = false;
    // " 2.5 " gives 2.5; an empty, missing or "Error" text is not a number and gives 1.5.
    const double v = t.trimmed().toDouble(&ok);
    s.autoCallServerTimer = ok ? v : 1.5;
  }
  s.busyQueue = settingYes(readSub(li, "BUSY_QUEUE_YN"));
  s.waitCallAutoDisplay = settingYes(readSub(li, "WaitCall_Auto_Display"));
  s.waitCallAutoDisplayBusy = settingOnUnlessNo(readSub(li, "WaitCall_Auto_Display__Busy"));
  s.workState = settingYes(readSub(li, "Work_State"));
  s.makeCallOption = readMakeCallOption();
  // A missing value or "Error" fails settingInt and keeps the fallback, here 2 rows and 5 columns.
  s.agentStatusRow = settingInt(readSub(li, "AgentStatus_Row"), 2);
  s.agentStatusCol = settingInt(readSub(li, "AgentStatus_Col"), 5);
  s.hotKeyF6 = settingYes(readSub(hk, "F6"));
  s.hotKeyF7 = settingYes(readSub(hk, "F7"));
  s.hotKeyF8 = settingYes(readSub(hk, "F8"));
  s.hotKeyDial = settingYes(readSub(hk, "Dial"));
  s.dialOption = settingDialOption(readSub(hk, "Dial_Option"));
  s.lastTryCid = readSub("OutboundCID", "LAST_TRY_CID");
  // Not read from the store: each read resets the popup blink to off and keeps the call log in its
  // own window.
  s.callPopupWink = false;
  s.callLogSeparate = true;
  return s;
}

}  // namespace qv
