// The service directory: the three searches and the swap a login makes while
// the telephony thread keeps searching.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include "data/uUserClass.h"

using namespace qv;

namespace {

// Fills only the fields the searches read, which are the dialled number, the service number and
// the last-four key taken as dnis.right(4). The rest are fixed values in AddParameter's order. For
// "0212345678" the key is "5678"; for the three-digit "119", right(4) returns the whole "119".
void addService(TMyCollection &c, const QString &dn, const QString &dnis, const QString &svc) {
  c.AddParameter(dn, dnis, svc, "svc " + svc, "CID", "N", "guide", 0xFF, "link", dnis.right(4));
}

// A published directory is shared by threads and never changes: a snapshot
// is const, and neither it nor GetItem hands out anything that can be changed.
template <typename C>
concept Changeable = requires(C &c, const TMyCollectionItem &item) {
  // Satisfied when a collection's Add and SetItem both compile, so a failed check below proves a
  // const collection offers neither.
  c.Add();
  c.SetItem(0, item);
};
template <typename C>
concept ItemChangeable = requires(C &c) {
  // Satisfied only if GetItem's result lets SetDns be called, meaning it points to a non-const
  // item.
  c.GetItem(0)->SetDns(QString());
};

// A reader keeps its snapshot for as long as it searches, and the const element type stops it from
// altering what the other threads are reading.
static_assert(std::is_same_v<decltype(std::declval<ServiceDirectory &>().snapshot()),
                             std::shared_ptr<const TMyCollection>>);
static_assert(!Changeable<const TMyCollection>);
// GetItem yields a pointer to a const item on a const collection.
static_assert(std::is_same_v<decltype(std::declval<const TMyCollection &>().GetItem(0)),
                             const TMyCollectionItem *>);
// The same is true on a non-const collection, so even the code filling a collection cannot change
// an item once it is stored.
static_assert(std::is_same_v<decltype(std::declval<TMyCollection &>().GetItem(0)),
                             const TMyCollectionItem *>);
// Both constnesses must fail the concept, or an item could be changed behind a published snapshot.
static_assert(!ItemChangeable<const TMyCollection> && !ItemChangeable<TMyCollection>);
// The checks above can fail: the builder's own calls do compile.
static_assert(Changeable<TMyCollection>);

}  // namespace

class TestServiceDirectory : public QObject {
  Q_OBJECT

 private slots:
  // A full number, a four-digit key and an empty key; none of them may match while the collection
  // holds nothing.
  void emptyDirectoryFindsNothing_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("number") << "0215881234";
    QTest::newRow("four") << "1234";
    QTest::newRow("empty key") << "";
  }
  void emptyDirectoryFindsNothing() {
    QFETCH(QString, key);
    TMyCollection c;
    QCOMPARE(c.Count(), 0);
    QCOMPARE(c.IndexOf(key), -1);
    QCOMPARE(c.IndexOf_SVCNo(key), -1);
    QCOMPARE(c.IndexOf_DnisNo_Four(key), -1);
    // Reading index 0 of an empty collection gives nullptr rather than failing.
    QVERIFY(c.GetItem(0) == nullptr);
  }

  // Pins AddParameter's argument order: each of its ten values must come back from its own getter,
  // and the four-digit key is taken as passed rather than derived.
  void addParameterSetsEveryProperty() {
    TMyCollection c;
    c.AddParameter("6001", "0215881234", "15881234", "택배 접수", "CS1", "Y", "안내", 0x00FF00,
                   "APP", "1234");
    QCOMPARE(c.Count(), 1);
    const TMyCollectionItem *it = c.GetItem(0);
    QVERIFY(it);
    QCOMPARE(it->Dns(), QString("6001"));
    QCOMPARE(it->DnisNo(), QString("0215881234"));
    QCOMPARE(it->ServiceNo(), QString("15881234"));
    QCOMPARE(it->ServiceName(), QString("택배 접수"));
    QCOMPARE(it->CIDServer(), QString("CS1"));
    QCOMPARE(it->DBRoutingYN(), QString("Y"));
    QCOMPARE(it->Guidance(), QString("안내"));
    QCOMPARE(it->CellColors(), 0x00FF00);
    QCOMPARE(it->Apple_Link(), QString("APP"));
    QCOMPARE(it->DnisNo_Four(), QString("1234"));
  }

  // Two services share a dialled number, a service number and last four
  // digits; the one that came first wins every search.
  void searches_data() {
    // Selects the search under test, so one table covers all three searches against the same five
    // services.
    QTest::addColumn<int>("which");  // 0 IndexOf, 1 IndexOf_SVCNo, 2 IndexOf_DnisNo_Four
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    // "0212345678" is held by rows 1 (6001) and 2 (6002); the lower index is returned.
    QTest::newRow("number, duplicate -> lower") << 0 << "0212345678" << 1;
    QTest::newRow("number, unique") << 0 << "0319995678" << 3;
    QTest::newRow("number, absent") << 0 << "0200000000" << -1;
    // Service "1588" belongs to rows 0 and 2, so row 0 is found.
    QTest::newRow("service, duplicate -> lower") << 1 << "1588" << 0;
    QTest::newRow("service, second") << 1 << "1577" << 1;
    // Rows 1, 2 and 3 all end in "5678", and row 1 is the first of them.
    QTest::newRow("four, first of three") << 2 << "5678" << 1;
    QTest::newRow("four, only match") << 2 << "1111" << 0;
    // The key must equal the stored four digits exactly; a three-digit suffix or a five-digit tail
    // does not match.
    QTest::newRow("four, three digits") << 2 << "678" << -1;
    QTest::newRow("four, five digits") << 2 << "45678" << -1;
    // Service 6004's key is "119" because right(4) of a three-digit number is the whole number.
    QTest::newRow("four, short number itself") << 2 << "119" << 4;
    // Keys are not trimmed, so a blank on either side means no match.
    QTest::newRow("leading blank") << 0 << " 0212345678" << -1;
    QTest::newRow("trailing blank") << 0 << "0212345678 " << -1;
    QTest::newRow("blank four") << 2 << " 5678" << -1;
    QTest::newRow("blank service") << 1 << "1588 " << -1;
    QTest::newRow("empty key") << 0 << "" << -1;
  }
  void searches() {
    QFETCH(int, which);
    QFETCH(QString, key);
    QFETCH(int, expected);
    TMyCollection c;
    addService(c, "6000", "0215881111", "1588");
    addService(c, "6001", "0212345678", "1577");
    addService(c, "6002", "0212345678", "1588");
    addService(c, "6003", "0319995678", "1599");
    addService(c, "6004", "119", "119");
    // -2 is none of the expected values, so a `which` that no case handles fails the compare.
    int got = -2;
    switch (which) {
      case 0:
        got = c.IndexOf(key);
        break;
      case 1:
        got = c.IndexOf_SVCNo(key);
        break;
      case 2:
        got = c.IndexOf_DnisNo_Four(key);
        break;
    }
    QCOMPARE(got, expected);
  }

  // SetItem overwrites a slot in place: the count and the other slots stay as they were.
  void setItemReplacesAndKeepsOrder() {
    TMyCollection c;
    addService(c, "6000", "0211112222", "1");
    addService(c, "6001", "0233334444", "2");
    TMyCollectionItem replacement;
    replacement.AssignParameter("7000", "0255556666", "3", "n", "c", "N", "g", 1, "a", "6666");
    c.SetItem(1, replacement);
    QCOMPARE(c.Count(), 2);
    // The old number is gone and the new one sits at the same index 1, while item 0 is untouched.
    QCOMPARE(c.IndexOf("0233334444"), -1);
    QCOMPARE(c.IndexOf("0255556666"), 1);
    QCOMPARE(c.GetItem(0)->Dns(), QString("6000"));
    // Index 5 lies beyond a count of 2, so the call changes nothing.
    c.SetItem(5, replacement);  // outside: ignored
    QCOMPARE(c.Count(), 2);
  }

  // A new login's directory holds only its own services; a snapshot taken
  // before stays whole.
  void publishReplacesTheDirectory() {
    // Before any publish, the snapshot is an empty collection and not a null pointer, so Count()
    // can be called right away.
    ServiceDirectory dir;
    QCOMPARE(dir.snapshot()->Count(), 0);
    auto first = std::make_shared<TMyCollection>();
    addService(*first, "6000", "0211112222", "1");
    addService(*first, "6001", "0233334444", "2");
    dir.publish(first);
    // This shared_ptr keeps the first collection alive after publish(second) replaces it in the
    // directory.
    const auto held = dir.snapshot();
    auto second = std::make_shared<TMyCollection>();
    addService(*second, "6100", "0255556666", "3");
    dir.publish(second);
    const auto now = dir.snapshot();
    QCOMPARE(now->Count(), 1);
    QCOMPARE(now->IndexOf("0211112222"), -1);
    QCOMPARE(now->IndexOf("0255556666"), 0);
    QCOMPARE(held->Count(), 2);  // an old reader's snapshot is still valid
    QCOMPARE(held->IndexOf("0233334444"), 1);
    // renew() puts back an empty directory, just as a new ServiceDirectory has.
    dir.renew();
    QCOMPARE(dir.snapshot()->Count(), 0);
  }

  // A reader thread searching while logins publish new directories only ever
  // sees complete ones: the last service of each is always found.
  void readerNeverSeesAHalfBuiltDirectory() {
    // The lambda captures these locals by reference, so the reader thread must be joined before
    // they go out of scope.
    ServiceDirectory dir;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    QThread *reader = QThread::create([&] {
      while (!stop.load()) {
        const auto snap = dir.snapshot();
        const int n = snap->Count();
        if (n > 0) {
          // In every published directory, service i is keyed by i padded to four digits. The last
          // of n services is therefore keyed n-1: with n = 12, "0011" must be found at index 11. A
          // snapshot missing its tail would fail this check.
          const QString last = QString::number(n - 1).rightJustified(4, '0');
          if (snap->IndexOf_DnisNo_Four(last) != n - 1) bad.fetch_add(1);
          if (snap->GetItem(n - 1) == nullptr) bad.fetch_add(1);
        }
        reads.fetch_add(1);
      }
    });
    reader->start();
    // 300 logins, each publishing a freshly built directory while the reader keeps searching.
    for (int login = 0; login < 300; ++login) {
      auto d = std::make_shared<TMyCollection>();
      // Sizes cycle from 1 to 40 services (login 39 has 40, login 40 has 1 again), so a directory
      // can also shrink between publishes.
      const int services = 1 + login % 40;
      for (int i = 0; i < services; ++i) {
        const QString four = QString::number(i).rightJustified(4, '0');
        addService(*d, "6000", "02555" + four, QString::number(i));
      }
      dir.publish(d);
    }
    // Polls until the reader has finished more than 100 searches, so it has really run alongside
    // the publishing before it is stopped.
    QTRY_VERIFY(reads.load() > 100);
    stop = true;
    // Joins the thread before delete, and before the captured locals die at the end of the
    // function.
    reader->wait();
    delete reader;
    QCOMPARE(bad.load(), 0);
    // The last login is 299, giving 1 + 299 % 40 = 20 services.
    QCOMPARE(dir.snapshot()->Count(), 1 + 299 % 40);
  }
};

QTEST_GUILESS_MAIN(TestServiceDirectory)
#include "tst_service_directory.moc"
