#pragma once
// Menu items keep their designer names as object names, so tests find them.
#include <QAction>
#include <QMenu>

namespace qv {

inline QAction *addNamedAction(QMenu *menu, const char *name, const QString &text) {
  QAction *a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace qv
