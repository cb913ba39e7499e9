#pragma once
// The shop-database state that sessions, record locks, number series and
// custom captions share with the opener, which sets it when it opens a shop
// database, and the few program services they call (installed by the
// program; the defaults keep the database layer usable on its own).

#include "database/Ado.h"

#include <QString>
#include <QStringList>
#include <functional>

// The shop connections: the one for changes, the one for reads and the one
// the number semaphores live on (a separate one on SQL Server, the shop
// connection itself on Access and MySQL).
extern ado::Connection gShopConnection;
extern ado::Connection gShopReadConnection;
extern ado::Connection gSemaphoreConnection;
// The open server database's name and SQL Server's major version.
extern QString gSQLDatabaseName;
extern int gSQLServerVersion;
// The step text the error routine shows.
extern QString gCurrentStep;
// The program's user ("Administrator" for this program).
extern QString gCurrentUserName;
// The program's data folder (the session print files lie in its "Print"
// subfolder) and the installation root (the print-file templates).
extern QString gDataFolder;
extern QString gInstalledRoot;
// The Jet password of the template files, shared with the shop's Access
// connection setting.
extern QString gPrintFilePassword;
// This installation's business location and whether the shop has several.
extern qint32 gLocationKey;
extern bool gMultiLocation;
// "Labor" or "Labour" for the location's country.
extern QString gLabourWord;
// The program language's code: empty for English, "F", "S".
extern QString gLanguageCode;

namespace shopservices {

// The computer name written into the session row.
extern std::function<QString()> computerName;
// The program's text log.
extern std::function<void(const QString &)> writeTextLog;
// The message box (text, style) -> answer; without one nothing is shown
// and the answer is 7 (No) for questions, 1 (OK) otherwise.
extern std::function<int(const QString &, int)> msgBox;
// A shop-wide Boolean setting by name (default False).
extern std::function<bool(const QString &)> globalSetting;
// The legacy number scrambling (SQL Server 2000 application-lock names).
extern std::function<QString(double)> encryptNumber;
// Captions made singular, and the program-language phrase translations.
extern std::function<QString(const QString &)> makeSingular;
extern std::function<QString(const QString &)> translatePhrase;
extern std::function<QString(const QString &)> translateHTMLPhrase;
// The caption references that the static data file holds for this
// installation (the static data database is its own unit).
extern std::function<QStringList()> staticDataCaptionReferences;

} // namespace shopservices
