#pragma once
// The console's visible face: the tool-strip picture with its hot spots, the
// state button and its menu, the three button sets, the queue counter list,
// the status banner and the hidden history/log pages. Builds the widgets on
// the console form under their designer names; holds no call logic.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

#include "console/Settings.h"

class QWidget;
class QToolButton;
class QMenu;
class QAction;
class QListWidget;
class QTabWidget;
class QMediaPlayer;
class QAudioOutput;
class QPushButton;
class QGroupBox;

namespace qv {

class HotSpotImage;
class HtmlLabel;

class StripView {
 public:
  static constexpr int STRIP_WIDTH = 677;
  static constexpr int STRIP_HEIGHT = 54;
  static constexpr int BUTTON_SET_LEFT = 305;

  explicit StripView(QWidget *form);

  // Button sets of the strip, one visible at a time; the call buttons' group
  // of the set follows it, so the others are off the accessibility bus too.
  enum ButtonSet { SET_DIAL = 1, SET_CALL_CONTROL = 2, SET_ANSWER = 3 };
  void Hotimage_Visible(int set);
  // bAgent_State's caption; a screen reader hears the new one.
  void setStateCaption(const QString &text);
  // bHold and bMute are toggles: pressed while held or muted.
  void showHoldMute(bool hold, bool mute);

  void showBanner(const QString &html, int pointSize, const QColor &color);
  // bAgent_State's colours for a state (Windows colour value); font: 0 keeps
  // it, 1 normal, 2 bold.
  void setStateLook(int windowsColour, int font);
  // GroupBox_CallAnswer, GroupBox_CallControl, GroupBox_MakeCall.
  void showGroupBoxes(bool answer, bool control, bool makeCall);
  // lbMonitor's lines are painted with the colour this gives for a line.
  void setQueueLineColour(std::function<QColor(int line, bool selected)> colour);
  // lbMonitor's lines (the queue counters), replacing those it shows.
  void setQueueLines(const QStringList &lines);
  // bAgent_State without its state colours (start of a login).
  void clearStateColours();
  void applyHotKeyHints(const HotKeyHints &hints);
  // The queue alarm's media player (on the "로그" page's form), made on first use.
  QMediaPlayer *mediaPlayer();
  // The queue alarm's file into the media player; false when there is no such file.
  bool loadQueueAlarm(const QString &file);

  HotSpotImage *HotSpotImage1 = nullptr;
  QToolButton *bAgent_State = nullptr;
  QMenu *PopupMenu1 = nullptr;
  QAction *mWaitCall = nullptr, *mRest = nullptr, *mMeal = nullptr, *mToilet = nullptr,
          *mAbsence = nullptr, *mWork = nullptr;
  QWidget *panel_RevCall = nullptr, *panel_MakeCall = nullptr, *panel_Hold = nullptr;
  HotSpotImage *HotSpotImage_RevCall = nullptr, *HotSpotImage_MakeCall = nullptr,
               *HotSpotImage_Hold = nullptr;
  QListWidget *lbMonitor = nullptr;
  HtmlLabel *panel_Msg = nullptr;
  QTabWidget *Panel2 = nullptr;
  QListWidget *lbListView = nullptr;
  QMediaPlayer *mp_mv36 = nullptr;
  QAudioOutput *mp_mv36_Output = nullptr;
  QPushButton *bExit = nullptr, *bHiden_Form = nullptr, *bOpacity = nullptr, *bInfo = nullptr;
  // The call buttons beside the strip, in their group boxes.
  QGroupBox *GroupBox_CallAnswer = nullptr, *GroupBox_CallControl = nullptr,
            *GroupBox_MakeCall = nullptr;
  QPushButton *bAnswer = nullptr;
  QPushButton *bAgent_Hangup = nullptr, *bHold = nullptr, *bMute = nullptr,
              *bAgent_Transfer = nullptr;
  QPushButton *bAgent_MakeCall = nullptr, *bAgent_WaitCall = nullptr, *bAgent_Work = nullptr,
              *bAgent_List_State = nullptr, *bCallLog_Viewer = nullptr, *bSetting = nullptr;

 private:
  QWidget *m_form;
  bool m_shownHold = false, m_shownMute = false;  // as the call buttons last showed them
};

// Renders an SVG resource at its own size (device pixel ratio of the screen).
QPixmap renderSvg(const QString &resource, qreal dpr = 1.0);

// A Windows colour value (red in the low byte) as a QColor.
QColor fromWindowsColour(int value);

// Background of one line of the queue counter list.
QColor queueLineColour(int line, bool selected, bool blinking, bool blink, bool loggedIn,
                       const QColor &selection);

}  // namespace qv
