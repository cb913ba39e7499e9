/*
 * Opens one MySQL connection from the credentials, reads the server's facts and carries
 * statements, queries, transactions and named locks over it. OpenConnection comes first:
 * requireConnection raises an error while there is no connection. CloseConnection is the common
 * reset, run by the constructor, the destructor and the start of OpenConnection, and it gives up a
 * pending transaction through RollbackTransaction. The clock methods ask the server nothing; they
 * add the offset measured on opening to the local time.
 */
#include "dbservers/clsMySQLDatabase.h"

#include "core/clsMath.h"
#include "dbservers/MySQLText.h"
#include "dbservers/clsMySQLServer.h"
#include "platform/odbc/OdbcConfig.h"
#include "platform/odbc/clsDSN.h"

#include <QSet>
#include <cmath>

using mysqltext::literal;
using mysqltext::name;

namespace {

// Null and empty variants both give an empty string, so callers need only one isEmpty() test.
QString textOf(const rt::Variant &v) {
  if (v.isNull() || v.isEmpty()) {
    return QString();
  }
  return rt::CStr(v);
}

} // namespace

clsMySQLDatabase::clsMySQLDatabase() : credentials_(std::make_shared<clsDatabaseCredentials>()) {
  credentials_->setDatabaseFormat(3);
  CloseConnection();
}

clsMySQLDatabase::~clsMySQLDatabase() { CloseConnection(); }

// Null is replaced by a fresh object, so credentials_ can be used everywhere without a check. A
// given object is shared, not copied: the format set here shows to its other holders, and their
// later changes count at the next OpenConnection.
void clsMySQLDatabase::setDatabaseCredentials(std::shared_ptr<clsDatabaseCredentials> credentials) {
  credentials_ = credentials ? std::move(credentials) : std::make_shared<clsDatabaseCredentials>();
  credentials_->setDatabaseFormat(3);
}

ado::Connection &clsMySQLDatabase::requireConnection() {
  if (!connection_) {
    ado::raise(ado::ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  }
  return *connection_;
}

// --- Connection.

int clsMySQLDatabase::connectorVersionCode(const QString &driverPath, QString *description) {
  // The first match wins. "libmyodbc5.1.so" gives 2; a path with neither number gives 0 and
  // becomes the description itself.
  if (driverPath.contains(QLatin1String("3.5"))) {
    *description = QStringLiteral("3.51");
    return 1;
  }
  if (driverPath.contains(QLatin1String("5.1"))) {
    *description = QStringLiteral("5.1");
    return 2;
  }
  *description = driverPath;
  return 0;
}

int clsMySQLDatabase::hostOSCode(const QString &compileOS) {
  const QString os = compileOS.toUpper();
  if (os.contains(QLatin1String("WIN"))) {
    return 1;
  }
  return os.contains(QLatin1String("LINUX")) ? 2 : 0;
}

int clsMySQLDatabase::serverVersionCode(const QString &version) {
  // Rounded to one decimal and narrowed to float, so that it compares equal to the float table. A
  // version that rounds to 5.7 gives 7, the entry's place counted from one; 8.0 is not in the
  // table and gives 0.
  const float v = float(gMath().Round(rt::Val(version), 1));
  static const float families[] = {4.0f, 4.1f, 5.0f, 5.1f, 5.5f, 5.6f, 5.7f};
  for (int i = 0; i < 7; ++i) {
    if (v == families[i]) {
      return i + 1;
    }
  }
  return 0;
}

void clsMySQLDatabase::OpenConnection() {
  // CloseConnection puts the timeout back to 30, so the caller's value is carried across it.
  const int timeout = connectionTimeout_;
  CloseConnection();
  connectionTimeout_ = timeout;

  const int method = credentials_->ConnectionMethod();
  if (method == 3) {
    const QString dsn = credentials_->DSNName();
    const QString database = credentials_->DatabaseName();
    // Missing credentials are not reported here: the method returns with the old connection closed
    // and no new one, and the next statement raises the closed-object error.
    if (dsn.isEmpty() || database.isEmpty()) {
      return;
    }
    gDSN().setDSNName(dsn);
    gDSN().setDatabaseName(database);
    QString path = gDSN().DriverFilename();
    // unixODBC data sources usually name an installed driver rather than
    // its library: the library's path is what tells the connector apart.
    const QString library = odbcplat::driverValue(path, QStringLiteral("Driver"));
    if (!library.isEmpty()) {
      path = library;
    }
    connectorVersion_ = connectorVersionCode(path, &connectorDescription_);
    connection_ = std::make_unique<ado::Connection>();
    connection_->setCommandTimeout(connectionTimeout_);
    // An unrecognised connector (any MariaDB driver, newer MySQL drivers)
    // is opened with the options every generation understands rather than
    // not at all.
    connection_->Open(mysqltext::dataSourceText(dsn, database, connectorVersion_ == 2 ? 67 : 3), 3);
  } else if (method == 2) {
    const QString server = credentials_->ServerName();
    const QString database = credentials_->DatabaseName();
    const QString user = credentials_->UserID();
    if (server.isEmpty() || database.isEmpty() || user.isEmpty()) {
      return;
    }
    QString driver = gMySQLServer().LatestMySQLODBCDriverName();
    if (driver.isEmpty()) {
      driver = QStringLiteral("MySQL ODBC 3.51 Driver");
    }
    connection_ = std::make_unique<ado::Connection>();
    connection_->setCommandTimeout(connectionTimeout_);
    connection_->Open(mysqltext::sqlAuthenticationText(driver, database, server, user, credentials_->Password()),
                      3);
  }
  // Reached without a connection when the method is neither 2 nor 3.
  if (!connection_) {
    return;
  }

  serverHostOS_ = hostOSCode(firstValueText(QStringLiteral("SHOW VARIABLES LIKE 'version_compile_os'")));
  const QString version = firstValueText(QStringLiteral("SHOW VARIABLES LIKE 'version'")).toUpper();
  const QString comment = firstValueText(QStringLiteral("SHOW VARIABLES LIKE 'version_comment'")).toUpper();
  serverVersionDescription_ = version + QLatin1Char(' ') + comment;
  serverVersion_ = serverVersionCode(version);
  const QString folder = firstValueText(QStringLiteral("SHOW VARIABLES LIKE 'datadir'"));
  if (!folder.isEmpty()) {
    // The server's own path; the backslash is the separator the callers
    // strip, kept as the class has always reported it.
    databaseFolder_ = folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
  }

  const double t0 = rt::Now();
  // The local time stands in if the server gives no value, which makes the offset about zero.
  // Dates count in days, so the difference times 1440 is minutes: a server one hour ahead gives
  // 60. Rounding to whole minutes absorbs the short time the query takes.
  const rt::Variant server = GetReadOnlyValue(QStringLiteral("SELECT NOW()"), rt::Variant::fromDate(t0));
  const double t1 = rt::Now();
  dbTimeOffsetMinutes_ = int(gMath().Round((rt::CDate(server) - t1) * 1440.0, 0));
}

// Reads the Value column of a SHOW VARIABLES row. A variable the server does not list raises an
// error; one listed without a value gives an empty string.
QString clsMySQLDatabase::firstValueText(const QString &query) {
  ado::Recordset rs = requireConnection().OpenReadOnly(query);
  if (rs.Eof()) {
    ado::raise(ado::ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                                       "been deleted."));
  }
  return textOf(rs.value(QStringLiteral("Value")));
}

void clsMySQLDatabase::CloseConnection() {
  // Work still pending when the connection goes is given up, not committed:
  // whoever began it did not say it was complete.
  RollbackTransaction();
  transactionStarted_ = false;
  if (connection_ && connection_->IsOpen()) {
    connection_->Close();
  }
  connection_.reset();
  connectionTimeout_ = 30;
  dbTimeOffsetMinutes_ = 0;
  connectorVersion_ = 0;
  serverHostOS_ = 0;
  serverVersion_ = 0;
  connectorDescription_.clear();
  serverVersionDescription_.clear();
  tableName_.clear();
  // A table confirmed on this connection may not exist in the database opened next, so the answer
  // must not outlive the connection.
  confirmedTable_.clear();
}

// --- Transactions.

void clsMySQLDatabase::BeginTransaction() {
  if (transactionStarted_) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("A transaction is already pending; commit or roll it back "
                                                    "before beginning another."));
  }
  requireConnection().BeginTrans();
  transactionStarted_ = true;
}

// Does nothing when no transaction is pending. The flag drops only after the commit succeeds, so
// after a failed commit the transaction still counts as pending and can be rolled back.
void clsMySQLDatabase::CommitTransaction() {
  if (transactionStarted_) {
    requireConnection().CommitTrans();
    transactionStarted_ = false;
  }
}

void clsMySQLDatabase::RollbackTransaction() {
  if (transactionStarted_) {
    // Cleared before the rollback, so that an error from it does not leave the object believing a
    // transaction is pending.
    transactionStarted_ = false;
    if (connection_ && connection_->IsOpen()) {
      connection_->RollbackTrans();
    }
  }
}

// --- Statements and queries.

void clsMySQLDatabase::Execute(const QString &statement) { requireConnection().Execute(statement); }

int clsMySQLDatabase::ExecuteAndReturnAffectedRecordCount(const QString &statement) {
  return requireConnection().Execute(statement);
}

ado::Recordset clsMySQLDatabase::OpenRecordset(const QString &query) {
  return requireConnection().OpenKeyset(query, ado::adLockOptimistic);
}

ado::Recordset clsMySQLDatabase::OpenReadOnlyRecordset(const QString &query) {
  return requireConnection().OpenReadOnly(query);
}

// The default covers both cases without a value: no row at all, and a NULL in the first column of
// the first row.
rt::Variant clsMySQLDatabase::GetReadOnlyValue(const QString &query, const rt::Variant &defaultValue) {
  ado::Recordset rs = OpenReadOnlyRecordset(query);
  if (rs.Eof()) {
    return defaultValue;
  }
  const rt::Variant v = rs.value(0);
  return v.isNull() ? defaultValue : v;
}

bool clsMySQLDatabase::DoRecordsExist(const QString &query) { return !OpenReadOnlyRecordset(query).Eof(); }

// The server keeps this value per connection, so it has to be asked on the connection that did the
// insert. Failures caught here give an empty variant instead of an error.
rt::Variant clsMySQLDatabase::LastAutoIncrementValue() {
  try {
    ado::Recordset rs = requireConnection().OpenReadOnly(QStringLiteral("SELECT LAST_INSERT_ID()"));
    return rs.Eof() ? rt::Variant() : rs.value(0);
  } catch (const std::exception &) {
    return rt::Variant();
  }
}

// Data plus indexes, in bytes. Zero also stands for no database name, no connection, no tables or
// a failed query.
int clsMySQLDatabase::DatabaseSize() {
  const QString database = credentials_->DatabaseName();
  if (database.isEmpty() || !connection_) {
    return 0;
  }
  try {
    const rt::Variant sum = GetReadOnlyValue(QStringLiteral("SELECT SUM(data_length+index_length) ") +
                                                 QStringLiteral("FROM information_schema.tables ") +
                                                 QStringLiteral("WHERE table_schema='") + literal(database) +
                                                 QLatin1Char('\''),
                                             rt::Variant::null());
    if (sum.isNull()) {
      return 0;
    }
    const double bytes = rt::CDbl(sum);
    // From 2^31 on the sum no longer fits the int result: 2147483647 bytes is the largest size
    // reported, anything above gives 0.
    if (bytes >= 2147483648.0) {
      return 0;
    }
    return rt::CLng(sum);
  } catch (const std::exception &) {
    return 0;
  }
}

// With an offset of 60 this adds 60/1440 of a day, one hour.
double clsMySQLDatabase::DBDateTime() const { return rt::Now() + dbTimeOffsetMinutes_ / 1440.0; }
double clsMySQLDatabase::DBDate() const { return std::floor(DBDateTime()); }
// The fraction of the day: 45000.75 has the date 45000 and the time 0.75, which is 18:00.
double clsMySQLDatabase::DBTime() const {
  const double d = DBDateTime();
  return d - std::floor(d);
}

// --- Named locks.

void clsMySQLDatabase::SetNamedLock(const QString &lockName) {
  OpenReadOnlyRecordset(QStringLiteral("SELECT GET_LOCK('") + literal(DatabaseName()) + QLatin1Char('.') +
                        literal(lockName) + QStringLiteral("',0)"));
}

// Must build the name exactly as SetNamedLock does. IS_FREE_LOCK gives 1 for a free lock, hence
// the negation, and a lock held by this very connection counts as existing too.
bool clsMySQLDatabase::DoesNamedLockExist(const QString &lockName) {
  ado::Recordset rs = OpenReadOnlyRecordset(QStringLiteral("SELECT IS_FREE_LOCK('") + literal(DatabaseName()) +
                                            QLatin1Char('.') + literal(lockName) + QStringLiteral("')"));
  if (rs.Eof() || rs.value(0).isNull()) {
    ado::raise(ado::ErrGeneral, QStringLiteral("The server could not test the lock."));
  }
  return !rt::CBool(rs.value(0));
}

// The copy gets its own credentials object with the same values and is not opened. The current
// table, the server's facts and a pending transaction stay behind.
std::unique_ptr<clsMySQLDatabase> clsMySQLDatabase::Clone() const {
  auto copy = std::make_unique<clsMySQLDatabase>();
  copy->setConnectionMethod(ConnectionMethod());
  copy->setDatabaseName(DatabaseName());
  copy->setDSNName(DSNName());
  copy->setPassword(Password());
  copy->setServerName(ServerName());
  copy->setUserID(UserID());
  copy->setConnectionTimeout(connectionTimeout_);
  return copy;
}
