#pragma once
// The schema catalogue of an Access stand-in file (the ADOX, DAO and JRO
// work): tables and views, columns in order with their ADO type and defined
// size (read back from the declared types the jet layer writes), auto
// increment and seed, indexes under their Jet names (SQLite's index names
// are schema-wide, so they are stored as "<table>.<index>"), stored queries
// with their Jet text (kept in the metadata table MSysStoredQueries beside an
// SQLite view of the translated text), column defaults and compaction.
//
// Every failure is raised as ado::Error.

#include "core/Variant.h"
#include "database/Ado.h"

#include <QList>
#include <QString>

namespace jetcat {

struct Column {
  QString name;
  int type = ado::adVarWChar;
  int definedSize = 0;
  bool autoIncrement = false;
  bool nullable = true;
  bool allowZeroLength = true; // text and memo columns here always do
  QString defaultText; // the SQLite default expression; empty when none
};

struct IndexColumn {
  QString name;
  bool descending = false;
};

struct Index {
  QString name;
  bool primaryKey = false;
  bool unique = false;
  QList<IndexColumn> columns;
  bool builtIn = false; // the table's own key: it goes only with the table
};

struct TableEntry {
  QString name;
  QString type; // "TABLE", "VIEW" or "SYSTEM TABLE"
};

// The metadata table of stored queries.
QString storedQueryTable();

QList<TableEntry> tables(ado::Connection &c);
bool tableExists(ado::Connection &c, const QString &table);
QList<Column> columns(ado::Connection &c, const QString &table);

// Adds a column (the table is created when it does not exist); an
// auto-increment column of an existing table rebuilds the table.
void addColumn(ado::Connection &c, const QString &table, const QString &column, int adoType,
               int definedSize = 0, bool autoIncrement = false);
void renameColumn(ado::Connection &c, const QString &table, const QString &from, const QString &to);
void dropColumn(ado::Connection &c, const QString &table, const QString &column);
void renameTable(ado::Connection &c, const QString &from, const QString &to);
void dropTable(ado::Connection &c, const QString &table);
// Sets the default of a column from a Jet literal or expression text.
void setDefault(ado::Connection &c, const QString &table, const QString &column, const QString &jetDefault);

QList<Index> indexes(ado::Connection &c, const QString &table);
void createIndex(ado::Connection &c, const QString &table, const Index &index);
void dropIndex(ado::Connection &c, const QString &table, const QString &index);

// Auto-increment: the value the next row gets.
int seed(ado::Connection &c, const QString &table);
void setSeed(ado::Connection &c, const QString &table, int next);

// Stored queries: kind "VIEW" or "PROCEDURE"; the text as stored.
struct StoredQuery {
  QString name;
  QString kind;
  QString text;
};
QList<StoredQuery> storedQueries(ado::Connection &c);
void appendStoredQuery(ado::Connection &c, const QString &name, const QString &kind, const QString &jetText);
void dropStoredQuery(ado::Connection &c, const QString &name);

// DAO properties that a program added to an object of the file: the
// database (empty table and field), a table definition (table) or a field
// (table and field). Kept in the metadata table MSysDAOProperties with their
// DAO data-type code; property names are matched with their letter case.
// Empty when the object has no such property.
rt::Variant daoProperty(ado::Connection &c, const QString &table, const QString &field,
                        const QString &name);
// Creates the property with the type, or changes only its value.
void setDAOProperty(ado::Connection &c, const QString &table, const QString &field,
                    const QString &name, int daoType, const rt::Variant &value);
void deleteDAOProperty(ado::Connection &c, const QString &table, const QString &field,
                       const QString &name);

// Writes a compacted copy of the open database to target (which must not
// exist) and checks it: integrity and the row count of every table.
void compactInto(ado::Connection &c, const QString &target);

} // namespace jetcat
