#pragma once
// The CTI server's own database account, with which the simulator writes the
// call log in the tests' database.
#include <QString>

#include "data/DbConnection.h"
#include "server/cti_sim/CallLogWriter.h"
#include "tests/data/DataTestDb.h"

namespace qv::test {

// The scripts/db-up password of the account unless the environment names another.
inline QString callLogPassword() {
  return qEnvironmentVariable("QV_CTI_DB_PASSWORD", QStringLiteral("cti-sim-4001"));
}

inline db::DbTarget callLogAccount(const QString &password = callLogPassword()) {
  db::DbTarget t;
  t.host = dbHost();
  t.port = db::defaultPort();
  t.database = QStringLiteral("mv36");
  t.user = QString::fromLatin1(sim::CallLogWriter::DEFAULT_USER);
  t.password = password;
  return t;
}

}  // namespace qv::test
