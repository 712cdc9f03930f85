#pragma once
// The waiting customers ("대기중인 고객"): the console fills one row per
// waiting call of the agent's services; a press on either button of a row
// picks that customer's call up ("당겨받기"). In a call the first press only
// hangs up; while a recording plays nothing is picked up. Frees itself on
// close.
#include <QString>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"

class QLabel;
class QTableWidget;

namespace qv {
class HotSpotImage;

// One waiting call as the console shows it.
struct InterceptRow {
  QString serviceName;
  int colour = 0;  // the service's colour (Windows value, red in the low byte)
  QString serviceNo;
  QString ani;
};

// Milliseconds of the wait before a pick-up: a draw of 0 to 8, 0 taken as 1,
// times 100.
int interceptWaitMs(int draw);
}  // namespace qv

class TfrmIntercept_MV36 : public QWidget {
  Q_OBJECT
 public:
  struct Links {
    std::function<void(const QString &)> log;                             // ShowListBox
    std::function<int()> hangup;                                          // CTI_MQ_Hangup
    std::function<int(const QString &, const QString &, int)> intercept;  // CTI_MQ_Intercept_Qx
    std::function<QRect()> consoleRect;                                   // the console on screen
    std::function<void(TfrmIntercept_MV36 *)> closed;  // clears the console's reference
    // The console's mode text, which its call controls keep.
    std::function<void(const QString &)> setModeText;
    // The console's pick-up flags: the dispatch keeps whether a pick-up is
    // under way and whether the list is asked for, the call controls whether
    // the agent waits for the picked-up call.
    std::function<void(bool)> setInterceptBusy;
    std::function<void(bool)> setShowWaitingCustomers;
    std::function<void(bool)> setInterceptWait;
    // The random draw of 0 to 8 (tests fix it); default: the system's generator.
    std::function<int()> draw;
  };

  static constexpr int WIDTH = 342;
  static constexpr int HEIGHT = 286;

  TfrmIntercept_MV36(qv::ConsoleState &state, Links links, QWidget *owner = nullptr);
  ~TfrmIntercept_MV36() override;

  // Replaces the rows (last waiting call first, as the console orders them)
  // and the count text " - (%d)".
  void setRows(const QList<qv::InterceptRow> &rows, int calls);
  // The customer's number of a data row (0-based), empty outside the rows.
  QString customerOf(int row) const;

  qv::HotSpotImage *HotSpotImage1 = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label2 = nullptr;
  QTableWidget *adsg_CIDList = nullptr;

  void adsg_CIDListButtonClick(int row, int col);
  void adsg_CIDListClick();
  void adsg_CIDListDblClickCell();

  // A press is being handled (the unit's busy flag).
  static bool busy();

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

 private:
  void FormCreate();
  void FormShow();
  void log(const QString &text) const;
  void interceptBusy(bool busy) const;
  void showWaitingCustomers(bool show) const;

  qv::ConsoleState &m_state;
  Links m_links;
  int m_savedTop = 0, m_savedLeft = 0;
  QString m_option;
  bool m_placed = false;
  bool m_keepRequest = false;  // a pick-up failed: the list is to show again
};
