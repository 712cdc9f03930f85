// A dial request of the telephony service, decoded without a socket: field
// split, caller-ID and dial-number rules, the directory lookup, whole reads.
#include <QTest>
#include <memory>

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "data/uUserClass.h"
#include "links/TapiRequest.h"

using namespace qv;

namespace {

// Two services: the first entry's number ends in 1001, the second's in 2002.
std::unique_ptr<TMyCollection> directory() {
  // Returned as unique_ptr, so each test owns its directory and passes the raw pointer to the
  // decoder for as long as the test runs.
  auto d = std::make_unique<TMyCollection>();
  d->AddParameter("7001", "0215881001", "15881001", "상품문의", "tavi", "N", "", 0, "", "1001");
  d->AddParameter("7002", "0215882002", "15882002", "배송문의", "", "N", "", 0, "", "2002");
  return d;
}

// Joins the fields, encodes them and appends the CR LF the service ends each request with. As the
// "one layer only" row shows, a single Base64_EncodeBytes pass is not what the decoder accepts.
QByteArray wire(const QStringList &fields) {
  return cti::encodeTransfer(fields.join(QLatin1Char(TAPI_FIELD_SEPARATOR))) + "\r\n";
}

}  // namespace

class TstTapiRequest : public QObject {
  Q_OBJECT
 private slots:
  void fields_data();
  void fields();
  void callerId_data();
  void callerId();
  void dialNumber_data();
  void dialNumber();
  void request_data();
  void request();
  void twoRequestsInOneReadFail_data();
  void twoRequestsInOneReadFail();
  void oneRequestWithTheExtensionInside_data();
  void oneRequestWithTheExtensionInside();
  void lineBreaksInsideTheText();
};

void TstTapiRequest::fields_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("fields");
  // Field separator 0x18, the same character the wire requests join with.
  const QString s(QChar(0x18));
  QTest::newRow("separator") << "4001" + s + "91012345678" << QStringList{"4001", "91012345678"};
  QTest::newRow("blanks before a field skipped")
      << "4001" + s + "   0212345678 " + s + "9010" << QStringList{"4001", "0212345678 ", "9010"};
  QTest::newRow("empty fields dropped")
      << s + "4001" + s + s + "9010" + s << QStringList{"4001", "9010"};
  QTest::newRow("CR and LF end fields") << "4001\r9010\n7" << QStringList{"4001", "9010", "7"};
  QTest::newRow("quotes keep a separator")
      << "4001" + s + "'a" + s + "b'" + s + "9" << QStringList{"4001", "'a" + s + "b'", "9"};
  QTest::newRow("double quotes") << "\"x\ny\"z" + s + "1" << QStringList{"\"x\ny\"z", "1"};
  // Double quotes also hold a line break inside the field.
  QTest::newRow("unpaired quote is a character")
      << "4001" + s + "'9010" << QStringList{"4001", "'9010"};
}

void TstTapiRequest::fields() {
  QFETCH(QString, text);
  QFETCH(QStringList, fields);
  QCOMPARE(Divide_TapiFields(text), fields);
}

// The rows walk each caller-ID rule by length and leading digits. Eight digits starting 1 or 0 are
// kept, other 8-digit values and 4-digit values go through the directory, long values starting 05
// or 06 are dropped, long values starting 09 keep their last 8, and everything else is kept.
void TstTapiRequest::callerId_data() {
  QTest::addColumn<QString>("cid");
  QTest::addColumn<QString>("expected");
  QTest::newRow("8 digits from 1 kept") << "15881234"
                                        << "15881234";
  QTest::newRow("8 digits from 0 kept") << "02123456"
                                        << "02123456";
  QTest::newRow("8 digits other: directory") << "25882002"
                                             << "15882002";
  QTest::newRow("8 digits other, unmatched") << "25889999"
                                             << "";
  QTest::newRow("4 digits: first entry") << "1001"
                                         << "15881001";
  QTest::newRow("4 digits: second entry") << "2002"
                                          << "15882002";
  QTest::newRow("4 digits unmatched") << "3003"
                                      << "";
  QTest::newRow("long 01 kept") << "01012345678"
                                << "01012345678";
  QTest::newRow("long 09: last 8") << "0915881234"
                                   << "15881234";
  QTest::newRow("long 05 dropped") << "050712345678"
                                   << "";
  QTest::newRow("long 06 dropped") << "0601234567"
                                   << "";
  QTest::newRow("long other kept") << "0212345678"
                                   << "0212345678";
  QTest::newRow("other length kept") << "12345"
                                     << "12345";
  QTest::newRow("empty") << ""
                         << "";
}

void TstTapiRequest::callerId() {
  QFETCH(QString, cid);
  QFETCH(QString, expected);
  const auto dir = directory();
  QCOMPARE(Tapi_CallerId(cid, dir.get()), expected);
}

// An 11- or 12-digit number starting with 9 drops the 9. Thirteen digits keep their last 11, which
// must start with 010 unless the number itself starts with 9. Every other number is rejected with
// a log line.
void TstTapiRequest::dialNumber_data() {
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("dialled");  // empty: dropped
  QTest::addColumn<QString>("log");
  QTest::newRow("9 and 10 digits") << "90212345678"
                                   << "0212345678"
                                   << "";
  QTest::newRow("9 and 12 digits") << "901012345678"
                                   << "01012345678"
                                   << "";
  QTest::newRow("13 digits from 9: last 11") << "9001012345678"
                                             << "01012345678"
                                             << "";
  QTest::newRow("13 digits ending in 010") << "1201012345678"
                                           << "01012345678"
                                           << "";
  // For 1230212345678 the last 11 digits are 30212345678, and the rejection log shows those rather
  // than the whole number.
  QTest::newRow("13 digits not 010") << "1230212345678"
                                     << ""
                                     << "==> [Tapi] 분철3[30212345678]";
  QTest::newRow("12 digits not from 9") << "010123456789"
                                        << ""
                                        << "==> [Tapi] 분철2[010123456789]";
  // An 11-digit number that doesn't start with 9 is rejected even though it reads as a mobile
  // number. Its log holds the number unchanged.
  QTest::newRow("11 digits not from 9") << "01012345678"
                                        << ""
                                        << "==> [Tapi] 분철2[01012345678]";
  QTest::newRow("empty") << ""
                         << ""
                         << "==> [Tapi] 분철2[]";
}

void TstTapiRequest::dialNumber() {
  QFETCH(QString, number);
  QFETCH(QString, dialled);
  QFETCH(QString, log);
  const TapiDial d = Tapi_DialNumber(number);
  // ok holds exactly when a number comes out, so the two are checked together.
  QCOMPARE(d.ok, !dialled.isEmpty());
  QCOMPARE(d.number, dialled);
  QCOMPARE(d.rejected, log);
}

// Each row decodes a complete wire request for extension 4001 and checks the outcome, the number,
// the caller ID and any log line.
void TstTapiRequest::request_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("outcome");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("cid");
  QTest::addColumn<QString>("log");
  QTest::newRow("two fields") << wire({"4001", "90212345678"}) << int(TapiRequest::Dial)
                              << "0212345678"
                              << ""
                              << "";
  QTest::newRow("three fields, dashes")
      << wire({"4001", "1588-1001", "9-010-1234-5678"}) << int(TapiRequest::Dial) << "01012345678"
      << "15881001"
      << "";
  QTest::newRow("four fields") << wire({"4001", "x", "1001", "90212345678"})
                               << int(TapiRequest::Dial) << "0212345678"
                               << "15881001"
                               << "";
  QTest::newRow("4-digit caller ID unmatched")
      << wire({"4001", "3003", "90212345678"}) << int(TapiRequest::Dial) << "0212345678"
      << ""
      << "";
  QTest::newRow("other extension ignored")
      << wire({"4002", "90212345678"}) << int(TapiRequest::OtherExtension) << ""
      << ""
      << "";
  QTest::newRow("one field") << wire({"4001"}) << int(TapiRequest::FieldCount) << ""
                             << ""
                             << "==> [Tapi] 분철: 1";
  QTest::newRow("five fields") << wire({"4001", "1", "2", "3", "4"}) << int(TapiRequest::FieldCount)
                               << ""
                               << ""
                               << "==> [Tapi] 분철: 5";
  QTest::newRow("12 digits rejected")
      << wire({"4001", "010123456789"}) << int(TapiRequest::Rejected) << ""
      << ""
      << "==> [Tapi] 분철2[010123456789]";
  QTest::newRow("not Base64") << QByteArray("hello world!\r\n") << int(TapiRequest::Undecodable)
                              << ""
                              << ""
                              << "";
  QTest::newRow("one layer only") << Base64_EncodeBytes(QByteArray("4001\x18"
                                                                   "90212345678")) +
                                         "\r\n"
                                  << int(TapiRequest::Undecodable) << ""
                                  << ""
                                  << "";
  QTest::newRow("binary") << QByteArray("\x00\xff\x18\x01", 4) << int(TapiRequest::Undecodable)
                          << ""
                          << ""
                          << "";
}

void TstTapiRequest::request() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, outcome);
  QFETCH(QString, number);
  QFETCH(QString, cid);
  QFETCH(QString, log);
  const auto dir = directory();
  const TapiRequest r = Tapi_DecodeRequest(bytes, QStringLiteral("4001"), dir.get());
  QCOMPARE(int(r.outcome), outcome);
  QCOMPARE(r.dialNumber, number);
  QCOMPARE(r.dialCid, cid);
  // The log is compared only where a row gives one. Undecodable reads always carry the read-error
  // prefix, and another extension's request logs nothing.
  if (!log.isEmpty()) QCOMPARE(r.log, log);
  if (outcome == TapiRequest::Undecodable)
    QVERIFY(r.log.startsWith(QLatin1String("[Tapi Socket]Socket Read ERROR..!!!!")));
  if (outcome == TapiRequest::OtherExtension) QVERIFY(r.log.isEmpty());
}

// Two (or more) requests in one read never dial, whether the first one's
// Base64 layers end in fill characters or not. Unpadded requests (payloads
// of 9, 18, 27... bytes) decode as one text, so only a second request's head
// tells them apart. With or without the CR LF the service ends each with.
void TstTapiRequest::twoRequestsInOneReadFail_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("outcome");
  const QStringList padded{"4001", "90212345678"};                      // 16 bytes
  const QStringList unpadded2{"4001", "9001011112222"};                 // 18 bytes
  const QStringList unpadded3{"4001", "15881001", "9001099998888"};     // 27 bytes
  const QStringList unpadded4{"4001", "x", "1001", "900101234567890"};  // 27 bytes
  // Strips the CR LF so requests follow one another directly.
  const auto bare = [](const QStringList &f) { return wire(f).chopped(2); };
  QTest::newRow("padded, then unpadded")
      << wire(padded) + wire(unpadded2) << int(TapiRequest::Undecodable);
  // The second one's fill ends the text, so only its head tells.
  QTest::newRow("unpadded, then padded")
      << wire(unpadded2) + wire(padded) << int(TapiRequest::TwoRequests);
  QTest::newRow("two unpadded, 2 fields each")
      << wire(unpadded2) + wire(unpadded2) << int(TapiRequest::TwoRequests);
  QTest::newRow("two unpadded, no line ends")
      << bare(unpadded2) + bare(unpadded3) << int(TapiRequest::TwoRequests);
  QTest::newRow("unpadded 3 fields, then 2 fields")
      << wire(unpadded3) + wire(unpadded2) << int(TapiRequest::TwoRequests);
  QTest::newRow("unpadded 4 fields, then 3 fields")
      << wire(unpadded4) + wire(unpadded3) << int(TapiRequest::TwoRequests);
  QTest::newRow("three unpadded") << wire(unpadded2) + wire(unpadded3) + wire(unpadded2)
                                  << int(TapiRequest::TwoRequests);
  QTest::newRow("unpadded, then a 5-field one")
      << wire(unpadded2) + wire({"4001", "1", "2", "3", "4"}) << int(TapiRequest::TwoRequests);
}

// Every row must yield nothing to dial and a read-error log, whatever the outcome.
void TstTapiRequest::twoRequestsInOneReadFail() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, outcome);
  const auto dir = directory();
  const TapiRequest r = Tapi_DecodeRequest(bytes, "4001", dir.get());
  QCOMPARE(int(r.outcome), outcome);
  QVERIFY(r.dialNumber.isEmpty());
  QVERIFY(r.dialCid.isEmpty());
  QVERIFY(r.log.startsWith(QLatin1String("[Tapi Socket]Socket Read ERROR..!!!!")));
}

// One request whose text holds the extension again dials: only a request
// head at the end of a whole unpadded request counts.
void TstTapiRequest::oneRequestWithTheExtensionInside_data() {
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("cid");
  QTest::newRow("number ending in the extension")
      << QStringList{"4001", "9001011114001"} << "01011114001"
      << "";
  QTest::newRow("caller ID ending in the extension")
      << QStringList{"4001", "0314001", "9001099998888"} << "01099998888"
      << "0314001";
  QTest::newRow("unused field ending in the extension")
      << QStringList{"4001", "1234564001", "1001", "90212345678"} << "0212345678"
      << "15881001";
}

void TstTapiRequest::oneRequestWithTheExtensionInside() {
  QFETCH(QStringList, fields);
  QFETCH(QString, number);
  QFETCH(QString, cid);
  const auto dir = directory();
  const TapiRequest r = Tapi_DecodeRequest(wire(fields), "4001", dir.get());
  QCOMPARE(int(r.outcome), int(TapiRequest::Dial));
  QCOMPARE(r.dialNumber, number);
  QCOMPARE(r.dialCid, cid);
}

void TstTapiRequest::lineBreaksInsideTheText() {
  // CR LF pairs go wherever they stand, as a peer that wraps its lines sends them.
  QByteArray w =
      cti::encodeTransfer(QStringLiteral("4001\x18"
                                         "90212345678"));
  // Inserting at the later offset first keeps offset 3 pointing where it did. After both inserts
  // the breaks sit at offsets 3 and 10.
  w.insert(8, "\r\n");
  w.insert(3, "\r\n");
  // With no directory, the request has no caller ID to resolve, so nothing is looked up.
  const TapiRequest r = Tapi_DecodeRequest(w, "4001", nullptr);
  QCOMPARE(r.outcome, TapiRequest::Dial);
  QCOMPARE(r.dialNumber, QStringLiteral("0212345678"));
}

QTEST_GUILESS_MAIN(TstTapiRequest)
#include "tst_tapi_request.moc"
