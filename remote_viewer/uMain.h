#pragma once
// The remote-support viewer: one window that shows the remote-support page
// delivered beside the program, with a refresh and a close button.
#include <QString>
#include <QWidget>

class QFrame;
class QPushButton;
class QWebEngineView;

// File name of the page, beside the executable (no extension).
inline const QString REMOTE_PAGE = QStringLiteral("RX730_Remot");

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  // `folder` is where the page is looked for; empty means the folder of this
  // program's own executable (never the working folder).
  explicit TfrmMain(const QString &folder = {}, QWidget *parent = nullptr);

  QString strCurrentDir;  // folder of the executable, no trailing separator
  // The address the browser is sent to.
  QString pageAddress() const;

  QFrame *Panel1 = nullptr;
  QPushButton *bPurchase_Refresh = nullptr;
  QPushButton *bClose = nullptr;
  QPushButton *Button1 = nullptr;
  QWebEngineView *WebBrowser1 = nullptr;

  void Button1Click();
  void bPurchase_RefreshClick();
  void bCloseClick();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate(const QString &folder);
  void FormShow();
  bool m_shown = false;
};
