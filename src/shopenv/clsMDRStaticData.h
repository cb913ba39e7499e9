#pragma once
// The static data database: lists that belong to no particular shop
// (colours, customisable captions, cities, countries, provinces, phrase
// translations). On first use the installed file is copied to a private
// working copy, which is opened read-only; queries are answered from kept
// recordsets, each caller getting its own clone.

#include "database/Ado.h"
#include "database/clsAccessDatabase.h"

#include <QString>
#include <memory>

class clsMDRStaticData {
public:
  clsMDRStaticData();
  ~clsMDRStaticData();
  clsMDRStaticData(const clsMDRStaticData &) = delete;
  clsMDRStaticData &operator=(const clsMDRStaticData &) = delete;

  ado::Recordset ColorsRecordset();
  ado::Recordset CustomCaptionsRecordset();
  ado::Recordset CitiesRecordset(const QString &sql);
  ado::Recordset CountriesRecordset(const QString &sql);
  QString GetCountryOfProvince(const QString &provinceCode);
  ado::Recordset ProvincesRecordset(const QString &sql);
  ado::Recordset TranslationRecordset(const QString &sql);

  QString WorkingPath() const { return path_; }
  // How many queries ran on the working copy (for the cache tests).
  int queryCount() const { return queries_; }

  // The installation's customer number for the custom captions; 0 when it
  // has none.
  static void setCustomerNumber(qint32 number);

private:
  struct Kept {
    ado::Recordset rs;
    QString sql;
    bool loaded = false;
  };
  ado::Recordset kept(Kept &slot, const QString &sql);
  ado::Recordset open(const QString &sql);

  QString path_;
  clsAccessDatabase db_;
  Kept cities_, colors_, countries_, captions_, provinces_, translation_;
  int queries_ = 0;
};

// The shared instance, made on first use. resetMDRStaticData() ends it (the
// working copy is deleted) so that the next use starts afresh.
clsMDRStaticData &gMDRStaticData();
void resetMDRStaticData();
