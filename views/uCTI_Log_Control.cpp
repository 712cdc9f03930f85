#include "views/uCTI_Log_Control.h"

#include "common/uUtil.h"

using namespace qv;

TfrmCTI_Log_Control::TfrmCTI_Log_Control(QWidget *parent) : QWidget(parent), MessageTarget(this) {
  setObjectName(QStringLiteral("frmCTI_Log_Control"));
}

LRESULT TfrmCTI_Log_Control::wndProc(const Message &m) {
  if (m.msg == WM_USER + 30001) {
    // The database connection, the query worker and its refresh timer start
    // here once the view has them.
    m_active = true;
    ++m_connectNotices;
    Log_Write(0, QStringLiteral("[CTI_Log_Control] connect notice (%1)").arg(m.text));
  }
  return 0;
}
