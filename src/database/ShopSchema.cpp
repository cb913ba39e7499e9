/*
 * Reads a line-based text template into a Schema and turns that into SQL for three kinds of
 * database: format 1 is Access, 3 is MySQL and the rest is SQL Server. load and parse fill the
 * Schema; createStatements and seedStatements make the statements, which createInto runs on a
 * connection and sqlServerScript joins into a script. The addMissing functions go the other way
 * and bring an existing database up to a schema. The shop template is kept after its first
 * successful read, so a later change of the schema folder does not affect it.
 */
#include "database/ShopSchema.h"

#include "database/mod35General.h"
#include "platform/jet/Jet.h"
#include "platform/knownfolders/KnownFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace shopschema {

namespace {

// parse accepts these spellings only, with their letter case. typeIn and adoType treat a type they
// do not name as LongBinary, so a type added here needs a branch in both or it silently becomes
// binary.
const QStringList &knownTypes() {
  static const QStringList types = {
      QStringLiteral("AutoNumber"), QStringLiteral("Long"),     QStringLiteral("Integer"),
      QStringLiteral("Single"),     QStringLiteral("Double"),   QStringLiteral("Currency"),
      QStringLiteral("YesNo"),      QStringLiteral("DateTime"), QStringLiteral("Text"),
      QStringLiteral("Memo"),       QStringLiteral("LongBinary"),
  };
  return types;
}

// Only the closing sign has to be doubled, since it alone would end the name early: a]b becomes
// [a]]b] and, on MySQL, a`b becomes `a``b`.
QString bracket(const QString &name, int format) {
  if (format == 3) {
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
  }
  return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

// A default literal of the file in the form of the format.
QString defaultIn(const ColumnDef &c, int format) {
  const QString d = c.defaultLiteral;
  // The template writes Booleans as words. Access takes them as words too, while the servers' bit
  // and TINYINT columns get 0 or 1.
  if (d.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    return format == 1 ? QStringLiteral("FALSE") : QStringLiteral("0");
  }
  if (d.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    return format == 1 ? QStringLiteral("TRUE") : QStringLiteral("1");
  }
  // The outer quotes are cut off by position, so the literal must end with its closing quote.
  // 'O''Brien' becomes O'Brien here and is then escaped again by the rules of the format.
  if (d.startsWith(QLatin1Char('\''))) {
    // A text: re-quote it for the format, so that any character is data.
    QString inner = d.mid(1, d.size() - 2);
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (format == 1) {
      return QLatin1Char('\'') + QString(inner).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + mod35General::QuoteSQLText(inner, format) + QLatin1Char('\'');
  }
  return d; // a number
}

// Some results are more than a type: the server forms of AutoNumber contain PRIMARY KEY and those
// of YesNo contain NOT NULL. createStatements leaves out its own clauses for these columns, so a
// change here has to be matched there.
QString typeIn(const ColumnDef &c, int format) {
  const QString &t = c.type;
  if (format == 1) {
    if (t == QLatin1String("AutoNumber")) return QStringLiteral("COUNTER");
    if (t == QLatin1String("Long")) return QStringLiteral("LONG");
    if (t == QLatin1String("Integer")) return QStringLiteral("SHORT");
    if (t == QLatin1String("Single")) return QStringLiteral("SINGLE");
    if (t == QLatin1String("Double")) return QStringLiteral("DOUBLE");
    if (t == QLatin1String("Currency")) return QStringLiteral("CURRENCY");
    if (t == QLatin1String("YesNo")) return QStringLiteral("YESNO");
    if (t == QLatin1String("DateTime")) return QStringLiteral("DATETIME");
    if (t == QLatin1String("Text")) return QStringLiteral("TEXT(%1)").arg(c.size);
    if (t == QLatin1String("Memo")) return QStringLiteral("MEMO");
    // The last return of each branch stands for LongBinary, the one known type that is not tested
    // for.
    return QStringLiteral("LONGBINARY");
  }
  if (format == 3) {
    if (t == QLatin1String("AutoNumber")) return QStringLiteral("INT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    if (t == QLatin1String("Long")) return QStringLiteral("INT");
    if (t == QLatin1String("Integer")) return QStringLiteral("SMALLINT");
    if (t == QLatin1String("Single")) return QStringLiteral("FLOAT");
    if (t == QLatin1String("Double")) return QStringLiteral("DOUBLE");
    if (t == QLatin1String("Currency")) return QStringLiteral("DECIMAL(19,4)");
    if (t == QLatin1String("YesNo")) return QStringLiteral("TINYINT(1) NOT NULL");
    if (t == QLatin1String("DateTime")) return QStringLiteral("DATETIME");
    if (t == QLatin1String("Text")) return QStringLiteral("VARCHAR(%1)").arg(c.size);
    if (t == QLatin1String("Memo")) return QStringLiteral("LONGTEXT");
    return QStringLiteral("LONGBLOB");
  }
  // Each format other than 1 and 3 ends up here and gets the SQL Server types.
  if (t == QLatin1String("AutoNumber")) return QStringLiteral("int IDENTITY(1,1) PRIMARY KEY");
  if (t == QLatin1String("Long")) return QStringLiteral("int");
  if (t == QLatin1String("Integer")) return QStringLiteral("smallint");
  if (t == QLatin1String("Single")) return QStringLiteral("real");
  if (t == QLatin1String("Double")) return QStringLiteral("float");
  if (t == QLatin1String("Currency")) return QStringLiteral("money");
  if (t == QLatin1String("YesNo")) return QStringLiteral("bit NOT NULL");
  if (t == QLatin1String("DateTime")) return QStringLiteral("datetime");
  if (t == QLatin1String("Text")) return QStringLiteral("nvarchar(%1)").arg(c.size);
  if (t == QLatin1String("Memo")) return QStringLiteral("nvarchar(max)");
  return QStringLiteral("varbinary(max)");
}

// The values are finished SQL literals and go in unquoted, so the caller has to have escaped them.
// A name that is not a column of the table is dropped together with its value, which keeps the two
// lists the same length. The names are compared with their letter case.
QString insertOf(const TableDef &t, const QList<QPair<QString, QString>> &values, int format) {
  QStringList cols, vals;
  for (const auto &v : values) {
    for (const ColumnDef &c : t.columns) {
      if (c.name == v.first) {
        cols << bracket(columnName(t, c, format), format);
        vals << v.second;
      }
    }
  }
  // The three texts are filled in by one arg call, so a %1 inside a value stays as it is; chained
  // calls would replace it.
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
      .arg(bracket(t.name, format), cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
}

} // namespace

// AutoNumber and Long give the same code, so the code alone does not tell whether a column numbers
// itself; autoNumberColumn does.
int ColumnDef::adoType() const {
  if (type == QLatin1String("AutoNumber") || type == QLatin1String("Long")) return ado::adInteger;
  if (type == QLatin1String("Integer")) return ado::adSmallInt;
  if (type == QLatin1String("Single")) return ado::adSingle;
  if (type == QLatin1String("Double")) return ado::adDouble;
  if (type == QLatin1String("Currency")) return ado::adCurrency;
  if (type == QLatin1String("YesNo")) return ado::adBoolean;
  if (type == QLatin1String("DateTime")) return ado::adDate;
  if (type == QLatin1String("Text")) return ado::adVarWChar;
  if (type == QLatin1String("Memo")) return ado::adLongVarWChar;
  return ado::adLongVarBinary;
}

// An empty result means that the table has none. createStatements relies on this to decide whether
// the KEY columns become the primary key.
QString TableDef::autoNumberColumn() const {
  for (const ColumnDef &c : columns) {
    if (c.type == QLatin1String("AutoNumber")) {
      return c.name;
    }
  }
  return QString();
}

// The pointer leads into this Schema's own list, so it is valid only while the Schema lives and
// its tables are not changed. An unknown name gives nullptr.
const TableDef *Schema::table(const QString &name) const {
  for (const TableDef &t : tables) {
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) {
      return &t;
    }
  }
  return nullptr;
}

// Each line belongs to the latest TABLE line above it. Key names are only collected while reading
// and are resolved when the table ends, so a KEY line may stand before the columns it names. After
// a failure the schema holds the tables read so far and must not be used; error may be null.
bool parse(const QString &text, Schema *schema, QString *error) {
  schema->tables.clear();
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The groups are name, type, size and default: "Code Text(20) DEFAULT 'A'" gives Code, Text, 20
  // and 'A'. Size and default may be absent and are then captured as empty texts.
  static const QRegularExpression columnLine(
      QStringLiteral("^(\\S+)\\s+([A-Za-z]+)(?:\\((\\d+)\\))?(?:\\s+DEFAULT\\s+(.+?))?\\s*$"));
  QStringList pendingKey;
  int keyLine = 0;
  // The key names columns of its table: a name that is none is a slip of the
  // template, which would leave the table without the key it means to have.
  auto finishTable = [&] {
    // The first TABLE line has no table before it to finish. A text without any table therefore
    // parses successfully, and a caller that needs one has to check.
    if (schema->tables.isEmpty()) {
      return true;
    }
    TableDef &t = schema->tables.last();
    QStringList key;
    for (const QString &k : pendingKey) {
      bool found = false;
      for (const ColumnDef &c : t.columns) {
        if (c.name.compare(k, Qt::CaseInsensitive) == 0) {
          // The column's own spelling is stored, not that of the KEY line, because
          // createStatements compares key and column names with their letter case.
          key << c.name;
          found = true;
        }
      }
      if (!found) {
        if (error) {
          *error = QStringLiteral("line %1: the key column %2 is not a column of the table %3")
                       .arg(keyLine)
                       .arg(k, t.name);
        }
        return false;
      }
    }
    t.key = key;
    // Without this the next table would inherit the key names and fail on them.
    pendingKey.clear();
    return true;
  };
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    // Returns false so that a caller can report and leave in one statement. The loop index starts
    // at 0, hence i + 1 for the line number.
    auto fail = [&](const QString &why) {
      if (error) {
        *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
      }
      return false;
    };
    // The keywords count only in capitals and with a blank behind them, so a line such as "Index
    // Long" still defines a column named Index.
    if (line.startsWith(QLatin1String("TABLE "))) {
      if (!finishTable()) {
        return false;
      }
      TableDef t;
      t.name = line.mid(6).trimmed();
      schema->tables << t;
      continue;
    }
    // The INDEX, KEY and column lines below all use tables.last(), which needs a list that is not
    // empty.
    if (schema->tables.isEmpty()) {
      return fail(QStringLiteral("a column before the first TABLE"));
    }
    if (line.startsWith(QLatin1String("INDEX "))) {
      const QString rest = line.mid(6).trimmed();
      // The first blank ends the index name: "ByDate CustNo, Day DESC" gives ByDate with CustNo
      // ascending and Day descending. Without a blank the position is -1, and the test after the
      // loop rejects the line.
      const int blank = rest.indexOf(QLatin1Char(' '));
      IndexDef ix;
      ix.name = rest.left(blank);
      for (const QString &k : rest.mid(blank + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = k.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // compare returns 0 for equal texts, so a second word other than DESC makes the condition
        // true and the line is refused.
        if (words.isEmpty() || words.size() > 2 ||
            (words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive))) {
          return fail(QStringLiteral("not an index line: %1").arg(line));
        }
        // columns and descending are parallel lists and must grow together. Whether the table has
        // the column is not checked here; indexStatement does that later.
        ix.columns << words[0];
        ix.descending << (words.size() == 2);
      }
      if (blank < 0 || ix.columns.isEmpty()) {
        return fail(QStringLiteral("not an index line: %1").arg(line));
      }
      schema->tables.last().indexes << ix;
      continue;
    }
    if (line.startsWith(QLatin1String("KEY "))) {
      // Remembered because a wrong key name is noticed only when the table ends, many lines
      // further on. Several KEY lines of one table add up, and the last one's number is reported.
      keyLine = i + 1;
      for (const QString &k : line.mid(4).split(QLatin1Char(','))) {
        if (!k.trimmed().isEmpty()) {
          pendingKey << k.trimmed();
        }
      }
      continue;
    }
    const QRegularExpressionMatch m = columnLine.match(line);
    // The pattern lets any word of letters through as a type, so the list decides which ones are
    // real.
    if (!m.hasMatch() || !knownTypes().contains(m.captured(2))) {
      return fail(QStringLiteral("not a column line: %1").arg(line));
    }
    ColumnDef c;
    c.name = m.captured(1);
    c.type = m.captured(2);
    // A Text without a size gets 255, Text(40) gets 40 and a Long gets 0.
    c.size = m.captured(3).isEmpty() ? (c.type == QLatin1String("Text") ? 255 : 0) : m.captured(3).toInt();
    c.defaultLiteral = m.captured(4).trimmed();
    schema->tables.last().columns << c;
  }
  // No TABLE line follows the last table, so its key is resolved here.
  return finishTable();
}

// A file that cannot be opened leaves the schema as it was, while one that opens replaces its
// content even when parsing fails.
bool load(const QString &path, Schema *schema, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (error) {
      *error = f.errorString();
    }
    return false;
  }
  return parse(QString::fromUtf8(f.readAll()), schema, error);
}

// The environment variable wins and is read at each call. Otherwise "schema" is appended directly,
// so installationFolder has to end with a separator.
QString schemaFolder() {
  const QString env = qEnvironmentVariable("MDR_SCHEMA_DIR");
  if (!env.isEmpty()) {
    return env;
  }
  // The installation's own copy: <prefix>/share/mendora/schema once
  // installed, <build>/share/mendora/schema for a program run where it was
  // built. Never the source tree, which an installed copy does not have.
  return knownfolders::installationFolder() + QStringLiteral("schema");
}

// Repeats the choice made in schemaFolder so that an error message can name the setting that led
// to the folder. The two have to change together.
QString whereSchemasAreLookedFor() {
  const QString folder = QDir::toNativeSeparators(schemaFolder());
  if (!qEnvironmentVariable("MDR_SCHEMA_DIR").isEmpty()) {
    return QStringLiteral("It was looked for in the schema folder %1, which MDR_SCHEMA_DIR sets.")
        .arg(folder);
  }
  const QString install = QDir::toNativeSeparators(knownfolders::installationFolder());
  const QString chosen = qEnvironmentVariable("MDR_INSTALL_DIR").isEmpty()
                             ? QStringLiteral("the installation folder of the program")
                             : QStringLiteral("the installation folder %1, which MDR_INSTALL_DIR "
                                              "sets")
                                   .arg(install);
  return QStringLiteral("It was looked for in the schema folder %1 of %2.").arg(folder, chosen);
}

// Reads the file anew at each call, unlike shopTemplate, and raises instead of returning an
// incomplete Schema.
Schema loadFromSchemaFolder(const QString &name) {
  const QString path = QDir(schemaFolder()).filePath(name);
  Schema schema;
  QString error;
  if (!load(path, &schema, &error)) {
    ado::raise(ado::ErrFileNotFound,
               QStringLiteral("The schema file '%1' cannot be read: %2. %3")
                   .arg(QDir::toNativeSeparators(path), error, whereSchemasAreLookedFor()));
  }
  return schema;
}

namespace {

// The shop template, read at its first use and kept for the run. One that
// cannot be read is an error naming the file (an empty template would let
// an older shop file open without the columns and indexes it lacks); it is
// tried again at the next use.
const Schema &shopTemplate() {
  static std::optional<Schema> shop;
  if (!shop) {
    const QString path = QDir(schemaFolder()).filePath(QStringLiteral("shop.schema"));
    Schema s;
    QString error;
    // A file that loads but defines no table leaves error empty, which is why the message below
    // supplies its own reason for that case.
    if (!load(path, &s, &error) || s.tables.isEmpty()) {
      ado::raise(ado::ErrFileNotFound,
                 QStringLiteral("The shop-database template '%1' cannot be read: %2. %3")
                     .arg(QDir::toNativeSeparators(path),
                          error.isEmpty() ? QStringLiteral("it holds no table") : error,
                          whereSchemasAreLookedFor()));
    }
    // Stored only after the checks: a raise above leaves the optional empty, and that makes the
    // next call read the file again.
    shop = std::move(s);
  }
  return *shop;
}

// One statement of the rebuild below, raw SQLite; raises with its message.
QSqlQuery runRaw(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {}) {
  // The values are bound in the order of the question marks. A failure raises with at most 200
  // characters of the statement, which keeps the message short when a table definition is long.
  QSqlQuery q(db);
  q.prepare(sql);
  for (const QVariant &b : binds) {
    q.addBindValue(b);
  }
  if (!q.exec()) {
    ado::raise(ado::ErrDiskOrNetwork, q.lastError().text() + QStringLiteral(" [") + sql.left(200) +
                                          QLatin1Char(']'));
  }
  return q;
}

QString quotedName(const QString &name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
         QLatin1Char('"');
}

// Gives the file's table the template's AutoNumber column in front of its
// own columns, numbering the rows it holds in the order they were added.
// SQLite cannot add such a column in place: the rows go to a temporary
// table, the table is made anew from its own definition with the column
// added, and the rows come back with every value as it was; its indexes
// are made again. One transaction: a failure leaves the table as it was.
void addAutoNumberColumn(ado::Connection &connection, const QString &table,
                         const QString &column) {
  // The raw statements run on the connection's own database handle, so they belong to the
  // transaction begun on the next line.
  QSqlDatabase db = connection.database();
  connection.BeginWriteTrans();
  try {
    QSqlQuery def = runRaw(db,
                           QStringLiteral("SELECT name,sql FROM sqlite_schema WHERE type='table' "
                                          "AND name=? COLLATE NOCASE"),
                           {table});
    if (!def.next()) {
      ado::raise(ado::ErrNotSupported, QStringLiteral("No table ") + table);
    }
    // From here on the name is used as the file spells it, which may differ in letter case from
    // the template.
    const QString name = def.value(0).toString();
    const QString createSql = def.value(1).toString();
    // SQLite refuses to drop a table while a SELECT is still active on the same connection, so
    // this one is ended before the DROP below.
    def.finish();
    // The new column is inserted right behind the first parenthesis, which is taken as the start
    // of the column list.
    const int open = createSql.indexOf(QLatin1Char('('));
    if (open < 0) {
      ado::raise(ado::ErrNotSupported, QStringLiteral("Unreadable definition of ") + name);
    }
    QStringList columns;
    // These are the old columns only. The same list serves for copying out and back, so each value
    // returns to its own column, and the new column is left for SQLite to number.
    for (QSqlQuery info = runRaw(db, QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(name)));
         info.next();) {
      columns << quotedName(info.value(1).toString());
    }
    QStringList indexes;
    // Has to be read before the DROP, which removes the indexes too. Indexes without SQL text are
    // those SQLite makes itself for UNIQUE or PRIMARY KEY; they come back with the table's
    // definition.
    for (QSqlQuery ix = runRaw(db,
                               QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='index' "
                                              "AND tbl_name=? COLLATE NOCASE AND sql IS NOT NULL"),
                               {name});
         ix.next();) {
      indexes << ix.value(0).toString();
    }
    const QString list = columns.join(QLatin1Char(','));
    // The old rowid is kept as mdr_row because it is lost with the table. Rows with the rowids 3,
    // 7 and 9 are put back in that order, so their new numbers rise the same way.
    runRaw(db, QStringLiteral("CREATE TEMP TABLE mdr_rebuild AS SELECT rowid AS mdr_row,%1 FROM %2")
                   .arg(list, quotedName(name)));
    runRaw(db, QStringLiteral("DROP TABLE %1").arg(quotedName(name)));
    // The rest of the definition is reused word for word, so types, defaults and constraints
    // survive: ("A" LONG) becomes ("ID" followed by its type, then "A" LONG) when the column is
    // ID.
    runRaw(db, createSql.left(open + 1) + quotedName(column) + QLatin1Char(' ') +
                   jet::declaredType(ado::adInteger, 0, true) + QStringLiteral(", ") +
                   createSql.mid(open + 1));
    runRaw(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM temp.mdr_rebuild ORDER BY mdr_row")
                   .arg(quotedName(name), list));
    // A temporary table lives as long as the connection, so one left behind would make the CREATE
    // of the next rebuild fail.
    runRaw(db, QStringLiteral("DROP TABLE temp.mdr_rebuild"));
    for (const QString &sql : indexes) {
      runRaw(db, sql);
    }
    connection.CommitTrans();
  } catch (...) {
    // A rollback that fails as well is swallowed, so that the throw below passes on the first
    // error, which tells the cause.
    try {
      connection.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

} // namespace

// The template is read before the connection is looked at, so an unreadable template raises even
// when there would be nothing to do.
int addMissingShopIndexes(ado::Connection &connection) {
  return addMissingIndexes(connection, shopTemplate());
}

// Works on Access files only and returns 0 for the servers. Each table is rebuilt in a transaction
// of its own, so a failure in one does not undo those already done.
int addMissingAutoNumbers(ado::Connection &connection, const Schema &schema) {
  if (!connection.IsOpen() || connection.Format() != 1) {
    return 0;
  }
  int added = 0;
  for (const TableDef &t : schema.tables) {
    const QString column = t.autoNumberColumn();
    if (column.isEmpty()) {
      continue;
    }
    try {
      QSqlDatabase db = connection.database();
      bool tableFound = false, columnFound = false;
      for (QSqlQuery info = runRaw(db, QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(t.name)));
           info.next();) {
        tableFound = true;
        columnFound = columnFound ||
                      info.value(1).toString().compare(column, Qt::CaseInsensitive) == 0;
      }
      if (tableFound && !columnFound) {
        addAutoNumberColumn(connection, t.name, column);
        ++added;
      }
    } catch (const ado::Error &) {
      // Read only, busy, or a table with a key column of its own: it stays
      // as it is, and the next opening tries again.
    }
  }
  return added;
}

int addMissingShopAutoNumbers(ado::Connection &connection) {
  return addMissingAutoNumbers(connection, shopTemplate());
}

// The statements built here name their columns through this function, so table, key, index and
// inserted row agree on Condition_ in MySQL. A caller that writes its own SQL for that column has
// to use it too.
QString columnName(const TableDef &table, const ColumnDef &column, int format) {
  if (format == 3 && table.name == QLatin1String("Conditions") && column.name == QLatin1String("Condition")) {
    return QStringLiteral("Condition_");
  }
  return column.name;
}

// A YesNo column B of table T with the default False gives ALTER TABLE [T] ADD [B] bit NOT NULL
// DEFAULT 0 on SQL Server, whose syntax has no COLUMN after ADD.
QString addColumnStatement(const TableDef &table, const ColumnDef &column, int format) {
  QString sql = QStringLiteral("ALTER TABLE ") + bracket(table.name, format) +
                (format == 2 ? QStringLiteral(" ADD ") : QStringLiteral(" ADD COLUMN ")) +
                bracket(columnName(table, column, format), format) + QLatin1Char(' ') +
                typeIn(column, format);
  // For Access the statement carries no default, unlike the one createStatements writes. MySQL
  // does not accept a literal default on LONGTEXT and LONGBLOB, and a self-numbering column has
  // none.
  if (format != 1 && !column.defaultLiteral.isEmpty() &&
      column.type != QLatin1String("AutoNumber") &&
      !(format == 3 &&
        (column.type == QLatin1String("Memo") || column.type == QLatin1String("LongBinary")))) {
    sql += QStringLiteral(" DEFAULT ") + defaultIn(column, format);
  }
  return sql;
}

// The list is in the order it has to run: for each table first the table, then a key index if it
// needs one, then its other indexes.
QStringList createStatements(const Schema &schema, int format) {
  QStringList out;
  for (const TableDef &t : schema.tables) {
    QString pendingIndex;
    QStringList defs;
    for (const ColumnDef &c : t.columns) {
      QString d = bracket(columnName(t, c, format), format) + QLatin1Char(' ') + typeIn(c, format);
      const bool isKey = t.key.contains(c.name) || c.type == QLatin1String("AutoNumber");
      if (!c.defaultLiteral.isEmpty() && c.type != QLatin1String("AutoNumber") &&
          !(format == 3 && (c.type == QLatin1String("Memo") || c.type == QLatin1String("LongBinary")))) {
        d += QStringLiteral(" DEFAULT ") + defaultIn(c, format);
      }
      // On the servers key columns are declared NOT NULL. YesNo and AutoNumber are left out
      // because typeIn has written it, or the primary key, already.
      if (isKey && c.type != QLatin1String("AutoNumber") && format != 1 && c.type != QLatin1String("YesNo")) {
        d += QStringLiteral(" NOT NULL");
      }
      // On Access a key of one column is declared with the column itself. The block after the loop
      // leaves this case out, otherwise the table would get two primary keys.
      if (format == 1 && t.autoNumberColumn().isEmpty() && t.key.size() == 1 && t.key[0] == c.name) {
        d += QStringLiteral(" CONSTRAINT PrimaryKey PRIMARY KEY");
      }
      defs << d;
    }
    // The columns that identify a row are its primary key, unless an
    // AutoNumber column is the key already.
    if (t.autoNumberColumn().isEmpty() && !t.key.isEmpty() && !(format == 1 && t.key.size() == 1)) {
      // The outer loop follows the KEY line, not the order of the columns in the table, because
      // the order within a key decides which look-ups its index can serve.
      QStringList keys;
      for (const QString &k : t.key) {
        for (const ColumnDef &c : t.columns) {
          if (c.name == k) {
            keys << bracket(columnName(t, c, format), format);
          }
        }
      }
      // Access gets a statement of its own, held back in pendingIndex until the CREATE TABLE is in
      // the list, while the servers take the key as a clause inside the table definition.
      if (format == 1) {
        // A key of several columns: the unique index "PrimaryKey".
        pendingIndex = QStringLiteral("CREATE UNIQUE INDEX PrimaryKey ON %1 (%2) WITH PRIMARY")
                           .arg(bracket(t.name, format), keys.join(QLatin1Char(',')));
      } else {
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
      }
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2)").arg(bracket(t.name, format), defs.join(QStringLiteral(", ")));
    if (format == 3) {
      // utf8mb4 is the MySQL character set that holds all of Unicode, including characters of four
      // bytes.
      sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    }
    out << sql;
    if (!pendingIndex.isEmpty()) {
      out << pendingIndex;
    }
    out << indexStatements(t, format);
  }
  return out;
}

namespace {

// The CREATE INDEX statement of one INDEX line; empty when the table lacks
// one of its columns.
QString indexStatement(const TableDef &t, const IndexDef &ix, int format) {
  // Follows the order of the INDEX line and takes the spelling of the table's columns. A missing
  // entry in descending counts as false, so the column is ascending.
  QStringList cols;
  for (int i = 0; i < ix.columns.size(); ++i) {
    for (const ColumnDef &c : t.columns) {
      if (c.name.compare(ix.columns[i], Qt::CaseInsensitive) == 0) {
        cols << bracket(columnName(t, c, format), format) +
                    (ix.descending.value(i) ? QStringLiteral(" DESC") : QString());
      }
    }
  }
  // Fewer names than asked for means that a column is unknown. An index on the remaining ones
  // would be a different index, so none is made.
  if (cols.size() != ix.columns.size()) {
    return QString();
  }
  return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
      .arg(bracket(ix.name, format), bracket(t.name, format), cols.join(QLatin1Char(',')));
}

} // namespace

// An index naming an unknown column is left out without an error.
QStringList indexStatements(const TableDef &t, int format) {
  QStringList out;
  for (const IndexDef &ix : t.indexes) {
    const QString sql = indexStatement(t, ix, format);
    if (!sql.isEmpty()) {
      out << sql;
    }
  }
  return out;
}

// SQL Server databases are left alone. On Access indexColumns stays empty, so each index is simply
// tried and one that exists fails into the catch; on MySQL the catalogue decides first. The result
// counts the indexes really made.
int addMissingIndexes(ado::Connection &connection, const Schema &schema) {
  if (!connection.IsOpen() || (connection.Format() != 1 && connection.Format() != 3)) {
    return 0;
  }
  const int format = connection.Format();
  // On MySQL the indexes there already are read first: a CREATE INDEX that
  // is not needed would still be sent to the server, and a database that
  // the shop's main program made may index the same columns under another
  // name, which serves the look-ups as well.
  // "table.index" in lower case -> its columns in order, each followed by ","
  QMap<QString, QString> indexColumns;
  if (format == 3) {
    try {
      for (ado::Recordset rs = connection.OpenReadOnly(QStringLiteral(
               "SELECT TABLE_NAME,INDEX_NAME,COLUMN_NAME FROM information_schema.STATISTICS "
               "WHERE TABLE_SCHEMA=DATABASE() ORDER BY TABLE_NAME,INDEX_NAME,SEQ_IN_INDEX"));
           !rs.Eof(); rs.MoveNext()) {
        const QString name =
            (rt::TextOf(rs.value(0)) + QLatin1Char('.') + rt::TextOf(rs.value(1))).toLower();
        // The columns arrive in index order thanks to SEQ_IN_INDEX, so an index on CustNo and Day
        // builds up to "custno,day,".
        indexColumns[name] += rt::TextOf(rs.value(2)).toLower() + QLatin1Char(',');
      }
    } catch (const ado::Error &) {
      return 0; // the catalogue cannot be read: the queries still work, only slower
    }
  }
  // Whether an index of the table starts with the columns of ix.
  const auto covered = [&](const TableDef &t, const IndexDef &ix) {
    // The dot keeps the table Inv from matching the indexes of Inventory.
    const QString table = t.name.toLower() + QLatin1Char('.');
    // The comma at the end makes whole names match: "cust," is not the start of "custno,day,", but
    // "custno," is, and an index on both columns also serves look-ups by the first.
    const QString columns = ix.columns.join(QLatin1Char(',')).toLower() + QLatin1Char(',');
    for (auto it = indexColumns.cbegin(); it != indexColumns.cend(); ++it) {
      if (it.key().startsWith(table) && it.value().startsWith(columns)) {
        return true;
      }
    }
    return false;
  };
  int created = 0;
  for (const TableDef &t : schema.tables) {
    for (const IndexDef &ix : t.indexes) {
      const QString sql = indexStatement(t, ix, format);
      // An index is skipped when it cannot be built, when the table has one of the same name,
      // whose CREATE would fail, or when another index already covers its columns.
      if (sql.isEmpty() || indexColumns.contains((t.name + QLatin1Char('.') + ix.name).toLower()) ||
          covered(t, ix)) {
        continue;
      }
      try {
        // An index that is there already fails while the statement is
        // prepared, before anything is locked or written.
        connection.Execute(sql);
        ++created;
      } catch (const ado::Error &) {
        // There already, or the file is read only or busy, or the server
        // account may not change the tables: the queries still work, only
        // slower.
      }
    }
  }
  return created;
}

// The rows a new database starts with. "security" gets one user, "shop" the full set and any other
// kind nothing. They depend on the tables, so they have to run after createStatements.
QStringList seedStatements(const Schema &schema, const QString &kind, int format) {
  QStringList out;
  auto add = [&](const char *table, const QList<QPair<QString, QString>> &values) {
    // A table that the schema does not define is passed over, so that a smaller schema can be
    // seeded too.
    const TableDef *t = schema.table(QLatin1String(table));
    if (t) {
      out << insertOf(*t, values, format);
    }
  };
  using V = QList<QPair<QString, QString>>;
  if (kind == QLatin1String("security")) {
    add("Users", V{{QStringLiteral("UserName"), QStringLiteral("'Administrator'")},
                   {QStringLiteral("UserGroup"), QStringLiteral("'Administrators'")}});
    return out;
  }
  if (kind != QLatin1String("shop")) {
    return out;
  }
  add("Users", V{{QStringLiteral("UserName"), QStringLiteral("'Administrator'")}});
  add("Company", V{{QStringLiteral("CoKey"), QStringLiteral("0")}});
  add("NumberRanges", V{{QStringLiteral("RngGroup"), QStringLiteral("100")}, {QStringLiteral("RngCoKey"), QStringLiteral("0")}});
  // An INSERT has to name a column, and the columns it leaves out take their declared defaults. A
  // first column with the default True gets TRUE on Access and 1 on the servers; one without a
  // default gets 0. The table needs at least one column.
  if (const TableDef *t = schema.table(QStringLiteral("FormOptions"))) {
    // One row of defaults: a first column assigned its own default.
    const ColumnDef &c = t->columns.first();
    add("FormOptions", V{{c.name, defaultIn(c, format).isEmpty() ? QStringLiteral("0") : defaultIn(c, format)}});
  }
  // The same method, but a first column without a default gets an empty text.
  if (const TableDef *t = schema.table(QStringLiteral("ModuleOptions"))) {
    const ColumnDef &c = t->columns.first();
    add("ModuleOptions", V{{c.name, defaultIn(c, format).isEmpty() ? QStringLiteral("''") : defaultIn(c, format)}});
  }
  add("Version", V{{QStringLiteral("Major"), QStringLiteral("2")},
                   {QStringLiteral("Minor"), QStringLiteral("7")},
                   {QStringLiteral("Build"), QStringLiteral("0")}});
  add("Customers", V{{QStringLiteral("CustNo"), QStringLiteral("0")}});
  add("Vendors", V{{QStringLiteral("VendNo"), QStringLiteral("0")}});
  int id = 1;
  // The IDs count the rows and are not the types: type 3 has ID 3, but type 5 has ID 4 and type 9
  // has ID 5.
  for (int type : {1, 2, 3, 5, 9}) {
    add("VavarazoRozezuvQueue", V{{QStringLiteral("IUQID"), QString::number(id++)},
                                  {QStringLiteral("IUQType"), QString::number(type)},
                                  {QStringLiteral("IUQDesc"), QStringLiteral("''")},
                                  {QStringLiteral("IUQStatus"), QStringLiteral("0")}});
  }
  return out;
}

// GO is not SQL but the batch separator of SQL Server's script tools, and it must stand on a line
// of its own. The result is therefore meant for such a tool or for splitting at GO, not for a
// single Execute.
QString sqlServerScript(const Schema &schema, const QString &kind) {
  QStringList all = createStatements(schema, 2) + seedStatements(schema, kind, 2);
  return all.join(QStringLiteral("\nGO\n")) + QStringLiteral("\nGO\n");
}

// Stops at the first failure and opens no transaction itself, so what ran before remains unless
// the caller rolls it back.
void createInto(ado::Connection &connection, const Schema &schema, const QString &kind) {
  const int format = connection.Format();
  const QStringList statements = createStatements(schema, format) + seedStatements(schema, kind, format);
  for (const QString &sql : statements) {
    try {
      connection.Execute(sql);
    } catch (const ado::Error &e) {
      // Number and native code are passed on unchanged, so callers can still tell errors apart;
      // only the description gains the start of the statement.
      throw ado::Error(e.number(), e.description() + QStringLiteral(" [") + sql.left(200) + QLatin1Char(']'),
                       e.nativeCode());
    }
  }
}

void createAccessDatabase(const QString &path, const Schema &schema, const QString &kind) {
  // This also protects existing data: the catch below deletes the file at path, which must be one
  // made here.
  if (QFileInfo::exists(path)) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("The file '%1' exists already.").arg(path));
  }
  {
    // The inner block closes the new empty file before the connection opens it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
      ado::raise(ado::ErrDiskOrNetwork, f.errorString());
    }
  }
  try {
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
    // Tables and first rows are committed together.
    c.BeginTrans();
    createInto(c, schema, kind);
    c.CommitTrans();
    c.Close();
  } catch (...) {
    // The connection is declared inside the try block, so it is destroyed before the half-made
    // file is removed. With the file gone, a second attempt passes the check for an existing one.
    QFile::remove(path);
    throw;
  }
}

} // namespace shopschema
