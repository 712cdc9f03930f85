#pragma once
// A small client for the database tests: one Connector/C connection (RAII),
// prepared CALL statements with bound parameters, every result set drained.
// Values travel as raw bytes in the connection's character set.
// As the application's account (which may only run procedures), as another
// account, or as the server's administrator over its Unix socket.
#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <variant>

namespace qv::test {

// A bound parameter: text bytes, an integer, or NULL (std::monostate).
using DbParam = std::variant<QByteArray, qint64, std::monostate>;
using DbRow = QList<std::optional<QByteArray>>;  // nullopt is SQL NULL

struct DbResultSet {
  QByteArrayList fields;
  QList<DbRow> rows;
};

struct DbCallResult {
  bool ok = false;
  QString error;
  QList<DbResultSet> sets;  // result sets only, without the final status
  qint64 affected = -1;     // affected rows of the final status
};

// Who a DbClient connects as.
struct DbAccount {
  QByteArray user;
  QByteArray password;
  QByteArray database = "mv36";
};

class DbClient {
 public:
  // Connects to $QV_DB_HOST:$QV_DB_PORT (127.0.0.1:53308) as mv36_adm with the
  // given client character set and the flags the control uses.
  explicit DbClient(const char *charset = "euckr") : DbClient(appAccount(), charset) {}

  // The same over TCP as another account.
  DbClient(const DbAccount &account, const char *charset = "euckr") {
    const QByteArray host = qEnvironmentVariable("QV_DB_HOST", "127.0.0.1").toUtf8();
    const unsigned port = qEnvironmentVariableIntValue("QV_DB_PORT") > 0
                              ? unsigned(qEnvironmentVariableIntValue("QV_DB_PORT"))
                              : 53308u;
    connect(account, charset, host.constData(), port, nullptr);
  }

  // The server's own administrator: the operating-system user over the
  // server's Unix socket (scripts/db-up writes its path to
  // $QV_DB_DIR/socket.path). The tests read and change tables as it; the
  // application's account may only run procedures.
  static DbClient admin(const char *charset = "utf8mb4") {
    DbClient c{Unconnected{}};
    QFile f(qEnvironmentVariable("QV_DB_DIR") + QStringLiteral("/socket.path"));
    if (!f.open(QIODevice::ReadOnly)) {
      c.m_error = QStringLiteral("no socket.path in $QV_DB_DIR");
      return c;
    }
    const QByteArray socket = f.readAll().trimmed();
    const passwd *pw = getpwuid(geteuid());
    const DbAccount account{pw ? QByteArray(pw->pw_name) : QByteArray("root"), {}, "mv36"};
    c.connect(account, charset, "localhost", 0, socket.constData());
    return c;
  }

  static DbAccount appAccount() {
    return {"mv36_adm", qEnvironmentVariable("QV_DB_PASSWORD", "*tr592$_lock*$%!").toUtf8(),
            "mv36"};
  }

  bool isOpen() const { return m_open; }
  QString error() const { return m_error; }

  // Runs one statement (typically "CALL proc(?, ?, ...)") with `params` bound
  // in order and reads every result set it produces.
  DbCallResult call(const QByteArray &sql, const QList<DbParam> &params = {}) {
    DbCallResult r;
    if (!m_open) return notConnected();
    std::unique_ptr<MYSQL_STMT, decltype(&mysql_stmt_close)> st(mysql_stmt_init(m_db.get()),
                                                                &mysql_stmt_close);
    MYSQL_STMT *stmt = st.get();
    auto fail = [&] {
      r.error = QString::fromUtf8(mysql_stmt_error(stmt));
      return r;
    };
    if (mysql_stmt_prepare(stmt, sql.constData(), sql.size())) return fail();
    if (mysql_stmt_param_count(stmt) != unsigned(params.size())) {
      r.error = QStringLiteral("parameter count mismatch");
      return r;
    }
    QList<MYSQL_BIND> binds(params.size());
    QList<unsigned long> lengths(params.size());
    QList<QByteArray> texts(params.size());
    QList<long long> nums(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
      MYSQL_BIND &b = binds[i];
      b = MYSQL_BIND{};
      if (const auto *t = std::get_if<QByteArray>(&params[i])) {
        texts[i] = *t;
        lengths[i] = static_cast<unsigned long>(texts[i].size());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = texts[i].data();
        b.buffer_length = lengths[i];
        b.length = &lengths[i];
      } else if (const auto *n = std::get_if<qint64>(&params[i])) {
        nums[i] = *n;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &nums[i];
      } else {
        b.buffer_type = MYSQL_TYPE_NULL;
      }
    }
    if (!params.isEmpty() && mysql_stmt_bind_param(stmt, binds.data())) return fail();
    if (mysql_stmt_execute(stmt)) return fail();
    int more = 0;
    do {
      const unsigned ncol = mysql_stmt_field_count(stmt);
      if (ncol > 0) {
        if (!readSet(stmt, ncol, r)) return fail();
      } else {
        r.affected = qint64(mysql_stmt_affected_rows(stmt));
      }
      more = mysql_stmt_next_result(stmt);
      if (more > 0) return fail();
    } while (more == 0);
    r.ok = true;
    return r;
  }

  // Builds "CALL name(?, ?, ...)" for `params` and runs it.
  DbCallResult callProc(const QByteArray &name, const QList<DbParam> &params) {
    QByteArray sql = "CALL " + name + "(";
    for (qsizetype i = 0; i < params.size(); ++i) sql += i ? ", ?" : "?";
    return call(sql + ")", params);
  }

  // Runs statements as plain text (for what cannot be prepared, such as
  // CREATE PROCEDURE) and drains every result; rows are not kept.
  DbCallResult exec(const QByteArray &sql) {
    DbCallResult r;
    if (!m_open) return notConnected();
    MYSQL *db = m_db.get();
    if (mysql_real_query(db, sql.constData(), sql.size())) {
      r.error = QString::fromUtf8(mysql_error(db));
      return r;
    }
    int more = 0;
    do {
      if (MYSQL_RES *res = mysql_store_result(db))
        mysql_free_result(res);
      else if (mysql_field_count(db) == 0)
        r.affected = qint64(mysql_affected_rows(db));
      more = mysql_next_result(db);
      if (more > 0) {
        r.error = QString::fromUtf8(mysql_error(db));
        return r;
      }
    } while (more == 0);
    r.ok = true;
    return r;
  }

 private:
  struct Unconnected {};
  explicit DbClient(Unconnected) {}

  DbCallResult notConnected() const {
    DbCallResult r;
    r.error = QStringLiteral("not connected: ") + m_error;
    return r;
  }

  void connect(const DbAccount &a, const char *charset, const char *host, unsigned port,
               const char *socket) {
    m_db.reset(mysql_init(nullptr));
    unsigned timeout = 10;
    unsigned protocol = socket ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP;
    mysql_options(m_db.get(), MYSQL_SET_CHARSET_NAME, charset);
    mysql_options(m_db.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m_db.get(), MYSQL_OPT_PROTOCOL, &protocol);
    m_open = mysql_real_connect(m_db.get(), host, a.user.constData(),
                                a.password.isNull() ? nullptr : a.password.constData(),
                                a.database.constData(), port, socket,
                                CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS) != nullptr;
    if (!m_open) m_error = QString::fromUtf8(mysql_error(m_db.get()));
  }

  static bool readSet(MYSQL_STMT *stmt, unsigned ncol, DbCallResult &r) {
    DbResultSet set;
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta) return false;
    for (unsigned c = 0; c < ncol; ++c) {
      const MYSQL_FIELD *f = mysql_fetch_field_direct(meta, c);
      set.fields << QByteArray(f->name, f->name_length);
    }
    mysql_free_result(meta);
    // Zero-length buffers: every fetch reports lengths, each column is then
    // fetched in full with mysql_stmt_fetch_column.
    QList<MYSQL_BIND> out(ncol);
    QList<unsigned long> len(ncol);
    QList<my_bool> isNull(ncol), trunc(ncol);
    for (unsigned c = 0; c < ncol; ++c) {
      out[c] = MYSQL_BIND{};
      out[c].buffer_type = MYSQL_TYPE_STRING;
      out[c].length = &len[c];
      out[c].is_null = &isNull[c];
      out[c].error = &trunc[c];
    }
    if (mysql_stmt_bind_result(stmt, out.data())) return false;
    for (;;) {
      const int rc = mysql_stmt_fetch(stmt);
      if (rc == MYSQL_NO_DATA) break;
      if (rc == 1) return false;
      DbRow row;
      for (unsigned c = 0; c < ncol; ++c) {
        if (isNull[c]) {
          row << std::nullopt;
          continue;
        }
        QByteArray v(qsizetype(len[c]), Qt::Uninitialized);
        if (len[c] > 0) {
          MYSQL_BIND one{};
          one.buffer_type = MYSQL_TYPE_STRING;
          one.buffer = v.data();
          one.buffer_length = len[c];
          if (mysql_stmt_fetch_column(stmt, &one, c, 0)) return false;
        }
        row << v;
      }
      set.rows << row;
    }
    mysql_stmt_free_result(stmt);
    r.sets << set;
    return true;
  }

  std::unique_ptr<MYSQL, decltype(&mysql_close)> m_db{nullptr, &mysql_close};
  bool m_open = false;
  QString m_error;
};

}  // namespace qv::test
