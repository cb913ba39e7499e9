#pragma once
// A MySQL installation as a whole: the newest MySQL ODBC driver, the MySQL
// data sources, the databases of a server, its system and version, and the
// limits and formats MySQL imposes.

#include <QString>
#include <memory>

class clsMySQLDatabase;

class clsMySQLServer {
public:
  clsMySQLServer();
  ~clsMySQLServer();
  clsMySQLServer(const clsMySQLServer &) = delete;
  clsMySQLServer &operator=(const clsMySQLServer &) = delete;

  void setConnectionMethod(int method) { connectionMethod_ = method; }
  int ConnectionMethod() const { return connectionMethod_; }
  void setDSNName(const QString &name) { dsnName_ = name; }
  void setServerName(const QString &name) { serverName_ = name; }
  void setUserID(const QString &id) { userID_ = id; }
  void setPassword(const QString &password) { password_ = password; }

  // The MySQL data sources, tab-separated.
  QString DSNNameList() const;
  // The driver every MySQL connection text names: the configured driver
  // (setConfiguredODBCDriverName, else the setting MySQLODBCDriverName) when
  // it is installed, otherwise the installed driver whose name holds "MySQL"
  // with the highest version in its name, otherwise the MariaDB driver under
  // the name Debian registers it with ("MariaDB Unicode"). Empty when there
  // is none.
  QString LatestMySQLODBCDriverName() const;
  // A driver name that overrides the setting for this process (the tests);
  // empty to read the setting.
  static void setConfiguredODBCDriverName(const QString &driver);
  static QString ConfiguredODBCDriverName();

  double MinimumAllowedDateValue() const { return -328716.0; }
  int MinimumAllowedDateYear() const { return 1000; }
  int ODBCConnectorVersion() const { return connectorVersion_; }
  QString ODBCConnectorVersionDescription() const { return connectorDescription_; }
  int ServerHostOS() const { return serverHostOS_; }
  int ServerVersion() const { return serverVersion_; }
  QString ServerVersionDescription() const { return serverVersionDescription_; }
  QString SQLDateFormat() const { return QStringLiteral("yyyy-mm-dd"); }
  QString SQLDateTimeFormat() const { return QStringLiteral("yyyy-mm-dd Hh:Nn:Ss"); }
  int SQLFalseValue() const { return 0; }
  int SQLTrueValue() const { return 1; }

  void CloseConnection();
  // Connects to the server's information_schema. Through a data source the
  // data source's registered default database is left as it was.
  void OpenConnection();
  // The databases whose names match the LIKE pattern (empty: all), in name
  // order, tab-separated.
  QString DatabaseNameList(const QString &filter);
  // The installed MySQL driver names, tab-separated.
  QString GetMySQLODBCDrivers() const;

private:
  int connectionMethod_ = 0;
  QString dsnName_;
  QString serverName_;
  QString userID_;
  QString password_;
  int connectorVersion_ = 0;
  QString connectorDescription_;
  int serverHostOS_ = 0;
  int serverVersion_ = 0;
  QString serverVersionDescription_;
  std::unique_ptr<clsMySQLDatabase> database_;
};

clsMySQLServer &gMySQLServer();
