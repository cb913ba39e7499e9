#include "imports/mod35ScheduledImports.h"
#include "imports/mod35Import.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/ShopGlobals.h"
#include "environment/Paths.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "imports/ImportConversion.h"
#include "imports/ImportFieldMatching.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/ImportProgress.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportSourceClaims.h"
#include "imports/ImportWorkFiles.h"
#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace detail {

ModuleState &st() {
  static ModuleState s;
  return s;
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

void log(const QString &text, int level) {
  mod35Scheduler::WriteProcessLog(text, level, -1, mod35Scheduler::LogInformation, 0, QString());
}

void critical(const QString &text, int number, const QString &details) {
  mod35Scheduler::WriteProcessLog(text, 0, -1, mod35Scheduler::LogCriticalError, number, details);
}

void yieldNow() {
  processHost().processEventsWhileBusy();
}

void showCaption(const QString &caption) {
  gProgressCaption = caption;
  processHost().setStatusText(caption);
  yieldNow();
}

void restartClock() {
  gProgressStarted = false;
}

void observe(const char *step, const QString &path) {
  if (st().observer) {
    st().observer(QString::fromLatin1(step), path);
  }
}

// --- Options ------------------------------------------------------------------

rt::Variant option(int key, const char *name, const rt::Variant &def) {
  return mod35Scheduler::GetImportOption(key, QString::fromLatin1(name), def);
}
QString textOption(int key, const char *name, const QString &def) {
  return rt::TextOf(option(key, name, rt::Variant(def)));
}
int numberOption(int key, const char *name, int def) {
  return rt::CLng(rt::Variant(gMath().ToNumber(option(key, name, rt::Variant(def)))));
}
// "1"/"0" as the setup stores them, or the words True and False; any other
// text raises a type mismatch, which fails the run.
bool booleanOption(int key, const char *name, bool def) {
  return rt::CBool(option(key, name, rt::Variant(def)));
}

// --- Files --------------------------------------------------------------------

QString passwordOption(int key, const char *name) {
  return gEncryptionLegacy().DecryptPassword(textOption(key, name));
}

[[noreturn]] void fileError(const QString &what, const QString &path) {
  throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + what +
                                 QStringLiteral(" ") + q(path));
}

QString stamp14(double serverTime) {
  return rt::ToQDateTime(serverTime).toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace detail

namespace {
using namespace detail;

QString sourceNameOf(const DataSourceEntry &e) {
  return QFileInfo(e.path).fileName().mid(18);
}

// How lines about the entry name its source.
QString sourceTitle(const DataSourceEntry &e) {
  return e.kind == SourceKind::Sql ? QStringLiteral("the SQL server table") : q(sourceNameOf(e));
}

// False: the run ends as failed (the reason is logged).
bool collectSources(int key, int dataSourceType) {
  ModuleState &s = st();
  s.mTriggerSameAsImportFile = false;
  s.mTriggerFileName = textOption(key, "ImportTriggerFileName");
  if (s.mTriggerFileName.contains(QLatin1String("{SameAsImportFile}"))) {
    s.mTriggerFileName = s.mImportFileName;
    s.mTriggerSameAsImportFile = true;
  }
  s.mTriggerFileExtension = textOption(key, "ImportTriggerFileExtension");
  switch (dataSourceType) {
  case dsDiskFolder:
    return CollectFolderDataSources(key);
  case dsFTP:
    return CollectFTPDataSources(key);
  case dsSQLTable: {
    DataSourceEntry e;
    e.importKey = key;
    e.kind = SourceKind::Sql;
    AppendDataSource(e);
    return true;
  }
  default:
    return true;
  }
}

// --- Per-source loop --------------------------------------------------------------

enum class Outcome { Imported, Kept, Removed };

bool isConvertible(int fileType) {
  switch (fileType) {
  case iftCommaCsv:
  case iftCommaTxt:
  case iftTabTxt:
  case iftTabTab:
  case iftTabTsv:
    return true;
  default:
    return false;
  }
}

QString fileTypeName(int fileType) {
  switch (fileType) {
  case iftFieldDelimited:
    return QStringLiteral("Field-delimited");
  case iftExcelXls:
  case iftExcelXlsb:
  case iftExcelXlsx:
    return QStringLiteral("Microsoft Excel");
  case iftXML:
    return QStringLiteral("XML");
  case iftFixedWidth:
    return QStringLiteral("Fixed-width");
  case iftJSON:
    return QStringLiteral("JSON");
  case iftAccess:
    return QStringLiteral("Microsoft Access");
  default:
    return QStringLiteral("Type ") + QString::number(fileType);
  }
}

// Removes the progress mark of an entry that is done with. Left behind, a
// mark only takes a row: no later work file has the same name.
void forgetProgress(const DataSourceEntry &e) {
  if (e.kind == SourceKind::Sql || e.path.isEmpty()) {
    return;
  }
  // Its kept copy goes first: a copy left in the shop without its mark
  // would be taken over and imported again from record 1, should this copy
  // end now.
  ModuleState &s = st();
  const auto kept = s.kept.find(QFileInfo(e.path).fileName());
  if (kept != s.kept.end()) {
    try {
      importworkfiles::Forget(kept->key);
      s.kept.erase(kept);
    } catch (const std::exception &err) {
      log(QStringLiteral("Warning: The progress mark of ") + q(sourceNameOf(e)) +
              QStringLiteral(" is kept with its copy in the shop database, which was not "
                             "removed: ") +
              QString::fromUtf8(err.what()),
          1);
      return;
    }
  }
  try {
    importprogress::RemoveMark(QFileInfo(e.path).fileName());
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The progress mark of ") + q(sourceNameOf(e)) +
            QStringLiteral(" was not removed: ") + QString::fromUtf8(err.what()),
        1);
  }
}

qsizetype indexOfEntry(const DataSourceEntry &e) {
  return st().mDataSourceList.indexOf(e);
}

void removeEntry(const DataSourceEntry &e) {
  const qsizetype i = indexOfEntry(e);
  if (i >= 0) {
    st().mDataSourceList.removeAt(i);
    store();
  }
}

} // namespace

namespace detail {

void moveToErrorFolder(const DataSourceEntry &e, const QString &why) {
  if (!e.intermediate.isEmpty()) {
    QFile::remove(e.intermediate);
  }
  if (e.kind == SourceKind::Sql || !QFileInfo::exists(e.path)) {
    removeEntry(e);
    forgetProgress(e);
    critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; the source was dropped"));
    return;
  }
  const QString folder = ErrorFolder();
  mod35General::CreateFolderPath(folder);
  const QString target = folder + mdrpath::nonClashingName(folder, sourceNameOf(e));
  if (QFileInfo::exists(target) || !durable::renameInto(e.path, target)) {
    if (!QFile::copy(e.path, target) || !durable::syncFile(target)) {
      fileError(QStringLiteral("cannot move to"), target);
    }
    QFile::remove(e.path);
  }
  removeEntry(e);
  forgetProgress(e);
  critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; the file was moved to ") +
           q(target));
}

} // namespace detail

namespace {

// The attempt failed; the entry stays for a later run unless it has had
// its last attempt.
Outcome failed(const DataSourceEntry &e) {
  // A fault of the shop database is not the source's: it is kept whole for
  // the run after the database is back, however often it was tried.
  if (mdrapp::ShopHealth::instance().faulted()) {
    return Outcome::Kept;
  }
  if (e.attempts >= kMaximumAttempts) {
    QString why = QStringLiteral("The import of ") + sourceTitle(e) +
                  QStringLiteral(" failed %1 times").arg(e.attempts);
    if (e.kind != SourceKind::Sql) {
      why += QStringLiteral(" at record %1; ").arg(e.progress + 1) +
             (e.progress == 1 ? QStringLiteral("1 record was imported")
                              : QStringLiteral("%1 records were imported").arg(e.progress));
    }
    moveToErrorFolder(e, why);
    return Outcome::Removed;
  }
  return Outcome::Kept;
}

// An attempt that stored records before it failed: the failing record has
// stopped the import once so far.
void noteProgress(DataSourceEntry &e, qsizetype at, const importprogress::WorkFile &file) {
  try {
    const std::optional<importprogress::Mark> mark = importprogress::FindMark(file.name);
    if (mark && mark->sameFile(file) && mark->record > e.progress) {
      e.progress = mark->record;
      e.attempts = 1;
      st().mDataSourceList[at] = e;
      store();
    }
  } catch (const std::exception &) {
    // Unknown: the attempt counts as one without progress.
  }
}

Outcome refuse(const DataSourceEntry &e, const QString &why) {
  critical(QStringLiteral("Critical Error: ") + why + QStringLiteral(": ") + sourceTitle(e) +
           QStringLiteral(" is kept for a later run"));
  return failed(e);
}

void createEmptyFile(const QString &path) {
  importfile::Writer w;
  w.open(path);
  w.close();
}

ImportFieldMap matchFields(const DataSourceEntry &e, const QString &intermediate, bool &firstRow) {
  const int key = e.importKey;
  auto stored = [key](const QString &name) {
    return rt::TextOf(mod35Scheduler::GetImportOption(key, name, rt::Variant(QString())));
  };
  const ImportFieldCatalogue &catalogue = mod35Import::ImportFields();
  ImportFieldMap map(catalogue.count());
  if (firstRow) {
    log(QStringLiteral("Matching field names"));
    importfile::Reader reader;
    if (!reader.open(intermediate)) {
      fileError(QStringLiteral("cannot open"), intermediate);
    }
    if (reader.atEnd()) {
      firstRow = false;
    } else {
      const QStringList header = reader.nextRecord();
      reader.close();
      map = importmatching::MatchFieldNames(catalogue, header, stored, yieldNow);
    }
  }
  if (!firstRow) {
    log(QStringLiteral("Matching field ordinals"));
    map = importmatching::MatchFieldOrdinals(catalogue, stored);
  }
  return map;
}

Outcome processEntry(DataSourceEntry e, int n, int m) {
  ModuleState &s = st();
  const int key = e.importKey;
  restartClock();
  QString label = m != 1 ? QStringLiteral("Data Source %1 of %2: ").arg(n).arg(m) : QString();
  switch (e.kind) {
  case SourceKind::Body:
    log(QStringLiteral("Preparing to import from e-mail message body"));
    label += QStringLiteral("E-mail Message Body: ");
    break;
  case SourceKind::Sql:
    log(QStringLiteral("Preparing to import from SQL server table"));
    label += QStringLiteral("SQL Server Table: ");
    break;
  case SourceKind::File:
    log(QStringLiteral("Preparing to import from file ") + q(e.path));
    label += q(sourceNameOf(e)) + QStringLiteral(" - ");
    break;
  }
  mod35Import::gImportDataSourceLabel = label;
  importprogress::EndSource();
  const qsizetype at = indexOfEntry(e);
  // How far earlier attempts got: the progress mark of the work file. Only
  // attempts that got no further count towards the limit.
  importprogress::WorkFile workFile;
  bool tracked = false;
  qint32 resumeAfter = 0;
  try {
    if (e.kind != SourceKind::Sql && QFileInfo::exists(e.path)) {
      workFile = importprogress::IdentifyWorkFile(e.path, yieldNow);
      const std::optional<importprogress::Mark> mark = importprogress::FindMark(workFile.name);
      tracked = true;
      if (mark && mark->sameFile(workFile)) {
        resumeAfter = mark->record;
      } else if (mark) {
        log(QStringLiteral("The file ") + q(sourceNameOf(e)) +
                QStringLiteral(" changed after %1 of its records were imported; its import "
                               "starts again from record 1")
                    .arg(mark->record),
            1);
        e.progress = 0;
        e.attempts = 0;
      }
    }
  } catch (const std::exception &err) {
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()), 5,
             mod35Import::gImportLastSQL);
    if (e.attempts < kMaximumAttempts) {
      ++e.attempts;
    }
    s.mDataSourceList[at] = e;
    store();
    return failed(e);
  }
  if (resumeAfter > e.progress) {
    e.progress = resumeAfter;
    e.attempts = 0;
  }
  s.mDataSourceList[at] = e;
  if (e.attempts >= kMaximumAttempts) {
    store();
    return failed(e);
  }
  // Counted before it starts, so that a source that stops the program
  // itself is given up like one that fails.
  if (!e.intermediate.isEmpty()) {
    QFile::remove(e.intermediate);
  }
  const int attemptsBefore = e.attempts;
  ++e.attempts;
  e.intermediate = newWorkPath(QStringLiteral(".tab"));
  s.mDataSourceList[at] = e;
  store();
  showCaption(label + QStringLiteral("Converting Source Data..."));
  try {
    s.mCurrentImportType = numberOption(key, "ImportProcessID", 0);
    const importkinds::Importer *importer = importkinds::importers().find(s.mCurrentImportType);
    ImportCall call;
    call.importMode = numberOption(key, "ImportMode", 0);
    call.updateRecordChanged = booleanOption(key, "UpdateRecordChanged", true);
    int fileType = iftCommaCsv;
    if (e.kind == SourceKind::File) {
      call.firstRow = booleanOption(key, "ImportFileFirstRow", false);
      fileType = numberOption(key, "ImportFileType", 0);
      if (!isConvertible(fileType) && QFileInfo::exists(e.path)) {
        return refuse(e, fileTypeName(fileType) +
                             QStringLiteral(" files cannot be converted by this version of the "
                                            "program"));
      }
    } else {
      call.firstRow = true;
    }
    call.intermediateFile = e.intermediate;
    if (importer && importer->loadFields) {
      mod35Import::SetImportFields(importer->loadFields());
    } else {
      mod35Import::LoadImportFields(s.mCurrentImportType);
    }

    const QString into = QStringLiteral(" to intermediate file ") + q(e.intermediate);
    importconversion::Callbacks callbacks;
    callbacks.dataError = [](const QString &line) { log(line, 1); };
    callbacks.warning = [](const QString &line) { log(line, 1); };
    callbacks.yield = yieldNow;
    importconversion::Result converted;
    if (e.kind == SourceKind::Body) {
      log(QStringLiteral("Converting e-mail message body") + into);
      if (QFileInfo::exists(e.path)) {
        converted = importconversion::ConvertBodyFile(
            e.path, e.intermediate, textOption(key, "DataSourcePOP3FieldSeparator", ":"));
      } else {
        createEmptyFile(e.intermediate);
      }
    } else if (e.kind == SourceKind::Sql) {
      log(QStringLiteral("Converting SQL table") + into);
      createEmptyFile(e.intermediate);
      log(QStringLiteral("Warning: The SQL server table source holds nothing to import"), 1);
    } else if (!QFileInfo::exists(e.path)) {
      createEmptyFile(e.intermediate);
    } else if (fileType == iftCommaCsv || fileType == iftCommaTxt) {
      log(QStringLiteral("Converting comma-delimited file") + into);
      converted =
          importconversion::ConvertCommaFile(e.path, e.intermediate, sourceNameOf(e), callbacks);
    } else {
      log(QStringLiteral("Converting tab-delimited file") + into);
      converted =
          importconversion::ConvertTabFile(e.path, e.intermediate, sourceNameOf(e), callbacks);
    }
    if (!converted.ok) {
      log(converted.dataError, 1);
      moveToErrorFolder(e, QStringLiteral("The file ") + q(sourceNameOf(e)) +
                               QStringLiteral(" cannot be imported as it stands"));
      return Outcome::Removed;
    }
    if (e.kind == SourceKind::File && QFileInfo::exists(e.path) && converted.records == 0) {
      log(QStringLiteral("Data Error: The file ") + q(sourceNameOf(e)) +
              QStringLiteral(" holds no records"),
          1);
    }
    observe("converted", e.path);
    if (!importer || !importer->import) {
      const QString caption = importkinds::ImportTypeCaption(s.mCurrentImportType);
      return refuse(
          e,
          QStringLiteral("There is no importer for import type %1").arg(s.mCurrentImportType) +
              (caption.isEmpty() ? QString() : QStringLiteral(" (") + caption + QLatin1Char(')')));
    }

    call.fieldMap = matchFields(e, e.intermediate, call.firstRow);

    restartClock();
    showCaption(label + QStringLiteral("Importing Data..."));
    observe("importing", e.path);
    if (tracked) {
      importprogress::BeginSource(workFile, resumeAfter, sourceNameOf(e));
    }
    importer->import(call);
    importprogress::EndSource();
  } catch (const processstop::Stopped &) {
    // Left between two records on the program's stop, as a crash there
    // would leave it: the records stored are counted by the work file's
    // mark, and the next run takes the file up after them. The attempt
    // was no failure and does not count.
    importprogress::EndSource();
    QFile::remove(e.intermediate);
    e.intermediate.clear();
    e.attempts = attemptsBefore;
    s.mDataSourceList[at] = e;
    store();
    throw;
  } catch (const rt::RuntimeError &err) {
    importprogress::EndSource();
    critical(QStringLiteral("Critical Error: ") + err.description(), err.number(),
             mod35Import::gImportLastSQL);
    if (tracked) {
      noteProgress(e, at, workFile);
    }
    return failed(e);
  } catch (const std::exception &err) {
    importprogress::EndSource();
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()), 5,
             mod35Import::gImportLastSQL);
    if (tracked) {
      noteProgress(e, at, workFile);
    }
    return failed(e);
  }
  // Dropped from the list first: a program stopped now leaves at most a
  // stray file behind, never a source that is imported twice; its mark
  // goes after it.
  removeEntry(e);
  if (tracked) {
    forgetProgress(e);
  }
  if (e.kind != SourceKind::Sql && QFileInfo::exists(e.path)) {
    log(QStringLiteral("Deleting file ") + q(e.path));
    QFile::remove(e.path);
  }
  QFile::remove(e.intermediate);
  yieldNow();
  return Outcome::Imported;
}

bool isQueuedArchive(const DataSourceEntry &e) {
  return e.kind == SourceKind::File && e.path.right(4).toLower() == QLatin1String(".zip");
}

// True when every entry of the import was imported. The entries of other
// imports wait for their own import's runs.
bool importAll(int key) {
  ModuleState &s = st();
  QList<DataSourceEntry> entries;
  for (const DataSourceEntry &e : std::as_const(s.mDataSourceList)) {
    // An archive still queued could not be unzipped in this run; it waits
    // for the next one, as does a file whose move could not be finished.
    if (e.importKey == key && !isQueuedArchive(e) && e.origin.isEmpty()) {
      entries << e;
    }
  }
  const int m = int(entries.size());
  bool allImported = true;
  int n = 0;
  for (const DataSourceEntry &e : std::as_const(entries)) {
    ++n;
    if (indexOfEntry(e) < 0) {
      continue;
    }
    // Between two sources: the sources left wait for the next start.
    processstop::throwIfRequested();
    if (processEntry(e, n, m) != Outcome::Imported) {
      allImported = false;
    }
  }
  return allImported;
}

bool hasSourcesOf(int key) {
  for (const DataSourceEntry &e : std::as_const(st().mDataSourceList)) {
    if (e.importKey == key) {
      return true;
    }
  }
  return false;
}

// Whether an entry that does not say which import collected it is one of
// this import's: a file its own collection would take (by name, as a file
// of its folder or of an archive it unzips), a message body of a mailbox
// source, the table entry of a table source.
bool wouldCollect(const DataSourceEntry &e, int dataSourceType) {
  const ModuleState &s = st();
  switch (e.kind) {
  case SourceKind::Sql:
    return dataSourceType == dsSQLTable;
  case SourceKind::Body:
    return dataSourceType == dsPOP3;
  case SourceKind::File:
    break;
  }
  if (dataSourceType != dsDiskFolder && dataSourceType != dsFTP && dataSourceType != dsPOP3) {
    return false;
  }
  QString base, ext;
  splitName(sourceNameOf(e), base, ext);
  if (s.mImportFileCompression == 1 &&
      ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  if (s.mImportFileExtension.isEmpty()) {
    return ext.isEmpty() && MatchesFilePattern(base, s.mImportFileName);
  }
  return MatchesFilePattern(ext, s.mImportFileExtension) &&
         MatchesFilePattern(base, s.mImportFileName);
}

// Whether the scheduled import of `key` is still set up (its row or its
// options; deleting an import removes both). An entry whose import was
// deleted would otherwise wait in the list and the work folder for good;
// when the database cannot tell, the import counts as there.
bool importExists(int key) {
  for (const char *table : {"ScheduledImports", "ImportOptions"}) {
    try {
      const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                          QStringLiteral(" WHERE ImpKey=") + QString::number(key);
      mod35Import::gImportLastSQL = sql;
      ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
      if (rs.Eof() || rt::CLng(rs.value(0)) > 0) {
        return true;
      }
    } catch (const std::exception &) {
      return true;
    }
  }
  return false;
}

// Entries stored without the key of their import (a list written by hand or
// by a program that did not record it), or whose import has since been
// deleted, are taken by the first import whose own collection would have
// taken them, and keep that key from then on; the others wait for such an
// import.
void adoptUnownedSources(int key, int dataSourceType) {
  ModuleState &s = st();
  bool changed = false;
  QHash<int, bool> exists;
  const auto unowned = [&](int owner) {
    if (owner <= 0) {
      return true;
    }
    if (owner == key) {
      return false;
    }
    auto it = exists.find(owner);
    if (it == exists.end()) {
      it = exists.insert(owner, importExists(owner));
    }
    return !it.value();
  };
  for (DataSourceEntry &e : s.mDataSourceList) {
    if (unowned(e.importKey) && wouldCollect(e, dataSourceType)) {
      const bool deleted = e.importKey > 0;
      e.importKey = key;
      changed = true;
      log(QStringLiteral("The collected source ") + sourceTitle(e) +
          (deleted ? QStringLiteral(" was left by an import that no longer exists and is "
                                    "imported by this import")
                   : QStringLiteral(" was stored without its import and is imported by this "
                                    "import")));
    }
  }
  if (changed) {
    store();
  }
}

} // namespace

QString UniqueFileStamp() {
  ModuleState &s = st();
  const QString stamp =
      stamp14(mdrapp::serverNow()) + QStringLiteral("%1").arg(s.stampCounter, 4, 10, QChar(u'0'));
  s.stampCounter = (s.stampCounter + 1) % 10000;
  return stamp;
}

bool MatchesFilePattern(const QString &text, const QString &pattern) {
  return rt::Like(text.toUpper(), pattern.toUpper());
}

bool ProcessScheduledImport(int ImpKey) {
  ModuleState &s = st();
  try {
    restartClock();
    showCaption(QStringLiteral("Checking Data Source..."));
    log(QStringLiteral("Determining configured trigger options"));
    const int triggerType = numberOption(ImpKey, "TriggerType", tkEveryXMinutes);
    const int dataSourceType = numberOption(ImpKey, "DataSourceType", dsDiskFolder);
    s.mImportFileName = textOption(ImpKey, "ImportFileName");
    s.mImportFileExtension = textOption(ImpKey, "ImportFileExtension");
    s.mImportFileCompression = numberOption(ImpKey, "ImportFileCompression", 0);
    s.mArchiveFolder = mdrpath::toInternal(textOption(ImpKey, "ArchiveFolder"));
    if (!s.mArchiveFolder.isEmpty()) {
      s.mArchiveFolder = mdrpath::withEndSlash(s.mArchiveFolder);
    }
    s.mWorkFolder = mdrpath::withEndSlash(gMDRFileFolders().TempRoot());
    ensureLoaded();
    recoverCollected(ImpKey, dataSourceType);

    bool triggerFound = false;
    // A message that could not be taken fails the run, after the others.
    bool messageFailed = false;
    if (triggerType == tkCalendarPeriod || triggerType == tkEveryXMinutes) {
      triggerFound = true;
    } else if (triggerType == tkPOP3Check) {
      const std::optional<bool> found = CheckPOP3Trigger(ImpKey, dataSourceType, messageFailed);
      if (!found) {
        return false;
      }
      triggerFound = *found;
    }
    adoptUnownedSources(ImpKey, dataSourceType);
    if (!triggerFound && !hasSourcesOf(ImpKey)) {
      log(QStringLiteral("No POP3 trigger e-mails found"));
      return !messageFailed;
    }
    log(QStringLiteral("Determining configured source options"));
    if (!collectSources(ImpKey, dataSourceType)) {
      return false;
    }
    // An archive that cannot be unzipped now holds back none of the others.
    const bool unzipped = UnzipDataSources(ImpKey);
    return importAll(ImpKey) && unzipped && !messageFailed;
  } catch (const processstop::Stopped &) {
    log(QStringLiteral("The import stops here as the program ends; the next run imports what "
                       "is left"),
        1);
    processstop::noteStoppedEarly();
    return false;
  } catch (const rt::RuntimeError &e) {
    critical(QStringLiteral("Critical Error: ") + e.description(), e.number(),
             mod35Import::gImportLastSQL);
  } catch (const std::exception &e) {
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 5,
             mod35Import::gImportLastSQL);
  }
  return false;
}

QString DataSourceLabel() {
  return mod35Import::gImportDataSourceLabel;
}
void ClearDataSourceLabel() {
  mod35Import::gImportDataSourceLabel.clear();
}
QString LastSQL() {
  return mod35Import::gImportLastSQL;
}
void SetLastSQL(const QString &sql) {
  mod35Import::gImportLastSQL = sql;
}
const ImportFieldCatalogue &CurrentFieldCatalogue() {
  return mod35Import::ImportFields();
}
int CurrentImportType() {
  return st().mCurrentImportType;
}

QList<DataSourceEntry> PendingDataSources() {
  ensureLoaded();
  return st().mDataSourceList;
}

void ForgetDataSourcesForTests() {
  ModuleState &s = st();
  s.loaded = false;
  s.mDataSourceList.clear();
  s.mWorkFolder.clear();
  s.keptOn = nullptr;
  s.kept.clear();
  s.keepFailed.clear();
  importclaims::ForgetCopyIdForTests();
}

QString DataSourceListFile() {
  ensureLoaded();
  return listFile();
}

QString ErrorFolder() {
  return mdrpath::withEndSlash(gMDRFileFolders().UserLocalDataRoot()) +
         QStringLiteral("Import Errors/");
}

void SetFTPControl(mdr::net::FtpControl *ftp) {
  st().ftp = ftp;
}

void AppendDataSource(const DataSourceEntry &entry) {
  ensureLoaded();
  st().mDataSourceList << entry;
  store();
}

void SetStepObserver(std::function<void(const QString &, const QString &)> observer) {
  st().observer = std::move(observer);
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptImport, [](const mdrapp::ProcessRun &run) {
    ClearDataSourceLabel();
    return ProcessScheduledImport(run.processKey);
  });
}

} // namespace mod35ScheduledImports
