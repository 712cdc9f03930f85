/*
 * Turns one read from the telephony service into a dial request. Tapi_DecodeRequest strips CR LF,
 * checks the Base64 fill on both layers, decodes, checks the extension and refuses two requests
 * run together. It then splits the fields with Divide_TapiFields and passes the caller ID and
 * number through Tapi_CallerId and Tapi_DialNumber. Each failure returns early with its outcome
 * and, except for another extension, a log line. Nothing here keeps state, and the directory is
 * only read.
 */
#include "links/TapiRequest.h"

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "data/uUserClass.h"

namespace qv {

// Example: "100\x18 '7\x1801'\x18\x18 0101234" gives three fields: "100", then "'7\x1801'" with
// its quotes and inner separator, then "0101234" without its leading blank. The empty field
// between the two separators is dropped.
QStringList Divide_TapiFields(const QString &text) {
  QStringList out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto ends = [](QChar c) {
    return c == QLatin1Char(TAPI_FIELD_SEPARATOR) || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
  };
  while (i < n) {
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    QString f;
    while (i < n && !ends(text[i])) {
      const QChar c = text[i];
      if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // Up to the closing quote; an unpaired quote is an ordinary character.
        const qsizetype close = text.indexOf(c, i + 1);
        if (close >= 0) {
          f += text.mid(i, close - i + 1);
          i = close + 1;
          continue;
        }
      }
      f += c;
      ++i;
    }
    if (!f.isEmpty()) out << f;
    // Steps over the single character that ended the field, so a CR LF pair yields an empty field,
    // which is then dropped.
    if (i < n) ++i;  // the separator
  }
  return out;
}

// Example: "5678" or "21235678" becomes the service number of the entry found for "5678".
// "12345678" and "0212345678" stay as given, and "0912345678" becomes "12345678". A number over 8
// digits starting with 05 or 06 becomes empty, and so does an empty one.
QString Tapi_CallerId(const QString &cid, const TMyCollection *directory) {
  const qsizetype n = cid.size();
  auto byLastFour = [&] {
    if (!directory) return QString();
    const int idx = directory->IndexOf_DnisNo_Four(cid.right(4));
    return idx >= 0 ? directory->GetItem(idx)->ServiceNo() : QString();
  };
  if (n == 8) {
    if (cid.startsWith(QLatin1Char('1')) || cid.startsWith(QLatin1Char('0'))) return cid;
    return byLastFour();
  }
  if (n == 4) return byLastFour();
  if (n > 8) {
    if (cid.startsWith(QLatin1String("01"))) return cid;
    if (cid.startsWith(QLatin1String("09"))) return cid.right(8);
    if (cid.startsWith(QLatin1String("05")) || cid.startsWith(QLatin1String("06"))) return {};
  }
  return cid;
}

// Example: "901012345678" (12 characters) drops the leading 9 and dials "01012345678". A leading 9
// with over 12 characters dials the last 11. Without the 9, only numbers over 12 characters whose
// last 11 start with 010 are dialled; anything of 12 or fewer is rejected.
TapiDial Tapi_DialNumber(const QString &number) {
  TapiDial d;
  const qsizetype n = number.size();
  if (number.startsWith(QLatin1Char('9'))) {
    d.ok = true;
    d.number = n > 12 ? number.right(11) : number.mid(1);
    return d;
  }
  if (n > 12) {
    const QString last = number.right(11);
    if (last.startsWith(QLatin1String("010"))) {
      d.ok = true;
      d.number = last;
    } else {
      d.rejected = QStringLiteral("==> [Tapi] 분철3[%1]").arg(last);
    }
    return d;
  }
  d.rejected = QStringLiteral("==> [Tapi] 분철2[%1]").arg(number);
  return d;
}

bool Tapi_HoldsTwoRequests(const QByteArray &payload, const QString &exten) {
  // 9 payload bytes are 12 characters of the inner layer and 16 of the outer:
  // only there can an unpadded request end and the next begin.
  const QByteArray head = exten.toUtf8() + TAPI_FIELD_SEPARATOR;
  // Offsets 9, 18, 27 and so on are tried. Offset 0 is skipped because the text is already known
  // to start with the extension.
  for (qsizetype o = 9; o < payload.size(); o += 9)
    if (QByteArrayView(payload).sliced(o).startsWith(head)) return true;
  return false;
}

TapiRequest Tapi_DecodeRequest(const QByteArray &bytes, const QString &exten,
                               const TMyCollection *directory) {
  TapiRequest r;
  QByteArray wire = bytes;
  // CR LF pairs are removed anywhere in the read, not only at its end, before the fill checks.
  wire.replace("\r\n", "");
  // The fill character pads only the end of each layer: one inside the text
  // means two requests ran together in one read.
  const auto paddedAtEndOnly = [](const QByteArray &b64) {
    const qsizetype fill = b64.indexOf(BASE64_FILL);
    // Example: in a text of 12 characters, fill at index 10 or 11 passes, while fill at index 9
    // fails.
    return fill < 0 || fill >= b64.size() - 2;
  };
  std::optional<QString> text;
  // The outer layer is checked on the wire and the inner one on the result of a single decode. A
  // failed decode leaves text empty, so the read counts as undecodable.
  if (wire.size() <= cti::MAX_WIRE_BYTES && paddedAtEndOnly(wire)) {
    const auto once = Base64_DecodeBytes(wire);
    if (once && paddedAtEndOnly(*once)) text = cti::decodeTransfer(wire);
  }
  if (!text) {
    r.outcome = TapiRequest::Undecodable;
    r.log = QStringLiteral("[Tapi Socket]Socket Read ERROR..!!!!") +
            QStringLiteral("not a request of the telephony service (%1 bytes)").arg(bytes.size());
    return r;
  }
  if (!text->startsWith(exten)) {
    r.outcome = TapiRequest::OtherExtension;
    return r;
  }
  if (Tapi_HoldsTwoRequests(text->toUtf8(), exten)) {
    r.outcome = TapiRequest::TwoRequests;
    r.log = QStringLiteral("[Tapi Socket]Socket Read ERROR..!!!!") +
            QStringLiteral("two requests in one read (%1 bytes)").arg(bytes.size());
    return r;
  }
  const QStringList f = Divide_TapiFields(*text);
  QString number, cid;
  // Field 0 is the extension. With four fields, field 1 is skipped and the caller ID and number
  // come from fields 2 and 3.
  switch (f.size()) {
    case 2:
      number = Only_Digits(f[1]);
      break;
    case 3:
      cid = Only_Digits(f[1]);
      number = Only_Digits(f[2]);
      break;
    case 4:
      cid = Only_Digits(f[2]);
      number = Only_Digits(f[3]);
      break;
    default:
      r.outcome = TapiRequest::FieldCount;
      r.log = QStringLiteral("==> [Tapi] 분철: %1").arg(f.size());
      return r;
  }
  // An empty caller ID stays empty, which leaves the choice to the agent.
  cid = Tapi_CallerId(cid, directory);
  const TapiDial dial = Tapi_DialNumber(number);
  if (!dial.ok) {
    r.outcome = TapiRequest::Rejected;
    r.log = dial.rejected;
    return r;
  }
  r.outcome = TapiRequest::Dial;
  r.dialNumber = dial.number;
  r.dialCid = cid;
  r.log = QStringLiteral("==> [Tapi] 전화걸기: %1 (발신번호: %2)").arg(dial.number, cid);
  return r;
}

}  // namespace qv
