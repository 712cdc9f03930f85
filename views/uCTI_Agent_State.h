#pragma once
// The agent state board, shown by the control beside the console.
// An empty form for now; its content arrives with its own feature.
#include <QWidget>

class TfrmCTI_Agent_State : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Agent_State(QWidget *parent = nullptr);
};
