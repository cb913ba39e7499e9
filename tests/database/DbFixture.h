#pragma once
// Databases for the recordset tests: a fresh Access stand-in file, or the
// MariaDB test peer through ODBC (skipped when the peer is not running).

#include "database/Ado.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>

namespace dbtest {

inline QString newAccessFile() {
  const QString dir = mdrtest::scratchDir();
  const QString path = QDir(dir).filePath(QStringLiteral("db_%1.kvq").arg(QUuid::createUuid().toString(QUuid::Id128)));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  return path;
}

inline QString accessText(const QString &path) {
  return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
         QStringLiteral(";Jet OLEDB:Database Password=;Jet OLEDB:Database Locking Mode=1;");
}

inline bool haveMySql() { return !mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty(); }

// The connection text the program writes for MySQL, with the peer's port.
inline QString mysqlText(const QString &database = QString()) {
  return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") + QStringLiteral(";DATABASE=") +
         (database.isEmpty() ? mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE") : database) + QStringLiteral(";SERVER=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") + mdrtest::peerEnv("MDR_PEER_MYSQL_PORT") +
         QStringLiteral(";USER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

// Opens a connection of the back end ("access" or "mysql"); QSKIPs the
// server when its peer is missing.
#define DB_OPEN(backend, connection)                                                                 \
  do {                                                                                               \
    if ((backend) == QLatin1String("mysql")) {                                                       \
      if (!dbtest::haveMySql())                                                                      \
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");                                \
      (connection).Open(dbtest::mysqlText(), 3);                                                     \
    } else {                                                                                         \
      (connection).Open(dbtest::accessText(dbtest::newAccessFile()), 1);                             \
    }                                                                                                \
  } while (0)

} // namespace dbtest
