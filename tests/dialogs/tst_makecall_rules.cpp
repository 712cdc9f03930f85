// The dial dialog's rules without a window: which caller IDs a company may
// present (and the message that refuses one), and which taken texts give a
// number.
#include <QtTest>

#include "dialogs/uMakeCall.h"

using namespace qv;

// Calls the two rule functions directly, with no database or window; QTEST_GUILESS_MAIN below is
// enough.
class TestMakeCallRules : public QObject {
  Q_OBJECT

 private slots:
  // Each case runs for three exempt codes in mixed case and four other codes, including "" and the
  // near misses "MV3" and "MV360". So the exempt match ignores case but needs the whole code.
  // Exempt codes give 44 for 050 and 060, and 3 for an empty ID or an 8-prefixed ID under 7
  // digits. Other codes give 2 for mobile, and 1 for an empty or 8-prefixed ID.
  void callerId_data() {
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("error");  // empty: accepted
    const QString e = QStringLiteral("발신(CID) 번호는 사용할 수 없는 번호 입니다. %1!!   ");
    const QStringList exempt{"MV36", "mv408215", "Mv720334"};
    const QStringList others{"DEMO", "MV3", "MV360", ""};
    for (const QString &c : exempt) {
      QTest::addRow("%s 02 10 digits", qPrintable(c)) << c << "0212345678"
                                                      << "";
      QTest::addRow("%s 010 11 digits", qPrintable(c)) << c << "01012345678"
                                                       << "";
      QTest::addRow("%s 050", qPrintable(c)) << c << "05012345678" << e.arg(44);
      QTest::addRow("%s 060", qPrintable(c)) << c << "0601234567" << e.arg(44);
      QTest::addRow("%s 15 8 digits", qPrintable(c)) << c << "15881001"
                                                     << "";
      QTest::addRow("%s 8 4 digits", qPrintable(c)) << c << "8123" << e.arg(3);
      QTest::addRow("%s 8 6 digits", qPrintable(c)) << c << "812345" << e.arg(3);
      QTest::addRow("%s 8 7 digits", qPrintable(c)) << c << "8123456"
                                                    << "";
      QTest::addRow("%s 8 8 digits", qPrintable(c)) << c << "81234567"
                                                    << "";
      QTest::addRow("%s empty", qPrintable(c)) << c << "" << e.arg(3);
    }
    for (const QString &c : others) {
      QTest::addRow("'%s' 02 10 digits", qPrintable(c)) << c << "0212345678"
                                                        << "";
      QTest::addRow("'%s' 010 11 digits", qPrintable(c)) << c << "01012345678" << e.arg(2);
      QTest::addRow("'%s' 050", qPrintable(c)) << c << "05012345678" << e.arg(44);
      QTest::addRow("'%s' 15 8 digits", qPrintable(c)) << c << "15881001"
                                                       << "";
      QTest::addRow("'%s' 8 4 digits", qPrintable(c)) << c << "8123" << e.arg(1);
      QTest::addRow("'%s' 8 8 digits", qPrintable(c)) << c << "81234567" << e.arg(1);
      QTest::addRow("'%s' empty", qPrintable(c)) << c << "" << e.arg(1);
    }
  }
  // An empty string from MakeCall_CIDError means the caller ID is accepted.
  void callerId() {
    QFETCH(QString, company);
    QFETCH(QString, cid);
    QFETCH(QString, error);
    QCOMPARE(MakeCall_CIDError(company, cid), error);
  }

  // Non-digits are dropped and at least 8 digits are needed: "고객: 02) 555 1234 (집)" gives
  // 025551234, while "123-4567" with 7 digits gives nothing.
  void takenNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::newRow("4 digits") << "1234"
                              << "";
    QTest::newRow("7 digits") << "123-4567"
                              << "";
    QTest::newRow("8 digits") << "1588-1001"
                              << "15881001";
    QTest::newRow("mobile with dashes") << "010-1234-5678"
                                        << "01012345678";
    QTest::newRow("within text") << "고객: 02) 555 1234 (집)"
                                 << "025551234";
    QTest::newRow("empty") << ""
                           << "";
  }
  void takenNumber() {
    QFETCH(QString, text);
    QFETCH(QString, number);
    QCOMPARE(MakeCall_TakenNumber(text), number);
  }
};

QTEST_GUILESS_MAIN(TestMakeCallRules)
#include "tst_makecall_rules.moc"
