#pragma once
// The installed ODBC drivers: their names and the newest of a family.

#include <QString>

class clsODBCDrivers {
public:
  // The newest driver whose name contains filter (any letter case), by the
  // first version number in its name; of equal versions the first listed
  // wins, a name without a version is never chosen. Empty when none.
  QString LatestODBCDriverName(const QString &filter) const;
  // The installed driver names containing filter (any letter case; empty:
  // all), joined by tabs.
  QString ODBCDriverNamesList(const QString &filter) const;
};

clsODBCDrivers &gODBCDrivers();
