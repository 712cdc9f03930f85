/*
 * Builds the control's type library as static data: the four identities, the dispatch and event
 * interfaces with each member's DISPID, kind, type and parameters, one coclass joining the two
 * interfaces, and four enumerations. Small helpers in the anonymous namespace make the MemberInfo,
 * ParamInfo and EnumInfo values, and makeMain and makeEvents assemble the interfaces from them.
 * Each public accessor builds its object once in a function-local static and hands out a
 * reference. The coclass and the library hold pointers into those same statics, so what they point
 * to lives until program exit. The dispatcher looks members up in this data by name and by DISPID,
 * so a member missing here cannot be called.
 */
#include "control/Quorvane_OCX_TLB.h"

namespace qv {

using namespace com;

// Each identity is defined once from a braced string; the header declares these extern so every
// file shares the single definition.
const GUID LIBID_Quorvane_OCX("{4F1A2C6E-93B7-4D58-A2E1-7C0B5D3E9F21}");
const IID IID_IaxQuorvane_Main("{2C9E7A41-D6F3-4B25-8E07-91A4C5B6D3F8}");
const IID DIID_IaxQuorvane_MainEvents("{8A5D3F72-1B4E-4C96-A7F0-3E2D6C9B8A15}");
const CLSID CLASS_axQuorvane_Main("{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}");

namespace {

// Makes a property entry; readOnly selects ReadOnlyProperty, which the dispatcher checks to refuse
// writes. The name is read with fromLatin1, so it must be Latin-1.
MemberInfo prop(DISPID id, const char *name, VarType t, bool readOnly = false) {
  MemberInfo m;
  m.dispid = id;
  m.name = QString::fromLatin1(name);
  m.kind = readOnly ? MemberKind::ReadOnlyProperty : MemberKind::Property;
  m.type = t;
  return m;
}

// Parameters are kept in the order given, and the dispatcher checks and indexes arguments in that
// same order; Agent_Login's nResult, for example, sits at index 5.
MemberInfo method(DISPID id, const char *name, QList<ParamInfo> params = {}) {
  MemberInfo m;
  m.dispid = id;
  m.name = QString::fromLatin1(name);
  m.kind = MemberKind::Method;
  m.params = std::move(params);
  return m;
}

// Direction helpers. The dispatcher's checkArgs requires a by-reference argument wherever a
// parameter's byRef is true.
ParamInfo in(const char *name, VarType t) {
  return {QString::fromLatin1(name), t, ParamDir::In};
}
ParamInfo out(const char *name, VarType t) {
  return {QString::fromLatin1(name), t, ParamDir::Out};
}
ParamInfo inout(const char *name, VarType t) {
  return {QString::fromLatin1(name), t, ParamDir::InOut};
}

// Marked dual, dispatch-capable and non-extensible; QueryInterface answers this IID with the same
// IDispatch pointer.
InterfaceInfo makeMain() {
  InterfaceInfo i;
  i.iid = IID_IaxQuorvane_Main;
  i.name = QStringLiteral("IaxQuorvane_Main");
  i.help = QStringLiteral("Dispatch interface for axQuorvane_Main Control");
  i.flags = IF_DISPATCH | IF_DUAL | IF_NONEXTENSIBLE;
  // Font is the only member with putRef set, so a put-by-reference without a plain put is accepted
  // only for it.
  MemberInfo font = prop(dispid::Font, "Font", VarType::Font);
  font.putRef = true;
  // The read-only entries (Active, AlignDisabled, MouseInClient, VisibleDockClientCount and the
  // four Explicit values) are computed on each read. Every method reports its outcome in an Int32
  // out parameter named nResult, except Agent_Init, which takes no parameters.
  i.members = {
      prop(dispid::Visible, "Visible", VarType::Bool),
      prop(dispid::AutoScroll, "AutoScroll", VarType::Bool),
      prop(dispid::AutoSize, "AutoSize", VarType::Bool),
      prop(dispid::AxBorderStyle, "AxBorderStyle", VarType::Int32),
      prop(dispid::BorderWidth, "BorderWidth", VarType::Int32),
      prop(dispid::Caption, "Caption", VarType::String),
      prop(dispid::Color, "Color", VarType::Color),
      font,
      prop(dispid::KeyPreview, "KeyPreview", VarType::Bool),
      prop(dispid::PixelsPerInch, "PixelsPerInch", VarType::Int32),
      prop(dispid::PrintScale, "PrintScale", VarType::Int32),
      prop(dispid::Scaled, "Scaled", VarType::Bool),
      prop(dispid::Active, "Active", VarType::Bool, true),
      prop(dispid::DropTarget, "DropTarget", VarType::Bool),
      prop(dispid::HelpFile, "HelpFile", VarType::String),
      prop(dispid::PopupMode, "PopupMode", VarType::Int32),
      prop(dispid::ScreenSnap, "ScreenSnap", VarType::Bool),
      prop(dispid::SnapBuffer, "SnapBuffer", VarType::Int32),
      prop(dispid::DockSite, "DockSite", VarType::Bool),
      prop(dispid::DoubleBuffered, "DoubleBuffered", VarType::Bool),
      prop(dispid::AlignDisabled, "AlignDisabled", VarType::Bool, true),
      prop(dispid::MouseInClient, "MouseInClient", VarType::Bool, true),
      prop(dispid::VisibleDockClientCount, "VisibleDockClientCount", VarType::Int32, true),
      prop(dispid::ParentDoubleBuffered, "ParentDoubleBuffered", VarType::Bool),
      prop(dispid::UseDockManager, "UseDockManager", VarType::Bool),
      prop(dispid::Enabled, "Enabled", VarType::Bool),
      prop(dispid::ExplicitLeft, "ExplicitLeft", VarType::Int32, true),
      prop(dispid::ExplicitTop, "ExplicitTop", VarType::Int32, true),
      prop(dispid::ExplicitWidth, "ExplicitWidth", VarType::Int32, true),
      prop(dispid::ExplicitHeight, "ExplicitHeight", VarType::Int32, true),
      prop(dispid::AlignWithMargins, "AlignWithMargins", VarType::Bool),
      prop(dispid::ParentCustomHint, "ParentCustomHint", VarType::Bool),
      prop(dispid::Property1, "Property1", VarType::Int32),
      method(dispid::Agent_Login, "Agent_Login",
             {in("Login_ID", VarType::String), in("Login_PWD", VarType::String),
              in("Login_Exten", VarType::String), in("Server_IP", VarType::String),
              in("SS_Code", VarType::String), out("nResult", VarType::Int32)}),
      method(dispid::Agent_Logout, "Agent_Logout", {out("nResult", VarType::Int32)}),
      method(dispid::Make_Call, "Make_Call",
             {in("caller_id", VarType::String), in("dnis_id", VarType::String),
              out("nResult", VarType::Int32)}),
      method(dispid::Agent_Init, "Agent_Init"),
  };
  return i;
}

InterfaceInfo makeEvents() {
  InterfaceInfo i;
  i.iid = DIID_IaxQuorvane_MainEvents;
  i.name = QStringLiteral("IaxQuorvane_MainEvents");
  i.help = QStringLiteral("Events interface for axQuorvane_Main Control");
  // IF_SOURCE marks this as the outgoing interface that the control fires to connected hosts.
  i.flags = IF_DISPATCH | IF_SOURCE;
  // Ring and Popup share this list, and fireCallEvent fills it with three by-reference values in
  // this order.
  const QList<ParamInfo> call = {inout("strCallID", VarType::String),
                                 inout("strANI", VarType::String),
                                 inout("strDNIS", VarType::String)};
  i.members = {
      method(dispid::OnActivate, "OnActivate"),
      method(dispid::OnClick, "OnClick"),
      method(dispid::OnCreate, "OnCreate"),
      method(dispid::OnDblClick, "OnDblClick"),
      method(dispid::OnDestroy, "OnDestroy"),
      method(dispid::OnDeactivate, "OnDeactivate"),
      method(dispid::OnKeyPress, "OnKeyPress", {inout("Key", VarType::Int16)}),
      method(dispid::OnMouseEnter, "OnMouseEnter"),
      method(dispid::OnMouseLeave, "OnMouseLeave"),
      method(dispid::OnPaint, "OnPaint"),
      method(dispid::OnRX730_Connect, "OnRX730_Connect", {inout("nResultCode", VarType::Int32)}),
      method(dispid::OnRX730_Ring, "OnRX730_Ring", call),
      method(dispid::OnRX730_Disconnect, "OnRX730_Disconnect"),
      method(dispid::OnRX730_Hangup, "OnRX730_Hangup"),
      method(dispid::OnRX730_NotLink, "OnRX730_NotLink"),
      method(dispid::OnRX730_Logout, "OnRX730_Logout"),
      method(dispid::OnRX730_Popup, "OnRX730_Popup", call),
  };
  return i;
}

// Numbers the names from 0 in list order, so each list must follow the order of the matching enum
// in the header; afbNone=0 through afbRaised=3 needs the four names in exactly that order.
EnumInfo makeEnum(const char *name, std::initializer_list<const char *> names) {
  EnumInfo e;
  e.name = QString::fromLatin1(name);
  int v = 0;
  for (const char *n : names) e.values.append({QString::fromLatin1(n), v++});
  return e;
}

}  // namespace

// C++ static-initialisation rules make this build once, on the first call, even under concurrent
// callers; the reference stays valid for the life of the program.
const InterfaceInfo &IaxQuorvane_Main_Info() {
  static const InterfaceInfo i = makeMain();
  return i;
}

const InterfaceInfo &IaxQuorvane_MainEvents_Info() {
  static const InterfaceInfo i = makeEvents();
  return i;
}

// Calling the two interface accessors here forces them to be built first, so the stored pointers
// never point to unbuilt objects.
const CoClassInfo &axQuorvane_Main_Info() {
  static const CoClassInfo c = [] {
    CoClassInfo c;
    c.clsid = CLASS_axQuorvane_Main;
    c.name = QStringLiteral("axQuorvane_Main");
    c.help = QStringLiteral("axQuorvane_Main Control");
    c.defaultInterface = &IaxQuorvane_Main_Info();
    c.eventInterface = &IaxQuorvane_MainEvents_Info();
    return c;
  }();
  return c;
}

// The versions come from the header constants (1.0). The order of the enums list only sets how
// they are listed; each enum's values come from makeEnum.
const TypeLibInfo &Quorvane_OCX_Info() {
  static const TypeLibInfo t = [] {
    TypeLibInfo t;
    t.libid = LIBID_Quorvane_OCX;
    t.name = QStringLiteral("Quorvane_OCX");
    t.help = QStringLiteral("Quorvane_OCX Library");
    t.majorVersion = Quorvane_OCXMajorVersion;
    t.minorVersion = Quorvane_OCXMinorVersion;
    t.interfaces = {&IaxQuorvane_Main_Info(), &IaxQuorvane_MainEvents_Info()};
    t.coclasses = {&axQuorvane_Main_Info()};
    t.enums = {
        makeEnum("TxActiveFormBorderStyle", {"afbNone", "afbSingle", "afbSunken", "afbRaised"}),
        makeEnum("TxPrintScale", {"poNone", "poProportional", "poPrintToFit"}),
        makeEnum("TxMouseButton", {"mbLeft", "mbRight", "mbMiddle"}),
        makeEnum("TxPopupMode", {"pmNone", "pmAuto", "pmExplicit"})};
    return t;
  }();
  return t;
}

}  // namespace qv
