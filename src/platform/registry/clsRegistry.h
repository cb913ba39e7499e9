#pragma once
// The program's only access to the registry. On Linux the registry is our
// own file-backed store (RegistryHive): one file per hive, names compared
// without case, string and 32-bit number values, subkeys and values walked
// one index at a time. There is a single registry view here, so the 32- and
// 64-bit readers see the same values as the plain ones.

#include "platform/registry/clsRegistryValue.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

class clsRegistry {
public:
  enum Hive : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
  };
  enum ValueType : std::int32_t {
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
  };

  bool IsAccessToHKEYLOCALMACHINE();
  void DeleteSubkey(std::uint32_t hive, const QString &key);
  void DeleteValue(std::uint32_t hive, const QString &key, const QString &valueName);
  // Types 1 (text) and 4 (32-bit number); any other type only creates the key.
  // The result tells whether the hive was written (callers may ignore it).
  bool SaveValue(std::uint32_t hive, const QString &key, const QString &valueName,
                 std::int32_t type, const QVariant &value);
  bool DoesKeyExist(std::uint32_t hive, const QString &key) const;
  bool DoesKeyExist32(std::uint32_t hive, const QString &key) const;
  bool DoesKeyExist64(std::uint32_t hive, const QString &key) const;
  QString GetNextSubkey(std::uint32_t hive, const QString &key, int index) const;
  std::unique_ptr<clsRegistryValue> GetNextValueName(std::uint32_t hive, const QString &key,
                                                     int index) const;
  QString GetValue(std::uint32_t hive, const QString &key, const QString &valueName,
                   const QString &defaultText = QString()) const;
  QString GetValue32(std::uint32_t hive, const QString &key, const QString &valueName,
                     const QString &defaultText = QString()) const;
  QString GetValue64(std::uint32_t hive, const QString &key, const QString &valueName,
                     const QString &defaultText = QString()) const;

  // Stores raw data of any type (binary, multi-string, ...). The program
  // itself writes only text and numbers; tests and tools set up other types.
  bool SaveRawValue(std::uint32_t hive, const QString &key, const QString &valueName,
                    std::int32_t type, const QByteArray &data);

private:
  static QString TrimAtNullChar(const QString &text);
  bool DoesKeyExistInView(std::uint32_t hive, const QString &key, int view) const;
  QString GetValueInView(std::uint32_t hive, const QString &key, const QString &valueName, int view,
                         const QString &defaultText) const;

  int hklmAccess_ = -1; // -1 not tested yet, 0 no, 1 yes
};

// The one shared instance.
clsRegistry &gRegistry();
