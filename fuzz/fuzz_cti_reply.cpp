// A reply of the CTI request channel as the client reads it: the wire
// decoded, split into fields, the result field taken, and a reply with more
// fields read as an agent list.
#include <cstdint>

#include "common/CtiCodec.h"
#include "common/CtiCodes.h"
#include "console/EventParsers.h"
#include "fuzz/FuzzCheck.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray in = fuzz::bytes(data, size);
  // Both the raw bytes as a wire reply and the bytes as the reply's text.
  const std::optional<QString> decoded = cti::decodeTransfer(in);
  for (const QString &text : {decoded.value_or(QString()), fuzz::text(data, size)}) {
    const QStringList fields = cti::splitFields(text);
    QV_FUZZ_CHECK(fields.size() == text.count(QLatin1Char(',')) + 1);
    for (const QString &f : fields) QV_FUZZ_CHECK(!f.startsWith(QLatin1Char(' ')));
    if (fields.size() >= 2) {
      bool ok = false;
      (void)fields.at(1).toInt(&ok);
    }
    if (fields.size() > 2) {
      const QList<AgentListRecord> records = parseAgentList(text);
      QV_FUZZ_CHECK(records.size() <= text.size() / 9 + 1);
    }
    // The login's password never survives the mask.
    const QString masked = cti::maskSecrets(text);
    if (text.startsWith(QStringLiteral("20000,"))) {
      const QStringList f = text.split(QLatin1Char(','));
      if (f.size() > 3 && !f.at(3).isEmpty())
        QV_FUZZ_CHECK(masked.split(QLatin1Char(',')).value(3) == QStringLiteral("****"));
    } else {
      QV_FUZZ_CHECK(masked == text);
    }
  }
  return 0;
}
