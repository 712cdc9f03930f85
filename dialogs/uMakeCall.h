#pragma once
// The outbound dial dialog: the agent enters the number to call and picks the
// caller ID the called party sees (a service number of the company), or takes
// one of nine hot numbers (Ctrl+1 to Ctrl+9 anywhere in the application while
// the dialog exists). The caller ID is checked against the company's rules;
// on success number and caller ID go to the console's dial values (its call
// controls keep them) and the dialog closes with "OK". It never talks to the CTI server.
//
// Created anew for each use and freed on close. Its queries run on its own
// connection, opened per query.
#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "common/uGlobal.h"
#include "platform/messages.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace qv {

class HotSpotImage;
class TdmMySql_MV36;

// Message that asks an open dial dialog to take a number again (101424).
constexpr unsigned MSG_MAKECALL_TAKE_NUMBER = WM_USER + 100400;

// --- rules ------------------------------------------------------------------

// The companies that may present mobile numbers and short numbers.
bool MakeCall_ExemptCompany(const QString &companyCode);
// The error text of a caller ID (digits) for the company; empty when it may
// be presented. The same rules serve the dial information strip.
QString MakeCall_CIDError(const QString &companyCode, const QString &cidDigits);
// The number a taken text gives: its digits when there are more than 7,
// otherwise empty (nothing is taken).
QString MakeCall_TakenNumber(const QString &text);

// Texts of the accept steps (also used by the dial information strip).
inline const QString MAKECALL_NO_NUMBER = QStringLiteral("수신 전화번호를 입력해 주세요!!");
inline const QString MAKECALL_NO_CID = QStringLiteral("발신(CID) 번호를 입력해 주세요!!");
inline const QString MAKECALL_INPUT_ERROR = QStringLiteral("입력 오류");
inline const QString MAKECALL_CID_ERROR = QStringLiteral("발신번호 변경 오류");

// The accept checks both dial windows run: a number, a caller ID and the
// caller-ID rules, each refusal in its box (a refused caller ID is cleared).
// Gives the caller ID's digits, or nothing when refused.
std::optional<QString> MakeCall_CheckInput(const QString &number, QLineEdit *eCID,
                                           const QString &companyCode);

class TfrmMakeCall_MV36 : public QDialog, public MessageTarget {
  Q_OBJECT
 public:
  // What the dialog needs of its console beyond the shared state.
  struct Links {
    std::function<void(const QString &)> log;  // the console log (ShowListBox)
    TdmMySql_MV36 *dataModule = nullptr;       // fills the caller-ID drop-down
    std::function<QRect()> consoleGeometry;    // the console window, for placement
    std::function<bool()> historyOpen;         // the console's call-history panel is open
    // The console's mode text, which its call controls keep (cleared at close).
    std::function<void(const QString &)> setModeText;
    // The call controls keep the dial values and the caller ID last tried:
    // the dialog hands them over on "OK" (the values also for a taken number).
    std::function<void(const DialValues &)> setDialValues;
    std::function<void(const QString &)> setLastTryCid;
    // Text of the window under the mouse cursor (take-number mode 2).
    std::function<QString()> textUnderPointer;
    std::function<void(TfrmMakeCall_MV36 *)> closed;  // clears the console's reference
  };

  static constexpr int WIDTH = 341;
  static constexpr int HEIGHT = 580;
  static constexpr int HOT_KEYS = 9;

  TfrmMakeCall_MV36(ConsoleState &state, Links links, QWidget *owner = nullptr);
  ~TfrmMakeCall_MV36() override;

  // Components (designer names).
  QLineEdit *eDialNum = nullptr;
  QLineEdit *eCID = nullptr;
  QLineEdit *eDialNum_Org = nullptr;  // hidden mirror of eDialNum
  QPushButton *bMakeCall = nullptr;
  QTabWidget *AdvOfficePager2 = nullptr;
  QTableWidget *adsg_CIDList = nullptr;
  QLineEdit *eServiceName = nullptr;
  QLineEdit *eServiceNo = nullptr;
  QTableWidget *adsg_DialList = nullptr;
  QComboBox *cbHotKey = nullptr;
  QLineEdit *ePersonPhone = nullptr;
  QLineEdit *ePersonName = nullptr;
  QComboBox *ccbCallBack_List = nullptr;
  QPushButton *bDialList_Save = nullptr;
  QGroupBox *GroupBox1 = nullptr;
  QRadioButton *RadioButton1 = nullptr;
  QRadioButton *RadioButton2 = nullptr;
  QRadioButton *RadioButton3 = nullptr;
  QPushButton *bOption_Save = nullptr;
  HotSpotImage *HotSpotImage1 = nullptr;

  // The operations.
  void FunInit();
  void GetClipboard_Dail_Info();
  int SELECT_Service_List(const QString &serviceNo, const QString &bizName);
  int SELECT_Hotnumber();
  int INSERT_Hotnumber();
  void Hotkey_Input_Display(int row);
  void bMakeCallClick();
  void bDialList_SaveClick();
  void bOption_SaveClick();
  // Ctrl+digit from anywhere in the application: row n, then accept.
  void HotKeyDial(int row);

  // Grid rows as the designer counts them (row 0 is the header).
  QString cidCell(int row, int column) const;
  QString dialCell(int row, int column) const;
  // Rows of adsg_CIDList the designer's grid would have (results + 1, 2 when empty).
  int cidRowCount() const;

  LRESULT wndProc(const Message &m) override;
  QString windowText() const override;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 public slots:
  void done(int r) override;

 protected:
  // Esc is no way out: only "종료" and the window's close button cancel.
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  void FormClose();
  void eDialNumChange(const QString &text);
  void enterInNumber();
  void fillCallBackList();
  void setCidRows(const QList<QPair<QString, QString>> &rows);
  void log(const QString &text) const;

  ConsoleState &m_state;
  Links m_links;
  bool m_savedPlace = false;
  int m_savedTop = 0, m_savedLeft = 0;
  bool m_closed = false;
  int m_cidRows = 0;  // data rows shown in adsg_CIDList
};

}  // namespace qv
