// The library's exports. Registration goes into the current user's class
// store; the library's own path comes from the loader.
#include "control/Quorvane_OCX_TLB.h"
#include "control/uQuorvane_Main.h"
#include "platform/com/server.h"

// C linkage and default visibility keep the export names unmangled and visible to the loader, even
// when the build hides other symbols.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qv;
using namespace qv::com;

namespace {
// Built afresh on each call, so register, unregister and install all work from the same
// description.
ServerRegistration registration() {
  ServerRegistration r;
  r.typeLib = &Quorvane_OCX_Info();
  r.coclass = &axQuorvane_Main_Info();
  r.progId = QStringLiteral("Quorvane_OCX.axQuorvane_Main.1");
  r.versionIndependentProgId = QStringLiteral("Quorvane_OCX.axQuorvane_Main");
  r.threadingModel = QStringLiteral("Apartment");
  r.control = true;
  r.miscStatus = OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL;
  r.toolboxBitmap = 0;
  return r;
}

QString libraryPath() {
  // Any address inside this library identifies its module, so the registration function's address
  // serves here.
  return modulePath(reinterpret_cast<const void *>(&registration));
}
}  // namespace

// Passes the one coclass this library defines together with its creation function; the CLSID
// comparison is left to getClassObject.
QV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **ppv) {
  return getClassObject(CLASS_axQuorvane_Main, createAxQuorvaneMain, clsid, iid, ppv);
}

QV_EXPORT HRESULT DllCanUnloadNow() {
  return moduleCanUnloadNow();
}

QV_EXPORT HRESULT DllRegisterServer() {
  return registerServer(registration(), libraryPath());
}

QV_EXPORT HRESULT DllUnregisterServer() {
  return unregisterServer(registration());
}

QV_EXPORT HRESULT DllInstall(bool install, const wchar_t *cmdLine) {
  return installServer(registration(), libraryPath(), install, cmdLine);
}
