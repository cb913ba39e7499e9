#pragma once
// The session of this copy of the program in the shop database: its row in
// [Session], the liveness lock that other workstations test, the session
// print file, and the record locks (RecordLocks rows) that name the session.
//
// Every operation works on gShopConnection / gShopReadConnection
// (database/ShopGlobals.h) and raises ado::Error where the database fails.

#include "database/Ado.h"

#include <QString>

// This program's SessionID; 0 while no session is open.
extern qint32 gSessionID;
// Access only: the recordset whose pending edit holds the session row lock.
extern ado::Recordset gSessionLockRecordset;
extern QString gPrintFilePath;
extern QString gSignatureFilePath;
extern ado::Connection gPrintFileConnection;

// The result of SetRecordLock.
enum RecordLockResult : qint32 {
  rlrInUse = 0,
  rlrReadOnly = 1,
  rlrObtained = 2,
};

// The module codes of RecordLocks.LockModule.
namespace LockModuleCode {
inline constexpr const char *ProcessQueue = "IQ";
inline constexpr const char *OutgoingQueues = "IO";
inline constexpr const char *WebSite = "IW";
inline constexpr const char *PurchaseOrders = "IP";
inline constexpr const char *Export = "IE";
inline constexpr const char *Import = "II";
inline constexpr const char *Report = "IR";
} // namespace LockModuleCode

namespace mod35Session {

// Creates the row, the liveness lock and the print file (raises on
// failure, with gCurrentStep naming the step). Before its own row is added
// it removes the rows (and record locks) of dead sessions.
void StartSession(qint32 sessionType);
// keepSession false: drops the liveness lock and the row. Always closes and
// deletes the print files.
void EndSession(bool keepSession);
// Empties every table of the print file; never fails.
void ClearPrintFile();

// 2 obtained, 1 in use and viewed read-only, 0 in use. Never waits. A lock
// this program holds is refused to a second request; a row of this session
// that it no longer holds (its release failed) is removed.
qint32 SetRecordLock(const QString &moduleCode, qint32 recordKey,
                     const QString &caption = QString(), bool offerReadOnly = false);
void ReleaseRecordLock(const QString &moduleCode, qint32 recordKey);
// Whether this session's row of the lock is still there. A holder that was
// cut off from the database (its liveness lock gone with the connection)
// may have lost the lock meanwhile: the copy that found it ended deleted
// the row before it took the lock.
bool HoldsRecordLock(const QString &moduleCode, qint32 recordKey);
// The same as a condition of a statement ("EXISTS (...)"), for a change
// that may be made only while the lock is held, decided with the change.
QString HeldLockCondition(const QString &moduleCode, qint32 recordKey);

// Whether the session still holds its liveness lock (a missing row on
// Access counts as dead).
bool IsSessionAlive(qint32 sessionID);
// Deletes the Session rows (and their RecordLocks rows) of dead sessions
// that started at least a minute before the server's now, so that a copy
// that has just added its row but not yet locked it is left alone. Returns
// how many rows went.
int RemoveDeadSessions();

// --- The texts, for every format.
// "00000000057" for 57, "10000000057" for -57.
QString PrintFileNamePart(qint32 sessionID);
// The liveness lock's name on the servers (format 2 or 3).
QString LivenessLockName(int format, qint32 sessionID, int sqlServerVersion,
                         const QString &databaseName);
// The statement that takes the lock on the servers.
QString LivenessLockStatement(int format, qint32 sessionID, int sqlServerVersion,
                              const QString &databaseName);
// The statement that tests it (SQL Server 2005 and later, MySQL).
QString LivenessTestStatement(int format, qint32 sessionID, const QString &databaseName);

} // namespace mod35Session
