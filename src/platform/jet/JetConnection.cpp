// Connection preparation, statement execution and the catalogue operations
// that SQLite has no statement for.

#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"
#include "platform/jet/JetTokenizer.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace jet {

namespace {

// The driver's QVariant holds the sqlite3 pointer itself, so its data is read as a pointer to that
// pointer. The type name is checked first: another driver's handle would otherwise be cast to the
// wrong type. Null for a closed connection.
sqlite3 *handleOf(QSqlDatabase &db) {
  if (!db.isOpen() || !db.driver()) {
    return nullptr;
  }
  const QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) {
    return nullptr;
  }
  return *static_cast<sqlite3 *const *>(v.constData());
}

void setError(QString *error, const QString &message) {
  if (error) {
    *error = message;
  }
}

// The position of the text of one column definition inside a CREATE TABLE
// text: [start, end) in characters.
bool findColumn(const QString &createSql, const QString &column, int *start, int *end,
                QList<Token> *element) {
  QList<Token> tokens;
  QString error;
  if (!tokenize(createSql, &tokens, &error)) {
    return false;
  }
  // Depth 1 is the inside of the outer parentheses, where commas separate the columns. A comma in
  // DECIMAL(10,2) lies at depth 2 and starts no new item.
  int depth = 0;
  bool atItemStart = false;
  for (int i = 0; i < tokens.size(); ++i) {
    const Token &t = tokens[i];
    if (t.isOp("(")) {
      ++depth;
      if (depth == 1) {
        atItemStart = true;
        continue;
      }
    } else if (t.isOp(")")) {
      --depth;
    } else if (t.isOp(",") && depth == 1) {
      atItemStart = true;
      continue;
    }
    if (atItemStart && depth == 1) {
      atItemStart = false;
      const bool named =
          (t.kind == Token::Name || t.kind == Token::Bracket || t.kind == Token::String) &&
          t.value.compare(column, Qt::CaseInsensitive) == 0;
      if (!named) {
        continue;
      }
      // The definition runs to the next comma of depth one or the closing ")".
      int d = 1;
      // The scan begins inside the outer parentheses, so d starts at 1: VARCHAR(5) takes it to 2
      // and back, and the ")" that brings it to 0 ends the table's list.
      int j = i + 1;
      element->clear();
      element->append(t);
      for (; j < tokens.size(); ++j) {
        if (tokens[j].isOp("(")) {
          ++d;
        } else if (tokens[j].isOp(")")) {
          if (--d == 0) {
            break;
          }
        } else if (tokens[j].isOp(",") && d == 1) {
          break;
        }
        element->append(tokens[j]);
      }
      *start = t.pos;
      *end = tokens[j].pos;
      return true;
    }
  }
  return false;
}

// The column definition with its DEFAULT clause replaced.
QString withDefault(const QString &createSql, int start, int end, const QList<Token> &element,
                    const QString &sqliteDefault) {
  // Token positions count from the start of the whole CREATE text, so start is subtracted before
  // they index def. With default 5, "[n] INTEGER DEFAULT 0 NOT NULL" becomes "[n] INTEGER NOT NULL
  // DEFAULT (5)".
  QString def = createSql.mid(start, end - start);
  // Remove an existing DEFAULT and its value (a literal, a signed number or a
  // parenthesised expression).
  for (int i = 0; i < element.size(); ++i) {
    if (!element[i].isWord("DEFAULT")) {
      continue;
    }
    int j = i + 1;
    if (j < element.size() && (element[j].isOp("-") || element[j].isOp("+"))) {
      ++j;
    }
    // Leaves j on the matching ")", so that, as with a plain literal, the token after j is the
    // first one to keep.
    if (j < element.size() && element[j].isOp("(")) {
      int d = 0;
      for (; j < element.size(); ++j) {
        if (element[j].isOp("(")) {
          ++d;
        } else if (element[j].isOp(")") && --d == 0) {
          break;
        }
      }
    }
    const int from = element[i].pos - start;
    const int to = j + 1 < element.size() ? element[j + 1].pos - start : def.size();
    def = def.left(from) + def.mid(to);
    break;
  }
  // The parentheses let SQLite accept an expression as well as a literal. The clause can stand
  // last because column constraints have no fixed order.
  def = def.trimmed() + QStringLiteral(" DEFAULT (") + sqliteDefault + QLatin1Char(')');
  return createSql.left(start) + def + QLatin1Char(' ') + createSql.mid(end);
}

} // namespace

bool prepareConnection(QSqlDatabase &db, QString *error) {
  sqlite3 *handle = handleOf(db);
  if (!handle) {
    setError(error, QStringLiteral("The connection is not an open SQLite connection"));
    return false;
  }
  if (!registerFunctions(handle)) {
    setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
    return false;
  }
  return true;
}

// Finds the table's CREATE text, builds the new one, and swaps it in under a savepoint. Everything
// up to the savepoint only reads, so an unknown table or column returns with the database
// unchanged.
bool setColumnDefault(QSqlDatabase &db, const QString &table, const QString &column,
                      const QString &sqliteDefault, QString *error) {
  QSqlQuery q(db);
  q.prepare(
      QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE"));
  q.addBindValue(table);
  if (!q.exec() || !q.next()) {
    setError(error, QStringLiteral("The table '%1' does not exist").arg(table));
    return false;
  }
  const QString createSql = q.value(0).toString();
  // Ends the read on the schema table before the same query object goes on to change it.
  q.finish();
  int start = 0, end = 0;
  QList<Token> element;
  if (!findColumn(createSql, column, &start, &end, &element)) {
    setError(error, QStringLiteral("The column '%1' does not exist in '%2'").arg(column, table));
    return false;
  }
  const QString newSql = withDefault(createSql, start, end, element, sqliteDefault);

  // A default changes no stored row, so the table's text in the schema is
  // edited in place (the procedure SQLite documents for defaults) instead of
  // copying the table.
  auto run = [&](const QString &sql) {
    if (!q.exec(sql)) {
      setError(error, q.lastError().text());
      return false;
    }
    return true;
  };
  // A savepoint, unlike BEGIN, also works when the caller already has a transaction open.
  if (!run(QStringLiteral("SAVEPOINT jet_set_default"))) {
    return false;
  }
  // A column added by ALTER TABLE is missing from the records written
  // before, and SQLite reads it there from the schema's default: rewrite
  // those records first so that they keep the value they have now.
  bool ok = run(QStringLiteral("UPDATE [%1] SET [%2]=[%2]").arg(table, column));
  ok = ok && run(QStringLiteral("PRAGMA schema_version"));
  const int version = ok && q.next() ? q.value(0).toInt() : 0;
  q.finish();
  // SQLite refuses an UPDATE of sqlite_schema unless this is on.
  ok = ok && run(QStringLiteral("PRAGMA writable_schema=ON"));
  if (ok) {
    q.prepare(QStringLiteral(
        "UPDATE sqlite_schema SET sql=? WHERE type='table' AND name=? COLLATE NOCASE"));
    q.addBindValue(newSql);
    q.addBindValue(table);
    ok = q.exec();
    if (!ok) {
      setError(error, q.lastError().text());
    }
  }
  // A changed version number makes connections drop their cached schema and read the edited text;
  // without it they would go on using the old default.
  ok = ok && run(QStringLiteral("PRAGMA schema_version=%1").arg(version + 1));
  // Runs after a failure too, so the connection is not left with a writable schema.
  run(QStringLiteral("PRAGMA writable_schema=OFF"));
  if (!ok) {
    // ROLLBACK TO undoes the changes but keeps the savepoint open; the RELEASE removes it.
    q.exec(QStringLiteral("ROLLBACK TO jet_set_default"));
    q.exec(QStringLiteral("RELEASE jet_set_default"));
    return false;
  }
  if (!run(QStringLiteral("RELEASE jet_set_default"))) {
    return false;
  }
  // A broken text would make the file unreadable: check it reads back.
  if (!run(QStringLiteral("SELECT * FROM [%1] LIMIT 0").arg(table))) {
    return false;
  }
  return true;
}

// Only a Statement runs on the caller's query. SetDefault works through a query of its own, so the
// caller's then holds no result of this call.
bool execute(QSqlDatabase &db, QSqlQuery &query, const QString &jetSql, QString *error) {
  const Translation tr = translate(jetSql);
  switch (tr.kind) {
  case Translation::Error:
    setError(error, tr.error);
    return false;
  case Translation::SetDefault:
    return setColumnDefault(db, tr.table, tr.column, tr.sql, error);
  case Translation::Statement:
    break;
  }
  // Lives until the function returns, so its scope spans the exec below.
  const StatementTime statementTime;
  if (!query.exec(tr.sql)) {
    setError(error, query.lastError().text());
    return false;
  }
  return true;
}

QString sqliteIndexName(const QString &table, const QString &index) {
  return table + QLatin1Char('.') + index;
}

QString jetIndexName(const QString &table, const QString &sqliteName) {
  const QString prefix = table + QLatin1Char('.');
  // Compared without case, as SQLite treats table names. Only the prefix is cut, so "Orders.a.b"
  // of table Orders gives "a.b".
  if (!sqliteName.startsWith(prefix, Qt::CaseInsensitive)) {
    return QString();
  }
  return sqliteName.mid(prefix.size());
}

// An autonumber takes precedence over adoType. The type words must stay in step with
// adoTypeOfDeclared, which maps them back.
QString declaredType(int adoType, int definedSize, bool autoNumber) {
  if (autoNumber) {
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
  }
  switch (adoType) {
  case 2:
    return QStringLiteral("SMALLINT");
  case 3:
    return QStringLiteral("INTEGER");
  case 4:
    return QStringLiteral("FLOAT");
  case 5:
    return QStringLiteral("DOUBLE");
  case 6:
    return QStringLiteral("CURRENCY");
  case 7:
    return QStringLiteral("DATETIME");
  case 11:
    return QStringLiteral("BIT");
  case 17:
    return QStringLiteral("TINYINT");
  case 202:
    // A size of zero or less becomes 255.
    return QStringLiteral("VARCHAR(%1) COLLATE JETTEXT").arg(definedSize > 0 ? definedSize : 255);
  case 203:
    return QStringLiteral("LONGTEXT COLLATE JETTEXT");
  case 205:
    return QStringLiteral("BLOB");
  default:
    return QString();
  }
}

// Reads only the start of the declaration, so a trailing COLLATE or key clause does not matter:
// "varchar(50) collate jettext" gives 202 with size 50. VARCHAR without a size reports 0.
int adoTypeOfDeclared(const QString &declared, int *definedSize) {
  const QString d = declared.trimmed().toUpper();
  if (definedSize) {
    *definedSize = 0;
  }
  if (d.startsWith(QLatin1String("VARCHAR"))) {
    const int open = d.indexOf(QLatin1Char('('));
    const int close = d.indexOf(QLatin1Char(')'));
    if (definedSize && open > 0 && close > open) {
      *definedSize = d.mid(open + 1, close - open - 1).trimmed().toInt();
    }
    return 202;
  }
  struct Pair {
    const char *prefix;
    int type;
  };
  // No entry is the beginning of another, so their order is free; a new one must keep that or
  // stand before the shorter word. An autonumber column's declaration matches INTEGER and comes
  // back as 3.
  static const Pair pairs[] = {
      {"SMALLINT", 2}, {"INTEGER", 3}, {"FLOAT", 4},    {"DOUBLE", 5},     {"CURRENCY", 6},
      {"DATETIME", 7}, {"BIT", 11},    {"TINYINT", 17}, {"LONGTEXT", 203}, {"BLOB", 205},
  };
  for (const Pair &p : pairs) {
    if (d.startsWith(QLatin1String(p.prefix))) {
      return p.type;
    }
  }
  return 0;
}

} // namespace jet
