#pragma once
// The scheduled report process (type 6): one run reads the report's options,
// names its report file, collects the per-customer address lists, runs the
// pre-print script, prints, writes the report file, delivers it to the disk
// folder, runs the post-print script, advances the counter and cleans up.
// A failure goes to the run's one error exit, which writes one critical
// line, deletes the run's files and returns false.
#include <QString>
#include <QStringList>
#include <functional>

namespace mdrapp {
class ProcessRunnerTable;
}
namespace mdr::net {
class FtpControl;
class FtpPassingFiles;
} // namespace mdr::net

// The report file of the last run (kept between runs; every run sets them
// afresh): name without folder and extension, extension with its dot, the
// file in the temporary folder, and the FileExistsActionCode of the disk and
// FTP deliveries. gReportRunAgain is in app/AppGlobals.h.
extern QString gReportFileName;
extern QString gReportFileExtension;
extern QString gReportFilePath;
extern int gReportFileExistsAction;

namespace mod35ScheduledReports {

// ReportDeliveryWhenCode, ReportSpecialDestinationCode, FileExistsActionCode.
enum : int { rdwNever = 0, rdwWhenNoOther = 1, rdwAlways = 2 };
enum : int { rsdNone = 0, rsdEachCustomer = 5 };
enum : int { feaNotApplicable = 0, feaAbort = 1, feaOverwrite = 2 };

// The run of the report with that key; the other parameters are not used.
bool ProcessScheduledReport(int reportKey, int unused1 = -1, int unused2 = 0,
                            const QString &unused3 = QString());

// The statement with its placeholders written as SQL of the open database
// (mode 0). Raises on a placeholder without its closing brace or a failed
// look-up.
QString ExpandReportPlaceholders(int reportKey, const QString &statement, int mode = 0);

// The queue's template row of type 6 (status 0) gets its ScheduledReports
// row from the catalogue's first core definition, is disabled and named.
void CompleteReportTemplateRow();

// Registers type 6 with the queue runner and the template row completion
// with the database opener.
void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table);

// The report's FTP destination as the shop holds it: the server, the
// log-in, the folder (with "/" between names and at the end) and the
// record of passing files. A run reads it while the shop answers, before
// its first delivery, so that its upload does not need the shop.
struct ReportFtpDestination {
  QString server, user, password, folder;
  QString passingRecord;
};
ReportFtpDestination ReadReportFtpDestination(int reportKey);
// The FTP delivery of the run's report file (gReportFilePath, named
// gReportFileName + gReportFileExtension on the server) with the report's
// server settings; true when it was sent and the connection closed. What
// went wrong is in the process log, and in `failure` (when given) too.
bool UploadReportFileFTP(int reportKey);
bool UploadReportFileFTP(int reportKey, const ReportFtpDestination &destination,
                         QString *failure = nullptr);
// One send into the current remote folder under a passing name, then the
// rename (replacing the file of that name when replaceExisting); a failure
// of the transfer itself is tried again after a pause, reconnecting to
// `folder` when the connection broke. Each passing name is written down in
// `record` (when given) while its file may be on the server. The last
// failure is raised (mdr::net::FtpError).
void FTPSendFile(const QString &localPath, const QString &remoteName, bool replaceExisting,
                 const QString &folder, mdr::net::FtpPassingFiles *record = nullptr);
// The program's one FTP control (its progress and session lines go to the
// status bar and the log); without one the deliveries use a control of
// their own.
void SetFTPControl(mdr::net::FtpControl *ftp);

// The drive of a folder as the disk checks name it: "//server/share" of a
// network path, the mount point holding a local absolute path, empty for
// a path without either.
QString DriveNameOf(const QString &folder);

// The bytes available to this user on the file system of a folder; tests
// may put their own reading in place (an empty function restores the real one).
void setAvailableSpaceReader(std::function<qint64(const QString &folder)> reader);

// Called with each per-customer report file once it is written (customer
// number, path), before any delivery; the file is deleted at the end of the
// run. For the tests.
void setCustomerReportObserver(
    std::function<void(const QString &custNo, const QString &path)> observer);

} // namespace mod35ScheduledReports
