#pragma once
// Shared by the data module's database tests: where the fixture server is,
// plain SQL as the application account (for set-up and read-back), and a
// recorder of the statements the module sends.
#include <QMutex>
#include <QtTest>

#include "data/DbConnection.h"
#include "data/DbQuery.h"

namespace qv::test {

inline QString dbHost() {
  return qEnvironmentVariable("QV_DB_HOST", "127.0.0.1");
}

// Runs one statement; rows of its result (if any). Fails the test on error.
inline QVector<db::Row> sqlRows(const QString &sql, const db::BoundValues &binds = {},
                                qint64 *affected = nullptr) {
  db::Connection c;
  if (!c.open(db::DbTarget::forHost(dbHost()))) {
    qWarning() << "admin connect:" << c.errorText();
    return {};
  }
  db::Query q(c);
  q.setSql(sql);
  for (const auto &b : binds) q.bind(b.first, b.second);
  if (!q.open()) qWarning() << "admin sql:" << sql << q.errorText();
  if (affected) *affected = q.affectedRows();
  return q.rows();
}

inline bool sqlExec(const QString &sql, const db::BoundValues &binds = {}) {
  db::Connection c;
  if (!c.open(db::DbTarget::forHost(dbHost()))) return false;
  db::Query q(c);
  q.setSql(sql);
  for (const auto &b : binds) q.bind(b.first, b.second);
  const bool ok = q.exec();
  if (!ok) qWarning() << "admin sql:" << sql << q.errorText();
  return ok;
}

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

}  // namespace qv::test
