/*
 * Carries the settings of a scheduled report between the shop database and the dialog that edits
 * them. openReport locks the report and loads its row and stored options into one
 * ScheduledReportSettings, and small helpers work out what the dialog's boxes show. check must
 * come before save: it trims the edited values in place and tests them, while save writes what it
 * is given. save puts the report row, the options and the queue row into one transaction. A stored
 * password stays in its encrypted form in a tag, with a placeholder as the text of the box.
 */
#include "reports/ScheduledReportSettings.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/mod35General.h"
#include "platform/printers/PrinterProvider.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ProcessList.h"

#include <QDir>
#include <algorithm>
#include <stdexcept>

using setupkit::OptionWrite;

namespace reportsetup {

// Both a shown text and a marker: zipPasswordBox and settingsWrites compare the zip password's
// text with it to tell that no password applies.
const QString kNotApplicable = QStringLiteral("Not Applicable");

namespace {

// The longest comes first, and the index gives the digits as 6 minus index. counterDigits and
// cleanFileName both rely on this order.
const char *const kCounters[] = {"{######}", "{#####}", "{####}", "{###}", "{##}"};

OptionWrite opt(const QString &key, const rt::Variant &value) {
  return {key, value, false};
}
// The flag at the end is what tells a memo from an option in the list of writes.
OptionWrite memo(const QString &key, const QString &text) {
  return {key, text, true};
}

} // namespace

// Takes off blanks only. Tabs and line breaks at the ends stay, which QString::trimmed would
// remove; this matters for memos and scripts.
QString trimmedSpaces(const QString &text) {
  int b = 0, e = int(text.size());
  while (b < e && text.at(b) == QLatin1Char(' ')) {
    ++b;
  }
  while (e > b && text.at(e - 1) == QLatin1Char(' ')) {
    --e;
  }
  return text.mid(b, e - b);
}

// A box still showing the placeholder was not touched, so the tag goes back as it was stored;
// encrypting it again would spoil it. Other text is a new password, trimmed and then encrypted.
QString passwordForSave(const QString &text, const QString &tag) {
  if (text == setupkit::passwordPlaceholder()) {
    return tag;
  }
  return gEncryptionLegacy().EncryptPassword(trimmedSpaces(text));
}

// The printer, e-mail and fax settings hold a number that says when to deliver, so on() judges
// them; disk and FTP are plain switches.
bool ReportDestinations::subPageOn(int subPage) const {
  switch (subPage) {
  case dpPrinter:
    return on(printerWhen);
  case dpEmail:
    return on(emailWhen);
  case dpFax:
    return on(faxWhen);
  case dpDisk:
    return disk;
  case dpFTP:
    return ftp;
  default:
    return false;
  }
}

// A printer is left out when its name or its port speaks of a fax, in upper or lower case. The
// default printer's entry is put in front after the sorting, so it stays first whatever the others
// are called.
QStringList reportPrinterList(const QList<printers::PrinterListing> &installed) {
  QStringList names;
  for (const printers::PrinterListing &p : installed) {
    if (!p.name.contains(QLatin1String("FAX"), Qt::CaseInsensitive) &&
        !p.port.contains(QLatin1String("FAX"), Qt::CaseInsensitive)) {
      names << p.name;
    }
  }
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return QStringList{QStringLiteral("Windows Default Printer")} + names;
}

QString ftpTestFolder(const QString &dataFolder) {
  return QDir(dataFolder).filePath(QStringLiteral("Web"));
}

// Tries the password a save would store: the decrypted tag while the box shows the placeholder,
// otherwise the typed text trimmed as in passwordForSave.
setupkit::FtpTestInput ftpTestInput(const ReportDestinations &d, const QString &localFolder) {
  setupkit::FtpTestInput in;
  setupkit::takeFtpServer(in, d.ftpServer);
  in.userId = d.ftpUserId.trimmed();
  in.password = d.ftpPasswordText == setupkit::passwordPlaceholder()
                    ? gEncryptionLegacy().DecryptPassword(d.ftpPasswordTag)
                    : trimmedSpaces(d.ftpPasswordText);
  in.folder = d.ftpFolder;
  in.localFolder = localFolder;
  return in;
}

// Blanks alone count as empty. The folder is not asked for, so a test without one is possible.
bool ReportDestinations::ftpTestEnabled() const {
  return !ftpServer.trimmed().isEmpty() && !ftpUserId.trimmed().isEmpty() &&
         !ftpPasswordText.trimmed().isEmpty();
}

// The braces belong to the wildcard, so {###} is not found inside {####}. Index 2, {####}, gives 6
// - 2 = 4; a name with several counters gives the longest, and one with none gives 0.
int counterDigits(const QString &fileName) {
  for (int i = 0; i < 5; ++i) {
    if (fileName.contains(QLatin1String(kCounters[i]))) {
      return 6 - i;
    }
  }
  return 0;
}

// The limits follow the counter in the file name: {###} gives 3 digits and a maximum of 999.
// Without a counter the number passes through unchanged with the six-digit limits.
CounterBox counterBox(const QString &fileName, int number) {
  const int digits = counterDigits(fileName);
  if (digits == 0) {
    return {false, 6, 999999, number};
  }
  int maximum = 1;
  for (int i = 0; i < digits; ++i) {
    maximum *= 10;
  }
  // 1234 becomes 234 for {###} and 34 for {##}.
  const int value = digits == 3 ? number % 1000 : digits == 2 ? number % 100 : number;
  return {true, digits, maximum - 1, value};
}

// Keeps one form of each wildcard, the longest: "R{####}{##}" becomes "R{####}". Expand replaces
// only the longest counter in a name, so a shorter one left beside it would stay in the file's
// name as written.
QString cleanFileName(const QString &fileName) {
  QString s = mod35General::StripInvalidFilenameChars(fileName, false);
  // Stops at index 3, as {##} at index 4 has nothing shorter to remove.
  for (int wide = 0; wide < 4; ++wide) {
    if (s.contains(QLatin1String(kCounters[wide]))) {
      for (int narrow = wide + 1; narrow < 5; ++narrow) {
        s.remove(QLatin1String(kCounters[narrow]));
      }
      break;
    }
  }
  if (s.contains(QLatin1String("{yyyymmdd}"))) {
    s.remove(QLatin1String("{yymmdd}"));
  }
  if (s.contains(QLatin1String("{hhmmss}"))) {
    s.remove(QLatin1String("{hhmm}"));
  }
  return s;
}

// Gives no list when the report makes no file. A file that goes neither to a folder nor to FTP
// gets the single entry Not Applicable, since only those two can meet an existing file.
std::optional<FileExistsList> fileExistsList(const ReportDestinations &d, int currentItemData) {
  if (!d.fileDestination()) {
    return std::nullopt;
  }
  FileExistsList list;
  if (d.disk || d.ftp) {
    list.entries = {{QStringLiteral("Abort Export"), 1}, {QStringLiteral("Overwrite File"), 2}};
    list.enabled = true;
  } else {
    list.entries = {{kNotApplicable, 0}};
  }
  // When the current value is not among the entries, as after a change from Not Applicable (0) to
  // the list of 1 and 2, selected keeps its initial value.
  for (int i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].second == currentItemData) {
      list.selected = i;
      break;
    }
  }
  return list;
}

// Works from the box as it was. Compression 0 empties the tag as well as the text, so going from
// there to 1 begins with an empty password; 1 otherwise keeps text and tag. For another value the
// box stays as it is.
ZipPasswordBox zipPasswordBox(int compression, const ZipPasswordBox &before) {
  if (compression == 0) {
    return {kNotApplicable, false, false, QString()};
  }
  if (compression == 1) {
    return {before.text == kNotApplicable ? QString() : before.text, true, true, before.tag};
  }
  return before;
}

QList<QPair<QString, int>> specialEntries(bool perCustomer) {
  QList<QPair<QString, int>> entries{{QStringLiteral("None"), 0}};
  if (perCustomer) {
    entries.append({QStringLiteral("Individually Filtered to Each Customer Account"), 5});
  }
  return entries;
}

// Two leading blanks mark an enabled page. The caption is trimmed first, so marking it again does
// not add more blanks.
QString markedCaption(const QString &caption, bool enabled) {
  const QString bare = caption.trimmed();
  return enabled ? QStringLiteral("  ") + bare : bare;
}

// An existing report is left out of the search by its key, or it would always find its own
// description. A new report has no key yet, so each match counts.
bool descriptionInUse(const QString &description, bool newReport, int rptKey) {
  QString sql = QStringLiteral("SELECT RptKey FROM ScheduledReports ") + gNoLockHint +
                QStringLiteral("WHERE (RptDesc='") + mod35General::QuoteSQLText(description) +
                QStringLiteral("')");
  if (!newReport) {
    sql += QStringLiteral(" AND (RptKey<>") + QString::number(rptKey) + QStringLiteral(")");
  }
  ado::Connection &db = gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
  return !db.OpenReadOnly(sql).Eof();
}

// Gives the first failure found, with the page, sub page and control it belongs to, or nothing
// when the settings may be saved. It changes s as it goes: the trimmed values replace the typed
// ones, so what was tested is what is saved. The order of the tests decides which message the user
// sees first.
std::optional<ReportCheckFailure> check(ScheduledReportSettings &s) {
  // A sub page of -1 means that the page has none to turn to.
  auto fail = [](int page, int sub, const char *control, const QString &first,
                 const QString &second) {
    QString m = first;
    if (!second.isEmpty()) {
      m += QStringLiteral("\r\n") + second;
    }
    return ReportCheckFailure{page, sub, QLatin1String(control), m};
  };
  // Trimmed before the search for duplicates, so that a blank at either end does not make a used
  // description look new.
  s.description = trimmedSpaces(s.description);
  if (s.description.isEmpty()) {
    return fail(pgReportName, -1, "txtReportDesc",
                QStringLiteral("Please enter an Report Description."),
                QStringLiteral("It is a required field."));
  }
  if (descriptionInUse(s.description, s.newReport, s.rptKey)) {
    return fail(pgReportName, -1, "txtReportDesc",
                QStringLiteral("Please enter a unique Report Description."),
                QStringLiteral("This Report description is already in use."));
  }
  // Made on every save that stores the password, enabled or not: a new
  // password the stored form cannot hold is refused rather than stored as
  // another one.
  auto zipPasswordCheck = [&]() -> std::optional<ReportCheckFailure> {
    if (s.destinations.fileDestination() && !setupkit::passwordStorable(s.file.zipPasswordText)) {
      return fail(pgStandardOptions, -1, "txtZipPassword",
                  QStringLiteral("Please enter a different Zip File Password."),
                  setupkit::unstorablePasswordReason());
    }
    return std::nullopt;
  };
  if (!s.enabled) {
    // A disabled report may be saved unfinished: beyond its description only the zip password is
    // tested, as that is stored all the same.
    return zipPasswordCheck();
  }
  setupkit::schedulemodel::trimPop3(s.schedule);
  if (const auto f =
          setupkit::schedulemodel::check(s.schedule, setupkit::ScheduleVariant::reports())) {
    return ReportCheckFailure{pgTrigger, -1, f->control, f->message};
  }
  // The conditions below trim inside themselves, and the && order counts: a field is trimmed and
  // required only when its destination is on and, for e-mail and fax, no special recipient is
  // chosen. Fields passed over stay as typed, and settingsWrites trims those it writes.
  ReportDestinations &d = s.destinations;
  if (ReportDestinations::on(d.emailWhen) && d.emailSpecial == 0 &&
      (d.emailTo = trimmedSpaces(d.emailTo)).isEmpty()) {
    return fail(pgDestination, dpEmail, "txtEmailTo",
                QStringLiteral("Please enter an E-mail To Address."),
                QStringLiteral("It is a required field if the destination is via e-mail."));
  }
  if (ReportDestinations::on(d.faxWhen) && d.faxSpecial == 0 &&
      (d.faxTo = trimmedSpaces(d.faxTo)).isEmpty()) {
    return fail(pgDestination, dpFax, "txtFaxTo", QStringLiteral("Please enter a Fax Number."),
                QStringLiteral("It is a required field if the destination is via fax."));
  }
  if (d.disk && (d.diskFolder = trimmedSpaces(d.diskFolder)).isEmpty()) {
    return fail(
        pgDestination, dpDisk, "txtDiskFolder",
        QStringLiteral("Please enter a Destination Folder."),
        QStringLiteral("It is a required field if the destination is a local network folder."));
  }
  const QString ftpWhy =
      QStringLiteral("It is a required field if the destination is an FTP folder.");
  if (d.ftp && (d.ftpServer = trimmedSpaces(d.ftpServer)).isEmpty()) {
    return fail(pgDestination, dpFTP, "txtFTPServer", QStringLiteral("Please enter an FTP Server."),
                ftpWhy);
  }
  if (d.ftp && (d.ftpUserId = trimmedSpaces(d.ftpUserId)).isEmpty()) {
    return fail(pgDestination, dpFTP, "txtFTPUserID",
                QStringLiteral("Please enter an FTP User ID."), ftpWhy);
  }
  if (d.ftp && (d.ftpPasswordText = trimmedSpaces(d.ftpPasswordText)).isEmpty()) {
    return fail(pgDestination, dpFTP, "txtFTPPassword",
                QStringLiteral("Please enter an FTP Password."), ftpWhy);
  }
  // Asked for e-mail as well as folder and FTP, since the report goes out as a file there too.
  if (d.fileDestination() && (s.file.fileName = trimmedSpaces(s.file.fileName)).isEmpty()) {
    return fail(pgStandardOptions, -1, "txtReportFileName",
                QStringLiteral("Please enter a Report File Name."),
                QStringLiteral("It is a required field if the destination is a local network "
                               "folder, FTP folder, or via e-mail."));
  }
  return zipPasswordCheck();
}

// Lists the writes without doing them; save applies them. A destination that is off contributes
// its switch alone, so this list does not overwrite its stored details, and loadStored reads them
// back whatever the switch says.
QList<OptionWrite> settingsWrites(const ScheduledReportSettings &s) {
  QList<OptionWrite> w{opt(QStringLiteral("ReportFileNameRPT"), s.reportFileNameRPT)};
  w += setupkit::schedulemodel::triggerWrites(s.schedule, setupkit::ScheduleVariant::reports());
  const ReportDestinations &d = s.destinations;
  w << opt(QStringLiteral("DestinationPrinterWhen"), d.printerWhen);
  if (ReportDestinations::on(d.printerWhen)) {
    w << opt(QStringLiteral("DestinationPrinterSpecial"), d.printerSpecial)
      << opt(QStringLiteral("DestinationPrinter"), d.printer)
      << opt(QStringLiteral("DestinationPrinterCopies"), d.printerCopies);
  }
  w << opt(QStringLiteral("DestinationEmailWhen"), d.emailWhen);
  if (ReportDestinations::on(d.emailWhen)) {
    w << opt(QStringLiteral("DestinationEmailToSpecial"), d.emailSpecial)
      << opt(QStringLiteral("DestinationEmailTo"), trimmedSpaces(d.emailTo))
      << opt(QStringLiteral("DestinationEmailCC"), trimmedSpaces(d.emailCC))
      << opt(QStringLiteral("DestinationEmailBCC"), trimmedSpaces(d.emailBCC))
      << memo(QStringLiteral("DestinationEmailSubject"), trimmedSpaces(d.emailSubject))
      << memo(QStringLiteral("DestinationEmailBody"), trimmedSpaces(d.emailBody));
  }
  w << opt(QStringLiteral("DestinationFaxWhen"), d.faxWhen);
  if (ReportDestinations::on(d.faxWhen)) {
    w << opt(QStringLiteral("DestinationFaxToSpecial"), d.faxSpecial)
      << opt(QStringLiteral("DestinationFaxTo"), trimmedSpaces(d.faxTo))
      << memo(QStringLiteral("DestinationFaxBody"), trimmedSpaces(d.faxBody));
  }
  w << opt(QStringLiteral("DestinationDisk"), d.disk);
  if (d.disk) {
    w << opt(QStringLiteral("DestinationDiskFolder"), trimmedSpaces(d.diskFolder));
  }
  w << opt(QStringLiteral("DestinationFTP"), d.ftp);
  if (d.ftp) {
    w << opt(QStringLiteral("DestinationFTPServer"), trimmedSpaces(d.ftpServer))
      << opt(QStringLiteral("DestinationFTPUserID"), trimmedSpaces(d.ftpUserId))
      << opt(QStringLiteral("DestinationFTPPassword"),
             passwordForSave(d.ftpPasswordText, d.ftpPasswordTag))
      << opt(QStringLiteral("DestinationFTPFolder"), trimmedSpaces(d.ftpFolder));
  }
  // The file options are common to the file destinations, so they are written once, after them,
  // and left out when no file is made.
  if (d.fileDestination()) {
    const ReportFileOptions &f = s.file;
    w << opt(QStringLiteral("ReportFileName"), trimmedSpaces(f.fileName))
      << opt(QStringLiteral("ReportNextFileNumber"), f.nextFileNumber)
      << opt(QStringLiteral("ReportFileExistsAction"), f.existsAction)
      << opt(QStringLiteral("ReportFileCompression"), f.compression)
      << opt(QStringLiteral("ReportZipPassword"),
             f.zipPasswordText == kNotApplicable
                 ? QString()
                 : passwordForSave(f.zipPasswordText, f.zipPasswordTag));
  }
  // Written whatever the destinations are, empty ones too, so a script the user cleared is also
  // cleared in the store.
  w << memo(QStringLiteral("ScriptPreReportQueries"), trimmedSpaces(s.scripts.prePrint))
    << memo(QStringLiteral("ScriptPostReportQueries"), trimmedSpaces(s.scripts.postPrint))
    << memo(QStringLiteral("ScriptCustomOptions"), trimmedSpaces(s.scripts.customOptions))
    << memo(QStringLiteral("ScriptFilterParameters"), trimmedSpaces(s.scripts.filterParameters))
    << memo(QStringLiteral("ScriptMisc"), trimmedSpaces(s.scripts.misc));
  return w;
}

// Kept apart from settingsWrites because save applies these after the custom options.
QList<OptionWrite> errorWrites(const ScheduledReportSettings &s) {
  return setupkit::schedulemodel::errorWrites(s.schedule);
}

namespace {

// The value a stored text stands for, or def when it is missing or no
// whole number (as the run's own reading falls back).
int storedWhole(const setupkit::OptionAccess &store, const char *key, int def, int lo, int hi) {
  // A number out of range gives def and is not moved to the nearest limit: with 1 as def and a
  // range of 0 to 999, both 1000 and 2.5 give 1.
  bool ok = false;
  const int n = rt::TextOf(store.get(QLatin1String(key), def)).trimmed().toInt(&ok);
  return ok && n >= lo && n <= hi ? n : def;
}

// A whole number is true unless it is 0, so -1 is true as well. Of other texts only "True", in any
// case, counts; a missing key is false.
bool storedFlag(const setupkit::OptionAccess &store, const char *key) {
  const QString t = rt::TextOf(store.get(QLatin1String(key), QStringLiteral("0"))).trimmed();
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok ? n != 0 : t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString storedText(const setupkit::OptionAccess &store, const char *key,
                   const QString &def = QString()) {
  return rt::TextOf(store.get(QLatin1String(key), def));
}

QString storedMemo(const setupkit::OptionAccess &store, const char *key) {
  return store.getMemo(QLatin1String(key), QString());
}

// A stored password: the box shows the placeholder for it, the tag keeps it.
void storedPassword(const QString &stored, QString *text, QString *tag) {
  *tag = stored;
  *text = stored.isEmpty() ? QString() : setupkit::passwordPlaceholder();
}

} // namespace

// Fills only what the options and memos hold. The keys, name, description and enabled state come
// from the report's row and the session, and openReport adds them afterwards.
ScheduledReportSettings loadStored(const setupkit::OptionAccess &store) {
  ScheduledReportSettings s;
  s.reportFileNameRPT = storedText(store, "ReportFileNameRPT");
  s.schedule = setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::reports());
  ReportDestinations &d = s.destinations;
  d.printerWhen = storedWhole(store, "DestinationPrinterWhen", 0, 0, 2);
  d.printerSpecial = storedWhole(store, "DestinationPrinterSpecial", 0, 0, 999);
  // The default is the value the field was created with, so a missing key leaves it alone.
  d.printer = storedText(store, "DestinationPrinter", d.printer);
  d.printerCopies = storedWhole(store, "DestinationPrinterCopies", 1, 0, 999);
  d.emailWhen = storedWhole(store, "DestinationEmailWhen", 0, 0, 2);
  d.emailSpecial = storedWhole(store, "DestinationEmailToSpecial", 0, 0, 999);
  d.emailTo = storedText(store, "DestinationEmailTo");
  d.emailCC = storedText(store, "DestinationEmailCC");
  d.emailBCC = storedText(store, "DestinationEmailBCC");
  d.emailSubject = storedMemo(store, "DestinationEmailSubject");
  d.emailBody = storedMemo(store, "DestinationEmailBody");
  d.faxWhen = storedWhole(store, "DestinationFaxWhen", 0, 0, 2);
  d.faxSpecial = storedWhole(store, "DestinationFaxToSpecial", 0, 0, 999);
  d.faxTo = storedText(store, "DestinationFaxTo");
  d.faxBody = storedMemo(store, "DestinationFaxBody");
  d.disk = storedFlag(store, "DestinationDisk");
  d.diskFolder = storedText(store, "DestinationDiskFolder");
  d.ftp = storedFlag(store, "DestinationFTP");
  d.ftpServer = storedText(store, "DestinationFTPServer");
  d.ftpUserId = storedText(store, "DestinationFTPUserID");
  storedPassword(storedText(store, "DestinationFTPPassword"), &d.ftpPasswordText,
                 &d.ftpPasswordTag);
  d.ftpFolder = storedText(store, "DestinationFTPFolder");
  // This part comes after the destinations because the default of existsAction depends on disk and
  // ftp, which must have been read by then.
  ReportFileOptions &f = s.file;
  f.fileName = storedText(store, "ReportFileName");
  f.nextFileNumber = storedWhole(store, "ReportNextFileNumber", 1, 0, 999999);
  // The run aborts a folder or FTP delivery onto an existing file unless
  // told otherwise.
  f.existsAction = storedWhole(store, "ReportFileExistsAction", d.disk || d.ftp ? 1 : 0, 0, 2);
  f.compression = storedWhole(store, "ReportFileCompression", 0, 0, 1);
  // Without compression the stored password is not read. The marker makes settingsWrites store an
  // empty one at the next save that has a file destination.
  if (f.compression == 0) {
    f.zipPasswordText = kNotApplicable;
  } else {
    storedPassword(storedText(store, "ReportZipPassword"), &f.zipPasswordText, &f.zipPasswordTag);
  }
  ReportScripts &sc = s.scripts;
  sc.prePrint = storedMemo(store, "ScriptPreReportQueries");
  sc.postPrint = storedMemo(store, "ScriptPostReportQueries");
  sc.customOptions = storedMemo(store, "ScriptCustomOptions");
  sc.filterParameters = storedMemo(store, "ScriptFilterParameters");
  sc.misc = storedMemo(store, "ScriptMisc");
  return s;
}

QString lockedMessage() {
  return QStringLiteral("Another user is configuring the selected Scheduled Report.\r\n"
                        "Please try again later.");
}

// session and edit are set only when the result is Opened; on the other results they stay as they
// were. The lock then belongs to the session handed over, and the early returns after it was taken
// release it themselves.
EditResult openReport(int rptKey, int iuqid,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session,
                      ScheduledReportSettings *edit) {
  auto lock = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("IR"), rptKey);
  // Only 2 counts as having the lock. With another answer there is nothing to release.
  if (lock->takeLock() != 2) {
    return EditResult::Locked;
  }
  // The row as it is now, under the lock (the list may be two seconds old).
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RptName,RptDesc,RptExternalKey FROM ScheduledReports ") +
      gNoLockHint + QStringLiteral("WHERE RptKey=") + QString::number(rptKey));
  if (rs.Eof()) {
    lock->releaseLock();
    return EditResult::Gone;
  }
  // Copied out now, as the recordset is closed before the session is opened.
  const QString name = rt::TextOf(rs.value(0));
  const QString description = rt::TextOf(rs.value(1));
  const rt::Variant external = rs.value(2);
  rs.Close();
  // An iuqid of 0 names no queue row, so the session is not even tried; the caller gets the same
  // answer as for a report that is not at rest.
  if (iuqid == 0 || !lock->open({6, rptKey, iuqid, description}, /*onlyAtRest=*/true)) {
    lock->releaseLock();
    return EditResult::NotAtRest;
  }
  ScheduledReportSettings s = loadStored(setupkit::OptionAccess::forReport(rptKey));
  s.newReport = false;
  s.rptKey = rptKey;
  s.iuqid = iuqid;
  // The status the session found at opening decides whether the report shows as enabled; a status
  // other than psDisabled counts as enabled.
  s.savedStatus = lock->statusAtOpening();
  s.rptName = name;
  // A null key becomes 0, and a later save writes that 0 into the row.
  s.rptExternalKey = external.isNull() ? 0 : rt::CLng(external);
  s.reportName = name;
  s.description = description;
  s.enabled = s.savedStatus != setupkit::psDisabled;
  *edit = s;
  *session = std::move(lock);
  return EditResult::Opened;
}

// Writes everything in one transaction, so a failure at any step undoes the report row, options
// and queue row together. An existing report needs the session openReport gave. customOptions runs
// inside the transaction, and an exception from it undoes the save as well. Errors come back in
// the result's text; s changes only on success.
SaveResult save(ScheduledReportSettings &s, setupkit::ProcessDialogSession *session,
                const std::function<void(const setupkit::OptionAccess &)> &customOptions) {
  SaveResult r;
  if (!s.newReport && !session) {
    r.error = QStringLiteral("The scheduled report is not open for editing.");
    return r;
  }
  const int savedStatus = s.newReport ? 0 : session->statusAtOpening();
  try {
    // Its failure too is the save's (the shop file held by another program
    // past the wait, the wait cancelled): nothing was written.
    gShopConnection.BeginWriteTrans();
  } catch (const std::exception &e) {
    r.error = QString::fromLocal8Bit(e.what());
    return r;
  }
  try {
    // For a new report the key -1 is asked for, to get a recordset that takes the added row.
    ado::Recordset rs = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT RptKey,RptName,RptDesc,RptExternalKey FROM ScheduledReports "
                       "WHERE RptKey=") +
        QString::number(s.newReport ? -1 : s.rptKey));
    if (rs.Eof()) {
      if (!s.newReport) {
        // Thrown so that the handler below rolls back and resumes the session, as for other
        // failures.
        throw std::runtime_error("This scheduled report no longer exists.");
      }
      rs.AddNew();
      rs.setValue(QStringLiteral("RptName"), s.rptName);
    }
    rs.setValue(QStringLiteral("RptDesc"), s.description);
    rs.setValue(QStringLiteral("RptExternalKey"), s.rptExternalKey);
    rs.Update();
    // The identity is read straight after Update, before the option writes can insert rows of
    // their own. The options and the queue row need this key.
    r.rptKey = s.newReport ? rt::CLng(gShopConnection.LastIdentity()) : s.rptKey;

    const setupkit::OptionAccess store = setupkit::OptionAccess::forReportSave(r.rptKey);
    // The options go in before the queue row because GetNextRunTime works from the stored trigger
    // settings.
    setupkit::apply(store, settingsWrites(s));
    if (customOptions) {
      customOptions(store);
    }
    setupkit::apply(store, errorWrites(s));

    if (s.newReport) {
      ado::Recordset q = gShopConnection.OpenKeyset(
          QStringLiteral("SELECT IUQID,IUQType,IUQProcessKey,IUQDesc,IUQLogLevel,IUQStatus,"
                         "IUQNextTime,IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=-1"));
      q.AddNew();
      r.iuqid = mod35Scheduler::GetFreeProcessID();
      q.setValue(QStringLiteral("IUQID"), r.iuqid);
      q.setValue(QStringLiteral("IUQType"), 6);
      q.setValue(QStringLiteral("IUQProcessKey"), r.rptKey);
      q.setValue(QStringLiteral("IUQLogLevel"), 1);
      q.setValue(QStringLiteral("IUQDesc"), s.description);
      // A new report does not begin as running: it waits as paused when enabled and is disabled
      // otherwise.
      r.status = s.enabled ? setupkit::psPaused : setupkit::psDisabled;
      q.setValue(QStringLiteral("IUQStatus"), r.status);
      // The next run follows the trigger keys just written.
      if (s.enabled) {
        // When the trigger gives no next time, IUQNextTime is left unset.
        if (const auto next = mod35Scheduler::GetNextRunTime(6, r.rptKey, std::nullopt)) {
          q.setValue(QStringLiteral("IUQNextTime"), rt::Variant::fromDate(*next));
        }
      }
      q.Update();
    } else {
      // A queue row deleted elsewhere meanwhile: the report is not saved
      // under keys nothing lists.
      if (setupkit::QueueStatusNow(s.iuqid) == -1) {
        throw std::runtime_error("This scheduled report no longer exists.");
      }
      r.iuqid = s.iuqid;
      r.status = setupkit::statusAfterSave(s.enabled, savedStatus);
      // The description is held in the queue row as well as in the report's own, so both are
      // changed in the same transaction.
      gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQDesc='") +
                              mod35General::QuoteSQLText(s.description) +
                              QStringLiteral("' WHERE IUQID=") + QString::number(s.iuqid));
      // The status the edit began with decides, the next run time and the
      // "Enabling/Disabling Process: " line included; the session ends.
      session->setDescription(s.description);
      session->save(s.enabled);
    }
    gShopConnection.CommitTrans();
  } catch (const std::exception &e) {
    // The database is put back first, and only then does the session take up the edit again, so it
    // goes on from the stored state. The result may already hold keys of rows now undone; ok,
    // which is still false, tells that they are not valid.
    gShopConnection.RollbackTrans();
    if (session) {
      session->resumeAfterUndoneSave();
    }
    r.error = QString::fromLocal8Bit(e.what());
    return r;
  }
  // Reached only after the commit. From here on the settings describe an existing report; after a
  // failed save they still say new, so the user can try again and get a fresh row.
  r.ok = true;
  s.newReport = false;
  s.rptKey = r.rptKey;
  s.iuqid = r.iuqid;
  s.savedStatus = r.status;
  return r;
}

// The options and memos tables are named along with the report's own, as their rows belong to the
// same key.
bool deleteReport(int rptKey, int iuqid) {
  return setupkit::DeleteProcess({QStringLiteral("ScheduledReports"), QStringLiteral("RptKey"),
                                  QStringLiteral("ReportOptions"), QStringLiteral("ReportMemos")},
                                 rptKey, iuqid);
}

// The condition admits rows whose IUQProcessKey is null beside those of type 6, the type save
// gives to its queue rows.
QString browseQuery() {
  return setupkit::ProcessListSQL({QStringLiteral("ScheduledReports"), QStringLiteral("RptKey"),
                                   QStringLiteral("RptName"), QStringLiteral("RptExternalKey"),
                                   QStringLiteral("RptDesc"),
                                   QStringLiteral("(IUQProcessKey IS NULL) OR (IUQType=6)")});
}

QString statusCaption(int status) {
  return setupkit::StatusCaption(status);
}

// A status without a colour of its own gives an invalid QColor, which the caller can test with
// isValid.
QColor statusColour(int status) {
  return setupkit::StatusColour(status).value_or(QColor());
}

// A missing status counts as 1, which leaves only the first button on. Status 2 turns on all but
// the third, 4 and 5 turn on all five, and the rest of 0 to 11 behave like 1. Outside that range
// every button is off.
BrowseButtons browseButtons(const rt::Variant &statusValue) {
  const int status = statusValue.isNull() || statusValue.isEmpty() ? 1 : rt::CLng(statusValue);
  if (status < 0 || status > 11) {
    return {false, false, false, false, false};
  }
  if (status == 2) {
    return {true, true, false, true, true};
  }
  if (status == 4 || status == 5) {
    return {true, true, true, true, true};
  }
  return {true, false, false, false, false};
}

bool disableReport(int iuqid, const QString &description) {
  return setupkit::DisableQueueRow(iuqid, description);
}

} // namespace reportsetup
