/*
 * Builds the separate call-history window. The constructor makes four tab pages: personal, all
 * calls, missed calls and log. The three history views are created into their pages on the first
 * show. dockHistoryViews parents each view to its page and fills the page through a margin-less
 * layout. HistoryViews then carries the three pointers, so one period can be set on all of them.
 */
#include "views/uMainLog.h"

#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/uUtil.h"
#include "views/uCall_Log.h"
#include "views/uCustomer_Log.h"
#include "views/uMissCall_Log.h"

namespace qv {

// Each view is handled through the TfrmCallHistory base; null views are skipped, so a partly
// docked set still takes the period.
void HistoryViews::setPeriod(const QDateTime &from, const QDateTime &to) const {
  for (TfrmCallHistory *v :
       {static_cast<TfrmCallHistory *>(call), static_cast<TfrmCallHistory *>(customer),
        static_cast<TfrmCallHistory *>(missCall)})
    if (v) v->setPeriod(from, to);
}

namespace {
template <class View>
View *dock(QWidget *page, const HistoryLinks &links) {
  auto *v = new View(links, page);
  // An existing layout on the page is reused; otherwise a vertical one is made on the page.
  auto *lay = page->layout() ? page->layout() : new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(v);
  v->setEnabled(true);
  v->show();
  return v;
}
}  // namespace

HistoryViews dockHistoryViews(QWidget *callPage, QWidget *customerPage, QWidget *missPage,
                              const HistoryLinks &links) {
  HistoryViews v;
  v.call = dock<TfrmCall_Log_MV36>(callPage, links);
  v.customer = dock<TfrmCustomer_Log_MV36>(customerPage, links);
  v.missCall = dock<TfrmMissCall_Log_MV36>(missPage, links);
  return v;
}

}  // namespace qv

TfrmMainLog_MV36::TfrmMainLog_MV36(const qv::HistoryLinks &links, QWidget *owner)
    : QWidget(owner, Qt::Window), m_links(links) {
  setObjectName(QStringLiteral("frmMainLog_MV36"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("통화내역"));
  resize(711, 445);
  AdvPageControl2 = new QTabWidget(this);
  AdvPageControl2->setObjectName(QStringLiteral("AdvPageControl2"));
  AdvPageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { height: 30px; padding: 0 12px; }"));
  // Makes a tab page, stores it through the reference and appends it, so the tabs follow the call
  // order.
  auto page = [this](QWidget *&w, const char *name, const QString &caption) {
    w = new QWidget(AdvPageControl2);
    w->setObjectName(QString::fromLatin1(name));
    AdvPageControl2->addTab(w, caption);
  };
  page(tabsheet_CallLog, "tabsheet_CallLog", QStringLiteral("개인내역"));
  page(tabsheet_CustomerLog, "tabsheet_CustomerLog", QStringLiteral("전체내역"));
  page(tabsheet_MissCallLog, "tabsheet_MissCallLog", QStringLiteral("미연결콜 내역"));
  // The log page gets a list widget and nothing else here.
  page(AdvTabSheet1, "AdvTabSheet1", QStringLiteral("로그"));
  auto *logLayout = new QVBoxLayout(AdvTabSheet1);
  lbListView = new QListWidget(AdvTabSheet1);
  lbListView->setObjectName(QStringLiteral("lbListView"));
  logLayout->addWidget(lbListView);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(AdvPageControl2);
  AdvPageControl2->setCurrentIndex(0);
}

TfrmMainLog_MV36::~TfrmMainLog_MV36() = default;

void TfrmMainLog_MV36::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // The views are docked once; later shows find all three and return.
  if (m_views.exist()) return;
  // A throw while docking is swallowed and m_views stays unassigned, so the next show tries again.
  try {
    m_views =
        qv::dockHistoryViews(tabsheet_CallLog, tabsheet_CustomerLog, tabsheet_MissCallLog, m_links);
  } catch (...) {
  }
}
