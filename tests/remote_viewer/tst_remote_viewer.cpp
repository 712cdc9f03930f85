// The remote-support viewer: the page comes from the folder of the program's
// own executable, refresh loads it again, the close button ends the window;
// the program started from another folder, with arguments, shows its own page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include "remote_viewer/uMain.h"

namespace {

// The delivered page's header colour; a decoy page in the working folder is magenta.
const QRgb PAGE_HEAD = qRgb(0x1d, 0x4f, 0x91);
const QRgb DECOY = qRgb(0xff, 0x00, 0xff);

int countColour(const QImage &img, QRgb colour) {
  int n = 0;
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  }
  return n;
}

bool writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

}  // namespace

class TestRemoteViewer : public QObject {
  Q_OBJECT
 private slots:
  void ownFolderIsTheExecutables();
  void showsAndRefreshesThePage();
  void deliveredPageIsHtml();
  void closeButtonClosesTheWindow();
  void programStartedElsewhereShowsItsOwnPage();
};

void TestRemoteViewer::ownFolderIsTheExecutables() {
  // Whatever the working folder, the page is looked for beside the executable.
  QTemporaryDir elsewhere;
  const QString saved = QDir::currentPath();
  QDir::setCurrent(elsewhere.path());
  TfrmMain form;
  QDir::setCurrent(saved);
  QCOMPARE(form.strCurrentDir, QCoreApplication::applicationDirPath());
  QVERIFY(!form.strCurrentDir.endsWith('/'));
  QCOMPARE(form.pageAddress(), QCoreApplication::applicationDirPath() + "/RX730_Remot");
  QCOMPARE(form.windowTitle(), QStringLiteral("원격지원"));
  QCOMPARE(form.bPurchase_Refresh->text(), QStringLiteral("새로고침"));
  QCOMPARE(form.bClose->text(), QStringLiteral("나가기"));
  QCOMPARE(form.bClose->toolTip(), QStringLiteral("종료"));
}

void TestRemoteViewer::showsAndRefreshesThePage() {
  QTemporaryDir dir;
  QVERIFY(writeFile(dir.filePath("RX730_Remot"),
                    "<!DOCTYPE html><html><head><title>first</title></head><body>1</body></html>"));
  TfrmMain form(dir.path());
  QSignalSpy loaded(form.WebBrowser1, &QWebEngineView::loadFinished);
  form.show();  // showing loads the page
  QVERIFY(loaded.wait(30000));
  QCOMPARE(loaded.takeFirst().at(0).toBool(), true);
  QCOMPARE(form.WebBrowser1->url(), QUrl::fromLocalFile(dir.filePath("RX730_Remot")));
  QTRY_COMPARE(form.WebBrowser1->title(), QStringLiteral("first"));

  // The page changed on disk: refresh shows the new one.
  QVERIFY(
      writeFile(dir.filePath("RX730_Remot"),
                "<!DOCTYPE html><html><head><title>second</title></head><body>2</body></html>"));
  form.bPurchase_Refresh->click();
  QVERIFY(loaded.wait(30000));
  QCOMPARE(loaded.takeFirst().at(0).toBool(), true);
  QTRY_COMPARE(form.WebBrowser1->title(), QStringLiteral("second"));
}

void TestRemoteViewer::deliveredPageIsHtml() {
  // The page has no extension: it must still render as a page, not as text.
  QTemporaryDir dir;
  QVERIFY(QFile::copy(QStringLiteral(QV_REMOTE_PAGE_SOURCE), dir.filePath("RX730_Remot")));
  TfrmMain form(dir.path());
  QSignalSpy loaded(form.WebBrowser1, &QWebEngineView::loadFinished);
  form.show();
  QVERIFY(loaded.wait(30000));
  QVERIFY(loaded.first().at(0).toBool());
  QTRY_COMPARE(form.WebBrowser1->title(), QStringLiteral("원격지원 안내"));
}

void TestRemoteViewer::closeButtonClosesTheWindow() {
  QTemporaryDir dir;
  TfrmMain form(dir.path());  // no page there: the browser shows its error, nothing else
  QSignalSpy loaded(form.WebBrowser1, &QWebEngineView::loadFinished);
  form.show();
  QVERIFY(loaded.wait(30000));
  QCOMPARE(loaded.first().at(0).toBool(), false);
  QVERIFY(form.isVisible());
  form.bClose->click();
  QVERIFY(!form.isVisible());
}

void TestRemoteViewer::programStartedElsewhereShowsItsOwnPage() {
  const QString program = QStringLiteral(QV_REMOTE_VIEWER);
  QVERIFY(QFileInfo::exists(QFileInfo(program).dir().filePath("RX730_Remot")));
  // Beside the host under the name the console starts (its application folder).
  QCOMPARE(QFileInfo(program).fileName(), QStringLiteral("dRX730_Remote"));
  QCOMPARE(QFileInfo(program).absolutePath(),
           QFileInfo(QStringLiteral(QV_HOST_PROGRAM)).absolutePath());

  // A decoy page in the working folder, and one named as an argument: neither is shown.
  QTemporaryDir work;
  const QByteArray decoy =
      "<!DOCTYPE html><html><body style='margin:0;background:#ff00ff'>decoy</body></html>";
  QVERIFY(writeFile(work.filePath("RX730_Remot"), decoy));
  QVERIFY(writeFile(work.filePath("decoy.html"), decoy));

  QScreen *screen = QGuiApplication::primaryScreen();
  QVERIFY(screen);
  QCOMPARE(countColour(screen->grabWindow(0).toImage(), PAGE_HEAD), 0);

  QProcess viewer;
  viewer.setProgram(program);
  viewer.setArguments({work.filePath("decoy.html"), "--url", work.filePath("decoy.html")});
  viewer.setWorkingDirectory(work.path());
  viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  viewer.start();
  QVERIFY(viewer.waitForStarted());

  // The page's header band (hundreds of pixels of its colour) appears on screen.
  QImage shot;
  QTRY_VERIFY_WITH_TIMEOUT(
      (shot = screen->grabWindow(0).toImage(), countColour(shot, PAGE_HEAD) > 5000), 40000);
  QCOMPARE(countColour(shot, DECOY), 0);
  QCOMPARE(viewer.state(), QProcess::Running);

  if (const QString file = qEnvironmentVariable("QV_REMOTE_SHOT"); !file.isEmpty()) {
    // The window sits at the screen's corner (no window manager): its default size.
    QVERIFY(shot.copy(0, 0, 476, 345).save(file));
  }

  viewer.terminate();
  QVERIFY(viewer.waitForFinished(10000));
}

QTEST_MAIN(TestRemoteViewer)
#include "tst_remote_viewer.moc"
