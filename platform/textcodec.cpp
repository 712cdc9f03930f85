#include "platform/textcodec.h"

#include <QList>

#include <iconv.h>

#include <cerrno>

// Qt's own converters may not know CP949; glibc's iconv does (UHC module).
// One encoder per thread: iconv_t is not thread-safe.

namespace qv::cp949 {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

struct Converters {
  iconv_t encode = iconv_open("CP949", "UTF-32LE");
  ~Converters() {
    if (encode != kInvalid) iconv_close(encode);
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

namespace {

// Every two-byte CP949 character, looked up once. Decoding whole buffers with
// iconv is not usable on outside input: glibc's converter skips some unmapped
// pairs and still reports them as invalid, so where the error lies is unknown.
// Zero marks a pair with no character (no pair decodes to U+0000).
struct PairTable {
  static constexpr int kLeadFirst = 0x81;
  static constexpr int kLeads = 0xFE - kLeadFirst + 1;
  char16_t map[kLeads][256] = {};

  PairTable() {
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    if (cd == kInvalid) return;  // then every non-ASCII byte is invalid
    for (int lead = kLeadFirst; lead <= 0xFE; ++lead) {
      for (int trail = 0x41; trail <= 0xFE; ++trail) {
        char in[2] = {char(lead), char(trail)};
        unsigned char out[8];
        char *inp = in;
        size_t inLeft = 2;
        char *outp = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) continue;
        if (inLeft != 0 || sizeof out - outLeft != 4) continue;
        const char32_t c = out[0] | out[1] << 8 | out[2] << 16 | char32_t(out[3]) << 24;
        if (c != 0 && c < 0x10000) map[lead - kLeadFirst][trail] = char16_t(c);
      }
    }
    iconv_close(cd);
  }

  char16_t lookup(uchar lead, uchar trail) const {
    if (lead < kLeadFirst || lead > 0xFE) return 0;
    return map[lead - kLeadFirst][trail];
  }
};

const PairTable &pairTable() {
  static const PairTable table;
  return table;
}

}  // namespace

QString toUnicode(const QByteArray &b) {
  const PairTable &table = pairTable();
  QString out;
  out.reserve(b.size());
  const auto *p = reinterpret_cast<const uchar *>(b.constData());
  const qsizetype n = b.size();
  for (qsizetype i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.append(QChar(p[i]));
      ++i;
      continue;
    }
    const char16_t c = i + 1 < n ? table.lookup(p[i], p[i + 1]) : 0;
    if (c != 0) {
      out.append(QChar(c));
      i += 2;
    } else {
      // One U+FFFD for the bad byte, then go on from the next one so a
      // following ASCII byte survives.
      out.append(QChar::ReplacementCharacter);
      ++i;
    }
  }
  return out;
}

}  // namespace qv::cp949
