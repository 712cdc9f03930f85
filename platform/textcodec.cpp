#include "platform/textcodec.h"

#include <QList>

#include <iconv.h>

#include <cerrno>
#include <cstring>

// Qt's own converters may not know CP949; glibc's iconv does (UHC module).
// One pair of conversion descriptors per thread: iconv_t is not thread-safe.

namespace qv::cp949 {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

struct Converters {
  iconv_t encode = iconv_open("CP949", "UTF-32LE");
  iconv_t decode = iconv_open("UTF-32LE", "CP949");
  ~Converters() {
    if (encode != kInvalid) iconv_close(encode);
    if (decode != kInvalid) iconv_close(decode);
  }
};

Converters &converters() {
  thread_local Converters c;
  return c;
}

}  // namespace

QByteArray fromUnicode(const QString &s) {
  const QList<uint> ucs4 = s.toUcs4();  // lone surrogates arrive as U+FFFD
  iconv_t cd = converters().encode;
  QByteArray out;
  if (cd == kInvalid) {
    for (uint c : ucs4) out.append(c < 0x80 ? char(c) : '?');
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  QByteArray in(ucs4.size() * 4, Qt::Uninitialized);
  for (qsizetype i = 0; i < ucs4.size(); ++i) {
    const uint c = ucs4[i];
    in[4 * i] = char(c & 0xFF);
    in[4 * i + 1] = char((c >> 8) & 0xFF);
    in[4 * i + 2] = char((c >> 16) & 0xFF);
    in[4 * i + 3] = char((c >> 24) & 0xFF);
  }
  out.resize(ucs4.size() * 2 + 16);  // at most two bytes a character
  char *inp = in.data();
  size_t inLeft = size_t(in.size());
  char *outp = out.data();
  size_t outLeft = size_t(out.size());
  while (inLeft > 0) {
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1)) break;
    if (errno == E2BIG) {
      const qsizetype used = outp - out.data();
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = size_t(out.size() - used);
      continue;
    }
    // EILSEQ: no CP949 form. EINVAL cannot happen with whole UTF-32 units.
    if (outLeft == 0) {
      const qsizetype used = outp - out.data();
      out.resize(out.size() + 16);
      outp = out.data() + used;
      outLeft = size_t(out.size() - used);
    }
    *outp++ = '?';
    --outLeft;
    inp += 4;
    inLeft = inLeft >= 4 ? inLeft - 4 : 0;
  }
  out.resize(outp - out.data());
  return out;
}

QString toUnicode(const QByteArray &b) {
  iconv_t cd = converters().decode;
  QString out;
  if (cd == kInvalid) {
    for (char c : b)
      out.append(uchar(c) < 0x80 ? QChar(QLatin1Char(c)) : QChar(QChar::ReplacementCharacter));
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  QByteArray in = b;
  QByteArray buf(in.size() * 4 + 16, Qt::Uninitialized);  // one character a byte at most
  char *inp = in.data();
  size_t inLeft = size_t(in.size());
  char *outp = buf.data();
  size_t outLeft = size_t(buf.size());
  auto putReplacement = [&] {
    const char fffd[4] = {char(0xFD), char(0xFF), 0, 0};
    memcpy(outp, fffd, 4);
    outp += 4;
    outLeft -= 4;
  };
  while (inLeft > 0) {
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1)) break;
    if (errno == E2BIG) break;  // cannot happen: room for one character per byte
    // EILSEQ (invalid sequence) or EINVAL (cut off at the end): one U+FFFD,
    // then go on from the next byte so a following ASCII byte survives.
    putReplacement();
    ++inp;
    --inLeft;
  }
  const auto *units = reinterpret_cast<const uchar *>(buf.constData());
  const qsizetype n = (outp - buf.data()) / 4;
  out.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const char32_t c = units[4 * i] | units[4 * i + 1] << 8 | units[4 * i + 2] << 16 |
                       char32_t(units[4 * i + 3]) << 24;
    out.append(QChar::fromUcs4(c));
  }
  return out;
}

}  // namespace qv::cp949
