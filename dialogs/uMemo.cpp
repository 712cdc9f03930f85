/*
 * Keeps at most one memo editor: a guarded pointer to it turns null when the window, deleted on
 * close, goes away, so the next create() builds a fresh one. Saving copies the text to the shared
 * strEdit_Memo and ends with result 1; cancel, and Esc inside the text, end with 2. A typed
 * apostrophe is dropped before it reaches the text.
 */
#include "dialogs/uMemo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Written only by a save, so after any other result it still holds the text of the previous save.
QString strEdit_Memo;

namespace {
QPointer<TfrmMemo_MV36> frmMemo_MV36;
}

TfrmMemo_MV36 *TfrmMemo_MV36::create(QWidget *owner) {
  // While an editor exists it is returned as it is, and the new owner is ignored.
  if (!frmMemo_MV36) frmMemo_MV36 = new TfrmMemo_MV36(owner);
  return frmMemo_MV36;
}

TfrmMemo_MV36 *TfrmMemo_MV36::instance() {
  return frmMemo_MV36;
}

TfrmMemo_MV36::TfrmMemo_MV36(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmMemo_MV36"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("상담 내역"));
  resize(420, 260);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setAccessibleName(windowTitle());  // the only field: the window says what it holds
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->installEventFilter(this);
  bOK = new QPushButton(QStringLiteral("저 장"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bCancel = new QPushButton(QStringLiteral("취 소(ESC)"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  // Neither button is a default, so Enter in the text only adds a line and never saves or cancels.
  bOK->setAutoDefault(false);
  bCancel->setAutoDefault(false);
  connect(bOK, &QPushButton::clicked, this, &TfrmMemo_MV36::bOKClick);
  connect(bCancel, &QPushButton::clicked, this, &TfrmMemo_MV36::bCancelClick);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(Memo1, 1);
  lay->addLayout(buttons);
  // Centred on the screen.
  if (const QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TfrmMemo_MV36::~TfrmMemo_MV36() = default;

void TfrmMemo_MV36::bOKClick() {
  // The text is stored before done(1), so a caller that sees result 1 already finds it in place.
  strEdit_Memo = Memo1->toPlainText();
  done(1);
}

void TfrmMemo_MV36::bCancelClick() {
  done(2);
}

bool TfrmMemo_MV36::eventFilter(QObject *watched, QEvent *e) {
  if (watched == Memo1 && e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() == Qt::Key_Escape) {
      done(2);
      return true;
    }
    if (k->text() == QLatin1String("'")) return true;  // the apostrophe cannot be typed
  }
  return QDialog::eventFilter(watched, e);
}
