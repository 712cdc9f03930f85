#pragma once
// The memo editor the call-history views open for a call's consultation
// note. Modal result 1 means saved: the caller then reads strEdit_Memo.
// Any other result (cancel, Esc, the close box) means nothing is saved.
// At most one exists; it frees itself on close.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The text saved last.
extern QString strEdit_Memo;

class TfrmMemo_MV36 : public QDialog {
  Q_OBJECT
 public:
  // The one editor, made when there is none.
  static TfrmMemo_MV36 *create(QWidget *owner);
  static TfrmMemo_MV36 *instance();
  ~TfrmMemo_MV36() override;

  void bOKClick();
  void bCancelClick();

  QPlainTextEdit *Memo1 = nullptr;
  QPushButton *bOK = nullptr;
  QPushButton *bCancel = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;  // Memo1KeyPress

 private:
  explicit TfrmMemo_MV36(QWidget *owner);  // FormCreate
};
