/*
 * Builds the connection target from environment variables and registry settings, then opens a
 * Connector/C handle with the shared recipe. DbTarget::forHost fills host, port, database, user
 * and password, with each non-empty environment value taking the place of its default.
 * Connection::open refuses an empty password. It then sets protocol, timeouts and character set
 * and turns automatic reconnection off before connecting and switching auto-commit on. A failed
 * connect or auto-commit step closes the handle again, so isOpen() is true only after both
 * succeeded, and errorText() keeps the reason.
 */
#include "data/DbConnection.h"

#include "common/uUtil.h"

namespace qv::db {
namespace {

const char *const DEFAULT_DATABASE = "mv36";
const char *const DEFAULT_USER = "mv36_adm";
const char *const SETTINGS_KEY = "SOFTWARE\\RX730\\CTI Agent_OCX";

// An unset variable and an empty one are treated alike: QV_DB_NAME set to "" still gives the
// fallback.
QString envOr(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

// Reg_ReadString gives "" for a missing value and "Error" for one of the
// wrong type; neither is a password.
bool usable(const QString &v) {
  return !v.isEmpty() && v != QLatin1String("Error");
}

}  // namespace

// HKLM is read first, so a machine-wide value wins over the current user's. Each candidate passes
// through usable(), so an "Error" result falls through to the next place.
QString DB_Password() {
  const QString key = QString::fromLatin1(SETTINGS_KEY);
  QString v =
      Reg_ReadString(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QStringLiteral("DB_Password"));
  if (usable(v)) return v;
  v = Reg_ReadString(QStringLiteral("HKEY_CURRENT_USER\\") + key, QStringLiteral("DB_Password"));
  if (usable(v)) return v;
  // No built-in value: every local user can read the library.
  return {};
}

int defaultPort() {
  return Env_Port("QV_DB_PORT", DEFAULT_PORT);
}

DbTarget DbTarget::forHost(const QString &serverAddress) {
  DbTarget t;
  t.host = serverAddress;
  t.port = defaultPort();
  t.database = envOr("QV_DB_NAME", QString::fromLatin1(DEFAULT_DATABASE));
  t.user = envOr("QV_DB_USER", QString::fromLatin1(DEFAULT_USER));
  // An empty QV_DB_PASSWORD counts as unset and the registry is consulted; only a non-empty
  // variable takes its place.
  const QString envPw = qEnvironmentVariable("QV_DB_PASSWORD");
  t.password = envPw.isEmpty() ? DB_Password() : envPw;
  return t;
}

bool Connection::open(const DbTarget &target) {
  // Closing first lets open() be called again on the same object without keeping the previous
  // handle, and the error of an earlier attempt is cleared.
  close();
  m_error.clear();
  // Checked before any handle exists, so this returns false with isOpen() still false; the logged
  // message names the setting, never a password.
  if (target.password.isEmpty()) {
    m_error = QStringLiteral("the setting DB_Password is missing (HKEY_LOCAL_MACHINE\\%1)")
                  .arg(QString::fromLatin1(SETTINGS_KEY));
    Log_Write(0, QStringLiteral("[DB] ") + m_error);
    return false;
  }
  m_db = mysql_init(nullptr);
  if (!m_db) {
    m_error = QStringLiteral("Out of memory");
    return false;
  }
  // Always TCP: "localhost" must not silently mean a local socket.
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m_db, MYSQL_OPT_PROTOCOL, &protocol);
  unsigned connectTimeout = CONNECT_TIMEOUT_S, readTimeout = READ_TIMEOUT_S,
           writeTimeout = WRITE_TIMEOUT_S;
  mysql_optionsv(m_db, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(m_db, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_optionsv(m_db, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  mysql_optionsv(m_db, MYSQL_SET_CHARSET_NAME, CLIENT_CHARSET);
  // With reconnection off, a dropped link makes alive() fail instead of silently starting a new
  // session.
  my_bool reconnect = 0;
  mysql_optionsv(m_db, MYSQL_OPT_RECONNECT, &reconnect);

  // The byte arrays hold the UTF-8 text whose raw pointers mysql_real_connect receives, so they
  // must live until that call returns.
  const QByteArray host = target.host.toUtf8();
  const QByteArray user = target.user.toUtf8();
  const QByteArray pw = target.password.toUtf8();
  const QByteArray dbName = target.database.toUtf8();
  // The multi flags let a CALL return several result sets; CLIENT_FOUND_ROWS makes affected-row
  // counts report matched rows.
  if (!mysql_real_connect(m_db, host.constData(), user.constData(), pw.constData(),
                          dbName.constData(), static_cast<unsigned>(target.port), nullptr,
                          CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
    m_error = QString::fromUtf8(mysql_error(m_db));
    close();
    return false;
  }
  // Auto-commit is set explicitly after connecting; if the server refuses it, the handle is closed
  // rather than used without it.
  if (mysql_autocommit(m_db, 1) != 0) {
    m_error = QString::fromUtf8(mysql_error(m_db));
    close();
    return false;
  }
  return true;
}

// mysql_ping makes a round trip to the server, so each call costs one request.
bool Connection::alive() {
  return m_db && mysql_ping(m_db) == 0;
}

void Connection::close() {
  if (m_db) {
    mysql_close(m_db);
    m_db = nullptr;
  }
}

}  // namespace qv::db
