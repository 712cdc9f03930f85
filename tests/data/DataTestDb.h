#pragma once
// Shared by the data module's database tests: where the fixture server is,
// plain SQL as the server's administrator (for set-up and read-back: the
// application's account may only run procedures), a recorder of the
// statements the module sends, and the module's operations by name.
#include <QMutex>
#include <QtTest>

#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/uDB_Query.h"
#include "tests/db/DbClient.h"
#include "tests/support/TestHelpers.h"

namespace qv::test {

inline QString dbHost() {
  return qEnvironmentVariable("QV_DB_HOST", "127.0.0.1");
}

// Runs one statement with ":name" values as the administrator (UTF-8).
inline DbCallResult adminCall(const QString &sql, const db::BoundValues &binds) {
  QString prepared;
  QStringList names;
  db::parseParameters(sql, &prepared, &names);
  QList<DbParam> params;
  for (const QString &name : names) {
    DbParam p = std::monostate{};
    for (const auto &[bound, v] : binds) {
      if (bound.compare(name, Qt::CaseInsensitive) != 0) continue;
      if (v.isNull())
        p = std::monostate{};
      else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        p = v.toLongLong();
      else
        p = v.toString().toUtf8();
    }
    params << p;
  }
  DbClient admin = DbClient::admin();
  DbCallResult r = admin.call(prepared.toUtf8(), params);
  if (!r.ok) qWarning() << "admin sql:" << sql << r.error;
  return r;
}

// Rows of the statement's first result set (none, with a warning, on error).
inline QVector<db::Row> sqlRows(const QString &sql, const db::BoundValues &binds = {}) {
  const DbCallResult r = adminCall(sql, binds);
  QVector<db::Row> rows;
  if (!r.ok || r.sets.isEmpty()) return rows;
  auto columns = QSharedPointer<QStringList>::create();
  for (const QByteArray &f : r.sets.first().fields) *columns << QString::fromUtf8(f);
  for (const DbRow &row : r.sets.first().rows) {
    QVector<QVariant> values;
    for (const auto &v : row) values << (v ? QVariant(QString::fromUtf8(*v)) : QVariant());
    rows.append(db::Row(columns, values));
  }
  return rows;
}

inline bool sqlExec(const QString &sql, const db::BoundValues &binds = {}) {
  return adminCall(sql, binds).ok;
}

// While it lives, connections set up by DatabaseOpen use another account and
// database (the recipe's QV_DB_USER, QV_DB_PASSWORD and QV_DB_NAME).
class ScopedDbAccount {
 public:
  ScopedDbAccount(const QByteArray &user, const QByteArray &password, const QByteArray &database)
      : m_user("QV_DB_USER", user),
        m_password("QV_DB_PASSWORD", password),
        m_database("QV_DB_NAME", database) {}

 private:
  ScopedEnv m_user, m_password, m_database;
};

// Records every statement the module sends, with its values.
class StatementLog {
 public:
  struct Entry {
    QString sql;
    db::BoundValues values;
    QVariant value(const QString &name) const {
      for (const auto &v : values)
        if (v.first == name) return v.second;
      return QVariant(QMetaType(QMetaType::Void));
    }
  };
  StatementLog() {
    db::Query::setObserver([this](const QString &sql, const db::BoundValues &v) {
      QMutexLocker l(&m_lock);
      m_entries.append({sql, v});
    });
  }
  ~StatementLog() { db::Query::setObserver(nullptr); }
  QList<Entry> entries() const {
    QMutexLocker l(&m_lock);
    return m_entries;
  }
  // The last statement that called this procedure.
  Entry last(const QString &procedure) const {
    QMutexLocker l(&m_lock);
    for (int i = m_entries.size() - 1; i >= 0; --i)
      if (m_entries[i].sql.contains(procedure + "(")) return m_entries[i];
    return {};
  }
  void clear() {
    QMutexLocker l(&m_lock);
    m_entries.clear();
  }

 private:
  mutable QMutex m_lock;
  QList<Entry> m_entries;
};

// One run of a data module operation, named as the module names it, with the
// fixed arguments below; the boxes and the text it was handed come back too.
struct OperationRun {
  bool known = true;
  int result = 12345;
  QVector<TComboChoice> box{{"kept", "k", 0}};
  QVector<TContactChoice> contacts{{"kept", "kept"}};
  QString block = "stale";
};

inline OperationRun runOperation(TdmMySql_MV36 &dm, const QString &op) {
  OperationRun r;
  if (op == "Agent_DB_Login")
    r.result = dm.Agent_DB_Login();
  else if (op == "SELECT_System_Info")
    r.result = dm.SELECT_System_Info();
  else if (op == "SELECT_AgentList")
    r.result = dm.SELECT_AgentList();
  else if (op == "SELECT_Tel_Server")
    r.result = dm.SELECT_Tel_Server();
  else if (op == "SELECT_Quorvane_CallLog_Option_Result")
    r.result = dm.SELECT_Quorvane_CallLog_Option_Result();
  else if (op == "SELECT_cti_group_list_ComboBox")
    r.result = dm.SELECT_cti_group_list_ComboBox(r.box);
  else if (op == "SELECT_cti_agent_list_ComboBox")
    r.result = dm.SELECT_cti_agent_list_ComboBox("G03", r.box);
  else if (op == "SELECT_cti_agent_list")
    r.result = dm.SELECT_cti_agent_list("");
  else if (op == "SELECET_tb_buz_contact_info__1")
    r.result = dm.SELECET_tb_buz_contact_info__1(r.contacts);
  else if (op == "SELECT_Tb_buz_contact_info_Count")
    r.result = dm.SELECT_Tb_buz_contact_info_Count("1588-1001");
  else if (op == "SELECT_INSERT_UPDATE_tb_buz_customer_info")
    r.result =
        dm.SELECT_INSERT_UPDATE_tb_buz_customer_info("5001", "01033330001", "1", 0, "agent01");
  else if (op == "SELECT_Tesmo_Join")
    r.result = dm.SELECT_Tesmo_Join("", "", "200300", r.block);
  else if (op == "UPDATE_CTI_Call_Log_Memo")
    r.result = dm.UPDATE_CTI_Call_Log_Memo("200300", "x");
  else if (op == "SELECT_CTI_Agent_Line_Result")
    r.result = dm.SELECT_CTI_Agent_Line_Result("4001", "4002");
  else if (op == "INSERT_BlackList")
    r.result = dm.INSERT_BlackList("0101234", "02");
  else
    r.known = false;
  return r;
}

// The demo agent's session (agent01 of DEMO) as the login sequence leaves it.
inline void checkDemoSession(const TdmMySql_MV36 &dm) {
  const TDbTables &t = dm.tables();
  QCOMPARE(t.agentCount, 13);
  QCOMPARE(t.telServerCount, 4);
  QCOMPARE(t.serviceCount, 6);
  QCOMPARE(dm.values().companyKey, QString("dk01"));
  QCOMPARE(dm.values().defaultTime, 10);
  QCOMPARE(dm.values().searchTime, 60);
  QCOMPARE(dm.values().autoWaitSeconds, 10);
}

}  // namespace qv::test
