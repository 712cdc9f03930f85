#pragma once
// The value of --login: "ID,PWD,EXT,SERVER,CODE". A password on the command
// line is readable by every local user (/proc/PID/cmdline), so PWD may be
// "-" (read from standard input) or left empty (QV_LOGIN_PWD).
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace qv::host {

struct LoginArgument {
  QString id, pwd, ext, server, code;
};

// Missing fields are empty; commas after the fourth belong to CODE.
// PWD "-": the next line `readLine` gives (its line end dropped, UTF-8);
// nullopt when there is none. PWD empty: `envPassword`.
std::optional<LoginArgument> parseLoginArgument(
    const QString &arg, const std::function<std::optional<QByteArray>()> &readLine,
    const QString &envPassword);

// One line of standard input; on a terminal it is read without echo after a
// prompt on standard error. nullopt at end of input.
std::optional<QByteArray> readPasswordLine();

}  // namespace qv::host
