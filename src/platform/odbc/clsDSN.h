#pragma once
// The ODBC data sources: the names whose driver matches a text, the driver
// of one data source, the database it opens, and the administrator program.

#include <QString>

class clsDSN {
public:
  void setDSNName(const QString &name) { dsnName_ = name; }
  // Writes the data source's default database ("DATABASE"); a failed write
  // is ignored.
  void setDatabaseName(const QString &name);
  // The data source's "Driver" value (a library path or an installed
  // driver's name); empty when the data source or the value is missing.
  QString DriverFilename() const;
  // Starts the ODBC administrator when one is installed, without waiting.
  // False when there is none to start.
  bool OpenODBCDataSourceAdministrator();
  // Where the driver manager keeps the data sources when no administrator
  // program is there to edit them: the user's own file ($ODBCINI, else
  // ~/.odbc.ini) and the one for every user ($ODBCSYSINI/odbc.ini, else
  // /etc/odbc.ini).
  static QString UserDataSourceFile();
  static QString SystemDataSourceFile();
  // The data sources whose upper-cased driver name contains filter (taken
  // as given, not upper-cased), joined by tabs.
  QString GetDSNNameList(const QString &filter) const;

private:
  QString dsnName_;
};

clsDSN &gDSN();
