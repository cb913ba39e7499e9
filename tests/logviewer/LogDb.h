/*
 * Builds throwaway shop databases, fills their log table and counts rows in it. Both kinds come
 * from the same schema and are handed back as an open connection, so a test can go on with
 * addLogRows and countOf whatever the back end. A MariaDB shop has to be removed by the test that
 * made it: keep the name from newMySqlShop, close the connection, then call dropMySql.
 */
#pragma once
// Shop databases with log rows for the log viewer tests: a fresh Access
// stand-in file, or a fresh database on the MariaDB test peer.

#include "database/Ado.h"
#include "database/ShopSchema.h"
#include "database/mod35General.h"
#include "ShopFiles.h"
#include "mdrtest.h"

#include <QDir>
#include <QTest>
#include <QUuid>

namespace lvtest {

inline shopschema::Schema shopSchema() { return shoptest::schema(QStringLiteral("shop.schema")); }

inline QString accessText(const QString &path) {
  return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
         QStringLiteral(";Jet OLEDB:Database Password=;");
}

// A new Access stand-in shop database, opened.
inline ado::Connection newAccessShop() {
  const QString path = QDir(mdrtest::scratchDir())
                           .filePath(QStringLiteral("shop_%1.kvq").arg(QUuid::createUuid().toString(QUuid::Id128)));
  shopschema::createAccessDatabase(path, shopSchema(), QStringLiteral("shop"));
  ado::Connection c;
  c.Open(accessText(path), 1);
  return c;
}

// Only the host setting is looked at. mysqlText reads the others without a check, so tests ask
// here first and skip on false.
inline bool haveMySql() { return !mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty(); }

inline QString mysqlText(const QString &database) {
  return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") + QStringLiteral(";DATABASE=") +
         database + QStringLiteral(";SERVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_USER") +
         QStringLiteral(";Password=") + mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

// A new, empty shop database on the MariaDB peer (its name in *name), opened.
inline ado::Connection newMySqlShop(QString *name) {
  // The new database does not exist yet, so CREATE goes through the one named in the settings.
  ado::Connection admin;
  admin.Open(mysqlText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
  *name = QStringLiteral("mdrlv_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  admin.Execute(QStringLiteral("CREATE DATABASE ") + *name + QStringLiteral(" CHARACTER SET utf8mb4"));
  ado::Connection c;
  c.Open(mysqlText(*name), 3);
  shopschema::createInto(c, shopSchema(), QStringLiteral("shop"));
  return c;
}

inline void dropMySql(const QString &name) {
  ado::Connection admin;
  admin.Open(mysqlText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
  admin.Execute(QStringLiteral("DROP DATABASE ") + name);
}

// Adds count log rows of one process; messages "<prefix> <n>".
inline void addLogRows(ado::Connection &c, int processId, int count, int errType = 0,
                       const QString &message = QStringLiteral("Step")) {
  const QString when = sqldialect::dateLiteral(rt::Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 4)))), c.Format(), false);
  // Format 3 takes up to 1000 rows in one INSERT, so 12000 rows make 12 statements; other formats
  // take one row each. Only the inner loop advances done, and a count of 0 runs nothing.
  const int chunk = c.Format() == 3 ? 1000 : 1;
  for (int done = 0; done < count;) {
    QStringList values;
    for (int i = 0; i < chunk && done < count; ++i, ++done) {
      // The running number goes into LogDetails and restarts at 0 in each call, while the message
      // stays the same. LogErrNo follows the type: 3 gives 300.
      values << QStringLiteral("(") + QString::number(processId) + QStringLiteral(",") + when +
                    QStringLiteral(",") + QString::number(errType) + QStringLiteral(",") +
                    QString::number(errType * 100) + QStringLiteral(",'") +
                    sqldialect::quoteText(message, c.Format()) + QStringLiteral("','details ") +
                    QString::number(done) + QStringLiteral("')");
    }
    c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,"
                             "LogMessage,LogDetails) VALUES ") +
              values.join(QLatin1Char(',')));
  }
}

inline int countOf(ado::Connection &c, const QString &sql) {
  ado::Recordset rs = c.OpenReadOnly(sql);
  return rt::CLng(rs.value(0));
}

} // namespace lvtest
