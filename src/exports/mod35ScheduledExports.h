#pragma once
// The scheduled export (process type 8): one run from the trigger check to
// the delivery of the file, through the phases that share the export run
// state (exports/ExportRunState.h), with one error exit: a failed run logs
// why, removes its temporary files, keeps the running file number and
// answers false.

#include "exports/ExportRunState.h"

#include <QString>
#include <functional>

namespace mdrapp {
class ProcessRunnerTable;
}

namespace mod35ScheduledExports {

// ExportDestinationCode
enum ExportDestinationCode : int { edFolder = 0, edFTPFolder = 1, edEmail = 2 };
// FileExistsActionCode
enum FileExistsActionCode : int { feAbort = 1, feOverwrite = 2 };

// expKey: the ScheduledExports key; -1 and -2 are the process-log exports
// (to a folder, to support), which take logProcessID, logFileType and
// logFolder.
bool ProcessScheduledExport(int expKey, int logProcessID, int logFileType,
                            const QString &logFolder);

// The custom-option placeholders of a text replaced by the export's values
// as SQL literals of the open database.
QString ExpandExportPlaceholders(int expKey, const QString &text);

// Delivers the run's file (and its trigger file) to the export's FTP folder:
// each file is sent under a temporary name and takes its own once it is
// there in full. The data file under its own name is the run's delivery
// (ShopHealth::noteDelivered): its trigger file follows it whatever the
// shop does. True when everything was delivered; a failure is logged here,
// and its line put into `failure` (when given).
bool UploadExportFileFTP(int expKey, QString *failure = nullptr);

// --- Writers. A writer takes no arguments: it reads the run state, writes
// gExportTempFile and answers true when the file is written (or raises).
using ExportWriter = std::function<bool()>;
void RegisterExportWriter(int fileType, ExportWriter writer);
void UnregisterExportWriter(int fileType);
// The writer of a file type; null when the type has none.
const ExportWriter *FindExportWriter(int fileType);

// The writers by file type: comma (0, 1), semicolon (13) and tab (6, 12, 14)
// separated values, field delimited (2), fixed width (9) and XML (7).
bool WriteCommaSeparatedFile();
bool WriteFieldDelimitedFile();
bool WriteSemicolonSeparatedFile();
bool WriteTabSeparatedFile();
bool WriteFixedWidthFile();
bool WriteXMLFile();
// Excel workbooks: .xlsx (file type 5); the older formats are refused.
bool WriteExcelFile();

// Puts the run into the queue runner's table under process type 8 (the
// runner runs it again while a run succeeds and leaves gExportRunAgain set).
// Also makes the opener complete the template row of type 8 from the export
// definition catalogue.
void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table);

} // namespace mod35ScheduledExports
