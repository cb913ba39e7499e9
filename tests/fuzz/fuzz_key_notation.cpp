// The key-sending notation: any text gives a bounded list of key events.
#include "FuzzInput.h"
#include "platform/sendkeys/SendKeysParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString keys = fuzzinput::text(data, size);
  const QList<sendkeys::KeyEvent> events = sendkeys::parse(keys, size % 2 == 1);
  // Each character gives a few events at most, a braced key its repeat count.
  if (events.size() > (keys.size() + 1) * qsizetype(8 + 2 * sendkeys::kMaxRepeat)) {
    std::abort();
  }
  return 0;
}
