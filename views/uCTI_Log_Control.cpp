#include "views/uCTI_Log_Control.h"

TfrmCTI_Log_Control::TfrmCTI_Log_Control(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCTI_Log_Control"));
}
