// The catalogue of the Access stand-in on SQLite.

#include "database/JetCatalog.h"

#include "database/AdoInternal.h"
#include "platform/jet/Jet.h"

#include <QFile>
#include <sqlite3.h>

namespace jetcat {

namespace {

using Rows = QList<QList<QVariant>>;


// Both query() and run() fetch the connection through here, so a format other than 1 raises before
// their SQL reaches SQLite.
ado::Connection::Impl &implOf(ado::Connection &c) {
  auto i = c.impl();
  i->requireOpen();
  if (i->format != 1) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("The catalogue works on Access databases only."));
  }
  return *i;
}

// Reads the whole result into memory, so callers can change the schema while they loop over the
// rows. The binds fill the "?" places in order; names of tables and columns cannot be bound and go
// through q() instead.
Rows query(ado::Connection &c, const QString &sql, const QList<QVariant> &binds = {}) {
  ado::Connection::Impl &i = implOf(c);
  sqlite3_stmt *st = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(i.handle, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
    i.raiseSqlite();
  }
  ado::StatementGuard g{st};
  ado::Connection::Impl::bindSqlite(st, binds);
  Rows rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    QList<QVariant> row;
    for (int k = 0; k < sqlite3_column_count(st); ++k) {
      // The kind of the stored value picks the QVariant type, not the column's declaration,
      // because SQLite may hold different kinds of value in one column.
      switch (sqlite3_column_type(st, k)) {
      case SQLITE_NULL:
        row << QVariant();
        break;
      case SQLITE_INTEGER:
        row << QVariant(qlonglong(sqlite3_column_int64(st, k)));
        break;
      case SQLITE_FLOAT:
        row << QVariant(sqlite3_column_double(st, k));
        break;
      default:
        row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, k))));
      }
    }
    rows << row;
  }
  // The loop also ends on an error, such as a busy or damaged file. Without this test a result cut
  // short would pass for a complete one.
  if (rc != SQLITE_DONE) {
    i.raiseSqlite();
  }
  return rows;
}

void run(ado::Connection &c, const QString &sql, const QList<QVariant> &binds = {}) {
  implOf(c).runSqlite(sql, binds);
}

// Quotes a name for use in SQLite text, doubling quotes inside it: a"b becomes "a""b".
QString q(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// The key ignores letter case, so "Sales" and "SALES" cannot both be stored, and a later lookup by
// Name finds either spelling.
void ensureQueryTable(ado::Connection &c) {
  run(c, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Name TEXT PRIMARY KEY COLLATE NOCASE, "
                        "Kind TEXT NOT NULL, JetText TEXT NOT NULL)")
             .arg(q(storedQueryTable())));
}

// Returns the CREATE text as SQLite keeps it. A missing table raises here, where realName()
// returns empty text instead; a view counts as missing in both.
QString createSqlOf(ado::Connection &c, const QString &table) {
  const Rows r = query(c, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE"),
                       {table});
  if (r.isEmpty()) {
    ado::raise(ado::ErrNoSuchTable, QStringLiteral("The table '%1' does not exist.").arg(table));
  }
  return r[0][0].toString();
}

// Returns the spelling that the schema holds. Callers need it where SQLite compares names exactly,
// as setSeed() does in sqlite_sequence, and take an empty result to mean that there is no such
// table.
QString realName(ado::Connection &c, const QString &table) {
  const Rows r = query(c, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE"),
                       {table});
  return r.isEmpty() ? QString() : r[0][0].toString();
}

// Rebuilds a table from a new CREATE text, copying the columns both share.
void rebuild(ado::Connection &c, const QString &table, const QString &createSql, const QStringList &copyColumns,
             const QStringList &sourceColumns) {
  // Must be read before the rename: afterwards no table has this name, and the DROP below takes
  // the old indexes with it.
  const QList<Index> kept = indexes(c, table);
  const QString temp = QStringLiteral("mdr_rebuild_") + table;
  // A savepoint, unlike BEGIN, also works inside a transaction that the caller has already opened.
  run(c, QStringLiteral("SAVEPOINT mdr_rebuild"));
  try {
    run(c, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(table), q(temp)));
    run(c, createSql);
    // The two lists are paired by position and must have the same length. A new column left out of
    // them gets its default, or a fresh number when it is the INTEGER PRIMARY KEY.
    if (!copyColumns.isEmpty()) {
      QStringList to, from;
      for (int i = 0; i < copyColumns.size(); ++i) {
        to << q(copyColumns[i]);
        from << q(sourceColumns[i]);
      }
      run(c, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                 .arg(q(table), to.join(QLatin1Char(',')), from.join(QLatin1Char(',')), q(temp)));
    }
    // The old table has to go before the indexes are made again: index names are unique in the
    // whole database, and the renamed table holds them until now.
    run(c, QStringLiteral("DROP TABLE %1").arg(q(temp)));
    for (const Index &ix : kept) {
      // Built-in indexes are part of the CREATE text, so the caller's createSql decides whether
      // they come back.
      if (!ix.builtIn) {
        createIndex(c, table, ix);
      }
    }
    run(c, QStringLiteral("RELEASE mdr_rebuild"));
  } catch (...) {
    try {
      // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow. An
      // error from either is swallowed so that the caller gets the one that stopped the rebuild.
      run(c, QStringLiteral("ROLLBACK TO mdr_rebuild"));
      run(c, QStringLiteral("RELEASE mdr_rebuild"));
    } catch (...) {
    }
    throw;
  }
}

} // namespace

QString storedQueryTable() { return QStringLiteral("MSysStoredQueries"); }

QList<TableEntry> tables(ado::Connection &c) {
  QList<TableEntry> out;
  const Rows r = query(c, QStringLiteral("SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') ORDER BY name"));
  for (const QList<QVariant> &row : r) {
    TableEntry e;
    e.name = row[0].toString();
    // The name is tested before the type, so the module's own tables, such as MSysStoredQueries,
    // are listed as system tables beside SQLite's, and so would be a view named that way.
    if (e.name.startsWith(QLatin1String("sqlite_")) || e.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) {
      e.type = QStringLiteral("SYSTEM TABLE");
    } else {
      e.type = row[1].toString() == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
    }
    out << e;
  }
  return out;
}

// Views count here, unlike in realName(), so the name of a stored query is found too.
bool tableExists(ado::Connection &c, const QString &table) {
  return !query(c, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name=? COLLATE NOCASE"),
                {table})
              .isEmpty();
}

// A missing table gives an empty list rather than an error, and so does a view, because realName()
// looks for tables alone.
QList<Column> columns(ado::Connection &c, const QString &table) {
  QList<Column> out;
  const QString name = realName(c, table);
  if (name.isEmpty()) {
    return out;
  }
  const bool hasAutoinc = createSqlOf(c, name).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
  const Rows r = query(c, QStringLiteral("PRAGMA table_info(%1)").arg(q(name)));
  for (const QList<QVariant> &row : r) {
    Column col;
    col.name = row[1].toString();
    int size = 0;
    col.type = jet::adoTypeOfDeclared(row[2].toString(), &size);
    if (col.type == 0) {
      col.type = ado::adVarWChar;
    }
    col.definedSize = ado::definedSizeOf(col.type, size);
    // The fourth value of table_info is the NOT NULL flag, so 0 means that the column accepts
    // Null.
    col.nullable = row[3].toInt() == 0;
    col.defaultText = row[4].toString();
    // SQLite allows AUTOINCREMENT only on a single INTEGER PRIMARY KEY column, so the keyword, key
    // position 1 and the integer type together pick out the counter.
    col.autoIncrement = hasAutoinc && row[5].toInt() == 1 && col.type == ado::adInteger;
    out << col;
  }
  return out;
}

// Takes one of three ways: a missing table is created with this as its first column, since SQLite
// has no table without columns; an ordinary column is added in place; a counter needs a rebuild.
// An unsupported type raises before anything changes.
void addColumn(ado::Connection &c, const QString &table, const QString &column, int adoType, int definedSize,
               bool autoIncrement) {
  const QString decl = jet::declaredType(adoType, definedSize, autoIncrement);
  if (decl.isEmpty()) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("The type %1 cannot be stored.").arg(adoType));
  }
  QString notNull;
  // NOT NULL needs the default beside it: SQLite refuses to add a NOT NULL column whose default is
  // Null. Existing rows then read as 0.
  if (adoType == ado::adBoolean && !autoIncrement) {
    notNull = QStringLiteral(" NOT NULL DEFAULT 0"); // Yes/No is never Null
  }
  const QString name = realName(c, table);
  if (name.isEmpty()) {
    run(c, QStringLiteral("CREATE TABLE %1 (%2 %3%4)").arg(q(table), q(column), decl, notNull));
    return;
  }
  if (!autoIncrement) {
    run(c, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4").arg(q(name), q(column), decl, notNull));
    return;
  }
  // SQLite adds no key column to an existing table: rebuild it with the
  // counter first and number the existing rows.
  QString createSql = createSqlOf(c, name);
  const int open = createSql.indexOf(QLatin1Char('('));
  // With a stored text of CREATE TABLE "T" ("A" TEXT) and a new column ID, this gives CREATE TABLE
  // "T" ("ID" followed by its declaration, then "A" TEXT).
  createSql = QStringLiteral("CREATE TABLE %1 (%2 %3, ").arg(q(name), q(column), decl) + createSql.mid(open + 1);
  QStringList names;
  // Read before the rebuild, so the list lacks the new counter; the copy leaves it out and SQLite
  // numbers the rows itself.
  for (const Column &col : columns(c, name)) {
    names << col.name;
  }
  rebuild(c, name, createSql, names, names);
}

// SQLite carries the new name into the indexes that use the column, so they need not be made
// again.
void renameColumn(ado::Connection &c, const QString &table, const QString &from, const QString &to) {
  run(c, QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(q(table), q(from), q(to)));
}

void dropColumn(ado::Connection &c, const QString &table, const QString &column) {
  // SQLite refuses to drop an indexed column: the indexes on it go first,
  // as Jet drops them with the column.
  for (const Index &ix : indexes(c, table)) {
    for (const IndexColumn &ic : ix.columns) {
      // One matching column is enough for the whole index to go, even when it covers others. A
      // built-in index stays, and SQLite then refuses to drop its column.
      if (ic.name.compare(column, Qt::CaseInsensitive) == 0 && !ix.builtIn) {
        dropIndex(c, table, ix.name);
        break;
      }
    }
  }
  run(c, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(q(table), q(column)));
}

void renameTable(ado::Connection &c, const QString &from, const QString &to) {
  // Read while the table still has its old name: after the rename, "Orders.ByDate" would no longer
  // match the prefix that indexes() strips.
  const QList<Index> kept = indexes(c, from);
  run(c, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(from), q(to)));
  // The stored index names carry the table's name.
  for (const Index &ix : kept) {
    if (!ix.builtIn) {
      // Renaming Orders to Invoices thus replaces "Orders.ByDate" with "Invoices.ByDate".
      run(c, QStringLiteral("DROP INDEX %1").arg(q(from + QLatin1Char('.') + ix.name)));
      createIndex(c, to, ix);
    }
  }
}

// SQLite removes the table's indexes with it. A missing table is an error, as there is no IF
// EXISTS.
void dropTable(ado::Connection &c, const QString &table) { run(c, QStringLiteral("DROP TABLE %1").arg(q(table))); }

// Goes through Execute in Jet's syntax rather than through run(), because SQLite has no statement
// that changes a column's default. The default is inserted as it stands, so a text value must
// bring its own quotes.
void setDefault(ado::Connection &c, const QString &table, const QString &column, const QString &jetDefault) {
  c.Execute(QStringLiteral("ALTER TABLE [%1] ALTER COLUMN [%2] SET DEFAULT %3").arg(table, column, jetDefault));
}

// Returns the table's own key first, then the other indexes, with the table prefix removed from
// their names. The builtIn mark tells callers that an index belongs to the CREATE text and cannot
// be removed with DROP INDEX.
QList<Index> indexes(ado::Connection &c, const QString &table) {
  QList<Index> out;
  const QString name = realName(c, table);
  if (name.isEmpty()) {
    return out;
  }
  // The table's own key (INTEGER PRIMARY KEY or a PRIMARY KEY clause).
  QList<IndexColumn> pk;
  // The map sorts by position in the key, not in the table: for PRIMARY KEY (B, A) the values are
  // B=1 and A=2, which gives B, A. An INTEGER PRIMARY KEY has no entry in index_list, so it can be
  // found only this way.
  QMap<int, QString> ordered;
  for (const QList<QVariant> &row : query(c, QStringLiteral("PRAGMA table_info(%1)").arg(q(name)))) {
    if (row[5].toInt() > 0) {
      ordered.insert(row[5].toInt(), row[1].toString());
    }
  }
  for (const QString &col : ordered) {
    pk << IndexColumn{col, false};
  }
  if (!pk.isEmpty()) {
    Index ix;
    ix.name = QStringLiteral("PrimaryKey");
    ix.primaryKey = true;
    ix.unique = true;
    ix.columns = pk;
    ix.builtIn = true;
    out << ix;
  }
  const QString prefix = name + QLatin1Char('.');
  for (const QList<QVariant> &row : query(c, QStringLiteral("PRAGMA index_list(%1)").arg(q(name)))) {
    const QString stored = row[1].toString();
    const QString origin = row[3].toString();
    if (origin == QLatin1String("pk")) {
      continue; // reported above
    }
    Index ix;
    // A stored "Orders.ByDate" is reported as "ByDate". Any other name stays whole; there an
    // origin other than "c", which stands for CREATE INDEX, marks the automatic index of a UNIQUE
    // clause.
    if (stored.startsWith(prefix, Qt::CaseInsensitive)) {
      ix.name = stored.mid(prefix.size());
    } else {
      ix.name = stored;
      ix.builtIn = origin != QLatin1String("c");
    }
    ix.unique = row[2].toInt() != 0;
    // A key added by createIndex() is an ordinary unique index to SQLite, so this exact name is
    // what marks it as the primary key.
    ix.primaryKey = ix.name == QLatin1String("PrimaryKey");
    for (const QList<QVariant> &col : query(c, QStringLiteral("PRAGMA index_xinfo(%1)").arg(q(stored)))) {
      // index_xinfo also lists the columns that SQLite appends to find the row; their key flag is
      // 0.
      if (col[5].toInt() == 1) { // key columns only
        ix.columns << IndexColumn{col[2].toString(), col[3].toInt() != 0};
      }
    }
    out << ix;
  }
  return out;
}

// Index names share one space in an SQLite database, so the table's name is put in front; two
// tables can then both have an index called "ByDate".
void createIndex(ado::Connection &c, const QString &table, const Index &index) {
  QStringList cols;
  for (const IndexColumn &ic : index.columns) {
    cols << q(ic.name) + (ic.descending ? QStringLiteral(" DESC") : QString());
  }
  // SQLite cannot add a PRIMARY KEY to an existing table, so such a key becomes a unique index.
  // Creating it fails when the rows already hold duplicates.
  const bool unique = index.unique || index.primaryKey;
  run(c, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), q(table + QLatin1Char('.') + index.name), q(table),
                  cols.join(QLatin1Char(','))));
}

void dropIndex(ado::Connection &c, const QString &table, const QString &index) {
  for (const Index &ix : indexes(c, table)) {
    // The comparison ignores letter case; when no index matches, the loop ends and nothing is
    // changed.
    if (ix.name.compare(index, Qt::CaseInsensitive) != 0) {
      continue;
    }
    if (ix.builtIn) {
      // The key that the table was created with: rebuild without it.
      QList<Column> cols = columns(c, table);
      QStringList defs, names;
      for (const Column &col : cols) {
        // The counter flag is false because AUTOINCREMENT cannot exist without the key that is
        // being removed; the column keeps its numbers as plain values.
        QString d = q(col.name) + QLatin1Char(' ') + jet::declaredType(col.type, col.definedSize, false);
        if (!col.nullable) {
          d += QStringLiteral(" NOT NULL");
        }
        if (!col.defaultText.isEmpty()) {
          // SQLite requires parentheses around a default that is an expression and accepts them
          // around a plain value, so 0 is written as DEFAULT (0).
          d += QStringLiteral(" DEFAULT (") + col.defaultText + QLatin1Char(')');
        }
        defs << d;
        names << col.name;
      }
      // rebuild() makes no built-in index again, so the key disappears, while indexes made by
      // CREATE INDEX return.
      rebuild(c, realName(c, table), QStringLiteral("CREATE TABLE %1 (%2)").arg(q(realName(c, table)), defs.join(QStringLiteral(", "))),
              names, names);
      return;
    }
    run(c, QStringLiteral("DROP INDEX %1").arg(q(realName(c, table) + QLatin1Char('.') + ix.name)));
    return;
  }
}

// sqlite_sequence holds the last number used, so a seq of 41 gives 42, and a table without an
// entry starts at 1. SQLite creates sqlite_sequence with the first AUTOINCREMENT table, so one
// must have existed.
int seed(ado::Connection &c, const QString &table) {
  const Rows r = query(c, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"), {table});
  return r.isEmpty() ? 1 : r[0][0].toInt() + 1;
}

void setSeed(ado::Connection &c, const QString &table, int next) {
  const QString name = realName(c, table);
  // sqlite_sequence has no unique key to base an upsert on, and a table gets its entry with its
  // first row, so the entry is looked for first.
  const Rows r = query(c, QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE name=?"), {name});
  if (r.isEmpty()) {
    run(c, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, qlonglong(next - 1)});
  } else {
    // Stores the number before the wanted one: next = 100 is kept as 99. SQLite still goes on from
    // the highest existing key when that is larger.
    run(c, QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE name=?"), {qlonglong(next - 1), name});
  }
}

QList<StoredQuery> storedQueries(ado::Connection &c) {
  QList<StoredQuery> out;
  // The table is created with the first stored query, so its absence means an empty list, not an
  // error.
  if (!tableExists(c, storedQueryTable())) {
    return out;
  }
  for (const QList<QVariant> &row :
       query(c, QStringLiteral("SELECT Name, Kind, JetText FROM %1 ORDER BY Name").arg(q(storedQueryTable())))) {
    out << StoredQuery{row[0].toString(), row[1].toString(), row[2].toString()};
  }
  return out;
}

void appendStoredQuery(ado::Connection &c, const QString &name, const QString &kind, const QString &jetText) {
  // Translated before anything is written, so text that is not a statement raises with the
  // database unchanged.
  const jet::Translation tr = jet::translate(jetText);
  if (tr.kind != jet::Translation::Statement) {
    ado::raise(ado::ErrSyntax, tr.error.isEmpty() ? QStringLiteral("Invalid query text.") : tr.error);
  }
  ensureQueryTable(c);
  // The view and its row with the Jet text belong together; the savepoint keeps both or neither,
  // for instance when the name is already taken.
  run(c, QStringLiteral("SAVEPOINT mdr_query"));
  try {
    // Both texts go in through a single arg() call, so a "%1" inside the query, as in a LIKE
    // pattern, is not taken for a place to fill.
    run(c, QStringLiteral("CREATE VIEW %1 AS %2").arg(q(name), tr.sql));
    // ADO keeps the command text with the final ";" Jet adds.
    QString stored = jetText.trimmed();
    if (!stored.endsWith(QLatin1Char(';'))) {
      stored += QLatin1Char(';');
    }
    run(c, QStringLiteral("INSERT INTO %1 (Name, Kind, JetText) VALUES (?, ?, ?)").arg(q(storedQueryTable())),
        {name, kind.toUpper(), stored});
    run(c, QStringLiteral("RELEASE mdr_query"));
  } catch (...) {
    try {
      run(c, QStringLiteral("ROLLBACK TO mdr_query"));
      run(c, QStringLiteral("RELEASE mdr_query"));
    } catch (...) {
    }
    throw;
  }
}

void dropStoredQuery(ado::Connection &c, const QString &name) {
  // The view and the stored row are removed independently, so a query that has just one of them,
  // or neither, raises no error for what is absent.
  run(c, QStringLiteral("DROP VIEW IF EXISTS %1").arg(q(name)));
  if (tableExists(c, storedQueryTable())) {
    run(c, QStringLiteral("DELETE FROM %1 WHERE Name=?").arg(q(storedQueryTable())), {name});
  }
}

namespace {

QString daoPropertyTable() {
  return QStringLiteral("MSysDAOProperties");
}

// The DAO data-type codes and the value stored for them: numbers and dates
// as numbers (a date as its day number), Yes/No as -1/0, the rest as text.
QVariant storedDAOValue(int daoType, const rt::Variant &value) {
  // Null and Empty are both stored as SQL NULL, so an Empty value reads back as Null.
  if (value.isNull() || value.isEmpty()) {
    return QVariant();
  }
  switch (daoType) {
  case 1: // dbBoolean
    return QVariant(qlonglong(rt::CBool(value) ? -1 : 0));
  case 2: // dbByte
  case 3: // dbInteger
  case 4: // dbLong
    return QVariant(qlonglong(rt::CLng(value)));
  case 5: // dbCurrency
  case 6: // dbSingle
  case 7: // dbDouble
    return QVariant(rt::CDbl(value));
  case 8: // dbDate
    return QVariant(rt::CDate(value));
  default:
    return QVariant(rt::CStr(value));
  }
}

// Reverses storedDAOValue() and needs the type that was stored with the value. For Yes/No any
// number but 0 reads as true; types 2 to 4 come back as a plain int.
rt::Variant readDAOValue(int daoType, const QVariant &stored) {
  if (stored.isNull()) {
    return rt::Variant::null();
  }
  switch (daoType) {
  case 1:
    return rt::Variant(stored.toLongLong() != 0);
  case 2:
  case 3:
  case 4:
    return rt::Variant(int(stored.toLongLong()));
  case 5:
  case 6:
  case 7:
    return rt::Variant(stored.toDouble());
  case 8:
    return rt::Variant::fromDate(stored.toDouble());
  default:
    return rt::Variant(stored.toString());
  }
}

// The places are bound in the order table, field, name. In the UPDATE the new value is bound
// before them, because its "?" comes first in the text.
const QString kDAOObject = QStringLiteral("ObjectTable=? AND ObjectField=? AND Name=?");

} // namespace

// A property that does not exist gives a default Variant, while one stored without a value gives
// Null, so callers can tell the two apart.
rt::Variant daoProperty(ado::Connection &c, const QString &table, const QString &field,
                        const QString &name) {
  if (!tableExists(c, daoPropertyTable())) {
    return rt::Variant();
  }
  const Rows r = query(
      c,
      QStringLiteral("SELECT Type, Value FROM %1 WHERE ").arg(q(daoPropertyTable())) + kDAOObject,
      {table, field, name});
  return r.isEmpty() ? rt::Variant() : readDAOValue(r.first()[0].toInt(), r.first()[1]);
}

// Creates the table on first use, then inserts or updates. The Value column is declared without a
// type so that SQLite keeps numbers and texts as they are bound.
void setDAOProperty(ado::Connection &c, const QString &table, const QString &field,
                    const QString &name, int daoType, const rt::Variant &value) {
  // Object names follow the catalogue's letter case; property names keep
  // their own (BINARY), as DAO compares them.
  run(c, QStringLiteral(
             "CREATE TABLE IF NOT EXISTS %1 (ObjectTable TEXT NOT NULL COLLATE NOCASE, "
             "ObjectField TEXT NOT NULL COLLATE NOCASE, Name TEXT NOT NULL, Type INTEGER NOT NULL, "
             "Value, PRIMARY KEY (ObjectTable, ObjectField, Name))")
             .arg(q(daoPropertyTable())));
  const Rows r =
      query(c, QStringLiteral("SELECT Type FROM %1 WHERE ").arg(q(daoPropertyTable())) + kDAOObject,
            {table, field, name});
  if (r.isEmpty()) {
    run(c,
        QStringLiteral(
            "INSERT INTO %1 (ObjectTable, ObjectField, Name, Type, Value) VALUES (?, ?, ?, ?, ?)")
            .arg(q(daoPropertyTable())),
        {table, field, name, daoType, storedDAOValue(daoType, value)});
  } else {
    // An existing property keeps its type, and daoType is ignored: a value set on a property
    // stored as type 4 is converted to a whole number even when the caller passes 10.
    run(c, QStringLiteral("UPDATE %1 SET Value=? WHERE ").arg(q(daoPropertyTable())) + kDAOObject,
        {storedDAOValue(r.first()[0].toInt(), value), table, field, name});
  }
}

void deleteDAOProperty(ado::Connection &c, const QString &table, const QString &field,
                       const QString &name) {
  if (tableExists(c, daoPropertyTable())) {
    run(c, QStringLiteral("DELETE FROM %1 WHERE ").arg(q(daoPropertyTable())) + kDAOObject,
        {table, field, name});
  }
}

// Writes a compacted copy to a new file and compares it with the open database. The target must
// not exist yet, and no transaction may be open on the connection, as SQLite refuses VACUUM inside
// one.
void compactInto(ado::Connection &c, const QString &target) {
  if (QFile::exists(target)) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("The file '%1' exists already.").arg(target));
  }
  // Counted before the copy is made, to compare with it below. Views are left out because they
  // hold no rows of their own; system tables are included.
  QMap<QString, qlonglong> counts;
  for (const TableEntry &t : tables(c)) {
    if (t.type != QLatin1String("VIEW")) {
      counts.insert(t.name, query(c, QStringLiteral("SELECT count(*) FROM %1").arg(q(t.name)))[0][0].toLongLong());
    }
  }
  run(c, QStringLiteral("VACUUM INTO ?"), {target});
  // The copy must read back whole before it may replace anything.
  ado::Connection copy;
  copy.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + target, 1);
  const Rows check = query(copy, QStringLiteral("PRAGMA integrity_check"));
  // SQLite answers a sound file with the single row "ok" and otherwise lists the problems found.
  if (check.isEmpty() || check[0][0].toString() != QLatin1String("ok")) {
    // Closed before the removal, because Windows does not delete a file that is still open.
    copy.Close();
    QFile::remove(target);
    ado::raise(ado::ErrUnrecognizedFormat, QStringLiteral("The compacted copy failed its check."));
  }
  // The integrity check looks at the structure of the file and would not notice missing rows, so
  // the counts are compared table by table.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const qlonglong n = query(copy, QStringLiteral("SELECT count(*) FROM %1").arg(q(it.key())))[0][0].toLongLong();
    if (n != it.value()) {
      copy.Close();
      QFile::remove(target);
      ado::raise(ado::ErrUnrecognizedFormat,
                 QStringLiteral("The compacted copy of '%1' holds %2 rows, not %3.").arg(it.key()).arg(n).arg(it.value()));
    }
  }
  copy.Close();
}

} // namespace jetcat
