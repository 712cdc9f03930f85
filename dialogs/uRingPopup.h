#pragma once
// The incoming-call popup: who calls, the service, a class banner, the
// caller's calls of the business day, a memo saved to the call's log row,
// the call data for a partner call server and, for app-linked services, the
// app user's address with the map program at the caller's position.
//
// Every ring (and the console's "팝업" hot spot) makes a new one; it frees
// itself on close. Its queries run on its own connection, opened per query.
#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QFrame;

namespace qv {

class ColumnWidths;
class HotSpotImage;
class TdmMySql_MV36;

// Shown when "저 장" stored nothing (no call-log row of that number, or an error).
inline const QString MEMO_NOT_SAVED =
    QStringLiteral("메모가 저장되지 않았습니다!!\r\n\r\n접수번호를 확인해 주세요.");
// Name of the map program in the application folder.
inline const QString MAP_PROGRAM = QStringLiteral("dLocView");

// The caller's calls are listed from this window: today 08:00:00 to 23:59:59
// from 08:00 on, else yesterday 08:00:00 to today 07:59:59. As sent to the
// server ("2024-05-06 08:00:00").
QPair<QString, QString> RingPopup_BusinessDay(const QDateTime &now);

// The class banner of a customer class code.
struct RingPopupBanner {
  QString text;
  QColor start, end;  // gradient
  int pointSize = 8;
  bool bold = false;
  QString captionSuffix;
  bool flashes = false;  // VIP-like codes flash (when wink is on and a ring opened it)
};
RingPopupBanner RingPopup_Banner(const QString &classCode);

// The 2601 call-server packet of a call (77 characters); numbers reduced to digits.
QString Call_Data_Packet(const QString &ani, const QString &dnis, const QString &serviceNo);
// Parameter text of the map program.
QString Map_Parameters(const QString &lon, const QString &lat, int level);
// The map level of the level box's text: 0 when empty or not a number.
int Map_Level(const QString &text);
// Caption of the app-link label by the link record's company.
QString Link_CompanyName(int company);

// A label painted with a horizontal colour gradient.
class GradientLabel : public QLabel {
  Q_OBJECT
 public:
  explicit GradientLabel(QWidget *parent = nullptr);
  void setColors(const QColor &start, const QColor &end);
  QColor colorStart() const { return m_start; }
  QColor colorEnd() const { return m_end; }

 protected:
  void paintEvent(QPaintEvent *e) override;

 private:
  QColor m_start = Qt::yellow, m_end = Qt::yellow;
};

class TfrmRingPopup_MV36 : public QWidget {
  Q_OBJECT
 public:
  // What the popup needs of its console beyond the shared state.
  struct Links {
    std::function<void(const QString &)> log;          // the console log (ShowListBox)
    TdmMySql_MV36 *dataModule = nullptr;               // saves the memo
    std::function<HWND()> bridgeWindow;                // the call-server bridge's window, 0 if none
    // Leaves the packet for the bridge (the console's call-server sends keep it).
    std::function<void(const QString &)> setPendingPacket;
    // The service found for the dialled number (the console's event dispatch
    // keeps the current call): service number, main number, routing flag,
    // call servers.
    std::function<void(const QString &serviceNo, const QString &mainNo, const QString &dbRouting,
                       const QString &cidServer)>
        setCallService;
    std::function<void(TfrmRingPopup_MV36 *)> closed;  // clears the console's reference
  };

  static constexpr int NORMAL_HEIGHT = 449;
  static constexpr int LINKED_HEIGHT = 518;
  static constexpr int WIDTH = 690;
  static constexpr int FLASH_TICKS = 7;

  TfrmRingPopup_MV36(ConsoleState &state, Links links, QWidget *owner = nullptr);
  ~TfrmRingPopup_MV36() override;

  // Inputs, written by the console before show().
  QLineEdit *eCallID = nullptr;
  QLineEdit *eANI = nullptr;
  QLineEdit *eDNIS = nullptr;
  QLineEdit *eServiceNo = nullptr;
  QLineEdit *eServiceName = nullptr;
  GradientLabel *blGuidance = nullptr;
  QString strCallUserData;
  bool bRing_View = true;
  int appLinkPosition = 0;  // 1-based position of "1" in the service's app link, 0 if none

  HotSpotImage *HotSpotImage1 = nullptr;
  QLabel *lbCaption = nullptr;
  GradientLabel *glInfo = nullptr;
  QLabel *lbDNIS = nullptr;  // "착신번호": double click reloads the service
  QLabel *Label1 = nullptr;
  QTableWidget *adsg_CallLog = nullptr;
  QPlainTextEdit *Memo1 = nullptr;
  QPushButton *bOK = nullptr;
  QPushButton *bClose = nullptr;
  QPushButton *bCallData_Send = nullptr;
  QFrame *Panel1 = nullptr;
  GradientLabel *glLocation_info = nullptr;
  QLineEdit *eTesmo_Addr = nullptr;
  QLineEdit *eTesmo_Bal = nullptr;
  QLineEdit *eMap_Level = nullptr;
  QCheckBox *cbMapSize = nullptr;
  QCheckBox *cbMapAutoClose = nullptr;
  QTimer *Timer1 = nullptr;

  // A popup built ahead of its ring (hidden): prepare() does the work that
  // show() would; when it is used, the console gives it its links and
  // FormCreate() takes the saved placement again.
  void prepare();
  void setLinks(Links links) { m_links = std::move(links); }
  void FormCreate();
  // A new call or a new login: no map viewer is open for it yet. The map
  // flags of ConsoleState are written only by the popups; the others ask here.
  static void forgetMap(ConsoleState &state) { state.mapOpened = false; }

  void Init_Grid();
  int SELECT_Tb_buz_contact_info(const QString &dnis);
  int SELECT_Call_Log(const QString &ani);
  int SELECT_Tesmo_Join();
  void Call_Data_SEND();

  // Flashes since the last show (tests).
  int flashCount() const { return m_flashes; }
  bool flashing() const;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void FormShow();
  void FormCloseQuery();
  void bOKClick();
  void Timer1Timer();
  void stopFlashing();
  void log(const QString &text) const;
  bool appLinked() const { return appLinkPosition > 0; }
  int mapLevel() const;

  ConsoleState &m_state;
  Links m_links;
  int m_flashCounter = 0;  // ticks of this ring's flashing
  int m_flashes = 0;
  bool m_flashOn = false;
  bool m_screenOption2 = false;
  int m_screenX = 0, m_screenY = 0;
  bool m_closing = false;
  ColumnWidths *m_callLogWidths = nullptr;  // of adsg_CallLog, owned by it
};

}  // namespace qv
