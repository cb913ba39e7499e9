#pragma once
// A scheduled report as its setup dialog edits it, free of windows: the
// destinations, the output file, the scripts and the schedule, the checks of
// a save (each naming its page, sub-page and control), the ordered option
// writes that are the stored form the run reads, the save itself in one
// transaction, the browse list's query and the Disable command.
#include "setupkit/OptionAccess.h"
#include "setupkit/ScheduleModel.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace printers {
struct PrinterListing;
}
namespace setupkit {
struct FtpTestInput;
class ProcessDialogSession;
} // namespace setupkit

namespace reportsetup {

// Pages of tabReports and of tabDestination.
enum : int {
  pgBrowse = 0,
  pgReportName = 1,
  pgTrigger = 2,
  pgDestination = 3,
  pgStandardOptions = 4,
  pgCustomOptions = 5,
  pgScripts = 6,
  pgError = 7,
};
enum : int { dpPrinter = 0, dpEmail = 1, dpFax = 2, dpDisk = 3, dpFTP = 4 };

struct ReportDestinations {
  int printerWhen = 0;    // ReportDeliveryWhenCode, the list position (-1 none)
  int printerSpecial = 0; // ReportSpecialDestinationCode, the item data
  QString printer = QStringLiteral("Windows Default Printer");
  int printerCopies = 1;
  int emailWhen = 0;
  int emailSpecial = 0;
  QString emailTo, emailCC, emailBCC, emailSubject, emailBody;
  int faxWhen = 0;
  int faxSpecial = 0;
  QString faxTo, faxBody;
  bool disk = false;
  QString diskFolder;
  bool ftp = false;
  QString ftpServer, ftpUserId, ftpFolder;
  // The password box's text and, behind the 30 asterisks, the stored value.
  QString ftpPasswordText, ftpPasswordTag;

  // A "When" list counts as on unless it is at "Never" (nothing selected is on).
  static bool on(int when) { return when != 0; }
  // The e-mail, folder or FTP destination makes a report file.
  bool fileDestination() const { return on(emailWhen) || disk || ftp; }
  // The destination of a sub-page is on (its green mark).
  bool subPageOn(int subPage) const;
  // Test FTP can run: server, user ID and password hold more than spaces.
  bool ftpTestEnabled() const;
};

struct ReportFileOptions {
  QString fileName;
  int nextFileNumber = 1;
  int existsAction = 0; // FileExistsActionCode, the item data
  int compression = -1; // FileCompressionCode, the list position (-1 none)
  QString zipPasswordText, zipPasswordTag;
};

struct ReportScripts {
  QString prePrint, postPrint, customOptions, filterParameters, misc;
};

struct ScheduledReportSettings {
  // The edit: a new report has no keys yet.
  bool newReport = true;
  int rptKey = 0;
  int iuqid = 0;
  int savedStatus = 0; // IUQStatus when the edit of an existing report began
  // The chosen report definition.
  int rptExternalKey = 0;
  QString rptName;
  QString reportFileNameRPT;
  QString reportName; // the definition's display name (Report Name box)

  QString description;
  bool enabled = true;
  setupkit::ScheduleSettings schedule;
  ReportDestinations destinations;
  ReportFileOptions file;
  ReportScripts scripts;
};

// The stored value of a password box: the stored value unchanged behind the
// 30 asterisks, else the typed text trimmed and encrypted.
QString passwordForSave(const QString &text, const QString &tag);
// The box trimmed of spaces only (tabs and line breaks stay).
QString trimmedSpaces(const QString &text);

// --- The output file name (the Standard Options page).
// The running-number pattern the name holds, widest first: its digits (6 to
// 2), 0 with none.
int counterDigits(const QString &fileName);
struct CounterBox {
  bool enabled;
  int digits;
  int maximum;
  int value;
};
// How the number box shows a number for a name: 6 and 5 and 4 digits keep
// the number (above the box's largest value too), 3 and 2 keep its last
// digits; with no pattern the box is disabled with six digits.
CounterBox counterBox(const QString &fileName, int number);
// The check when the name box is left: invalid characters removed, only the
// widest counter pattern kept, {yymmdd} beside {yyyymmdd} and {hhmm} beside
// {hhmmss} removed.
QString cleanFileName(const QString &fileName);
// The file-exists list for the destinations: entries (text, item data) and
// whether it is enabled; empty when no file destination is on (the list keeps
// what it holds and the page is disabled).
struct FileExistsList {
  QList<QPair<QString, int>> entries;
  bool enabled = false;
  int selected = 0; // row to select
};
std::optional<FileExistsList> fileExistsList(const ReportDestinations &d, int currentItemData);
// The zip password box after a compression choice: text, plain or starred,
// enabled, tag.
struct ZipPasswordBox {
  QString text;
  bool masked;
  bool enabled;
  QString tag;
};
ZipPasswordBox zipPasswordBox(int compression, const ZipPasswordBox &before);
extern const QString kNotApplicable;

// --- The destinations page.
// The entries of a "Special" list (text, item data): "None", and the
// per-customer entry when the custom options record "CUSTOMER".
QList<QPair<QString, int>> specialEntries(bool perCustomer);
// The printer list: "Windows Default Printer", then the installed printers
// that are not fax printers (neither name nor port holds "FAX" in any case),
// sorted without regard to case.
QStringList reportPrinterList(const QList<printers::PrinterListing> &installed);
// Test FTP's input from the FTP boxes: the server as the run reads it (a
// ":port" after the host), the stored password behind the 30 asterisks,
// else the typed one trimmed; the local test file goes to localFolder.
setupkit::FtpTestInput ftpTestInput(const ReportDestinations &d, const QString &localFolder);
// The local folder of Test FTP's file: "Web" in the data folder, whether or
// not the data folder ends in a separator.
QString ftpTestFolder(const QString &dataFolder);
// The tab caption: two spaces before the trimmed caption while the sub-page
// is enabled (room for its mark), the trimmed caption otherwise.
QString markedCaption(const QString &caption, bool enabled);

// --- Checks and writes.
struct ReportCheckFailure {
  int page;
  int subPage; // of tabDestination, -1 for none
  QString control;
  QString message;
};
// The description is taken by another scheduled report.
bool descriptionInUse(const QString &description, bool newReport, int rptKey);
// The first failing check of a save, in their order; trims the boxes it
// looks at as the checks leave them (description, POP3 and destination texts,
// the file name).
std::optional<ReportCheckFailure> check(ScheduledReportSettings &s);

// The key table in its order up to the scripts (the custom options follow,
// then errorWrites).
QList<setupkit::OptionWrite> settingsWrites(const ScheduledReportSettings &s);
QList<setupkit::OptionWrite> errorWrites(const ScheduledReportSettings &s);

// The settings of a report as its stored keys hold them, read from the
// store the run reads (every key of the key table, each with the value a
// report without that row runs with); the report's own row, keys and queue
// status are the caller's. The scripts are the stored ones.
ScheduledReportSettings loadStored(const setupkit::OptionAccess &store);

// Edit of an existing report: takes the "IR" lock on it, marks its queue row
// as being configured (status 3) while it is still at rest, and reads its
// row and stored settings into *edit (newReport clear, keys, description,
// enabled as the row was, savedStatus). On any other outcome nothing is
// changed and the lock is not held.
enum class EditResult { Opened, Locked, NotAtRest, Gone };
EditResult openReport(int rptKey, int iuqid,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session,
                      ScheduledReportSettings *edit);
QString lockedMessage();

// Save: the ScheduledReports row, every key (the custom options through
// customOptions, between the scripts and the error keys), the queue row with
// its status and next run time, and the log line, in one transaction on the
// shop connection. An existing report is saved through its edit session
// (the status it had when the edit began decides, and the session ends);
// one whose row or queue row went meanwhile writes nothing. After a failure
// the session stays open, so that Cancel still puts the status back.
struct SaveResult {
  bool ok = false;
  QString error; // the message when it failed
  int rptKey = 0;
  int iuqid = 0;
  int status = 0;
};
SaveResult save(ScheduledReportSettings &s, setupkit::ProcessDialogSession *session,
                const std::function<void(const setupkit::OptionAccess &)> &customOptions = {});

// Delete, in one transaction: the report's queue row with its log lines (only
// while it is disabled, paused or waiting), its ScheduledReports row and its
// options and memos. False, and nothing deleted, otherwise.
bool deleteReport(int rptKey, int iuqid);

// --- The browse list.
QString browseQuery();
QString statusCaption(int status);
// The Status cell's background (invalid: the grid's normal style).
QColor statusColour(int status);
struct BrowseButtons {
  bool change; // false: leave the buttons as they are
  bool edit, disable, remove;
  bool editDefault; // else Close is the default button
};
BrowseButtons browseButtons(const rt::Variant &status);
// Disable: a paused or waiting row becomes disabled, in one guarded update
// (a row the runner started meanwhile keeps its status); true when it
// changed, and then the "Disabling Process: " line is written.
bool disableReport(int iuqid, const QString &description);

} // namespace reportsetup
