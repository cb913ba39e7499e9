#pragma once
// The texts the MySQL classes hand to the server: connection texts with the
// user's values quoted, literals escaped with the MySQL rules, names in
// backticks.

#include <QString>

namespace mysqltext {

// A text value for inside '...' (backslash, quotes, tab, CR and LF escaped).
QString literal(const QString &value);
// A name in backticks; a backtick inside is doubled.
QString name(const QString &identifier);

// "SERVER=" item(s) for a server name: "host:port" gives SERVER=host;PORT=port
// (the driver takes the port only as its own item), anything else SERVER=name.
QString serverItems(const QString &server);

// The connection text of an SQL-authentication connection:
// DRIVER=driver;DATABASE=database;SERVER=...;USER=user;Password=password;OPTION=3
QString sqlAuthenticationText(const QString &driver, const QString &database, const QString &server,
                              const QString &user, const QString &password);
// DSN=dsn;DATABASE=database;OPTION=option
QString dataSourceText(const QString &dsn, const QString &database, int option);

} // namespace mysqltext
