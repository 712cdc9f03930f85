/*
 * Builds the console strip on a given form, with every widget at a fixed geometry. The strip has a
 * hot-spot image, a state button with a drop-down of states, three button-set panels of which one
 * is shown at a time, the queue counter list, a status banner, hidden history and log pages,
 * window buttons, and group boxes of plain buttons that mirror the sets. After construction, the
 * console drives it through small setters for the caption, colours, toggles, hints, queue lines,
 * banner and alarm. Artwork comes from SVG resources rendered at the form's pixel ratio.
 */
#include "console/StripView.h"

#include <QAccessible>
#include <QAudioOutput>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"
#include "platform/widgets/NamedAction.h"
#include "platform/widgets/ToggleButton.h"
#include "platform/widgets/WidgetAccessibility.h"

// Registers the console's compiled resources; the constructor calls it before any ":/console/..."
// image is rendered.
static void initConsoleResources() {
  Q_INIT_RESOURCE(console);
}

namespace qv {

// Returns a null pixmap when the resource is missing or is not valid SVG.
QPixmap renderSvg(const QString &resource, qreal dpr) {
  QSvgRenderer r(resource);
  if (!r.isValid()) return {};
  const QSize size = r.defaultSize();
  // The backing store is scaled by the pixel ratio and then marked with it, so a 153×54 image at
  // ratio 2 has 306×108 pixels but still lays out as 153×54.
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  r.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  return pm;
}

QColor fromWindowsColour(int value) {
  // Reads a Windows colour value, whose low byte is red and third byte is blue: 255 gives red
  // (255,0,0), 65280 gives green, and 0xFF0000 gives blue.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor queueLineColour(int line, bool selected, bool blinking, bool blink, bool loggedIn,
                       const QColor &selection) {
  // The checks run in priority order: selection, then blinking, then logged out, then the line's
  // own colour.
  if (selected) return selection;
  // While blinking, the flag switches between red (255) and blue (0xFF0000).
  if (blinking) return fromWindowsColour(blink ? 255 : 0xFF0000);
  if (!loggedIn) return fromWindowsColour(255);
  switch (line) {
    case 0:
      return fromWindowsColour(65280);
    case 1:
      return fromWindowsColour(0xFFFFFF);
    default:
      return fromWindowsColour(0xFFFF);
  }
}

namespace {

const QString STRIP_FONT = QStringLiteral("NanumGothic");

// Paints each line of the queue counter list on the background its colour
// function gives, the text over it with tabs expanded.
class QueueLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<QColor(int, bool)> colour;

  void paint(QPainter *p, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // Without a colour function, the row keeps the palette's base colour.
    const QColor bg = colour ? colour(index.row(), selected) : option.palette.base().color();
    p->save();
    p->fillRect(option.rect, bg);
    // The text is white on a dark background and black on a light one, so it stays readable
    // whatever colour the function returns.
    p->setPen(bg.lightness() < 128 ? Qt::white : Qt::black);
    p->setFont(option.font);
    QString text = index.data(Qt::DisplayRole).toString();
    // Tabs are widened to eight spaces by hand, because drawText does not expand them.
    text.replace(QLatin1Char('\t'), QStringLiteral("        "));
    p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    p->restore();
  }
};

// Buttons inside a group box are 74 wide at y 18; callers place them at 4, 82, 160 and 238, so
// each one starts 78 pixels after the last.
QPushButton *groupButton(QGroupBox *box, const char *name, const QString &caption, int left) {
  auto *b = new QPushButton(caption, box);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(left, 18, 74, 24);
  return b;
}

QPushButton *toggleButton(QGroupBox *box, const char *name, const QString &caption, int left) {
  // The same size and place as groupButton, but built as a ToggleButton, which the mute and hold
  // buttons use for their on state.
  auto *b = new ToggleButton(caption, box);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(left, 18, 74, 24);
  return b;
}

QGroupBox *groupBox(QWidget *form, const char *name, const QString &title, int top) {
  auto *g = new QGroupBox(title, form);
  g->setObjectName(QString::fromLatin1(name));
  // Every group box sits at x 690 with the same 320×48 size; callers stack them 50 apart (tops 30,
  // 80, 130).
  g->setGeometry(690, top, 320, 48);
  return g;
}

// %1 is the background, which may be a plain colour or a gradient; %2 is the text colour. The
// right padding leaves room for the menu arrow set at 4 pixels from the edge.
QString stateButtonStyle(const QString &background,
                         const QString &text = QStringLiteral("#ffffff")) {
  return QStringLiteral(
             "QToolButton { color: %2; border: 1px solid #5c7aa6; border-radius: 4px;"
             " background: %1; padding-right: 14px; }"
             "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: "
             "right center; right: 4px; }")
      .arg(background, text);
}

// Makes a panel and an image of the same 153-wide strip-height box at the button-set position. It
// writes the panel through panelOut and returns the image, whose hot spots the caller then adds.
HotSpotImage *buttonSet(QWidget *form, const QString &panelName, const QString &imageName,
                        const QString &svg, QWidget **panelOut) {
  auto *panel = new QWidget(form);
  panel->setObjectName(panelName);
  panel->setGeometry(StripView::BUTTON_SET_LEFT, 0, 153, StripView::STRIP_HEIGHT);
  auto *img = new HotSpotImage(panel);
  img->setObjectName(imageName);
  img->setGeometry(0, 0, 153, StripView::STRIP_HEIGHT);
  img->setPixmap(renderSvg(svg, form->devicePixelRatioF()));
  *panelOut = panel;
  return img;
}

// The window buttons are 48×22 at y 4; callers space them 52 apart.
QPushButton *smallButton(QWidget *form, const QString &name, const QString &caption, int left) {
  auto *b = new QPushButton(caption, form);
  b->setObjectName(name);
  b->setGeometry(left, 4, 48, 22);
  return b;
}

}  // namespace

StripView::StripView(QWidget *form) : m_form(form) {
  initConsoleResources();
  const qreal dpr = form->devicePixelRatioF();
  QFont base(STRIP_FONT);
  base.setPointSize(9);

  // The hot-spot names "c_wait" and "c_work" are the keys that applyHotKeyHints looks up. Their
  // hints here are only the start values until the hotkey settings are applied.
  HotSpotImage1 = new HotSpotImage(form);
  HotSpotImage1->setObjectName("HotSpotImage1");
  HotSpotImage1->setGeometry(0, 0, STRIP_WIDTH, STRIP_HEIGHT);
  HotSpotImage1->setPixmap(renderSvg(":/console/strip.svg", dpr));
  HotSpotImage1->addHotSpot("c_wait", QStringLiteral("상담대기(F6)"), QRect(151, 28, 77, 26));
  HotSpotImage1->addHotSpot("c_work", QStringLiteral("업무처리(F7)"), QRect(228, 28, 76, 26));
  HotSpotImage1->addHotSpot("c_dial", QString(), QRect(304, 0, 154, 54));
  HotSpotImage1->addHotSpot(QString(), QStringLiteral("통화내역"), QRect(459, 28, 76, 26));
  HotSpotImage1->addHotSpot(QString(), QStringLiteral("조직도"), QRect(458, 0, 77, 26));
  HotSpotImage1->addHotSpot(QString(), QString(), QRect(649, 1, 27, 27));
  HotSpotImage1->addHotSpot(QString(), QStringLiteral("설정"), QRect(649, 28, 26, 26));
  HotSpotImage1->addHotSpot(QString(), QStringLiteral("팝업"), QRect(45, 12, 22, 23));
  HotSpotImage1->addHotSpot("Info", QStringLiteral("정보"), QRect(92, 32, 13, 13));

  // State button with its drop-down of agent states.
  PopupMenu1 = new QMenu(form);
  PopupMenu1->setObjectName("PopupMenu1");
  auto item = [&](const char *name, const QString &text) {
    return addNamedAction(PopupMenu1, name, text);
  };
  mWaitCall = item("mWaitCall", QStringLiteral("상담대기"));
  mRest = item("mRest", QStringLiteral("휴식"));
  mMeal = item("mMeal", QStringLiteral("식사"));
  mToilet = item("mToilet", QStringLiteral("화장실"));
  mAbsence = item("mAbsence", QStringLiteral("부재중"));
  mWork = item("mWork", QStringLiteral("업무처리"));
  // An item chosen through the accessibility bus triggers its action alone;
  // the menu closes as after a click.
  for (QAction *a : PopupMenu1->actions())
    QObject::connect(a, &QAction::triggered, PopupMenu1, [this] {
      if (PopupMenu1->isVisible()) PopupMenu1->hide();
    });

  installWidgetAccessibility();  // before the button's first interface is made
  bAgent_State = new QToolButton(form);
  bAgent_State->setObjectName("bAgent_State");
  bAgent_State->setText(QStringLiteral("로그인 중 입니다."));
  bAgent_State->setMenu(PopupMenu1);
  bAgent_State->setPopupMode(QToolButton::InstantPopup);
  bAgent_State->setGeometry(153, 3, 149, 24);
  QFont stateFont(STRIP_FONT);
  stateFont.setPointSize(10);
  stateFont.setBold(true);
  bAgent_State->setFont(stateFont);
  // The start look is a blue gradient with white text, until clearStateColours or setStateLook
  // replaces it.
  bAgent_State->setStyleSheet(stateButtonStyle(
      QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a6a99, stop:1 #2c4468)")));

  // The pointer is cleared, then buttonSet fills it through its output argument.
  panel_RevCall = nullptr;
  HotSpotImage_RevCall = buttonSet(form, "panel_RevCall", "HotSpotImage_RevCall",
                                   ":/console/rev_call.svg", &panel_RevCall);
  HotSpotImage_RevCall->addHotSpot(QString(), QStringLiteral("전화받기"), QRect(0, 0, 153, 54));
  HotSpotImage_MakeCall = buttonSet(form, "panel_MakeCall", "HotSpotImage_MakeCall",
                                    ":/console/make_call.svg", &panel_MakeCall);
  HotSpotImage_MakeCall->addHotSpot(
      "MakeCall", QStringLiteral("전화걸기(Ctrl + Win + Alt + Enter)"), QRect(0, 0, 153, 54));
  HotSpotImage_Hold =
      buttonSet(form, "panel_Hold", "HotSpotImage_Hold", ":/console/hold.svg", &panel_Hold);
  // Mute and hold stay pressed while on.
  HotSpotImage_Hold->setCheckable(
      HotSpotImage_Hold->addHotSpot(QString(), QStringLiteral("음차단"), QRect(0, 0, 38, 54)), true);
  HotSpotImage_Hold->setCheckable(
      HotSpotImage_Hold->addHotSpot(QString(), QStringLiteral("홀드"), QRect(38, 0, 38, 54)), true);
  // "c_hangup" is the name applyHotKeyHints uses to put the F8 hint on this area.
  HotSpotImage_Hold->addHotSpot("c_hangup", QStringLiteral("전화끊기"), QRect(76, 0, 38, 54));
  HotSpotImage_Hold->addHotSpot(QString(), QStringLiteral("호전환"), QRect(114, 0, 39, 54));

  // Queue counters: three owner-drawn lines (colours follow the login state).
  lbMonitor = new QListWidget(form);
  lbMonitor->setObjectName("lbMonitor");
  lbMonitor->setGeometry(537, 2, 110, 50);
  lbMonitor->setFrameShape(QFrame::NoFrame);
  lbMonitor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont monFont(STRIP_FONT);
  monFont.setPointSize(8);
  lbMonitor->setFont(monFont);
  lbMonitor->setStyleSheet("QListWidget { background: #0b1322; color: #d8e4f5; }");

  // Status banner over the middle of the strip.
  panel_Msg = new HtmlLabel(form);
  panel_Msg->setObjectName("panel_Msg");
  panel_Msg->setGeometry(151, 2, 384, 52);
  panel_Msg->setAutoFillBackground(true);
  panel_Msg->setAlignment(Qt::AlignCenter);
  QFont msgFont(STRIP_FONT);
  panel_Msg->setFont(msgFont);
  panel_Msg->setFrameStyle(QFrame::Box | QFrame::Plain);
  {
    QPalette pal = panel_Msg->palette();
    pal.setColor(QPalette::Window, QColor("#f4f7fb"));
    pal.setColor(QPalette::WindowText, QColor("#9fb6d6"));
    panel_Msg->setPalette(pal);
  }
  // Raised so the banner covers the state button and the hot-spot image it overlaps.
  panel_Msg->raise();

  // History and log pages, hidden until asked for.
  Panel2 = new QTabWidget(form);
  Panel2->setObjectName("Panel2");
  for (const QString &tab :
       {QStringLiteral("개인내역"), QStringLiteral("전체내역"), QStringLiteral("미연결콜 내역")})
    Panel2->addTab(new QWidget(Panel2), tab);
  auto *logPage = new QWidget(Panel2);
  logPage->setObjectName("tsLog");
  auto *logLayout = new QVBoxLayout(logPage);
  logLayout->setContentsMargins(2, 2, 2, 2);
  lbListView = new QListWidget(logPage);
  lbListView->setObjectName("lbListView");
  logLayout->addWidget(lbListView);
  Panel2->addTab(logPage, QStringLiteral("로그"));
  Panel2->setGeometry(0, 56, 677, 473);
  // Three empty history pages and the log page holding lbListView; the whole tab widget stays
  // hidden below the strip.
  Panel2->hide();

  // Window commands, beside the strip (outside the part the control shows).
  bExit = smallButton(form, "bExit", QStringLiteral("종료"), 690);
  bHiden_Form = smallButton(form, "bHiden_Form", QStringLiteral("숨김"), 742);
  bOpacity = smallButton(form, "bOpacity", QStringLiteral("투명"), 794);
  bInfo = smallButton(form, "bInfo", QStringLiteral("정보"), 846);

  // The call buttons, one group per button set.
  GroupBox_MakeCall = groupBox(form, "GroupBox_MakeCall", QStringLiteral("전화걸기"), 30);
  bAgent_MakeCall =
      groupButton(GroupBox_MakeCall, "bAgent_MakeCall", QStringLiteral("전화걸기"), 4);
  bAgent_WaitCall =
      groupButton(GroupBox_MakeCall, "bAgent_WaitCall", QStringLiteral("상담대기"), 82);
  bAgent_Work = groupButton(GroupBox_MakeCall, "bAgent_Work", QStringLiteral("업무처리"), 160);
  bAgent_List_State =
      groupButton(GroupBox_MakeCall, "bAgent_List_State", QStringLiteral("조직도"), 238);
  GroupBox_CallAnswer = groupBox(form, "GroupBox_CallAnswer", QStringLiteral("전화받기"), 80);
  bAnswer = groupButton(GroupBox_CallAnswer, "bAnswer", QStringLiteral("전화받기"), 4);
  bCallLog_Viewer =
      groupButton(GroupBox_CallAnswer, "bCallLog_Viewer", QStringLiteral("통화내역"), 160);
  bSetting = groupButton(GroupBox_CallAnswer, "bSetting", QStringLiteral("설정"), 238);
  GroupBox_CallControl = groupBox(form, "GroupBox_CallControl", QStringLiteral("통화"), 130);
  bMute = toggleButton(GroupBox_CallControl, "bMute", QStringLiteral("음차단"), 4);
  bHold = toggleButton(GroupBox_CallControl, "bHold", QStringLiteral("홀드"), 82);
  bAgent_Hangup =
      groupButton(GroupBox_CallControl, "bAgent_Hangup", QStringLiteral("전화끊기"), 160);
  bAgent_Transfer =
      groupButton(GroupBox_CallControl, "bAgent_Transfer", QStringLiteral("호전환"), 238);
  // The dial set is shown first. The group boxes exist by now, so they switch along with the
  // panels.
  Hotimage_Visible(SET_DIAL);
}

void StripView::setStateCaption(const QString &text) {
  // An unchanged caption returns early, so assistive technology gets a name-change event only when
  // the text really changes.
  if (bAgent_State->text() == text) return;
  bAgent_State->setText(text);
  QAccessibleEvent ev(bAgent_State, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&ev);
}

void StripView::showHoldMute(bool hold, bool mute) {
  // The toggle buttons always take the new states.
  bHold->setChecked(hold);
  bMute->setChecked(mute);
  // A change shows on the strip's areas too, whichever of the two was
  // pressed; a refused press leaves the area as the click left it.
  if (hold != m_shownHold)
    HotSpotImage_Hold->setDown(HotSpotImage_Hold->indexOfHint(QStringLiteral("홀드")), hold);
  if (mute != m_shownMute)
    HotSpotImage_Hold->setDown(HotSpotImage_Hold->indexOfHint(QStringLiteral("음차단")), mute);
  m_shownHold = hold;
  m_shownMute = mute;
}

void StripView::setQueueLineColour(std::function<QColor(int, bool)> colour) {
  // A new delegate, parented to the list, is installed on each call and replaces the list's
  // current one.
  auto *d = new QueueLineDelegate(lbMonitor);
  d->colour = std::move(colour);
  lbMonitor->setItemDelegate(d);
}

void StripView::showGroupBoxes(bool answer, bool control, bool makeCall) {
  GroupBox_CallAnswer->setVisible(answer);
  GroupBox_CallControl->setVisible(control);
  GroupBox_MakeCall->setVisible(makeCall);
}

void StripView::setStateLook(int windowsColour, int font) {
  // The colour becomes a vertical gradient from 30% lighter at the top to the colour itself at the
  // bottom. White 0xFFFFFF, for example, gets black text because its lightness is 255.
  const QColor c = fromWindowsColour(windowsColour);
  const QColor text = c.lightness() < 128 ? Qt::white : Qt::black;
  bAgent_State->setStyleSheet(stateButtonStyle(
      QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
          .arg(c.lighter(130).name(), c.name()),
      text.name()));
  // A font value of 0 keeps the current font; 2 makes it bold, and any other non-zero value makes
  // it not bold.
  if (font != 0) {
    QFont f = bAgent_State->font();
    f.setBold(font == 2);
    bAgent_State->setFont(f);
  }
}

QMediaPlayer *StripView::mediaPlayer() {
  // Made on first use (the queue alarm): creating a player loads the media
  // backend, which the strip itself does not need.
  if (!mp_mv36) {
    // The audio output is a child of the player, so both live until the form goes.
    mp_mv36 = new QMediaPlayer(m_form);
    mp_mv36->setObjectName("mp_mv36");
    mp_mv36_Output = new QAudioOutput(mp_mv36);
    mp_mv36->setAudioOutput(mp_mv36_Output);
  }
  return mp_mv36;
}

void StripView::setQueueLines(const QStringList &lines) {
  // The list is replaced wholesale, so it shows exactly the given lines; an empty list leaves it
  // blank.
  lbMonitor->clear();
  lbMonitor->addItems(lines);
}

bool StripView::loadQueueAlarm(const QString &file) {
  // An empty name or a missing file returns false before the player is touched, so no media
  // backend is loaded. A found file is only set as the source, not played.
  if (file.isEmpty() || !QFileInfo::exists(file)) return false;
  mediaPlayer()->setSource(QUrl::fromLocalFile(file));
  return true;
}

void StripView::Hotimage_Visible(int set) {
  // Exactly one of the three panels is visible for a known set value; any other value hides all
  // three.
  panel_MakeCall->setVisible(set == SET_DIAL);
  panel_Hold->setVisible(set == SET_CALL_CONTROL);
  panel_RevCall->setVisible(set == SET_ANSWER);
  if (GroupBox_CallAnswer) showGroupBoxes(set == SET_ANSWER, set == SET_CALL_CONTROL, set == SET_DIAL);
  // A visible banner is raised again so that the newly shown panel does not cover it.
  if (panel_Msg && panel_Msg->isVisible()) panel_Msg->raise();
}

void StripView::clearStateColours() {
  // No state colour until the first state arrives: the strip's own plain face.
  bAgent_State->setStyleSheet(stateButtonStyle(QStringLiteral("#2c4468")));
}

void StripView::showBanner(const QString &html, int pointSize, const QColor &color) {
  panel_Msg->setHtml(html, pointSize, color);
  panel_Msg->show();
  // Raised on each call, because showing a button set since the last banner may have put a panel
  // over it.
  panel_Msg->raise();
}

void StripView::applyHotKeyHints(const HotKeyHints &hints) {
  // Each area is found by the name the constructor gave it, so the hints follow the current hotkey
  // settings.
  HotSpotImage1->setHint(HotSpotImage1->indexOfName("c_wait"), hints.wait);
  HotSpotImage1->setHint(HotSpotImage1->indexOfName("c_work"), hints.work);
  HotSpotImage_Hold->setHint(HotSpotImage_Hold->indexOfName("c_hangup"), hints.hangup);
  HotSpotImage_MakeCall->setHint(HotSpotImage_MakeCall->indexOfName("MakeCall"), hints.makeCall);
}

}  // namespace qv
