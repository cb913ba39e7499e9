/*
 * Stores, by computer and work file name, how far an import has got, together with the items it
 * still has to finish. BeginSource writes the mark's row and then fills the one process-wide
 * Current; WriteMark and the pending-item functions take the file from that state and write
 * nothing, or return an empty result, while no source is active. FindMark and RemoveMark take a
 * file name instead and work without a source. FindMark, BeginSource and RemoveMark first see to
 * it that the tables exist, so functions that need an active source can rely on them being there.
 */
#include "imports/ImportProgress.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/ShopSchema.h"
#include "database/mod35General.h"
#include "environment/clsComputer.h"
#include "imports/ImportSourceClaims.h"
#include "imports/mod35Import.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace importprogress {

namespace {

// Both names are spelled out again in TableDefinition, and the two places must agree.
const QString kTable = QStringLiteral("ImportProgress");
const QString kPendingTable = QStringLiteral("ImportPending");

// The source between BeginSource and EndSource. With active false the other fields hold their
// defaults.
struct Current {
  bool active = false;
  WorkFile file;
  QString displayName;
  qint32 resumeAfter = 0;
  // The highest record number this process knows the mark to hold. It starts at resumeAfter and
  // only rises while the source is active, whereas resumeAfter stays fixed.
  qint32 written = 0;
};

Current &current() {
  static Current c;
  return c;
}

// The computer name a test gives the copy in place of the host's.
QString gWorkstationForTests;

// The connection whose shop has been seen to hold the table.
const void *gTableSeenOn = nullptr;

// The result carries its own quotes, so callers join it into a statement as it is.
QString text(const QString &value) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(value, gShopConnection.Format()) +
         QLatin1Char('\'');
}

QString workstation() {
  return Workstation();
}

// Serves both tables, since they name these two columns alike. It begins with a space and ends in
// a complete condition, so callers may append a further " AND ...".
QString whereOf(const QString &workFileName) {
  return QStringLiteral(" WHERE IPWorkstation=") + text(workstation()) +
         QStringLiteral(" AND IPWorkFile=") + text(workFileName);
}

// The statement is recorded before it runs, so that one that raises can still be named. The result
// is the number of rows affected, which KeepPending relies on.
int execute(const QString &sql) {
  mod35Import::gImportLastSQL = sql;
  return gShopConnection.Execute(sql);
}

// A shop made before the tables were in the template is given them here,
// in the dialect of its format, outside any transaction.
void ensureTables() {
  // Only the connection's address is remembered, so the probes run once for a connection and again
  // after a change to another. A null connection never counts as seen.
  const void *on = gShopConnection.impl().get();
  if (on != nullptr && on == gTableSeenOn) {
    return;
  }
  shopschema::Schema schema;
  QString error;
  if (!shopschema::parse(TableDefinition(), &schema, &error)) {
    throw rt::RuntimeError(5, error);
  }
  for (const shopschema::TableDef &table : schema.tables) {
    bool there = true;
    try {
      // WHERE 1=0 keeps the probe from counting stored rows; all that matters is whether it
      // raises. Any exception is taken to mean that the table is missing, and if the cause was
      // another one, the CREATE that follows meets the database's error itself.
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") + table.name +
                                   QStringLiteral(" WHERE 1=0"));
    } catch (const std::exception &) {
      there = false;
    }
    // A schema holding just this table is passed on, so tables that exist already are not created
    // again. The new table has all its columns, which is why the column check is skipped.
    if (!there) {
      for (const QString &sql :
           shopschema::createStatements(shopschema::Schema{{table}}, gShopConnection.Format())) {
        execute(sql);
      }
      continue;
    }
    // A table made by an earlier version is given the columns added since.
    for (const shopschema::ColumnDef &column : table.columns) {
      // Columns are probed one at a time, so that a failure points to the one column to add. Only
      // the presence of a column is tested: a changed type or default in TableDefinition does not
      // reach a table that already has the column.
      const QString name = shopschema::columnName(table, column, gShopConnection.Format());
      try {
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") +
                                     table.name + QStringLiteral(" WHERE 1=0"));
      } catch (const std::exception &) {
        execute(shopschema::addColumnStatement(table, column, gShopConnection.Format()));
      }
    }
  }
  // Set only once every table has passed. If a statement above raises, the next call goes through
  // all the checks again.
  gTableSeenOn = on;
}

} // namespace

QString QuotedText(const QString &value) {
  return text(value);
}

int ExecuteStatement(const QString &sql) {
  return execute(sql);
}

// The cut to 50 matches the width of IPWorkstation. A name of 60 characters is stored and looked
// up by the same first 50, so a row is found again under the name it was written with.
QString Workstation() {
  return (gWorkstationForTests.isEmpty() ? gComputer().ComputerName() : gWorkstationForTests)
      .left(50);
}

void SetWorkstationForTests(const QString &name) {
  gWorkstationForTests = name;
}

void EnsureTables() {
  ensureTables();
}

// ensureTables parses this text, so a table or column added here is also given to existing shops
// the next time a connection is checked. The keys allow one mark for a computer and file, and one
// pending row for each item of that file.
QString TableDefinition() {
  return QStringLiteral("TABLE ImportProgress\n"
                        "KEY IPWorkstation,IPWorkFile\n"
                        "IPWorkstation Text(50) DEFAULT ''\n"
                        "IPWorkFile Text(255) DEFAULT ''\n"
                        "IPFileSize Double DEFAULT 0\n"
                        "IPFileDigest Text(64) DEFAULT ''\n"
                        "IPRecordNumber Long DEFAULT 0\n"
                        "\n"
                        "TABLE ImportPending\n"
                        "KEY IPWorkstation,IPWorkFile,IPItem\n"
                        "IPWorkstation Text(50) DEFAULT ''\n"
                        "IPWorkFile Text(255) DEFAULT ''\n"
                        "IPItem Long DEFAULT 0\n"
                        "IPValue Long DEFAULT 0\n"
                        "\n"
                        "TABLE ImportWorkFiles\n"
                        "KEY IWKey\n"
                        "IWKey AutoNumber\n"
                        "IWWorkstation Text(50) DEFAULT ''\n"
                        "IWWorkFolder Text(255) DEFAULT ''\n"
                        "IWSessionID Long DEFAULT 0\n"
                        "IWImportKey Long DEFAULT 0\n"
                        "IWKind Long DEFAULT 0\n"
                        "IWWorkFile Text(255) DEFAULT ''\n"
                        "IWAttempts Long DEFAULT 0\n"
                        "IWProgress Long DEFAULT 0\n"
                        "IWOrigin Memo\n"
                        "IWOriginSize Double DEFAULT 0\n"
                        "IWOriginModified Double DEFAULT 0\n"
                        "IWFileSize Double DEFAULT 0\n"
                        "IWParts Long DEFAULT 0\n"
                        "\n"
                        "TABLE ImportWorkFileParts\n"
                        "KEY IWKey,IWPart\n"
                        "IWKey Long DEFAULT 0\n"
                        "IWPart Long DEFAULT 0\n"
                        "IWData Memo\n"
                        "\n") +
         importclaims::TableDefinition();
}

// Needed because a connection object that keeps its address would otherwise count as checked, even
// with another shop open on it.
void ForgetTableForTests() {
  gTableSeenOn = nullptr;
}

// The size is summed from the bytes read instead of being asked of the file system, so size and
// digest describe the same bytes. An empty file gives size 0 and the digest of no bytes, and yield
// is not called for it.
WorkFile IdentifyWorkFile(const QString &path, const std::function<void()> &yield) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot open \"") + path +
                                   QStringLiteral("\""));
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 size = 0;
  // Chunks of 1 MiB keep memory use constant for large files. The buffer may start uninitialized
  // because only the n bytes just read are hashed.
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(chunk.data(), chunk.size());
    if (n < 0) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot read \"") + path +
                                     QStringLiteral("\""));
    }
    if (n == 0) {
      break;
    }
    hash.addData(QByteArrayView(chunk.constData(), n));
    size += n;
    if (yield) {
      yield();
    }
  }
  WorkFile w;
  w.name = QFileInfo(path).fileName();
  w.size = size;
  w.digest = QString::fromLatin1(hash.result().toHex());
  return w;
}

// Looks up by name only. A file with the same name but other contents finds the old mark too, so
// the caller has to compare size and digest (Mark::sameFile) before resuming from it.
std::optional<Mark> FindMark(const QString &workFileName) {
  ensureTables();
  const QString sql = QStringLiteral("SELECT IPRecordNumber,IPFileSize,IPFileDigest FROM ") +
                      kTable + whereOf(workFileName);
  mod35Import::gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  if (rs.Eof()) {
    return std::nullopt;
  }
  Mark m;
  m.record = rt::CLng(rs.value(0));
  // The column is a Double because a file size can exceed a 32-bit Long; whole numbers up to 2^53
  // come back exactly.
  m.size = qint64(gMath().ToNumber(rs.value(1)));
  m.digest = rt::TextOf(rs.value(2));
  return m;
}

// The row is written first and the state set last, so if a statement raises, the source active
// before is left unchanged.
void BeginSource(const WorkFile &file, qint32 resumeAfter, const QString &displayName) {
  ensureTables();
  const QString set = QStringLiteral("IPFileSize=") + QString::number(file.size) +
                      QStringLiteral(",IPFileDigest=") + text(file.digest) +
                      QStringLiteral(",IPRecordNumber=") + QString::number(resumeAfter);
  const QString where = whereOf(file.name);
  // An existing row is overwritten, size and digest included, as the key allows no second row for
  // this computer and file.
  if (FindMark(file.name)) {
    execute(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET ") + set + where);
  } else {
    execute(QStringLiteral("INSERT INTO ") + kTable +
            QStringLiteral(" (IPWorkstation,IPWorkFile,IPFileSize,IPFileDigest,IPRecordNumber) "
                           "VALUES (") +
            text(workstation()) + QLatin1Char(',') + text(file.name) + QLatin1Char(',') +
            QString::number(file.size) + QLatin1Char(',') + text(file.digest) + QLatin1Char(',') +
            QString::number(resumeAfter) + QLatin1Char(')'));
  }
  Current &c = current();
  c.active = true;
  c.file = file;
  c.displayName = displayName;
  c.resumeAfter = resumeAfter;
  // The row already holds resumeAfter, so WriteMark has nothing to store until a later record
  // comes.
  c.written = resumeAfter;
}

// Clears the memory only. The row and the pending items stay in the database until RemoveMark,
// which is what lets a later run resume.
void EndSource() {
  current() = Current();
}

bool SourceActive() {
  return current().active;
}

// 0 without a source, the same value as for a file that starts from its beginning.
qint32 ResumeAfter() {
  return current().active ? current().resumeAfter : 0;
}

QString SourceDisplayName() {
  return current().displayName;
}

// The mark only moves forward. After resuming at 40, a call with 40 returns without touching the
// database, while 41 updates the row and becomes the new lower bound.
void WriteMark(qint32 record) {
  Current &c = current();
  if (!c.active || record <= c.written) {
    return;
  }
  // Not the import's last SQL: a failing record is named by its own.
  const int marked = gShopConnection.Execute(QStringLiteral("UPDATE ") + kTable +
                                             QStringLiteral(" SET IPRecordNumber=") +
                                             QString::number(record) + whereOf(c.file.name));
  // The mark names another copy of the program now: that copy has taken
  // the file over (this one was taken for ended) and imports the rest. The
  // records of the caller's transaction must not be stored as well.
  if (marked == 0) {
    throw rt::RuntimeError(
        5, QStringLiteral("The import of \"") + c.displayName +
               QStringLiteral("\" was taken over by another copy of the program, which "
                              "imports the rest of it"));
  }
  c.written = record;
}

// The pending items go first: a stop between the two statements leaves a mark without items, not
// items without a mark. Current is not touched, so ending the source is up to EndSource.
void RemoveMark(const QString &workFileName) {
  ensureTables();
  execute(QStringLiteral("DELETE FROM ") + kPendingTable + whereOf(workFileName));
  execute(QStringLiteral("DELETE FROM ") + kTable + whereOf(workFileName));
}

void KeepPending(qint32 item, qint32 value, bool mayBeKept) {
  const Current &c = current();
  if (!c.active) {
    return;
  }
  const QString where =
      whereOf(c.file.name) + QStringLiteral(" AND IPItem=") + QString::number(item);
  // With mayBeKept false the UPDATE is skipped and the row inserted directly, so the caller must
  // be sure the item is new, or the insert breaks the table's key. With true, an UPDATE that
  // changes no row falls through to the insert.
  if (mayBeKept && execute(QStringLiteral("UPDATE ") + kPendingTable +
                           QStringLiteral(" SET IPValue=") + QString::number(value) + where) > 0) {
    return;
  }
  execute(QStringLiteral("INSERT INTO ") + kPendingTable +
          QStringLiteral(" (IPWorkstation,IPWorkFile,IPItem,IPValue) VALUES (") +
          text(workstation()) + QLatin1Char(',') + text(c.file.name) + QLatin1Char(',') +
          QString::number(item) + QLatin1Char(',') + QString::number(value) + QLatin1Char(')'));
}

// To read on, pass the last item received as `after`. With items 3, 7 and 9 and a limit of 2,
// after 0 gives 3 and 7, after 7 gives 9, and after 9 gives an empty map, which ends the walk.
std::map<qint32, qint32> PendingItems(qint32 after, int limit) {
  std::map<qint32, qint32> items;
  const Current &c = current();
  if (!c.active) {
    return items;
  }
  // MySQL knows no TOP.
  const bool mySql = gShopConnection.Format() == dfMySQL;
  // TOP stands before the columns and LIMIT at the end, so exactly one of them is filled in. The
  // ORDER BY makes the limit take the lowest items; without it a part could leave out items that
  // the next `after` then skips.
  const QString sql =
      QStringLiteral("SELECT ") +
      (mySql ? QString() : QStringLiteral("TOP ") + QString::number(limit) + QLatin1Char(' ')) +
      QStringLiteral("IPItem,IPValue FROM ") + kPendingTable + whereOf(c.file.name) +
      QStringLiteral(" AND IPItem>") + QString::number(after) + QStringLiteral(" ORDER BY IPItem") +
      (mySql ? QStringLiteral(" LIMIT ") + QString::number(limit) : QString());
  mod35Import::gImportLastSQL = sql;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    items[rt::CLng(rs.value(0))] = rt::CLng(rs.value(1));
  }
  return items;
}

qint32 PendingCount() {
  const Current &c = current();
  if (!c.active) {
    return 0;
  }
  const QString sql =
      QStringLiteral("SELECT COUNT(*) FROM ") + kPendingTable + whereOf(c.file.name);
  mod35Import::gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

// The computer and file name are written into the text at the time of the call, so it keeps
// selecting this file's items even after the source changes. Callers must test for the empty
// result before placing it in a sub-query.
QString PendingItemsQuery() {
  const Current &c = current();
  return c.active ? QStringLiteral("SELECT IPItem FROM ") + kPendingTable + whereOf(c.file.name)
                  : QString();
}

// `through` is inclusive where PendingItems' `after` is exclusive, so the two fit together: once
// the part ending in 7 is finished, ClearPending(7) removes 3 and 7 and leaves 9. No value removes
// all items, whereas 0 removes only those numbered 0 or below.
void ClearPending(std::optional<qint32> through) {
  const Current &c = current();
  if (c.active) {
    execute(QStringLiteral("DELETE FROM ") + kPendingTable + whereOf(c.file.name) +
            (through ? QStringLiteral(" AND IPItem<=") + QString::number(*through) : QString()));
  }
}

} // namespace importprogress
