#pragma once
// Missed (unconnected) calls and their handling status ("미연결콜 내역").
#include "views/CallHistoryView.h"

class TfrmMissCall_Log_MV36 : public qv::TfrmCallHistory {
  Q_OBJECT
 public:
  explicit TfrmMissCall_Log_MV36(const qv::HistoryLinks &links = {}, QWidget *parent = nullptr);
  // The grid's row button, by column and row.
  void adsg_MissCallLogButtonClick(int col, int row) { adsg_ButtonClick(col, row); }
  QTableWidget *adsg_MissCallLog = nullptr;
};
