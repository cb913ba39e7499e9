/*
 * Wraps one ADO connection to an Access-format database (format 1) and adds nested transactions,
 * queries, schema changes, whole-file upkeep and record lock probing. OpenConnection builds the
 * connection from the credentials and measures how far the engine's clock is from the local one.
 * The schema methods work on a current table held in tableName_, which DoesTableExist(name) sets,
 * so a caller names the table before touching its fields or indexes. confirmedTable_ caches the
 * last table found in the catalogue and has to follow renames and drops. The typed field creators
 * feed rebuildColumn, which converts an existing column by way of a renamed copy. CloseConnection
 * unwinds open transactions and clears this shared state, and OpenConnection starts by calling it.
 */
#include "database/clsAccessDatabase.h"

#include "core/Clock.h"
#include "core/clsMath.h"
#include "database/AdoInternal.h"
#include "database/ConnectionText.h"
#include "database/JetCatalog.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "platform/files/DurableFiles.h"
#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace {

// The handler is a function-local static, built on first use and shared by every instance in the
// process; replacing it changes where each of them reports.
std::function<void(const QString &)> &messageHandler() {
  static std::function<void(const QString &)> handler = [](const QString &text) { qWarning().noquote() << text; };
  return handler;
}

// Writes a number for use inside SQL with up to 15 significant digits. QString::number ignores the
// user's locale, so 2.5 stays "2.5" and cannot turn into "2,5", which SQL would read as two
// values.
QString number(double d) { return QString::number(d, 'g', 15); }

} // namespace

// An empty function puts the logging default back instead of being stored, because calling an
// empty std::function throws.
void clsAccessDatabase::setMessageHandler(std::function<void(const QString &)> handler) {
  messageHandler() = handler ? std::move(handler) : [](const QString &text) { qWarning().noquote() << text; };
}

// CloseConnection serves here as the initialiser: it sets the timeout to 30 seconds, the clock
// offset to 0 and the table names to empty.
clsAccessDatabase::clsAccessDatabase() : credentials_(std::make_shared<clsDatabaseCredentials>()) {
  credentials_->setDatabaseFormat(1);
  CloseConnection();
}

// Closing can raise, and an exception that leaves a destructor ends the program, so it stops here.
clsAccessDatabase::~clsAccessDatabase() {
  try {
    CloseConnection();
  } catch (...) {
  }
}

// The credentials object is shared with the caller, and its format is forced to 1 on that same
// object. Null gives a fresh, empty set, so credentials_ can be dereferenced everywhere without a
// check. A connection that is already open is not reopened.
void clsAccessDatabase::setDatabaseCredentials(std::shared_ptr<clsDatabaseCredentials> credentials) {
  credentials_ = credentials ? std::move(credentials) : std::make_shared<clsDatabaseCredentials>();
  credentials_->setDatabaseFormat(1);
}

// Negative values count as 0. The value reaches the connection at the next OpenConnection;
// CloseConnection sets it back to 30.
void clsAccessDatabase::setConnectionTimeout(int seconds) { connectionTimeout_ = std::max(0, seconds); }

// The pointer stays owned by this object and dangles after CloseConnection or OpenConnection, so
// callers should fetch it again rather than keep it.
ado::Connection *clsAccessDatabase::Connection() { return IsConnectionOpen() ? connection_.get() : nullptr; }

bool clsAccessDatabase::IsConnectionOpen() const { return connection_ && connection_->IsOpen(); }

void clsAccessDatabase::requireOpen() const {
  if (!IsConnectionOpen()) {
    ado::raise(ado::ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  }
}

// Builds the Jet text from the file name and password. The locking mode is added for the working
// connection, while the exclusive opens for probing and compacting go without it.
QString clsAccessDatabase::connectionText(bool withLockingMode) const {
  // A password holding ";" cannot be written into a Jet text.
  QString error;
  QString text = ConnectionText::jetConnectionText(DatabaseFilename(), DatabasePassword(), &error);
  // An empty text is how jetConnectionText reports failure, with the reason in error.
  if (text.isEmpty()) {
    ado::raise(ado::ErrNotSupported, error);
  }
  if (withLockingMode) {
    text += QStringLiteral(";Jet OLEDB:Database Locking Mode=1;");
  }
  return text;
}

// Tries a real exclusive open and closes it again at once. False means that the open failed for
// whatever reason, a missing file or a wrong password included, and not just that somebody else
// has the database open.
bool clsAccessDatabase::CanOpenDatabaseExclusively() {
  if (IsConnectionOpen()) {
    return false;
  }
  try {
    ado::Connection c;
    c.setMode(ado::adModeShareExclusive);
    c.Open(connectionText(false), 1);
    c.Close();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

qint32 clsAccessDatabase::DatabaseSize() const {
  const QString path = DatabaseFilename();
  if (path.isEmpty()) {
    return 0;
  }
  const QFileInfo info(path);
  if (!info.isFile()) {
    return 0;
  }
  return qint32(info.size());
}

// Local time moved by the offset measured in OpenConnection, as a day number. There are 1440
// minutes in a day, so an offset of 90 adds 0.0625. With no connection the offset is 0 and this is
// plain local time.
double clsAccessDatabase::DBDateTime() const {
  return jet::toDayNumber(rt::clock().now()) + double(offsetMinutes_) / 1440.0;
}
double clsAccessDatabase::DBDate() const { return std::floor(DBDateTime()); }
double clsAccessDatabase::DBTime() const {
  const double d = DBDateTime();
  // The fraction is taken by truncation and made positive because Automation dates before day 0
  // count their time forwards: -1.25 is 6:00 on day -1, which gives 0.25.
  return std::fabs(d - std::trunc(d));
}

// Has to run on the connection that did the insert, as @@Identity belongs to a connection. A
// closed connection or a failing query gives an empty Variant instead of an error.
rt::Variant clsAccessDatabase::LastAutoIncrementValue() {
  try {
    requireOpen();
    const ado::Recordset rs = connection_->OpenReadOnly(QStringLiteral("SELECT @@Identity"));
    if (rs.Eof()) {
      return rt::Variant();
    }
    return rs.value(0);
  } catch (const std::exception &) {
    return rt::Variant();
  }
}

// Levels are only counted: the first one starts the real transaction, deeper ones just raise the
// counter. The counter goes up before anything can throw, so a caller that catches a failure here
// still owes one RollbackLastTransaction, as ExecuteWithinTransaction does.
void clsAccessDatabase::BeginTransaction() {
  ++nestLevel_;
  if (nestLevel_ == 1) {
    requireOpen();
    connection_->BeginTrans();
  }
}

void clsAccessDatabase::CommitTransaction() {
  if (!IsTransactionStarted()) {
    return;
  }
  // The real commit comes before the counter drops. If it throws, the level is still 1 and the
  // caller can roll back.
  if (nestLevel_ == 1 && connection_) {
    connection_->CommitTrans();
  }
  --nestLevel_;
}

// Rolling back an inner level lowers the counter and undoes nothing by itself; its statements stay
// pending until level 1 commits or rolls back. A call with no transaction started does nothing.
void clsAccessDatabase::RollbackLastTransaction() {
  if (!IsTransactionStarted()) {
    return;
  }
  if (nestLevel_ == 1 && IsConnectionOpen()) {
    connection_->RollbackTrans();
  }
  --nestLevel_;
}

void clsAccessDatabase::RollbackAllTransactions() {
  while (IsTransactionStarted()) {
    RollbackLastTransaction();
  }
}

// Can be called when nothing is open. Besides closing, it puts the read-only flag, timeout, clock
// offset and current table back to their defaults, so settings meant for the next open must be
// made after it or saved around it. The credentials stay.
void clsAccessDatabase::CloseConnection() {
  while (IsTransactionStarted()) {
    try {
      RollbackLastTransaction();
    } catch (const std::exception &) {
      // A rollback that throws has not lowered the counter; lowering it here keeps the loop from
      // running forever.
      nestLevel_ = std::max(0, nestLevel_ - 1);
    }
  }
  if (connection_) {
    connection_->Close();
    connection_.reset();
  }
  readOnly_ = false;
  connectionTimeout_ = 30;
  offsetMinutes_ = 0;
  tableName_.clear();
  confirmedTable_.clear();
}

// Does not raise when the database cannot be opened: an empty path returns silently, a missing
// file goes to the message handler, and a failed open ends in CloseConnection. Callers find out
// through IsConnectionOpen.
void clsAccessDatabase::OpenConnection() {
  // CloseConnection resets both settings, so they are saved across it; without this
  // OpenReadOnlyConnection would open for writing.
  const bool readOnly = readOnly_;
  const int timeout = connectionTimeout_;
  CloseConnection();
  readOnly_ = readOnly;
  connectionTimeout_ = timeout;
  const QString path = DatabaseFilename();
  if (path.isEmpty()) {
    return;
  }
  if (!QFileInfo(path).isFile()) {
    messageHandler()(QStringLiteral("Unable to find the following Microsoft Access database:\r\n\r\n") + path +
                     QStringLiteral("\r\n\r\nPlease check the following to resolve this problem:\r\n"
                                    "1. Ensure that the file is still in that folder.\r\n"
                                    "2. Verify that you been granted user rights on the network to open the file."));
    return;
  }
  try {
    connection_ = std::make_unique<ado::Connection>();
    connection_->setMode(readOnly_ ? ado::adModeRead : ado::adModeReadWrite);
    connection_->setCommandTimeout(connectionTimeout_);
    connection_->Open(connectionText(true), 1);
    if (!readOnly_) {
      connection_->setProperty(QStringLiteral("Jet OLEDB:Transaction Commit Mode"), rt::Variant(1));
      // Draws a delay from 0 to 5310 milliseconds in steps of 90 (bounded(60) gives 0 to 59),
      // which makes it unlikely that two stations waiting for the same lock retry in step.
      connection_->setProperty(QStringLiteral("Jet OLEDB:Lock Delay"),
                               rt::Variant(90 * int(QRandomGenerator::global()->bounded(60))));
      connection_->setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(1));
    }
    const double t0 = jet::toDayNumber(rt::clock().now());
    // If the query gives no value, the local time t0 stands in for the engine's, which leaves an
    // offset of about 0. A query that raises lands in the catch below, and the database then
    // counts as not opened.
    const rt::Variant engine = GetReadOnlyValue(QStringLiteral("SELECT NOW()"), rt::Variant::fromDate(t0));
    const double t1 = jet::toDayNumber(rt::clock().now());
    clsMath math;
    // The difference in days becomes whole minutes: an engine 0.0625 days ahead gives 90. Rounding
    // drops the seconds the query itself took.
    offsetMinutes_ = int(math.Round((rt::CDbl(engine) - t1) * 1440.0, 0));
  } catch (const std::exception &) {
    CloseConnection();
  }
}

void clsAccessDatabase::OpenReadOnlyConnection() {
  readOnly_ = true;
  OpenConnection();
}

// The copy is closed, starts out read-write and has its own credentials object, so later changes
// to either side do not reach the other. Just the timeout, file name and password carry over; an
// open transaction or the current table does not.
std::unique_ptr<clsAccessDatabase> clsAccessDatabase::Clone() const {
  auto copy = std::make_unique<clsAccessDatabase>();
  copy->setConnectionTimeout(connectionTimeout_);
  copy->setDatabaseFilename(DatabaseFilename());
  copy->setDatabasePassword(DatabasePassword());
  return copy;
}

int clsAccessDatabase::Execute(const QString &statement) {
  requireOpen();
  return connection_->Execute(statement);
}

// Returns 0 both when the statement failed and when it touched no rows, so the result alone does
// not tell the two apart. Inside an outer transaction it merely adds a level, and the outer one
// decides whether the change is kept.
int clsAccessDatabase::ExecuteWithinTransaction(const QString &statement) {
  try {
    BeginTransaction();
    const int n = Execute(statement);
    CommitTransaction();
    return n;
  } catch (const std::exception &) {
    // Pairs with the level that BeginTransaction raised, even if BeginTransaction itself was what
    // threw.
    try {
      RollbackLastTransaction();
    } catch (const std::exception &) {
    }
    return 0;
  }
}

ado::Recordset clsAccessDatabase::OpenReadOnlyRecordset(const QString &query) {
  requireOpen();
  return connection_->OpenReadOnly(query);
}

// The second argument is ignored: the recordset is a keyset with optimistic locking whatever the
// caller passes.
ado::Recordset clsAccessDatabase::OpenRecordset(const QString &query, int) {
  requireOpen();
  return connection_->OpenKeyset(query, ado::adLockOptimistic);
}

// The default covers no rows, no fields and a null first value. A query that fails still raises,
// as does a closed connection.
rt::Variant clsAccessDatabase::GetReadOnlyValue(const QString &query, const rt::Variant &defaultValue) {
  const ado::Recordset rs = OpenReadOnlyRecordset(query);
  if (rs.Eof() || rs.FieldCount() == 0) {
    return defaultValue;
  }
  const rt::Variant v = rs.value(0);
  return v.isNull() ? defaultValue : v;
}

bool clsAccessDatabase::DoRecordsExist(const QString &query) { return !OpenReadOnlyRecordset(query).Eof(); }

// --- Schema operations --------------------------------------------------------

bool clsAccessDatabase::DoesTableExist(const QString &table) {
  // A name given here becomes the current table for the later field and index calls, even if the
  // lookup then fails. Without a name the current table is checked again.
  if (!table.isEmpty()) {
    tableName_ = table;
  }
  if (tableName_.isEmpty()) {
    return false;
  }
  // A table confirmed before is answered without reading the catalogue, which spares a lookup for
  // each field when many are created in a row. Code that drops or renames the table must therefore
  // update confirmedTable_.
  if (!confirmedTable_.isEmpty() && tableName_.compare(confirmedTable_, Qt::CaseInsensitive) == 0) {
    return true;
  }
  requireOpen();
  ++catalogueLookups_;
  for (const jetcat::TableEntry &t : jetcat::tables(*connection_)) {
    if (t.name.compare(tableName_, Qt::CaseInsensitive) == 0) {
      confirmedTable_ = tableName_;
      return true;
    }
  }
  return false;
}

bool clsAccessDatabase::DoesFieldExist(const QString &field) {
  // A missing table gives the same false as a missing field, so false does not prove that the
  // table is there.
  if (!DoesTableExist()) {
    return false;
  }
  for (const jetcat::Column &c : jetcat::columns(*connection_, tableName_)) {
    if (c.name.compare(field, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

bool clsAccessDatabase::DoesIndexExist(const QString &index) {
  if (!DoesTableExist()) {
    return false;
  }
  for (const jetcat::Index &ix : jetcat::indexes(*connection_, tableName_)) {
    if (ix.name.compare(index, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

// Works on the current table, so callers run DoesTableExist first. The list ends in one space,
// ready for the next SQL word: columns ID and Name of table T give "[ID],[Name] ", or
// "[T].[ID],[T].[Name] " with table names.
QString clsAccessDatabase::listOf(const QString &open, const QString &close, bool withTable) {
  QStringList items;
  for (const jetcat::Column &c : jetcat::columns(*connection_, tableName_)) {
    items << (withTable ? QStringLiteral("[") + tableName_ + QStringLiteral("].") : QString()) + open + c.name + close;
  }
  return items.join(QLatin1Char(',')) + QLatin1Char(' ');
}

QString clsAccessDatabase::FieldList(const QString &table) {
  if (!DoesTableExist(table)) {
    return QString();
  }
  return listOf(QStringLiteral("["), QStringLiteral("]"), false);
}

QString clsAccessDatabase::FieldListWithTableNames(const QString &table) {
  if (!DoesTableExist(table)) {
    return QString();
  }
  return listOf(QStringLiteral("["), QStringLiteral("]"), true);
}

// The columns are those of this database; just the quoting follows the target format: brackets for
// 1 and 2, backticks for 3, bare names for others.
QString clsAccessDatabase::GetAccessFieldListInOtherDatabaseFormat(int format) {
  if (!DoesTableExist()) {
    return QString();
  }
  if (format == 1 || format == 2) {
    return listOf(QStringLiteral("["), QStringLiteral("]"), false);
  }
  if (format == 3) {
    return listOf(QStringLiteral("`"), QStringLiteral("`"), false);
  }
  return listOf(QString(), QString(), false);
}

void clsAccessDatabase::prepareTableForColumn() { requireOpen(); }

// An existing column of this name is left as it is, whatever its type; unlike the creators built
// on rebuildColumn, nothing is converted.
void clsAccessDatabase::CreateAutoIncrementField(const QString &field, bool uniqueIdDefault) {
  if (DoesFieldExist(field)) {
    return;
  }
  prepareTableForColumn();
  jetcat::addColumn(*connection_, tableName_, field, ado::adInteger, 0, true);
  // The column was just added, so the table is known to exist and the next check can skip the
  // catalogue.
  confirmedTable_ = tableName_;
  if (uniqueIdDefault) {
    Execute(QStringLiteral("ALTER TABLE [") + tableName_ + QStringLiteral("] ALTER COLUMN ") + field +
            QStringLiteral(" SET DEFAULT 'GenUniqueID()'"));
  }
}

void clsAccessDatabase::CreatePictureField(const QString &field) {
  if (DoesFieldExist(field)) {
    return;
  }
  prepareTableForColumn();
  jetcat::addColumn(*connection_, tableName_, field, ado::adLongVarBinary);
  confirmedTable_ = tableName_;
}

// Adds the column, or replaces one of the same name and carries its values over. fillEnding and
// copyEnding complete "UPDATE [table] SET [field", so both must start with "]=". For
// CreateLongField("Qty", 5) on an existing Qty: it is renamed ___Qty, a new Qty gets default 5,
// all rows are set to 5, then Qty=VAL([___Qty]) overwrites the rows where ___Qty is not null, and
// ___Qty is dropped.
void clsAccessDatabase::rebuildColumn(const QString &field, int adoType, int size, const QString &defaultClause,
                                      const QString &fillEnding, const QString &copyEnding) {
  const QString old = QStringLiteral("___") + field;
  const bool moved = DoesFieldExist(field);
  // Refused before anything changes, because the rename below needs the ___ name to be free.
  if (moved && DoesFieldExist(old)) {
    ado::raise(ado::ErrNotSupported, QStringLiteral("The field '%1' exists already.").arg(old));
  }
  prepareTableForColumn();
  // All or nothing: a value that does not convert half-way must not leave
  // the column renamed beside its new copy, where every retry would fail.
  auto impl = connection_->impl();
  // A savepoint rather than BeginTransaction, since it nests inside a transaction the caller may
  // already have open.
  impl->runSqlite(QStringLiteral("SAVEPOINT mdr_column"));
  try {
    if (moved) {
      jetcat::renameColumn(*connection_, tableName_, field, old);
    }
    jetcat::addColumn(*connection_, tableName_, field, adoType, size);
    if (!defaultClause.isEmpty()) {
      Execute(QStringLiteral("ALTER TABLE [") + tableName_ + QStringLiteral("] ALTER COLUMN [") + field +
              QStringLiteral("] SET DEFAULT ") + defaultClause);
    }
    // Fills every row first, because the copy below skips rows whose old value does not qualify;
    // those keep this value.
    Execute(QStringLiteral("UPDATE [") + tableName_ + QStringLiteral("] SET [") + field + fillEnding);
    if (moved) {
      Execute(QStringLiteral("UPDATE [") + tableName_ + QStringLiteral("] SET [") + field + copyEnding);
      jetcat::dropColumn(*connection_, tableName_, old);
    }
    impl->runSqlite(QStringLiteral("RELEASE mdr_column"));
  } catch (...) {
    impl->runSqlite(QStringLiteral("ROLLBACK TO mdr_column"));
    // ROLLBACK TO undoes the work but leaves the savepoint in place in SQLite; RELEASE removes it.
    impl->runSqlite(QStringLiteral("RELEASE mdr_column"));
    throw;
  }
  confirmedTable_ = tableName_;
}

// Rows are filled with -1 for true, Jet's number for True. Rows whose old value was null take the
// default.
void clsAccessDatabase::CreateBooleanField(const QString &field, bool defaultValue) {
  const QString old = QStringLiteral("___") + field;
  rebuildColumn(field, ado::adBoolean, 0, defaultValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                QStringLiteral("]=") + (defaultValue ? QStringLiteral("-1") : QStringLiteral("0")),
                QStringLiteral("]=CBOOL([") + old + QStringLiteral("]) WHERE [") + old + QStringLiteral("] IS NOT NULL"));
}

// The default expression goes into the SQL as given, so the caller supplies any delimiters, and it
// applies to new rows; existing rows start at NULL. The ISDATE test leaves old text that is no
// date at NULL instead of letting CDATE fail the whole rebuild.
void clsAccessDatabase::CreateDateField(const QString &field, const QString &defaultExpression) {
  const QString old = QStringLiteral("___") + field;
  rebuildColumn(field, ado::adDate, 0, defaultExpression, QStringLiteral("]=NULL"),
                QStringLiteral("]=CDATE([") + old + QStringLiteral("]) WHERE ([") + old +
                    QStringLiteral("] IS NOT NULL) AND (ISDATE([") + old + QStringLiteral("]))"));
}

// Old empty strings become NULL, the same rule FixNullsInAllTables applies to memo columns.
void clsAccessDatabase::CreateMemoField(const QString &field) {
  const QString old = QStringLiteral("___") + field;
  rebuildColumn(field, ado::adLongVarWChar, 0, QString(), QStringLiteral("]=NULL"),
                QStringLiteral("]=IIF(CSTR([") + old + QStringLiteral("])='',NULL,CSTR([") + old +
                    QStringLiteral("])) WHERE [") + old + QStringLiteral("] IS NOT NULL"));
}

// VAL reads the leading number of a text, so "12abc" becomes 12, and text with no number becomes
// 0, not the default. The default goes to rows whose old value was null.
void clsAccessDatabase::CreateNumberField(const QString &field, int adoType, double defaultValue) {
  const QString old = QStringLiteral("___") + field;
  rebuildColumn(field, adoType, 0, number(defaultValue), QStringLiteral("]=") + number(defaultValue),
                QStringLiteral("]=VAL([") + old + QStringLiteral("]) WHERE [") + old + QStringLiteral("] IS NOT NULL"));
}

void clsAccessDatabase::CreateByteField(const QString &field, quint8 defaultValue) {
  CreateNumberField(field, ado::adUnsignedTinyInt, defaultValue);
}
void clsAccessDatabase::CreateCurrencyField(const QString &field, rt::Currency defaultValue) {
  // Currency holds ten-thousandths in an integer: 125000 is 12.5.
  CreateNumberField(field, ado::adCurrency, double(defaultValue.scaled) / 10000.0);
}
void clsAccessDatabase::CreateIntegerField(const QString &field, qint16 defaultValue) {
  CreateNumberField(field, ado::adSmallInt, defaultValue);
}
void clsAccessDatabase::CreateLongField(const QString &field, qint32 defaultValue) {
  CreateNumberField(field, ado::adInteger, defaultValue);
}
void clsAccessDatabase::CreateSingleField(const QString &field, float defaultValue) {
  // Widening a float shows its binary value: 0.1f is written as 0.100000001490116, which is still
  // the same float when read back.
  CreateNumberField(field, ado::adSingle, defaultValue);
}

void clsAccessDatabase::CreateTextField(const QString &field, int size, const QString &defaultValue) {
  const QString old = QStringLiteral("___") + field;
  // The default is written as one apostrophe-quoted Jet text: a default
  // holding an apostrophe or a double quote stays one literal.
  clsSQL sql;
  sql.setDatabaseFormat(1);
  const QString escaped = sql.FormatText(rt::Variant(defaultValue), 1);
  // Old values are cut to the new size, so "ABCDE" becomes "ABC" at size 3. Without LEFT, a longer
  // text would not fit the column.
  rebuildColumn(field, ado::adVarWChar, size, QStringLiteral("'") + escaped + QStringLiteral("'"),
                QStringLiteral("]='") + escaped + QStringLiteral("'"),
                QStringLiteral("]=LEFT(CSTR([") + old + QStringLiteral("]),") + QString::number(size) +
                    QStringLiteral(") WHERE [") + old + QStringLiteral("] IS NOT NULL"));
}

void clsAccessDatabase::ResizeTextField(const QString &field, int size, const QString &defaultValue) {
  // CreateTextField would add a missing column, so the check limits this to resizing. A smaller
  // size cuts the stored texts.
  if (DoesFieldExist(field)) {
    CreateTextField(field, size, defaultValue);
  }
}

void clsAccessDatabase::RenameField(const QString &oldName, const QString &newName) {
  if (DoesFieldExist(oldName)) {
    jetcat::renameColumn(*connection_, tableName_, oldName, newName);
  }
}

void clsAccessDatabase::DeleteField(const QString &field) {
  if (DoesFieldExist(field)) {
    jetcat::dropColumn(*connection_, tableName_, field);
  }
}

// Replaces an index of the same name in the current table, so calling it again with other columns
// redefines the index.
void clsAccessDatabase::CreateIndex(const QString &index, const QString &first, const QString &second,
                                    const QString &third, bool unique) {
  if (DoesIndexExist(index)) {
    DeleteIndex(index);
  }
  requireOpen();
  jetcat::Index ix;
  ix.name = index;
  // The exact name "PrimaryKey" makes it the primary key, which is unique whatever the last
  // argument says.
  ix.primaryKey = index == QLatin1String("PrimaryKey");
  ix.unique = ix.primaryKey || unique;
  // With no first column the index name doubles as the column name, and empty second and third
  // names are skipped. A leading minus means descending: "-OrderDate" indexes OrderDate from high
  // to low.
  for (const QString &f : {first.isEmpty() ? index : first, second, third}) {
    if (f.isEmpty()) {
      continue;
    }
    if (f.startsWith(QLatin1Char('-'))) {
      ix.columns << jetcat::IndexColumn{f.mid(1), true};
    } else {
      ix.columns << jetcat::IndexColumn{f, false};
    }
  }
  jetcat::createIndex(*connection_, tableName_, ix);
}

void clsAccessDatabase::DeleteIndex(const QString &index) {
  if (DoesIndexExist(index)) {
    jetcat::dropIndex(*connection_, tableName_, index);
  }
}

void clsAccessDatabase::DeleteAllIndexes(const QString &table) {
  if (!DoesTableExist(table)) {
    return;
  }
  for (const jetcat::Index &ix : jetcat::indexes(*connection_, tableName_)) {
    jetcat::dropIndex(*connection_, tableName_, ix.name);
  }
}

// Stores a query as a PROCEDURE if it holds " UNION " with a space on both sides, otherwise as a
// VIEW. The text is expected without its closing semicolon, because the comparison below adds one.
void clsAccessDatabase::CreateView(const QString &name, const QString &selectText) {
  requireOpen();
  const bool isUnion = selectText.toUpper().contains(QLatin1String(" UNION "));
  const QString kind = isUnion ? QStringLiteral("PROCEDURE") : QStringLiteral("VIEW");
  const QList<jetcat::StoredQuery> all = jetcat::storedQueries(*connection_);
  bool foundInOwn = false;
  for (const jetcat::StoredQuery &q : all) {
    if (q.kind == kind && q.name.compare(name, Qt::CaseInsensitive) == 0) {
      foundInOwn = true;
      QString stored = q.text;
      stored.replace(QLatin1String("\r\n"), QLatin1String(" "));
      // Leaves an unchanged query alone. Line breaks in the stored text count as spaces and letter
      // case is ignored, so a stored "SELECT A\r\nFROM T;" matches "select A from T". A change of
      // case alone, even inside a literal, is thus not written.
      if (stored.trimmed().toUpper() == selectText.trimmed().toUpper() + QLatin1Char(';')) {
        return;
      }
      jetcat::dropStoredQuery(*connection_, q.name);
      break;
    }
  }
  if (!foundInOwn) {
    // The name may be held by the other kind, for example when a plain SELECT has become a UNION;
    // that entry goes first so the name does not end up in both.
    for (const jetcat::StoredQuery &q : all) {
      if (q.kind != kind && q.name.compare(name, Qt::CaseInsensitive) == 0) {
        jetcat::dropStoredQuery(*connection_, q.name);
        break;
      }
    }
  }
  jetcat::appendStoredQuery(*connection_, name, kind, selectText);
}

void clsAccessDatabase::DeleteView(const QString &name) {
  requireOpen();
  const QList<jetcat::StoredQuery> all = jetcat::storedQueries(*connection_);
  // Drops at most one entry, a procedure before a view of the same name.
  for (const char *kind : {"PROCEDURE", "VIEW"}) {
    for (const jetcat::StoredQuery &q : all) {
      if (q.kind == QLatin1String(kind) && q.name.compare(name, Qt::CaseInsensitive) == 0) {
        jetcat::dropStoredQuery(*connection_, q.name);
        return;
      }
    }
  }
}

// Sets the current table without checking that it exists; a wrong name shows up as an error from
// Execute. The table itself and its indexes stay.
void clsAccessDatabase::DeleteAllRecords(const QString &table) {
  if (!table.isEmpty()) {
    tableName_ = table;
  }
  Execute(QStringLiteral("DELETE FROM [") + tableName_ + QStringLiteral("]"));
}

void clsAccessDatabase::DeleteTable(const QString &table) {
  if (DoesTableExist(table)) {
    jetcat::dropTable(*connection_, tableName_);
  }
  // Without this, DoesTableExist would go on answering true from the cache for the dropped table.
  confirmedTable_.clear();
}

void clsAccessDatabase::RenameTable(const QString &newName) {
  if (DoesTableExist()) {
    jetcat::renameTable(*connection_, tableName_, newName);
    // The current table follows the rename, so field and index calls that come next reach the same
    // table under its new name.
    tableName_ = newName;
    confirmedTable_ = newName;
  }
}

// --- Maintenance -----------------------------------------------------------------

void clsAccessDatabase::CompactDatabase() {
  // Compaction writes a verified copy first and only then replaces the
  // original: the original is never moved or deleted before a complete copy
  // exists, and nothing is deleted when there is no database at the path.
  const QString path = DatabaseFilename();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    ado::raise(ado::ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
  }
  // The exclusive probe also fails for a wrong password or an unreadable file, and those get this
  // same message.
  if (IsConnectionOpen() || !CanOpenDatabaseExclusively()) {
    ado::raise(ado::ErrCouldNotUpdateLocked,
               QStringLiteral("The database '%1' is in use; it can be compacted only when nobody has it open.").arg(path));
  }
  // The copy lies beside the original because a rename replaces a file in one step only within one
  // file system.
  const QString temporary = path + QStringLiteral(".compacting");
  // A leftover of an earlier run goes only now that the database itself is
  // known to be at its path.
  if (QFile::exists(temporary)) {
    QFile::remove(temporary);
  }
  ado::Connection c;
  c.setMode(ado::adModeShareExclusive);
  c.Open(connectionText(false), 1);
  try {
    jetcat::compactInto(c, temporary);
  } catch (...) {
    c.Close();
    throw;
  }
  c.Close();
  // The lock side file is named after the temporary copy and would be left behind once the copy
  // takes the database's name.
  QFile::remove(adoplat::RowLockFile::sidePath(temporary));
  // rename(2) replaces the original in one step: at every moment one whole
  // database is at the path, after a power loss too (the copy is on disk
  // before it takes the name).
  if (!durable::renameInto(temporary, path)) {
    QFile::remove(temporary);
    ado::raise(ado::ErrDiskOrNetwork, QStringLiteral("The compacted database could not replace '%1'.").arg(path));
  }
}

// Sets each AutoNumber's next value to one above the highest stored: a maximum of 41 gives 42, and
// an empty table gives 1. The seed can go down as well as up, and it is written only when it
// differs.
void clsAccessDatabase::FixAutoIncrementSeedsInAllTables() {
  requireOpen();
  for (const jetcat::TableEntry &t : jetcat::tables(*connection_)) {
    if (t.type != QLatin1String("TABLE")) {
      continue;
    }
    for (const jetcat::Column &col : jetcat::columns(*connection_, t.name)) {
      if (!col.autoIncrement) {
        continue;
      }
      const ado::Recordset rs = connection_->OpenReadOnly(QStringLiteral("SELECT MAX([") + col.name +
                                                          QStringLiteral("]) FROM [") + t.name + QStringLiteral("]"));
      const rt::Variant max = rs.Eof() ? rt::Variant::null() : rs.value(0);
      const int next = (max.isNull() ? 0 : rt::CLng(max)) + 1;
      if (jetcat::seed(*connection_, t.name) != next) {
        jetcat::setSeed(*connection_, t.name, next);
      }
    }
  }
}

// Best effort without a surrounding transaction: a table or statement that fails is passed over
// and the changes already made stay. Rows with a null AutoNumber are deleted, null texts become
// '', and empty memos become NULL.
void clsAccessDatabase::FixNullsInAllTables() {
  if (!IsConnectionOpen()) {
    return;
  }
  QList<jetcat::TableEntry> all;
  try {
    all = jetcat::tables(*connection_);
  } catch (const std::exception &) {
    return;
  }
  for (const jetcat::TableEntry &t : all) {
    if (t.type != QLatin1String("TABLE")) {
      continue;
    }
    QList<jetcat::Column> cols;
    try {
      cols = jetcat::columns(*connection_, t.name);
    } catch (const std::exception &) {
      continue;
    }
    for (const jetcat::Column &col : cols) {
      QString sql;
      if (col.type == ado::adInteger && col.autoIncrement) {
        sql = QStringLiteral("DELETE FROM [") + t.name + QStringLiteral("] WHERE [") + col.name + QStringLiteral("] IS NULL");
      } else if (col.type == ado::adVarChar || col.type == ado::adVarWChar) {
        sql = QStringLiteral("UPDATE [") + t.name + QStringLiteral("] SET [") + col.name + QStringLiteral("]='' WHERE [") +
              col.name + QStringLiteral("] IS NULL");
      } else if (col.type == ado::adLongVarChar || col.type == ado::adLongVarWChar) {
        sql = QStringLiteral("UPDATE [") + t.name + QStringLiteral("] SET [") + col.name + QStringLiteral("]=NULL WHERE [") +
              col.name + QStringLiteral("]=''");
      }
      if (!sql.isEmpty()) {
        // Caught for each column, so one that refuses its change does not stop the rest.
        try {
          Execute(sql);
        } catch (const std::exception &) {
        }
      }
    }
  }
}

// Puts the columns of each user table into alphabetical order, ignoring case. Each table is
// rebuilt under its own savepoint, so a failure restores that table and raises, while tables
// sorted before it stay sorted.
void clsAccessDatabase::SortFieldsInAllTables() {
  requireOpen();
  for (const jetcat::TableEntry &t : jetcat::tables(*connection_)) {
    if (t.type != QLatin1String("TABLE") || t.name.startsWith(QLatin1String("MSYS"), Qt::CaseInsensitive)) {
      continue;
    }
    const QList<jetcat::Column> cols = jetcat::columns(*connection_, t.name);
    QStringList names;
    for (const jetcat::Column &col : cols) {
      names << col.name;
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // A table already in order is not rewritten, which makes a second run cheap.
    if (sorted == names) {
      continue;
    }
    // SQLite keeps columns in their declared order: the table is written
    // again with its column definitions in the new order.
    const QString createSql = connection_->OpenReadOnly(
        QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name='") + QString(t.name).replace(QLatin1Char('\''), QStringLiteral("''")) +
        QStringLiteral("'")).value(0).stringValue();
    Q_UNUSED(createSql);
    QStringList defs;
    for (const QString &n : sorted) {
      for (const jetcat::Column &col : cols) {
        if (col.name == n) {
          QString d = QLatin1Char('"') + col.name + QStringLiteral("\" ") +
                      jet::declaredType(col.type, col.definedSize, col.autoIncrement);
          if (!col.nullable && !col.autoIncrement) {
            d += QStringLiteral(" NOT NULL");
          }
          if (!col.defaultText.isEmpty()) {
            d += QStringLiteral(" DEFAULT (") + col.defaultText + QLatin1Char(')');
          }
          defs << d;
        }
      }
    }
    // Read before the rebuild, because SQLite drops a table's indexes along with the table.
    QList<jetcat::Index> keep = jetcat::indexes(*connection_, t.name);
    QStringList pk;
    for (const jetcat::Index &ix : keep) {
      if (ix.builtIn && ix.primaryKey) {
        bool autoKey = false;
        for (const jetcat::Column &col : cols) {
          // A key made of the AutoNumber column alone is kept out of the PRIMARY KEY clause below;
          // that column's own definition comes from declaredType with its autoIncrement flag.
          autoKey = autoKey || (col.autoIncrement && ix.columns.size() == 1 && ix.columns[0].name == col.name);
        }
        if (!autoKey) {
          for (const jetcat::IndexColumn &ic : ix.columns) {
            pk << QLatin1Char('"') + ic.name + QLatin1Char('"');
          }
        }
      }
    }
    if (!pk.isEmpty()) {
      defs << QStringLiteral("PRIMARY KEY (") + pk.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    auto impl = connection_->impl();
    impl->runSqlite(QStringLiteral("SAVEPOINT mdr_sort"));
    try {
      const QString temp = QStringLiteral("mdr_sort_") + t.name;
      impl->runSqlite(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(t.name, temp));
      impl->runSqlite(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t.name, defs.join(QStringLiteral(", "))));
      QStringList quoted;
      for (const QString &n : sorted) {
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
      }
      // The same column list names both sides, so values move by name and the changed order cannot
      // mix them up. This arg() overload fills the places in one pass, so a percent sign in a name
      // is not expanded again.
      impl->runSqlite(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\"")
                          .arg(t.name, quoted.join(QLatin1Char(',')), temp));
      // The old table goes before the indexes are made again: its indexes followed it through the
      // rename, and SQLite index names are unique in the whole database, so creating them earlier
      // would clash.
      impl->runSqlite(QStringLiteral("DROP TABLE \"%1\"").arg(temp));
      for (const jetcat::Index &ix : keep) {
        if (!ix.builtIn) {
          jetcat::createIndex(*connection_, t.name, ix);
        }
      }
      impl->runSqlite(QStringLiteral("RELEASE mdr_sort"));
    } catch (...) {
      impl->runSqlite(QStringLiteral("ROLLBACK TO mdr_sort"));
      impl->runSqlite(QStringLiteral("RELEASE mdr_sort"));
      throw;
    }
  }
}

// An object with neither table nor field stands for the database itself and exists; a field
// without a table does not.
bool clsAccessDatabase::daoObjectExists(const DAOObject &object) {
  if (object.table.isEmpty()) {
    return object.field.isEmpty();
  }
  if (!jetcat::tableExists(*connection_, object.table)) {
    return false;
  }
  if (object.field.isEmpty()) {
    return true;
  }
  for (const jetcat::Column &col : jetcat::columns(*connection_, object.table)) {
    if (col.name.compare(object.field, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

// Failures are swallowed, a closed connection included, and a missing table or field is skipped,
// so a caller that must know reads the value back with DAOProperty, which does raise.
void clsAccessDatabase::SetDAOProperty(const DAOObject &object, const QString &name, qint32 daoType,
                                       const rt::Variant &value) {
  try {
    requireOpen();
    if (daoObjectExists(object)) {
      jetcat::setDAOProperty(*connection_, object.table, object.field, name, daoType, value);
    }
  } catch (const std::exception &) {
  }
}

void clsAccessDatabase::ClearDAOProperty(const DAOObject &object, const QString &name) {
  try {
    requireOpen();
    jetcat::deleteDAOProperty(*connection_, object.table, object.field, name);
  } catch (const std::exception &) {
  }
}

rt::Variant clsAccessDatabase::DAOProperty(const DAOObject &object, const QString &name) {
  requireOpen();
  return jetcat::daoProperty(*connection_, object.table, object.field, name);
}

// Holds one lock at a time: an earlier one is released first. The query must return a row whose
// first column can be edited.
void clsAccessDatabase::SetRecordLock(const QString &query) {
  ReleaseRecordLock();
  requireOpen();
  ado::Recordset rs = connection_->OpenKeyset(query, ado::adLockPessimistic);
  // Kept in the member before the edit, so that after a refused edit ReleaseRecordLock still has
  // the recordset to close.
  lockRecordset_ = rs;
  // The pending edit is the lock; the value is never saved.
  rs.setValue(0, rt::Variant(1));
}

void clsAccessDatabase::ReleaseRecordLock() {
  if (lockRecordset_.IsOpen()) {
    // Discards the pending value 1 so it does not reach the table. It has to come before Close,
    // since ADO refuses to close a recordset in the middle of an edit.
    lockRecordset_.CancelUpdate();
    lockRecordset_.Close();
  }
  lockRecordset_ = ado::Recordset();
}

// Tests for a lock by attempting an edit on the first row and undoing it. True means that the edit
// was refused or the transaction could not begin; a query with no rows, or one that fails to open,
// gives false.
bool clsAccessDatabase::DoesRecordLockExist(const QString &query) {
  if (!IsConnectionOpen()) {
    return true; // the query cannot even open: counted as an error
  }
  bool errorSeen = false;
  const rt::Variant retry = connection_->property(QStringLiteral("Jet OLEDB:Lock Retry"));
  // With retries off, a locked row answers at once instead of after the lock delay. The old
  // setting is put back at the end.
  connection_->setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
  bool answer = false;
  try {
    BeginTransaction();
  } catch (const std::exception &) {
    errorSeen = true;
  }
  try {
    ado::Recordset rs = connection_->OpenKeyset(query, ado::adLockPessimistic);
    if (!rs.Eof()) {
      try {
        rs.setValue(0, rt::Variant(1));
      } catch (const std::exception &) {
        errorSeen = true;
      }
      answer = errorSeen;
      rs.CancelUpdate();
    }
    rs.Close();
  } catch (const std::exception &) {
    // The query failed to open: no row to answer for.
    answer = false;
  }
  try {
    // Balances the BeginTransaction above even if that one threw, because it raises the level
    // first.
    RollbackLastTransaction();
  } catch (const std::exception &) {
  }
  // A setting that was empty goes back as 1, the value OpenConnection gives a writable connection.
  connection_->setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), retry.isEmpty() ? rt::Variant(1) : retry);
  return answer;
}

// Turns the file's bytes into text, one Latin-1 character per byte, which
// GetPictureFromPictureFieldData maps back. A file that cannot be opened gives null, not an error.
rt::Variant clsAccessDatabase::GetPictureFieldDataFromFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return rt::Variant::null();
  }
  return rt::Variant(QString::fromLatin1(f.readAll()));
}

QByteArray clsAccessDatabase::GetPictureFromPictureFieldData(const rt::Variant &data) {
  if (data.isNull() || data.isEmpty()) {
    return QByteArray();
  }
  const QByteArray b = rt::TextOf(data).toLatin1();
  // Data is returned only if it begins with one of these four image signatures; anything else
  // gives an empty array, just as null does.
  if (b.startsWith("\x89PNG") || b.startsWith("\xff\xd8\xff") || b.startsWith("GIF8") || b.startsWith("BM")) {
    return b;
  }
  return QByteArray();
}
