#pragma once
// The hourglass while a form waits on the database: set for a scope, the
// normal cursor back however the scope ends.
#include <QGuiApplication>

namespace qv {

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

}  // namespace qv
