// The bytes of one read of the telephony connection: the request decoder and
// the field split. Whatever comes in, a dial is digits only and at most 11.
#include <cstdint>
#include <memory>

#include "data/uUserClass.h"
#include "fuzz/FuzzCheck.h"
#include "links/TapiRequest.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::unique_ptr<TMyCollection> directory = [] {
    auto d = std::make_unique<TMyCollection>();
    d->AddParameter("7001", "0215881001", "15881001", "상품문의", "tavi", "N", "", 0, "", "1001");
    return d;
  }();
  const QByteArray in = fuzz::bytes(data, size);
  const TapiRequest r = Tapi_DecodeRequest(in, QStringLiteral("4001"), directory.get());
  if (r.outcome == TapiRequest::Dial) {
    QV_FUZZ_CHECK(r.dialNumber.size() <= 11);
    for (const QChar c : r.dialNumber) QV_FUZZ_CHECK(c.isDigit());
  } else {
    QV_FUZZ_CHECK(r.dialNumber.isEmpty() && r.dialCid.isEmpty());
  }
  for (const QString &f : Divide_TapiFields(fuzz::text(data, size)))
    QV_FUZZ_CHECK(!f.isEmpty() && !f.startsWith(QLatin1Char(' ')));
  return 0;
}
