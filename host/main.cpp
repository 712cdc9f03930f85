// quorvane_host: what a CRM host or a control test container does with the
// control, driven from its window or from the command line.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "control/Quorvane_OCX_TLB.h"
#include "host/HostWindow.h"
#include "host/LoginArgument.h"
#include "host/web/PairingsPanel.h"
#include "host/web/WebBridge.h"

namespace {

const char *USAGE =
    "usage: quorvane_host [options]\n"
    "Actions run in the order given, each after the one before has returned:\n"
    "  --register / --unregister   call the library's DllRegisterServer / DllUnregisterServer\n"
    "  --init                      Agent_Init\n"
    "  --login ID,PWD,EXT,SERVER,CODE\n"
    "                              PWD \"-\": read one line from standard input; PWD empty:\n"
    "                              the environment variable QV_LOGIN_PWD. A password written\n"
    "                              here is visible to every user of the machine.\n"
    "  --make-call NUMBER,CID\n"
    "  --logout\n"
    "  --wait MS                   let the event loop run MS milliseconds\n"
    "  --screenshot FILE           save a picture of the control as it is\n"
    "  --screen-shot FILE          save a picture of the whole screen, popups and all\n"
    "Settings:\n"
    "  --library PATH              library to (un)register (default: the control installed\n"
    "                              beside this program)\n"
    "  --events FILE               append every event and method result to FILE\n"
    "  --quit-after MS             quit MS milliseconds after the last action\n"
    "Web pages:\n"
    "  --web-bridge                serve the control to web pages on 127.0.0.1 (WebSocket;\n"
    "                              the demo page at http://127.0.0.1:PORT/)\n"
    "  --web-port P                its port (default: setting Port, else 29187; 0 = any free)\n"
    "  --web-origins LIST          allowed page Origins, blank or comma separated (default:\n"
    "                              setting AllowedOrigins; the demo page is always allowed)\n";

// One requested action: arg is the raw option value, and login is filled only for --login.
struct Action {
  QString name;
  QString arg;
  qv::host::LoginArgument login;  // --login, its password already resolved
};

// Runs the queued actions one per timer turn, each after the previous call has returned, so events
// it raises are processed in between; a failure makes the exit code 1 but does not stop the
// actions after it.
class Runner : public QObject {
 public:
  Runner(qv::host::HostWindow &w, QList<Action> actions, QString library, int quitAfter)
      : m_w(w),
        m_actions(std::move(actions)),
        m_library(std::move(library)),
        m_quitAfter(quitAfter) {}

  void start() {
    QTimer::singleShot(0, this, [this] { next(); });
  }
  int exitCode() const { return m_failed ? 1 : 0; }

 private:
  // With no action left, finish either keeps the window open or schedules the quit.
  void next() {
    if (m_actions.isEmpty()) {
      finish();
      return;
    }
    const Action a = m_actions.takeFirst();
    int delay = 0;
    if (a.name == QLatin1String("--register") || a.name == QLatin1String("--unregister")) {
      if (qv::com::FAILED(m_w.registerLibrary(m_library, a.name == QLatin1String("--register"))))
        m_failed = true;
    } else if (a.name == QLatin1String("--init")) {
      if (qv::com::FAILED(m_w.agentInit())) m_failed = true;
    } else if (a.name == QLatin1String("--login")) {
      const qv::host::LoginArgument &l = a.login;
      // Only a failed call counts as failure here: agentLogin gives nullopt then, while any
      // nResult, zero or not, passes.
      if (!m_w.agentLogin(l.id, l.pwd, l.ext, l.server, l.code)) m_failed = true;
    } else if (a.name == QLatin1String("--make-call")) {
      // Only the first comma splits: "123,45,6" gives NUMBER "123" and CID "45,6"; without a comma
      // CID is empty.
      const qsizetype comma = a.arg.indexOf(QLatin1Char(','));
      const QString number = comma < 0 ? a.arg : a.arg.left(comma);
      const QString cid = comma < 0 ? QString() : a.arg.mid(comma + 1);
      if (!m_w.makeCall(number, cid)) m_failed = true;
    } else if (a.name == QLatin1String("--logout")) {
      if (!m_w.agentLogout()) m_failed = true;
    } else if (a.name == QLatin1String("--wait")) {
      // --wait only delays the next action; its value was checked as a non-negative number while
      // parsing.
      delay = a.arg.toInt();
    } else if (a.name == QLatin1String("--screenshot")) {
      if (!m_w.screenshot(a.arg)) m_failed = true;
    } else if (a.name == QLatin1String("--screen-shot")) {
      if (!m_w.screenShot(a.arg)) m_failed = true;
    }
    // Zero delay still goes through the event loop, so pending events are handled before the next
    // action starts.
    QTimer::singleShot(delay, this, [this] { next(); });
  }

  void finish() {
    // An interactive session still gets its control.
    m_w.ensureControl();
    // quitAfter stays -1 without --quit-after, and the program then runs until its window is
    // closed.
    if (m_quitAfter >= 0) QTimer::singleShot(m_quitAfter, qApp, [] { QCoreApplication::quit(); });
  }

  qv::host::HostWindow &m_w;
  QList<Action> m_actions;
  QString m_library;
  int m_quitAfter;
  bool m_failed = false;
};

// Options that take a value, as --opt=value or as the next argument; of the actions, only
// --register, --unregister, --init and --logout take none.
bool takesValue(const QString &opt) {
  static const QStringList withValue = {"--login",       "--make-call", "--wait",     "--screenshot",
                                        "--screen-shot", "--library",   "--events",   "--quit-after",
                                        "--web-port",    "--web-origins"};
  return withValue.contains(opt);
}

// Actions are queued in command-line order for Runner; every other known option is a setting
// applied before the window shows.
bool isAction(const QString &opt) {
  static const QStringList actions = {"--register", "--unregister", "--init",
                                      "--login",    "--make-call",  "--logout",
                                      "--wait",     "--screenshot", "--screen-shot"};
  return actions.contains(opt);
}

// The control as installed relative to this program: the package's private
// library folder, else the build tree's lib/.
QString defaultLibrary() {
  const QDir here(QCoreApplication::applicationDirPath());
  const QString installed =
      here.absoluteFilePath(QStringLiteral("../" QV_PRIVLIBDIR "/libdQuorvane_OCX.so"));
  if (QFileInfo::exists(installed)) return installed;
  return here.absoluteFilePath(QStringLiteral("../lib/libdQuorvane_OCX.so"));
}

// A user's first start registers the control for that user; so does a start
// after the registered file went away (a package moved or removed it).
bool needsRegistration() {
  // An empty path means the class was never registered for this user.
  const QString path = qv::com::InprocServer::registeredPath(qv::CLASS_axQuorvane_Main);
  return path.isEmpty() || !QFileInfo::exists(path);
}

// Accepts only integers that parse and are not negative: "250" passes, "-1", "1.5" and "abc" fail;
// ok is needed because "abc" converts to 0.
bool isNumber(const QString &s) {
  bool ok = false;
  return s.toInt(&ok) >= 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("quorvane_host"));

  QList<Action> actions;
  QString library = defaultLibrary();
  QString eventsFile;
  int quitAfter = -1;
  bool webBridge = false;
  int webPort = -1;
  std::optional<QStringList> webOrigins;
  // Read once and kept from the programs the control may start.
  const QString envPassword = qEnvironmentVariable("QV_LOGIN_PWD");
  qunsetenv("QV_LOGIN_PWD");

  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    QString opt = args[i];
    QString value;
    bool hasValue = false;
    // Splits at the first '=', so "--events=a=b" names the file "a=b"; eq > 0 keeps a bare "="
    // from splitting.
    if (const qsizetype eq = opt.indexOf(QLatin1Char('=')); opt.startsWith("--") && eq > 0) {
      value = opt.mid(eq + 1);
      opt = opt.left(eq);
      hasValue = true;
    }
    if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (opt == QLatin1String("--web-bridge")) {
      webBridge = true;
      continue;
    }
    // --web-bridge and help are the only options outside both lists; anything else ends the
    // program with code 2.
    if (!isAction(opt) && !takesValue(opt)) {
      std::fprintf(stderr, "unknown option %s\n%s", qPrintable(opt), USAGE);
      return 2;
    }
    if (takesValue(opt) && !hasValue) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "%s needs a value\n", qPrintable(opt));
        return 2;
      }
      // The next argument is taken as the value even when it starts with "--".
      value = args[++i];
    }
    // Checked here so that Runner and the quit timer can convert with toInt without further
    // checks.
    if ((opt == QLatin1String("--wait") || opt == QLatin1String("--quit-after")) &&
        !isNumber(value)) {
      std::fprintf(stderr, "%s needs a number of milliseconds\n", qPrintable(opt));
      return 2;
    }
    if (opt == QLatin1String("--library"))
      library = value;
    else if (opt == QLatin1String("--events"))
      eventsFile = value;
    else if (opt == QLatin1String("--quit-after"))
      quitAfter = value.toInt();
    else if (opt == QLatin1String("--web-port")) {
      bool ok = false;
      webPort = value.toInt(&ok);
      if (!ok || webPort < 0 || webPort > 65535) {
        std::fputs("--web-port needs a port number\n", stderr);
        return 2;
      }
    } else if (opt == QLatin1String("--web-origins"))
      webOrigins = value.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    else if (opt == QLatin1String("--login")) {
      // Standard input is read here, before any window shows.
      const auto login =
          qv::host::parseLoginArgument(value, qv::host::readPasswordLine, envPassword);
      if (!login) {
        std::fputs("--login: no password line on standard input\n", stderr);
        return 2;
      }
      // The resolved login is stored with the action, so the password is read only once, even
      // before a --register that comes earlier.
      actions.append({opt, value, *login});
    } else {
      actions.append({opt, value, {}});
    }
  }

  // An explicit --register or --unregister suppresses the automatic registration, which otherwise
  // runs before every other action.
  const bool registrationAsked = std::any_of(actions.begin(), actions.end(), [](const Action &a) {
    return a.name == QLatin1String("--register") || a.name == QLatin1String("--unregister");
  });
  if (!registrationAsked && needsRegistration()) actions.prepend({QStringLiteral("--register"), {}, {}});

  qv::host::HostWindow w;
  // Opened before any action runs, so the first method result is already written to the file.
  if (!eventsFile.isEmpty() && !w.setEventsFile(eventsFile)) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(eventsFile));
    return 2;
  }
  std::unique_ptr<qv::host::WebBridge> bridge;
  if (webBridge) {
    // The bridge asks the window for the control on each request, which creates it on first use
    // from a page as well.
    bridge = std::make_unique<qv::host::WebBridge>([&w] { return w.control(); });
    bridge->setAllowedOrigins(webOrigins ? *webOrigins : qv::host::webBridgeAllowedOrigins());
    QObject::connect(bridge.get(), &qv::host::WebBridge::logLine, &w,
                     &qv::host::HostWindow::record);
    // Every control event is handed to the bridge, which forwards only its relayed range and only
    // to paired pages.
    w.setEventListener([b = bridge.get()](qv::com::DISPID id, const qv::com::DispParams &p) {
      b->relayEvent(id, p);
    });
    auto *panel = new qv::host::PairingsPanel;
    w.addPanel(panel);
    QObject::connect(bridge.get(), &qv::host::WebBridge::pairingsChanged, panel,
                     &qv::host::PairingsPanel::reload);
    // A revocation in the panel closes the open connections of that Origin; a stored pairing
    // change reloads the list.
    QObject::connect(panel, &qv::host::PairingsPanel::revoked, bridge.get(),
                     &qv::host::WebBridge::disconnectOrigin);
    QString error;
    // --web-port wins, and with 0 the system picks a port that bridge->port() then reports;
    // otherwise the per-user setting or the default applies.
    const quint16 port = webPort >= 0 ? quint16(webPort) : qv::host::webBridgePort();
    if (!bridge->listen(port, &error)) {
      std::fprintf(stderr, "web bridge: cannot listen on 127.0.0.1:%u: %s\n", port,
                   qPrintable(error));
      return 2;
    }
    std::printf("web bridge: ws://127.0.0.1:%u/ demo page http://127.0.0.1:%u/\n", bridge->port(),
                bridge->port());
    std::fflush(stdout);
  }
  w.show();
  // The Runner is started only after the bridge listens, so a failed listen exits before any
  // action runs.
  Runner runner(w, actions, library, quitAfter);
  runner.start();
  const int rc = app.exec();
  // bridge is declared after w and is destroyed first; clearing the listener keeps events raised
  // while the window is torn down from reaching it.
  w.setEventListener({});
  // A nonzero code from the event loop takes precedence; otherwise 1 when any action failed.
  return rc != 0 ? rc : runner.exitCode();
}
