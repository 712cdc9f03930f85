/*
 * Implements in-process server support: a process-wide count that decides whether the library may
 * unload, a class factory that builds one class through a creator callback, a connection point
 * that keeps event sinks and calls them through IDispatch, and the per-user registry entries for
 * the server. Objects derived from RefCounted raise the count while alive, so moduleCanUnloadNow
 * answers S_FALSE while any factory, created object or LockServer(true) is outstanding.
 * getClassObject hands out a factory for the one served CLSID. registerServer writes keys under
 * Software\Classes in the current-user root, and unregisterServer deletes the keys
 * registrationKeys lists, so both must agree on the key layout.
 */
#include "platform/com/server.h"

#include <dlfcn.h>
#include <QDir>
#include <QFileInfo>

#include "platform/registry.h"

namespace qv::com {

namespace {
std::atomic<int> g_moduleCount{0};
}

void moduleAddRef() {
  ++g_moduleCount;
}
void moduleRelease() {
  --g_moduleCount;
}
HRESULT moduleCanUnloadNow() {
  // Unloading is allowed only at zero; e.g. one live factory plus one LockServer(true) gives 2, so
  // S_FALSE until both are released.
  return g_moduleCount.load() == 0 ? S_OK : S_FALSE;
}

// --- class factory -----------------------------------------------------------------------

HRESULT ClassFactory::QueryInterface(REFIID iid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory *>(this);
    // The caller receives its own reference and must release it.
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown *outer, REFIID iid, void **ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // A missing creator and a creator that returns null are both reported as E_OUTOFMEMORY.
  IUnknown *obj = m_create ? m_create() : nullptr;
  if (!obj) return E_OUTOFMEMORY;
  const HRESULT r = obj->QueryInterface(iid, ppv);
  // The creator's object starts with one reference and QueryInterface adds the caller's; dropping
  // the creation reference leaves only the caller's, so a failed query destroys the object.
  obj->Release();
  return r;
}

// Each LockServer(true) must be matched by a LockServer(false) before moduleCanUnloadNow can
// report S_OK.
HRESULT ClassFactory::LockServer(bool lock) {
  if (lock)
    moduleAddRef();
  else
    moduleRelease();
  return S_OK;
}

HRESULT getClassObject(REFCLSID served, const ClassFactory::Creator &create, REFCLSID clsid,
                       REFIID iid, void **ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != served) return CLASS_E_CLASSNOTAVAILABLE;
  auto *f = new ClassFactory(create);
  const HRESULT r = f->QueryInterface(iid, ppv);
  // The factory starts with one reference from RefCounted; this release drops it and leaves only
  // the reference the caller got from QueryInterface.
  f->Release();
  return r;
}

// --- connection point -------------------------------------------------------------------------

ConnectionPoint::~ConnectionPoint() {
  clear();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void **ppv) {
  if (!ppv) return E_POINTER;
  // AddRef forwards to the owner, so a client holding this interface keeps the owning object
  // alive.
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID *iid) {
  if (!iid) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown *sink, uint32_t *cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void *p = nullptr;
  // A sink answers to the event interface or to plain IDispatch.
  if (FAILED(sink->QueryInterface(m_iid, &p)) || !p) {
    if (FAILED(sink->QueryInterface(IID_IDispatch, &p)) || !p) return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = m_nextCookie++;
  m_sinks.append({*cookie, static_cast<IDispatch *>(p)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  for (qsizetype i = 0; i < m_sinks.size(); ++i) {
    if (m_sinks[i].cookie == cookie) {
      IDispatch *d = m_sinks[i].dispatch;
      // The entry is removed before the release, so a sink that calls back into this point during
      // its release no longer finds itself in the list.
      m_sinks.removeAt(i);
      d->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::fire(DISPID id, DispParams &params) {
  // A sink may disconnect (or connect another) while it is being called.
  QList<Sink> sinks = m_sinks;
  // The extra references keep each copied sink alive through the whole round, even if it is
  // unadvised during an Invoke. A sink added during the round is first called by the next fire.
  for (const Sink &s : sinks) s.dispatch->AddRef();
  for (const Sink &s : sinks) s.dispatch->Invoke(id, DISPATCH_METHOD, params, nullptr);
  for (const Sink &s : sinks) s.dispatch->Release();
}

void ConnectionPoint::clear() {
  // The list is emptied before any release, so a callback made during a release sees an empty
  // list.
  const QList<Sink> sinks = std::exchange(m_sinks, {});
  for (const Sink &s : sinks) s.dispatch->Release();
}

// --- registration
// -----------------------------------------------------------------------------------

namespace {
using registry::Root;
constexpr Root HK = Root::CurrentUser;

QString typeLibKey(const TypeLibInfo &t) {
  return classesKey() + QStringLiteral("\\TypeLib\\") + t.libid.toString();
}
QString interfaceKey(const InterfaceInfo &i) {
  return classesKey() + QStringLiteral("\\Interface\\") + i.iid.toString();
}

bool setDefault(const QString &key, const QString &text) {
  return registry::writeString(HK, key, QString(), text);
}
}  // namespace

QString classesKey() {
  return QStringLiteral("Software\\Classes");
}

QString clsidKey(REFCLSID clsid) {
  return classesKey() + QStringLiteral("\\CLSID\\") + clsid.toString();
}

QStringList registrationKeys(const ServerRegistration &reg) {
  QStringList keys;
  if (!reg.coclass || !reg.typeLib) return keys;
  keys << clsidKey(reg.coclass->clsid);
  if (!reg.progId.isEmpty()) keys << classesKey() + '\\' + reg.progId;
  if (!reg.versionIndependentProgId.isEmpty())
    keys << classesKey() + '\\' + reg.versionIndependentProgId;
  // Only the version subkey is listed; unregisterServer deletes the library's GUID key separately,
  // and only once it is empty.
  keys << typeLibKey(*reg.typeLib) + '\\' + reg.typeLib->versionText();
  for (const InterfaceInfo *i : reg.typeLib->interfaces) keys << interfaceKey(*i);
  return keys;
}

HRESULT registerServer(const ServerRegistration &reg, const QString &libraryPath) {
  // Checked before anything is written, so invalid input leaves the registry untouched.
  if (!reg.coclass || !reg.typeLib || libraryPath.isEmpty()) return E_INVALIDARG;
  const TypeLibInfo &tl = *reg.typeLib;
  const CoClassInfo &cc = *reg.coclass;
  const QString clsid = cc.clsid.toString();
  const QString ck = clsidKey(cc.clsid);
  const QString path = QFileInfo(libraryPath).absoluteFilePath();
  // Every write is still attempted after one fails; ok only records whether any write failed.
  bool ok = true;

  ok &= setDefault(ck, cc.help);
  ok &= setDefault(ck + QStringLiteral("\\InprocServer32"), path);
  ok &= registry::writeString(HK, ck + QStringLiteral("\\InprocServer32"),
                              QStringLiteral("ThreadingModel"), reg.threadingModel);
  if (!reg.progId.isEmpty()) ok &= setDefault(ck + QStringLiteral("\\ProgID"), reg.progId);
  if (!reg.versionIndependentProgId.isEmpty())
    ok &=
        setDefault(ck + QStringLiteral("\\VersionIndependentProgID"), reg.versionIndependentProgId);
  ok &= setDefault(ck + QStringLiteral("\\TypeLib"), tl.libid.toString());
  ok &= setDefault(ck + QStringLiteral("\\Version"), tl.versionText());
  if (reg.control) {
    ok &= registry::createKey(HK, ck + QStringLiteral("\\Control"));
    ok &= setDefault(ck + QStringLiteral("\\MiscStatus"), QStringLiteral("0"));
    ok &= setDefault(ck + QStringLiteral("\\MiscStatus\\1"), QString::number(reg.miscStatus));
    // The toolbox bitmap is given as the library path plus a number, e.g. "/usr/lib/x.so, 3".
    ok &= setDefault(ck + QStringLiteral("\\ToolboxBitmap32"),
                     path + QStringLiteral(", ") + QString::number(reg.toolboxBitmap));
  }

  if (!reg.progId.isEmpty()) {
    const QString pk = classesKey() + '\\' + reg.progId;
    ok &= setDefault(pk, cc.help);
    ok &= setDefault(pk + QStringLiteral("\\CLSID"), clsid);
  }
  if (!reg.versionIndependentProgId.isEmpty()) {
    const QString vk = classesKey() + '\\' + reg.versionIndependentProgId;
    ok &= setDefault(vk, cc.help);
    ok &= setDefault(vk + QStringLiteral("\\CLSID"), clsid);
    // CurVer links the version-independent ProgID to the versioned one, so it is written only when
    // both are set.
    if (!reg.progId.isEmpty()) ok &= setDefault(vk + QStringLiteral("\\CurVer"), reg.progId);
  }

  // The type library lives inside the library itself.
  const QString tk = typeLibKey(tl) + '\\' + tl.versionText();
  ok &= setDefault(tk, tl.help);
  ok &= setDefault(tk + QStringLiteral("\\0\\linux64"), path);
  ok &= setDefault(tk + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
  ok &= setDefault(tk + QStringLiteral("\\HELPDIR"), QFileInfo(path).absolutePath());
  for (const InterfaceInfo *i : tl.interfaces) {
    const QString ik = interfaceKey(*i);
    ok &= setDefault(ik, i->name);
    ok &= setDefault(ik + QStringLiteral("\\TypeLib"), tl.libid.toString());
    ok &= registry::writeString(HK, ik + QStringLiteral("\\TypeLib"), QStringLiteral("Version"),
                                tl.versionText());
  }

  // The cleanup removes every listed key, and the class error is returned even if the cleanup
  // itself fails.
  if (!ok) {
    unregisterServer(reg);
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT unregisterServer(const ServerRegistration &reg) {
  if (!reg.coclass || !reg.typeLib) return E_INVALIDARG;
  bool ok = true;
  for (const QString &k : registrationKeys(reg))
    if (registry::keyExists(HK, k)) ok &= registry::deleteKey(HK, k);
  // The library's GUID key goes with its last version.
  const QString tk = typeLibKey(*reg.typeLib);
  // The GUID key stays while any other version subkey or value remains under it.
  if (registry::keyExists(HK, tk) && registry::subKeys(HK, tk).isEmpty() &&
      registry::valueNames(HK, tk).isEmpty())
    ok &= registry::deleteKey(HK, tk);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT installServer(const ServerRegistration &reg, const QString &libraryPath, bool install,
                      const wchar_t *cmdLine) {
  const QString cmd = cmdLine ? QString::fromWCharArray(cmdLine).trimmed() : QString();
  if (!cmd.isEmpty() && cmd.compare(QLatin1String("user"), Qt::CaseInsensitive) != 0 &&
      cmd.compare(QLatin1String("u"), Qt::CaseInsensitive) != 0)
    return E_INVALIDARG;
  return install ? registerServer(reg, libraryPath) : unregisterServer(reg);
}

QString modulePath(const void *address) {
  Dl_info info{};
  // Gives an empty string when dladdr finds no loaded object holding the address or reports no
  // file name.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

}  // namespace qv::com
