#include "platform/com/client.h"

#include <dlfcn.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include "platform/com/server.h"
#include "platform/registry.h"

namespace qv::com {

namespace {
QMutex g_loadedLock;
QHash<QString, std::shared_ptr<InprocServer>> g_loaded;
}  // namespace

std::shared_ptr<InprocServer> InprocServer::load(const QString &path, QString *error) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) {
    if (error) *error = QStringLiteral("no such library: %1").arg(path);
    return nullptr;
  }
  QMutexLocker lock(&g_loadedLock);
  if (auto it = g_loaded.constFind(canonical); it != g_loaded.constEnd()) return *it;

  // Local: the library's symbols stay out of the process's global scope. It
  // shares the platform library already loaded here.
  void *h = dlopen(QFile::encodeName(canonical).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error) *error = QString::fromLocal8Bit(dlerror());
    return nullptr;
  }
  std::shared_ptr<InprocServer> s(new InprocServer);
  s->m_path = canonical;
  s->m_getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(h, "DllGetClassObject"));
  s->m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
  s->m_register = reinterpret_cast<DllRegisterServerFn>(dlsym(h, "DllRegisterServer"));
  s->m_unregister = reinterpret_cast<DllUnregisterServerFn>(dlsym(h, "DllUnregisterServer"));
  s->m_install = reinterpret_cast<DllInstallFn>(dlsym(h, "DllInstall"));
  if (!s->m_getClassObject) {
    if (error) *error = QStringLiteral("%1 exports no DllGetClassObject").arg(canonical);
    dlclose(h);
    return nullptr;
  }
  g_loaded.insert(canonical, s);
  return s;
}

QString InprocServer::registeredPath(REFCLSID clsid) {
  const auto v = registry::read(registry::Root::CurrentUser,
                                clsidKey(clsid) + QStringLiteral("\\InprocServer32"), QString());
  return v && v->type == registry::Type::String ? v->text : QString();
}

HRESULT InprocServer::getClassObject(REFCLSID clsid, REFIID iid, void **ppv) const {
  return m_getClassObject(clsid, iid, ppv);
}
HRESULT InprocServer::canUnloadNow() const {
  return m_canUnloadNow ? m_canUnloadNow() : S_FALSE;
}
HRESULT InprocServer::registerServer() const {
  return m_register ? m_register() : E_NOTIMPL;
}
HRESULT InprocServer::unregisterServer() const {
  return m_unregister ? m_unregister() : E_NOTIMPL;
}
HRESULT InprocServer::install(bool install, const wchar_t *cmdLine) const {
  return m_install ? m_install(install, cmdLine) : E_NOTIMPL;
}

HRESULT createInstance(REFCLSID clsid, REFIID iid, void **ppv, QString *error) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const QString path = InprocServer::registeredPath(clsid);
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("class %1 is not registered").arg(clsid.toString());
    return REGDB_E_CLASSNOTREG;
  }
  auto server = InprocServer::load(path, error);
  if (!server) return CO_E_DLLNOTFOUND;
  ComPtr<IClassFactory> factory;
  HRESULT r = server->getClassObject(clsid, IID_IClassFactory, factory.put());
  if (FAILED(r)) {
    if (error) *error = QStringLiteral("DllGetClassObject failed: %1").arg(hresultText(r));
    return r;
  }
  r = factory->CreateInstance(nullptr, iid, ppv);
  if (FAILED(r) && error) *error = QStringLiteral("CreateInstance failed: %1").arg(hresultText(r));
  return r;
}

namespace {
HRESULT findPoint(IUnknown *object, REFIID eventIid, ComPtr<IConnectionPoint> &cp) {
  if (!object) return E_POINTER;
  ComPtr<IConnectionPointContainer> cpc;
  HRESULT r = object->QueryInterface(IID_IConnectionPointContainer, cpc.put());
  if (FAILED(r)) return r;
  IConnectionPoint *p = nullptr;
  r = cpc->FindConnectionPoint(eventIid, &p);
  if (FAILED(r)) return r;
  cp = ComPtr<IConnectionPoint>::attach(p);
  return S_OK;
}
}  // namespace

HRESULT advise(IUnknown *object, REFIID eventIid, IUnknown *sink, uint32_t *cookie) {
  ComPtr<IConnectionPoint> cp;
  const HRESULT r = findPoint(object, eventIid, cp);
  return FAILED(r) ? r : cp->Advise(sink, cookie);
}

HRESULT unadvise(IUnknown *object, REFIID eventIid, uint32_t cookie) {
  ComPtr<IConnectionPoint> cp;
  const HRESULT r = findPoint(object, eventIid, cp);
  return FAILED(r) ? r : cp->Unadvise(cookie);
}

// --- event sink --------------------------------------------------------------------------------

EventSink *EventSink::create(const IID &eventIid, Handler handler) {
  return new EventSink(eventIid, std::move(handler));
}

HRESULT EventSink::QueryInterface(REFIID iid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid) {
    *ppv = static_cast<IDispatch *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

uint32_t EventSink::Release() {
  const uint32_t n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT EventSink::GetIDsOfNames(const QStringList &names, QList<DISPID> &ids) {
  ids = QList<DISPID>(names.size(), DISPID_UNKNOWN);
  return DISP_E_UNKNOWNNAME;
}

HRESULT EventSink::Invoke(DISPID id, uint16_t flags, DispParams &params, QVariant *result) {
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (m_handler) m_handler(id, params);
  if (result) *result = QVariant();
  return S_OK;
}

// --- calling helpers -----------------------------------------------------------------------------

HRESULT invokeMethod(IDispatch *d, DISPID id, DispParams &params, QVariant *result) {
  return d ? d->Invoke(id, DISPATCH_METHOD, params, result) : E_POINTER;
}

HRESULT getProperty(IDispatch *d, DISPID id, QVariant *value) {
  DispParams none;
  return d ? d->Invoke(id, DISPATCH_PROPERTYGET, none, value) : E_POINTER;
}

HRESULT putProperty(IDispatch *d, DISPID id, const QVariant &value) {
  DispParams p{Variant(value)};
  return d ? d->Invoke(id, DISPATCH_PROPERTYPUT, p, nullptr) : E_POINTER;
}

}  // namespace qv::com
