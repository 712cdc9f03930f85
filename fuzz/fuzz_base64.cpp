// The double Base64 of the CTI channel and the telephony service.
#include <cstdint>

#include "common/CtiCodec.h"
#include "common/uUtil.h"
#include "fuzz/FuzzCheck.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray in = fuzz::bytes(data, size);

  // What decodes encodes back to a text that decodes to the same bytes.
  if (const auto once = Base64_DecodeBytes(in)) {
    QV_FUZZ_CHECK(once->size() <= in.size() / 4 * 3);
    const auto again = Base64_DecodeBytes(Base64_EncodeBytes(*once));
    QV_FUZZ_CHECK(again && *again == *once);
  }
  // Any bytes survive an encode/decode round.
  const QByteArray enc = Base64_EncodeBytes(in);
  QV_FUZZ_CHECK(enc.size() % 4 == 0);
  const auto dec = Base64_DecodeBytes(enc);
  QV_FUZZ_CHECK(dec && *dec == in);

  // The wire form: never a text from empty or oversized input, and a text that
  // decodes is stable through another encode (an empty text has no wire form).
  if (const auto wire = cti::decodeTransfer(in)) {
    QV_FUZZ_CHECK(!in.isEmpty() && in.size() <= cti::MAX_WIRE_BYTES);
    if (!wire->isEmpty()) QV_FUZZ_CHECK(cti::decodeTransfer(cti::encodeTransfer(*wire)) == *wire);
  }
  (void)Base64_Decode(QString::fromUtf8(in));
  (void)Base64_DecodeText(QString::fromLatin1(in));
  return 0;
}
