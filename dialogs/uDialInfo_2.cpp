/*
 * Builds the compact dial information window: a fixed-size panel with a clickable "ESC" label and
 * the number and caller-ID fields, each paired with a small white label. It places itself with
 * DialInfo_CompactPlace using its own WIDTH, closes when the ESC label gets a mouse release, and
 * passes every other event on to the base window's filter.
 */
#include "dialogs/uDialInfo_2.h"
#include "platform/widgets/FieldLabel.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace qv {

TfrmDialInfo_2_MV36::TfrmDialInfo_2_MV36(ConsoleState &state, Links links, QWidget *owner)
    : DialInfoWindow(state, std::move(links), QSize(WIDTH, HEIGHT), owner) {
  setObjectName(QStringLiteral("frmDialInfo_2_MV36"));
  setWindowTitle(QStringLiteral("전화걸기 정보"));
  lbEsc = new QLabel(QStringLiteral("ESC"), this);
  lbEsc->setObjectName(QStringLiteral("lbEsc"));
  lbEsc->setGeometry(186, 5, 30, 20);
  lbEsc->setStyleSheet(QStringLiteral("color: #ffd75e; font-weight: bold;"));
  lbEsc->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so this filter is the only way eventFilter sees the release on
  // the label.
  lbEsc->installEventFilter(this);
  auto label = [this](const QString &text, const QRect &r) {
    auto *l = new QLabel(text, this);
    l->setGeometry(r);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
  };
  labelField(label(QStringLiteral("수신"), QRect(6, 29, 28, 22)), eDialNum);
  eDialNum->setGeometry(34, 29, 100, 22);
  labelField(label(QStringLiteral("발신"), QRect(140, 29, 28, 22)), eCID);
  eCID->setGeometry(168, 29, 78, 22);
}

QPoint TfrmDialInfo_2_MV36::place(const QRect &console, const QSize &screen) const {
  return DialInfo_CompactPlace(console, screen.width(), WIDTH);
}

bool TfrmDialInfo_2_MV36::eventFilter(QObject *watched, QEvent *e) {
  // The release is swallowed by returning true, so the label gets nothing more from it.
  if (watched == lbEsc && e->type() == QEvent::MouseButtonRelease) {
    close();
    return true;
  }
  return DialInfoWindow::eventFilter(watched, e);
}

}  // namespace qv
