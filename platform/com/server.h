#pragma once
// What an in-process server library needs to serve its classes: module
// lock counting for DllCanUnloadNow, a class factory, a connection point for
// an event interface, and the registration entries in our registry store
// (HKCU "Software\\Classes"; the store has no machine-wide class root).
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "platform/com/com.h"
#include "platform/com/typelib.h"

namespace qv::com {

// --- module counting ---------------------------------------------------------------
// Every live object and every LockServer(true) of this library counts.
void moduleAddRef();
void moduleRelease();
HRESULT moduleCanUnloadNow();  // S_OK when nothing counts, else S_FALSE

// Reference counting for an object with several interfaces; counts in the
// module while alive. Derived classes delete themselves at zero.
class RefCounted {
 public:
  RefCounted() { moduleAddRef(); }
  virtual ~RefCounted() { moduleRelease(); }
  uint32_t addRef() { return ++m_refs; }
  uint32_t release() {
    const uint32_t n = --m_refs;
    if (n == 0) {
      // Whatever the destructor calls out to may take and drop references.
      m_refs = 1u << 30;
      delete this;
    }
    return n;
  }

 private:
  std::atomic<uint32_t> m_refs{1};
};

// --- class factory ---------------------------------------------------------------------
// Creates one class. `create` returns an object holding one reference, or null.
class ClassFactory final : private RefCounted, public IClassFactory {
 public:
  using Creator = std::function<IUnknown *()>;
  explicit ClassFactory(Creator create) : m_create(std::move(create)) {}

  HRESULT QueryInterface(REFIID iid, void **ppv) override;
  uint32_t AddRef() override { return addRef(); }
  uint32_t Release() override { return release(); }
  HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **ppv) override;
  HRESULT LockServer(bool lock) override;

 private:
  Creator m_create;
};

// The body of DllGetClassObject for a library serving one class.
HRESULT getClassObject(REFCLSID served, const ClassFactory::Creator &create, REFCLSID clsid,
                       REFIID iid, void **ppv);

// --- connection point ---------------------------------------------------------------------
// The source side of one event interface, embedded in the object that fires
// the events (`owner` carries the reference counting). Sinks are called in
// the order they connected; with no sink, fire() does nothing.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IUnknown *owner, const IID &eventIid) : m_owner(owner), m_iid(eventIid) {}
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint &) = delete;
  ConnectionPoint &operator=(const ConnectionPoint &) = delete;

  HRESULT QueryInterface(REFIID iid, void **ppv) override;
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  HRESULT GetConnectionInterface(IID *iid) override;
  HRESULT Advise(IUnknown *sink, uint32_t *cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  bool connected() const { return !m_sinks.isEmpty(); }
  // Calls every sink; by-reference values a sink changed are in `params`
  // afterwards (each sink sees what the one before it left).
  void fire(DISPID id, DispParams &params);
  void clear();

 private:
  struct Sink {
    uint32_t cookie;
    IDispatch *dispatch;  // one reference held
  };
  IUnknown *m_owner;
  IID m_iid;
  QList<Sink> m_sinks;
  uint32_t m_nextCookie = 1;
};

// --- registration ------------------------------------------------------------------------------
struct ServerRegistration {
  const TypeLibInfo *typeLib = nullptr;
  const CoClassInfo *coclass = nullptr;
  QString progId;                    // "Lib.Class.1"
  QString versionIndependentProgId;  // "Lib.Class"
  QString threadingModel = QStringLiteral("Apartment");
  bool control = true;  // marks an embeddable control
  uint32_t miscStatus = 0;
  int toolboxBitmap = 0;
};

constexpr uint32_t OLEMISC_ACTSLIKELABEL = 0x2000;
constexpr uint32_t OLEMISC_SIMPLEFRAME = 0x10000;

// The keys under HKCU that registration writes (relative to the root):
// "Software\\Classes\\CLSID\\{clsid}", the two ProgID keys, the type
// library's version key and one key per interface.
QString classesKey();
QString clsidKey(REFCLSID clsid);
QStringList registrationKeys(const ServerRegistration &reg);

// Writes every entry; on failure removes what it wrote (SELFREG_E_CLASS).
HRESULT registerServer(const ServerRegistration &reg, const QString &libraryPath);
// Removes exactly the entries registerServer writes; S_OK also when absent.
HRESULT unregisterServer(const ServerRegistration &reg);
// The body of DllInstall: install registers, otherwise unregisters. The
// command line may be empty or "user" (registration is always per user).
HRESULT installServer(const ServerRegistration &reg, const QString &libraryPath, bool install,
                      const wchar_t *cmdLine);

// Absolute path of the library (or program) that holds `address`.
QString modulePath(const void *address);

}  // namespace qv::com
