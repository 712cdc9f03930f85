// Sends one window message to a running agent client of this user and prints
// the answer.
//   quorvane_send [--name NAME] [--timeout MS] MSG [WPARAM [LPARAM [TEXT]]]
// Exit code: 0 answered, 1 bad arguments or request refused, 2 no connection
// or no answer.
#include <QCoreApplication>
#include <QLocalSocket>
#include <QStringList>
#include <QTextStream>

#include "platform/localsocket.h"

namespace {

// Prints the reason, if any, and the usage to stderr, and returns 1, the exit code for bad
// arguments.
int usage(const QString &why) {
  QTextStream err(stderr);
  if (!why.isEmpty()) err << "quorvane_send: " << why << '\n';
  err << "usage: quorvane_send [--name NAME] [--timeout MS] MSG [WPARAM [LPARAM [TEXT]]]\n"
         "  sends window message MSG (decimal) to the agent client listening as NAME\n"
         "  (default \""
      << qv::kMessageServerName << "\") and prints its result\n";
  return 1;
}

// Decimal only, and stricter than toLongLong alone: no leading '+', no surrounding whitespace, and
// no negative value unless allowNegative. "7" passes, "+7" and " 7" fail, and "-1" passes only for
// WPARAM and LPARAM.
bool toInteger(const QString &s, qint64 *out, bool allowNegative) {
  bool ok = false;
  *out = s.toLongLong(&ok, 10);
  return ok && (allowNegative || *out >= 0) && !s.startsWith(QLatin1Char('+')) &&
         !s.trimmed().isEmpty() && s.trimmed() == s;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString name = QString::fromLatin1(qv::kMessageServerName);
  int timeoutMs = 30000;

  QStringList positional;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (!positional.isEmpty()) {
      positional << a;  // everything after MSG is a parameter, even "--x"
    } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      usage({});
      return 0;
    } else if (a == QLatin1String("--name") || a == QLatin1String("--timeout")) {
      if (i + 1 >= args.size()) return usage(a + QLatin1String(" needs a value"));
      const QString v = args[++i];
      if (a == QLatin1String("--name")) {
        name = v;
      } else {
        qint64 t = 0;
        // Accepts 1 ms to 86,400,000 ms (one day), which fits the int the Qt wait calls take; each
        // wait below gets the full value.
        if (!toInteger(v, &t, false) || t < 1 || t > 24 * 3600 * 1000)
          return usage(QLatin1String("bad timeout ") + v);
        timeoutMs = int(t);
      }
    } else if (a == QLatin1String("--")) {
      // A "--" before MSG ends option parsing, so a MSG or text starting with "-" can still be
      // given.
      positional = args.mid(i + 1);
      break;
    } else {
      positional << a;
    }
  }
  if (positional.isEmpty() || positional.size() > 4)
    return usage(positional.isEmpty() ? QStringLiteral("MSG missing")
                                      : QStringLiteral("too many arguments (quote the text)"));
  if (!qv::isValidMessageServerName(name)) return usage(QLatin1String("bad name ") + name);

  qint64 n[3] = {0, 0, 0};
  const char *what[3] = {"message number", "WPARAM", "LPARAM"};
  // Only the numbers given are parsed; a missing WPARAM or LPARAM stays 0. MSG must lie in
  // 0..0xFFFFFFFF, so "4294967296" is refused.
  for (int i = 0; i < 3 && i < positional.size(); ++i) {
    if (!toInteger(positional[i], &n[i], i > 0) || (i == 0 && n[0] > 0xFFFFFFFFll))
      return usage(QStringLiteral("bad %1 %2").arg(QLatin1String(what[i]), positional[i]));
  }
  qv::Message m;
  m.msg = unsigned(n[0]);
  m.wParam = qv::WPARAM(n[1]);
  m.lParam = qv::LPARAM(n[2]);
  if (positional.size() == 4) m.text = positional[3];
  if (m.text.contains(QLatin1Char('\n')) || m.text.contains(QLatin1Char('\r')))
    return usage(QStringLiteral("the text must be one line"));
  const QByteArray request = qv::formatMessageRequest(m);
  if (request.size() > qv::kMessageLineMax) return usage(QStringLiteral("the text is too long"));

  QTextStream out(stdout);
  QTextStream err(stderr);
  const QString path = qv::messageSocketPath(name);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) {
    err << "quorvane_send: cannot connect to " << path << ": " << socket.errorString() << '\n';
    return 2;
  }
  socket.write(request);
  // A false wait is an error only if bytes are still queued; a wait that finds nothing left to
  // write means the request already went out.
  if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) {
    err << "quorvane_send: cannot send: " << socket.errorString() << '\n';
    return 2;
  }
  // The answer is one line: keep waiting until a whole line is buffered, each wait with the full
  // timeout.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) {
      err << "quorvane_send: no answer: " << socket.errorString() << '\n';
      return 2;
    }
  }
  QByteArray answer = socket.readLine(qv::kMessageLineMax);
  socket.disconnectFromServer();
  answer = answer.trimmed();
  // An answer starting with "ERR" is a refusal: stderr and exit 1; any other line goes to stdout
  // with exit 0.
  if (answer.startsWith("ERR")) {
    err << "quorvane_send: " << QString::fromUtf8(answer) << '\n';
    return 1;
  }
  out << QString::fromUtf8(answer) << '\n';
  return 0;
}
