/*
 * Hands out recordsets from a per-process, read-only copy of the installed static data database.
 * The constructor makes that copy and opens it. After that, each list has one slot that keeps its
 * last recordset and statement, and callers get clones of it. The destructor closes the recordsets
 * and the connection before it deletes the copy, and resetMDRStaticData() triggers this ahead of
 * program end.
 */
#include "shopenv/clsMDRStaticData.h"

#include "database/clsSQL.h"
#include "environment/StartLock.h"
#include "environment/TempFiles.h"
#include "environment/clsMDRFileFolders.h"
#include "platform/ado/RowLockFile.h"
#include "platform/files/StateFiles.h"
#include "shopenv/ShopTemplates.h"

#include <QCoreApplication>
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

// The number goes into the captions statement only when that list is first loaded, so set it
// before then. A later change has no effect until resetMDRStaticData().
void clsMDRStaticData::setCustomerNumber(qint32 number) { gCustomerNumber = number; }

namespace {

// The constructor builds the name from this prefix and suffix, and the clean-up cuts the process
// number back out with them, so both must use the same pair.
const QString kCopyPrefix = QStringLiteral("StaticData_Process_");
const QString kCopySuffix = QStringLiteral(".mdrmdb");

// Copies left by copies of the program that ended without removing theirs.
void removeCopiesOfEndedProcesses(const QString &folder) {
  const QStringList names =
      QDir(folder).entryList({kCopyPrefix + QStringLiteral("*") + kCopySuffix}, QDir::Files);
  for (const QString &name : names) {
    bool ok = false;
    const qint64 pid =
        name.mid(kCopyPrefix.size(), name.size() - kCopyPrefix.size() - kCopySuffix.size())
            .toLongLong(&ok);
    // For StaticData_Process_1234.mdrmdb the middle part gives 1234. A name whose middle is not a
    // number is left alone, as is the copy of a process that still runs.
    if (ok && mdrtemp::processEnded(pid)) {
      QFile::remove(folder + name);
      QFile::remove(adoplat::RowLockFile::sidePath(folder + name));
    }
  }
}

} // namespace

clsMDRStaticData::clsMDRStaticData() {
  const QString installed = gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb");
  // Each copy of the program works on a copy of its own: copies of one user
  // that run together must not remove or replace each other's.
  const QString folder = gMDRFileFolders().TempSystem();
  path_ = folder + kCopyPrefix + QString::number(QCoreApplication::applicationPid()) + kCopySuffix;
  {
    StartLock lock;
    // The installation's file is made from the schema and the content files
    // when the installation has none yet (made whole, then renamed).
    if (!QFileInfo::exists(installed)) {
      QDir().mkpath(QFileInfo(installed).absolutePath());
      shoptemplates::createStaticDataDatabase(installed);
    }
    QDir().mkpath(folder);
    removeCopiesOfEndedProcesses(folder);
  }
  // A file can remain under this very name when the system reuses a process number, and
  // QFile::copy refuses to overwrite.
  if (QFileInfo::exists(path_))
    QFile::remove(path_);
  // QFile::copy writes a passing file and renames it: the copy is whole.
  if (!QFile::copy(installed, path_))
    throw ado::Error(ado::ErrFileNotFound, QStringLiteral("Cannot copy the static data database to ") + path_);
  QFile::setPermissions(path_, statefiles::kCache);
  db_.setDatabaseFilename(path_);
  db_.OpenReadOnlyConnection();
}

clsMDRStaticData::~clsMDRStaticData() {
  for (Kept *k : {&cities_, &colors_, &countries_, &captions_, &provinces_, &translation_})
    if (k->rs.IsOpen())
      k->rs.Close();
  db_.CloseConnection();
  QFile::remove(path_);
  QFile::remove(adoplat::RowLockFile::sidePath(path_));
}

ado::Recordset clsMDRStaticData::open(const QString &sql) {
  ++queries_;
  return db_.OpenReadOnlyRecordset(sql);
}

// A slot holds one statement at a time: the same text again costs no query, while a different text
// closes the kept recordset and replaces it.
ado::Recordset clsMDRStaticData::kept(Kept &slot, const QString &sql) {
  if (!slot.loaded || slot.sql != sql) {
    if (slot.rs.IsOpen())
      slot.rs.Close();
    // Cleared before the query runs, so that a failing open() leaves the slot to be loaded again
    // instead of serving a closed recordset.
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

// References taken from gMDRStaticData() before this call are invalid afterwards, so fetch the
// instance anew each time.
void resetMDRStaticData() { instance().reset(); }
