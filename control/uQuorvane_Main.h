#pragma once
// The control's form: a container that creates the agent console and the
// two side views, forwards the host's four methods to the console, and turns
// the console's notifications (window messages to this form) into events.
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

#include "control/Quorvane_OCX_TLB.h"
#include "platform/com/server.h"
#include "platform/messages.h"

class QFrame;
class TfrmCTI_Log_Control;
class TfrmMain_MV36_Agent;
class TfrmCTI_Agent_State;
namespace qv {
class TdmMySql_MV36;
}

class TaxQuorvane_Main : public QWidget, public qv::MessageTarget {
  Q_OBJECT
 public:
  // nResult of a method called before Agent_Init created the console.
  static constexpr int RESULT_NOT_INITIALISED = -9;

  explicit TaxQuorvane_Main(QWidget *parent = nullptr);  // runs ActiveFormCreate
  ~TaxQuorvane_Main() override;

  // IaxQuorvane_Main. Results go to nResult; the HRESULT fails only when the
  // method itself broke.
  qv::com::HRESULT Agent_Init();
  qv::com::HRESULT Agent_Login(const QString &Login_ID, const QString &Login_PWD,
                               const QString &Login_Exten, const QString &Server_IP,
                               const QString &SS_Code, int &nResult);
  qv::com::HRESULT Agent_Logout(int &nResult);
  qv::com::HRESULT Make_Call(const QString &caller_id, const QString &dnis_id, int &nResult);
  qv::com::HRESULT Get_Property1(int &Value);
  qv::com::HRESULT Set_Property1(int Value);

  // The standard form properties, by DISPID. get: invalid QVariant for an
  // unknown DISPID. set: DISP_E_MEMBERNOTFOUND for unknown or read-only ones.
  QVariant stdProperty(qv::com::DISPID id) const;
  qv::com::HRESULT setStdProperty(qv::com::DISPID id, const QVariant &value);

  // Where the events go; null until the control object connects it.
  void setEventSource(qv::com::ConnectionPoint *events) { m_events = events; }

  qv::LRESULT wndProc(const qv::Message &m) override;

  QString applicationFolder() const { return m_appFolder; }
  TfrmMain_MV36_Agent *console() const;

  QFrame *Panel1 = nullptr;
  QFrame *Panel2 = nullptr;
  QFrame *Panel3 = nullptr;
  QFrame *Panel4 = nullptr;

 protected:
  void changeEvent(QEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void ActiveFormCreate();
  void fire(qv::com::DISPID id);
  void fire(qv::com::DISPID id, qv::com::DispParams &params);
  void fireCallEvent(qv::com::DISPID id);
  // OnKeyPress; returns the key the host left (0 = swallow).
  char16_t KeyPress(char16_t key);
  bool handleKey(QObject *target, QKeyEvent *e);
  void applyColor(quint32 oleColor);

  QPointer<TfrmCTI_Log_Control> frmCTI_Log_Control;
  QPointer<TfrmMain_MV36_Agent> frmMain_MV36_Agent;
  QPointer<TfrmCTI_Agent_State> frmCTI_Agent_State;
  std::unique_ptr<qv::TdmMySql_MV36> dmMySql_MV36;
  qv::com::ConnectionPoint *m_events = nullptr;
  QString m_appFolder;
  // Values of the form properties that have no counterpart in a Qt widget.
  QHash<qv::com::DISPID, QVariant> m_stored;
  quint32 m_color;
  bool m_replayingKey = false;
};

// Creates the control object (the class factory's creator). Null without a
// running QApplication or off its thread.
qv::com::IUnknown *createAxQuorvaneMain();
