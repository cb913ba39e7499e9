/*
 * Builds the pieces of text that go to MySQL: escaped values, quoted names and ODBC connection
 * texts. Both connection builders put the caller's values through ConnectionText::odbcItem, so a
 * value is quoted for its place there. The SQL-authentication text also uses serverItems to split
 * off a port.
 */
#include "dbservers/MySQLText.h"

#include "database/ConnectionText.h"
#include "database/clsSQL.h"

#include <QRegularExpression>

namespace mysqltext {

QString literal(const QString &value) {
  // Built once, on the first call, and shared by later calls.
  static clsSQL mysql = [] {
    clsSQL s;
    s.setDatabaseFormat(3);
    return s;
  }();
  return mysql.FormatText(rt::Variant(value), 3);
}

QString name(const QString &identifier) {
  QString n = identifier;
  n.replace(QLatin1String("`"), QLatin1String("``"));
  return QLatin1Char('`') + n + QLatin1Char('`');
}

QString serverItems(const QString &server) {
  // The host part admits no colon, so "db1:3307" splits into db1 and 3307, while "fe80::1" does
  // not match and stays whole. The port is only digits, which is why it needs no quoting.
  static const QRegularExpression hostPort(QStringLiteral(R"(^([^:]+):(\d{1,5})$)"));
  const QRegularExpressionMatch m = hostPort.match(server);
  if (m.hasMatch()) {
    return ConnectionText::odbcItem(QStringLiteral("SERVER"), m.captured(1)) + QStringLiteral(";PORT=") +
           m.captured(2);
  }
  return ConnectionText::odbcItem(QStringLiteral("SERVER"), server);
}

QString sqlAuthenticationText(const QString &driver, const QString &database, const QString &server,
                              const QString &user, const QString &password) {
  return ConnectionText::odbcItem(QStringLiteral("DRIVER"), driver) + QLatin1Char(';') +
         ConnectionText::odbcItem(QStringLiteral("DATABASE"), database) + QLatin1Char(';') + serverItems(server) +
         QLatin1Char(';') + ConnectionText::odbcItem(QStringLiteral("USER"), user) + QLatin1Char(';') +
         ConnectionText::odbcItem(QStringLiteral("Password"), password) + QStringLiteral(";OPTION=3");
}

QString dataSourceText(const QString &dsn, const QString &database, int option) {
  return ConnectionText::odbcItem(QStringLiteral("DSN"), dsn) + QLatin1Char(';') +
         ConnectionText::odbcItem(QStringLiteral("DATABASE"), database) + QStringLiteral(";OPTION=") +
         QString::number(option);
}

} // namespace mysqltext
