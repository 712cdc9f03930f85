#pragma once
// The dial information windows: after the console has placed an outbound
// call, a small borderless always-on-top window shows the number called and
// the caller ID presented ("전화걸기 정보"). The strip (TfrmDialInfo_MV36)
// sits above or below the console and places a new call on Enter; the
// compact window (TfrmDialInfo_2_MV36, uDialInfo_2) only shows. Each is
// created once and reused: closing hides it.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/uGlobal.h"

class QLineEdit;

namespace qv {

class HotSpotImage;

// Places of the windows beside the console (its frame on the screen).
// Strip: at the console's left, below it when the console is in the top third
// of the screen, else above it.
QPoint DialInfo_StripPlace(const QRect &console, int screenHeight, int height);
// Compact: at the console's top, to its left when the console is beyond the
// first third of the screen's width, else to its right.
QPoint DialInfo_CompactPlace(const QRect &console, int screenWidth, int width);

// What both windows share: the two fields, the "종료" spot, Esc, the place.
class DialInfoWindow : public QWidget {
  Q_OBJECT
 public:
  struct Links {
    std::function<QRect()> consoleGeometry;  // the console window on the screen
    // Places the call with the console's CTI commands (caller ID, then number).
    std::function<void(const QString &number, const QString &cid)> placeCall;
    // The call controls keep the dial values and the caller ID last tried:
    // a redial hands them over before it places the call.
    std::function<void(const DialValues &)> setDialValues;
    std::function<void(const QString &)> setLastTryCid;
    std::function<void(const QString &)> log;
    // The agent's state lets the strip dial again (the idle states).
    std::function<bool(int state)> idleState;
  };

  QLineEdit *eDialNum = nullptr;
  QLineEdit *eCID = nullptr;
  HotSpotImage *HotSpotImage1 = nullptr;

  // Shows the window beside the console, topmost, without activating it.
  void showBeside();

 protected:
  DialInfoWindow(ConsoleState &state, Links links, QSize size, QWidget *owner);
  // Where the window goes for the console's frame and the screen.
  virtual QPoint place(const QRect &console, const QSize &screen) const = 0;
  void keyPressEvent(QKeyEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  virtual void enterPressed() {}

  ConsoleState &m_state;
  Links m_links;
};

class TfrmDialInfo_MV36 : public DialInfoWindow {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 677;
  static constexpr int HEIGHT = 30;
  TfrmDialInfo_MV36(ConsoleState &state, Links links, QWidget *owner = nullptr);

  // Enter: checks the fields and, in an idle state, dials them again.
  void Redial();

 protected:
  QPoint place(const QRect &console, const QSize &screen) const override;
  void enterPressed() override { Redial(); }
};

}  // namespace qv
