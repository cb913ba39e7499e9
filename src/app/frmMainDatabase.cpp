/*
 * Opens, reopens and closes the shop database and fills the globals that describe it.
 * OpenDatabase2 takes an opening through steps in a fixed order: connection, version check, the
 * read and semaphore connections, schema additions, recent list, session, shop facts and queue
 * repair. Each step runs in runStep, which repeats it on request and, once the opening is given
 * up, has failOpen close the connections and clear the globals, so gDatabaseFormat tells
 * afterwards whether a database is open. ReopenShopConnections makes the same connections again
 * after a fault, without asking anyone, from the globals still in place.
 */
#include "frmMainDatabase.h"

#include "app/AppGlobals.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/AdoError.h"
#include "database/ConnectionText.h"
#include "database/JetCatalog.h"
#include "database/SessionResume.h"
#include "database/ShopSchema.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "dbservers/SQLServerConnection.h"
#include "platform/ado/RowLockFile.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>

using mod35General::GetFieldListSQL;
using mod35General::GetFieldListWithTableNamesSQL;
using mod35General::QuoteSQLText;
using mod35General::SQLIf;

namespace mdrapp {

namespace {

// Gives an empty text for Null and Empty, so that columns without a value need no check at each
// place they are read.
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}

// Thrown by the step helper of readShopFacts once runStep has reported the failure and cleaned up.
// It carries nothing, because OpenDatabase2 has only to return.
struct OpenFailed {};

} // namespace

frmMainDatabase::frmMainDatabase(IMainWindowView &view, IShopServices &services)
    : view_(view), services_(services) {}

void frmMainDatabase::LogInAsAdministrator() {
  ado::Recordset rs = gSecurityConnection.OpenReadOnly(
      QStringLiteral("SELECT Password,UserID FROM Users WHERE UserName='Administrator'"));
  gSecurityBypass = true;
  gCurrentUserName = QStringLiteral("Administrator");
  gCurrentUserGroup = QStringLiteral("Administrators");
  // These four location values are starting values: readShopFacts reads them again from the shop's
  // own Users row for gCurrentUserName.
  gLocationKey = 0;
  gLimitToBusinessLocation = false;
  gInventoryLocationKey = 0;
  gLimitToInventoryLocation = false;
  if (rs.Eof()) {
    throw ado::Error(
        ado::ErrNoCurrentRecord,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  // The security questions answer for this user from here on.
  gCurrentUserID = rt::CLng(rs.value(QStringLiteral("UserID")));
}

void frmMainDatabase::OpenRecentDatabase(const QString &path, int format) {
  if (format == dfAccess && !QFileInfo::exists(path)) {
    view_.ReportProblem(QStringLiteral("Could not locate ") + path);
    return;
  }
  // The runner and the server clock stay away from the half-open database.
  const bool wasSwitching = gDatabaseSwitching;
  // The value found before is put back afterwards, not false, so a call made during another switch
  // does not end that switch early.
  gDatabaseSwitching = true;
  OpenDatabase2(path, format);
  gDatabaseSwitching = wasSwitching;
  // Needed after a failed opening too: failOpen has then set the format to dfNone, and the label
  // changes to "None" and the queue is hidden.
  ShowDatabaseName();
}

// Builds the text from `path` only for Access; the server formats take server, database and log-in
// from the gSQL globals, which must be set before. An empty result means that no text could be
// made, and both callers turn it into error 3709.
QString frmMainDatabase::connectionText(const QString &path, int format, QString *error) const {
  using ConnectionText::odbcItem;
  switch (format) {
  case dfAccess:
    // Locking mode 1 asks Jet for row-level locks in place of page locks, so that two users can
    // edit neighbouring rows.
    return ConnectionText::jetConnectionText(path, accessPassword_, error) +
           QStringLiteral(";Jet OLEDB:Database Locking Mode=1;");
  case dfSQLServer: {
    // Connection type 2 goes through an ODBC data source, so gSQLServerName holds the name of the
    // data source here and not that of a server.
    if (gSQLConnectionType == 2) {
      return odbcItem(QStringLiteral("DSN"), gSQLServerName) + QLatin1Char(';') +
             odbcItem(QStringLiteral("DATABASE"), gSQLDatabaseName) + QLatin1Char(';') +
             odbcItem(QStringLiteral("User ID"), gSQLUserName) + QLatin1Char(';') +
             odbcItem(QStringLiteral("Password"), gSQLPassword);
    }
    QString text = QStringLiteral("DRIVER=SQL Server;") +
                   odbcItem(QStringLiteral("DATABASE"), gSQLDatabaseName) +
                   QStringLiteral(";APP=Microsoft Open Database Connectivity;") +
                   odbcItem(QStringLiteral("SERVER"), gSQLServerName);
    // Type 0 logs in with the Windows account, so neither a user name nor a password goes into the
    // text.
    if (gSQLConnectionType == 0) {
      return text + QStringLiteral(";Trusted_Connection=Yes");
    }
    return text + QLatin1Char(';') + odbcItem(QStringLiteral("User ID"), gSQLUserName) +
           QLatin1Char(';') + odbcItem(QStringLiteral("Password"), gSQLPassword);
  }
  case dfMySQL: {
    if (gSQLConnectionType == 2) {
      return odbcItem(QStringLiteral("DSN"), gSQLServerName) + QLatin1Char(';') +
             odbcItem(QStringLiteral("DATABASE"), gSQLDatabaseName) + QStringLiteral(";OPTION=67");
    }
    const QString driver = const_cast<IShopServices &>(services_).LatestMySQLODBCDriverName();
    if (gSQLConnectionType != 1 || driver.isEmpty()) {
      if (error) {
        *error = QStringLiteral("No MySQL ODBC driver is installed.");
      }
      return QString();
    }
    // A server written as host:port names the port too.
    QString host = gSQLServerName;
    QString port;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // "db1:3307" has its last colon at 3 and gives host "db1" and port "3307". A name containing
    // "]", as a bracketed IPv6 address does, is left whole, and so is one without a colon (-1) or
    // with its only colon in front (0).
    if (colon > 0 && !host.contains(QLatin1Char(']'), Qt::CaseSensitive)) {
      port = host.mid(colon + 1);
      host = host.left(colon);
    }
    QString text = QStringLiteral("DRIVER=") + ConnectionText::odbcValue(driver) +
                   QLatin1Char(';') + odbcItem(QStringLiteral("DATABASE"), gSQLDatabaseName) +
                   QLatin1Char(';') + odbcItem(QStringLiteral("SERVER"), host);
    // A name that ends in its colon, such as "db1:", leaves the port empty; no PORT item is
    // written then, and the driver uses its own default.
    if (!port.isEmpty()) {
      text += QLatin1Char(';') + odbcItem(QStringLiteral("PORT"), port);
    }
    return text + QLatin1Char(';') + odbcItem(QStringLiteral("USER"), gSQLUserName) +
           QLatin1Char(';') + odbcItem(QStringLiteral("Password"), gSQLPassword) +
           QStringLiteral(";OPTION=3");
  }
  default:
    return QString();
  }
}

QString frmMainDatabase::dataSourceReopenText(const QString &serverVersion) {
  // The driver's option set 67 needs a server from version 5 on; an older
  // one is reached with the plain set.
  if (gMath().ToNumber(rt::Variant(serverVersion)) >= 5) {
    // Empty tells openShopConnection to keep the connection it has; any other text is opened in
    // its place.
    return QString();
  }
  using ConnectionText::odbcItem;
  return odbcItem(QStringLiteral("DSN"), gSQLServerName) + QLatin1Char(';') +
         odbcItem(QStringLiteral("DATABASE"), gSQLDatabaseName) + QStringLiteral(";OPTION=3");
}

namespace {
// Shared by the first opening and ReopenShopConnections, so that a connection made after a fault
// has the same settings as the one it replaces. `primary` marks the shop connection itself, the
// only one that gets the Jet settings; with Access no further connection is opened.
void openShopConnection(ado::Connection &c, const QString &text, int format, bool primary) {
  // Each attempt starts from a new object, so when runStep repeats the step no setting of the
  // failed attempt is carried over.
  c = ado::Connection();
  if (format == dfSQLServer) {
    // Counted in seconds, and set before opening so that it holds from the first statement on.
    c.setCommandTimeout(120);
  }
  c.Open(text, format);
  if (format == dfSQLServer) {
    // The program's date literals are month-first, whatever the log-in's
    // language.
    c.Execute(sqlserver::dateFormatStatement());
  }
  // Only a data source is opened with option set 67 before the server's version is known; the text
  // built from a driver name already carries the plain set and needs no second look.
  if (format == dfMySQL && gSQLConnectionType == 2) {
    ado::Recordset rs = c.OpenReadOnly(QStringLiteral("SELECT VERSION()"));
    const QString reopen =
        frmMainDatabase::dataSourceReopenText(rs.Eof() ? QString() : rt::CStr(rs.value(0)));
    // Closed before the connection it was read from may be closed and replaced below.
    rs.Close();
    if (!reopen.isEmpty()) {
      c.Close();
      c = ado::Connection();
      c.Open(reopen, format);
    }
  }
  if (format == dfAccess && primary) {
    c.setProperty(QStringLiteral("Jet OLEDB:Transaction Commit Mode"),
                  rt::Variant(std::int16_t(1)));
    // Copies on several workstations start their lock retries at different
    // moments: 0 to 59 steps of 90 ms.
    const int steps = static_cast<int>(QRandomGenerator::global()->bounded(60));
    // bounded(60) never returns 60, so the longest delay is 59 * 90 = 5310 ms; 10 steps give 900
    // ms.
    c.setProperty(QStringLiteral("Jet OLEDB:Lock Delay"), rt::Variant(float(steps * 90)));
  }
}
} // namespace

void frmMainDatabase::openConnection(ado::Connection &c, const QString &text, int format,
                                     bool primary) {
  openShopConnection(c, text, format, primary);
}

// The file itself is no shop database: not one at all (an empty file, or
// one of another kind), or a database without the shop's Version table.
bool frmMainDatabase::isNotAShopFile(int number) {
  if (number == ado::ErrUnrecognizedFormat) {
    return true;
  }
  // A missing table alone proves nothing, as a real shop file may lack some other table. Only with
  // the connection open can the catalogue be asked whether Version itself is there.
  if (number != ado::ErrNoSuchTable || !gShopConnection.IsOpen()) {
    return false;
  }
  try {
    return !jetcat::tableExists(gShopConnection, QStringLiteral("Version"));
  } catch (const std::exception &) {
    // When the catalogue cannot be read, nothing is known about the file, so the failure goes the
    // ordinary way, with the error box and the offer to try again.
    return false;
  }
}

// Runs `step` until it succeeds or is given up. False means that failOpen has already run, so the
// caller must return at once and touch no connection. A step may run several times and must
// therefore bear being repeated from its beginning. `shopFileStep` marks the steps in which a
// wrongly chosen file shows itself.
bool frmMainDatabase::runStep(const QString &label, int format, const std::function<void()> &step,
                              bool shopFileStep) {
  step_ = label;
  for (;;) {
    int number = 0;
    QString description;
    try {
      step();
      return true;
    } catch (const rt::RuntimeError &e) { // database errors too
      number = e.number();
      description = e.description();
    } catch (const std::exception &e) {
      // Exceptions from outside the runtime layer have no number of their own and are reported
      // under 5.
      number = 5;
      description = QString::fromUtf8(e.what());
    }
    if (shopFileStep && format == dfAccess && isNotAShopFile(number)) {
      // A wrong file chosen is the user's slip, not a fault of the
      // program: said plainly, with no error report and no question to
      // end the program, and nothing of the attempt is left beside it.
      const QString path = gDatabasePath;
      lastFailure_ = QStringLiteral("The file '%1' is not a database or is damaged.").arg(path);
      // This clears gDatabasePath, which is why the path was copied first, and closes the
      // connections, which must happen before the side file can be removed.
      failOpen();
      // A side file that was there before the attempt may be in use by another program with the
      // same database open, so it is left alone.
      if (!hadLockFile_) {
        QFile::remove(adoplat::RowLockFile::sidePath(path));
      }
      view_.ReportProblem(lastFailure_);
      return false;
    }
    if (number == ado::ErrCancelled) {
      // The user gave up the wait for a file another program holds (or the
      // program is ending): the opening ends without an error report.
      lastFailure_ = description;
      failOpen();
      return false;
    }
    lastFailure_ =
        QStringLiteral("Error ") + QString::number(number) + QStringLiteral(": ") + description;
    // The window stays up behind the error box, which belongs to it.
    const bool retry =
        format == dfAccess
            ? view_.HandleError(QStringLiteral("Unable to open the database"),
                                QStringLiteral("OpenDatabase2 (") + label + QLatin1Char(')'),
                                number, description)
            : view_.HandleError(QStringLiteral("Unable to connect to the SQL database"),
                                QStringLiteral("OpenDatabase2(") + label + QLatin1Char(')'), number,
                                description);
    // A yes from the view goes round the loop and runs the same step again; the steps finished
    // before it are not repeated.
    if (!retry) {
      failOpen();
      return false;
    }
  }
}

// No database open: the format, the file and the server database to open.
void frmMainDatabase::clearDatabaseGlobals() {
  gDatabaseFormat = dfNone;
  // The SQL builder keeps a format of its own, which has to change together with gDatabaseFormat
  // or later statements would be written for the wrong database.
  gSQL().setDatabaseFormat(dfNone);
  gDatabasePath.clear();
  gSQLServerName.clear();
  gSQLDatabaseName.clear();
  gSQLUserName.clear();
  gSQLPassword.clear();
}

void frmMainDatabase::failOpen() {
  clearDatabaseGlobals();
  // All three variables are released for every format, because for Access and MySQL the second and
  // third were assigned from the first and would otherwise still refer to it.
  ado::CloseAndRelease(gShopConnection);
  ado::CloseAndRelease(gShopReadConnection);
  ado::CloseAndRelease(gSemaphoreConnection);
  // No database is open: the status bar says so rather than that one is
  // still being opened.
  view_.SetStatusText(1, QStringLiteral("Stopped"));
}

void frmMainDatabase::OpenDatabase2(const QString &path, int format) {
  view_.SetStatusText(1, QStringLiteral("Opening Database..."));
  view_.DoEvents();
  lastFailure_.clear();
  ShopHealth::instance().reset(); // a fault of the last database is no longer ours
  const QString openLabel = QStringLiteral("    ' Open the database file");
  // Set before anything is opened, because runStep names gDatabasePath when the file turns out to
  // be no database. If the opening fails, failOpen clears these values again.
  gDatabasePath = path;
  gDatabaseFormat = format;
  gSQL().setDatabaseFormat(format);
  // Looked up before the first connection, since opening the database can create the side file
  // itself and the answer would then say nothing about other programs.
  hadLockFile_ = format == dfAccess && QFileInfo::exists(adoplat::RowLockFile::sidePath(path));
  QString text;
  if (!runStep(
          openLabel, format,
          [&] {
            QString error;
            text = connectionText(path, format, &error);
            if (text.isEmpty()) {
              // Nothing is opened; the first query of the version check fails.
              gShopConnection = ado::Connection();
              throw ado::Error(
                  3709,
                  error.isEmpty()
                      ? QStringLiteral("The connection cannot be used to perform this operation.")
                      : error);
            }
            // Opened inside the step, so that a repeat also builds the text anew and picks up
            // settings changed in the meantime.
            openConnection(gShopConnection, text, format, true);
            if (format == dfSQLServer) {
              ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT @@VERSION"));
              gSQLServerVersion =
                  mod35General::SQLServerMajorVersionFromText(rt::CStr(rs.value(0)));
            }
          },
          true)) {
    return;
  }
  bool accepted = false;
  // Also marked as a shop file step: a database of another kind opens without complaint, and only
  // the check's query finds that Version is missing. A refusal is no exception, so it comes back
  // in `accepted` and brings up no error box.
  if (!runStep(
          openLabel, format, [&] { accepted = services_.CheckDatabaseVersion(); }, true)) {
    return;
  }
  if (!accepted) {
    // The service has already told the user why, so the database is closed without a further
    // message.
    CloseDatabase();
    return;
  }
  // Has to be set before readShopFacts, which puts it after the table names. On SQL Server it lets
  // reads pass rows locked by others; elsewhere it must be empty, as the other databases do not
  // know it.
  gNoLockHint = format == dfSQLServer ? QStringLiteral(" (NOLOCK) ") : QString();
  // SQL Server gets two further connections with the same text, so reads and semaphores do not run
  // on the connection that writes. The other formats use the one already open.
  if (!runStep(openLabel, format, [&] {
        if (format == dfSQLServer) {
          openConnection(gShopReadConnection, text, format, false);
          openConnection(gSemaphoreConnection, text, format, false);
        } else {
          gShopReadConnection = gShopConnection;
          gSemaphoreConnection = gShopConnection;
        }
      })) {
    return;
  }
  // Files and MySQL databases made before the template's indexes (the log
  // date, the due rows, the importers' look-ups), and files made before the
  // insertion-order key of the invoice lines, were in the template. A
  // template that cannot be read stops the opening with its path: the
  // program's own statements need what it would have added.
  if ((format == dfAccess || format == dfMySQL) && !runStep(openLabel, format, [&] {
        shopschema::addMissingShopIndexes(gShopConnection);
        shopschema::addMissingShopAutoNumbers(gShopConnection);
      })) {
    return;
  }
  // Must come before ShowDatabaseName, which takes the database's label from the first entry of
  // this list. A server database is entered as "server - database", since it has no path.
  if (!runStep(QStringLiteral("    ' Update recent file list in Windows registry"), format, [&] {
        view_.MoveToTopOfRecentList(
            format == dfAccess ? path : gSQLServerName + QStringLiteral(" - ") + gSQLDatabaseName,
            format);
      })) {
    return;
  }
  // step_ still holds the label of the step before, so a failure to start the session is reported
  // under that label. The session comes after the version check and the schema additions, so a
  // refused database is never given one.
  if (!runStep(step_, format, [&] { services_.StartSession(1); })) {
    return;
  }
  try {
    readShopFacts();
  } catch (const OpenFailed &) {
    return;
  }
  view_.SetStatusText(1, QStringLiteral("Idle..."));
  view_.DoEvents();
}

bool ReopenShopConnections(const frmMainDatabase &opener, QString *why) {
  // The format, path and server globals outlive a fault, so they still describe the database to
  // reopen; `opener` only supplies the connection text.
  const int format = gDatabaseFormat;
  const bool wasSwitching = gDatabaseSwitching;
  gDatabaseSwitching = true;
  // Let go before the connections are closed, so that the old session's lock recordset is not kept
  // across the reopening; ResumeSession takes the session up again below.
  gSessionLockRecordset = ado::Recordset();
  ado::CloseAndRelease(gShopConnection);
  ado::CloseAndRelease(gShopReadConnection);
  ado::CloseAndRelease(gSemaphoreConnection);
  bool ok = false;
  try {
    // Checked first, so that a removed or renamed file is reported by its path and no opening of
    // it is tried.
    if (format == dfAccess && !QFileInfo::exists(gDatabasePath)) {
      throw ado::Error(ado::ErrFileNotFound,
                       QStringLiteral("Could not find file '%1'.").arg(gDatabasePath));
    }
    QString error;
    const QString text = opener.connectionText(gDatabasePath, format, &error);
    if (text.isEmpty()) {
      throw ado::Error(3709, error);
    }
    openShopConnection(gShopConnection, text, format, true);
    if (format == dfSQLServer) {
      openShopConnection(gShopReadConnection, text, format, false);
      openShopConnection(gSemaphoreConnection, text, format, false);
    } else {
      gShopReadConnection = gShopConnection;
      gSemaphoreConnection = gShopConnection;
    }
    // An opened connection does not prove that the shop answers, so a real table is read before
    // the session is resumed. On SQL Server this also tries the separate read connection.
    gShopReadConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue") +
                                     gNoLockHint);
    mod35Session::ResumeSession(1);
    // Reached only when the session has been resumed as well; a failure there counts as a failed
    // reopening and closes everything again.
    ok = true;
  } catch (const rt::RuntimeError &e) {
    if (why) {
      *why = e.description();
    }
  } catch (const std::exception &e) {
    if (why) {
      *why = QString::fromUtf8(e.what());
    }
  }
  // A half-made set of connections must not stay behind, or callers would find some of them open;
  // the next try starts from closed ones.
  if (!ok) {
    gSessionLockRecordset = ado::Recordset();
    ado::CloseAndRelease(gShopConnection);
    ado::CloseAndRelease(gShopReadConnection);
    ado::CloseAndRelease(gSemaphoreConnection);
  }
  // Reached on success and failure alike, because the exceptions are caught above; otherwise the
  // switch would stay on and keep the queue runner away.
  gDatabaseSwitching = wasSwitching;
  return ok;
}

// Form printing copies shop rows into the print file with these lists; the
// columns are the print file's, for the shop database's statements too.
void frmMainDatabase::readPrintFileFieldLists() {
  static const char *const tables[] = {"Company",   "Customers",   "FormOptions",  "Inventory",
                                       "Invoices",  "MakesModels", "RepairOrders", "ROChanges",
                                       "RODetails", "Statuses",    "Vendors",      "WarrantyCards"};
  gPrintFileFieldList.clear();
  gShopFieldList.clear();
  gShopQualifiedFieldList.clear();
  for (const char *t : tables) {
    const QString table = QLatin1String(t);
    const QString list = GetFieldListSQL(table, &gPrintFileConnection, dfAccess);
    gPrintFileFieldList.insert(table, list);
    QString shop = list;
    // The lists come with Access brackets, while MySQL quotes names with backticks: "[A],[B]"
    // becomes "`A`,`B`". Only the shop's copy is changed; the print file's list keeps its
    // brackets.
    if (gDatabaseFormat == dfMySQL) {
      shop.replace(QLatin1Char('['), QLatin1Char('`'));
      shop.replace(QLatin1Char(']'), QLatin1Char('`'));
    }
    gShopFieldList.insert(table, shop);
  }
  const QString options = QStringLiteral("ModuleOptions");
  // ModuleOptions gets a list for the shop only; it has no entry among the print file's lists.
  gShopFieldList.insert(options, GetFieldListSQL(options, &gPrintFileConnection, -1));
  for (const QString &table : {QStringLiteral("Inventory"), QStringLiteral("RODetails")}) {
    gShopQualifiedFieldList.insert(table,
                                   GetFieldListWithTableNamesSQL(table, &gPrintFileConnection, -1));
  }
}

void frmMainDatabase::readShopFacts() {
  const int format = gDatabaseFormat;
  // Turns the false of runStep into OpenFailed, so that the first step given up ends the whole
  // sequence without a check after each one. Later steps can therefore rely on the values read by
  // earlier ones.
  auto step = [&](const QString &label, const std::function<void()> &fn) {
    if (!runStep(label, format, fn)) {
      throw OpenFailed{};
    }
  };
  const QString hint = gNoLockHint;
  step(QStringLiteral("    ' Determine print file field lists"),
       [&] { readPrintFileFieldLists(); });
  step(QStringLiteral("    ' Determine business location of logged in user"), [&] {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral(
            "SELECT UserLocationBus,UserBusLimit1Location,UserLocationInv,UserInvLimit1Location "
            "FROM Users") +
        hint + QStringLiteral(" WHERE UserName='") + QuoteSQLText(gCurrentUserName) +
        QStringLiteral("'"));
    if (rs.Eof()) {
      // The current user must have a row in the shop's Users table. Without one there is no
      // location to work with, and the opening stops unless a repeat finds the row.
      throw ado::Error(
          3021,
          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    gLocationKey = rt::CLng(rs.value(QStringLiteral("UserLocationBus")));
    gLimitToBusinessLocation = rt::CBool(rs.value(QStringLiteral("UserBusLimit1Location")));
    gInventoryLocationKey = rt::CLng(rs.value(QStringLiteral("UserLocationInv")));
    gLimitToInventoryLocation = rt::CBool(rs.value(QStringLiteral("UserInvLimit1Location")));
  });
  // Built after the location step because it contains gLocationKey. It sorts the user's own
  // company first and the others by falling key: with location 3 and companies 1, 3 and 5 the
  // order is 3, 5, 1, so the first row read is the user's own if it exists.
  const QString order =
      SQLIf(QStringLiteral("CoKey=") + QString::number(gLocationKey), "'A'", "'B'");
  step(QStringLiteral("    ' Determine business name"), [&] {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CoName FROM Company") + hint + QStringLiteral(" ORDER BY ") + order +
        QStringLiteral(",CoKey DESC"));
    if (!rs.Eof()) {
      gBusinessName = textOf(rs.value(0));
    }
    // The sender name of the program's own e-mails and support messages.
    gCompanyName = gBusinessName;
  });
  step(QStringLiteral("    ' Assign the default country if this is the logged in user's location"),
       [&] {
         ado::Recordset rs = gShopReadConnection.OpenReadOnly(
             QStringLiteral("SELECT CoCountry FROM Company") + hint +
             QStringLiteral(" WHERE CoKey=") + QString::number(gLocationKey));
         gLocationCountry = rs.Eof() ? QString() : textOf(rs.value(0));
         // The country is looked for inside this list, so "Usa" and "United States" both match
         // after toUpper and "Canada" does not. An empty country is found in any text and so
         // counts as a match too.
         gIsUSALocation = QStringLiteral("U.S.A. USA THE UNITED STATES OF AMERICA")
                              .contains(gLocationCountry.toUpper());
         gLabourWord = gIsUSALocation ? QStringLiteral("Labor") : QStringLiteral("Labour");
       });
  step(QStringLiteral("    ' Determine if a multi-location database"), [&] {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CoKey FROM Company") + hint + QStringLiteral(" WHERE CoKey<>0"));
    // Company 0 is left out of the count: keys 0 and 1 make a single location, while 0, 1 and 2
    // make several.
    gMultiLocation = rs.RecordCount() > 1;
  });
  step(QStringLiteral("    ' Determine business location email address"), [&] {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CoEmail FROM Company") + hint + QStringLiteral(" ORDER BY ") +
        order + QStringLiteral(",CoKey DESC"));
    if (rs.Eof()) {
      // Unlike the business name, the e-mail step does not accept a Company table without rows;
      // the opening stops here.
      throw ado::Error(
          3021,
          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    gLocationEmail = textOf(rs.value(0));
  });
  step(QStringLiteral("    ' Setup custom captions"),
       [&] { services_.UpdateCustomCaptionsFromStaticData(); });
  step(QStringLiteral("    ' Load processing settings"), [&] {
    const double v = rt::CDbl(rt::Variant(
        services_.GetGlobalSetting(QStringLiteral("LogAutoDelete"), QStringLiteral("4"))));
    // The option is kept as text and rounded to the nearest whole number, halves away from zero:
    // "4" gives 4 and "4.5" gives 5.
    autoDeletePeriod_ = static_cast<int>(std::lround(v));
  });
  step(QStringLiteral("    ' Load processing settings"), [&] { RepairProcessQueue(); });
}

namespace {
// The template row of a scheduled import gets its definition row: an import
// of new repair orders, triggered by and reading from a POP3 mailbox.
void completeImportTemplateRow(ado::Connection &c) {
  ado::Recordset queue = c.OpenKeyset(
      QStringLiteral("SELECT IUQID,IUQDesc,IUQStatus,IUQProcessKey FROM VavarazoRozezuvQueue "
                     "WHERE (IUQStatus=0) AND (IUQType=7)"));
  // Nothing to do once the row has left status 0, which makes the call harmless on every later
  // opening.
  if (queue.Eof()) {
    return;
  }
  // No row is expected under key -1; the recordset is opened empty and serves only to add one.
  ado::Recordset import = c.OpenKeyset(QStringLiteral(
      "SELECT ImpKey,ImpName,ImpDesc,ImpImportProcessID FROM ScheduledImports WHERE ImpKey=-1"));
  import.AddNew();
  import.setValue(QStringLiteral("ImpName"), rt::Variant(QStringLiteral("ImportNewRepairOrders")));
  import.setValue(QStringLiteral("ImpDesc"),
                  rt::Variant(rt::TextOf(queue.value(QStringLiteral("IUQDesc")))));
  import.setValue(QStringLiteral("ImpImportProcessID"), rt::Variant(0));
  import.Update();
  // Asked on the connection that made the insert and before any other insert, since the identity
  // is that of the connection's last new row.
  const int key = rt::CLng(mod35General::GetNewIdentity(c));
  // The queue row leaves status 0 only when its definition row exists, so after a failure further
  // up the template is found and completed by the next try.
  queue.setValue(QStringLiteral("IUQStatus"), rt::Variant(2));
  queue.setValue(QStringLiteral("IUQProcessKey"), rt::Variant(key));
  queue.Update();
  mod35Scheduler::SaveImportOption(key, QStringLiteral("TriggerType"), rt::Variant(2));
  mod35Scheduler::SaveImportOption(key, QStringLiteral("DataSourceType"), rt::Variant(2));
}
} // namespace

void frmMainDatabase::RepairProcessQueue() {
  ado::Connection &c = gShopConnection;
  // Comes first, so that former type 4 rows still at status 0 are caught by the type 3 condition
  // of the next statement.
  c.Execute(QStringLiteral(
      "UPDATE VavarazoRozezuvQueue SET IUQType=3,IUQDesc='Fax Message Queue' WHERE IUQType=4"));
  c.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE (IUQStatus=0) AND "
                           "((IUQType=1) OR (IUQType=2) OR (IUQType=3))"));
  c.Execute(QStringLiteral(
      "UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE (IUQStatus=0) AND (IUQType=5)"));
  // Types 6, 7 and 8 need a definition row before they may leave status 0, so they are not in the
  // plain updates around this call. If a registered completer has already moved the type 7 row on,
  // the function below finds none and returns.
  services_.CompleteTemplateDefinitions();
  completeImportTemplateRow(c);
  c.Execute(QStringLiteral(
      "UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE (IUQStatus=0) AND (IUQType=9)"));
  // When another copy holds the lock, its rows may really be running, so they are left as they are
  // and the opening goes on.
  if (services_.SetRecordLock(QStringLiteral("IQ"), 0) == rlObtained) {
    // Nobody runs a process while this copy holds "IQ": a row marked
    // running was left so by a copy that ended in the middle of its run,
    // and is said in the log as the queue runner says the rows it resets.
    ado::Recordset left = c.OpenReadOnly(
        QStringLiteral("SELECT IUQID,IUQDesc FROM VavarazoRozezuvQueue WHERE (IUQStatus>=6) AND "
                       "(IUQStatus<=9) ORDER BY IUQID"));
    // Must run before the update for 6 and above. 10 becomes 4 here, which the next statement
    // leaves alone; the other way round it would become 6 and still look like a running row. The
    // rows to be logged were selected first, because these updates take them out of the range 6 to
    // 9.
    c.Execute(QStringLiteral(
        "UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-6 WHERE IUQStatus>=10"));
    // Brings a running row back to the status it is to rest in: 6 becomes 2 and 9 becomes 5. A 7
    // becomes 3, which the loop at the end of this method then looks at.
    c.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE IUQStatus>=6"));
    for (; !left.Eof(); left.MoveNext()) {
      services_.WriteProcessLog(
          QStringLiteral("Resetting Process Left Running by a Copy That Ended: ") +
              textOf(left.value(QStringLiteral("IUQDesc"))),
          0, rt::CLng(left.value(QStringLiteral("IUQID"))), leWarning);
    }
    services_.ReleaseRecordLock(QStringLiteral("IQ"), 0);
  }
  ado::Recordset rs = c.OpenReadOnly(QStringLiteral(
      "SELECT IUQID,IUQType,IUQStatus,IUQProcessKey FROM VavarazoRozezuvQueue WHERE IUQStatus=3"));
  // Frees rows left at status 3 by asking for the lock that guards them. Types 0 to 3 share "IO"
  // with key 0, while types 6 to 8 are locked by their definition key: type 7 with key 12 asks for
  // "II" and 12. A lock that cannot be had means that somebody still works on the row.
  for (; !rs.Eof(); rs.MoveNext()) {
    const int type = rt::CLng(rs.value(QStringLiteral("IUQType")));
    const int key = rt::CLng(rs.value(QStringLiteral("IUQProcessKey")));
    QString code;
    int lockKey = 0;
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
      code = QStringLiteral("IO");
      break;
    case 5:
      code = QStringLiteral("IP");
      break;
    case 6:
      code = QStringLiteral("IR");
      lockKey = key;
      break;
    case 7:
      code = QStringLiteral("II");
      lockKey = key;
      break;
    case 8:
      code = QStringLiteral("IE");
      lockKey = key;
      break;
    case 9:
      code = QStringLiteral("IW");
      break;
    default:
      // Goes on with the next row, as for an unknown type there is no lock that could show whether
      // the row is in use.
      continue;
    }
    if (services_.SetRecordLock(code, lockKey) == rlObtained) {
      // Guarded on the status read, so a dialog opened meanwhile keeps its row.
      c.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE (IUQID=") +
                QString::number(rt::CLng(rs.value(QStringLiteral("IUQID")))) +
                QStringLiteral(") AND (IUQStatus=3)"));
      services_.ReleaseRecordLock(code, lockKey);
    }
  }
}

void frmMainDatabase::CloseDatabase() {
  // Set before the first DoEvents, which lets other events run while the database is half closed.
  gDatabaseSwitching = true;
  view_.ShowQueue(false);
  view_.SetBusyCursor(true);
  view_.SetStatusText(1, QStringLiteral("Closing Database..."));
  view_.DoEvents();
  view_.ReleaseReportObjects();
  if (gShopConnection.IsOpen()) {
    // Has to come before Close, because ending the session still needs the open shop connection.
    services_.EndSession(false);
    gShopConnection.Close();
  }
  gShopConnection = ado::Connection();
  ado::CloseAndRelease(gShopReadConnection);
  ado::CloseAndRelease(gSemaphoreConnection);
  // Must come before ShowDatabaseName, which decides by gDatabaseFormat whether a database is
  // shown.
  clearDatabaseGlobals();
  view_.SetCaption(QStringLiteral("Mendora - Vavarazo Rozezuv"));
  view_.ShowStatusPanel(4, false);
  view_.DoEvents();
  // The facts readShopFacts took from this shop go back to neutral values, with the spelling used
  // outside the U.S.A., so that none of them is applied to the next database.
  gLocationCountry.clear();
  gIsUSALocation = false;
  gLabourWord = QStringLiteral("Labour");
  gLocationEmail.clear();
  view_.SetBusyCursor(false);
  view_.SetStatusText(1, QStringLiteral("Stopped"));
  ShowDatabaseName();
  gDatabaseSwitching = false;
}

void frmMainDatabase::ShowDatabaseName() {
  if (gDatabaseFormat != dfNone) {
    // The first three characters of the caption are cut off and the rest is shown as the name.
    // This relies on OpenDatabase2 having moved the open database to the top of the list.
    view_.SetDatabaseLabel(view_.FirstRecentCaption().mid(3));
    // Drawn before it is shown, so that rows of the last database do not appear first.
    view_.DrawProcessQueue();
    view_.ShowQueue(true);
  } else {
    view_.SetDatabaseLabel(QStringLiteral("None"));
    view_.ShowQueue(false);
  }
  view_.DoEvents();
}

} // namespace mdrapp
