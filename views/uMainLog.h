#pragma once
// The separate call-history window: the personal, all-calls and missed-calls
// views in the tabs of its page control, plus an empty log page. At most one
// exists (the console holds it); it frees itself on close.
#include <QWidget>

#include "views/CallHistoryView.h"

class QListWidget;
class QTabWidget;
class TfrmCall_Log_MV36;
class TfrmCustomer_Log_MV36;
class TfrmMissCall_Log_MV36;

namespace qv {
// The three views, each docked into its tab page, filling it.
struct HistoryViews {
  TfrmCall_Log_MV36 *call = nullptr;
  TfrmCustomer_Log_MV36 *customer = nullptr;
  TfrmMissCall_Log_MV36 *missCall = nullptr;
  bool exist() const { return call && customer && missCall; }
  // The period of all three: from `from` to `to`.
  void setPeriod(const QDateTime &from, const QDateTime &to) const;
};
// Creates the views into the pages (tabsheet_CallLog, tabsheet_CustomerLog,
// tabsheet_MissCallLog), enables and shows each.
HistoryViews dockHistoryViews(QWidget *callPage, QWidget *customerPage, QWidget *missPage,
                              const HistoryLinks &links);
}  // namespace qv

class TfrmMainLog_MV36 : public QWidget {
  Q_OBJECT
 public:
  // `owner`: the application's main window, so the window stays with the host.
  TfrmMainLog_MV36(const qv::HistoryLinks &links, QWidget *owner = nullptr);  // FormCreate
  ~TfrmMainLog_MV36() override;

  const qv::HistoryViews &views() const { return m_views; }

  QTabWidget *AdvPageControl2 = nullptr;
  QWidget *tabsheet_CallLog = nullptr, *tabsheet_CustomerLog = nullptr,
          *tabsheet_MissCallLog = nullptr, *AdvTabSheet1 = nullptr;
  QListWidget *lbListView = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;  // FormShow

 private:
  qv::HistoryLinks m_links;
  qv::HistoryViews m_views;
};
