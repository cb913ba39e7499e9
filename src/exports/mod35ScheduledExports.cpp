#include "exports/mod35ScheduledExports.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/ShopServices.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Fields.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "exports/ExportCatalogue.h"
#include "exports/ExportScripts.h"
#include "shopenv/ShopConnections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace mod35ScheduledExports {

namespace {

namespace xs = exportscripts;

// A phase met a failure it has logged itself: the run leaves by its error
// exit without a further line.
struct KnownFailure {};

clsMath &math() {
  static clsMath instance;
  return instance;
}

ExportRunState &run() {
  return gExportRun();
}

void log(const QString &message, int level, int type = mod35Scheduler::LogInformation,
         int number = 0, const QString &details = QString()) {
  mod35Scheduler::WriteProcessLog(message, level, -1, type, number, details);
}

void status(const QString &text) {
  processHost().setStatusText(text);
  processHost().processEvents();
}

void yield() {
  processHost().processEvents();
}

[[noreturn]] void fail(const QString &criticalLine) {
  log(criticalLine, 0, mod35Scheduler::LogCriticalError);
  throw KnownFailure{};
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

rt::Variant option(const QString &property, const rt::Variant &def) {
  return mod35Scheduler::GetExportOption(run().ExpKey, property, def);
}

QString textOption(const QString &property) {
  return rt::TextOf(option(property, rt::Variant(QString())));
}

int wholeOption(const QString &property, int def) {
  return rt::CLng(rt::Variant(math().ToNumber(option(property, rt::Variant(def)))));
}

QString decrypt(const QString &scrambled) {
  return gEncryptionLegacy().DecryptPassword(scrambled);
}

ado::Recordset lookUp(const QString &sql) {
  run().LastSQL = sql;
  return gShopReadConnection.OpenReadOnly(sql);
}

// A text column of the export's ScheduledExports row; no row is an error.
QString exportColumn(const QString &column) {
  ado::Recordset rs =
      lookUp(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ScheduledExports ") +
             gNoLockHint + QStringLiteral("WHERE ExpKey=") + QString::number(run().ExpKey));
  if (rs.Eof()) {
    throw ado::Error(
        3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  return rt::TextOf(rs.value(0));
}

// Paths are written with "/"; a folder option keeps what it was given and
// gains the separator at its end.
QString folderWithSeparator(QString folder) {
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return folder;
}

// ---------------------------------------------------------------- phases

// No POP3 mailbox is looked at here: a trigger kind outside the ones this
// build can check ends the run without exporting anything.
bool TriggerCheck() {
  status(QStringLiteral("Determining configured trigger options"));
  gExportRunAgain = false;
  const int kind = run().ExpKey > 0 ? wholeOption(QStringLiteral("TriggerType"), 1) : 1;
  if (kind == 2) {
    fail(QStringLiteral("Critical Error: This export is triggered by e-mail, which this program "
                        "cannot check yet"));
  }
  return kind >= 0 && kind <= 2;
}

void ReadExportOptions() {
  ExportRunState &s = run();
  s.ExportName = exportColumn(QStringLiteral("ExpName"));
  s.DestinationType = wholeOption(QStringLiteral("DestinationType"), 0);
  s.SkipEmptyExport = rt::CBool(option(QStringLiteral("SkipEmptyExport"), rt::Variant(false)));
  if (s.DestinationType == edFolder) {
    const QString folder = textOption(QStringLiteral("DestinationDiskFolder"));
    s.DestinationFolder = folder.isEmpty() ? QString() : folderWithSeparator(folder);
  } else if (s.DestinationType == edEmail) {
    s.EmailTo = textOption(QStringLiteral("DestinationEmailTo"));
    s.EmailCC = textOption(QStringLiteral("DestinationEmailCC"));
    s.EmailBCC = textOption(QStringLiteral("DestinationEmailBCC"));
    s.EmailSubject = textOption(QStringLiteral("DestinationEmailSubject"));
    if (s.EmailSubject.isEmpty()) {
      s.EmailSubject = exportColumn(QStringLiteral("ExpDesc"));
    }
    s.EmailBody = mod35Scheduler::GetExportMemo(s.ExpKey, QStringLiteral("DestinationEmailBody"),
                                                rt::Variant(QString()));
  }
  s.gExportFileType = wholeOption(QStringLiteral("ExportFileType"), 0);
  s.ExportNextFileNumber = wholeOption(QStringLiteral("ExportNextFileNumber"), 1);
  const QString stored = textOption(QStringLiteral("ExportFileName"));
  const double date = mod35General::GetServerDate();
  const double time = mod35General::GetServerTime();
  const xs::FileName name = xs::ExpandFileNameWildcards(stored, s.ExportNextFileNumber, date, time);
  s.gExportFileBaseName = name.baseName;
  s.FileNumberModulus = name.modulus;
  const QString extension = textOption(QStringLiteral("ExportFileExtension"));
  s.gExportFileExtension = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
  s.gExportTempFile = s.gExportTempFolder + s.gExportFileBaseName + s.gExportFileExtension;
  s.gExportFilePassword = decrypt(textOption(QStringLiteral("ExportFilePassword")));
  s.gExportFileExistsAction = wholeOption(QStringLiteral("ExportFileExistsAction"), 1);
  s.gExportTriggerFileName = textOption(QStringLiteral("ExportTriggerFileName"));
  if (s.gExportTriggerFileName.contains(QLatin1String("{SameAsExportFile}"))) {
    s.gExportTriggerFileName = s.gExportFileBaseName;
  }
  const QString triggerExtension = textOption(QStringLiteral("ExportTriggerFileExtension"));
  s.gExportTriggerFileExtension =
      triggerExtension.isEmpty() ? QString() : QLatin1Char('.') + triggerExtension;
  if (!s.gExportTriggerFileName.isEmpty()) {
    s.gExportTempTriggerFile =
        s.gExportTempFolder + s.gExportTriggerFileName + s.gExportTriggerFileExtension;
  }
  s.ExportFileCompression = wholeOption(QStringLiteral("ExportFileCompression"), 0);
  s.ZipPassword = decrypt(textOption(QStringLiteral("ExportZipPassword")));
  s.ZipFilePath = s.gExportTempFolder + s.gExportFileBaseName + QStringLiteral(".zip");
  const int eol = wholeOption(QStringLiteral("ExportFieldEOL"), 1);
  if (!xs::FieldEOLText(eol, &s.gExportFieldEOL)) {
    throw rt::RuntimeError(rt::ErrInvalidProcedureCall,
                           QStringLiteral("The line-break option %1 of this export is not one of "
                                          "0 to 3")
                               .arg(eol));
  }
}

void ReadExportScripts() {
  ExportRunState &s = run();
  auto memo = [&](const char *key) {
    return mod35Scheduler::GetExportMemo(s.ExpKey, QLatin1String(key), rt::Variant(QString()));
  };
  s.ExportDataQuery = memo("ScriptDataExportQuery");
  s.ScriptPreExportQueries = memo("ScriptPreExportQueries");
  s.ScriptPostExportQueries = memo("ScriptPostExportQueries");
  s.ScriptQueryParameters = memo("ScriptQueryParameters");
  s.ScriptMisc = memo("ScriptMisc");
}

// The drive part of a folder: the server and share of a network path, the
// root of an absolute local path, nothing for anything else.
QString driveOf(const QString &folder) {
  if (folder.startsWith(QLatin1String("//"))) {
    const QStringList parts = folder.mid(2).split(QLatin1Char('/'));
    if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
      return QStringLiteral("//") + parts[0] + QLatin1Char('/') + parts[1];
    }
    return QString();
  }
  return folder.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
}

void CheckDestinationFolder() {
  const ExportRunState &s = run();
  const QString folder = s.DestinationFolder;
  log(QStringLiteral("Verifying local network folder ") + quoted(folder), 2);
  const QString drive = driveOf(folder);
  if (drive.isEmpty() || !QFileInfo(drive).exists()) {
    fail(QStringLiteral("Critical Error:Invalid configured drive ") + quoted(drive));
  }
  if (!QFileInfo(drive).isReadable()) {
    fail(QStringLiteral("Critical Error:No media in drive ") + quoted(drive));
  }
  mod35General::CreateFolderPath(folder);
  if (!QFileInfo(folder).isDir()) {
    fail(QStringLiteral("Critical Error:Destination folder ") + quoted(folder) +
         QStringLiteral(" is not valid"));
  }
}

void ReadQueryParameters() {
  ExportRunState &s = run();
  log(QStringLiteral("Preparing export SQL query"), 2);
  const int key = s.ExpKey;
  xs::ReadQueryParameters(
      s.ScriptQueryParameters, s,
      [key](const QString &property, bool memo) {
        if (memo) {
          return rt::Variant(mod35Scheduler::GetExportMemo(key, property, rt::Variant(QString())));
        }
        return mod35Scheduler::GetExportOption(key, property, rt::Variant());
      },
      [key](const QString &text) { return ExpandExportPlaceholders(key, text); }, yield);
}

void AssembleDataQuery() {
  ExportRunState &s = run();
  const int key = s.ExpKey;
  s.ExportDataQuery = xs::AssembleDataQuery(
      s.ExportDataQuery, s,
      [key](const QString &text) { return ExpandExportPlaceholders(key, text); }, yield);
}

// The pre- or post-export lines: a failing line is logged as a critical
// error and the next line runs.
void RunExportQueries(const QString &script, bool preExport) {
  ExportRunState &s = run();
  const QString phase = preExport ? QStringLiteral("pre-export") : QStringLiteral("post-export");
  const QString critical =
      QStringLiteral("Critical ") + phase + QStringLiteral(" SQL query Error: ");
  for (const QString &raw : xs::ScriptLines(script)) {
    const xs::ScriptLine line = xs::ReadScriptLine(raw, preExport);
    s.LastSQL = line.trimmed;
    if (line.kind == xs::LineKind::Command) {
      QString command = ExpandExportPlaceholders(s.ExpKey, line.text);
      command = xs::ReplaceWhereTokens(command, s.ExportQueryConditions);
      s.LastSQL = command;
      log(QStringLiteral("Processing ") + phase + QStringLiteral(" SQL query"), 2,
          mod35Scheduler::LogInformation, 0, command);
      try {
        gShopConnection.Execute(command);
      } catch (const rt::RuntimeError &e) {
        log(critical + e.description(), 0, mod35Scheduler::LogCriticalError, e.number(), command);
      }
    } else if (line.kind == xs::LineKind::View) {
      s.LastSQL = line.text;
      bool quiet = true; // a run never waits for a box: failures go to the log
      ado::Error failure(0, QString());
      if (gDatabaseFormat == dfAccess) {
        log(QStringLiteral("Creating pre-export SQL query '") + line.viewName + QLatin1Char('\''),
            2, mod35Scheduler::LogInformation, 0, line.text);
        mod35Fields::CreateNewQueryADO(gShopConnection, line.viewName, line.text, quiet, &failure);
      } else if (gDatabaseFormat == dfSQLServer || gDatabaseFormat == dfMySQL) {
        log(QStringLiteral("Creating pre-export SQL view '") + line.viewName + QLatin1Char('\''), 2,
            mod35Scheduler::LogInformation, 0, line.text);
        mod35FieldsSQL::CreateNewViewSQL(gShopConnection, line.viewName, line.text, gDatabaseFormat,
                                         quiet, &failure);
      }
      if (failure.number() != 0 || !failure.description().isEmpty()) {
        log(critical + failure.description(), 0, mod35Scheduler::LogCriticalError, failure.number(),
            line.text);
      }
    }
    yield();
  }
}

// False when the export is skipped as empty.
bool OpenExportData() {
  ExportRunState &s = run();
  log(QStringLiteral("Processing export SQL query"), 2, mod35Scheduler::LogInformation, 0,
      s.ExportDataQuery);
  if (s.ExportDataQuery.isEmpty()) {
    throw KnownFailure{};
  }
  s.gExportRecordset = ado::Recordset();
  s.gExportRecordset = gShopReadConnection.OpenReadOnly(s.ExportDataQuery);
  if (s.gExportRecordset.RecordCount() > 0) {
    s.SkipEmptyExport = false;
  }
  if (s.SkipEmptyExport) {
    log(QStringLiteral("Aborting Export: There is no data to export"), 1);
    return false;
  }
  return true;
}

void ReadFieldOptions() {
  ExportRunState &s = run();
  log(QStringLiteral("Determining configured field options"), 2);
  const int n = s.gExportRecordset.FieldCount();
  s.gExportFieldIncluded = QList<bool>(n + 1, false);
  s.gExportFieldWidth = QList<int>(n + 1, 0);
  const QStringList empty(n + 1, QString());
  s.gExportFieldTrueText = s.gExportFieldFalseText = s.gExportFieldDateFormat = empty;
  s.gExportFieldDateMask = s.gExportFieldNumberFormat = s.gExportFieldFormat2 = empty;
  s.gExportFieldPadCharacter = empty;
  for (int i = 1; i <= n; ++i) {
    const QString name = s.gExportRecordset.Field(i - 1).name;
    s.gExportFieldIncluded[i] =
        rt::CBool(option(QStringLiteral("FieldExport") + name, rt::Variant(true)));
    if (s.gExportFieldIncluded[i]) {
      const int raw = wholeOption(QStringLiteral("FieldWidth") + name, 0);
      const xs::FieldOptions o =
          xs::FieldOptionsOf(raw, textOption(QStringLiteral("FieldFormat1") + name),
                             textOption(QStringLiteral("FieldFormat2") + name));
      s.gExportFieldTrueText[i] = o.trueText;
      s.gExportFieldFalseText[i] = o.falseText;
      s.gExportFieldDateFormat[i] = o.dateFormat;
      s.gExportFieldDateMask[i] = o.dateMask;
      s.gExportFieldPadCharacter[i] = o.padCharacter;
      s.gExportFieldFormat2[i] = o.format2;
      s.gExportFieldNumberFormat[i] = o.numberFormat;
      s.gExportFieldWidth[i] = o.width;
    }
    yield();
  }
}

void PrepareGroupQueries() {
  ExportRunState &s = run();
  const QString replacement = xs::SelectDataReplacement(s.ExportDataQuery, gDatabaseFormat);
  s.gExportHeaderQuery.replace(QLatin1String("{SELECTDATA}"), replacement);
  s.gExportFooterQuery.replace(QLatin1String("{SELECTDATA}"), replacement);
  if (s.gExportFirstChildColumn != 0) {
    if (s.gExportLastChildColumn == 0) {
      s.gExportLastChildColumn = s.gExportRecordset.FieldCount();
    }
  } else {
    s.gExportChildRepeat = false;
  }
}

void releaseRecordset() {
  ExportRunState &s = run();
  if (s.gExportRecordset.IsOpen()) {
    s.gExportRecordset.Close();
  }
  s.gExportRecordset = ado::Recordset();
}

void completionLine() {
  const ExportRunState &s = run();
  if (!s.ExportName.isEmpty()) {
    log(QStringLiteral("Completed exporting ") + s.ExportName + QStringLiteral(": ") +
            QString::number(s.gExportRecordCount) + QStringLiteral(" record") +
            (s.gExportRecordCount == 1 ? QString() : QStringLiteral("s")) +
            QStringLiteral(" exported"),
        0);
  }
}

// The writer writes under a name of its own, which becomes the export
// file's name only once the file is complete: a failed writer never leaves
// a half-written file under the export's name.
void WriteExportFile() {
  ExportRunState &s = run();
  gProgressCaption = QStringLiteral("Exporting Record");
  gProgressStarted = false;
  const ExportWriter *writer = FindExportWriter(s.gExportFileType);
  if (!writer) {
    fail(QStringLiteral("Critical Error: There is no file writer for the export file type %1")
             .arg(s.gExportFileType));
  }
  const QLatin1String partial(".partial");
  const QString target = s.gExportTempFile;
  QDir().mkpath(QFileInfo(target).absolutePath());
  s.gExportTempFile = target + partial;
  bool written = false;
  try {
    written = (*writer)();
  } catch (...) {
    QFile::remove(s.gExportTempFile);
    s.gExportTempFile = target;
    throw;
  }
  // A writer may have chosen another file (an older format of its type).
  const QString produced = s.gExportTempFile;
  s.gExportTempFile = produced.endsWith(partial) ? produced.chopped(partial.size()) : produced;
  if (!written) {
    QFile::remove(produced);
    throw KnownFailure{};
  }
  if (produced != s.gExportTempFile &&
      std::rename(QFile::encodeName(produced).constData(),
                  QFile::encodeName(s.gExportTempFile).constData()) != 0) {
    QFile::remove(produced);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + s.gExportTempFile);
  }
  releaseRecordset();
  completionLine();
}

// Copies the file into the destination folder under a name of its own and
// renames it over the destination name when the copy is complete.
void deliverFile(const QString &source, const QString &destination) {
  const QString part = destination + QStringLiteral(".partial");
  QFile::remove(part);
  if (!QFile::copy(source, part) || std::rename(QFile::encodeName(part).constData(),
                                                QFile::encodeName(destination).constData()) != 0) {
    QFile::remove(part);
    fail(QStringLiteral("Critical Error: Unable to copy ") + quoted(source) +
         QStringLiteral(" to ") + quoted(destination));
  }
}

void DeliverToFolder() {
  const ExportRunState &s = run();
  const QString target = s.DestinationFolder + s.gExportFileBaseName + s.gExportFileExtension;
  const QString trigger =
      s.gExportTempTriggerFile.isEmpty()
          ? QString()
          : s.DestinationFolder + s.gExportTriggerFileName + s.gExportTriggerFileExtension;
  for (const QString &file : {target, trigger}) {
    if (!file.isEmpty() && QFileInfo::exists(file) && s.gExportFileExistsAction == feAbort) {
      fail(QStringLiteral("Aborting Export: File ") + quoted(file) +
           QStringLiteral(" already exists"));
    }
  }
  log(QStringLiteral("Copying file ") + quoted(s.gExportTempFile) + QStringLiteral(" to ") +
          quoted(target),
      2);
  deliverFile(s.gExportTempFile, target);
  if (!trigger.isEmpty()) {
    deliverFile(s.gExportTempTriggerFile, trigger);
  }
}

void DeliverExportFile() {
  ExportRunState &s = run();
  if (s.ExportFileCompression == 1) {
    fail(QStringLiteral("Critical Error: This program cannot compress export files yet"));
  }
  if (!s.gExportTempTriggerFile.isEmpty()) {
    QFile trigger(s.gExportTempTriggerFile);
    if (!trigger.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw rt::RuntimeError(75,
                             QStringLiteral("Path/File access error: ") + s.gExportTempTriggerFile);
    }
  }
  status(QStringLiteral("Delivering Exported Data..."));
  switch (s.DestinationType) {
  case edFolder:
    DeliverToFolder();
    break;
  case edFTPFolder:
  case edEmail:
    fail(QStringLiteral("Critical Error: This program cannot deliver exports to an FTP folder or "
                        "by e-mail yet"));
  default:
    // Nothing would be delivered while the run reported success.
    fail(QStringLiteral("Critical Error: The destination type %1 of this export is not one of 0 "
                        "to 2")
             .arg(s.DestinationType));
  }
}

void deleteTemporaryFiles() {
  const ExportRunState &s = run();
  for (const QString &file : {s.gExportTempFile, s.gExportTempTriggerFile, s.ZipFilePath}) {
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
      log(QStringLiteral("Deleting file ") + quoted(file), 2);
      QFile::remove(file);
    }
  }
}

bool scheduledRun() {
  ExportRunState &s = run();
  if (!TriggerCheck()) {
    return true;
  }
  log(QStringLiteral("Determining configured export options"), 2);
  s.gExportTempFolder = gMDRFileFolders().TempExport();
  QDir().mkpath(s.gExportTempFolder);
  ReadExportOptions();
  ReadExportScripts();
  xs::ParseScriptMisc(s.ScriptMisc, s, decrypt);
  if (s.DestinationType == edFolder) {
    CheckDestinationFolder();
  }
  ReadQueryParameters();
  AssembleDataQuery();
  RunExportQueries(s.ScriptPreExportQueries, true);
  s.SkippedAsEmpty = !OpenExportData();
  if (s.SkippedAsEmpty) {
    releaseRecordset();
    completionLine();
  } else {
    ReadFieldOptions();
    PrepareGroupQueries();
    WriteExportFile();
  }
  RunExportQueries(s.ScriptPostExportQueries, false);
  if (s.SkippedAsEmpty) {
    return true;
  }
  DeliverExportFile();
  if (s.FileNumberModulus != 0) {
    mod35Scheduler::SaveExportOption(
        s.ExpKey, QStringLiteral("ExportNextFileNumber"),
        rt::Variant(xs::NextFileNumber(s.ExportNextFileNumber, s.FileNumberModulus)));
  }
  deleteTemporaryFiles();
  return true;
}

} // namespace

bool ProcessScheduledExport(int expKey, int logProcessID, int logFileType,
                            const QString &logFolder) {
  ExportRunState &s = run();
  s.clear();
  s.ExpKey = expKey;
  try {
    if (expKey == -1 || expKey == -2) {
      status(QStringLiteral("Determining configured trigger options"));
      gExportRunAgain = false;
      fail(QStringLiteral("Critical Error: This program cannot export the process log yet"));
    }
    return scheduledRun();
  } catch (const KnownFailure &) {
  } catch (const rt::RuntimeError &e) {
    log(QStringLiteral("Critical Error: ") + e.description(), 0, mod35Scheduler::LogCriticalError,
        e.number(), s.LastSQL);
  } catch (const std::exception &e) {
    log(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 0,
        mod35Scheduler::LogCriticalError, 0, s.LastSQL);
  }
  releaseRecordset();
  deleteTemporaryFiles();
  return false;
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptExport, [](const mdrapp::ProcessRun &row) {
    bool ok = false;
    do {
      ok = ProcessScheduledExport(row.processKey, -1, 0, QString());
      processHost().processEvents();
    } while (ok && gExportRunAgain);
    return ok;
  });
  mdrapp::templateDefinitionCompleters()[mdrapp::ptExport] =
      exportcatalogue::CompleteExportTemplateRow;
}

} // namespace mod35ScheduledExports
