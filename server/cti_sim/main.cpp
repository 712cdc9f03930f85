// cti_sim: the CTI server simulator as a program, for the demo and by-hand
// checks. Options set every port; a line-based control channel on a loopback
// port drives it (see README.md).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <memory>

#include "server/cti_sim/CallLogWriter.h"
#include "server/cti_sim/ControlChannel.h"
#include "server/cti_sim/CtiSimulator.h"

using namespace qv::sim;

namespace {

// Both ends of a socket pair: the signal handler writes to [1], and a notifier on [0] wakes the
// event loop.
int g_sigFd[2] = {-1, -1};

// Writing one byte is the only work done in signal context; the quit itself runs later in the
// event loop.
void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] auto n = ::write(g_sigFd[1], &b, 1);
}

// Example: "59002, 59003" gives [59002, 59003] because each part is trimmed; "59002,,x" fails on
// "x"; an empty or all-comma string fails because nothing is collected.
bool parsePortList(const QString &s, QList<int> *out) {
  out->clear();
  for (const QString &p : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int v = p.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 65535) return false;
    *out << v;
  }
  return !out->isEmpty();
}

// Example: "59401-59499" gives 59401 and 59499; "59401" gives 59401 for both; "0-5" and "9-3"
// fail. Only the text before the second dash is used, so "1-2-3" gives 1 and 2.
bool parseRange(const QString &s, int *first, int *last) {
  bool ok1 = false, ok2 = false;
  *first = s.section(QLatin1Char('-'), 0, 0).toInt(&ok1);
  *last = s.contains(QLatin1Char('-')) ? s.section(QLatin1Char('-'), 1, 1).toInt(&ok2) : *first;
  // With no dash the last port is a copy of the first, so its validity follows the first.
  if (!s.contains(QLatin1Char('-'))) ok2 = ok1;
  return ok1 && ok2 && *first > 0 && *last >= *first && *last <= 65535;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("cti_sim"));

  QCommandLineParser p;
  p.setApplicationDescription(
      QStringLiteral("CTI server simulator.\nControl channel, one command per line: ") +
      controlHelp());
  p.addHelpOption();
  const QCommandLineOption bind(QStringLiteral("bind"), "Address to bind.", "addr", "127.0.0.1");
  const QCommandLineOption reqPorts(QStringLiteral("req-ports"), "Request ports (REP).", "p1,p2",
                                    "59002,59003");
  const QCommandLineOption eventPorts(
      QStringLiteral("event-ports"), "Event port range handed out at login.", "a-b", "59401-59499");
  const QCommandLineOption statePort(QStringLiteral("state-port"), "Agent-state stream port.",
                                     "port", "59149");
  const QCommandLineOption telPort(QStringLiteral("tel-port"), "Telephony service port (-1: off).",
                                   "port", "41530");
  const QCommandLineOption controlPort(QStringLiteral("control-port"), "Control channel port.",
                                       "port", "59990");
  const QCommandLineOption settle(QStringLiteral("settle-ms"), "Login to 30001 delay.", "ms",
                                  "1000");
  const QCommandLineOption queueIv(QStringLiteral("queue-interval-ms"),
                                   "Queue counters interval (0: off).", "ms", "5000");
  const QCommandLineOption stateIv(QStringLiteral("state-interval-ms"),
                                   "Agent-state text interval (0: changes only).", "ms", "2000");
  const QCommandLineOption afterCall(QStringLiteral("after-call-state"), "State after a call.",
                                     "code", "15");
  const QCommandLineOption ringTimeout(QStringLiteral("ring-timeout-ms"),
                                       "Unanswered ring ends after (0: never).", "ms", "0");
  const QCommandLineOption brackets(QStringLiteral("brackets"), "Write event fields in brackets.");
  const QCommandLineOption scenario(QStringLiteral("scenario"), "Scenario: demo or site.", "name");
  const QCommandLineOption seed(QStringLiteral("seed"), "Random seed of the scenario.", "n", "1");
  const QCommandLineOption demoKey(QStringLiteral("demo-key"), "Company key of the demo site.",
                                   "key", "dk01");
  const QCommandLineOption demoAgents(QStringLiteral("demo-agents"), "Demo colleagues id:ext,...",
                                      "list");
  const QCommandLineOption demoDnis(QStringLiteral("demo-dnis"), "Demo services dnis:svc,...",
                                    "list");
  const QCommandLineOption callLog(
      QStringLiteral("call-log"),
      "Write each call into the call log (cti_call_log) of the database, as the account "
      "--db-user with the password in the environment variable QV_CTI_DB_PASSWORD.");
  const QCommandLineOption dbHost(QStringLiteral("db-host"), "Database host.", "addr", "127.0.0.1");
  const QCommandLineOption dbPort(QStringLiteral("db-port"), "Database port.", "port",
                                  QString::number(qv::db::defaultPort()));
  const QCommandLineOption dbName(QStringLiteral("db-name"), "Database name.", "name", "mv36");
  const QCommandLineOption dbUser(QStringLiteral("db-user"), "Database account of the server.",
                                  "name", QString::fromLatin1(CallLogWriter::DEFAULT_USER));
  const QCommandLineOption logFile(QStringLiteral("log"), "Log file (default: stderr).", "file");
  const QCommandLineOption quiet(QStringLiteral("quiet"), "No log.");
  p.addOptions({bind,     reqPorts, eventPorts, statePort,  telPort,     controlPort,
                settle,   queueIv,  stateIv,    afterCall,  ringTimeout, brackets,
                scenario, seed,     demoKey,    demoAgents, demoDnis,    callLog,
                dbHost,   dbPort,   dbName,     dbUser,     logFile,     quiet});
  p.process(app);

  SimConfig cfg;
  cfg.bindAddress = p.value(bind);
  // `okAll` collects every parse result. The `num` lambda shares `ok` and `okAll` by reference, so
  // one bad number fails the whole set while later options are still read.
  bool okAll = parsePortList(p.value(reqPorts), &cfg.requestPorts) &&
               parseRange(p.value(eventPorts), &cfg.eventPortFirst, &cfg.eventPortLast);
  bool ok = false;
  const auto num = [&](const QCommandLineOption &o) {
    const int v = p.value(o).toInt(&ok);
    okAll = okAll && ok;
    return v;
  };
  cfg.statePort = num(statePort);
  cfg.telephonyPort = num(telPort);
  const int ctlPort = num(controlPort);
  cfg.settleMs = num(settle);
  cfg.queueIntervalMs = num(queueIv);
  cfg.stateIntervalMs = num(stateIv);
  cfg.afterCallState = num(afterCall);
  cfg.ringTimeoutMs = num(ringTimeout);
  cfg.seed = quint32(num(seed));
  const int databasePort = num(dbPort);
  cfg.brackets = p.isSet(brackets);
  cfg.scenario = p.value(scenario);
  cfg.demoKey = p.value(demoKey);
  cfg.demoAgents = p.value(demoAgents).split(QLatin1Char(','), Qt::SkipEmptyParts);
  cfg.demoDnis = p.value(demoDnis).split(QLatin1Char(','), Qt::SkipEmptyParts);
  // Exit code 2 marks bad arguments or environment; 1 below marks a failure to start serving.
  if (!okAll) {
    std::fprintf(stderr, "cti_sim: bad option value\n");
    return 2;
  }
  if (!cfg.scenario.isEmpty() && cfg.scenario != QLatin1String("demo") &&
      cfg.scenario != QLatin1String("site")) {
    std::fprintf(stderr, "cti_sim: unknown scenario %s\n", qPrintable(cfg.scenario));
    return 2;
  }
  // The demo scenario gets a 20 s ring timeout only when the option was not given, so an explicit
  // --ring-timeout-ms 0 still means never.
  if (cfg.scenario == QLatin1String("demo") && !p.isSet(ringTimeout)) cfg.ringTimeoutMs = 20000;

  FILE *logOut = stderr;
  if (p.isSet(logFile)) {
    // The file is opened in append mode, so runs add to an existing log rather than truncating it.
    logOut = std::fopen(QFile::encodeName(p.value(logFile)).constData(), "a");
    if (!logOut) {
      std::fprintf(stderr, "cti_sim: cannot open log %s\n", qPrintable(p.value(logFile)));
      return 2;
    }
  }

  CtiSimulator sim(cfg);
  // The mutex is static so the lambda can use it without capturing it. It keeps lines from
  // concurrent callers (the simulator and the call-log writer share this sink) from interleaving.
  static QMutex logLock;
  const bool logging = !p.isSet(quiet);
  const auto writeLog = [logOut, logging](const QString &line) {
    if (!logging) return;
    QMutexLocker lock(&logLock);
    std::fprintf(logOut, "%s\n", line.toUtf8().constData());
    std::fflush(logOut);
  };
  sim.setLogSink(writeLog);
  // The password never goes on the command line, where every user can read it.
  std::unique_ptr<CallLogWriter> callLogWriter;
  if (p.isSet(callLog)) {
    qv::db::DbTarget target;
    target.host = p.value(dbHost);
    target.port = databasePort;
    target.database = p.value(dbName);
    target.user = p.value(dbUser);
    // The password comes only from the environment, and an empty value is refused before any
    // connection is tried.
    target.password = qEnvironmentVariable("QV_CTI_DB_PASSWORD");
    if (target.password.isEmpty()) {
      std::fprintf(stderr, "cti_sim: --call-log needs QV_CTI_DB_PASSWORD\n");
      return 2;
    }
    callLogWriter = std::make_unique<CallLogWriter>(target);
    callLogWriter->setLogSink(writeLog);
    // The sink holds a raw pointer to the writer, which is why the sink is cleared before the
    // writer is destroyed at shutdown.
    sim.setCallLogSink([w = callLogWriter.get()](const CallLogEvent &e) { w->write(e); });
  }
  QString error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "cti_sim: %s\n", qPrintable(error));
    return 1;
  }

  QTcpServer control;
  // The control channel listens on the same bind address as the simulator's ports.
  if (!control.listen(QHostAddress(cfg.bindAddress), quint16(ctlPort))) {
    std::fprintf(stderr, "cti_sim: control port %d: %s\n", ctlPort,
                 qPrintable(control.errorString()));
    sim.stop();
    return 1;
  }
  // Capturing `control` and `sim` by reference holds because both live in main until after
  // app.exec returns.
  QObject::connect(&control, &QTcpServer::newConnection, [&] {
    // Every pending connection is taken, since one newConnection signal can stand for several.
    while (QTcpSocket *s = control.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, &sim, writeLog] {
        // Only complete lines are handled; a partial line stays buffered for the next readyRead.
        while (s->canReadLine()) {
          const QString line = QString::fromUtf8(s->readLine()).trimmed();
          // Blank lines get no answer and are not logged.
          if (line.isEmpty()) continue;
          bool quit = false;
          const QString answer = executeControl(sim, line, &quit);
          writeLog(QStringLiteral("CTL << %1 -> %2").arg(line, answer));
          s->write(answer.toUtf8() + '\n');
          s->flush();
          if (quit) {
            // Waiting up to 1 s lets the answer to the quit command reach the peer before the
            // event loop stops.
            s->waitForBytesWritten(1000);
            QCoreApplication::quit();
            return;
          }
        }
        // This check runs after all full lines are consumed, so more than 4096 bytes left over are
        // an unterminated line.
        if (s->bytesAvailable() > 4096) s->abort();  // a line that never ends
      });
    }
  });

  ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sigFd);
  // The socket pair exists before the handlers are installed, so a signal always finds a valid
  // descriptor to write to.
  QSocketNotifier sigNote(g_sigFd[0], QSocketNotifier::Read);
  QObject::connect(&sigNote, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);

  // The ready line goes to stdout and is flushed at once, so a process reading stdout can wait for
  // it, separately from the log.
  std::printf("cti_sim ready: %s control=%d\n", qPrintable(sim.statusText()),
              int(control.serverPort()));
  std::fflush(stdout);
  const int rc = app.exec();
  // Shutdown order: stop the simulator so no new calls are produced, detach the sink, then destroy
  // the writer, and close the log last because the writer may still log.
  sim.stop();
  sim.setCallLogSink(nullptr);
  callLogWriter.reset();  // what is queued is written first
  if (logOut != stderr) std::fclose(logOut);
  return rc;
}
