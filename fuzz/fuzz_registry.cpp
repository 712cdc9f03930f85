// The settings store's file reader and writer: any file content is read
// without harm, and writing one value changes no other value of the file
// (nor anything at all when the file is one the store must not write over).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <map>

#include "fuzz/FuzzCheck.h"
#include "platform/registry.h"

using namespace qv;
using registry::Root;

namespace {

using Snapshot = std::map<QString, registry::Value>;  // "key\name", folded

QString folded(const QString &key, const QString &name) {
  return QString(key + QLatin1Char('\\') + QChar(1) + name).toCaseFolded();
}

void walk(const QString &key, Snapshot &out, QStringList &keys, int depth) {
  keys << key;
  for (const QString &name : registry::valueNames(Root::CurrentUser, key))
    if (const auto v = registry::read(Root::CurrentUser, key, name))
      out.emplace(folded(key, name), *v);
  if (depth > 16) return;
  for (const QString &sub : registry::subKeys(Root::CurrentUser, key))
    walk(key.isEmpty() ? sub : key + QLatin1Char('\\') + sub, out, keys, depth + 1);
}

bool same(const registry::Value &a, const registry::Value &b) {
  return a.type == b.type && a.text == b.text && a.dword == b.dword;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // tmpfs where there is one: every write goes through fsync.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/qv-fuzz-reg-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/qv-fuzz-reg-XXXXXX"));
  static const QString path = dir.filePath(QStringLiteral("hkcu.reg"));
  registry::setRootFile(Root::CurrentUser, path);

  fuzz::Input in(data, size);
  const uint8_t pick = in.byte();
  const bool asDword = in.flag();
  const QString name = QString::fromUtf8(in.chunk(16));
  const QString text = QString::fromUtf8(in.chunk(32));
  const uint32_t dword = in.u32();
  const QByteArray content = in.rest();
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(content);
  }

  Snapshot before;
  QStringList keys;
  walk(QString(), before, keys, 0);
  // An existing key, or one that the write must create.
  const QString key = pick < keys.size() ? keys.at(pick) : QStringLiteral("SOFTWARE\\RX730\\Fuzz");
  if (key.isEmpty()) return 0;  // the root itself holds no values of ours

  const QByteArray old = fileBytes(path);
  const bool wrote = asDword ? registry::writeDword(Root::CurrentUser, key, name, dword)
                             : registry::writeString(Root::CurrentUser, key, name, text);
  if (!wrote) {
    QV_FUZZ_CHECK(fileBytes(path) == old);
    return 0;
  }

  Snapshot after;
  QStringList keysAfter;
  walk(QString(), after, keysAfter, 0);
  const QString written = folded(key, name);
  const auto v = registry::read(Root::CurrentUser, key, name);
  QV_FUZZ_CHECK(v.has_value());
  QV_FUZZ_CHECK(asDword ? v->type == registry::Type::Dword && v->dword == dword
                        : v->type == registry::Type::String && v->text == text);
  for (const auto &[id, value] : before) {
    if (id == written) continue;
    const auto it = after.find(id);
    QV_FUZZ_CHECK(it != after.end() && same(it->second, value));
  }
  for (const auto &[id, value] : after) QV_FUZZ_CHECK(id == written || before.count(id) == 1);
  return 0;
}
