#pragma once
// TfrmTelServer_MV36: the meeting point with the partner call-server programs
// on this PC. A TCP server takes their 77-byte requests and answers them (all
// connections on one worker thread's event loop, at most one per slot); the console's new-call packets leave as
// UDP datagrams to the flavour's local port. The window shows the partner
// companies with their connection state and a log page.
//
// The server listens on the loopback address only: the partners run on the
// same PC, and a request can make the agent dial or hang up.
#include <QMutex>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "common/uGlobal.h"
#include "common/uRecords.h"
#include "platform/messages.h"

class QTabWidget;
class QTableWidget;
class QListWidget;
class QCheckBox;
class QUdpSocket;
class QThread;
class QTcpSocket;

namespace qv {

class UiRelay;
class BridgeListener;

constexpr int TEL_SERVER_PORT = 29101;
constexpr int TEL_SERVER_SLOTS = 501;
constexpr int TEL_SERVER_READ_TIMEOUT_MS = 200000;
// What one connection keeps at most: unread input beyond the packet being
// assembled, and replies a partner has not read yet (above it the bridge
// stops reading that connection until the partner reads).
constexpr qint64 TEL_SERVER_READ_BUFFER = 4096;
constexpr qint64 TEL_SERVER_WRITE_BACKLOG = 16 * 1024;
// The kernel's send buffer of a connection (it would grow to megabytes).
constexpr int TEL_SERVER_SEND_BUFFER = 64 * 1024;

// Timings and the port; the defaults are the system's. QV_BRIDGE_PORT (0: any
// free port) and QV_BRIDGE_READ_TIMEOUT_MS move them for tests.
struct TelServerSettings {
  int port = TEL_SERVER_PORT;
  int readTimeoutMs = TEL_SERVER_READ_TIMEOUT_MS;
  int timeoutPauseMs = 500;
  static TelServerSettings fromEnvironment();
};

class TfrmTelServer_MV36 : public QWidget, public MessageTarget {
  Q_OBJECT
 public:
  struct Slot {
    bool inUse = false;
    QString ip;
    QString companyCode;
    quint64 connection = 0;  // id of the connection in the slot
  };

  // `console`: the console form's window. `companies`: the partner company
  // list of the login.
  TfrmTelServer_MV36(ConsoleState &state, HWND console, std::vector<TTel_Client> companies,
                     QWidget *owner = nullptr,
                     TelServerSettings settings = TelServerSettings::fromEnvironment());
  ~TfrmTelServer_MV36() override;

  LRESULT wndProc(const Message &m) override;

  // Port the server listens on; 0 when it could not listen.
  int serverPort() const;
  QString serverError() const;

  bool Search_CompanyID(const QString &code, QString *name = nullptr) const;
  void Ping_Status(const QString &code, const QString &status);
  int GetCurrentConnectIndex(quint64 connection);
  void ShowLogView(int slot, const QString &text);
  bool Agent_State_Check() const;

  // A connection beyond the slots is closed at once: each one holds a
  // descriptor, and any local program can connect.
  // Slots in use (a copy taken under the lock).
  std::vector<Slot> connections() const;
  int connectionCount() const { return m_live.load(); }
  // The most reply bytes any connection held unsent at once.
  qint64 largestWriteBacklog() const { return m_largestBacklog.load(); }

  QTabWidget *PageControl1 = nullptr;
  QTableWidget *advCGrid_1 = nullptr;
  QListWidget *lbListView_mv36 = nullptr;
  QCheckBox *cbLogView = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  friend class BridgeListener;
  friend class TelConnection;
  class Hub;
  void FormCreate();
  // The pending packet to the flavour's port (the flavour of the message).
  void udpSend(int flavour);
  // Worker thread: slot table under the lock.
  int takeSlot(quint64 connection, const QString &ip);
  void releaseSlot(quint64 connection);
  void setSlotCompany(quint64 connection, const QString &code);
  void addLogLine(const QString &line);

  ConsoleState &m_state;
  const HWND m_console;
  const std::vector<TTel_Client> m_companies;
  const TelServerSettings m_settings;
  std::unique_ptr<UiRelay> m_relay;  // the worker reaches the console through it
  HWND m_relayHandle = 0;            // stays valid to send to (a dead handle drops messages)
  QThread *m_worker = nullptr;       // the listener and every connection live on it
  Hub *m_hub = nullptr;
  int m_port = 0;
  QString m_serverError;
  QUdpSocket *IdUDPClient1 = nullptr;
  mutable QMutex m_connListLock;  // guards m_slots (the worker and the UI thread)
  std::vector<Slot> m_slots;      // guarded by m_connListLock
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_live{0};
  std::atomic<qint64> m_largestBacklog{0};
  std::atomic<quint64> m_nextConnection{1};
};

}  // namespace qv
