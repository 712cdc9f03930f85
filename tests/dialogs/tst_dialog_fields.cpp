// Every dialog and view with input fields, as a screen reader and the
// keyboard meet them: each field shown carries its label's words as its
// accessible name (the label left of it on its row, else right above it),
// and Tab goes through the fields of each box in the order they are laid out
// (top to bottom, left to right), never staying inside a table.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "dialogs/uBell_Test.h"
#include "dialogs/uCTITransfer.h"
#include "dialogs/uDialInfo.h"
#include "dialogs/uDialInfo_2.h"
#include "dialogs/uMakeCall.h"
#include "dialogs/uMemo.h"
#include "dialogs/uPrg_LogView.h"
#include "dialogs/uRingPopup.h"
#include "dialogs/uSetting.h"
#include "tests/support/TestEnv.h"
#include "views/CallHistoryView.h"
#include "views/uCTI_Log_Control.h"
#include "views/uExtension_MakeCall.h"
#include "views/uMainLog.h"

using namespace qv;

namespace {

// Accessibility on, as with a screen reader running.
const bool alwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

using Factory = std::function<QWidget *(ConsoleState &)>;

bool isField(const QWidget *w) {
  if (qobject_cast<const QLineEdit *>(w))
    // The line edit inside a combo box or a spin box is that box's.
    return !qobject_cast<QComboBox *>(w->parentWidget()) &&
           !qobject_cast<QAbstractSpinBox *>(w->parentWidget());
  return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
         qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

QRect globalRect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString labelWords(const QLabel *l) {
  QString s = l->text();
  s.remove(QLatin1Char('&'));
  s = s.trimmed();
  while (s.endsWith(QLatin1Char(':'))) s.chop(1);
  return s.trimmed();
}

// A shown label with words (a lone "/" between two fields names neither)
// that points to no other field.
bool isLabel(const QLabel *l, const QWidget *field) {
  if (!l->isVisible() || (l->buddy() && l->buddy() != field)) return false;
  const QString t = l->text();
  return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The label that names a field: the one that points to it, else the nearest
// shown label left of it on its row, else the nearest right above it.
const QLabel *labelOf(const QWidget *top, const QWidget *field) {
  const QList<QLabel *> labels = top->findChildren<QLabel *>();
  for (const QLabel *l : labels)
    if (l->buddy() == field && l->isVisible()) return l;
  const QRect f = globalRect(field);
  const QLabel *best = nullptr;
  int bestGap = 0;
  for (const QLabel *l : labels) {
    if (!isLabel(l, field)) continue;
    const QRect r = globalRect(l);
    const int gap = f.left() - r.right();
    if (gap >= -2 && gap < 160 && r.center().y() >= f.top() - 2 && r.center().y() <= f.bottom() + 2 &&
        (!best || gap < bestGap)) {
      best = l;
      bestGap = gap;
    }
  }
  if (best) return best;
  for (const QLabel *l : labels) {
    if (!isLabel(l, field)) continue;
    const QRect r = globalRect(l);
    const int gap = f.top() - r.bottom();
    if (gap >= -2 && gap < 24 && r.left() < f.right() && r.right() > f.left() &&
        (!best || gap < bestGap)) {
      best = l;
      bestGap = gap;
    }
  }
  return best;
}

// Tab stops as Qt's focus chain has them, from the window on.
QList<QWidget *> tabChain(QWidget *top) {
  QList<QWidget *> out;
  QWidget *w = top;
  for (int guard = 0; guard < 2000; ++guard) {
    w = w->nextInFocusChain();
    if (w == top) break;
    if (w->window() == top && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
        (w->focusPolicy() & Qt::TabFocus) && !out.contains(w))
      out << w;
  }
  return out;
}

// a comes after b on the screen: b ends above a, or they share a row and b
// is left of it.
bool laidOutBefore(const QRect &b, const QRect &a) {
  const int overlap = qMin(a.bottom(), b.bottom()) - qMax(a.top(), b.top());
  if (overlap > qMin(a.height(), b.height()) / 2) return b.left() < a.left();
  return b.top() < a.top();
}

QString describe(const QWidget *w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

// What is wrong with the fields shown now; empty when nothing is.
QStringList faults(QWidget *top) {
  QStringList out;
  for (QWidget *w : top->findChildren<QWidget *>()) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !isField(w))
      continue;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    const QLabel *label = labelOf(top, w);
    if (label && qobject_cast<QComboBox *>(w)) {
      // Qt on Linux names a combo box by what it shows and carries its label
      // as the "labelled by" relation, which screen readers read with it.
      bool labelled = false;
      for (const auto &rel : iface->relations(QAccessible::Label))
        labelled = labelled || rel.first->object() == label;
      if (!labelled || w->accessibleName() != labelWords(label))
        out << QStringLiteral("%1 not labelled by \"%2\" (named \"%3\")")
                   .arg(describe(w), labelWords(label), w->accessibleName());
    } else if (label && name != labelWords(label))
      out << QStringLiteral("%1 named \"%2\", its label says \"%3\"")
                 .arg(describe(w), name, labelWords(label));
    else if (!label && name.trimmed().isEmpty())
      out << describe(w) + " has no name";
  }
  const QList<QWidget *> chain = tabChain(top);
  QHash<QWidget *, QWidget *> lastOfBox;
  for (QWidget *w : chain) {
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->tabKeyNavigation())
      out << describe(w) + " keeps Tab inside";
    QWidget *box = w->parentWidget();
    if (QWidget *prev = lastOfBox.value(box); prev && laidOutBefore(globalRect(w), globalRect(prev)))
      out << QStringLiteral("Tab goes from %1 back to %2").arg(describe(prev), describe(w));
    lastOfBox[box] = w;
  }
  return out;
}

// Every page of every tab widget in turn (only the current one is shown).
QStringList faultsOnEveryPage(QWidget *top) {
  QStringList out = faults(top);
  for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
    if (!tabs->isVisible()) continue;
    const int was = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == was || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      for (const QString &f : faults(top))
        if (!out.contains(f)) out << tabs->tabText(i).trimmed() + ": " + f;
    }
    tabs->setCurrentIndex(was);
  }
  return out;
}

}  // namespace

class TestDialogFields : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    test::isolate();
    // The lists the dialogs read find no database: empty lists.
    qputenv("QV_DB_PORT", "1");
  }

  void fieldsNamedAndInOrder_data() {
    QTest::addColumn<Factory>("make");
    QTest::newRow("dial") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmMakeCall_MV36(s, {});
    });
    QTest::newRow("transfer") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmCTITransfer_MV36(s, {});
    });
    QTest::newRow("extension tree") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmExtension_MakeCall_MV36(s, {});
    });
    QTest::newRow("settings") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmSetting_MV36(s, {});
    });
    QTest::newRow("popup") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmRingPopup_MV36(s, {});
    });
    QTest::newRow("memo") << Factory([](ConsoleState &) -> QWidget * {
      return TfrmMemo_MV36::create(nullptr);
    });
    QTest::newRow("dial information") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmDialInfo_MV36(s, {});
    });
    QTest::newRow("dial information 2") << Factory([](ConsoleState &s) -> QWidget * {
      return new TfrmDialInfo_2_MV36(s, {});
    });
    QTest::newRow("bell test") << Factory([](ConsoleState &) -> QWidget * {
      return new TfrmBell_Test(QString());
    });
    QTest::newRow("program log") << Factory([](ConsoleState &) -> QWidget * {
      return new TfrmPrg_LogView();
    });
    for (auto [name, kind] : {std::pair{"customer history", HistoryKind::Customer},
                              std::pair{"call history", HistoryKind::Call},
                              std::pair{"missed calls", HistoryKind::MissCall}})
      QTest::newRow(name) << Factory([kind](ConsoleState &) -> QWidget * {
        return new TfrmCallHistory(kind, HistoryLinks{});
      });
    QTest::newRow("history window") << Factory([](ConsoleState &) -> QWidget * {
      return new TfrmMainLog_MV36(HistoryLinks{});
    });
    QTest::newRow("call list search") << Factory([](ConsoleState &) -> QWidget * {
      return new TfrmCTI_Log_Control();
    });
  }
  void fieldsNamedAndInOrder() {
    QFETCH(Factory, make);
    test::MsgBoxRecorder boxes;
    ConsoleState state;
    state.login.serverIp = QStringLiteral("127.0.0.1");
    std::unique_ptr<QWidget> w(make(state));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Something to check: every row has fields.
    int fields = 0;
    for (QWidget *c : w->findChildren<QWidget *>()) fields += isField(c) ? 1 : 0;
    QVERIFY(fields > 0);
    const QStringList found = faultsOnEveryPage(w.get());
    QVERIFY2(found.isEmpty(), qPrintable(found.join("\n")));
  }
};

QTEST_MAIN(TestDialogFields)
#include "tst_dialog_fields.moc"
