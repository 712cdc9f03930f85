#include "views/uCall_Log.h"

#include <QTableWidget>

TfrmCall_Log_MV36::TfrmCall_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::Call, links, parent) {
  setObjectName(QStringLiteral("frmCall_Log_MV36"));
  adsg_CallLog = grid;
  adsg_CallLog->setObjectName(QStringLiteral("adsg_CallLog"));
}
