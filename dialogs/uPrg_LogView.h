#pragma once
// The program log viewer: a month calendar; a double click on a day opens
// that day's log file in the plain text editor, started directly (no shell).
// The settings dialog makes a new one for every request.
#include <QDate>
#include <QDialog>
#include <QStringList>

class QCalendarWidget;

namespace qv {
// The log file of a day: the log folder, "yyyy_MM_dd", ".log".
QString Prg_LogFile(const QDate &day);
// The text editor's program: QV_TEXT_EDITOR, else the first plain text
// editor found on the PATH, else "xdg-open".
QString Prg_TextEditor();
// Shown, followed by the file's path, when no editor could be started.
inline const QString PRG_NO_EDITOR =
    QStringLiteral("로그 파일을 열 텍스트 편집기를 실행할 수 없습니다.\r\n\r\n");
}  // namespace qv

class TfrmPrg_LogView : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrg_LogView(QWidget *owner = nullptr);  // FormCreate
  ~TfrmPrg_LogView() override;

  // Opens the chosen day's log file; the editor's process ID (0 when none started).
  qint64 MonthCalendar1DblClick();

  QCalendarWidget *MonthCalendar1 = nullptr;
};
