// The grid's row buttons of the call-history views and what they do: play or
// stop a recording, call either party back, put the caller on the reject
// list, edit the memo.
#include "views/CallHistoryView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "common/uGlobal.h"
#include "data/uDB_Query.h"
#include "dialogs/uMemo.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

namespace qv {

namespace {

// Height of every row button and width of the fixed-size ones. The reject button passes -1
// instead, so it takes the cell's width.
constexpr int BUTTON = 20;

// Only CTI states 4 and 24 count as in a call here. When the layout's stateGuard is set, button
// clicks are ignored in these states.
bool inCall(int ctiState) {
  return ctiState == 4 || ctiState == 24;
}

// The two pictures of the row buttons, drawn here: a handset ("TEL") and a
// check mark ("OK").
QPixmap buttonImage(const QString &name) {
  // A transparent 16 by 16 picture. Any name other than "TEL" gets the check mark.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (name == QLatin1String("TEL")) {
    p.setPen(QPen(QColor(0x1d, 0x5f, 0xa8), 3, Qt::SolidLine, Qt::RoundCap));
    // QPainter angles are in sixteenths of a degree, so this arc starts at 100 degrees and spans
    // 160. The two rounded rectangles then cap its ends.
    p.drawArc(QRect(3, 2, 11, 12), 100 * 16, 160 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x5f, 0xa8));
    p.drawRoundedRect(QRectF(6, 1, 5, 3.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(6, 11.5, 5, 3.5), 1.2, 1.2);
  } else {
    p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  }
  return pm;
}

}  // namespace

// The button sits inside a holder widget so a layout can align it within the cell. The holder, not
// the button, becomes the cell widget, and cellButton digs the button back out of it. Row and
// column are fixed into the object name and the click lambda when the button is made, so a button
// stays tied to the cell it was built for.
QPushButton *TfrmCallHistory::makeButton(int row, int col, const QString &caption,
                                         const QString &image, Qt::Alignment align, int width) {
  auto *holder = new QWidget;
  auto *lay = new QHBoxLayout(holder);
  lay->setContentsMargins(1, 0, 1, 0);
  auto *b = new QPushButton(holder);
  b->setObjectName(QStringLiteral("btn_%1_%2").arg(row).arg(col));
  if (width > 0) {
    b->setFixedSize(width, BUTTON);
  } else {  // fills the cell's width
    b->setFixedHeight(BUTTON);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0; }"));
  }
  b->setFocusPolicy(Qt::NoFocus);
  // Once a large search was accepted, the buttons are plain captioned ones.
  const bool plain = m_links.state && m_links.state->history.largeSearchConfirmed;
  if (image.isEmpty() || plain) {
    b->setText(caption);
  } else {
    b->setIcon(QIcon(buttonImage(image)));
    b->setProperty("image", image);
  }
  b->setToolTip(caption);
  // Stretch before the button aligns it right, stretch after aligns it left, and stretch on both
  // sides centres it. With no alignment flags (the reject button) there is no stretch and the
  // Expanding button fills the cell.
  if (align & Qt::AlignRight) lay->addStretch(1);
  if (align & Qt::AlignHCenter) lay->addStretch(1);
  lay->addWidget(b, 0, Qt::AlignVCenter);
  if (align & Qt::AlignHCenter) lay->addStretch(1);
  if (align & Qt::AlignLeft) lay->addStretch(1);
  grid->setCellWidget(row, col, holder);
  // The click passes column first, then row, the order adsg_ButtonClick takes.
  connect(b, &QPushButton::clicked, this, [this, row, col] { adsg_ButtonClick(col, row); });
  return b;
}

// A layout column below 0 means the kind has no such column. Stop and direction buttons need
// recording listening. The reject button needs rejects allowed and an inbound row. Caller and memo
// buttons are made on every row.
void TfrmCallHistory::addRowButtons(int row, const QStringList &cells, bool inbound,
                                    const HistoryOptions &o) {
  const HistoryLayout &l = History_Layout(m_kind);
  if (o.recListen && l.stop >= 0)
    makeButton(row, l.stop, QStringLiteral("X"), {}, Qt::AlignRight, BUTTON);
  if (o.recListen && l.direction >= 0) {
    // The direction button carries the cell's own "I" or "O" text. Inbound rows get the same
    // yellow as the grid cell beneath.
    QPushButton *b = makeButton(row, l.direction, cells[l.direction], {}, Qt::AlignHCenter, BUTTON);
    if (inbound) b->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,255,0); }"));
  }
  makeButton(row, l.callerButton, QStringLiteral("T"), QStringLiteral("TEL"), Qt::AlignHCenter,
             BUTTON);
  if (l.calledButton >= 0)
    makeButton(row, l.calledButton, QStringLiteral("T"), QStringLiteral("TEL"), Qt::AlignHCenter,
               BUTTON);
  if (o.rejectYn && inbound && l.reject >= 0)
    makeButton(row, l.reject, QStringLiteral("수신거부"), {}, {}, -1);
  makeButton(row, l.memo, QStringLiteral("M"), QStringLiteral("OK"), Qt::AlignRight, BUTTON);
}

// Returns nullptr when the cell holds no widget.
QPushButton *TfrmCallHistory::cellButton(int row, int col) const {
  QWidget *w = grid->cellWidget(row, col);
  return w ? w->findChild<QPushButton *>() : nullptr;
}

void TfrmCallHistory::adsg_ButtonClick(int col, int row) {
  const HistoryLayout &l = History_Layout(m_kind);
  // With the layout's stateGuard, no row button acts while the agent is in a call, not even the
  // memo.
  if (l.stateGuard && m_links.state && inCall(m_links.state->login.ctiState)) return;
  if (m_links.stopAutoWait) m_links.stopAutoWait();
  // The clicked row is centred and selected first, so the row being acted on is visible. A row
  // without an item in column 0 skips this.
  if (QTableWidgetItem *it = grid->item(row, 0)) {
    grid->scrollToItem(it, QAbstractItemView::PositionAtCenter);
    grid->selectRow(row);
  }
  const HistoryOptions o = options();
  // The first matching column wins. The recording options are read again at click time, so turning
  // listening off disables existing stop and direction buttons.
  if (col == l.stop && o.recListen) {
    if (m_links.stopRecord && m_links.state)
      m_links.stopRecord(m_links.state->login.agentId, m_links.state->login.exten);
  } else if (col == l.direction && o.recListen) {
    playRecording(row);
  } else if (col == l.callerButton) {
    callCaller(row);
  } else if (col == l.calledButton && l.calledButton >= 0) {
    callCalled(row);
  } else if (col == l.reject && l.reject >= 0) {
    rejectCaller(row);
  } else if (col == l.memo) {
    editMemo(row);
  }
}

void TfrmCallHistory::playRecording(int row) {
  if (!m_links.state) return;
  ConsoleState &s = *m_links.state;
  const HistoryLayout &l = History_Layout(m_kind);
  // Kinds without an agent column treat every row as the agent's own, which never warns.
  const QString rowAgent = l.agentId >= 0 ? text(row, l.agentId) : s.login.agentId;
  // The confirmed-play count lives in shared state. With the announcement option off, the first
  // two confirmations warn and later plays do not; counts 0 and 1 warn, 2 does not.
  if (History_WarnBeforePlay(s.login.agentId, rowAgent, options().recListenAnMsg,
                             s.history.otherRecordingPlays)) {
    const QString warning = QStringLiteral("타 상담원 녹음내용 청취시 \r\n\r\n") +
                            QStringLiteral("법적 모든 책임은 물을 수 있습니다!! \r\n\r\n\r\n") +
                            QStringLiteral("그래도 청취하시겠습니까? ");
    if (messageBox(warning, QStringLiteral("경고- 안내"),
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDYES)
      return;
    // Counted only after a Yes.
    ++s.history.otherRecordingPlays;
  }
  // Plays by the row's call number, for the logged-in agent and extension.
  if (m_links.playRecord) m_links.playRecord(s.login.agentId, s.login.exten, text(row, l.callNo));
}

void TfrmCallHistory::callCaller(int row) {
  if (!m_links.state) return;
  // A copy of the shared dial values, changed here and handed back through setDialValues before
  // the call.
  DialValues dial = m_links.state->dial;
  const HistoryLayout &l = History_Layout(m_kind);
  // Missed calls always present the row's shown called number as caller ID. Other kinds do so only
  // when SELECT_Tb_buz_contact_info_Count for the real called number is 1 or more. Otherwise the
  // default caller ID is cleared.
  if (m_kind == HistoryKind::MissCall) {
    dial.defaultCid = text(row, l.calledShown);
  } else {
    const int services =
        m_links.dataModule
            ? m_links.dataModule->SELECT_Tb_buz_contact_info_Count(text(row, l.realCalled))
            : 0;
    if (services >= 1)
      dial.defaultCid = text(row, l.calledShown);
    else
      dial.defaultCid.clear();
  }
  // The dial number is the unmasked caller, while makeCall gets the shown text of the caller
  // column.
  dial.dialNumber = text(row, l.realCaller);
  if (m_links.setDialValues) m_links.setDialValues(dial);
  if (m_links.makeCall) m_links.makeCall(text(row, l.callerShown), 1);
}

void TfrmCallHistory::callCalled(int row) {
  if (!m_links.state) return;
  const HistoryLayout &l = History_Layout(m_kind);
  DialValues dial = m_links.state->dial;
  // Calling the called party never presents a caller ID.
  dial.defaultCid.clear();
  dial.dialNumber = text(row, l.realCalled);
  if (m_links.setDialValues) m_links.setDialValues(dial);
  if (m_links.makeCall) m_links.makeCall(text(row, l.calledShown), 1);
}

void TfrmCallHistory::rejectCaller(int row) {
  const HistoryLayout &l = History_Layout(m_kind);
  // The box shows the number as the row does (masked or not); the list gets
  // the real numbers, or a masked row would block a number that never calls.
  const QString shown = text(row, l.callerShown);
  const QString caller = text(row, l.realCaller), called = text(row, l.realCalled);
  const QString ask = QStringLiteral("전화번호 - \r\n\r\n   ") + shown +
                      QStringLiteral("\r\n\r\n수신거부로 등록하시겠습니까?!! ");
  if (messageBox(ask, QStringLiteral("안내"),
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDYES)
    return;
  // Without a data module the result is 0, so the not-registered message appears.
  const int result = m_links.dataModule ? m_links.dataModule->INSERT_BlackList(caller, called) : 0;
  messageBox(result >= 1 ? QStringLiteral(" 수신거부가 등록되었습니다!!!")
                         : QStringLiteral(" 수신거부가 등록되지 않았습니다!!!"),
             QStringLiteral("안내"), MB_OK | MB_ICONINFORMATION);
}

void TfrmCallHistory::editMemo(int row) {
  const HistoryLayout &l = History_Layout(m_kind);
  const QString callNo = text(row, l.callNo);
  // The memo dialog hands its edited text back through strEdit_Memo.
  auto *memo = TfrmMemo_MV36::create(window());
  memo->setWindowTitle(QStringLiteral("상담 내역 >> 접수번호 : ") + callNo);
  memo->Memo1->setPlainText(text(row, l.memo));
  const int result = memo->exec();
  // Only a result of 1 saves. The grid cell is updated before the database row with this call
  // number.
  if (result != 1) return;
  setText(row, l.memo, strEdit_Memo);
  // The wait cursor lasts until return, covering the database update.
  WaitCursor wait;
  if (m_links.dataModule) m_links.dataModule->UPDATE_CTI_Call_Log_Memo(callNo, strEdit_Memo);
}

}  // namespace qv
