#pragma once
// The shop of a helper program that stands for a copy of the service in the
// tests with several processes: opened as the service opens it, the embedded
// file or, on MariaDB, the database of that name on the MariaDB test peer
// (MDR_PEER_MYSQL_*). Header only.
#include "app/AppGlobals.h"
#include "app/MainWindowView.h"
#include "app/ShopServices.h"
#include "app/frmMainDatabase.h"
#include "database/ShopGlobals.h"

#include <QString>
#include <cstdio>

namespace helpershop {

// False, with the window's reasons on stderr, when the shop did not open.
inline bool open(mdrapp::frmMainDatabase &database, mdrapp::DefaultShopServices &services,
                 const mdrapp::HeadlessMainWindow &window, bool mariadb, const QString &shop) {
  int format = dfAccess;
  if (mariadb) {
    format = dfMySQL;
    services.setMySQLDriverName(qEnvironmentVariable("MDR_PEER_MYSQL_ODBC_DRIVER"));
    gSQLConnectionType = 1;
    gSQLServerName = qEnvironmentVariable("MDR_PEER_MYSQL_HOST") + QLatin1Char(':') +
                     qEnvironmentVariable("MDR_PEER_MYSQL_PORT");
    gSQLDatabaseName = shop;
    gSQLUserName = qEnvironmentVariable("MDR_PEER_MYSQL_USER");
    gSQLPassword = qEnvironmentVariable("MDR_PEER_MYSQL_PASSWORD");
    database.OpenRecentDatabase(QString(), dfMySQL);
  } else {
    database.OpenRecentDatabase(shop, dfAccess);
  }
  if (gDatabaseFormat != format) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return false;
  }
  return true;
}

} // namespace helpershop
