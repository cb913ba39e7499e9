#include "shopenv/clsMDRStaticData.h"

#include "database/clsSQL.h"
#include "environment/clsMDRFileFolders.h"
#include "shopenv/ShopTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
qint32 gCustomerNumber = 0;
std::unique_ptr<clsMDRStaticData> &instance() {
  static std::unique_ptr<clsMDRStaticData> p;
  return p;
}
} // namespace

void clsMDRStaticData::setCustomerNumber(qint32 number) { gCustomerNumber = number; }

clsMDRStaticData::clsMDRStaticData() {
  const QString installed = gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb");
  // The installation's file is made from the schema and the content files
  // when the installation has none yet.
  if (!QFileInfo::exists(installed)) {
    QDir().mkpath(QFileInfo(installed).absolutePath());
    shoptemplates::createStaticDataDatabase(installed);
  }
  path_ = gMDRFileFolders().TempSystem() + QStringLiteral("StaticData_Process.mdrmdb");
  QDir().mkpath(QFileInfo(path_).absolutePath());
  if (QFileInfo::exists(path_))
    QFile::remove(path_);
  if (!QFile::copy(installed, path_))
    throw ado::Error(ado::ErrFileNotFound, QStringLiteral("Cannot copy the static data database to ") + path_);
  QFile::setPermissions(path_, QFile::permissions(path_) | QFile::WriteOwner);
  db_.setDatabaseFilename(path_);
  db_.OpenReadOnlyConnection();
}

clsMDRStaticData::~clsMDRStaticData() {
  for (Kept *k : {&cities_, &colors_, &countries_, &captions_, &provinces_, &translation_})
    if (k->rs.IsOpen())
      k->rs.Close();
  db_.CloseConnection();
  QFile::remove(path_);
}

ado::Recordset clsMDRStaticData::open(const QString &sql) {
  ++queries_;
  return db_.OpenReadOnlyRecordset(sql);
}

ado::Recordset clsMDRStaticData::kept(Kept &slot, const QString &sql) {
  if (!slot.loaded || slot.sql != sql) {
    if (slot.rs.IsOpen())
      slot.rs.Close();
    slot.loaded = false;
    slot.rs = open(sql);
    slot.sql = sql;
    slot.loaded = true;
  }
  return slot.rs.Clone();
}

ado::Recordset clsMDRStaticData::ColorsRecordset() {
  if (!colors_.loaded)
    return kept(colors_, QStringLiteral("SELECT ColorRGB, ColorName FROM Colors ORDER BY ColorID"));
  return colors_.rs.Clone();
}

ado::Recordset clsMDRStaticData::CustomCaptionsRecordset() {
  if (!captions_.loaded)
    return kept(captions_, QStringLiteral("SELECT CCReference FROM CustomCaptions WHERE (LicenseID=0) OR (LicenseID=") +
                               QString::number(gCustomerNumber) + QStringLiteral(")"));
  return captions_.rs.Clone();
}

ado::Recordset clsMDRStaticData::CitiesRecordset(const QString &sql) { return kept(cities_, sql); }
ado::Recordset clsMDRStaticData::CountriesRecordset(const QString &sql) { return kept(countries_, sql); }
ado::Recordset clsMDRStaticData::ProvincesRecordset(const QString &sql) { return kept(provinces_, sql); }
ado::Recordset clsMDRStaticData::TranslationRecordset(const QString &sql) { return kept(translation_, sql); }

QString clsMDRStaticData::GetCountryOfProvince(const QString &provinceCode) {
  clsSQL sql;
  sql.setDatabaseFormat(1);
  ++queries_;
  return rt::TextOf(db_.GetReadOnlyValue(QStringLiteral("SELECT Country FROM Provinces WHERE ProvCode='") +
                                             sql.FormatText(rt::Variant(provinceCode), 1) + QStringLiteral("'"),
                                         rt::Variant(QString())));
}

clsMDRStaticData &gMDRStaticData() {
  if (!instance())
    instance() = std::make_unique<clsMDRStaticData>();
  return *instance();
}

void resetMDRStaticData() { instance().reset(); }
