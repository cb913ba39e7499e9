// The registry stand-in's hive file: any bytes load or are refused; a hive
// that loads takes a value with an odd name, saves, and gives it back.
#include "FuzzInput.h"
#include "platform/registry/RegistryHive.h"

#include <QFile>
#include <cstdlib>

using namespace mdrregistry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString file = fuzzinput::folder() + QStringLiteral("/hive.xml");
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return 0;
    }
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  RegistryHive hive(file);
  if (!hive.load()) {
    return 0;
  }
  const QString name = fuzzinput::text(data, qMin<size_t>(size, 24));
  const QByteArray value = utf16Bytes(name, true);
  const bool saved = hive.modify([&](RegKey &root) {
    RegKey *k = root.subkeyCreate(QStringLiteral("Fuzz"));
    if (RegValue *v = k->findValue(name)) {
      v->data = value;
    } else {
      k->values.append(RegValue{name, 1, value});
    }
    return true;
  });
  if (saved) {
    RegistryHive again(file);
    RegKey *k = again.load() ? again.find(QStringLiteral("Fuzz")) : nullptr;
    RegValue *v = k ? k->findValue(name) : nullptr;
    if (!v || v->data != value) {
      std::abort(); // a saved value must read back
    }
  }
  return 0;
}
