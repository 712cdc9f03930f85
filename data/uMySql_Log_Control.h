#pragma once
// The query worker of the customer log view: one thread per refresh. It opens
// its own connection, reads the last day's calls that match the view's search
// options into the call-log buffer and posts 2025 to the view when it is done
// (always, also when the database could not be reached). The view reads the
// buffer only after that message and then deletes the worker.
#include <QDateTime>
#include <QString>
#include <QThread>
#include <array>

#include "common/uRecords.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "platform/messages.h"

namespace qv {

// The call-log buffer: entries 1..count, entry 0 unused.
struct TLog_Control_Buffer {
  std::array<TLog_Control, LOG_CONTROL_SIZE> rows;
  int count = 0;
};
// The one buffer the worker fills and the view draws.
TLog_Control_Buffer &Log_Control_Buffer();

// What the worker takes from the view and the login when it is created.
struct TLog_Control_Search {
  bool logIn = false;              // rbLog_In
  bool logOut = false;             // rbLog_Out
  bool agentOne = false;           // rbAgent_One
  bool searchPhone = true;         // rbSearch_Phone
  bool searchServiceName = false;  // rbSearch_ServiceName
  QString searchStr;               // eSearch_Str
  QString agentId;                 // the logged-in agent
  QString compKey;                 // company key
};

constexpr unsigned WM_LOG_CONTROL_DONE = WM_USER + 1001;  // 2025
constexpr int LOG_CONTROL_LIMIT = 200;
inline const QString LOG_CONTROL_SQL = QStringLiteral(
    "Call Belmora_Log_Calldata_result_Quorvane(:varServiceStart, :varServiceEnd, :varGroup_id, "
    ":varAgent_id, :varCaller_id, :varDnis_id, :varServiceName, :varCon_memo, :varCall_type, "
    ":varAdmin_id, :varLimit, :varComp_id );");
inline const QString LOG_CONTROL_ERROR =
    QStringLiteral("사용자 검색  ERROR......Belmora_Log_Calldata_result_Quorvane 11111");

// The statement's values for a search at `now`: the 24 hours before it.
db::BoundValues Log_Control_Params(const TLog_Control_Search &search, const QDateTime &now);
// One buffer entry from one result row.
TLog_Control Log_Control_Row(const db::Row &row);

class TMySql_Log_Control : public QThread {
  Q_OBJECT
 public:
  // Starts at once. The completion message goes to `hView`; a failed query
  // carries LOG_CONTROL_ERROR as its text, for the view to show.
  TMySql_Log_Control(const db::DbTarget &target, const TLog_Control_Search &search, HWND hView,
                     TLog_Control_Buffer &buffer = Log_Control_Buffer());
  ~TMySql_Log_Control() override;  // waits for the thread body

 protected:
  void run() override;  // Execute

 private:
  const db::DbTarget m_target;
  const TLog_Control_Search m_search;
  const HWND m_hView;
  TLog_Control_Buffer &m_buffer;
};

}  // namespace qv
