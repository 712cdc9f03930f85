#pragma once
// The agent state board, shown by the control beside the console. It owns the
// agent-state receiver: started 1100 ms after the console's connect notice,
// freed when the receiver reports its end. The tiles arrive with the board's
// own feature; until then the latest status text is only kept.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QTimer;
namespace qv {
class ThAgent_State_ZMQ;
}

class TfrmCTI_Agent_State : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Agent_State(QWidget *parent = nullptr);
  ~TfrmCTI_Agent_State() override;

  // The console whose login data and stop flag the receiver reads, and its log.
  void attach(qv::ConsoleState *state, qv::HWND console, std::function<void(const QString &)> log);
  // Stops and joins the receiver (the control goes away). Idempotent.
  void shutdown();

  qv::LRESULT wndProc(const qv::Message &m) override;

  bool boardActive() const { return m_active; }
  bool hasReceiver() const { return m_receiver != nullptr; }
  int statusTexts() const { return m_statusTexts; }
  QString latestStatus() const { return m_latest; }

 private:
  void Timer_MQ_ReConnectTimer();
  void log(const QString &text) const;

  QTimer *Timer_MQ_ReConnect = nullptr;
  qv::ConsoleState *m_state = nullptr;
  qv::HWND m_console = 0;
  std::function<void(const QString &)> m_log;
  std::unique_ptr<qv::ThAgent_State_ZMQ> m_receiver;
  bool m_active = false;
  int m_builtTiles = 0;
  int m_statusTexts = 0;
  QString m_latest;
};
