/*
 * Keeps one connection to a MySQL server's information_schema and answers questions about that
 * server and about the MySQL data sources and drivers on this machine. OpenConnection builds a
 * clsMySQLDatabase from the stored connection settings, then copies its versions and descriptions
 * into members, so the getters read values held until CloseConnection clears them.
 * DatabaseNameList queries through the same object and so needs OpenConnection first, while the
 * driver and data source lists work without a connection. The configured driver name is shared by
 * the whole process.
 */
#include "dbservers/clsMySQLServer.h"

#include "database/Ado.h"
#include "dbservers/MySQLText.h"
#include "dbservers/clsMySQLDatabase.h"
#include "environment/clsMDRRegistrySettings.h"
#include "platform/odbc/OdbcConfig.h"
#include "platform/odbc/clsDSN.h"
#include "platform/odbc/clsODBCDrivers.h"

#include <QStringList>

namespace {
// Returned by reference so the setter can write through it; empty until a name is set, which makes
// LatestMySQLODBCDriverName turn to the registry setting.
QString &configuredDriver() {
  static QString name;
  return name;
}
} // namespace

// Constructor and destructor stand here, where clsMySQLDatabase is a complete type; the unique_ptr
// member cannot destroy the forward-declared type the header sees.
clsMySQLServer::clsMySQLServer() = default;
clsMySQLServer::~clsMySQLServer() { CloseConnection(); }

QString clsMySQLServer::DSNNameList() const { return gDSN().GetDSNNameList(QStringLiteral("MYSQL")); }

void clsMySQLServer::setConfiguredODBCDriverName(const QString &driver) { configuredDriver() = driver.trimmed(); }
QString clsMySQLServer::ConfiguredODBCDriverName() { return configuredDriver(); }

QString clsMySQLServer::LatestMySQLODBCDriverName() const {
  // A name given by the program (the tests) wins over the setting.
  QString configured = configuredDriver();
  if (configured.isEmpty()) {
    configured = gMDRRegistrySettings().MySQLODBCDriverName().trimmed();
  }
  const QStringList installed = odbcplat::installedDrivers();
  // The installed spelling is returned, not the configured one; a configured name that matches no
  // installed driver falls through to the search below.
  if (!configured.isEmpty()) {
    for (const QString &d : installed) {
      if (d.compare(configured, Qt::CaseInsensitive) == 0) {
        return d;
      }
    }
  }
  const QString mysql = gODBCDrivers().LatestODBCDriverName(QStringLiteral("MySQL"));
  if (!mysql.isEmpty()) {
    return mysql;
  }
  // Debian registers the MariaDB driver only under its own names ("MariaDB
  // Unicode", sometimes also "MariaDB"); it speaks to MySQL servers too. The
  // Unicode one is taken first: the shop's texts are not all ANSI.
  QString mariadb;
  for (const QString &d : installed) {
    if (!d.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)) {
      continue;
    }
    if (d.contains(QLatin1String("Unicode"), Qt::CaseInsensitive)) {
      return d;
    }
    if (mariadb.isEmpty()) {
      mariadb = d;
    }
  }
  return mariadb;
}

QString clsMySQLServer::GetMySQLODBCDrivers() const {
  return gODBCDrivers().ODBCDriverNamesList(QStringLiteral("MySQL"));
}

// May be called with nothing open: only the cached values are reset then.
void clsMySQLServer::CloseConnection() {
  if (database_) {
    database_->CloseConnection();
    database_.reset();
  }
  connectorVersion_ = 0;
  serverHostOS_ = 0;
  serverVersion_ = 0;
  connectorDescription_.clear();
  serverVersionDescription_.clear();
}

void clsMySQLServer::OpenConnection() {
  CloseConnection();
  database_ = std::make_unique<clsMySQLDatabase>();
  database_->setDatabaseName(QStringLiteral("information_schema"));
  database_->setConnectionMethod(connectionMethod_);
  QString registeredDatabase;
  if (connectionMethod_ == 2) {
    database_->setServerName(serverName_);
    database_->setUserID(userID_);
    database_->setPassword(password_);
  } else if (connectionMethod_ == 3) {
    database_->setDSNName(dsnName_);
    // Opening a data source writes the database it opens into the data
    // source; the server object only looks around and puts the user's own
    // default back afterwards.
    registeredDatabase = odbcplat::dataSourceValue(dsnName_, QStringLiteral("DATABASE"));
  }
  struct Restore {
    int method;
    QString dsn, database;
    ~Restore() {
      if (method == 3 && !dsn.isEmpty()) {
        odbcplat::setDataSourceValue(dsn, QStringLiteral("DATABASE"), database);
      }
    }
  } restore{connectionMethod_, dsnName_, registeredDatabase};
  // The restore guard already exists at this point, so the old DATABASE value goes back even when
  // this call throws.
  database_->OpenConnection();
  connectorVersion_ = database_->ODBCConnectorVersion();
  serverHostOS_ = database_->ServerHostOS();
  serverVersion_ = database_->ServerVersion();
  connectorDescription_ = database_->ODBCConnectorVersionDescription();
  serverVersionDescription_ = database_->ServerVersionDescription();
}

QString clsMySQLServer::DatabaseNameList(const QString &filter) {
  if (!database_) {
    ado::raise(ado::ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  }
  QString sql = QStringLiteral("SELECT schema_name ") + QStringLiteral("FROM schemata ");
  if (!filter.isEmpty()) {
    sql += QStringLiteral("WHERE schema_name LIKE '") + mysqltext::literal(filter) + QStringLiteral("' ");
  }
  // With an empty filter the text is SELECT schema_name FROM schemata ORDER BY schema_name; the
  // bare table name relies on the connection being to information_schema.
  sql += QStringLiteral("ORDER BY schema_name");
  QStringList names;
  ado::Recordset rs = database_->OpenReadOnlyRecordset(sql);
  for (; !rs.Eof(); rs.MoveNext()) {
    names << rt::CStr(rs.value(0));
  }
  return names.join(QLatin1Char('\t'));
}

clsMySQLServer &gMySQLServer() {
  static clsMySQLServer instance;
  return instance;
}
