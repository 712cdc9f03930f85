#include "remote_viewer/uMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
// The browser takes at most 2 MB of content passed inline.
constexpr qint64 MAX_INLINE_PAGE = 2 * 1024 * 1024 - 4096;
}  // namespace

TfrmMain::TfrmMain(const QString &folder, QWidget *parent) : QWidget(parent) {
  setObjectName("frmMain");
  setWindowTitle(QStringLiteral("원격지원"));
  resize(476, 345);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(29);
  auto *bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(2, 2, 2, 2);

  bPurchase_Refresh = new QPushButton(QStringLiteral("새로고침"), Panel1);
  bPurchase_Refresh->setObjectName("bPurchase_Refresh");
  bPurchase_Refresh->setFixedSize(95, 24);
  bPurchase_Refresh->setToolTip(QStringLiteral("새로고침"));
  bPurchase_Refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  bPurchase_Refresh->setFlat(true);

  bClose = new QPushButton(QStringLiteral("나가기"), Panel1);
  bClose->setObjectName("bClose");
  bClose->setFixedSize(83, 25);
  bClose->setToolTip(QStringLiteral("종료"));
  bClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

  Button1 = new QPushButton(QStringLiteral("Button1"), Panel1);
  Button1->setObjectName("Button1");
  Button1->setVisible(false);

  bar->addWidget(bPurchase_Refresh);
  bar->addStretch(1);
  bar->addWidget(bClose);
  outer->addWidget(Panel1);

  WebBrowser1 = new QWebEngineView(this);
  WebBrowser1->setObjectName("WebBrowser1");
  outer->addWidget(WebBrowser1, 1);

  connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
  connect(bPurchase_Refresh, &QPushButton::clicked, this, &TfrmMain::bPurchase_RefreshClick);
  connect(bClose, &QPushButton::clicked, this, &TfrmMain::bCloseClick);

  FormCreate(folder);
}

void TfrmMain::FormCreate(const QString &folder) {
  // The executable's own folder (from the kernel, not argv[0] or the working
  // folder), so the page is found wherever the program was started from.
  strCurrentDir =
      QDir::cleanPath(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
}

QString TfrmMain::pageAddress() const {
  return strCurrentDir + QLatin1Char('/') + REMOTE_PAGE;
}

void TfrmMain::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
}

void TfrmMain::FormShow() {
  Button1Click();
}

void TfrmMain::Button1Click() {
  // The page's name has no extension, from which the browser would take it
  // for plain text: its bytes go in as HTML, with the file as base address.
  const QUrl address = QUrl::fromLocalFile(pageAddress());
  QFile page(pageAddress());
  if (page.open(QIODevice::ReadOnly) && page.size() < MAX_INLINE_PAGE) {
    WebBrowser1->setContent(page.readAll(), QStringLiteral("text/html"), address);
    return;
  }
  // Missing (or too big to pass inline): the browser shows what it shows for it.
  WebBrowser1->setUrl(address);
}

void TfrmMain::bPurchase_RefreshClick() {
  Button1Click();
}

void TfrmMain::bCloseClick() {
  close();
}
