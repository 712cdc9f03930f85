#pragma once
// Stand-in for the call centre's CTI server: command channel (REP on two
// ports, double Base64), one event-stream PUB per logged-in agent on the port
// its login reply names, the agent-state PUB, and the telephony service that
// pushes dial requests. All sockets live on one worker thread (zmq_poll); the
// public methods are safe from any thread and run their work on that thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "server/cti_sim/SimProtocol.h"

namespace qv::sim {

enum class EndEvents { Both, Only30004, Only30006 };

struct SimConfig {
  QString bindAddress = QStringLiteral("127.0.0.1");
  QList<int> requestPorts{59002, 59003};  // 0 binds any free port
  int eventPortFirst = 59401;
  int eventPortLast = 59499;
  int statePort = 59149;                  // 0 binds any free port
  int telephonyPort = 41530;              // 0 binds any free port, -1 leaves it off
  int settleMs = 1000;                    // login -> 30001 (a subscriber joins meanwhile)
  int queueIntervalMs = 5000;             // 30012/30011 to every logged-in agent; 0 = off
  int stateIntervalMs = 2000;             // full agent-state text; 0 = only on changes
  int afterCallState = 15;                // state after a connected call ends
  int ringTimeoutMs = 0;                  // unanswered ring ends (remote) after this; 0 = never
  int remoteAnswerMs = 1500;              // outbound call answered by the far end after this
  int playbackMs = 15000;                 // recording playback (state 25) length
  int dropHoldMs = 2500;                  // a dropped reply is sent after the client gave up
  bool brackets = false;                  // write event codes as [code] and fields as {field}
  EndEvents endEvents = EndEvents::Both;  // for remote call ends
  QString scenario;                       // "demo": a busy site; "site": its colleagues only
  quint32 seed = 1;
  QString demoKey = QStringLiteral("dk01");
  QStringList demoAgents;  // "id:ext" colleagues; empty = agent03..agent08
  QStringList demoDnis;    // "dnis:service"; empty = a built-in list
};

struct RequestRecord {
  qint64 atMs = 0;  // since the epoch
  int port = 0;
  QByteArray wire;
  QString text;   // decoded; empty when it did not decode
  int code = 0;   // command code, 0 when unknown
  QString reply;  // reply text (before encoding)
  bool dropped = false;
};

struct AgentInfo {
  QString key, agentId, exten;
  bool simulated = false;
  int state = 0;
  int eventPort = 0;
  QString callId, ani, dnis, callerId;
  bool connected = false, held = false, muted = false;
};

// One step of a call, as the site's call log records it.
struct CallLogEvent {
  enum Step { Ring, Answer, End };
  Step step = Ring;
  QString key;      // company key
  QString callId;   // as published
  QString agentId;  // the agent the call rings at
  QString ani, dnis, serviceNo;
  bool outbound = false;   // placed by the agent: ani is the caller ID presented
  bool connected = false;  // End: the call had been answered
  qint64 atMs = 0;         // when the step happened (ms since the epoch)
  qint64 queuedMs = 0;     // Ring: when the call entered the queue; 0 = at the ring
};

class CtiSimulator {
 public:
  explicit CtiSimulator(SimConfig cfg = {});
  ~CtiSimulator();
  CtiSimulator(const CtiSimulator &) = delete;
  CtiSimulator &operator=(const CtiSimulator &) = delete;

  bool start(QString *error = nullptr);
  void stop();
  bool isRunning() const;

  SimConfig config() const;
  QList<int> requestPorts() const;  // as bound
  int statePort() const;
  int telephonyPort() const;

  // Log lines (what was received, what was sent); called on the worker thread.
  void setLogSink(std::function<void(const QString &)> sink);
  // Each ring, answer and end of a customer's call (inbound, or placed to an
  // outside number); called on the worker thread, so it must not block.
  void setCallLogSink(std::function<void(const CallLogEvent &)> sink);

  // --- the phone system ---------------------------------------------------
  // Rings the agent on `ext`; empty user data builds the usual layout.
  // Returns the call ID, or empty (with *error) when the agent cannot ring.
  QString ring(const QString &ext, const QString &ani, const QString &dnis,
               const QString &userData = {}, QString *error = nullptr);
  bool hangup(const QString &ext);                    // the far end hangs up
  bool answer(const QString &ext);                    // the agent lifts the handset
  bool setAgentState(const QString &ext, int state);  // server-side change, 30005
  // Several at once: one state text afterwards. Returns how many agents changed.
  int setAgentStates(const QList<QPair<QString, int>> &extStates);
  bool sendAgentEvent(const QString &ext, int code, const QStringList &fields);

  void setQueue(const QString &key, const QList<QueuedCall> &calls);
  void addQueuedCall(const QString &key, const QueuedCall &call);
  QList<QueuedCall> queue(const QString &key) const;

  // --- faults and timing --------------------------------------------------
  void silence(bool on);                // nothing is published on either stream
  bool dropReplies(int port, bool on);  // false for a port we do not serve
  void delayReplies(int ms);
  void setSettleDelay(int ms);
  void setQueueInterval(int ms);
  void setBrackets(bool on);
  void setEndEvents(EndEvents e);
  void setRingTimeout(int ms);
  void setLoginResult(int code);   // forced login result; 0 = normal
  void setLogoutResult(int code);  // logouts answer this and keep the agent; 0 = normal
  // Requests with this command code (0 = every command but login and
  // logout) answer `code` and change nothing; 0 lets them through again.
  void setCommandResult(int command, int code);
  void clearCommandResults();
  // Off: the agent-list reply carries no records (the list goes out on the
  // event stream only).
  void setAgentListInReply(bool on);
  void restart();  // forgets every login and call

  // --- telephony service --------------------------------------------------
  // Returns how many connected clients the request went to.
  int pushDial(const QString &ext, const QString &number, const QString &cid = {});
  int pushRaw(const QStringList &fields);
  // Bytes as they are, in one write, at once (several requests in one read of
  // the client, a broken request).
  int pushBytes(const QByteArray &bytes);
  int telephonyClients() const;

  // --- inspection ---------------------------------------------------------
  QList<RequestRecord> receivedRequests() const;
  void clearReceivedRequests();
  QList<AgentInfo> agents() const;
  std::optional<AgentInfo> agent(const QString &ext) const;
  QString statusText() const;

 private:
  class Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qv::sim
