#pragma once
// A property a fuzz target checks on every input: a violation aborts, which
// libFuzzer records as a crash with the input that caused it.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(cond)                                                                   \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace qv::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size) {
  return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Text of outside bytes as the receivers read them: UTF-8, invalid sequences
// as replacement characters.
inline QString text(const uint8_t *data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Takes a fuzz input apart into values, from the front (a small stand-in for
// libFuzzer's FuzzedDataProvider, so the targets also build with gcc).
class Input {
 public:
  Input(const uint8_t *data, size_t size) : m_data(data), m_left(size) {}
  uint8_t byte() {
    if (m_left == 0) return 0;
    --m_left;
    return *m_data++;
  }
  bool flag() { return byte() & 1; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }
  // A length byte (up to `max`), then that many bytes.
  QByteArray chunk(size_t max) {
    const size_t n = std::min<size_t>(byte() % (max + 1), m_left);
    QByteArray out(reinterpret_cast<const char *>(m_data), qsizetype(n));
    m_data += n;
    m_left -= n;
    return out;
  }
  QByteArray rest() {
    QByteArray out(reinterpret_cast<const char *>(m_data), qsizetype(m_left));
    m_data += m_left;
    m_left = 0;
    return out;
  }

 private:
  const uint8_t *m_data;
  size_t m_left;
};

}  // namespace qv::fuzz
