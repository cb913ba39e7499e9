#pragma once
// Shop-wide and per-user options of the shop database, and the program's
// link to the security database (created from its template, opened once and
// brought up to the current columns at start-up) with the access check.

#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"

#include <QString>

extern ado::Connection gSecurityConnection;
extern int gMaxEditWindows;
extern bool gSecurityBypass;
extern int gSecurityUserID;
// The program user's UserID in the security database, set by the log-in:
// the same value as gSecurityUserID, under the log-in's name.
extern int &gCurrentUserID;
extern int gShopUserID;

namespace mod35Security {

void StartSecurity();
int GetSecurity(const QString &moduleName);
rt::Variant GetUserSetting(const QString &name, const rt::Variant &defaultValue,
                           const QString &userName = QString());
rt::Variant GetGlobalSetting(const QString &name, const rt::Variant &defaultValue,
                             bool useErrorValue = false,
                             const rt::Variant &errorValue = rt::Variant());
rt::Variant GetGlobalMemo(const QString &name, const rt::Variant &defaultValue,
                          bool useErrorValue = false,
                          const rt::Variant &errorValue = rt::Variant());
void SaveGlobalSetting(const QString &name, const rt::Variant &value);
void SaveGlobalMemo(const QString &name, const rt::Variant &value);

// The SQL texts, for the open database's format.
QString GlobalSettingSQL(const QString &name);
QString GlobalMemoSQL(const QString &name);
QString UserSettingSQL(const QString &name, const QString &user);

// The security database password: an installation setting (shared key
// "SecurityDatabasePassword"); the default is the one the template is made
// with. Never logged or shown.
QString SecurityDatabasePassword();
// The template "Template/dbsecurity.kvq" below the installation folder is
// made from the security schema when the installation has none.
void EnsureSecurityTemplate(const QString &templatePath);

} // namespace mod35Security
