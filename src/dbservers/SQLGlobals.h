#pragma once
// The SQL Server or MySQL database to open, handed from the open-SQL-database
// dialog and the recent list to the opener; emptied when it is closed.

#include <QString>

// SQLConnectionType: 0 Windows authentication, 1 SQL authentication, 2 ODBC
// data source.
extern int gSQLConnectionType;
// The server, or the data source for type 2.
extern QString gSQLServerName;
// With its "MDR_" prefix.
extern QString gSQLDatabaseName;
extern QString gSQLUserName;
extern QString gSQLPassword;
// The SQL Server major version of the last log-in or open database.
extern int gSQLServerVersion;
