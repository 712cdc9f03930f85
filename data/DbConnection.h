#pragma once
// The one connection recipe of the system: every database connection (the
// data module's, the query worker's, each window's own) is opened here.
// TCP to the login's server address, port 53308, database "mv36", the
// account of the settings, auto-commit, client character set "euckr",
// multi-statements and multi-results, bounded connect/read/write times.
// Writes count the rows they matched, not only those whose values changed:
// a memo saved again with the same text was still stored.
#include <mysql.h>
#include <QString>

namespace qv::db {

constexpr int DEFAULT_PORT = 53308;
constexpr unsigned CONNECT_TIMEOUT_S = 3;
constexpr unsigned READ_TIMEOUT_S = 10;
constexpr unsigned WRITE_TIMEOUT_S = 10;
inline constexpr const char *CLIENT_CHARSET = "euckr";

// Where and as whom to connect.
struct DbTarget {
  QString host;
  int port = DEFAULT_PORT;
  QString database;
  QString user;
  QString password;  // never logged; empty: the setting is missing

  // The recipe's values for a login's server address: port QV_DB_PORT or
  // 53308, database QV_DB_NAME or "mv36", user QV_DB_USER or "mv36_adm",
  // password QV_DB_PASSWORD or the DB_Password setting.
  static DbTarget forHost(const QString &serverAddress);
};

// The account password: HKLM "SOFTWARE\RX730\CTI Agent_OCX" value
// "DB_Password", else the same value under HKCU, else empty (a connection
// without it fails as if the server were unreachable, and says so).
QString DB_Password();
int defaultPort();  // QV_DB_PORT or 53308

// Owns one MYSQL handle.
class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Opens a connection with the recipe; false with errorText() on failure.
  bool open(const DbTarget &target);
  // True when a handle is open and the server still answers.
  bool alive();
  bool isOpen() const { return m_db != nullptr; }
  void close();
  MYSQL *handle() const { return m_db; }
  QString errorText() const { return m_error; }

 private:
  MYSQL *m_db = nullptr;
  QString m_error;
};

}  // namespace qv::db
