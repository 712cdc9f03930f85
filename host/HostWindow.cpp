/*
 * Builds a window that hosts the control, runs its methods by hand and logs its events. The
 * control is created lazily on the first method call. Its window is placed in the upper part of a
 * vertical splitter. The lower part holds the login and dial fields, the event list and any panels
 * added later. Each method goes through ensureControl, invokes a dispatch member and records the
 * outcome. Control events come back through a sink joined by advise; they are written to the list
 * and to an optional file, then passed to m_listener.
 */
#include "host/HostWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "control/Quorvane_OCX_TLB.h"

namespace qv::host {

using namespace qv::com;

namespace {
// Gives the edit an object name, so it can be found with findChild by the same name the member
// uses.
QLineEdit *field(QWidget *parent, const char *name, const QString &placeholder = {}) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(placeholder);
  return e;
}

QPushButton *button(QWidget *parent, const char *name) {
  auto *b = new QPushButton(QString::fromLatin1(name), parent);
  // The caption is the bare name and the object name gets a "b" prefix: "Agent_Init" becomes a
  // button labelled Agent_Init named bAgent_Init.
  b->setObjectName(QStringLiteral("b") + QString::fromLatin1(name));
  return b;
}

// Strings are quoted and other values are not, so an empty string shows as "" rather than nothing:
// QString abc gives "abc", while int 3 gives 3.
QString argText(const QVariant &v) {
  if (v.typeId() == QMetaType::QString) return QLatin1Char('"') + v.toString() + QLatin1Char('"');
  return v.toString();
}
}  // namespace

HostWindow::HostWindow(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("HostWindow"));
  setWindowTitle(QStringLiteral("Quorvane control host"));

  auto *central = new QWidget(this);
  auto *main = new QVBoxLayout(central);
  main->setContentsMargins(4, 4, 4, 4);

  auto *split = new QSplitter(Qt::Vertical, central);
  auto *controlBox = new QWidget(split);
  controlBox->setObjectName(QStringLiteral("ControlArea"));
  m_controlArea = new QVBoxLayout(controlBox);
  m_controlArea->setContentsMargins(0, 0, 0, 0);

  auto *lower = new QWidget(split);
  auto *lowerRow = m_lowerRow = new QHBoxLayout(lower);
  lowerRow->setContentsMargins(0, 0, 0, 0);

  auto *methods = new QGroupBox(QStringLiteral("Methods"), lower);
  auto *form = new QFormLayout(methods);
  auto *bInit = button(methods, "Agent_Init");
  form->addRow(bInit);
  eID = field(methods, "eID", QStringLiteral("agent ID"));
  ePWD = field(methods, "ePWD", QStringLiteral("password"));
  ePWD->setEchoMode(QLineEdit::Password);
  eEXT = field(methods, "eEXT", QStringLiteral("extension"));
  eSERVER = field(methods, "eSERVER", QStringLiteral("127.0.0.1"));
  eCODE = field(methods, "eCODE", QStringLiteral("company code"));
  form->addRow(QStringLiteral("ID"), eID);
  form->addRow(QStringLiteral("PWD"), ePWD);
  form->addRow(QStringLiteral("EXT"), eEXT);
  form->addRow(QStringLiteral("SERVER"), eSERVER);
  form->addRow(QStringLiteral("CODE"), eCODE);
  auto *bLogin = button(methods, "Agent_Login");
  auto *bLogout = button(methods, "Agent_Logout");
  auto *loginRow = new QHBoxLayout;
  loginRow->addWidget(bLogin);
  loginRow->addWidget(bLogout);
  form->addRow(loginRow);
  eNumber = field(methods, "eNumber", QStringLiteral("number to dial"));
  eCID = field(methods, "eCID", QStringLiteral("caller ID"));
  form->addRow(QStringLiteral("Number"), eNumber);
  form->addRow(QStringLiteral("CID"), eCID);
  auto *bCall = button(methods, "Make_Call");
  form->addRow(bCall);
  lowerRow->addWidget(methods, 0);

  auto *eventsBox = new QGroupBox(QStringLiteral("Events"), lower);
  auto *eventsLayout = new QVBoxLayout(eventsBox);
  m_events = new QPlainTextEdit(eventsBox);
  m_events->setObjectName(QStringLiteral("lstEvents"));
  m_events->setReadOnly(true);
  // Once the list reaches 5000 lines the oldest are dropped; the events file, when open, keeps
  // every line.
  m_events->setMaximumBlockCount(5000);
  eventsLayout->addWidget(m_events);
  lowerRow->addWidget(eventsBox, 1);

  split->addWidget(controlBox);
  split->addWidget(lower);
  // The control gets most of the window: its strip, the board below it and
  // the call list beside them; the host's own fields and events take the rest.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  main->addWidget(split);
  setCentralWidget(central);
  resize(1500, 820);
  // The sizes are set after resize so the first layout divides the window roughly 560 to 260
  // between the control and the lower row.
  split->setSizes({560, 260});

  connect(bInit, &QPushButton::clicked, this, [this] { agentInit(); });
  connect(bLogin, &QPushButton::clicked, this, [this] {
    agentLogin(eID->text(), ePWD->text(), eEXT->text(), eSERVER->text(), eCODE->text());
  });
  connect(bLogout, &QPushButton::clicked, this, [this] { agentLogout(); });
  connect(bCall, &QPushButton::clicked, this, [this] { makeCall(eNumber->text(), eCID->text()); });
}

HostWindow::~HostWindow() {
  // The event connection is cut while the control still exists and before the sink is released, so
  // no event is delivered into a window being destroyed; the control goes before the sink it
  // calls.
  if (m_control && m_cookie) unadvise(m_control.get(), DIID_IaxQuorvane_MainEvents, m_cookie);
  m_control.reset();  // the control's window goes with its object
  m_sink.reset();
}

// Returns false when the file cannot be opened; record then writes to the list only. The
// owner-only permissions take effect when the file is created.
bool HostWindow::setEventsFile(const QString &path) {
  m_eventsFile.setFileName(path);
  // It holds callers' numbers: private to the agent, like the daily log.
  return m_eventsFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void HostWindow::record(const QString &text) {
  const QString line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text;
  m_events->appendPlainText(line);
  if (m_eventsFile.isOpen()) {
    m_eventsFile.write(line.toUtf8() + '\n');
    // Flushed after every line, so the file is complete up to the last event even if the process
    // stops abruptly.
    m_eventsFile.flush();
  }
}

// A library that will not load gives CO_E_DLLNOTFOUND, and neither register nor unregister is
// called; otherwise the server's own HRESULT is returned and recorded.
HRESULT HostWindow::registerLibrary(const QString &libraryPath, bool install) {
  const QString name =
      install ? QStringLiteral("DllRegisterServer") : QStringLiteral("DllUnregisterServer");
  QString error;
  auto server = InprocServer::load(libraryPath, &error);
  if (!server) {
    record(name + QStringLiteral(" failed: ") + error);
    return CO_E_DLLNOTFOUND;
  }
  const HRESULT r = install ? server->registerServer() : server->unregisterServer();
  record(name + QStringLiteral(" hr=") + hresultText(r) + QLatin1Char(' ') + server->path());
  return r;
}

// Repeat calls return at once. A failed creation, or a control without a window, stores nothing,
// so the next method call tries again. An advise failure is only logged: the control is still kept
// and used, but none of its events will arrive.
bool HostWindow::ensureControl() {
  if (m_control) return true;
  QString error;
  ComPtr<IDispatch> control;
  HRESULT r = createInstance(CLASS_axQuorvane_Main, IID_IDispatch, control.put(), &error);
  if (FAILED(r)) {
    record(QStringLiteral("CreateControl failed hr=") + hresultText(r) + QStringLiteral(": ") +
           error);
    return false;
  }
  ComPtr<IControlWindow> window;
  r = control.queryInterface(IID_IControlWindow, window);
  if (FAILED(r) || !window->Window()) {
    record(QStringLiteral("CreateControl failed: the control has no window"));
    return false;
  }
  m_sink = ComPtr<EventSink>::attach(EventSink::create(
      DIID_IaxQuorvane_MainEvents, [this](DISPID id, DispParams &p) { onEvent(id, p); }));
  r = advise(control.get(), DIID_IaxQuorvane_MainEvents, m_sink.get(), &m_cookie);
  if (FAILED(r)) record(QStringLiteral("Advise failed hr=") + hresultText(r));

  // The control is kept only once its window is known, so m_control and m_controlWidget are set
  // together.
  m_control = control;
  m_controlWidget = window->Window();
  m_controlArea->addWidget(m_controlWidget);
  m_controlWidget->show();
  record(QStringLiteral("CreateControl ") + CLASS_axQuorvane_Main.toString() +
         QStringLiteral(" from ") + InprocServer::registeredPath(CLASS_axQuorvane_Main));
  return true;
}

// Names come from the event interface's member table, or from position when the table lacks them.
// An unknown id 7 with arguments 1 and "x" is recorded as: DISPID 7 0=1 1="x".
void HostWindow::onEvent(DISPID id, DispParams &params) {
  const MemberInfo *m = IaxQuorvane_MainEvents_Info().member(id);
  QString text = m ? m->name : QStringLiteral("DISPID %1").arg(id);
  for (qsizetype i = 0; i < params.size(); ++i) {
    const QString name = m && i < m->params.size() ? m->params[i].name : QString::number(i);
    text += QLatin1Char(' ') + name + QLatin1Char('=') + argText(params[i].value);
  }
  record(text);
  // The listener runs after the line is recorded, so the log shows the event even if the listener
  // fails.
  if (m_listener) m_listener(id, params);
}

void HostWindow::addPanel(QWidget *panel) {
  m_lowerRow->addWidget(panel, 0);
}

HRESULT HostWindow::agentInit() {
  if (!ensureControl()) {
    record(QStringLiteral("Agent_Init failed: no control"));
    return E_FAIL;
  }
  DispParams none;
  const HRESULT r = invokeMethod(m_control.get(), dispid::Agent_Init, none);
  record(FAILED(r) ? QStringLiteral("Agent_Init failed hr=") + hresultText(r)
                   : QStringLiteral("Agent_Init S_OK"));
  return r;
}

// params is taken by value, so appending the by-reference result slot never touches the caller's
// list. The method fills that last slot, and its value is read back as the result. Returns nullopt
// with no control or a failed HRESULT.
std::optional<int> HostWindow::callWithResult(const QString &name, DISPID id, DispParams params) {
  if (!ensureControl()) {
    record(name + QStringLiteral(" failed: no control"));
    return std::nullopt;
  }
  params.append(Variant::ref(0));
  const HRESULT r = invokeMethod(m_control.get(), id, params);
  if (FAILED(r)) {
    record(name + QStringLiteral(" failed hr=") + hresultText(r));
    return std::nullopt;
  }
  const int n = params.last().value.toInt();
  record(name + QStringLiteral(" nResult=") + QString::number(n));
  return n;
}

std::optional<int> HostWindow::agentLogin(const QString &id, const QString &pwd, const QString &ext,
                                          const QString &server, const QString &code) {
  return callWithResult(QStringLiteral("Agent_Login"), dispid::Agent_Login,
                        {Variant(id), Variant(pwd), Variant(ext), Variant(server), Variant(code)});
}

std::optional<int> HostWindow::agentLogout() {
  return callWithResult(QStringLiteral("Agent_Logout"), dispid::Agent_Logout, {});
}

std::optional<int> HostWindow::makeCall(const QString &number, const QString &cid) {
  return callWithResult(QStringLiteral("Make_Call"), dispid::Make_Call,
                        {Variant(number), Variant(cid)});
}

// Before the control exists this grabs the whole host window instead of the control's widget.
bool HostWindow::screenshot(const QString &path) {
  QWidget *w = m_controlWidget ? m_controlWidget : static_cast<QWidget *>(this);
  const bool ok = w->grab().save(path);
  record((ok ? QStringLiteral("Screenshot ") : QStringLiteral("Screenshot failed ")) + path);
  return ok;
}

// The union of the frames of all visible top-level windows: frames at (0,0) and (50,50), both
// 100x100, cover (0,0) to (150,150). This region is grabbed from screen 0, so other programs'
// windows overlapping it are captured too.
bool HostWindow::screenShot(const QString &path) {
  // The part of the screen the program's windows cover.
  QRect covered;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible()) covered |= w->frameGeometry();
  QPixmap shot;
  if (QScreen *s = screen())
    shot = s->grabWindow(0, covered.x(), covered.y(), covered.width(), covered.height());
  // With no screen or an empty grab, this falls back to rendering the control widget itself.
  if (shot.isNull()) return screenshot(path);
  const bool ok = shot.save(path);
  record((ok ? QStringLiteral("Screen shot ") : QStringLiteral("Screen shot failed ")) + path);
  return ok;
}

}  // namespace qv::host
