/*
 * Builds the database account from the connection recipe and derives the strip's hot-spot hints
 * from the hotkey settings.
 */
#include "console/Settings.h"

#include "data/DbConnection.h"

namespace qv {

DbAccount readDbAccount() {
  // The connection recipe is the one source of the account.
  const db::DbTarget recipe = db::DbTarget::forHost({});
  DbAccount a;
  a.user = recipe.user;
  a.database = recipe.database;
  // The code page is fixed here; user, database and password come from the recipe for an empty
  // host.
  a.codePage = QStringLiteral("euckr");
  a.password = recipe.password;
  return a;
}

HotKeyHints hotKeyHints(const ConsoleSettings &s) {
  HotKeyHints h;
  // Each hint names its key only while that hotkey is on; the dial hint falls back to the other
  // key chord.
  h.wait = s.hotKeyF6 ? QStringLiteral("상담대기(F6)") : QStringLiteral("상담대기");
  h.work = s.hotKeyF7 ? QStringLiteral("업무처리(F7)") : QStringLiteral("업무처리");
  h.hangup = s.hotKeyF8 ? QStringLiteral("전화끊기(F8)") : QStringLiteral("전화끊기");
  h.makeCall = s.hotKeyDial ? QStringLiteral("전화걸기(Ctrl + Alt + Z)")
                            : QStringLiteral("전화걸기(Ctrl + Win + Alt + Enter)");
  return h;
}

}  // namespace qv
