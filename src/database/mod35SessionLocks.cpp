// Record locks: rows of RecordLocks that count while their session lives.
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

#include <QHash>

namespace mod35Session {

namespace {

QString lockConditions(const QString &code, qint32 key) {
  return QStringLiteral("(LockRecKey=") + QString::number(key) +
         QStringLiteral(") AND (LockModule='") + mod35General::QuoteSQLText(code) +
         QStringLiteral("')");
}

// The locks this program holds now, by code and key, for the session they
// were taken in. An older row of this session that nobody here holds is
// left over from a release that failed: it is removed like a dead
// session's, so that it cannot refuse this program's requests for ever.
struct HeldLocks {
  qint32 session = 0;
  QHash<QString, int> counts;
};

HeldLocks &heldLocks() {
  static HeldLocks held;
  return held;
}

QString heldName(const QString &code, qint32 key) {
  return code + QLatin1Char('|') + QString::number(key);
}

bool isHeldHere(const QString &code, qint32 key) {
  const HeldLocks &h = heldLocks();
  return h.session == gSessionID && h.counts.value(heldName(code, key)) > 0;
}

void noteHeld(const QString &code, qint32 key) {
  HeldLocks &h = heldLocks();
  if (h.session != gSessionID) {
    h.session = gSessionID;
    h.counts.clear();
  }
  ++h.counts[heldName(code, key)];
}

void noteReleased(const QString &code, qint32 key) {
  HeldLocks &h = heldLocks();
  if (h.session == gSessionID) {
    h.counts.remove(heldName(code, key));
  }
}

void deleteLock(qint32 lockKey) {
  gShopConnection.Execute(QStringLiteral("DELETE FROM RecordLocks WHERE LockKey=") +
                          QString::number(lockKey));
}

qint32 refuse(qint32 newKey, qint32 holder, const QString &caption, bool offerReadOnly) {
  deleteLock(newKey);
  qint32 result = rlrInUse;
  if (caption.isEmpty() && !offerReadOnly) {
    return result;
  }
  ado::Recordset who = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT SessionUser,SessionWorkstation,FullName FROM ") +
      mod35General::SQLBrackets(QStringLiteral("Session")) + gNoLockHint +
      QStringLiteral(",Users ") + gNoLockHint + QStringLiteral("WHERE (SessionID=") +
      QString::number(holder) + QStringLiteral(") AND (SessionUser=UserName)"));
  QString message;
  if (who.Eof()) {
    message = caption + QStringLiteral(" is in use by another user.");
  } else {
    message = caption + QStringLiteral(" is in use by:\r\n\r\n   User:\t\t") +
              rt::CStr(who.value(0)) + QStringLiteral("\r\n   Name:\t\t") + rt::CStr(who.value(2)) +
              QStringLiteral("\r\n   Workstation:\t") + rt::CStr(who.value(1));
  }
  if (offerReadOnly) {
    if (shopservices::msgBox(
            message + QStringLiteral("\r\n\r\nWould you like to view the data in read-only mode?"),
            36) == 6) {
      result = rlrReadOnly;
    }
  } else {
    shopservices::msgBox(message, 48);
  }
  return result;
}

} // namespace

qint32 SetRecordLock(const QString &moduleCode, qint32 recordKey, const QString &caption,
                     bool offerReadOnly) {
  const QString conditions = lockConditions(moduleCode, recordKey);
  // A database too busy to take or answer the request refuses it, as a
  // live holder would: the caller asks again later (the queue runner after a
  // moment, or at its next pass), and no holder is ever taken for ended on
  // the strength of a busy database.
  try {
    gShopConnection.Execute(
        QStringLiteral(
            "INSERT INTO RecordLocks (LockDateTime,LockModule,LockRecKey,SessionID) VALUES (") +
        mod35General::SQLNow() + QStringLiteral(",'") + mod35General::QuoteSQLText(moduleCode) +
        QStringLiteral("',") + QString::number(recordKey) + QLatin1Char(',') +
        QString::number(gSessionID) + QLatin1Char(')'));
  } catch (const ado::Error &e) {
    if (ado::isBusy(e)) {
      return rlrInUse;
    }
    throw;
  }
  const QString own = QStringLiteral("WHERE (SessionID=") + QString::number(gSessionID) +
                      QStringLiteral(") AND ") + conditions;
  const QString readBack = gDatabaseFormat == dfMySQL
                               ? QStringLiteral("SELECT LockKey FROM RecordLocks ") + own +
                                     QStringLiteral(" ORDER BY LockKey DESC LIMIT 1")
                               : QStringLiteral("SELECT TOP 1 LockKey FROM RecordLocks ") +
                                     gNoLockHint + own + QStringLiteral(" ORDER BY LockKey DESC");
  ado::Recordset mine;
  try {
    mine = gShopReadConnection.OpenReadOnly(readBack);
  } catch (const ado::Error &e) {
    // The new row stays; as a row of this session that nobody here holds it
    // goes at this program's next request.
    if (ado::isBusy(e)) {
      return rlrInUse;
    }
    throw;
  }
  if (mine.Eof()) {
    throw ado::Error(ado::ErrNoCurrentRecord,
                     QStringLiteral("The new record lock could not be read back."));
  }
  const qint32 newKey = rt::CLng(mine.value(0));
  // From here on a failure must not leave our row behind: it would block
  // every other copy for as long as this session lives.
  try {
    ado::Recordset older = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT LockKey,SessionID FROM RecordLocks ") + gNoLockHint +
        QStringLiteral("WHERE ") + conditions + QStringLiteral(" AND (LockKey<") +
        QString::number(newKey) + QStringLiteral(") ORDER BY LockKey"));
    for (; !older.Eof(); older.MoveNext()) {
      const qint32 key = rt::CLng(older.value(0));
      const qint32 holder = rt::CLng(older.value(1));
      // Our own older row of a lock this program holds (the queue runner's
      // "IQ", say): a second request is refused, never granted by deleting
      // the holder's row.
      const bool alive =
          holder == gSessionID ? isHeldHere(moduleCode, recordKey) : IsSessionAlive(holder);
      if (alive) {
        return refuse(newKey, holder, caption, offerReadOnly);
      }
      deleteLock(key);
    }
  } catch (const ado::Error &e) {
    try {
      deleteLock(newKey);
    } catch (const ado::Error &) {
    }
    if (ado::isBusy(e)) {
      return rlrInUse;
    }
    throw;
  }
  noteHeld(moduleCode, recordKey);
  return rlrObtained;
}

void ReleaseRecordLock(const QString &moduleCode, qint32 recordKey) {
  // The holder is done with it even when the delete fails.
  noteReleased(moduleCode, recordKey);
  gShopConnection.Execute(QStringLiteral("DELETE FROM RecordLocks WHERE (SessionID=") +
                          QString::number(gSessionID) + QStringLiteral(") AND ") +
                          lockConditions(moduleCode, recordKey));
}

QString HeldLockCondition(const QString &moduleCode, qint32 recordKey) {
  return QStringLiteral("EXISTS (SELECT LockKey FROM RecordLocks WHERE (SessionID=") +
         QString::number(gSessionID) + QStringLiteral(") AND ") +
         lockConditions(moduleCode, recordKey) + QLatin1Char(')');
}

bool HoldsRecordLock(const QString &moduleCode, qint32 recordKey) {
  return !gShopReadConnection
              .OpenReadOnly(QStringLiteral("SELECT LockKey FROM RecordLocks ") + gNoLockHint +
                            QStringLiteral("WHERE (SessionID=") + QString::number(gSessionID) +
                            QStringLiteral(") AND ") + lockConditions(moduleCode, recordKey))
              .Eof();
}

} // namespace mod35Session
