#pragma once
// The console's settings as read from the store: pure mapping of the stored
// texts to flags, so it is checked without a window.
#include <QString>

#include "common/uGlobal.h"

namespace qv {

inline const QString REG_BASE = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
inline const QString REG_KEY = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");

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

// The database account of the connection recipe: user "mv36_adm", database
// "mv36", code page "euckr"; the password from "DB_Password" under the
// product key in HKLM, else HKCU, else none.
DbAccount readDbAccount();

// Hot-spot hints that follow the hotkey settings.
struct HotKeyHints {
  QString wait, work, hangup, makeCall;
};
HotKeyHints hotKeyHints(const ConsoleSettings &s);

}  // namespace qv
