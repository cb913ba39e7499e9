/*
 * Defines the process-wide shop state with its starting values, and the clock functions that
 * reduce date values to whole minutes. serverNow prefers the shop connection's clock and falls
 * back to localNow.
 */
#include "ShopGlobals.h"

#include "core/Clock.h"
#include "platform/jet/JetDate.h"

#include <cmath>

ado::Connection gShopConnection;
ado::Connection gShopReadConnection;
ado::Connection gSemaphoreConnection;

QString gDatabasePath;
int gSQLServerVersion = 0;

int gSQLConnectionType = 0;
QString gSQLServerName;
QString gSQLDatabaseName;
QString gSQLUserName;
QString gSQLPassword;

QString gCurrentUserName = QStringLiteral("Administrator");
QString gCurrentUserGroup = QStringLiteral("Administrators");
int gLocationKey = 0;
bool gLimitToBusinessLocation = false;
int gInventoryLocationKey = 0;
bool gLimitToInventoryLocation = false;
QString gBusinessName;
QString gLocationCountry;
bool gIsUSALocation = false;
QString gLabourWord = QStringLiteral("Labour");
bool gMultiLocation = false;
QString gLocationEmail;

bool gRunningAsService = false;
bool gServiceInstalled = false;

int gCurrentProcessID = 0;
int gCurrentProcessLogLevel = 0;
int gLogProcessIDOverride = 0;
bool gExportRunAgain = false;
int gEmailMethod = 0;
int gSMSMethod = 0;
int gFaxMethod = 0;

namespace mdrapp {

double localNow() { return jet::nowDayNumber(); }

double serverNow() {
  // The switching flag is tested first, so the connection is not touched during a switch.
  if (gDatabaseSwitching || gDatabaseFormat == dfNone || !gShopConnection.IsOpen()) {
    return localNow();
  }
  try {
    return gShopConnection.ServerNow();
  } catch (const std::exception &) {
    // The failure is not passed on; the caller gets the local clock, which can differ from the
    // server's.
    return localNow();
  }
}

qint64 minuteNumber(double dateTime) {
  // Whole minutes as integers: a small allowance absorbs the binary error of
  // a date value that stands exactly on a minute.
  return static_cast<qint64>(std::floor(dateTime * 1440.0 + 1e-6));
}

// 12:00:30 on day 1 is 2160.5 minutes, cut to 2160, which gives 1.5.
double truncateToMinute(double dateTime) { return static_cast<double>(minuteNumber(dateTime)) / 1440.0; }

} // namespace mdrapp
