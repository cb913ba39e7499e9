#pragma once
// The Access stand-in: the Jet SQL that the program writes for an Access shop
// database and for its own Jet files runs on SQLite through Qt's QSQLITE
// driver. Every connection to such a file is prepared once with
// prepareConnection (Jet's functions, its LIKE and the JETTEXT collation),
// and every statement goes through translate/toSqlite before SQLite sees it.
//
// Storage rules that the rest of the program keeps: Date/Time columns hold
// REAL day numbers (JetDate.h), Yes/No columns hold -1/0, text columns are
// declared with COLLATE JETTEXT (declaredType gives the declared types).

#include <QString>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

namespace jet {

struct Translation {
  enum Kind {
    Statement,  // sql is the SQLite statement to run
    SetDefault, // ALTER TABLE ... ALTER COLUMN ... SET DEFAULT: a catalogue operation
                // (run setColumnDefault with table, column and sql as the default)
    Error,      // the text is not Jet SQL that Jet would run (error says why);
                // sql holds the text unchanged
  };
  Kind kind = Statement;
  QString sql;
  QString table;
  QString column;
  QString error;
};

// The SQLite form of one Jet statement; translations are cached by text.
// Statements the stand-in does not know (a stored-procedure call, for
// instance) come back unchanged as a Statement, so SQLite rejects them the
// way Jet would.
Translation translate(const QString &jetSql);

// translate(jetSql).sql: the text to hand to SQLite.
QString toSqlite(const QString &jetSql);

// Registers the Jet functions, Jet's LIKE and the JETTEXT collation on the
// connection. The connection must be open and use the QSQLITE driver. Every
// connection to a stand-in file needs it: tables declared with JETTEXT cannot
// be written or compared without the collation.
bool prepareConnection(QSqlDatabase &db, QString *error = nullptr);
bool registerFunctions(sqlite3 *db);

// Translates and runs one Jet statement on the query (which belongs to db),
// the catalogue operations included. False with the database's or the
// translator's message.
bool execute(QSqlDatabase &db, QSqlQuery &query, const QString &jetSql, QString *error = nullptr);

// Sets the default of an existing column (an SQLite default expression such
// as 0, '' or 'O''Brien'). Existing rows keep their values, as in Jet.
bool setColumnDefault(QSqlDatabase &db, const QString &table, const QString &column,
                      const QString &sqliteDefault, QString *error = nullptr);

// Jet index names belong to their table, SQLite's to the whole file: an
// index is stored as "<table>.<index>". CREATE INDEX and DROP INDEX ... ON
// are translated so; the schema layer maps names back with jetIndexName.
QString sqliteIndexName(const QString &table, const QString &index);
// The Jet name of a stored index of the table; empty when it is not one.
QString jetIndexName(const QString &table, const QString &sqliteName);

// The declared SQLite type of a column of an ADO type (2, 3, 4, 5, 6, 7, 11,
// 17, 202 with its size, 203, 205); an autonumber is INTEGER PRIMARY KEY
// AUTOINCREMENT. Empty for a type the stand-in does not store.
QString declaredType(int adoType, int definedSize = 0, bool autoNumber = false);
// The ADO type of a declared type, and its defined size for VARCHAR(n); 0
// for an unknown declaration.
int adoTypeOfDeclared(const QString &declared, int *definedSize = nullptr);

} // namespace jet
