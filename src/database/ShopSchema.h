#pragma once
// The database templates in schema/*.schema (the shop database and the
// program's own Jet files) and the creation of an empty database of any
// format from them, with the rows a new database needs.
//
// File format (see the top of each file): "TABLE <name>", optionally
// "KEY <column>[,<column>...]", optionally "INDEX <name> <column> [DESC][,...]"
// (a plain index the program's own queries need), then one line per column
// "<name> <type> [DEFAULT <literal>]" with the types AutoNumber, Long,
// Integer, Single, Double, Currency, YesNo, DateTime, Text(n), Memo,
// LongBinary; "#" starts a comment line.

#include "database/Ado.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace shopschema {

struct ColumnDef {
  QString name;
  QString type;           // as written: "Long", "Text", ...
  int size = 0;           // Text(n)
  QString defaultLiteral; // as written ("''", "0", "False", "'I'"); empty: none
  int adoType() const;
};

struct IndexDef {
  QString name;
  QStringList columns;
  QList<bool> descending; // per column
};

struct TableDef {
  QString name;
  QStringList key; // the columns that identify a row
  QList<ColumnDef> columns;
  QList<IndexDef> indexes;
  // The AutoNumber column, or empty.
  QString autoNumberColumn() const;
};

struct Schema {
  QList<TableDef> tables;
  const TableDef *table(const QString &name) const;
};

// Reads a schema text; false with *error naming the line for anything else,
// a KEY that names a column its table does not have included.
bool parse(const QString &text, Schema *schema, QString *error);
bool load(const QString &path, Schema *schema, QString *error);

// The schema folder: MDR_SCHEMA_DIR when set, else "schema" in the
// installation folder (knownfolders::installationFolder()).
QString schemaFolder();
// The schema file of that name in schemaFolder(). One that cannot be read
// raises ado::Error (ErrFileNotFound) naming the file, the folder it was
// looked for in and what chose that folder (MDR_SCHEMA_DIR, MDR_INSTALL_DIR
// or the program's own installation).
Schema loadFromSchemaFolder(const QString &name);
// The sentence of such a message that says where the file was looked for.
QString whereSchemasAreLookedFor();

// The column's name in a database of the format (Conditions.Condition is
// Condition_ on MySQL).
QString columnName(const TableDef &table, const ColumnDef &column, int format);

// The statements that create the schema's tables: Jet DDL for the Access
// stand-in (1), SQL Server (2) and MySQL (3) DDL.
QStringList createStatements(const Schema &schema, int format);
// The statement that adds the column to the table of an older shop that
// lacks it, in the format's dialect (the default only where the dialect
// takes one there).
QString addColumnStatement(const TableDef &table, const ColumnDef &column, int format);
// The CREATE INDEX statements of the table's INDEX lines in the format's
// dialect (part of createStatements).
QStringList indexStatements(const TableDef &table, int format);
// Creates the schema's INDEX lines that a shop stand-in file or a MySQL shop
// database lacks (made before the index was in the template). Only adds
// indexes, which the shop's other programs neither need nor mind; a file
// that cannot be written (read only, busy) or a server account that may not
// change the tables leaves the database as it is. The number created.
int addMissingIndexes(ado::Connection &connection, const Schema &schema);
// addMissingIndexes with the shop template of schemaFolder(), read once per
// run. Raises ado::Error naming the file when the template cannot be read.
int addMissingShopIndexes(ado::Connection &connection);
// Gives a table of a shop stand-in file the template's AutoNumber column
// when the file's table lacks it (files made before the column was in the
// template), numbering the rows it holds in the order they were added;
// every other column and value, and the table's indexes, stay as they were.
// A file that cannot be changed (read only, busy) is left as it is. The
// number of tables changed.
int addMissingAutoNumbers(ado::Connection &connection, const Schema &schema);
// addMissingAutoNumbers with the shop template of schemaFolder(); raises as
// addMissingShopIndexes does.
int addMissingShopAutoNumbers(ado::Connection &connection);
// The statements that add the rows a new database of that kind needs
// (kind: "shop" or "security"; other kinds need none).
QStringList seedStatements(const Schema &schema, const QString &kind, int format);
// Both, for SQL Server, as one script with "GO" between batches.
QString sqlServerScript(const Schema &schema, const QString &kind);

// Creates an empty Access stand-in file at path (which must not exist) with
// every table of the schema and its seed rows. Raises ado::Error.
void createAccessDatabase(const QString &path, const Schema &schema, const QString &kind);
// Creates the tables and seed rows through an open connection (any format;
// the database must be empty).
void createInto(ado::Connection &connection, const Schema &schema, const QString &kind);

} // namespace shopschema
