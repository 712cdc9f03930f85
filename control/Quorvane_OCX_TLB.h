/*
 * Declares the shared identities, the version, the four enums and every DISPID of both interfaces,
 * plus accessors for the type-library data built in the matching source file. The constants here
 * and the tables there must agree. The source numbers enum values by position and tags each member
 * with these DISPIDs, and the dispatcher finds members by those ids.
 */
#pragma once
// The control's type library: identities, DISPIDs and enumerations, and the
// same as data for hosts and registration.
#include "platform/com/typelib.h"

namespace qv {

// --- identities -------------------------------------------------------------------
extern const com::GUID LIBID_Quorvane_OCX;
extern const com::IID IID_IaxQuorvane_Main;
extern const com::IID DIID_IaxQuorvane_MainEvents;
extern const com::CLSID CLASS_axQuorvane_Main;

// Copied into the TypeLibInfo by Quorvane_OCX_Info.
inline constexpr int Quorvane_OCXMajorVersion = 1;
inline constexpr int Quorvane_OCXMinorVersion = 0;

// --- enumerations of the standard form properties ----------------------------------
enum TxActiveFormBorderStyle { afbNone = 0, afbSingle = 1, afbSunken = 2, afbRaised = 3 };
// These enum ranges double as the limits setStdProperty accepts: AxBorderStyle 0 to 3, PrintScale
// 0 to 2, PopupMode 0 to 2.
enum TxPrintScale { poNone = 0, poProportional = 1, poPrintToFit = 2 };
enum TxMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TxPopupMode { pmNone = 0, pmAuto = 1, pmExplicit = 2 };

// --- IaxQuorvane_Main ------------------------------------------------------------------
namespace dispid {
// The methods and Property1 take 229 to 233, after the form properties. The dispatcher gives
// Property1 its own get and set branches instead of the standard property code.
inline constexpr com::DISPID Agent_Init = 233;
inline constexpr com::DISPID Agent_Login = 230;
inline constexpr com::DISPID Agent_Logout = 231;
inline constexpr com::DISPID Make_Call = 232;
inline constexpr com::DISPID Property1 = 229;

inline constexpr com::DISPID Visible = 201;
inline constexpr com::DISPID AutoScroll = 202;
inline constexpr com::DISPID AutoSize = 203;
inline constexpr com::DISPID AxBorderStyle = 204;
inline constexpr com::DISPID BorderWidth = 205;
// Caption, Color, Font and Enabled use negative ids, the range COM reserves for standard dispatch
// ids; the other properties count up from 201.
inline constexpr com::DISPID Caption = -518;
inline constexpr com::DISPID Color = -501;
inline constexpr com::DISPID Font = -512;
inline constexpr com::DISPID KeyPreview = 206;
inline constexpr com::DISPID PixelsPerInch = 207;
inline constexpr com::DISPID PrintScale = 208;
inline constexpr com::DISPID Scaled = 209;
inline constexpr com::DISPID Active = 210;
inline constexpr com::DISPID DropTarget = 211;
inline constexpr com::DISPID HelpFile = 212;
inline constexpr com::DISPID PopupMode = 213;
inline constexpr com::DISPID ScreenSnap = 214;
inline constexpr com::DISPID SnapBuffer = 215;
inline constexpr com::DISPID DockSite = 216;
inline constexpr com::DISPID DoubleBuffered = 217;
inline constexpr com::DISPID AlignDisabled = 218;
inline constexpr com::DISPID MouseInClient = 219;
inline constexpr com::DISPID VisibleDockClientCount = 220;
inline constexpr com::DISPID ParentDoubleBuffered = 221;
inline constexpr com::DISPID UseDockManager = 222;
inline constexpr com::DISPID Enabled = -514;
inline constexpr com::DISPID ExplicitLeft = 223;
inline constexpr com::DISPID ExplicitTop = 224;
inline constexpr com::DISPID ExplicitWidth = 225;
inline constexpr com::DISPID ExplicitHeight = 226;
inline constexpr com::DISPID AlignWithMargins = 227;
inline constexpr com::DISPID ParentCustomHint = 228;

// --- IaxQuorvane_MainEvents ---------------------------------------------------------------
inline constexpr com::DISPID OnActivate = 201;
// Event ids are numbered in their own space starting at 201, so they may repeat values the
// dispatch interface uses; Visible and OnActivate are both 201.
inline constexpr com::DISPID OnClick = 202;
inline constexpr com::DISPID OnCreate = 203;
inline constexpr com::DISPID OnDblClick = 204;
inline constexpr com::DISPID OnDestroy = 205;
inline constexpr com::DISPID OnDeactivate = 206;
inline constexpr com::DISPID OnKeyPress = 207;
inline constexpr com::DISPID OnMouseEnter = 208;
inline constexpr com::DISPID OnMouseLeave = 209;
inline constexpr com::DISPID OnPaint = 210;
// The OnRX730 events come from wndProc's console messages and from Agent_Logout. The others come
// from the form's widget handlers, its creation and the control object's destructor.
inline constexpr com::DISPID OnRX730_Connect = 211;
inline constexpr com::DISPID OnRX730_Ring = 212;
inline constexpr com::DISPID OnRX730_Disconnect = 213;
inline constexpr com::DISPID OnRX730_Hangup = 214;
inline constexpr com::DISPID OnRX730_NotLink = 215;
inline constexpr com::DISPID OnRX730_Logout = 216;
inline constexpr com::DISPID OnRX730_Popup = 217;
}  // namespace dispid

// --- the library as data -------------------------------------------------------------------
const com::InterfaceInfo &IaxQuorvane_Main_Info();
const com::InterfaceInfo &IaxQuorvane_MainEvents_Info();
const com::CoClassInfo &axQuorvane_Main_Info();
const com::TypeLibInfo &Quorvane_OCX_Info();

}  // namespace qv
