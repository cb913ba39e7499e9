/*
 * Builds a small shop with known rows for a test and takes it down again, on either back end.
 * Shop::open picks the back end, opens the shop and has fill write the rows; Shop::close ends the
 * connection. The rows go through one global connection, so a test should close one Shop before it
 * opens another. OPEN_SHOP belongs in a test function with a "backend" column: it skips the MySQL
 * rows when no peer runs, and leaves closing to the test.
 */
#pragma once
// A shop for the custom options tests: an embedded shop file or a database
// on the MariaDB peer, with a few customers, vendors, makes and locations.
#include "../app/AppFixture.h"
#include "../database/SessionFixture.h"
#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

namespace customoptiontest {

inline void run(const QString &sql) {
  gShopConnection.Execute(sql);
}

struct Shop {
  // Set only for a shop on the peer; close takes a name here as the sign that there is a database
  // to drop.
  QString peerDatabase;

  // backend "access" or "mysql"
  bool open(const QString &backend) {
    shoptest::prepareProgramFolders();
    if (backend == QLatin1String("mysql")) {
      peerDatabase = apptest::newPeerShop();
      sessiontest::openShop(dfMySQL, apptest::peerText(peerDatabase), peerDatabase);
    } else {
      const QString path = shoptest::newShopFile();
      sessiontest::openShop(dfAccess, ConnectionText::jetConnectionText(path, gJetDatabasePassword),
                            QString());
      gDatabasePath = path;
    }
    fill();
    return gShopConnection.IsOpen();
  }

  // The connection ends before its database is dropped. Clearing the name keeps a second close
  // from dropping the same database again; for an Access shop nothing is dropped.
  void close() {
    sessiontest::closeShop();
    if (!peerDatabase.isEmpty()) {
      apptest::dropPeerShop(peerDatabase);
      peerDatabase.clear();
    }
  }

  // Customers 7 (inactive), 42 and 0; vendors 42 (neither purchases nor
  // subcontracts), 5 (purchases) and 9 (subcontracts); two makes; the
  // shop-wide company row and locations 1 "EAST" and 2 "WEST".
  static void fill() {
    const QString yes = mod35General::SQLTrue();
    // The tables are emptied first, so that the rows below are the only ones whatever a new shop
    // already holds.
    for (const char *table : {"Customers", "Vendors", "MakesModels", "Company"}) {
      run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    // Rows go in out of key order (42, 7, 0), so a list that has to be sorted cannot pass on
    // insertion order alone.
    run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCode,CustInactive) VALUES "
                       "(42,'Smith Hardware','SMITH',0)"));
    run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCode,CustInactive) VALUES "
                       "(7,'Ada Brook','ADA',") +
        yes + QLatin1Char(')'));
    run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCode,CustInactive) VALUES "
                       "(0,'Walk-in','',0)"));
    // 42 is also the number of customer Smith Hardware, so a lookup in the wrong table brings back
    // a different name.
    run(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode,VendPurchases,"
                       "VendSubcontracts) VALUES (42,'Parts Depot','DEPOT',0,0)"));
    run(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode,VendPurchases,"
                       "VendSubcontracts) VALUES (5,'Spare Co','SPARE',") +
        yes + QStringLiteral(",0)"));
    run(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode,VendPurchases,"
                       "VendSubcontracts) VALUES (9,'Fix Ltd','FIX',0,") +
        yes + QLatin1Char(')'));
    run(QStringLiteral("INSERT INTO MakesModels (Make,Model,Category) VALUES "
                       "('Makita','HR2470','Drills')"));
    run(QStringLiteral("INSERT INTO MakesModels (Make,Model,Category) VALUES "
                       "('Bosch','GBH 2','Drills')"));
    run(QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (0,'','')"));
    // Key 2 goes in before key 1, again so that insertion order differs from key order.
    run(QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (2,'WEST','Westbury')"));
    run(QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (1,'EAST','Eastham')"));
  }
};

} // namespace customoptiontest

// A data-driven test over the back ends ("backend": "access" or "mysql").
#define OPEN_SHOP(shop)                                                                            \
  QFETCH(QString, backend);                                                                        \
  if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {                                \
    QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");                                  \
  }                                                                                                \
  QVERIFY((shop).open(backend))
