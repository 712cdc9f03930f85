/*
 * Opens the console's call history in one of two ways: as a separate window made once and reused,
 * or as the in-form page control toggled open and shut. It also forwards the settings and
 * call-server entries to openers set from outside. connect stores a factory that builds each
 * view's links from the call controls, request client and login sequence, so those objects must
 * outlive this one. The strip's buttons use m_context as receiver, so their connections end with
 * this object.
 */
#include "console/ConsoleAux.h"

#include <QDateTime>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "common/Clock.h"
#include "console/CallControls.h"
#include "console/ConsoleDial.h"
#include "console/CtiRequestClient.h"
#include "console/LoginSequence.h"
#include "console/PartnerLinks.h"
#include "console/StripView.h"

namespace qv {

ConsoleAux::ConsoleAux(ConsoleState &state, QTabWidget *panel2, std::function<QWidget *()> owner,
                       std::function<void(const QString &)> log)
    : m_state(state),
      m_panel2(panel2),
      m_owner(std::move(owner)),
      m_log(std::move(log)),
      m_context(std::make_unique<QObject>()) {}

void ConsoleAux::connect(StripView &v, CallControls &calls, CtiRequestClient &cti,
                         LoginSequence &login, PartnerLinks &partners, ConsoleDial &dial,
                         QTimer *autoWait) {
  CallControls *controls = &calls;
  CtiRequestClient *client = &cti;
  LoginSequence *seq = &login;
  // This factory is called for each set of views made, and each set gets its own HistoryLinks. The
  // lambdas hold the given pointers, including the timer, as raw pointers.
  m_links = [this, controls, client, seq, autoWait] {
    HistoryLinks l;
    l.state = &m_state;
    l.dataModule = &seq->dataModule();
    l.stopAutoWait = [autoWait] { autoWait->stop(); };
    l.makeCall = [controls](const QString &shown, int mode) {
      controls->Agent_MakeCall_MV36(shown, mode);
    };
    l.setDialValues = [controls](const DialValues &dial) { controls->setDialValues(dial); };
    l.playRecord = [client](const QString &agent, const QString &exten, const QString &callNo) {
      return client->MQ_Play_RecordFile(agent, exten, callNo);
    };
    l.stopRecord = [client](const QString &agent, const QString &exten) {
      return client->Get_Play_RecordFile_Stop(agent, exten);
    };
    l.log = m_log;
    return l;
  };
  m_setModeText = [controls](const QString &mode) { controls->setModeText(mode); };
  PartnerLinks *links = &partners;
  m_openCallServer = [links] { links->pmCallServerClick(); };
  dial.setHistoryOpen([this] { return panelOpen(); });
  QObject::connect(v.bCallLog_Viewer, &QPushButton::clicked, m_context.get(),
                   [this] { bCallLog_ViewerClick(); });
  QObject::connect(v.bSetting, &QPushButton::clicked, m_context.get(), [this] { bSettingClick(); });
}

ConsoleAux::~ConsoleAux() {
  // The window's views call back into the console: they go with it.
  delete m_mainLog.data();
}

void ConsoleAux::bCallLog_ViewerClick() {
  // In separate mode the in-form panel is hidden and marked shut, so it does not stay open beside
  // the window.
  if (m_state.settings.callLogSeparate) {
    if (m_panel2) m_panel2->hide();
    m_panelOpen = false;
    // m_mainLog is a QPointer, so a window deleted elsewhere is made again here.
    if (!m_mainLog) m_mainLog = new TfrmMainLog_MV36(m_links(), m_owner ? m_owner() : nullptr);
    if (m_mainLog->isMinimized())
      m_mainLog->showNormal();
    else
      m_mainLog->show();
    m_mainLog->raise();
    m_mainLog->activateWindow();
    return;
  }
  if (!m_panel2) return;
  // A second click shuts the panel and clears the mode text that was set when it opened.
  if (m_panelOpen) {
    m_panel2->hide();
    m_panelOpen = false;
    if (m_setModeText) m_setModeText({});
    return;
  }
  // The views of the in-form page control are made the first time it opens.
  if (!m_panelViews.exist() && m_panel2->count() >= 3) {
    const char *names[] = {"tabsheet_CallLog", "tabsheet_CustomerLog", "tabsheet_MissCallLog"};
    for (int i = 0; i < 3; ++i) m_panel2->widget(i)->setObjectName(QString::fromLatin1(names[i]));
    m_panelViews =
        dockHistoryViews(m_panel2->widget(0), m_panel2->widget(1), m_panel2->widget(2), m_links());
  }
  const QDateTime now = Clock::now();
  // Every opening resets the period to the last day. Opened at 10:00, the period runs from 10:00
  // the day before until now.
  m_panelViews.setPeriod(now.addDays(-1), now);
  m_panel2->show();
  m_panel2->raise();
  m_panelOpen = true;
  if (m_setModeText) m_setModeText(MODE_MAKE_CALL);
}

void ConsoleAux::bSettingClick() {
  if (m_openSettings)
    m_openSettings();
  else if (m_log)
    m_log(QStringLiteral("[설정] 설정 창이 없습니다"));
}

void ConsoleAux::pmCallServerClick() {
  if (m_openCallServer)
    m_openCallServer();
  else if (m_log)
    m_log(QStringLiteral("[콜서버] 콜서버 창이 없습니다"));
}

}  // namespace qv
