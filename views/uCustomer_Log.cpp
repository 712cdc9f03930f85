#include "views/uCustomer_Log.h"

#include <QTableWidget>

TfrmCustomer_Log_MV36::TfrmCustomer_Log_MV36(const qv::HistoryLinks &links, QWidget *parent)
    : TfrmCallHistory(qv::HistoryKind::Customer, links, parent) {
  setObjectName(QStringLiteral("frmCustomer_Log_MV36"));
  adsg_CustomerLog = grid;
  adsg_CustomerLog->setObjectName(QStringLiteral("adsg_CustomerLog"));
}
