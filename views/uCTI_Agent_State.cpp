#include "views/uCTI_Agent_State.h"

#include <QTimer>

#include "channels/uThAgent_State_ZMQ.h"
#include "common/uUtil.h"

using namespace qv;

TfrmCTI_Agent_State::TfrmCTI_Agent_State(QWidget *parent) : QWidget(parent), MessageTarget(this) {
  setObjectName(QStringLiteral("frmCTI_Agent_State"));
  Timer_MQ_ReConnect = new QTimer(this);
  Timer_MQ_ReConnect->setObjectName(QStringLiteral("Timer_MQ_ReConnect"));
  Timer_MQ_ReConnect->setSingleShot(true);
  Timer_MQ_ReConnect->setInterval(1100);
  connect(Timer_MQ_ReConnect, &QTimer::timeout, this,
          &TfrmCTI_Agent_State::Timer_MQ_ReConnectTimer);
}

TfrmCTI_Agent_State::~TfrmCTI_Agent_State() {
  shutdown();
}

void TfrmCTI_Agent_State::attach(ConsoleState *state, HWND console,
                                 std::function<void(const QString &)> log) {
  m_state = state;
  m_console = console;
  m_log = std::move(log);
}

void TfrmCTI_Agent_State::log(const QString &text) const {
  if (m_log)
    m_log(text);
  else
    Log_Write(0, text);
}

void TfrmCTI_Agent_State::shutdown() {
  Timer_MQ_ReConnect->stop();
  m_receiver.reset();  // asks the loop to end and waits (one poll at most)
}

LRESULT TfrmCTI_Agent_State::wndProc(const Message &m) {
  switch (m.msg) {
    case WM_USER + 30001:
      m_active = true;
      m_builtTiles = 0;
      Timer_MQ_ReConnect->start(1100);
      // timer_LTC_Agent (the tiles' repaint) starts here once the board has tiles.
      break;
    case ThAgent_State_ZMQ::WM_STATE_TEXT:
      if (m_state && m_state->closing) break;
      if (m_receiver) m_latest = m_receiver->latestText();
      ++m_statusTexts;  // SetAgentStateList parses it once the board has tiles
      break;
    case ThAgent_State_ZMQ::WM_RECEIVER_END:
      if (m_receiver) {
        m_receiver.reset();
        log(QStringLiteral("[Agent_State] receiver ended: FREE"));
      }
      break;
    default:
      break;
  }
  return 0;
}

void TfrmCTI_Agent_State::Timer_MQ_ReConnectTimer() {
  Timer_MQ_ReConnect->stop();
  if (m_receiver || !m_state) return;
  StateReceiverParams p;
  p.serverIp = m_state->login.serverIp;
  p.compKey = m_state->login.compKey;
  p.board = handle();
  p.console = m_console;
  p.stopFlag = &m_state->login.stopFlag;
  p.log = m_log;
  m_receiver = std::make_unique<ThAgent_State_ZMQ>(std::move(p));
  m_receiver->start();
}
