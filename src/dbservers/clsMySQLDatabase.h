/*
 * Declares one object that holds the credentials, the open connection, the facts read from the
 * server and a current table. Callers set the credentials, call OpenConnection and then run
 * statements, or set the table name and call the schema operations. Those operations work on the
 * current table, and the ones with an optional table argument make a name given there the current
 * table for later calls as well.
 */
#pragma once
// One MySQL database reached through the MySQL (or MariaDB) ODBC driver:
// credentials, connection by SQL authentication or data source, the server's
// facts, transactions, statements, recordsets, named locks and the schema
// operations. Errors of the connection layer reach the caller as ado::Error.

#include "core/Variant.h"
#include "database/Ado.h"
#include "database/clsDatabaseCredentials.h"

#include <QString>
#include <memory>

class clsMySQLDatabase {
public:
  clsMySQLDatabase();
  ~clsMySQLDatabase();
  // Not copyable, since the connection and its pending transaction have one owner; Clone gives a
  // second, unopened object.
  clsMySQLDatabase(const clsMySQLDatabase &) = delete;
  clsMySQLDatabase &operator=(const clsMySQLDatabase &) = delete;

  // --- Connection and facts.
  ado::Connection *Connection() { return connection_.get(); }
  // 2 connects by server, user and password, 3 by data source; OpenConnection opens nothing for
  // other values.
  void setConnectionMethod(int method) { credentials_->setConnectionMethod(method); }
  int ConnectionMethod() const { return credentials_->ConnectionMethod(); }
  // Takes effect at the next OpenConnection, which applies it as the command timeout.
  // CloseConnection sets it back to 30.
  void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
  int ConnectionTimeout() const { return connectionTimeout_; }
  void setDatabaseCredentials(std::shared_ptr<clsDatabaseCredentials> credentials);
  std::shared_ptr<clsDatabaseCredentials> DatabaseCredentials() const { return credentials_; }
  QString DatabaseFolder() const { return databaseFolder_; }
  void setDatabaseName(const QString &name) { credentials_->setDatabaseName(name); }
  QString DatabaseName() const { return credentials_->DatabaseName(); }
  int DatabaseSize();
  double DBDate() const;
  double DBDateTime() const;
  double DBTime() const;
  int DBTimeOffsetMinutes() const { return dbTimeOffsetMinutes_; }
  void setDSNName(const QString &name) { credentials_->setDSNName(name); }
  QString DSNName() const { return credentials_->DSNName(); }
  // False also after an OpenConnection that returned early because credentials were missing.
  bool IsConnectionOpen() const { return connection_ && connection_->IsOpen(); }
  bool IsTransactionStarted() const { return transactionStarted_; }
  rt::Variant LastAutoIncrementValue();
  // Filled in only when opening by data source; otherwise it stays 0.
  int ODBCConnectorVersion() const { return connectorVersion_; }
  QString ODBCConnectorVersionDescription() const { return connectorDescription_; }
  void setPassword(const QString &password) { credentials_->setPassword(password); }
  QString Password() const { return credentials_->Password(); }
  int ServerHostOS() const { return serverHostOS_; }
  void setServerName(const QString &name) { credentials_->setServerName(name); }
  QString ServerName() const { return credentials_->ServerName(); }
  int ServerVersion() const { return serverVersion_; }
  QString ServerVersionDescription() const { return serverVersionDescription_; }
  void setUserID(const QString &id) { credentials_->setUserID(id); }
  QString UserID() const { return credentials_->UserID(); }

  // A transaction still pending is refused (an error), never committed.
  void BeginTransaction();
  // Rolls back a transaction still pending before closing.
  void CloseConnection();
  void CommitTransaction();
  void RollbackTransaction();
  void OpenConnection();

  void Execute(const QString &statement);
  // Returns the count that the connection's Execute reports.
  int ExecuteAndReturnAffectedRecordCount(const QString &statement);
  // A keyset with optimistic locking, for rows that will be edited; OpenReadOnlyRecordset serves
  // plain reading.
  ado::Recordset OpenRecordset(const QString &query);
  ado::Recordset OpenReadOnlyRecordset(const QString &query);
  rt::Variant GetReadOnlyValue(const QString &query, const rt::Variant &defaultValue);
  bool DoRecordsExist(const QString &query);

  void SetNamedLock(const QString &lockName);
  bool DoesNamedLockExist(const QString &lockName);

  std::unique_ptr<clsMySQLDatabase> Clone() const;

  // --- Schema operations on TableName.
  void setTableName(const QString &table) { tableName_ = table; }
  QString TableName() const { return tableName_; }
  // An empty name asks about the current table.
  bool DoesTableExist(const QString &table = QString());
  bool DoesFieldExist(const QString &field);
  bool DoesIndexExist(const QString &index);
  // Empty when the table does not exist; otherwise the list starts with a space.
  QString FieldList(const QString &table = QString());
  QString FieldListWithTableNames(const QString &table = QString());

  // This and CreatePictureField leave an existing column alone; the other Create...Field methods
  // rebuild it and carry its values over. A missing table is created with the field as its only
  // column.
  void CreateAutoIncrementField(const QString &field);
  void CreatePictureField(const QString &field);
  void CreateBooleanField(const QString &field, bool defaultValue);
  void CreateByteField(const QString &field, std::uint8_t defaultValue);
  void CreateIntegerField(const QString &field, std::int16_t defaultValue);
  void CreateLongField(const QString &field, std::int32_t defaultValue);
  void CreateSingleField(const QString &field, float defaultValue);
  void CreateCurrencyField(const QString &field, rt::Currency defaultValue);
  // The type code has to be one that numberTypeText knows.
  void CreateNumberField(const QString &field, int typeCode, double defaultValue);
  // The second argument is ignored.
  void CreateDateField(const QString &field, const QString &unused = QString());
  void CreateMemoField(const QString &field);
  void CreateTextField(const QString &field, int size, const QString &defaultValue);
  // Does nothing when the field is absent.
  void ResizeTextField(const QString &field, int size, const QString &defaultValue);
  void RenameField(const QString &oldName, const QString &newName);
  void DeleteField(const QString &field);

  // A field starting with "-" is sorted descending; an empty first field means the column named
  // like the index.
  void CreateIndex(const QString &index, const QString &first, const QString &second, const QString &third,
                   bool unique);
  void DeleteIndex(const QString &index);
  void DeleteAllIndexes(const QString &table = QString());

  void CreateView(const QString &view, const QString &selectText);
  void DeleteView(const QString &view);

  void DeleteAllRecords(const QString &table = QString());
  void DeleteTable(const QString &table = QString());
  void RenameTable(const QString &newName);

  // MySQL keeps pictures in the column itself: nothing to copy here.
  void CopyFileToPictureField(const QString &, const QString &) {}
  void CopyPictureFieldToFile(const QString &, const QString &) {}

  // The pure parts, shared with the tests.
  static int hostOSCode(const QString &compileOS);
  static int serverVersionCode(const QString &version);
  static int connectorVersionCode(const QString &driverPath, QString *description);
  // The SQL type text of an ADO type code; empty for codes without one.
  static QString numberTypeText(int typeCode);
  // The expression that converts the old column's value to the new type.
  static QString conversionExpression(const QString &oldColumn, const QString &typeText);

private:
  // Raises an error when there is no connection.
  ado::Connection &requireConnection();
  QString firstValueText(const QString &query);
  QString columnList(const QString &table, bool withTableNames);
  // Makes a non-empty name the current table; an empty one changes nothing.
  void useTable(const QString &table);
  void rebuildColumn(const QString &field, const QString &addDefinition, const QString &createDefinition,
                     const QString &fillValue, const QString &typeText, const QString &copyCondition);
  QString numberLiteral(double value) const;

  // Never null: the constructor creates it and setDatabaseCredentials replaces a null.
  std::shared_ptr<clsDatabaseCredentials> credentials_;
  // Null until OpenConnection creates it and again after CloseConnection, which also ends the life
  // of any pointer taken from Connection().
  std::unique_ptr<ado::Connection> connection_;
  bool transactionStarted_ = false;
  int connectionTimeout_ = 30;
  // Server clock minus local clock, measured once on opening.
  int dbTimeOffsetMinutes_ = 0;
  int connectorVersion_ = 0;
  int serverHostOS_ = 0;
  int serverVersion_ = 0;
  QString databaseFolder_;
  QString connectorDescription_;
  QString serverVersionDescription_;
  QString tableName_;
  // The last table the server confirmed, kept to spare repeated lookups. Whatever drops or renames
  // a table here must update it.
  QString confirmedTable_;
};
