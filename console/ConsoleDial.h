#pragma once
// The console's dial windows: the outbound dial dialog (created for each use,
// modal), the two dial information windows (created once, reused) and the
// extension dial tree. It opens them for the call controls and tells the
// hotkeys whether the dial dialog is open.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"
#include "dialogs/uDialInfo.h"
#include "dialogs/uDialInfo_2.h"
#include "dialogs/uMakeCall.h"
#include "platform/messages.h"
#include "views/uExtension_MakeCall.h"

namespace qv {

class TdmMySql_MV36;
class CtiRequestClient;
class CallControls;
class EventDispatch;

class ConsoleDial {
 public:
  struct Links {
    std::function<void(const QString &)> log;     // ShowListBox
    std::function<TdmMySql_MV36 *()> dataModule;  // the console's data module
    std::function<QRect()> consoleGeometry;       // the console window on the screen
    std::function<bool()> historyOpen;            // the console's call-history panel is open
    std::function<QString()> textUnderPointer;    // empty: the platform's own
    // The strip's redial: the console's caller-ID and make-call commands.
    std::function<void(const QString &number, const QString &cid)> placeCall;
    std::function<CtiRequestClient *()> cti;  // the console's request client
    // The call controls' mode text, which the dial dialogs clear at close.
    std::function<void(const QString &)> setModeText;
    // The call controls' dial values and caller ID last tried, which the
    // dial windows hand over.
    std::function<void(const DialValues &)> setDialValues;
    std::function<void(const QString &)> setLastTryCid;
    // The dispatch's agent-list flag, which the extension tree clears before
    // its request.
    std::function<void()> expectAgentList;
    std::function<void()> beginClose;  // the login sequence's closing flag
  };

  ConsoleDial(ConsoleState &state, QWidget *owner, Links links);
  ~ConsoleDial();
  ConsoleDial(const ConsoleDial &) = delete;
  ConsoleDial &operator=(const ConsoleDial &) = delete;

  // The call controls open the dial windows and keep what they leave; the
  // dispatch asks whether the dial dialog is open, hands it the hotkey's
  // message and waits for the extension tree's agent list; the strip's
  // redial and the extension tree send through the request client.
  void connect(CallControls &calls, EventDispatch &d, CtiRequestClient &cti);
  // Whether the console's call-history panel is open (its owner tells).
  void setHistoryOpen(std::function<bool()> open) { m_links.historyOpen = std::move(open); }

  // The outbound dial dialog, modal, its caller ID preset; true when the
  // agent dialled (the dial values are set then).
  bool dialDialog(const QString &presetCid);
  bool dialDialogOpen() const { return !m_makeCall.isNull(); }
  // A message to the open dial dialog (101424: take a number again).
  void sendToDialDialog(unsigned msg);
  TfrmMakeCall_MV36 *makeCallDialog() const { return m_makeCall.data(); }

  // The dial information window after a dial: the compact one while the
  // call-history panel is open, the strip otherwise; each created once.
  void showDialInfo(const QString &caption, const QString &number, const QString &cid);
  // Closes (hides) both, if they exist.
  void closeDialInfo();
  TfrmDialInfo_MV36 *dialInfo() const { return m_dialInfo.data(); }
  TfrmDialInfo_2_MV36 *dialInfo2() const { return m_dialInfo2.data(); }

  // The extension dial tree, modal; true when the agent dialled.
  bool extensionTree();
  TfrmExtension_MakeCall_MV36 *extensionDialog() const { return m_extension.data(); }

 private:
  ConsoleState &m_state;
  QPointer<QWidget> m_owner;
  Links m_links;
  QPointer<TfrmMakeCall_MV36> m_makeCall;
  QPointer<TfrmDialInfo_MV36> m_dialInfo;
  QPointer<TfrmDialInfo_2_MV36> m_dialInfo2;
  QPointer<TfrmExtension_MakeCall_MV36> m_extension;
};

}  // namespace qv
