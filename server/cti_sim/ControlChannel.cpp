/*
 * Parses and runs the control channel's text commands against a CtiSimulator. executeControl
 * splits the line on whitespace, turns each "" into an empty field and lower-cases the command
 * word. It then picks the command by name and argument count and calls one public simulator
 * method, answering "OK" with an optional result or "ERR" with a usage hint. Anything unmatched
 * gets a generic error. Queue commands go through queueCommand, which first picks the key they act
 * on.
 */
#include "server/cti_sim/ControlChannel.h"

#include <QRegularExpression>

#include "server/cti_sim/CtiSimulator.h"

namespace qv::sim {

namespace {

QString ok(const QString &s = {}) {
  // An empty result gives a bare "OK"; otherwise "OK " is followed by the text.
  return s.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + s;
}
QString err(const QString &s) {
  return QStringLiteral("ERR ") + s;
}

std::optional<bool> onOff(const QString &s) {
  // The match ignores case, so "ON" and "Off" pass. Anything else yields no value, and the callers
  // answer ERR.
  if (s.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) return true;
  if (s.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

std::optional<int> number(const QString &s) {
  bool okNum = false;
  // toInt reports failure through okNum, so "0" is a valid 0, while "12ms" or "x" yield no value.
  const int v = s.toInt(&okNum);
  return okNum ? std::optional<int>(v) : std::nullopt;
}

// Site of queue commands: "key=X" when given, else the first logged-in
// agent's, else the demo site's.
QString queueKey(CtiSimulator &sim, QStringList &args) {
  // The key= word is consumed, so the subcommand and its arguments start at index 0 again.
  if (!args.isEmpty() && args.first().startsWith(QLatin1String("key=")))
    return args.takeFirst().mid(4);
  // Simulated agents are skipped. The first non-simulated agent in agents() order gives the key.
  for (const AgentInfo &a : sim.agents())
    if (!a.simulated) return a.key;
  return sim.config().demoKey;
}

QString queueCommand(CtiSimulator &sim, QStringList args) {
  const QString key = queueKey(sim, args);
  const QString sub = args.value(0).toLower();
  if (sub == QLatin1String("add") && args.size() >= 3) {
    QueuedCall c;
    c.ani = args.at(1);
    c.dnis = args.at(2);
    // The service number defaults to the DNIS's last four characters. Example: "queue add 0301111
    // 05551234" queues a call with service 1234 and no agent IDs.
    c.serviceNo = args.size() > 3 ? args.at(3) : c.dnis.right(4);
    // Agent IDs are separated by '|', and empty parts are dropped.
    if (args.size() > 4) c.agentIds = args.at(4).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // addQueuedCall reads, appends and writes back the queue. The reply then reads its size again.
    sim.addQueuedCall(key, c);
    return ok(QStringLiteral("queued=%1").arg(sim.queue(key).size()));
  }
  if (sub == QLatin1String("remove") && args.size() == 2) {
    // Removal works on a copy. Every call from that ANI goes, and the queue is written back only
    // if at least one matched.
    QList<QueuedCall> q = sim.queue(key);
    const qsizetype before = q.size();
    q.removeIf([&](const QueuedCall &c) { return c.ani == args.at(1); });
    if (q.size() == before) return err(QStringLiteral("no queued call from ") + args.at(1));
    sim.setQueue(key, q);
    return ok(QStringLiteral("queued=%1").arg(q.size()));
  }
  if (sub == QLatin1String("clear") && args.size() == 1) {
    sim.setQueue(key, {});
    return ok(QStringLiteral("queued=0"));
  }
  if (sub == QLatin1String("list") && args.size() == 1) {
    QStringList parts;
    for (const QueuedCall &c : sim.queue(key))
      parts << QStringLiteral("%1>%2(%3)").arg(c.ani, c.dnis, c.serviceNo);
    return ok(QStringLiteral("key=%1 queued=%2 %3")
                  .arg(key)
                  .arg(parts.size())
                  .arg(parts.join(QLatin1Char(' ')))
                  .trimmed());
  }
  if (sub == QLatin1String("interval") && args.size() == 2) {
    const auto ms = number(args.at(1));
    // Zero is accepted; negative or non-numeric values are refused.
    if (!ms || *ms < 0) return err(QStringLiteral("interval needs milliseconds"));
    sim.setQueueInterval(*ms);
    return ok();
  }
  return err(QStringLiteral(
      "usage: queue [key=K] add ANI DNIS [SVC] [ID|ID] | remove ANI | clear | list | interval MS"));
}

}  // namespace

QString controlHelp() {
  return QStringLiteral(
      "status | agents | ring EXT ANI DNIS [USERDATA] | hangup EXT | answer EXT | state EXT CODE | "
      "event EXT CODE [FIELD...] | queue [key=K] add ANI DNIS [SVC] [ID|ID] | queue remove ANI | "
      "queue clear | queue list | queue interval MS | silence on|off | agent-list-reply on|off | "
      "drop-replies PORT on|off | "
      "delay-replies MS | settle MS | brackets on|off | end-events 4|6|both | ring-timeout MS | "
      "login-result CODE | logout-result CODE | command-result COMMAND|all CODE | "
      "command-result off | push-dial EXT NUMBER [CID] | push-raw FIELD... | "
      "restart | quit; \"\" stands for an empty field");
}

QString executeControl(CtiSimulator &sim, const QString &line, bool *quit) {
  // The pattern is static, so it is compiled once.
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  QStringList args = line.trimmed().split(ws, Qt::SkipEmptyParts);
  if (args.isEmpty()) return err(QStringLiteral("empty command"));
  // "" stands for an empty field (a withheld caller, an empty event field).
  for (QString &a : args)
    if (a == QLatin1String("\"\"")) a.clear();
  const QString cmd = args.takeFirst().toLower();
  // n counts the words after the command. Most commands need an exact count, so "status x" falls
  // to the generic error, while help accepts any.
  const int n = int(args.size());

  if (cmd == QLatin1String("help")) return ok(controlHelp());
  if (cmd == QLatin1String("status") && n == 0) return ok(sim.statusText());
  if (cmd == QLatin1String("quit") && n == 0) {
    // With a null quit, the command still answers "OK bye" and nothing else happens.
    if (quit) *quit = true;
    return ok(QStringLiteral("bye"));
  }
  if (cmd == QLatin1String("agents") && n == 0) {
    QStringList parts;
    for (const AgentInfo &a : sim.agents())
      parts << QStringLiteral("%1/%2/%3/%4%5")
                   .arg(a.key, a.agentId, a.exten)
                   .arg(a.state)
                   .arg(a.simulated ? QStringLiteral("/sim")
                                    : QStringLiteral("/port=") + QString::number(a.eventPort));
    return ok(parts.join(QLatin1Char(' ')));
  }
  if (cmd == QLatin1String("ring") && (n == 3 || n == 4)) {
    QString why;
    const QString id = sim.ring(args.at(0), args.at(1), args.at(2), args.value(3), &why);
    // ring returns an empty id on failure and fills why. The optional fourth word becomes user
    // data.
    return id.isEmpty() ? err(why) : ok(id);
  }
  if (cmd == QLatin1String("hangup") && n == 1)
    return sim.hangup(args.at(0)) ? ok() : err(QStringLiteral("no call on ") + args.at(0));
  if (cmd == QLatin1String("answer") && n == 1)
    return sim.answer(args.at(0)) ? ok() : err(QStringLiteral("nothing ringing on ") + args.at(0));
  if (cmd == QLatin1String("state") && n == 2) {
    const auto st = number(args.at(1));
    if (!st) return err(QStringLiteral("state needs a number"));
    return sim.setAgentState(args.at(0), *st) ? ok()
                                              : err(QStringLiteral("no agent on ") + args.at(0));
  }
  if (cmd == QLatin1String("event") && n >= 2) {
    const auto code = number(args.at(1));
    if (!code) return err(QStringLiteral("event needs a code"));
    // The fields after the code pass as they are, with "" already turned into empty fields.
    return sim.sendAgentEvent(args.at(0), *code, args.mid(2))
               ? ok()
               : err(QStringLiteral("no agent on ") + args.at(0));
  }
  if (cmd == QLatin1String("queue")) return queueCommand(sim, args);
  if ((cmd == QLatin1String("silence") || cmd == QLatin1String("brackets") ||
       cmd == QLatin1String("agent-list-reply")) &&
      n == 1) {
    // The three on/off switches share this parsing. A bad value names the command in the error.
    const auto v = onOff(args.at(0));
    if (!v) return err(cmd + QStringLiteral(" on|off"));
    if (cmd == QLatin1String("silence"))
      sim.silence(*v);
    else if (cmd == QLatin1String("brackets"))
      sim.setBrackets(*v);
    else
      sim.setAgentListInReply(*v);
    return ok();
  }
  if (cmd == QLatin1String("drop-replies") && n == 2) {
    const auto port = number(args.at(0));
    const auto v = onOff(args.at(1));
    if (!port || !v) return err(QStringLiteral("drop-replies PORT on|off"));
    // dropReplies refuses a port that is not a bound request port.
    return sim.dropReplies(*port, *v) ? ok()
                                      : err(QStringLiteral("not a request port: ") + args.at(0));
  }
  if ((cmd == QLatin1String("delay-replies") || cmd == QLatin1String("settle") ||
       cmd == QLatin1String("ring-timeout")) &&
      n == 1) {
    const auto ms = number(args.at(0));
    // Negatives are refused here, and the simulator's setters also clamp them to 0.
    if (!ms || *ms < 0) return err(cmd + QStringLiteral(" needs milliseconds"));
    if (cmd == QLatin1String("delay-replies"))
      sim.delayReplies(*ms);
    else if (cmd == QLatin1String("settle"))
      sim.setSettleDelay(*ms);
    else
      sim.setRingTimeout(*ms);
    return ok();
  }
  if (cmd == QLatin1String("end-events") && n == 1) {
    const QString v = args.at(0).toLower();
    // The short and full forms are accepted: "4" or "30004", "6" or "30006".
    if (v == QLatin1String("4") || v == QLatin1String("30004"))
      sim.setEndEvents(EndEvents::Only30004);
    else if (v == QLatin1String("6") || v == QLatin1String("30006"))
      sim.setEndEvents(EndEvents::Only30006);
    else if (v == QLatin1String("both"))
      sim.setEndEvents(EndEvents::Both);
    else
      return err(QStringLiteral("end-events 4|6|both"));
    return ok();
  }
  if ((cmd == QLatin1String("login-result") || cmd == QLatin1String("logout-result")) && n == 1) {
    const auto code = number(args.at(0));
    // Any integer is stored as given.
    if (!code) return err(cmd + QStringLiteral(" needs a code (0 = normal)"));
    if (cmd == QLatin1String("login-result"))
      sim.setLoginResult(*code);
    else
      sim.setLogoutResult(*code);
    return ok();
  }
  if (cmd == QLatin1String("command-result")) {
    if (n == 1 && args.at(0).compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
      sim.clearCommandResults();
      return ok();
    }
    // A code is read only in the two-word form; other counts fall to the usage error.
    const auto code = n == 2 ? number(args.at(1)) : std::nullopt;
    std::optional<int> command;
    if (n == 2) {
      // "all" maps to 0, the code that dispatch applies to every command except login and logout.
      if (args.at(0).compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) command = 0;
      // A command matches by number or by name, ignoring case. The scan has no break, so a later
      // match replaces an earlier one.
      for (const CommandInfo &c : commandTable())
        if (args.at(0) == QString::number(c.code) ||
            args.at(0).compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
          command = c.code;
      // Login and logout are refused here because dispatch never consults forced results for them.
      if (command && (*command == cti::LOGIN || *command == cti::LOGOUT)) command.reset();
    }
    if (!command || !code)
      return err(QStringLiteral(
          "usage: command-result COMMAND|all CODE (0 = normal) | command-result off; "
          "login and logout have login-result and logout-result"));
    // setCommandResult erases the entry when the code is 0 instead of storing it.
    sim.setCommandResult(*command, *code);
    return ok();
  }
  if (cmd == QLatin1String("push-dial") && (n == 2 || n == 3))
    return ok(QStringLiteral("sent=%1").arg(sim.pushDial(args.at(0), args.at(1), args.value(2))));
  if (cmd == QLatin1String("push-raw") && n >= 1)
    return ok(QStringLiteral("sent=%1").arg(sim.pushRaw(args)));
  if (cmd == QLatin1String("restart") && n == 0) {
    // The reset runs on the loop thread: agents, queues, timers and telephony clients are cleared
    // and the site is seeded again.
    sim.restart();
    return ok();
  }
  return err(QStringLiteral("unknown or malformed command; try help"));
}

}  // namespace qv::sim
