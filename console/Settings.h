#pragma once
// What the console derives from its settings beyond the options themselves
// (common/ConsoleSettings.h): the database account and the strip's hints.
#include <QString>

#include "common/ConsoleSettings.h"
#include "common/uGlobal.h"

namespace qv {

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
