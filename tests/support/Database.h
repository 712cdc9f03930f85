#pragma once
// The fixture's database server (the CTest fixture "db" starts it with
// scripts/db-up): its PID, frozen and thawed by that PID, stopped and started
// again with the scripts. Whatever a test did to it is undone when the
// object goes, so the next test finds the server running.
#include <sys/types.h>
#include <QString>
#include <QtGlobal>

namespace qv::test {

class Database {
 public:
  struct Options {
    QString dataDir = qEnvironmentVariable("QV_DB_DIR");          // holds mariadbd.pid
    QString scriptsDir = qEnvironmentVariable("QV_SCRIPTS_DIR");  // db-up, db-down
  };

  Database();
  explicit Database(Options options);
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  // The server's PID, only while that process is the database server; 0
  // otherwise.
  pid_t pid() const;
  // SIGSTOP by its PID; false when there is no server to freeze.
  bool freeze();
  void thaw();
  // scripts/db-down and scripts/db-up; false when the script failed.
  bool stop();
  bool start();
  bool stopped() const { return m_stopped; }

 private:
  Options m_o;
  pid_t m_frozen = 0;
  bool m_stopped = false;
};

}  // namespace qv::test
