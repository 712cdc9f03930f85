#pragma once
// The customer log control view: the live list of the company's recent calls
// on the left of the control. A query worker loads the last day's calls; the
// grid is redrawn when it reports, every few seconds after login. From a row
// the agent dials the customer, asks the host to open its order entry for the
// call, or puts the number on the reject list.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/uRecords.h"
#include "data/uMySql_Log_Control.h"
#include "platform/messages.h"

class QButtonGroup;
class QContextMenuEvent;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace qv {
struct ConsoleState;
struct DialValues;
class TdmMySql_MV36;

// Grid columns: 0..10 as the agent sees them (9 and 10 zero-width), 11 the
// hidden call number.
constexpr int LOG_COLUMNS = 12;
QStringList Log_Control_Headers();
// The twelve cells of one buffer row.
QStringList Log_Control_Cells(const TLog_Control &r);
// Alignment of a cell; row 0 is the header.
Qt::Alignment Log_Control_Alignment(int row, int col);
// The CTI states in which the agent may dial from the list.
bool Log_Control_CanDial(int ctiState);
}  // namespace qv

class TfrmCTI_Log_Control : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  explicit TfrmCTI_Log_Control(QWidget *parent = nullptr);  // FormCreate
  ~TfrmCTI_Log_Control() override;

  // The console whose state the view reads and whose window
  // receives the dial and popup requests; the data module for the reject list.
  void setConsole(qv::ConsoleState *state, qv::HWND hConsole);
  // The console's dial values, which its call controls keep: "전화걸기"
  // hands the row's customer and caller ID over before it asks to dial.
  void setDialValues(std::function<void(const qv::DialValues &)> set) {
    m_setDialValues = std::move(set);
  }
  // The console's current call, which its event dispatch keeps: a row taken
  // (double click, menu) becomes the current call, and the popup request
  // carries the row's service number.
  struct CallHooks {
    std::function<void(const QString &callId, const QString &ani, const QString &dnis)> takeRow;
    std::function<void(const QString &serviceNo, const QString &mainNo, const QString &dbRouting,
                       const QString &cidServer)>
        setService;
  };
  void setCallHooks(CallHooks hooks) { m_callHooks = std::move(hooks); }
  void setDataModule(qv::TdmMySql_MV36 *dm) { m_dm = dm; }

  qv::LRESULT wndProc(const qv::Message &m) override;

  // Handlers, by their designer names.
  void bOKClick();
  void time_reflashTimer();
  void eSearch_StrClickBtn();
  // Offers the menu for a right click at `pos` (viewport coordinates) or from
  // the keyboard; false when no menu is offered.
  bool adsg_CustomerLogContextPopup(const QPoint &pos, bool fromKeyboard);
  void adsg_CustomerLogDblClickCell(int row, int col);
  void adsg_CustomerLogTopLeftChanged();
  void AdvPopupMenu1Close();
  void pmMackCallClick();
  void pmQuorvane_SendClick();
  void pmReject_InsertClick();
  // Redraws the grid from a buffer (the message 2025 handler draws the
  // worker's).
  void redraw(const qv::TLog_Control_Buffer &buffer);

  bool viewActive() const { return m_active; }
  bool refreshAllowed() const { return m_refreshAllowed; }
  bool workerRunning() const { return m_worker != nullptr; }
  int idleInterval() const { return m_idleInterval; }
  int searchInterval() const { return m_searchInterval; }
  QString selectedCustomer() const { return m_selCustomer; }
  QString selectedCalled() const { return m_selCalled; }
  QString selectedCid() const { return m_selCid; }

  QRadioButton *rbLog_All, *rbLog_In, *rbLog_Out;
  QRadioButton *rbAgent_All, *rbAgent_One;
  QRadioButton *rbSearch_Phone, *rbSearch_ServiceName;
  QLineEdit *eSearch_Str;
  QAction *eSearch_StrBtn;
  QPushButton *bOK;
  QTableWidget *adsg_CustomerLog;
  QTimer *time_reflash;
  QMenu *AdvPopupMenu1;
  QAction *pmMackCall, *pmQuorvane_Send, *pmReject_Insert;

 protected:
  void showEvent(QShowEvent *e) override;  // FormShow
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void startWorker();
  void restartTimer(int ms);
  void takeRowValues(int row);
  void sendPopup();
  void clearGrid(int rows);
  void workerDone(const QString &error);

  qv::ConsoleState *m_state = nullptr;
  qv::HWND m_hConsole = 0;
  std::function<void(const qv::DialValues &)> m_setDialValues;
  CallHooks m_callHooks;
  qv::TdmMySql_MV36 *m_dm = nullptr;
  std::unique_ptr<qv::TMySql_Log_Control> m_worker;
  bool m_active = false;
  bool m_refreshAllowed = true;
  bool m_errorOpen = false;  // an error box is open: no query starts
  bool m_redrawing = false;
  int m_idleInterval = 10;
  int m_searchInterval = 60;
  QString m_selCustomer, m_selCalled, m_selCid;
  QString m_rowCallId;  // column 11 of the row the values were taken from
};
