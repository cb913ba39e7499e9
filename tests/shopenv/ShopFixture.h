#pragma once
// A shop database for the option, history and geographic tests: a fresh
// Access stand-in file from the shop schema, or a fresh database on the
// MariaDB test peer holding the tables named.

#include "database/DatabaseGlobals.h"
#include "database/ShopSchema.h"
#include "database/clsSQL.h"
#include "mdrtest.h"
#include "shopenv/ShopConnections.h"

#include <QDir>
#include <QTest>
#include <QUuid>

namespace shoptest {

inline QString schemaPath(const QString &name) { return QStringLiteral(MDR_SCHEMA_SOURCE "/") + name; }

inline bool haveMySql() { return !mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty(); }

inline QString mysqlText(const QString &database) {
  return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") + QStringLiteral(";DATABASE=") +
         database + QStringLiteral(";SERVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_USER") +
         QStringLiteral(";Password=") + mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

inline void setGlobals(int format) {
  gDatabaseFormat = format;
  gNoLockHint = format == 2 ? QStringLiteral(" (NOLOCK) ") : QString();
  gSQL().setDatabaseFormat(format);
}

inline void closeShop() {
  if (gShopConnection.IsOpen())
    gShopConnection.Close();
  gShopReadConnection = ado::Connection();
  gShopConnection = ado::Connection();
  setGlobals(0);
}

// Opens the shop database of the back end ("access" or "mysql"); false when
// the MariaDB peer is missing (the caller QSKIPs). tables: the tables needed
// on MySQL (the Access file has them all).
inline bool openShop(const QString &backend, const QStringList &tables) {
  closeShop();
  shopschema::Schema schema;
  QString error;
  if (!shopschema::load(schemaPath(QStringLiteral("shop.schema")), &schema, &error))
    qFatal("%s", qPrintable(error));
  if (backend == QLatin1String("mysql")) {
    if (!haveMySql())
      return false;
    const QString name = QStringLiteral("shopenv_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ado::Connection admin;
    admin.Open(mysqlText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
    admin.Execute(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" CHARACTER SET utf8mb4"));
    admin.Close();
    shopschema::Schema part;
    for (const auto &t : schema.tables)
      if (tables.contains(t.name))
        part.tables << t;
    gShopConnection.Open(mysqlText(name), 3);
    for (const QString &s : shopschema::createStatements(part, 3))
      gShopConnection.Execute(s);
    setGlobals(3);
  } else {
    const QString path =
        QDir(mdrtest::scratchDir()).filePath(QStringLiteral("shop_%1.kvq").arg(QUuid::createUuid().toString(QUuid::Id128)));
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
    gShopConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
    setGlobals(1);
  }
  gShopReadConnection = gShopConnection;
  return true;
}

inline int count(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rt::CLng(rs.value(0));
}

} // namespace shoptest

#define SHOP_OPEN(backend, tables)                                                                   \
  do {                                                                                               \
    if (!shoptest::openShop((backend), (tables)))                                                    \
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");                                  \
  } while (0)
