#pragma once
// The rows behind the panel's lists: the named record sets a "RECORDSET"
// line can ask for (database lists and account look-ups), with their query
// text in the open database's dialect, the geographic lists, and the size
// of a list's drop-down.
#include "database/Ado.h"

#include <QString>

namespace customoptions {

// The facts the location lists read: the user's business and inventory
// locations and whether the user is limited to them. current() takes them
// from the open shop database's globals.
struct LocationFacts {
  int locationKey = 0;
  bool limitToBusinessLocation = false;
  int inventoryLocationKey = 0;
  bool limitToInventoryLocation = false;
  static LocationFacts current();
};

enum class GeoList { None, Cities, Countries, Provinces };

// The geographic list a database list's "RECORDSET" value names (trimmed,
// any case).
GeoList GeoListOf(const QString &value);

// The query of a named database list ("GRSCATEGORIES", "GRSLOCATIONS",
// "GRSLOCATIONSINV", "GRSMAKES", "GRSMODELS", "GRSNOTICES"; the value is
// trimmed and upper-cased first) for the open database's dialect
// (gDatabaseFormat, gNoLockHint); empty for any other value.
QString NamedListQuery(const QString &value, const LocationFacts &facts = LocationFacts::current());

// The query of a named account list ("GRSCUSTOMERS", "GRSVENDORS",
// "GRSVENDORSPURCHASES", "GRSVENDORSSUBCONTRACTS"); empty for any other value.
QString NamedAccountQuery(const QString &value);

// The rows of a database list's "RECORDSET" value: a geographic list (a
// fresh copy), a named list or the value itself as a query of the script's
// own, read on the shop's read connection and detached. A database or
// geographic failure is raised (ado::Error, rt::RuntimeError).
ado::Recordset LoadListRecords(const QString &value);

// A read-only, detached recordset of a query on the shop's read connection.
ado::Recordset ReadRows(const QString &sql);

// A drop-down shows as many rows as there are, at least 1 and at most 10,
// with a vertical scroll bar when there are more.
int DropDownRows(int rowCount);
bool DropDownScrolls(int rowCount);

} // namespace customoptions
