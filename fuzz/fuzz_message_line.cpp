// A request line of the local message socket: parsed or refused, and what
// parses formats back to the same message.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "platform/localsocket.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray line = fuzz::bytes(data, size);
  Message m;
  QString error;
  if (!parseMessageRequest(line, &m, &error)) {
    QV_FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  if (m.text.contains(QLatin1Char('\n'))) return 0;  // a line the socket never hands over
  QByteArray again = formatMessageRequest(m);
  QV_FUZZ_CHECK(again.endsWith('\n'));
  again.chop(1);
  Message m2;
  QV_FUZZ_CHECK(parseMessageRequest(again, &m2, &error));
  QV_FUZZ_CHECK(m2.msg == m.msg && m2.wParam == m.wParam && m2.lParam == m.lParam);
  // A text that ends in CR loses it to the parse (a CR LF line end).
  QV_FUZZ_CHECK(m2.text == m.text ||
                (m.text.endsWith(QLatin1Char('\r')) && m2.text == m.text.chopped(1)));
  return 0;
}
