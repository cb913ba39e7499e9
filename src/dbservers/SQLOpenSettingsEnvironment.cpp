/*
 * Passes the dialog's reads and writes straight to the program-wide settings object and keeps no
 * copy of them here. The connection type has two separate settings, and the mode picks one: 2 is
 * Microsoft SQL Server, and every other value falls to MySQL.
 */
#include "dbservers/SQLOpenSettingsEnvironment.h"

#include "environment/clsMDRRegistrySettings.h"

int SQLOpenSettingsEnvironment::connectionTypeSetting(int mode) {
  return mode == 2 ? gMDRRegistrySettings().MicrosoftSQLConnectionType() : gMDRRegistrySettings().MySQLConnectionType();
}

bool SQLOpenSettingsEnvironment::connectionTypeSaved(int mode) {
  return mode == 2 ? gMDRRegistrySettings().IsMicrosoftSQLConnectionTypeSaved()
                   : gMDRRegistrySettings().IsMySQLConnectionTypeSaved();
}

void SQLOpenSettingsEnvironment::setConnectionTypeSetting(int mode, int type) {
  if (mode == 2) {
    gMDRRegistrySettings().setMicrosoftSQLConnectionType(type);
  } else {
    gMDRRegistrySettings().setMySQLConnectionType(type);
  }
}

QString SQLOpenSettingsEnvironment::rememberedUserName(const QString &name) {
  return gMDRRegistrySettings().SQLUserName(name);
}

QString SQLOpenSettingsEnvironment::rememberedPassword(const QString &name) {
  return gMDRRegistrySettings().SQLPassword(name);
}

// The name is the key for both writes, and the two rememberedX reads must be given the same one.
void SQLOpenSettingsEnvironment::setRemembered(const QString &name, const QString &user, const QString &password) {
  gMDRRegistrySettings().setSQLUserName(name, user);
  gMDRRegistrySettings().setSQLPassword(name, password);
}
