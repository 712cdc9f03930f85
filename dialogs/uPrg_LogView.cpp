/*
 * Maps a calendar day to that day's log file and starts a text editor process on it, with the path
 * as its single argument. The dialog holds only the calendar; each activation of a day builds the
 * path, picks the editor and warns when no process started.
 */
#include "dialogs/uPrg_LogView.h"

#include <QCalendarWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "platform/msgbox.h"
#include "platform/processes.h"

namespace qv {

QString Prg_LogFile(const QDate &day) {
  // The month and day are zero-padded, so the fifth day of March gives a name ending in _03_05.log
  // after its four-digit year.
  return Log_Folder() + QLatin1Char('/') + day.toString(QStringLiteral("yyyy_MM_dd")) +
         QStringLiteral(".log");
}

QString Prg_TextEditor() {
  const QString chosen = qEnvironmentVariable("QV_TEXT_EDITOR");
  if (!chosen.isEmpty()) return chosen;
  // The names are tried in this order, and the first one found on the PATH wins.
  for (const char *name : {"gnome-text-editor", "gedit", "mousepad", "kate", "kwrite", "xed",
                           "pluma", "leafpad", "featherpad"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return QStringLiteral("xdg-open");
}

}  // namespace qv

TfrmPrg_LogView::TfrmPrg_LogView(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmPrg_LogView"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("로그"));
  MonthCalendar1 = new QCalendarWidget(this);
  MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
  MonthCalendar1->setSelectedDate(qv::Clock::now().date());
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(MonthCalendar1);
  // A double click (or Enter) on a day.
  connect(MonthCalendar1, &QCalendarWidget::activated, this, [this] { MonthCalendar1DblClick(); });
}

TfrmPrg_LogView::~TfrmPrg_LogView() = default;

qint64 TfrmPrg_LogView::MonthCalendar1DblClick() {
  try {
    const QString file = qv::Prg_LogFile(MonthCalendar1->selectedDate());
    const qint64 pid = qv::processes::start(qv::Prg_TextEditor(), {file});
    // Without an editor the double click would do nothing at all.
    if (pid <= 0)
      qv::messageBox(qv::PRG_NO_EDITOR + file, QStringLiteral("로그"),
                     qv::MB_OK | qv::MB_ICONWARNING);
    return pid;
  } catch (...) {
    return 0;
  }
}
