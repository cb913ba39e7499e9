#pragma once
// The older per-user store of application settings (addressed by application
// name, section and entry), which earlier versions of the product used. It
// lives in the current user's registry hive under
// "Software\Application Settings\<application>\<section>"; the settings store
// only reads entries from it and blanks them.

#include <QString>

namespace clsAppSettings {

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultText = QString());
// False when the store could not be written.
bool SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value);
void DeleteSetting(const QString &appName, const QString &section, const QString &key);

QString sectionKey(const QString &appName, const QString &section);

} // namespace clsAppSettings
