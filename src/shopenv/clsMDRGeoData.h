#pragma once
// The geographic lists of the address look-ups (countries, provinces,
// cities), limited to the geographic groups the user selected and
// upper-cased when the shop wants it. Cities always come from the static
// data database; countries and provinces from it on an Access shop database
// and from the shop database itself on the servers.

#include "database/Ado.h"

#include "core/Variant.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class clsMDRGeoData {
public:
  // Where the options come from: (shop-wide?, name, default) -> value. The
  // option functions of the shop database unless a test installs its own;
  // nullptr restores them.
  using OptionReader = std::function<rt::Variant(bool global, const QString &name, const rt::Variant &dflt)>;
  static void setOptionReader(OptionReader reader);

  bool AreAnyCityGeoGroupsSelected();
  bool AreAnyProvinceGeoGroupsSelected();
  ado::Recordset CitiesRecordset();
  ado::Recordset CountriesRecordset();
  ado::Recordset ProvincesRecordset();
  QString ProvincesSQL();
  // The same list in another dialect (1 for the static data's).
  QString ProvincesSQL(int format);

  // Told (once per shop database and case) when a look-up of the shop
  // database found nothing and the static data answered instead.
  using Notice = std::function<void(const QString &text)>;

  // The country of a province code: from the static data on an embedded
  // shop, from the shop's Provinces table on the servers. Nothing fills a
  // server shop's table, so while it is empty or lacks the code the static
  // data, which the embedded shop uses, answers, and notice hears of it.
  QString GetCountryOfProvince(const QString &provinceCode, const Notice &notice = {});
  // The CountryX of the province list (ProvincesSQL) narrowed to the code:
  // read through shop when given, else where the list lives (the static data
  // on an embedded shop, the shop database on the servers); when the shop
  // database has no such row, from the static data's list, and notice hears
  // of it. Empty optional: no row anywhere.
  std::optional<QString> ListedCountryOfProvince(const QString &provinceCode, ado::Connection *shop,
                                                 const Notice &notice = {});
  // The province list narrowed to one code, in a dialect.
  QString ProvinceLookupSQL(const QString &provinceCode, int format);
  QString SelectedProvinceGeoGroups();

  QString CitiesSQL();
  QString CountriesSQL();
  QString SelectedCityGeoGroups();

  // How many look-ups GetCountryOfProvince made (for the tests).
  int lookupCount() const { return lookups_; }

private:
  QString countriesSQL(int format);
  // Tells notice, once per shop database and case, that the static data
  // stood in for the shop's table.
  void noteFallback(ado::Connection &shop, const QString &provinceCode, const Notice &notice);

  ado::Recordset fromShopOrStatic(ado::Recordset &kept, QString &keptSql, const QString &sql, bool provinces);

  ado::Recordset cities_, countries_, provinces_;
  QString citiesSql_, countriesSql_, provincesSql_;
  bool citiesLoaded_ = false, countriesLoaded_ = false, provincesLoaded_ = false;
  QString lastCode_;
  QString lastCountry_;
  bool haveLast_ = false;
  int lookups_ = 0;
  QString noticeDatabase_;
  QSet<QString> noticed_;
};

clsMDRGeoData &gMDRGeoData();
void resetMDRGeoData();
