#pragma once
// The customer log control view, shown by the control beside the console.
// Its grid and query worker arrive with their own feature; for now it takes
// the console's login notice and records it.
#include <QWidget>

#include "platform/messages.h"

class TfrmCTI_Log_Control : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Log_Control(QWidget *parent = nullptr);

  qv::LRESULT wndProc(const qv::Message &m) override;

  // Set by the console's connect notice (WM_USER+30001).
  bool viewActive() const { return m_active; }
  int connectNotices() const { return m_connectNotices; }

 private:
  bool m_active = false;
  int m_connectNotices = 0;
};
