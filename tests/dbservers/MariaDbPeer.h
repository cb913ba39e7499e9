#pragma once
// The MariaDB test peer as the MySQL classes see it: a server name with its
// port, the login, the driver the peer script names, and a user data source
// written into a temporary odbc.ini.

#include "dbservers/clsMySQLServer.h"
#include "mdrtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace mariadbpeer {

struct Peer {
  QString host, port, user, password, database, driver;
  bool valid() const { return !port.isEmpty() && !user.isEmpty() && !driver.isEmpty(); }
  QString server() const { return host + QLatin1Char(':') + port; }
};

inline Peer peer() {
  Peer p;
  p.host = mdrtest::peerEnv("MDR_PEER_MYSQL_HOST");
  p.port = mdrtest::peerEnv("MDR_PEER_MYSQL_PORT");
  p.user = mdrtest::peerEnv("MDR_PEER_MYSQL_USER");
  p.password = mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD");
  p.database = mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE");
  p.driver = mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER");
  // The peer's driver keeps its own name; the program is told to use it.
  clsMySQLServer::setConfiguredODBCDriverName(p.driver);
  return p;
}

// A user odbc.ini holding one data source to the peer, made the user's file
// for this process.
inline QString writeUserDataSource(const QString &folder, const Peer &p, const QString &dsn) {
  const QString path = folder + QStringLiteral("/odbc.ini");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return QString();
  }
  QTextStream out(&f);
  out << "[" << dsn << "]\n"
      << "Driver=" << p.driver << "\n"
      << "Server=" << p.host << "\n"
      << "Port=" << p.port << "\n"
      << "User=" << p.user << "\n"
      << "Password=" << p.password << "\n"
      << "Database=" << p.database << "\n";
  f.close();
  qputenv("ODBCINI", path.toLocal8Bit());
  return path;
}

} // namespace mariadbpeer

#define MARIADB_PEER_OR_SKIP(var)                                                                                \
  const mariadbpeer::Peer var = mariadbpeer::peer();                                                            \
  if (!var.valid())                                                                                             \
    QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
