// The hot-spot picture: which clicks count, hints, pressed look, dragging.
#include <QtTest>

#include <QSignalSpy>

#include "platform/widgets/HotSpotImage.h"
#include "platform/widgets/HtmlLabel.h"

using qv::HotSpot;
using qv::HotSpotImage;

// Each test slot builds its own widget, so no hot-spot state carries from one test to the next.
class TestHotSpotImage : public QObject {
  Q_OBJECT
 private:
  // Builds a 200x54 frameless window with a named spot at (10,10) sized 40x20 and a hint-only spot
  // at (60,10) sized 20x20. It returns null if the window is never exposed, which callers turn
  // into a failed QVERIFY.
  std::unique_ptr<HotSpotImage> make() {
    auto img = std::make_unique<HotSpotImage>();
    img->setWindowFlags(Qt::FramelessWindowHint);
    img->resize(200, 54);
    img->addHotSpot("c_wait", "상담대기(F6)", QRect(10, 10, 40, 20));
    img->addHotSpot(QString(), "설정", QRect(60, 10, 20, 20));
    img->move(100, 100);
    img->show();
    if (!QTest::qWaitForWindowExposed(img.get())) return nullptr;
    return img;
  }

 private slots:
  void clickInsideASpot_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    // A spot without a name shows as "|hint"; an empty string means the signal must not fire at
    // all.
    QTest::addColumn<QString>("clicked");  // name|hint, empty = no click
    QTest::newRow("named spot") << QPoint(20, 20) << QPoint(20, 20) << "c_wait|상담대기(F6)";
    // The spot covers x 10..49 and y 10..29, so pressing on its first pixel and releasing on its
    // last still counts as one click.
    QTest::newRow("edge of spot") << QPoint(10, 10) << QPoint(49, 29) << "c_wait|상담대기(F6)";
    QTest::newRow("hint only") << QPoint(70, 15) << QPoint(70, 15) << "|설정";
    // The press lands in c_wait and the release in the hint-only spot, so no click is sent.
    QTest::newRow("released elsewhere") << QPoint(20, 20) << QPoint(70, 15) << "";
    // x 50 is one past the named spot's right edge (10 + 40) and left of the second spot at 60.
    QTest::newRow("just outside") << QPoint(50, 20) << QPoint(50, 20) << "";
  }

  void clickInsideASpot() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QString, clicked);
    auto img = make();
    QVERIFY(img);
    QSignalSpy spy(img.get(), &HotSpotImage::hotSpotClick);
    QTest::mousePress(img.get(), Qt::LeftButton, {}, press);
    QTest::mouseRelease(img.get(), Qt::LeftButton, {}, release);
    if (clicked.isEmpty()) {
      QCOMPARE(spy.count(), 0);
    } else {
      QCOMPARE(spy.count(), 1);
      const auto spot = spy.at(0).at(0).value<HotSpot>();
      QCOMPARE(spot.name + "|" + spot.hint, clicked);
    }
  }

  void lookupAndPressedLook() {
    HotSpotImage img;
    img.addHotSpot("a", "A", QRect(0, 0, 10, 10));
    // The returned index is the one hotSpots() and hotSpotAt use below.
    const int b = img.addHotSpot("b", "B", QRect(10, 0, 10, 10));
    QCOMPARE(img.indexOfName("b"), b);
    QCOMPARE(img.indexOfHint("A"), 0);
    QCOMPARE(img.indexOfName(""), -1);  // unnamed spots are not found by an empty name
    // (15,5) falls in b's x range 10..19, while (25,5) lies beyond both spots.
    QCOMPARE(img.hotSpotAt(QPoint(15, 5)), b);
    QCOMPARE(img.hotSpotAt(QPoint(25, 5)), -1);
    img.setDown(b, true);
    QVERIFY(img.hotSpots()[b].down);
    img.releaseAll();
    QVERIFY(!img.hotSpots()[b].down);
    img.setHint(b, "B2");
    QCOMPARE(img.hotSpots()[b].hint, QString("B2"));
    img.setHint(99, "ignored");  // out of range: no effect, no crash
  }

  // A press outside the spots moves the window (no window manager here, so
  // the widget moves it itself).
  void dragOutsideMovesWindow() {
    auto img = make();
    QVERIFY(img);
    QSignalSpy spy(img.get(), &HotSpotImage::hotSpotClick);
    const QPoint start = img->pos();
    QTest::mousePress(img.get(), Qt::LeftButton, {}, QPoint(150, 40));
    // The left button is held in the buttons mask, so the widget treats this as a drag: 30,10 away
    // from the press at (150,40).
    QMouseEvent move(QEvent::MouseMove, QPointF(180, 50), img->mapToGlobal(QPointF(180, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(img.get(), &move);
    QTest::mouseRelease(img.get(), Qt::LeftButton, {}, QPoint(180, 50));
    // QTRY waits because the window's new position may be applied only later.
    QTRY_COMPARE(img->pos(), start + QPoint(30, 10));
    QCOMPARE(spy.count(), 0);
  }

  void htmlLabel() {
    qv::HtmlLabel l;
    l.setHtml("<B>안내</B>", 15, QColor(255, 0, 0));
    QCOMPARE(l.html(), QString("<B>안내</B>"));
    QCOMPARE(l.pointSize(), 15);
    QCOMPARE(l.textColor(), QColor(255, 0, 0));
    QCOMPARE(l.textFormat(), Qt::RichText);
  }
};

QTEST_MAIN(TestHotSpotImage)
#include "tst_hotspotimage.moc"
