#include "platform/pointertext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace qv {

namespace {

// What a window of this process under the pointer shows as its text.
QString ownWidgetText(QWidget *w) {
  for (QWidget *x = w; x; x = x->parentWidget()) {
    if (auto *e = qobject_cast<QLineEdit *>(x)) return e->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(x)) return t->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(x)) return t->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(x)) return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(x)) return b->text();
    if (x->isWindow()) return x->windowTitle();
  }
  return {};
}

}  // namespace

QString Window_TextAtPointer() {
  if (QWidget *w = QApplication::widgetAt(QCursor::pos())) return ownWidgetText(w);
  return {};
}

}  // namespace qv
