#pragma once
// The ADO-like layer every process uses, over QtSql.
//
// A Connection reaches one database: the Access stand-in (an SQLite file
// through the jet layer, whatever the connection text says about the
// provider), SQL Server (FreeTDS) or MySQL (MariaDB ODBC driver), opened from
// the connection texts the program writes. Connections and recordsets are
// handles: copies share the one object, as ADO object references do.
//
// Recordsets come in the kinds the program uses:
// - OpenReadOnly: every row read, then the statement released (client-side,
//   static, read-only, disconnected);
// - OpenKeyset (optimistic): the rows read the same way, and AddNew/field
//   assignments/Update written back as INSERT (only the assigned columns, so
//   the column defaults apply) or UPDATE by the table's key on the same
//   connection; a condition that asks for the key -1 or 0 gives the empty
//   recordset for adding rows;
// - OpenKeyset (pessimistic): an edit of an existing row first takes the
//   row's lock and holds it until Update, CancelUpdate, Close or the end of
//   the recordset: a cross-process lock on the Access stand-in (see
//   platform/ado/RowLockFile.h), an update-lock transaction on the servers.
//
// Every failure is raised as ado::Error (database/AdoError.h).

#include <QDateTime> // core/Variant.h uses it

#include "core/Variant.h"
#include "database/AdoError.h"

#include <QList>
#include <QString>
#include <memory>

class QSqlDatabase;

namespace ado {

// ADO data type codes that the callers test.
enum DataType : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBoolean = 11,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

// Connection modes.
enum ConnectMode : int { adModeRead = 1, adModeReadWrite = 3, adModeShareExclusive = 12 };

enum LockType : int { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };

// The description of one recordset field.
struct FieldInfo {
  QString name;
  int type = adVarWChar;
  int definedSize = 0;
  QString baseTable;  // empty for an expression
  QString baseColumn; // empty for an expression
  bool autoIncrement = false;
};

class Recordset;

class Connection {
public:
  Connection();
  ~Connection();
  Connection(const Connection &) = default;
  Connection &operator=(const Connection &) = default;

  // Opens from a connection text. format: the DatabaseFormatCode when the
  // caller knows it; 0 reads it from the text (a Jet provider is the Access
  // stand-in, DRIVER=SQL Server or FreeTDS is SQL Server, any other ODBC text
  // is MySQL). User and password, when given, join the text's own.
  void Open(const QString &connectionString, int format = 0, const QString &user = QString(),
            const QString &password = QString());
  void Close();
  bool IsOpen() const;
  // 1 Access stand-in, 2 SQL Server, 3 MySQL; 0 while closed.
  int Format() const;
  // The file of the Access stand-in; empty for the servers.
  QString DatabasePath() const;
  // The database that ODBC texts name (DATABASE=...).
  QString DefaultDatabase() const;

  // Before Open: adModeRead, adModeReadWrite (default) or adModeShareExclusive.
  void setMode(int mode);
  int Mode() const;
  // Seconds a statement may run (and, on the Access stand-in, wait for a
  // busy file); 0 waits as long as it takes. 30 by default.
  void setCommandTimeout(int seconds);
  int CommandTimeout() const;
  // Seconds a server connection may take to be made before Open gives up
  // (the servers only; 0 waits as long as the driver does). 15 by default.
  void setConnectionTimeout(int seconds);
  int ConnectionTimeout() const;
  // The Jet provider properties of a connection: "Jet OLEDB:Lock Retry",
  // "Jet OLEDB:Lock Delay" (milliseconds between retries of a locked row)
  // and "Jet OLEDB:Transaction Commit Mode"; other names are kept and read
  // back only.
  void setProperty(const QString &name, const rt::Variant &value);
  rt::Variant property(const QString &name) const;
  int LockRetry() const;
  int LockDelay() const;

  // Runs one statement without records (adExecuteNoRecords): the count of
  // affected rows. Access statements are Jet SQL and pass the jet layer.
  int Execute(const QString &sql);

  // Read-only, disconnected recordset of all rows of the query.
  Recordset OpenReadOnly(const QString &sql);
  // Read-only, forward-only recordset for one pass over many rows: on the
  // embedded format only the current row is held, the next read from the
  // statement by MoveNext (each field when it is first asked for), and
  // RecordCount is counted up front under the same read (the rows cannot
  // change in between; until the last row is passed or the recordset
  // closed, writers of other connections to the file wait). It moves
  // forward only: MoveFirst before the first move, MoveNext and Move(n > 0).
  // On the servers the same as OpenReadOnly.
  Recordset OpenForwardOnly(const QString &sql);
  // Keyset-style recordset for changes (see the top of this file).
  Recordset OpenKeyset(const QString &sql, int lockType = adLockOptimistic);

  // Transactions; only one level reaches the database (callers count).
  void BeginTrans();
  // BeginTrans for work that writes: on the embedded format the file's write
  // lock is taken at the start, so the transaction never has to turn a read
  // lock into a write lock later (which SQLite refuses at once, without
  // waiting, while another connection commits).
  void BeginWriteTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;
  // For the transaction now open, whose work must be stored whole or not at
  // all: should the database end it itself (SQLite does on a full disk or
  // an I/O error, a fault rolls it back), nothing more is written on the
  // connection until the caller ends it: every write raises, so that no
  // statement meant for the transaction is stored on its own, and
  // CommitTrans raises. RollbackTrans (or a new BeginTrans) ends it quietly.
  void KeepTransactionWhole();
  // Why the database ended a transaction kept whole that the caller has not
  // ended yet; empty otherwise.
  QString EndedTransaction() const;
  // An undo point inside the open transaction, on the embedded format only
  // (false elsewhere, and outside a transaction: nothing is begun). The
  // point is released into the transaction or the work since it undone; an
  // undo finding that the database itself already ended the transaction (a
  // full disk, an I/O fault) raises, the transaction closed, and so do a
  // new point and a release in a transaction kept whole that the database
  // ended.
  bool BeginUndoPoint();
  void ReleaseUndoPoint();
  void UndoToUndoPoint();

  // The identity of the last row this connection inserted into a table with
  // an auto-increment column; Empty when there is none.
  rt::Variant LastIdentity();
  // The database engine's clock as a date value (the local clock for the
  // Access stand-in, through rt::clock()).
  double ServerNow();

  // The underlying QtSql connection (for the catalogue).
  QSqlDatabase database() const;

  struct Impl;
  std::shared_ptr<Impl> impl() const { return d_; }

private:
  void beginTrans(bool forWriting);
  std::shared_ptr<Impl> d_;
};

// Closes every open connection of the program (the objects stay usable and
// read as closed). Runs by itself when the application object goes and at
// exit, before QtSql's own registry is gone; callable earlier.
void CloseAllConnections();

// Closes the connection when it is open and lets go of the shared state, so
// that the variable no longer refers to a connection other copies still use.
void CloseAndRelease(Connection &c);

class Recordset {
public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset &) = default;
  Recordset &operator=(const Recordset &) = default;

  bool IsOpen() const;
  void Close();

  // --- Fields.
  int FieldCount() const;
  const FieldInfo &Field(int index) const;
  const FieldInfo &Field(const QString &name) const;
  int FieldIndex(const QString &name) const; // -1 when there is none
  // The current row's value (the pending value during an edit).
  rt::Variant value(int index) const;
  rt::Variant value(const QString &name) const;
  // The current row's value of a field in the form the embedded database
  // holds it, for a writer that turns many rows into text without a variant
  // for each value. Kind Variant where there is no such form (other
  // recordsets, a field already read by value(), a value value() converts):
  // then value() it is.
  struct RawValue {
    enum Kind { Variant, Null, Text, Whole, Real, Currency };
    Kind kind = Variant;
    const char *utf8 = nullptr; // Text: value() is these bytes as UTF-8 text
    qsizetype size = 0;
    qint64 whole = 0; // Whole: a Long or LongLong value(); Currency: the scaled value
    double real = 0;  // Real: a Double value()
  };
  // On a forward-only recordset of the embedded format only.
  RawValue raw(int index) const;
  // The bytes of a binary field.
  QByteArray bytes(const QString &name) const;
  // Assigning starts an edit of the current row (or fills the new row after
  // AddNew); a pessimistic recordset takes the row's lock first.
  void setValue(int index, const rt::Variant &value);
  void setValue(const QString &name, const rt::Variant &value);
  void setBytes(const QString &name, const QByteArray &data);

  // --- Position.
  bool Eof() const;
  bool Bof() const;
  int RecordCount() const;
  // 1-based; -1 at BOF/EOF or on an empty recordset.
  int AbsolutePosition() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(int rows);
  // A bookmark names a row of this recordset and of its clones.
  int Bookmark() const;
  void setBookmark(int bookmark);
  // ADO's Find with one criterion "Column op value" (op one of = <> < > <=
  // >= LIKE; the value a number, a '...' or #...# literal; LIKE with * or %
  // as the wildcard). Searches from the current row (skipping `skip` rows)
  // forward, or backward when backward is set; on no match the position is
  // EOF (BOF backward). True when found.
  bool Find(const QString &criteria, int skip = 0, bool backward = false);
  // A second recordset over the same rows with its own position (at the
  // first row).
  Recordset Clone() const;

  // --- Changes (keyset recordsets).
  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete();
  // 0 none, 1 editing the current row, 2 adding.
  int EditMode() const;
  int LockType() const;

  struct State;

private:
  friend class Connection;
  std::shared_ptr<State> s_;
};

// The ADO type and defined size of a declared column of the Access stand-in.
int definedSizeOf(int adoType, int declaredSize);

} // namespace ado
