#pragma once
// Inside the ADO-like layer: what connections and recordsets hold.

#include "database/Ado.h"
#include "database/AdoFaults.h"
#include "platform/ado/RowLockFile.h"
#include "platform/jet/JetDate.h"
#include "platform/jet/JetTextSize.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QVariant>
#include <memory>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// Finalizes the statement; while it lives, NOW() and DATE() in it give
// the statement's time.
struct StatementGuard {
  explicit StatementGuard(sqlite3_stmt *statement) : st(statement) {}
  ~StatementGuard();
  StatementGuard(const StatementGuard &) = delete;
  StatementGuard &operator=(const StatementGuard &) = delete;
  sqlite3_stmt *st;
  jet::StatementTime time;
};

// A statement from the connection's cache, put back (reset, bindings
// cleared) when the use ends; NOW() and DATE() in it give its time.
struct CachedStatementUse {
  CachedStatementUse(Connection::Impl &c, sqlite3_stmt *statement) : impl(c), st(statement) {}
  ~CachedStatementUse();
  CachedStatementUse(const CachedStatementUse &) = delete;
  CachedStatementUse &operator=(const CachedStatementUse &) = delete;
  Connection::Impl &impl;
  sqlite3_stmt *st;
  jet::StatementTime time;
  QList<QByteArray> texts; // bound texts, released after the statement's reset
};

// What opening a statement for changes worked out about its rows (the
// table, its key) and the insert texts its rows took, by the fields they
// set: an import opens the same look-up once a record. Kept with the
// statement's fields and dropped with them when the schema changes.
struct KeysetPlan {
  bool known = false;
  QString table;
  QStringList keyColumns;
  QHash<quint64, QString> inserts; // by the bits of the fields set
  QList<bool> textColumns; // by field: a column SQLite stores texts in as they are (text affinity)
  int rowid = 0;           // added rows are read back by rowid: 1 yes, -1 no, 0 not known yet
  QString readBack;        // that read
};

struct RowStream;
struct RecordsetData;

// Tells the failure observer (AdoError.cpp).
void noteFailure(const void *connection, int format, const Error &error);

struct Connection::Impl {
  ~Impl();
  void close();
  QSqlDatabase db() const;
  void requireOpen() const;
  void applyBusyTimeout();
  [[noreturn]] void raiseSqlite() const;
  // A failure of a statement on this connection, on its way to the caller:
  // a transaction that the database already ended (SQLite does so on a full
  // disk or an I/O error) is no longer counted as open, one that a fault
  // left unfinishable is rolled back here, and the failure observer hears
  // of it. Returns the error to raise.
  Error failed(Error error) const;
  int runSqlite(const QString &sql, const QList<QVariant> &binds = {});
  // runSqlite for a statement of the program's SQL: a write whose text is
  // longer than its Text(n) column is undone and refused as Jet refuses it.
  int runSqliteStatement(const QString &sql, const QList<QVariant> &binds = {});
  // The embedded file's schema version (-1 when it cannot be read), through
  // the kept statement: every write and every keyset open asks for it.
  int schemaVersion();
  // The prepared statement of an SQLite text: from the cache when this text
  // ran before (the program sends the same texts over and over), else
  // prepared and kept. Raises on a preparation error; null for an empty text.
  // *fresh tells whether it was prepared now. Not for a statement in use.
  sqlite3_stmt *cachedStatement(const QString &sql, bool *fresh = nullptr);
  struct Prepared;
  // The cache's entry of a statement cachedStatement gave (null for one it
  // does not keep); valid until the cache changes.
  Prepared *cachedEntry(const QString &sql, sqlite3_stmt *st);
  void finalizeStatements();
  // kept: where texts bound without a copy are held while the statement
  // uses them (a CachedStatementUse's texts).
  static void bindSqlite(sqlite3_stmt *st, const QList<QVariant> &binds,
                         QList<QByteArray> *kept = nullptr);
  // One value at marker n (from 1), and one text.
  static void bindSqliteValue(sqlite3_stmt *st, int n, const QVariant &value,
                              QList<QByteArray> *kept = nullptr);
  static void bindSqliteText(sqlite3_stmt *st, int n, const QString &text,
                             QList<QByteArray> *kept = nullptr);
  void runOdbc(QSqlQuery &q, const QString &sql, const QList<QVariant> &binds = {});
  void setStatementTimeout(QSqlQuery &q) const;

  QString connectionName;
  int format = 0;
  QString path;
  QString defaultDatabase;
  int mode = adModeReadWrite;
  int commandTimeout = 30;
  int connectionTimeout = 15;
  int lockRetry = 1;
  int lockDelay = 0;
  // The busy file's wait of the statement in progress: since when, for how
  // long at most, whether the waiter runs now, and whether it gave the wait
  // up (the failure is then the cancel's, not the busy file's).
  QElapsedTimer busySince;
  qint64 busyLimitMs = 0;
  bool busyWaiting = false;
  mutable bool busyGivenUp = false;
  QHash<QString, rt::Variant> properties;
  bool isOpen = false;
  bool inTransaction = false;
  // The open transaction is kept whole (KeepTransactionWhole), and why the
  // database ended it (empty while it has not).
  bool keepWhole = false;
  QString endedTransaction;
  // Raises when the database ended a transaction kept whole that the caller
  // has not ended: nothing more is written meanwhile.
  void refuseWriteAfterEnd() const;
  // The same for an SQLite statement, unless it only reads.
  void refuseWriteAfterEnd(sqlite3_stmt *st) const;
  // The transaction is over (the caller's commit, rollback or a new one).
  void transactionOver() {
    keepWhole = false;
    endedTransaction.clear();
  }
  // Opened read-only: by its mode, or an embedded file that nobody may write.
  bool readOnly = false;
  sqlite3 *handle = nullptr;
  std::unique_ptr<adoplat::RowLockFile> locks;
  jet::TextSizeLimits textLimits;

  struct Prepared {
    sqlite3_stmt *st = nullptr;
    quint64 lastUse = 0;
    // A query's fields as its declaration tells them, worked out at its first
    // read (types still open are filled in from each read's first values).
    bool shaped = false;
    int reprepared = 0; // SQLite re-prepares a statement after a schema change
    QList<FieldInfo> fields;
    QList<bool> unknown;
    std::shared_ptr<KeysetPlan> keyset; // once it is opened for changes
  };
  QHash<QString, Prepared> statements;
  QSet<sqlite3_stmt *> statementsInUse;
  Prepared *lastPrepared =
      nullptr; // the entry of the last cachedStatement, until the cache changes
  quint64 statementUses = 0;
  // A select whose WHERE texts are bound (see readJet): its SQLite text by
  // its Jet text with those texts stood in for, and which text each marker
  // of the SQLite text takes.
  struct BoundShape {
    QString sql;
    QList<int> order;
  };
  QHash<QString, BoundShape> boundShapes;
  // The same for INSERT, UPDATE and DELETE with literal values (see
  // AdoBoundWrites.cpp): by the Jet text with its literals stood in for; an
  // empty sql for a shape that keeps its literals.
  QHash<QString, BoundShape> boundWrites;
  // SQLite's doubles of decimal literal texts, by the text.
  QHash<QString, double> realLiterals;
  // The bound values of date literals (the text between the #), by the text.
  QHash<QString, QVariant> dateLiterals;
  // Each table's key columns (an import opens the same table once a
  // record): on the embedded format as read at the schema version beside
  // them, on MariaDB for the connection's life.
  QHash<QString, QStringList> primaryKeys;
  qint64 primaryKeysSchema = -1;
  // The statements of forward-only recordsets still being read: ended when
  // the connection closes.
  QSet<RowStream *> streams;
};

// The statement of a forward-only recordset on the embedded format, read a
// row at a time as the recordset moves.
struct RowStream {
  RowStream(Connection::Impl &c, sqlite3_stmt *statement);
  ~RowStream();
  RowStream(const RowStream &) = delete;
  RowStream &operator=(const RowStream &) = delete;
  // Puts the statement back (or finalizes it) and leaves the connection.
  void end();

  Connection::Impl *connection;
  sqlite3_stmt *st;
  QList<QByteArray> texts; // bound texts, released after the statement's reset
  QList<bool> unknown;     // fields whose type the first value tells
  int count = 0;           // rows of the statement, counted under the same read
  int position = 0;        // rows moved past
  jet::StatementClock clock;
  // The recordset whose current row the statement holds: the fields not
  // read yet are read into it before the statement goes.
  RecordsetData *owner = nullptr;
};

// Reads the fields of a forward-only recordset's current row that have not
// been asked for yet, while its statement still holds the row.
void readUnfetched(RecordsetData &data);

// The rows of a recordset, shared by its clones.
struct RecordsetData {
  QList<FieldInfo> fields;
  QList<QList<rt::Variant>> rows;
  QList<bool> deleted;
  // Keyset recordsets: where changes go.
  std::weak_ptr<Connection::Impl> connection;
  QString table;
  QStringList keyColumns; // empty: rows are found by all their original values
  // The key values of each row when the key columns are not fields of the
  // recordset (read alongside, parallel to rows); empty otherwise.
  QList<QList<rt::Variant>> keyRows;
  bool hiddenKey = false;
  int lockType = adLockReadOnly;
  std::shared_ptr<KeysetPlan> plan; // of the statement it was read with
  // The field of each name asked for (FieldIndex).
  QHash<QString, int> fieldIndexes;
  // A forward-only recordset: rows holds the current row only (none at the
  // end), read from here as the recordset moves, each field when it is first
  // asked for: fetchedAt[i] is the stream's position at which field i was
  // read into rows[0].
  QList<int> fetchedAt;
  std::shared_ptr<RowStream> stream;
};

struct Recordset::State {
  ~State();
  void releaseLock();

  std::shared_ptr<RecordsetData> data;
  bool open = false;
  int pos = 0;      // 0..rows; == rows.size() is EOF; -1 is BOF
  int editMode = 0; // 0 none, 1 edit, 2 add
  QList<rt::Variant> buffer;
  QList<bool> assigned;
  // The row lock of a pending pessimistic edit.
  bool lockHeld = false;
  QString lockTable;
  QString lockKey;
  bool lockTransaction = false; // the servers: the transaction holding the update lock
};

// Conversions between the layer's values and the back ends' values.
rt::Variant fromQVariant(const QVariant &v, int adoType);
QVariant toBindValue(const rt::Variant &v, int adoType, int definedSize, int format);
int adoTypeOfOdbc(int sqlType, int columnSize, int *definedSize);

// An INSERT, UPDATE or DELETE of Jet text with literal values as the SQLite
// text of its shape and the literals' values bound to it; false where the
// statement keeps its literals (AdoBoundWrites.cpp).
bool boundWriteOf(Connection::Impl &c, const QString &jetSql, QString *sqliteSql,
                  QList<QVariant> *binds);

// The ADO types of the select items of a Jet statement that are not plain
// columns (0 where the text does not tell).
QList<int> jetExpressionTypes(const QString &jetSql);

// Reads the quoted text literal whose opening ' or " is at sql[*at]: *at
// goes past its closing quote and *value takes its text, a doubled quote
// made one. False for a literal that does not close, that holds `mark`
// (the stand-in the caller puts into texts) or half a surrogate pair (which
// the tokenizer refuses inside a literal). Inline: the statement shapers
// run it for every literal of every statement.
inline bool readQuotedText(const QString &sql, QChar mark, qsizetype *at, QString *value) {
  const qsizetype n = sql.size();
  const QChar *c = sql.constData();
  const qsizetype start = *at;
  const QChar quote = c[start];
  qsizetype i = start + 1;
  bool doubled = false;
  bool closed = false;
  while (i < n) {
    if (c[i] == quote) {
      if (i + 1 < n && c[i + 1] == quote) {
        doubled = true;
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    if (c[i] == mark) {
      return false;
    }
    if (c[i].isSurrogate()) {
      if (!c[i].isHighSurrogate() || i + 1 >= n || !c[i + 1].isLowSurrogate()) {
        return false;
      }
      ++i;
    }
    ++i;
  }
  if (!closed) {
    return false;
  }
  *value = sql.mid(start + 1, i - start - 2);
  if (doubled) {
    value->replace(QString(2, quote), QString(quote));
  }
  *at = i;
  return true;
}

} // namespace ado
