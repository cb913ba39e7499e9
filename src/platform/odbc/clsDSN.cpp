/*
 * Keeps one current data-source name and reads or writes that entry's values through odbcplat, so
 * setDSNName has to come before setDatabaseName and DriverFilename. The name list, the two file
 * paths and the start of the administrator do not depend on that name. gDSN gives its callers one
 * shared object, so a name set in one place is the name the next caller works with.
 */
#include "platform/odbc/clsDSN.h"

#include "platform/odbc/OdbcConfig.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

void clsDSN::setDatabaseName(const QString &name) {
  odbcplat::setDataSourceValue(dsnName_, QStringLiteral("DATABASE"), name);
}

QString clsDSN::DriverFilename() const {
  return odbcplat::dataSourceValue(dsnName_, QStringLiteral("Driver"));
}

bool clsDSN::OpenODBCDataSourceAdministrator() {
  // unixODBC's graphical administrator is a separate package; without it
  // the data sources are edited in odbc.ini.
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ODBCConfig"));
  if (program.isEmpty()) {
    return false;
  }
  return QProcess::startDetached(program, QStringList());
}

QString clsDSN::UserDataSourceFile() {
  const QString set = qEnvironmentVariable("ODBCINI");
  return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : set;
}

QString clsDSN::SystemDataSourceFile() {
  // Unlike ODBCINI, which names the file itself, ODBCSYSINI names a folder, so the file name is
  // added in either case.
  const QString set = qEnvironmentVariable("ODBCSYSINI");
  return (set.isEmpty() ? QStringLiteral("/etc") : set) + QStringLiteral("/odbc.ini");
}

QString clsDSN::GetDSNNameList(const QString &filter) const {
  QStringList names;
  for (const odbcplat::DataSource &d : odbcplat::dataSources()) {
    if (d.driver.toUpper().contains(filter)) {
      names << d.name;
    }
  }
  return names.join(QLatin1Char('\t'));
}

clsDSN &gDSN() {
  static clsDSN instance;
  return instance;
}
