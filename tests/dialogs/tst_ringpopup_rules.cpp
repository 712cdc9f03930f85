// The incoming-call popup's rules without a window: the business-day window
// of the caller's calls, the class banner, the call-server packet and the
// map program's parameters.
#include <QtTest>

#include "dialogs/uRingPopup.h"

using namespace qv;

// Each slot pair works the same way: the _data slot declares columns and rows, and Qt Test then
// runs the matching slot once per row, which fetches that row and compares it with what the
// function under test returns.
class TestRingPopupRules : public QObject {
  Q_OBJECT

 private slots:
  // The window turns at 08:00. Before 08:00 it runs from 08:00 of the previous day to 07:59:59 of
  // today, so 07:59:59.999 still gets yesterday's window. From 08:00:00 it runs to 23:59:59 of the
  // same day. Milliseconds never move a row across the boundary.
  void businessDay_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    const QDate d(2031, 3, 10);
    // The rows fix the date and vary only the time; ms defaults to 0, so only the rows just before
    // a boundary set it.
    auto at = [&](int h, int m, int s, int ms = 0) { return QDateTime(d, QTime(h, m, s, ms)); };
    QTest::newRow("midnight") << at(0, 0, 0) << "2031-03-09 08:00:00"
                              << "2031-03-10 07:59:59";
    QTest::newRow("07:59:59.999") << at(7, 59, 59, 999) << "2031-03-09 08:00:00"
                                  << "2031-03-10 07:59:59";
    QTest::newRow("08:00:00") << at(8, 0, 0) << "2031-03-10 08:00:00"
                              << "2031-03-10 23:59:59";
    QTest::newRow("noon") << at(12, 30, 0) << "2031-03-10 08:00:00"
                          << "2031-03-10 23:59:59";
    QTest::newRow("23:59:59.999") << at(23, 59, 59, 999) << "2031-03-10 08:00:00"
                                  << "2031-03-10 23:59:59";
    // The previous day crosses a month and a year.
    QTest::newRow("new year 03:00")
        << QDateTime(QDate(2031, 1, 1), QTime(3, 0)) << "2030-12-31 08:00:00"
        << "2031-01-01 07:59:59";
  }
  void businessDay() {
    QFETCH(QDateTime, now);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The result is a pair: first is the window's start and second its end, both as text in the
    // rows' "yyyy-MM-dd HH:mm:ss" form.
    const auto w = RingPopup_BusinessDay(now);
    QCOMPARE(w.first, start);
    QCOMPARE(w.second, end);
  }

  // Only codes 100, 200 and 300 flash and add a bracketed suffix to the caption. Any other code
  // falls to the yellow, 8-point, non-bold banner. That includes empty and " 100", so the code is
  // matched exactly, with no trimming.
  void banner_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("start");
    QTest::addColumn<QColor>("end");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("flashes");
    const QColor red(Qt::red), yellow(Qt::yellow), grey(0x80, 0x80, 0x80);
    QTest::newRow("100") << "100"
                         << "VIP 고객" << red << red << 11 << true << " )   [VIP 고객]" << true;
    QTest::newRow("200") << "200"
                         << "080 수신거부" << grey << grey << 8 << true
                         << " )   [080 수신거부 .....]" << true;
    QTest::newRow("300") << "300"
                         << "Call 라우팅" << red << yellow << 8 << true
                         << " )   [Call 라우팅 .....]" << true;
    QTest::newRow("400") << "400"
                         << "안내 멘트" << yellow << yellow << 8 << false << " )" << false;
    QTest::newRow("empty") << ""
                           << "안내 멘트" << yellow << yellow << 8 << false << " )" << false;
    QTest::newRow("100 padded") << " 100"
                                << "안내 멘트" << yellow << yellow << 8 << false << " )" << false;
  }
  void banner() {
    QFETCH(QString, code);
    const RingPopupBanner b = RingPopup_Banner(code);
    // QTEST looks up the expected value in the current row by column name, so these columns need
    // no QFETCH.
    QTEST(b.text, "text");
    QTEST(b.start, "start");
    QTEST(b.end, "end");
    QTEST(b.pointSize, "size");
    QTEST(b.bold, "bold");
    QTEST(b.captionSuffix, "suffix");
    QTEST(b.flashes, "flashes");
  }

  // The expected packet is "#2601", 24 spaces and "00", then the ani, dnis and service numbers
  // with their dashes removed. Each number is left-aligned in 15 characters, and "$" closes it: 5
  // + 24 + 2 + 45 + 1 = 77 characters.
  void packet_data() {
    QTest::addColumn<QString>("ani");
    QTest::addColumn<QString>("dnis");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("packet");
    QTest::newRow("dashes dropped") << "010-5555-0001"
                                    << "02-1588-1001"
                                    << "1588-1001"
                                    << "#2601" + QString(24, ' ') + "00" + "01055550001    " +
                                           "0215881001     " + "15881001       " + "$";
    QTest::newRow("empty numbers") << ""
                                   << ""
                                   << ""
                                   << "#2601" + QString(24, ' ') + "00" + QString(45, ' ') + "$";
  }
  void packet() {
    QFETCH(QString, ani);
    QFETCH(QString, dnis);
    QFETCH(QString, service);
    const QString p = Call_Data_Packet(ani, dnis, service);
    QTEST(p, "packet");
    // Empty numbers still pad out to the full 77 characters.
    QCOMPARE(p.size(), 77);
  }

  // Map_Level turns empty or blank text into level 0; "12" passes through unchanged into dlevel.
  void mapParameters_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("parameters");
    QTest::newRow("12") << "12"
                        << "x=127.0276&y=37.4979&dlevel=12";
    QTest::newRow("empty is 0") << ""
                                << "x=127.0276&y=37.4979&dlevel=0";
    QTest::newRow("blank is 0") << " "
                                << "x=127.0276&y=37.4979&dlevel=0";
  }
  void mapParameters() {
    QFETCH(QString, level);
    QTEST(Map_Parameters("127.0276", "37.4979", Map_Level(level)), "parameters");
  }

  // Companies 1 to 3 have their own names; 0 and 4, on either side of that range, both get the
  // default name.
  void companyName_data() {
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "Tesmo드라이브";
    QTest::newRow("2") << 2 << "Pellio";
    QTest::newRow("3") << 3 << "Corvix";
    QTest::newRow("0") << 0 << "어플 연동";
    QTest::newRow("4") << 4 << "어플 연동";
  }
  void companyName() {
    QFETCH(int, company);
    QTEST(Link_CompanyName(company), "name");
  }
};

// No widgets are involved, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestRingPopupRules)
#include "tst_ringpopup_rules.moc"
