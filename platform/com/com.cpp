#include "platform/com/com.h"

#include <cctype>

#include "platform/com/typelib.h"

namespace qv::com {

QString hresultText(HRESULT r) {
  return QStringLiteral("0x") +
         QString::number(static_cast<uint32_t>(r), 16).rightJustified(8, u'0').toUpper();
}

GUID::GUID(const char *text) {
  if (auto g = parse(QString::fromLatin1(text))) *this = *g;
}

std::optional<GUID> GUID::parse(QStringView text) {
  // QUuid also takes text without braces; the registry form always has them.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return std::nullopt;
  for (qsizetype i = 1; i < 37; ++i) {
    const QChar c = text[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? c != u'-' : !isxdigit(c.toLatin1())) return std::nullopt;
  }
  GUID g;
  g.m_uuid = QUuid::fromString(text);
  if (g.m_uuid.isNull() && text != QLatin1String("{00000000-0000-0000-0000-000000000000}"))
    return std::nullopt;
  return g;
}

QString GUID::toString() const {
  return m_uuid.toString(QUuid::WithBraces).toUpper();
}

const IID IID_IUnknown("{00000000-0000-0000-C000-000000000046}");
const IID IID_IDispatch("{00020400-0000-0000-C000-000000000046}");
const IID IID_IClassFactory("{00000001-0000-0000-C000-000000000046}");
const IID IID_IConnectionPoint("{B196B286-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IConnectionPointContainer("{B196B284-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IControlWindow("{6E0C3B52-8F1D-4A7E-9C25-3D41B7A09E68}");

// --- type library ----------------------------------------------------------------

const MemberInfo *InterfaceInfo::member(DISPID id) const {
  for (const MemberInfo &m : members)
    if (m.dispid == id) return &m;
  return nullptr;
}

const MemberInfo *InterfaceInfo::member(const QString &n) const {
  for (const MemberInfo &m : members)
    if (m.name.compare(n, Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

QString TypeLibInfo::versionText() const {
  return QStringLiteral("%1.%2").arg(majorVersion).arg(minorVersion);
}

const CoClassInfo *TypeLibInfo::coclass(REFCLSID clsid) const {
  for (const CoClassInfo *c : coclasses)
    if (c->clsid == clsid) return c;
  return nullptr;
}

}  // namespace qv::com
