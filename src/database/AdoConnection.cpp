// Connections: opening from the program's connection texts, statements,
// transactions, identity and the server clock.

#include "database/AdoInternal.h"
#include "database/BusyFileWait.h"

#include "core/Clock.h"
#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/OdbcConnectProbe.h"
#include "database/mod35General.h"
#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"
#include "platform/odbc/OdbcConfig.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace ado {

namespace {

QAtomicInt gConnectionCounter;

// Every connection that holds a QtSql connection. QtSql's registry of
// connections is a global of its own that goes away at exit before the
// program's global connections (the shop and security connections) are
// destroyed, and closing one after it is gone crashes. So whatever way the
// program ends, the open ones are closed first: when the application object
// goes, or at exit when there is none. Never destroyed, for the same reason.
struct LiveConnections {
  QMutex mutex;
  std::set<Connection::Impl *> items;
};
LiveConnections &live() {
  static auto *l = new LiveConnections;
  return *l;
}

void closeLiveConnections() {
  CloseAllConnections();
}

// Called right after QtSql's registry exists (the first connection added):
// exit handlers run in the reverse order of their registration, so this one
// runs before the registry's own destruction.
void registerLive(Connection::Impl *impl) {
  static const bool registered = [] {
    std::atexit(closeLiveConnections);
    return true;
  }();
  (void)registered;
  static bool postRoutine = false;
  if (!postRoutine && QCoreApplication::instance()) {
    qAddPostRoutine(closeLiveConnections);
    postRoutine = true;
  }
  QMutexLocker lock(&live().mutex);
  live().items.insert(impl);
}

void unregisterLive(Connection::Impl *impl) {
  QMutexLocker lock(&live().mutex);
  live().items.erase(impl);
}

struct TextItem {
  QString key;
  QString value;
};

// key=value items separated by ";", values optionally in braces ("}}" is a
// brace inside).
QList<TextItem> splitConnectionText(const QString &text) {
  QList<TextItem> items;
  int i = 0;
  const int n = text.size();
  while (i < n) {
    int eq = text.indexOf(QLatin1Char('='), i);
    int semi = text.indexOf(QLatin1Char(';'), i);
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      i = semi < 0 ? n : semi + 1;
      continue;
    }
    TextItem item;
    item.key = text.mid(i, eq - i).trimmed();
    int j = eq + 1;
    if (j < n && text[j] == QLatin1Char('{')) {
      ++j;
      QString v;
      while (j < n) {
        if (text[j] == QLatin1Char('}')) {
          if (j + 1 < n && text[j + 1] == QLatin1Char('}')) {
            v += QLatin1Char('}');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        v += text[j++];
      }
      item.value = v;
      semi = text.indexOf(QLatin1Char(';'), j);
      i = semi < 0 ? n : semi + 1;
    } else {
      const int end = semi < 0 ? n : semi;
      item.value = text.mid(j, end - j).trimmed();
      i = end + 1;
    }
    if (!item.key.isEmpty()) {
      items << item;
    }
  }
  return items;
}

QString itemValue(const QList<TextItem> &items, const char *key) {
  for (const TextItem &it : items) {
    if (it.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
      return it.value;
    }
  }
  return QString();
}

bool hasItem(const QList<TextItem> &items, const char *key) {
  for (const TextItem &it : items) {
    if (it.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

int formatOfText(const QList<TextItem> &items) {
  const QString provider = itemValue(items, "PROVIDER");
  if (provider.contains(QLatin1String("JET"), Qt::CaseInsensitive) ||
      provider.contains(QLatin1String("ACE.OLEDB"), Qt::CaseInsensitive)) {
    return 1;
  }
  const QString driver = itemValue(items, "DRIVER");
  if (driver.contains(QLatin1String("SQL SERVER"), Qt::CaseInsensitive) ||
      driver.contains(QLatin1String("FREETDS"), Qt::CaseInsensitive) ||
      driver.contains(QLatin1String("SQL NATIVE"), Qt::CaseInsensitive)) {
    return 2;
  }
  if (hasItem(items, "DATA SOURCE") && !hasItem(items, "DRIVER") && !hasItem(items, "DSN")) {
    return 1;
  }
  return 3;
}

// The ODBC text handed to unixODBC: the program's keys in the forms the
// drivers here read, every value quoted so that none can add an item.
QString odbcText(int format, const QList<TextItem> &items, const QString &user,
                 const QString &password) {
  QStringList out;
  bool haveUser = false, havePassword = false;
  for (const TextItem &it : items) {
    const QString k = it.key.toUpper();
    QString key = it.key;
    QString value = it.value;
    if (k == QLatin1String("PROVIDER")) {
      continue; // MSDASQL: the ODBC text itself is what counts
    }
    if (k == QLatin1String("DRIVER") && format == 2 &&
        value.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0) {
      value = QStringLiteral("FreeTDS");
    }
    if (k == QLatin1String("USER ID") || k == QLatin1String("USER") || k == QLatin1String("UID")) {
      key = QStringLiteral("UID");
      haveUser = true;
    } else if (k == QLatin1String("PASSWORD") || k == QLatin1String("PWD")) {
      key = QStringLiteral("PWD");
      havePassword = true;
    } else if (k == QLatin1String("APP")) {
      key = QStringLiteral("APP");
    }
    out << ConnectionText::odbcItem(key, value);
  }
  if (!haveUser && !user.isEmpty()) {
    out << ConnectionText::odbcItem(QStringLiteral("UID"), user);
  }
  if (!havePassword && !password.isEmpty()) {
    out << ConnectionText::odbcItem(QStringLiteral("PWD"), password);
  }
  // The data source leads, so that the text reaches QtSql's ODBC driver in
  // the form it takes.
  for (int i = 1; i < out.size(); ++i) {
    if (out.at(i).startsWith(QLatin1String("DSN="), Qt::CaseInsensitive)) {
      out.prepend(out.takeAt(i));
      break;
    }
  }
  return out.join(QLatin1Char(';'));
}

// The MariaDB and MySQL drivers wait for a server that accepts the
// connection but never greets for as long as it takes; their own connect
// time-out (CONN_TIMEOUT), which the log-in time-out does not set, bounds
// that wait. A text or data source that names one keeps its own.
QString withConnectTimeout(int format, const QList<TextItem> &items, const QString &text,
                           int seconds) {
  if (format != 3 || seconds <= 0 || hasItem(items, "CONN_TIMEOUT")) {
    return text;
  }
  const QString dsn = itemValue(items, "DSN");
  if (!dsn.isEmpty() && !odbcplat::dataSourceValue(dsn, QStringLiteral("CONN_TIMEOUT")).isEmpty()) {
    return text;
  }
  return text + QStringLiteral(";CONN_TIMEOUT=") + QString::number(seconds);
}

} // namespace

// ---------------------------------------------------------------------------

Connection::Impl::~Impl() {
  close();
}

void Connection::Impl::close() {
  unregisterLive(this);
  for (RowStream *stream : QSet<RowStream *>(streams)) {
    stream->end();
  }
  finalizeStatements();
  primaryKeys.clear();
  primaryKeysSchema = -1;
  if (!connectionName.isEmpty()) {
    {
      QSqlDatabase db = QSqlDatabase::database(connectionName, false);
      if (db.isOpen()) {
        if (inTransaction) {
          if (format == 1) {
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
          } else {
            db.rollback();
          }
        }
        db.close();
      }
    }
    QSqlDatabase::removeDatabase(connectionName);
  }
  connectionName.clear();
  handle = nullptr;
  locks.reset();
  isOpen = false;
  inTransaction = false;
  transactionOver();
  readOnly = false;
  format = 0;
  path.clear();
  defaultDatabase.clear();
}

QSqlDatabase Connection::Impl::db() const {
  return QSqlDatabase::database(connectionName, false);
}

void Connection::Impl::requireOpen() const {
  if (!isOpen) {
    raise(ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  }
}

namespace {

BusyFileWaiter &busyFileWaiter() {
  static BusyFileWaiter waiter;
  return waiter;
}
int gBusyWaits = 0;

QString cancelledWaitText(const QString &path) {
  return QStringLiteral("The wait for the database file '%1', which another program holds, was "
                        "cancelled.")
      .arg(path);
}

// The file still held when the wait for it ran out (or with no wait at all):
// the engine's words ("database is locked") name neither the file nor why.
QString heldFileText(const QString &path, qint64 waitLimitMs, const QString &engineWords) {
  if (waitLimitMs >= 1000) {
    return QStringLiteral("Another program holds the database file '%1' and did not let it go "
                          "within %2 s (%3).")
        .arg(path, QString::number(waitLimitMs / 1000), engineWords);
  }
  return QStringLiteral("Another program holds the database file '%1' (%2).")
      .arg(path, engineWords);
}

// The engine calls it each time the file it needs is still held (count is 0
// at a statement's first try).
int busyHandler(void *context, int count) {
  auto *d = static_cast<Connection::Impl *>(context);
  if (count == 0 || !d->busySince.isValid()) {
    d->busySince.start();
    d->busyGivenUp = false;
  }
  const qint64 waited = d->busySince.elapsed();
  if (waited >= d->busyLimitMs || d->busyWaiting) {
    // Waited long enough; or a statement that the waiter's events started on
    // the connection that waits, which may not run inside its own statement.
    return 0;
  }
  const BusyFileWaiter waiter = busyFileWaiter();
  if (!waiter) {
    // The engine's own steps between tries.
    static const int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = steps[qMin(count, int(std::size(steps)) - 1)];
    sqlite3_sleep(int(qMin<qint64>(step, d->busyLimitMs - waited)));
    return 1;
  }
  d->busyWaiting = true;
  ++gBusyWaits;
  bool goOn = false;
  try {
    goOn = waiter(BusyFileWait{d->path, waited});
  } catch (...) {
    goOn = false; // nothing may leave through the engine
  }
  --gBusyWaits;
  d->busyWaiting = false;
  if (!goOn) {
    d->busyGivenUp = true;
    return 0;
  }
  return 1;
}

} // namespace

void setBusyFileWaiter(BusyFileWaiter waiter) {
  busyFileWaiter() = std::move(waiter);
}

bool isWaitingForBusyFile() {
  return gBusyWaits > 0;
}

void Connection::Impl::applyBusyTimeout() {
  if (format != 1 || !handle) {
    return;
  }
  // Lock Retry 0 fails at once; otherwise wait for a busy file as long as
  // a statement may run.
  busyLimitMs = 0;
  if (lockRetry > 0) {
    busyLimitMs = commandTimeout > 0 ? qint64(commandTimeout) * 1000 : qint64(24) * 3600 * 1000;
  }
  if (busyLimitMs == 0) {
    sqlite3_busy_handler(handle, nullptr, nullptr);
  } else {
    sqlite3_busy_handler(handle, &busyHandler, this);
  }
}

[[noreturn]] void Connection::Impl::raiseSqlite() const {
  const int code = handle ? sqlite3_extended_errcode(handle) : SQLITE_ERROR;
  QString message =
      handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("No connection");
  // A change refused for want of rights says which file or folder and why:
  // the engine's "attempt to write a readonly database" names neither.
  const int primary = code & 0xff;
  if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) &&
      !path.isEmpty()) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!file.isWritable()) {
      message = QStringLiteral("The database file '%1' is read-only (%2).").arg(path, message);
    } else if (!QFileInfo(folder).isWritable()) {
      message = QStringLiteral("Permission denied: the folder '%1' of the database cannot be "
                               "written (%2).")
                    .arg(folder, message);
    } else {
      message = QStringLiteral("The database '%1' cannot be changed (%2).").arg(path, message);
    }
  }
  QString native = QString::number(code);
  int number = errorNumberFor(1, code, QString(), message);
  if (primary == SQLITE_BUSY && std::exchange(busyGivenUp, false)) {
    // The wait for the file was given up (its Cancel, the program's stop):
    // said as such, and no busy file that an error routine would try again.
    number = ErrCancelled;
    message = cancelledWaitText(path);
  } else if (primary == SQLITE_BUSY && !path.isEmpty()) {
    message = heldFileText(path, busyLimitMs, message);
  }
  // An I/O error on a file that refuses to be opened for writing (made
  // immutable, its file system remounted read-only) is a read-only file,
  // not a failing disk: the engine says only "disk I/O error". The file is
  // asked itself; the engine's last system error may be an older one.
  if (primary == SQLITE_IOERR && !path.isEmpty()) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const int refused = fd < 0 ? errno : 0;
    if (fd >= 0) {
      ::close(fd);
    }
    if (refused == EPERM || refused == EACCES || refused == EROFS) {
      message = QStringLiteral("The database file '%1' cannot be written (%2: %3).")
                    .arg(path, QString::fromLocal8Bit(std::strerror(refused)), message);
      native += QLatin1Char(';') + QLatin1String(refused == EPERM   ? "EPERM"
                                                 : refused == EROFS ? "EROFS"
                                                                    : "EACCES");
      number = ErrReadOnly;
    }
  }
  throw failed(Error(number, message, native));
}

namespace {
// Whether a server connection is gone: the driver says so, or it cannot give
// a statement handle any more (QtSql's ODBC driver then fails the statement
// with an error that carries neither a text nor a code).
bool odbcConnectionDead(const QSqlDatabase &db) {
  const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
  if (!h.isValid()) {
    return true;
  }
  SQLHANDLE hdbc = *static_cast<SQLHANDLE const *>(h.constData());
  if (!hdbc) {
    return true;
  }
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
      dead == SQL_CD_TRUE) {
    return true;
  }
  SQLHANDLE stmt = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt))) {
    return true;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return false;
}
} // namespace

Error Connection::Impl::failed(Error error) const {
  auto *self = const_cast<Impl *>(this);
  if (format != 1 && error.description().trimmed().isEmpty() && !connectionName.isEmpty()) {
    error = odbcConnectionDead(self->db())
                ? Error(ErrServerNotFound,
                        QStringLiteral("Connection not open: the connection to the database server "
                                       "was lost."),
                        QStringLiteral("08S01"))
                : Error(error.number(), QStringLiteral("The database driver gave no reason."),
                        error.nativeCode());
  }
  if (self->inTransaction) {
    const auto ended = [self, &error] {
      self->inTransaction = false;
      if (self->keepWhole) {
        const QString why = error.description().trimmed();
        self->endedTransaction =
            why.isEmpty() ? QStringLiteral("error %1").arg(error.number()) : why;
      }
    };
    if (format == 1 && handle && sqlite3_get_autocommit(handle)) {
      // SQLite rolled the transaction back itself (a full disk, an I/O
      // error): the next BeginTrans must not find it still pending.
      ended();
    } else if (const Fault fault = faultOf(format, error);
               fault != Fault::Other && fault != Fault::Held) {
      // The database can no longer finish it: undone here, so that the
      // connection is never left with a transaction pending.
      ended();
      if (format == 1 && handle) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
      } else if (!connectionName.isEmpty()) {
        QSqlDatabase db = self->db();
        if (db.isOpen()) {
          db.rollback();
        }
      }
    }
  }
  noteFailure(this, format, error);
  return error;
}

namespace {
// Enough for the texts a process sends over and over; the rest come and go.
constexpr int kCachedStatements = 64;
} // namespace

sqlite3_stmt *Connection::Impl::cachedStatement(const QString &sql, bool *fresh) {
  if (fresh) {
    *fresh = false;
  }
  auto it = statements.find(sql);
  lastPrepared = nullptr;
  if (it != statements.end() && !statementsInUse.contains(it->st)) {
    it->lastUse = ++statementUses;
    statementsInUse.insert(it->st);
    lastPrepared = &*it;
    return it->st;
  }
  sqlite3_stmt *st = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                         nullptr) != SQLITE_OK) {
    raiseSqlite();
  }
  if (!st) {
    return nullptr;
  }
  if (fresh) {
    *fresh = true;
  }
  if (it != statements.end()) {
    // The same text while its statement is in use (a nested call): a second
    // statement that is finalized after this use.
    return st;
  }
  if (statements.size() >= kCachedStatements) {
    auto oldest = statements.end();
    for (auto i = statements.begin(); i != statements.end(); ++i) {
      if (!statementsInUse.contains(i->st) &&
          (oldest == statements.end() || i->lastUse < oldest->lastUse)) {
        oldest = i;
      }
    }
    if (oldest != statements.end()) {
      sqlite3_finalize(oldest->st);
      statements.erase(oldest);
    }
  }
  Prepared kept;
  kept.st = st;
  kept.lastUse = ++statementUses;
  statementsInUse.insert(st);
  lastPrepared = &*statements.insert(sql, kept);
  return st;
}

Connection::Impl::Prepared *Connection::Impl::cachedEntry(const QString &sql, sqlite3_stmt *st) {
  if (lastPrepared && lastPrepared->st == st) {
    return lastPrepared;
  }
  const auto it = statements.find(sql);
  return it != statements.end() && it->st == st ? &*it : nullptr;
}

void Connection::Impl::finalizeStatements() {
  for (const Prepared &p : std::as_const(statements)) {
    sqlite3_finalize(p.st);
  }
  statements.clear();
  lastPrepared = nullptr;
  statementsInUse.clear();
  boundShapes.clear();
  boundWrites.clear();
  realLiterals.clear();
  dateLiterals.clear();
}

CachedStatementUse::~CachedStatementUse() {
  if (impl.statementsInUse.remove(st)) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return;
  }
  sqlite3_finalize(st); // not one of the cache's
}

RowStream::RowStream(Connection::Impl &c, sqlite3_stmt *statement) : connection(&c), st(statement) {
  c.streams.insert(this);
}

RowStream::~RowStream() {
  owner = nullptr; // going with its recordset: nothing is read any more
  end();
}

void RowStream::end() {
  if (!connection) {
    return;
  }
  if (owner) {
    readUnfetched(*owner);
  }
  Connection::Impl &c = *connection;
  connection = nullptr;
  c.streams.remove(this);
  if (c.statementsInUse.remove(st)) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  } else {
    sqlite3_finalize(st); // not one of the cache's
  }
  st = nullptr;
  texts.clear();
}

namespace {
[[noreturn]] void raiseEnded(const QString &why) {
  QString text = QStringLiteral("The database ended the open transaction; its work was undone.");
  if (!why.isEmpty()) {
    text.chop(1);
    text += QStringLiteral(": ") + why;
  }
  raise(ErrNotSupported, text);
}
} // namespace

void Connection::Impl::refuseWriteAfterEnd() const {
  if (!endedTransaction.isEmpty()) {
    raiseEnded(endedTransaction);
  }
}

void Connection::Impl::refuseWriteAfterEnd(sqlite3_stmt *st) const {
  // Transaction statements count as reading; they are the caller's to end
  // the transaction with.
  if (!endedTransaction.isEmpty() && !sqlite3_stmt_readonly(st)) {
    refuseWriteAfterEnd();
  }
}

// Runs one SQLite statement to its end; the count of changed rows.
int Connection::Impl::runSqlite(const QString &sql, const QList<QVariant> &binds) {
  sqlite3_stmt *st = cachedStatement(sql);
  if (!st) {
    return 0; // an empty statement
  }
  refuseWriteAfterEnd(st);
  CachedStatementUse guard(*this, st);
  bindSqlite(st, binds, &guard.texts);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    raiseSqlite();
  }
  return sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes(handle);
}

int Connection::Impl::schemaVersion() {
  sqlite3_stmt *version = cachedStatement(QStringLiteral("PRAGMA schema_version"));
  CachedStatementUse use(*this, version);
  return sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
}

int Connection::Impl::runSqliteStatement(const QString &sql, const QList<QVariant> &binds) {
  if (!jet::writesRows(sql)) {
    return runSqlite(sql, binds);
  }
  // Before the savepoint, which would begin a transaction of its own.
  refuseWriteAfterEnd();
  const int schema = schemaVersion();
  if (schema < 0 || !textLimits.refresh(handle, schema)) {
    return runSqlite(sql, binds);
  }
  // Under a savepoint of its own the statement can be undone alone, inside
  // the caller's transaction as well as without one.
  const bool ownTransaction = sqlite3_get_autocommit(handle) != 0;
  runSqlite(QStringLiteral("SAVEPOINT mdr_text_size"));
  // Some failures end the whole transaction, the savepoint with it: the
  // statement's own error is the one to report. Without the caller's
  // transaction the savepoint began one, which must not stay open (every
  // later statement would go into it, and no transaction could begin).
  const auto undoSavepoint = [this, ownTransaction] {
    try {
      runSqlite(QStringLiteral("ROLLBACK TO mdr_text_size"));
      runSqlite(QStringLiteral("RELEASE mdr_text_size"));
    } catch (const Error &) {
    }
    if (ownTransaction && !sqlite3_get_autocommit(handle)) {
      sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  };
  int changed = 0;
  QString tooLong;
  try {
    jet::TextSizeGuard guard(handle, textLimits);
    changed = runSqlite(sql, binds);
    if (guard.violated()) {
      tooLong = guard.violation();
    }
  } catch (const Error &) {
    undoSavepoint();
    throw;
  }
  if (!tooLong.isEmpty()) {
    undoSavepoint();
    // Jet's text as it stands; the column goes with the native code, for the log.
    throw Error(ErrFieldTooSmall, QString::fromLatin1(kFieldTooSmallText), tooLong);
  }
  // Without the caller's transaction the release is the commit, which a
  // full disk can refuse.
  try {
    runSqlite(QStringLiteral("RELEASE mdr_text_size"));
  } catch (const Error &) {
    undoSavepoint();
    throw;
  }
  return changed;
}

void Connection::Impl::bindSqlite(sqlite3_stmt *st, const QList<QVariant> &binds,
                                  QList<QByteArray> *kept) {
  if (kept) {
    kept->reserve(kept->size() + binds.size());
  }
  for (int i = 0; i < binds.size(); ++i) {
    bindSqliteValue(st, i + 1, binds[i], kept);
  }
}

void Connection::Impl::bindSqliteValue(sqlite3_stmt *st, int n, const QVariant &v,
                                       QList<QByteArray> *kept) {
  if (v.isNull()) {
    sqlite3_bind_null(st, n);
    return;
  }
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Bool:
  case QMetaType::Short:
  case QMetaType::UChar:
    sqlite3_bind_int64(st, n, v.toLongLong());
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    sqlite3_bind_double(st, n, v.toDouble());
    break;
  case QMetaType::QByteArray: {
    const QByteArray b = v.toByteArray();
    sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    break;
  }
  default:
    bindSqliteText(st, n, v.toString(), kept);
    break;
  }
}

void Connection::Impl::bindSqliteText(sqlite3_stmt *st, int n, const QString &text,
                                      QList<QByteArray> *kept) {
  const QByteArray t = text.toUtf8();
  if (kept) {
    kept->append(t);
    sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_STATIC);
  } else {
    sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
  }
}

void Connection::Impl::setStatementTimeout(QSqlQuery &q) const {
  if (commandTimeout <= 0) {
    return;
  }
  const QVariant h = q.result() ? q.result()->handle() : QVariant();
  if (!h.isValid()) {
    return;
  }
  SQLHANDLE stmt = *static_cast<SQLHANDLE const *>(h.constData());
  if (stmt) {
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(SQLULEN(commandTimeout)), 0);
  }
}

namespace {

// A text as a literal of the server's dialect: MySQL reads backslash escapes
// in its literals, SQL Server needs the N prefix to keep Unicode. A quote is
// doubled, not escaped with a backslash: the SQL module's statement parser
// knows no backslashes, and after a \' it would take the rest of the literal
// for statement text and turn a ":name" in it into a placeholder.
QString serverTextLiteral(const QString &text, int format) {
  QString s = text;
  if (format == 3) {
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    s.replace(QChar(0), QLatin1String("\\0"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
  }
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1String("N'") + s + QLatin1Char('\'');
}

// The ODBC driver of the SQL module passes a bound text's length with its
// terminating NUL, which the server then stores as part of the value (and a
// value that fills its column is refused as too long). Texts are therefore
// written into the statement as literals; the other values stay bound.
QString inlineTextBinds(const QString &sql, const QList<QVariant> &binds, int format,
                        QList<QVariant> &rest) {
  QString out;
  out.reserve(sql.size());
  qsizetype k = 0;
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar ch = sql.at(i);
    if (!quote.isNull()) {
      out += ch;
      if (ch == quote) {
        quote = QChar();
      } else if (ch == QLatin1Char('\\') && format == 3 && quote == QLatin1Char('\'') &&
                 i + 1 < sql.size()) {
        out += sql.at(++i);
      }
      continue;
    }
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
      quote = ch;
    } else if (ch == QLatin1Char('[')) {
      quote = QLatin1Char(']');
    } else if (ch == QLatin1Char('?') && k < binds.size()) {
      const QVariant &v = binds.at(k++);
      if (v.typeId() == QMetaType::QString && !v.isNull()) {
        out += serverTextLiteral(v.toString(), format);
      } else {
        out += ch;
        rest.append(v);
      }
      continue;
    }
    out += ch;
  }
  while (k < binds.size()) {
    rest.append(binds.at(k++));
  }
  return out;
}

} // namespace

// Prepares and runs a server statement with bound values; raises on failure.
void Connection::Impl::runOdbc(QSqlQuery &q, const QString &statement,
                               const QList<QVariant> &textBinds) {
  if (!endedTransaction.isEmpty() &&
      !statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
    refuseWriteAfterEnd();
  }
  QList<QVariant> binds;
  const QString sql =
      textBinds.isEmpty() ? statement : inlineTextBinds(statement, textBinds, format, binds);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) {
    if (binds.isEmpty() && q.exec(sql)) {
      return;
    }
    throw failed(errorFrom(format, q.lastError()));
  }
  setStatementTimeout(q);
  for (const QVariant &v : binds) {
    q.addBindValue(v);
  }
  if (!q.exec()) {
    throw failed(errorFrom(format, q.lastError()));
  }
}

// ---------------------------------------------------------------------------

Connection::Connection() : d_(std::make_shared<Impl>()) {}
Connection::~Connection() = default;

void Connection::Open(const QString &connectionString, int format, const QString &user,
                      const QString &password) {
  d_->close();
  const QList<TextItem> items = splitConnectionText(connectionString);
  if (format < 1 || format > 3) {
    format = formatOfText(items);
  }
  const QString name =
      QStringLiteral("mdr_ado_%1").arg(gConnectionCounter.fetchAndAddRelaxed(1) + 1);
  if (format == 1) {
    const QString path = itemValue(items, "DATA SOURCE");
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
      raise(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    auto locks = std::make_unique<adoplat::RowLockFile>(path);
    if (d_->mode == adModeShareExclusive) {
      if (!locks->tryExclusive()) {
        raise(ErrCouldNotUpdateLocked,
              QStringLiteral("The database '%1' is opened by another user.").arg(path));
      }
    } else if (locks->isValid() && !locks->markOpen()) {
      raise(ErrCouldNotUpdateLocked,
            QStringLiteral("The database '%1' is opened exclusively by another user.").arg(path));
    }
    QString jetFailure;
    bool readOnlyOpen = false;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(path);
      // A file that nobody may write stays unwritten even for root, whom the
      // file system would let through (the settings store refuses the same).
      const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
      if (d_->mode == adModeRead || !(QFileInfo(path).permissions() & anyWrite)) {
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        readOnlyOpen = true;
      }
      d_->connectionName = name;
      registerLive(d_.get());
      QString error;
      if (!db.open()) {
        error = db.lastError().text();
      } else if (jet::prepareConnection(db, &error)) {
        const QVariant h = db.driver()->handle();
        d_->handle = *static_cast<sqlite3 *const *>(h.constData());
      }
      if (!d_->handle) {
        jetFailure = error.isEmpty() ? QStringLiteral("The database cannot be opened.") : error;
      }
    }
    if (!jetFailure.isEmpty()) {
      d_->close();
      // The cause, with the file: a file this user may not open is not a
      // damaged one.
      const QFileInfo file(path);
      if (!file.isReadable() || (d_->mode != adModeRead && !file.isWritable())) {
        raise(ErrNoPermission,
              QStringLiteral("Permission denied: the database file '%1' cannot be opened (%2).")
                  .arg(path, jetFailure));
      }
      raise(ErrUnrecognizedFormat,
            QStringLiteral("The file '%1' is not a database or is damaged (%2).")
                .arg(path, jetFailure));
    }
    d_->format = 1;
    d_->path = path;
    d_->locks = std::move(locks);
    d_->isOpen = true;
    d_->readOnly = readOnlyOpen;
    d_->applyBusyTimeout();
    // A file that is not a database opens without complaint: read it now.
    sqlite3_stmt *st = nullptr;
    const auto failRead = [&] {
      const int code = sqlite3_extended_errcode(d_->handle);
      const QString message = QString::fromUtf8(sqlite3_errmsg(d_->handle));
      const bool givenUp = (code & 0xff) == SQLITE_BUSY && d_->busyGivenUp;
      const qint64 waitLimitMs = d_->busyLimitMs;
      d_->close();
      if (givenUp) {
        throw Error(ErrCancelled, cancelledWaitText(path), QString::number(code));
      }
      const int number = errorNumberFor(1, code, QString(), message);
      throw Error(number,
                  number == ErrUnrecognizedFormat
                      ? QStringLiteral("The file '%1' is not a database or is damaged (%2).")
                            .arg(path, message)
                  : (code & 0xff) == SQLITE_BUSY
                      ? heldFileText(path, waitLimitMs, message)
                      : QStringLiteral("The database '%1' cannot be read: %2.").arg(path, message),
                  QString::number(code));
    };
    if (sqlite3_prepare_v2(d_->handle, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr) !=
        SQLITE_OK) {
      failRead();
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
      failRead();
    }
    return;
  }

  const int loginSeconds = d_->connectionTimeout;
  const QString text =
      withConnectTimeout(format, items, odbcText(format, items, user, password), loginSeconds);
  // QtSql's connect would hold this thread (and the window) while the
  // driver waits: the server is asked first from a worker.
  const OdbcProbeResult probe = probeOdbcConnect(text, loginSeconds);
  if (!probe.connected) {
    const QString description =
        probe.message.isEmpty() ? QStringLiteral("The server cannot be reached.") : probe.message;
    throw Error(errorNumberFor(format, probe.native, probe.state, description), description,
                QString::number(probe.native) + QLatin1Char(';') + probe.state);
  }
  std::optional<Error> failure;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(odbcplat::qtDatabaseName(text));
    QStringList options;
    if (loginSeconds > 0) {
      options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginSeconds);
    }
    if (d_->mode == adModeRead) {
      options << QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    d_->connectionName = name;
    registerLive(d_.get());
    d_->format = format;
    if (!db.open()) {
      failure.emplace(errorFrom(format, db.lastError()));
    }
  }
  if (failure) {
    d_->close();
    throw *failure;
  }
  d_->defaultDatabase = itemValue(items, "DATABASE");
  d_->isOpen = true;
  d_->readOnly = d_->mode == adModeRead;
}

void Connection::Close() {
  d_->close();
}

void CloseAllConnections() {
  for (;;) {
    Connection::Impl *impl = nullptr;
    {
      QMutexLocker lock(&live().mutex);
      if (live().items.empty()) {
        return;
      }
      impl = *live().items.begin();
    }
    impl->close(); // takes itself out of the list
  }
}

void CloseAndRelease(Connection &c) {
  try {
    c.Close();
  } catch (const std::exception &) {
  }
  c = Connection();
}
bool Connection::IsOpen() const {
  return d_->isOpen;
}
bool isReadOnly(const Connection &connection) {
  const auto &d = connection.impl();
  return d->isOpen && d->readOnly;
}
bool fileHasMoved(const Connection &connection) {
  const auto &d = connection.impl();
  if (!d->isOpen || d->format != 1 || !d->handle) {
    return false;
  }
  int moved = 0;
  if (sqlite3_file_control(d->handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) {
    return false;
  }
  return moved != 0;
}
int Connection::Format() const {
  return d_->format;
}
QString Connection::DatabasePath() const {
  return d_->path;
}

QString Connection::DefaultDatabase() const {
  if (d_->isOpen && d_->format == 3) {
    QSqlQuery q(d_->db());
    if (q.exec(QStringLiteral("SELECT DATABASE()")) && q.next()) {
      return q.value(0).toString();
    }
  }
  return d_->defaultDatabase;
}

void Connection::setMode(int mode) {
  d_->mode = mode;
}
int Connection::Mode() const {
  return d_->mode;
}

void Connection::setCommandTimeout(int seconds) {
  d_->commandTimeout = qMax(0, seconds);
  d_->applyBusyTimeout();
}
int Connection::CommandTimeout() const {
  return d_->commandTimeout;
}

void Connection::setConnectionTimeout(int seconds) {
  d_->connectionTimeout = qMax(0, seconds);
}
int Connection::ConnectionTimeout() const {
  return d_->connectionTimeout;
}

void Connection::setProperty(const QString &name, const rt::Variant &value) {
  const QString key = name.toUpper();
  if (key == QLatin1String("JET OLEDB:LOCK RETRY")) {
    d_->lockRetry = qMax(0, int(rt::CLng(value)));
    d_->applyBusyTimeout();
  } else if (key == QLatin1String("JET OLEDB:LOCK DELAY")) {
    d_->lockDelay = qMax(0, int(rt::CLng(value)));
  }
  d_->properties.insert(key, value);
}

rt::Variant Connection::property(const QString &name) const {
  const QString key = name.toUpper();
  if (key == QLatin1String("JET OLEDB:LOCK RETRY")) {
    return rt::Variant(d_->lockRetry);
  }
  if (key == QLatin1String("JET OLEDB:LOCK DELAY")) {
    return rt::Variant(d_->lockDelay);
  }
  return d_->properties.value(key);
}

int Connection::LockRetry() const {
  return d_->lockRetry;
}
int Connection::LockDelay() const {
  return d_->lockDelay;
}

int Connection::Execute(const QString &sql) {
  d_->requireOpen();
  if (d_->format == 1) {
    QString bound;
    QList<QVariant> binds;
    if (boundWriteOf(*d_, sql, &bound, &binds)) {
      return d_->runSqliteStatement(bound, binds);
    }
    const jet::Translation tr = jet::translate(sql);
    if (tr.kind == jet::Translation::Error) {
      raise(ErrSyntax, tr.error);
    }
    if (tr.kind == jet::Translation::SetDefault) {
      QSqlDatabase db = d_->db();
      QString error;
      if (!jet::setColumnDefault(db, tr.table, tr.column, tr.sql, &error)) {
        raise(errorNumberFor(1, SQLITE_ERROR, QString(), error), error);
      }
      return 0;
    }
    return d_->runSqliteStatement(tr.sql);
  }
  QSqlQuery q(d_->db());
  d_->runOdbc(q, sql);
  const int n = q.numRowsAffected();
  return n < 0 ? 0 : n;
}

void Connection::BeginTrans() {
  beginTrans(false);
}

void Connection::BeginWriteTrans() {
  beginTrans(true);
}

void Connection::beginTrans(bool forWriting) {
  d_->requireOpen();
  if (d_->inTransaction && d_->format == 1 && d_->handle && sqlite3_get_autocommit(d_->handle)) {
    // The database ended the last one itself; nothing is pending.
    d_->inTransaction = false;
  }
  if (d_->inTransaction) {
    raise(ErrNotSupported, QStringLiteral("A transaction is already pending on the connection."));
  }
  d_->transactionOver();
  if (d_->format == 1) {
    d_->runSqlite(forWriting ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
  } else {
    QSqlDatabase db = d_->db();
    if (!db.transaction()) {
      throw d_->failed(errorFrom(d_->format, db.lastError()));
    }
  }
  d_->inTransaction = true;
}

void Connection::CommitTrans() {
  d_->requireOpen();
  if (!d_->endedTransaction.isEmpty()) {
    const QString why = d_->endedTransaction;
    d_->transactionOver();
    raiseEnded(why);
  }
  if (!d_->inTransaction) {
    return;
  }
  if (d_->format == 1) {
    d_->runSqlite(QStringLiteral("COMMIT"));
  } else {
    QSqlDatabase db = d_->db();
    if (!db.commit()) {
      throw d_->failed(errorFrom(d_->format, db.lastError()));
    }
  }
  d_->inTransaction = false;
  d_->transactionOver();
}

void Connection::RollbackTrans() {
  d_->requireOpen();
  d_->transactionOver();
  if (!d_->inTransaction) {
    return;
  }
  d_->inTransaction = false;
  if (d_->format == 1) {
    d_->runSqlite(QStringLiteral("ROLLBACK"));
  } else {
    QSqlDatabase db = d_->db();
    if (!db.rollback()) {
      throw d_->failed(errorFrom(d_->format, db.lastError()));
    }
  }
}

bool Connection::InTransaction() const {
  return d_->inTransaction;
}

void Connection::KeepTransactionWhole() {
  if (d_->inTransaction) {
    d_->keepWhole = true;
  }
}

QString Connection::EndedTransaction() const {
  return d_->endedTransaction;
}

namespace {
const QString kBeginUndoPoint = QStringLiteral("SAVEPOINT mdr_undo_point");
const QString kReleaseUndoPoint = QStringLiteral("RELEASE mdr_undo_point");
} // namespace

bool Connection::BeginUndoPoint() {
  d_->requireOpen();
  d_->refuseWriteAfterEnd();
  if (d_->format != 1 || !d_->inTransaction) {
    return false;
  }
  d_->runSqlite(kBeginUndoPoint);
  return true;
}

void Connection::ReleaseUndoPoint() {
  d_->requireOpen();
  d_->refuseWriteAfterEnd();
  d_->runSqlite(kReleaseUndoPoint);
}

void Connection::UndoToUndoPoint() {
  d_->requireOpen();
  if (sqlite3_get_autocommit(d_->handle)) {
    d_->inTransaction = false;
    raiseEnded(d_->endedTransaction);
  }
  d_->runSqlite(QStringLiteral("ROLLBACK TO mdr_undo_point"));
  d_->runSqlite(kReleaseUndoPoint);
}

rt::Variant Connection::LastIdentity() {
  d_->requireOpen();
  if (d_->format == 1) {
    const sqlite3_int64 id = sqlite3_last_insert_rowid(d_->handle);
    return id == 0 ? rt::Variant() : rt::Variant(int(id));
  }
  QSqlQuery q(d_->db());
  const QString sql = d_->format == 3 ? QStringLiteral("SELECT LAST_INSERT_ID()")
                                      : QStringLiteral("SELECT @@IDENTITY");
  if (!q.exec(sql) || !q.next() || q.value(0).isNull()) {
    return rt::Variant();
  }
  const qlonglong id = q.value(0).toLongLong();
  if (id == 0) {
    return rt::Variant();
  }
  return id > 0x7fffffffLL ? rt::Variant(static_cast<long long>(id)) : rt::Variant(int(id));
}

double Connection::ServerNow() {
  d_->requireOpen();
  if (d_->format == 1) {
    return jet::nowDayNumber();
  }
  QSqlQuery q(d_->db());
  const QString sql =
      d_->format == 3 ? QStringLiteral("SELECT NOW()") : QStringLiteral("SELECT GETDATE()");
  d_->runOdbc(q, sql);
  if (!q.next()) {
    raise(ErrNoCurrentRecord, QStringLiteral("The server gave no time."));
  }
  return jet::toDayNumber(q.value(0).toDateTime());
}

QSqlDatabase Connection::database() const {
  return d_->db();
}

} // namespace ado
