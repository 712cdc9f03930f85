#pragma once
// Request/reply client of the CTI server: one blocking exchange per command
// on the user-interface thread, the request text of every command, the result
// interpretation with its log lines and banners, and the keep-alive.
//
// The client reaches the console only through ConsoleState and CtiHooks, so
// it runs without the console form.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <zmq.hpp>

#include "common/CtiCodes.h"
#include "common/uGlobal.h"

namespace qv {

// What the client needs from its console.
struct CtiHooks {
  std::function<void(const QString &)> log;  // ShowListBox
  std::function<void(const QString &html, int pointSize, const QColor &color)> banner;
  std::function<int(const QString &text, int flag)> agentList;  // OnMQAgentList
  std::function<void(int ms)> startTimerClose;
  std::function<void()> stopTimerLive;
  // A command that begins a call (answer, intercept) succeeded: that call's
  // end is still to be handled.
  std::function<void()> callBegins;
};

class CtiRequestClient {
 public:
  static constexpr int REPLY_TIMEOUT_MS = 2000;
  // Replies above this are refused by the transport; the codec refuses
  // everything above its own (smaller) cap with -9.
  static constexpr qint64 TRANSPORT_MAX_BYTES = 16 << 20;

  using enum cti::Command;
  static constexpr int RESULT_DONE = cti::RESULT_DONE;
  static constexpr int NO_REPLY = -1;
  static constexpr int NO_USABLE_REPLY = -9;

  CtiRequestClient(ConsoleState &state, CtiHooks hooks);
  ~CtiRequestClient();
  CtiRequestClient(const CtiRequestClient &) = delete;
  CtiRequestClient &operator=(const CtiRequestClient &) = delete;

  // The parts that hear of the client's results set their hooks here.
  CtiHooks &hooks() { return m_hooks; }

  // The two request ports; the current one is state.login.reqPort. Defaults
  // 59002/59003, or QV_CTI_REQUEST_PORT / QV_CTI_REQUEST_PORT_ALT.
  void setRequestPorts(int first, int second);
  int firstPort() const { return m_firstPort; }
  // The next request goes to the first port (state.login.reqPort, which only
  // this client writes).
  void useFirstPort();
  // No failed keep-alive counted (state.login.liveFailCount, which only this
  // client writes).
  void resetLiveFailCount();
  int secondPort() const { return m_secondPort; }

  // One exchange; returns the result field of the reply, -1 without reply,
  // -9 without a usable one.
  int ZeroMQ_ReqRep_Main(const QString &sFun_Name, const QString &strMsg);

  // Returns the raw result (event port or login result code); the login
  // sequence acts on it.
  int CTI_MQ_Login();
  int CTI_MQ_Logout();
  int CTI_MQ_AgentChangeState(int iCTIStateCode);
  int CTI_MQ_Answer();
  int CTI_MQ_Hangup();
  int CTI_MQ_ForceHangup(const QString &strTargetAgentID);
  int CTI_MQ_Hold();
  int CTI_MQ_Mute();
  int CTI_MQ_TransferCall(const QString &strTarget, int iMode);
  int CTI_MQ_TransferCall_Qx(const QString &strTarget, const QString &strTargetAgentID, int iMode);
  int CTI_MQ_ForceIntercept(const QString &strTargetAgentID, const QString &strTarget);
  int CTI_MQ_SetCallerID(const QString &strCID);
  int CTI_MQ_Makecall(const QString &strTarget, int iMode, bool bDoRecord, int iOutboundType);
  int Get_MQ_AgentList();
  int CTI_MQ_Intercept_Qx(const QString &strTarget, const QString &strAgentID, int iMode);
  int CTI_MQ_Live();
  int Get_Play_RecordFile(const QString &strTargetAgentID, const QString &sExten,
                          const QString &sCall_ID);
  int Get_Play_RecordFile_Stop(const QString &strTargetAgentID, const QString &sExten);
  // Plays a call's recording on an agent's phone: stop, then play.
  int MQ_Play_RecordFile(const QString &strTargetAgentID, const QString &sExten,
                         const QString &sCall_ID);

  static QString CTI_MQ_ErrorToMsg(int iReturnValue);
  // The request text with the login password replaced by "****".
  static QString maskSecrets(const QString &strMsg);

  // Sockets kept open for reuse (tests look at this).
  int openSockets() const { return int(m_sockets.size()); }

 private:
  // What one request on the wire got back.
  struct WireReply {
    enum Outcome { Replied, TimedOut, Failed } outcome;
    QByteArray bytes;  // first part of the reply
    QString error;     // libzmq's text when Failed
  };

  // Sends one request to the current endpoint and waits for the reply. A
  // socket that got its reply serves the next request to that endpoint; one
  // that timed out or failed is closed at once (linger 0: the request goes too).
  // `sent` runs once, right after the request left (or failed to): the
  // request's log lines are written while it travels.
  WireReply transact(const QByteArray &request, const std::function<void()> &sent);
  static zmq::socket_t openSocket(const QString &endpoint);
  // The result field of a reply, logged as it is read; empty when it has none.
  QString readReply(const QByteArray &wire);
  // Builds and sends one request; `refused` is returned unsent when a field
  // would break the comma-separated layout.
  int exchange(const QString &name, int code, const QStringList &fields, int refused);
  // exchange + the result interpretation shared by the ordinary commands.
  int command(const QString &name, int code, const QStringList &fields,
              bool beginsCall = false, const QString &bannerLine = {});
  int interpret(const QString &name, int code, const QString &bannerLine);
  // Company key, agent ID, extension, then `more`.
  QStringList own(const QStringList &more = {}) const;
  void networkBanner(const QString &firstLine);
  void log(const QString &text) const;
  void fatal(const QString &error);
  void switchPort();
  QString endpoint() const;

  ConsoleState &m_state;
  CtiHooks m_hooks;
  int m_firstPort;
  int m_secondPort;
  // One REQ socket per endpoint that got its last reply.
  std::map<QString, zmq::socket_t> m_sockets;
  QString m_host;  // server address the kept sockets point at
};

}  // namespace qv
