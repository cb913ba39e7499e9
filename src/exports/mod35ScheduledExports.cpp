#include "exports/mod35ScheduledExports.h"

#include "app/AppGlobals.h"
#include "app/Pop3Trigger.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopServices.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Fields.h"
#include "database/mod35General.h"
#include "environment/MakerAddresses.h"
#include "environment/TempFiles.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "exports/ExportCatalogue.h"
#include "exports/ExportScripts.h"
#include "messagequeues/ProcessMail.h"
#include "messaging/mod35Comm.h"
#include "platform/files/DurableFiles.h"
#include "platform/mail/MapiControls.h"
#include "platform/zip/ZipArchive.h"
#include "shopenv/ShopConnections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstdio>

namespace mod35ScheduledExports {

namespace {

namespace xs = exportscripts;

// A phase met a failure it has logged itself: the run leaves by its error
// exit without a further line.
// keepFiles: the temporary files stay where they are (nothing was lost, and
// the log says where they lie).
struct KnownFailure {
  bool keepFiles = false;
};

// The POP3 trigger of the run: found in the trigger phase, deleted from the
// mailbox only once the run it started has succeeded.
struct MailTrigger {
  bool pending = false;
  pop3trigger::Settings settings;
  pop3trigger::Check found;
};
MailTrigger &mailTrigger() {
  static MailTrigger t;
  return t;
}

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

// A stored password that reads back as nothing (damaged, or holding a
// character the stored form cannot keep) would give a file without the
// protection that was asked for; where it applies the run stops before
// anything is written.
QString storedPassword(const QString &property, bool applies, const QString &what) {
  const QString stored = textOption(property);
  const QString plain = decrypt(stored);
  if (applies && plain.isEmpty() && !stored.trimmed().isEmpty()) {
    log(QStringLiteral("Critical Error: The ") + what +
            QStringLiteral(" cannot be read back from the export's settings"),
        0, mod35Scheduler::LogCriticalError, 0,
        QStringLiteral("Nothing was exported: the file would have been written without its "
                       "password. Please enter the password again in the export's setup."));
    throw KnownFailure{};
  }
  return plain;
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

// False when nothing is to be exported: no trigger e-mail, or a trigger
// kind that is none of the three.
bool TriggerCheck() {
  ExportRunState &s = run();
  log(QStringLiteral("Determining configured trigger options"), 2);
  status(QStringLiteral("Determining configured trigger options"));
  gExportRunAgain = false;
  mailTrigger() = MailTrigger();
  const int kind = s.ExpKey > 0 ? wholeOption(QStringLiteral("TriggerType"), 1) : 1;
  if (kind == 0 || kind == 1) {
    return true;
  }
  if (kind == 2) {
    log(QStringLiteral("Checking for POP3 e-mail trigger"), 2);
    const int key = s.ExpKey;
    MailTrigger &t = mailTrigger();
    t.settings = pop3trigger::ReadSettings(
        [key](const QString &k, const rt::Variant &def) {
          return mod35Scheduler::GetExportOption(key, k, def);
        },
        [key](const QString &k) {
          return mod35Scheduler::GetExportMemo(key, k, rt::Variant(QString()));
        });
    t.found = pop3trigger::FindTrigger(t.settings);
    if (t.found.errorCode != 0) {
      log(QStringLiteral("Critical POP3 Error: ") +
              mod35Comm::POP3FailureText(t.found.errorCode, t.found.errorDesc),
          0, mod35Scheduler::LogCriticalError, t.found.errorCode);
      throw KnownFailure{};
    }
    if (t.found.found) {
      t.pending = true;
      gExportRunAgain = t.found.moreWaiting;
      return true;
    }
  }
  log(QStringLiteral("No POP3 trigger e-mails found"), 2);
  return false;
}

// The trigger e-mail of a run that succeeded. A mailbox that refuses the
// deletion would start the export again with every check: the run is not
// repeated, and the line makes the error action apply.
void DeleteTriggerMail() {
  MailTrigger &t = mailTrigger();
  if (!t.pending) {
    return;
  }
  t.pending = false;
  QString why;
  QString detail;
  const int r = pop3trigger::ConsumeTrigger(t.settings, t.found, &why, &detail);
  if (r != 0) {
    gExportRunAgain = false;
    log(QStringLiteral("Critical POP3 Error: The trigger e-mail was not deleted: ") +
            (why.isEmpty() ? mod35Comm::POP3FailureText(r, detail) : why),
        0, mod35Scheduler::LogCriticalError, r);
  }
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
  // The Excel types (3 .xls, 4 .xlsb, 5 .xlsx) take a password to open.
  s.gExportFilePassword = storedPassword(QStringLiteral("ExportFilePassword"),
                                         s.gExportFileType >= 3 && s.gExportFileType <= 5,
                                         QStringLiteral("password to open the Excel file"));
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
  // The trigger file would take the export file's place in the work folder
  // and at the destination.
  if (!s.gExportTempTriggerFile.isEmpty() && s.gExportTempTriggerFile == s.gExportTempFile) {
    fail(QStringLiteral("Critical Error: The trigger file name ") +
         quoted(s.gExportTriggerFileName + s.gExportTriggerFileExtension) +
         QStringLiteral(" is the name of the export file itself"));
  }
  s.ExportFileCompression = wholeOption(QStringLiteral("ExportFileCompression"), 0);
  s.ZipPassword = storedPassword(QStringLiteral("ExportZipPassword"), s.ExportFileCompression == 1,
                                 QStringLiteral("password of the zip file"));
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
  // One pass over the rows, read as they are written: memory does not grow
  // with the number of rows.
  s.gExportRecordset = gShopReadConnection.OpenForwardOnly(s.ExportDataQuery);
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

constexpr const char *kWorkFileSuffix = ".partial";

// The owner of an export's work files in their marks: the export, by its key
// (the process log's exports by theirs, -1 and -2).
QString workFileOwner(int expKey) {
  return QStringLiteral("export") + QString::number(expKey);
}

// The files that runs of this export left half written when they were
// killed: each name carries the minute or the running number, so no later
// run writes over them. Only this export's, and only those of a process
// of this machine that has ended: another export's, or one being written
// by a copy on another machine sharing the cache folder, stay.
void removeWorkFilesOfKilledRuns() {
  const ExportRunState &s = run();
  if (const int removed = mdrtemp::removeFilesOfEndedRuns(
          s.gExportTempFolder, workFileOwner(s.ExpKey), QLatin1String(kWorkFileSuffix))) {
    log(QStringLiteral("Removed %1 work files left by an earlier run").arg(removed), 2);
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
  // Written under a name that marks it as this run's: one a killed run
  // left is known at the export's next run (removeWorkFilesOfKilledRuns).
  const QString partial =
      QLatin1Char('.') + mdrtemp::runMark(workFileOwner(s.ExpKey)) + QLatin1String(kWorkFileSuffix);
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
  if (produced != s.gExportTempFile && !durable::renameInto(produced, s.gExportTempFile)) {
    QFile::remove(produced);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + s.gExportTempFile);
  }
  releaseRecordset();
  completionLine();
}

// ------------------------------------------------------------ compression

void CompressExportFile() {
  ExportRunState &s = run();
  if (s.ExportFileCompression != 1) {
    return;
  }
  gProgressStarted = false;
  gProgressCaption = QStringLiteral("Compressing Exported Data...");
  status(gProgressCaption);
  log(QStringLiteral("Zipping file \"") + QFileInfo(s.gExportTempFile).fileName(), 2);
  const qint64 before = QFileInfo(s.gExportTempFile).size();
  if (QFileInfo::exists(s.ZipFilePath) && !QFile::remove(s.ZipFilePath)) {
    throw rt::RuntimeError(70, QStringLiteral("Permission denied: ") + s.ZipFilePath);
  }
  mdr::zip::ZipArchive zip;
  QObject::connect(&zip, &mdr::zip::ZipArchive::globalStatus,
                   [](int, int, qint64 total, qint64 done) {
                     if (!gProgressCaption.isEmpty()) {
                       mod35Scheduler::ShowProcessProgress(done, total, true);
                     }
                   });
  const int result = mdr::zip::zipSingleFile(zip, s.ZipFilePath, s.gExportTempFile, s.ZipPassword);
  if (result != 0) {
    log(QStringLiteral("Critical Zip Error: ") + zip.getErrorDescription(0, result), 0,
        mod35Scheduler::LogCriticalError, result, zip.lastErrorDetail());
    throw KnownFailure{};
  }
  const qint64 after = QFileInfo(s.ZipFilePath).size();
  QString line = QStringLiteral("File compressed from ") + mod35General::FormatByteSize(before) +
                 QStringLiteral(" to ") + mod35General::FormatByteSize(after);
  // An empty file has no ratio to show.
  if (before > 0) {
    line += QStringLiteral(" - ") + QString::number(qRound64(double(after) / before * 100)) +
            QStringLiteral("% of original size");
  }
  log(line, 2);
  log(QStringLiteral("Deleting file ") + quoted(s.gExportTempFile), 2);
  QFile::remove(s.gExportTempFile);
  s.gExportTempFile = s.ZipFilePath;
  s.gExportFileExtension = QStringLiteral(".zip");
}

// --------------------------------------------------------------- delivery

void CreateTriggerFile() {
  const ExportRunState &s = run();
  if (s.gExportTempTriggerFile.isEmpty()) {
    return;
  }
  log(QStringLiteral("Creating trigger file ") + quoted(s.gExportTempTriggerFile), 2);
  QFile::remove(s.gExportTempTriggerFile);
  QFile trigger(s.gExportTempTriggerFile);
  if (!trigger.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw rt::RuntimeError(75,
                           QStringLiteral("Path/File access error: ") + s.gExportTempTriggerFile);
  }
}

// Each rename puts a file that is on disk under its new name, and the
// folder's new entry on disk after it: after a power loss the name holds the
// whole file or none.
bool renamed(const QString &from, const QString &to) {
  return durable::renameInto(from, to);
}

// Moves a file into the destination: first under a name of its own beside
// the destination (a copy when the folders lie on different drives), then
// over the destination name in one step, so that a reader of the folder
// never sees a part of the file under its name. replace: an existing
// destination file may be replaced; without it, one is an error.
void moveInto(const QString &source, const QString &destination, bool replace) {
  if (!replace && QFileInfo::exists(destination)) {
    throw rt::RuntimeError(58, QStringLiteral("File already exists: ") + destination);
  }
  const QString part = destination + QStringLiteral(".partial");
  QFile::remove(part);
  if (!renamed(source, part)) {
    if (!QFile::copy(source, part) || !durable::syncFile(part)) {
      QFile::remove(part);
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + destination);
    }
    QFile::remove(source);
  }
  if (!renamed(part, destination)) {
    QFile::remove(part);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + destination);
  }
}

void DeliverToFolder() {
  const ExportRunState &s = run();
  const QString folder = s.DestinationFolder;
  const QString exportName = s.gExportFileBaseName + s.gExportFileExtension;
  const QString triggerName = s.gExportTriggerFileName + s.gExportTriggerFileExtension;
  const QString finalExport = folder + exportName;
  const QString finalTrigger = folder + triggerName;
  const bool overwrite = s.gExportFileExistsAction == feOverwrite;
  const bool triggerInTheWay =
      !s.gExportTempTriggerFile.isEmpty() && QFileInfo::exists(finalTrigger);
  const bool exportInTheWay = QFileInfo::exists(finalExport);
  if (triggerInTheWay) {
    if (s.gExportFileExistsAction == feAbort) {
      log(QStringLiteral("Aborting Export: The trigger file ") + quoted(triggerName) +
              QStringLiteral(" already exists in ") + quoted(folder),
          1);
      throw KnownFailure{};
    }
    if (overwrite) {
      log(QStringLiteral("The trigger file ") + quoted(triggerName) +
              QStringLiteral(" already exists in ") + quoted(folder),
          2);
    }
  }
  if (exportInTheWay) {
    if (s.gExportFileExistsAction == feAbort) {
      log(QStringLiteral("Aborting Export: The export file ") + quoted(exportName) +
              QStringLiteral(" already exists in ") + quoted(folder),
          1);
      throw KnownFailure{};
    }
    if (overwrite) {
      log(QStringLiteral("The export file ") + quoted(exportName) +
              QStringLiteral(" already exists in ") + quoted(folder),
          2);
    }
  }
  // The room is checked before anything old goes: a full drive keeps the
  // old files. The new file needs its whole size beside the old one.
  const qint64 size = QFileInfo(s.gExportTempFile).size();
  const qint64 available = QStorageInfo(folder).bytesAvailable();
  if (!(available > size)) {
    fail(QStringLiteral("Critical Error: Not enough room on disk (File size is ") +
         mod35General::FormatByteSize(double(size)) + QStringLiteral(") (Disk space is ") +
         mod35General::FormatByteSize(double(qMax<qint64>(available, 0))) + QStringLiteral(")"));
  }
  // An old trigger file must not announce the new export before it is there.
  if (triggerInTheWay && overwrite) {
    log(QStringLiteral("Deleting file ") + quoted(finalTrigger), 2);
    if (!QFile::remove(finalTrigger)) {
      throw rt::RuntimeError(70, QStringLiteral("Permission denied: ") + finalTrigger);
    }
  }
  log(QStringLiteral("Moving export file ") + quoted(QFileInfo(s.gExportTempFile).fileName()) +
          QStringLiteral(" to ") + quoted(folder),
      2);
  moveInto(s.gExportTempFile, finalExport, overwrite);
  if (!s.gExportTempTriggerFile.isEmpty()) {
    // The data file is delivered: its trigger file is the rest that goes too.
    mdrapp::ShopHealth::instance().noteDelivered();
    log(QStringLiteral("Moving trigger file ") +
            quoted(QFileInfo(s.gExportTempTriggerFile).fileName()) + QStringLiteral(" to ") +
            quoted(folder),
        2);
    moveInto(s.gExportTempTriggerFile, finalTrigger, false);
  } else if (!s.gExportTriggerFileExtension.isEmpty()) {
    const QString triggered = s.gExportFileBaseName + s.gExportTriggerFileExtension;
    log(QStringLiteral("Renaming export file ") + quoted(exportName) +
            QStringLiteral(" to trigger file ") + quoted(triggered),
        2);
    if (QFileInfo::exists(folder + triggered) || !renamed(finalExport, folder + triggered)) {
      throw rt::RuntimeError(58, QStringLiteral("File already exists: ") + folder + triggered);
    }
  }
}

// A delivery did not go all the way (`why`, its failure's line): a run a
// fault cuts off after its data file went is then not finished as
// completed (see ShopHealth::noteDeliveryFailed).
void noteDeliveryFailed(const QString &what, const QString &why) {
  mdrapp::ShopHealth::instance().noteDeliveryFailed(
      QStringLiteral("its ") + what + QStringLiteral(" failed") +
      (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
}

void DeliverToFTPFolder() {
  QString failure;
  if (!UploadExportFileFTP(run().ExpKey, &failure)) {
    noteDeliveryFailed(QStringLiteral("upload to the FTP server"), failure);
    throw KnownFailure{};
  }
}

// The three recipient lists as the log line shows them.
QString recipientDescription(const ExportRunState &s) {
  QString d;
  if (!s.EmailTo.isEmpty()) {
    d += QStringLiteral("; To: ") + s.EmailTo;
  }
  if (!s.EmailCC.isEmpty()) {
    d += QStringLiteral("; CC: ") + s.EmailCC;
  }
  if (!s.EmailBCC.isEmpty()) {
    d += QStringLiteral("; BCC: ") + s.EmailBCC;
  }
  return d.mid(2);
}

QStringList recipients(const QString &list) {
  return list.split(QLatin1Char(';'));
}

void DeliverByEmail() {
  const ExportRunState &s = run();
  messagequeue::ProcessMail mail;
  mail.to = recipients(s.EmailTo);
  mail.cc = recipients(s.EmailCC);
  mail.bcc = recipients(s.EmailBCC);
  mail.subject = s.EmailSubject;
  mail.body = s.EmailBody;
  mail.attachments << s.gExportTempFile;
  const auto sending = [&s] {
    log(QStringLiteral("Sending export file ") + QFileInfo(s.gExportTempFile).fileName() +
            QStringLiteral(" via e-mail ") + recipientDescription(s),
        2);
  };
  if (gEmailMethod == 1) {
    log(QStringLiteral("Connecting to MAPI account ") + gEmailMAPIProfile, 2);
    try {
      // No recipient left that can be resolved: the file stays.
      if (!messagequeue::SendProcessMailMapi(gEmailMAPIProfile, mail, sending)) {
        throw KnownFailure{true};
      }
    } catch (const mdr::mail::MapiError &e) {
      throw rt::RuntimeError(e.number(), e.description());
    }
  } else if (gEmailMethod >= 2 && gEmailMethod <= 4) {
    log(QStringLiteral("Connecting to SMTP server ") + gEmailSMTPServers, 2);
    // A failure, or a server that asked to try again later, has its lines:
    // the run ends, to be tried again as a failed one is.
    if (messagequeue::SendProcessMailSmtp(messagequeue::EmailChannelSmtpSettings(), mail, sending,
                                          QStringLiteral("The export file")) !=
        messagequeue::ProcessMailSent::Sent) {
      throw KnownFailure{};
    }
  } else {
    // Nothing can be sent: the file is kept for the user, and the running
    // number stays for the next run.
    log(QStringLiteral("Critical Error: No e-mail method is set up: the export file ") +
            quoted(s.gExportTempFile) + QStringLiteral(" was not sent and is kept"),
        0, mod35Scheduler::LogCriticalError);
    throw KnownFailure{true};
  }
}

// The running number of the file's name: stored as taken before the file
// goes out under it, so that a database that fails after the delivery (the
// runner then ends the run as completed) cannot hand it to the next run,
// which would write over the file delivered; given back by a run that fails
// on its own account, for its retry.
struct FileNumber {
  bool taken = false;
  bool delivered = false;
};

FileNumber &fileNumber() {
  static FileNumber number;
  return number;
}

void takeFileNumber() {
  const ExportRunState &s = run();
  if (s.FileNumberModulus == 0) {
    return;
  }
  try {
    mod35Scheduler::WriteExportOption(
        s.ExpKey, QStringLiteral("ExportNextFileNumber"),
        rt::Variant(xs::NextFileNumber(s.ExportNextFileNumber, s.FileNumberModulus)));
  } catch (...) {
    if (mdrapp::ShopHealth::instance().faulted()) {
      throw KnownFailure{}; // nothing has gone yet: the retry delivers it
    }
    throw;
  }
  fileNumber().taken = true;
}

// When the database refuses this too, the number is skipped: a gap in the
// names, never a file written over.
void giveFileNumberBack() {
  const ExportRunState &s = run();
  if (!fileNumber().taken ||
      (fileNumber().delivered && mdrapp::ShopHealth::instance().faulted())) {
    return;
  }
  try {
    mod35Scheduler::WriteExportOption(s.ExpKey, QStringLiteral("ExportNextFileNumber"),
                                      rt::Variant(s.ExportNextFileNumber));
    fileNumber().taken = false;
  } catch (...) {
  }
}

void DeliverExportFile() {
  ExportRunState &s = run();
  // What is delivered cannot be called back: a shop database that fails
  // before the delivery stops the run here, untouched, for the runner to
  // retry once the database is back (see ShopHealth::mayDeliver).
  if (!mdrapp::ShopHealth::instance().mayDeliver()) {
    throw KnownFailure{};
  }
  takeFileNumber();
  CreateTriggerFile();
  gProgressStarted = false;
  gProgressCaption = QStringLiteral("Delivering Exported Data...");
  status(gProgressCaption);
  switch (s.DestinationType) {
  case edFolder:
    try {
      DeliverToFolder();
    } catch (const rt::RuntimeError &e) {
      noteDeliveryFailed(QStringLiteral("delivery to the folder ") + quoted(s.DestinationFolder),
                         QStringLiteral("Critical Error: ") + e.description());
      throw;
    }
    break;
  case edFTPFolder:
    DeliverToFTPFolder();
    break;
  case edEmail:
    DeliverByEmail();
    break;
  default:
    // Nothing would be delivered while the run reported success.
    fail(QStringLiteral("Critical Error: The destination type %1 of this export is not one of 0 "
                        "to 2")
             .arg(s.DestinationType));
  }
  fileNumber().delivered = true;
  mdrapp::ShopHealth::instance().noteDelivered();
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

// ------------------------------------------------------------ log exports

// The extension of a log export by its file type; empty for a type without.
QString logExtension(int fileType) {
  switch (fileType) {
  case 0:
    return QStringLiteral("csv");
  case 1:
  case 6:
    return QStringLiteral("txt");
  case 3:
    return QStringLiteral("xls");
  case 4:
    return QStringLiteral("xlsb");
  case 5:
    return QStringLiteral("xlsx");
  case 7:
    return QStringLiteral("xml");
  case 12:
    return QStringLiteral("tab");
  case 13:
    return QStringLiteral("ssv");
  case 14:
    return QStringLiteral("tsv");
  default:
    return QString();
  }
}

QString logProcessFilter(int logProcessID) {
  return logProcessID == -1 ? QString()
                            : QStringLiteral("WHERE LogIUQID=") + QString::number(logProcessID);
}

void SetLogExportValues(int logProcessID, int logFileType, const QString &logFolder) {
  ExportRunState &s = run();
  const bool toSupport = s.ExpKey == -2;
  const QString stamp = rt::Format(rt::Variant::fromDate(mod35General::GetServerNow()),
                                   QStringLiteral("yyyymmddhhnnss"));
  s.gExportFileBaseName = stamp + QStringLiteral("_MDRVavarazoRozezuvLog");
  if (toSupport) {
    s.DestinationType = edEmail;
    s.EmailTo = makeraddresses::SupportEmail();
    s.EmailSubject = QStringLiteral("MDR Vavarazo Rozezuv Log File");
    s.gExportFileType = 13;
    // Semicolon-separated text under the semicolon type's own extension.
    s.gExportFileExtension = QStringLiteral(".ssv");
    s.ExportFileCompression = 1;
    s.ZipFilePath = s.gExportTempFolder + s.gExportFileBaseName + QStringLiteral(".zip");
  } else {
    s.DestinationType = edFolder;
    s.DestinationFolder = folderWithSeparator(logFolder);
    s.gExportFileType = logFileType;
    const QString extension = logExtension(logFileType);
    s.gExportFileExtension = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
  }
  s.gExportTempFile = s.gExportTempFolder + s.gExportFileBaseName + s.gExportFileExtension;
  s.gExportFileExistsAction = feOverwrite;
  s.gExportFieldEOL = QStringLiteral("\r");
  s.ExportDataQuery =
      QStringLiteral("SELECT LogKey,LogIUQID AS ProcessID,LogDateTime,") +
      mod35General::SQLChoose(QStringLiteral("LogErrType"),
                              QStringLiteral("'General'|'Warning'|'Data Error'|'Critical Error'")) +
      QStringLiteral(" AS LogType,LogErrNo AS ErrNo,LogMessage AS Message,LogDetails AS Details ") +
      QStringLiteral("FROM VavarazoRozezuvLog ") +
      (logProcessID == -1 ? QString() : logProcessFilter(logProcessID) + QLatin1Char(' ')) +
      QStringLiteral("ORDER BY LogKey");
}

void CountLogRecords(int logProcessID) {
  ExportRunState &s = run();
  const QString sql = QStringLiteral("SELECT COUNT(*) AS Total ") +
                      QStringLiteral("FROM VavarazoRozezuvLog ") + gNoLockHint +
                      logProcessFilter(logProcessID);
  ado::Recordset rs = lookUp(sql);
  s.gExportRecordCount = rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

bool exportRun(int logProcessID, int logFileType, const QString &logFolder) {
  ExportRunState &s = run();
  const bool logMode = s.ExpKey == -1 || s.ExpKey == -2;
  if (!TriggerCheck()) {
    return true;
  }
  log(QStringLiteral("Determining configured export options"), 2);
  s.gExportTempFolder = gMDRFileFolders().TempExport();
  QDir().mkpath(s.gExportTempFolder);
  removeWorkFilesOfKilledRuns();
  if (logMode) {
    SetLogExportValues(logProcessID, logFileType, logFolder);
  } else {
    ReadExportOptions();
    ReadExportScripts();
  }
  xs::ParseScriptMisc(s.ScriptMisc, s, decrypt);
  if (s.DestinationType == edFolder) {
    CheckDestinationFolder();
  }
  ReadQueryParameters();
  AssembleDataQuery();
  RunExportQueries(s.ScriptPreExportQueries, true);
  s.SkippedAsEmpty = !OpenExportData();
  if (logMode) {
    CountLogRecords(logProcessID);
  }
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
    DeleteTriggerMail();
    return true;
  }
  CompressExportFile();
  DeliverExportFile();
  deleteTemporaryFiles();
  DeleteTriggerMail();
  return true;
}

} // namespace

bool ProcessScheduledExport(int expKey, int logProcessID, int logFileType,
                            const QString &logFolder) {
  ExportRunState &s = run();
  s.clear();
  s.ExpKey = expKey;
  fileNumber() = FileNumber();
  bool keepFiles = false;
  try {
    return exportRun(logProcessID, logFileType, logFolder);
  } catch (const processstop::Stopped &) {
    log(QStringLiteral("The export stops here as the program ends; the next run writes it "
                       "again"),
        1);
    processstop::noteStoppedEarly();
  } catch (const KnownFailure &f) {
    keepFiles = f.keepFiles;
  } catch (const rt::RuntimeError &e) {
    log(QStringLiteral("Critical Error: ") + e.description(), 0, mod35Scheduler::LogCriticalError,
        e.number(), s.LastSQL);
  } catch (const std::exception &e) {
    log(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 0,
        mod35Scheduler::LogCriticalError, 0, s.LastSQL);
  }
  releaseRecordset();
  giveFileNumberBack();
  if (!keepFiles) {
    deleteTemporaryFiles();
  }
  return false;
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptExport, [](const mdrapp::ProcessRun &row) {
    // The queue runner runs it again while it leaves gExportRunAgain set.
    return ProcessScheduledExport(row.processKey, -1, 0, QString());
  });
  mdrapp::templateDefinitionCompleters()[mdrapp::ptExport] =
      exportcatalogue::CompleteExportTemplateRow;
}

} // namespace mod35ScheduledExports
