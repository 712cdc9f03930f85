#pragma once
// The container window: finds the control by its class ID, embeds it,
// connects its events, and offers its four methods as fields and buttons.
#include <QFile>
#include <QMainWindow>
#include <QStringList>
#include <functional>

#include "platform/com/client.h"

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace qv::host {

class HostWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit HostWindow(QWidget *parent = nullptr);
  ~HostWindow() override;

  // Every event and method call is also appended to this file.
  bool setEventsFile(const QString &path);

  // Registration through the library's own exports.
  com::HRESULT registerLibrary(const QString &libraryPath, bool install);

  // Creates and embeds the control when there is none yet; false (and a line
  // in the pane) when it is not registered or cannot be created.
  bool ensureControl();
  QWidget *controlWidget() const { return m_controlWidget; }

  // The methods; each records one line with its result. The return value is
  // nResult, or nullopt when the call itself failed.
  com::HRESULT agentInit();
  std::optional<int> agentLogin(const QString &id, const QString &pwd, const QString &ext,
                                const QString &server, const QString &code);
  std::optional<int> agentLogout();
  std::optional<int> makeCall(const QString &number, const QString &cid);

  bool screenshot(const QString &path);
  // The whole screen, popups and all, as the agent sees it; the control's
  // picture where the platform has no screen to grab.
  bool screenShot(const QString &path);
  void record(const QString &text);

  // The control (created on first use); null when it cannot be created.
  com::IDispatch *control() { return ensureControl() ? m_control.get() : nullptr; }
  // Also called with every event of the control (after it is recorded).
  void setEventListener(std::function<void(com::DISPID, const com::DispParams &)> listener) {
    m_listener = std::move(listener);
  }
  // A panel beside the methods and events (the web bridge's pairings).
  void addPanel(QWidget *panel);

 private:
  std::optional<int> callWithResult(const QString &name, com::DISPID id, com::DispParams params);
  void onEvent(com::DISPID id, com::DispParams &params);

  com::ComPtr<com::IDispatch> m_control;
  com::ComPtr<com::EventSink> m_sink;
  uint32_t m_cookie = 0;
  QWidget *m_controlWidget = nullptr;
  QVBoxLayout *m_controlArea = nullptr;
  QHBoxLayout *m_lowerRow = nullptr;
  std::function<void(com::DISPID, const com::DispParams &)> m_listener;
  QPlainTextEdit *m_events = nullptr;
  QFile m_eventsFile;
  QLineEdit *eID, *ePWD, *eEXT, *eSERVER, *eCODE, *eNumber, *eCID;
};

}  // namespace qv::host
