#pragma once
// Our stand-in for the platform's component object model: GUIDs, result
// codes, variants with by-reference values, and the interfaces a control
// server and its host talk through (dispatch, events, class factory).
// Interfaces are abstract C++ classes with reference counting; objects cross
// a library boundary only as interface pointers.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "platform/messages.h"

namespace qv::com {

// --- result codes ------------------------------------------------------------
using HRESULT = int32_t;
constexpr HRESULT hr(uint32_t v) {
  return static_cast<HRESULT>(v);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hr(0x80004001);
constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
constexpr HRESULT E_POINTER = hr(0x80004003);
constexpr HRESULT E_FAIL = hr(0x80004005);
constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
constexpr HRESULT E_INVALIDARG = hr(0x80070057);
constexpr HRESULT E_ACCESSDENIED = hr(0x80070005);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hr(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hr(0x8002000F);
constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
constexpr HRESULT CO_E_DLLNOTFOUND = hr(0x8004F001);
constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);
constexpr HRESULT CONNECT_E_NOCONNECTION = hr(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hr(0x80040202);
constexpr HRESULT SELFREG_E_TYPELIB = hr(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = hr(0x80040201);

constexpr bool SUCCEEDED(HRESULT r) {
  return r >= 0;
}
constexpr bool FAILED(HRESULT r) {
  return r < 0;
}
// "0x80020003" for log lines.
QString hresultText(HRESULT r);

// --- GUID ----------------------------------------------------------------------
// Written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case, braces).
class GUID {
 public:
  GUID() = default;
  // Only for literals known to be well formed; a bad one gives the null GUID.
  explicit GUID(const char *text);
  // Braces required, hex digits of either case.
  static std::optional<GUID> parse(QStringView text);
  QString toString() const;
  bool isNull() const { return m_uuid.isNull(); }
  friend bool operator==(const GUID &a, const GUID &b) { return a.m_uuid == b.m_uuid; }
  friend bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }

 private:
  QUuid m_uuid;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID &;
using REFCLSID = const GUID &;

// --- variants and dispatch parameters ------------------------------------------
using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;

// COM booleans: true is -1.
constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;

// One argument of a dispatch call. `byRef` marks a value the callee may write
// back (an out or in/out parameter); the caller reads `value` after the call.
struct Variant {
  QVariant value;
  bool byRef = false;

  Variant() = default;
  Variant(QVariant v, bool ref = false) : value(std::move(v)), byRef(ref) {}  // NOLINT
  static Variant ref(QVariant v = {}) { return Variant(std::move(v), true); }
  static QVariant fromBool(bool b) {
    return QVariant::fromValue<int16_t>(b ? VARIANT_TRUE : VARIANT_FALSE);
  }
};

// Arguments in declaration order (first parameter first).
using DispParams = QList<Variant>;

enum DispatchFlags : uint16_t {
  DISPATCH_METHOD = 0x1,
  DISPATCH_PROPERTYGET = 0x2,
  DISPATCH_PROPERTYPUT = 0x4,
  DISPATCH_PROPERTYPUTREF = 0x8,
};

// --- interfaces ------------------------------------------------------------------
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void **ppv) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IDispatch : public IUnknown {
 public:
  // Names are compared case-insensitively; unknown ones give DISPID_UNKNOWN
  // and DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(const QStringList &names, QList<DISPID> &ids) = 0;
  // `result` may be null when the caller wants no return value.
  virtual HRESULT Invoke(DISPID id, uint16_t flags, DispParams &params, QVariant *result) = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **ppv) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The source side of an event interface. The sink is queried for IDispatch
// (or the event interface) and called with DISPATCH_METHOD.
class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID *iid) = 0;
  virtual HRESULT Advise(IUnknown *sink, uint32_t *cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint **cp) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

}  // namespace qv::com

class QWidget;

namespace qv::com {

// What in-place activation gives a container: the control's window, which the
// host reparents into its own. The widget stays owned by the control object.
class IControlWindow : public IUnknown {
 public:
  virtual QWidget *Window() = 0;
  // The window's handle for window messages (sendMessage, postMessage); 0 once
  // the window is gone.
  virtual HWND WindowHandle() = 0;

 protected:
  ~IControlWindow() = default;
};

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_IConnectionPoint;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IControlWindow;

// Holds one reference; Release on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT
  ComPtr(const ComPtr &o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~ComPtr() { reset(); }
  ComPtr &operator=(ComPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  // Takes over a reference the caller already owns (as an out-parameter gives).
  static ComPtr attach(T *p) {
    ComPtr c;
    c.m_p = p;
    return c;
  }
  void reset() {
    if (m_p) {
      T *p = m_p;
      m_p = nullptr;
      p->Release();
    }
  }
  T *get() const { return m_p; }
  T *operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // For out-parameters: releases what was held.
  void **put() {
    reset();
    return reinterpret_cast<void **>(&m_p);
  }
  template <class U>
  HRESULT queryInterface(REFIID iid, ComPtr<U> &out) const {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(iid, out.put());
  }

 private:
  T *m_p = nullptr;
};

// Signatures of the exports of an in-process server.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void **ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllInstallFn = HRESULT (*)(bool install, const wchar_t *cmdLine);
}

}  // namespace qv::com
