#pragma once
// The extension dial tree: the agent picks a colleague from the organisation
// tree (groups and their agents with their current state, from the CTI
// server's live agent list) or types a four-digit extension, and calls it.
// For agents of level 6 the tree also offers, on a colleague in a
// consultation, a forced hang-up and a forced pick-up of that call.
//
// Created by the console on demand, shown modally, freed on close. On "OK"
// the extension and the own extension as caller ID go to the console's dial
// values (its call controls keep them); the console dials.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "common/uGlobal.h"
#include "common/uRecords.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class HotSpotImage;
class TdmMySql_MV36;
struct TDbTables;

// Class of the own state: 1 may dial, 2 in a call, 3 ringing or dialling,
// 4 logged out, 5 anything else.
int Agent_State_Check(int ctiState);
// A colleague in this state can take an extension call.
bool Extension_TargetFree(int state);
// Name and extension of an agent node's text ("name(ext) - [ state ]").
QPair<QString, QString> Extension_NodeTarget(const QString &nodeText);

class TfrmExtension_MakeCall_MV36 : public QDialog {
  Q_OBJECT
 public:
  // The console's operations the tree uses.
  struct Links {
    std::function<void(const QString &)> log;  // ShowListBox
    TdmMySql_MV36 *dataModule = nullptr;       // agents' extensions, extension check; live table
    std::function<int()> agentList;            // Get_MQ_AgentList
    // Before the request: the reply is waited for (the dispatch keeps its flag).
    std::function<void()> expectAgentList;
    std::function<QString(int)> errorText;     // CTI_MQ_ErrorToMsg
    std::function<QString(int)> stateText;     // CTIStateCodeToString
    std::function<int(const QString &agentId)> forceHangup;
    std::function<int(const QString &agentId, const QString &target)> forceIntercept;
    std::function<int(int state)> changeState;  // CTI_MQ_AgentChangeState
    std::function<bool()> historyOpen;          // the console's call-history panel is open
    // The console's mode text, which its call controls keep (cleared at close).
    std::function<void(const QString &)> setModeText;
    // The call controls keep the dial values: the colleague's extension and
    // the own one as caller ID go there on "전화걸기".
    std::function<void(const DialValues &)> setDialValues;
    // A refused agent list marks the console as closing (its login sequence
    // keeps that flag).
    std::function<void()> beginClose;
    std::function<void(TfrmExtension_MakeCall_MV36 *)> closed;
  };

  static constexpr int WIDTH = 341;
  static constexpr int HEIGHT = 580;
  static constexpr int WAIT_ROUNDS = 150;  // of WAIT_MS each, for the agent list
  static constexpr int WAIT_MS = 10;

  TfrmExtension_MakeCall_MV36(ConsoleState &state, Links links, QWidget *owner = nullptr);
  ~TfrmExtension_MakeCall_MV36() override;

  QLineEdit *ePhoneNum = nullptr;
  QPushButton *bMakeCall = nullptr;
  QTabWidget *PageControl1 = nullptr;
  QTreeWidget *TreeView1 = nullptr;
  QPushButton *bRefresh = nullptr;
  QMenu *PopupMenu1 = nullptr;
  QAction *N2 = nullptr;  // "강제 전화끊기"
  QAction *N1 = nullptr;  // "강제 당겨받기"
  QCheckBox *cbExtension = nullptr;
  QLineEdit *eCID = nullptr;
  HotSpotImage *HotSpotImage1 = nullptr;

  void InitTreeView();
  void bMakeCallClick();
  void TreeView1DblClick(QTreeWidgetItem *item);
  // Right click on a node: true when the supervisor menu may open there
  // (then the menu's target is taken from the node).
  bool TreeView1ContextPopup(QTreeWidgetItem *item);
  void PopupMenu1Popup(QTreeWidgetItem *item);
  void N2Click();
  void N1Click();
  // The first live agent on the extension; free when none is on it.
  bool Get_Agent_State(const QString &extension, QString *agentId = nullptr) const;

  // The agent record a node carries; nullptr for a group node.
  const TAgent_List2 *nodeAgent(const QTreeWidgetItem *item) const;
  QString targetName() const { return m_targetName; }
  QString targetExtension() const { return m_targetExten; }
  QString targetAgentId() const { return m_targetAgentId; }

 public slots:
  void done(int r) override;

 protected:
  // Esc is no way out: only "종료" and the window's close button cancel.
  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void FormCreate();
  void FormCloseQuery();
  void FormClose();
  // Waits `ms` while the window keeps handling its messages.
  static void waitResponsive(int ms);
  bool ownStateMayDial() const;
  void refuse(const QString &text);
  void log(const QString &text) const;
  TDbTables *tables() const;

  ConsoleState &m_state;
  Links m_links;
  QList<TAgent_List2> m_nodes;  // the records the agent nodes carry
  QString m_targetName, m_targetExten, m_targetAgentId;
  bool m_closed = false;
};

}  // namespace qv
