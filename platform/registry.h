#pragma once
// The settings store: typed values (string, DWORD) under case-insensitive key
// and value names, one registry-export (.reg) text file per root.
// HKCU lives in the user's config folder, HKLM in a system folder; both are
// overridable (QV_REGISTRY_HKCU / QV_REGISTRY_HKLM, or setRootFile) so tests
// run beside a real installation. Every write replaces the file atomically
// under a lock that holds across threads and processes, and changes only the
// lines of what it writes: comments, lines it cannot read and other roots'
// sections stay. A file that does not decode whole is never written over.
// A file holding the database password is never readable by others.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace qv::registry {

enum class Root { CurrentUser, LocalMachine };
enum class Type { None, String, Dword };

struct Value {
  Type type = Type::None;
  QString text;        // for String
  uint32_t dword = 0;  // for Dword
};

QString rootFile(Root r);
void setRootFile(Root r, const QString &path);  // empty restores the default

// Key paths are "SOFTWARE\\RX730\\CTI Agent_OCX" (no root, backslashes;
// a trailing backslash is ignored).
bool keyExists(Root r, const QString &key);
std::optional<Value> read(Root r, const QString &key, const QString &name);
bool writeString(Root r, const QString &key, const QString &name, const QString &text);
bool writeDword(Root r, const QString &key, const QString &name, uint32_t value);
bool createKey(Root r, const QString &key);
bool deleteValue(Root r, const QString &key, const QString &name);
// Removes the key and all its subkeys.
bool deleteKey(Root r, const QString &key);
QStringList valueNames(Root r, const QString &key);
QStringList subKeys(Root r, const QString &key);

}  // namespace qv::registry
