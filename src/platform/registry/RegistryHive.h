#pragma once
// The in-memory tree of one registry hive and its file. Reads load the file
// afresh (writes replace it atomically, so a reader never sees half a file);
// writes take the hive's lock file around load, change and replace, so that
// two processes changing the same hive never lose each other's values.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace mdrregistry {

struct RegValue {
  QString name;
  std::uint32_t type = 1;
  QByteArray data; // raw data as the registry keeps it (strings: UTF-16LE)
};

struct RegKey {
  QString name;
  QList<RegValue> values;                 // in the order they were created
  QList<std::shared_ptr<RegKey>> subkeys; // kept sorted without case

  RegKey *findSubkey(const QString &n) const;
  RegKey *subkeyCreate(const QString &n);
  RegValue *findValue(const QString &n);
  bool removeSubkey(const QString &n); // only a key without subkeys
  bool removeValue(const QString &n);
};

// The registry's own limit of nested keys below a hive. A deeper file is
// not a hive this program wrote and is refused as damaged; writers refuse
// deeper keys.
constexpr int kMaxKeyDepth = 512;

// Splits "A\B\\C\" into its non-empty levels.
QStringList splitKeyPath(const QString &path);

class RegistryHive {
public:
  explicit RegistryHive(QString file) : file_(std::move(file)) {}

  // Loads the file; a missing file is an empty hive. False when the file
  // exists but cannot be read or parsed.
  bool load();
  RegKey &root() { return root_; }
  RegKey *find(const QString &path) const;

  // Runs change() on the freshly loaded hive under the lock and saves the hive
  // when change() returns true. False when the lock, load or save failed.
  bool modify(const std::function<bool(RegKey &root)> &change);

private:
  bool save();
  QString file_;
  RegKey root_;
};

QByteArray utf16Bytes(const QString &text, bool withNul);
QString textFromUtf16(const QByteArray &data);

} // namespace mdrregistry
