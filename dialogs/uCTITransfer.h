#pragma once
// The transfer dialog ("호전환 >>"): the agent picks a colleague from the tree
// of consultation groups with their live states, types a number, or (for a
// DB-routing service) chooses a branch, sends the transfer, then completes it
// (hang up) or takes the call back. It reaches the console only through
// Links, frees itself on close and leaves the routing choice for the console.
#include <QDialog>
#include <QString>
#include <functional>

#include "common/uGlobal.h"
#include "dialogs/TransferRule.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class HotSpotImage;
class TdmMySql_MV36;
struct TDbTables;

// The live agent table's entry that carries the extension.
struct TransferTarget {
  bool found = false;
  bool busy = false;
  int state = 0;
  QString agentId;
};
// Looks `exten` up among the shown entries of the live agent table.
TransferTarget Get_Agent_State(const TDbTables &t, const QString &exten);
// Entries of the live agent table the dialog shows: 1 to this number.
int transferListEntries(const TDbTables &t);

// Why a typed target is refused before anything is asked, or empty.
QString transferInputRefusal(const QString &target, const QString &ownExten);

// Text of an agent node of the tree.
QString transferNodeText(const QString &name, const QString &exten, const QString &stateText);

}  // namespace qv

class TfrmCTITransfer_MV36 : public QDialog {
  Q_OBJECT
 public:
  // What the dialog needs of its console beyond the shared state.
  struct Links {
    std::function<void(const QString &)> log;               // ShowListBox
    qv::TdmMySql_MV36 *dataModule = nullptr;                // agent list, extension check
    std::function<int()> agentListRequest;                  // Get_MQ_AgentList
    // Before the request: the reply is waited for (the dispatch keeps its flag).
    std::function<void()> expectAgentList;
    std::function<QString(int)> errorText;                  // CTI_MQ_ErrorToMsg
    std::function<QString(int)> stateText;                  // state text of a CTI state
    std::function<int(const QString &, int)> transferCall;  // CTI_MQ_TransferCall
    std::function<int(const QString &, const QString &, int)> transferCallQx;  // ..._Qx
    std::function<void()> hold;                          // hold/retrieve (bHoldClick)
    std::function<void()> hangup;                        // bAgent_HangupClick
    // The call controls keep the dial values: the caller ID goes there.
    std::function<void(const qv::DialValues &)> setDialValues;
    std::function<bool()> callLogPanelOpen;              // the console's history panel
    // The console's mode text, which its call controls keep (cleared at close).
    std::function<void(const QString &)> setModeText;
    std::function<QRect()> consoleRect;                  // the console on the screen
    std::function<void(TfrmCTITransfer_MV36 *)> closed;  // clears the console's reference
  };

  static constexpr int WIDTH = 341;
  static constexpr int HEIGHT = 580;
  static constexpr int WAIT_PASSES = 150;  // agent-list wait: passes of 10 ms

  TfrmCTITransfer_MV36(qv::ConsoleState &state, Links links, QWidget *owner = nullptr);
  ~TfrmCTITransfer_MV36() override;

  // Set by whoever opens the dialog.
  bool bShowOption = false;

  // The routing choice the console reads after the dialog (cleared at show).
  bool bDBRouting = false;
  QString sDBRouting_Name;
  int iDBRouting_Code = 0;

  QLineEdit *ePhoneNum = nullptr;
  QLineEdit *eCID = nullptr;
  QPushButton *bMakeCall = nullptr;
  QPushButton *bTransferDone = nullptr;
  QPushButton *bTransferRollback = nullptr;
  QTabWidget *PageControl1 = nullptr;
  QTreeWidget *TreeView1 = nullptr;
  QPushButton *bRefresh = nullptr;
  QTableWidget *adsg_CIDList = nullptr;
  QLineEdit *eServiceName = nullptr;
  QLineEdit *eServiceNo = nullptr;
  QTableWidget *adsg_DBRout = nullptr;
  QLabel *lbDBRoutService = nullptr;
  QTimer *Timer_wait = nullptr;
  qv::HotSpotImage *HotSpotImage1 = nullptr;

  // Operations, as on the form.
  void InitTreeView();
  void bMakeCallClick();
  void bTransferDoneClick();
  void bTransferRollbackClick();
  int SELECT_tb_buz_branch_info();
  int SELECT_Service_Search(const QString &serviceNo, const QString &name);
  void FunInit();
  void TreeView1DblClick(QTreeWidgetItem *item);
  void adsg_DBRoutClick(int row);
  void adsg_DBRoutDblClick(int row);
  void adsg_CIDListClick(int row);
  void PageControl1Change(int page);
  void Timer_waitTimer();

  // The agent-list wait ended without the list (tests).
  bool agentListAborted() const { return m_listAbort; }
  // Whether page 2 ("Call 라우팅") is offered.
  bool routingPageVisible() const;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void buildForm();
  void FormCreate();
  void FormShow();
  // Once per dialog: stores the place, clears the console's marker and reference.
  void FormClose();
  void clearRouting();
  // The buttons of the three states: choosing, requesting, consulting.
  void setButtons(bool makeCall, bool done, bool rollback);
  void requestFailed();
  void log(const QString &text) const;

  qv::ConsoleState &m_state;
  Links m_links;
  bool m_listAbort = false;
  bool m_savedPlace = false;
  int m_savedTop = 0, m_savedLeft = 0;
  bool m_placed = false;
  bool m_closing = false;
  QWidget *m_routingPage = nullptr;
};
