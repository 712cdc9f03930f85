/*
 * Checks the cp949 converter in both directions. It covers fixed Korean, hanja and symbol byte
 * pairs, round trips of longer text, '?' for characters that cannot be encoded, U+FFFD for bytes
 * that cannot be decoded, a block of binary junk, and six threads converting at once. Every check
 * goes through cp949::fromUnicode and cp949::toUnicode only.
 */
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

#include "platform/textcodec.h"

using namespace qv;

class TstCp949 : public QObject {
  Q_OBJECT

 private slots:
  // Each row must hold both ways, so these characters encode exactly; empty text maps to an empty
  // byte array.
  void knownBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "Agent 1004, ok" << QByteArray("Agent 1004, ok");
    QTest::newRow("ga") << "가" << QByteArray("\xB0\xA1");
    QTest::newRow("mixed") << "A가b각"
                           << QByteArray(
                                  "A\xB0\xA1"
                                  "b\xB0\xA2");
    QTest::newRow("extended syllable") << "똠" << QByteArray("\x8C\x63");
    QTest::newRow("hanja") << "漢" << QByteArray("\xF9\xD3");
    QTest::newRow("symbol") << "※" << QByteArray("\xA1\xD8");
    QTest::newRow("empty") << "" << QByteArray();
  }
  void knownBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp949::fromUnicode(text), bytes);
    QCOMPARE(cp949::toUnicode(bytes), text);
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("greeting") << "안녕하세요";
    QTest::newRow("status") << "상담원 대기중 (휴식) 12:30";
    QTest::newRow("all syllables sample") << "갂갃갅갆갋갌갍갎갏갘갞갟갡갢갣갥똠뷁햏";
    QTest::newRow("punctuation") << "\"[{,}]\" #$%^&*";
    QTest::newRow("long") << QString("서울특별시 강남구 ").repeated(500);
  }
  void roundTrip() {
    QFETCH(QString, text);
    const QByteArray b = cp949::fromUnicode(text);
    // A '?' in the bytes is allowed only when the text had one, since fromUnicode writes '?' for a
    // character it cannot encode.
    QVERIFY(!b.contains('?') || text.contains('?'));
    QCOMPARE(cp949::toUnicode(b), text);
  }

  void unmappableBecomesQuestionMark_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each unencodable character becomes a single '?'. That includes one outside the BMP (two
    // UTF-16 units, still one '?') and a lone surrogate.
    QTest::newRow("emoji") << QString::fromUtf8(
                                  "a\xF0\x9F\x98\x80"
                                  "b")
                           << QByteArray("a?b");
    QTest::newRow("thai") << "กa" << QByteArray("?a");
    QTest::newRow("lone surrogate")
        << (QString("x") + QChar(0xD800) + "가") << QByteArray("x?\xB0\xA1");
    QTest::newRow("several") << "ก가ก" << QByteArray("?\xB0\xA1?");
  }
  void unmappableBecomesQuestionMark() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp949::fromUnicode(text), bytes);
  }

  void invalidBytesBecomeReplacement_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QChar r = QChar::ReplacementCharacter;
    QTest::newRow("lone high byte") << QByteArray("\x80") << QString(r);
    QTest::newRow("FF between ascii") << QByteArray(
                                             "A\xFF"
                                             "B")
                                      << (QString("A") + r + "B");
    // A lead byte cut off at the end gives one replacement, and the complete pair before it still
    // decodes.
    QTest::newRow("cut lead byte at end") << QByteArray("\xB0\xA1\xB0") << (QString("가") + r);
    // An invalid trail byte is not swallowed into the pair: the lead becomes U+FFFD and 'A' is
    // decoded on its own.
    QTest::newRow("bad trail keeps ascii") << QByteArray(
                                                  "\xC9\x41"
                                                  "z")
                                           << (QString(r) + "Az");
    // glibc's own converter swallows these unmapped pairs whole.
    QTest::newRow("unmapped pair keeps ascii") << QByteArray(
                                                      "\xA2\xE8"
                                                      "z")
                                               << (QString(r) + r + "z");
    QTest::newRow("unmapped pair at end")
        << QByteArray("\r\xF3\xF2\xA2\xE8") << (QString("\r") + QChar(0x5BC0) + r + r);
    // NUL is an ordinary byte here; it is kept and does not end the text.
    QTest::newRow("nul kept") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
  }
  void invalidBytesBecomeReplacement() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(cp949::toUnicode(bytes), text);
  }

  void binaryJunkDoesNotCrash() {
    QByteArray junk;
    for (int i = 0; i < 4096; ++i) junk.append(char((i * 131 + 7) & 0xFF));
    const QString s = cp949::toUnicode(junk);
    QVERIFY(!s.isEmpty());
    // Each output character consumes at least one input byte, so the text is never longer than the
    // junk.
    QVERIFY(s.size() <= junk.size());
    QVERIFY(s.contains(QChar::ReplacementCharacter));
  }

  void threadsConvertIndependently() {
    const QString text = QString("상담원 %1 전화 연결 ").repeated(50);
    std::vector<std::unique_ptr<QThread>> threads;
    // Failures from all threads are counted here, and the test passes only if none were counted.
    QAtomicInt bad = 0;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back(QThread::create([&text, &bad, t] {
        for (int i = 0; i < 300; ++i) {
          const QString s = text.arg(t * 1000 + i);
          if (cp949::toUnicode(cp949::fromUnicode(s)) != s) bad.ref();
          // A failing decode is mixed in with the good ones in each thread, and it must still give
          // exactly one replacement.
          if (cp949::toUnicode(QByteArray("\xB0")) != QString(QChar::ReplacementCharacter))
            bad.ref();
        }
      }));
      threads.back()->start();
    }
    for (auto &th : threads) QVERIFY(th->wait(60000));
    QCOMPARE(bad.loadRelaxed(), 0);
  }
};

QTEST_GUILESS_MAIN(TstCp949)
#include "tst_cp949.moc"
