/*
 * Tests the path-based registry helpers Reg_ReadString, Reg_ReadInteger, Reg_WriteString and
 * Reg_WriteInteger against the registry module, whose two roots are kept in files. A path is split
 * at its first backslash into a root name and a key. A root written as HKEY_LOCAL_MACHINE in any
 * case picks the machine root, and any other root name picks the user root. A path with no
 * backslash reads as empty or 0 and writes nothing. init rebuilds both root files before every
 * slot, so each test starts from the same seeded values, and reads of the wrong type are expected
 * to give "Error" for text and 0 for numbers.
 */
#include <QFile>
#include <QTest>

#include "common/uUtil.h"
#include "platform/registry.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using registry::Root;

namespace {
// The user-root path of the seeded key. Some rows append a subkey to it.
const QString kOcx = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX");
}

class TstRegUtil : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }

  // The same value names under both roots, with different contents, so a
  // wrong root choice shows.
  void init() {
    // Both root files are removed first, so values such as "Written" from an earlier slot do not
    // carry over.
    QFile::remove(registry::rootFile(Root::CurrentUser));
    QFile::remove(registry::rootFile(Root::LocalMachine));
    const QString k = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");
    QVERIFY(registry::writeString(Root::CurrentUser, k, "Com_ID", "1234"));
    QVERIFY(registry::writeDword(Root::CurrentUser, k, "Left", 120));
    // Stored as 0xFFFFFFFF so that the integer reader can be shown to give -1.
    QVERIFY(registry::writeDword(Root::CurrentUser, k, "Minus", 0xFFFFFFFF));
    QVERIFY(registry::writeString(Root::CurrentUser, k, "Where", "user"));
    // "Num" and "Where" hold different values under each root, so a read from the wrong root gives
    // a different answer.
    QVERIFY(registry::writeDword(Root::CurrentUser, k, "Num", 1));
    QVERIFY(registry::writeString(Root::LocalMachine, k, "Where", "machine"));
    QVERIFY(registry::writeDword(Root::LocalMachine, k, "Num", 2));
  }

  void readString_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string value") << kOcx << "Com_ID"
                                  << "1234";
    // Value names match regardless of case, and so do key names in the next row.
    QTest::newRow("value name in other case") << kOcx << "COM_ID"
                                              << "1234";
    QTest::newRow("key in other case") << "HKEY_CURRENT_USER\\software\\rx730\\cti agent_ocx"
                                       << "Com_ID"
                                       << "1234";
    QTest::newRow("trailing backslash") << kOcx + "\\"
                                        << "Com_ID"
                                        << "1234";
    // Reading a DWORD as text gives "Error", not its number.
    QTest::newRow("DWORD read as text") << kOcx << "Left"
                                        << "Error";
    QTest::newRow("missing value") << kOcx << "Nothing"
                                   << "";
    QTest::newRow("missing key") << "HKEY_CURRENT_USER\\SOFTWARE\\Nowhere"
                                 << "Com_ID"
                                 << "";
    QTest::newRow("machine root") << "HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                  << "Where"
                                  << "machine";
    QTest::newRow("machine root in lower case")
        << "hkey_local_machine\\SOFTWARE\\RX730\\CTI Agent_OCX"
        << "Where"
        << "machine";
    QTest::newRow("user root in mixed case") << "Hkey_Current_User\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                             << "Where"
                                             << "user";
    // A root name that is not recognized falls back to the user root and reads "user".
    QTest::newRow("unknown root means user") << "HKEY_CLASSES_ROOT\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                             << "Where"
                                             << "user";
    // Abbreviated root names are not recognized, so they too select the user root.
    QTest::newRow("abbreviated root means user") << "HKLM\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                                 << "Where"
                                                 << "user";
    // Without a backslash there is no key, so the read gives an empty result.
    QTest::newRow("no backslash") << "HKEY_CURRENT_USER"
                                  << "Com_ID"
                                  << "";
    QTest::newRow("empty path") << ""
                                << "Com_ID"
                                << "";
  }
  void readString() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString got = Reg_ReadString(path, name);
    QCOMPARE(got, expected);
    // An empty expectation accepts either a null or an empty string.
    QCOMPARE(got.isNull() || got.isEmpty(), expected.isEmpty());
  }

  void readInteger_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("DWORD value") << kOcx << "Left" << 120;
    QTest::newRow("value name in other case") << kOcx << "left" << 120;
    // The DWORD 0xFFFFFFFF, taken as an int, is -1.
    QTest::newRow("high DWORD is negative") << kOcx << "Minus" << -1;
    QTest::newRow("string read as number") << kOcx << "Com_ID" << 0;
    QTest::newRow("missing value") << kOcx << "Nothing" << 0;
    QTest::newRow("missing key") << "HKEY_CURRENT_USER\\SOFTWARE\\Nowhere"
                                 << "Left" << 0;
    QTest::newRow("machine root") << "hkey_local_machine\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                  << "Num" << 2;
    QTest::newRow("unknown root means user") << "HKEY_USERS\\SOFTWARE\\RX730\\CTI Agent_OCX"
                                             << "Num" << 1;
    QTest::newRow("no backslash") << "HKEY_CURRENT_USER"
                                  << "Left" << 0;
  }
  void readInteger() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(Reg_ReadInteger(path, name), expected);
  }

  void write_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("machine");  // where the value must land
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");  // null for the integer writer
    QTest::addColumn<int>("number");
    // The key column is the path relative to the root, which registry::read is given directly.
    QTest::newRow("text") << kOcx << false << "SOFTWARE\\RX730\\CTI Agent_OCX"
                          << "Y" << 0;
    QTest::newRow("korean text") << kOcx + "\\LoginInfo" << false
                                 << "SOFTWARE\\RX730\\CTI Agent_OCX\\LoginInfo"
                                 << "상담원 홍길동" << 0;
    // Quotes and backslashes must read back unchanged from the root file.
    QTest::newRow("quotes and backslashes") << kOcx << false << "SOFTWARE\\RX730\\CTI Agent_OCX"
                                            << "C:\\a\\\"b\"\\" << 0;
    // Writing creates every missing key along the path.
    QTest::newRow("new deep key") << "HKEY_CURRENT_USER\\SOFTWARE\\RX730\\New\\Deeper" << false
                                  << "SOFTWARE\\RX730\\New\\Deeper"
                                  << "v" << 0;
    QTest::newRow("lower-case machine root")
        << "hkey_local_machine\\SOFTWARE\\RX730\\Setup" << true << "SOFTWARE\\RX730\\Setup"
        << "m" << 0;
    QTest::newRow("unknown root writes user")
        << "HKEY_WHATEVER\\SOFTWARE\\RX730\\Setup" << false << "SOFTWARE\\RX730\\Setup"
        << "u" << 0;
    QTest::newRow("integer") << kOcx << false << "SOFTWARE\\RX730\\CTI Agent_OCX" << QString()
                             << 640;
    // -5 is stored as the DWORD 4294967291 (uint32_t(-5)) and reads back as -5.
    QTest::newRow("negative integer")
        << kOcx << false << "SOFTWARE\\RX730\\CTI Agent_OCX" << QString() << -5;
    QTest::newRow("integer to machine")
        << "HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730" << true << "SOFTWARE\\RX730" << QString() << 7;
  }
  void write() {
    QFETCH(QString, path);
    QFETCH(bool, machine);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, number);
    const QString name = QStringLiteral("Written");
    // A null text selects the integer writer.
    if (text.isNull())
      Reg_WriteInteger(path, name, number);
    else
      Reg_WriteString(path, name, text);

    const Root root = machine ? Root::LocalMachine : Root::CurrentUser;
    const Root other = machine ? Root::CurrentUser : Root::LocalMachine;
    const auto v = registry::read(root, key, name);
    QVERIFY(v);
    // The value must not appear under the other root as well.
    QVERIFY(!registry::read(other, key, name));
    if (text.isNull()) {
      QCOMPARE(int(v->type), int(registry::Type::Dword));
      QCOMPARE(v->dword, uint32_t(number));
      QCOMPARE(Reg_ReadInteger(path, name), number);
      // Reading across types gives "Error" for text and 0 for a number.
      QCOMPARE(Reg_ReadString(path, name), QStringLiteral("Error"));
    } else {
      QCOMPARE(int(v->type), int(registry::Type::String));
      QCOMPARE(v->text, text);
      QCOMPARE(Reg_ReadString(path, name), text);
      QCOMPARE(Reg_ReadInteger(path, name), 0);
    }
  }

  void overwriteChangesType() {
    Reg_WriteInteger(kOcx, "Com_ID", 77);
    QCOMPARE(Reg_ReadInteger(kOcx, "Com_ID"), 77);
    QCOMPARE(Reg_ReadString(kOcx, "com_id"), QStringLiteral("Error"));
    // Writing under a name in a different case replaces the existing value instead of adding a
    // second one. The count below checks that exactly one matching name remains.
    Reg_WriteString(kOcx, "COM_ID", "88");
    QCOMPARE(Reg_ReadString(kOcx, "Com_ID"), QStringLiteral("88"));
    QCOMPARE(registry::valueNames(Root::CurrentUser, "SOFTWARE\\RX730\\CTI Agent_OCX")
                 .filter("com_id", Qt::CaseInsensitive)
                 .size(),
             1);
  }

  void writeWithoutBackslashDoesNothing() {
    // Byte-for-byte snapshots of both root files. They are empty when a file does not exist.
    const QByteArray before = readFile(Root::CurrentUser);
    const QByteArray beforeLm = readFile(Root::LocalMachine);
    // Tried three ways: a root name alone, a key alone, and an empty path. None of these may
    // change either file.
    Reg_WriteString("HKEY_CURRENT_USER", "Loose", "x");
    Reg_WriteInteger("SOFTWARE", "Loose", 1);
    Reg_WriteString("", "Loose", "x");
    QCOMPARE(readFile(Root::CurrentUser), before);
    QCOMPARE(readFile(Root::LocalMachine), beforeLm);
  }

  void writersSwallowErrors() {
    // A plain file where the folder should be: nothing can be written.
    const QString blocker = test::scratchRoot() + "/blocker";
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString saved = registry::rootFile(Root::CurrentUser);
    // "blocker" is a plain file, so nothing can be created under it.
    registry::setRootFile(Root::CurrentUser, blocker + "/HKCU.reg");
    Reg_WriteString(kOcx, "X", "1");
    Reg_WriteInteger(kOcx, "Y", 1);
    const QString s = Reg_ReadString(kOcx, "X");
    const int n = Reg_ReadInteger(kOcx, "Y");
    // Restored before the comparisons, because a failing QCOMPARE returns from the slot and would
    // otherwise leave the user root redirected for the tests that follow.
    registry::setRootFile(Root::CurrentUser, saved);
    QCOMPARE(s, QString());
    QCOMPARE(n, 0);
  }

 private:
  // Gives an empty byte array when the file is missing, so snapshots still compare equal when no
  // root file exists.
  static QByteArray readFile(Root r) {
    QFile f(registry::rootFile(r));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

QTEST_GUILESS_MAIN(TstRegUtil)
#include "tst_regutil.moc"
