/*
 * Defines the shared connection choice, which starts empty or zero.
 */
#include "dbservers/SQLGlobals.h"

int gSQLConnectionType = 0;
QString gSQLServerName;
QString gSQLDatabaseName;
QString gSQLUserName;
QString gSQLPassword;
int gSQLServerVersion = 0;
