#pragma once
// A thin query over Connector/C prepared statements. The call text's
// ":name" parameters become "?" in order and are bound by name; a parameter
// left unbound goes to the server as NULL, one bound to "" as empty text.
// Values are never pasted into the SQL text. Texts travel as CP949 (the
// connection's client character set is euckr). Every execution drains all
// result sets, so the connection is ready for the next statement.
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "data/DbConnection.h"

namespace qv::db {

// One row of the first result set; columns found by name (case-insensitive).
class Row {
 public:
  Row() = default;
  Row(QSharedPointer<const QStringList> columns, QVector<QVariant> values)
      : m_columns(std::move(columns)), m_values(std::move(values)) {}
  bool has(const QString &column) const { return index(column) >= 0; }
  // The column's text; a NULL or missing column reads as empty text.
  QString text(const QString &column) const;
  // The column as an integer; NULL, missing or not a number read as 0.
  qint64 integer(const QString &column) const;
  bool isNull(const QString &column) const;
  QVariant value(const QString &column) const;

 private:
  int index(const QString &column) const;
  QSharedPointer<const QStringList> m_columns;
  QVector<QVariant> m_values;  // QString, or a null QVariant for NULL
};

using BoundValues = QList<QPair<QString, QVariant>>;  // name, value (null = NULL)
using StatementObserver = std::function<void(const QString &sql, const BoundValues &values)>;

class Query {
 public:
  explicit Query(Connection &connection) : m_conn(connection) {}

  // Closes the query, clears the SQL and puts one statement in.
  void setSql(const QString &sql);
  QString sql() const { return m_sql; }
  // The text sent to the server: every ":name" replaced by "?".
  QString preparedText() const { return m_prepared; }
  QStringList parameterNames() const { return m_placeholders; }

  // Binds every placeholder of that name (case-insensitive). An int-like
  // QVariant goes as an integer, a null QVariant as NULL, anything else as text.
  void bind(const QString &name, const QVariant &value);

  // Runs the statement and keeps the rows of its first result set.
  bool open();
  // Runs the statement and keeps its affected-row count.
  bool exec();
  void close();

  const QVector<Row> &rows() const { return m_rows; }
  QStringList columns() const { return m_columns ? *m_columns : QStringList(); }
  qint64 affectedRows() const { return m_affected; }
  QString errorText() const { return m_error; }

  // Sees each statement and its values just before it is sent. For tests;
  // the values include passwords, so nothing may log them.
  static void setObserver(StatementObserver observer);

 private:
  bool run(bool wantRows);
  Connection &m_conn;
  QString m_sql;
  QString m_prepared;
  QStringList m_placeholders;  // one per "?", in order
  QList<QPair<QString, QVariant>> m_bound;
  QVector<Row> m_rows;
  QSharedPointer<const QStringList> m_columns;
  qint64 m_affected = 0;
  QString m_error;
};

// Splits a call text into the prepared text and its parameter names in order.
// Quoted literals and back-quoted names are left alone.
void parseParameters(const QString &sql, QString *prepared, QStringList *names);

}  // namespace qv::db
