#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/registry.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using registry::Root;
using registry::Type;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");

QByteArray fileBytes(Root r) {
  QFile f(registry::rootFile(r));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(Root r, const QByteArray &bytes) {
  QFile f(registry::rootFile(r));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A complete file as the writer leaves it: header, blank line, sections each
// followed by a blank line, and nothing but section and value lines.
QString checkComplete(const QByteArray &bytes) {
  static const QRegularExpression valueLine(
      QStringLiteral("^(\"(?:[^\"\\\\]|\\\\.)*\"|@)=(\"(?:[^\"\\\\]|\\\\.)*\"|dword:[0-9a-f]{8}|"
                     "hex(\\(\\d+\\))?:[0-9a-f,]*)$"));
  static const QRegularExpression sectionLine(
      QStringLiteral("^\\[HKEY_[A-Z_]+(\\\\[^\\\\\\]]+)*\\]$"));
  const QString text = QString::fromUtf8(bytes);
  if (!text.startsWith(QLatin1String("Windows Registry Editor Version 5.00\n\n")))
    return QStringLiteral("bad start");
  if (!text.endsWith(QLatin1String("\n\n")) && text.count(QLatin1Char('\n')) > 2)
    return QStringLiteral("bad end");
  const QStringList lines = text.split(QLatin1Char('\n')).mid(2);
  for (const QString &l : lines) {
    if (l.isEmpty() || sectionLine.match(l).hasMatch() || valueLine.match(l).hasMatch()) continue;
    return QStringLiteral("bad line: ") + l;
  }
  return QString();
}

// Child-process mode: writes `count` values named "<prefix>_<i>" into HKCU.
int runWriter(const QString &file, const QString &prefix, int count) {
  registry::setRootFile(Root::CurrentUser, file);
  for (int i = 0; i < count; ++i) {
    const QString name = prefix + "_" + QString::number(i);
    const bool ok = i % 2 ? registry::writeDword(Root::CurrentUser, kKey, name, uint32_t(i))
                          : registry::writeString(Root::CurrentUser, kKey, name,
                                                  QStringLiteral("값 %1").arg(i));
    if (!ok) return 2;
  }
  return 0;
}

}  // namespace

class TstRegistry : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::isolate(); }
  void init() {
    QFile::remove(registry::rootFile(Root::CurrentUser));
    QFile::remove(registry::rootFile(Root::LocalMachine));
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("dword");
    QTest::newRow("plain") << "Com_ID" << int(Type::String) << "1234" << 0u;
    QTest::newRow("empty text") << "Memo" << int(Type::String) << "" << 0u;
    QTest::newRow("korean") << "Caption" << int(Type::String) << "상담원 대기 중" << 0u;
    QTest::newRow("quotes and backslashes")
        << "Path" << int(Type::String) << "C:\\Quorvane_Log\\ \"x\" \\\\ \\\" end\\" << 0u;
    QTest::newRow("line breaks") << "Note" << int(Type::String) << "첫째\r\n둘째\tend" << 0u;
    QTest::newRow("odd value name") << "na\"me\\x" << int(Type::String) << "v" << 0u;
    QTest::newRow("default value") << "" << int(Type::String) << "default" << 0u;
    QTest::newRow("dword") << "Left" << int(Type::Dword) << "" << 10u;
    QTest::newRow("dword max") << "Max" << int(Type::Dword) << "" << 0xFFFFFFFFu;
    QTest::newRow("dword zero") << "Zero" << int(Type::Dword) << "" << 0u;
  }
  void roundTrip() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(uint, dword);
    // A neighbour value must survive the rewrite untouched.
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "Other", "keep"));
    const bool ok = Type(type) == Type::String
                        ? registry::writeString(Root::CurrentUser, kKey, name, text)
                        : registry::writeDword(Root::CurrentUser, kKey, name, dword);
    QVERIFY(ok);
    const auto v = registry::read(Root::CurrentUser, kKey, name);
    QVERIFY(v.has_value());
    QCOMPARE(int(v->type), type);
    if (Type(type) == Type::String)
      QCOMPARE(v->text, text);
    else
      QCOMPARE(v->dword, dword);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Other")->text, QStringLiteral("keep"));
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    QVERIFY(!QFile::exists(registry::rootFile(Root::LocalMachine)));
  }

  void fileIsRegExportText() {
    QVERIFY(registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730", "Name", "a\"b\\c"));
    QVERIFY(registry::writeDword(Root::CurrentUser, "SOFTWARE\\RX730", "Count", 10));
    QVERIFY(registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730", "", "기본"));
    QVERIFY(registry::createKey(Root::CurrentUser, "SOFTWARE\\RX730\\HotKey\\"));
    QVERIFY(registry::writeString(Root::LocalMachine, "SOFTWARE\\RX730", "M", "1"));
    const QByteArray expected =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE]\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\RX730]\n"
        "\"Name\"=\"a\\\"b\\\\c\"\n"
        "\"Count\"=dword:0000000a\n"
        "@=\"\xEA\xB8\xB0\xEB\xB3\xB8\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\HotKey]\n"
        "\n";
    QCOMPARE(fileBytes(Root::CurrentUser), expected);
    QCOMPARE(fileBytes(Root::LocalMachine), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
                                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730]\n"
                                                       "\"M\"=\"1\"\n\n"));
  }

  void namesAreCaseInsensitive() {
    QVERIFY(
        registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo", "Agent_ID", "a1"));
    QVERIFY(
        registry::writeString(Root::CurrentUser, "software\\rx730\\LOGININFO", "AGENT_ID", "a2"));
    const auto v = registry::read(Root::CurrentUser, "Software\\Rx730\\logininfo", "agent_id");
    QVERIFY(v);
    QCOMPARE(v->text, QStringLiteral("a2"));
    // One value, under the spelling written first.
    QCOMPARE(registry::valueNames(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo"),
             QStringList{"Agent_ID"});
    QCOMPARE(registry::subKeys(Root::CurrentUser, "software\\RX730"), QStringList{"LoginInfo"});
    const QByteArray bytes = fileBytes(Root::CurrentUser);
    QVERIFY(bytes.contains("[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\LoginInfo]\n\"Agent_ID\"=\"a2\""));
    QVERIFY(!bytes.contains("LOGININFO"));
    // A changed type replaces the value rather than adding a second one.
    QVERIFY(registry::writeDword(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo", "agent_id", 5));
    QCOMPARE(registry::valueNames(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo").size(), 1);
    QCOMPARE(int(registry::read(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo", "Agent_ID")->type),
             int(Type::Dword));
  }

  void keysAndValues() {
    const Root cu = Root::CurrentUser;
    QVERIFY(!registry::keyExists(cu, "SOFTWARE\\RX730"));
    QVERIFY(!registry::read(cu, "SOFTWARE\\RX730", "X"));
    QVERIFY(registry::valueNames(cu, "SOFTWARE\\RX730").isEmpty());
    QVERIFY(registry::createKey(cu, "SOFTWARE\\RX730\\CTI Agent_OCX\\MAP"));
    QVERIFY(registry::keyExists(cu, "SOFTWARE"));
    QVERIFY(registry::keyExists(cu, "SOFTWARE\\RX730\\"));
    QVERIFY(registry::createKey(cu, "SOFTWARE\\RX730\\CTI Agent_OCX\\Location"));
    QVERIFY(registry::createKey(cu, "SOFTWARE\\RX730 Other"));
    QVERIFY(registry::writeString(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "A", "1"));
    QVERIFY(registry::writeString(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "B", "2"));
    QCOMPARE(registry::subKeys(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"),
             (QStringList{"Location", "MAP"}));
    QCOMPARE(registry::subKeys(cu, "SOFTWARE"), (QStringList{"RX730", "RX730 Other"}));
    QCOMPARE(registry::valueNames(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"), (QStringList{"A", "B"}));

    QVERIFY(registry::deleteValue(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "a"));
    QVERIFY(!registry::deleteValue(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "a"));
    QVERIFY(!registry::deleteValue(cu, "SOFTWARE\\Nowhere", "a"));
    QCOMPARE(registry::valueNames(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"), QStringList{"B"});

    // The whole subtree goes, a key that merely starts with the same text stays.
    QVERIFY(registry::deleteKey(cu, "software\\rx730"));
    QVERIFY(!registry::keyExists(cu, "SOFTWARE\\RX730\\CTI Agent_OCX\\MAP"));
    QVERIFY(!registry::read(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "B"));
    QVERIFY(registry::keyExists(cu, "SOFTWARE\\RX730 Other"));
    QVERIFY(!registry::deleteKey(cu, "SOFTWARE\\RX730"));
    QVERIFY(!registry::deleteKey(cu, ""));
    QCOMPARE(registry::subKeys(cu, "SOFTWARE"), QStringList{"RX730 Other"});
    QCOMPARE(checkComplete(fileBytes(cu)), QString());
  }

  void namesWithLineBreaksRefused() {
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "Ok", "1"));
    QVERIFY(!registry::writeString(Root::CurrentUser, kKey, "Bad\nName", "x"));
    QVERIFY(!registry::writeDword(Root::CurrentUser, "SOFTWARE\\Bad\r\nKey", "N", 1));
    QVERIFY(!registry::createKey(Root::CurrentUser, "SOFTWARE\\Bad\nKey"));
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey), QStringList{"Ok"});
    QCOMPARE(registry::subKeys(Root::CurrentUser, "SOFTWARE"), QStringList{"RX730"});
  }

  void readsHandWrittenFile() {
    // CRLF, a BOM, comments, hex forms, continuation lines, another root's section.
    putFile(Root::CurrentUser,
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "; comment\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\SoundFile]\r\n"
            "\"Ring\" = \"/usr/share/ring.wav\"\r\n"
            "\"Hex\"=hex(1):41,00,0a,00,00ac,00,00\r\n"
            "\"Wide\"=hex(1):00,ac,\\\r\n  01,ac,00,00\r\n"
            "\"D4\"=hex(4):0a,01,00,00\r\n"
            "\"Bin\"=hex:01,02,03\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Foreign]\r\n"
            "\"F\"=\"no\"\r\n");
    const QString key = QStringLiteral("SOFTWARE\\RX730\\SoundFile");
    QCOMPARE(registry::read(Root::CurrentUser, key, "ring")->text,
             QStringLiteral("/usr/share/ring.wav"));
    QCOMPARE(registry::read(Root::CurrentUser, key, "Wide")->text, QStringLiteral("가각"));
    QCOMPARE(registry::read(Root::CurrentUser, key, "D4")->dword, 0x10Au);
    QCOMPARE(int(registry::read(Root::CurrentUser, key, "Bin")->type), int(Type::None));
    QVERIFY(!registry::read(Root::CurrentUser, key, "Hex"));  // "00ac" is no byte
    QVERIFY(!registry::keyExists(Root::CurrentUser, "SOFTWARE\\Foreign"));
    // A rewrite keeps the value of the type we do not interpret.
    QVERIFY(registry::writeString(Root::CurrentUser, key, "New", "x"));
    QVERIFY(fileBytes(Root::CurrentUser).contains("\"Bin\"=hex:01,02,03\n"));
  }

  void garbledFileDoesNotCrash_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE\x80[\"\x01\x02=\n\n\x00", 12);
    QTest::newRow("cut in a string") << QByteArray(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\"
        "CTI Agent_OCX]\n\"Good\"=\"yes\"\n\"Cut\"=\"abc");
    QTest::newRow("bad lines") << QByteArray(
        "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n\"Good\"=\"yes\"\n"
        "\"D\"=dword:zz\n\"E\"=dword:123456789\n\"F\"\n=\"x\"\n\"G\"=\"a\"b\"\n"
        "[HKEY_CURRENT_USER\\Broken\n\"H\"=hex(1):0\n\"I\"=-\n[]\n[\\\\]\n"
        "\"J\"=hex(1):zz,\\\n");
    QTest::newRow("values before any section") << QByteArray("\"Good\"=\"no\"\n");
    QTest::newRow("long line") << QByteArray(200000, '"');
  }
  void garbledFileDoesNotCrash() {
    QFETCH(QByteArray, content);
    putFile(Root::CurrentUser, content);
    const bool hasGood = content.contains("\"Good\"=\"yes\"");
    const auto v = registry::read(Root::CurrentUser, kKey, "Good");
    QCOMPARE(v.has_value(), hasGood);
    if (hasGood) QCOMPARE(v->text, QStringLiteral("yes"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "Cut"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "D"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "E"));
    // Writing over it leaves a clean file that keeps what could be read.
    QVERIFY(registry::writeDword(Root::CurrentUser, kKey, "After", 1));
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "After")->dword, 1u);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Good").has_value(), hasGood);
  }

  void seesChangesMadeByOthers() {
    // Same size, same second: only the content tells the versions apart.
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "V", "1"));
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "V")->text, QStringLiteral("1"));
    QByteArray bytes = fileBytes(Root::CurrentUser);
    bytes.replace("\"V\"=\"1\"", "\"V\"=\"2\"");
    putFile(Root::CurrentUser, bytes);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "V")->text, QStringLiteral("2"));
    QFile::remove(registry::rootFile(Root::CurrentUser));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "V"));
  }

  void fileLocations() {
    const QString hkcu = registry::rootFile(Root::CurrentUser);
    const QString hklm = registry::rootFile(Root::LocalMachine);
    const QByteArray envCu = qgetenv("QV_REGISTRY_HKCU"), envLm = qgetenv("QV_REGISTRY_HKLM");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    registry::setRootFile(Root::CurrentUser, QString());
    registry::setRootFile(Root::LocalMachine, QString());
    QCOMPARE(registry::rootFile(Root::CurrentUser), QString::fromUtf8(envCu));
    qunsetenv("QV_REGISTRY_HKCU");
    qunsetenv("QV_REGISTRY_HKLM");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-h");
    const QString cu = registry::rootFile(Root::CurrentUser);
    const QString lm = registry::rootFile(Root::LocalMachine);
    qunsetenv("XDG_CONFIG_HOME");
    const QString cuHome = registry::rootFile(Root::CurrentUser);
    // Restore before checking, so a failure leaves the rest isolated.
    qputenv("QV_REGISTRY_HKCU", envCu);
    qputenv("QV_REGISTRY_HKLM", envLm);
    if (!xdg.isEmpty()) qputenv("XDG_CONFIG_HOME", xdg);
    registry::setRootFile(Root::CurrentUser, hkcu);
    registry::setRootFile(Root::LocalMachine, hklm);
    QCOMPARE(cu, QStringLiteral("/tmp/xdg-h/quorvane/HKCU.reg"));
    QCOMPARE(cuHome, QDir::homePath() + "/.config/quorvane/HKCU.reg");
    QCOMPARE(lm, QStringLiteral("/etc/quorvane/HKLM.reg"));
    QCOMPARE(registry::rootFile(Root::CurrentUser), hkcu);
  }

  void unwritableFileFailsCleanly() {
    // A folder that cannot be made (a plain file stands in its way), even for root.
    const QString blocker = test::scratchRoot() + "/blocker";
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString saved = registry::rootFile(Root::LocalMachine);
    registry::setRootFile(Root::LocalMachine, blocker + "/quorvane/HKLM.reg");
    const bool wrote = registry::writeString(Root::LocalMachine, kKey, "X", "1");
    const bool created = registry::createKey(Root::LocalMachine, kKey);
    const auto v = registry::read(Root::LocalMachine, kKey, "X");
    registry::setRootFile(Root::LocalMachine, saved);
    QVERIFY(!wrote);
    QVERIFY(!created);
    QVERIFY(!v);
  }

  void threadsLoseNothing() {
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    QAtomicInt failures = 0;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back(QThread::create([t, &failures, &go] {
        while (!go) QThread::yieldCurrentThread();
        for (int i = 0; i < kEach; ++i)
          if (!registry::writeDword(Root::CurrentUser, kKey, QStringLiteral("t%1_%2").arg(t).arg(i),
                                    uint32_t(t * 1000 + i)))
            failures.ref();
      }));
      threads.back()->start();
    }
    go = true;
    for (auto &th : threads) QVERIFY(th->wait(60000));
    QCOMPARE(failures.loadRelaxed(), 0);
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey).size(), kThreads * kEach);
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kEach; ++i) {
        const auto v =
            registry::read(Root::CurrentUser, kKey, QStringLiteral("T%1_%2").arg(t).arg(i));
        QVERIFY(v);
        QCOMPARE(v->dword, uint32_t(t * 1000 + i));
      }
  }

  // Two writer processes at once while this one watches the raw file: no value
  // lost, and never a half-written file on view.
  void processesLoseNothingAndFileIsAlwaysWhole() {
    constexpr int kEach = 60;
    const QString file = registry::rootFile(Root::CurrentUser);
    std::atomic<bool> stop{false};
    QString seenBad;
    int seen = 0, lastCount = 0;
    bool shrank = false;
    std::unique_ptr<QThread> watcher(QThread::create([&] {
      while (!stop) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        const QString bad = checkComplete(bytes);
        if (!bad.isEmpty() && seenBad.isEmpty()) seenBad = bad + "\n" + QString::fromUtf8(bytes);
        const int count = bytes.count("\"p");
        if (count < lastCount) shrank = true;
        lastCount = count;
        ++seen;
      }
    }));
    watcher->start();
    QProcess a, b;
    const QString self = QCoreApplication::applicationFilePath();
    a.start(self, {"--reg-writer", file, "pa", QString::number(kEach)});
    b.start(self, {"--reg-writer", file, "pb", QString::number(kEach)});
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    stop = true;
    watcher->wait();
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QVERIFY2(seenBad.isEmpty(), qPrintable(seenBad));
    QVERIFY(!shrank);
    QVERIFY(seen > 0);
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey).size(), 2 * kEach);
    for (const QString p : {"pa", "pb"})
      for (int i = 0; i < kEach; ++i) {
        const auto v = registry::read(Root::CurrentUser, kKey, p + "_" + QString::number(i));
        QVERIFY(v);
        if (i % 2)
          QCOMPARE(v->dword, uint32_t(i));
        else
          QCOMPARE(v->text, QStringLiteral("값 %1").arg(i));
      }
    // No temp files left behind beside the file.
    const QStringList left =
        QDir(QFileInfo(file).absolutePath()).entryList({"*.tmp.*"}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
  }
};

int main(int argc, char **argv) {
  if (argc == 5 && qstrcmp(argv[1], "--reg-writer") == 0)
    return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     atoi(argv[4]));
  QCoreApplication app(argc, argv);
  TstRegistry t;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&t, argc, argv);
}

#include "tst_registry.moc"
