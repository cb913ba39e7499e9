// The driver and data-source lists read from fixture ini files that
// ODBCSYSINI and ODBCINI point the driver manager at.
#include "dbservers/clsMySQLServer.h"
#include "dbservers/mod35SQLServers.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrtest.h"
#include "platform/odbc/clsDSN.h"
#include "platform/odbc/clsODBCDrivers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Checks which drivers and data sources are picked from ODBC ini files. The environment is pointed
// at a scratch folder once, before the tests; a test that needs entries then rewrites the files
// there and queries the shared objects, which have to see the new content each time. The
// configured driver name, the driver setting and the known-server source outlive a single test, so
// a test that sets one clears it at its end.
class tst_ODBCLists : public QObject {
  Q_OBJECT

  QString folder_;

  // drivers: odbcinst.ini sections in order; systemDsns/userDsns: name=driver.
  void writeConfig(const QStringList &drivers, const QStringList &systemDsns, const QStringList &userDsns = {}) {
    auto write = [](const QString &path, const QString &text) {
      QFile f(path);
      // Truncating drops what the previous test or data row wrote, so old sections cannot affect
      // the next choice.
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(text.toUtf8());
    };
    QString inst;
    for (const QString &d : drivers) {
      // The library path is only filler built from a hash of the name: these tests compare names
      // and open no connection.
      inst += QStringLiteral("[%1]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/lib%2.so\n\n").arg(d, QString::number(qHash(d)));
    }
    write(folder_ + QStringLiteral("/odbcinst.ini"), inst);
    auto dsnText = [](const QStringList &dsns) {
      QString t;
      for (const QString &entry : dsns) {
        // Only the first equals sign splits the entry, so "My51=MySQL ODBC 5.1 Driver" gives the
        // section [My51] with the rest as its driver.
        t += QStringLiteral("[%1]\nDriver=%2\nDatabase=shop\n\n").arg(entry.section(QLatin1Char('='), 0, 0),
                                                                     entry.section(QLatin1Char('='), 1));
      }
      return t;
    };
    write(folder_ + QStringLiteral("/odbc.ini"), dsnText(systemDsns));
    // Written even when no user entries are given; otherwise the user sources of an earlier test
    // would still be listed.
    write(folder_ + QStringLiteral("/user.ini"), dsnText(userDsns));
  }

private slots:
  void initTestCase() {
    folder_ = mdrtest::scratchDir();
    // ODBCSYSINI names the folder holding odbcinst.ini and the system odbc.ini, while ODBCINI
    // names one user file. The user file is called user.ini so that both kinds can share the
    // folder without overwriting each other.
    qputenv("ODBCSYSINI", folder_.toLocal8Bit());
    qputenv("ODBCINI", (folder_ + QStringLiteral("/user.ini")).toLocal8Bit());
    // An empty name means that no driver is configured, which leaves the choice to the installed
    // names and their versions.
    clsMySQLServer::setConfiguredODBCDriverName(QString());
  }

  void latestDriver_data() {
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no MySQL driver") << QStringList{QStringLiteral("FreeTDS"), QStringLiteral("SQL Server")}
                                     << QStringLiteral("MySQL") << QString();
    QTest::newRow("5.1 beats 3.51 listed first")
        << QStringList{QStringLiteral("MySQL ODBC 3.51 Driver"), QStringLiteral("MySQL ODBC 5.1 Driver")}
        << QStringLiteral("MySQL") << QStringLiteral("MySQL ODBC 5.1 Driver");
    QTest::newRow("5.1 beats 3.51 listed last")
        << QStringList{QStringLiteral("MySQL ODBC 5.1 Driver"), QStringLiteral("MySQL ODBC 3.51 Driver")}
        << QStringLiteral("MySQL") << QStringLiteral("MySQL ODBC 5.1 Driver");
    // 8.0 beats 5.3, and the second 8.0 entry does not replace the first: a later driver needs a
    // higher version to win.
    QTest::newRow("same version: first listed")
        << QStringList{QStringLiteral("MySQL ODBC 5.3 ANSI Driver"), QStringLiteral("MySQL ODBC 8.0 Unicode Driver"),
                       QStringLiteral("MySQL ODBC 8.0 ANSI Driver")}
        << QStringLiteral("MySQL") << QStringLiteral("MySQL ODBC 8.0 Unicode Driver");
    QTest::newRow("no digits never chosen") << QStringList{QStringLiteral("MySQL Driver")} << QStringLiteral("MySQL")
                                            << QString();
    QTest::newRow("any letter case") << QStringList{QStringLiteral("mysql odbc 3.1 mariadb driver")}
                                     << QStringLiteral("MySQL") << QStringLiteral("mysql odbc 3.1 mariadb driver");
    QTest::newRow("SQL Server without version")
        << QStringList{QStringLiteral("SQL Server")} << QStringLiteral("SQL Server") << QString();
    // Both names match the filter, but the plain one has no version and is no candidate, so 11.0
    // wins.
    QTest::newRow("SQL Server native client")
        << QStringList{QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native Client 11.0")}
        << QStringLiteral("SQL Server") << QStringLiteral("SQL Server Native Client 11.0");
  }
  void latestDriver() {
    QFETCH(QStringList, drivers);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    writeConfig(drivers, {});
    QCOMPARE(gODBCDrivers().LatestODBCDriverName(filter), expected);
    // The MySQL server class has to reach the same answer through its own lookup. No driver is
    // configured here and no row with this filter holds a MariaDB name without "MySQL" in it, so
    // its other rules do not come into play.
    if (filter == QLatin1String("MySQL")) {
      QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), expected);
    }
  }

  void driverNamesList() {
    writeConfig({QStringLiteral("FreeTDS"), QStringLiteral("MySQL ODBC 5.1 Driver"), QStringLiteral("MariaDB Unicode")}, {});
    // An empty filter keeps every driver, in file order and joined by tabs.
    QCOMPARE(gODBCDrivers().ODBCDriverNamesList(QString()),
             QStringLiteral("FreeTDS\tMySQL ODBC 5.1 Driver\tMariaDB Unicode"));
    // A lower-case filter matches here, unlike in GetDSNNameList, which dataSourceLists checks.
    QCOMPARE(gODBCDrivers().ODBCDriverNamesList(QStringLiteral("mysql")), QStringLiteral("MySQL ODBC 5.1 Driver"));
  }

  void configuredDriverWinsWhenInstalled() {
    writeConfig({QStringLiteral("MySQL ODBC 5.1 Driver"), QStringLiteral("MariaDB Unicode")}, {});
    clsMySQLServer::setConfiguredODBCDriverName(QStringLiteral("MariaDB Unicode"));
    QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), QStringLiteral("MariaDB Unicode"));
    // A configured name that is not installed is passed over instead of returned, and the choice
    // by version applies again.
    clsMySQLServer::setConfiguredODBCDriverName(QStringLiteral("Not Installed 9.9"));
    QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), QStringLiteral("MySQL ODBC 5.1 Driver"));
    // The name is static and would steer the choice in later tests if it stayed.
    clsMySQLServer::setConfiguredODBCDriverName(QString());
  }

  // Debian registers the MariaDB driver only under its own names: with no
  // "MySQL" driver that one serves, the Unicode entry first.
  void debianMariaDbEntries_data() {
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Debian's entry only")
        << QStringList{QStringLiteral("FreeTDS"), QStringLiteral("MariaDB Unicode")}
        << QStringLiteral("MariaDB Unicode");
    QTest::newRow("Unicode beats the plain one")
        << QStringList{QStringLiteral("MariaDB"), QStringLiteral("MariaDB Unicode")}
        << QStringLiteral("MariaDB Unicode");
    QTest::newRow("plain one alone")
        << QStringList{QStringLiteral("MariaDB")} << QStringLiteral("MariaDB");
    // The entry with "MySQL" in its name wins although the MariaDB one is listed first and also
    // says Unicode, so the MariaDB names are only a fallback.
    QTest::newRow("a MySQL name wins")
        << QStringList{QStringLiteral("MariaDB Unicode"),
                       QStringLiteral("MySQL ODBC 3.1 MariaDB Unicode Driver")}
        << QStringLiteral("MySQL ODBC 3.1 MariaDB Unicode Driver");
  }
  void debianMariaDbEntries() {
    QFETCH(QStringList, drivers);
    QFETCH(QString, expected);
    writeConfig(drivers, {});
    QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), expected);
  }

  // The driver named in the settings is used when it is installed.
  void settingNamesTheDriver() {
    writeConfig({QStringLiteral("MySQL ODBC 5.1 Driver"), QStringLiteral("MariaDB Unicode")}, {});
    // The setting is matched without regard to case, and the result has the spelling of the
    // installed entry, not that of the setting.
    QVERIFY(gMDRRegistrySettings().setMySQLODBCDriverName(QStringLiteral("mariadb unicode")));
    QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), QStringLiteral("MariaDB Unicode"));
    QVERIFY(gMDRRegistrySettings().setMySQLODBCDriverName(QStringLiteral("Not Installed 9.9")));
    QCOMPARE(gMySQLServer().LatestMySQLODBCDriverName(), QStringLiteral("MySQL ODBC 5.1 Driver"));
    // Clears the setting again, since later lookups would read it too.
    QVERIFY(gMDRRegistrySettings().setMySQLODBCDriverName(QString()));
  }

  void dataSourceLists() {
    writeConfig({QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native Client 11.0"),
                 QStringLiteral("MySQL ODBC 5.1 Driver"), QStringLiteral("MySQL ODBC 3.51 Driver"),
                 QStringLiteral("mysql odbc 8.0 driver"), QStringLiteral("FreeTDS")},
                {QStringLiteral("Shop=SQL Server"), QStringLiteral("Native=SQL Server Native Client 11.0"),
                 QStringLiteral("My51=MySQL ODBC 5.1 Driver"), QStringLiteral("Tds=FreeTDS")},
                {QStringLiteral("My351=MySQL ODBC 3.51 Driver"), QStringLiteral("Lower=mysql odbc 8.0 driver")});
    // The driver must be exactly "SQL Server": the source Native is left out although its driver
    // name begins with the same words.
    QCOMPARE(mod35SQLServers::GetSQLServerDSNList(), QStringLiteral("Shop"));
    // The list joins system and user sources with a bar. It is sorted before comparing, so the
    // test does not depend on which file is read first.
    QStringList mysql = mod35SQLServers::GetMySQLDSNList().split(QLatin1Char('|'));
    mysql.sort();
    QCOMPARE(mysql, (QStringList{QStringLiteral("Lower"), QStringLiteral("My351"), QStringLiteral("My51")}));
    // The filter is compared as given: an upper-case filter matches any case.
    QStringList tabbed = gDSN().GetDSNNameList(QStringLiteral("MYSQL")).split(QLatin1Char('\t'));
    tabbed.sort();
    QCOMPARE(tabbed, mysql);
    // Even the source whose driver is written in lower case is not found, so a caller has to pass
    // the filter in upper case.
    QCOMPARE(gDSN().GetDSNNameList(QStringLiteral("mysql")), QString());
    QCOMPARE(gMySQLServer().DSNNameList().split(QLatin1Char('\t')).size(), 3);
  }

  void noDataSources() {
    writeConfig({QStringLiteral("SQL Server")}, {});
    QCOMPARE(mod35SQLServers::GetSQLServerDSNList(), QString());
    QCOMPARE(mod35SQLServers::GetMySQLDSNList(), QString());
  }

  void dataSourceEntry() {
    writeConfig({QStringLiteral("MySQL ODBC 5.1 Driver")}, {QStringLiteral("My51=MySQL ODBC 5.1 Driver")});
    clsDSN dsn;
    dsn.setDSNName(QStringLiteral("My51"));
    // The result is the entry's Driver value as written, here a driver name and not a path.
    QCOMPARE(dsn.DriverFilename(), QStringLiteral("MySQL ODBC 5.1 Driver"));
    // Setting the database writes it straight into the entry. My51 is a system source, so the
    // change shows up in odbc.ini and not in user.ini.
    dsn.setDatabaseName(QStringLiteral("MDR_Main"));
    QFile f(folder_ + QStringLiteral("/odbc.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("MDR_Main")));
    dsn.setDSNName(QStringLiteral("Missing"));
    QCOMPARE(dsn.DriverFilename(), QString());
    dsn.setDatabaseName(QStringLiteral("X")); // nothing to write, no entry made
    // Reopening puts the read position back at the start and picks up what is on disk after the
    // second call.
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(f.readAll()).contains(QStringLiteral("[Missing]")));
  }

  void knownServers() {
    // With no source installed the list is empty, without an error.
    QCOMPARE(mod35SQLServers::GetSQLServerList(), QString());
    // The doubled bar stands for an empty name, which must be dropped: "alpha||beta" gives
    // "alpha|beta".
    mod35SQLServers::setKnownServerSource([] { return QStringLiteral("alpha||beta"); });
    QCOMPARE(mod35SQLServers::GetSQLServerList(), QStringLiteral("alpha|beta"));
    // The source is shared by all callers, so it is removed to restore the empty list.
    mod35SQLServers::setKnownServerSource(nullptr);
  }
};

MDR_TEST(tst_ODBCLists)
#include "tst_ODBCLists.moc"
