/*
 * Moves collected files between disk and two database tables, one row of state per file plus its
 * bytes in numbered base 64 parts. Storing inserts the row with a part count of -1, writes the
 * parts, then sets the real size and count, so a broken run stays recognisable. Reading back joins
 * the parts under a temporary name and renames the result once its size agrees. Copies compete for
 * a row through updates that match it as it was read, and the number of rows changed tells who
 * won.
 */
#include "imports/ImportWorkFiles.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"
#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>

namespace importworkfiles {

namespace {

const QString kTable = QStringLiteral("ImportWorkFiles");
const QString kParts = QStringLiteral("ImportWorkFileParts");
// Bytes a part holds: a statement of a quarter of a megabyte (as text, in
// base 64), well within what every server takes in one statement.
constexpr qint64 kPartBytes = 3 * 65536;

// rowsWhere reads these columns by position, so a column added or moved here must be matched by
// its indexes there.
const QString kColumns = QStringLiteral(
    "IWKey,IWWorkstation,IWWorkFolder,IWSessionID,IWImportKey,IWKind,IWWorkFile,IWAttempts,"
    "IWProgress,IWOrigin,IWOriginSize,IWOriginModified,IWFileSize,IWParts");

QString text(const QString &value) {
  return importprogress::QuotedText(value);
}

// The two conditions are joined without brackets of their own, so a caller that negates them must
// add the brackets.
QString holderIs(const Holder &h) {
  return QStringLiteral("IWWorkstation=") + text(h.workstation) +
         QStringLiteral(" AND IWWorkFolder=") + text(h.workFolder);
}

int execute(const QString &sql) {
  return importprogress::ExecuteStatement(sql);
}

// Used for sizes and file times, whose fields are qint64, unlike the counters read with CLng.
qint64 whole(const rt::Variant &v) {
  return qint64(gMath().ToNumber(v));
}

QList<KeptFile> rowsWhere(const QString &where) {
  importprogress::EnsureTables();
  const QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM ") + kTable +
                      QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY IWKey");
  mod35Import::gImportLastSQL = sql;
  QList<KeptFile> files;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    KeptFile f;
    f.key = rt::CLng(rs.value(0));
    f.holder.workstation = rt::TextOf(rs.value(1));
    f.holder.workFolder = rt::TextOf(rs.value(2));
    f.sessionID = rt::CLng(rs.value(3));
    f.importKey = rt::CLng(rs.value(4));
    f.kind = rt::CLng(rs.value(5));
    f.workFile = rt::TextOf(rs.value(6));
    f.attempts = rt::CLng(rs.value(7));
    f.progress = rt::CLng(rs.value(8));
    f.origin = rt::TextOf(rs.value(9));
    // A file without an origin is stored with 0 for both values. Giving back -1 and 0, the
    // defaults of KeptFile, lets sameState find the row equal to an entry that never had an
    // origin.
    f.originSize = f.origin.isEmpty() ? -1 : whole(rs.value(10));
    f.originModified = f.origin.isEmpty() ? 0 : whole(rs.value(11));
    f.size = whole(rs.value(12));
    // The count is -1 until Complete runs. An empty file ends with 0 parts and is complete, hence
    // >= and not >.
    f.complete = rt::CLng(rs.value(13)) >= 0;
    files << f;
  }
  return files;
}

// The numbers are filled in before the quoted origin is joined on, because a file name holding
// "%1" would otherwise be taken for a placeholder. Holder, kind, work file, size and part count
// are left out, so Update cannot change them.
QString stateSet(const KeptFile &f) {
  return QStringLiteral("IWSessionID=%1,IWImportKey=%2,IWAttempts=%3,IWProgress=%4,IWOrigin=")
             .arg(f.sessionID)
             .arg(f.importKey)
             .arg(f.attempts)
             .arg(f.progress) +
         text(f.origin) +
         QStringLiteral(",IWOriginSize=%1,IWOriginModified=%2")
             .arg(f.origin.isEmpty() ? 0 : f.originSize)
             .arg(f.origin.isEmpty() ? 0 : f.originModified);
}

} // namespace

Holder ThisCopy(const QString &workFolder) {
  // The folder is cut to 255 characters here, before it is stored or compared, so a long path
  // still finds its own rows.
  return Holder{importprogress::Workstation(), workFolder.left(255)};
}

QList<KeptFile> KeptBy(const Holder &holder) {
  return rowsWhere(holderIs(holder));
}

QList<KeptFile> KeptByOthers(int importKey, const Holder &holder) {
  // Without the brackets NOT would apply to the computer name alone, and a second work folder on
  // this computer would not count as another copy.
  return rowsWhere(QStringLiteral("IWImportKey=") + QString::number(importKey) +
                   QStringLiteral(" AND NOT (") + holderIs(holder) + QLatin1Char(')'));
}

// Opens no transaction around the whole job. If a read, a statement or `yield` raises outside a
// caller's transaction, the row stays behind with a part count of -1, and the next keeping of the
// same name removes it.
Stored KeepBytes(const KeptFile &file, const QString &path, const std::function<void()> &yield) {
  importprogress::EnsureTables();
  // Opened before any row is touched, so a file that cannot be read leaves an earlier row of that
  // name in place.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot open \"") + path +
                                   QStringLiteral("\""));
  }
  // A row of the same name left by a keeping that was cut off goes first.
  const QString same =
      holderIs(file.holder) + QStringLiteral(" AND IWWorkFile=") + text(file.workFile);
  for (const KeptFile &old : rowsWhere(same)) {
    // A row of this session, of no session (0) or of one that has ended may be replaced; only a
    // different, living session stops the keeping.
    if (old.sessionID != file.sessionID && old.sessionID != 0 &&
        mod35Session::IsSessionAlive(old.sessionID)) {
      // A running copy of the same name (a cloned machine) keeps it.
      throw rt::RuntimeError(3022, QStringLiteral("The work file ") + file.workFile +
                                       QStringLiteral(" is kept by another running copy"));
    }
    Forget(old.key);
  }
  // Size 0 and part count -1 mark the row as unfinished until Complete writes the real figures.
  execute(QStringLiteral("INSERT INTO ") + kTable +
          QStringLiteral(" (IWWorkstation,IWWorkFolder,IWSessionID,IWImportKey,IWKind,IWWorkFile,"
                         "IWAttempts,IWProgress,IWOrigin,IWOriginSize,IWOriginModified,"
                         "IWFileSize,IWParts) VALUES (") +
          text(file.holder.workstation) + QLatin1Char(',') + text(file.holder.workFolder) +
          QStringLiteral(",%1,%2,%3,").arg(file.sessionID).arg(file.importKey).arg(file.kind) +
          text(file.workFile) + QStringLiteral(",%1,%2,").arg(file.attempts).arg(file.progress) +
          text(file.origin) +
          QStringLiteral(",%1,%2,0,-1)")
              .arg(file.origin.isEmpty() ? 0 : file.originSize)
              .arg(file.origin.isEmpty() ? 0 : file.originModified));
  // The new key is found by asking for the same holder and name again. Rows come in key order, so
  // the last is the one just inserted.
  const QList<KeptFile> made = rowsWhere(same);
  if (made.isEmpty()) {
    throw rt::RuntimeError(3021, QStringLiteral("The kept work file ") + file.workFile +
                                     QStringLiteral(" cannot be found again"));
  }
  Stored stored;
  stored.key = made.last().key;
  // Bytes of a row of that key removed before (the database may give a key
  // again) are not this file's.
  execute(QStringLiteral("DELETE FROM ") + kParts + QStringLiteral(" WHERE IWKey=") +
          QString::number(stored.key));
  for (;;) {
    // A file of 500,000 bytes gives parts 0 and 1 of 196,608 bytes and part 2 of 106,784. A full
    // part is a multiple of three bytes, so it becomes exactly 262,144 characters with no padding.
    const QByteArray bytes = f.read(kPartBytes);
    if (bytes.isEmpty()) {
      // An empty read means either the end of the file or a failure; taking a failure for the end
      // would let a shortened file be completed.
      if (f.error() != QFileDevice::NoError) {
        throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot read \"") + path +
                                       QStringLiteral("\""));
      }
      break;
    }
    // The base 64 text goes between quotes as it is, since its alphabet holds no quote character.
    execute(
        QStringLiteral("INSERT INTO ") + kParts +
        QStringLiteral(" (IWKey,IWPart,IWData) VALUES (%1,%2,'").arg(stored.key).arg(stored.parts) +
        QString::fromLatin1(bytes.toBase64()) + QStringLiteral("')"));
    stored.size += bytes.size();
    ++stored.parts;
    if (yield) {
      yield();
    }
  }
  return stored;
}

// Writes what KeepBytes counted while reading, not the size of the file on disk, so Fetch later
// checks against the bytes really stored.
void Complete(const Stored &stored) {
  execute(QStringLiteral("UPDATE ") + kTable +
          QStringLiteral(" SET IWFileSize=%1,IWParts=%2").arg(stored.size).arg(stored.parts) +
          QStringLiteral(" WHERE IWKey=") + QString::number(stored.key));
}

qint32 Keep(const KeptFile &file, const QString &path, const std::function<void()> &yield) {
  const Stored stored = KeepBytes(file, path, yield);
  Complete(stored);
  return stored.key;
}

// Finds the row by key alone, without comparing the session, so the caller must already hold the
// row.
void Update(const KeptFile &file) {
  execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET ") + stateSet(file) +
          QStringLiteral(" WHERE IWKey=") + QString::number(file.key));
}

// Joins a transaction the caller has open, so the removal stands or falls with the caller's other
// writes; otherwise it opens one, so that row and parts go together. A key that no longer exists
// changes nothing and raises nothing.
void Forget(qint32 key) {
  importprogress::EnsureTables();
  const bool own = !gShopConnection.InTransaction();
  if (own) {
    gShopConnection.BeginWriteTrans();
  }
  try {
    execute(QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(" WHERE IWKey=") +
            QString::number(key));
    execute(QStringLiteral("DELETE FROM ") + kParts + QStringLiteral(" WHERE IWKey=") +
            QString::number(key));
    if (own) {
      gShopConnection.CommitTrans();
    }
  } catch (...) {
    if (own) {
      // A failing rollback is swallowed so that the error that caused it is the one raised.
      try {
        gShopConnection.RollbackTrans();
      } catch (...) {
      }
    }
    throw;
  }
}

// The old session in the condition settles a race. If two callers both read session 41 and the
// first writes 57, the second finds no row with 41, changes 0 rows and gets false. `file` itself
// keeps the old session, so the caller must set the new one before using it again.
bool Claim(const KeptFile &file, qint32 sessionID) {
  importprogress::EnsureTables();
  return execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET IWSessionID=") +
                 QString::number(sessionID) + QStringLiteral(" WHERE IWKey=") +
                 QString::number(file.key) + QStringLiteral(" AND IWSessionID=") +
                 QString::number(file.sessionID)) == 1;
}

void Fetch(const KeptFile &file, const QString &path, const std::function<void()> &yield) {
  const QString part = path + QStringLiteral(".part");
  // A fetch interrupted by an error from the database or `yield` leaves its .part file behind; it
  // is cleared here.
  QFile::remove(part);
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot create \"") + part +
                                   QStringLiteral("\""));
  }
  qint64 size = 0;
  // Parts are asked for one at a time from 0, which keeps a single part in memory, and the first
  // number not found ends the loop.
  for (int n = 0;; ++n) {
    const QString sql = QStringLiteral("SELECT IWData FROM ") + kParts +
                        QStringLiteral(" WHERE IWKey=%1 AND IWPart=%2").arg(file.key).arg(n);
    mod35Import::gImportLastSQL = sql;
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    if (rs.Eof()) {
      break;
    }
    const QByteArray bytes = QByteArray::fromBase64(rt::TextOf(rs.value(0)).toLatin1());
    if (out.write(bytes) != bytes.size()) {
      out.close();
      QFile::remove(part);
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot write \"") + part +
                                     QStringLiteral("\""));
    }
    size += bytes.size();
    if (yield) {
      yield();
    }
  }
  out.close();
  // Catches a gap as well as a missing end: if part 1 of a 500,000-byte file is lost, the loop
  // stops at 196,608 bytes and the fetch raises.
  if (size != file.size) {
    QFile::remove(part);
    // Skips the 18-digit stamp, so the message shows the name the file had at its source.
    throw rt::RuntimeError(
        3021, QStringLiteral("The kept copy of \"") + file.workFile.mid(18) +
                  QStringLiteral("\" holds %1 of its %2 bytes").arg(size).arg(file.size));
  }
  // Only now does anything appear under `path`, so an unfinished file is never found under the
  // final name.
  if (!durable::renameInto(part, path)) {
    QFile::remove(part);
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot create \"") + path +
                                   QStringLiteral("\""));
  }
}

// Changes database rows only; the bytes reach the new work folder through Fetch.
bool TakeOver(const KeptFile &file, const Holder &to, qint32 sessionID, const QString &workFile) {
  importprogress::EnsureTables();
  const auto mark = [](const QString &workstation, const QString &name) {
    return QStringLiteral(" WHERE IPWorkstation=") + text(workstation) +
           QStringLiteral(" AND IPWorkFile=") + text(name);
  };
  // The marks are found by computer and work file name, not by folder. If neither changes they
  // already fit, and the deletion below would destroy the very marks that should be carried over.
  const bool renamed = file.holder.workstation != to.workstation || file.workFile != workFile;
  gShopConnection.BeginWriteTrans();
  try {
    const int taken =
        execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET IWWorkstation=") +
                text(to.workstation) + QStringLiteral(",IWWorkFolder=") + text(to.workFolder) +
                QStringLiteral(",IWSessionID=") + QString::number(sessionID) +
                QStringLiteral(",IWWorkFile=") + text(workFile) + QStringLiteral(" WHERE IWKey=") +
                QString::number(file.key) + QStringLiteral(" AND ") + holderIs(file.holder) +
                QStringLiteral(" AND IWSessionID=") + QString::number(file.sessionID));
    // The row no longer has the holder and session that were read, so nothing is moved and the
    // marks stay as they are.
    if (taken != 1) {
      gShopConnection.RollbackTrans();
      return false;
    }
    if (renamed) {
      for (const QString &table :
           {QStringLiteral("ImportPending"), QStringLiteral("ImportProgress")}) {
        // Marks already standing under the new name belong to some other file; they go first, so
        // that they cannot mix with those renamed next.
        execute(QStringLiteral("DELETE FROM ") + table + mark(to.workstation, workFile));
      }
      for (const QString &table :
           {QStringLiteral("ImportProgress"), QStringLiteral("ImportPending")}) {
        execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET IPWorkstation=") +
                text(to.workstation) + QStringLiteral(",IPWorkFile=") + text(workFile) +
                mark(file.holder.workstation, file.workFile));
      }
    }
    gShopConnection.CommitTrans();
  } catch (...) {
    try {
      gShopConnection.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
  return true;
}

} // namespace importworkfiles
