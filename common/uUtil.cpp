// Utility functions except registry access (uUtil_Reg.cpp).
#include "common/uUtil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <cstdio>
#include <QMutexLocker>
#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>

#include "common/Clock.h"
#include "platform/messages.h"
#include "platform/processes.h"
#include "platform/textcodec.h"

namespace qv {

// --- settings ----------------------------------------------------------------

int Env_Port(const char *name, int fallback) {
  bool ok = false;
  const int port = qEnvironmentVariableIntValue(name, &ok);
  return ok && port > 0 && port < 65536 ? port : fallback;
}

// --- log -------------------------------------------------------------------

namespace {

// The log lock: serialises every thread's open-write-close of the daily file.
std::mutex &logLock() {
  static std::mutex m;
  return m;
}

QMutex &folderMutex() {
  static QMutex m;
  return m;
}

QString &folderOverride() {
  static QString s;
  return s;
}

// Line breaks and other control characters a text may carry (CTI replies,
// event texts, caller numbers, database messages): written as such they would
// end the line or start a forged one.
bool needsLogEscape(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The text with every such character made visible (\r, \n, \t, \xHH, \uHHHH);
// anything else, backslashes included, unchanged.
QString logEscaped(const QString &text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && !needsLogEscape(text.at(i).unicode())) ++i;
  if (i == n) return text;
  QString out;
  out.reserve(n + 16);
  out.append(QStringView(text).left(i));
  for (; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    if (!needsLogEscape(c))
      out.append(QChar(c));
    else if (c == u'\r')
      out.append(u"\\r");
    else if (c == u'\n')
      out.append(u"\\n");
    else if (c == u'\t')
      out.append(u"\\t");
    else if (c < 0x80)
      out.append(QString::asprintf("\\x%02X", unsigned(c)));
    else
      out.append(QString::asprintf("\\u%04X", unsigned(c)));
  }
  return out;
}

// The log file stays open between lines: opening and closing it for each
// line cost more than writing the line. Guarded by logLock().
struct OpenLog {
  QByteArray path;
  int fd = -1;
};

OpenLog &openLog() {
  static OpenLog l;
  return l;
}

// Appends all of `data` to the log file `path` (creating it); false on any
// error. Another day or folder, or a file removed (or replaced) meanwhile,
// opens `path` afresh. The file holds customers' numbers: only its owner may read
// it. A file that others can read (made by an earlier version or by hand)
// loses those bits.
bool appendToLog(const QByteArray &path, const QByteArray &data) {
  OpenLog &l = openLog();
  struct stat st {};
  if (l.fd >= 0 && (l.path != path || ::fstat(l.fd, &st) != 0 || st.st_nlink == 0)) {
    ::close(l.fd);
    l.fd = -1;
  }
  if (l.fd < 0) {
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return false;
    }
    l = {path, fd};
  }
  if ((st.st_mode & 077) != 0) ::fchmod(l.fd, st.st_mode & 0700);
  const char *p = data.constData();
  qsizetype left = data.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(l.fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= n;
  }
  // A full disk can take part of the line and refuse the rest: take the part
  // back, or the next line would be glued to it. Only while the part is still
  // the end of the file (another process may have appended since).
  if (!ok && left < data.size()) {
    const off_t end = ::lseek(l.fd, 0, SEEK_CUR);
    struct stat now {};
    if (end >= 0 && ::fstat(l.fd, &now) == 0 && now.st_size == end) {
      const int rc = ::ftruncate(l.fd, end - off_t(data.size() - left));
      (void)rc;  // nothing more to do: logging never fails its caller
    }
  }
  if (!ok) {
    // The next line opens the file afresh (the folder may be back by then).
    ::close(l.fd);
    l.fd = -1;
  }
  return ok;
}

}  // namespace

QString Log_Folder() {
  {
    QMutexLocker lock(&folderMutex());
    if (!folderOverride().isEmpty()) return folderOverride();
  }
  const QString env = qEnvironmentVariable("QV_LOG_DIR");
  if (!env.isEmpty()) return env;
  return QDir::homePath() + QStringLiteral("/Quorvane_Log");
}

void Log_SetFolder(const QString &folder) {
  QMutexLocker lock(&folderMutex());
  folderOverride() = folder;
}

QString Log_Excerpt(const QString &text, qsizetype maxChars) {
  if (text.size() <= maxChars) return text;
  return text.left(maxChars) + QStringLiteral(" ...(총 %1자)").arg(text.size());
}

namespace {

// `width` decimal digits of a non-negative `v`, zero-padded, at `out`.
char *putDigits(char *out, int v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = char('0' + v % 10);
    v /= 10;
  }
  return out + width;
}

}  // namespace

void Log_Write(int level, const QString &text) {
  try {
    // Formatted by hand: this runs for every step of every command.
    const Clock::Parts t = Clock::nowParts();
    char head[48];
    int headLen = 0;
    if (level >= 0 && level < 100) {
      char *p = head;
      *p++ = '[';
      *p++ = 'L';
      p = putDigits(p, level, 2);
      *p++ = ']';
      *p++ = '[';
      p = putDigits(p, t.hour, 2);
      *p++ = ':';
      p = putDigits(p, t.minute, 2);
      *p++ = ':';
      p = putDigits(p, t.second, 2);
      *p++ = '.';
      p = putDigits(p, t.msec, 3);
      *p++ = ']';
      *p++ = ' ';
      headLen = int(p - head);
    } else {
      headLen = std::snprintf(head, sizeof head, "[L%2.2d][%02d:%02d:%02d.%03d] ", level,
                              t.hour, t.minute, t.second, t.msec);
    }
    char day[16] = "/0000_00_00.log";
    putDigits(putDigits(putDigits(day + 1, t.year, 4) + 1, t.month, 2) + 1, t.day, 2);
    const QByteArray path = QFile::encodeName(Log_Folder()) + day;
    const QByteArray body = logEscaped(Log_Excerpt(text)).toUtf8();
    QByteArray data;
    data.reserve(headLen + body.size() + 2);
    data.append(head, headLen).append(body).append("\r\n", 2);

    // One write per line under the lock, so lines of different threads never mix.
    std::lock_guard<std::mutex> lock(logLock());
    appendToLog(path, data);
  } catch (...) {
    // Logging never fails its caller.
  }
}

// --- text ------------------------------------------------------------------

QString Only_Digits(const QString &s) {
  QString out;
  out.reserve(s.size());
  for (const QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  return out;
}

QString Phone_Format(const QString &s) {
  // Parts past the end of a short text come out empty, so the dashes stay.
  auto join3 = [&](int a, int b, int c) -> QString {
    return s.mid(0, a) + QLatin1Char('-') + s.mid(a, b) + QLatin1Char('-') + s.mid(a + b, c);
  };
  const bool seoul = s.startsWith(QLatin1String("02"));
  switch (s.size()) {
    case 11:
      return join3(3, 4, 4);
    case 10:
      return seoul ? join3(2, 4, 4) : join3(3, 3, 4);
    case 8:
      return s.mid(0, 4) + QLatin1Char('-') + s.mid(4, 4);
    default:
      return seoul ? join3(2, 3, 4) : join3(3, 3, 4);
  }
}

namespace {

// Value of each Base64 digit; -1 for everything else (the fill included).
constexpr std::array<qint8, 256> BASE64_VALUES = [] {
  std::array<qint8, 256> t{};
  t.fill(-1);
  const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(digits[i])] = qint8(i);
  return t;
}();

}  // namespace

QByteArray Base64_EncodeBytes(QByteArrayView bytes) {
  QByteArray b64 = bytes.toByteArray().toBase64();
  b64.replace('=', BASE64_FILL);
  return b64;
}

std::optional<QByteArray> Base64_DecodeBytes(QByteArrayView b64) {
  QByteArray out;
  out.reserve(b64.size() / 4 * 3);
  // Only whole groups: a remainder of one to three characters (a stray line
  // end or NUL after the text) is ignored.
  const qsizetype whole = b64.size() - b64.size() % 4;
  for (qsizetype i = 0; i < whole; i += 4) {
    quint32 bits = 0;
    int fill = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = b64[i + k];
      const int v = BASE64_VALUES[static_cast<unsigned char>(c)];
      if (c == BASE64_FILL) {
        ++fill;
      } else if (v < 0 || fill > 0) {
        return std::nullopt;  // not our Base64, or a digit after the fill
      }
      bits = (bits << 6) | quint32(v < 0 ? 0 : v);
    }
    if (fill > 2) return std::nullopt;  // one digit alone carries no byte
    out += char(bits >> 16);
    if (fill < 2) out += char(bits >> 8);
    if (fill < 1) out += char(bits);
  }
  return out;
}

QString Base64_Encode(const QString &text) {
  return QString::fromLatin1(Base64_EncodeBytes(text.toUtf8()));
}

QString Base64_Decode(const QString &b64) {
  // Characters beyond Latin-1 become "?", which is no Base64 digit either.
  const std::optional<QByteArray> bytes = Base64_DecodeBytes(b64.toLatin1());
  return bytes ? QString::fromUtf8(*bytes) : QString();
}

QString Base64_DecodeText(const QString &s) {
  return cp949::toUnicode(QByteArray::fromBase64(s.toLatin1()));
}

void Key_DigitOnly(QChar &key) {
  if (key == QChar(8) || (key >= QLatin1Char('0') && key <= QLatin1Char('9'))) return;
  key = QChar(0);
}

QString Sec_ToClock(int seconds) {
  return QString::asprintf("%2.2d:%2.2d:%2.2d", seconds / 3600, (seconds % 3600) / 60,
                           seconds % 60);
}

QString Sec_ToKorean(int seconds) {
  const int h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  if (h > 0) return QString::asprintf("%2.2d시간%2.2d분%2.2d초", h, m, s);
  if (m > 0) return QString::asprintf("%2.2d분%2.2d초", m, s);
  return QString::asprintf("%2.2d초", s);
}

// --- programs ----------------------------------------------------------------

bool Process_Exists(const QString &exeName) {
  return !processes::findByName(exeName).empty();
}

void Program_Run(const QString &folder, const QString &name, const QString &parameters,
                 const QString &mode) {
  if (name.isEmpty()) return;
  const QString file = folder + QLatin1Char('/') + name;
  // The parameter text (partly from the database) reaches the program as one
  // argument, never through a shell.
  QStringList args;
  if (!parameters.isEmpty() && (mode != QLatin1String("ONE") || Process_Exists(name)))
    args << parameters;
  processes::start(file, args);
}

void Process_Kill(const QString &exeName) {
  processes::killByName(exeName);
}

QString Window_GetText(HWND h) {
  return windowText(h);
}

}  // namespace qv
