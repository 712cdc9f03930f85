// The control object a host creates: the dispatch interface by DISPID, the
// event connection point and the window for in-place embedding, in front of
// the form TaxQuorvane_Main.
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <exception>

#include "common/uUtil.h"
#include "control/Quorvane_OCX_TLB.h"
#include "control/uQuorvane_Main.h"
#include "platform/com/server.h"

using namespace qv;
using namespace qv::com;

namespace {

// RefCounted first: the object is freed through it.
class AxQuorvaneMain final : private RefCounted,
                             public IDispatch,
                             public IConnectionPointContainer,
                             public IControlWindow {
 public:
  // m_events is declared before m_form, so it already exists when the form is given its address.
  // It is tied to this object's IDispatch and serves only the events interface.
  AxQuorvaneMain()
      : m_events(static_cast<IDispatch *>(this), DIID_IaxQuorvane_MainEvents),
        m_form(new TaxQuorvane_Main) {
    m_form->setEventSource(&m_events);
  }

  // m_form is a QPointer, so it is null if the host already destroyed the widget; in that case no
  // OnDestroy is fired and only the connections are cleared.
  ~AxQuorvaneMain() override {
    if (m_form) {
      // A host still connected hears the form go.
      DispParams none;
      m_events.fire(dispid::OnDestroy, none);
      // Detaching first drops any events the form raises while it is being deleted, so they never
      // reach the connection point.
      m_form->setEventSource(nullptr);
      delete m_form.data();
    }
    m_events.clear();
  }

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void **ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown, IDispatch and the dual interface share one pointer, which keeps the object's
    // IUnknown identity the same across queries.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IaxQuorvane_Main)
      *ppv = static_cast<IDispatch *>(this);
    else if (iid == IID_IConnectionPointContainer)
      *ppv = static_cast<IConnectionPointContainer *>(this);
    else if (iid == IID_IControlWindow)
      *ppv = static_cast<IControlWindow *>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    // Each successful query adds a reference that the caller must release.
    addRef();
    return S_OK;
  }
  uint32_t AddRef() override { return addRef(); }
  uint32_t Release() override { return release(); }

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint **cp) override {
    if (!cp) return E_POINTER;
    *cp = nullptr;
    if (iid != DIID_IaxQuorvane_MainEvents) return CONNECT_E_NOCONNECTION;
    *cp = &m_events;
    // The caller gets an added reference to the connection point embedded in this object.
    m_events.AddRef();
    return S_OK;
  }

  // IControlWindow
  QWidget *Window() override { return m_form; }
  // Once the widget is gone this returns 0 rather than a stale handle.
  HWND WindowHandle() override { return m_form ? m_form->handle() : 0; }

  // IDispatch
  HRESULT GetIDsOfNames(const QStringList &names, QList<DISPID> &ids) override {
    ids.clear();
    HRESULT r = S_OK;
    // An unknown name still gets a slot holding DISPID_UNKNOWN, so ids stays aligned with names;
    // {Caption, Foo} yields {-518, DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME.
    for (const QString &n : names) {
      const MemberInfo *m = IaxQuorvane_Main_Info().member(n);
      ids.append(m ? m->dispid : DISPID_UNKNOWN);
      if (!m) r = DISP_E_UNKNOWNNAME;
    }
    return r;
  }

  HRESULT Invoke(DISPID id, uint16_t flags, DispParams &params, QVariant *result) override {
    // The host destroyed the window under us.
    if (!m_form) return E_UNEXPECTED;
    // Exceptions are logged and turned into DISP_E_EXCEPTION, so none leaves through the COM call.
    try {
      return invoke(id, flags, params, result);
    } catch (const std::exception &e) {
      Log_Write(0, QStringLiteral("[Control] DISPID %1 failed: %2").arg(id).arg(e.what()));
    } catch (...) {
      Log_Write(0, QStringLiteral("[Control] DISPID %1 failed").arg(id));
    }
    return DISP_E_EXCEPTION;
  }

 private:
  // Argument count and the by-reference marks of the out parameters.
  static HRESULT checkArgs(const MemberInfo &m, const DispParams &params) {
    // Agent_Login needs exactly six arguments with the last one by reference, because callMethod
    // writes nResult into that slot.
    if (params.size() != m.params.size()) return DISP_E_BADPARAMCOUNT;
    for (qsizetype i = 0; i < params.size(); ++i)
      if (m.params[i].byRef() && !params[i].byRef) return DISP_E_TYPEMISMATCH;
    return S_OK;
  }

  HRESULT invoke(DISPID id, uint16_t flags, DispParams &params, QVariant *result) {
    const MemberInfo *m = IaxQuorvane_Main_Info().member(id);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // The result is cleared first, so every error path leaves it empty.
    if (result) *result = QVariant();

    if (m->kind == MemberKind::Method) {
      // A method reached only with property flags is reported as not found.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      if (const HRESULT r = checkArgs(*m, params); FAILED(r)) return r;
      return callMethod(id, params);
    }

    // Properties: a get may come flagged as a method call too.
    if (flags & DISPATCH_PROPERTYGET) {
      // Property gets take no index arguments.
      if (!params.isEmpty()) return DISP_E_BADPARAMCOUNT;
      QVariant v;
      if (id == dispid::Property1) {
        int value = 0;
        if (const HRESULT r = m_form->Get_Property1(value); FAILED(r)) return r;
        v = value;
      } else {
        v = m_form->stdProperty(id);
      }
      if (result) *result = v;
      return S_OK;
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (m->kind == MemberKind::ReadOnlyProperty) return DISP_E_MEMBERNOTFOUND;
      // A call flagged with both put kinds counts as a plain put; putref alone passes only for
      // putRef members.
      if ((flags & DISPATCH_PROPERTYPUTREF) && !(flags & DISPATCH_PROPERTYPUT) && !m->putRef)
        return DISP_E_MEMBERNOTFOUND;
      if (params.size() != 1) return DISP_E_BADPARAMCOUNT;
      if (id == dispid::Property1) {
        bool ok = false;
        // Property1's value is converted here because Set_Property1 takes an int.
        const int value = params[0].value.toInt(&ok);
        if (!ok) return DISP_E_TYPEMISMATCH;
        return m_form->Set_Property1(value);
      }
      return m_form->setStdProperty(id, params[0].value);
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT callMethod(DISPID id, DispParams &p) {
    // nResult is written back to its by-reference slot only when the form call succeeds. The form
    // methods report their outcome in nResult and return S_OK.
    int nResult = 0;
    HRESULT r = E_FAIL;
    switch (id) {
      case dispid::Agent_Init:
        return m_form->Agent_Init();
      case dispid::Agent_Login:
        r = m_form->Agent_Login(p[0].value.toString(), p[1].value.toString(), p[2].value.toString(),
                                p[3].value.toString(), p[4].value.toString(), nResult);
        if (SUCCEEDED(r)) p[5].value = nResult;
        return r;
      case dispid::Agent_Logout:
        r = m_form->Agent_Logout(nResult);
        if (SUCCEEDED(r)) p[0].value = nResult;
        return r;
      case dispid::Make_Call:
        r = m_form->Make_Call(p[0].value.toString(), p[1].value.toString(), nResult);
        if (SUCCEEDED(r)) p[2].value = nResult;
        return r;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  ConnectionPoint m_events;
  // A QPointer, so a widget destroyed by its host reads as null instead of dangling; Invoke and
  // WindowHandle both check it.
  QPointer<TaxQuorvane_Main> m_form;
};

}  // namespace

IUnknown *createAxQuorvaneMain() {
  // Apartment threading: widgets live on the host's user-interface thread.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    Log_Write(0, QStringLiteral("[Control] no QApplication: control not created"));
    return nullptr;
  }
  if (QThread::currentThread() != qApp->thread()) {
    Log_Write(0, QStringLiteral("[Control] created off the user-interface thread: refused"));
    return nullptr;
  }
  // Returned through the IDispatch base, the same pointer QueryInterface gives for IUnknown.
  return static_cast<IDispatch *>(new AxQuorvaneMain);
}
