#pragma once
// The family of call-history views: a search panel over a result grid with
// buttons in its rows (call back, recording stop/play, reject list, memo).
// The three views share this form; they differ in their grid's columns, the
// procedure and its parameters and a few panel controls (HistoryKind); each
// view's own rules sit in its file, behind HistoryKindRules.h.
// Searches run on the user-interface thread through the view's own
// connection, opened for each search and closed at its end.
#include <QDate>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

#include "data/DbConnection.h"
#include "data/DbQuery.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

struct ConsoleState;
struct DialValues;
class ColumnWidths;
class TdmMySql_MV36;

enum class HistoryKind { Customer, Call, MissCall };

// The agent's options the views follow (the "Y" columns of the agent's record).
struct HistoryOptions {
  bool numberMarking = false;   // number_marking_yn
  bool recListen = false;       // rec_listen
  bool recListenAnMsg = false;  // rec_listen_an_msg
  bool rejectYn = false;        // reject_yn
};

// Where each role sits in a view's grid; -1 when the view has none.
struct HistoryLayout {
  int columns = 0;
  int stop = -1;         // "X": stop the playback
  int direction = -1;    // "I"/"O", also the play button
  int callerShown = -1;  // caller number as displayed
  int callerButton = -1;
  int calledShown = -1;  // called number as displayed
  int calledButton = -1;
  int realCaller = -1;  // hidden, what is dialled
  int realCalled = -1;
  int reject = -1;
  int memo = -1;
  int callNo = -1;
  int agentId = -1;
  bool stateGuard = true;  // row buttons do nothing while the agent is in a call
};
const HistoryLayout &History_Layout(HistoryKind kind);

QString History_Procedure(HistoryKind kind);  // the call text
QStringList History_Headers(HistoryKind kind, const HistoryOptions &o);
QVector<int> History_Widths(HistoryKind kind, const HistoryOptions &o);

// A number shown masked: its last two characters replaced by "**".
QString History_Mask(const QString &number);

// Texts of one grid row for one result row; buttons are not texts.
QStringList History_Cells(HistoryKind kind, const db::Row &row, const HistoryOptions &o);
bool History_Inbound(const db::Row &row);

// What the search panel holds when a search starts.
struct HistorySearch {
  QDate start, end;
  QString groupText, groupId;  // the list's text, the remembered ID
  QString agentText, agentId;
  QString caller, dnis;  // texts of cbCall_ID and cbDnis_ID
  QString memo;
  QString callType;  // text chosen in cbCallType
  QString rowLimit;  // eRowLimet
  QString ownAgentId;
  QString compKey;
};
db::BoundValues History_Params(HistoryKind kind, const HistorySearch &s);

// Whether playing a recording asks first: another agent's call, and either
// the option asks every time or fewer than two plays were confirmed yet.
bool History_WarnBeforePlay(const QString &ownAgentId, const QString &rowAgentId, bool anMsg,
                            int confirmedPlays);

// The large-search question; true when the search may go on. `confirmed`
// is the one flag of all views.
bool History_LargeSearchCheck(const QString &rowLimit, bool &confirmed);

// What a view needs of the console.
struct HistoryLinks {
  ConsoleState *state = nullptr;  // login, CTI state, dial values, shared flags
  TdmMySql_MV36 *dataModule = nullptr;
  std::function<void()> stopAutoWait;                            // timeAutoWait
  std::function<void(const QString &shown, int mode)> makeCall;  // Agent_MakeCall_MV36
  // The dial values, which the console's call controls keep: a row's dial
  // hands its number and default caller ID over before makeCall.
  std::function<void(const DialValues &)> setDialValues;
  std::function<int(const QString &agent, const QString &exten,  //
                    const QString &callNo)>
      playRecord;                                                             // MQ_Play_RecordFile
  std::function<int(const QString &agent, const QString &exten)> stopRecord;  // ..._Stop
  std::function<void(const QString &)> log;
};

class TfrmCallHistory : public QWidget {
  Q_OBJECT
 public:
  TfrmCallHistory(HistoryKind kind, const HistoryLinks &links, QWidget *parent = nullptr);
  ~TfrmCallHistory() override;

  HistoryKind kind() const { return m_kind; }
  void setLinks(const HistoryLinks &links) { m_links = links; }

  void FormShow();
  void bOKClick();
  void cbGroupIDClick();
  void cbGroupIDChange();
  void cbAgentIDClick();
  // A row button, by its column and row.
  void adsg_ButtonClick(int col, int row);
  void Init_Grid();
  bool pro_Search_cnt();
  void SELECT_CTI_Call_Log();
  // The period of the search: from `from` to `to` (the console's history button).
  void setPeriod(const QDateTime &from, const QDateTime &to);

  // The options of the logged-in agent (from the data module).
  HistoryOptions options() const;
  QString rememberedGroupId() const { return m_groupId; }
  QString rememberedAgentId() const { return m_agentId; }
  // The row buttons' widgets in a cell (nullptr when none).
  QPushButton *cellButton(int row, int col) const;

  QDateEdit *dtStart = nullptr, *dtEnd = nullptr;
  QComboBox *cbCall_ID = nullptr, *cbDnis_ID = nullptr;
  QLineEdit *eRowLimet = nullptr, *eNumOfResult = nullptr;
  QComboBox *cbCallType = nullptr;                       // not in the missed-call view
  QComboBox *cbGroupID = nullptr, *cbAgentID = nullptr;  // not in the personal view
  QLineEdit *eStrMemo = nullptr;                         // not in the personal view
  QCheckBox *cbRecentFirst = nullptr;                    // the missed-call view only
  QLineEdit *eCallerID = nullptr, *eCalledID = nullptr;  // invisible
  QPushButton *bOK = nullptr;
  QTableWidget *grid = nullptr;
  ColumnWidths *m_widths = nullptr;  // owned by the grid

 protected:
  // An explicit show (not a parent's) runs FormShow, as a docked form's show does.
  bool event(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void buildPanel();
  void addRowButtons(int row, const QStringList &cells, bool inbound, const HistoryOptions &o);
  QPushButton *makeButton(int row, int col, const QString &caption, const QString &image,
                          Qt::Alignment align, int width);
  void playRecording(int row);
  void callCaller(int row);
  void callCalled(int row);
  void rejectCaller(int row);
  void editMemo(int row);
  QString text(int row, int col) const;
  void setText(int row, int col, const QString &t);
  void log(const QString &t) const;

  const HistoryKind m_kind;
  HistoryLinks m_links;
  QString m_groupName, m_groupId, m_agentName, m_agentId;
};

}  // namespace qv
