#pragma once
// What unixODBC knows about drivers and data sources: the installed driver
// names (odbcinst.ini, through SQLDrivers), the data sources (the user's and
// the system's odbc.ini, through SQLDataSources) and the values of one entry.
// Where the files are is the driver manager's business: ODBCSYSINI and
// ODBCINI move them, which the tests use.

#include <QList>
#include <QString>
#include <QStringList>

namespace odbcplat {

// The connection text as QtSql's ODBC driver must get it: that driver puts
// "DSN=" before a text that names neither a driver nor a server, so a
// data-source text beginning with "DSN=" goes without it.
QString qtDatabaseName(const QString &connectionText);

struct DataSource {
  QString name;
  QString driver; // the driver's name as the data source names it
};

// The installed drivers, in the driver manager's order.
QStringList installedDrivers();

// The data sources, user ones and system ones, in the driver manager's
// order. The enumeration ends at the first call that does not return plain
// success; an entry read by a success-with-information call (a name cut
// short) is still handed out. ok is false when no environment could be made.
QList<DataSource> dataSources(bool *ok = nullptr);

// A value of a data source's entry (user file first, then the system file);
// empty when the entry or value is missing.
QString dataSourceValue(const QString &dsn, const QString &key);
// Writes a value into the data source's entry where it is defined. False
// when the data source does not exist or the file cannot be written.
bool setDataSourceValue(const QString &dsn, const QString &key, const QString &value);

// A value of an installed driver's entry in odbcinst.ini ("Driver" is its
// library file).
QString driverValue(const QString &driver, const QString &key);

} // namespace odbcplat
