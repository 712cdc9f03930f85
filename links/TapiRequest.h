#pragma once
// A dial request of the telephony service, from the bytes of one read to the
// number and caller ID the console dials: CR LF removed, two Base64 layers
// (the system's fill character), fields split at 0x18, the number rules.
// Pure: the socket client, the tests and the fuzz target call it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

class TMyCollection;

constexpr char TAPI_FIELD_SEPARATOR = 0x18;

// Fields end at 0x18, CR, LF or the end; blanks before a field are skipped;
// empty fields are dropped; text between a pair of quotes (' or ") is not
// split and keeps its quotes.
QStringList Divide_TapiFields(const QString &text);

// Caller ID (digits) after the caller-ID rules; 4 digits, and 8 digits not
// starting with 1 or 0, become the service number of the directory entry
// whose dialled number ends in those last four digits (empty when none).
QString Tapi_CallerId(const QString &cid, const TMyCollection *directory);

struct TapiDial {
  bool ok = false;
  QString number;    // digits to dial
  QString rejected;  // log line when the rules drop it
};
TapiDial Tapi_DialNumber(const QString &number);

struct TapiRequest {
  enum Outcome { Dial, OtherExtension, Undecodable, FieldCount, Rejected, TwoRequests };
  Outcome outcome = Undecodable;
  QString dialNumber;
  QString dialCid;  // empty: none, the agent picks one
  QString log;      // what the client writes for this request
};

// Whether `payload` (the text under both layers, as UTF-8) is two requests
// for `exten` run together: a second request starts where both Base64 layers
// of the first end without fill, that is at a multiple of 9 bytes.
bool Tapi_HoldsTwoRequests(const QByteArray &payload, const QString &exten);

// One read's bytes for the agent's extension. A read carries one request;
// two run together are refused (TwoRequests, or Undecodable when the fill
// of the first stands inside the text), never dialled.
TapiRequest Tapi_DecodeRequest(const QByteArray &bytes, const QString &exten,
                               const TMyCollection *directory);

}  // namespace qv
