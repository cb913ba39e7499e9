/*
 * openShop() assigns one open connection to the shop, read and semaphore globals, so all three
 * work on the same database, and closeShop() resets them along with the format and lock hint.
 */
#pragma once
// Points the shop globals at one database for the session tests and their
// helper process.

#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"

#include <QString>

namespace sessiontest {

inline void openShop(int format, const QString &text, const QString &databaseName) {
  gShopConnection = ado::Connection();
  gShopConnection.Open(text, format);
  gShopReadConnection = gShopConnection;
  gSemaphoreConnection = gShopConnection;
  gDatabaseFormat = format;
  gNoLockHint = format == dfSQLServer ? QStringLiteral(" (NOLOCK) ") : QString();
  gSQLDatabaseName = databaseName;
  gShopConnection.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(1));
}

inline void closeShop() {
  gShopReadConnection = ado::Connection();
  gSemaphoreConnection = ado::Connection();
  // An unopened connection is skipped, so this can also run after a failed openShop().
  if (gShopConnection.IsOpen()) {
    gShopConnection.Close();
  }
  gShopConnection = ado::Connection();
  gDatabaseFormat = dfNone;
  gNoLockHint.clear();
}

} // namespace sessiontest
