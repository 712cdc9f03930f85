/*
 * Runs one SQL statement through the Connector/C prepared-statement API and turns its results into
 * Row objects. setSql splits the text into its "?" form and an ordered list of parameter names,
 * and bind keeps name/value pairs. open or exec then call run, which matches names to positions,
 * shows them to the observer, then prepares, binds, executes and walks every result set. Text is
 * sent encoded as CP949 and read back decoded from CP949, and every column is fetched as text. One
 * global observer, guarded by a mutex, is shared by all queries.
 */
#include "data/DbQuery.h"

#include <QMutex>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/textcodec.h"

namespace qv::db {
namespace {

// Shared by every Query on any thread; setObserver and run both take the lock before touching it.
QMutex g_observerLock;
StatementObserver g_observer;

// Owns one prepared statement; closing it also discards unread results.
struct StmtCloser {
  void operator()(MYSQL_STMT *s) const {
    if (s) mysql_stmt_close(s);
  }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

bool isIdentStart(QChar c) {
  return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Bool counts as an integer, so true and false reach the server as 1 and 0.
bool isIntegerValue(const QVariant &v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

QString stmtError(MYSQL_STMT *s) {
  return cp949::toUnicode(QByteArray(mysql_stmt_error(s)));
}

}  // namespace

// Walks the text once, copying quoted runs unchanged and turning each ":" followed by a letter or
// underscore into one "?". Example: "CALL p(:a, ':b', :a)" gives "CALL p(?, ':b', ?)" with the
// names a, a, so a name used twice fills two positions.
void parseParameters(const QString &sql, QString *prepared, QStringList *names) {
  QString out;
  QStringList found;
  const int n = sql.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      // Copy the literal through to its closing quote (a backslash escapes).
      out += c;
      int j = i + 1;
      for (; j < n; ++j) {
        out += sql.at(j);
        // Inside single or double quotes a backslash copies the next character too, so \' does not
        // end the literal; back-quoted names have no escape. An unclosed quote copies through to
        // the end of the text.
        if (sql.at(j) == QLatin1Char('\\') && c != QLatin1Char('`') && j + 1 < n) {
          out += sql.at(++j);
          continue;
        }
        if (sql.at(j) == c) break;
      }
      i = j;
      continue;
    }
    // A colon followed by anything but a letter or underscore, as in "12:30", is copied as is.
    if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))) {
      int j = i + 1;
      while (j < n && isIdentChar(sql.at(j))) ++j;
      found << sql.mid(i + 1, j - i - 1);
      out += QLatin1Char('?');
      // i moves to the name's last character so the loop's ++i resumes right after the name.
      i = j - 1;
      continue;
    }
    out += c;
  }
  if (prepared) *prepared = out;
  if (names) *names = found;
}

// The search is linear and case-insensitive, and with duplicate column names the first one wins. A
// default-constructed Row has no column list and finds nothing.
int Row::index(const QString &column) const {
  if (!m_columns) return -1;
  for (int i = 0; i < m_columns->size(); ++i)
    if (m_columns->at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant Row::value(const QString &column) const {
  const int i = index(column);
  // A column named in the header but beyond this row's values reads as a null QVariant, like a
  // missing one.
  return i >= 0 && i < m_values.size() ? m_values.at(i) : QVariant();
}

QString Row::text(const QString &column) const {
  const QVariant v = value(column);
  return v.isNull() ? QString() : v.toString();
}

// A whole number is tried first, then a decimal truncated toward zero: "12.00" gives 12, "-3.7"
// gives -3 and "abc" gives 0.
qint64 Row::integer(const QString &column) const {
  bool ok = false;
  const qint64 v = text(column).trimmed().toLongLong(&ok);
  if (ok) return v;
  // Decimal columns ("12.00") still count as numbers.
  const double d = text(column).trimmed().toDouble(&ok);
  return ok ? static_cast<qint64>(d) : 0;
}

bool Row::isNull(const QString &column) const {
  return value(column).isNull();
}

void Query::setObserver(StatementObserver observer) {
  QMutexLocker lock(&g_observerLock);
  g_observer = std::move(observer);
}

// Bindings are cleared here, so they never carry over to the next statement; call bind after
// setSql.
void Query::setSql(const QString &sql) {
  close();
  m_bound.clear();
  m_sql = sql;
  parseParameters(sql, &m_prepared, &m_placeholders);
}

// Binding a name again replaces its value, so each name has a single entry however often it
// appears in the SQL.
void Query::bind(const QString &name, const QVariant &value) {
  for (auto &b : m_bound) {
    if (b.first.compare(name, Qt::CaseInsensitive) == 0) {
      b.second = value;
      return;
    }
  }
  m_bound.append({name, value});
}

// Drops rows, columns, count and error but keeps the SQL and the bindings, so the same statement
// can run again.
void Query::close() {
  m_rows.clear();
  m_columns.reset();
  m_affected = 0;
  m_error.clear();
}

bool Query::open() {
  return run(true);
}
bool Query::exec() {
  return run(false);
}

// Each call starts from close(), so after any failure rows are empty, affectedRows is 0 and
// errorText says why. StmtPtr closes the statement on every return path.
bool Query::run(bool wantRows) {
  close();
  if (!m_conn.handle()) {
    m_error = QStringLiteral("Not connected");
    return false;
  }

  // Values by position; a name nobody bound goes as NULL.
  BoundValues values;
  // Positions follow m_placeholders, so a name that appears twice in the SQL sends its value
  // twice.
  for (const QString &name : m_placeholders) {
    QVariant v;  // NULL
    for (const auto &b : m_bound)
      if (b.first.compare(name, Qt::CaseInsensitive) == 0) v = b.second;
    values.append({name, v});
  }
  {
    QMutexLocker lock(&g_observerLock);
    // The observer runs under the lock, so a slow observer holds up every other thread's
    // statement.
    if (g_observer) g_observer(m_sql, values);
  }

  StmtPtr stmt(mysql_stmt_init(m_conn.handle()));
  if (!stmt) {
    m_error = cp949::toUnicode(QByteArray(mysql_error(m_conn.handle())));
    return false;
  }
  // The prepared text is encoded as CP949 to match the connection's euckr client character set.
  const QByteArray text = cp949::fromUnicode(m_prepared);
  if (mysql_stmt_prepare(stmt.get(), text.constData(), static_cast<unsigned long>(text.size()))) {
    m_error = stmtError(stmt.get());
    return false;
  }
  // This catches a "?" written directly in the SQL, which the server counts as a parameter but
  // parseParameters does not, and which would shift every value.
  if (mysql_stmt_param_count(stmt.get()) != static_cast<unsigned long>(values.size())) {
    m_error = QStringLiteral("Parameter count mismatch");
    return false;
  }

  // Buffers that live until execution is done.
  const int np = values.size();
  // These vectors are sized once and never grow, so the pointers stored in each MYSQL_BIND stay
  // valid through execution.
  std::vector<MYSQL_BIND> pbind(np);
  std::vector<QByteArray> ptext(np);
  std::vector<long long> pint(np);
  std::vector<unsigned long> plen(np);
  for (int i = 0; i < np; ++i) {
    MYSQL_BIND &b = pbind[i];
    std::memset(&b, 0, sizeof b);
    const QVariant &v = values[i].second;
    // A QVariant holding a QString never goes as NULL, so "" arrives as empty text; a null
    // QVariant of any other type goes as NULL.
    if (v.isNull() && v.typeId() != QMetaType::QString) {
      b.buffer_type = MYSQL_TYPE_NULL;
    } else if (isIntegerValue(v)) {
      pint[i] = v.toLongLong();
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &pint[i];
    } else {
      ptext[i] = cp949::fromUnicode(v.toString());
      plen[i] = static_cast<unsigned long>(ptext[i].size());
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = ptext[i].data();
      b.buffer_length = plen[i];
      b.length = &plen[i];
    }
  }
  // A statement without parameters skips binding altogether.
  if (np > 0 && mysql_stmt_bind_param(stmt.get(), pbind.data())) {
    m_error = stmtError(stmt.get());
    return false;
  }
  // With this attribute, store_result fills each field's max_length, which sizes the fetch buffers
  // below.
  my_bool updateMax = 1;
  mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
  if (mysql_stmt_execute(stmt.get())) {
    m_error = stmtError(stmt.get());
    return false;
  }

  // Only the first result set's rows and the first affected-row count are kept. Later sets are
  // still stored and freed so nothing stays pending on the connection.
  bool haveRows = false, haveCount = false;
  for (;;) {
    const unsigned nf = mysql_stmt_field_count(stmt.get());
    if (nf > 0) {
      if (mysql_stmt_store_result(stmt.get())) {
        m_error = stmtError(stmt.get());
        return false;
      }
      if (wantRows && !haveRows) {
        haveRows = true;
        MYSQL_RES *meta = mysql_stmt_result_metadata(stmt.get());
        auto columns = QSharedPointer<QStringList>::create();
        std::vector<unsigned long> initial(nf, 0);
        if (meta) {
          for (unsigned c = 0; c < nf; ++c) {
            const MYSQL_FIELD *f = mysql_fetch_field_direct(meta, c);
            columns->append(QString::fromUtf8(f->name));
            // A buffer starts at the longest stored value, at least 64 bytes, plus one: max_length
            // 10 gives 65 bytes and max_length 300 gives 301.
            initial[c] = std::max<unsigned long>(f->max_length, 64);
          }
          mysql_free_result(meta);
        }
        m_columns = columns;
        std::vector<MYSQL_BIND> rbind(nf);
        std::vector<QByteArray> rbuf(nf);
        std::vector<unsigned long> rlen(nf);
        std::vector<my_bool> rnull(nf), rerr(nf);
        for (unsigned c = 0; c < nf; ++c) {
          rbuf[c].resize(static_cast<int>(initial[c]) + 1);
          std::memset(&rbind[c], 0, sizeof(MYSQL_BIND));
          rbind[c].buffer_type = MYSQL_TYPE_STRING;
          rbind[c].buffer = rbuf[c].data();
          rbind[c].buffer_length = static_cast<unsigned long>(rbuf[c].size());
          rbind[c].length = &rlen[c];
          rbind[c].is_null = &rnull[c];
          rbind[c].error = &rerr[c];
        }
        // Every column is bound as a string, so numbers arrive as text and Row::integer parses
        // them back.
        if (mysql_stmt_bind_result(stmt.get(), rbind.data())) {
          m_error = stmtError(stmt.get());
          return false;
        }
        for (;;) {
          const int rc = mysql_stmt_fetch(stmt.get());
          if (rc == MYSQL_NO_DATA) break;
          if (rc == 1) {
            m_error = stmtError(stmt.get());
            return false;
          }
          QVector<QVariant> row(static_cast<int>(nf));
          for (unsigned c = 0; c < nf; ++c) {
            if (rnull[c]) continue;
            QByteArray bytes;
            if (rlen[c] > rbind[c].buffer_length) {
              // Longer than the buffer: fetch this column again in full.
              bytes.resize(static_cast<int>(rlen[c]));
              MYSQL_BIND one;
              std::memset(&one, 0, sizeof one);
              unsigned long len = 0;
              one.buffer_type = MYSQL_TYPE_STRING;
              one.buffer = bytes.data();
              one.buffer_length = rlen[c];
              one.length = &len;
              // Offset 0 fetches the column from its start into a buffer of exactly rlen bytes.
              if (mysql_stmt_fetch_column(stmt.get(), &one, c, 0)) {
                m_error = stmtError(stmt.get());
                return false;
              }
            } else {
              bytes = QByteArray(rbuf[c].constData(), static_cast<int>(rlen[c]));
            }
            // The value is decoded from CP949; a NULL column was skipped above and stays a null
            // QVariant.
            row[static_cast<int>(c)] = cp949::toUnicode(bytes);
          }
          // All rows share one column list through the shared pointer instead of each holding its
          // own copy.
          m_rows.append(Row(m_columns, row));
        }
      }
      mysql_stmt_free_result(stmt.get());
    } else if (!haveCount) {
      haveCount = true;
      const my_ulonglong n = mysql_stmt_affected_rows(stmt.get());
      // (my_ulonglong)-1 means no count was available and is stored as 0.
      m_affected = n == static_cast<my_ulonglong>(-1) ? 0 : static_cast<qint64>(n);
    }
    // -1 means no more results, 0 means another result set follows, and above 0 is an error.
    const int next = mysql_stmt_next_result(stmt.get());
    if (next == -1) break;
    if (next > 0) {
      m_error = stmtError(stmt.get());
      return false;
    }
  }
  return true;
}

}  // namespace qv::db
