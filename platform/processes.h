#pragma once
// Programs on the PC: start one with its arguments (never through a shell),
// find and end processes by executable file name among the user's own.
#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv::processes {

// Starts `program` detached with `args`, each reaching it as one argument.
// Returns the process ID, or 0 when it could not be started.
pid_t start(const QString &program, const QStringList &args, const QString &workDir = {});
// PIDs of the current user's processes whose executable file name equals
// `exeName` (compared lower-cased; the process itself included).
std::vector<pid_t> findByName(const QString &exeName);
// Ends every such process (SIGTERM); returns how many were signalled.
int killByName(const QString &exeName);

}  // namespace qv::processes
