/*
 * Gives this copy of the program a session in the shop database and tells living sessions from
 * dead ones. StartSession clears out dead sessions, adds a row whose identity becomes gSessionID,
 * takes a liveness lock named by that number, then builds and opens a private print file. The lock
 * hangs on the connection, so it vanishes with a crashed copy while the row stays; IsSessionAlive
 * relies on that difference. ResumeSession takes the lock again after the connection was replaced,
 * and EndSession undoes the work. The order is row, lock, files, since lock and file names both
 * need the number.
 */
#include "database/mod35Session.h"
#include "database/SessionResume.h"
#include "platform/ado/RowLockFile.h"

#include "database/DatabaseGlobals.h"
#include "database/JetCatalog.h"
#include "database/ShopGlobals.h"
#include "database/mod35Fields.h"
#include "database/mod35General.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Set by addSessionRow from the new row's identity and put back to 0 by EndSession(false).
// ResumeSession may replace it with another number in the middle of a run, so a copy kept
// elsewhere can go stale.
qint32 gSessionID = 0;
ado::Recordset gSessionLockRecordset;
// Named by the session number at StartSession. After ResumeSession has added a new row the path
// still carries the old number, so use the path itself rather than working it out again from
// gSessionID.
QString gPrintFilePath;
QString gSignatureFilePath;
ado::Connection gPrintFileConnection;

namespace mod35Session {

namespace {

QString sessionTable() {
  return mod35General::SQLBrackets(QStringLiteral("Session"));
}

// The server's clock is preferred because SessionStart values written by different workstations
// are compared with each other in RemoveDeadSessions. The local clock is the fallback when the
// server's time cannot be had.
double serverNow() {
  try {
    return gShopConnection.ServerNow();
  } catch (const ado::Error &) {
    return rt::Now();
  }
}

// An empty path or a missing file is accepted quietly. Write permission is added first because
// Windows refuses to delete a read-only file. The outcome of the removal is not reported, so
// callers must not count on the file being gone.
void removeFile(const QString &path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    return;
  }
  QFile f(path);
  f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
  f.remove();
}

// A template in the Custom folder takes precedence over the one shipped under Resources. The path
// returned for the latter is not tested here; a missing file shows up when StartSession copies it.
QString templatePath() {
  const QDir root(gInstalledRoot);
  const QString custom = root.filePath(QStringLiteral("Custom/dbtemplate.kvq"));
  if (QFileInfo::exists(custom)) {
    return custom;
  }
  return root.filePath(
      QStringLiteral("Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv"));
}

// The Access liveness test: the owner's pending edit keeps the row locked,
// so our own write to it fails at once while the owner lives. The row (and
// with it the key its lock is named by) is read with the connection's usual
// wait for a busy file: a file another copy is writing says nothing about
// the owner, and a read cut short by it must never pass for a missing row.
// Only the lock try itself must not wait. The edit is always cancelled,
// never saved; no transaction is begun, because one on the shop connection
// could be the caller's.
bool accessRowLocked(qint32 sessionID) {
  ado::Recordset rs = gShopConnection.OpenKeyset(
      QStringLiteral("SELECT SessionID,SessionDummy FROM ") + sessionTable() +
          QStringLiteral(" WHERE SessionID=") + QString::number(sessionID),
      ado::adLockPessimistic);
  if (rs.Eof()) {
    rs.Close();
    return false;
  }
  // The setting belongs to the shared shop connection, so its present value is kept and put back
  // on both ways out of the test below. When the property comes back empty, 1 is restored instead.
  const rt::Variant retry = gShopConnection.property(QStringLiteral("Jet OLEDB:Lock Retry"));
  const auto restore = [&retry] {
    gShopConnection.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"),
                                retry.isEmpty() ? rt::Variant(1) : retry);
  };
  gShopConnection.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
  bool alive = false;
  try {
    // Starting the edit is the whole test: under pessimistic locking the row lock is requested
    // here, not at Update. Success means nobody holds the row, so the edit is dropped and the
    // session counts as dead.
    rs.setValue(QStringLiteral("SessionDummy"), rt::Variant(1));
    rs.CancelUpdate();
  } catch (const ado::Error &e) {
    // Only the two "row is locked" errors prove a living owner. Anything else is raised to the
    // caller after the retry setting is restored, so that a broken database is not read as an
    // answer about the session.
    if (e.number() != ado::ErrRecordLocked && e.number() != ado::ErrCouldNotUpdateLocked) {
      restore();
      throw;
    }
    alive = true;
  }
  restore();
  rs.Close();
  return alive;
}

} // namespace

QString PrintFileNamePart(qint32 sessionID) {
  // Widened to 64 bits before the sign is turned, because the smallest qint32 has no positive
  // counterpart in 32 bits. -2147483648 gives "1" followed by "2147483648", which just fills the
  // ten digits.
  const qint64 id = sessionID;
  const int sign = id < 0 ? 1 : 0;
  return QString::number(sign) +
         QStringLiteral("%1").arg(id < 0 ? -id : id, 10, 10, QLatin1Char('0'));
}

// Taking and testing the lock must arrive at the same name, so a change here affects both. MySQL
// lock names are shared by the whole server, hence the database name in front: session 57 of
// database shop is "shop.57". SQL Server keeps application locks apart by database, so "U57" is
// enough there.
QString LivenessLockName(int format, qint32 sessionID, int sqlServerVersion,
                         const QString &databaseName) {
  if (format == dfMySQL) {
    return databaseName + QLatin1Char('.') + QString::number(sessionID);
  }
  if (sqlServerVersion == 8) {
    // Brings the number into 0 to 1048575, also for negative ones, since % keeps the sign in C++.
    // For -1 the steps are -1, then 1048575, then 1048575; 1048577 becomes 1. Numbers that lie
    // 1048576 apart therefore share a name.
    const qint64 n = ((qint64(sessionID) % 1048576) + 1048576) % 1048576;
    return shopservices::encryptNumber ? shopservices::encryptNumber(double(n))
                                       : QString::number(n);
  }
  return QStringLiteral("U") + QString::number(sessionID);
}

QString LivenessLockStatement(int format, qint32 sessionID, int sqlServerVersion,
                              const QString &databaseName) {
  const QString name = LivenessLockName(format, sessionID, sqlServerVersion, databaseName);
  if (format == dfMySQL) {
    return QStringLiteral("SELECT GET_LOCK('") + mod35General::QuoteSQLText(name, dfMySQL) +
           QStringLiteral("',0)");
  }
  // Owner 'Session' ties the lock to the connection instead of a transaction, so a commit or
  // rollback does not drop it. The timeout of 0 makes the request return at once, as the 0 in
  // GET_LOCK does on MySQL.
  return QStringLiteral("DECLARE @Result int EXEC @Result = sp_getapplock '") +
         mod35General::QuoteSQLText(name, dfSQLServer) +
         QStringLiteral("', 'Update', 'Session', 0 SELECT @Result AS Result");
}

QString LivenessTestStatement(int format, qint32 sessionID, const QString &databaseName) {
  if (format == dfMySQL) {
    return QStringLiteral("SELECT IS_FREE_LOCK('") +
           mod35General::QuoteSQLText(LivenessLockName(format, sessionID, 0, databaseName),
                                      dfMySQL) +
           QStringLiteral("')");
  }
  // In LIKE, "[[]" stands for one literal "[". For session 57 the pattern finds "[U57]", and the
  // closing bracket keeps it from matching "[U570]". The "U" is written out here and must stay in
  // step with LivenessLockName.
  return QStringLiteral("SELECT resource_description FROM sys.dm_tran_locks WHERE "
                        "(resource_type='APPLICATION') "
                        "and (resource_description LIKE '%[[]U") +
         QString::number(sessionID) + QStringLiteral("]%')");
}

// Each format asks in its own way whether the lock is held. A format outside the three is answered
// with false, which callers treat as a dead session.
bool IsSessionAlive(qint32 sessionID) {
  switch (gDatabaseFormat) {
  case dfAccess:
    return accessRowLocked(sessionID);
  case dfSQLServer:
    if (gSQLServerVersion == 8) {
      const QString name = LivenessLockName(dfSQLServer, sessionID, 8, QString());
      ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("sp_lock"));
      for (; !rs.Eof(); rs.MoveNext()) {
        // The list covers locks of all kinds, so application locks are picked out first. The name
        // is compared with the first four characters of the resource text, trimmed so that shorter
        // names match too.
        if (rt::CStr(rs.value(QStringLiteral("Type"))).toUpper() == QLatin1String("APP") &&
            rt::CStr(rs.value(QStringLiteral("Resource"))).left(4).trimmed() == name) {
          return true;
        }
      }
      return false;
    }
    return !gShopReadConnection
                .OpenReadOnly(LivenessTestStatement(dfSQLServer, sessionID, QString()))
                .Eof();
  case dfMySQL: {
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(LivenessTestStatement(dfMySQL, sessionID, gSQLDatabaseName));
    // 1 is a free name: the holder's connection is gone. 0 is a held one,
    // and NULL (or no answer) a name the server could not tell about, which
    // proves nothing either.
    return rs.Eof() || rs.value(0).isNull() || rt::CLng(rs.value(0)) != 1;
  }
  default:
    return false;
  }
}

namespace {

// A dead session of this data folder left its print file (and the file's
// lock side file and signature picture) behind; they go with its row. A
// file another copy still has open (a live session of another shop database
// sharing the folder by number) is left alone.
void removeDeadSessionFiles(qint32 sessionID) {
  // Without a data folder the path below would be relative to the current directory, and files
  // there could be deleted.
  if (gDataFolder.isEmpty()) {
    return;
  }
  const QDir folder(QDir(gDataFolder).filePath(QStringLiteral("Print")));
  const QString part = PrintFileNamePart(sessionID);
  const QString print = folder.filePath(QStringLiteral("Print") + part + QStringLiteral(".kvq"));
  if (QFileInfo::exists(print)) {
    {
      // The inner block ends the life of the lock object before the files are removed, so that its
      // own hold on the side file does not get in the way. When the exclusive try fails, the
      // signature picture is left as well.
      adoplat::RowLockFile locks(print);
      if (locks.isValid() && !locks.tryExclusive()) {
        return;
      }
    }
    removeFile(print);
    removeFile(adoplat::RowLockFile::sidePath(print));
  }
  removeFile(folder.filePath(QStringLiteral("Signature") + part + QStringLiteral(".jpg")));
}

} // namespace

int RemoveDeadSessions() {
  // Dates count in days, so 1/1440 is one minute. With the server at 12:00:00, a row started at
  // 11:59:30 is passed over and one started at 11:58:00 is tested. A row without a start time gets
  // no such grace and goes straight to the liveness test.
  const double before = serverNow() - 1.0 / 1440.0;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT SessionID,SessionStart FROM ") + sessionTable() + gNoLockHint);
  int removed = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    const qint32 id = rt::CLng(rs.value(0));
    const rt::Variant start = rs.value(1);
    if (id == gSessionID || (!start.isNull() && !start.isEmpty() && rt::CDate(start) > before)) {
      continue;
    }
    if (IsSessionAlive(id)) {
      continue;
    }
    // The record locks go before the session row. If the second delete fails, the row is still
    // there for the next pass to find; the other way round, locks could remain that name a session
    // no longer listed.
    gShopConnection.Execute(QStringLiteral("DELETE FROM RecordLocks WHERE SessionID=") +
                            QString::number(id));
    gShopConnection.Execute(QStringLiteral("DELETE FROM ") + sessionTable() +
                            QStringLiteral(" WHERE SessionID=") + QString::number(id));
    removeDeadSessionFiles(id);
    ++removed;
  }
  return removed;
}

namespace {

// The condition SessionID=0 is there to open the recordset for adding without fetching the
// existing sessions. LastIdentity is read on the same connection straight after Update, before
// another insert could change it.
void addSessionRow(qint32 sessionType) {
  gCurrentStep = QStringLiteral("Add the record");
  ado::Recordset rs = gShopConnection.OpenKeyset(
      QStringLiteral(
          "SELECT SessionID,SessionStart,SessionUser,SessionWorkstation,SessionType FROM ") +
      sessionTable() + QStringLiteral(" WHERE SessionID=0"));
  rs.AddNew();
  rs.setValue(QStringLiteral("SessionStart"), rt::Variant::fromDate(serverNow()));
  rs.setValue(QStringLiteral("SessionUser"), rt::Variant(gCurrentUserName));
  rs.setValue(QStringLiteral("SessionWorkstation"), rt::Variant(shopservices::computerName()));
  rs.setValue(QStringLiteral("SessionType"), rt::Variant(sessionType));
  rs.Update();
  gSessionID = rt::CLng(gShopConnection.LastIdentity());
  rs.Close();
}

// Needs gSessionID to be set, since row and lock name come from it. On Access the edit is
// deliberately left pending: no Update follows, and the global recordset must stay open for as
// long as the session is to count as alive.
void takeLivenessLock() {
  switch (gDatabaseFormat) {
  case dfAccess:
    gCurrentStep = QStringLiteral("Access databases");
    if (gSessionLockRecordset.IsOpen()) {
      gSessionLockRecordset.Close();
    }
    gSessionLockRecordset = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT SessionID,SessionDummy FROM ") + sessionTable() +
            QStringLiteral(" WHERE SessionID=") + QString::number(gSessionID),
        ado::adLockPessimistic);
    gSessionLockRecordset.setValue(QStringLiteral("SessionDummy"), rt::Variant(1));
    break;
  case dfSQLServer:
    gCurrentStep = QStringLiteral("SQL Server databases");
    gShopConnection.OpenReadOnly(
        LivenessLockStatement(dfSQLServer, gSessionID, gSQLServerVersion, QString()));
    break;
  case dfMySQL:
    gCurrentStep = QStringLiteral("MySQL databases");
    gShopConnection.OpenReadOnly(LivenessLockStatement(dfMySQL, gSessionID, 0, gSQLDatabaseName));
    break;
  default:
    break;
  }
}

} // namespace

// For use once gShopConnection has been opened again. If the row survived, the session keeps its
// number; otherwise it gets a new one, and record locks noted under the old number no longer count
// as held by this program.
void ResumeSession(qint32 sessionType) {
  // The old connection took the liveness lock with it.
  gSessionLockRecordset = ado::Recordset();
  bool rowThere = false;
  if (gSessionID != 0) {
    gCurrentStep = QStringLiteral("Find the record");
    rowThere = !gShopConnection
                    .OpenReadOnly(QStringLiteral("SELECT SessionID FROM ") + sessionTable() +
                                  QStringLiteral(" WHERE SessionID=") +
                                  QString::number(gSessionID))
                    .Eof();
  }
  if (!rowThere) {
    // Another copy took the session for dead meanwhile, or the file is
    // another copy of the database: a new row, the print file kept.
    addSessionRow(sessionType);
  }
  takeLivenessLock();
}

// The row and the lock exist before the print file is made, so an error in a later step leaves
// them in place, with gSessionID set. EndSession(false) takes them away again.
void StartSession(qint32 sessionType) {
  gCurrentStep = QStringLiteral("Remove dead sessions");
  RemoveDeadSessions();

  addSessionRow(sessionType);
  takeLivenessLock();

  gCurrentStep = QStringLiteral("Create session print file");
  const QString folder = QDir(gDataFolder).filePath(QStringLiteral("Print"));
  QDir().mkpath(folder);
  gCurrentStep = QStringLiteral("Create session print file 1");
  gPrintFilePath = QDir(folder).filePath(QStringLiteral("Print") + PrintFileNamePart(gSessionID) +
                                         QStringLiteral(".kvq"));
  gCurrentStep = QStringLiteral("Create session print file 2");
  gSignatureFilePath = QDir(folder).filePath(
      QStringLiteral("Signature") + PrintFileNamePart(gSessionID) + QStringLiteral(".jpg"));
  gCurrentStep = QStringLiteral("Create session print file 3");
  // QFile::copy does not overwrite, so a file left under the same number has to go first or the
  // copy fails.
  removeFile(gPrintFilePath);
  gCurrentStep = QStringLiteral("Create session print file 4");
  const QString source = templatePath();
  if (!QFile::copy(source, gPrintFilePath)) {
    throw ado::Error(ado::ErrFileNotFound,
                     QStringLiteral("Could not copy the print file template '%1'.").arg(source),
                     QString());
  }
  // The copy takes over the template's permissions, and an installed template may be read-only
  // while the print file has to be written.
  QFile(gPrintFilePath)
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
  gCurrentStep = QStringLiteral("Create session print file 5");
  gPrintFileConnection = ado::Connection();
  gPrintFileConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
                                gPrintFilePath + QStringLiteral(";Jet OLEDB:Database Password=") +
                                gJetDatabasePassword +
                                QStringLiteral(";Jet OLEDB:Database Locking Mode=1"),
                            dfAccess);
  gCurrentStep = QStringLiteral("Create session print file 6");
  gPrintFileConnection.setProperty(QStringLiteral("Jet OLEDB:Transaction Commit Mode"),
                                   rt::Variant(1));
  gCurrentStep = QStringLiteral("Create session print file 7");
  gCurrentStep = QStringLiteral("Create session print file 8");
  ClearPrintFile();

  gCurrentStep = QStringLiteral("Add Log table");
  // A template that already brings a Log table keeps it; otherwise the table is built here with
  // its key, memo field and index.
  if (!jetcat::tableExists(gPrintFileConnection, QStringLiteral("Log"))) {
    gPrintFileConnection.Execute(QStringLiteral("CREATE TABLE [Log] ([LogKey] LONG)"));
    adox::Table log{gPrintFileConnection, QStringLiteral("Log")};
    jetcat::setDefault(gPrintFileConnection, QStringLiteral("Log"), QStringLiteral("LogKey"),
                       QStringLiteral("0"));
    mod35Fields::CreateMemoField(log, QStringLiteral("Log"), QString());
    mod35Fields::CreateIndex(log, QStringLiteral("PrimaryKey"), QStringLiteral("LogKey"), QString(),
                             QString(), true);
  }
}

void EndSession(bool keepSession) {
  if (!keepSession) {
    // On Access the pending edit has to end before the row is deleted, because it is what keeps
    // that row locked. With keepSession true the row, the lock and gSessionID all stay, and just
    // the print files go.
    if (gSessionLockRecordset.IsOpen()) {
      gSessionLockRecordset.Close();
    }
    gSessionLockRecordset = ado::Recordset();
    if (gSessionID != 0) {
      gShopConnection.Execute(QStringLiteral("DELETE FROM ") + sessionTable() +
                              QStringLiteral(" WHERE SessionID=") + QString::number(gSessionID));
    }
    gSessionID = 0;
  }
  // The connection is closed before the file is removed, as Windows does not delete a file that is
  // still open in the usual way.
  if (gPrintFileConnection.IsOpen()) {
    gPrintFileConnection.Close();
  }
  gPrintFileConnection = ado::Connection();
  removeFile(gPrintFilePath);
  // The row locks of the embedded format live in a side file of the
  // database; with the print file closed and gone it serves nobody.
  removeFile(adoplat::RowLockFile::sidePath(gPrintFilePath));
  removeFile(gSignatureFilePath);
}

// Does nothing while the print file is closed or its tables cannot be listed. Entries of a type
// other than TABLE are left alone, and a table that cannot be emptied is skipped so that the
// remaining ones are still cleared.
void ClearPrintFile() {
  if (!gPrintFileConnection.IsOpen()) {
    return;
  }
  QList<jetcat::TableEntry> tables;
  try {
    tables = jetcat::tables(gPrintFileConnection);
  } catch (const ado::Error &) {
    return;
  }
  for (const jetcat::TableEntry &t : tables) {
    if (t.type != QLatin1String("TABLE")) {
      continue;
    }
    try {
      gPrintFileConnection.Execute(QStringLiteral("DELETE FROM [") + t.name + QStringLiteral("]"));
    } catch (const ado::Error &) {
    }
  }
}

} // namespace mod35Session
