#pragma once
// The shared database state that the dialect builders read. The opener sets
// it when a shop database is opened and resets it when it is closed.

#include <QString>

// The shop database's format.
enum DatabaseFormatCode : int {
  dfNone = 0,
  dfAccess = 1,
  dfSQLServer = 2,
  dfMySQL = 3,
};

// The open database's DatabaseFormatCode; 0 while none is open.
extern int gDatabaseFormat;
// The read hint written right after a table name: " (NOLOCK) " on SQL Server,
// empty on Access and MySQL.
extern QString gNoLockHint;
// Set while a shop database is being opened or closed.
extern bool gDatabaseSwitching;
