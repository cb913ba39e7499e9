#pragma once
// The process-wide state of the open shop database and of the running
// process. The opener (frmMainDatabase) is the one writer of the database
// globals; everything else only reads them.

#include "database/Ado.h"
#include "database/DatabaseGlobals.h"

#include <QString>

// The three shop connections. On Access and MySQL the read and semaphore
// connections are copies of the handle of gShopConnection (one object).
extern ado::Connection gShopConnection;
extern ado::Connection gShopReadConnection;
extern ado::Connection gSemaphoreConnection;

extern QString gDatabasePath;   // the open Access file; empty for the servers
extern int gSQLServerVersion;   // SQL Server major version of the open database

// The server database to open, set by the callers of the opener.
extern int gSQLConnectionType;  // 0 Windows authentication, 1 SQL authentication, 2 ODBC DSN
extern QString gSQLServerName;  // server (host or host:port), or the DSN for type 2
extern QString gSQLDatabaseName;
extern QString gSQLUserName;
extern QString gSQLPassword;

// The program user and the shop facts read at opening.
extern QString gCurrentUserName;
extern QString gCurrentUserGroup;
extern int gLocationKey;
extern bool gLimitToBusinessLocation;
extern int gInventoryLocationKey;
extern bool gLimitToInventoryLocation;
extern QString gBusinessName;
extern QString gLocationCountry;
extern bool gIsUSALocation;
extern QString gLabourWord;
extern bool gMultiLocation;
extern QString gLocationEmail;

// Service mode.
extern bool gRunningAsService;
extern bool gServiceInstalled;

// The running process.
extern int gCurrentProcessID;
extern int gCurrentProcessLogLevel;
extern int gLogProcessIDOverride;
extern bool gExportRunAgain;
// The channel settings of the message queues; 0: the channel is not set up.
extern int gEmailMethod;
extern int gSMSMethod;
extern int gFaxMethod;

namespace mdrapp {

// The server's clock as a date value; the local clock while a database is
// being switched, while none is open or when the server cannot answer.
double serverNow();
// The date value with its seconds dropped.
double truncateToMinute(double dateTime);
// The whole minute number of a date value (minutes since the date origin).
qint64 minuteNumber(double dateTime);
double localNow();

} // namespace mdrapp
