/*
 * Keeps per-user application settings as text values in the current user's registry hive. Each
 * function builds its key path with sectionKey() and passes it to the shared gRegistry() object,
 * so nothing is held here between calls.
 */
#include "platform/registry/clsAppSettings.h"

#include "platform/registry/clsRegistry.h"

namespace clsAppSettings {

// "App" and "Main" give "Software\Application Settings\App\Main"; a backslash inside either name
// adds a further key level.
QString sectionKey(const QString &appName, const QString &section) {
  return QStringLiteral("Software\\Application Settings\\") + appName + QLatin1Char('\\') + section;
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultText) {
  return gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, sectionKey(appName, section), key,
                              defaultText);
}

bool SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value) {
  return gRegistry().SaveValue(clsRegistry::HKEY_CURRENT_USER, sectionKey(appName, section), key,
                               clsRegistry::REG_SZ, value);
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key) {
  gRegistry().DeleteValue(clsRegistry::HKEY_CURRENT_USER, sectionKey(appName, section), key);
}

} // namespace clsAppSettings
