/*
 * Keeps one row in the shop database for each source item an import is collecting, so that several
 * running copies of the program do not collect the same item twice. A collector builds the item's
 * key with SourceKey, reads an existing row with Find, judges its owner with HolderOf, and calls
 * Take to insert the row or take it over. Advance then records each later step, and Release
 * deletes the row. Ownership is the pair of copy id and session number: the id is kept in the work
 * folder and outlives a restart, while the session tells whether the owner still runs.
 */
#include "imports/ImportSourceClaims.h"

#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"
#include "platform/files/DurableFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace importclaims {

namespace {

const QString kTable = QStringLiteral("ImportSourceClaims");
// The order matters twice: rowsWhere reads the values by position, and the INSERT in Take lists
// its values in the same order.
const QString kColumns = QStringLiteral("ISCImportKey,ISCSource,ISCPlace,ISCName,ISCCopy,"
                                        "ISCWorkstation,ISCSessionID,ISCStep,ISCDigest");

QString text(const QString &value) {
  return importprogress::QuotedText(value);
}

int execute(const QString &sql) {
  return importprogress::ExecuteStatement(sql);
}

// Begins with WHERE, so callers append further conditions with AND.
QString itemIs(int importKey, const QString &source) {
  return QStringLiteral(" WHERE ISCImportKey=") + QString::number(importKey) +
         QStringLiteral(" AND ISCSource=") + text(source);
}

QList<Claim> rowsWhere(const QString &where) {
  importprogress::EnsureTables();
  const QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM ") + kTable +
                      where + QStringLiteral(" ORDER BY ISCSource");
  // Set before the query opens, so it holds this statement even when opening raises.
  mod35Import::gImportLastSQL = sql;
  QList<Claim> claims;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    Claim c;
    c.importKey = rt::CLng(rs.value(0));
    c.source = rt::TextOf(rs.value(1));
    c.place = rt::TextOf(rs.value(2));
    c.name = rt::TextOf(rs.value(3));
    c.copy = rt::TextOf(rs.value(4));
    c.workstation = rt::TextOf(rs.value(5));
    c.sessionID = rt::CLng(rs.value(6));
    c.step = rt::CLng(rs.value(7));
    c.digest = rt::TextOf(rs.value(8));
    claims << c;
  }
  return claims;
}

// The id last found or made, with the work folder it belongs to; CopyId looks again when asked
// about another folder.
struct Identity {
  QString folder;
  QString id;
};

Identity &identity() {
  static Identity i;
  return i;
}

} // namespace

// The work folder is joined to the file name as it stands, so it must end with a separator.
QString CopyId(const QString &workFolder) {
  Identity &i = identity();
  if (!i.id.isEmpty() && i.folder == workFolder) {
    return i.id;
  }
  const QString path = workFolder + QStringLiteral("ImportCopy.id");
  QFile f(path);
  QString id;
  if (f.open(QIODevice::ReadOnly)) {
    id = QString::fromUtf8(f.readLine()).trimmed();
    f.close();
  }
  // A missing file leaves the id empty, which parses to the null UUID just as a garbled first line
  // does, so both cases get a new id.
  if (QUuid::fromString(id).isNull()) {
    // Made once: the claims of this copy carry it across its restarts.
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(
            (id + QLatin1Char('\n') + importprogress::Workstation() + QLatin1Char('\n')).toUtf8()) <
            0 ||
        !durable::commitWhole(out) || !durable::syncFolder(QFileInfo(path).absolutePath())) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot create \"") + path +
                                     QStringLiteral("\""));
    }
  }
  // Remembered only once the id is on disk; an id handed out after a failed write would be lost at
  // the next start, and its claims would look like another copy's.
  i.folder = workFolder;
  i.id = id;
  return id;
}

void ForgetCopyIdForTests() {
  identity() = Identity();
}

// The parts {"ab","c"} are hashed as "2:ab1:c" and {"a","bc"} as "1:a2:bc", so they differ. The
// result is the kind, a space and 64 hex digits; with ISCSource at 80 characters, the kind can
// have at most 15.
QString SourceKey(const QString &kind, const QStringList &identity) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  for (const QString &part : identity) {
    const QByteArray bytes = part.toUtf8();
    // Each part with its length: no two lists of parts give the same text.
    h.addData(QByteArray::number(bytes.size()) + ':' + bytes);
  }
  return kind + QLatin1Char(' ') + QString::fromLatin1(h.result().toHex());
}

std::optional<Claim> Find(int importKey, const QString &source) {
  const QList<Claim> found = rowsWhere(itemIs(importKey, source));
  if (found.isEmpty()) {
    return std::nullopt;
  }
  return found.first();
}

QList<Claim> ClaimsAt(int importKey, const QString &place) {
  // Cut to 255 characters as Take stores it, otherwise a longer place would never match its own
  // rows.
  return rowsWhere(QStringLiteral(" WHERE ISCImportKey=") + QString::number(importKey) +
                   QStringLiteral(" AND ISCPlace=") + text(place.left(255)));
}

bool OtherSessionAlive(qint32 session) {
  return session != 0 && session != gSessionID && mod35Session::IsSessionAlive(session);
}

// A claim of a session that no longer runs is Mine when it carries this copy's id (left before a
// restart) and Ended otherwise. While another session lives, the same id means Twin, two running
// programs sharing one id, and a different id means Running.
Holder HolderOf(const Claim &claim, const QString &copyId) {
  if (claim.sessionID == gSessionID && claim.copy == copyId) {
    return Holder::Mine;
  }
  if (!OtherSessionAlive(claim.sessionID)) {
    return claim.copy == copyId ? Holder::Mine : Holder::Ended;
  }
  return claim.copy == copyId ? Holder::Twin : Holder::Running;
}

// With `was`, the row changes only if copy, session and step are still as read; when two copies
// try at once, the second matches no row and gets false. The step goes back to Claimed and the
// digest is emptied.
bool Take(int importKey, const QString &source, const QString &place, const QString &name,
          const QString &copyId, const std::optional<Claim> &was) {
  importprogress::EnsureTables();
  if (was) {
    // Taken over as it was read: a copy quicker in between has changed it.
    return execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET ISCCopy=") +
                   text(copyId) + QStringLiteral(",ISCWorkstation=") +
                   text(importprogress::Workstation()) + QStringLiteral(",ISCSessionID=") +
                   QString::number(gSessionID) + QStringLiteral(",ISCStep=") +
                   QString::number(Claimed) + QStringLiteral(",ISCDigest='',ISCPlace=") +
                   text(place.left(255)) + itemIs(importKey, source) +
                   QStringLiteral(" AND ISCCopy=") + text(was->copy) +
                   QStringLiteral(" AND ISCSessionID=") + QString::number(was->sessionID) +
                   QStringLiteral(" AND ISCStep=") + QString::number(was->step)) == 1;
  }
  try {
    execute(QStringLiteral("INSERT INTO ") + kTable + QStringLiteral(" (") + kColumns +
            QStringLiteral(") VALUES (") + QString::number(importKey) + QLatin1Char(',') +
            text(source) + QLatin1Char(',') + text(place.left(255)) + QLatin1Char(',') +
            text(name.left(255)) + QLatin1Char(',') + text(copyId) + QLatin1Char(',') +
            text(importprogress::Workstation()) + QLatin1Char(',') + QString::number(gSessionID) +
            QLatin1Char(',') + QString::number(Claimed) + QStringLiteral(",'')"));
  } catch (const std::exception &) {
    // The key is taken: another copy claimed the item first.
    if (Find(importKey, source)) {
      // A row found here means the insert lost to another claim; with no row, the failure had
      // another cause and is raised again.
      return false;
    }
    throw;
  }
  return true;
}

// Moves the claim on only while this copy and session still hold it. The digest is overwritten at
// each call, so one that must survive a step has to be passed again.
void Advance(int importKey, const QString &source, const QString &copyId, int step,
             const QString &digest) {
  const int moved =
      execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET ISCStep=") +
              QString::number(step) + QStringLiteral(",ISCDigest=") + text(digest) +
              itemIs(importKey, source) + QStringLiteral(" AND ISCCopy=") + text(copyId) +
              QStringLiteral(" AND ISCSessionID=") + QString::number(gSessionID));
  // Raising, rather than returning false, also undoes the other work when this runs inside
  // InOneTransaction.
  if (moved != 1) {
    throw rt::RuntimeError(3197, QStringLiteral("The source was taken over by another copy of "
                                                "the program"));
  }
}

// Deletes by key alone, whoever holds the claim, so the caller must have settled ownership first.
// A row already gone is no error.
void Release(int importKey, const QString &source) {
  importprogress::EnsureTables();
  execute(QStringLiteral("DELETE FROM ") + kTable + itemIs(importKey, source));
}

void ReleaseQuietly(int importKey, const QString &source) {
  try {
    Release(importKey, source);
  } catch (const std::exception &) {
  }
}

void InOneTransaction(const std::function<void()> &work) {
  importprogress::EnsureTables();
  // The tables are ensured before the transaction begins, which keeps that step out of it.
  gShopConnection.BeginWriteTrans();
  try {
    work();
    gShopConnection.CommitTrans();
  } catch (...) {
    try {
      // A failing rollback is swallowed so that the caller gets the error that stopped the work.
      gShopConnection.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

// The key over import and source is what makes a second INSERT in Take fail. The widths fit what
// is stored: 36 characters of a UUID without braces in ISCCopy, and 64 hex digits of a SHA-256 in
// ISCDigest.
QString TableDefinition() {
  return QStringLiteral("TABLE ImportSourceClaims\n"
                        "KEY ISCImportKey,ISCSource\n"
                        "ISCImportKey Long DEFAULT 0\n"
                        "ISCSource Text(80) DEFAULT ''\n"
                        "ISCPlace Text(255) DEFAULT ''\n"
                        "ISCName Text(255) DEFAULT ''\n"
                        "ISCCopy Text(40) DEFAULT ''\n"
                        "ISCWorkstation Text(50) DEFAULT ''\n"
                        "ISCSessionID Long DEFAULT 0\n"
                        "ISCStep Long DEFAULT 0\n"
                        "ISCDigest Text(64) DEFAULT ''\n");
}

} // namespace importclaims
