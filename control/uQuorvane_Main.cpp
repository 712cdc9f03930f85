/*
 * Implements the form widget behind the control. It lays out four panels, and on Agent_Init
 * creates the log view, the agent console and the state board in them and wires callbacks between
 * them. The control methods forward to the console and return their outcome in nResult; before
 * Agent_Init they return RESULT_NOT_INITIALISED. Standard form properties either map onto QWidget
 * state or live in m_stored with fixed defaults. Widget events, console messages arriving in
 * wndProc and typed keys become outgoing events through the event source the COM object sets.
 * Destruction shuts the console down before the state board and detaches the data module before it
 * is freed.
 */
#include "control/uQuorvane_Main.h"

#include "data/uDB_Query.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QThread>
#include <QVBoxLayout>
#include <exception>

#include "common/uUtil.h"
#include "console/CallControls.h"
#include "console/ConsoleTransfer.h"
#include "console/EventDispatch.h"
#include "console/uMain.h"
#include "views/uCTI_Agent_State.h"
#include "views/uCTI_Log_Control.h"

using namespace qv;
using namespace qv::com;

namespace {

// The level passed to Log_Write for every message this file writes.
constexpr int LOG_LEVEL = 0;
// The form's colour until the host sets one: the system's button face.
constexpr quint32 clBtnFace = 0x8000000F;

// Prefixes each message so this form's lines can be told apart in the shared log.
void Log(const QString &text) {
  Log_Write(LOG_LEVEL, QStringLiteral("[Control] ") + text);
}

QFrame *makePanel(QWidget *parent, const char *name) {
  auto *p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameShape(QFrame::NoFrame);
  return p;
}

// Child forms fill their panel.
QVBoxLayout *clientLayout(QWidget *panel) {
  auto *l = new QVBoxLayout(panel);
  // No margins or spacing, so the single child gets the whole panel.
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return l;
}

// The panel must already have a layout from clientLayout. show is needed because a widget created
// under a parent that is already shown stays hidden until shown explicitly.
void place(QWidget *panel, QWidget *form) {
  panel->layout()->addWidget(form);
  form->setEnabled(true);
  form->show();
}

}  // namespace

// --- creation --------------------------------------------------------------------------

TaxQuorvane_Main::TaxQuorvane_Main(QWidget *parent)
    : QWidget(parent), MessageTarget(this), m_color(clBtnFace) {
  // Building runs in the constructor, so the panels and data module exist before any control
  // method can run.
  ActiveFormCreate();
}

TaxQuorvane_Main::~TaxQuorvane_Main() {
  // The application-wide filter that KeyPreview installs is removed only while an application
  // object still exists.
  if (QCoreApplication::instance()) qApp->removeEventFilter(this);
  // Before any form goes: the console logs the agent out and joins its
  // receiver, then the board joins the one that reads the console's stop flag.
  if (frmMain_MV36_Agent) frmMain_MV36_Agent->shutdown();
  if (frmCTI_Agent_State) frmCTI_Agent_State->shutdown();
  // dmMySql_MV36 is a member, destroyed right after this body, while QWidget's destructor deletes
  // the child console later. Detaching the module here keeps the console from holding a freed
  // module.
  if (frmMain_MV36_Agent) frmMain_MV36_Agent->setDataModule(nullptr);
}

void TaxQuorvane_Main::ActiveFormCreate() {
  setObjectName(QStringLiteral("axQuorvane_Main"));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // Panel1 takes the stretch on the left for the log view. Panel2 is fixed at 677 wide on the
  // right and stacks Panel3 (console, 57 high) over Panel4 (state board).
  Panel1 = makePanel(this, "Panel1");
  Panel1->resize(800, Panel1->height());
  clientLayout(Panel1);
  row->addWidget(Panel1, 1);

  Panel2 = makePanel(this, "Panel2");
  Panel2->setFixedWidth(677);
  auto *col = new QVBoxLayout(Panel2);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  row->addWidget(Panel2, 0);

  Panel3 = makePanel(Panel2, "Panel3");
  Panel3->setFixedHeight(57);
  clientLayout(Panel3);
  col->addWidget(Panel3, 0);

  Panel4 = makePanel(Panel2, "Panel4");
  clientLayout(Panel4);
  col->addWidget(Panel4, 1);

  // The starting width is 800 for the log side plus 677 for the fixed right side, 1477 in all.
  resize(800 + 677, 56);

  // One data module per form. Agent_Init gives the same module to the console and the log view,
  // and its tables to the state board.
  dmMySql_MV36 = std::make_unique<qv::TdmMySql_MV36>();

  // The host's executable decides where the log and sibling programs are.
  m_appFolder = QCoreApplication::applicationDirPath();

  setAttribute(Qt::WA_Hover);
  // Fired last, once the panels and the data module exist.
  fire(dispid::OnCreate);
}

TfrmMain_MV36_Agent *TaxQuorvane_Main::console() const {
  return frmMain_MV36_Agent;
}

// --- methods --------------------------------------------------------------------------------

HRESULT TaxQuorvane_Main::Agent_Init() {
  // A second call is logged and ignored, so the child forms are created only once.
  if (frmMain_MV36_Agent) {
    Log(QStringLiteral("Agent_Init: already initialised, call ignored"));
    return S_OK;
  }
  // The log view is created first because the console is given its handle below.
  frmCTI_Log_Control = new TfrmCTI_Log_Control(Panel1);
  place(Panel1, frmCTI_Log_Control);

  // Constructing the console runs its start-up.
  frmMain_MV36_Agent = new TfrmMain_MV36_Agent(Panel3);
  frmMain_MV36_Agent->setEnabled(true);
  // The console gets this form's handle here, and the log view's and the board's handles as each
  // one exists.
  frmMain_MV36_Agent->hParent_Handle = handle();
  frmMain_MV36_Agent->setDataModule(dmMySql_MV36.get());
  frmMain_MV36_Agent->hLogView_Handle = frmCTI_Log_Control->handle();
  place(Panel3, frmMain_MV36_Agent);

  // The callbacks below capture the console pointer by value and call into the console through it.
  frmCTI_Agent_State = new TfrmCTI_Agent_State(Panel4);
  TfrmMain_MV36_Agent *console = frmMain_MV36_Agent;
  frmCTI_Agent_State->attach(&console->state(), console->handle(),
                             [console](const QString &t) { console->ShowListBox(t); });
  frmCTI_Agent_State->setAgentDirectory(&dmMySql_MV36->tables());
  frmCTI_Agent_State->setStateCaption([console] {
    // The button is looked up by object name on every call; if it is absent, the caption is empty.
    const auto *b = console->findChild<QAbstractButton *>(QStringLiteral("bAgent_State"));
    return b ? b->text() : QString();
  });
  // "내선통화" from a tile dials the colleague's extension (mode 3).
  frmCTI_Agent_State->setMakeCall([console](const QString &number, int mode) {
    console->calls().Agent_MakeCall_MV36(number, mode);
  });
  frmCTI_Agent_State->setModeText(
      [console](const QString &mode) { console->calls().setModeText(mode); });
  frmCTI_Agent_State->setDialValues(
      [console](const DialValues &dial) { console->calls().setDialValues(dial); });
  // "돌려주기" opens the transfer dialog preset to the colleague; the routing
  // question belongs to the strip's transfer button only.
  frmCTI_Agent_State->setTransferDialog([console](const QString &exten, const QString &cid) {
    console->transfer().open(exten, cid);
  });
  // Set only now, once the board exists.
  frmMain_MV36_Agent->hStateBoard_Handle = frmCTI_Agent_State->handle();
  place(Panel4, frmCTI_Agent_State);

  // The log view hands a row's call values to the event dispatch and its dial
  // values to the call controls, and asks the console to dial or to pass a
  // row to the host; its reject list goes through the module.
  frmCTI_Log_Control->setConsole(&frmMain_MV36_Agent->state(), frmMain_MV36_Agent->handle());
  frmCTI_Log_Control->setDialValues(
      [console](const DialValues &dial) { console->calls().setDialValues(dial); });
  frmCTI_Log_Control->setCallHooks(
      {[console](const QString &callId, const QString &ani, const QString &dnis) {
         console->dispatch().setRowCall(callId, ani, dnis);
       },
       [console](const QString &serviceNo, const QString &mainNo, const QString &dbRouting,
                 const QString &cidServer) {
         console->dispatch().setCallService(serviceNo, mainNo, dbRouting, cidServer);
       }});
  frmCTI_Log_Control->setDataModule(dmMySql_MV36.get());
  return S_OK;
}

HRESULT TaxQuorvane_Main::Agent_Login(const QString &Login_ID, const QString &Login_PWD,
                                      const QString &Login_Exten, const QString &Server_IP,
                                      const QString &SS_Code, int &nResult) {
  if (!frmMain_MV36_Agent) {
    // S_OK is returned even here; the host tells the cases apart by nResult.
    Log(QStringLiteral("Agent_Login before Agent_Init: ID=%1, nResult=%2")
            .arg(Login_ID)
            .arg(RESULT_NOT_INITIALISED));
    nResult = RESULT_NOT_INITIALISED;
    return S_OK;
  }
  // The console takes its arguments in a different order from the interface: SS_Code, then
  // Server_IP, then Login_Exten.
  nResult = frmMain_MV36_Agent->fAgent_Login(Login_ID, Login_PWD, SS_Code, Server_IP, Login_Exten);
  return S_OK;
}

HRESULT TaxQuorvane_Main::Agent_Logout(int &nResult) {
  int result = RESULT_NOT_INITIALISED;
  if (frmMain_MV36_Agent)
    result = frmMain_MV36_Agent->FunClose();
  else
    Log(QStringLiteral("Agent_Logout before Agent_Init: nResult=%1").arg(result));
  // The host learns of every logout attempt, whatever its outcome.
  fire(dispid::OnRX730_Logout);
  nResult = result;
  return S_OK;
}

HRESULT TaxQuorvane_Main::Make_Call(const QString &caller_id, const QString &dnis_id,
                                    int &nResult) {
  // Both inputs pass through Only_Digits, and these checks run before the initialisation check. An
  // empty number therefore gives -1 and an empty cid -2, even before Agent_Init; caller_id becomes
  // the number passed to fMake_Call and dnis_id the cid.
  const QString number = Only_Digits(caller_id);
  const QString cid = Only_Digits(dnis_id);
  if (number.isEmpty()) {
    nResult = -1;
    return S_OK;
  }
  if (cid.isEmpty()) {
    nResult = -2;
    return S_OK;
  }
  if (!frmMain_MV36_Agent) {
    Log(QStringLiteral("Make_Call before Agent_Init: nResult=%1").arg(RESULT_NOT_INITIALISED));
    nResult = RESULT_NOT_INITIALISED;
    return S_OK;
  }
  nResult = frmMain_MV36_Agent->fMake_Call(number, cid);
  return S_OK;
}

// A placeholder: writes are ignored, reads give 0.
HRESULT TaxQuorvane_Main::Get_Property1(int &Value) {
  Value = 0;
  return S_OK;
}

HRESULT TaxQuorvane_Main::Set_Property1(int) {
  return S_OK;
}

// --- standard form properties ------------------------------------------------------------------

namespace {
// The eleven stored properties a host sees as booleans. stdProperty converts them with comBool,
// and setStdProperty's default branch stores them with toBool.
bool isBoolProperty(DISPID id) {
  switch (id) {
    case dispid::AutoScroll:
    case dispid::AutoSize:
    case dispid::KeyPreview:
    case dispid::Scaled:
    case dispid::ScreenSnap:
    case dispid::DockSite:
    case dispid::DoubleBuffered:
    case dispid::ParentDoubleBuffered:
    case dispid::UseDockManager:
    case dispid::AlignWithMargins:
    case dispid::ParentCustomHint:
      return true;
    default:
      return false;
  }
}

// Defaults of the stored properties (those a Qt widget has no use for).
QVariant storedDefault(DISPID id) {
  // An invalid QVariant from here marks an id as not stored, and stdProperty then returns an empty
  // value.
  switch (id) {
    case dispid::AutoScroll:
      return false;
    case dispid::AutoSize:
      return false;
    case dispid::AxBorderStyle:
      return int(afbNone);
    case dispid::KeyPreview:
      return false;
    case dispid::PrintScale:
      return int(poProportional);
    case dispid::Scaled:
      return true;
    case dispid::HelpFile:
      return QString();
    case dispid::PopupMode:
      return int(pmNone);
    case dispid::ScreenSnap:
      return false;
    case dispid::SnapBuffer:
      return 10;
    case dispid::DockSite:
      return false;
    case dispid::DoubleBuffered:
      return false;
    case dispid::ParentDoubleBuffered:
      return true;
    case dispid::UseDockManager:
      return false;
    case dispid::AlignWithMargins:
      return false;
    case dispid::ParentCustomHint:
      return true;
    default:
      return {};
  }
}

QVariant comBool(bool b) {
  // All boolean reads go through here, so every one shares Variant::fromBool's representation.
  return Variant::fromBool(b);
}
}  // namespace

QVariant TaxQuorvane_Main::stdProperty(DISPID id) const {
  switch (id) {
    case dispid::Visible:
      // isHidden reports the widget's own flag, so a form set visible inside a hidden host window
      // still reads true.
      return comBool(!isHidden());
    case dispid::BorderWidth:
      // The setter makes all four margins equal, so the left margin stands for all of them.
      return contentsMargins().left();
    case dispid::Caption:
      return windowTitle();
    case dispid::Color:
      return m_color;
    case dispid::Font:
      return font();
    case dispid::PixelsPerInch:
      // Stored only after a host write; until then the widget's logical vertical DPI is reported.
      return m_stored.value(id, logicalDpiY());
    case dispid::Active:
      return comBool(isActiveWindow());
    case dispid::DropTarget:
      return comBool(acceptDrops());
    case dispid::AlignDisabled:
      return comBool(false);
    case dispid::MouseInClient:
      return comBool(underMouse());
    case dispid::VisibleDockClientCount:
      return 0;
    case dispid::Enabled:
      return comBool(isEnabled());
    case dispid::ExplicitLeft:
      return x();
    case dispid::ExplicitTop:
      return y();
    case dispid::ExplicitWidth:
      return width();
    case dispid::ExplicitHeight:
      return height();
    default:
      break;
  }
  // For the remaining ids, a stored value overrides the default. An id with no default, such as
  // Property1, yields an empty value.
  const QVariant def = storedDefault(id);
  if (!def.isValid()) return {};
  const QVariant v = m_stored.value(id, def);
  return isBoolProperty(id) ? comBool(v.toBool()) : v;
}

HRESULT TaxQuorvane_Main::setStdProperty(DISPID id, const QVariant &value) {
  const MemberInfo *m = IaxQuorvane_Main_Info().member(id);
  // Methods, read-only members, Property1 and unknown ids are refused here.
  if (!m || m->kind != MemberKind::Property || id == dispid::Property1)
    return DISP_E_MEMBERNOTFOUND;
  bool ok = true;
  // Clears ok for a non-number or a value outside lo..hi. The value is still returned and stored,
  // then removed below.
  auto toInt = [&](int lo, int hi) {
    const int v = value.toInt(&ok);
    if (ok && (v < lo || v > hi)) ok = false;
    return v;
  };
  switch (id) {
    case dispid::Visible:
      // Visible, Enabled, DropTarget, Caption, BorderWidth, Color and Font go straight to the
      // widget and never touch m_stored.
      setVisible(value.toBool());
      return S_OK;
    case dispid::Enabled:
      setEnabled(value.toBool());
      return S_OK;
    case dispid::DropTarget:
      setAcceptDrops(value.toBool());
      return S_OK;
    case dispid::Caption:
      setWindowTitle(value.toString());
      return S_OK;
    case dispid::BorderWidth: {
      // Accepts 0 to 10000; a value of 4 sets a margin of 4 on every side.
      const int w = toInt(0, 10000);
      if (!ok) return DISP_E_TYPEMISMATCH;
      setContentsMargins(w, w, w, w);
      return S_OK;
    }
    case dispid::Color: {
      // Any 32-bit value is accepted; applyColor decides whether it is a system colour or an RGB
      // colour.
      const quint32 c = value.toUInt(&ok);
      if (!ok) return DISP_E_TYPEMISMATCH;
      applyColor(c);
      return S_OK;
    }
    case dispid::Font:
      // Only a QFont variant is accepted; a font name given as a string is a type mismatch.
      if (value.typeId() != QMetaType::QFont) return DISP_E_TYPEMISMATCH;
      setFont(value.value<QFont>());
      return S_OK;
    case dispid::KeyPreview:
      m_stored[id] = value.toBool();
      // True installs this form as an application-wide event filter, so eventFilter sees keys sent
      // to its children; false removes the filter.
      if (value.toBool())
        qApp->installEventFilter(this);
      else
        qApp->removeEventFilter(this);
      return S_OK;
    case dispid::AxBorderStyle:
      // The range comes from the enum, so a value of 7 fails toInt(0, 3).
      m_stored[id] = toInt(afbNone, afbRaised);
      break;
    case dispid::PrintScale:
      m_stored[id] = toInt(poNone, poPrintToFit);
      break;
    case dispid::PopupMode:
      m_stored[id] = toInt(pmNone, pmExplicit);
      break;
    case dispid::PixelsPerInch:
      m_stored[id] = toInt(1, 10000);
      break;
    case dispid::SnapBuffer:
      m_stored[id] = toInt(0, 10000);
      break;
    case dispid::HelpFile:
      m_stored[id] = value.toString();
      break;
    default:
      if (!isBoolProperty(id)) return DISP_E_MEMBERNOTFOUND;
      m_stored[id] = value.toBool();
      break;
  }
  // A rejected value also drops any earlier stored value, so the property reads back its default.
  // AxBorderStyle 7, for example, leaves afbNone (0) and returns DISP_E_TYPEMISMATCH.
  if (!ok) {
    m_stored.remove(id);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

void TaxQuorvane_Main::applyColor(quint32 oleColor) {
  // The raw value is kept, so reading Color returns exactly what was written, system colours
  // included.
  m_color = oleColor;
  QPalette pal = palette();
  // With the top bit set the value is a system colour: the style's palette is used and the
  // background is not filled.
  if (oleColor & 0x80000000u) {
    // A system colour: the style's own.
    pal = QApplication::palette(this);
    setAutoFillBackground(false);
  } else {
    // Otherwise the low byte is red, the next green and the next blue: 0x0080FF40 gives red 0x40,
    // green 0xFF and blue 0x80.
    pal.setColor(QPalette::Window,
                 QColor(oleColor & 0xFF, (oleColor >> 8) & 0xFF, (oleColor >> 16) & 0xFF));
    setAutoFillBackground(true);
  }
  setPalette(pal);
}

// --- events
// ---------------------------------------------------------------------------------------

void TaxQuorvane_Main::fire(DISPID id) {
  DispParams none;
  fire(id, none);
}

void TaxQuorvane_Main::fire(DISPID id, DispParams &params) {
  // Dropped silently when no event source is attached or nothing is connected to it.
  if (m_events && m_events->connected()) m_events->fire(id, params);
}

void TaxQuorvane_Main::fireCallEvent(DISPID id) {
  // Without a console, the default-constructed call values are sent.
  CurrentCall call;
  if (frmMain_MV36_Agent) call = frmMain_MV36_Agent->currentCall();
  // The third by-reference slot, strDNIS in the type library, carries serviceNo. Values a handler
  // writes back are not read.
  DispParams p{Variant::ref(call.callId), Variant::ref(call.ani), Variant::ref(call.serviceNo)};
  fire(id, p);
}

LRESULT TaxQuorvane_Main::wndProc(const Message &m) {
  switch (m.msg) {
    case WM_USER + 30001: {
      bool ok = false;
      // The message text carries the result code: " 3 " gives 3, and anything non-numeric gives 0.
      int code = m.text.trimmed().toInt(&ok);
      if (!ok) code = 0;
      DispParams p{Variant::ref(code)};
      fire(dispid::OnRX730_Connect, p);
      break;
    }
    case WM_USER + 30002:
      fire(dispid::OnRX730_NotLink);
      break;
    case WM_USER + 30003:
      fireCallEvent(dispid::OnRX730_Ring);
      break;
    case WM_USER + 30004:
      fire(dispid::OnRX730_Hangup);
      break;
    case WM_USER + 30007:
      fireCallEvent(dispid::OnRX730_Popup);
      break;
    case WM_USER + 30031:
      fire(dispid::OnRX730_Disconnect);
      break;
    default:
      break;
  }
  // Every message returns 0, whether it was handled or not.
  return 0;
}

void TaxQuorvane_Main::changeEvent(QEvent *e) {
  QWidget::changeEvent(e);
  // The base handler runs first; the event is then chosen by the activation state after the
  // change.
  if (e->type() == QEvent::ActivationChange)
    fire(isActiveWindow() ? dispid::OnActivate : dispid::OnDeactivate);
}

void TaxQuorvane_Main::mouseReleaseEvent(QMouseEvent *e) {
  QWidget::mouseReleaseEvent(e);
  // A click needs a left-button release inside the form; releasing after dragging outside fires
  // nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
    fire(dispid::OnClick);
}

void TaxQuorvane_Main::mouseDoubleClickEvent(QMouseEvent *e) {
  QWidget::mouseDoubleClickEvent(e);
  fire(dispid::OnDblClick);
}

void TaxQuorvane_Main::enterEvent(QEnterEvent *e) {
  QWidget::enterEvent(e);
  fire(dispid::OnMouseEnter);
}

void TaxQuorvane_Main::leaveEvent(QEvent *e) {
  QWidget::leaveEvent(e);
  fire(dispid::OnMouseLeave);
}

void TaxQuorvane_Main::paintEvent(QPaintEvent *e) {
  QWidget::paintEvent(e);
  fire(dispid::OnPaint);
}

char16_t TaxQuorvane_Main::KeyPress(char16_t key) {
  // The key goes out by reference as a signed 16-bit value, so characters above 0x7FFF arrive
  // negative. The & 0xFFFF below restores them: 0xAC00 goes out as -21504 and comes back as
  // 0xAC00.
  DispParams p{Variant::ref(QVariant::fromValue<int16_t>(static_cast<int16_t>(key)))};
  fire(dispid::OnKeyPress, p);
  const QVariant &v = p[0].value;
  // A string reply gives its first character, and an empty string gives 0, which swallows the key.
  // A numeric reply gives its low 16 bits; any other type keeps the original key.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString();
    return s.isEmpty() ? char16_t(0) : s[0].unicode();
  }
  bool ok = false;
  const int k = v.toInt(&ok);
  return ok ? static_cast<char16_t>(k & 0xFFFF) : key;
}

// Fires OnKeyPress for a typed character; true when the original key press
// is replaced by what the host left (nothing, or another character).
bool TaxQuorvane_Main::handleKey(QObject *target, QKeyEvent *e) {
  // m_replayingKey stops the replayed event from firing OnKeyPress again when it comes back
  // through eventFilter or keyPressEvent.
  if (m_replayingKey || e->text().isEmpty()) return false;
  const char16_t key = e->text().at(0).unicode();
  const char16_t used = KeyPress(key);
  // An unchanged key continues through normal handling.
  if (used == key) return false;
  if (used != 0) {
    m_replayingKey = true;
    // The replay carries only the new text, with key code 0 and the original modifiers. When the
    // host left 0, nothing is replayed and the key is swallowed.
    QKeyEvent replay(QEvent::KeyPress, 0, e->modifiers(), QString(QChar(used)));
    QCoreApplication::sendEvent(target, &replay);
    m_replayingKey = false;
  }
  return true;
}

void TaxQuorvane_Main::keyPressEvent(QKeyEvent *e) {
  // With KeyPreview the filter has already seen the keys of our children.
  QWidget *fw = QApplication::focusWidget();
  // True when the application filter, active under KeyPreview, has already handled this key at the
  // focused child; skipping it here keeps OnKeyPress from firing twice.
  const bool previewed =
      m_stored.value(dispid::KeyPreview).toBool() && fw && fw != this && isAncestorOf(fw);
  if (!previewed && handleKey(this, e)) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TaxQuorvane_Main::eventFilter(QObject *watched, QEvent *e) {
  // Only the first receiver (the focus widget), not the parents the key
  // travels through afterwards.
  if (e->type() == QEvent::KeyPress && watched != this && watched == QApplication::focusWidget() &&
      isAncestorOf(static_cast<QWidget *>(watched)))
    return handleKey(watched, static_cast<QKeyEvent *>(e));
  return QWidget::eventFilter(watched, e);
}
