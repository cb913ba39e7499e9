#pragma once
// Jet refuses a text longer than its Text(n) column in every write, through
// SQL as well as through a recordset; SQLite stores any length. A write
// statement run under a TextSizeGuard is watched row by row (SQLite's
// pre-update hook): the first new text value longer than its VARCHAR(n)
// column is noted, and the caller rolls the statement back and reports
// Jet's error.
//
// An UPDATE that leaves a value as it was is not refused, so rows stored
// before the check keep working.

#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;

namespace jet {

// The sized text columns of every table of a connection's main database,
// read again when the schema changes.
class TextSizeLimits {
public:
  struct Limit {
    int column = 0; // position in the table, as SQLite counts it
    int size = 0;   // characters (UTF-16 units, as the program's texts count them)
    QString name;
  };
  // Reads the columns when the schema version (the caller's reading of
  // "PRAGMA schema_version") differs from the last read. False when the
  // catalogue cannot be read (nothing is checked then).
  bool refresh(sqlite3 *db, int schemaVersion);
  // nullptr for a table without sized text columns.
  const QList<Limit> *limitsOf(const QString &table) const;

private:
  int schemaVersion_ = -1;
  QHash<QString, QList<Limit>> limits_; // by lower-case table name
};

class TextSizeGuard {
public:
  TextSizeGuard(sqlite3 *db, const TextSizeLimits &limits);
  ~TextSizeGuard();
  TextSizeGuard(const TextSizeGuard &) = delete;
  TextSizeGuard &operator=(const TextSizeGuard &) = delete;

  bool violated() const { return violated_; }
  // "Table.Column (n)" of the first value that was too long.
  QString violation() const { return violation_; }

private:
  static void hook(void *self, sqlite3 *db, int op, const char *database, const char *table,
                   long long oldKey, long long newKey);

  sqlite3 *db_;
  const TextSizeLimits &limits_;
  bool violated_ = false;
  QString violation_;
};

// Whether a SQLite statement text is one that writes rows whose texts must
// fit their columns (INSERT, UPDATE, REPLACE, also after a WITH clause).
bool writesRows(const QString &sqliteSql);

} // namespace jet
