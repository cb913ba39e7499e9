#pragma once
// The shop-database state that every part of the program shares. The opener
// (app/frmMainDatabase) is its one writer when it opens or closes a shop
// database; everything else only reads it. Also the few program services
// the database layer calls (installed by the program; the defaults keep the
// database layer usable on its own).

#include "database/Ado.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// The shop connections: the one for changes, the one for reads and the one
// the number semaphores live on (a separate one on SQL Server, the shop
// connection itself on Access and MySQL).
extern ado::Connection gShopConnection;
extern ado::Connection gShopReadConnection;
extern ado::Connection gSemaphoreConnection;
// The open Access file; empty for the servers.
extern QString gDatabasePath;
// The server database to open, set by the open-SQL-database dialog and the
// recent list, emptied when it is closed. SQLConnectionType: 0 Windows
// authentication, 1 SQL authentication, 2 ODBC data source.
extern int gSQLConnectionType;
// The server (host or host:port), or the data source for type 2.
extern QString gSQLServerName;
// With its "MDR_" prefix.
extern QString gSQLDatabaseName;
extern QString gSQLUserName;
extern QString gSQLPassword;
// The SQL Server major version of the last log-in or open database.
extern int gSQLServerVersion;
// The step text the error routine shows.
extern QString gCurrentStep;
// The program's user ("Administrator" for this program) and its group.
extern QString gCurrentUserName;
extern QString gCurrentUserGroup;
// The program's data folder (the session print files lie in its "Print"
// subfolder) and the installation root (the print-file templates).
extern QString gDataFolder;
extern QString gInstalledRoot;
// The Jet database password of the product's own Access files (the shop
// database and the print-file templates). Start-up sets it from the
// installation setting; never logged or shown.
extern QString gJetDatabasePassword;
// This installation's business location and whether the shop has several,
// and the other shop facts read at opening.
extern qint32 gLocationKey;
extern bool gMultiLocation;
extern bool gLimitToBusinessLocation;
extern qint32 gInventoryLocationKey;
extern bool gLimitToInventoryLocation;
extern QString gBusinessName;
extern QString gLocationCountry;
extern bool gIsUSALocation;
extern QString gLocationEmail;
// "Labor" or "Labour" for the location's country.
extern QString gLabourWord;
// The column lists of the session print file's tables by table name, read
// by the opener from the print file: for statements on the print file
// (brackets), the same columns for statements on the shop database (its
// identifier quotes; ModuleOptions too), and table.column lists of
// Inventory and RODetails in the shop database's dialect.
extern QHash<QString, QString> gPrintFileFieldList;
extern QHash<QString, QString> gShopFieldList;
extern QHash<QString, QString> gShopQualifiedFieldList;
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
