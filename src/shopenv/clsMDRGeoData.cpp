/*
 * Supplies the city, country and province lists and finds the country of a province. The SQL text
 * is built from the capitalisation option and the user's chosen geographic groups, and that text
 * is also the key under which a loaded recordset is kept, so a changed option leads to a fresh
 * read. Cities come from the static data; countries and provinces come from it for an Access shop
 * or when no database is open, and otherwise from the shop database with the static data as
 * fallback. Callers receive clones of the kept recordsets.
 */
#include "shopenv/clsMDRGeoData.h"

#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Security.h"

#include <memory>

namespace {

// While the slot is empty, option() reads the settings through mod35Security; an installed reader
// replaces both the global and the user settings.
clsMDRGeoData::OptionReader &readerSlot() {
  static clsMDRGeoData::OptionReader reader;
  return reader;
}

rt::Variant option(bool global, const QString &name, const rt::Variant &dflt) {
  if (readerSlot())
    return readerSlot()(global, name, dflt);
  return global ? mod35Security::GetGlobalSetting(name, dflt) : mod35Security::GetUserSetting(name, dflt);
}

bool optionOn(const rt::Variant &v) {
  // Null and empty count as off, and so does a value that CBool cannot convert. The default is
  // handed to the option reader and is not applied again here.
  if (v.isNull() || v.isEmpty())
    return false;
  try {
    return rt::CBool(v);
  } catch (...) {
    return false;
  }
}

bool capitalize() { return optionOn(option(true, QStringLiteral("CapitalizeGeoLists"), rt::Variant(false))); }

// Joins the codes that are switched on, in the order of the codes list: with 0 and 2 on the result
// is "02". The fixed order gives the same selection the same SQL text, which the recordset caches
// compare.
QString groups(const QString &prefix, const QStringList &codes, const QStringList &onByDefault) {
  QString out;
  for (const QString &code : codes)
    if (optionOn(option(false, prefix + code, rt::Variant(onByDefault.contains(code)))))
      out += code;
  return out;
}

// The separate read connection is preferred while it is open; otherwise reads share the main shop
// connection.
ado::Connection &readConnection() { return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection; }

// Held by pointer so that resetMDRGeoData can destroy the object and the next gMDRGeoData call can
// make a new one.
std::unique_ptr<clsMDRGeoData> &instance() {
  static std::unique_ptr<clsMDRGeoData> p;
  return p;
}

} // namespace

QString clsMDRGeoData::SelectedCityGeoGroups() {
  // Only an Access shop starts with city groups 0 and 2 on; in the other formats no city group is
  // on until the user's settings say so.
  QStringList byDefault;
  if (gDatabaseFormat == dfAccess)
    byDefault = {QStringLiteral("0"), QStringLiteral("2")};
  return groups(QStringLiteral("CitiesQuery"),
                {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                 QStringLiteral("5"), QStringLiteral("Z")},
                byDefault);
}

QString clsMDRGeoData::SelectedProvinceGeoGroups() {
  return groups(QStringLiteral("ProvincesQuery"),
                {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5")},
                {QStringLiteral("0"), QStringLiteral("2")});
}

bool clsMDRGeoData::AreAnyCityGeoGroupsSelected() { return !SelectedCityGeoGroups().isEmpty(); }
bool clsMDRGeoData::AreAnyProvinceGeoGroupsSelected() { return !SelectedProvinceGeoGroups().isEmpty(); }

// The group codes are fixed one-character codes of this class, never outside
// text, so they go into the statement as they are.
QString clsMDRGeoData::CitiesSQL() {
  // UCASE and INSTR can be written out here without sqldialect because the city list is read from
  // the static data whatever the shop's format.
  QString sql = capitalize() ? QStringLiteral("SELECT PostalCode,UCASE(Country) AS CountryX,UCASE(City) AS CityX,"
                                              "UCASE(ProvCode) AS ProvCodeX ")
                             : QStringLiteral("SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX ");
  sql += QStringLiteral("FROM Cities ");
  const QString g = SelectedCityGeoGroups();
  // With several groups the row's code is searched for in the joined text: for "02" a GeoGroup of
  // 2 is found at position 2, which is not 0, so the row is kept. A single code needs only an
  // equality test.
  if (g.size() > 1)
    sql += QStringLiteral("WHERE INSTR('") + g + QStringLiteral("',GeoGroup)<>0");
  else
    sql += QStringLiteral("WHERE GeoGroup='") + g + QStringLiteral("'");
  return sql;
}

QString clsMDRGeoData::CountriesSQL() {
  return countriesSQL(gDatabaseFormat);
}

QString clsMDRGeoData::countriesSQL(int format) {
  return QStringLiteral("SELECT ") +
         (capitalize() ? sqldialect::upperCase(QStringLiteral("Country"), format)
                       : QStringLiteral("Country")) +
         QStringLiteral(" AS CountryX FROM Countries") +
         (format == gDatabaseFormat ? gNoLockHint : QString());
}

QString clsMDRGeoData::ProvincesSQL() {
  return ProvincesSQL(gDatabaseFormat);
}

QString clsMDRGeoData::ProvincesSQL(int format) {
  // The lock hint belongs to the open shop's format. A statement made in another format, such as
  // the Access one for the static data while a server shop is open, must go without it.
  const QString hint = format == gDatabaseFormat ? gNoLockHint : QString();
  auto upper = [format](const QString &e) { return sqldialect::upperCase(e, format); };
  QString sql;
  if (capitalize())
    sql = QStringLiteral("SELECT ") + upper(QStringLiteral("Country")) +
          QStringLiteral(" AS CountryX,") + upper(QStringLiteral("ProvCode")) +
          QStringLiteral(" AS ProvinceX,ProvCodeDisplay,") + upper(QStringLiteral("ProvName")) +
          QStringLiteral(" ");
  else
    sql = QStringLiteral("SELECT Country AS CountryX,ProvCode AS ProvinceX,ProvCodeDisplay,ProvName ");
  sql += QStringLiteral("FROM Provinces ") + hint;
  const QString g = SelectedProvinceGeoGroups();
  if (g.size() > 1)
    sql += QStringLiteral("WHERE ") +
           sqldialect::inString(QStringLiteral("'") + g + QStringLiteral("'"),
                                QStringLiteral("GeoGroup"), format) +
           QStringLiteral("<>0 ");
  else
    sql += QStringLiteral("WHERE GeoGroup='") + g + QStringLiteral("' ");
  // ProvinceLookupSQL inserts its condition at this ORDER BY, so the clause must stay in the text
  // and a WHERE must stand before it.
  return sql + QStringLiteral("ORDER BY ProvName");
}

QString clsMDRGeoData::ProvinceLookupSQL(const QString &provinceCode, int format) {
  QString sql = ProvincesSQL(format);
  // The province condition is added to the group filter with AND, so a province outside the user's
  // selected groups is not found.
  sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("AND (ProvCode='") +
                                              sqldialect::quoteText(provinceCode, format) +
                                              QStringLiteral("') ORDER BY"));
  return sql;
}

ado::Recordset clsMDRGeoData::CitiesRecordset() {
  const QString sql = CitiesSQL();
  if (!citiesLoaded_ || sql != citiesSql_) {
    if (cities_.IsOpen())
      cities_.Close();
    // Cleared before the read, so that after a failed read the next call tries again instead of
    // cloning a closed recordset.
    citiesLoaded_ = false;
    cities_ = gMDRStaticData().CitiesRecordset(sql);
    citiesSql_ = sql;
    citiesLoaded_ = true;
  }
  // A clone has its own position, so callers can move through the list without disturbing the kept
  // one or each other.
  return cities_.Clone();
}

ado::Recordset clsMDRGeoData::fromShopOrStatic(ado::Recordset &kept, QString &keptSql, const QString &sql,
                                               bool provinces) {
  // The flag must belong to the same list as kept and keptSql, which the caller passes in.
  bool &loaded = provinces ? provincesLoaded_ : countriesLoaded_;
  if (!loaded || sql != keptSql) {
    if (kept.IsOpen())
      kept.Close();
    loaded = false;
    auto fromStatic = [&](const QString &text) {
      return provinces ? gMDRStaticData().ProvincesRecordset(text)
                       : gMDRStaticData().CountriesRecordset(text);
    };
    if (gDatabaseFormat == dfAccess || gDatabaseFormat == dfNone) {
      kept = fromStatic(sql);
    } else {
      kept = readConnection().OpenReadOnly(sql);
      // Nothing fills a server shop's lists: while its table is empty the
      // lists are the static data's, as on an embedded shop.
      if (kept.Eof())
        kept = fromStatic(provinces ? ProvincesSQL(dfAccess) : countriesSQL(dfAccess));
    }
    // The key is the shop's statement even when the rows came from the static data, so the next
    // call with unchanged options matches and does not read again.
    keptSql = sql;
    loaded = true;
  }
  return kept.Clone();
}

ado::Recordset clsMDRGeoData::CountriesRecordset() {
  return fromShopOrStatic(countries_, countriesSql_, CountriesSQL(), false);
}

ado::Recordset clsMDRGeoData::ProvincesRecordset() {
  return fromShopOrStatic(provinces_, provincesSql_, ProvincesSQL(), true);
}

QString clsMDRGeoData::GetCountryOfProvince(const QString &provinceCode, const Notice &notice) {
  if (provinceCode.isEmpty())
    return QString();
  // Remembers only the last code, which spares the search when successive calls ask for the same
  // province. The comparison is case-sensitive.
  if (haveLast_ && provinceCode == lastCode_)
    return lastCountry_;
  lastCode_ = provinceCode;
  haveLast_ = true;
  // A province without a country is remembered as well, with an empty answer, so repeating it
  // causes no second search.
  lastCountry_.clear();
  ++lookups_;
  QString country;
  if (gDatabaseFormat == dfAccess || gDatabaseFormat == dfNone) {
    country = gMDRStaticData().GetCountryOfProvince(provinceCode);
  } else {
    // This query does not filter by geographic group, unlike ListedCountryOfProvince, so the
    // user's group selection does not limit it.
    ado::Recordset rs = readConnection().OpenReadOnly(
        QStringLiteral("SELECT Country FROM Provinces ") + gNoLockHint + QStringLiteral("WHERE ProvCode='") +
        gSQL().FormatText(rt::Variant(provinceCode)) + QStringLiteral("'"));
    if (!rs.Eof()) {
      country = rt::TextOf(rs.value(0));
    } else {
      country = gMDRStaticData().GetCountryOfProvince(provinceCode);
      if (!country.isEmpty())
        noteFallback(readConnection(), provinceCode, notice);
    }
    if (capitalize())
      country = country.toUpper();
  }
  lastCountry_ = country;
  return country;
}

std::optional<QString> clsMDRGeoData::ListedCountryOfProvince(const QString &provinceCode,
                                                              ado::Connection *shop,
                                                              const Notice &notice) {
  const bool embedded = gDatabaseFormat == dfAccess || gDatabaseFormat == dfNone;
  ado::Recordset rs;
  // A given connection is read even when the shop is embedded, and its statement is built in the
  // format of gDatabaseFormat, so it must be a connection of that format.
  if (shop) {
    rs = shop->OpenReadOnly(ProvinceLookupSQL(provinceCode, gDatabaseFormat));
  } else if (embedded) {
    rs = gMDRStaticData().ProvincesRecordset(ProvinceLookupSQL(provinceCode, dfAccess));
  } else {
    rs = readConnection().OpenReadOnly(ProvinceLookupSQL(provinceCode, gDatabaseFormat));
  }
  if (!rs.Eof())
    return rt::TextOf(rs.value(QStringLiteral("CountryX")));
  // The static data has just been searched in this case, so there is nothing further to fall back
  // on.
  if (!shop && embedded)
    return std::nullopt;
  ado::Recordset fallback =
      gMDRStaticData().ProvincesRecordset(ProvinceLookupSQL(provinceCode, dfAccess));
  if (fallback.Eof())
    return std::nullopt;
  noteFallback(shop ? *shop : readConnection(), provinceCode, notice);
  return rt::TextOf(fallback.value(QStringLiteral("CountryX")));
}

void clsMDRGeoData::noteFallback(ado::Connection &shop, const QString &provinceCode,
                                 const Notice &notice) {
  // The notices start afresh for each shop database opened.
  const QString database = QString::number(gDatabaseFormat) + QLatin1Char('|') + gDatabasePath +
                           QLatin1Char('|') + gSQLServerName + QLatin1Char('|') + gSQLDatabaseName;
  // Format, path, server and database name together identify the shop, so opening another one
  // forgets the notices already given.
  if (database != noticeDatabase_) {
    noticeDatabase_ = database;
    noticed_.clear();
  }
  // The "*" entry records that the whole table was reported empty, which covers every province
  // until the database changes.
  if (!notice || noticed_.contains(QStringLiteral("*")))
    return;
  bool empty = false;
  try {
    ado::Recordset count = shop.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Provinces"));
    empty = !count.Eof() && rt::CLng(count.value(0)) == 0;
  } catch (const std::exception &) {
    // The count only words the notice.
  }
  // Codes are compared in upper case, so "on" and "ON" give one notice between them. If the count
  // failed, empty is still false and the notice names the province.
  const QString key = empty ? QStringLiteral("*") : provinceCode.toUpper();
  if (noticed_.contains(key))
    return;
  noticed_.insert(key);
  notice(empty ? QStringLiteral(
                     "The shop database's Provinces table is empty: the countries of provinces "
                     "are taken from the program's static geographic data.")
               : QStringLiteral("The shop database's Provinces table has no province ") +
                     provinceCode +
                     QStringLiteral(
                         ": its country is taken from the program's static geographic data."));
}

void clsMDRGeoData::setOptionReader(OptionReader reader) { readerSlot() = std::move(reader); }

clsMDRGeoData &gMDRGeoData() {
  if (!instance())
    instance() = std::make_unique<clsMDRGeoData>();
  return *instance();
}

// Drops the kept recordsets, the last country and the record of notices along with the object. A
// reference obtained earlier from gMDRGeoData must not be used afterwards.
void resetMDRGeoData() { instance().reset(); }
