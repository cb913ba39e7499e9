/*
 * Filters the ODBC data sources by driver name, and takes server names from a function that must
 * be installed first; until then the server list is empty.
 */
#include "dbservers/mod35SQLServers.h"

#include "platform/odbc/OdbcConfig.h"

#include <QStringList>

namespace mod35SQLServers {

namespace {
QString (*gKnownServers)() = nullptr;

// The test receives the driver name in upper case, so it must compare with upper-case text.
QString dataSourcesWhere(bool (*test)(const QString &upperDriver)) {
  QStringList names;
  for (const odbcplat::DataSource &d : odbcplat::dataSources()) {
    if (test(d.driver.toUpper())) {
      names << d.name;
    }
  }
  return names.join(QLatin1Char('|'));
}
} // namespace

void setKnownServerSource(QString (*source)()) { gKnownServers = source; }

QString GetSQLServerList() {
  if (!gKnownServers) {
    return QString();
  }
  QStringList names;
  for (const QString &n : gKnownServers().split(QLatin1Char('|'))) {
    // Dropping empty parts turns "A||B" into "A|B".
    if (!n.isEmpty()) {
      names << n;
    }
  }
  return names.join(QLatin1Char('|'));
}

QString GetSQLServerDSNList() {
  return dataSourcesWhere([](const QString &d) { return d == QLatin1String("SQL SERVER"); });
}

QString GetMySQLDSNList() {
  return dataSourcesWhere([](const QString &d) { return d.contains(QLatin1String("MYSQL")); });
}

} // namespace mod35SQLServers
