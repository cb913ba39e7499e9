/*
 * Builds the login texts for SQL Server, opens connections and reads the server's version. The
 * date order is set as part of opening, because a connection opened another way would read 03/04
 * by its login's own setting, perhaps as 3 April.
 */
#include "dbservers/SQLServerConnection.h"

#include "database/ConnectionText.h"
#include "database/mod35General.h"

namespace sqlserver {

QString loginConnectionText(int connectionType, const QString &server, const QString &dsn, const QString &user,
                            const QString &password) {
  using ConnectionText::odbcItem;
  const QString head = QStringLiteral("DRIVER=SQL Server;DATABASE=master;APP=Microsoft Open Database Connectivity;");
  switch (connectionType) {
  case 0:
    return head + odbcItem(QStringLiteral("SERVER"), server) + QStringLiteral(";Trusted_Connection=Yes");
  case 1:
    return head + odbcItem(QStringLiteral("SERVER"), server) + QLatin1Char(';') +
           odbcItem(QStringLiteral("User ID"), user) + QLatin1Char(';') + odbcItem(QStringLiteral("Password"), password);
  // Every type other than 0 and 1 lands here. The data source names the driver, so head is left
  // out.
  default:
    return odbcItem(QStringLiteral("DSN"), dsn) + QStringLiteral(";DATABASE=master;") +
           odbcItem(QStringLiteral("UID"), user) + QLatin1Char(';') + odbcItem(QStringLiteral("PWD"), password);
  }
}

QString dateFormatStatement() { return QStringLiteral("SET DATEFORMAT mdy"); }

void openConnection(ado::Connection &connection, const QString &connectionText) {
  connection.Open(connectionText, 2);
  connection.Execute(dateFormatStatement());
}

int majorVersion(ado::Connection &connection) {
  ado::Recordset rs = connection.OpenReadOnly(QStringLiteral("SELECT @@Version"));
  // No row is not an error: 0 means unknown.
  if (rs.Eof()) {
    return 0;
  }
  return mod35General::SQLServerMajorVersionFromText(rt::CStr(rs.value(0)));
}

} // namespace sqlserver
