#include "views/uMissCall_Log.h"

#include <QTableWidget>

TfrmMissCall_Log_MV36::TfrmMissCall_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::MissCall, links, parent) {
  setObjectName(QStringLiteral("frmMissCall_Log_MV36"));
  adsg_MissCallLog = grid;
  adsg_MissCallLog->setObjectName(QStringLiteral("adsg_MissCallLog"));
}
