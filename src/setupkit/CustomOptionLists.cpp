/*
 * Turns the list names a script may give into rows or SQL text. A value is matched without regard
 * to case or outer spaces, first against the geographic lists, which come from the geographic data
 * object, and then against the named shop queries; a value that matches neither is run as SQL
 * itself. Account names have a separate look-up that only builds text. The shop's location
 * settings narrow the location lists, and two small rules size the drop-down.
 */
#include "setupkit/CustomOptionLists.h"

#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "shopenv/clsMDRGeoData.h"

#include <algorithm>

namespace customoptions {

namespace {

QString nameOf(const QString &value) {
  return rt::Trim(value).toUpper();
}

ado::Connection &readConnection() {
  // The choice is made at each read, so the main shop connection serves whenever the read
  // connection is not open.
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

// Customers and vendors share these four aliases in this order, because AccountQuery expects them
// as a query's first four columns whatever the kind.
const char *const kCustomerColumns = "SELECT CustNo AS AcctNo,CustInactive AS AcctInactive,"
                                     "CustName AS AcctName,CustCode AS AcctCode ";
const char *const kVendorColumns = "SELECT VendNo AS AcctNo,VendInactive AS AcctInactive,"
                                   "VendName AS AcctName,VendCode AS AcctCode ";

} // namespace

// Copies the global settings at the time of the call; a later change to them does not reach facts
// already taken.
LocationFacts LocationFacts::current() {
  return {gLocationKey, gLimitToBusinessLocation, gInventoryLocationKey, gLimitToInventoryLocation};
}

GeoList GeoListOf(const QString &value) {
  const QString name = nameOf(value);
  if (name == QLatin1String("GRSCITIES")) {
    return GeoList::Cities;
  }
  if (name == QLatin1String("GRSCOUNTRIES")) {
    return GeoList::Countries;
  }
  if (name == QLatin1String("GRSPROVINCES")) {
    return GeoList::Provinces;
  }
  return GeoList::None;
}

// Gives the SQL of a named list, or an empty text when the name is not known here, which
// LoadListRecords takes as the sign to run the value as written. The facts are passed in, so the
// location queries can be built for any settings.
QString NamedListQuery(const QString &value, const LocationFacts &facts) {
  using mod35General::SQLIf;
  const QString name = nameOf(value);
  // The hint is joined straight onto the WHERE or ORDER BY that follows, so it must end in a space
  // or be empty.
  const QString &hint = gNoLockHint;
  if (name == QLatin1String("GRSCATEGORIES")) {
    return QStringLiteral("SELECT DISTINCT Category FROM MakesModels ") + hint +
           QStringLiteral("WHERE Category<>''");
  }
  if (name == QLatin1String("GRSLOCATIONS")) {
    // Without the limit, the row with CoKey 0 is left out; with it and a location key of 3 the
    // condition reads WHERE CoKey=3.
    const QString which = facts.limitToBusinessLocation
                              ? QStringLiteral("=") + QString::number(facts.locationKey)
                              : QStringLiteral("<>0");
    return QStringLiteral("SELECT CoID AS Location,CoCity FROM Company ") + hint +
           QStringLiteral("WHERE CoKey") + which + QStringLiteral(" ORDER BY CoID");
  }
  if (name == QLatin1String("GRSLOCATIONSINV")) {
    // The condition brings its own trailing space, since ORDER BY follows it directly. Without the
    // limit the row with CoKey 0 stays in and is shown as Shared.
    const QString where = facts.limitToInventoryLocation
                              ? QStringLiteral("WHERE CoKey=") +
                                    QString::number(facts.inventoryLocationKey) + QLatin1Char(' ')
                              : QString();
    // The sort repeats the CoKey test but gives the shared row an empty sort text, so that it
    // comes ahead of the locations instead of being sorted under S.
    return QStringLiteral("SELECT ") +
           SQLIf(QStringLiteral("CoKey=0"), QStringLiteral("'Shared'"), QStringLiteral("CoID")) +
           QStringLiteral(" AS Location,") +
           SQLIf(QStringLiteral("CoKey=0"), QStringLiteral("'All Locations'"),
                 QStringLiteral("CoCity")) +
           QStringLiteral(" AS City FROM Company ") + hint + where + QStringLiteral("ORDER BY ") +
           SQLIf(QStringLiteral("CoKey=0"), QStringLiteral("''"), QStringLiteral("CoID"));
  }
  if (name == QLatin1String("GRSMAKES")) {
    return QStringLiteral("SELECT DISTINCT Make FROM MakesModels") + hint;
  }
  if (name == QLatin1String("GRSMODELS")) {
    return QStringLiteral("SELECT DISTINCT Model FROM MakesModels ") + hint +
           QStringLiteral("WHERE Model<>''");
  }
  if (name == QLatin1String("GRSNOTICES")) {
    return QStringLiteral("SELECT DISTINCT NotNotice FROM Notices") + hint;
  }
  return QString();
}

// Builds the query of a named account list, or returns an empty text for any other value. Each
// query ends in an ORDER BY, which AccountQuery looks for when it cuts a query into parts.
QString NamedAccountQuery(const QString &value) {
  const QString name = nameOf(value);
  const QString &hint = gNoLockHint;
  if (name == QLatin1String("GRSCUSTOMERS")) {
    return QLatin1String(kCustomerColumns) + QStringLiteral("FROM Customers ") + hint +
           QStringLiteral("ORDER BY CustName");
  }
  // The three vendor lists differ only in what follows this common start: nothing but the order,
  // or a condition on one flag column before it.
  const QString vendors = QLatin1String(kVendorColumns) + QStringLiteral("FROM Vendors ") + hint;
  if (name == QLatin1String("GRSVENDORS")) {
    return vendors + QStringLiteral("ORDER BY VendName");
  }
  if (name == QLatin1String("GRSVENDORSPURCHASES")) {
    return vendors + QStringLiteral("WHERE VendPurchases=") + mod35General::SQLTrue() +
           QStringLiteral(" ORDER BY VendName");
  }
  if (name == QLatin1String("GRSVENDORSSUBCONTRACTS")) {
    return vendors + QStringLiteral("WHERE VendSubcontracts=") + mod35General::SQLTrue() +
           QStringLiteral(" ORDER BY VendName");
  }
  return QString();
}

ado::Recordset ReadRows(const QString &sql) {
  return readConnection().OpenReadOnly(sql);
}

ado::Recordset LoadListRecords(const QString &value) {
  // The geographic names are tested first, as they have no SQL text and would otherwise be sent to
  // the database as a query.
  switch (GeoListOf(value)) {
  case GeoList::Cities:
    return gMDRGeoData().CitiesRecordset();
  case GeoList::Countries:
    return gMDRGeoData().CountriesRecordset();
  case GeoList::Provinces:
    return gMDRGeoData().ProvincesRecordset();
  case GeoList::None:
    break;
  }
  const QString named = NamedListQuery(value);
  // The value goes out untrimmed and in its own case, since upper-casing was only for the
  // comparison and could change text literals in the SQL.
  return ReadRows(named.isEmpty() ? value : named);
}

int DropDownRows(int rowCount) {
  // Between 1 and 10 rows: an empty list still gets one, 4 rows give 4 and 25 give 10.
  return std::max(1, std::min(rowCount, 10));
}

bool DropDownScrolls(int rowCount) {
  // True only above ten rows: 10 fit without scrolling, 11 do not, and an empty list compares 0
  // with 1 and does not scroll.
  return rowCount > DropDownRows(rowCount);
}

} // namespace customoptions
