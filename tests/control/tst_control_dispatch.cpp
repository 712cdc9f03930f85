// The control through its dispatch interface, as a CRM host calls it.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHostAddress>
#include <QLayout>
#include <QLineEdit>
#include <QTcpServer>
#include <QtTest>
#include <atomic>
#include <memory>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "platform/com/server.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "tests/control/ControlFixture.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::com;
using qv::test::ControlFixture;
using registry::Root;

namespace {
// The control's class key under the current user's class store; the registration tests read values
// beneath it, and the unregistration tests expect it to be gone.
const QString CLSID_KEY = QStringLiteral("Software\\Classes\\CLSID\\") +
                          QStringLiteral("{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}");
// The control's type library key; its "1.0" subkey holds the library's name and, under
// "0\linux64", the library path.
const QString LIBID_KEY = QStringLiteral("Software\\Classes\\TypeLib\\") +
                          QStringLiteral("{4F1A2C6E-93B7-4D58-A2E1-7C0B5D3E9F21}");

// With an empty name this reads the key's default value. An absent key or value yields
// "<missing>", so a failed QCOMPARE prints that marker instead of an empty string.
QString readDefault(const QString &key, const QString &name = {}) {
  const auto v = registry::read(Root::CurrentUser, key, name);
  return v ? v->text : QStringLiteral("<missing>");
}
}  // namespace

// initTestCase loads and registers the library once and cleanupTestCase unregisters it. Every test
// that unregisters registers again before it returns, because later tests create the control and
// would otherwise get REGDB_E_CLASSNOTREG.
class tst_control_dispatch : public QObject {
  Q_OBJECT

  std::shared_ptr<InprocServer> m_server;
  QString m_libPath;

 private slots:
  // test::isolate() is called before the library is loaded or registered. The registration made
  // here is what every later create() depends on.
  void initTestCase() {
    test::isolate();
    QString error;
    m_server = InprocServer::load(QStringLiteral(QV_CONTROL_LIBRARY), &error);
    QVERIFY2(m_server, qPrintable(error));
    // The registration writes the library's canonical path, so the expected value is resolved the
    // same way. A symlinked build path would otherwise not compare equal.
    m_libPath = QFileInfo(QStringLiteral(QV_CONTROL_LIBRARY)).canonicalFilePath();
    QCOMPARE(m_server->registerServer(), S_OK);
  }

  // Cases where "formatted" is empty must fail to parse. The others must come back upper-cased
  // with braces, as the lower-case row shows.
  void guidText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");  // empty: rejected
    QTest::newRow("upper") << "{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}"
                           << "{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}";
    QTest::newRow("lower") << "{b7e3d915-2a6c-4f80-9d14-e85c3a7b2f60}"
                           << "{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}";
    // The remaining rows each break one rule: braces missing, a non-hex digit, a dash moved while
    // the length stays the same, and one digit short.
    QTest::newRow("no braces") << "B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60"
                               << "";
    QTest::newRow("bad digit") << "{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F6G}"
                               << "";
    QTest::newRow("dash moved") << "{B7E3D9152-A6C-4F80-9D14-E85C3A7B2F60}"
                                << "";
    QTest::newRow("short") << "{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F6}"
                           << "";
  }

  void guidText() {
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    const auto g = GUID::parse(text);
    // Whether parsing succeeded must match whether an expected text was given. The formatted text
    // is only checked when parsing succeeded.
    QCOMPARE(g.has_value(), !formatted.isEmpty());
    if (g) QCOMPARE(g->toString(), formatted);
  }

  // --- registration ---------------------------------------------------------------
  void registrationWritesTheEntries() {
    // This relies on the registration done in initTestCase. Each readDefault call without a name
    // reads the key's default value.
    QCOMPARE(readDefault(CLSID_KEY), QStringLiteral("axQuorvane_Main Control"));
    QCOMPARE(readDefault(CLSID_KEY + "\\InprocServer32"), m_libPath);
    QCOMPARE(readDefault(CLSID_KEY + "\\InprocServer32", "ThreadingModel"),
             QStringLiteral("Apartment"));
    // The Control subkey only has to exist; no value under it is checked.
    QVERIFY(registry::keyExists(Root::CurrentUser, CLSID_KEY + "\\Control"));
    QCOMPARE(readDefault(CLSID_KEY + "\\MiscStatus\\1"), QStringLiteral("73728"));
    QCOMPARE(readDefault(CLSID_KEY + "\\ToolboxBitmap32"), m_libPath + ", 0");
    QCOMPARE(readDefault(CLSID_KEY + "\\TypeLib"),
             QStringLiteral("{4F1A2C6E-93B7-4D58-A2E1-7C0B5D3E9F21}"));
    QCOMPARE(readDefault(CLSID_KEY + "\\Version"), QStringLiteral("1.0"));
    QCOMPARE(readDefault(CLSID_KEY + "\\ProgID"), QStringLiteral("Quorvane_OCX.axQuorvane_Main.1"));
    QCOMPARE(readDefault(CLSID_KEY + "\\VersionIndependentProgID"),
             QStringLiteral("Quorvane_OCX.axQuorvane_Main"));
    QCOMPARE(readDefault("Software\\Classes\\Quorvane_OCX.axQuorvane_Main.1\\CLSID"),
             QStringLiteral("{B7E3D915-2A6C-4F80-9D14-E85C3A7B2F60}"));
    QCOMPARE(readDefault("Software\\Classes\\Quorvane_OCX.axQuorvane_Main\\CurVer"),
             QStringLiteral("Quorvane_OCX.axQuorvane_Main.1"));
    QCOMPARE(readDefault(LIBID_KEY + "\\1.0"), QStringLiteral("Quorvane_OCX Library"));
    QCOMPARE(readDefault(LIBID_KEY + "\\1.0\\0\\linux64"), m_libPath);
    QCOMPARE(readDefault("Software\\Classes\\Interface\\{8A5D3F72-1B4E-4C96-A7F0-3E2D6C9B8A15}"),
             QStringLiteral("IaxQuorvane_MainEvents"));
  }

  // Before unregistering, an unrelated class key and a value under the agent settings key are
  // written. Both must still be there afterwards.
  void unregistrationRemovesExactlyItsEntries() {
    // Neighbours in the same store must survive.
    const QString other =
        QStringLiteral("Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}");
    QVERIFY(registry::writeString(Root::CurrentUser, other, {}, "other control"));
    QVERIFY(registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730\\CTI Agent_OCX", "Debug_Mode",
                                  "Y"));

    // The loop that follows asserts that each of the control's own keys is absent, and names the
    // key in the failure message.
    QCOMPARE(m_server->unregisterServer(), S_OK);
    for (const QString &k :
         {CLSID_KEY, LIBID_KEY, QStringLiteral("Software\\Classes\\Quorvane_OCX.axQuorvane_Main.1"),
          QStringLiteral("Software\\Classes\\Quorvane_OCX.axQuorvane_Main"),
          QStringLiteral("Software\\Classes\\Interface\\{2C9E7A41-D6F3-4B25-8E07-91A4C5B6D3F8}")})
      QVERIFY2(!registry::keyExists(Root::CurrentUser, k), qPrintable(k));
    QCOMPARE(readDefault(other), QStringLiteral("other control"));
    QCOMPARE(readDefault("SOFTWARE\\RX730\\CTI Agent_OCX", "Debug_Mode"), QStringLiteral("Y"));
    // Unregistering twice is not an error.
    QCOMPARE(m_server->unregisterServer(), S_OK);

    // Not registered: a host cannot find the class.
    ControlFixture f;
    // With the class unregistered, creation fails with REGDB_E_CLASSNOTREG rather than creating
    // anything.
    QCOMPARE(f.create(), REGDB_E_CLASSNOTREG);

    // Re-registering here restores the state that later tests rely on, and the same fixture can
    // then create the control.
    QCOMPARE(m_server->registerServer(), S_OK);
    QVERIFY(f.create() == S_OK);
  }

  // install(false, ...) removes the registration. A true install with an unrecognised argument
  // returns E_INVALIDARG and writes nothing. A true install with nullptr registers again, which
  // leaves the registration in place for the tests after this one.
  void dllInstall() {
    QCOMPARE(m_server->install(false, L"user"), S_OK);
    QVERIFY(!registry::keyExists(Root::CurrentUser, CLSID_KEY));
    QCOMPARE(m_server->install(true, L"bogus"), E_INVALIDARG);
    QVERIFY(!registry::keyExists(Root::CurrentUser, CLSID_KEY));
    QCOMPARE(m_server->install(true, nullptr), S_OK);
    QCOMPARE(readDefault(CLSID_KEY + "\\InprocServer32"), m_libPath);
  }

  void classFactoryRefusesOtherClasses() {
    // p starts as nullptr, so the check below shows that a refused class leaves the out pointer
    // unset.
    void *p = nullptr;
    QCOMPARE(m_server->getClassObject(GUID("{11111111-2222-3333-4444-555555555555}"),
                                      IID_IClassFactory, &p),
             CLASS_E_CLASSNOTAVAILABLE);
    QVERIFY(p == nullptr);
  }

  // While the fixture in the inner block holds a control, the server reports S_FALSE. Leaving the
  // block destroys the fixture and releases the control, after which unloading is allowed.
  void canUnloadOnlyWithoutObjects() {
    {
      ControlFixture f;
      QCOMPARE(f.create(), S_OK);
      QCOMPARE(m_server->canUnloadNow(), S_FALSE);
    }
    QCOMPARE(m_server->canUnloadNow(), S_OK);
  }

  // --- layout and Agent_Init ---------------------------------------------------------------
  void layoutAndAgentInit() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QWidget *w = f.widget();
    QVERIFY(w);
    // Before Agent_Init only the frame exists: a 56-pixel-high widget with four panels and no
    // console child.
    QCOMPARE(w->height(), 56);
    auto *p2 = w->findChild<QFrame *>("Panel2");
    auto *p3 = w->findChild<QFrame *>("Panel3");
    QVERIFY(w->findChild<QFrame *>("Panel1") && p2 && p3 && w->findChild<QFrame *>("Panel4"));
    QCOMPARE(p2->width(), 677);
    QCOMPARE(p3->height(), 57);
    QVERIFY(!w->findChild<QWidget *>("frmMain_MV36_Agent"));

    // Agent_Init builds the console into Panel3, the log view into Panel1 and the state board into
    // Panel4, and shows all three.
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    auto *console = w->findChild<QWidget *>("frmMain_MV36_Agent");
    QVERIFY(console);
    // QCOMPARE on two const char* values compares the text, not the pointers.
    QCOMPARE(console->metaObject()->className(), "TfrmMain_MV36_Agent");
    QCOMPARE(console->parentWidget()->objectName(), QStringLiteral("Panel3"));
    auto *logView = w->findChild<QWidget *>("frmCTI_Log_Control");
    QVERIFY(logView);
    QCOMPARE(logView->parentWidget()->objectName(), QStringLiteral("Panel1"));
    auto *board = w->findChild<QWidget *>("frmCTI_Agent_State");
    QVERIFY(board);
    QCOMPARE(board->parentWidget()->objectName(), QStringLiteral("Panel4"));
    QVERIFY(!console->isHidden() && !logView->isHidden() && !board->isHidden());

    // A second Agent_Init changes nothing.
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    // A second Agent_Init must not build another set. The console pointer stays the same, so the
    // existing children are kept rather than rebuilt.
    QCOMPARE(w->findChildren<QWidget *>("frmMain_MV36_Agent").size(), 1);
    QCOMPARE(w->findChildren<QWidget *>("frmCTI_Log_Control").size(), 1);
    QCOMPARE(w->findChild<QWidget *>("frmMain_MV36_Agent"), console);
  }

  void methodsBeforeAgentInit() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    // Without a console, the methods that need it return -9.
    QCOMPARE(f.callResult(dispid::Agent_Login, {Variant("1001"), Variant("pw"), Variant("3001"),
                                                Variant("127.0.0.1"), Variant("77")}),
             -9);
    QCOMPARE(f.callResult(dispid::Make_Call, {Variant("0101234"), Variant("021234")}), -9);
    // A number with no digits still returns -1 before Agent_Init, so the argument check runs
    // before the console check.
    QCOMPARE(f.callResult(dispid::Make_Call, {Variant("abc"), Variant("021234")}), -1);
    // Logout fails with -9 here but still fires OnRX730_Logout once.
    QCOMPARE(f.callResult(dispid::Agent_Logout, {}), -9);
    QCOMPARE(f.eventsOf(dispid::OnRX730_Logout).size(), 1);
    // A Ring with no console carries three empty strings instead of the call's values.
    QVERIFY(f.send(WM_USER + 30003));  // no console: empty call values
    QCOMPARE(f.eventsOf(dispid::OnRX730_Ring).size(), 1);
    QCOMPARE(f.eventsOf(dispid::OnRX730_Ring)[0].args,
             QVariantList({QString(), QString(), QString()}));
  }

  // --- methods ---------------------------------------------------------------------------------
  void makeCall_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<int>("result");
    // The number is checked first. Both empty gives -1, not -2, and only a valid number reaches
    // the caller-ID check, which gives -2.
    QTest::newRow("empty number") << ""
                                  << "0212345678" << -1;
    QTest::newRow("number without digits") << "abc"
                                           << "0212345678" << -1;
    QTest::newRow("both empty") << ""
                                << "" << -1;
    QTest::newRow("empty caller ID") << "0101234"
                                     << "" << -2;
    QTest::newRow("caller ID without digits") << "0101234"
                                              << "a-b" << -2;
    // Reaches the console, whose state (nobody logged in) does not allow dialling.
    QTest::newRow("dashes kept out") << "010-1234-5678"
                                     << "02-123-4567" << 0;
  }

  void makeCall() {
    QFETCH(QString, number);
    QFETCH(QString, cid);
    QFETCH(int, result);
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    // Make_Call takes a third argument for its result, passed by reference (dispatchErrors shows
    // two arguments, or a third by value, being refused). callResult returns that value.
    QCOMPARE(f.callResult(dispid::Make_Call, {Variant(number), Variant(cid)}), result);
  }

  void logoutWhenNobodyIsLoggedIn() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    // The result is passed by reference, pre-set to 12345. The handler reads it at the moment
    // OnRX730_Logout fires.
    int resultAtEvent = 12345;
    DispParams p{Variant::ref(12345)};
    f.onEvent = [&](DISPID id, DispParams &) {
      if (id == dispid::OnRX730_Logout) resultAtEvent = p[0].value.toInt();
    };
    QCOMPARE(f.call(dispid::Agent_Logout, p), S_OK);
    // Nobody is logged in, so the result is -2.
    QCOMPARE(p[0].value.toInt(), -2);
    QCOMPARE(f.eventsOf(dispid::OnRX730_Logout).size(), 1);
    // The event comes before the result is handed back.
    QCOMPARE(resultAtEvent, 12345);
  }

  // With no database answering, the console's database stage reports -9 and
  // the CTI stage never starts (the full login is in tst_login_e2e).
  void loginWithoutDatabase() {
    // Listening on port 0 gets a free port from the system; closing the listener then leaves
    // nothing answering on it. QV_DB_PORT is pointed at that port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(probe.serverPort());
    probe.close();
    qputenv("QV_DB_PORT", port);
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    QCOMPARE(f.callResult(dispid::Agent_Login, {Variant("1001"), Variant("secret"), Variant("3001"),
                                                Variant("127.0.0.1"), Variant("77")}),
             -9);
    // Unset the variable again so that later tests use the normal database port.
    qunsetenv("QV_DB_PORT");
    // 800 ms is longer than the 500 ms delay, so a CTI stage started in error would already have
    // fired OnRX730_Connect.
    QTest::qWait(800);  // the CTI stage would start 500 ms after an accepted login
    QVERIFY(f.eventsOf(dispid::OnRX730_Connect).isEmpty());
    // -2 from Logout confirms that the failed login left nobody logged in.
    QCOMPARE(f.callResult(dispid::Agent_Logout, {}), -2);
    QFile log(test::todaysLogFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log must show the database error, and no auto-login timer line, because the CTI stage
    // never ran.
    QVERIFY(text.contains("DB Login ERROR 0.:"));
    QVERIFY(!text.contains("=== Auto Login Timer"));
  }

  void dispatchErrors() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    DispParams two{Variant("010"), Variant("02")};
    // Make_Call requires three arguments, and the third must be by reference. Passing two, or
    // passing the third by value, is rejected by the dispatcher.
    QCOMPARE(f.call(dispid::Make_Call, two), DISP_E_BADPARAMCOUNT);
    DispParams byValue{Variant("010"), Variant("02"), Variant(0)};
    QCOMPARE(f.call(dispid::Make_Call, byValue), DISP_E_TYPEMISMATCH);
    QCOMPARE(f.call(4242), DISP_E_MEMBERNOTFOUND);
    QVariant v;
    // Agent_Init is a method, so reading it as a property fails. Writing Active as a property
    // fails in the same way.
    QCOMPARE(getProperty(f.control.get(), dispid::Agent_Init, &v), DISP_E_MEMBERNOTFOUND);
    QCOMPARE(putProperty(f.control.get(), dispid::Active, true), DISP_E_MEMBERNOTFOUND);

    QList<DISPID> ids;
    // Name lookup ignores case: "make_call" resolves to Make_Call's id, 232.
    QCOMPARE(f.control->GetIDsOfNames({"make_call", "Property1", "Caption"}, ids), S_OK);
    QCOMPARE(ids, QList<DISPID>({232, 229, -518}));
    // An unknown name makes the whole call return DISP_E_UNKNOWNNAME, yet the known names are
    // still filled in and the unknown one gets DISPID_UNKNOWN.
    QCOMPARE(f.control->GetIDsOfNames({"Agent_Init", "Nope"}, ids), DISP_E_UNKNOWNNAME);
    QCOMPARE(ids, QList<DISPID>({233, DISPID_UNKNOWN}));
  }

  // --- properties
  // ----------------------------------------------------------------------------------
  void property1IsAPlaceholder() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(putProperty(f.control.get(), dispid::Property1, 42), S_OK);
    // v is pre-set to 7, so reading 0 shows the getter overwrote it even though 42 had been put.
    QVariant v = 7;
    QCOMPARE(getProperty(f.control.get(), dispid::Property1, &v), S_OK);
    QCOMPARE(v.toInt(), 0);
    // Property1 takes only values that convert to its type; a string is refused.
    QCOMPARE(putProperty(f.control.get(), dispid::Property1, QStringLiteral("x")),
             DISP_E_TYPEMISMATCH);
  }

  void formProperties_data() {
    QTest::addColumn<int>("dispid");
    QTest::addColumn<QVariant>("put");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("Caption") << dispid::Caption << QVariant("상담 콘솔") << QVariant("상담 콘솔");
    // Booleans read back as COM booleans: false becomes 0 and true becomes -1. A put of -1 stays
    // -1.
    QTest::newRow("Enabled") << dispid::Enabled << QVariant(false) << QVariant(0);
    QTest::newRow("Enabled COM true") << dispid::Enabled << QVariant(-1) << QVariant(-1);
    QTest::newRow("Visible") << dispid::Visible << QVariant(false) << QVariant(0);
    QTest::newRow("Color") << dispid::Color << QVariant(0x0000FF) << QVariant(0x0000FF);
    QTest::newRow("BorderWidth") << dispid::BorderWidth << QVariant(3) << QVariant(3);
    QTest::newRow("DoubleBuffered") << dispid::DoubleBuffered << QVariant(true) << QVariant(-1);
    QTest::newRow("HelpFile") << dispid::HelpFile << QVariant("a.hlp") << QVariant("a.hlp");
    QTest::newRow("PrintScale") << dispid::PrintScale << QVariant(int(poPrintToFit))
                                << QVariant(int(poPrintToFit));
  }

  void formProperties() {
    QFETCH(int, dispid);
    QFETCH(QVariant, put);
    QFETCH(QVariant, expected);
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(putProperty(f.control.get(), dispid, put), S_OK);
    QVariant v;
    QCOMPARE(getProperty(f.control.get(), dispid, &v), S_OK);
    // Strings are compared as text and everything else as integers, so a bool put and an int read
    // back still compare equal.
    if (expected.typeId() == QMetaType::QString)
      QCOMPARE(v.toString(), expected.toString());
    else
      QCOMPARE(v.toLongLong(), expected.toLongLong());
  }

  // The forwarders reach the widget itself.
  void formPropertiesForwardToTheWidget() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QWidget *w = f.widget();
    QCOMPARE(putProperty(f.control.get(), dispid::Caption, "CRM"), S_OK);
    QCOMPARE(w->windowTitle(), QStringLiteral("CRM"));
    QCOMPARE(putProperty(f.control.get(), dispid::Enabled, false), S_OK);
    QVERIFY(!w->isEnabled());
    // The colour value is read with red in the low byte. 0xFF0000 therefore has only the blue byte
    // set and gives QColor(0, 0, 255).
    QCOMPARE(putProperty(f.control.get(), dispid::Color, 0xFF0000), S_OK);  // blue
    QCOMPARE(w->palette().color(QPalette::Window), QColor(0, 0, 255));
    QFont font(QStringLiteral("NanumGothic"), 13);
    QCOMPARE(putProperty(f.control.get(), dispid::Font, font), S_OK);
    QCOMPARE(w->font().pointSize(), 13);
    QVariant v;
    // ExplicitWidth reads the widget's current width.
    QCOMPARE(getProperty(f.control.get(), dispid::ExplicitWidth, &v), S_OK);
    QCOMPARE(v.toInt(), w->width());
    // 9 is refused as a PrintScale value, and a font given as a plain string is refused as well.
    QCOMPARE(putProperty(f.control.get(), dispid::PrintScale, 9), DISP_E_TYPEMISMATCH);
    QCOMPARE(putProperty(f.control.get(), dispid::Font, "Arial"), DISP_E_TYPEMISMATCH);
  }

  // --- events
  // --------------------------------------------------------------------------------------
  void connectMessage_data() {
    // The message text is parsed as a whole integer. Text that is not a number, is empty, or has
    // trailing characters such as "12x" all give 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("connected") << "1" << 1;
    QTest::newRow("unknown extension") << "29008" << 29008;
    QTest::newRow("other failure") << "99999" << 99999;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("number with trailing text") << "12x" << 0;
  }

  void connectMessage() {
    QFETCH(QString, text);
    QFETCH(int, code);
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    // The code travels as the message's text and arrives as the single argument of
    // OnRX730_Connect.
    QVERIFY(f.send(WM_USER + 30001, text));
    const auto fired = f.eventsOf(dispid::OnRX730_Connect);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired[0].args.size(), 1);
    QCOMPARE(fired[0].args[0].toInt(), code);
  }

  void notificationMessages_data() {
    QTest::addColumn<uint>("msg");
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("argCount");
    // Each row pairs a message number with the event it must fire and that event's argument count.
    QTest::newRow("31026 NotLink") << 31026u << dispid::OnRX730_NotLink << 0;
    QTest::newRow("31027 Ring") << 31027u << dispid::OnRX730_Ring << 3;
    QTest::newRow("31028 Hangup") << 31028u << dispid::OnRX730_Hangup << 0;
    QTest::newRow("31031 Popup") << 31031u << dispid::OnRX730_Popup << 3;
    QTest::newRow("31055 Disconnect") << 31055u << dispid::OnRX730_Disconnect << 0;
  }

  void notificationMessages() {
    QFETCH(uint, msg);
    QFETCH(int, event);
    QFETCH(int, argCount);
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.call(dispid::Agent_Init), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    // Events from Agent_Init and from connecting the sink are cleared, so only the sends below are
    // counted.
    f.events.clear();
    QVERIFY(f.send(msg));
    // A message number the control does not handle must fire nothing.
    QVERIFY(f.send(WM_USER + 30999));  // not the control's: nothing
    QList<qv::test::FiredEvent> custom;
    // Only ids at or above OnRX730_Connect are counted. This leaves out any form events fired
    // while the messages are handled.
    for (const auto &e : f.events)
      if (e.id >= dispid::OnRX730_Connect) custom.append(e);
    QCOMPARE(custom.size(), 1);
    QCOMPARE(custom[0].id, event);
    QCOMPARE(custom[0].args.size(), argCount);
  }

  void eventsFireOnlyWithASink() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    int seen = 0;
    auto counter = ComPtr<EventSink>::attach(
        EventSink::create(DIID_IaxQuorvane_MainEvents, [&](DISPID id, DispParams &) {
          if (id == dispid::OnRX730_Hangup) ++seen;
        }));
    // With no sink advised, the message fires into nothing and the counter stays at 0.
    QVERIFY(f.send(WM_USER + 30004));
    QCOMPARE(seen, 0);
    uint32_t cookie = 0;
    QCOMPARE(advise(f.control.get(), DIID_IaxQuorvane_MainEvents, counter.get(), &cookie), S_OK);
    QVERIFY(f.send(WM_USER + 30004));
    QCOMPARE(seen, 1);
    QCOMPARE(unadvise(f.control.get(), DIID_IaxQuorvane_MainEvents, cookie), S_OK);
    // A cookie that has already been unadvised is refused with CONNECT_E_NOCONNECTION, and events
    // stop reaching that sink.
    QCOMPARE(unadvise(f.control.get(), DIID_IaxQuorvane_MainEvents, cookie),
             CONNECT_E_NOCONNECTION);
    QVERIFY(f.send(WM_USER + 30004));
    QCOMPARE(seen, 1);
    // Only the events interface can be connected.
    QCOMPARE(advise(f.control.get(), IID_IaxQuorvane_Main, counter.get(), &cookie),
             CONNECT_E_NOCONNECTION);
  }

  // --- one platform per process -------------------------------------------------------------
  // The control's window sits in the process's one handle table: a worker
  // reaches it as the console's receiver threads do, and the handle dies with it.
  void controlWindowIsInTheProcessTable() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    std::atomic<int> hangups{0};
    QThread *firedOn = nullptr;
    f.onEvent = [&](DISPID id, DispParams &) {
      if (id != dispid::OnRX730_Hangup) return;
      firedOn = QThread::currentThread();
      ++hangups;
    };
    // The control's handle is valid in the process table for as long as the control lives.
    const HWND h = f.handle();
    QVERIFY(h != 0);
    QVERIFY(isWindow(h));

    // Synchronous from another thread: the event has fired when the send returns.
    int hangupsAtReturn = -1;
    // sendMessage from the worker blocks until the handler has run. The count is therefore already
    // 1 when the call returns, and the event fires on the main thread, not on the worker.
    std::unique_ptr<QThread> worker(QThread::create([&] {
      sendMessage(h, WM_USER + 30004);
      hangupsAtReturn = hangups.load();
    }));
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    QCOMPARE(hangupsAtReturn, 1);
    QCOMPARE(firedOn, QThread::currentThread());

    // Queued: fires once the event loop runs.
    QVERIFY(postMessage(h, WM_USER + 30002));
    QCOMPARE(f.eventsOf(dispid::OnRX730_NotLink).size(), 0);
    QTRY_COMPARE(f.eventsOf(dispid::OnRX730_NotLink).size(), 1);

    // Releasing the control invalidates its handle. Sending to it then returns 0 and posting
    // fails, so the hangup count stays at 1.
    f.control.reset();
    QVERIFY(!isWindow(h));
    QCOMPARE(sendMessage(h, WM_USER + 30004), 0);
    QVERIFY(!postMessage(h, WM_USER + 30004));
    QCOMPARE(hangups.load(), 1);
  }

  // The control writes into the process's one log: the folder and the clock the
  // host set are the control's too, and its lines land between the host's.
  void controlLogsIntoTheProcessLog() {
    const QString before = Log_Folder();
    // The previous log folder is restored when the test exits, whether it passes or fails.
    auto restore = qScopeGuard([before] { Log_SetFolder(before); });
    // Not $QV_LOG_DIR, where a control with a log of its own would write.
    const QString folder = test::scratchRoot() + "/host-log";
    QVERIFY(QDir().mkpath(folder));
    Log_SetFolder(folder);
    const QDateTime at(QDate(2031, 2, 3), QTime(4, 5, 6, 789));
    // The fixed clock decides both the file's name (year_month_day.log) and the time stamp that
    // starts each line.
    ScopedClock clock([at] { return at; });

    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    Log_Write(1, QStringLiteral("host: before the call"));
    // Make_Call before Agent_Init returns -9 and writes a "[Control]" line into the same log as
    // the host.
    QCOMPARE(f.callResult(dispid::Make_Call, {Variant("0101234"), Variant("021234")}), -9);
    Log_Write(1, QStringLiteral("host: after the call"));

    QFile file(folder + "/2031_02_03.log");
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Lines in the log end in CRLF.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    auto indexOf = [&](const QString &text) {
      for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text)) return i;
      return qsizetype(-1);
    };
    const qsizetype hostBefore = indexOf("] host: before the call");
    const qsizetype control = indexOf("] [Control] Make_Call before Agent_Init");
    const qsizetype hostAfter = indexOf("] host: after the call");
    // The control's line must fall between the host's two lines. On failure the whole log is
    // printed.
    QVERIFY2(hostBefore >= 0 && control > hostBefore && hostAfter > control,
             qPrintable(lines.join('\n')));
    for (const qsizetype i : {hostBefore, control, hostAfter})
      QVERIFY2(lines[i].contains("[04:05:06.789] "), qPrintable(lines[i]));
  }

  // No fixture is used here, so the only reference is the one released below.
  void releasingTheControlFiresOnDestroy() {
    ComPtr<IDispatch> control;
    QCOMPARE(createInstance(CLASS_axQuorvane_Main, IID_IDispatch, control.put()), S_OK);
    QList<DISPID> seen;
    auto sink = ComPtr<EventSink>::attach(EventSink::create(
        DIID_IaxQuorvane_MainEvents, [&](DISPID id, DispParams &) { seen.append(id); }));
    uint32_t cookie = 0;
    QCOMPARE(advise(control.get(), DIID_IaxQuorvane_MainEvents, sink.get(), &cookie), S_OK);
    // Releasing the last reference fires OnDestroy and nothing else, and the server can then be
    // unloaded.
    control.reset();
    QCOMPARE(seen, QList<DISPID>({dispid::OnDestroy}));
    QCOMPARE(m_server->canUnloadNow(), S_OK);
  }

  void keyPressKeyIsByReference() {
    ControlFixture f;
    QCOMPARE(f.create(), S_OK);
    QCOMPARE(f.connectSink(), S_OK);
    // KeyPreview must be on for key presses inside the control to reach the host as OnKeyPress.
    QCOMPARE(putProperty(f.control.get(), dispid::KeyPreview, true), S_OK);
    // The host turns 'a' into 'x' and swallows 'b'.
    f.onEvent = [](DISPID id, DispParams &p) {
      if (id != dispid::OnKeyPress) return;
      if (p[0].value.toInt() == 'a') p[0].value = int('x');
      if (p[0].value.toInt() == 'b') p[0].value = 0;
    };
    QWidget *w = f.widget();
    // The edit is placed in Panel1's layout so that it sits inside the control and receives focus
    // there.
    auto *edit = new QLineEdit(w->findChild<QFrame *>("Panel1"));
    w->findChild<QFrame *>("Panel1")->layout()->addWidget(edit);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "abc");
    // 'a' arrives as 'x', 'b' is dropped and 'c' passes unchanged. All three presses still fire
    // the event.
    QCOMPARE(edit->text(), QStringLiteral("xc"));
    QCOMPARE(f.eventsOf(dispid::OnKeyPress).size(), 3);
  }

  // This matches the registration made in initTestCase.
  void cleanupTestCase() { QCOMPARE(m_server->unregisterServer(), S_OK); }
};

QTEST_MAIN(tst_control_dispatch)
#include "tst_control_dispatch.moc"
