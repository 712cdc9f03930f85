#pragma once
// All calls of the company ("전체내역"), filterable by group and agent.
#include "views/CallHistoryView.h"

class TfrmCustomer_Log_MV36 : public qv::TfrmCallHistory {
  Q_OBJECT
 public:
  explicit TfrmCustomer_Log_MV36(const qv::HistoryLinks &links = {}, QWidget *parent = nullptr);
  // The grid's row button, by column and row.
  void adsg_CustomerLogButtonClick(int col, int row) { adsg_ButtonClick(col, row); }
  QTableWidget *adsg_CustomerLog = nullptr;
};
