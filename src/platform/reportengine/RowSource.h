#pragma once
// Data access of the report engine: a row source reads the rows of one table
// of the database that a table's connection properties describe. The engine
// joins, selects and sorts the rows itself, so a source only has to read.
#include "platform/reportengine/ReportError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace reportengine {

using ConnectionPropertyPairs = QList<QPair<QString, QString>>;

struct TableRows {
  QStringList columns;
  QList<QVariantList> rows; // one value per column, Null as a null QVariant
};

// The columns of a table, and which of them hold numbers.
struct TableShape {
  QStringList columns;
  QList<bool> numeric;
};

class RowSource {
public:
  virtual ~RowSource() = default;
  // Every row of one table. Throws ReportError when the table cannot be read.
  virtual TableRows readTable(const QString &tableName) = 0;

  // A source that runs SQL reads a report's tables with one statement: the
  // links as joins and the record selection's field tests as conditions, its
  // rows handed over one by one as they arrive. The others read table by table.
  virtual bool runsQueries() const { return false; }
  // A table or column name as an identifier of the database's SQL.
  virtual QString quoteName(const QString &name) const { return name; }
  virtual TableShape describeTable(const QString &tableName);
  // Runs a SELECT and hands each row to `row`; throws ReportError.
  virtual void query(const QString &sql, const std::function<void(const QVariantList &)> &row);
  // Statements run between the two see the same records: a report that reads
  // them again (its footer totals, its second layout for the page count)
  // totals and lists the same rows even while the shop writes on.
  virtual void beginConsistentRead() {}
  virtual void endConsistentRead() {}
};

class RowSourceFactory {
public:
  virtual ~RowSourceFactory() = default;
  // A source for the database the properties describe. Throws ReportError
  // when they describe none or the database cannot be opened.
  virtual std::unique_ptr<RowSource> open(const ConnectionPropertyPairs &properties) = 0;
};

// Over QtSql: the embedded format ("PROVIDER" Microsoft.Jet.OLEDB.4.0 with a
// "DATA SOURCE" file) opens the SQLite file read-only with QSQLITE; the server
// formats (SQLOLEDB, MSDASQL with a DSN, a "Connection URL") go through QODBC.
std::shared_ptr<RowSourceFactory> makeQtSqlRowSourceFactory();

// The ODBC connection text the server-format properties describe (empty for
// the embedded format or properties that describe no database); exposed for
// the connection tests.
QString odbcConnectionText(const ConnectionPropertyPairs &properties,
                           const QString &sqlServerDriver = QStringLiteral("FreeTDS"));

} // namespace reportengine
