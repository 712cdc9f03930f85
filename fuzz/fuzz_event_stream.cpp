// The event stream: which of the messages the receiver takes for this agent
// and site, the text it hands on and how that text splits into fields; and
// the state board's status-text splitting.
#include <cstdint>

#include "channels/uThAgent_ZMQ.h"
#include "common/CtiCodes.h"
#include "fuzz/FuzzCheck.h"
#include "platform/textcodec.h"
#include "views/AgentStateBoard.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Input in(data, size);
  const QString compKey = QString::fromUtf8(in.chunk(12));
  const QString exten = QString::fromUtf8(in.chunk(6));
  // The receiver reads the stream's bytes as CP949.
  const QString message = cp949::toUnicode(in.rest());

  const EventRoute r = routeEventMessage(message, compKey, exten);
  // Only this site's messages go anywhere; a key that merely begins another
  // site's key is not this site.
  if (r.kind != EventRoute::OtherSite)
    QV_FUZZ_CHECK(message.startsWith(compKey + QLatin1Char(','), Qt::CaseInsensitive));
  if (r.kind == EventRoute::Send) {
    for (const QChar c : r.text)
      QV_FUZZ_CHECK(c != QLatin1Char('[') && c != QLatin1Char(']') && c != QLatin1Char('{') &&
                    c != QLatin1Char('}'));
    // Every field sent counts, an empty one too; the leading "," is no field.
    const QStringList fields = cti::eventFields(r.text);
    QV_FUZZ_CHECK(fields.size() ==
                  r.text.count(QLatin1Char(',')) + (r.text.startsWith(QLatin1Char(',')) ? 0 : 1));
    for (const QString &f : fields) QV_FUZZ_CHECK(!f.startsWith(QLatin1Char(' ')));
  }
  const QStringList prefixes = TThAgent_ZMQ::subscriptionPrefixes(compKey, exten);
  QV_FUZZ_CHECK(!prefixes.isEmpty() && prefixes.size() <= 30);

  const QStringList status = splitStatusFields(message);
  for (const QString &f : status) QV_FUZZ_CHECK(!f.startsWith(QLatin1Char(' ')));
  return 0;
}
