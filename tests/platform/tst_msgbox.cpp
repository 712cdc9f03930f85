#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

#include "platform/msgbox.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

bool headless() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Waits for the modal box, notes what it shows, then presses `button`
// (or Escape when button is NoButton).
struct BoxDriver {
  QMessageBox::StandardButton button;
  QTimer timer;
  bool seen = false;
  QString text, caption;
  QList<int> buttons;
  int defaultButton = 0;
  int icon = 0;
  bool onTop = false;
  bool appModal = false;
  bool onUiThread = false;

  explicit BoxDriver(QMessageBox::StandardButton b) : button(b) {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
    timer.start();
  }
  void poll() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || seen) return;
    seen = true;
    text = box->text();
    caption = box->windowTitle();
    for (QAbstractButton *b : box->buttons()) buttons.append(int(box->standardButton(b)));
    std::sort(buttons.begin(), buttons.end());
    defaultButton = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
    icon = int(box->icon());
    onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    appModal = box->windowModality() == Qt::ApplicationModal;
    onUiThread = box->thread() == qApp->thread();
    if (button == QMessageBox::NoButton)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      box->button(button)->click();
  }
};

}  // namespace

class TstMsgBox : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }

  void responderRecordsAndAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("answer");
    QTest::newRow("warning ok") << unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL) << int(IDOK);
    QTest::newRow("yes/no answered no")
        << unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << int(IDNO);
    QTest::newRow("ok/cancel answered cancel") << unsigned(MB_OKCANCEL) << int(IDCANCEL);
  }
  void responderRecordsAndAnswers() {
    QFETCH(unsigned, flags);
    QFETCH(int, answer);
    test::MsgBoxRecorder rec(answer);
    QCOMPARE(messageBox("로그인 실패 했습니다.", "알림", flags), answer);
    const auto boxes = rec.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("로그인 실패 했습니다."));
    QCOMPARE(boxes[0].caption, QStringLiteral("알림"));
    QCOMPARE(boxes[0].flags, flags);
  }

  void responderQueuedAnswersInOrder() {
    test::MsgBoxRecorder rec(IDYES);
    rec.queueAnswer(IDNO);
    QCOMPARE(messageBox("a", "c", MB_YESNO), int(IDNO));
    QCOMPARE(messageBox("b", "c", MB_YESNO), int(IDYES));
    QCOMPARE(rec.boxes().size(), 2);
    QCOMPARE(rec.boxes()[1].text, QStringLiteral("b"));
  }

  void responderFromWorkerThreads() {
    test::MsgBoxRecorder rec(IDYES);
    QAtomicInt wrong = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back(QThread::create([t, &wrong] {
        for (int i = 0; i < 25; ++i)
          if (messageBox(QString::number(t * 100 + i), "w", MB_YESNO) != IDYES) wrong.ref();
      }));
      threads.back()->start();
    }
    for (auto &th : threads) QVERIFY(th->wait(30000));
    QCOMPARE(wrong.loadRelaxed(), 0);
    const auto boxes = rec.boxes();
    QCOMPARE(boxes.size(), 100);
    QSet<QString> texts;
    for (const auto &b : boxes) texts.insert(b.text);
    QCOMPARE(texts.size(), 100);
  }

  void unattendedAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL) << int(IDOK);
    QTest::newRow("ok/cancel") << unsigned(MB_OKCANCEL) << int(IDCANCEL);
    QTest::newRow("yes/no") << unsigned(MB_YESNO | MB_ICONQUESTION) << int(IDNO);
  }
  // Without a screen there is no one to ask: the cautious answer, at once.
  void unattendedAnswers() {
    if (!headless()) QSKIP("needs a platform without a screen");
    QFETCH(unsigned, flags);
    QFETCH(int, answer);
    QCOMPARE(messageBox("x", "y", flags), answer);
    int fromWorker = 0;
    std::unique_ptr<QThread> th(QThread::create([&] { fromWorker = messageBox("x", "y", flags); }));
    th->start();
    QVERIFY(th->wait(10000));
    QCOMPARE(fromWorker, answer);
  }

  void realBox_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    const int ok = QMessageBox::Ok, cancel = QMessageBox::Cancel, yes = QMessageBox::Yes,
              no = QMessageBox::No, esc = QMessageBox::NoButton;
    QTest::newRow("system modal warning")
        << unsigned(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL) << QList<int>{ok} << ok
        << int(QMessageBox::Warning) << true << ok << int(IDOK);
    QTest::newRow("ok/cancel, cancel pressed")
        << unsigned(MB_OKCANCEL | MB_ICONINFORMATION) << QList<int>{ok, cancel} << ok
        << int(QMessageBox::Information) << false << cancel << int(IDCANCEL);
    QTest::newRow("yes/no, default no, yes pressed")
        << unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << QList<int>{yes, no} << no
        << int(QMessageBox::Question) << false << yes << int(IDYES);
    QTest::newRow("yes/no, escape means no")
        << unsigned(MB_YESNO | MB_ICONERROR) << QList<int>{yes, no} << yes
        << int(QMessageBox::Critical) << false << esc << int(IDNO);
  }
  void realBox() {
    if (headless()) QSKIP("needs an X server");
    QFETCH(unsigned, flags);
    QFETCH(QList<int>, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, icon);
    QFETCH(bool, onTop);
    QFETCH(int, press);
    QFETCH(int, answer);
    std::sort(buttons.begin(), buttons.end());
    BoxDriver driver{QMessageBox::StandardButton(press)};
    QCOMPARE(messageBox("상담원 상태를 변경할까요?", "확인", flags), answer);
    QVERIFY(driver.seen);
    QCOMPARE(driver.text, QStringLiteral("상담원 상태를 변경할까요?"));
    QCOMPARE(driver.caption, QStringLiteral("확인"));
    QCOMPARE(driver.buttons, buttons);
    QCOMPARE(driver.defaultButton, defaultButton);
    QCOMPARE(driver.icon, icon);
    QCOMPARE(driver.onTop, onTop);
    QVERIFY(driver.appModal);
  }

  void realBoxFromWorkerShowsOnUiThread() {
    if (headless()) QSKIP("needs an X server");
    BoxDriver driver{QMessageBox::Yes};
    std::atomic<int> answer{0};
    std::unique_ptr<QThread> th(
        QThread::create([&] { answer = messageBox("다른 스레드", "확인", MB_YESNO); }));
    th->start();
    QTRY_VERIFY_WITH_TIMEOUT(th->isFinished(), 10000);
    QCOMPARE(answer.load(), int(IDYES));
    QVERIFY(driver.seen);
    QVERIFY(driver.onUiThread);
    QCOMPARE(driver.text, QStringLiteral("다른 스레드"));
  }

  void koreanFontInstalled() {
    if (headless()) QSKIP("fonts matter where boxes are shown");
    QVERIFY(!QFontDatabase::families(QFontDatabase::Korean).isEmpty());
  }
};

QTEST_MAIN(TstMsgBox)
#include "tst_msgbox.moc"
