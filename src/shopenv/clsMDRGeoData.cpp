#include "shopenv/clsMDRGeoData.h"

#include "database/DatabaseGlobals.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Security.h"

#include <memory>

namespace {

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
  if (v.isNull() || v.isEmpty())
    return false;
  try {
    return rt::CBool(v);
  } catch (...) {
    return false;
  }
}

bool capitalize() { return optionOn(option(true, QStringLiteral("CapitalizeGeoLists"), rt::Variant(false))); }

QString groups(const QString &prefix, const QStringList &codes, const QStringList &onByDefault) {
  QString out;
  for (const QString &code : codes)
    if (optionOn(option(false, prefix + code, rt::Variant(onByDefault.contains(code)))))
      out += code;
  return out;
}

ado::Connection &readConnection() { return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection; }

std::unique_ptr<clsMDRGeoData> &instance() {
  static std::unique_ptr<clsMDRGeoData> p;
  return p;
}

} // namespace

QString clsMDRGeoData::SelectedCityGeoGroups() {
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
  QString sql = capitalize() ? QStringLiteral("SELECT PostalCode,UCASE(Country) AS CountryX,UCASE(City) AS CityX,"
                                              "UCASE(ProvCode) AS ProvCodeX ")
                             : QStringLiteral("SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX ");
  sql += QStringLiteral("FROM Cities ");
  const QString g = SelectedCityGeoGroups();
  if (g.size() > 1)
    sql += QStringLiteral("WHERE INSTR('") + g + QStringLiteral("',GeoGroup)<>0");
  else
    sql += QStringLiteral("WHERE GeoGroup='") + g + QStringLiteral("'");
  return sql;
}

QString clsMDRGeoData::CountriesSQL() {
  return QStringLiteral("SELECT ") +
         (capitalize() ? mod35General::SQLUpperCase(QStringLiteral("Country")) : QStringLiteral("Country")) +
         QStringLiteral(" AS CountryX FROM Countries") + gNoLockHint;
}

QString clsMDRGeoData::ProvincesSQL() {
  QString sql;
  if (capitalize())
    sql = QStringLiteral("SELECT ") + mod35General::SQLUpperCase(QStringLiteral("Country")) +
          QStringLiteral(" AS CountryX,") + mod35General::SQLUpperCase(QStringLiteral("ProvCode")) +
          QStringLiteral(" AS ProvinceX,ProvCodeDisplay,") + mod35General::SQLUpperCase(QStringLiteral("ProvName")) +
          QStringLiteral(" ");
  else
    sql = QStringLiteral("SELECT Country AS CountryX,ProvCode AS ProvinceX,ProvCodeDisplay,ProvName ");
  sql += QStringLiteral("FROM Provinces ") + gNoLockHint;
  const QString g = SelectedProvinceGeoGroups();
  if (g.size() > 1)
    sql += QStringLiteral("WHERE ") +
           mod35General::SQLInString(QStringLiteral("'") + g + QStringLiteral("'"), QStringLiteral("GeoGroup")) +
           QStringLiteral("<>0 ");
  else
    sql += QStringLiteral("WHERE GeoGroup='") + g + QStringLiteral("' ");
  return sql + QStringLiteral("ORDER BY ProvName");
}

ado::Recordset clsMDRGeoData::CitiesRecordset() {
  const QString sql = CitiesSQL();
  if (!citiesLoaded_ || sql != citiesSql_) {
    if (cities_.IsOpen())
      cities_.Close();
    citiesLoaded_ = false;
    cities_ = gMDRStaticData().CitiesRecordset(sql);
    citiesSql_ = sql;
    citiesLoaded_ = true;
  }
  return cities_.Clone();
}

ado::Recordset clsMDRGeoData::fromShopOrStatic(ado::Recordset &kept, QString &keptSql, const QString &sql,
                                               bool provinces) {
  bool &loaded = provinces ? provincesLoaded_ : countriesLoaded_;
  if (!loaded || sql != keptSql) {
    if (kept.IsOpen())
      kept.Close();
    loaded = false;
    if (gDatabaseFormat == dfAccess || gDatabaseFormat == dfNone)
      kept = provinces ? gMDRStaticData().ProvincesRecordset(sql) : gMDRStaticData().CountriesRecordset(sql);
    else
      kept = readConnection().OpenReadOnly(sql);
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

QString clsMDRGeoData::GetCountryOfProvince(const QString &provinceCode) {
  if (provinceCode.isEmpty())
    return QString();
  if (haveLast_ && provinceCode == lastCode_)
    return lastCountry_;
  lastCode_ = provinceCode;
  haveLast_ = true;
  lastCountry_.clear();
  ++lookups_;
  QString country;
  if (gDatabaseFormat == dfAccess || gDatabaseFormat == dfNone) {
    country = gMDRStaticData().GetCountryOfProvince(provinceCode);
  } else {
    ado::Recordset rs = readConnection().OpenReadOnly(
        QStringLiteral("SELECT Country FROM Provinces ") + gNoLockHint + QStringLiteral("WHERE ProvCode='") +
        gSQL().FormatText(rt::Variant(provinceCode)) + QStringLiteral("'"));
    if (!rs.Eof()) {
      country = rt::TextOf(rs.value(0));
      if (capitalize())
        country = country.toUpper();
    }
  }
  lastCountry_ = country;
  return country;
}

void clsMDRGeoData::setOptionReader(OptionReader reader) { readerSlot() = std::move(reader); }

clsMDRGeoData &gMDRGeoData() {
  if (!instance())
    instance() = std::make_unique<clsMDRGeoData>();
  return *instance();
}

void resetMDRGeoData() { instance().reset(); }
