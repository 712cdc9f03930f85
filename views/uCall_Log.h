#pragma once
// The logged-in agent's own calls ("개인내역").
#include "views/CallHistoryView.h"

class TfrmCall_Log_MV36 : public qv::TfrmCallHistory {
  Q_OBJECT
 public:
  explicit TfrmCall_Log_MV36(const qv::HistoryLinks &links = {}, QWidget *parent = nullptr);
  // The grid's row button, by column and row.
  void adsg_CallLogButtonClick(int col, int row) { adsg_ButtonClick(col, row); }
  QTableWidget *adsg_CallLog = nullptr;
};
