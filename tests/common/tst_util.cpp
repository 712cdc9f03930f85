/*
 * Exercises the shared utility functions with Qt Test: the text helpers (digit filtering, phone
 * formatting, a Base64 variant, key filtering, second formatting), the daily log writer, and the
 * calls that start, find and kill programs. Each data-driven case pairs a *_data slot that adds
 * rows with a slot of the same name that QFETCHes them. Log tests pin the time through ScopedClock
 * and read the dated file back, and cleanup resets the clock source and the log folder after every
 * test. Program tests start an echo helper that writes its arguments to the file named by
 * QV_ARGV_ECHO_OUT, which nextOutFile sets before each start, and kill the helpers afterwards.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/uUtil.h"
#include "platform/processes.h"
#include "platform/textcodec.h"
#include "tests/support/TestEnv.h"

using namespace qv;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one compare the same
// in the checks below.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the path the logger is expected to use for a day, such as ".../2024_03_05.log" for 5
// March 2024, under whatever Log_Folder() returns at the time of the call.
QString logFileFor(const QDate &d) {
  return Log_Folder() + "/" + d.toString("yyyy_MM_dd") + ".log";
}

// The arguments the helper program wrote (each ended by NUL).
QStringList argsIn(const QByteArray &data) {
  // Splits on each NUL, so "a\0b\0" gives {"a", "b"} and an empty buffer gives an empty list;
  // bytes after the last NUL are dropped, not returned as a partial argument.
  QStringList out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (data.at(i) == '\0') {
      out << QString::fromUtf8(data.mid(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The helper's path is fixed at build time; initTestCase splits it into folder and file name for
// Program_Run.
const QString kHelperPath = QStringLiteral(QV_ARGV_ECHO);

}  // namespace

// One QObject test class; Qt Test runs each private slot as a test, and runs the matching *_data
// slot first to supply its rows.
class TestUtil : public QObject {
  Q_OBJECT

  QString m_helperDir, m_helperName;
  // Counter for unique output file names, so a late write from an earlier helper cannot land in
  // the next test's file.
  int m_outSeq = 0;

  // Must be called before Program_Run: the helper finds its output path in the environment it
  // inherits at start, so the variable has to be set first. Any stale file is removed so that
  // QFileInfo::exists really waits for the new helper.
  QString nextOutFile() {
    const QString f = test::scratchRoot() + QString("/argv_%1.out").arg(++m_outSeq);
    QFile::remove(f);
    qputenv("QV_ARGV_ECHO_OUT", QFile::encodeName(f));
    return f;
  }

  // QTRY_VERIFY polls until the processes are gone, so the next test starts with no helper
  // running; several tests check that none runs at their start.
  void killHelpers() {
    Process_Kill(m_helperName);
    QTRY_VERIFY(!Process_Exists(m_helperName));
  }

 private slots:
  // Isolates the environment before anything else and fails the whole run early if the helper is
  // missing or not executable.
  void initTestCase() {
    test::isolate();
    const QFileInfo helper(kHelperPath);
    QVERIFY2(helper.isExecutable(), qPrintable(kHelperPath));
    m_helperDir = helper.absolutePath();
    m_helperName = helper.fileName();
  }

  // Runs after every test, also a failed one, so a pinned clock or a changed log folder never
  // leaks into the next test.
  void cleanup() {
    Clock::setSource({});
    Log_SetFolder(test::scratchRoot() + "/log");
  }

  void cleanupTestCase() {
    // The name is empty only when initTestCase failed before setting it; then there is nothing to
    // kill.
    if (!m_helperName.isEmpty()) Process_Kill(m_helperName);
  }

  // --- text helpers --------------------------------------------------------

  void onlyDigits_data() {
    // Only the ASCII digits 0 to 9 are kept; the last row shows an Arabic-Indic and a fullwidth
    // digit being removed.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "01012345678"
                           << "01012345678";
    QTest::newRow("punctuated") << "(02) 123-4567"
                                << "021234567";
    QTest::newRow("no digits") << "abc-()"
                               << "";
    QTest::newRow("korean and digits") << "전화 010 1234 5678번"
                                       << "01012345678";
    QTest::newRow("other scripts' digits dropped") << QString::fromUtf8("1\u0662\uFF133") << "13";
  }
  void onlyDigits() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // Only_Digits must return exactly the digits of the input in order, and an empty string when
    // there are none.
    QCOMPARE(Only_Digits(in), out);
  }

  // Grouping depends on the digit count and on a leading "02": 11 digits give 3-4-4, 10 give 2-4-4
  // after "02" and 3-3-4 otherwise, 9 give 2-3-4 after "02" and 3-3-3 otherwise, 8 give 4-4, and 7
  // give 3-3-1.
  void phoneFormat_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("11 mobile") << "01012345678"
                               << "010-1234-5678";
    QTest::newRow("11 starting 02") << "02123456789"
                                    << "021-2345-6789";
    QTest::newRow("10 seoul") << "0212345678"
                              << "02-1234-5678";
    QTest::newRow("10 other") << "0311234567"
                              << "031-123-4567";
    QTest::newRow("8 digits") << "15881234"
                              << "1588-1234";
    QTest::newRow("8 starting 02") << "02123456"
                                   << "0212-3456";
    QTest::newRow("9 seoul") << "021234567"
                             << "02-123-4567";
    QTest::newRow("9 other") << "031123456"
                             << "031-123-456";
    QTest::newRow("7 other") << "1234567"
                             << "123-456-7";
    // Short inputs still get both dashes with empty parts, so an empty input gives "--" and "0212"
    // gives "02-12-".
    QTest::newRow("empty") << ""
                           << "--";
    QTest::newRow("one char") << "0"
                              << "0--";
    QTest::newRow("just 02") << "02"
                             << "02--";
    QTest::newRow("short seoul") << "0212"
                                 << "02-12-";
    QTest::newRow("short other") << "123456"
                                 << "123-456-";
    // Longer inputs are cut: twelve digits "010123456789" give "010-123-4567", while the Seoul row
    // of the same length keeps only nine digits.
    QTest::newRow("12 other drops tail") << "010123456789"
                                         << "010-123-4567";
    QTest::newRow("12 seoul drops tail") << "021234567890"
                                         << "02-123-4567";
    QTest::newRow("14 drops tail") << "12345678901234"
                                   << "123-456-7890";
  }
  void phoneFormat() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Phone_Format(in), out);
  }

  void base64RoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("len 0") << "";
    QTest::newRow("len 1") << "a";
    QTest::newRow("len 2") << "ab";
    QTest::newRow("len 3") << "abc";
    QTest::newRow("len 4") << "abcd";
    QTest::newRow("len 5") << "abcde";
    QTest::newRow("korean") << "상담대기";
    QTest::newRow("request text") << "KEY01,20000,1001,홍길동,010-1234-5678";
    QTest::newRow("control chars") << "a\r\n\tb";
  }
  void base64RoundTrip() {
    QFETCH(QString, text);
    // The encoder uses '*' rather than '=' as the fill, so no '=' appears, and the output always
    // comes in whole groups of four.
    const QString enc = Base64_Encode(text);
    QVERIFY(!enc.contains('='));
    QCOMPARE(enc.size() % 4, 0);
    QCOMPARE(Base64_Decode(enc), text);
  }

  void base64Vectors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("b64");
    QTest::newRow("empty") << ""
                           << "";
    // One byte gives two characters and two fills, two bytes give three characters and one fill,
    // and three bytes give a full group, as "f", "fo" and "foo" show.
    QTest::newRow("f") << "f"
                       << "Zg**";
    QTest::newRow("fo") << "fo"
                        << "Zm8*";
    QTest::newRow("foo") << "foo"
                         << "Zm9v";
    QTest::newRow("foob") << "foob"
                          << "Zm9vYg**";
    QTest::newRow("fooba") << "fooba"
                           << "Zm9vYmE*";
    QTest::newRow("foobar") << "foobar"
                            << "Zm9vYmFy";
    // The Hangul rows show that text is encoded as UTF-8 bytes: one syllable gives three bytes and
    // so one full group.
    QTest::newRow("ga") << "가"
                        << "6rCA";
    QTest::newRow("hangul") << "한글"
                            << "7ZWc6riA";
    QTest::newRow("state") << "상담대기"
                           << "7IOB64u064yA6riw";
  }
  void base64Vectors() {
    QFETCH(QString, text);
    QFETCH(QString, b64);
    QCOMPARE(Base64_Encode(text), b64);
    QCOMPARE(Base64_Decode(b64), text);
  }

  // Whole groups of four are decoded and a remainder of one to three
  // characters is ignored; a whole group that is not Base64 spoils the text.
  void base64DecodeOdd_data() {
    QTest::addColumn<QString>("b64");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    // QString::fromLatin1 with an explicit length is needed for rows holding NUL, which a plain C
    // string literal would cut short.
    auto latin1 = [](const char *s, qsizetype n) { return QString::fromLatin1(s, n); };
    QTest::newRow("remainder of 2 ignored") << "Zm9vYg" << true << QByteArray("foo");
    QTest::newRow("remainder of 1 ignored") << "Zm9vY" << true << QByteArray("foo");
    QTest::newRow("remainder of 3 ignored") << "Zm9vYmE" << true << QByteArray("foo");
    QTest::newRow("only a remainder") << "Zg*" << true << QByteArray();
    // Trailing slack is accepted only at the end: one NUL, one CR LF, or CR LF then NUL; two line
    // ends after the text spoil it.
    QTest::newRow("stray NUL after the text")
        << latin1("Zm9vYmFy\0", 9) << true << QByteArray("foobar");
    QTest::newRow("line end after the text") << "Zm9vYg**\r\n" << true << QByteArray("foob");
    QTest::newRow("CR LF NUL after the text")
        << latin1("Zm8*\r\n\0", 7) << true << QByteArray("fo");
    QTest::newRow("stray byte after a remainder") << "Zm9vYg\n" << true << QByteArray("foo");
    QTest::newRow("concatenated groups") << "Zg**Zm8*" << true << QByteArray("ffo");
    QTest::newRow("fill group then remainder") << "Zg**Zm" << true << QByteArray("f");
    // The byte 0xFF decodes, although its text form is not valid UTF-8; in "Zh**" the unused low
    // bits of the last character are ignored.
    QTest::newRow("not UTF-8") << "/w**" << true << QByteArray("\xff");
    QTest::newRow("unused low bits") << "Zh**" << true << QByteArray("f");
    QTest::newRow("line break inside") << "Zm9v\r\nYmFy" << false << QByteArray();
    QTest::newRow("NUL inside a group") << latin1("Zm\0v", 4) << false << QByteArray();
    QTest::newRow("two line ends after the text") << "Zm9v\r\n\r\n" << false << QByteArray();
    QTest::newRow("garbage group") << "Zm9v!!!!" << false << QByteArray();
    QTest::newRow("all garbage") << "####%%%%" << false << QByteArray();
    QTest::newRow("blank inside") << "Zm9 v" << false << QByteArray();
    // A fill may only close a group: a character after '*', three fills in one group, a group of
    // fills only, or the standard '=' are all rejected.
    QTest::newRow("digit after a fill") << "Zg*A" << false << QByteArray();
    QTest::newRow("three fills") << "Zm9vZ***" << false << QByteArray();
    QTest::newRow("all fill") << "********" << false << QByteArray();
    QTest::newRow("standard fill is not ours") << "Zg==" << false << QByteArray();
    QTest::newRow("non-latin input") << "가나다라" << false << QByteArray();
  }
  void base64DecodeOdd() {
    QFETCH(QString, b64);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    // The byte form returns no value when decoding fails and an empty array when only a remainder
    // is given, so the two cases stay distinct.
    const std::optional<QByteArray> got = Base64_DecodeBytes(b64.toLatin1());
    QCOMPARE(got.has_value(), ok);
    if (ok) QCOMPARE(*got, bytes);
    // The text form reads the bytes as UTF-8 and is empty when nothing decodes.
    QCOMPARE(Base64_Decode(b64), ok ? QString::fromUtf8(bytes) : QString());
  }

  // Base64_DecodeText accepts the standard '=' fill and reads the bytes as CP949 text, which the
  // first row needs.
  void base64DecodeText_data() {
    QTest::addColumn<QByteArray>("b64");
    QTest::addColumn<QString>("text");
    // CP949 bytes of the address, standard Base64 with "=".
    QTest::newRow("cp949 address")
        << QByteArray("yKux5rW/ILytv++9wyCwrbOysbg=") << "홍길동 서울시 강남구";
    QTest::newRow("ascii") << QByteArray("Zm9vYmE=") << "fooba";
    QTest::newRow("empty") << QByteArray() << "";
  }
  void base64DecodeText() {
    QFETCH(QByteArray, b64);
    QFETCH(QString, text);
    QCOMPARE(Base64_DecodeText(QString::fromLatin1(b64)), text);
  }

  void keyDigitOnly_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("out");
    // Digits and backspace (8) are left unchanged; every other key, Enter, Hangul and a fullwidth
    // digit included, is set to 0.
    QTest::newRow("0") << int('0') << int('0');
    QTest::newRow("5") << int('5') << int('5');
    QTest::newRow("9") << int('9') << int('9');
    QTest::newRow("backspace") << 8 << 8;
    QTest::newRow("letter") << int('a') << 0;
    QTest::newRow("dash") << int('-') << 0;
    QTest::newRow("blank") << int(' ') << 0;
    QTest::newRow("enter") << 13 << 0;
    QTest::newRow("hangul") << 0xAC00 << 0;
    QTest::newRow("fullwidth digit") << 0xFF11 << 0;
  }
  void keyDigitOnly() {
    QFETCH(int, key);
    QFETCH(int, out);
    QChar c(key);
    // Key_DigitOnly changes the character it is given in place; the test reads the result back
    // from c.
    Key_DigitOnly(c);
    QCOMPARE(int(c.unicode()), out);
  }

  void secToClock_data() {
    QTest::addColumn<int>("sec");
    QTest::addColumn<QString>("out");
    // Hours are not wrapped at a day and widen past two digits: 90061 s is 25 h, 1 min and 1 s,
    // giving "25:01:01", and 360000 s gives "100:00:00".
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("59s") << 59 << "00:00:59";
    QTest::newRow("1m") << 60 << "00:01:00";
    QTest::newRow("just under 1h") << 3599 << "00:59:59";
    QTest::newRow("1h") << 3600 << "01:00:00";
    QTest::newRow("just under a day") << 86399 << "23:59:59";
    QTest::newRow("over a day") << 90061 << "25:01:01";
    QTest::newRow("100h") << 360000 << "100:00:00";
  }
  void secToClock() {
    QFETCH(int, sec);
    QFETCH(QString, out);
    QCOMPARE(Sec_ToClock(sec), out);
  }

  void secToKorean_data() {
    QTest::addColumn<int>("sec");
    QTest::addColumn<QString>("out");
    // Leading units are left out until needed, and each part has two digits: 61 s gives "01분01초"
    // with no hour part.
    QTest::newRow("zero") << 0 << "00초";
    QTest::newRow("5s") << 5 << "05초";
    QTest::newRow("59s") << 59 << "59초";
    QTest::newRow("1m") << 60 << "01분00초";
    QTest::newRow("1m1s") << 61 << "01분01초";
    QTest::newRow("59m59s") << 3599 << "59분59초";
    QTest::newRow("1h") << 3600 << "01시간00분00초";
    QTest::newRow("1h5s") << 3605 << "01시간00분05초";
    QTest::newRow("over a day") << 90061 << "25시간01분01초";
  }
  void secToKorean() {
    QFETCH(int, sec);
    QFETCH(QString, out);
    QCOMPARE(Sec_ToKorean(sec), out);
  }

  // --- log -------------------------------------------------------------------

  void logFolderDefaults() {
    // The folder setting and the environment are changed here, so both are saved first and
    // restored at the end.
    const QByteArray savedEnv = qgetenv("QV_LOG_DIR");
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = test::scratchRoot() + "/home";
    QVERIFY(QDir().mkpath(home));
    // Clearing the set folder makes Log_Folder fall back to QV_LOG_DIR if it is set, and otherwise
    // to Quorvane_Log under HOME.
    Log_SetFolder({});
    qputenv("QV_LOG_DIR", QFile::encodeName(test::scratchRoot() + "/envlog"));
    QCOMPARE(Log_Folder(), test::scratchRoot() + "/envlog");
    qunsetenv("QV_LOG_DIR");
    qputenv("HOME", QFile::encodeName(home));
    QCOMPARE(Log_Folder(), home + "/Quorvane_Log");
    // The folder is never created by logging.
    Log_Write(0, "nowhere");
    // Log_Write to a folder that does not exist must neither create it nor fail loudly.
    QVERIFY(!QFileInfo::exists(home + "/Quorvane_Log"));
    qputenv("HOME", savedHome);
    qputenv("QV_LOG_DIR", savedEnv);
    // Sets the folder back explicitly, so tests after this one do not depend on the environment
    // that was restored.
    Log_SetFolder(test::scratchRoot() + "/log");
    QCOMPARE(Log_Folder(), test::scratchRoot() + "/log");
  }

  void logLineFormat_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    // Levels 0, 7 and 12 check that the level is padded to two digits, as in "[L07]" and "[L12]",
    // and that an empty text still makes a line.
    QTest::newRow("level 0 korean") << 0 << "== 시작 ==(1.12)";
    QTest::newRow("level 7") << 7 << "plain";
    QTest::newRow("level 12 empty") << 12 << "";
  }
  void logLineFormat() {
    QFETCH(int, level);
    QFETCH(QString, text);
    const QString file = logFileFor(QDate::currentDate());
    QFile::remove(file);
    Log_Write(level, text);
    const QByteArray data = readAll(file);
    // The whole file must be one line: "[Lnn][hh:mm:ss.mmm] text" followed by CR LF, with the text
    // escaped so its characters match literally.
    const QRegularExpression re(
        QString("^\\[L%1\\]\\[(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d)\\] %2\\r\\n$")
            .arg(level, 2, 10, QChar('0'))
            .arg(QRegularExpression::escape(text)));
    const auto m = re.match(QString::fromUtf8(data));
    QVERIFY2(m.hasMatch(), data.constData());
    // Only the hour and minute are range-checked, because the real clock is used here and the
    // exact time is unknown.
    QVERIFY(m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60);
  }

  // The parts a log line is written from are the local time Qt reads, in a
  // zone away from UTC too (a new zone shows from the next second).
  void clockPartsAreLocalTime_data() {
    QTest::addColumn<QByteArray>("zone");
    // The first row keeps the zone the run started with; if TZ was unset it stays unset.
    QTest::newRow("the machine's zone") << qgetenv("TZ");
    QTest::newRow("nine hours east") << QByteArray("KST-9");
    QTest::newRow("five hours west") << QByteArray("EST5");
  }
  void clockPartsAreLocalTime() {
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    auto setZone = [](const QByteArray &z, bool set) {
      if (set) qputenv("TZ", z); else qunsetenv("TZ");
      ::tzset();
    };
    // For the machine's zone with TZ unset, the variable is left unset rather than set to an empty
    // value, which a C library may read as UTC.
    setZone(zone, !zone.isEmpty() || hadZone);
    // Waits just over a second, because a changed zone is only seen by the reads made from the
    // next second on.
    QTest::qSleep(1010);
    for (int i = 0; i < 5; ++i) {
      // Reading Qt's time before and after brackets the clock read, so the check holds without
      // knowing how long nowParts takes.
      const QDateTime before = QDateTime::currentDateTime();
      const Clock::Parts p = Clock::nowParts();
      const QDateTime after = QDateTime::currentDateTime();
      const QDateTime read(QDate(p.year, p.month, p.day),
                           QTime(p.hour, p.minute, p.second, p.msec));
      QVERIFY2(before <= read && read <= after,
               qPrintable(read.toString(Qt::ISODateWithMs) + " not within " +
                          before.toString(Qt::ISODateWithMs) + " .. " +
                          after.toString(Qt::ISODateWithMs)));
      // A short sleep between rounds makes the five samples fall on different milliseconds.
      QTest::qSleep(3);
    }
    // Restores TZ and calls tzset again, so later tests run in the starting zone.
    setZone(saved, hadZone);
  }

  void logExactLineFromClock() {
    // With the clock pinned, two writes in a row carry the same time, and the milliseconds are
    // padded: 45 ms is written as ".045".
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
    ScopedClock clock([t] { return t; });
    const QString file = logFileFor(t.date());
    QVERIFY(file.endsWith("/2024_03_05.log"));
    QFile::remove(file);
    Log_Write(0, "전화 끊기 성공!!!!");
    Log_Write(0, "second");
    QCOMPARE(readAll(file), QString("[L00][09:07:03.045] 전화 끊기 성공!!!!\r\n"
                                    "[L00][09:07:03.045] second\r\n")
                                .toUtf8());
  }

  // Outside text (CTI replies, caller numbers, database messages) cannot end
  // its line or forge another: control characters are written as escapes.
  void logEscapesControls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A CR LF inside the text is written as the four characters "\r\n", so the forged log entry
    // stays inside the first line.
    QTest::newRow("forged line after CR LF") << "reply OK\r\n[L00][12:00:00.000] 로그인 성공"
                                             << "reply OK\\r\\n[L00][12:00:00.000] 로그인 성공";
    QTest::newRow("lone LF, lone CR") << "a\nb\rc"
                                      << "a\\nb\\rc";
    QTest::newRow("trailing CR LF") << "== 종료 중---- ==================\r\n"
                                    << "== 종료 중---- ==================\\r\\n";
    // C0 controls and DEL are written as \xHH with upper-case hex; NUL is included, which is why
    // QChar(0) is appended on its own.
    QTest::newRow("tab, ESC, NUL") << QString("a\tb\x1B[31mc") + QChar(0) + "d"
                                   << "a\\tb\\x1B[31mc\\x00d";
    QTest::newRow("other C0 and DEL")
        << QString("\x01\x08\x0B\x0C\x1F\x7F") << "\\x01\\x08\\x0B\\x0C\\x1F\\x7F";
    QTest::newRow("C1, line and paragraph separators")
        << QString("x") + QChar(0x85) + QChar(0x9B) + QChar(0x2028) + QChar(0x2029) + "y"
        << "x\\u0085\\u009B\\u2028\\u2029y";
    // A backslash that is already in the text is written unchanged, so a literal "\n" in the input
    // looks the same as an escaped line feed.
    QTest::newRow("korean, backslashes, symbols unchanged")
        << "발신 010-1234-5678 C:\\Quorvane_Log\\a.log \\n ~!@#$%^&*() 가"
        << "발신 010-1234-5678 C:\\Quorvane_Log\\a.log \\n ~!@#$%^&*() 가";
    // A text of any size is one bounded line: its beginning and its length.
    const QString big = QString(LOG_LINE_MAX_CHARS, QLatin1Char('a')) + "\r\n" + QString(10, 'b');
    // The written line keeps the first LOG_LINE_MAX_CHARS characters and ends with a suffix
    // counting the whole input, which here is that limit plus the twelve characters after it; the
    // CR LF past the cut is never written.
    QTest::newRow("longer than a line")
        << big << QString(LOG_LINE_MAX_CHARS, QLatin1Char('a')) + " ...(총 65548자)";
    QTest::newRow("just a line") << QString(LOG_LINE_MAX_CHARS, QLatin1Char('c'))
                                 << QString(LOG_LINE_MAX_CHARS, QLatin1Char('c'));
  }
  void logEscapesControls() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    const QDateTime t(QDate(2024, 3, 6), QTime(10, 11, 12, 13));
    ScopedClock clock([t] { return t; });
    const QString file = logFileFor(t.date());
    QFile::remove(file);
    Log_Write(0, text);
    const QByteArray data = readAll(file);
    QCOMPARE(QString::fromUtf8(data), "[L00][10:11:12.013] " + written + "\r\n");
    // Exactly one CR and one LF in the file proves that only the logger's own line end was
    // written.
    QCOMPARE(data.count('\n'), 1);
    QCOMPARE(data.count('\r'), 1);
  }

  // The daily log holds customers' numbers: a new file is the owner's alone,
  // whatever the umask, and an existing wider one is narrowed; lines are appended.
  void logFileMode_data() {
    // The rows cover a mode already equal to 0600 and modes that give read or write to the group
    // or to others, all of which must end as 0600.
    QTest::addColumn<int>("existing");  // mode of a file already there, -1 = none
    QTest::newRow("new file") << -1;
    QTest::newRow("existing 0644") << 0644;
    QTest::newRow("existing 0666") << 0666;
    QTest::newRow("existing 0640") << 0640;
    QTest::newRow("existing 0604") << 0604;
    QTest::newRow("existing 0600") << 0600;
  }
  void logFileMode() {
    QFETCH(int, existing);
    const QDateTime t(QDate(2024, 3, 7), QTime(8, 0));
    ScopedClock clock([t] { return t; });
    const QString file = logFileFor(t.date());
    QFile::remove(file);
    const QByteArray path = QFile::encodeName(file);
    QByteArray before;
    if (existing >= 0) {
      before = "[L00][00:00:00.000] before\r\n";
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(before);
      f.close();
      // chmod is applied after the file is written, so the starting mode does not depend on the
      // umask of the test process.
      QCOMPARE(::chmod(path.constData(), mode_t(existing)), 0);
    }
    // With a zero umask a new file would keep whatever mode the logger asks for, so a 0600 result
    // comes from the logger itself; the saved mask is put back at once.
    const mode_t savedMask = ::umask(0);
    Log_Write(0, "고객 01012345678");
    ::umask(savedMask);
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    const QByteArray data = readAll(file);
    // The line that was already in the file must survive, and the new line must be added after it.
    QVERIFY(data.startsWith(before));
    QVERIFY(QString::fromUtf8(data.mid(before.size())).endsWith(" 고객 01012345678\r\n"));
  }

  // The file is kept open between lines; one removed or replaced meanwhile
  // (by hand, by a clean-up) still gets the next line at its name.
  void logFileRemovedOrReplaced_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
  }
  void logFileRemovedOrReplaced() {
    QFETCH(bool, replace);
    const QDateTime t(QDate(2024, 3, 9), QTime(9, 30));
    ScopedClock clock([t] { return t; });
    const QString file = logFileFor(t.date());
    QFile::remove(file);
    Log_Write(0, "first");
    QCOMPARE(readAll(file), QByteArray("[L00][09:30:00.000] first\r\n"));
    QByteArray kept;
    if (replace) {
      kept = "[L00][00:00:00.000] other\r\n";
      QFile other(file + ".new");
      QVERIFY(other.open(QIODevice::WriteOnly));
      other.write(kept);
      other.close();
      // rename replaces the logger's file in one step, so the old file is never missing in between
      // and the logger must still notice the change.
      QCOMPARE(::rename(QFile::encodeName(other.fileName()).constData(),
                        QFile::encodeName(file).constData()),
               0);
    } else {
      QVERIFY(QFile::remove(file));
    }
    Log_Write(0, "second");
    // For a removed file kept is empty, so the file must hold only the second line; for a replaced
    // file the line is appended after the other file's content.
    QCOMPARE(readAll(file), kept + "[L00][09:30:00.000] second\r\n");
  }

  void logNewDayNewFile() {
    QDateTime t(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
    // The clock lambda holds this value by reference, so storing a new time in it moves the pinned
    // clock without building a new ScopedClock.
    std::atomic<qint64> ms{t.toMSecsSinceEpoch()};
    ScopedClock clock([&ms] { return QDateTime::fromMSecsSinceEpoch(ms.load()); });
    const QString oldFile = logFileFor(QDate(2024, 12, 31));
    const QString newFile = logFileFor(QDate(2025, 1, 1));
    QFile::remove(oldFile);
    QFile::remove(newFile);

    Log_Write(0, "last of the year");
    const QByteArray before = readAll(oldFile);
    QCOMPARE(before, QByteArray("[L00][23:59:59.999] last of the year\r\n"));
    const QDateTime modified = QFileInfo(oldFile).lastModified();

    // One millisecond after 23:59:59.999 on 31 December is 00:00:00.000 on 1 January 2025, so the
    // next write must go to the new day's file.
    ms = t.addMSecs(1).toMSecsSinceEpoch();
    QTest::qWait(20);  // a later write would show in the modification time
    Log_Write(0, "first of the year");
    Log_Write(0, "second of the year");
    QCOMPARE(readAll(newFile), QByteArray("[L00][00:00:00.000] first of the year\r\n"
                                          "[L00][00:00:00.000] second of the year\r\n"));
    QCOMPARE(readAll(oldFile), before);
    // An unchanged modification time shows that the old file was not even touched after the day
    // changed.
    QCOMPARE(QFileInfo(oldFile).lastModified(), modified);
  }

  void logMissingFolderThenThreads() {
    const QString missing = test::scratchRoot() + "/no_such_log_folder";
    QDir(missing).removeRecursively();
    Log_SetFolder(missing);
    // Two writes check that a failure does not leave the logger stuck; the folder must still not
    // exist afterwards.
    Log_Write(0, "lost");
    Log_Write(0, "lost again");
    QVERIFY(!QFileInfo::exists(missing));

    // The failed writes left the lock free: other threads still log.
    Log_SetFolder(test::scratchRoot() + "/log");
    const QString file = test::todaysLogFile();
    QFile::remove(file);
    std::vector<std::future<void>> jobs;
    for (int i = 0; i < 3; ++i)
      jobs.push_back(
          std::async(std::launch::async, [i] { Log_Write(0, QString("thread %1").arg(i)); }));
    // A ten second limit turns a lock left held into a test failure instead of a hang.
    for (auto &j : jobs) QVERIFY(j.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    const QList<QByteArray> lines = readAll(file).split('\n');
    // The count is four, not three, because split leaves an empty piece after the final LF.
    QCOMPARE(lines.size(), 4);  // three lines and what follows the last "\n"
    for (int i = 0; i < 3; ++i)
      QVERIFY(readAll(file).contains(QString("] thread %1\r\n").arg(i).toUtf8()));
  }

  void logEightThreadsWholeLines() {
    const QString file = test::todaysLogFile();
    QFile::remove(file);
    constexpr int kThreads = 8, kLines = 400;
    // A long filler with Hangul makes each line large, so lines written at the same time would
    // interleave if writes were not whole.
    const QString filler = QString("가나다라마바사 0123456789 ").repeated(20);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t, &filler] {
        for (int n = 0; n < kLines; ++n)
          Log_Write(0, QString("T%1 #%2 %3|end").arg(t).arg(n).arg(filler));
      });
    for (auto &th : threads) th.join();

    const QString all = QString::fromUtf8(readAll(file));
    QVERIFY(all.endsWith("\r\n"));
    // The final CR LF is removed before splitting, so there is no empty last piece and the count
    // must be exactly 8 × 400 = 3200.
    const QStringList lines = all.left(all.size() - 2).split("\r\n");
    QCOMPARE(lines.size(), kThreads * kLines);
    const QRegularExpression re(
        QString("^\\[L00\\]\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] T(\\d) #(\\d+) %1\\|end$")
            .arg(QRegularExpression::escape(filler)));
    // Expected next sequence number for each thread: lines from different threads may interleave,
    // but one thread's lines must come in the order they were written.
    std::vector<int> next(kThreads, 0);
    for (const QString &line : lines) {
      const auto m = re.match(line);
      QVERIFY2(m.hasMatch(), qPrintable(line.left(80)));
      const int t = m.captured(1).toInt();
      QCOMPARE(m.captured(2).toInt(), next[t]);  // each thread's lines in order
      ++next[t];
    }
  }

  // --- programs ----------------------------------------------------------------

  void programRunPassesOneArgument_data() {
    QTest::addColumn<QString>("parameters");
    // Each row holds shell syntax, quotes or option-like text that must arrive as one unchanged
    // argument, which shows that no shell splits or expands it.
    QTest::newRow("shell syntax") << "x=1;y=2 & rm -rf $(echo hi) `id` | cat > out";
    QTest::newRow("quotes and backslash") << "say \"hi\" 'there' back\\slash \\\" end";
    QTest::newRow("blanks kept") << "  two  blanks   and tabs\t ";
    QTest::newRow("map parameters") << "x=127.0271&y=37.4979&dlevel=3";
    QTest::newRow("looks like an option") << "--help";
    QTest::newRow("korean") << "서울시 강남구 \"역삼동\"";
    QTest::newRow("glob") << "* ?.txt [a-z]";
  }
  void programRunPassesOneArgument() {
    QFETCH(QString, parameters);
    const QString out = nextOutFile();
    Program_Run(m_helperDir, m_helperName, parameters, "MULTI");
    QTRY_VERIFY(QFileInfo::exists(out));
    // The helper must receive exactly one argument equal to the parameters, with blanks, quotes
    // and globs kept.
    QCOMPARE(argsIn(readAll(out)), QStringList{parameters});
    QVERIFY(Process_Exists(m_helperName));
    // Process_Exists must also find the upper-cased name, so names are matched without regard to
    // case.
    QVERIFY(Process_Exists(m_helperName.toUpper()));
    killHelpers();
  }

  void programRunEmptyParameters() {
    const QString out = nextOutFile();
    Program_Run(m_helperDir, m_helperName, "", "MULTI");
    QTRY_VERIFY(QFileInfo::exists(out));
    // Empty parameters must give no argument at all, not one empty argument: an empty file, with
    // no NUL in it.
    QCOMPARE(argsIn(readAll(out)), QStringList{});
    QCOMPARE(readAll(out).size(), 0);
    killHelpers();
  }

  void programRunOneMode() {
    QVERIFY(!Process_Exists(m_helperName));
    // Not running: started without the parameters.
    const QString first = nextOutFile();
    // In "ONE" mode a program that is not running is started without the parameters.
    Program_Run(m_helperDir, m_helperName, "p=1", "ONE");
    QTRY_VERIFY(QFileInfo::exists(first));
    QCOMPARE(argsIn(readAll(first)), QStringList{});
    // Running: a second one is started, with them.
    const QString second = nextOutFile();
    Program_Run(m_helperDir, m_helperName, "p=2", "ONE");
    QTRY_VERIFY(QFileInfo::exists(second));
    QCOMPARE(argsIn(readAll(second)), QStringList{"p=2"});
    // QTRY_COMPARE waits until both instances show up under the same name.
    QTRY_COMPARE(int(processes::findByName(m_helperName).size()), 2);
    killHelpers();
  }

  void programRunEmptyNameStartsNothing() {
    const QString out = nextOutFile();
    // Even when folder + "/" would name the helper after tidying the path.
    Program_Run(kHelperPath, "", "x", "MULTI");
    Program_Run(m_helperDir, "", "x", "MULTI");
    // Waits half a second so a helper that had been started would have time to write its file.
    QTest::qWait(500);
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(!Process_Exists(m_helperName));
  }

  void programRunMissingProgram() {
    // A program that does not exist must produce no crash, no process and no output.
    Program_Run(m_helperDir, "no_such_program_qv", "x", "MULTI");  // no crash, nothing runs
    QVERIFY(!Process_Exists("no_such_program_qv"));
  }

  void processExistsAndKill() {
    QVERIFY(!Process_Exists("no_such_program_qv"));
    // An empty name must not match any process.
    QVERIFY(!Process_Exists(""));
    // The test program itself runs.
    QVERIFY(Process_Exists(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));

    QStringList outs;
    for (int i = 0; i < 3; ++i) {
      outs << nextOutFile();
      Program_Run(m_helperDir, m_helperName, QString::number(i), "MULTI");
    }
    for (const QString &o : outs) QTRY_VERIFY(QFileInfo::exists(o));
    QCOMPARE(int(processes::findByName(m_helperName).size()), 3);
    // Killing by the upper-cased name must end all three matching helpers while the test process
    // itself keeps running.
    Process_Kill(m_helperName.toUpper());  // every match, by lowered name
    QTRY_VERIFY(!Process_Exists(m_helperName));
    QVERIFY(Process_Exists(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
  }
};

QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
