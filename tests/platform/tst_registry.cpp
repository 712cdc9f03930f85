/*
 * Tests a registry emulation that keeps each root's keys and values as registry-export text in its
 * own file. Each write rewrites that file, and the tests check round trips, the exact text layout,
 * case-insensitive names, that foreign lines survive, that undecodable files are refused, file
 * modes and owners, temp-file cleanup, and writers running at once in threads or processes. The
 * helpers in the anonymous namespace work on the root file's raw bytes: they read it, plant
 * content in it, check its shape, compare line lists and dump the whole tree. Before each test,
 * init deletes both root files. With a child flag, main runs a writer loop instead of the suite,
 * so tests can start this same binary as competing writer processes.
 */
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/registry.h"
#include "platform/textcodec.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using registry::Root;
using registry::Type;

namespace {

// Backslash-separated key path shared by most tests and by the child writer processes, so parent
// and children write under the same key.
const QString kKey = QStringLiteral("SOFTWARE\\RX730\\CTI Agent_OCX");

// Gives an empty array both when the file is missing and when it cannot be opened, so callers
// cannot tell these apart from an empty file.
QByteArray fileBytes(Root r) {
  QFile f(registry::rootFile(r));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes raw bytes without going through the registry module, to stand in for files edited by hand
// or exported elsewhere. A failed open is recorded as a test failure and only this helper returns;
// the caller carries on.
void putFile(Root r, const QByteArray &bytes) {
  QFile f(registry::rootFile(r));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A complete file as the writer leaves it: header, blank line, sections each
// followed by a blank line, and nothing but section and value lines.
QString checkComplete(const QByteArray &bytes) {
  // Possessive runs: a value line of a megabyte is matched without a step of
  // backtracking state per character.
  static const QRegularExpression valueLine(
      QStringLiteral("^(\"(?:[^\"\\\\]++|\\\\.)*+\"|@)=(\"(?:[^\"\\\\]++|\\\\.)*+\"|dword:[0-9a-f]{8}|"
                     "hex(\\(\\d+\\))?:[0-9a-f,]*)$"));
  // A section line is an HKEY_ root of capitals and underscores, then backslash-led components
  // holding no backslash or closing bracket, so "[]" and an unclosed "[HKEY_CURRENT_USER\\Broken"
  // both fail. The value pattern above takes a quoted or @ name, then either a quoted string,
  // dword: with exactly eight lowercase hex digits, or hex/hex(n) bytes. It has no room for a
  // continuation backslash, so a file passes only if the writer kept every value on one line.
  static const QRegularExpression sectionLine(
      QStringLiteral("^\\[HKEY_[A-Z_]+(\\\\[^\\\\\\]]+)*\\]$"));
  const QString text = QString::fromUtf8(bytes);
  // The header must be followed at once by a blank line, and the check is exact: a BOM, CRLF or a
  // REGEDIT4 header fails it.
  if (!text.startsWith(QLatin1String("Windows Registry Editor Version 5.00\n\n")))
    return QStringLiteral("bad start");
  // The trailing blank line is required unless the text holds two newlines or fewer, as when it is
  // only the header and its blank line.
  if (!text.endsWith(QLatin1String("\n\n")) && text.count(QLatin1Char('\n')) > 2)
    return QStringLiteral("bad end");
  // Drops the header and its blank line. The closing "\n\n" splits into empty strings, which the
  // empty-line test below accepts. Any "\r" left on a line matches neither pattern, so only LF
  // files can pass.
  const QStringList lines = text.split(QLatin1Char('\n')).mid(2);
  for (const QString &l : lines) {
    // Blank lines are accepted anywhere, so this does not enforce exactly one blank line after
    // each section.
    if (l.isEmpty() || sectionLine.match(l).hasMatch() || valueLine.match(l).hasMatch()) continue;
    // Gives back the first bad line, so a failed QCOMPARE prints it.
    return QStringLiteral("bad line: ") + l;
  }
  return QString();
}

// Walks `after` against `before` line by line: every line of `before` must be
// there, in order and unchanged; the others come back in `added` (without a
// line's "\r"). Returns the first lost line, or a null text.
QString lostLine(const QString &before, const QString &after, QStringList &added) {
  // Both texts are split on "\n" only. A CRLF line keeps its "\r", and before-lines must match
  // with it.
  const QStringList b = before.split(QLatin1Char('\n'));
  const QStringList a = after.split(QLatin1Char('\n'));
  added.clear();
  qsizetype i = 0;
  // Greedy in-order match. For example, with before "A","B" and after "A","X","B", i ends at 2,
  // added is ["X"] and the result is a null string.
  for (QString l : a) {
    if (i < b.size() && l == b[i]) {
      ++i;
      continue;
    }
    // The "\r" is dropped only after the comparison, so added lines compare cleanly against LF
    // expectations while kept lines still need their original ending.
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    added.append(l);
  }
  return i < b.size() ? b[i] + QStringLiteral(" (line %1)").arg(i + 1) : QString();
}

// Every value under the root as "key\name=type:data", in a stable order.
void dumpKey(Root r, const QString &key, QStringList &out) {
  // Recurses depth-first, listing the values first and then descending into each subkey. Callers
  // sort the result before comparing it.
  for (const QString &n : registry::valueNames(r, key)) {
    const auto v = registry::read(r, key, n);
    // Stays "missing" when valueNames lists a name that read cannot return.
    QString data = QStringLiteral("missing");
    // A dword is written in decimal, so 7 gives "dword:7", the form the expected list in
    // keepsWhatItDoesNotChange uses.
    if (v && v->type == Type::Dword) data = "dword:" + QString::number(v->dword);
    if (v && v->type == Type::String) data = "sz:" + v->text;
    // Type::None covers values the reader keeps but does not interpret, such as the hex: line in
    // readsHandWrittenFile.
    if (v && v->type == Type::None) data = QStringLiteral("other");
    out.append(key + '\\' + n + '=' + data);
  }
  for (const QString &s : registry::subKeys(r, key))
    dumpKey(r, key.isEmpty() ? s : key + '\\' + s, out);
}

QStringList dump(Root r) {
  QStringList out;
  // The top call passes an empty key, so direct children of the root are named without a leading
  // backslash.
  dumpKey(r, QString(), out);
  return out;
}

QStringList tempFiles(const QString &file) {
  const QFileInfo fi(file);
  return QDir(fi.absolutePath())
      .entryList({fi.fileName() + ".tmp.*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Little-endian UTF-16 with an FF FE mark, written one code unit at a time with the low byte
// first, so 'A' (0x0041) gives 41 00. A lone surrogate is written as its own code unit with no
// check, which the refusal tests rely on.
QByteArray utf16WithMark(const QString &text) {
  QByteArray out("\xFF\xFE");
  for (const QChar c : text) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

// Child-process mode: rewrites a large value over and over until killed, so
// that a kill is likely to land while a save is under way.
int runChurn(const QString &file) {
  // Points the child's user root at the parent's file, so both processes share one file.
  registry::setRootFile(Root::CurrentUser, file);
  for (int i = 0;; ++i) {
    // Switches between a megabyte of 'b' and a megabyte of 'a' on each pass, so every pass stores
    // a different value. The loop ends only with exit code 2 on a failed write, or when the parent
    // kills the process.
    const QString big(1 << 20, QLatin1Char(i % 2 ? 'a' : 'b'));
    if (!registry::writeString(Root::CurrentUser, kKey, "Big", big)) return 2;
  }
}

// Child-process mode: writes `count` values named "<prefix>_<i>" into HKCU.
int runWriter(const QString &file, const QString &prefix, int count) {
  // Points the child's user root at the parent's file, so its writes land in the same file as the
  // parent and the other writer.
  registry::setRootFile(Root::CurrentUser, file);
  for (int i = 0; i < count; ++i) {
    const QString name = prefix + "_" + QString::number(i);
    // Odd indices are stored as dwords and even ones as strings of Korean text plus the index, so
    // both types are written under contention. The parent checks them by the same parity.
    const bool ok = i % 2 ? registry::writeDword(Root::CurrentUser, kKey, name, uint32_t(i))
                          : registry::writeString(Root::CurrentUser, kKey, name,
                                                  QStringLiteral("값 %1").arg(i));
    // Stops at the first failed write with exit code 2. The parent requires 0.
    if (!ok) return 2;
  }
  return 0;
}

}  // namespace

class TstRegistry : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test.
  void initTestCase() { test::isolate(); }
  // QtTest calls this before every test function and every data row, so each one starts with no
  // settings files. Tests that point a root at another path restore it themselves.
  void init() {
    QFile::remove(registry::rootFile(Root::CurrentUser));
    QFile::remove(registry::rootFile(Root::LocalMachine));
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("dword");
    // String rows leave the dword column at 0, and dword rows leave the text empty. Only the
    // column that matches the type is used.
    QTest::newRow("plain") << "Com_ID" << int(Type::String) << "1234" << 0u;
    QTest::newRow("empty text") << "Memo" << int(Type::String) << "" << 0u;
    QTest::newRow("korean") << "Caption" << int(Type::String) << "상담원 대기 중" << 0u;
    QTest::newRow("quotes and backslashes")
        << "Path" << int(Type::String) << "C:\\Quorvane_Log\\ \"x\" \\\\ \\\" end\\" << 0u;
    QTest::newRow("line breaks") << "Note" << int(Type::String) << "첫째\r\n둘째\tend" << 0u;
    // Written as hex(1) with one terminator; only that one may go on reading.
    QTest::newRow("trailing NULs")
        << "Nul" << int(Type::String) << (QStringLiteral("값") + QChar(0) + QChar(0)) << 0u;
    QTest::newRow("only a NUL") << "Nul" << int(Type::String) << QString(QChar(0)) << 0u;
    QTest::newRow("lone surrogate")
        << "Half" << int(Type::String) << (QString(QChar(0xD800)) + "x") << 0u;
    QTest::newRow("odd value name") << "na\"me\\x" << int(Type::String) << "v" << 0u;
    // The empty name is the key's default value, which fileIsRegExportText shows written as @.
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
    // The writer's own output must meet the strict layout checkComplete demands.
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    // A write to the user root must not create the machine file.
    QVERIFY(!QFile::exists(registry::rootFile(Root::LocalMachine)));
    // As the writer sees it, then as a reader that parses the file afresh.
    const QString file = registry::rootFile(Root::CurrentUser);
    const QString copy = test::scratchRoot() + "/copy.reg";
    QFile::remove(copy);
    // A copy at another path cannot share whatever the module keeps for the original path, so
    // reading it forces a fresh parse.
    QVERIFY(QFile::copy(file, copy));
    for (const QString &view : {file, copy}) {
      registry::setRootFile(Root::CurrentUser, view);
      const auto v = registry::read(Root::CurrentUser, kKey, name);
      const auto other = registry::read(Root::CurrentUser, kKey, "Other");
      // The path is put back before any check runs. A failing QVERIFY returns from the test and
      // would otherwise leave the user root pointing at the copy.
      registry::setRootFile(Root::CurrentUser, file);
      QVERIFY2(v.has_value(), qPrintable(view));
      QCOMPARE(int(v->type), type);
      if (Type(type) == Type::String)
        QCOMPARE(v->text, text);
      else
        QCOMPARE(v->dword, dword);
      QCOMPARE(other->text, QStringLiteral("keep"));
    }
  }

  void fileIsRegExportText() {
    QVERIFY(registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730", "Name", "a\"b\\c"));
    QVERIFY(registry::writeDword(Root::CurrentUser, "SOFTWARE\\RX730", "Count", 10));
    QVERIFY(registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730", "", "기본"));
    QVERIFY(registry::createKey(Root::CurrentUser, "SOFTWARE\\RX730\\HotKey\\"));
    QVERIFY(registry::writeString(Root::LocalMachine, "SOFTWARE\\RX730", "M", "1"));
    // The layout is fixed: each parent key gets its own empty section, values follow in write
    // order, quotes and backslashes are escaped, and 10 is written as dword:0000000a in eight
    // lowercase hex digits. The default value is written as @, and createKey's trailing backslash
    // leaves no empty component.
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
    // The machine root has its own file with HKEY_LOCAL_MACHINE section names. It holds only what
    // was written to that root.
    QCOMPARE(fileBytes(Root::LocalMachine), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
                                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730]\n"
                                                       "\"M\"=\"1\"\n\n"));
  }

  void namesAreCaseInsensitive() {
    QVERIFY(
        registry::writeString(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo", "Agent_ID", "a1"));
    // The same key and value in different case must reach the stored entry, not create a second
    // one.
    QVERIFY(
        registry::writeString(Root::CurrentUser, "software\\rx730\\LOGININFO", "AGENT_ID", "a2"));
    // A third spelling is used for the read, so the lookup ignores case and does not just match
    // the last write.
    const auto v = registry::read(Root::CurrentUser, "Software\\Rx730\\logininfo", "agent_id");
    QVERIFY(v);
    QCOMPARE(v->text, QStringLiteral("a2"));
    // One value, under the spelling written first.
    QCOMPARE(registry::valueNames(Root::CurrentUser, "SOFTWARE\\RX730\\LoginInfo"),
             QStringList{"Agent_ID"});
    QCOMPARE(registry::subKeys(Root::CurrentUser, "software\\RX730"), QStringList{"LoginInfo"});
    const QByteArray bytes = fileBytes(Root::CurrentUser);
    // The value line must come right after its section header, under the first spelling of both
    // key and name.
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
    // A trailing backslash on the path is tolerated.
    QVERIFY(registry::keyExists(cu, "SOFTWARE\\RX730\\"));
    QVERIFY(registry::createKey(cu, "SOFTWARE\\RX730\\CTI Agent_OCX\\Location"));
    QVERIFY(registry::createKey(cu, "SOFTWARE\\RX730 Other"));
    QVERIFY(registry::writeString(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "A", "1"));
    QVERIFY(registry::writeString(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "B", "2"));
    // Subkeys come back in sorted order, not creation order: MAP was created before Location.
    QCOMPARE(registry::subKeys(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"),
             (QStringList{"Location", "MAP"}));
    // "RX730" and "RX730 Other" are distinct keys even though one name is a prefix of the other.
    QCOMPARE(registry::subKeys(cu, "SOFTWARE"), (QStringList{"RX730", "RX730 Other"}));
    QCOMPARE(registry::valueNames(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"), (QStringList{"A", "B"}));

    // The deletion uses a lowercase name, so deleteValue also ignores case.
    QVERIFY(registry::deleteValue(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "a"));
    // Deleting a value that is already gone, or one under a key that does not exist, returns
    // false.
    QVERIFY(!registry::deleteValue(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "a"));
    QVERIFY(!registry::deleteValue(cu, "SOFTWARE\\Nowhere", "a"));
    QCOMPARE(registry::valueNames(cu, "SOFTWARE\\RX730\\CTI Agent_OCX"), QStringList{"B"});

    // The whole subtree goes, a key that merely starts with the same text stays.
    QVERIFY(registry::deleteKey(cu, "software\\rx730"));
    QVERIFY(!registry::keyExists(cu, "SOFTWARE\\RX730\\CTI Agent_OCX\\MAP"));
    QVERIFY(!registry::read(cu, "SOFTWARE\\RX730\\CTI Agent_OCX", "B"));
    QVERIFY(registry::keyExists(cu, "SOFTWARE\\RX730 Other"));
    // Deleting a key that is already gone returns false, and so does deleting the empty path,
    // which would be the root itself.
    QVERIFY(!registry::deleteKey(cu, "SOFTWARE\\RX730"));
    QVERIFY(!registry::deleteKey(cu, ""));
    QCOMPARE(registry::subKeys(cu, "SOFTWARE"), QStringList{"RX730 Other"});
    QCOMPARE(checkComplete(fileBytes(cu)), QString());
  }

  void namesWithLineBreaksRefused() {
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "Ok", "1"));
    // A line break in a value name or key path would split a line of the file, so each of these
    // calls must fail.
    QVERIFY(!registry::writeString(Root::CurrentUser, kKey, "Bad\nName", "x"));
    QVERIFY(!registry::writeDword(Root::CurrentUser, "SOFTWARE\\Bad\r\nKey", "N", 1));
    QVERIFY(!registry::createKey(Root::CurrentUser, "SOFTWARE\\Bad\nKey"));
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey), QStringList{"Ok"});
    // The refused dword write must not leave the "SOFTWARE\\Bad…" key behind, so SOFTWARE still
    // has one child.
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
    // The name is looked up in lowercase and the file line has spaces around "=", so both case and
    // that spacing are tolerated.
    QCOMPARE(registry::read(Root::CurrentUser, key, "ring")->text,
             QStringLiteral("/usr/share/ring.wav"));
    // The two lines joined by the continuation give the bytes 00,ac,01,ac,00,00. These read as the
    // UTF-16LE code units 0xAC00 and 0xAC01 plus a 00,00 terminator, the two characters expected.
    QCOMPARE(registry::read(Root::CurrentUser, key, "Wide")->text, QStringLiteral("가각"));
    // hex(4) is a little-endian dword, so the bytes 0a,01,00,00 give 0x0000010A.
    QCOMPARE(registry::read(Root::CurrentUser, key, "D4")->dword, 0x10Au);
    // Plain hex: binary data is kept as a value of Type::None rather than dropped.
    QCOMPARE(int(registry::read(Root::CurrentUser, key, "Bin")->type), int(Type::None));
    QVERIFY(!registry::read(Root::CurrentUser, key, "Hex"));  // "00ac" is no byte
    // A machine-root section inside the user file is not read as a user key.
    QVERIFY(!registry::keyExists(Root::CurrentUser, "SOFTWARE\\Foreign"));
    // A rewrite keeps the value of the type we do not interpret, and the
    // file's line breaks.
    QVERIFY(registry::writeString(Root::CurrentUser, key, "New", "x"));
    QByteArray bytes = fileBytes(Root::CurrentUser);
    // The new value goes after the last line of its section, with CRLF like the rest of the file,
    // and the uninterpreted Bin line stays as it was.
    QVERIFY(bytes.contains("\"Bin\"=hex:01,02,03\r\n\"New\"=\"x\"\r\n"));
    // A changed value spread over lines leaves none of them behind.
    QVERIFY(registry::writeString(Root::CurrentUser, key, "Wide", "새 값"));
    bytes = fileBytes(Root::CurrentUser);
    // The changed value is rewritten in place as a quoted string, so it still comes right before
    // D4.
    QVERIFY(bytes.contains("\"Wide\"=\"새 값\"\r\n\"D4\"=hex(4)"));
    // Neither the continuation line nor the first line of the old hex form remains.
    QVERIFY(!bytes.contains("01,ac"));
    QCOMPARE(registry::read(Root::CurrentUser, key, "D4")->dword, 0x10Au);
  }

  void garbledFileDoesNotCrash_data() {
    QTest::addColumn<QByteArray>("content");
    // The writable column says whether a write over this content should succeed or be refused.
    QTest::addColumn<bool>("writable");
    QTest::newRow("empty") << QByteArray() << true;
    // The explicit length of 12 keeps the embedded NUL bytes, which a C-string constructor would
    // stop at.
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE\x80[\"\x01\x02=\n\n\x00", 12) << false;
    QTest::newRow("cut in a string")
        << QByteArray(
               "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\"
               "CTI Agent_OCX]\n\"Good\"=\"yes\"\n\"Cut\"=\"abc")
        << true;
    QTest::newRow("bad lines")
        << QByteArray(
               "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n\"Good\"="
               "\"yes\"\n"
               "\"D\"=dword:zz\n\"E\"=dword:123456789\n\"F\"\n=\"x\"\n\"G\"="
               "\"a\"b\"\n"
               "[HKEY_CURRENT_USER\\Broken\n\"H\"=hex(1):0\n\"I\"=-\n[]\n[\\\\]\n"
               "\"J\"=hex(1):zz,\\\n")
        << true;
    QTest::newRow("values before any section") << QByteArray("\"Good\"=\"no\"\n") << true;
    // A single 200,000-byte line of quote characters with no newline.
    QTest::newRow("long line") << QByteArray(200000, '"') << true;
  }
  void garbledFileDoesNotCrash() {
    QFETCH(QByteArray, content);
    QFETCH(bool, writable);
    putFile(Root::CurrentUser, content);
    // Whether the Good value should be readable is worked out from the raw content, so rows with
    // and without it share one check.
    const bool hasGood = content.contains("\"Good\"=\"yes\"");
    const auto v = registry::read(Root::CurrentUser, kKey, "Good");
    QCOMPARE(v.has_value(), hasGood);
    if (hasGood) QCOMPARE(v->text, QStringLiteral("yes"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "Cut"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "D"));
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "E"));
    if (!writable) {
      // What it cannot decode whole it leaves alone, and says so.
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not writing over .*CP949"));
      QVERIFY(!registry::writeDword(Root::CurrentUser, kKey, "After", 1));
      // A refused write leaves the file byte for byte as it was.
      QCOMPARE(fileBytes(Root::CurrentUser), content);
      return;
    }
    // Writing over it keeps every line, read or not.
    QVERIFY(registry::writeDword(Root::CurrentUser, kKey, "After", 1));
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "After")->dword, 1u);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Good").has_value(), hasGood);
    QStringList added;
    // Every original line must still be there in order, including malformed ones and the
    // unfinished Cut string.
    QCOMPARE(lostLine(QString::fromUtf8(content), QString::fromUtf8(fileBytes(Root::CurrentUser)),
                      added),
             QString());
    QVERIFY2(added.contains("\"After\"=dword:00000001"), qPrintable(added.join('|')));
  }

  // Files as users, administrators and the registry editor leave them: after
  // one unrelated value is written, every line is still there and every value
  // reads as before. The file is then UTF-8, and read by the same reader.
  void keepsWhatItDoesNotChange_data() {
    // The added column lists the lines the single extra write should add, compared after lostLine
    // drops their "\r".
    QTest::addColumn<int>("root");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("added");
    const QString unrelated = QStringLiteral("\"Unrelated\"=dword:00000007");
    const int cu = int(Root::CurrentUser), lm = int(Root::LocalMachine);

    QTest::newRow("registry editor export, UTF-16LE")
        << cu << "utf-16"
        << "Windows Registry Editor Version 5.00\r\n"
           "\r\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\r\n"
           "\"Caption\"=\"상담원 대기\"\r\n"
           "\"Left\"=dword:0000000a\r\n"
           "\"Wide\"=hex(1):00,ac,\\\r\n"
           "  01,ac,00,00\r\n"
           "\"Multi\"=hex(7):41,00,00,00,42,00,\\\r\n"
           "  00,00,00,00\r\n"
           "\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730]\r\n"
           "\"Machine\"=\"not here\"\r\n"
           "\r\n"
        << kKey << QVariantMap{{"Caption", "상담원 대기"}, {"Wide", "가각"}}
        << QStringList{unrelated};
    QTest::newRow("old export, REGEDIT4 in CP949")
        << cu << "cp949"
        << "REGEDIT4\r\n"
           "\r\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\RX730]\r\n"
           "\"메모\"=\"한글 설정\"\r\n"
           "\"경로\"=\"C:\\\\상담\\\\녹취\"\r\n"
           "\r\n"
        << "SOFTWARE\\RX730" << QVariantMap{{"메모", "한글 설정"}, {"경로", "C:\\상담\\녹취"}}
        << QStringList{"[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]", unrelated, ""};
    QTest::newRow("UTF-8 with a byte-order mark")
        << cu << "utf-8-bom"
        << "Windows Registry Editor Version 5.00\n"
           "\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"Caption\"=\"대기\"\n"
        << kKey << QVariantMap{{"Caption", "대기"}} << QStringList{unrelated};
    // Comments, bad dword and bare-name lines, a deletion section, an unclosed header and a short
    // root name must all survive. Only the well-formed user values count, with the indented one
    // read without its surrounding spaces.
    QTest::newRow("comments, bad lines, other sections")
        << cu << "utf-8"
        << "Windows Registry Editor Version 5.00\n"
           "\n"
           "; 관리자 메모: 지우지 마세요\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"DB_Password\"=\"machine\"\n"
           "\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"Good\"=\"yes\"\n"
           "; between values\n"
           "\"D\"=dword:zz\n"
           "\"F\"\n"
           "\"I\"=-\n"
           "   \"Indented\" = \"spaced\"   \n"
           "\"Later\"=\"1\"\n"
           "garbage without quotes\n"
           "\n"
           "[-HKEY_CURRENT_USER\\SOFTWARE\\Old]\n"
           "\"Orphan\"=\"after a deletion\"\n"
           "[HKEY_CURRENT_USER\\Broken\n"
           "\"G\"=\"in a broken section\"\n"
           "[HKCU\\SOFTWARE\\Short]\n"
           "\"S\"=\"short root name\""
        << kKey << QVariantMap{{"Good", "yes"}, {"Indented", "spaced"}, {"Later", "1"}}
        << QStringList{unrelated};
    // A user section inside the machine file is ignored on read. The new value is appended after
    // the last line, which had no newline, and the file then ends in a newline, which shows as an
    // empty added line.
    QTest::newRow("machine file with a user section")
        << lm << "utf-8"
        << "Windows Registry Editor Version 5.00\n"
           "\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"Where\"=\"user\"\n"
           "\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"DB_Password\"=\"secret\""
        << kKey << QVariantMap{{"DB_Password", "secret"}} << QStringList{unrelated, ""};
    // Nul holds 'a', NUL and a NUL terminator, so it reads back as "a" plus one NUL: only the last
    // terminator is dropped. Bare has no terminator and reads as "a".
    QTest::newRow("strings ending in NULs")
        << cu << "utf-8"
        << "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
           "\"Nul\"=hex(1):61,00,00,00,00,00\n"
           "\"Bare\"=hex(1):61,00\n"
        << kKey << QVariantMap{{"Nul", QString(QStringLiteral("a") + QChar(0))}, {"Bare", "a"}}
        << QStringList{unrelated};
    // With no section at all, the writer creates the SOFTWARE section and every section down to
    // the key, each followed by a blank line. The loose value belongs to no key and is not read.
    QTest::newRow("values before any section")
        << cu << "utf-8"
        << "\"Loose\"=\"no\"\n"
           "; note\n"
        << kKey << QVariantMap{}
        << QStringList{"[HKEY_CURRENT_USER\\SOFTWARE]",
                       "",
                       "[HKEY_CURRENT_USER\\SOFTWARE\\RX730]",
                       "",
                       "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]",
                       unrelated,
                       "",
                       ""};
  }
  void keepsWhatItDoesNotChange() {
    QFETCH(int, root);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, added);
    const Root r = Root(root);
    QByteArray content;
    // Each row's text is encoded as a file saved in that encoding would be.
    if (encoding == "utf-16") content = utf16WithMark(text);
    if (encoding == "cp949") content = cp949::fromUnicode(text);
    if (encoding == "utf-8") content = text.toUtf8();
    if (encoding == "utf-8-bom") content = "\xEF\xBB\xBF" + text.toUtf8();
    // For the UTF-16 and CP949 rows, the stored bytes must differ from the UTF-8 text, so those
    // rows really test decoding.
    QVERIFY(content.toLower() != text.toUtf8().toLower() || encoding.startsWith("utf-8"));
    putFile(r, content);

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      const auto v = registry::read(r, key, it.key());
      QVERIFY2(v, qPrintable(it.key()));
      QCOMPARE(v->text, it.value().toString());
    }
    // A snapshot of every value before the write, compared with the state afterwards.
    const QStringList before = dump(r);
    QVERIFY(registry::writeDword(r, kKey, "Unrelated", 7));

    const QByteArray bytes = fileBytes(r);
    // A UTF-8 byte-order mark is kept only when the file already had one. Other files get none.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), encoding == "utf-8-bom");
    const QByteArray body = encoding == "utf-8-bom" ? bytes.mid(3) : bytes;
    const QString after = QString::fromUtf8(body);
    // Decoding as UTF-8 and encoding again must give the same bytes, so the rewritten file is
    // valid UTF-8.
    QCOMPARE(after.toUtf8(), body);  // UTF-8 whatever it was
    QStringList newLines;
    // The original text is compared line by line with the rewritten file, so even CRLF endings and
    // unread lines must be kept exactly.
    QCOMPARE(lostLine(text, after, newLines), QString());
    QCOMPARE(newLines, added);

    QStringList expected = before;
    // The write must add exactly one value, and every other value must still read as before, in
    // whatever order the dumps listed them.
    expected.append(kKey + "\\Unrelated=dword:7");
    expected.sort();
    QStringList now = dump(r);
    now.sort();
    QCOMPARE(now, expected);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      QCOMPARE(registry::read(r, key, it.key())->text, it.value().toString());
  }

  // A file that does not decode without loss is read as far as it goes and
  // never written over.
  void refusesFileItCannotDecode_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // Every row shares this readable start, so Good can be read before the undecodable part.
    const QString text = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX]\r\n"
        "\"Good\"=\"yes\"\r\n");
    QTest::newRow("neither UTF-8 nor CP949")
        << QByteArray(text.toUtf8() + "\"Bad\"=\"\xFF\xFF\"\r\n") << "neither UTF-8 nor CP949";
    QTest::newRow("UTF-16 cut inside a character")
        << QByteArray(utf16WithMark(text) + "\"") << "odd number of bytes";
    QTest::newRow("UTF-16 with half a surrogate pair")
        << utf16WithMark(text + "\"Half\"=\"" + QChar(0xDC00) + "\"\r\n") << "surrogate";
    QTest::newRow("bad UTF-8 after a UTF-8 mark")
        << QByteArray("\xEF\xBB\xBF" + text.toUtf8() + "\"Bad\"=\"\xC3\x28\"\r\n") << "UTF-8";
  }
  void refusesFileItCannotDecode() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    putFile(Root::CurrentUser, content);
    // The part before the bad bytes is still read.
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Good")->text, QStringLiteral("yes"));
    // The warning must name the user root file and give the reason from the why column.
    const QRegularExpression warning("not writing over .*HKCU\\.reg.*" + why);
    // One warning is expected for each of the three refused changes below.
    for (int i = 0; i < 3; ++i) QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(!registry::writeDword(Root::CurrentUser, kKey, "Unrelated", 7));
    QVERIFY(!registry::createKey(Root::CurrentUser, "SOFTWARE\\New"));
    QVERIFY(!registry::deleteValue(Root::CurrentUser, kKey, "Good"));
    // Neither the failed writes nor the failed delete may touch the file.
    QCOMPARE(fileBytes(Root::CurrentUser), content);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Good")->text, QStringLiteral("yes"));
  }

  // New files: the user's private, the machine's open to all to read unless
  // it holds the database password; an existing file keeps its mode, except
  // that one holding the password loses every permission for others.
  void fileModes_data() {
    QTest::addColumn<int>("root");
    // A null array means there is no file yet. An empty but non-null array would still create one.
    QTest::addColumn<QByteArray>("existing");  // null: no file yet
    QTest::addColumn<int>("existingMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    const int cu = int(Root::CurrentUser), lm = int(Root::LocalMachine);
    const QByteArray plain = "Windows Registry Editor Version 5.00\n\n";
    const QByteArray holding = plain +
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RX730\\CTI Agent_OCX]\n"
                               "\"DB_Password\"=\"x\"\n";
    QTest::newRow("new user file") << cu << QByteArray() << 0 << "Com_ID" << 0600;
    QTest::newRow("new user file, password") << cu << QByteArray() << 0 << "DB_Password" << 0600;
    QTest::newRow("new machine file") << lm << QByteArray() << 0 << "Com_ID" << 0644;
    QTest::newRow("new machine file, password") << lm << QByteArray() << 0 << "DB_Password" << 0640;
    QTest::newRow("password into a file open to all")
        << lm << plain << 0666 << "db_password" << 0660;
    // A password already in the file clears the others' read bit even when the value written is
    // unrelated, so 0644 becomes 0640.
    QTest::newRow("file that already held the password")
        << lm << holding << 0644 << "Com_ID" << 0640;
    // With no password in the file, the existing group-writable mode 0664 stays as it was.
    QTest::newRow("administrator's mode kept") << lm << plain << 0664 << "Com_ID" << 0664;
    // The rule for existing files also covers the user file: the password clears the read bit an
    // earlier chmod gave to others.
    QTest::newRow("user file opened to all, password")
        << cu << plain << 0644 << "DB_Password" << 0640;
  }
  void fileModes() {
    QFETCH(int, root);
    QFETCH(QByteArray, existing);
    QFETCH(int, existingMode);
    QFETCH(QString, name);
    QFETCH(int, mode);
    const Root r = Root(root);
    const QByteArray path = QFile::encodeName(registry::rootFile(r));
    if (!existing.isNull()) {
      putFile(r, existing);
      // putFile creates the file with the process's default mode, so chmod sets the starting mode
      // for the row.
      QCOMPARE(::chmod(path.constData(), mode_t(existingMode)), 0);
    }
    QVERIFY(registry::writeString(r, kKey, name, "value"));
    struct stat st;
    QCOMPARE(::stat(path.constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    QCOMPARE(int(st.st_mode & 07777), mode);
  }

  // The group an administrator gave the machine file is who may read it:
  // a rewrite must not hand it back to the writer's group.
  void ownerAndGroupKept() {
    // Without root, chown to another owner fails, so the test is skipped.
    if (::geteuid() != 0) QSKIP("only root can give a file to another owner");
    const QByteArray path = QFile::encodeName(registry::rootFile(Root::LocalMachine));
    QVERIFY(registry::writeString(Root::LocalMachine, kKey, "DB_Password", "x"));
    // Arbitrary owner and group ids that need no user entry. Only the numbers are compared later.
    QCOMPARE(::chown(path.constData(), 4242, 4343), 0);
    QVERIFY(registry::writeString(Root::LocalMachine, kKey, "DB_Password", "y"));
    struct stat st;
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(4242));
    QCOMPARE(st.st_gid, gid_t(4343));
    // The file holds the password, so the rewrite also leaves it at 0640.
    QCOMPARE(int(st.st_mode & 07777), 0640);
  }

  // Left by a writer that died mid-save: the next writer clears them, and
  // nothing that is not a temp file of the same settings file.
  void staleTempFilesGo() {
    const QString file = registry::rootFile(Root::CurrentUser);
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "A", "1"));
    const QStringList mine = {file + ".tmp.Ab12Cd", file + ".tmp.x"};
    // A backup, the machine file's temp file and a lock file look alike but must be left alone.
    const QStringList others = {file + ".bak", registry::rootFile(Root::LocalMachine) + ".tmp.Zz9",
                                file + ".lock"};
    for (const QString &f : mine + others) {
      QFile out(f);
      // Append mode creates each file without truncating any that already exist.
      QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Append));
      out.write("partial");
    }
    // Only the two temp names of this file match, so the setup is confirmed before the write.
    QCOMPARE(tempFiles(file).size(), 2);
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "B", "2"));
    QCOMPARE(tempFiles(file), QStringList());
    for (const QString &f : others) QVERIFY2(QFile::exists(f), qPrintable(f));
    // Clearing the temp files must not disturb the saved settings.
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "A")->text, QStringLiteral("1"));
    QFile::remove(others[0]);
    QFile::remove(others[1]);
  }

  // A writer process killed (SIGKILL) while its temp file exists: the file
  // stays whole, and the next write leaves no stray file.
  void writerKilledMidSaveLeavesNothing() {
    const QString file = registry::rootFile(Root::CurrentUser);
    // The check below reads the churn's megabyte value line as whole.
    QCOMPARE(checkComplete("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n\"Big\"=\"" +
                           QByteArray(1 << 20, 'b') + "\"\n\n"),
             QString());
    // Written before any churn, so it must survive whichever save the kill interrupts.
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "Keep", "1"));
    const QString self = QCoreApplication::applicationFilePath();
    bool caught = false;
    // A kill lands during a save only by chance, so up to 30 children are tried.
    for (int attempt = 0; attempt < 30 && !caught; ++attempt) {
      QProcess child;
      // Starts this same binary, whose main runs runChurn on the shared file.
      child.start(self, {"--reg-churn", file});
      QVERIFY(child.waitForStarted());
      QElapsedTimer t;
      t.start();
      // Busy-waits until a temp file appears, meaning a save is under way, giving up after 20
      // seconds.
      while (tempFiles(file).isEmpty() && t.elapsed() < 20000) {
      }
      // On Unix, QProcess::kill sends SIGKILL, so the child gets no chance to tidy up.
      child.kill();
      QVERIFY(child.waitForFinished(10000));
      // CrashExit confirms the child was killed and did not exit on its own, for example after a
      // failed write.
      QCOMPARE(child.exitStatus(), QProcess::CrashExit);
      // A temp file still there after the child died means the kill came mid-save.
      caught = !tempFiles(file).isEmpty();
    }
    QVERIFY2(caught, "no kill landed during a save");
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "Keep")->text, QStringLiteral("1"));
    const auto big = registry::read(Root::CurrentUser, kKey, "Big");
    // Big may be missing if no save finished before the kill. If it is there, it must be the full
    // megabyte.
    if (big) QCOMPARE(big->text.size(), 1 << 20);
    QCOMPARE(checkComplete(fileBytes(Root::CurrentUser)), QString());
    // The next ordinary write must clear the stray temp file the killed child left.
    QVERIFY(registry::writeDword(Root::CurrentUser, kKey, "Next", 1));
    QCOMPARE(tempFiles(file), QStringList());
  }

  void seesChangesMadeByOthers() {
    // Same size, same second: only the content tells the versions apart.
    QVERIFY(registry::writeString(Root::CurrentUser, kKey, "V", "1"));
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "V")->text, QStringLiteral("1"));
    QByteArray bytes = fileBytes(Root::CurrentUser);
    // The new value has the same length as the old, so only the content can show that the file
    // changed.
    bytes.replace("\"V\"=\"1\"", "\"V\"=\"2\"");
    putFile(Root::CurrentUser, bytes);
    QCOMPARE(registry::read(Root::CurrentUser, kKey, "V")->text, QStringLiteral("2"));
    QFile::remove(registry::rootFile(Root::CurrentUser));
    // Once the file is removed, an earlier read must not still answer.
    QVERIFY(!registry::read(Root::CurrentUser, kKey, "V"));
  }

  void fileLocations() {
    const QString hkcu = registry::rootFile(Root::CurrentUser);
    const QString hklm = registry::rootFile(Root::LocalMachine);
    const QByteArray envCu = qgetenv("QV_REGISTRY_HKCU"), envLm = qgetenv("QV_REGISTRY_HKLM");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // An empty path sends each root back to its default location.
    registry::setRootFile(Root::CurrentUser, QString());
    registry::setRootFile(Root::LocalMachine, QString());
    // With QV_REGISTRY_HKCU set, the user file is taken from it.
    QCOMPARE(registry::rootFile(Root::CurrentUser), QString::fromUtf8(envCu));
    qunsetenv("QV_REGISTRY_HKCU");
    qunsetenv("QV_REGISTRY_HKLM");
    // Without the override variables, the user file goes under XDG_CONFIG_HOME and the machine
    // file under a fixed path in /etc.
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-h");
    const QString cu = registry::rootFile(Root::CurrentUser);
    const QString lm = registry::rootFile(Root::LocalMachine);
    qunsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset too, the user file falls back to ~/.config.
    const QString cuHome = registry::rootFile(Root::CurrentUser);
    // Restore before checking, so a failure leaves the rest isolated.
    qputenv("QV_REGISTRY_HKCU", envCu);
    qputenv("QV_REGISTRY_HKLM", envLm);
    // XDG_CONFIG_HOME is set again only if it had a value, so a variable that was unset stays
    // unset.
    if (!xdg.isEmpty()) qputenv("XDG_CONFIG_HOME", xdg);
    registry::setRootFile(Root::CurrentUser, hkcu);
    registry::setRootFile(Root::LocalMachine, hklm);
    QCOMPARE(cu, QStringLiteral("/tmp/xdg-h/quorvane/HKCU.reg"));
    QCOMPARE(cuHome, QDir::homePath() + "/.config/quorvane/HKCU.reg");
    QCOMPARE(lm, QStringLiteral("/etc/quorvane/HKLM.reg"));
    // Giving an explicit path again overrides the environment.
    QCOMPARE(registry::rootFile(Root::CurrentUser), hkcu);
  }

  void unwritableFileFailsCleanly() {
    // A folder that cannot be made (a plain file stands in its way), even for root.
    const QString blocker = test::scratchRoot() + "/blocker";
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString saved = registry::rootFile(Root::LocalMachine);
    // The parent directory path runs through a regular file, so creating it fails whatever the
    // process's privileges.
    registry::setRootFile(Root::LocalMachine, blocker + "/quorvane/HKLM.reg");
    const bool wrote = registry::writeString(Root::LocalMachine, kKey, "X", "1");
    const bool created = registry::createKey(Root::LocalMachine, kKey);
    const auto v = registry::read(Root::LocalMachine, kKey, "X");
    // The path is put back before the checks, because a failed check returns early.
    registry::setRootFile(Root::LocalMachine, saved);
    QVERIFY(!wrote);
    QVERIFY(!created);
    // A failed write must leave nothing behind that a read could find.
    QVERIFY(!v);
  }

  void threadsLoseNothing() {
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    QAtomicInt failures = 0;
    // The flag holds every thread until all have started, so their writes overlap as much as
    // possible.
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
    // 8 threads writing 25 names each give 200 distinct values, so a single lost update shows up
    // as a shortfall.
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey).size(), kThreads * kEach);
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kEach; ++i) {
        const auto v =
            registry::read(Root::CurrentUser, kKey, QStringLiteral("T%1_%2").arg(t).arg(i));
        QVERIFY(v);
        // Each value encodes its writer and index, so thread 3's write 7 must read back as 3007.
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
    // Keeps reading the raw file while the children write, so any half-written state that becomes
    // visible is seen.
    std::unique_ptr<QThread> watcher(QThread::create([&] {
      while (!stop) {
        QFile f(file);
        // Opening can fail before the first child creates the file. The loop just tries again.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        const QString bad = checkComplete(bytes);
        // Keeps only the first bad snapshot, with its full text for the failure message. The main
        // thread reads it only after wait().
        if (!bad.isEmpty() && seenBad.isEmpty()) seenBad = bad + "\n" + QString::fromUtf8(bytes);
        // Counts the occurrences of "\"p", which starts every child value name. If that number
        // ever drops, one save overwrote another's values.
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
    // Both children start before either is waited on, so they write to the file at the same time.
    b.start(self, {"--reg-writer", file, "pb", QString::number(kEach)});
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    // The watcher stops only after both children have finished, so it sees their writes to the
    // end.
    stop = true;
    watcher->wait();
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QVERIFY2(seenBad.isEmpty(), qPrintable(seenBad));
    QVERIFY(!shrank);
    QVERIFY(seen > 0);
    // 2 writers × 60 names = 120 values, all of which must be there.
    QCOMPARE(registry::valueNames(Root::CurrentUser, kKey).size(), 2 * kEach);
    for (const QString p : {"pa", "pb"})
      for (int i = 0; i < kEach; ++i) {
        const auto v = registry::read(Root::CurrentUser, kKey, p + "_" + QString::number(i));
        QVERIFY(v);
        // Odd indices were written as dwords and even ones as strings, the same parity runWriter
        // uses.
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
  // The child modes are chosen before any QCoreApplication exists, and only with the exact
  // argument count each one needs.
  if (argc == 3 && qstrcmp(argv[1], "--reg-churn") == 0)
    return runChurn(QString::fromLocal8Bit(argv[2]));
  if (argc == 5 && qstrcmp(argv[1], "--reg-writer") == 0)
    return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     atoi(argv[4]));
  // Otherwise the binary runs the test suite normally.
  QCoreApplication app(argc, argv);
  TstRegistry t;
  // Records this source file's directory, for QtTest's lookups relative to the source.
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&t, argc, argv);
}

#include "tst_registry.moc"
