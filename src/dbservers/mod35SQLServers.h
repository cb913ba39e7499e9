#pragma once
// The server and data-source lists of the open-SQL-database dialog, each as
// names joined by "|".

#include <QString>

namespace mod35SQLServers {

// The SQL Servers to offer: the configured ones and the recently used ones
// (no search of the network: nothing here can browse for servers).
QString GetSQLServerList();
// The data sources whose driver is the one named "SQL Server".
QString GetSQLServerDSNList();
// The data sources whose driver name contains "MySQL" in any letter case.
QString GetMySQLDSNList();

// Where GetSQLServerList takes its names from: the settings layer installs
// a source of the configured and recent server names.
void setKnownServerSource(QString (*source)());

} // namespace mod35SQLServers
