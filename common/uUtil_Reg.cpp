// Registry access by full path ("HKEY_CURRENT_USER\\SOFTWARE\\...").
#include <cstdint>

#include "common/uUtil.h"
#include "platform/registry.h"

namespace qv {
namespace {

// Splits at the first backslash; false when there is none.
bool splitPath(const QString &path, registry::Root &root, QString &key) {
  // Splits at the first backslash only: "HKEY_LOCAL_MACHINE\\SOFTWARE\\X" gives LocalMachine and
  // key "SOFTWARE\\X". A path with no backslash is refused outright, even a bare root name.
  const int slash = path.indexOf(QLatin1Char('\\'));
  if (slash < 0) return false;
  const QString rootText = path.left(slash);
  // Any root text but the machine's means the user's.
  root = rootText.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0
             ? registry::Root::LocalMachine
             : registry::Root::CurrentUser;
  key = path.mid(slash + 1);
  return true;
}

}  // namespace

// Empty text for a path without a backslash or a value that cannot be read. The literal text
// "Error" when the value exists but is not a string type, which is distinct from an absent value.
QString Reg_ReadString(const QString &path, const QString &name) {
  registry::Root root;
  QString key;
  if (!splitPath(path, root, key)) return QString();
  const auto v = registry::read(root, key, name);
  if (!v) return QString();
  if (v->type != registry::Type::String) return QStringLiteral("Error");
  return v->text;
}

// 0 for a bad path, a missing value or a non-DWORD value, so a stored zero cannot be told from
// these. The DWORD is reinterpreted as signed: 0xFFFFFFFF reads as -1.
int Reg_ReadInteger(const QString &path, const QString &name) {
  registry::Root root;
  QString key;
  if (!splitPath(path, root, key)) return 0;
  const auto v = registry::read(root, key, name);
  if (!v || v->type != registry::Type::Dword) return 0;
  return static_cast<int32_t>(v->dword);
}

// Nothing is written when the path has no backslash, and nothing reports it.
void Reg_WriteString(const QString &path, const QString &name, const QString &text) {
  registry::Root root;
  QString key;
  if (splitPath(path, root, key)) registry::writeString(root, key, name, text);
}

// A negative int is stored as its two's-complement DWORD (-1 becomes 0xFFFFFFFF), which
// Reg_ReadInteger turns back into -1.
void Reg_WriteInteger(const QString &path, const QString &name, int value) {
  registry::Root root;
  QString key;
  if (splitPath(path, root, key))
    registry::writeDword(root, key, name, static_cast<uint32_t>(value));
}

}  // namespace qv
