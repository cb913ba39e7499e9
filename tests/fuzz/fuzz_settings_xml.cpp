// The settings files: any bytes are read as the settings store reads them,
// a value is written and the file saved; what was written must read back,
// and the auto-start program's reader must not fail where the store reads.
#include "FuzzInput.h"
#include "environment/clsXMLDocument.h"
#include "platform/registry/AutoStartFlag.h"

#include <QFile>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString file = fuzzinput::folder() + QStringLiteral("/s.mdrregx");
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return 0;
    }
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  const QString key = QStringLiteral("RadavodAriradi\\Startup\\AutoStart");
  clsXMLDocument doc;
  doc.setFilename(file);
  if (!doc.OpenXMLFile()) {
    return 0;
  }
  const QString before = doc.ReadTextElementValueFromPath(key);
  const bool found = doc.WasLastReadElementValueFound();
  (void)mdrregistry::readAutoStartFlag(file);
  // Part of the input as a key and a value, as a careless caller would pass them.
  const QString text = fuzzinput::text(data, qMin<size_t>(size, 40));
  const QString value = text + QChar(0xFEFF) + QStringLiteral("Caf\u00e9 & <b>");
  if (doc.WriteTextElementValueToPath(key, value)) {
    clsXMLDocument again;
    again.setFilename(file);
    if (!again.OpenXMLFile() || again.ReadTextElementValueFromPath(key) != value) {
      std::abort(); // a saved value must read back as it was written
    }
  } else if (found && doc.ReadTextElementValueFromPath(key) != before) {
    std::abort(); // a refused write changes nothing
  }
  doc.WriteTextElementValueToPath(text, text);
  return 0;
}
