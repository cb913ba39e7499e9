#pragma once
// One Access database file (the SQLite stand-in) with its connection,
// nested transactions, statements and recordsets, schema operations,
// maintenance, record locks and picture fields.

#include "core/Variant.h"
#include "database/Ado.h"
#include "database/clsDatabaseCredentials.h"

#include <QByteArray>
#include <functional>
#include <memory>

class clsAccessDatabase {
public:
  clsAccessDatabase();
  ~clsAccessDatabase();
  clsAccessDatabase(const clsAccessDatabase &) = delete;
  clsAccessDatabase &operator=(const clsAccessDatabase &) = delete;

  // The user-facing message of a missing file goes through this (the
  // program's message box); by default it goes to the log.
  static void setMessageHandler(std::function<void(const QString &)> handler);

  // --- Connection, transactions and queries.
  bool CanOpenDatabaseExclusively();
  ado::Connection *Connection(); // nullptr while closed
  void setConnectionTimeout(int seconds);
  int ConnectionTimeout() const { return connectionTimeout_; }
  void setDatabaseCredentials(std::shared_ptr<clsDatabaseCredentials> credentials);
  std::shared_ptr<clsDatabaseCredentials> DatabaseCredentials() const { return credentials_; }
  void setDatabaseFilename(const QString &path) { credentials_->setDatabaseName(path); }
  QString DatabaseFilename() const { return credentials_->DatabaseName(); }
  void setDatabasePassword(const QString &password) { credentials_->setPassword(password); }
  QString DatabasePassword() const { return credentials_->Password(); }
  qint32 DatabaseSize() const;
  double DBDate() const;
  double DBDateTime() const;
  double DBTime() const;
  int DBTimeOffsetMinutes() const { return offsetMinutes_; }
  bool IsConnectionOpen() const;
  void setIsReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsReadOnly() const { return readOnly_; }
  bool IsTransactionStarted() const { return nestLevel_ >= 1; }
  rt::Variant LastAutoIncrementValue();
  int TransactionNestLevel() const { return nestLevel_; }

  void BeginTransaction();
  void CommitTransaction();
  void RollbackLastTransaction();
  void RollbackAllTransactions();
  void OpenConnection();
  void OpenReadOnlyConnection();
  void CloseConnection();
  std::unique_ptr<clsAccessDatabase> Clone() const;
  bool DoRecordsExist(const QString &query);
  int Execute(const QString &statement);
  int ExecuteWithinTransaction(const QString &statement);
  rt::Variant GetReadOnlyValue(const QString &query, const rt::Variant &defaultValue);
  ado::Recordset OpenReadOnlyRecordset(const QString &query);
  // cursorLocation 2 server-side, 3 client-side: both give a keyset recordset.
  ado::Recordset OpenRecordset(const QString &query, int cursorLocation = 3);

  // --- Schema operations.
  void setTableName(const QString &table) { tableName_ = table; }
  QString TableName() const { return tableName_; }
  bool DoesTableExist(const QString &table = QString());
  bool DoesFieldExist(const QString &field);
  bool DoesIndexExist(const QString &index);
  QString FieldList(const QString &table = QString());
  QString FieldListWithTableNames(const QString &table = QString());
  QString GetAccessFieldListInOtherDatabaseFormat(int format);
  void CreateAutoIncrementField(const QString &field, bool uniqueIdDefault);
  void CreateBooleanField(const QString &field, bool defaultValue);
  void CreateByteField(const QString &field, quint8 defaultValue);
  void CreateCurrencyField(const QString &field, rt::Currency defaultValue);
  void CreateDateField(const QString &field, const QString &defaultExpression);
  void CreateIntegerField(const QString &field, qint16 defaultValue);
  void CreateLongField(const QString &field, qint32 defaultValue);
  void CreateMemoField(const QString &field);
  void CreateNumberField(const QString &field, int adoType, double defaultValue);
  void CreatePictureField(const QString &field);
  void CreateSingleField(const QString &field, float defaultValue);
  void CreateTextField(const QString &field, int size, const QString &defaultValue);
  void ResizeTextField(const QString &field, int size, const QString &defaultValue);
  void RenameField(const QString &oldName, const QString &newName);
  void DeleteField(const QString &field);
  void CreateIndex(const QString &index, const QString &first, const QString &second, const QString &third,
                   bool unique);
  void DeleteIndex(const QString &index);
  void DeleteAllIndexes(const QString &table = QString());
  void CreateView(const QString &name, const QString &selectText);
  void DeleteView(const QString &name);
  void DeleteAllRecords(const QString &table = QString());
  void DeleteTable(const QString &table = QString());
  void RenameTable(const QString &newName);
  // How often DoesTableExist looked into the catalogue (for the tests of
  // the confirmed-table shortcut).
  int catalogueLookups() const { return catalogueLookups_; }

  // --- Maintenance, record locks and picture fields.
  void CompactDatabase();
  void FixAutoIncrementSeedsInAllTables();
  void FixNullsInAllTables();
  void SortFieldsInAllTables();
  // A DAO object of the file: the database itself (no table), a table
  // definition (its table) or a field (table and field).
  struct DAOObject {
    QString table;
    QString field;
  };
  // Adds the property with the DAO data-type code, or changes its value
  // when the object has it. Any error ends the member silently.
  void SetDAOProperty(const DAOObject &object, const QString &name, qint32 daoType,
                      const rt::Variant &value);
  // Removes the property when the object has it; never fails.
  void ClearDAOProperty(const DAOObject &object, const QString &name);
  // The property's value, Empty when the object has no such property.
  rt::Variant DAOProperty(const DAOObject &object, const QString &name);
  void SetRecordLock(const QString &query);
  void ReleaseRecordLock();
  bool DoesRecordLockExist(const QString &query);
  rt::Variant GetPictureFieldDataFromFile(const QString &path);
  // The bytes when they hold a picture (PNG, JPEG, GIF, BMP); empty otherwise.
  QByteArray GetPictureFromPictureFieldData(const rt::Variant &data);
  void CopyFileToPictureField(const QString &, const QString &) {}
  void CopyPictureFieldToFile(const QString &, const QString &) {}

private:
  QString connectionText(bool withLockingMode) const;
  void requireOpen() const;
  void prepareTableForColumn();
  void rebuildColumn(const QString &field, int adoType, int size, const QString &defaultClause,
                     const QString &fillEnding, const QString &copyEnding);
  QString listOf(const QString &open, const QString &close, bool withTable);
  bool daoObjectExists(const DAOObject &object);

  std::shared_ptr<clsDatabaseCredentials> credentials_;
  std::unique_ptr<ado::Connection> connection_;
  bool readOnly_ = false;
  int connectionTimeout_ = 30;
  int offsetMinutes_ = 0;
  int nestLevel_ = 0;
  QString tableName_;
  QString confirmedTable_;
  int catalogueLookups_ = 0;
  ado::Recordset lockRecordset_;
};
