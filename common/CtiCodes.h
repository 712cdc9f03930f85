#pragma once
// Codes of the CTI request/reply channel, as both ends speak them, and the
// field conventions of every CTI text.
#include <QString>
#include <QStringList>

namespace qv::cti {

enum Command : int {
  LOGIN = 20000,
  ANSWER = 21100,
  CHANGE_STATE = 21200,
  HANGUP = 21300,
  FORCE_HANGUP = 21400,
  HOLD = 21500,
  MUTE = 21600,
  TRANSFER = 21700,
  TRANSFER_QX = 21800,
  FORCE_INTERCEPT = 21900,
  SET_CALLER_ID = 22100,
  MAKECALL = 22200,
  AGENT_LIST = 22300,
  INTERCEPT_QX = 22400,
  LOGOUT = 22500,
  LIVE = 22600,
  PLAY_RECORD = 22700,
  PLAY_RECORD_STOP = 22800,
};

constexpr int RESULT_DONE = 27000;

// A request text fit for a log: the login's password ("20000,key,agent,
// password,extension") replaced by "****"; other requests unchanged.
QString maskSecrets(const QString &request);

// The comma-separated fields of a CTI text: blanks at the start of a field
// are skipped. An empty field is a value (a withheld caller, an agent
// without a call) and keeps its place, so fields are counted as sent.
QStringList splitFields(const QString &text);

// The fields of an event text handed on by the event receiver: it starts
// with the "," that followed the extension or site code, so field 0 is the
// event code (or the first data field of a site message).
QStringList eventFields(const QString &text);

// The text without any "[", "]", "{" or "}" (event texts wrap fields in them).
QString stripBrackets(QString text);

}  // namespace qv::cti
