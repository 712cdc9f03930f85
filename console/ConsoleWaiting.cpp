/*
 * Keeps the waiting-customer dialog for the console. connect stores setters that reach the call
 * controls and the dispatch, and installs the dispatch hooks that show and close the dialog. show
 * builds the dialog on first need, with CTI callbacks and those setters, then refills it on every
 * update. The closed link clears m_dialog, and QPointer also reads null once the dialog is
 * destroyed.
 */
#include "console/ConsoleWaiting.h"

#include "console/CallControls.h"
#include "console/CtiRequestClient.h"
#include "console/EventDispatch.h"

namespace qv {

ConsoleWaiting::ConsoleWaiting(ConsoleState &state, QWidget *console, CtiRequestClient &cti,
                               std::function<void(const QString &)> log)
    : m_state(state), m_console(console), m_cti(cti), m_log(std::move(log)) {}

void ConsoleWaiting::connect(EventDispatch &d, CallControls &calls) {
  CallControls *controls = &calls;
  // Raw pointers are captured, so the CallControls and the EventDispatch must outlive this
  // object's use of the setters.
  m_setModeText = [controls](const QString &mode) { controls->setModeText(mode); };
  m_setInterceptWait = [controls](bool on) { controls->setInterceptWait(on); };
  EventDispatch *dispatch = &d;
  m_setInterceptBusy = [dispatch](bool busy) { dispatch->setInterceptBusy(busy); };
  m_setShowWaitingCustomers = [dispatch](bool show) { dispatch->setShowWaitingCustomers(show); };
  d.hooks().closeWaitingDialog = [this] { close(); };
  d.hooks().showWaitingDialog = [this](const QList<WaitingCustomerRow> &rows, int calls) {
    show(rows, calls);
  };
}

ConsoleWaiting::~ConsoleWaiting() {
  delete m_dialog.data();  // its close handler reaches back here
}

void ConsoleWaiting::show(const QList<InterceptRow> &rows, int calls) {
  if (!m_dialog) {
    // The links are built only when a new dialog is made.
    TfrmIntercept_MV36::Links l;
    l.log = m_log;
    CtiRequestClient *cti = &m_cti;
    l.hangup = [cti] { return cti->CTI_MQ_Hangup(); };
    l.intercept = [cti](const QString &target, const QString &agentId, int mode) {
      return cti->CTI_MQ_Intercept_Qx(target, agentId, mode);
    };
    QPointer<QWidget> console = m_console;
    l.consoleRect = [console] {
      if (!console) return QRect();
      return QRect(console->mapToGlobal(QPoint(0, 0)), console->size());
    };
    // Only the dialog this object tracks clears the pointer; another instance closing leaves it
    // alone.
    l.closed = [this](TfrmIntercept_MV36 *d) {
      if (m_dialog == d) m_dialog = nullptr;
    };
    // These are copies taken when the dialog is created. A setDraw or connect call made afterwards
    // reaches only the next dialog, not the open one.
    l.draw = m_draw;
    l.setModeText = m_setModeText;
    l.setInterceptBusy = m_setInterceptBusy;
    l.setShowWaitingCustomers = m_setShowWaitingCustomers;
    l.setInterceptWait = m_setInterceptWait;
    // Owned by the application's main window: the console's top-level window.
    m_dialog = new TfrmIntercept_MV36(m_state, l, m_console ? m_console->window() : nullptr);
  }
  m_dialog->setRows(rows, calls);
  // Rows are replaced on every update, but show is called only while the dialog is hidden.
  if (!m_dialog->isVisible()) m_dialog->show();
}

void ConsoleWaiting::close() {
  if (m_dialog) m_dialog->close();
}

}  // namespace qv
