// The agent's question for a new page, on a real screen: no default button
// and no key that approves (a stray key while the agent types must not pair
// a page), closed when the page goes; a declined Origin waits before it may
// ask again.
#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <functional>

#include "host/web/WebBridge.h"
#include "platform/registry.h"
#include "tests/support/TestEnv.h"
#include "tests/web/WebPage.h"

using namespace qv;
using qv::test::WebPage;

namespace {

const QString CRM = QStringLiteral("http://crm.test:8080");
const QString CRM2 = QStringLiteral("http://crm2.test");
const QString TOKEN = QStringLiteral("crm-token-0123456789abcdef");

QMessageBox *pairingBox() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("webPairingBox") && w->isVisible())
      return qobject_cast<QMessageBox *>(w);
  return nullptr;
}

// Runs `act` with the box once it shows (inside the box's own event loop).
void onBox(const std::function<void(QMessageBox *)> &act) {
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    if (QMessageBox *box = pairingBox()) {
      poll->stop();
      poll->deleteLater();
      act(box);
    }
  });
  poll->start(20);
}

bool sawReady(const WebPage &p) {
  for (const QJsonObject &m : p.got)
    if (m.value("type") == QLatin1String("ready")) return true;
  return false;
}

}  // namespace

class tst_web_pairing : public QObject {
  Q_OBJECT
  std::unique_ptr<host::WebBridge> bridge;

 private slots:
  void initTestCase() { test::isolate(); }

  void init() {
    registry::deleteKey(registry::Root::CurrentUser, host::webBridgeKey());
    bridge = std::make_unique<host::WebBridge>([] { return nullptr; });
    bridge->setAllowedOrigins({CRM, CRM2});
    QVERIFY(bridge->listen(0));
  }
  void cleanup() { bridge.reset(); }

  void keysDoNotApproveAndAGonePageClosesTheBox() {
    WebPage p(CRM);
    QVERIFY(p.open(bridge->port()));
    bool checked = false;
    onBox([&](QMessageBox *box) {
      QVERIFY(box->text().contains(CRM));
      auto *allow = box->findChild<QPushButton *>("bAllow");
      auto *deny = box->findChild<QPushButton *>("bDeny");
      QVERIFY(allow && deny);
      QVERIFY(!allow->isDefault() && !deny->isDefault());
      QVERIFY(!allow->autoDefault());
      QVERIFY(allow->shortcut().isEmpty());
      for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space),
                      int(Qt::Key_Y), int(Qt::Key_A), int(Qt::Key_Tab)})
        QTest::keyClick(box, Qt::Key(key));
      QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
      if (QWidget *focus = QApplication::focusWidget()) {
        QTest::keyClick(focus, Qt::Key_Space);
        QTest::keyClick(focus, Qt::Key_Return);
      }
      QTest::qWait(300);
      QVERIFY(box->isVisible());
      QCOMPARE(bridge->pagesPaired(), 0);
      // The page goes away: the question goes with it.
      p.ws.abort();
      QTRY_VERIFY(!box->isVisible());
      checked = true;
    });
    p.send({{"type", "hello"}, {"token", TOKEN}});
    QTRY_VERIFY_WITH_TIMEOUT(checked, 10000);
    QTRY_VERIFY(!pairingBox());
    QVERIFY(host::pairedOrigins().isEmpty());

    // Not a refusal: the next page of the Origin is asked, and a click pairs it.
    WebPage q(CRM);
    QVERIFY(q.open(bridge->port()));
    onBox([](QMessageBox *box) {
      QTest::mouseClick(box->findChild<QPushButton *>("bAllow"), Qt::LeftButton);
    });
    q.send({{"type", "hello"}, {"token", TOKEN}});
    QTRY_VERIFY_WITH_TIMEOUT(sawReady(q), 10000);
    QCOMPARE(host::pairedOrigins(), QStringList{CRM});
  }

  // Escape declines; the Origin then cannot ask again for a while, while
  // another Origin still can.
  void declinedOriginWaits() {
    WebPage p(CRM2);
    QVERIFY(p.open(bridge->port()));
    onBox([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    p.send({{"type", "hello"}, {"token", TOKEN}});
    QTRY_VERIFY_WITH_TIMEOUT(p.closed, 10000);
    QVERIFY(!sawReady(p));

    WebPage again(CRM2);
    QVERIFY(again.open(bridge->port()));
    int boxes = 0;
    onBox([&boxes](QMessageBox *box) {
      ++boxes;
      box->findChild<QPushButton *>("bDeny")->click();
    });
    again.send({{"type", "hello"}, {"token", TOKEN}});
    QTRY_VERIFY(again.closed);
    QCOMPARE(boxes, 0);
    const auto refusal = again.waitFor(
        [](const QJsonObject &m) { return m.value("type") == QLatin1String("error"); });
    QVERIFY(refusal);
    QCOMPARE(refusal->value("code").toString(), QString("token-refused"));

    WebPage other(CRM);
    QVERIFY(other.open(bridge->port()));
    other.send({{"type", "hello"}, {"token", TOKEN}});
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 10000);  // the poller still waits: it declines this one
    QTRY_VERIFY(other.closed);
  }
};

QTEST_MAIN(tst_web_pairing)
#include "tst_web_pairing.moc"
