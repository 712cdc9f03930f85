#pragma once
// A type library as plain data: what a host reads to learn the names, GUIDs,
// members and DISPIDs of a server's classes, and the registration reads to
// write its entries.
#include <QList>
#include <QString>

#include "platform/com/com.h"

namespace qv::com {

enum class VarType { Empty, Bool, Int16, Int32, String, Color, Font, Variant };

enum class ParamDir { In, Out, InOut };

struct ParamInfo {
  QString name;
  VarType type = VarType::Variant;
  ParamDir dir = ParamDir::In;
  bool byRef() const { return dir != ParamDir::In; }
};

enum class MemberKind { Method, Property, ReadOnlyProperty };

struct MemberInfo {
  DISPID dispid = DISPID_UNKNOWN;
  QString name;
  MemberKind kind = MemberKind::Method;
  VarType type = VarType::Empty;  // property type, or the method's return type
  QList<ParamInfo> params;        // methods only
  bool putRef = false;            // property also takes put-by-reference
};

enum InterfaceFlags : unsigned {
  IF_DISPATCH = 0x1,  // a dispinterface
  IF_DUAL = 0x2,
  IF_NONEXTENSIBLE = 0x4,
  IF_SOURCE = 0x8,  // an event interface
};

struct InterfaceInfo {
  IID iid;
  QString name;
  QString help;
  unsigned flags = 0;
  QList<MemberInfo> members;

  const MemberInfo *member(DISPID id) const;
  const MemberInfo *member(const QString &name) const;  // case-insensitive
};

struct EnumValue {
  QString name;
  int value = 0;
};

struct EnumInfo {
  QString name;
  QList<EnumValue> values;
};

struct CoClassInfo {
  CLSID clsid;
  QString name;
  QString help;
  const InterfaceInfo *defaultInterface = nullptr;
  const InterfaceInfo *eventInterface = nullptr;
};

struct TypeLibInfo {
  GUID libid;
  QString name;
  QString help;
  int majorVersion = 1;
  int minorVersion = 0;
  QList<const InterfaceInfo *> interfaces;
  QList<const CoClassInfo *> coclasses;
  QList<EnumInfo> enums;

  QString versionText() const;  // "1.0"
  const CoClassInfo *coclass(REFCLSID clsid) const;
};

}  // namespace qv::com
