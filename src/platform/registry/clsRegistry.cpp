/*
 * Reads and changes the keys and values of the file-backed hives. Each operation makes its own
 * RegistryHive for the path from hiveFile(): reads load it and look up the key, while writes pass
 * modify() a function that edits the loaded tree and returns whether to save it. Numbers are
 * stored as four little-endian bytes and text as UTF-16LE, and both are read back as text. The
 * only state kept between calls is the cached answer of IsAccessToHKEYLOCALMACHINE().
 */
#include "platform/registry/clsRegistry.h"

#include "platform/registry/RegistryHive.h"
#include "platform/registry/RegistryPaths.h"

#include <cmath>

using mdrregistry::RegistryHive;
using mdrregistry::RegKey;
using mdrregistry::RegValue;

namespace {

// Read buffers of the platform were 2048 characters; longer data counted as
// a failed read and callers rely on getting their default then.
constexpr int kBufferChars = 2048;

// The bytes 2C 01 00 00 give 300 on any machine. The caller must have checked that there are four
// bytes; the step through quint8 keeps bytes above 7F from being sign-extended.
quint32 dwordOf(const QByteArray &d) {
  return quint32(quint8(d[0])) | quint32(quint8(d[1])) << 8 | quint32(quint8(d[2])) << 16 |
         quint32(quint8(d[3])) << 24;
}

// Pads to at least three digits: 7 becomes "007" and 1234 stays "1234". The number is unsigned, so
// a stored -1 reads as "4294967295".
QString numberText(quint32 n) {
  return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The data as text without its terminating NUL.
QString dataText(const QByteArray &data) {
  QString t = mdrregistry::textFromUtf16(data);
  // Takes off one NUL at most, so those between the parts of a multi-string are not touched here.
  if (t.endsWith(QChar(0))) {
    t.chop(1);
  }
  return t;
}

} // namespace

QString clsRegistry::TrimAtNullChar(const QString &text) {
  int at = text.indexOf(QChar(0));
  return at < 0 ? text : text.left(at);
}

// Writes the number 1 and reads it back: "001" means yes, the empty default means no. The answer
// stays in hklmAccess_, so only the first call touches the hive.
bool clsRegistry::IsAccessToHKEYLOCALMACHINE() {
  if (hklmAccess_ < 0) {
    SaveValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\KVQ"), QStringLiteral("Test"),
              REG_DWORD, 1);
    hklmAccess_ = GetValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\KVQ"),
                           QStringLiteral("Test"), QString())
                          .isEmpty()
                      ? 0
                      : 1;
  }
  return hklmAccess_ == 1;
}

// For "A\B\C" this looks up A and B, then removes C from B. A missing level, or a C that still has
// subkeys, makes the function return false, and the file is not rewritten.
void clsRegistry::DeleteSubkey(std::uint32_t hive, const QString &key) {
  RegistryHive h(mdrregistry::hiveFile(hive));
  h.modify([&](RegKey &root) {
    QStringList parts = mdrregistry::splitKeyPath(key);
    // An empty path names the hive's root, which has no parent to be removed from.
    if (parts.isEmpty()) {
      return false;
    }
    QString leaf = parts.takeLast();
    RegKey *parent = &root;
    for (const QString &p : parts) {
      parent = parent->findSubkey(p);
      if (!parent) {
        return false;
      }
    }
    return parent->removeSubkey(leaf);
  });
}

void clsRegistry::DeleteValue(std::uint32_t hive, const QString &key, const QString &valueName) {
  RegistryHive h(mdrregistry::hiveFile(hive));
  h.modify([&](RegKey &root) {
    RegKey *k = &root;
    // Levels are looked up, not created, so a delete adds no keys. An empty path stays at the root
    // and deletes one of its own values.
    for (const QString &p : mdrregistry::splitKeyPath(key)) {
      k = k->findSubkey(p);
      if (!k) {
        return false;
      }
    }
    return k->removeValue(valueName);
  });
}

// The value is converted and the path checked before modify() takes the hive's lock. Missing key
// levels are then created on the way down.
bool clsRegistry::SaveValue(std::uint32_t hive, const QString &key, const QString &valueName,
                            std::int32_t type, const QVariant &value) {
  QByteArray data;
  bool store = true;
  if (type == REG_SZ) {
    // The terminating NUL is stored with the text; dataText() removes it again on reading.
    data = mdrregistry::utf16Bytes(value.toString(), true);
  } else if (type == REG_DWORD) {
    bool ok = false;
    qint64 n = value.toLongLong(&ok);
    // Text such as "2.6" is no whole number, so it is read as a decimal and rounded to 3. Text
    // that is no number at all is stored as 0.
    if (!ok) {
      double d = value.toString().trimmed().toDouble(&ok);
      n = ok ? qint64(std::llround(d)) : 0;
    }
    // Numbers outside the signed 32-bit range become 0 instead of wrapping: 2147483648 is stored
    // as 0, not as a negative number.
    if (n < INT32_MIN || n > INT32_MAX) {
      n = 0;
    }
    // The unsigned form keeps the bit pattern for the shifts below: -2 is stored as FE FF FF FF.
    quint32 u = quint32(qint32(n));
    data.append(char(u & 0xFF)).append(char((u >> 8) & 0xFF));
    data.append(char((u >> 16) & 0xFF)).append(char(u >> 24));
  } else {
    store = false;
  }
  const QStringList path = mdrregistry::splitKeyPath(key);
  // A hive saved with deeper keys would be refused as damaged at its next load.
  if (path.size() > mdrregistry::kMaxKeyDepth) {
    return false;
  }
  RegistryHive h(mdrregistry::hiveFile(hive));
  return h.modify([&](RegKey &root) {
    RegKey *k = &root;
    for (const QString &p : path) {
      k = k->subkeyCreate(p);
    }
    if (store) {
      // Changing a value in place keeps its position in the GetNextValueName() walk; a new one
      // goes to the end.
      if (RegValue *v = k->findValue(valueName)) {
        v->type = quint32(type);
        v->data = data;
      } else {
        k->values.append(RegValue{valueName, quint32(type), data});
      }
    }
    return true;
  });
}

// Stores the bytes unconverted and does not compare their length with the type. A REG_DWORD that
// is not four bytes long later reads as the caller's default.
bool clsRegistry::SaveRawValue(std::uint32_t hive, const QString &key, const QString &valueName,
                               std::int32_t type, const QByteArray &data) {
  const QStringList path = mdrregistry::splitKeyPath(key);
  if (path.size() > mdrregistry::kMaxKeyDepth) {
    return false;
  }
  RegistryHive h(mdrregistry::hiveFile(hive));
  return h.modify([&](RegKey &root) {
    RegKey *k = &root;
    for (const QString &p : path) {
      k = k->subkeyCreate(p);
    }
    if (RegValue *v = k->findValue(valueName)) {
      v->type = quint32(type);
      v->data = data;
    } else {
      k->values.append(RegValue{valueName, quint32(type), data});
    }
    return true;
  });
}

// The view number is ignored. A hive that cannot be loaded counts as not having the key.
bool clsRegistry::DoesKeyExistInView(std::uint32_t hive, const QString &key, int) const {
  RegistryHive h(mdrregistry::hiveFile(hive));
  return h.load() && h.find(key) != nullptr;
}

bool clsRegistry::DoesKeyExist(std::uint32_t hive, const QString &key) const {
  return DoesKeyExistInView(hive, key, 0);
}
bool clsRegistry::DoesKeyExist32(std::uint32_t hive, const QString &key) const {
  return DoesKeyExistInView(hive, key, 512);
}
bool clsRegistry::DoesKeyExist64(std::uint32_t hive, const QString &key) const {
  return DoesKeyExistInView(hive, key, 256);
}

// Indexes start at 0 and an empty result ends the walk. Each call loads the file again, so a
// subkey added or removed between calls shifts the indexes after it.
QString clsRegistry::GetNextSubkey(std::uint32_t hive, const QString &key, int index) const {
  RegistryHive h(mdrregistry::hiveFile(hive));
  if (!h.load()) {
    return QString();
  }
  RegKey *k = h.find(key);
  if (!k || index < 0 || index >= k->subkeys.size()) {
    return QString();
  }
  QString name = TrimAtNullChar(k->subkeys[index]->name);
  return name.size() < kBufferChars ? name : QString();
}

// The result is never null: past the last value, or on failure, it has an empty name and type 0.
std::unique_ptr<clsRegistryValue>
clsRegistry::GetNextValueName(std::uint32_t hive, const QString &key, int index) const {
  auto out = std::make_unique<clsRegistryValue>();
  RegistryHive h(mdrregistry::hiveFile(hive));
  if (!h.load()) {
    return out;
  }
  RegKey *k = h.find(key);
  if (!k || index < 0 || index >= k->values.size()) {
    return out;
  }
  const RegValue &v = k->values[index];
  // Sizes are in bytes, two to a character, so 4096 bytes of data still pass.
  if (v.name.size() >= kBufferChars || v.data.size() / 2 > kBufferChars) {
    return out;
  }
  out->setName(v.name);
  out->setDataType(std::int32_t(v.type));
  if (v.type == REG_DWORD && v.data.size() == 4) {
    out->setValue(numberText(dwordOf(v.data)));
  } else {
    out->setValue(dataText(v.data));
  }
  return out;
}

// The default stands in for an unreadable hive, a missing key or value, and data over 4096 bytes
// alike, so callers cannot tell these apart.
QString clsRegistry::GetValueInView(std::uint32_t hive, const QString &key,
                                    const QString &valueName, int,
                                    const QString &defaultText) const {
  RegistryHive h(mdrregistry::hiveFile(hive));
  if (!h.load()) {
    return defaultText;
  }
  RegKey *k = h.find(key);
  if (!k) {
    return defaultText;
  }
  RegValue *v = k->findValue(valueName);
  if (!v || v->data.size() > kBufferChars * 2) {
    return defaultText;
  }
  // The bytes 0A FF come back as "0AFF".
  if (v->type == REG_BINARY) {
    return QString::fromLatin1(v->data.toHex().toUpper());
  }
  if (v->type == REG_DWORD) {
    return v->data.size() == 4 ? numberText(dwordOf(v->data)) : defaultText;
  }
  return dataText(v->data);
}

QString clsRegistry::GetValue(std::uint32_t hive, const QString &key, const QString &valueName,
                              const QString &defaultText) const {
  return GetValueInView(hive, key, valueName, 0, defaultText);
}
QString clsRegistry::GetValue32(std::uint32_t hive, const QString &key, const QString &valueName,
                                const QString &defaultText) const {
  return GetValueInView(hive, key, valueName, 512, defaultText);
}
QString clsRegistry::GetValue64(std::uint32_t hive, const QString &key, const QString &valueName,
                                const QString &defaultText) const {
  return GetValueInView(hive, key, valueName, 256, defaultText);
}

// Created at the first call; sharing it also shares the cached access answer.
clsRegistry &gRegistry() {
  static clsRegistry instance;
  return instance;
}
