// The memo editor, the bell-sound test window and the program log viewer.
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "common/uUtil.h"
#include "dialogs/uBell_Test.h"
#include "dialogs/uMemo.h"
#include "dialogs/uPrg_LogView.h"
#include "platform/msgbox.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {
// The arguments the recorder program received (NUL-ended), once written.
QStringList recordedArgs(const QString &file) {
  // Returns an empty list if the file never appears or cannot be opened. Empty pieces are dropped,
  // so a trailing NUL adds nothing, and an empty argument would not show up either.
  QStringList out;
  // The file is written outside this function and may appear later. qWaitFor keeps processing
  // events while it polls, for up to 5000 ms.
  if (!QTest::qWaitFor([&] { return QFile::exists(file); }, 5000)) return out;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray &a : f.readAll().split('\0'))
    if (!a.isEmpty()) out << QString::fromUtf8(a);
  return out;
}
}  // namespace

// m_dir is one temporary directory shared by every test slot. QTemporaryDir removes it when the
// test object is destroyed.
class tst_small_dialogs : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

 private slots:
  // Runs once before the first test. The bell and log tests write inside m_dir, so an invalid
  // directory fails the whole run here.
  void initTestCase() {
    test::isolate();
    QVERIFY(m_dir.isValid());
  }

  // --- memo editor ---------------------------------------------------------------------
  // The apostrophe cannot be typed; Esc and the close box end with a result
  // other than 1 and leave the saved text alone; save gives 1 and the text.
  void memo_data() {
    // "how" picks the action that ends the dialog, and "result" is the value exec() must return
    // for it: 1 for save, 2 for cancel and Esc, 0 for the close box.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("save") << "save" << 1;
    QTest::newRow("cancel") << "cancel" << 2;
    QTest::newRow("escape") << "escape" << 2;
    QTest::newRow("close box") << "close" << 0;
  }
  void memo() {
    QFETCH(QString, how);
    QFETCH(int, result);
    // The text is seeded so that every path except save can be checked as leaving it unchanged.
    strEdit_Memo = "earlier";
    TfrmMemo_MV36 *m = TfrmMemo_MV36::create(nullptr);
    // While the first dialog exists, create hands back that same object instead of a second one.
    QCOMPARE(TfrmMemo_MV36::create(nullptr), m);  // one at a time
    QCOMPARE(m->windowTitle(), QString("상담 내역"));
    QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(m->bOK->text(), QString("저 장"));
    QCOMPARE(m->bCancel->text(), QString("취 소(ESC)"));
    // The typed text is added after this prefix. With both apostrophes refused, "it's 'ok'"
    // becomes "its ok", so save stores "고객 its ok".
    m->Memo1->setPlainText("고객 ");
    QPointer<TfrmMemo_MV36> alive = m;
    // exec() blocks in its own event loop, so the typing is queued on a zero timer to run inside
    // that loop. The reference captures stay valid because exec() has not returned yet.
    QTimer::singleShot(0, this, [&] {
      m->activateWindow();
      m->Memo1->setFocus();
      m->Memo1->moveCursor(QTextCursor::End);
      QTest::keyClicks(m->Memo1, "it's 'ok'");
      if (how == "save")
        m->bOK->click();
      else if (how == "cancel")
        m->bCancel->click();
      else if (how == "escape")
        QTest::keyClick(m->Memo1, Qt::Key_Escape);
      else
        m->close();
    });
    QCOMPARE(m->exec(), result);
    QCOMPARE(strEdit_Memo, result == 1 ? QString("고객 its ok") : QString("earlier"));
    QTRY_VERIFY(alive.isNull());  // frees itself
    // The single-instance slot is cleared as well, so the next create builds a fresh dialog.
    QVERIFY(!TfrmMemo_MV36::instance());
  }

  // --- bell test -----------------------------------------------------------------------
  void bellMissingFile() {
    test::MsgBoxRecorder boxes;
    TfrmBell_Test b(m_dir.path() + "/없는파일.wav");
    QCOMPARE(b.windowTitle(), QString("벨소리 테스트"));
    QCOMPARE(b.eSoundFile->text(), m_dir.path() + "/없는파일.wav");
    // With no such file, play shows exactly one warning box and leaves the button on "듣기".
    b.bFilePlay->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QString("벨소리 파일이 존재하지 않습니다..!!!"));
    QCOMPARE(boxes.boxes()[0].caption, QString("오류"));
    QCOMPARE(boxes.boxes()[0].flags, unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL));
    QCOMPARE(b.bFilePlay->text(), QString("듣기"));
    QVERIFY(!b.playing());
  }

  void bellToggle() {
    test::MsgBoxRecorder boxes;
    const QString wav = m_dir.path() + "/tone.wav";
    QVERIFY(test::writeToneWav(wav, 3000));
    TfrmBell_Test b(wav);
    // The first click starts playback and relabels the button "정지"; the second click stops it and
    // restores "듣기".
    b.bFilePlay->click();
    QVERIFY(b.playing());
    QCOMPARE(b.bFilePlay->text(), QString("정지"));
    QCOMPARE(b.player()->source(), QUrl::fromLocalFile(wav));
    b.bFilePlay->click();
    QVERIFY(!b.playing());
    QCOMPARE(b.bFilePlay->text(), QString("듣기"));
    b.close();
    QVERIFY(!b.player());  // released on close
  }

  void bellChooseFile() {
    test::MsgBoxRecorder boxes;
    TfrmBell_Test b("before.wav");
    QString next;
    // The lambda captures next by reference, so each click returns whatever next holds at that
    // moment.
    b.setFileChooser([&] { return next; });
    // An empty choice shows one box and keeps the old path.
    b.Button1->click();  // nothing chosen
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QString("Text 파일을 선택해 주세요"));
    QCOMPARE(b.eSoundFile->text(), QString("before.wav"));
    next = "/sounds/벨 소리.mp3";
    b.Button1->click();
    QCOMPARE(b.eSoundFile->text(), next);
    // A real choice adds no further box, so the count stays at 1.
    QCOMPARE(boxes.boxes().size(), 1);
  }

  // --- log viewer ----------------------------------------------------------------------
  // A day's file goes to the editor as one argument (no shell between),
  // also when no such file exists.
  void logViewerOpensTheDay() {
    // The space, semicolon and $(x) would split or substitute the path if it passed through a
    // shell. Getting it back intact as one argument shows that it did not.
    const QString folder = m_dir.path() + "/log dir; $(x)";
    QVERIFY(QDir().mkpath(folder));
    Log_SetFolder(folder);
    const QString out = m_dir.path() + "/editor-args";
    // The editor is pointed at the recorder program, and QV_ARGV_ECHO_OUT tells it where to write
    // the arguments it receives.
    qputenv("QV_TEXT_EDITOR", QByteArray(QV_ARGV_ECHO));
    qputenv("QV_ARGV_ECHO_OUT", out.toUtf8());
    qputenv("QV_ARGV_ECHO_EXIT", "1");
    TfrmPrg_LogView v;
    QCOMPARE(v.windowTitle(), QString("로그"));
    // The calendar opens on today's date.
    QCOMPARE(v.MonthCalendar1->selectedDate(), QDate::currentDate());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.MonthCalendar1->setSelectedDate(QDate(2025, 6, 10));
    // Enter on the calendar is its double click.
    QWidget *days = v.MonthCalendar1->findChild<QAbstractItemView *>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Return);
    // The date 2025-06-10 maps to folder + "/2025_06_10.log", passed as the single argument.
    QCOMPARE(recordedArgs(out), QStringList{folder + "/2025_06_10.log"});
    // Opening a day does not create its log file.
    QVERIFY(!QFile::exists(folder + "/2025_06_10.log"));
    // Folder and editor are reset so that later tests start from the defaults.
    Log_SetFolder(QString());
    qunsetenv("QV_TEXT_EDITOR");
  }

  // No editor can be started: the agent is told, with the file's path.
  void logViewerWithoutEditor() {
    qputenv("QV_TEXT_EDITOR", QByteArray("/nonexistent/editor"));
    test::MsgBoxRecorder boxes;
    TfrmPrg_LogView v;
    v.MonthCalendar1->setSelectedDate(QDate(2025, 6, 11));
    // The handler is called directly, and it returns 0 when the editor cannot be started.
    QCOMPARE(v.MonthCalendar1DblClick(), 0);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, PRG_NO_EDITOR + Prg_LogFile(QDate(2025, 6, 11)));
    QCOMPARE(boxes.boxes()[0].caption, QString("로그"));
    qunsetenv("QV_TEXT_EDITOR");
  }

  void logFileName() {
    Log_SetFolder("/x/y");
    // Month and day are zero-padded in yyyy_MM_dd form: 2026-01-02 becomes 2026_01_02.log under
    // /x/y.
    QCOMPARE(Prg_LogFile(QDate(2026, 1, 2)), QString("/x/y/2026_01_02.log"));
    Log_SetFolder(QString());
  }
};

// The .moc include is needed because this Q_OBJECT class is declared in the .cpp file itself.
QTEST_MAIN(tst_small_dialogs)
#include "tst_small_dialogs.moc"
