#include "database/ShopGlobals.h"

#include <QDebug>
#include <QSysInfo>

ado::Connection gShopConnection;
ado::Connection gShopReadConnection;
ado::Connection gSemaphoreConnection;
QString gSQLDatabaseName;
int gSQLServerVersion = 0;
QString gCurrentStep;
QString gCurrentUserName = QStringLiteral("Administrator");
QString gDataFolder;
QString gInstalledRoot;
QString gPrintFilePassword = QStringLiteral("tbnQRV");
qint32 gLocationKey = 0;
bool gMultiLocation = false;
QString gLabourWord = QStringLiteral("Labor");
QString gLanguageCode;

namespace shopservices {

std::function<QString()> computerName = [] { return QSysInfo::machineHostName().toUpper(); };
std::function<void(const QString &)> writeTextLog = [](const QString &m) { qWarning().noquote() << m; };
std::function<int(const QString &, int)> msgBox = [](const QString &, int style) {
  return (style & 7) == 4 ? 7 : 1;
};
std::function<bool(const QString &)> globalSetting = [](const QString &) { return false; };
std::function<QString(double)> encryptNumber;
std::function<QString(const QString &)> makeSingular = [](const QString &t) { return t; };
std::function<QString(const QString &)> translatePhrase = [](const QString &t) { return t; };
std::function<QString(const QString &)> translateHTMLPhrase = [](const QString &t) { return t; };
std::function<QStringList()> staticDataCaptionReferences = [] { return QStringList(); };

} // namespace shopservices
