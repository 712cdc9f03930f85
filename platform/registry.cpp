#include "platform/registry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "platform/textcodec.h"

// Files are text in the registry export layout:
//
//   Windows Registry Editor Version 5.00
//   <blank>
//   [HKEY_CURRENT_USER\SOFTWARE\RX730]
//   "Name"="text"                 (\ and " escaped with a backslash)
//   "Count"=dword:0000000a
//   @="default value"
//   <blank>
//
// Strings holding control characters (line breaks) cannot sit in a quoted
// line, so they are written as hex(1): UTF-16LE bytes with one terminating
// NUL, as the export does.
//
// Read: UTF-16LE with a byte-order mark (the registry editor's export), UTF-8
// (with or without a mark) and, when the bytes are not UTF-8, CP949 (an old
// "REGEDIT4" export in the Korean code page). Written: UTF-8.
//
// A file is kept as its lines. A write edits only the lines of the values and
// keys it changes; comments, lines we cannot parse, types we do not interpret
// and other roots' sections stay as they were. A file whose bytes do not
// decode without loss is never written over: the write fails and says why.

namespace qv::registry {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

struct Entry {
  QString name;
  Value value;
};

struct Key {
  QStringList path;  // as first written
  QList<Entry> values;
};

// Keys by case-folded segments joined with \x01: sorts each parent right
// before its own subkeys, and the root ("") first.
using Tree = std::map<QString, Key>;

enum class Kind {
  Other,    // header, blank, comment, or anything we do not interpret
  Section,  // a key of this file's root
  Foreign,  // any other '[' line (another root, a deletion, a broken one): ends a section
  Value,    // a value we understand, in a section of ours
};

struct Line {
  QString text;  // as read, without its line break; continuation breaks stay inside
  QString eol;   // "\n", "\r\n", or empty for a last line without one
  Kind kind = Kind::Other;
  QString keyId;  // Section, Value
  QString name;   // Value
};

struct Doc {
  QList<Line> lines;
  Tree tree;  // what the lines say
  QString eol = QStringLiteral("\n");
  bool utf8Bom = false;
  QString unwritable;  // why the file must not be written over; empty when it may be
};

QString rootName(Root r) {
  return r == Root::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                 : QStringLiteral("HKEY_CURRENT_USER");
}

QStringList splitKey(const QString &key) {
  return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString foldedId(const QStringList &segments) {
  QStringList f;
  f.reserve(segments.size());
  for (const QString &s : segments) f.append(s.toCaseFolded());
  return f.join(QChar(1));
}

// Makes the key and every missing parent; returns the key.
Key &ensureKey(Tree &t, const QStringList &segments) {
  Key *k = &t[QString()];
  QStringList shown;
  for (int i = 0; i < segments.size(); ++i) {
    const QString id = foldedId(segments.mid(0, i + 1));
    auto it = t.find(id);
    if (it == t.end()) {
      Key nk;
      nk.path = shown;
      nk.path.append(segments[i]);
      it = t.emplace(id, std::move(nk)).first;
    }
    shown = it->second.path;
    k = &it->second;
  }
  return *k;
}

bool sameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// --- decoding -------------------------------------------------------------

struct Decoded {
  QString text;
  bool utf8Bom = false;
  QString lossy;  // why the text is not the whole file; empty when it is
};

Decoded decode(const QByteArray &bytes) {
  Decoded d;
  if (bytes.startsWith("\xFF\xFE")) {
    const qsizetype units = (bytes.size() - 2) / 2;
    d.text.resize(units);
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i) d.text[i] = QChar(char16_t(b[2 * i] | b[2 * i + 1] << 8));
    if (bytes.size() % 2)
      d.lossy = QStringLiteral("UTF-16 text with an odd number of bytes");
    else if (!QStringView(d.text).isValidUtf16())
      d.lossy = QStringLiteral("UTF-16 text with a broken surrogate pair");
    return d;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    const QByteArray body = bytes.mid(3);
    d.utf8Bom = true;
    d.text = QString::fromUtf8(body);
    if (d.text.toUtf8() != body) d.lossy = QStringLiteral("invalid UTF-8 after a UTF-8 mark");
    return d;
  }
  d.text = QString::fromUtf8(bytes);
  if (d.text.toUtf8() == bytes) return d;
  const QString korean = cp949::toUnicode(bytes);
  if (cp949::fromUnicode(korean) == bytes) {
    d.text = korean;
    return d;
  }
  d.lossy = QStringLiteral("neither UTF-8 nor CP949 text");
  if (bytes.startsWith("REGEDIT4")) d.text = korean;
  return d;
}

// --- parsing --------------------------------------------------------------

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool parseQuoted(const QString &s, int &pos, QString &out) {
  if (pos >= s.size() || s[pos] != QLatin1Char('"')) return false;
  out.clear();
  for (int i = pos + 1; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('\\')) {
      if (++i >= s.size()) return false;
      out.append(s[i]);
    } else if (c == QLatin1Char('"')) {
      pos = i + 1;
      return true;
    } else {
      out.append(c);
    }
  }
  return false;
}

bool parseHexBytes(const QString &list, QByteArray &out) {
  out.clear();
  const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString &p : parts) {
    const QString digits = p.trimmed();
    bool ok = false;
    const uint b = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 2) return false;
    out.append(char(b));
  }
  return true;
}

// Interprets the text after '='. False for data that means nothing to us.
bool parseData(const QString &data, Value &v) {
  if (data.startsWith(QLatin1Char('"'))) {
    int pos = 0;
    QString text;
    if (!parseQuoted(data, pos, text) || !data.mid(pos).trimmed().isEmpty()) return false;
    v.type = Type::String;
    v.text = text;
    return true;
  }
  if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QString digits = data.mid(6).trimmed();
    bool ok = false;
    const uint n = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 8) return false;
    v.type = Type::Dword;
    v.dword = n;
    return true;
  }
  if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
    const int colon = data.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    const QString kind = data.left(colon).toLower();
    QByteArray bytes;
    if (!parseHexBytes(data.mid(colon + 1), bytes)) return false;
    if (kind == QLatin1String("hex(1)") && bytes.size() % 2 == 0) {
      QString text;
      for (int i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
      // Only the terminator goes: NULs the value itself ends with stay.
      if (text.endsWith(QChar(0))) text.chop(1);
      v.type = Type::String;
      v.text = text;
      return true;
    }
    if (kind == QLatin1String("hex(4)") && bytes.size() == 4) {
      v.type = Type::Dword;
      v.dword = uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 |
                uint32_t(uint8_t(bytes[3])) << 24;
      return true;
    }
    v.type = Type::None;  // a type we keep but do not interpret
    return true;
  }
  return false;  // "-" (delete) or garbage
}

// Splits `"Name"=data` or `@=data`; data comes back trimmed.
bool splitValueLine(const QString &line, QString &name, QString &data) {
  int pos = 0;
  name.clear();
  if (line.startsWith(QLatin1Char('@')))
    pos = 1;
  else if (!parseQuoted(line, pos, name))
    return false;
  while (pos < line.size() && line[pos].isSpace()) ++pos;
  if (pos >= line.size() || line[pos] != QLatin1Char('=')) return false;
  data = line.mid(pos + 1).trimmed();
  return true;
}

struct Physical {
  QString text;
  QString eol;
};

QList<Physical> physicalLines(const QString &text) {
  QList<Physical> out;
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
    if (nl < 0) {
      out.append({text.mid(start), QString()});
      break;
    }
    qsizetype end = nl;
    if (end > start && text[end - 1] == QLatin1Char('\r')) --end;
    out.append({text.mid(start, end - start), text.mid(end, nl + 1 - end)});
    start = nl + 1;
  }
  return out;
}

// Interprets what can be interpreted; every line is kept, whatever it holds.
Doc parse(Root r, const QByteArray &bytes) {
  Doc doc;
  Decoded decoded = decode(bytes);
  doc.utf8Bom = decoded.utf8Bom;
  doc.unwritable = decoded.lossy;
  doc.tree[QString()] = Key{};
  const QList<Physical> phys = physicalLines(decoded.text);
  for (const Physical &p : phys) {
    if (!p.eol.isEmpty()) {
      doc.eol = p.eol;
      break;
    }
  }

  const QString root = rootName(r);
  const QString shortRoot =
      r == Root::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
  bool inSection = false;
  QString currentId;
  for (qsizetype i = 0; i < phys.size(); ++i) {
    Line line;
    line.text = phys[i].text;
    line.eol = phys[i].eol;
    QString logical = line.text.trimmed();
    QString name, data;
    bool isValue = splitValueLine(logical, name, data);
    // Hex data goes on over lines that end in a backslash.
    if (isValue && data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive) &&
        logical.endsWith(QLatin1Char('\\'))) {
      logical.chop(1);
      while (i + 1 < phys.size()) {
        ++i;
        line.text += line.eol + phys[i].text;
        line.eol = phys[i].eol;
        logical += phys[i].text.trimmed();
        if (!logical.endsWith(QLatin1Char('\\'))) break;
        logical.chop(1);
      }
      isValue = splitValueLine(logical, name, data);
    }

    if (logical.startsWith(QLatin1Char('['))) {
      inSection = false;
      line.kind = Kind::Foreign;
      if (logical.endsWith(QLatin1Char(']')) && !logical.startsWith(QLatin1String("[-"))) {
        QStringList segs = splitKey(logical.mid(1, logical.size() - 2));
        const QString first = segs.isEmpty() ? QString() : segs.takeFirst();
        if (sameName(first, root) || sameName(first, shortRoot)) {
          ensureKey(doc.tree, segs);
          currentId = foldedId(segs);
          inSection = true;
          line.kind = Kind::Section;
          line.keyId = currentId;
        }
      }
    } else if (inSection && isValue) {
      Value v;
      if (parseData(data, v)) {
        line.kind = Kind::Value;
        line.keyId = currentId;
        line.name = name;
        Key &k = doc.tree[currentId];
        Entry *old = nullptr;
        for (Entry &e : k.values)
          if (sameName(e.name, name)) old = &e;
        if (old)
          old->value = v;  // the last line wins, the first spelling stays
        else
          k.values.append(Entry{name, v});
      }
    }
    doc.lines.append(line);
  }
  return doc;
}

// --- writing --------------------------------------------------------------

// Fits in a quoted line and survives UTF-8.
bool printable(const QString &s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return QStringView(s).isValidUtf16();
}

QString quoted(const QString &s) {
  QString out;
  out.reserve(s.size() + 2);
  out.append(QLatin1Char('"'));
  for (const QChar c : s) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out.append(QLatin1Char('\\'));
    out.append(c);
  }
  out.append(QLatin1Char('"'));
  return out;
}

QString hexString(const QString &s) {
  QStringList bytes;
  QString terminated = s;
  terminated.append(QChar(0));
  for (const QChar c : terminated) {
    bytes.append(QString::asprintf("%02x", c.unicode() & 0xFF));
    bytes.append(QString::asprintf("%02x", c.unicode() >> 8));
  }
  return QStringLiteral("hex(1):") + bytes.join(QLatin1Char(','));
}

QString valueLine(const QString &name, const Value &v) {
  QString out = name.isEmpty() ? QStringLiteral("@") : quoted(name);
  out += QLatin1Char('=');
  if (v.type == Type::Dword)
    out += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
  else
    out += printable(v.text) ? quoted(v.text) : hexString(v.text);
  return out;
}

QString sectionLine(Root r, const QStringList &path) {
  QString out = QLatin1Char('[') + rootName(r);
  for (const QString &s : path) out += QLatin1Char('\\') + s;
  return out + QLatin1Char(']');
}

void insertLine(Doc &d, qsizetype at, const QString &text, Kind kind = Kind::Other,
                const QString &keyId = {}, const QString &name = {}) {
  if (at > 0 && d.lines[at - 1].eol.isEmpty()) d.lines[at - 1].eol = d.eol;
  Line line;
  line.text = text;
  line.eol = d.eol;
  line.kind = kind;
  line.keyId = keyId;
  line.name = name;
  d.lines.insert(at, std::move(line));
}

// One past the last line of the section whose header is at `at`.
qsizetype sectionEnd(const Doc &d, qsizetype at) {
  qsizetype i = at + 1;
  while (i < d.lines.size() && d.lines[i].kind != Kind::Section && d.lines[i].kind != Kind::Foreign)
    ++i;
  return i;
}

// The header line of the key's last section; missing ones, with parents that
// nothing names yet, go at the end of the file.
qsizetype ensureSection(Root r, Doc &d, const QStringList &segs) {
  const QString id = foldedId(segs);
  for (qsizetype i = d.lines.size() - 1; i >= 0; --i)
    if (d.lines[i].kind == Kind::Section && d.lines[i].keyId == id) return i;
  bool blank = true;
  for (const Line &l : d.lines) blank = blank && l.text.trimmed().isEmpty();
  if (blank) {
    d.lines.clear();
    insertLine(d, 0, QLatin1String(kHeader));
    insertLine(d, 1, QString());
  } else if (!d.lines.last().text.trimmed().isEmpty()) {
    insertLine(d, d.lines.size(), QString());
  }
  qsizetype header = -1;
  QStringList shown;
  for (int n = segs.isEmpty() ? 0 : 1; n <= segs.size(); ++n) {
    const QString partId = foldedId(segs.mid(0, n));
    const auto known = d.tree.find(partId);
    if (known != d.tree.end()) {
      shown = known->second.path;
      if (n < segs.size()) continue;
    } else {
      shown.append(segs[n - 1]);
    }
    header = d.lines.size();
    insertLine(d, header, sectionLine(r, shown), Kind::Section, partId);
    insertLine(d, header + 1, QString());
  }
  return header;
}

QByteArray serialize(const Doc &d) {
  QString text;
  for (const Line &l : d.lines) text += l.text + l.eol;
  QByteArray out = d.utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  return out + text.toUtf8();
}

// --- files ----------------------------------------------------------------

QMutex g_mutex;  // guards overrides and cache; serialises this process's writers
QString g_override[2];

struct Cached {
  bool parsed = false;
  QByteArray bytes;
  Doc doc;
};
QHash<QString, Cached> g_cache;

QString defaultFile(Root r) {
  if (r == Root::LocalMachine) {
    const QString env = qEnvironmentVariable("QV_REGISTRY_HKLM");
    return env.isEmpty() ? QStringLiteral("/etc/quorvane/HKLM.reg") : env;
  }
  const QString env = qEnvironmentVariable("QV_REGISTRY_HKCU");
  if (!env.isEmpty()) return env;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + "/.config";
  return config + QStringLiteral("/quorvane/HKCU.reg");
}

QString fileOf(Root r) {
  const QString &o = g_override[r == Root::LocalMachine ? 1 : 0];
  return o.isEmpty() ? defaultFile(r) : o;
}

// The whole file; a missing one reads as empty. Writers replace the file by
// rename, so one open() sees one complete version. Returns the reason when
// the file is there but could not be read.
QString readAll(const QString &path, QByteArray &out) {
  out.clear();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
  char buf[16384];
  QString error;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = QString::fromLocal8Bit(std::strerror(errno));
    if (n <= 0) break;
    out.append(buf, n);
  }
  ::close(fd);
  return error;
}

// Parses only when the bytes differ from what was parsed last time.
const Doc &docOf(Root r, const QString &path, const QByteArray &bytes) {
  Cached &c = g_cache[path];
  if (!c.parsed || c.bytes != bytes) {
    c.doc = parse(r, bytes);
    c.bytes = bytes;
    c.parsed = true;
  }
  return c.doc;
}

bool writeAll(int fd, const QByteArray &data) {
  const char *p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

QByteArray tempPrefix(const QString &path) {
  return QFile::encodeName(QFileInfo(path).fileName()) + ".tmp.";
}

// Called under the file lock, when no writer of this file is between making
// its temp file and renaming it: what is there was left by one that died.
void removeStaleTemps(const QString &path) {
  const QByteArray prefix = tempPrefix(path);
  QDir dir(QFileInfo(path).absolutePath());
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &n : names)
    if (QFile::encodeName(n).startsWith(prefix)) dir.remove(n);
}

// Temp file in the same folder, fsync, rename over the old one, fsync the folder.
// A new file gets newMode; an existing one keeps its owner, group and mode,
// except that a file holding a secret never stays open to others.
bool replaceFile(const QString &path, const QByteArray &data, mode_t newMode, bool secret) {
  const QByteArray target = QFile::encodeName(path);
  QByteArray tmpl = target + ".tmp.XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // 0600 until the mode is set
  if (fd < 0) return false;
  mode_t mode = newMode;
  struct stat st;
  if (::stat(target.constData(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Without the old group, its readers must not pass to ours.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0)
      mode &= ~mode_t(S_IRWXG);
  }
  if (secret) mode &= ~mode_t(S_IRWXO);
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmpl.constData(), target.constData()) == 0;
  if (!ok) {
    ::unlink(tmpl.constData());
    return false;
  }
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Holds "<file>.lock" exclusively across processes for one read-modify-write.
class FileLock {
 public:
  explicit FileLock(const QString &path) {
    m_fd =
        ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    int rc;
    do rc = ::flock(m_fd, LOCK_EX);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  bool locked() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

void refuse(const QString &path, const QString &why) {
  qWarning().noquote() << "registry: not writing over" << path << "-" << why;
}

// Runs fn on the current file under both locks; writes the file when fn
// changed something. fn returns false for "nothing to do / not found".
bool modify(Root r, const std::function<bool(Doc &, bool &changed)> &fn) {
  QMutexLocker lock(&g_mutex);
  const QString path = fileOf(r);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  FileLock fileLock(path);
  if (!fileLock.locked()) return false;
  removeStaleTemps(path);
  QByteArray old;
  if (const QString error = readAll(path, old); !error.isEmpty()) {
    refuse(path, QStringLiteral("cannot read it: ") + error);
    return false;
  }
  Doc doc = docOf(r, path, old);
  bool changed = false;
  if (!fn(doc, changed)) return false;
  if (!changed) return true;
  if (!doc.unwritable.isEmpty()) {
    refuse(path, doc.unwritable);
    return false;
  }
  const QByteArray bytes = serialize(doc);
  // The user's settings stay private; the machine-wide ones are for all to
  // read, unless they hold the database password.
  const bool secret =
      QString::fromUtf8(bytes).contains(QLatin1String("DB_Password"), Qt::CaseInsensitive);
  if (!replaceFile(path, bytes, r == Root::LocalMachine ? 0644 : 0600, secret)) return false;
  Cached &c = g_cache[path];
  c.doc = parse(r, bytes);
  c.bytes = bytes;
  c.parsed = true;
  return true;
}

template <typename F>
auto inspect(Root r, F fn) {
  QMutexLocker lock(&g_mutex);
  const QString path = fileOf(r);
  QByteArray bytes;
  readAll(path, bytes);  // an unreadable file reads as empty
  return fn(docOf(r, path, bytes).tree);
}

const Key *findKey(const Tree &t, const QString &key) {
  const auto it = t.find(foldedId(splitKey(key)));
  return it == t.end() ? nullptr : &it->second;
}

// Names holding control characters (line breaks) would break the line layout.
bool writeValue(Root r, const QString &key, const QString &name, const Value &v) {
  if (!printable(key) || !printable(name)) return false;
  return modify(r, [&](Doc &d, bool &changed) {
    const QStringList segs = splitKey(key);
    const QString id = foldedId(segs);
    changed = true;
    // Reading takes the last line of a name, so that one changes.
    for (qsizetype i = d.lines.size() - 1; i >= 0; --i) {
      Line &l = d.lines[i];
      if (l.kind == Kind::Value && l.keyId == id && sameName(l.name, name)) {
        l.text = valueLine(l.name, v);
        return true;
      }
    }
    const qsizetype header = ensureSection(r, d, segs);
    qsizetype at = header + 1;
    const qsizetype end = sectionEnd(d, header);
    for (qsizetype i = header + 1; i < end; ++i)
      if (d.lines[i].kind == Kind::Value) at = i + 1;
    insertLine(d, at, valueLine(name, v), Kind::Value, id, name);
    return true;
  });
}

}  // namespace

QString rootFile(Root r) {
  QMutexLocker lock(&g_mutex);
  return fileOf(r);
}

void setRootFile(Root r, const QString &path) {
  QMutexLocker lock(&g_mutex);
  g_override[r == Root::LocalMachine ? 1 : 0] = path;
}

bool keyExists(Root r, const QString &key) {
  return inspect(r, [&](const Tree &t) { return findKey(t, key) != nullptr; });
}

std::optional<Value> read(Root r, const QString &key, const QString &name) {
  return inspect(r, [&](const Tree &t) -> std::optional<Value> {
    const Key *k = findKey(t, key);
    if (!k) return std::nullopt;
    for (const Entry &e : k->values)
      if (sameName(e.name, name)) return e.value;
    return std::nullopt;
  });
}

bool writeString(Root r, const QString &key, const QString &name, const QString &text) {
  Value v;
  v.type = Type::String;
  v.text = text;
  return writeValue(r, key, name, v);
}

bool writeDword(Root r, const QString &key, const QString &name, uint32_t value) {
  Value v;
  v.type = Type::Dword;
  v.dword = value;
  return writeValue(r, key, name, v);
}

bool createKey(Root r, const QString &key) {
  if (!printable(key)) return false;
  if (keyExists(r, key)) return true;
  return modify(r, [&](Doc &d, bool &changed) {
    const QStringList segs = splitKey(key);
    changed = d.tree.find(foldedId(segs)) == d.tree.end();
    if (changed) ensureSection(r, d, segs);
    return true;
  });
}

bool deleteValue(Root r, const QString &key, const QString &name) {
  return modify(r, [&](Doc &d, bool &changed) {
    const QString id = foldedId(splitKey(key));
    changed = d.lines.removeIf([&](const Line &l) {
      return l.kind == Kind::Value && l.keyId == id && sameName(l.name, name);
    }) > 0;
    return changed;
  });
}

// Every section of the key and of its subkeys goes, with all its lines.
bool deleteKey(Root r, const QString &key) {
  const QString id = foldedId(splitKey(key));
  if (id.isEmpty()) return false;  // the root itself cannot go
  return modify(r, [&](Doc &d, bool &changed) {
    if (d.tree.find(id) == d.tree.end()) return false;
    const QString below = id + QChar(1);
    QList<Line> kept;
    bool dropping = false;
    for (const Line &l : d.lines) {
      if (l.kind == Kind::Section || l.kind == Kind::Foreign)
        dropping = l.kind == Kind::Section && (l.keyId == id || l.keyId.startsWith(below));
      if (!dropping) kept.append(l);
    }
    d.lines = std::move(kept);
    changed = true;
    return true;
  });
}

QStringList valueNames(Root r, const QString &key) {
  return inspect(r, [&](const Tree &t) {
    QStringList names;
    if (const Key *k = findKey(t, key))
      for (const Entry &e : k->values) names.append(e.name);
    return names;
  });
}

QStringList subKeys(Root r, const QString &key) {
  return inspect(r, [&](const Tree &t) {
    QStringList names;
    const QString id = foldedId(splitKey(key));
    const auto it = t.find(id);
    if (it == t.end()) return names;
    const int depth = it->second.path.size();
    const QString prefix = id.isEmpty() ? QString() : id + QChar(1);
    for (auto c = std::next(it); c != t.end() && c->first.startsWith(prefix); ++c)
      if (c->second.path.size() == depth + 1) names.append(c->second.path.last());
    return names;
  });
}

}  // namespace qv::registry
