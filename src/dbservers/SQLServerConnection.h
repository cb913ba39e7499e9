#pragma once
// SQL Server through FreeTDS: the connection texts of the open-SQL-database
// dialog and what every connection needs right after it opens.

#include "database/Ado.h"

#include <QString>

namespace sqlserver {

// SQLConnectionType 0 (Windows authentication), 1 (SQL authentication) and
// 2 (data source) to the master database; the user's values quoted.
QString loginConnectionText(int connectionType, const QString &server, const QString &dsn, const QString &user,
                            const QString &password);

// The statement each new connection runs first: the program writes its date
// literals month first.
QString dateFormatStatement();

// Opens the connection and sets the date order.
void openConnection(ado::Connection &connection, const QString &connectionText);

// The major version of the server behind an open connection (8 is 2000).
int majorVersion(ado::Connection &connection);

} // namespace sqlserver
