/*
 * Holds the state and the replaceable services that the program's parts share, with the values
 * they have until something assigns others. The facts of a shop start empty, 0 or false. The
 * services are function variables, so installing one is a plain assignment and later calls reach
 * the new function. The order of construction across source files is not fixed, so static
 * initialisers elsewhere cannot rely on these variables.
 */
#include "database/ShopGlobals.h"

#include <QDebug>
#include <QSysInfo>

ado::Connection gShopConnection;
ado::Connection gShopReadConnection;
ado::Connection gSemaphoreConnection;
QString gDatabasePath;
int gSQLConnectionType = 0;
QString gSQLServerName;
QString gSQLDatabaseName;
QString gSQLUserName;
QString gSQLPassword;
int gSQLServerVersion = 0;
QString gCurrentStep;
QString gCurrentUserName = QStringLiteral("Administrator");
QString gCurrentUserGroup = QStringLiteral("Administrators");
QString gDataFolder;
QString gInstalledRoot;
QString gJetDatabasePassword = QStringLiteral("tbnQRV");
qint32 gLocationKey = 0;
bool gMultiLocation = false;
bool gLimitToBusinessLocation = false;
qint32 gInventoryLocationKey = 0;
bool gLimitToInventoryLocation = false;
QString gBusinessName;
QString gLocationCountry;
bool gIsUSALocation = false;
QString gLocationEmail;
QString gLabourWord = QStringLiteral("Labor");
QHash<QString, QString> gPrintFileFieldList;
QHash<QString, QString> gShopFieldList;
QHash<QString, QString> gShopQualifiedFieldList;
QString gLanguageCode;

namespace shopservices {

std::function<QString()> computerName = [] { return QSysInfo::machineHostName().toUpper(); };
std::function<void(const QString &)> writeTextLog = [](const QString &m) {
  qWarning().noquote() << m;
};
// The low three bits of style choose the buttons: 36 & 7 is 4, which gives 7.
std::function<int(const QString &, int)> msgBox = [](const QString &, int style) {
  return (style & 7) == 4 ? 7 : 1;
};
std::function<bool(const QString &)> globalSetting = [](const QString &) { return false; };
// Has no default: calling it before one is installed throws std::bad_function_call.
std::function<QString(double)> encryptNumber;
std::function<QString(const QString &)> makeSingular = [](const QString &t) { return t; };
std::function<QString(const QString &)> translatePhrase = [](const QString &t) { return t; };
std::function<QString(const QString &)> translateHTMLPhrase = [](const QString &t) { return t; };
std::function<QStringList()> staticDataCaptionReferences = [] { return QStringList(); };

} // namespace shopservices
