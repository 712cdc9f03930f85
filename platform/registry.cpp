#include "platform/registry.h"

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
#include <functional>
#include <map>

// Files are UTF-8 text in the registry export layout:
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
// line, so they are written as hex(1): UTF-16LE bytes, as the export does.
// Values of types we do not handle are kept verbatim and written back.

namespace qv::registry {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

struct Entry {
  QString name;
  Value value;
  QString raw;  // text after '=' for types we keep but do not interpret
};

struct Key {
  QStringList path;  // as first written
  QList<Entry> values;
};

// Keys by case-folded segments joined with \x01: sorts each parent right
// before its own subkeys, and the root ("") first.
using Tree = std::map<QString, Key>;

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

Entry *findEntry(Key &k, const QString &name) {
  for (Entry &e : k.values)
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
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

// Interprets the text after '='. False for lines that mean nothing to us.
bool parseData(const QString &data, Entry &e) {
  if (data.startsWith(QLatin1Char('"'))) {
    int pos = 0;
    QString text;
    if (!parseQuoted(data, pos, text) || !data.mid(pos).trimmed().isEmpty()) return false;
    e.value.type = Type::String;
    e.value.text = text;
    return true;
  }
  if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QString digits = data.mid(6).trimmed();
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 8) return false;
    e.value.type = Type::Dword;
    e.value.dword = v;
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
      while (text.endsWith(QChar(0))) text.chop(1);
      e.value.type = Type::String;
      e.value.text = text;
      return true;
    }
    if (kind == QLatin1String("hex(4)") && bytes.size() == 4) {
      e.value.type = Type::Dword;
      e.value.dword = uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 |
                      uint32_t(uint8_t(bytes[3])) << 24;
      return true;
    }
    e.value.type = Type::None;
    e.raw = data.trimmed();
    return true;
  }
  return false;  // "-" (delete) or garbage
}

// Parses what can be parsed; a damaged line is skipped, never fatal.
Tree parse(Root r, const QByteArray &bytes) {
  Tree t;
  t[QString()] = Key{};
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QStringList rawLines = text.split(QLatin1Char('\n'));

  // Join hex continuation lines ("...,\" + next line).
  QStringList lines;
  QString pending;
  for (QString line : rawLines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!pending.isEmpty()) {
      line = pending + line.trimmed();
      pending.clear();
    }
    const QString trimmed = line.trimmed();
    if (trimmed.endsWith(QLatin1Char('\\')) && !trimmed.startsWith(QLatin1Char('[')) &&
        trimmed.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
      pending = trimmed.left(trimmed.size() - 1);
      continue;
    }
    lines.append(line);
  }
  if (!pending.isEmpty()) lines.append(pending);

  const QString root = rootName(r);
  const QString shortRoot =
      r == Root::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
  Key *current = nullptr;
  for (const QString &line0 : lines) {
    const QString line = line0.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      current = nullptr;
      if (!line.endsWith(QLatin1Char(']')) || line.startsWith(QLatin1String("[-"))) continue;
      QStringList segs = splitKey(line.mid(1, line.size() - 2));
      if (segs.isEmpty()) continue;
      const QString first = segs.takeFirst();
      if (first.compare(root, Qt::CaseInsensitive) != 0 &&
          first.compare(shortRoot, Qt::CaseInsensitive) != 0)
        continue;  // another root's section: not ours to keep
      current = &ensureKey(t, segs);
      continue;
    }
    if (!current) continue;
    Entry e;
    int pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
      pos = 1;
    } else if (!parseQuoted(line, pos, e.name)) {
      continue;
    }
    while (pos < line.size() && line[pos].isSpace()) ++pos;
    if (pos >= line.size() || line[pos] != QLatin1Char('=')) continue;
    if (!parseData(line.mid(pos + 1).trimmed(), e)) continue;
    if (Entry *old = findEntry(*current, e.name)) {
      old->value = e.value;
      old->raw = e.raw;
    } else {
      current->values.append(e);
    }
  }
  return t;
}

// --- writing --------------------------------------------------------------

bool printable(const QString &s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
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

QByteArray serialize(Root r, const Tree &t) {
  QString out = QLatin1String(kHeader) + QLatin1String("\n\n");
  const QString root = rootName(r);
  for (const auto &[id, key] : t) {
    if (id.isEmpty() && key.values.isEmpty()) continue;
    out += QLatin1Char('[') + root;
    for (const QString &s : key.path) out += QLatin1Char('\\') + s;
    out += QLatin1String("]\n");
    for (const Entry &e : key.values) {
      out += e.name.isEmpty() ? QStringLiteral("@") : quoted(e.name);
      out += QLatin1Char('=');
      switch (e.value.type) {
        case Type::String:
          out += !printable(e.value.text) ? hexString(e.value.text) : quoted(e.value.text);
          break;
        case Type::Dword:
          out += QStringLiteral("dword:%1").arg(e.value.dword, 8, 16, QLatin1Char('0'));
          break;
        case Type::None:
          out += e.raw;
          break;
      }
      out += QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
  }
  return out.toUtf8();
}

// --- files ----------------------------------------------------------------

QMutex g_mutex;  // guards overrides and cache; serialises this process's writers
QString g_override[2];

struct Cached {
  QByteArray bytes;
  Tree tree;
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

// Whole file, or empty when missing/unreadable. Writers replace the file by
// rename, so one open() sees one complete version.
QByteArray readAll(const QString &path) {
  QByteArray out;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, n);
  }
  ::close(fd);
  return out;
}

// Parses only when the bytes differ from what was parsed last time.
const Tree &treeOf(Root r, const QString &path, const QByteArray &bytes) {
  Cached &c = g_cache[path];
  if (c.tree.empty() || c.bytes != bytes) {
    c.tree = parse(r, bytes);
    c.bytes = bytes;
  }
  return c.tree;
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

// Temp file in the same folder, fsync, rename over the old one, fsync the folder.
// A new file gets newMode; an existing one keeps its mode.
bool replaceFile(const QString &path, const QByteArray &data, mode_t newMode) {
  const QByteArray target = QFile::encodeName(path);
  QByteArray tmpl = target + ".tmp.XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : newMode;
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

// Runs fn on the current tree under both locks; writes the file when fn
// changed something. fn returns false for "nothing to do / not found".
bool modify(Root r, const std::function<bool(Tree &, bool &changed)> &fn) {
  QMutexLocker lock(&g_mutex);
  const QString path = fileOf(r);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  FileLock fileLock(path);
  if (!fileLock.locked()) return false;
  Tree tree = treeOf(r, path, readAll(path));
  bool changed = false;
  if (!fn(tree, changed)) return false;
  if (!changed) return true;
  const QByteArray bytes = serialize(r, tree);
  // The user's settings stay private; the machine-wide file is readable by all.
  if (!replaceFile(path, bytes, r == Root::LocalMachine ? 0644 : 0600)) return false;
  Cached &c = g_cache[path];
  c.bytes = bytes;
  c.tree = std::move(tree);
  return true;
}

template <typename F>
auto inspect(Root r, F fn) {
  QMutexLocker lock(&g_mutex);
  const QString path = fileOf(r);
  return fn(treeOf(r, path, readAll(path)));
}

const Key *findKey(const Tree &t, const QString &key) {
  const auto it = t.find(foldedId(splitKey(key)));
  return it == t.end() ? nullptr : &it->second;
}

// Names holding control characters (line breaks) would break the line layout.
bool writeValue(Root r, const QString &key, const QString &name, const Value &v) {
  if (!printable(key) || !printable(name)) return false;
  return modify(r, [&](Tree &t, bool &changed) {
    Key &k = ensureKey(t, splitKey(key));
    Entry *e = findEntry(k, name);
    if (!e) {
      k.values.append(Entry{name, {}, {}});
      e = &k.values.last();
    }
    e->value = v;
    e->raw.clear();
    changed = true;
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
      if (e.name.compare(name, Qt::CaseInsensitive) == 0) return e.value;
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
  return modify(r, [&](Tree &t, bool &changed) {
    const auto before = t.size();
    ensureKey(t, splitKey(key));
    changed = t.size() != before;
    return true;
  });
}

bool deleteValue(Root r, const QString &key, const QString &name) {
  return modify(r, [&](Tree &t, bool &changed) {
    const auto it = t.find(foldedId(splitKey(key)));
    if (it == t.end()) return false;
    auto &vals = it->second.values;
    for (int i = 0; i < vals.size(); ++i) {
      if (vals[i].name.compare(name, Qt::CaseInsensitive) == 0) {
        vals.removeAt(i);
        changed = true;
        return true;
      }
    }
    return false;
  });
}

bool deleteKey(Root r, const QString &key) {
  const QString id = foldedId(splitKey(key));
  if (id.isEmpty()) return false;  // the root itself cannot go
  return modify(r, [&](Tree &t, bool &changed) {
    const auto it = t.find(id);
    if (it == t.end()) return false;
    const QString prefix = id + QChar(1);
    auto end = std::next(it);
    while (end != t.end() && end->first.startsWith(prefix)) ++end;
    t.erase(it, end);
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
