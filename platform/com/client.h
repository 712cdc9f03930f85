#pragma once
// The host side: find an in-process server through its registration by class
// ID, load it, create objects, connect event sinks, call by DISPID. Used by
// the container program and by the tests, which drive a control exactly as a
// host does.
#include <QString>
#include <functional>
#include <memory>

#include "platform/com/com.h"

namespace qv::com {

// One loaded server library. A library stays loaded for the rest of the
// process: its objects' widgets may live inside the host's windows.
class InprocServer {
 public:
  // Loads (or finds already loaded) the library at `path`; null with `error`
  // set when it cannot be loaded or lacks DllGetClassObject.
  static std::shared_ptr<InprocServer> load(const QString &path, QString *error = nullptr);
  // The InprocServer32 path registered for `clsid`; empty when not registered.
  static QString registeredPath(REFCLSID clsid);

  QString path() const { return m_path; }
  HRESULT getClassObject(REFCLSID clsid, REFIID iid, void **ppv) const;
  HRESULT canUnloadNow() const;
  HRESULT registerServer() const;
  HRESULT unregisterServer() const;
  HRESULT install(bool install, const wchar_t *cmdLine) const;

 private:
  InprocServer() = default;
  QString m_path;
  DllGetClassObjectFn m_getClassObject = nullptr;
  DllCanUnloadNowFn m_canUnloadNow = nullptr;
  DllRegisterServerFn m_register = nullptr;
  DllUnregisterServerFn m_unregister = nullptr;
  DllInstallFn m_install = nullptr;
};

// Looks the class up in the registry, loads its library, and asks its class
// factory for an object. REGDB_E_CLASSNOTREG when not registered,
// CO_E_DLLNOTFOUND when the library cannot be loaded.
HRESULT createInstance(REFCLSID clsid, REFIID iid, void **ppv, QString *error = nullptr);

// Connects `sink` to the object's connection point for `eventIid`.
HRESULT advise(IUnknown *object, REFIID eventIid, IUnknown *sink, uint32_t *cookie);
HRESULT unadvise(IUnknown *object, REFIID eventIid, uint32_t cookie);

// An event sink that hands each event (DISPID and arguments, by-reference
// ones writable) to a callback.
class EventSink final : public IDispatch {
 public:
  using Handler = std::function<void(DISPID id, DispParams &params)>;
  // Holds one reference for the caller.
  static EventSink *create(const IID &eventIid, Handler handler);

  HRESULT QueryInterface(REFIID iid, void **ppv) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  HRESULT GetIDsOfNames(const QStringList &names, QList<DISPID> &ids) override;
  HRESULT Invoke(DISPID id, uint16_t flags, DispParams &params, QVariant *result) override;

 private:
  EventSink(const IID &iid, Handler h) : m_iid(iid), m_handler(std::move(h)) {}
  ~EventSink() = default;
  std::atomic<uint32_t> m_refs{1};
  IID m_iid;
  Handler m_handler;
};

// Calling helpers.
HRESULT invokeMethod(IDispatch *d, DISPID id, DispParams &params, QVariant *result = nullptr);
HRESULT getProperty(IDispatch *d, DISPID id, QVariant *value);
HRESULT putProperty(IDispatch *d, DISPID id, const QVariant &value);

}  // namespace qv::com
