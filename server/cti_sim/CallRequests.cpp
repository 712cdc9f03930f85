/*
 * Serves an agent's call commands. handle switches on the command code, checks the agent's call
 * and state, and passes the change to PhoneModel (ring, answer, end, set state), to QueueModel
 * (take or add a waiting call, then republish) or to SimLoop (delayed steps and call-log rows).
 * Each path returns a reply code, which handle turns into text with the request's key. A code
 * outside this family yields no reply, so another family can serve it.
 */
#include "server/cti_sim/CallRequests.h"

#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/QueueModel.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

std::optional<QString> CallRequests::handle(const Request &r, const AgentPtr &a) {
  // done adds the request's key to each result code, so every reply of this family carries the key
  // of the request it answers.
  const auto done = [&](int code) { return replyText(r.key, code); };
  switch (r.code) {
    case ANSWER:
      // Answer is accepted only when a call is present and the agent is in state 7. Otherwise it
      // replies R_CANT_ANSWER and changes nothing.
      if (!a->call || a->state != 7) return done(R_CANT_ANSWER);
      phones.answerCall(*a);
      return done(R_DONE);
    case HANGUP:
      // Hangup needs a call, in any state. endCall gets false here, while ForceHangup and the
      // control side's hangup pass true.
      if (!a->call) return done(R_CANT_ANSWER);
      phones.endCall(*a, false);
      return done(R_DONE);
    case FORCE_HANGUP: {
      // ForceHangup acts on another agent, found by the agent ID in the third argument under the
      // request's key. An unknown ID gives R_NOT_LOGGED.
      auto t = phones.byId(r.key, r.args.at(2));
      if (!t) return done(R_NOT_LOGGED);
      if (!t->call) return done(R_CANT_ANSWER);
      phones.endCall(*t, true);
      return done(R_DONE);
    }
    case HOLD:
    case MUTE:
      // Hold and mute share this check, a connected call. Each then toggles its own flag, so a
      // second HOLD releases the hold.
      if (!a->call || !a->call->connected) return done(R_CANT_ANSWER);
      if (r.code == HOLD)
        a->call->held = !a->call->held;
      else
        a->call->muted = !a->call->muted;
      return done(R_DONE);
    case TRANSFER:
      // A plain transfer passes an empty agent ID, so transfer looks only for an extension.
      // TRANSFER_QX carries the agent ID third and the target fourth.
      return done(transfer(a, r.args.at(2), {}));
    case TRANSFER_QX:
      return done(transfer(a, r.args.at(3), r.args.at(2)));
    case FORCE_INTERCEPT:
      return done(forceIntercept(r, a));
    case MAKECALL:
      return done(makeCall(a, r.args.at(2)));
    case INTERCEPT_QX:
      return done(interceptQueued(r, a));
    case PLAY_RECORD:
      if (a->call || inCall(a->state) || a->state == 7) return done(R_EXT_BUSY);
      // The prior state is saved only when the agent is not already in state 25. A second
      // PLAY_RECORD therefore keeps the first saved state rather than saving 25.
      if (a->state != 25) a->stateBeforePlay = a->state;
      phones.setState(*a, 25);
      // After playbackMs, the timer tied to this agent sets the saved state back.
      loop.afterFor(a, loop.cfg.playbackMs,
                    [this](Agent &x) { phones.setState(x, x.stateBeforePlay); });
      return done(R_DONE);
    case PLAY_RECORD_STOP:
      // Stop restores only from state 25. In any other state it changes nothing and still replies
      // R_DONE.
      if (a->state == 25) phones.setState(*a, a->stateBeforePlay);
      return done(R_DONE);
    default:
      // CommandChannel::dispatch tries session commands before these, and answers R_PARAM when
      // neither family serves the code.
      return std::nullopt;
  }
}

// The customer rings on the supervisor's phone; the colleague keeps the call
// until the ForceHangup that the client sends next.
int CallRequests::forceIntercept(const Request &r, const AgentPtr &a) {
  auto t = phones.byId(r.key, r.args.at(2));
  if (!t) return R_NOT_LOGGED;
  // Only a call in an interceptable state that is not internal can be taken.
  if (!interceptable(t->state) || !t->call || t->call->kind == CallKind::Internal)
    return R_CANT_ANSWER;
  auto dest = phones.byExt(r.args.at(3), r.key);
  // When no phone has the extension in the fourth argument, the call rings on the requesting agent
  // instead.
  if (!dest) dest = a;
  if (dest == t) return R_PARAM;
  if (dest->call || inCall(dest->state) || dest->state == 25) return R_EXT_BUSY;
  const Call &taken = *t->call;
  Call c;
  c.id = taken.id;
  // The id and queue time are kept, so the intercepted call keeps its identity. The dialed number
  // is the caller's number when the colleague placed the call.
  c.ani = otherParty(taken);
  c.dnis = taken.placed ? taken.ani : taken.dnis;
  c.serviceNo = taken.serviceNo;
  c.queuedSinceMs = taken.queuedSinceMs;
  phones.ringAgent(dest, c);
  return R_DONE;
}

int CallRequests::interceptQueued(const Request &r, const AgentPtr &a) {
  if (busyForCall(*a)) return R_EXT_BUSY;
  // The waiting call is found by the caller number in the fourth argument. The busy check above
  // runs first, so a busy agent leaves the queue untouched.
  const auto qc = queue.takeByAni(r.key, r.args.at(3));
  if (!qc) return R_QUEUE_GONE;
  phones.ringAgent(a, callFromQueue(*qc));
  queue.publish(r.key);
  return R_DONE;
}

int CallRequests::transfer(const AgentPtr &a, const QString &target, const QString &targetId) {
  if (!a->call || !a->call->connected) return R_CANT_ANSWER;
  AgentPtr dest = targetId.isEmpty() ? nullptr : phones.byId(a->key, targetId);
  // An agent ID, when given and found, takes precedence. Otherwise a target of at most four
  // characters is looked up as an extension under the agent's key. Example: "1234" is looked up,
  // while "01701234567" skips the lookup.
  if (!dest && target.size() <= 4) dest = phones.byExt(target, a->key);
  if (dest) {
    if (dest == a) return R_PARAM;
    const bool busy = busyForCall(*dest);
    // A forced transfer (by agent ID) to a busy colleague waits in the
    // queue for him; the plain transfer is refused.
    if (busy && !targetId.isEmpty()) {
      QueuedCall q;
      q.callId = phones.newCallId();
      // For a call the agent placed, ani and dnis are swapped back, so the queued copy shows the
      // customer as the caller.
      q.ani = a->call->placed ? a->call->dnis : a->call->ani;
      q.dnis = a->call->placed ? a->call->ani : a->call->dnis;
      q.serviceNo = a->call->serviceNo;
      q.agentIds = QStringList{dest->id};
      q.sinceMs = nowMs();
      q.forced = true;
      // The agent's call ends before the queued copy is added. onAgentFree in CtiSimulator hands
      // it to the target through deliverForced.
      phones.endCall(*a, false);
      queue.of(a->key) << q;
      queue.publish(a->key);
      return R_DONE;
    }
    if (busy) return R_PHONE_BUSY;
    // The copy gets a new id, is not connected, and loses its user data and peer link. It rings on
    // the target as a fresh call between the same parties.
    Call c = *a->call;
    c.id = phones.newCallId();
    c.connected = false;
    c.userData.clear();
    c.peer.reset();
    phones.endCall(*a, false);
    phones.ringAgent(dest, c);
    return R_DONE;
  }
  // With no agent found, only an external number is accepted: more than four characters, all
  // digits. The call then just ends here. Example: "12a45" gives R_NO_PHONE.
  if (target.size() <= 4 || !isDigits(target)) return R_NO_PHONE;
  phones.endCall(*a, false);  // the call left the site
  return R_DONE;
}

int CallRequests::makeCall(const AgentPtr &a, const QString &number) {
  if (!isDigits(number)) return R_PARAM;
  if (busyForCall(*a)) return R_EXT_BUSY;
  Call c;
  c.id = phones.newCallId();
  // The caller shown is the agent's callerId when set, else the extension.
  c.ani = a->callerId.isEmpty() ? a->ext : a->callerId;
  c.dnis = number;
  c.placed = true;
  a->stateBeforeCall = a->state;
  auto callee = number.size() <= 4 ? phones.byExt(number, a->key) : nullptr;
  // A number of up to four characters must be another agent's extension: unknown or own gives
  // R_NO_PHONE, busy gives R_PHONE_BUSY. Longer numbers dial out.
  if (number.size() <= 4 && (!callee || callee == a)) return R_NO_PHONE;
  if (callee && busyForCall(*callee)) return R_PHONE_BUSY;
  c.kind = callee ? CallKind::Internal : CallKind::Outbound;
  c.peer = callee;
  a->call = c;
  // The call is set on the agent and logged at ring before the agent enters state 22.
  loop.callLog(CallLogEvent::Ring, *a, c);
  phones.setState(*a, 22);
  if (callee) {
    // The callee gets its own copy showing the dialer's extension, not the callerId, with peer
    // pointing back, so both sides are linked.
    Call in = c;
    in.ani = a->ext;
    in.placed = false;
    in.peer = a;
    phones.ringAgent(callee, in);
  } else {
    // An outside call connects itself after remoteAnswerMs, logs the answer and sets state 8. If
    // the call ended earlier, the timer does nothing.
    loop.afterFor(a, loop.cfg.remoteAnswerMs, [this](Agent &x) {
      if (!x.call) return;
      x.call->connected = true;
      loop.callLog(CallLogEvent::Answer, x, *x.call);
      phones.setState(x, 8);
    });
  }
  return R_DONE;
}

}  // namespace qv::sim
