// The report engine's own database access over QtSql. Everything that turns a
// table's connection properties into an open database lives in this file, so
// that it can be handed over to the program's connection layer in one place.
#include "platform/reportengine/RowSource.h"

#include "platform/odbc/OdbcConfig.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace reportengine {

namespace {

// The first pair with the name wins, whatever its case or the spaces around it. A missing name
// gives a null string, so a caller testing isEmpty() treats missing and empty alike.
QString property(const ConnectionPropertyPairs &properties, const QString &name) {
  for (const auto &p : properties) {
    if (p.first.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      return p.second;
    }
  }
  return QString();
}

// Only the start is compared, so that the version at the end of a provider name, as in
// Microsoft.ACE.OLEDB.12.0, does not matter.
bool isEmbeddedProvider(const QString &provider) {
  return provider.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive) ||
         provider.startsWith(QLatin1String("Microsoft.ACE"), Qt::CaseInsensitive);
}

// One value of an ODBC connection text, in braces when it would otherwise
// end the pair or lose its spaces.
QString odbcValue(const QString &value) {
  if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
      value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
      value != value.trimmed()) {
    // The inner braces are doubled before the outer pair is added, or the closing brace would be
    // doubled as well: a}b becomes {a}}b}, which splitPairs reads back as a}b.
    QString v = value;
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
  }
  return value;
}

// Only the value is quoted; the key goes in as given. The closing semicolon lets calls follow one
// another, and odbcConnectionText takes the last one off.
void append(QString &text, const QString &key, const QString &value) {
  text += key + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
}

// The pairs of a "KEY=value;KEY=value" text, braces and all.
QList<QPair<QString, QString>> splitPairs(const QString &text) {
  QList<QPair<QString, QString>> out;
  int i = 0;
  const int n = int(text.size());
  while (i < n) {
    const int eq = int(text.indexOf(QLatin1Char('='), i));
    // A rest without "=" holds no further pair and is dropped: "A=1;B" gives only A.
    if (eq < 0) {
      break;
    }
    const QString key = text.mid(i, eq - i).trimmed();
    QString value;
    int j = eq + 1;
    // A brace quotes the value only directly after the "=". Inside it a semicolon is plain text,
    // so "PWD={a;b};X=1" gives PWD as a;b and then X as 1.
    if (j < n && text[j] == QLatin1Char('{')) {
      ++j;
      while (j < n) {
        if (text[j] == QLatin1Char('}')) {
          if (j + 1 < n && text[j + 1] == QLatin1Char('}')) {
            value += QLatin1Char('}');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      // Whatever stands between the closing brace and the next semicolon is skipped, so that the
      // next key starts clean.
      while (j < n && text[j] != QLatin1Char(';')) {
        ++j;
      }
    } else {
      const int semi = int(text.indexOf(QLatin1Char(';'), j));
      const int end = semi < 0 ? n : semi;
      value = text.mid(j, end - j);
      j = end;
    }
    if (!key.isEmpty()) {
      out.append({key, value});
    }
    // In both branches j now stands on the semicolon or at the end of the text, so one step
    // further starts the next pair or ends the loop.
    i = j + 1;
  }
  return out;
}

// QtSql keeps its connections in one list for the whole process, and adding a name twice replaces
// the earlier connection. The counter gives each source a name of its own, atomically, since
// sources may be opened on several threads.
std::atomic<int> connectionCounter{0};

// One open connection, held by its name rather than by a handle: each method fetches the handle
// for its own use, so none is left when the destructor removes the connection. QtSql ties a
// connection to the thread that opened it, so the object belongs to that thread too.
class QtSqlRowSource : public RowSource {
public:
  QtSqlRowSource(const QString &driver, const QString &databaseName, const QString &options,
                 const QString &shownAs)
      : name_(QStringLiteral("reportengine-%1").arg(++connectionCounter)), shownAs_(shownAs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
    db.setDatabaseName(databaseName);
    if (!options.isEmpty()) {
      db.setConnectOptions(options);
    }
    if (!db.open()) {
      const QString why = db.lastError().text();
      // The destructor does not run when the constructor throws, so the connection is removed
      // here. The error text is read first, while the handle still exists, and the handle is
      // emptied because QtSql warns when a connection is removed while in use.
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      name_.clear();
      throw ReportError(QStringLiteral("Unable to open the database %1: %2").arg(shownAs_, why));
    }
  }

  ~QtSqlRowSource() override {
    if (name_.isEmpty()) {
      return;
    }
    {
      // The block ends the handle's life before removeDatabase runs. The false argument keeps
      // database() from opening a closed connection again just to close it.
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }

  // Reads the whole table into memory; value i of a row belongs to column i. For large tables,
  // query() hands on one row at a time instead.
  TableRows readTable(const QString &tableName) override {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    TableRows out;
    // The table name comes from the template; it is quoted as an identifier
    // so that it can never become part of the statement.
    const QString sql = QStringLiteral("SELECT * FROM ") +
                        db.driver()->escapeIdentifier(tableName, QSqlDriver::TableName);
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep the earlier ones for
    // going back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
      throw ReportError(QStringLiteral("Unable to read the table %1 of the database %2: %3")
                            .arg(tableName, shownAs_, q.lastError().text()));
    }
    // The names come from the statement's result, not from a row, so an empty table still gives
    // its columns.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
      out.columns << rec.fieldName(i);
    }
    while (q.next()) {
      QVariantList row;
      row.reserve(rec.count());
      for (int i = 0; i < rec.count(); ++i) {
        row << q.value(i);
      }
      out.rows << row;
    }
    return out;
  }

  bool runsQueries() const override { return true; }

  // The connected driver picks the quote characters, so the same column name can come out
  // differently on SQLite and on an ODBC source.
  QString quoteName(const QString &name) const override {
    return QSqlDatabase::database(name_, false)
        .driver()
        ->escapeIdentifier(name, QSqlDriver::FieldName);
  }

  TableShape describeTable(const QString &tableName) override {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    // The condition is never true, so the database describes the columns without sending a row.
    const QString sql = QStringLiteral("SELECT * FROM ") +
                        db.driver()->escapeIdentifier(tableName, QSqlDriver::TableName) +
                        QStringLiteral(" WHERE 1=0");
    if (!q.exec(sql)) {
      throw ReportError(QStringLiteral("Unable to read the table %1 of the database %2: %3")
                            .arg(tableName, shownAs_, q.lastError().text()));
    }
    TableShape shape;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
      shape.columns << rec.fieldName(i);
      // Goes by the type the driver reports, as there is no value to look at. Each pass adds one
      // entry to both lists, which keeps numeric[i] in step with columns[i]; a type not listed,
      // such as text or a date, counts as not numeric.
      switch (rec.field(i).metaType().id()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Double:
        shape.numeric << true;
        break;
      default:
        shape.numeric << false;
      }
    }
    return shape;
  }

  // Calls `row` once for each record, in the order of the result, before the next one is fetched.
  // The list is reused, so a caller that keeps the values must copy them. An exception from `row`
  // ends the reading and passes to the caller.
  void query(const QString &sql, const std::function<void(const QVariantList &)> &row) override {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
      throw ReportError(
          QStringLiteral("Unable to read the report's records from the database %1: %2")
              .arg(shownAs_, q.lastError().text()));
    }
    const int n = q.record().count();
    QVariantList values;
    while (q.next()) {
      values.clear();
      values.reserve(n);
      for (int i = 0; i < n; ++i) {
        values << q.value(i);
      }
      row(values);
    }
  }

  // A read transaction: on the embedded file its shared lock is held from the
  // first read to the end, on the servers it reads one snapshot where the
  // isolation gives one. Nothing is written, so it ends by a rollback.
  void beginConsistentRead() override {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // A driver that cannot start a transaction gives false here; the reads then run without one,
    // and endConsistentRead has nothing to roll back.
    inRead_ = db.transaction();
  }
  void endConsistentRead() override {
    if (inRead_) {
      QSqlDatabase::database(name_, false).rollback();
      inRead_ = false;
    }
  }

private:
  // The key of the connection in QtSql's list.
  QString name_;
  // Used in error messages only: the file, DSN or server, not the connection text, which can hold
  // a password.
  QString shownAs_;
  bool inRead_ = false;
};

// Picks the driver from the properties: the embedded providers open a SQLite file, and the rest
// goes through ODBC. Properties that lead to neither throw a ReportError before a connection is
// made.
class QtSqlRowSourceFactory : public RowSourceFactory {
public:
  std::unique_ptr<RowSource> open(const ConnectionPropertyPairs &properties) override {
    const QString provider = property(properties, QStringLiteral("PROVIDER"));
    if (isEmbeddedProvider(provider)) {
      const QString file = property(properties, QStringLiteral("DATA SOURCE"));
      if (file.isEmpty()) {
        throw ReportError(QStringLiteral("The connection names no database file."));
      }
      // Opening a missing file would create an empty database and report an
      // empty result instead of the fault.
      if (!QFileInfo(file).isFile()) {
        throw ReportError(QStringLiteral("The database file %1 does not exist.").arg(file));
      }
      // The file is opened for reading only, so no statement run through this source can change
      // it. Its path also serves as the name in messages.
      return std::make_unique<QtSqlRowSource>(QStringLiteral("QSQLITE"), file,
                                              QStringLiteral("QSQLITE_OPEN_READONLY"), file);
    }
    const QString odbc = odbcConnectionText(properties);
    // Empty for a provider that odbcText does not know when there is no Connection URL, and for
    // MSDASQL without a DSN.
    if (odbc.isEmpty()) {
      throw ReportError(QStringLiteral("The connection properties describe no database."));
    }
    // Looks for a name to show, from the DSN to the data source to the server inside the URL; it
    // stays empty when none is given, which affects only the messages.
    QString shown = property(properties, QStringLiteral("DSN"));
    if (shown.isEmpty()) {
      shown = property(properties, QStringLiteral("DATA SOURCE"));
    }
    if (shown.isEmpty()) {
      for (const auto &p : splitPairs(property(properties, QStringLiteral("Connection URL")))) {
        if (p.first.compare(QLatin1String("SERVER"), Qt::CaseInsensitive) == 0) {
          shown = p.second;
        }
      }
    }
    return std::make_unique<QtSqlRowSource>(QStringLiteral("QODBC"), odbcplat::qtDatabaseName(odbc),
                                            QString(), shown);
  }
};

} // namespace

static QString odbcText(const ConnectionPropertyPairs &properties, const QString &sqlServerDriver);

QString odbcConnectionText(const ConnectionPropertyPairs &properties,
                           const QString &sqlServerDriver) {
  // MariaDB's driver refuses a connection text that ends with ";".
  QString text = odbcText(properties, sqlServerDriver);
  if (text.endsWith(QLatin1Char(';'))) {
    text.chop(1);
  }
  return text;
}

// A Connection URL comes before the provider: when present, it alone makes the text. Otherwise the
// provider decides between the SQL Server and the DSN form, and another provider gives an empty
// text, which the factory reports as an error.
static QString odbcText(const ConnectionPropertyPairs &properties, const QString &sqlServerDriver) {
  const QString provider = property(properties, QStringLiteral("PROVIDER"));
  const QString url = property(properties, QStringLiteral("Connection URL"));
  QString text;
  if (!url.isEmpty()) {
    // The MySQL form: the whole connection in one property, in the keys of
    // the OLE DB bridge; ODBC drivers know user and password by other keys.
    for (const auto &p : splitPairs(url)) {
      // The upper-case key serves the comparisons only; a pair without a case of its own goes on
      // with its key as written.
      const QString key = p.first.toUpper();
      // The provider names the OLE DB side and means nothing to an ODBC driver.
      if (key == QLatin1String("PROVIDER")) {
        continue;
      }
      if (key == QLatin1String("USER ID")) {
        append(text, QStringLiteral("UID"), p.second);
      } else if (key == QLatin1String("PASSWORD")) {
        // "db1:3307" becomes SERVER=db1;PORT=3307. Exactly one colon is asked for, so an IPv6
        // address such as ::1 stays whole, and so does "db1:abc", because toUInt() gives 0 for
        // text that is no number.
        append(text, QStringLiteral("PWD"), p.second);
      } else if (key == QLatin1String("SERVER") && p.second.count(QLatin1Char(':')) == 1 &&
                 !p.second.section(QLatin1Char(':'), 1).isEmpty() &&
                 p.second.section(QLatin1Char(':'), 1).toUInt() > 0) {
        // "host:port", as the shop's own connection names a server on
        // another port; the ODBC drivers take the port by itself.
        append(text, QStringLiteral("SERVER"), p.second.section(QLatin1Char(':'), 0, 0));
        append(text, QStringLiteral("PORT"), p.second.section(QLatin1Char(':'), 1));
      } else if (key == QLatin1String("DRIVER")) {
        // splitPairs has taken the braces off, so they are put back here, whether or not the name
        // holds a special character.
        QString driver = p.second;
        driver.replace(QLatin1String("}"), QLatin1String("}}"));
        text += QStringLiteral("DRIVER={") + driver + QStringLiteral("};");
      } else {
        append(text, p.first, p.second);
      }
    }
    return text;
  }
  if (provider.compare(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) == 0) {
    text += QStringLiteral("DRIVER={") + sqlServerDriver + QStringLiteral("};");
    append(text, QStringLiteral("SERVER"), property(properties, QStringLiteral("DATA SOURCE")));
    append(text, QStringLiteral("DATABASE"),
           property(properties, QStringLiteral("INITIAL CATALOG")));
    // With a trusted connection the Windows or domain login counts, so user and password are left
    // out.
    if (property(properties, QStringLiteral("INTEGRATED SECURITY"))
            .compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
      append(text, QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    } else {
      append(text, QStringLiteral("UID"), property(properties, QStringLiteral("USER ID")));
      append(text, QStringLiteral("PWD"), property(properties, QStringLiteral("PASSWORD")));
    }
    return text;
  }
  if (provider.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0) {
    const QString dsn = property(properties, QStringLiteral("DSN"));
    if (dsn.isEmpty()) {
      return QString();
    }
    append(text, QStringLiteral("DSN"), dsn);
    // Without this property the key is left out altogether, so that the database set in the DSN
    // applies.
    const QString database = property(properties, QStringLiteral("DATABASE"));
    if (!database.isEmpty()) {
      append(text, QStringLiteral("DATABASE"), database);
    }
    return text;
  }
  return QString();
}

// The answer of a source that does not override this method; QtSqlRowSource does, and query()
// below works the same way.
TableShape RowSource::describeTable(const QString &tableName) {
  throw ReportError(
      QStringLiteral("The table %1 cannot be described by this data source.").arg(tableName));
}

void RowSource::query(const QString &, const std::function<void(const QVariantList &)> &) {
  throw ReportError(QStringLiteral("This data source runs no queries."));
}

// The factory has no state of its own, so one can be shared; each open() makes a separate
// connection that its caller owns.
std::shared_ptr<RowSourceFactory> makeQtSqlRowSourceFactory() {
  return std::make_shared<QtSqlRowSourceFactory>();
}

} // namespace reportengine
