#include "views/uCTI_Agent_State.h"

TfrmCTI_Agent_State::TfrmCTI_Agent_State(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCTI_Agent_State"));
}
