/*
 * Runs the "demo" and "site" scenarios on top of the phone and queue models. seed logs the
 * configured or default roster in as simulated agents with random starting states, and some of
 * them start on a connected call. tick adds waiting callers, drops those who waited too long and
 * gives the oldest unforced call to the free agent who has been in state 3 longest. Delayed steps
 * go through loop.afterFor with the agent, and state text is sent by marking the site dirty rather
 * than at once.
 */
#include "server/cti_sim/DemoSite.h"

#include <QStringList>

#include "server/cti_sim/EventStreams.h"
#include "server/cti_sim/PhoneModel.h"
#include "server/cti_sim/QueueModel.h"
#include "server/cti_sim/SimLoop.h"

namespace qv::sim {

bool DemoSite::isDemo() const {
  return loop.cfg.scenario == QLatin1String("demo");
}

bool DemoSite::seedsSite() const {
  return isDemo() || loop.cfg.scenario == QLatin1String("site");
}

// Does nothing outside the two scenarios. With no demoAgents the roster is agent03:4003 through
// agent08:4008, since i=3 pads to "03" and is appended to "400". Each entry's first colon field is
// the id and its second is the extension.
void DemoSite::seed() {
  if (!seedsSite()) return;
  const SimConfig &cfg = loop.cfg;
  QStringList roster = cfg.demoAgents;
  if (roster.isEmpty())
    for (int i = 3; i <= 8; ++i)
      roster << QStringLiteral("agent%1:400%2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
  // The seed decides how the site looks at start and how it goes on.
  const int states[] = {3, 3, 3, 4, 4, 11, 12, 15};
  for (const QString &entry : roster) {
    auto a = std::make_shared<Agent>();
    a->key = cfg.demoKey;
    a->id = entry.section(QLatin1Char(':'), 0, 0);
    a->ext = entry.section(QLatin1Char(':'), 1, 1);
    a->simulated = true;
    // The index runs from 0 to 7 over eight slots, so states 3 and 4 come up more often than the
    // others. sinceMs is set back by up to 300 seconds.
    a->state = states[loop.randBetween(0, 7)];
    a->sinceMs = nowMs() - loop.randBetween(0, 300) * 1000;
    // An agent starting in state 4 gets a connected call with a fresh ID and a random caller and
    // number, plus a scheduled hangup. It skips the return-to-3 timer below.
    if (a->state == 4) {
      Call c;
      c.id = phones.newCallId();
      c.ani = demoAni();
      c.dnis = demoService().first;
      c.connected = true;
      a->call = c;
      phones.add(a);
      phones.scheduleSimHangup(*a);
      continue;
    }
    phones.add(a);
    // Any other state besides 3 goes back to 3 after 5 to 30 seconds.
    if (a->state != 3)
      loop.afterFor(a, loop.randBetween(5000, 30000), [this](Agent &x) { phones.setState(x, 3); });
  }
  // One state text covers the whole roster and is sent at the loop's next turn.
  streams.markStateDirty(cfg.demoKey);
}

// Builds "010" followed by two random four-digit parts, e.g. 1234 and 5678 give 01012345678.
QString DemoSite::demoAni() {
  return QStringLiteral("010%1%2")
      .arg(loop.randBetween(1000, 9999))
      .arg(loop.randBetween(1000, 9999));
}

std::pair<QString, QString> DemoSite::demoService() {
  static const QStringList builtin{
      QStringLiteral("0215881001:1001"), QStringLiteral("0215881002:1002"),
      QStringLiteral("0215881003:1003"), QStringLiteral("0215881004:1004"),
      QStringLiteral("0215881005:1005"), QStringLiteral("0215881006:1006")};
  // Configured entries replace the built-in list. An entry without a service part takes the dnis's
  // last four digits, so "0215881003" alone gives service "1003".
  const QStringList &list = loop.cfg.demoDnis.isEmpty() ? builtin : loop.cfg.demoDnis;
  const QString e = list.at(loop.randBetween(0, int(list.size()) - 1));
  const QString dnis = e.section(QLatin1Char(':'), 0, 0);
  const QString svc = e.section(QLatin1Char(':'), 1, 1);
  return {dnis, svc.isEmpty() ? dnis.right(4) : svc};
}

void DemoSite::tick() {
  const QString key = loop.cfg.demoKey;
  auto &q = queue.of(key);
  bool changed = false;
  // A new caller arrives with a 30 in 100 chance per tick while fewer than ten calls wait.
  if (q.size() < 10 && loop.randBetween(0, 99) < 30) {
    QueuedCall c;
    c.callId = phones.newCallId();
    c.ani = demoAni();
    std::tie(c.dnis, c.serviceNo) = demoService();
    c.sinceMs = nowMs();
    // Each simulated colleague is listed for the call at random, and every non-simulated agent of
    // the site always is.
    for (const auto &a : phones.siteAgents(key))
      if (loop.randBetween(0, 1) || !a->simulated) c.agentIds << a->id;
    q << c;
    changed = true;
  }
  // Callers give up after a minute or two.
  for (int i = int(q.size()) - 1; i >= 0; --i)
    if (nowMs() - q.at(i).sinceMs > 60000 + qint64(qHash(q.at(i).callId) % 60000)) {
      // Each call's patience is 60 s plus 0 to 59999 ms taken from the hash of its ID, so it stays
      // fixed for that call. Walking backwards keeps removeAt from skipping entries.
      q.removeAt(i);
      changed = true;
    }
  // The longest-waiting free agent takes the oldest call.
  while (!q.isEmpty()) {
    // Each round takes the free agent (state 3, no call) with the smallest sinceMs and the first
    // call not marked forced. Forced calls are never handed out here.
    AgentPtr best;
    for (const auto &a : phones.siteAgents(key))
      if (a->state == 3 && !a->call && (!best || a->sinceMs < best->sinceMs)) best = a;
    if (!best) break;
    const auto next =
        std::find_if(q.begin(), q.end(), [](const QueuedCall &c) { return !c.forced; });
    if (next == q.end()) break;
    const QueuedCall qc = *next;
    q.erase(next);
    Call c = callFromQueue(qc);
    // The class string is "0" for three of the six draws. waited counts whole seconds, so a call
    // queued 42.7 s ago reports 42.
    static const char *classes[] = {"0", "0", "0", "100", "200", "300"};
    const int waited = int((nowMs() - qc.sinceMs) / 1000);
    c.userData = ringUserData(c.id, c.ani, c.dnis, c.serviceNo, waited,
                              QString::fromLatin1(classes[loop.randBetween(0, 5)]));
    // ringAgent moves the agent to state 7, so the next round picks a different agent.
    phones.ringAgent(best, c);
    changed = true;
  }
  // Colleagues take breaks now and then.
  for (const auto &a : phones.siteAgents(key)) {
    // Each free simulated colleague has a 15 in 1000 chance per tick of going to one of states 11
    // to 14, and returns to 3 after 20 to 90 seconds.
    if (!a->simulated || a->state != 3 || loop.randBetween(0, 999) >= 15) continue;
    const int br[] = {11, 12, 13, 14};
    phones.setState(*a, br[loop.randBetween(0, 3)]);
    loop.afterFor(a, loop.randBetween(20000, 90000), [this](Agent &x) { phones.setState(x, 3); });
  }
  // Breaks alone do not republish the queue; setState already marks the state text.
  if (changed) queue.publish(key);
}

}  // namespace qv::sim
