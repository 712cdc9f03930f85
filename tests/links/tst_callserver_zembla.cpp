// The Zembla send against the fixture database: with a link record the
// datagram is the 304-character form with the record's block, without one
// (or without a number for a call ID) the standard 77 characters.
#include <QTest>

#include "console/CallServerSends.h"
#include "data/uDB_Query.h"
#include "links/CallServerPacket.h"
#include "links/uTelServer.h"
#include "tests/dialogs/PopupTestDb.h"
#include "tests/links/PartnerPeer.h"
#include "tests/support/TestEnv.h"

using namespace qv;
using namespace qv::test;

namespace {
// Each run calls clearTenant on this key before adding its one link record, so a rerun starts from
// the same single record and doesn't depend on what earlier runs left behind.
const QString KEY = QStringLiteral("zb01");  // this test's own tenant
}

// Every row shares m_state and m_dm, so initTestCase must run first: it creates the data module
// that zemblaForm's lambda hands out.
class TstCallServerZembla : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void zemblaForm_data();
  void zemblaForm();

 private:
  // zemblaForm writes call.cidServer and call.callId here before each OnRing, so each row
  // overwrites what the previous row left behind.
  ConsoleState m_state;
  // Logged in once for the whole class and handed to each CallServerSends as a raw pointer through
  // a lambda, so the fixture keeps ownership and the module outlives every sends object.
  std::unique_ptr<TdmMySql_MV36> m_dm;
};

// The steps run in this order: isolate the environment, log the module in under KEY, empty the
// tenant, then add the record. A failed QVERIFY here fails the whole test case before any row
// runs.
void TstCallServerZembla::initTestCase() {
  isolate();
  m_dm = std::make_unique<TdmMySql_MV36>();
  m_dm->setLogin({"agent01", "demo1234", "DEMO", dbHost()});
  m_dm->setCompanyKey(KEY);
  QVERIFY(popup::clearTenant(KEY));
  // Only call ID 8800001 has a record. The first data row uses it, and the other rows rely on
  // having no match.
  QVERIFY(popup::addLink(KEY, {8800001, "2031-03-10 23:59:30", "37.5112", "127.0981",
                               "서울특별시 송파구 올림픽로 300", "12000", 3}));
}

// The rows cover three call IDs: one that matches the record added in initTestCase, one number
// with no record, and one that is not a number at all.
void TstCallServerZembla::zemblaForm_data() {
  QTest::addColumn<QString>("callId");
  QTest::addColumn<bool>("withBlock");
  QTest::newRow("link record") << "8800001" << true;
  QTest::newRow("no record") << "8800002" << false;
  QTest::newRow("call ID not a number") << "abc" << false;
}

// One ring is sent through a bridge whose UDP datagram is caught locally. The test checks the
// datagram's shared head, its '$' end, its length and, when a record exists, its block. It also
// checks the single log line.
void TstCallServerZembla::zemblaForm() {
  QFETCH(QString, callId);
  QFETCH(bool, withBlock);
  ConsoleStub console;
  TelServerSettings s;
  s.port = 0;
  TfrmTelServer_MV36 bridge(m_state, console.handle(), {}, nullptr, s);
  UdpListeners udp;
  // OnRing's datagram is expected to arrive on this port. If listening fails, the row stops here
  // rather than timing out later.
  QVERIFY(udp.listen({CallServer_UdpPort(7)}));
  QStringList logs;
  // The lambdas capture logs, bridge and the fixture by reference. Because sends is declared after
  // logs and bridge, it is destroyed before them and never calls into a dead object.
  CallServerSends sends(
      m_state, [&](const QString &t) { logs << t; }, [&] { return bridge.handle(); },
      [this] { return m_dm.get(); });
  m_state.call.cidServer = QStringLiteral("ext10");
  m_state.call.callId = callId;
  // The caller number is passed with dashes, but the expected head is built from "01022223333", so
  // the datagram carries the number with its dashes removed.
  sends.OnRing("010-2222-3333", "0317771001", "15777101");
  // The comma expression runs collect() on every retry before reading the size. The wait therefore
  // ends once exactly one datagram has been drained.
  QTRY_COMPARE((udp.collect(), udp.got.size()), 1);
  const QByteArray got = udp.got[0].second;
  // The standard packet minus its last character, the '$' checked next, is the prefix both forms
  // share. The long form's block starts right after it, at offset 76.
  const QString head = CallServer_Packet("01022223333", "0317771001", "15777101").chopped(1);
  QVERIFY(got.startsWith(head.toLatin1()));
  QVERIFY(got.endsWith('$'));
  if (withBlock) {
    QCOMPARE(got.size(), 304);
    // The expected block is rebuilt from the same coordinates, address and "12000" as the record.
    // Passing it through CallServer_Datagram applies the same 7-bit conversion the send does, so
    // the address compares as it travels.
    const QString block =
        Tesmo_Join_Block({}, {}, "37.5112", "127.0981",
                         QStringLiteral("서울특별시 송파구 올림픽로 300"), {}, "1", "12000");
    // The address travels as "?" in the 7-bit datagram.
    QCOMPARE(got.mid(76, ZEMBLA_BLOCK_SIZE), CallServer_Datagram(block));
  } else {
    // Both a call ID with no record and one that is not a number fall back to the standard length.
    QCOMPARE(got.size(), SOCKET_DATA_SIZE);
  }
  // Both forms write exactly one log line per ring, under the same Zembla prefix.
  QCOMPARE(logs.size(), 1);
  QVERIFY(logs[0].startsWith(QStringLiteral(">>>>[Zembla]콜서버 전송::")));
}

QTEST_MAIN(TstCallServerZembla)
#include "tst_callserver_zembla.moc"
