#pragma once
// The console's options as read from the settings store: pure mapping of the
// stored texts to flags, so it is checked without a window. Below both the
// console, which reads them at login, and the settings dialog, which writes
// them back with the same rules.
#include <QString>

namespace qv {

// The product's key in the settings store (HKCU), and the same below its root.
inline const QString REG_BASE = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
inline const QString REG_KEY = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");

// Flags read from the settings store (see readConsoleSettings). The console
// form reads them all at start; afterwards each has one writer, where the
// agent changes it, which also stores it: the settings dialog its options,
// the dial dialog makeCallOption, the call controls lastTryCid, the form
// debugMode.
struct ConsoleSettings {
  QString version;
  bool debugMode = false;
  bool autoUpdate = true;
  bool queueAlarmRing = false;
  QString queueAlarmFile;
  bool dialInfoView = false;
  bool dialInfoViewExit = false;
  bool callPopup = false;
  bool callPopupAutoClose = false;
  bool personCallServer = false;
  double autoCallServerTimer = 1.5;  // seconds
  bool busyQueue = false;
  bool waitCallAutoDisplay = false;
  bool waitCallAutoDisplayBusy = true;
  bool workState = false;
  int makeCallOption = 1;
  int agentStatusRow = 2;
  int agentStatusCol = 5;
  bool hotKeyF6 = false;
  bool hotKeyF7 = false;
  bool hotKeyF8 = false;
  bool hotKeyDial = false;
  int dialOption = 3;  // 1 copy then use, 2 position then use, 3 hotkey only
  // Read here at start; afterwards only the call controls write it, with the
  // store (CallControls::setLastTryCid).
  QString lastTryCid;
  bool callPopupWink = false;   // the popup's VIP blink starts off at each read
  bool callLogSeparate = true;  // call history in its own window
  bool autoHangup = false;      // kept for the settings dialog; nothing acts on it
};

// Reads every value the console uses (HKCU), applying each value's rule and
// default. Missing values read as empty text, unreadable ones as "Error".
ConsoleSettings readConsoleSettings();

// The rules, for one stored text each. Inline: the settings dialog applies
// the same rules to what the agent types.
inline bool settingYes(const QString &text) {  // only the exact "Y"
  return text == QLatin1String("Y");
}
inline bool settingOnUnlessNo(const QString &text) {  // anything but "N"
  return text != QLatin1String("N");
}
inline int settingInt(const QString &text, int fallback) {  // fallback when empty or not a number
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}
inline int settingDialOption(const QString &text) {  // "1" -> 1, "2" -> 2, else 3
  if (text == QLatin1String("1")) return 1;
  if (text == QLatin1String("2")) return 2;
  return 3;
}
// The stored text of a yes/no option.
inline QString settingYN(bool on) {
  return on ? QStringLiteral("Y") : QStringLiteral("N");
}

}  // namespace qv
