// Fuzz entry: the bytes of one read of the telephony connection, through the
// request decoder and the field split.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/uUserClass.h"
#include "links/TapiRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::unique_ptr<qv::TMyCollection> directory = [] {
    auto d = std::make_unique<qv::TMyCollection>();
    d->AddParameter("7001", "0215881001", "15881001", "상품문의", "tavi", "N", "", 0, "", "1001");
    return d;
  }();
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qv::TapiRequest r = qv::Tapi_DecodeRequest(bytes, QStringLiteral("4001"), directory.get());
  if (r.outcome == qv::TapiRequest::Dial) {
    for (const QChar c : r.dialNumber)
      if (!c.isDigit()) abort();
    if (r.dialNumber.size() > 11) abort();
  }
  (void)qv::Divide_TapiFields(QString::fromUtf8(bytes));
  return 0;
}
