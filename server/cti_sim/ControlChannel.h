#pragma once
// The simulator program's control channel: one command per line, one answer
// line ("OK ..." or "ERR ..."). Kept apart from the socket so it is testable.
#include <QString>

namespace qv::sim {

class CtiSimulator;

// Runs one command line against the simulator. *quit is set by "quit".
QString executeControl(CtiSimulator &sim, const QString &line, bool *quit = nullptr);

// One line per command, for "help" and the README.
QString controlHelp();

}  // namespace qv::sim
