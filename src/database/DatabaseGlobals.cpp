/*
 * Defines the shared database state, starting as with none open.
 */
#include "database/DatabaseGlobals.h"

int gDatabaseFormat = dfNone;
QString gNoLockHint;
bool gDatabaseSwitching = false;
