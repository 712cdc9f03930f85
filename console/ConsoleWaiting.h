#pragma once
// The waiting-customer dialog as the console keeps it: created when the queue
// information has calls to show, refilled on each update, closed when there
// is nothing to show; it frees itself and the console forgets it.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"
#include "views/uIntercept.h"

namespace qv {

class CtiRequestClient;
class EventDispatch;
class CallControls;

class ConsoleWaiting {
 public:
  ConsoleWaiting(ConsoleState &state, QWidget *console, CtiRequestClient &cti,
                 std::function<void(const QString &)> log);
  ~ConsoleWaiting();
  ConsoleWaiting(const ConsoleWaiting &) = delete;
  ConsoleWaiting &operator=(const ConsoleWaiting &) = delete;

  // The queue information shows and closes the dialog; a pick-up sets the
  // call controls' mode text and waiting flag and the dispatch's pick-up
  // flags.
  void connect(EventDispatch &d, CallControls &calls);

  // Fills the dialog (creating it when needed) and shows it if hidden.
  void show(const QList<InterceptRow> &rows, int calls);
  // Closes the dialog if it is open.
  void close();
  TfrmIntercept_MV36 *dialog() const { return m_dialog.data(); }
  // The random draw of the pick-up wait (tests fix it).
  void setDraw(std::function<int()> draw) { m_draw = std::move(draw); }

 private:
  ConsoleState &m_state;
  QPointer<QWidget> m_console;
  CtiRequestClient &m_cti;
  std::function<void(const QString &)> m_log;
  std::function<int()> m_draw;
  std::function<void(const QString &)> m_setModeText;
  // The call controls' waiting flag; the dispatch's pick-up flags.
  std::function<void(bool)> m_setInterceptWait;
  std::function<void(bool)> m_setInterceptBusy, m_setShowWaitingCustomers;
  QPointer<TfrmIntercept_MV36> m_dialog;
};

}  // namespace qv
