/*
 * Splits the --login value into its five fields and resolves the password, either from one line
 * read by the supplied reader or from the environment value. The default reader takes standard
 * input, with terminal echo off while it reads.
 */
#include "host/LoginArgument.h"

#include <QStringList>

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace qv::host {

std::optional<LoginArgument> parseLoginArgument(
    const QString &arg, const std::function<std::optional<QByteArray>()> &readLine,
    const QString &envPassword) {
  QStringList f = arg.split(QLatin1Char(','));
  while (f.size() < 5) f.append(QString());
  // Padding to five fields keeps f[0] to f[3] valid, and everything after the fourth comma is
  // rejoined, so "a,b,c,d,x,y" gives CODE "x,y".
  LoginArgument a{f[0], f[1], f[2], f[3], f.mid(4).join(QLatin1Char(','))};
  if (a.pwd == QLatin1String("-")) {
    std::optional<QByteArray> line = readLine();
    if (!line) return std::nullopt;
    if (line->endsWith('\n')) line->chop(1);
    if (line->endsWith('\r')) line->chop(1);
    a.pwd = QString::fromUtf8(*line);
  } else if (a.pwd.isEmpty()) {
    a.pwd = envPassword;
  }
  return a;
}

std::optional<QByteArray> readPasswordLine() {
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs("password: ", stderr);
    std::fflush(stderr);
  }
  std::string line;
  bool any = false;
  // The newline is kept and later chopped by the parser; end of input before any byte yields
  // nullopt.
  for (int c; (c = std::getchar()) != EOF;) {
    any = true;
    line.push_back(char(c));
    if (c == '\n') break;
  }
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  if (!any) return std::nullopt;
  return QByteArray(line.data(), qsizetype(line.size()));
}

}  // namespace qv::host
