#pragma once
// The geographic lists of the address look-ups (countries, provinces,
// cities), limited to the geographic groups the user selected and
// upper-cased when the shop wants it. Cities always come from the static
// data database; countries and provinces from it on an Access shop database
// and from the shop database itself on the servers.

#include "database/Ado.h"

#include "core/Variant.h"

#include <QString>
#include <functional>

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
  QString GetCountryOfProvince(const QString &provinceCode);
  QString SelectedProvinceGeoGroups();

  QString CitiesSQL();
  QString CountriesSQL();
  QString SelectedCityGeoGroups();

  // How many look-ups GetCountryOfProvince made (for the tests).
  int lookupCount() const { return lookups_; }

private:
  ado::Recordset fromShopOrStatic(ado::Recordset &kept, QString &keptSql, const QString &sql, bool provinces);

  ado::Recordset cities_, countries_, provinces_;
  QString citiesSql_, countriesSql_, provincesSql_;
  bool citiesLoaded_ = false, countriesLoaded_ = false, provincesLoaded_ = false;
  QString lastCode_;
  QString lastCountry_;
  bool haveLast_ = false;
  int lookups_ = 0;
};

clsMDRGeoData &gMDRGeoData();
void resetMDRGeoData();
