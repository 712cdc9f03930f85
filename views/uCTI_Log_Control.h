#pragma once
// The customer log control view, shown by the control beside the console.
// An empty form for now; its content arrives with its own feature.
#include <QWidget>

class TfrmCTI_Log_Control : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Log_Control(QWidget *parent = nullptr);
};
