#include "common/CtiCodec.h"

#include <QStringDecoder>

#include "common/uUtil.h"

namespace qv::cti {

namespace {

QByteArray encodeBase64(const QByteArray &bytes) {
  QByteArray b64 = bytes.toBase64();
  b64.replace('=', BASE64_FILL);
  return b64;
}

}  // namespace

std::optional<QByteArray> decodeBase64Strict(const QByteArray &b64) {
  if (b64.isEmpty() || b64.size() % 4 != 0) return std::nullopt;
  qsizetype fill = 0;
  while (fill < 2 && b64.at(b64.size() - 1 - fill) == BASE64_FILL) ++fill;
  QByteArray standard = b64;
  for (qsizetype i = 0; i < fill; ++i) standard[standard.size() - 1 - i] = '=';
  // Any other fill character or "=" inside the text is not ours.
  if (standard.left(standard.size() - fill).contains('=') || standard.contains(BASE64_FILL))
    return std::nullopt;
  auto r = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return *r;
}

QByteArray encodeTransfer(const QString &text) {
  return encodeBase64(encodeBase64(text.toUtf8()));
}

std::optional<QString> decodeTransfer(const QByteArray &wire) {
  if (wire.isEmpty() || wire.size() > MAX_WIRE_BYTES) return std::nullopt;
  auto once = decodeBase64Strict(wire);
  if (!once) return std::nullopt;
  auto twice = decodeBase64Strict(*once);
  if (!twice) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(*twice);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

}  // namespace qv::cti
