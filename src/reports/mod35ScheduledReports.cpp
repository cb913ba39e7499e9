#include "reports/mod35ScheduledReports.h"

#include "app/AppGlobals.h"
#include "app/Pop3Trigger.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopServices.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/Ado.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "environment/TempFiles.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsTerminalServer.h"
#include "environment/mod35General.h"
#include "messagequeues/ProcessMail.h"
#include "messaging/mod35Comm.h"
#include "platform/files/DurableFiles.h"
#include "platform/mail/MapiControls.h"
#include "platform/zip/ZipArchive.h"
#include "printing/PrintGlobals.h"
#include "printing/mod35Print.h"
#include "reports/ReportFileName.h"
#include "shopenv/ShopConnections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QUuid>
#include <optional>

QString gReportFileName;
QString gReportFileExtension;
QString gReportFilePath;
int gReportFileExistsAction = 0;

namespace mod35ScheduledReports {

namespace {

// A phase that has written its own critical (or abort) line leaves the run
// with this; the error exit adds nothing.
struct PhaseFailed {};

// The shop database failed before anything was delivered: the run stops
// without a line (it cannot be written); the queue runner ends it once the
// database is back and retries it.
struct CutOff {};

// A component (POP3, zip, SMTP) refused: the error exit writes its line.
struct ComponentFailed {
  QString line;
  int code = 0;
  QString details;
};

std::function<qint64(const QString &)> &spaceReader() {
  static std::function<qint64(const QString &)> reader;
  return reader;
}

std::function<void(const QString &, const QString &)> &customerObserver() {
  static std::function<void(const QString &, const QString &)> observer;
  return observer;
}

qint64 availableSpace(const QString &folder) {
  if (spaceReader()) {
    return spaceReader()(folder);
  }
  QStorageInfo info(folder);
  return info.isValid() ? info.bytesAvailable() : 0;
}

const QChar kListSeparator(11);

void log(const QString &text, int level, int type = mod35Scheduler::LogInformation, int number = 0,
         const QString &details = QString()) {
  mod35Scheduler::WriteProcessLog(text, level, -1, type, number, details);
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Local paths use "/" inside the program; a stored folder may still carry
// the other product's backslashes.
QString folderPath(const QString &stored) {
  QString folder = stored;
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return folder;
}

struct Run {
  explicit Run(int k) : key(k) {}
  int key;
  QString lastSql;

  QString tempFolder;
  QString templatePath;
  bool templateOpened = false;

  int printerWhen = 0;
  QString printerName;
  int copies = 1;
  // The printer failed; the other destinations still get the report, and
  // the run ends as failed.
  bool printFailed = false;
  int emailWhen = 0, emailSpecial = 0;
  QString emailTo, emailCC, emailBCC, emailSubject, emailBody;
  int faxWhen = 0, faxSpecial = 0;
  QString faxTo, faxBody;
  bool disk = false;
  QString diskFolder;
  bool ftp = false;
  ReportFtpDestination ftpDestination;

  int counter = 1;
  qint64 modulus = 0;
  // The next number is stored (see beforeDelivery); something has gone out.
  bool numberTaken = false;
  bool delivered = false;
  int compression = 0;
  QString zipPassword, archivePath;
  QString preScript, postScript;

  QString emailList, emailNumbers, faxList, faxNumbers;
  QStringList customerFiles;
  // The report as a PDF document, whole and per customer: the fax is sent
  // these even when the other deliveries get the archive.
  QString pdfPath;
  QHash<QString, QString> customerPdf;
  QHash<QString, QString> customerArchive;

  // The deliveries (printout, e-mail and fax passes, folder, FTP) an
  // earlier try of this same run made (see passesOfEarlierTry), and those
  // of this try, under the run's identity; stored is whether the shop holds
  // a record to clear.
  QString identity;
  QStringList passesSent;
  bool passesStored = false;

  rt::Variant option(const char *name, const rt::Variant &def) const {
    return mod35Scheduler::ReadReportOption(key, QLatin1String(name), def);
  }
  QString text(const char *name) const { return rt::TextOf(option(name, QString())); }
  QString memo(const char *name) const {
    return mod35Scheduler::ReadReportMemo(key, QLatin1String(name), QString());
  }
  int whole(const char *name, int def) const {
    static clsMath math;
    return rt::CLng(rt::Variant(math.ToNumber(option(name, def))));
  }
  bool on(const char *name) const { return rt::CBool(option(name, false)); }

  ado::Recordset read(const QString &sql) {
    lastSql = sql;
    ado::Connection &c = gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
    return c.OpenReadOnly(sql);
  }
};

// --- Deliveries and the running number.

// The delivery under way, in the words of the line that says it failed
// ("its upload to the FTP server"); empty between deliveries.
QString &delivering() {
  static QString what;
  return what;
}

// Before a delivery (`what`): the first one waits for a shop database that
// answers (see ShopHealth::mayDeliver) and takes the running number of the
// file's name; after it, every delivery goes. A number is stored as taken
// before anything goes out under it: once one delivery has gone the rest go
// whatever the database does, and the runner finishes such a run as
// completed, so a number not stored by then would be given to the next run,
// which would write over the file already delivered under its name. A run
// that fails on its own account gives the number back (giveNumberBack), so
// that its retry uses it again.
void beforeDelivery(Run &run, const QString &what) {
  if (!mdrapp::ShopHealth::instance().mayDeliver()) {
    throw CutOff();
  }
  if (run.modulus != 0 && !run.numberTaken) {
    try {
      mod35Scheduler::WriteReportOption(run.key, QStringLiteral("ReportNextFileNumber"),
                                        reportfilename::NextCounter(run.counter, run.modulus));
    } catch (...) {
      if (mdrapp::ShopHealth::instance().faulted()) {
        throw CutOff(); // nothing has gone yet: the retry delivers it all
      }
      throw;
    }
    run.numberTaken = true;
  }
  delivering() = what;
}

void delivered(Run &run) {
  run.delivered = true;
  mdrapp::ShopHealth::instance().noteDelivered();
  delivering().clear();
}

// A delivery did not go (`why`, its failure's line): a run a fault cuts off
// after it has delivered something else is then not finished as completed.
void deliveryFailed(const QString &what, const QString &why) {
  mdrapp::ShopHealth::instance().noteDeliveryFailed(
      QStringLiteral("its ") + what + QStringLiteral(" failed") +
      (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
  delivering().clear();
}

// After a failed run: its number is the retry's again, unless the run had
// delivered when the shop database failed: the runner ends it as completed
// then (no retry comes), or as failed when another of its deliveries failed,
// and that retry takes the next number rather than write over what went out.
// When the database refuses the number back, it is skipped, which costs a
// gap in the names and never a file.
void giveNumberBack(Run &run) {
  if (!run.numberTaken || (run.delivered && mdrapp::ShopHealth::instance().faulted())) {
    return;
  }
  try {
    mod35Scheduler::WriteReportOption(run.key, QStringLiteral("ReportNextFileNumber"),
                                      run.counter);
    run.numberTaken = false;
  } catch (...) {
  }
}

// --- Deliveries an earlier try of this run made.

// A run that sends one message a customer (or prints, e-mails, faxes and
// delivers to the folder and the FTP server) and is cut off at a later
// delivery, by a server that asks to wait or by a failure, is tried again:
// its retry must not make the deliveries that went already (a folder whose
// report is not to be written over would fail it for good). The report keeps them in a memo of its own
// until the run completes: its first line is the run's identity, each line
// after it a delivery made.
const QLatin1String kDeliveredPasses("DeliveredPasses");

// What tells the retry of a run from the report's next run: the report
// file's name, which holds the running number a failed run gives back (so
// the retry's files are named as the ones that went); the queue row's last
// completion, which every completed run moves, however it was ended; and
// the trigger e-mail of a run that one started, which stays in the mailbox
// until its run has succeeded.
QString runIdentity(Run &run, const pop3trigger::Check &trigger) {
  QString identity = gReportFileName;
  const int id = gLogProcessIDOverride != 0 ? gLogProcessIDOverride : gCurrentProcessID;
  if (id != 0) {
    ado::Recordset rs =
        run.read(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue ") + gNoLockHint +
                 QStringLiteral("WHERE IUQID=") + QString::number(id));
    identity += QLatin1Char('\t') + QString::number(id) + QLatin1Char('\t') +
                (rs.Eof() ? QString() : rt::TextOf(rs.value(0)));
    rs.Close();
  }
  if (trigger.found) {
    identity += QLatin1Char('\t') + trigger.uniqueId + QLatin1Char('\t') + trigger.messageId;
  }
  return identity;
}

// Reads what an earlier try of this run delivered; a record of another run
// (one that was ended without clearing it) is of no account.
void passesOfEarlierTry(Run &run, const pop3trigger::Check &trigger) {
  run.identity = runIdentity(run, trigger);
  const QString stored = mod35Scheduler::ReadReportMemo(run.key, kDeliveredPasses, QString());
  run.passesStored = !stored.isEmpty();
  QStringList lines = stored.split(QLatin1Char('\n'));
  if (lines.size() > 1 && lines.takeFirst() == run.identity) {
    run.passesSent = lines;
  }
}

// Whether delivery `pass` (its kind, destination and file) went in an
// earlier try of this run: then it does not go again, and the running
// number it went under is taken as a delivery's is.
bool sentByEarlierTry(Run &run, const QString &pass, const QString &what) {
  if (!run.passesSent.contains(pass)) {
    return false;
  }
  beforeDelivery(run, what);
  delivering().clear();
  log(QStringLiteral("The report's ") + what +
          QStringLiteral(" went in an earlier try of this run; it does not go again"),
      2);
  return true;
}

void storePasses(int reportKey, const QString &text) {
  mod35Scheduler::WriteReportMemo(reportKey, kDeliveredPasses, text);
}

// Notes a pass delivered. A shop that fails now has it written once it
// answers again; one that refuses it for good costs that pass a second copy
// at the retry, never a message.
void notePassSent(Run &run, const QString &pass) {
  run.passesSent << pass;
  const QString text = run.identity + QLatin1Char('\n') + run.passesSent.join(QLatin1Char('\n'));
  const int key = run.key;
  try {
    storePasses(key, text);
    run.passesStored = true;
  } catch (...) {
    if (mdrapp::ShopHealth::instance().faulted()) {
      const mdrapp::ShopHealth::Keeping keeping =
          mdrapp::ShopHealth::instance().keepingAfterDelivery(
              QStringLiteral("report %1 ").arg(key) + kDeliveredPasses,
              [key](const QString &t) { storePasses(key, t); });
      run.passesStored = keeping.keep(text);
    }
  }
}

// The run has completed: its retry will not come.
void forgetPasses(Run &run) {
  if (!run.passesStored) {
    return;
  }
  try {
    storePasses(run.key, QString());
    run.passesStored = false;
  } catch (...) {
    // The next run has another identity (the queue row's last completion,
    // a new number): the record is of no account to it.
  }
}

// --- Work files.

// A report file is written under a name of its own, marked with this run
// (the report's key, the machine and the process), and takes the file's
// name once whole: what a killed run left is known at a later run.
const QLatin1String kWorkFileSuffix(".partial");

QString workFileOwner(int reportKey) {
  return QStringLiteral("report") + QString::number(reportKey);
}

void exportReportFile(const Run &run, const QString &path) {
  CurrentReport->ExportToPdf(path, path + QLatin1Char('.') +
                                       mdrtemp::runMark(workFileOwner(run.key)) + kWorkFileSuffix);
}

// The half-written report files of this report's runs that were killed:
// only those of a process of this machine that has ended, so that a run of
// another report, or one on another machine sharing the cache folder,
// keeps its own.
void removeWorkFilesOfKilledRuns(const Run &run) {
  if (const int removed =
          mdrtemp::removeFilesOfEndedRuns(run.tempFolder, workFileOwner(run.key), kWorkFileSuffix)) {
    log(QStringLiteral("Removed %1 work files left by an earlier run").arg(removed), 2);
  }
}

// --- Options, template and destinations.

void checkDiskFolder(Run &run) {
  log(QStringLiteral("Verifying local network folder ") + q(run.diskFolder), 2);
  // An empty setting leaves the lone separator: no folder was chosen, so it
  // names no drive (rather than the root of the file system).
  const QString drive =
      run.diskFolder == QLatin1String("/") ? QString() : DriveNameOf(run.diskFolder);
  if (drive.isEmpty() || !QFileInfo(drive).isDir()) {
    log(QStringLiteral("Critical Error:Invalid configured drive ") + q(drive), 0);
    throw PhaseFailed();
  }
  if (!QStorageInfo(drive).isReady()) {
    log(QStringLiteral("Critical Error:No media in drive ") + q(drive), 0);
    throw PhaseFailed();
  }
  mod35General::CreateFolderPath(run.diskFolder);
  if (!QFileInfo(run.diskFolder).isDir()) {
    log(QStringLiteral("Critical Error:Destination folder ") + q(run.diskFolder) +
            QStringLiteral(" is not valid"),
        0);
    throw PhaseFailed();
  }
}

void readFileOptions(Run &run) {
  run.counter = run.whole("ReportNextFileNumber", 1);
  const auto expanded =
      reportfilename::Expand(run.text("ReportFileName"), run.counter, &mod35General::GetServerDate,
                             &mod35General::GetServerTime);
  gReportFileName = expanded.name;
  run.modulus = expanded.modulus;
  gReportFileExtension = QStringLiteral(".pdf");
  gReportFilePath = run.tempFolder + gReportFileName + gReportFileExtension;
  if (run.disk || run.ftp) {
    gReportFileExistsAction = run.whole("ReportFileExistsAction", feaAbort);
  }
  if (run.emailWhen != rdwNever || run.disk || run.ftp) {
    run.compression = run.whole("ReportFileCompression", 0);
    const QString stored = run.text("ReportZipPassword");
    run.zipPassword = gEncryptionLegacy().DecryptPassword(stored);
    // A stored password that reads back as nothing (damaged, or holding a
    // character the stored form cannot keep) would send the archive without
    // the protection that was asked for.
    if (run.compression == 1 && run.zipPassword.isEmpty() && !stored.trimmed().isEmpty()) {
      log(QStringLiteral("Critical Error: The password of the zip file cannot be read back from "
                         "the report's settings"),
          0, mod35Scheduler::LogCriticalError, 0,
          QStringLiteral("Nothing was sent: the archive would have been made without its "
                         "password. Please enter the password again in the report's setup."));
      throw PhaseFailed();
    }
    run.archivePath = run.tempFolder + gReportFileName + QStringLiteral(".zip");
  }
}

void readOptions(Run &run) {
  log(QStringLiteral("Determining configured Report options"), 2);
  run.tempFolder = gMDRFileFolders().TempRoot();
  removeWorkFilesOfKilledRuns(run);
  ado::Recordset rs =
      run.read(QStringLiteral("SELECT RptName FROM ScheduledReports ") + gNoLockHint +
               QStringLiteral("WHERE RptKey=") + QString::number(run.key));
  if (rs.Eof()) {
    throw ado::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                          "been deleted. Requested operation requires a current "
                                          "record."));
  }
  rs.Close();

  const QString name = run.text("ReportFileNameRPT");
  QString root = gInstalledRoot;
  if (!root.endsWith(QLatin1Char('/'))) {
    root += QLatin1Char('/');
  }
  const QString custom = root + QStringLiteral("Custom/") + name + QStringLiteral(".rpt");
  const QString customNamed =
      root + QStringLiteral("Custom/") + name + QStringLiteral(" Custom.rpt");
  if (QFileInfo::exists(custom)) {
    run.templatePath = custom;
  } else if (QFileInfo::exists(customNamed)) {
    run.templatePath = customNamed;
  } else {
    run.templatePath = root + QStringLiteral("Print/") + name + QStringLiteral(".rpt");
  }

  run.printerWhen = run.whole("DestinationPrinterWhen", rdwNever);
  if (run.printerWhen != rdwNever) {
    run.printerName = clsTerminalServer().ChangePrinterNameToCurrentTerminalSession(
        rt::TextOf(run.option("DestinationPrinter", QStringLiteral("Windows Default Printer"))));
    run.copies = run.whole("DestinationPrinterCopies", 1);
  }
  run.emailWhen = run.whole("DestinationEmailWhen", rdwNever);
  if (run.emailWhen != rdwNever) {
    run.emailSpecial = run.whole("DestinationEmailToSpecial", rsdNone);
    run.emailTo = run.text("DestinationEmailTo");
    run.emailCC = run.text("DestinationEmailCC");
    run.emailBCC = run.text("DestinationEmailBCC");
    run.emailSubject = run.memo("DestinationEmailSubject");
    if (run.emailSubject.isEmpty()) {
      ado::Recordset d =
          run.read(QStringLiteral("SELECT RptDesc FROM ScheduledReports ") + gNoLockHint +
                   QStringLiteral("WHERE RptKey=") + QString::number(run.key));
      run.emailSubject = d.Eof() ? QString() : rt::TextOf(d.value(0));
    }
    run.emailBody = run.memo("DestinationEmailBody");
  }
  run.faxWhen = run.whole("DestinationFaxWhen", rdwNever);
  if (run.faxWhen != rdwNever) {
    run.faxSpecial = run.whole("DestinationFaxToSpecial", rsdNone);
    run.faxTo = run.text("DestinationFaxTo");
    run.faxBody = run.memo("DestinationFaxBody");
  }
  run.disk = run.on("DestinationDisk");
  if (run.disk) {
    run.diskFolder = folderPath(run.text("DestinationDiskFolder"));
    checkDiskFolder(run);
  }
  run.ftp = run.on("DestinationFTP");
  if (run.ftp) {
    run.ftpDestination = ReadReportFtpDestination(run.key);
  }
  readFileOptions(run);
  run.preScript = run.memo("ScriptPreReportQueries");
  run.postScript = run.memo("ScriptPostReportQueries");

  if (run.emailWhen == rdwWhenNoOther && !run.faxTo.isEmpty()) {
    run.emailTo.clear();
    run.emailCC.clear();
    run.emailBCC.clear();
  }
  if (run.faxWhen == rdwWhenNoOther && !(run.emailTo + run.emailCC + run.emailBCC).isEmpty()) {
    run.faxTo.clear();
  }
}

// --- Per-customer address lists.

void collect(Run &run, const QString &addressColumn, const QString &otherColumn, bool leaveOutOther,
             const QString &optOutColumn, QString &list, QString &numbers) {
  QString sql = QStringLiteral("SELECT Customers.CustNo,") + addressColumn +
                QStringLiteral(" FROM Customers") + gNoLockHint + QStringLiteral(",CustInternet ") +
                gNoLockHint + QStringLiteral("WHERE (") + addressColumn + QStringLiteral("<>'') ");
  if (leaveOutOther) {
    sql += QStringLiteral(" AND (") + otherColumn + QStringLiteral("='')");
  }
  sql += QStringLiteral(" AND (Customers.CustNo=CustInternet.CustNo) AND (") + optOutColumn +
         QStringLiteral("=0)");
  ado::Recordset rs = run.read(sql);
  for (; !rs.Eof(); rs.MoveNext()) {
    list += kListSeparator + rt::TextOf(rs.value(1));
    numbers += kListSeparator + rt::TextOf(rs.value(0));
    processHost().processEvents();
  }
  list = list.mid(1);
  numbers = numbers.mid(1);
}

void collectCustomerLists(Run &run) {
  if (run.emailWhen != rdwNever && run.emailSpecial == rsdEachCustomer) {
    collect(run, QStringLiteral("CustEmail"), QStringLiteral("CustFax"),
            run.emailWhen == rdwWhenNoOther, QStringLiteral("CustNoAutoEmailRpt"), run.emailList,
            run.emailNumbers);
  }
  if (run.faxWhen != rdwNever && run.faxSpecial == rsdEachCustomer) {
    collect(run, QStringLiteral("CustFax"), QStringLiteral("CustEmail"),
            run.faxWhen == rdwWhenNoOther, QStringLiteral("CustNoAutoFaxRpt"), run.faxList,
            run.faxNumbers);
  }
}

// --- Scripts.

void runScript(Run &run, const QString &script, bool pre) {
  const QString which = pre ? QStringLiteral("pre-print") : QStringLiteral("post-print");
  if (script.isEmpty()) {
    return;
  }
  for (const QString &raw : script.split(QStringLiteral("\r\n"))) {
    // Only spaces are taken off: a line that begins with a tab is no
    // statement line.
    qsizetype first = 0;
    qsizetype last = raw.size();
    while (first < last && raw[first] == QLatin1Char(' ')) {
      ++first;
    }
    while (last > first && raw[last - 1] == QLatin1Char(' ')) {
      --last;
    }
    const QString line = raw.mid(first, last - first);
    if (line.left(8).toUpper() == QLatin1String("EXECUTE=")) {
      QString statement;
      int number = 0;
      QString description;
      try {
        statement = ExpandReportPlaceholders(run.key, line.mid(8), 0);
        run.lastSql = statement;
        log(QStringLiteral("Processing ") + which + QStringLiteral(" SQL query"), 2,
            mod35Scheduler::LogInformation, 0, statement);
        gShopConnection.Execute(statement);
      } catch (...) {
        mod35Print::DescribeError(std::current_exception(), &number, &description);
        log(QStringLiteral("Critical ") + which + QStringLiteral(" SQL query Error: ") +
                description,
            0, mod35Scheduler::LogCriticalError, number, statement);
      }
    }
    processHost().processEvents();
  }
}

// --- Printing and the report file.

void openTemplate(Run &run) {
  if (!run.templateOpened || !CurrentReport) {
    mod35Print::OpenReport(run.templatePath, false, true, QString());
    run.templateOpened = true;
  }
}

void printReport(Run &run) {
  if (run.printerWhen == rdwNever) {
    log(QStringLiteral("Report not configured to print to a printer"), 2);
    return;
  }
  if (run.printerWhen == rdwWhenNoOther) {
    if (!(run.emailTo + run.emailCC + run.emailBCC + run.emailList).isEmpty()) {
      log(QStringLiteral("Report not printed to ") + q(run.printerName) +
              QStringLiteral(" because it is being sent by e-mail instead"),
          2);
      return;
    }
    if (!(run.faxTo + run.faxList).isEmpty()) {
      log(QStringLiteral("Report not printed to ") + q(run.printerName) +
              QStringLiteral(" because it is being sent by fax instead"),
          2);
      return;
    }
  }
  const QString sentAs = QStringLiteral("printer\t") + run.printerName + QLatin1Char('\t') +
                         gReportFileName + QLatin1Char('\t') + QString::number(run.copies);
  if (sentByEarlierTry(run, sentAs, QStringLiteral("printout on ") + q(run.printerName))) {
    return;
  }
  openTemplate(run);
  // A printer that is missing, stopped or refusing the job costs the
  // printout only: the report is still written and delivered to its other
  // destinations, and the critical line applies the error action.
  beforeDelivery(run, QStringLiteral("printing"));
  try {
    mod35Print::SetReportPrinterNamed(run.printerName, true);
    mod35Print::SetReportPaperSource();
    CurrentReport->PrintOut(false, run.copies);
    delivered(run);
    notePassSent(run, sentAs);
  } catch (const reportengine::ReportStopped &) {
    throw; // the program is ending: the run ends here
  } catch (const reportengine::ReportError &e) {
    int number = 0;
    QString description;
    mod35Print::DescribeError(std::current_exception(), &number, &description);
    const QString line = QStringLiteral("Critical Error: Report not printed to printer ") +
                         q(run.printerName) + QStringLiteral(": ") + description;
    log(line, 0, mod35Scheduler::LogCriticalError, number);
    deliveryFailed(QStringLiteral("printing"), line);
    run.printFailed = true;
    return;
  }
  log(QStringLiteral("Report printed to printer ") + q(run.printerName), 1);
}

// Every delivery sends a finished document: the report is written to its
// file whether or not it was printed.
void writeReportFile(Run &run) {
  openTemplate(run);
  log(QStringLiteral("Creating Report file ") + q(gReportFilePath), 2);
  QDir().mkpath(run.tempFolder);
  run.pdfPath = gReportFilePath;
  exportReportFile(run, gReportFilePath);
}

// Each customer of a per-customer list gets a report of their own rows
// only: the template names its customer number field in the formula
// CustomerFilter. A template without one cannot be sent that way, and the
// run is refused before anything is printed or sent.
void checkCustomerFilter(Run &run) {
  if (run.emailList.isEmpty() && run.faxList.isEmpty()) {
    return;
  }
  openTemplate(run);
  const reportengine::FormulaField *filter =
      CurrentReport->formulaField(QStringLiteral("CustomerFilter"));
  if (!filter || filter->Text().trimmed().isEmpty()) {
    log(QStringLiteral("Critical Error: The report ") + q(QFileInfo(run.templatePath).fileName()) +
            QStringLiteral(" cannot be filtered to each customer account (it has no CustomerFilter "
                           "formula); nothing was sent to the customers"),
        0);
    throw PhaseFailed();
  }
}

void writeCustomerFiles(Run &run) {
  if (run.emailNumbers.isEmpty() && run.faxNumbers.isEmpty()) {
    return;
  }
  openTemplate(run);
  const QString field =
      CurrentReport->formulaField(QStringLiteral("CustomerFilter"))->Text().trimmed();
  const QString designed = CurrentReport->RecordSelectionFormula();
  QStringList numbers;
  for (const QString &list : {run.emailNumbers, run.faxNumbers}) {
    if (!list.isEmpty()) {
      for (const QString &n : list.split(kListSeparator)) {
        if (!numbers.contains(n)) {
          numbers << n;
        }
      }
    }
  }
  for (const QString &n : numbers) {
    // The numbers come from the shop's own CustNo column; only digits
    // ever reach the formula.
    bool ok = false;
    const qint64 custNo = n.toLongLong(&ok);
    if (!ok) {
      continue;
    }
    const QString path = run.tempFolder + gReportFileName + QLatin1Char('-') +
                         QString::number(custNo) + gReportFileExtension;
    CurrentReport->SetRecordSelectionFormula(mod35Print::CombinedSelectionFormula(
        designed, QStringLiteral("(") + field + QStringLiteral(") = ") + QString::number(custNo)));
    log(QStringLiteral("Creating Report file ") + q(path), 2);
    run.customerFiles << path;
    run.customerPdf.insert(QString::number(custNo), path);
    exportReportFile(run, path);
    if (customerObserver()) {
      customerObserver()(QString::number(custNo), path);
    }
    processHost().processEvents();
  }
  CurrentReport->SetRecordSelectionFormula(designed);
}

// --- Compression.

void compressionCaption() {
  gProgressStarted = false;
  gProgressCaption = QStringLiteral("Compressing Reported Data...");
  processHost().setStatusText(gProgressCaption);
  processHost().processEvents();
}

void compressFile(Run &run, const QString &file, const QString &archive) {
  log(QStringLiteral("Zipping file \"") + QFileInfo(file).fileName(), 2);
  const QFileInfo source(file);
  if (!source.exists()) {
    throw rt::RuntimeError(53, QStringLiteral("File not found"));
  }
  const double size = double(source.size());
  if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
    throw rt::RuntimeError(70, QStringLiteral("Permission denied"));
  }
  mdr::zip::ZipArchive zip;
  QObject::connect(&zip, &mdr::zip::ZipArchive::globalStatus,
                   [](int, int, qint64 total, qint64 processed) {
                     if (!gProgressCaption.isEmpty()) {
                       mod35Scheduler::ShowProcessProgress(processed, total, true);
                     }
                   });
  const int code = mdr::zip::zipSingleFile(zip, archive, file, run.zipPassword);
  if (code != 0) {
    throw ComponentFailed{QStringLiteral("Critical Zip Error: ") + zip.getErrorDescription(0, code),
                          code, zip.lastErrorDetail()};
  }
  const double packed = double(QFileInfo(archive).size());
  // An empty report file has no ratio to speak of.
  const double percent = size > 0 ? packed / size * 100 : 0;
  log(QStringLiteral("File compressed from ") + mod35General::FormatByteSize(size) +
          QStringLiteral(" to ") + mod35General::FormatByteSize(packed) + QStringLiteral(" - ") +
          rt::Format(rt::Variant(percent), QStringLiteral("0")) +
          QStringLiteral("% of original size"),
      2);
}

// Once a run: the archive then takes the report file's place for the e-mail,
// folder and FTP deliveries. The PDF file stays for the fax step, which a
// fax service could not read from an archive.
void compressReport(Run &run) {
  if (run.compression != 1 || gReportFilePath == run.archivePath) {
    return;
  }
  compressionCaption();
  compressFile(run, gReportFilePath, run.archivePath);
  gReportFilePath = run.archivePath;
  gReportFileExtension = QStringLiteral(".zip");
}

// The file of one e-mail pass: the whole report, or the customer's own.
QString emailAttachment(Run &run, const QString &custNo) {
  if (custNo.isEmpty() || !run.customerPdf.contains(custNo)) {
    compressReport(run);
    return gReportFilePath;
  }
  const QString pdf = run.customerPdf.value(custNo);
  if (run.compression != 1) {
    return pdf;
  }
  if (!run.customerArchive.contains(custNo)) {
    const QString archive =
        run.tempFolder + gReportFileName + QLatin1Char('-') + custNo + QStringLiteral(".zip");
    compressionCaption();
    run.customerFiles << archive;
    compressFile(run, pdf, archive);
    run.customerArchive.insert(custNo, archive);
  }
  return run.customerArchive.value(custNo);
}

QString joined(const QString &a, const QString &b) {
  if (a.isEmpty()) {
    return b;
  }
  return b.isEmpty() ? a : a + QLatin1Char(';') + b;
}

// --- E-mail and fax.

struct Pass {
  QString entry, custNo;
};

QList<Pass> passesOf(const QString &list, const QString &numbers) {
  if (list.isEmpty()) {
    return {Pass()};
  }
  const QStringList entries = list.split(kListSeparator);
  const QStringList custNos = numbers.split(kListSeparator);
  QList<Pass> passes;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    passes << Pass{entries[i], custNos.value(i)};
  }
  return passes;
}

// The local mail submission found none of the recipients: the run ends
// without a further line (the removals are logged).
struct NoMapiRecipients {};

// `what` names the delivery in the line of a server that asked to try again
// later ("The report").
void sendPass(const messagequeue::ProcessMail &mail, int method,
              const messagequeue::SmtpSettings &smtp, const QString &mapiProfile,
              const QString &mapiLogProfile, const QString &sendingLine, const QString &what) {
  auto sending = [&] { log(sendingLine, 2); };
  if (method == 1) {
    log(QStringLiteral("Connecting to MAPI account ") + mapiLogProfile, 2);
    if (!messagequeue::SendProcessMailMapi(mapiProfile, mail, sending)) {
      throw NoMapiRecipients();
    }
  } else if (method >= 2 && method <= 4) {
    log(QStringLiteral("Connecting to SMTP server ") + smtp.servers, 2);
    // A failure, or a server that asked to try again later, has its lines:
    // the run ends, to be tried again as a failed one is.
    if (messagequeue::SendProcessMailSmtp(smtp, mail, sending, what) !=
        messagequeue::ProcessMailSent::Sent) {
      throw PhaseFailed();
    }
  }
}

void notSetUp(const QString &what, int method) {
  log(QStringLiteral("WARNING: ") + what + QStringLiteral(" is not set up (e-mail method ") +
          QString::number(method) + QStringLiteral("); the report was not sent that way"),
      1);
}

void emailStep(Run &run) {
  if (run.emailWhen == rdwNever) {
    return;
  }
  for (const Pass &pass : passesOf(run.emailList, run.emailNumbers)) {
    if ((run.emailTo + run.emailCC + run.emailBCC + pass.entry).isEmpty()) {
      continue;
    }
    const QString attachment = emailAttachment(run, pass.custNo);
    const QString to = joined(run.emailTo, pass.entry);
    QString recipients;
    if (!to.isEmpty()) {
      recipients += QStringLiteral("; To: ") + to;
    }
    if (!run.emailCC.isEmpty()) {
      recipients += QStringLiteral("; CC: ") + run.emailCC;
    }
    if (!run.emailBCC.isEmpty()) {
      recipients += QStringLiteral("; BCC: ") + run.emailBCC;
    }
    recipients = recipients.mid(2);
    messagequeue::ProcessMail mail;
    mail.to = to.split(QLatin1Char(';'));
    mail.cc = run.emailCC.split(QLatin1Char(';'));
    mail.bcc = run.emailBCC.split(QLatin1Char(';'));
    mail.subject = run.emailSubject;
    mail.body = run.emailBody;
    mail.attachments << attachment;
    if (gEmailMethod < 1 || gEmailMethod > 4) {
      notSetUp(QStringLiteral("E-mail"), gEmailMethod);
      return;
    }
    const QString sentAs = QStringLiteral("e-mail\t") + recipients + QLatin1Char('\t') +
                           QFileInfo(attachment).fileName();
    if (sentByEarlierTry(run, sentAs, QStringLiteral("e-mail to ") + recipients)) {
      continue;
    }
    beforeDelivery(run, QStringLiteral("e-mail to ") + recipients);
    sendPass(mail, gEmailMethod, messagequeue::EmailChannelSmtpSettings(), gEmailMAPIProfile,
             gEmailMAPIProfile,
             QStringLiteral("Sending Report file ") + QFileInfo(attachment).fileName() +
                 QStringLiteral(" via e-mail ") + recipients,
             QStringLiteral("The report"));
    delivered(run);
    notePassSent(run, sentAs);
    processHost().processEvents();
  }
}

// The service's address of each number; a number that has none (a fax
// method without an e-mail form, or no digits at all) is refused with a
// data error instead of going to an empty address.
QStringList faxAddresses(const QString &numbers) {
  QStringList addresses;
  for (const QString &n : numbers.split(QLatin1Char(';'))) {
    const QString number = n.trimmed();
    if (number.isEmpty()) {
      continue;
    }
    const QString address = gStrings().StripAllExceptDigits(number).isEmpty()
                                ? QString()
                                : mod35Comm::FaxEmailAddress(number);
    if (address.isEmpty()) {
      log(QStringLiteral("DATA ERROR: The report was not faxed to ") + q(number) +
              QStringLiteral(": fax method ") + QString::number(gFaxMethod) +
              QStringLiteral(" has no e-mail address for it"),
          1);
    } else {
      addresses << address;
    }
    processHost().processEvents();
  }
  return addresses;
}

void faxStep(Run &run) {
  if (run.faxWhen == rdwNever) {
    return;
  }
  for (const Pass &pass : passesOf(run.faxList, run.faxNumbers)) {
    if ((run.faxTo + pass.entry).isEmpty()) {
      continue;
    }
    const QString numbers = joined(run.faxTo, pass.entry);
    const QString recipients = QStringLiteral("To: ") + numbers;
    const bool sameAsEmail = gFaxEmailMethod == 0;
    const int method = sameAsEmail ? gEmailMethod : gFaxEmailMethod;
    if (method < 1 || method > 4) {
      notSetUp(QStringLiteral("Fax by e-mail"), method);
      return;
    }
    messagequeue::ProcessMail mail;
    mail.to = faxAddresses(numbers);
    if (mail.to.isEmpty()) {
      continue;
    }
    mail.noSubject = true;
    mail.body = run.faxBody;
    const QString pdf = run.customerPdf.value(pass.custNo, run.pdfPath);
    mail.attachments << pdf;
    const messagequeue::SmtpSettings smtp =
        sameAsEmail ? messagequeue::EmailChannelSmtpSettings()
                    : messagequeue::SmtpSettings{gFaxSMTPServers,   gFaxSMTPPort,
                                                 gFaxSSLType,       gFaxESMTPAuthentication,
                                                 gFaxESMTPUserName, gFaxESMTPPassword,
                                                 gFaxReplyEmail,    QString()};
    const QString sentAs =
        QStringLiteral("fax\t") + recipients + QLatin1Char('\t') + QFileInfo(pdf).fileName();
    if (sentByEarlierTry(run, sentAs, QStringLiteral("fax to ") + recipients)) {
      continue;
    }
    beforeDelivery(run, QStringLiteral("fax to ") + recipients);
    sendPass(mail, method, smtp, sameAsEmail ? gEmailMAPIProfile : gFaxMAPIProfile, gFaxMAPIProfile,
             QStringLiteral("Sending report file ") + QFileInfo(pdf).fileName() +
                 QStringLiteral(" via fax ") + recipients,
             QStringLiteral("The report's fax"));
    delivered(run);
    notePassSent(run, sentAs);
    processHost().processEvents();
  }
}

// --- Closing stage.

void deliveryCaption() {
  gProgressStarted = false;
  gProgressCaption = QStringLiteral("Delivering Reported Data...");
  processHost().setStatusText(gProgressCaption);
  processHost().processEvents();
}

// The report file is copied in under a temporary name and only then takes
// the place of an existing file: a failed copy leaves the old one intact,
// and the file stays in the temporary folder for the FTP delivery.
void deliverToFolder(Run &run) {
  const QString fileName = gReportFileName + gReportFileExtension;
  const QString target = run.diskFolder + fileName;
  const bool exists = QFileInfo::exists(target);
  if (exists) {
    if (gReportFileExistsAction == feaAbort) {
      log(QStringLiteral("Aborting Report: The Report file ") + q(fileName) +
              QStringLiteral(" already exists in ") + q(run.diskFolder),
          1);
      throw PhaseFailed();
    }
    if (gReportFileExistsAction == feaOverwrite) {
      log(QStringLiteral("The Report file ") + q(fileName) + QStringLiteral(" already exists in ") +
              q(run.diskFolder),
          2);
    } else {
      throw rt::RuntimeError(58, QStringLiteral("File already exists"));
    }
  }
  const QFileInfo source(gReportFilePath);
  if (!source.exists()) {
    throw rt::RuntimeError(53, QStringLiteral("File not found"));
  }
  const double size = double(source.size());
  const double space = double(availableSpace(run.diskFolder));
  if (!(space > size)) {
    log(QStringLiteral("Critical Error: Not enough room on disk (File size is ") +
            mod35General::FormatByteSize(size) + QStringLiteral(") (Disk space is ") +
            mod35General::FormatByteSize(space) + QStringLiteral(")"),
        0);
    throw PhaseFailed();
  }
  if (exists) {
    if (!QFileInfo(target).isWritable()) {
      throw rt::RuntimeError(70, QStringLiteral("Permission denied"));
    }
    log(QStringLiteral("Deleting file ") + q(target), 2);
  }
  log(QStringLiteral("Moving Report file ") + q(source.fileName()) + QStringLiteral(" to ") +
          q(run.diskFolder),
      2);
  const QString partial = run.diskFolder + QLatin1Char('.') + fileName + QLatin1Char('.') +
                          QUuid::createUuid().toString(QUuid::Id128).left(8);
  if (!QFile::copy(gReportFilePath, partial)) {
    QFile::remove(partial);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error"));
  }
  if (exists && !QFile::remove(target)) {
    QFile::remove(partial);
    throw rt::RuntimeError(70, QStringLiteral("Permission denied"));
  }
  // On disk before it takes the report's name.
  if (!durable::renameInto(partial, target)) {
    QFile::remove(partial);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error"));
  }
}

void deleteRunFiles(const Run &run) {
  QStringList paths{gReportFilePath};
  if (!run.archivePath.isEmpty() && run.archivePath != gReportFilePath) {
    paths << run.archivePath;
  }
  if (!run.pdfPath.isEmpty() && !paths.contains(run.pdfPath)) {
    paths << run.pdfPath;
  }
  for (const QString &path : paths) {
    if (!path.isEmpty() && QFileInfo::exists(path)) {
      log(QStringLiteral("Deleting file ") + q(path), 2);
      if (!QFile::remove(path)) {
        throw rt::RuntimeError(70, QStringLiteral("Permission denied"));
      }
    }
  }
  for (const QString &path : run.customerFiles) {
    if (QFileInfo::exists(path)) {
      log(QStringLiteral("Deleting file ") + q(path), 2);
      QFile::remove(path);
    }
  }
}

void finish(Run &run) {
  // The folder and the FTP server get the archive too, also when no e-mail
  // was sent.
  if (run.disk || run.ftp) {
    compressReport(run);
  }
  deliveryCaption();
  const QString fileName = gReportFileName + gReportFileExtension;
  if (run.disk) {
    const QString what = QStringLiteral("delivery to the folder ") + q(run.diskFolder);
    const QString sentAs =
        QStringLiteral("folder\t") + run.diskFolder + QLatin1Char('\t') + fileName;
    if (!sentByEarlierTry(run, sentAs, what)) {
      beforeDelivery(run, what);
      deliverToFolder(run);
      delivered(run);
      notePassSent(run, sentAs);
    }
  }
  deliveryCaption();
  if (run.ftp) {
    const QString what = QStringLiteral("upload to the FTP server ") + q(run.ftpDestination.server);
    const QString sentAs = QStringLiteral("ftp\t") + run.ftpDestination.server +
                           QLatin1Char('\t') + run.ftpDestination.folder + QLatin1Char('\t') +
                           fileName;
    if (!sentByEarlierTry(run, sentAs, what)) {
      beforeDelivery(run, what);
      QString failure;
      if (!UploadReportFileFTP(run.key, run.ftpDestination, &failure)) {
        deliveryFailed(what, failure);
        throw PhaseFailed();
      }
      delivered(run);
      notePassSent(run, sentAs);
    }
  }
  runScript(run, run.postScript, false);
  deleteRunFiles(run);
}

} // namespace

bool ProcessScheduledReport(int reportKey, int, int, const QString &) {
  Run run(reportKey);
  // The line of a failure that ends the run.
  QString why;
  delivering().clear();
  log(QStringLiteral("Determining configured trigger options"), 2);
  gReportRunAgain = false;
  std::optional<pop3trigger::Settings> mailbox;
  pop3trigger::Check trigger;
  try {
    const int kind = run.whole("TriggerType", 1);
    if (kind == 2) {
      log(QStringLiteral("Checking for POP3 e-mail trigger"), 2);
      mailbox = pop3trigger::ReadSettings(
          [&run](const QString &key, const rt::Variant &def) {
            return mod35Scheduler::ReadReportOption(run.key, key, def);
          },
          [&run](const QString &key) {
            return mod35Scheduler::ReadReportMemo(run.key, key, QString());
          });
      trigger = pop3trigger::FindTrigger(*mailbox);
      if (trigger.errorCode != 0) {
        throw ComponentFailed{QStringLiteral("Critical POP3 Error: ") +
                                  mod35Comm::POP3FailureText(trigger.errorCode, trigger.errorDesc),
                              trigger.errorCode, QString()};
      }
      if (!trigger.found) {
        log(QStringLiteral("No POP3 trigger e-mails found"), 2);
        return true;
      }
    } else if (kind != 0 && kind != 1) {
      // A setting no schedule knows: say so, rather than look like a quiet
      // mailbox for ever.
      log(QStringLiteral("WARNING: Invalid trigger type ") + QString::number(kind) +
              QStringLiteral("; the report was not produced"),
          1);
      return true;
    }
    gReportFileName.clear();
    gReportFilePath.clear();
    readOptions(run);
    collectCustomerLists(run);
    checkCustomerFilter(run);
    runScript(run, run.preScript, true);
    passesOfEarlierTry(run, trigger);
    printReport(run);
    writeReportFile(run);
    writeCustomerFiles(run);
    emailStep(run);
    faxStep(run);
    finish(run);
    if (mailbox && !run.printFailed) {
      // The request is taken from the mailbox only now that it has been
      // carried out (a failed printout leaves it there, as a failed run
      // does); a delete the server refuses must not start the report again
      // at once.
      QString why, detail;
      if (const int code = pop3trigger::ConsumeTrigger(*mailbox, trigger, &why, &detail);
          code != 0) {
        log(QStringLiteral("Critical POP3 Error: ") +
                (why.isEmpty() ? mod35Comm::POP3FailureText(code, detail) : why),
            0, mod35Scheduler::LogCriticalError, code);
        return false;
      }
      gReportRunAgain = trigger.moreWaiting;
    }
    if (!run.printFailed) {
      forgetPasses(run);
    }
    return !run.printFailed;
  } catch (const PhaseFailed &) {
  } catch (const CutOff &) {
  } catch (const NoMapiRecipients &) {
  } catch (const ComponentFailed &e) {
    log(e.line, 0, mod35Scheduler::LogCriticalError, e.code, e.details);
    why = e.line;
  } catch (const mdr::mail::MapiError &e) {
    why = QStringLiteral("Critical Error: ") + e.description();
    log(why, 0, mod35Scheduler::LogCriticalError, e.number());
  } catch (const reportengine::ReportStopped &) {
    // Asked to end in the middle of a long report: no fault of the report,
    // so no error action; the unfinished file is not delivered, and the
    // report is still due when the program starts again.
    log(QStringLiteral("WARNING: The report was stopped before it was finished because the "
                       "program is ending; nothing was delivered"),
        1, mod35Scheduler::LogWarning);
    processstop::noteStoppedEarly();
  } catch (...) {
    int number = 0;
    QString description;
    mod35Print::DescribeError(std::current_exception(), &number, &description);
    // The last statement is the details of a database error only: a
    // formula's, a printer's or a file's error has nothing to do with it.
    bool database = false;
    try {
      throw;
    } catch (const ado::Error &) {
      database = true;
    } catch (...) {
    }
    why = QStringLiteral("Critical Error: ") + description;
    log(why, 0, mod35Scheduler::LogCriticalError, number, database ? run.lastSql : QString());
  }
  if (!delivering().isEmpty()) {
    deliveryFailed(delivering(), why);
  }
  giveNumberBack(run);
  try {
    deleteRunFiles(run);
  } catch (...) {
    // The files stay for the next run's clean-up; the run has failed already.
  }
  return false;
}

QString DriveNameOf(const QString &folder) {
  QString path = folder;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.startsWith(QLatin1String("//"))) {
    const QStringList parts = path.mid(2).split(QLatin1Char('/'));
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
      return QString();
    }
    return QStringLiteral("//") + parts[0] + QLatin1Char('/') + parts[1];
  }
  if (!path.startsWith(QLatin1Char('/'))) {
    return QString();
  }
  // The folder may not exist yet: its nearest existing parent tells the
  // file system.
  QString existing = QDir::cleanPath(path);
  while (!QFileInfo(existing).isDir() && existing != QLatin1String("/")) {
    existing = QFileInfo(existing).path();
  }
  QStorageInfo info(existing);
  return info.isValid() ? info.rootPath() : QString();
}

void setAvailableSpaceReader(std::function<qint64(const QString &)> reader) {
  spaceReader() = std::move(reader);
}

void setCustomerReportObserver(std::function<void(const QString &, const QString &)> observer) {
  customerObserver() = std::move(observer);
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptReport, [](const mdrapp::ProcessRun &run) {
    return ProcessScheduledReport(run.processKey, -1, 0, QString());
  });
  mdrapp::templateDefinitionCompleters()[mdrapp::ptReport] = [] { CompleteReportTemplateRow(); };
}

} // namespace mod35ScheduledReports
