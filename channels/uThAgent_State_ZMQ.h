#pragma once
// Agent-state receiver: subscribes to the CTI server's agent-state stream,
// keeps the latest status text for the agent state board and tells the
// board by a posted message.
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

#include "common/uGlobal.h"
#include "common/uUtil.h"
#include "platform/messages.h"

namespace qv {

// Written by the board before start(); the thread only reads it.
struct StateReceiverParams {
  QString serverIp;
  QString compKey;  // subscribed in lower case
  // 59149, or QV_CTI_STATE_PORT.
  int port = Env_Port("QV_CTI_STATE_PORT", CTI_STATE_PORT);
  HWND board = 0;    // gets WM_STATE_TEXT and WM_RECEIVER_END
  HWND console = 0;  // gets WM_IDLE_WINDOWS
  // The console's stop flag (LoginData::stopFlag); seen after every poll.
  std::atomic<bool> *stopFlag = nullptr;
  // Console log and log file, called on the thread; Log_Write when empty.
  std::function<void(const QString &)> log;
  std::function<void(const QString &)> fileLog;
  int pollTimeoutMs = 1000;
  int windowPolls = 11;  // polls per idle window
};

// What one state message leaves behind.
struct StateUpdate {
  QString latest;       // the new latest status text
  bool notify = false;  // post WM_STATE_TEXT to the board
  QString logLine;      // for the log file
};

// A message beginning with "A" is kept whole, quietly; any other (the normal
// case: it begins with the company key) gives the text after its first ",".
StateUpdate parseStateMessage(const QString &message);

class ThAgent_State_ZMQ : public QThread {
  Q_OBJECT

 public:
  static constexpr unsigned WM_STATE_TEXT = WM_USER + 71001;    // 72025, to the board
  static constexpr unsigned WM_RECEIVER_END = WM_USER + 90002;  // 91026, to the board
  static constexpr unsigned WM_IDLE_WINDOWS = WM_USER + 90003;  // 91027, to the console
  static constexpr int IDLE_WINDOWS = 3;  // silent windows in a row before WM_IDLE_WINDOWS

  explicit ThAgent_State_ZMQ(StateReceiverParams params, QObject *parent = nullptr);
  // Asks the loop to end and waits for it (at most one poll).
  ~ThAgent_State_ZMQ() override;

  // The latest status text; safe from any thread. A newer text may replace
  // one the board has not read yet.
  QString latestText() const;

  static QString subscriptionPrefix(const QString &compKey);

 protected:
  void run() override;

 private:
  void log(const QString &text) const;
  void fileLog(const QString &text) const;
  bool stopRequested() const;

  const StateReceiverParams m_params;
  mutable QMutex m_textLock;
  QString m_latest;
};

}  // namespace qv
