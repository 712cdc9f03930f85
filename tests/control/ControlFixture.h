#pragma once
// A control created the way a host creates it, with an event sink that
// records every event.
#include <QList>
#include <QWidget>
#include <functional>

#include "control/Quorvane_OCX_TLB.h"
#include "platform/com/client.h"
#include "platform/messages.h"

namespace qv::test {

struct FiredEvent {
  com::DISPID id;
  QVariantList args;
};

class ControlFixture {
 public:
  // Changes by-reference arguments before the control reads them back.
  std::function<void(com::DISPID, com::DispParams &)> onEvent;
  QList<FiredEvent> events;

  com::HRESULT create() {
    QString error;
    const com::HRESULT r =
        com::createInstance(CLASS_axQuorvane_Main, com::IID_IDispatch, control.put(), &error);
    if (com::FAILED(r)) qWarning("createInstance: %s", qPrintable(error));
    return r;
  }

  com::HRESULT connectSink() {
    sink = com::ComPtr<com::EventSink>::attach(com::EventSink::create(
        DIID_IaxQuorvane_MainEvents, [this](com::DISPID id, com::DispParams &p) {
          if (onEvent) onEvent(id, p);
          QVariantList args;
          for (const com::Variant &v : p) args << v.value;
          events.append({id, args});
        }));
    return com::advise(control.get(), DIID_IaxQuorvane_MainEvents, sink.get(), &cookie);
  }

  com::HRESULT disconnectSink() {
    const com::HRESULT r = com::unadvise(control.get(), DIID_IaxQuorvane_MainEvents, cookie);
    cookie = 0;
    return r;
  }

  QWidget *widget() const {
    com::ComPtr<com::IControlWindow> w;
    if (com::FAILED(control.queryInterface(com::IID_IControlWindow, w))) return nullptr;
    return w->Window();
  }

  com::HRESULT call(com::DISPID id, com::DispParams &params) {
    return com::invokeMethod(control.get(), id, params);
  }
  com::HRESULT call(com::DISPID id) {
    com::DispParams none;
    return call(id, none);
  }

  // A method whose last parameter is nResult; -1000 when the call failed.
  int callResult(com::DISPID id, com::DispParams params) {
    params.append(com::Variant::ref(-1000));
    if (com::FAILED(call(id, params))) return -1000;
    return params.last().value.toInt();
  }

  // The handle of the control's window; 0 without one.
  HWND handle() const {
    com::ComPtr<com::IControlWindow> w;
    if (com::FAILED(control.queryInterface(com::IID_IControlWindow, w))) return 0;
    return w->WindowHandle();
  }

  // A window message to the control's window, sent as the console sends it.
  // False when the handle names no live window.
  bool send(unsigned msg, const QString &text = {}) {
    const HWND h = handle();
    if (!isWindow(h)) return false;
    sendMessage(h, msg, 0, 0, text);
    return true;
  }

  QList<FiredEvent> eventsOf(com::DISPID id) const {
    QList<FiredEvent> out;
    for (const FiredEvent &e : events)
      if (e.id == id) out.append(e);
    return out;
  }

  ~ControlFixture() {
    if (control && cookie) disconnectSink();
    control.reset();
    sink.reset();
  }

  com::ComPtr<com::IDispatch> control;
  com::ComPtr<com::EventSink> sink;
  uint32_t cookie = 0;
};

}  // namespace qv::test
