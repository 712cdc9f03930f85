/*
 * Encodes text as UTF-8, Base64-encoded twice, and decodes it back, refusing the size limit first,
 * then each Base64 level, then UTF-8.
 */
#include "common/CtiCodec.h"

#include <QStringDecoder>

#include "common/uUtil.h"

namespace qv::cti {

QByteArray encodeTransfer(const QString &text) {
  return Base64_EncodeBytes(Base64_EncodeBytes(text.toUtf8()));
}

std::optional<QString> decodeTransfer(const QByteArray &wire) {
  if (wire.isEmpty() || wire.size() > MAX_WIRE_BYTES) return std::nullopt;
  const auto once = Base64_DecodeBytes(wire);
  if (!once) return std::nullopt;
  const auto twice = Base64_DecodeBytes(*once);
  if (!twice) return std::nullopt;
  // Stateless, with hasError checked, so invalid UTF-8 is refused instead of replaced.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(*twice);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

}  // namespace qv::cti
