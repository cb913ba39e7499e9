#pragma once
// Inside the ADO-like layer: what connections and recordsets hold.

#include "database/Ado.h"
#include "platform/ado/RowLockFile.h"
#include "platform/jet/JetTextSize.h"

#include <QHash>
#include <QSqlDatabase>
#include <QVariant>
#include <memory>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace ado {

struct StatementGuard {
  sqlite3_stmt *st;
  ~StatementGuard();
};

struct Connection::Impl {
  ~Impl();
  void close();
  QSqlDatabase db() const;
  void requireOpen() const;
  void applyBusyTimeout();
  [[noreturn]] void raiseSqlite() const;
  int runSqlite(const QString &sql, const QList<QVariant> &binds = {});
  // runSqlite for a statement of the program's SQL: a write whose text is
  // longer than its Text(n) column is undone and refused as Jet refuses it.
  int runSqliteStatement(const QString &sql);
  static void bindSqlite(sqlite3_stmt *st, const QList<QVariant> &binds);
  void runOdbc(QSqlQuery &q, const QString &sql, const QList<QVariant> &binds = {});
  void setStatementTimeout(QSqlQuery &q) const;

  QString connectionName;
  int format = 0;
  QString path;
  QString defaultDatabase;
  int mode = adModeReadWrite;
  int commandTimeout = 30;
  int lockRetry = 1;
  int lockDelay = 0;
  QHash<QString, rt::Variant> properties;
  bool isOpen = false;
  bool inTransaction = false;
  sqlite3 *handle = nullptr;
  std::unique_ptr<adoplat::RowLockFile> locks;
  jet::TextSizeLimits textLimits;
};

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
};

struct Recordset::State {
  ~State();
  void releaseLock();

  std::shared_ptr<RecordsetData> data;
  bool open = false;
  int pos = 0; // 0..rows; == rows.size() is EOF; -1 is BOF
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

// The ADO types of the select items of a Jet statement that are not plain
// columns (0 where the text does not tell).
QList<int> jetExpressionTypes(const QString &jetSql);

} // namespace ado
