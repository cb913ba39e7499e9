// Opening and closing a shop database the way the program does at its start
// and when the user changes databases (the opener: the connections, the
// session row, the queue repair, the shop's globals), against the connection
// layer alone: QtSql's driver opening and closing the same database. On the
// embedded format always; on MariaDB when the test peers' environment
// (MDR_PEER_MYSQL_*) is there.
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/frmMainDatabase.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QUuid>

bool benchPrepareFolders(const QString &folder);

namespace {

QString env(const char *name) {
  return QString::fromLocal8Bit(qgetenv(name));
}

QString peerText(const QString &database) {
  return QStringLiteral("DRIVER=") + env("MDR_PEER_MYSQL_ODBC_DRIVER") +
         QStringLiteral(";DATABASE=") + database + QStringLiteral(";SERVER=") +
         env("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") + env("MDR_PEER_MYSQL_PORT") +
         QStringLiteral(";USER=") + env("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
         env("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

// The server the opener reaches; closing a database forgets it.
QString gPeerShop;
void usePeerShop() {
  gSQLConnectionType = 1;
  gSQLServerName = env("MDR_PEER_MYSQL_HOST") + QLatin1Char(':') + env("MDR_PEER_MYSQL_PORT");
  gSQLDatabaseName = gPeerShop;
  gSQLUserName = env("MDR_PEER_MYSQL_USER");
  gSQLPassword = env("MDR_PEER_MYSQL_PASSWORD");
}

// The opener's open and close; false when the database did not open.
bool openAndClose(const QString &path, int format) {
  if (format == dfMySQL) {
    usePeerShop();
  }
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  services.setMySQLDriverName(env("MDR_PEER_MYSQL_ODBC_DRIVER"));
  mdrapp::frmMainDatabase database{window, services};
  database.OpenRecentDatabase(path, format);
  const bool opened = gDatabaseFormat == format;
  if (!opened) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
  }
  database.CloseDatabase();
  return opened;
}

void driverOpenAndClose(const QString &driver, const QString &name) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("bench-open"));
    db.setDatabaseName(name);
    db.open();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench-open"));
}

constexpr int kRounds = 11;

} // namespace

int benchOpen(const QString &folder) {
  shopschema::Schema schema;
  if (!benchPrepareFolders(folder) || !bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  gRunningAsService = true;
  const QString path = QDir(folder).filePath(QStringLiteral("bench_open.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  if (!openAndClose(path, dfAccess)) {
    return 1;
  }
  bool ok = true;
  const bench::Pair embedded = bench::interleaved(
      kRounds, [&] { ok &= openAndClose(path, dfAccess); },
      [&] { driverOpenAndClose(QStringLiteral("QSQLITE"), path); });
  bench::result(QStringLiteral("open and close the shop database, embedded; vs QtSql's driver"),
                embedded, QStringLiteral("ms"));

  if (env("MDR_PEER_MYSQL_HOST").isEmpty()) {
    std::fprintf(stderr, "no MariaDB peer: the MariaDB row is left out\n");
    return ok ? 0 : 1;
  }
  const QString name =
      QStringLiteral("MDR_bo%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
  {
    ado::Connection admin;
    admin.Open(peerText(env("MDR_PEER_MYSQL_DATABASE")), dfMySQL);
    admin.Execute(QStringLiteral("CREATE DATABASE ") + name);
    ado::Connection c;
    c.Open(peerText(name), dfMySQL);
    shopschema::createInto(c, schema, QStringLiteral("shop"));
    c.Close();
  }
  gPeerShop = name;
  const bool opened = openAndClose(QString(), dfMySQL);
  if (opened) {
    const bench::Pair server = bench::interleaved(
        kRounds, [&] { ok &= openAndClose(QString(), dfMySQL); },
        [&] { driverOpenAndClose(QStringLiteral("QODBC"), peerText(name)); });
    bench::result(QStringLiteral("open and close the shop database, MariaDB; vs QtSql's driver"),
                  server, QStringLiteral("ms"));
  }
  ado::Connection admin;
  admin.Open(peerText(env("MDR_PEER_MYSQL_DATABASE")), dfMySQL);
  admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
  return ok && opened ? 0 : 1;
}
