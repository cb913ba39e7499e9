#pragma once
// The scheduled imports (process type 7): one run of a scheduled import,
// from its trigger through collecting its sources into the data-source list,
// converting each source into an intermediate import file and matching the
// kind's fields to its columns, to the importer of the kind.
//
// The data-source list outlives the run and the program (see
// ImportDataSources.h): entries that a run could not import stay in it and
// are imported first by the next run of the import that collected them; a
// run of another import leaves them alone and does not count its runs as
// their attempts. A source that keeps failing does not block the others:
// each entry's attempts are counted, and after kMaximumAttempts its file is
// moved to the error folder with a critical line. A file leaves its source folder only once it is
// safely in the work folder, and a source file is deleted only after its importer returned.

#include "imports/ImportDataSources.h"
#include "imports/ImportKinds.h"

#include <QString>
#include <functional>

namespace mdrapp {
class ProcessRunnerTable;
}
namespace mdr::net {
class FtpControl;
}

namespace mod35ScheduledImports {

// TriggerKind
enum TriggerKind : int { tkCalendarPeriod = 0, tkEveryXMinutes = 1, tkPOP3Check = 2 };
// DataSourceType
enum DataSourceType : int { dsDiskFolder = 0, dsFTP = 1, dsPOP3 = 2, dsSQLTable = 4 };
// ImportFileType
enum ImportFileType : int {
  iftCommaCsv = 0,
  iftCommaTxt = 1,
  iftFieldDelimited = 2,
  iftExcelXls = 3,
  iftExcelXlsb = 4,
  iftExcelXlsx = 5,
  iftTabTxt = 6,
  iftXML = 7,
  iftNone = 8,
  iftFixedWidth = 9,
  iftJSON = 10,
  iftAccess = 11,
  iftTabTab = 12,
  iftTabTsv = 13
};

// Imports of one entry that may start before its file goes to the error folder.
constexpr int kMaximumAttempts = 3;

// Runs the scheduled import ImpKey once. True when every source in the
// data-source list was imported (also when there was none); false after a
// critical error, which has been logged.
bool ProcessScheduledImport(int ImpKey);

// The 18-digit stamp in front of every file the run creates: the server's
// time as yyyymmddhhnnss and a counter of four digits that wraps at 10000.
QString UniqueFileStamp();

// The run state that importers and later phases read and write.
QString DataSourceLabel();
void ClearDataSourceLabel();
QString LastSQL();
void SetLastSQL(const QString &sql);
// The catalogue loaded last (by the importer table's loader of the kind).
const ImportFieldCatalogue &CurrentFieldCatalogue();
int CurrentImportType();

// The sources waiting in the data-source list (read from its file on first use).
QList<importsources::DataSourceEntry> PendingDataSources();
// Forgets the list in memory, so the next use reads its file again as a
// program that has just started does (tests).
void ForgetDataSourcesForTests();
// The file that holds the data-source list, and the folder that receives
// files that could not be imported.
QString DataSourceListFile();
QString ErrorFolder();

// The FTP control that FTP folder sources use (the program's own, with its
// proxy settings); without one the run uses a control of its own.
void SetFTPControl(mdr::net::FtpControl *ftp);
// Receives RemoteName from the FTP control's current folder into LocalPath,
// trying again a few times after the errors that a busy control raises.
void DownloadFTPFile(const QString &RemoteName, const QString &LocalPath);
// The most an unzipped entry may expand to (a few gigabytes unless set).
void SetUnzipLimitForTests(qint64 bytes);
// Appends a collected source and stores the list at once.
void AppendDataSource(const importsources::DataSourceEntry &entry);

// Observes the run's steps with the entry's source path (or name); for the
// tests that stop a program there. A file of a local or FTP folder:
// "moving" (claimed), "moved" (copied or downloaded), "kept" (whole in the
// shop), "removed" (gone at its source); an archive: "unzipped", "unzip
// kept", "unzip queued"; an e-mail message: "mail recorded" (claimed),
// "mail queued" (its sources kept), "mail taken" (listed); every source:
// "converted", "importing".
void SetStepObserver(std::function<void(const QString &step, const QString &path)> observer);

// The file-name pattern match of every import source: both texts upper
// case, the pattern matching the whole text ("?", "*", "#", [list], [!list]).
bool MatchesFilePattern(const QString &text, const QString &pattern);

// Puts the run into the queue runner's table under process type 7.
void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table);

} // namespace mod35ScheduledImports
