#pragma once
// A shop database for the program-core tests: a fresh Access stand-in file
// (or a new database on the MariaDB peer) from the shop template, opened
// through frmMainDatabase with a headless window.

#include "ShopFiles.h"
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "core/Clock.h"
#include "database/ShopSchema.h"
#include "mdrtest.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <QUuid>
#include <memory>

namespace apptest {

inline shopschema::Schema shopSchema() {
  return shoptest::schema(QStringLiteral("shop.schema"));
}

inline QString newShopFile() {
  shoptest::prepareProgramFolders();
  return shoptest::newShopFile();
}

inline bool haveMySql() {
  return !mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty();
}

inline QString peerText(const QString &database) {
  return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") +
         QStringLiteral(";DATABASE=") + database + QStringLiteral(";SERVER=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

// A new shop database on the peer (of the shop template, or of an older
// one); its name, with the "MDR_" prefix.
inline QString newPeerShop(const shopschema::Schema &schema = shopSchema()) {
  const QString name =
      QStringLiteral("MDR_rt%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
  ado::Connection admin;
  admin.Open(peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
  admin.Execute(QStringLiteral("CREATE DATABASE ") + name);
  ado::Connection c;
  c.Open(peerText(name), 3);
  shopschema::createInto(c, schema, QStringLiteral("shop"));
  c.Close();
  return name;
}

inline void dropPeerShop(const QString &name) {
  ado::Connection admin;
  admin.Open(peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
  admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
}

inline void usePeer(const QString &name) {
  gSQLConnectionType = 1;
  gSQLServerName = mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QLatin1Char(':') +
                   mdrtest::peerEnv("MDR_PEER_MYSQL_PORT");
  gSQLDatabaseName = name;
  gSQLUserName = mdrtest::peerEnv("MDR_PEER_MYSQL_USER");
  gSQLPassword = mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD");
}

// The default services with the schedule and the options fixed by the test.
class TestServices : public mdrapp::DefaultShopServices {
public:
  QMap<QString, QString> options;                    // process options by name
  int nextRunMinutes = 60;                           // next run: last run plus this
  std::function<int(const QString &, int)> lockHook; // replaces the lock when set
  int lockCalls = 0;
  std::function<void(const QString &)> logHook; // told of each line once it is written

  QString GetProcessOption(int, int, const QString &name, const QString &def) override {
    return options.value(name, def);
  }
  std::optional<double> GetNextRunTime(int, int, double lastRun, double) override {
    return lastRun + nextRunMinutes / 1440.0;
  }
  void WriteProcessLog(const QString &message, int level, int processId, int logType = -1,
                       int errorNumber = 0, const QString &details = QString()) override {
    DefaultShopServices::WriteProcessLog(message, level, processId, logType, errorNumber, details);
    if (logHook) {
      logHook(message);
    }
  }
  int SetRecordLock(const QString &code, int key) override {
    ++lockCalls;
    if (lockHook) {
      const int r = lockHook(code, key);
      if (r >= 0) {
        return r;
      }
    }
    return DefaultShopServices::SetRecordLock(code, key);
  }
};

class CountingWindow : public mdrapp::HeadlessMainWindow {
public:
  int waits = 0;
  void WaitBetweenLockTries() override { ++waits; }
  void DoEvents() override {}
};

// The opener on a fresh shop of either back end ("access": a new embedded
// file; "mysql": a new database on the MariaDB peer), for the tests that run
// a process on both. close() ends it and drops the peer's database.
struct BackendShop {
  std::unique_ptr<CountingWindow> window;
  std::unique_ptr<TestServices> services;
  std::unique_ptr<mdrapp::frmMainDatabase> database;
  QString peerDatabase;

  // False, with the opener's problems as a warning, when it did not open.
  bool open(const QString &backend) {
    window = std::make_unique<CountingWindow>();
    services = std::make_unique<TestServices>();
    services->setMySQLDriverName(mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER"));
    database = std::make_unique<mdrapp::frmMainDatabase>(*window, *services);
    shoptest::prepareProgramFolders();
    if (backend == QLatin1String("mysql")) {
      peerDatabase = newPeerShop();
      usePeer(peerDatabase);
      database->OpenRecentDatabase(QString(), dfMySQL);
    } else {
      database->OpenRecentDatabase(newShopFile(), dfAccess);
    }
    if (gDatabaseFormat == dfNone) {
      qWarning("%s", qPrintable((window->problems + window->errors).join(QLatin1Char('\n'))));
      return false;
    }
    return true;
  }
  void close() {
    if (database) {
      database->CloseDatabase();
      database.reset();
    }
    if (!peerDatabase.isEmpty()) {
      dropPeerShop(peerDatabase);
      peerDatabase.clear();
    }
  }
};

} // namespace apptest

// In a data-driven test over the back ends (a "backend" column, "access" or
// "mysql"): skips the MariaDB row when the peer is not running, then opens
// the shop through the test class's own open(backend).
#define OPEN_BACKEND()                                                                             \
  QFETCH(QString, backend);                                                                        \
  if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {                                \
    QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");                                  \
  }                                                                                                \
  QVERIFY(open(backend))

namespace apptest {

inline double dayNumber(const QDateTime &dt) {
  return double(QDate(1899, 12, 30).daysTo(dt.date())) +
         dt.time().msecsSinceStartOfDay() / 86400000.0;
}

inline int queueInt(const QString &column, int id) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT ") + column +
      QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQID=") + QString::number(id));
  return rs.Eof() || rs.value(0).isNull() ? -1 : rt::CLng(rs.value(0));
}

inline rt::Variant queueValue(const QString &column, int id) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT ") + column +
      QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQID=") + QString::number(id));
  return rs.Eof() ? rt::Variant() : rs.value(0);
}

} // namespace apptest
